// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// A TypeScript user on Node: its Buffers, KeyObjects and streams go in as
// they are (checked by tsc --strict with @types/node).
/// <reference types="node" />
import { createSecretKey, generateKeyPairSync } from 'node:crypto';
import { createReadStream } from 'node:fs';
import { createHash, createHmac, hashStream, quilo512 } from 'quilo';

const fromBuffer: Uint8Array = quilo512(Buffer.from('abc'));
const keyed: string = createHmac('quilo-512', createSecretKey(Buffer.from('key'))).update(Buffer.alloc(3)).digest('hex');
// A public key is refused at run time; the types take any KeyObject, as Node's do.
const refused = () => createHmac('quilo-512', generateKeyPairSync('ed25519').publicKey);
const streamed: Promise<Uint8Array> = hashStream('quilo-768', createReadStream('/dev/null'));
const hex: string = createHash('quilo-1024').update(Buffer.from('616263', 'hex')).digest('hex');
export { fromBuffer, keyed, refused, streamed, hex };
