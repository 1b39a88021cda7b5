// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// A TypeScript user of the package as an ES module: checked by tsc --strict.
import { createHash, createHmac, engine, hashStream, quilo1024, quilo512, type Hash } from 'quilo';
import * as portable from 'quilo/portable';

const h: Hash = createHash('quilo-512').update('abc').updateBits(new Uint8Array([0x80]), 1);
const copy: Hash = h.copy();
const hexDigest: string = h.digest('hex');
const bytes: Uint8Array = copy.digest();
const mac: string = createHmac('QUILO-768', new Uint8Array(16)).update(new ArrayBuffer(3)).digest('base64');
const one: Uint8Array = quilo512(new DataView(new ArrayBuffer(8)));
const which: 'wasm-relaxed' | 'wasm-simd128' | 'portable' = engine();
async function chunks() {
  const streamed: Uint8Array = await hashStream('quilo-1024', [new Uint8Array(2), 'x']);
  return streamed.length + quilo1024('y').length + portable.quilo768('z').length;
}
export { hexDigest, bytes, mac, one, which, chunks };
