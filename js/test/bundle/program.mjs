// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// A small user of the package for the bundle tests: esbuild bundles it in
// every format; each bundle, run in Node or in a page, leaves in
// globalThis.quiloBundleResult the same digests as the package itself.
import { createHash, createHmac, engine, quilo1024, quilo512, quilo768, version } from 'quilo';

const hex = (bytes) => Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');

const result = {
  engine: engine(),
  version,
  one: [hex(quilo512('abc')), hex(quilo768(new Uint8Array(300))), hex(quilo1024('x'.repeat(70000)))],
  streamed: createHash('quilo-768').update('61', 'hex').update('bc').digest('base64url'),
  hmac: createHmac('quilo-1024', 'key').update('abc').digest('hex'),
};
globalThis.quiloBundleResult = result;
