// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// esbuild over a small program of the package, as users bundle it: the
// formats and target most TypeScript for Node and the web is built to.
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';

import { build } from 'esbuild';

const here = dirname(fileURLToPath(import.meta.url));

export const FORMATS = ['esm', 'iife', 'cjs'];

// The program bundled in `format`, minified, for ES2020: its text.
export async function bundle(format, contents = readFileSync(join(here, 'program.mjs'), 'utf8')) {
  const result = await build({
    stdin: { contents, resolveDir: here, sourcefile: 'program.mjs' },
    bundle: true,
    format,
    target: 'es2020',
    minify: true,
    write: false,
    logLevel: 'silent',
  });
  return result.outputFiles[0].text;
}

// Bytes and gzipped bytes of a bundle that imports `names` from `entry`.
export async function size(entry, names = 'quilo512') {
  const text = await bundle('esm', `import { ${names} } from '${entry}'; globalThis.f = [${names}];`);
  return { text, bytes: Buffer.byteLength(text), gzipped: gzipSync(text, { level: 9 }).length };
}
