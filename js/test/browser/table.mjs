// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The package's test table (../cases.mjs) on every engine this browser
// validates. The result goes to window.quiloTable for the driver to read.
import { hmacFailures, katFailures, parseKat, splitFailures } from '../cases.mjs';

const ENTRIES = { portable: '../../dist/portable.mjs', 'wasm-simd128': '../../dist/simd128.mjs', best: '../../dist/index.mjs' };

async function run() {
  const text = async (url) => (await fetch(url)).text();
  const hmac = JSON.parse(await text('../fixtures/hmac.json'));
  const kat = {};
  for (const kind of ['Short', 'Long']) {
    for (const bits of [512, 768, 1024]) kat[`${kind}${bits}`] = parseKat(await text(`/tests/kat/${kind}MsgKAT_${bits}.txt`));
  }
  const report = {};
  for (const [label, url] of Object.entries(ENTRIES)) {
    let api;
    try {
      api = await import(url);
    } catch (e) {
      report[label] = { error: String(e) };  // a module this browser cannot compile
      continue;
    }
    const name = api.engine();
    if (report[name]) continue;
    let cases = 0;
    const failures = [];
    for (const [key, entries] of Object.entries(kat)) {
      failures.push(...katFailures(api, Number(key.replace(/\D+/, '')), entries));
      cases += entries.length;
    }
    failures.push(...hmacFailures(api, hmac), ...splitFailures(api));
    cases += hmac.length + 18;
    report[name] = { cases, failures };
  }
  return report;
}

run().then(
  (report) => { window.quiloTable = report; document.getElementById('out').textContent = JSON.stringify(report, null, 1); },
  (e) => { window.quiloTable = { error: String(e) }; });
