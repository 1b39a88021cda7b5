// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// Where a name is node:crypto's, it behaves as node:crypto's: string
// encodings in and out decode as Node's Buffer does, errors carry Node's
// codes, keys may be KeyObjects. Node itself is the oracle throughout.
import assert from 'node:assert/strict';
import { createHash as nodeHash, createSecretKey, generateKeyPairSync } from 'node:crypto';
import { test } from 'node:test';

import { createHash, createHmac, quilo512, quilo768 } from 'quilo';
import { hex, random } from './support.mjs';

// Strings at the edges of each decoder: odd and broken hex, base64 without
// padding, with spaces, the URL alphabet, padding in the middle, characters
// above 0xff and lone surrogates.
const STRINGS = ['', 'abc', '616263', '6162zz63', 'z1', 'YWJjZA', 'YWJjZA==', 'YW Jj\nZA', '-_-_', '+/+/',
                 'YQ==YWJj', 'YWJjZ', '\u00e9\u0100\u20ac', 'a\ud800b\udc00', '\ud83d\ude00'];
const ENCODINGS = ['utf8', 'utf-8', 'hex', 'base64', 'base64url', 'latin1', 'binary', 'ascii',
                   'utf16le', 'utf-16le', 'ucs2', 'ucs-2', 'HEX', 'Base64', 'UTF8', undefined];

test('update(string, encoding) hashes the bytes Buffer.from gives, and refuses odd hex as Node does', () => {
  for (const enc of ENCODINGS) {
    for (const s of STRINGS) {
      const label = `${JSON.stringify(s)} as ${enc}`;
      if (enc?.toLowerCase() === 'hex' && s.length % 2 === 1) {
        // node:crypto refuses it too, with the same code.
        assert.throws(() => nodeHash('sha512').update(s, enc), { code: 'ERR_INVALID_ARG_VALUE' });
        assert.throws(() => createHash('quilo-512').update(s, enc), { name: 'TypeError', code: 'ERR_INVALID_ARG_VALUE' }, label);
        continue;
      }
      const expected = hex(quilo512(Buffer.from(s, enc)));
      assert.equal(createHash('quilo-512').update(s, enc).digest('hex'), expected, label);
      assert.equal(createHmac('quilo-512', 'k').update(s, enc).digest('hex'),
                   createHmac('quilo-512', 'k').update(Buffer.from(s, enc)).digest('hex'), `HMAC ${label}`);
    }
  }
});

test('hex and base64 decode as Buffer.from on random strings', () => {
  const rand = random(0x6e6f6465);
  const alphabet = '0123456789abcdefABCDEFxyz+/-_= \n.\u00e9';
  for (let i = 0; i < 400; i++) {
    const enc = ['hex', 'base64', 'base64url'][i % 3];
    let s = '';
    for (let n = rand(40); n > 0; n--) s += alphabet[rand(i % 2 ? alphabet.length : 22)];
    if (enc === 'hex' && s.length % 2) s += '0';
    assert.equal(createHash('quilo-768').update(s, enc).digest('hex'), hex(quilo768(Buffer.from(s, enc))),
                 `${JSON.stringify(s)} as ${enc}`);
  }
});

test('HMAC string keys take options.encoding as Node does, odd hex included', () => {
  for (const [key, encoding] of [['6b6579', 'hex'], ['6b657', 'hex'], ['a2V5', 'base64'], ['k\u00e9y', 'latin1'],
                                 ['k\u00e9y', undefined], ['key', 'utf16le']]) {
    assert.equal(createHmac('quilo-512', key, { encoding }).update('m').digest('hex'),
                 createHmac('quilo-512', Buffer.from(key, encoding)).update('m').digest('hex'), `${key} as ${encoding}`);
  }
});

test('digest(encoding) encodes as Buffer.toString does', () => {
  const bytes = Buffer.from(quilo512('abc'));
  for (const enc of ['hex', 'base64', 'base64url', 'latin1', 'binary', 'HEX', 'Base64Url']) {
    assert.equal(createHash('quilo-512').update('abc').digest(enc), bytes.toString(enc.toLowerCase()), enc);
    assert.equal(createHmac('quilo-512', 'k').update('abc').digest(enc),
                 Buffer.from(createHmac('quilo-512', 'k').update('abc').digest()).toString(enc.toLowerCase()), enc);
  }
});

test('an encoding Node does not know is ERR_UNKNOWN_ENCODING, and nothing changes', () => {
  for (const bad of ['utf-7', 'buffer', 'utf32', 5, {}, '']) {
    const h = createHash('quilo-512').update('ab');
    assert.throws(() => h.update('c', bad), { name: 'TypeError', code: 'ERR_UNKNOWN_ENCODING' });
    assert.throws(() => h.update(new Uint8Array([99]), bad), { code: 'ERR_UNKNOWN_ENCODING' });
    assert.throws(() => h.digest(bad === '' ? 'utf8' : bad), { code: 'ERR_UNKNOWN_ENCODING' });
    assert.throws(() => createHmac('quilo-512', 'k', { encoding: bad }), { code: 'ERR_UNKNOWN_ENCODING' });
    assert.equal(h.digest('hex'), hex(quilo512('ab')));
  }
  // Node ignores the encoding of binary data; so does this package.
  assert.equal(createHash('quilo-512').update(Buffer.from('abc'), 'hex').digest('hex'), hex(quilo512('abc')));
});

