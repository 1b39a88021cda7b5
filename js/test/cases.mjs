// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The package's test table, in plain JavaScript that runs in Node and in a
// browser alike: known-answer files, the HMAC answers of the native
// provider, and streaming against one call. Each check returns the list of
// cases that failed (empty when all pass), so that node --test and the
// browser page report the same table.

export const hex = (bytes) => Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
const fromHex = (s) => Uint8Array.from(s.match(/../g) || [], (h) => parseInt(h, 16));

// The { len, msg, md } entries of a Len / Msg / MD file's text.
export function parseKat(text) {
  const entries = [];
  let len = null;
  let msg = null;
  for (const line of text.split('\n')) {
    const m = /^(Len|Msg|MD) = ([0-9A-Fa-f]+)$/.exec(line.trim());
    if (!m) continue;
    if (m[1] === 'Len') len = Number(m[2]);
    else if (m[1] === 'Msg') msg = fromHex(m[2]);
    else entries.push({ len, msg: msg.subarray(0, Math.ceil(len / 8)), md: m[2].toLowerCase() });
  }
  return entries;
}

// Whole-byte messages through the one-call function, the others bit-exact
// through updateBits.
export function katFailures(api, bits, entries) {
  const failures = [];
  for (const { len, msg, md } of entries) {
    const got = len % 8 === 0
      ? api[`quilo${bits}`](msg)
      : api.createHash(`quilo-${bits}`).updateBits(msg, len).digest();
    if (hex(got) !== md) failures.push(`Quilo-${bits} Len = ${len}`);
  }
  return failures;
}

// Key and message bytes of the HMAC answers: i * 7 + 1 (mod 256).
const pattern = (n) => Uint8Array.from({ length: n }, (_, i) => (i * 7 + 1) % 256);

export function hmacFailures(api, cases) {
  const failures = [];
  for (const { name, keyBytes, msgBytes, mac } of cases) {
    const msg = pattern(msgBytes);
    const h = api.createHmac(name, pattern(keyBytes));
    // The message in two updates, the first of them empty.
    h.update(msg.subarray(0, 0)).update(msg);
    if (h.digest('hex') !== mac) failures.push(`${name} HMAC, key ${keyBytes} B, message ${msgBytes} B`);
  }
  return failures;
}

// Messages cut at fixed places against one call, with a copy taken halfway.
export function splitFailures(api) {
  const failures = [];
  const msg = Uint8Array.from({ length: 200_000 }, (_, i) => (i * 31 + (i >> 8)) & 0xff);
  for (const bits of [512, 768, 1024]) {
    for (const cuts of [[1, 191, 192, 193], [63, 64, 65, 70_000], [100_000]]) {
      const h = api.createHash(`quilo-${bits}`);
      let at = 0;
      let fork = null;
      for (const n of cuts) {
        h.update(msg.subarray(at, at + n));
        at += n;
        if (fork === null) fork = h.copy();
      }
      h.update(msg.subarray(at));
      const whole = hex(api[`quilo${bits}`](msg));
      if (h.digest('hex') !== whole) failures.push(`Quilo-${bits} cut at ${cuts}`);
      if (hex(fork.update(msg.subarray(cuts[0])).digest()) !== whole) failures.push(`Quilo-${bits} copy at ${cuts[0]}`);
    }
  }
  return failures;
}
