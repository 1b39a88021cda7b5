const apis = { s: await import('quilo/simd128'), p: await import('quilo/portable'), r: await import('quilo') };
const d = new Uint8Array(64).fill(7);
const fns = {};
for (const [k, q] of Object.entries(apis)) {
  fns[k + 'one'] = () => q.quilo512(d);
  fns[k + 'full'] = () => q.createHash('quilo-512').update(d).digest();
}
const N = 2000; const res = {}; for (const k in fns) res[k] = [];
for (let r = 0; r < 31; r++) for (const k in fns) { const f = fns[k]; const t = process.hrtime.bigint(); for (let i = 0; i < N; i++) f(d); res[k].push(Number(process.hrtime.bigint() - t) / N); }
const med = (a) => a.slice().sort((x, y) => x - y)[a.length >> 1];
for (const k of Object.keys(apis)) console.log(k, med(res[k + 'one']).toFixed(0), med(res[k + 'full']).toFixed(0), (med(res[k + 'full'].map((t, i) => t / res[k + 'one'][i]))).toFixed(2));
