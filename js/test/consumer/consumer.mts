// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// A TypeScript user of the package as an ES module: checked by tsc --strict
// (TypeScript 5.9 and 7), with the DOM's types.
import { createHash, createHmac, engine, hashStream, quilo1024, quilo512, ready, version, type Hash } from 'quilo';
import * as portable from 'quilo/portable';

const h: Hash = createHash('quilo-512').update('abc').updateBits(new Uint8Array([0x80]), 1);
const copy: Hash = h.copy();
const hexDigest: string = h.digest('hex');
const bytes: Uint8Array = copy.digest();
const mac: string = createHmac('QUILO-768', new Uint8Array(16)).update(new ArrayBuffer(3)).digest('base64');
const one: Uint8Array = quilo512(new DataView(new ArrayBuffer(8)));
const which: 'wasm-relaxed' | 'wasm-simd128' | 'portable' = engine();
const v: string = version;

// node:crypto's encodings, in and out.
const fromHex: string = createHash('quilo-768').update('616263', 'hex').update('x', 'latin1').digest('base64url');
const keyed: string = createHmac('quilo-512', '6b6579', { encoding: 'hex' }).update('m', 'utf8').digest('binary');
// @ts-expect-error: not an encoding Node knows
createHash('quilo-512').update('abc', 'utf32');

// @noble/hashes' shapes.
const out = new Uint8Array(quilo512.outputLen);
quilo512.create().update(new Uint8Array(3)).clone().digestInto(out);
const block: number = quilo1024.blockLen;

// A digest is a Uint8Array over an ArrayBuffer: a Blob part and a raw key.
const blob = new Blob([quilo512('abc'), createHash('quilo-512').digest()]);
async function key() {
  await ready();
  return crypto.subtle.importKey('raw', quilo512('k'), { name: 'HMAC', hash: 'SHA-256' }, false, ['sign']);
}
// A SharedArrayBuffer is input too.
quilo512(new SharedArrayBuffer(4));

async function chunks() {
  const streamed: Uint8Array = await hashStream('quilo-1024', [new Uint8Array(2), 'x']);
  // @ts-expect-error: a string is one message, not a stream of chunks
  await hashStream('quilo-512', 'abc');
  return streamed.length + quilo1024('y').length + portable.quilo768('z').length;
}
export { hexDigest, bytes, mac, one, which, v, fromHex, keyed, block, blob, key, chunks };
