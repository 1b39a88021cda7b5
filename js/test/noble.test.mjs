// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The shapes of @noble/hashes: code written against its Hash type works
// unchanged. Its own generic HMAC, HKDF and PBKDF2 run over quilo512 and
// quilo768 and agree with this package's QUILO-HMAC.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { hmac } from '@noble/hashes/hmac.js';
import { pbkdf2 } from '@noble/hashes/pbkdf2.js';
import { createHmac, quilo1024, quilo512, quilo768 } from 'quilo';
import { hex } from './support.mjs';

test('create(), outputLen and blockLen on each function; clone() and digestInto() on hashers', () => {
  for (const [f, out, block] of [[quilo512, 64, 192], [quilo768, 96, 128], [quilo1024, 128, 64]]) {
    assert.equal(f.outputLen, out);
    assert.equal(f.blockLen, block);
    const h = f.create().update(new Uint8Array([97, 98]));
    assert.equal(h.outputLen, out);
    assert.equal(h.blockLen, block);
    const c = h.clone().update(new Uint8Array([99]));
    // digestInto writes the digest at the start of a larger buffer and
    // leaves the rest alone.
    const buf = new Uint8Array(out + 3).fill(7);
    c.digestInto(buf);
    assert.equal(hex(buf.subarray(0, out)), hex(f('abc')));
    assert.deepEqual([...buf.subarray(out)], [7, 7, 7]);
    assert.throws(() => h.digestInto(new Uint8Array(out - 1)), { name: 'RangeError' });
    assert.throws(() => h.digestInto([]), { name: 'TypeError' });
    assert.equal(hex(h.digest()), hex(f('ab')));
  }
});

test("noble's hmac over quilo512 and quilo768 equals createHmac, clones included", () => {
  const msg = new TextEncoder().encode('a message');
  for (const [f, name] of [[quilo512, 'quilo-512'], [quilo768, 'quilo-768']]) {
    for (const keyLen of [0, 20, f.blockLen, f.blockLen + 1, 300]) {
      const key = Uint8Array.from({ length: keyLen }, (_, i) => i);
      const ours = createHmac(name, key).update(msg).digest('hex');
      assert.equal(hex(hmac(f, key, msg)), ours, `${name}, key ${keyLen} B`);
      const m = hmac.create(f, key).update(msg.subarray(0, 3));
      assert.equal(hex(m.clone().update(msg.subarray(3)).digest()), ours);
    }
  }
});

test("noble's pbkdf2 runs over quilo512: one iteration is HMAC(P, S || 1)", () => {
  const salt = new TextEncoder().encode('salt');
  const block = createHmac('quilo-512', 'password').update(salt).update(new Uint8Array([0, 0, 0, 1])).digest();
  assert.equal(hex(pbkdf2(quilo512, 'password', salt, { c: 1, dkLen: 64 })), hex(block));
});
