// The Short and Long known-answer files on every engine: whole-byte
// messages through the one-call functions, the others bit-exact through
// updateBits.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { ENGINES, hex, readKat } from './support.mjs';

for (const [engine, api] of Object.entries(ENGINES)) {
  for (const kind of ['Short', 'Long']) {
    for (const bits of [512, 768, 1024]) {
      test(`${kind}MsgKAT_${bits} on ${engine}`, () => {
        assert.equal(api.engine(), engine);
        for (const { len, msg, md } of readKat(`${kind}MsgKAT_${bits}.txt`)) {
          const got = len % 8 === 0
            ? api[`quilo${bits}`](msg)
            : api.createHash(`quilo-${bits}`).updateBits(msg, len).digest();
          assert.equal(hex(got), md, `Len = ${len}`);
        }
      });
    }
  }
}
