// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// Streaming against one call: random cuttings into updates (some longer
// than the module's input chunk, some empty), bit-level tails, copy() at a
// random point, and hashers interleaved so that they take turns in the
// module's one hasher area.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { ENGINES, hex, random } from './support.mjs';

const BITS = [512, 768, 1024];

function message(rand, n) {
  const m = new Uint8Array(n);
  for (let i = 0; i < n; i++) m[i] = rand(256);
  return m;
}

// Pieces of `msg` cut at random places, as the views callers pass.
function cut(rand, msg) {
  const pieces = [];
  for (let at = 0; at < msg.length;) {
    const n = rand(4) === 0 ? rand(200_000) : rand(400);
    pieces.push(msg.subarray(at, at + n));
    at += n;
  }
  return pieces;
}

for (const [engine, api] of Object.entries(ENGINES)) {
  test(`random cuttings and copies equal one call on ${engine}`, () => {
    const rand = random(0x5155494c);
    for (let trial = 0; trial < 24; trial++) {
      const bits = BITS[trial % 3];
      const msg = message(rand, trial < 6 ? rand(1000) : rand(300_000));
      const whole = hex(api[`quilo${bits}`](msg));
      const h = api.createHash(`quilo-${bits}`);
      const pieces = cut(rand, msg);
      const forkAt = rand(pieces.length + 1);
      let fork = null;
      let forkOffset = 0;
      pieces.forEach((p, i) => {
        if (i === forkAt) {
          fork = h.copy();
          forkOffset = p.byteOffset;
        }
        h.update(i % 2 ? p : new DataView(p.buffer, p.byteOffset, p.byteLength));
      });
      // The copy goes on alone, while the original is still open.
      if (fork) assert.equal(hex(fork.update(msg.subarray(forkOffset)).digest()), whole, `trial ${trial} copy`);
      assert.equal(hex(h.digest()), whole, `trial ${trial}`);
    }
  });

  // The one call pads in the module's 64 KiB chunk and hands longer
  // messages to the hasher: at both edges, and where the padding takes a
  // block of its own, it agrees with updateBits, which always goes
  // through the hasher.
  test(`one call at the edges of its padding and of the module's chunk on ${engine}`, () => {
    const msg = message(random(11), 65536);
    for (const bits of BITS) {
      const rate = (2560 - 2 * bits) / 8;
      for (const n of [rate - 1, rate, 2 * rate - 1, 65536 - 193, 65536 - 192, 65536 - 191, 65536]) {
        const m = msg.subarray(0, n);
        const streamed = api.createHash(`quilo-${bits}`).updateBits(m, 8 * n).digest('hex');
        assert.equal(hex(api[`quilo${bits}`](m)), streamed, `Quilo-${bits}, ${n} bytes`);
      }
    }
  });

  // A hasher that has sent nothing to the module yet (its whole message
  // waits in it, whole bytes, up to 4096) hashes it in one call at digest;
  // past that, or after a partial byte, it goes through the module's
  // hasher. Each way, at the edges of both switches and of the padding,
  // against updateBits, which always takes the hasher.
  test(`createHash across its switch to the module's hasher on ${engine}`, () => {
    const msg = message(random(26), 4098);
    for (const bits of BITS) {
      const rate = (2560 - 2 * bits) / 8;
      const name = `quilo-${bits}`;
      const viaHasher = (m, nbits = 8 * m.length) => api.createHash(name).updateBits(m, nbits).digest('hex');
      for (const n of [0, 1, rate - 1, rate, rate + 1, 4095, 4096, 4097]) {
        const m = msg.subarray(0, n);
        const want = viaHasher(m);
        const label = `Quilo-${bits}, ${n} bytes`;
        assert.equal(hex(api[`quilo${bits}`](m)), want, `${label}: one call`);
        assert.equal(hex(api.createHash(name).update(m).digest()), want, `${label}: one update`);
        const half = api.createHash(name).update(m.subarray(0, n >> 1));
        const fork = half.copy();
        const other = half.clone().update('x');
        half.update(m.subarray(n >> 1));
        assert.equal(half.digest('hex'), want, `${label}: two updates`);
        fork.update(m.subarray(n >> 1));
        const out = new Uint8Array(bits / 8 + 3);
        fork.digestInto(out);
        assert.equal(hex(out.subarray(0, bits / 8)), want, `${label}: copy before the second update`);
        assert.equal(other.digest('hex'), viaHasher(Buffer.concat([m.subarray(0, n >> 1), Buffer.from('x')])),
                     `${label}: a clone updated apart`);
        // Whole bytes then three bits, and the same bits in one updateBits.
        const tail = Uint8Array.of(0xa0);
        const mixed = api.createHash(name).update(m).updateBits(tail, 3).digest('hex');
        assert.equal(mixed, viaHasher(Buffer.concat([m, tail]), 8 * n + 3), `${label}: then 3 bits`);
        // A copy taken at the end, both digested: equal, and the copy goes on alone.
        const h = api.createHash(name).update(m);
        const c = h.copy();
        assert.equal(c.digest('hex'), want, `${label}: copy at the end`);
        assert.equal(h.digest('hex'), want, `${label}: original after its copy`);
      }
    }
  });

  test(`bit-level updates and interleaved hashers on ${engine}`, () => {
    const rand = random(7);
    for (let trial = 0; trial < 30; trial++) {
      const bits = BITS[trial % 3];
      const nbits = rand(8 * 400);
      const msg = message(rand, Math.ceil(nbits / 8));
      const whole = api.createHash(`quilo-${bits}`).updateBits(msg, nbits).digest('hex');
      // The same bits as whole bytes then a partial byte, with another
      // hasher working in between.
      const a = api.createHash(`quilo-${bits}`);
      const other = api.createHash('quilo-512').update(msg);
      const split = Math.floor(rand(Math.floor(nbits / 8) + 1));
      a.update(msg.subarray(0, split));
      other.update('x');
      a.updateBits(msg.subarray(split), nbits - 8 * split);
      assert.equal(a.digest('hex'), whole, `trial ${trial}`);
      assert.equal(other.digest('hex'), hex(api.quilo512(Buffer.concat([msg, Buffer.from('x')]))));
    }
  });

  test(`encodings, sizes and strings on ${engine}`, () => {
    for (const bits of BITS) {
      const h = api.createHash(`Quilo-${bits}`);
      assert.equal(h.digestSize, bits / 8);
      assert.equal(h.blockSize, (2560 - 2 * bits) / 8);
      const d = api[`quilo${bits}`]('h\u00e9llo');
      assert.equal(d.length, bits / 8);
      assert.deepEqual(d, api[`quilo${bits}`](new TextEncoder().encode('h\u00e9llo').buffer));
      assert.equal(h.copy().update('h\u00e9llo').digest('hex'), hex(d));
      assert.equal(h.update('h\u00e9llo').digest('base64'), Buffer.from(d).toString('base64'));
    }
  });
}
