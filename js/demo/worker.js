// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The worker: hashes one file at a time with hashStream, reading it as a
// stream so memory stays flat, and reports progress as the bytes go by.
import { engine, hashStream } from '../dist/index.mjs';

const NAMES = ['quilo-512', 'quilo-768', 'quilo-1024'];
const hex = (bytes) => Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');

postMessage({ type: 'engine', engine: engine() });

// The file's chunks, counting the bytes; progress at most every 4 MiB.
async function* counted(file, id, base) {
  const reader = file.stream().getReader();
  let done = 0;
  let reported = 0;
  try {
    for (;;) {
      const { done: end, value } = await reader.read();
      if (end) break;
      done += value.length;
      if (done - reported >= 4 << 20) {
        reported = done;
        postMessage({ type: 'progress', id, done: base + done });
      }
      yield value;
    }
  } finally {
    reader.releaseLock();
  }
}

onmessage = async ({ data: { id, file } }) => {
  try {
    for (const [i, name] of NAMES.entries()) {
      const digest = await hashStream(name, counted(file, id, i * file.size));
      postMessage({ type: 'digest', id, name, hex: hex(digest) });
    }
    postMessage({ type: 'done', id });
  } catch (e) {
    postMessage({ type: 'error', id, message: String(e && e.message) });
  }
};
