// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// QUILO-HMAC against the native OpenSSL provider's answers
// (fixtures/hmac.json, from fixtures/make-hmac.sh), on every engine: keys
// below, at and above the block, where Quilo-1024 keeps the first 64 bytes
// of the key's 128-byte digest.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';

import { hmacFailures } from './cases.mjs';
import { ENGINES, hex } from './support.mjs';

const CASES = JSON.parse(readFileSync(new URL('./fixtures/hmac.json', import.meta.url), 'utf8'));

for (const [engine, api] of Object.entries(ENGINES)) {
  test(`HMAC equals the OpenSSL provider's on ${engine}`, () => {
    assert.equal(CASES.length, 72);
    assert.deepEqual(hmacFailures(api, CASES), []);
  });
}

test('HMAC takes string keys and reports its sizes', () => {
  const { createHmac } = ENGINES.portable;
  const a = createHmac('QUILO-1024', 'k\u00e9y');
  assert.equal(a.digestSize, 128);
  assert.equal(a.blockSize, 64);
  const b = createHmac('quilo-1024', new TextEncoder().encode('k\u00e9y'));
  assert.equal(hex(a.update('m').digest()), b.update('m').digest('hex'));
});

test('HMAC takes whole bytes only, and string keys longer than the chunk', () => {
  const { createHmac, quilo768 } = ENGINES['wasm-simd128'];
  const m = createHmac('quilo-768', 'k');
  assert.equal(m.updateBits, undefined);
  // Not even the hasher's method, reached through the prototype chain.
  const inherited = Object.getPrototypeOf(Object.getPrototypeOf(m)).updateBits;
  assert.throws(() => inherited.call(m, new Uint8Array(1), 3), TypeError);
  // A key above the block is hashed first, however long.
  const key = 'k'.repeat(100_000);
  assert.equal(createHmac('quilo-768', key).update('m').digest('hex'),
               createHmac('quilo-768', quilo768(key)).update('m').digest('hex'));
});