test('errors carry node:crypto codes', () => {
  const finished = (h) => { h.digest(); return h; };
  const cases = [
    ['update after digest', () => finished(createHash('quilo-512')).update('x'), 'ERR_CRYPTO_HASH_FINALIZED', Error],
    ['digest after digest', () => finished(createHash('quilo-512')).digest(), 'ERR_CRYPTO_HASH_FINALIZED', Error],
    ['HMAC update after digest', () => finished(createHmac('quilo-512', 'k')).update('x'), 'ERR_CRYPTO_HASH_FINALIZED', Error],
    ['HMAC copy after digest', () => finished(createHmac('quilo-512', 'k')).copy(), 'ERR_CRYPTO_HASH_FINALIZED', Error],
    ['update(number)', () => createHash('quilo-512').update(5), 'ERR_INVALID_ARG_TYPE', TypeError],
    ['one call on an array', () => quilo512([1]), 'ERR_INVALID_ARG_TYPE', TypeError],
    ['numeric name', () => createHash(512), 'ERR_INVALID_ARG_TYPE', TypeError],
    ['numeric key', () => createHmac('quilo-512', 5), 'ERR_INVALID_ARG_TYPE', TypeError],
    ['updateBits with a string count', () => createHash('quilo-512').updateBits(new Uint8Array(1), '8'), 'ERR_INVALID_ARG_TYPE', TypeError],
    ['unknown name', () => createHash('sha256'), 'ERR_CRYPTO_INVALID_DIGEST', Error],
    ['unknown HMAC name', () => createHmac('md5', 'k'), 'ERR_CRYPTO_INVALID_DIGEST', Error],
  ];
  for (const [label, f, code, Kind] of cases) {
    assert.throws(f, (e) => e instanceof Kind && e.code === code, label);
  }
  // The message still names the expected type.
  assert.throws(() => createHash('quilo-512').updateBits(new Uint8Array(1), '8'), { message: /got string/ });
  assert.throws(() => createHash('quilo-512').updateBits(new Uint8Array(1), null), { message: /got null/ });
});

test('names are looked up as names, not as properties of Object.prototype', () => {
  for (const name of ['__proto__', 'constructor', 'toString', 'hasOwnProperty', 'valueOf']) {
    assert.throws(() => createHash(name), { code: 'ERR_CRYPTO_INVALID_DIGEST', message: /Unsupported hash/ }, name);
    assert.throws(() => createHmac(name, 'k'), { code: 'ERR_CRYPTO_INVALID_DIGEST' }, name);
  }
});

test('createHmac takes a secret KeyObject and refuses other kinds', () => {
  const key = Buffer.from('a key of some length');
  assert.equal(createHmac('quilo-768', createSecretKey(key)).update('m').digest('hex'),
               createHmac('quilo-768', key).update('m').digest('hex'));
  const { publicKey } = generateKeyPairSync('ed25519');
  assert.throws(() => createHmac('quilo-768', publicKey), { name: 'TypeError', code: 'ERR_CRYPTO_INVALID_KEY_OBJECT_TYPE' });
});

test('Hmac.copy() goes on independently', () => {
  const h = createHmac('quilo-1024', 'key').update('abc');
  const c = h.copy();
  assert.equal(c.update('def').digest('hex'), createHmac('quilo-1024', 'key').update('abcdef').digest('hex'));
  assert.equal(h.digest('hex'), createHmac('quilo-1024', 'key').update('abc').digest('hex'));
  assert.equal(h.clone, createHmac('quilo-512', 'k').clone);
});

test('a view over a detached buffer is empty on every path, as in node:crypto', () => {
  const detached = () => {
    const buffer = new ArrayBuffer(16);
    const views = [new Uint8Array(buffer, 4, 8), new DataView(buffer), new Uint16Array(buffer), buffer];
    structuredClone(buffer, { transfer: [buffer] });
    return views;
  };
  const empty = hex(quilo512(''));
  // Node hashes such a view as empty.
  assert.equal(nodeHash('sha512').update(detached()[0]).digest('hex'), nodeHash('sha512').digest('hex'));
  for (const view of detached()) {
    assert.equal(hex(quilo512(view)), empty);
    assert.equal(createHash('quilo-512').update(view).digest('hex'), empty);
    assert.equal(createHmac('quilo-512', view).digest('hex'), createHmac('quilo-512', '').digest('hex'));
  }
});

test('a Buffer given to update is copied: reusing it before digest changes nothing, and it is never wiped', () => {
  for (const [label, make] of [['Buffer', () => Buffer.from('abc')], ['Buffer view', () => Buffer.from('xabcx').subarray(1, 4)]]) {
    const buf = make();
    const h = createHash('quilo-512').update(buf);
    const m = createHmac('quilo-512', 'k').update(buf);
    buf.fill(0x7a);
    assert.equal(h.digest('hex'), hex(quilo512('abc')), label);
    assert.equal(m.digest('hex'), createHmac('quilo-512', 'k').update('abc').digest('hex'), label);
    assert.equal(buf.toString(), 'zzz', label);
  }
});
