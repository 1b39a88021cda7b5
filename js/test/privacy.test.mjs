// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// State and secrets stay private: once a call returns, no message or key
// bytes and no hasher state are left in the module's memory (shared by every
// hasher of the package), and no public path builds a hasher from a
// foreign or malformed state.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { ENGINES } from './support.mjs';

// The modules are compiled on first use, so wrapping the constructor here,
// before any call, sees every instance this process makes.
const instances = [];
const Instance = WebAssembly.Instance;
WebAssembly.Instance = function (module, imports) {
  const instance = new Instance(module, imports);
  instances.push(instance);
  return instance;
};

// Bytes no hash input would hold by chance.
const marker = Uint8Array.from({ length: 24 }, (_, i) => (i * 73 + 41) & 0xff);
const withMarker = (n) => {
  const m = new Uint8Array(n);
  for (let at = 0; at < n; at += 1000) m.set(marker.subarray(0, Math.min(marker.length, n - at)), at);
  return m;
};
const xor = (bytes, v) => bytes.map((b) => b ^ v);

function find(heap, needle) {
  const first = needle[0];
  for (let i = heap.indexOf(first); i >= 0 && i <= heap.length - needle.length; i = heap.indexOf(first, i + 1)) {
    let j = 1;
    while (j < needle.length && heap[i + j] === needle[j]) j++;
    if (j === needle.length) return i;
  }
  return -1;
}

// Each module's memory holds none of `needles`, and its hasher and HMAC
// areas and its chunk are zero.
function assertClean(label, needles) {
  for (const { exports: x } of instances) {
    const heap = new Uint8Array(x.memory.buffer);
    for (const needle of needles) {
      const at = find(heap, needle);
      assert.equal(at, -1, `${label}: ${needle.length} secret bytes left at ${at}`);
    }
    const areas = [[x.quilo_wasm_hasher(), x.quilo_wasm_hasher_size()], [x.quilo_wasm_hmac(), x.quilo_wasm_hmac_size()],
                   [x.quilo_wasm_chunk(), x.quilo_wasm_chunk_size()]];
    for (const [start, size] of areas) {
      assert.ok(heap.subarray(start, start + size).every((b) => b === 0), `${label}: area at ${start} not wiped`);
    }
  }
}

for (const [engine, api] of Object.entries(ENGINES)) {
  test(`no message, key or state bytes stay in module memory on ${engine}`, async () => {
    api.quilo512('x');
    assert.ok(instances.length > 0);
    const key = withMarker(40).map((b) => b ^ 0xa5);
    const secrets = [marker, key.subarray(0, 24), xor(key, 0x36).subarray(0, 24), xor(key, 0x5c).subarray(0, 24)];
    const steps = [
      ['one call, short', () => api.quilo512(withMarker(100))],
      ['one call, longer than the chunk', () => api.quilo1024(withMarker(200_000))],
      ['createHash and updates', () => {
        const h = api.createHash('quilo-768').update(withMarker(50)).update(withMarker(5000));
        assertClean('after update', secrets);
        h.update(withMarker(70_000));
        assertClean('after a long update', secrets);
        h.updateBits(withMarker(30), 237);
        assertClean('after updateBits', secrets);
        const c = h.copy();
        h.digest();
        c.digest('hex');
      }],
      ['createHmac', () => {
        const m = api.createHmac('quilo-512', key);
        assertClean('after createHmac', secrets);
        m.update(withMarker(300));
        assertClean('after an HMAC update', secrets);
        m.update(withMarker(100_000)).digest();
        api.createHmac('quilo-1024', withMarker(200)).update('m').digest();
        api.createHmac('quilo-768', withMarker(70_000)).copy().digest();
      }],
      ['hashStream', async () => api.hashStream('quilo-512', [withMarker(10), withMarker(80_000)])],
    ];
    for (const [label, step] of steps) {
      await step();
      assertClean(label, secrets);
    }
  });
}

test('no public path constructs a hasher from another state, or alters the class', () => {
  const { createHash, createHmac, quilo512 } = ENGINES.portable;
  const keyed = createHmac('quilo-512', 'a secret key');
  for (const obj of [createHash('quilo-512'), keyed, quilo512.create()]) {
    const Ctor = obj.constructor;
    for (const args of [[], [512, new Uint8Array(10)], [512, new Uint8Array(896)], [Symbol('quilo hasher'), 512]]) {
      assert.throws(() => new Ctor(...args), TypeError);
    }
    // Nothing to read or replace: no own properties, a frozen prototype.
    assert.deepEqual(Reflect.ownKeys(obj), []);
    assert.throws(() => { Ctor.prototype.update = () => obj; }, TypeError);
    assert.ok(Object.isFrozen(Ctor) && Object.isFrozen(Ctor.prototype));
  }
  // Everything works as before.
  assert.equal(createHash('quilo-512').update('abc').digest('hex'), Buffer.from(quilo512('abc')).toString('hex'));
  assert.equal(createHmac('quilo-512', 'a secret key').digest('hex'), keyed.digest('hex'));
});
