// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The ExtremelyLong known answers (1 GiB each) through hashStream on the
// default engine, from an async generator that yields one reused 1 MiB
// buffer: the process's memory must stay flat however long the message.
// This is the slow tier of the suite: about three quarters of a minute
// on an idle machine of two cores.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { DEFAULT, hex, readFields } from './support.mjs';

async function* repeated(text, times, perChunk) {
  const chunk = new TextEncoder().encode(text.repeat(perChunk));
  for (let left = times; left > 0; left -= perChunk) {
    yield left >= perChunk ? chunk : chunk.subarray(0, text.length * left);
  }
}

for (const bits of [512, 768, 1024]) {
  test(`ExtremelyLongMsgKAT_${bits} through hashStream on ${DEFAULT.engine()}`, async () => {
    const { Repeat, Text, MD } = readFields(`ExtremelyLongMsgKAT_${bits}.txt`);
    const before = process.memoryUsage().rss;
    const digest = await DEFAULT.hashStream(`quilo-${bits}`, repeated(Text, Number(Repeat), (1 << 20) / Text.length));
    assert.equal(hex(digest), MD.toLowerCase());
    const grown = process.memoryUsage().rss - before;
    assert.ok(grown < 64 * 2 ** 20, `memory grew by ${grown} bytes`);
  });
}

test('hashStream takes web streams and Node streams', async () => {
  const { Readable } = await import('node:stream');
  const parts = ['ab', new Uint8Array([99, 100]), 'e'];
  const expected = hex(DEFAULT.quilo768('abcde'));
  const web = new ReadableStream({
    start(c) {
      for (const p of parts) c.enqueue(typeof p === 'string' ? new TextEncoder().encode(p) : p);
      c.close();
    },
  });
  assert.equal(hex(await DEFAULT.hashStream('quilo-768', web)), expected);
  assert.equal(hex(await DEFAULT.hashStream('quilo-768', Readable.from(parts))), expected);
  // A reader-only stream (no async iterator), as older browsers have.
  const readerOnly = { getReader: () => new Response('abcde').body.getReader() };
  assert.equal(hex(await DEFAULT.hashStream('quilo-768', readerOnly)), expected);
});
