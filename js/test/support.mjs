// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// What the Node tests share: the engines to run, where tests/kat/ is,
// and a few helpers.
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

import * as best from 'quilo';
import * as portable from 'quilo/portable';
import * as simd128 from 'quilo/simd128';

export const KAT_DIR = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'tests', 'kat');

// Every engine this runtime validates, by name; the default entry brings
// the relaxed one where the runtime has relaxed SIMD.
export const ENGINES = { portable, 'wasm-simd128': simd128 };
if (best.engine() === 'wasm-relaxed') ENGINES['wasm-relaxed'] = best;
export const DEFAULT = best;

export const hex = (bytes) => Buffer.from(bytes).toString('hex');

// Fields of a Name = value file (the extremely long messages).
export function readFields(file) {
  const fields = {};
  for (const line of readFileSync(join(KAT_DIR, file), 'utf8').split('\n')) {
    const m = /^(\w+) = (.*)$/.exec(line.trim());
    if (m) fields[m[1]] = m[2];
  }
  return fields;
}

// A deterministic generator, so a failing case can be run again.
export function random(seed) {
  let s = seed >>> 0;
  return (n) => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = Math.imul(s ^ (s >>> 15), 1 | s);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) % n;
  };
}
