// QUILO-HMAC against the native OpenSSL provider's answers
// (fixtures/hmac.json, from fixtures/make-hmac.sh), on every engine: keys
// below, at and above the block, where Quilo-1024 keeps the first 64 bytes
// of the key's 128-byte digest.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';

import { ENGINES, hex } from './support.mjs';

const CASES = JSON.parse(readFileSync(new URL('./fixtures/hmac.json', import.meta.url), 'utf8'));
const pattern = (n) => Uint8Array.from({ length: n }, (_, i) => (i * 7 + 1) % 256);

for (const [engine, api] of Object.entries(ENGINES)) {
  test(`HMAC equals the OpenSSL provider's on ${engine}`, () => {
    for (const { name, keyBytes, msgBytes, mac } of CASES) {
      const msg = pattern(msgBytes);
      const h = api.createHmac(name, pattern(keyBytes));
      // The message in two updates, the first of them empty.
      h.update(msg.subarray(0, 0)).update(msg);
      assert.equal(h.digest('hex'), mac, `${name} key ${keyBytes} B, message ${msgBytes} B`);
    }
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
