// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// Bad input: the errors JavaScript users know, and nothing else changes.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { createHash, createHmac, hashStream, quilo512 } from 'quilo';
import { hex } from './support.mjs';

const NOT_BYTES = [undefined, null, 42, {}, [1, 2], true];

test('non-buffers are a TypeError naming the types taken', () => {
  for (const bad of NOT_BYTES) {
    assert.throws(() => quilo512(bad), { name: 'TypeError', message: /Uint8Array, an ArrayBufferView, an ArrayBuffer or a string/ });
    assert.throws(() => createHash('quilo-512').update(bad), TypeError);
    assert.throws(() => createHmac('quilo-512', bad), { name: 'TypeError', message: /The key must be/ });
  }
});

test('a failed update leaves the hasher as it was', () => {
  const h = createHash('quilo-512').update('ab');
  assert.throws(() => h.update(7), TypeError);
  assert.throws(() => h.updateBits(new Uint8Array(1), 9), RangeError);
  assert.throws(() => h.updateBits(new Uint8Array(1), 1.5), RangeError);
  h.updateBits(new Uint8Array([0x80]), 1);
  // After a partial byte, more bits are refused and change nothing.
  assert.throws(() => h.update('c'), { message: /inside a byte/ });
  assert.throws(() => h.updateBits(new Uint8Array([0xff]), 3), { message: /inside a byte/ });
  h.update('');
  const expected = createHash('quilo-512').update('ab').updateBits(new Uint8Array([0x80]), 1).digest('hex');
  assert.equal(h.digest('hex'), expected);
});

test('unknown names are an Error, non-strings a TypeError', () => {
  for (const name of ['sha256', 'quilo-256', 'quilo512', '']) {
    assert.throws(() => createHash(name), { name: 'Error', message: /Unsupported hash/ });
    assert.throws(() => createHmac(name, 'k'), { name: 'Error', message: /Unsupported hash/ });
  }
  assert.throws(() => createHash(512), TypeError);
});

test('a finished hash or HMAC refuses everything with "Digest already called"', () => {
  for (const h of [createHash('quilo-768'), createHmac('quilo-768', 'key')]) {
    h.update('abc');
    const first = h.digest('hex');
    assert.throws(() => h.update('x'), { name: 'Error', message: 'Digest already called' });
    assert.throws(() => h.digest(), { message: 'Digest already called' });
    if (h.copy) assert.throws(() => h.copy(), { message: 'Digest already called' });
    assert.equal(first.length, 192);
  }
});

test('an unknown encoding is a TypeError and the hash stays open', () => {
  const h = createHash('quilo-512').update('abc');
  assert.throws(() => h.digest('utf8'), TypeError);
  assert.equal(h.digest('hex'), hex(quilo512('abc')));
});

test('hashStream rejects what is not a stream of chunks', async () => {
  for (const bad of [null, 42, 'abc', new Uint8Array(4)]) {
    await assert.rejects(hashStream('quilo-512', bad), TypeError);
  }
  await assert.rejects(hashStream('quilo-512', [new Uint8Array(1), 5]), TypeError);
  await assert.rejects(hashStream('md5', []), /Unsupported hash/);
});
