// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// Bundles: esbuild turns a small program of the package into esm, iife and
// cjs bundles for ES2020, minified, and each runs in Node with the package's
// own digests (the browser test runs them in Chromium). A bundle of one
// subpath carries that engine's module only.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, test } from 'node:test';

import * as quilo from 'quilo';
import { FORMATS, bundle, size } from './bundle/bundle.mjs';

const dir = mkdtempSync(join(tmpdir(), 'quilo-bundles-'));
after(() => rmSync(dir, { recursive: true, force: true }));

// What the program reports, computed here from the package itself.
async function expected() {
  await import('./bundle/program.mjs');
  return globalThis.quiloBundleResult;
}

// Runs a bundle in a fresh Node and returns what it reported.
const REPORT = 'import(process.argv[1]).then(() => console.log(JSON.stringify(globalThis.quiloBundleResult)))';

test('esm, iife and cjs bundles for ES2020 run in Node with the right digests', async () => {
  const want = await expected();
  assert.equal(want.version, quilo.version);
  for (const format of FORMATS) {
    const file = join(dir, `program-${format}.${format === 'esm' ? 'mjs' : format === 'cjs' ? 'cjs' : 'js'}`);
    writeFileSync(file, await bundle(format));
    const got = JSON.parse(execFileSync(process.execPath, ['-e', REPORT, file]).toString());
    assert.deepEqual({ ...got, engine: undefined }, { ...want, engine: undefined }, format);
    assert.match(got.engine, /^(wasm-relaxed|wasm-simd128)$/, format);
  }
});

test('a bundle of one subpath carries one engine', async (t) => {
  const modules = Object.fromEntries(['relaxed', 'simd128', 'portable'].map((m) =>
    [m, /'([^']+)'/.exec(readFileSync(new URL(`../dist/wasm-${m}.mjs`, import.meta.url), 'utf8'))[1]]));
  const entries = { quilo: ['relaxed', 'simd128', 'portable'], 'quilo/simd128': ['simd128'], 'quilo/portable': ['portable'] };
  for (const [entry, carried] of Object.entries(entries)) {
    const { text, bytes, gzipped } = await size(entry);
    const found = Object.keys(modules).filter((m) => text.includes(modules[m]));
    assert.deepEqual(found, carried, entry);
    t.diagnostic(`${entry}: ${bytes} B minified, ${gzipped} B gzipped`);
  }
});
