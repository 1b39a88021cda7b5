// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// npm run bench: Quilo-512/768/1024 on every engine this runtime validates,
// in one call and through createHash(...).update().digest() (Quilo-512),
// beside hash-wasm's SHA3-512, SHA-512 and BLAKE3, @noble/hashes' sha3_512
// and node:crypto's SHA3-512 and SHA-512, at 64 B, 1 KiB and 1 MiB.
//
// One process, repetitions interleaved: each round times one batch of every
// contender in turn (the order rotating), and a ratio is the median over the
// rounds of the two contenders' times in the same round, so load from other
// processes falls on both sides alike. Where Node keeps relaxed SIMD behind
// a flag, the script runs itself again with the flag.
import { spawnSync } from 'node:child_process';
import { createHash as nodeHash } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

const RELAXED_FLAG = '--experimental-wasm-relaxed-simd';

const quilo = await import('quilo');
if (quilo.engine() !== 'wasm-relaxed' && !process.execArgv.includes(RELAXED_FLAG)) {
  const probe = spawnSync(process.execPath, [RELAXED_FLAG, '-e', '0']);
  if (probe.status === 0) {
    const run = spawnSync(process.execPath, [RELAXED_FLAG, fileURLToPath(import.meta.url), ...process.argv.slice(2)],
                          { stdio: 'inherit' });
    process.exit(run.status ?? 1);
  }
}

const { createSHA3, createSHA512, createBLAKE3 } = await import('hash-wasm');
const { sha3_512 } = await import('@noble/hashes/sha3.js');
const versionOf = (name) => JSON.parse(readFileSync(new URL(`../node_modules/${name}/package.json`, import.meta.url))).version;
const simd128 = await import('quilo/simd128');
const portable = await import('quilo/portable');

const ROUNDS = Number(process.env.QUILO_BENCH_ROUNDS || 21);
const SIZES = [64, 1024, 1 << 20];
const BATCH_MS = 15;

const engines = [['portable', portable], ['wasm-simd128', simd128]];
if (quilo.engine() === 'wasm-relaxed') engines.push(['wasm-relaxed', quilo]);

const sha3 = await createSHA3(512);
const sha512 = await createSHA512();
const blake3 = await createBLAKE3();
const wasmPeer = (h) => (data) => h.init().update(data).digest('binary');

const contenders = [];
for (const [engine, api] of engines) {
  for (const bits of [512, 768, 1024]) {
    contenders.push({ name: `Quilo-${bits} ${engine}`, fn: api[`quilo${bits}`] });
  }
  const { createHash } = api;
  contenders.push({ name: `Quilo-512 ${engine} createHash`, fn: (d) => createHash('quilo-512').update(d).digest() });
}
const hw = `hash-wasm ${versionOf('hash-wasm')}`;
contenders.push(
  { name: `${hw} SHA3-512`, fn: wasmPeer(sha3), baseline: true },
  { name: `${hw} SHA-512`, fn: wasmPeer(sha512) },
  { name: `${hw} BLAKE3`, fn: wasmPeer(blake3) },
  { name: `noble ${versionOf('@noble/hashes')} sha3_512`, fn: sha3_512 },
  { name: 'node:crypto SHA3-512', fn: (d) => nodeHash('sha3-512').update(d).digest() },
  { name: 'node:crypto SHA-512', fn: (d) => nodeHash('sha512').update(d).digest() },
);

// QUILO_BENCH_ONLY=regex keeps only the contenders it matches (and the
// baseline): fewer contenders disturb each other less on a loaded machine.
if (process.env.QUILO_BENCH_ONLY) {
  const only = new RegExp(process.env.QUILO_BENCH_ONLY);
  for (let i = contenders.length - 1; i >= 0; i--) {
    if (!contenders[i].baseline && !only.test(contenders[i].name)) contenders.splice(i, 1);
  }
}

// QUILO_BENCH_CLOCK=cpu times each batch by the process's CPU time instead
// of the wall clock: on a machine shared with other work, the time this
// process waits for a core then counts on neither side.
const CPU_CLOCK = process.env.QUILO_BENCH_CLOCK === 'cpu';

