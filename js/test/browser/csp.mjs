// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// Served with `Content-Security-Policy: script-src 'self'`, which forbids
// compiling WebAssembly: the import must succeed, and the first hashing
// call (and ready()) must fail with an error the page can catch. The
// outcome goes to window.quiloCsp for the driver to read.
const report = { imported: false };
try {
  const quilo = await import('../../dist/index.mjs');
  report.imported = true;
  report.engine = quilo.engine();
  try {
    quilo.quilo512('abc');
    report.hashed = true;
  } catch (e) {
    report.error = { code: e.code, message: e.message };
  }
  await quilo.ready().then(() => { report.ready = 'resolved'; }, (e) => { report.ready = e.code; });
} catch (e) {
  report.importError = String(e);
}
window.quiloCsp = report;
document.getElementById('out').textContent = JSON.stringify(report, null, 1);
