// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// Before npm pack: the repository's two licence files into the package, so
// the tarball carries both. Fails when they are missing, rather than ship
// a package without its licence.
import { copyFileSync, existsSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const pkg = resolve(dirname(fileURLToPath(import.meta.url)), '..');
for (const name of ['LICENSE-MIT', 'LICENSE-APACHE']) {
  const from = join(pkg, '..', name);
  if (!existsSync(from)) {
    console.error(`quilo: ${from} is missing; the package must carry both licences`);
    process.exit(1);
  }
  copyFileSync(from, join(pkg, name));
}
