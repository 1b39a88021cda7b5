// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The package as users get it: `npm pack`, the tarball installed into an
// empty folder, then imported as an ES module and required as CommonJS,
// each entry point, and type-checked by tsc --strict from a TypeScript
// consumer of both kinds.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { cpSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const pkg = join(here, '..');
const tsc = join(pkg, 'node_modules', 'typescript', 'bin', 'tsc');
const ABC_512 = execFileSync(process.execPath, ['--input-type=module', '-e',
  "import { quilo512 } from 'quilo/portable'; process.stdout.write(Buffer.from(quilo512('abc')).toString('hex'))"],
  { cwd: pkg }).toString();

let dir;
before(() => {
  dir = mkdtempSync(join(tmpdir(), 'quilo-pack-'));
  const tgz = execFileSync('npm', ['pack', '--silent', '--pack-destination', dir], { cwd: pkg }).toString().trim();
  writeFileSync(join(dir, 'package.json'), '{"name": "consumer", "private": true}\n');
  execFileSync('npm', ['install', '--offline', '--no-audit', '--no-fund', '--silent', join(dir, tgz)], { cwd: dir });
});
after(() => rmSync(dir, { recursive: true, force: true }));

const run = (args) => execFileSync(process.execPath, args, { cwd: dir }).toString().trim();

test('the tarball holds the built package only', () => {
  const listing = execFileSync('tar', ['-tzf', join(dir, 'quilo-1.0.0.tgz')]).toString().split('\n').filter(Boolean);
  assert.ok(listing.includes('package/dist/index.mjs') && listing.includes('package/dist/wasm-simd128.cjs'));
  assert.deepEqual(listing.filter((f) => !/^package\/(dist\/|package\.json$|README\.md$)/.test(f)), []);
});

test('ES modules import every entry point', () => {
  for (const entry of ['quilo', 'quilo/simd128', 'quilo/portable']) {
    const out = run(['--input-type=module', '-e',
      `import { quilo512, engine } from '${entry}'; console.log(engine(), Buffer.from(quilo512('abc')).toString('hex'))`]);
    const [engine, digest] = out.split(' ');
    assert.equal(digest, ABC_512, entry);
    if (entry !== 'quilo') assert.equal(engine, entry === 'quilo/portable' ? 'portable' : 'wasm-simd128');
  }
});

test('CommonJS requires every entry point', () => {
  for (const entry of ['quilo', 'quilo/simd128', 'quilo/portable']) {
    const out = run(['-e', `const q = require('${entry}'); console.log(q.createHash('quilo-512').update('abc').digest('hex'))`]);
    assert.equal(out, ABC_512, entry);
  }
});

test('tsc --strict accepts a consumer of the declarations', () => {
  cpSync(join(here, 'consumer'), dir, { recursive: true });
  execFileSync(process.execPath, [tsc, '-p', join(dir, 'tsconfig.json')], { cwd: dir, stdio: 'inherit' });
});