function timeBatch(fn, data, count) {
  if (CPU_CLOCK) {
    const start = process.cpuUsage();
    for (let i = 0; i < count; i++) fn(data);
    const { user, system } = process.cpuUsage(start);
    return ((user + system) * 1000) / count;  // ns per call
  }
  const start = process.hrtime.bigint();
  for (let i = 0; i < count; i++) fn(data);
  return Number(process.hrtime.bigint() - start) / count;  // ns per call
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[s.length >> 1] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

// ns per call of each contender at `size`, one list per contender.
function measure(size) {
  const data = new Uint8Array(size).map((_, i) => (i * 131 + 7) & 0xff);
  const counts = contenders.map((c) => {
    c.fn(data);  // warm up, then size the batch to about BATCH_MS
    let n = 1;
    while (timeBatch(c.fn, data, n) * n < BATCH_MS * 1e5) n *= 2;
    return Math.max(1, Math.round((BATCH_MS * 1e6) / timeBatch(c.fn, data, n)));
  });
  const times = contenders.map(() => []);
  for (let r = 0; r < ROUNDS; r++) {
    for (let k = 0; k < contenders.length; k++) {
      const i = (k + r) % contenders.length;
      times[i].push(timeBatch(contenders[i].fn, data, counts[i]));
    }
  }
  return times;
}

const ratio = (a, b) => median(a.map((t, r) => t / b[r]));
const base = contenders.findIndex((c) => c.baseline);
const pad = (s, n) => String(s).padStart(n);

console.log(`node ${process.version}, V8 ${process.versions.v8}, OpenSSL ${process.versions.openssl}, ${ROUNDS} interleaved rounds, ` +
            `${CPU_CLOCK ? 'CPU' : 'wall'} clock; ` +
            `default engine: ${quilo.engine()}`);
const results = SIZES.map(measure);
const header = ['contender'.padEnd(34)];
for (const size of SIZES) {
  const label = size >= 1 << 20 ? '1 MiB' : size >= 1024 ? '1 KiB' : `${size} B`;
  header.push(pad(`${label}: ${size >= 1 << 20 ? 'ns/B' : 'us'}`, 14), pad('x SHA3', 7));
}
console.log(header.join(' '));
contenders.forEach((c, i) => {
  const row = [c.name.padEnd(34)];
  SIZES.forEach((size, s) => {
    const t = median(results[s][i]);
    row.push(pad(size >= 1 << 20 ? (t / size).toFixed(2) : (t / 1000).toFixed(3), 14),
             pad(ratio(results[s][i], results[s][base]).toFixed(2), 7));
  });
  console.log(row.join(' '));
});

// The figures with bounds, Quilo-512, as medians of per-round ratios.
const at = (name) => contenders.findIndex((c) => c.name === name);
const sizeIndex = (size) => SIZES.indexOf(size);
const lines = [];
const line = (label, size, a, b) => {
  if (at(a) >= 0 && at(b) >= 0) lines.push([label, ratio(results[sizeIndex(size)][at(a)], results[sizeIndex(size)][at(b)])]);
};
for (const [engine] of engines) {
  for (const [size, label] of [[64, '64 B'], [1 << 20, '1 MiB']]) {
    line(`${engine}: createHash / one call at ${label}`, size, `Quilo-512 ${engine} createHash`, `Quilo-512 ${engine}`);
  }
}
for (const [engine] of engines) {
  for (const [size, label] of [[64, '64 B'], [1 << 20, '1 MiB']]) {
    line(`${engine}: one call / hash-wasm SHA3-512 at ${label}`, size, `Quilo-512 ${engine}`, contenders[base].name);
  }
}
line('wasm-relaxed / node:crypto SHA3-512 at 1 MiB', 1 << 20, 'Quilo-512 wasm-relaxed', 'node:crypto SHA3-512');
line('wasm-simd128 / portable at 1 MiB', 1 << 20, 'Quilo-512 wasm-simd128', 'Quilo-512 portable');
line('wasm-relaxed / wasm-simd128 at 1 MiB', 1 << 20, 'Quilo-512 wasm-relaxed', 'Quilo-512 wasm-simd128');
for (const [label, value] of lines) console.log(`${label.padEnd(48)} ${value.toFixed(2)}`);
