// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The Short and Long known-answer files on every engine (the table of
// cases.mjs, which the browser test runs too).
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { katFailures, parseKat, splitFailures } from './cases.mjs';
import { ENGINES, KAT_DIR } from './support.mjs';

for (const [engine, api] of Object.entries(ENGINES)) {
  for (const kind of ['Short', 'Long']) {
    for (const bits of [512, 768, 1024]) {
      test(`${kind}MsgKAT_${bits} on ${engine}`, () => {
        assert.equal(api.engine(), engine);
        const entries = parseKat(readFileSync(join(KAT_DIR, `${kind}MsgKAT_${bits}.txt`), 'utf8'));
        assert.ok(entries.length > 30);
        assert.deepEqual(katFailures(api, bits, entries), []);
      });
    }
  }
  test(`fixed cuttings and copies on ${engine}`, () => {
    assert.deepEqual(splitFailures(api), []);
  });
}
