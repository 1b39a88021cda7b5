// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The browser test: Debian's chromium, headless, driven by playwright-core
// (no browser download), against pages served on 127.0.0.1 from the
// repository. First the package's test table on every engine the browser
// validates; then esbuild's esm, iife and cjs bundles of a small program
// (ES2020, minified), and a page whose policy forbids WebAssembly; then
// the demo page, given files of 0 B, 1 B and 64 MiB, its digests read off
// the page and compared with known answers.
//   node test/browser/run.mjs   (after npm run build; CHROMIUM=path to override)
import assert from 'node:assert/strict';
import { createReadStream, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { chromium } from 'playwright-core';

import { FORMATS, bundle } from '../bundle/bundle.mjs';
import { parseKat } from '../cases.mjs';

const repo = resolve(fileURLToPath(import.meta.url), '..', '..', '..', '..');
const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript', '.json': 'application/json', '.txt': 'text/plain' };

// The bundles, each with a page that runs it (a cjs bundle finds a
// `module` to fill, as its loaders give it).
const bundles = {};
for (const format of FORMATS) bundles[format] = await bundle(format);
const bundlePage = (format) => `<!doctype html><meta charset="utf-8">${format === 'cjs' ? '<script>var module = { exports: {} };</script>' : ''}<script${format === 'esm' ? ' type="module"' : ''} src="${format}.js"></script>`;

// The page that must run under a policy without 'wasm-unsafe-eval'.
const STRICT = '/js/test/browser/csp.html';

// Static files of the repository and the bundles, nothing else.
const server = createServer((req, res) => {
  const path = normalize(decodeURIComponent(new URL(req.url, 'http://x').pathname));
  const served = /^\/bundle\/(\w+)\.(js|html)$/.exec(path);
  if (served && bundles[served[1]]) {
    const html = served[2] === 'html';
    res.writeHead(200, { 'content-type': html ? 'text/html' : 'text/javascript' });
    res.end(html ? bundlePage(served[1]) : bundles[served[1]]);
    return;
  }
  const file = join(repo, path);
  if (!file.startsWith(repo + '/') || !statSync(file, { throwIfNoEntry: false })?.isFile()) {
    res.writeHead(404).end();
    return;
  }
  const headers = { 'content-type': TYPES[extname(file)] || 'application/octet-stream' };
  if (path === STRICT) headers['content-security-policy'] = "script-src 'self'";
  res.writeHead(200, headers);
  createReadStream(file).pipe(res);
});
await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
const origin = `http://127.0.0.1:${server.address().port}`;

const profile = mkdtempSync(join(tmpdir(), 'quilo-chromium-'));
const context = await chromium.launchPersistentContext(profile, {
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
         '--disable-component-update', '--disable-sync'],
});
const files = mkdtempSync(join(tmpdir(), 'quilo-files-'));
let failed = false;
try {
  const page = await context.newPage();
  console.log(`browser: ${context.browser()?.version() ?? 'chromium'} (${await page.evaluate(() => navigator.userAgent)})`);

  // The test table on every engine.
  await page.goto(`${origin}/js/test/browser/table.html`);
  await page.waitForFunction(() => window.quiloTable !== undefined, null, { timeout: 300_000 });
  const table = await page.evaluate(() => window.quiloTable);
  for (const [engine, r] of Object.entries(table)) {
    console.log(`table on ${engine}: ${r.error ?? `${r.cases - r.failures.length}/${r.cases} cases pass`}`);
    for (const f of r.failures ?? []) console.log(`  FAILED ${f}`);
  }
  assert.equal(table.error, undefined);
  assert.deepEqual(Object.keys(table).sort(), ['portable', 'wasm-relaxed', 'wasm-simd128']);
  for (const r of Object.values(table)) assert.deepEqual(r.failures, []);

  // The bundles give the digests the package gives.
  const { quilo512 } = await import('../../dist/index.mjs');
  await import('../bundle/program.mjs');
  const want = { ...globalThis.quiloBundleResult, engine: table['wasm-relaxed'] ? 'wasm-relaxed' : 'wasm-simd128' };
  for (const format of FORMATS) {
    await page.goto(`${origin}/bundle/${format}.html`);
    await page.waitForFunction(() => window.quiloBundleResult !== undefined, null, { timeout: 60_000 });
    const got = await page.evaluate(() => window.quiloBundleResult);
    assert.deepEqual(got, want, `${format} bundle`);
    console.log(`bundle ${format}: ${got.engine}, digests as the package's`);
  }
  assert.equal(want.one[0], Buffer.from(quilo512('abc')).toString('hex'));

  // A policy that forbids WebAssembly: the import works, the first call
  // throws a catchable error that says why.
  await page.goto(`${origin}${STRICT}`);
  await page.waitForFunction(() => window.quiloCsp !== undefined, null, { timeout: 60_000 });
  const csp = await page.evaluate(() => window.quiloCsp);
  console.log(`strict policy: ${JSON.stringify(csp)}`);
  assert.equal(csp.imported, true);
  assert.equal(csp.hashed, undefined);
  assert.equal(csp.error.code, 'ERR_QUILO_WASM_UNAVAILABLE');
  assert.match(csp.error.message, /wasm-unsafe-eval/);
  assert.equal(csp.ready, 'ERR_QUILO_WASM_UNAVAILABLE');

  // The demo with three files.
  const big = JSON.parse(readFileSync(join(repo, 'js/test/fixtures/demo-files.json'), 'utf8'));
  const kat = (bits) => parseKat(readFileSync(join(repo, `tests/kat/ShortMsgKAT_${bits}.txt`), 'utf8'));
  const byLen = (bits, len) => kat(bits).find((e) => e.len === len);
  const one = byLen(512, 8).msg;
  writeFileSync(join(files, 'empty.bin'), new Uint8Array(0));
  writeFileSync(join(files, 'one.bin'), one);
  writeFileSync(join(files, 'big.bin'), Buffer.from(big.text.repeat(big.repeat)));
  const expected = { 'empty.bin': {}, 'one.bin': {}, 'big.bin': {} };
  for (const bits of [512, 768, 1024]) {
    expected['empty.bin'][`quilo-${bits}`] = byLen(bits, 0).md;
    expected['one.bin'][`quilo-${bits}`] = byLen(bits, 8).md;
    expected['big.bin'][`quilo-${bits}`] = big[`quilo-${bits}`];
  }
  await page.goto(`${origin}/js/demo/index.html`);
  const started = Date.now();
  await page.setInputFiles('#files', Object.keys(expected).map((f) => join(files, f)));
  await page.waitForFunction(() => document.querySelectorAll('.file[data-state]').length === 3, null, { timeout: 300_000 });
  const seconds = (Date.now() - started) / 1000;
  const shown = await page.evaluate(() => Object.fromEntries(
    Array.from(document.querySelectorAll('.file'), (box) => [box.dataset.file, Object.fromEntries(
      Array.from(box.querySelectorAll('code'), (c) => [c.dataset.name, c.querySelector('.hex').textContent]))])));
  const engine = await page.textContent('#engine');
  // The 64 MiB file moved its progress bar along the way (every 4 MiB, three passes).
  const updates = Number(await page.getAttribute('.file[data-file="big.bin"]', 'data-progress-updates'));
  console.log(`demo: ${updates} progress updates for big.bin`);
  assert.ok(updates >= 40, `${updates} progress updates`);
  for (const [file, digests] of Object.entries(expected)) {
    for (const [name, md] of Object.entries(digests)) {
      const ok = shown[file]?.[name] === md;
      failed ||= !ok;
      console.log(`demo ${file.padEnd(9)} ${name.padEnd(10)} ${ok ? 'ok' : `WRONG: ${shown[file]?.[name]}`}`);
    }
  }
  console.log(`demo: engine ${engine}, 3 files (64 MiB + 1 B) hashed three ways in ${seconds.toFixed(1)} s`);
} catch (e) {
  failed = true;
  console.error(e);
} finally {
  await context.close();
  server.close();
  rmSync(profile, { recursive: true, force: true });
  rmSync(files, { recursive: true, force: true });
}
if (failed) {
  console.error('browser test FAILED');
  process.exit(1);
}
console.log('browser test passed');
