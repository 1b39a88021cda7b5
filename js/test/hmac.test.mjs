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
