// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The package as users get it: `npm pack` (which builds first, and gives
// the same bytes twice), the tarball installed into an empty folder, then
// imported as an ES module and required as CommonJS, each entry point, and
// type-checked by tsc --strict (TypeScript 5.9 and 7) from a TypeScript
// consumer of both kinds.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { cpSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const pkg = join(here, '..');
const TSC = { '5.9': 'typescript', 7: 'typescript7' };
const manifest = JSON.parse(readFileSync(join(pkg, 'package.json'), 'utf8'));
const ABC_512 = execFileSync(process.execPath, ['--input-type=module', '-e',
  "import { quilo512 } from 'quilo/portable'; process.stdout.write(Buffer.from(quilo512('abc')).toString('hex'))"],
  { cwd: pkg }).toString();

// npm pack runs prepack, the build; the modules already built are reused.
const wasm = join(pkg, '..', 'build-wasm', 'wasm');
const env = { ...process.env, ...(existsSync(wasm) && !process.env.QUILO_WASM_DIR ? { QUILO_WASM_DIR: wasm } : {}) };
const pack = (to) => execFileSync('npm', ['pack', '--silent', '--pack-destination', to], { cwd: pkg, env }).toString().trim().split('\n').pop();

let dir;
let tgz;
before(() => {
  dir = mkdtempSync(join(tmpdir(), 'quilo-pack-'));
  tgz = pack(dir);
  writeFileSync(join(dir, 'package.json'), '{"name": "consumer", "private": true}\n');
  execFileSync('npm', ['install', '--offline', '--no-audit', '--no-fund', '--silent', join(dir, tgz)], { cwd: dir });
});
after(() => rmSync(dir, { recursive: true, force: true }));

const run = (args) => execFileSync(process.execPath, args, { cwd: dir }).toString().trim();

test('the tarball holds the built package and both licences, the same bytes from a second pack', () => {
  assert.equal(tgz, `quilo-${manifest.version}.tgz`);
  const listing = execFileSync('tar', ['-tzf', join(dir, tgz)]).toString().split('\n').filter(Boolean);
  for (const f of ['dist/index.mjs', 'dist/wasm-simd128.cjs', 'LICENSE-MIT', 'LICENSE-APACHE']) {
    assert.ok(listing.includes(`package/${f}`), f);
  }
  assert.deepEqual(listing.filter((f) => !/^package\/(dist\/|package\.json$|README\.md$|LICENSE-(MIT|APACHE)$)/.test(f)), []);
  assert.equal(manifest.license, 'MIT OR Apache-2.0');
  const again = mkdtempSync(join(tmpdir(), 'quilo-pack-'));
  try {
    assert.equal(pack(again), tgz);
    assert.ok(readFileSync(join(again, tgz)).equals(readFileSync(join(dir, tgz))), 'two packs differ');
  } finally {
    rmSync(again, { recursive: true, force: true });
  }
});

test('ES modules import every entry point', () => {
  for (const entry of ['quilo', 'quilo/simd128', 'quilo/portable']) {
    const out = run(['--input-type=module', '-e',
      `import { quilo512, engine, version } from '${entry}'; console.log(engine(), Buffer.from(quilo512('abc')).toString('hex'), version)`]);
    const [engine, digest, version] = out.split(' ');
    assert.equal(digest, ABC_512, entry);
    assert.equal(version, manifest.version);
    if (entry !== 'quilo') assert.equal(engine, entry === 'quilo/portable' ? 'portable' : 'wasm-simd128');
  }
});

test('CommonJS requires every entry point', () => {
  for (const entry of ['quilo', 'quilo/simd128', 'quilo/portable']) {
    const out = run(['-e', `const q = require('${entry}'); console.log(q.createHash('quilo-512').update('abc').digest('hex'))`]);
    assert.equal(out, ABC_512, entry);
  }
});

test('tsc --strict accepts a consumer of the declarations, TypeScript 5.9 and 7', () => {
  cpSync(join(here, 'consumer'), dir, { recursive: true });
  // Node's types for the Node consumer, from this package's devDependencies.
  mkdirSync(join(dir, 'node_modules', '@types'), { recursive: true });
  symlinkSync(join(pkg, 'node_modules', '@types', 'node'), join(dir, 'node_modules', '@types', 'node'));
  for (const [version, name] of Object.entries(TSC)) {
    const tsc = join(pkg, 'node_modules', name, 'bin', 'tsc');
    assert.match(execFileSync(process.execPath, [tsc, '--version']).toString(), new RegExp(`Version ${version}\\.`));
    // TypeScript 7 checks every declaration file too; 5.9, which takes
    // several times longer over the DOM's and Node's, checks the uses.
    const args = version === '5.9' ? ['--skipLibCheck'] : [];
    execFileSync(process.execPath, [tsc, '-p', join(dir, 'tsconfig.json'), ...args], { cwd: dir, stdio: 'inherit' });
  }
});
