// What the tests share: the engines to run, the known-answer files of
// tests/kat/, and a few byte helpers.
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
export const fromHex = (s) => new Uint8Array(Buffer.from(s, 'hex'));

// The { len, msg, md } entries of a Len / Msg / MD file.
export function readKat(file) {
  const entries = [];
  let len = null;
  let msg = null;
  for (const line of readFileSync(join(KAT_DIR, file), 'utf8').split('\n')) {
    const m = /^(Len|Msg|MD) = ([0-9A-Fa-f]+)$/.exec(line.trim());
    if (!m) continue;
    if (m[1] === 'Len') len = Number(m[2]);
    else if (m[1] === 'Msg') msg = fromHex(m[2]);
    else entries.push({ len, msg: msg.subarray(0, Math.ceil(len / 8)), md: m[2].toLowerCase() });
  }
  return entries;
}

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
