// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The package's API over one libquilo module. The entry points name the
// module (or the modules to pick from); everything else lives here, once.
//
// Nothing runs at import: the module is compiled on first use,
// synchronously (about 10 KB, which every runtime allows), or ahead of time
// by `await ready()`. So a bundle of any format loads, and a page whose
// policy forbids WebAssembly gets a catchable error from the first call.
//
// The module allocates nothing: it has one hasher area, one HMAC area, a
// digest area and a fixed input chunk. Data goes through the chunk piece by piece, so memory
// stays flat for any length. Module memory is shared by every hasher of the
// package, so no message, key or state bytes stay there once a call
// returns: a hasher keeps its C hasher's bytes (they hold no pointer) in a
// private field and brings them in for each call. Short messages stay in a
// small private buffer and are hashed in one call at digest().

const BITS = new Map([['quilo-512', 512], ['quilo-768', 768], ['quilo-1024', 1024]]);

// libquilo's status codes, as the errors a JavaScript caller expects.
const STATUS = {
  [-1]: 'libquilo: null pointer',
  [-2]: 'libquilo: bad hash length',
  [-3]: 'libquilo: damaged hasher state',
  [-4]: 'Cannot add bits after an update that ended inside a byte',
};

// Up to this many message bytes wait in the hasher before going to the
// module: a short message then costs one call, and many small updates one
// state round trip per this many bytes.
const PENDING_MAX = 4096;

const encoder = new TextEncoder();
const EMPTY = new Uint8Array(0);
// Zeros the size of each digest, at bits >>> 8: set() from them is a
// copy, where fill() on a view of module memory calls into the runtime.
const ZEROS = [null, null, 64, 96, 128].map((n) => n && new Uint8Array(n));

// Only this module can construct a hasher, so no public path builds one
// from a foreign or malformed state.
const TOKEN = Symbol('quilo hasher');

function coded(Kind, code, message) {
  const e = new Kind(message);
  e.code = code;
  return e;
}

function describe(value) {
  if (value === null) return 'null';
  if (typeof value === 'object') {
    const ctor = Object.getPrototypeOf(value)?.constructor;
    return (typeof ctor === 'function' && ctor.name) || 'object';
  }
  return typeof value;
}

function bitsOf(name) {
  if (typeof name !== 'string') {
    throw coded(TypeError, 'ERR_INVALID_ARG_TYPE', `The hash name must be a string; got ${describe(name)}`);
  }
  // The usual spelling compares as one pointer, before any lookup.
  if (name === 'quilo-512') return 512;
  const bits = BITS.get(name) ?? BITS.get(name.toLowerCase());
  if (bits === undefined) {
    throw coded(Error, 'ERR_CRYPTO_INVALID_DIGEST',
                `Unsupported hash "${name}": expected quilo-512, quilo-768 or quilo-1024`);
  }
  return bits;
}

const finishedError = () => coded(Error, 'ERR_CRYPTO_HASH_FINALIZED', 'Digest already called');

// ---- Strings in, as Node's Buffer decodes them ----

const INPUT_ENCODINGS = new Map([
  ['utf8', 'utf8'], ['utf-8', 'utf8'], ['hex', 'hex'], ['base64', 'base64'], ['base64url', 'base64'],
  ['latin1', 'latin1'], ['binary', 'latin1'], ['ascii', 'latin1'],
  ['utf16le', 'utf16le'], ['utf-16le', 'utf16le'], ['ucs2', 'utf16le'], ['ucs-2', 'utf16le'],
]);

function unknownEncoding(encoding) {
  const shown = typeof encoding === 'string' ? encoding : describe(encoding);
  return coded(TypeError, 'ERR_UNKNOWN_ENCODING', `Unknown encoding: ${shown}`);
}

// Node treats a missing (or null) encoding as UTF-8; any other value must
// be one of its names, in any case.
function inputEncoding(encoding) {
  if (encoding === undefined || encoding === null) return 'utf8';
  if (typeof encoding === 'string') {
    const e = INPUT_ENCODINGS.get(encoding) ?? INPUT_ENCODINGS.get(encoding.toLowerCase());
    if (e !== undefined) return e;
  }
  throw unknownEncoding(encoding);
}

// Value of each character in hex, or -1.
const HEX_VALUE = new Int8Array(128).fill(-1);
for (let i = 0; i < 16; i++) {
  HEX_VALUE['0123456789abcdef'.charCodeAt(i)] = i;
  HEX_VALUE['0123456789ABCDEF'.charCodeAt(i)] = i;
}
// Both base64 alphabets decode, as in Node; other characters are skipped.
const B64_VALUE = new Int8Array(128).fill(-1);
for (let i = 0; i < 64; i++) {
  B64_VALUE['ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/'.charCodeAt(i)] = i;
}
B64_VALUE[45] = 62;  // '-'
B64_VALUE[95] = 63;  // '_'

// Pairs up to the first one that is not hex; an odd last character drops.
function fromHex(s) {
  const out = new Uint8Array(s.length >> 1);
  let n = 0;
  for (; n < out.length; n++) {
    const a = s.charCodeAt(2 * n);
    const b = s.charCodeAt(2 * n + 1);
    const hi = a < 128 ? HEX_VALUE[a] : -1;
    const lo = b < 128 ? HEX_VALUE[b] : -1;
    if (hi < 0 || lo < 0) break;
    out[n] = (hi << 4) | lo;
  }
  return n === out.length ? out : out.subarray(0, n);
}

// Stops at the first '=', skips what is not in either alphabet, and drops
// bits that do not make a whole byte.
function fromBase64(s) {
  const out = new Uint8Array((s.length * 3) >> 2);
  let n = 0;
  let acc = 0;
  let have = 0;
  for (let i = 0; i < s.length; i++) {
    const c = s.charCodeAt(i);
    if (c === 61) break;
    const v = c < 128 ? B64_VALUE[c] : -1;
    if (v < 0) continue;
    acc = ((acc << 6) | v) & 0xffffff;
    have += 6;
    if (have >= 8) {
      have -= 8;
      out[n++] = acc >> have;
    }
  }
  return out.subarray(0, n);
}

function fromLatin1(s) {
  const out = new Uint8Array(s.length);
  for (let i = 0; i < s.length; i++) out[i] = s.charCodeAt(i);
  return out;
}

function fromUtf16le(s) {
  const out = new Uint8Array(2 * s.length);
  for (let i = 0; i < s.length; i++) {
    const c = s.charCodeAt(i);
    out[2 * i] = c;
    out[2 * i + 1] = c >> 8;
  }
  return out;
}

// `strictHex`: hash.update refuses odd-length hex, as Node's does; an HMAC
// key takes it as Buffer.from does.
function decodeString(s, encoding, strictHex) {
  switch (inputEncoding(encoding)) {
    case 'utf8': return encoder.encode(s);
    case 'hex':
      if (strictHex && s.length % 2 !== 0) {
        throw coded(TypeError, 'ERR_INVALID_ARG_VALUE',
                    `The argument 'encoding' is invalid for data of length ${s.length}. Received '${encoding}'`);
      }
      return fromHex(s);
    case 'base64': return fromBase64(s);
    case 'latin1': return fromLatin1(s);
    default: return fromUtf16le(s);
  }
}

// The bytes of binary `data`, without a copy, or null. A view over a
// detached buffer is empty, as in Node.
function binaryBytes(data) {
  if (data instanceof Uint8Array) return data.length === 0 ? EMPTY : data;
  if (ArrayBuffer.isView(data)) {
    // A DataView's byteLength throws once its buffer is detached.
    return data.buffer.byteLength === 0 || data.byteLength === 0
      ? EMPTY : new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
  }
  const tag = Object.prototype.toString.call(data);
  if (tag === '[object ArrayBuffer]' || tag === '[object SharedArrayBuffer]') {
    return data.byteLength === 0 ? EMPTY : new Uint8Array(data);
  }
  return null;
}

function toBytes(data, encoding, what = 'data') {
  if (typeof data === 'string') return decodeString(data, encoding, true);
  const bytes = binaryBytes(data);
  if (bytes === null) {
    throw coded(TypeError, 'ERR_INVALID_ARG_TYPE',
                `The ${what} must be a Uint8Array, an ArrayBufferView, an ArrayBuffer or a string; got ${describe(data)}`);
  }
  // Node ignores the encoding of binary data, but a name it does not know
  // is a mistake worth telling.
  if (encoding !== undefined) inputEncoding(encoding);
  return bytes;
}

// An HMAC key: bytes, a string in `options.encoding`, or Node's secret
// KeyObject. Returns the bytes and whether they are a copy to wipe.
function keyBytes(key, options) {
  if (typeof key === 'string') {
    const encoding = options !== null && typeof options === 'object' ? options.encoding : undefined;
    return [decodeString(key, encoding, false), true];
  }
  const tag = Object.prototype.toString.call(key);
  if (tag === '[object KeyObject]') {
    if (key.type !== 'secret') {
      throw coded(TypeError, 'ERR_CRYPTO_INVALID_KEY_OBJECT_TYPE',
                  `Invalid key object type ${key.type}, expected secret.`);
    }
    return [key.export(), true];
  }
  const bytes = binaryBytes(key);
  if (bytes === null) {
    throw coded(TypeError, 'ERR_INVALID_ARG_TYPE',
                `The key must be a Uint8Array, an ArrayBufferView, an ArrayBuffer, a string or a secret KeyObject; got ${describe(key)}`);
  }
  return [bytes, false];
}

// ---- Digests out ----

const HEX = Array.from({ length: 256 }, (_, i) => i.toString(16).padStart(2, '0'));

function toLatin1(bytes) {
  let s = '';
  for (let i = 0; i < bytes.length; i++) s += String.fromCharCode(bytes[i]);
  return s;
}

const OUTPUT_ENCODINGS = {
  hex(bytes) {
    let s = '';
    for (let i = 0; i < bytes.length; i++) s += HEX[bytes[i]];
    return s;
  },
  base64: (bytes) => btoa(toLatin1(bytes)),
  base64url: (bytes) => btoa(toLatin1(bytes)).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, ''),
  latin1: toLatin1,
  binary: toLatin1,
};

// The function that encodes a digest, or null for the bytes; checked
// before the hash is finished, so a bad name leaves it open.
function outputEncoder(encoding) {
  if (encoding === undefined) return null;
  if (typeof encoding === 'string') {
    const key = encoding.toLowerCase();
    if (Object.hasOwn(OUTPUT_ENCODINGS, key)) return OUTPUT_ENCODINGS[key];
  }
  throw unknownEncoding(encoding);
}

function checkOutput(out, size) {
  if (!(out instanceof Uint8Array)) {
    throw coded(TypeError, 'ERR_INVALID_ARG_TYPE', `The output must be a Uint8Array; got ${describe(out)}`);
  }
  if (out.length < size) {
    throw coded(RangeError, 'ERR_OUT_OF_RANGE', `The output must hold at least ${size} bytes; got ${out.length}`);
  }
}

// ---- Choosing and compiling the module ----

// The engine the runtime validates, best first: tiny probe modules with one
// relaxed swizzle, or one v128 constant.
const PROBE_SIMD128 = [
  0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00,  // magic, version
  0x01, 0x05, 0x01, 0x60, 0x00, 0x01, 0x7b,        // type: () -> v128
  0x03, 0x02, 0x01, 0x00,                          // one function of it
  0x0a, 0x16, 0x01, 0x14, 0x00,                    // code: one body, no locals
  0xfd, 0x0c, ...new Array(16).fill(0),            // v128.const 0
  0x0b,                                            // end
];
const PROBE_RELAXED = [
  0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00,
  0x01, 0x05, 0x01, 0x60, 0x00, 0x01, 0x7b,
  0x03, 0x02, 0x01, 0x00,
  0x0a, 0x2b, 0x01, 0x29, 0x00,
  0xfd, 0x0c, ...new Array(16).fill(0),            // v128.const 0
  0xfd, 0x0c, ...new Array(16).fill(0),            // v128.const 0
  0xfd, 0x80, 0x02,                                // i8x16.relaxed_swizzle
  0x0b,
];

// The best of the engines in `modules` that the runtime validates.
function pickEngine(modules) {
  const names = Object.keys(modules);
  if (names.length === 1) return names[0];
  const valid = (probe) => {
    try {
      return typeof WebAssembly === 'object' && WebAssembly.validate(new Uint8Array(probe));
    } catch {
      return false;
    }
  };
  if ('wasm-relaxed' in modules && valid(PROBE_RELAXED)) return 'wasm-relaxed';
  if ('wasm-simd128' in modules && valid(PROBE_SIMD128)) return 'wasm-simd128';
  return 'portable';
}

function decodeBase64(text) {
  const s = atob(text);
  const bytes = new Uint8Array(s.length);
  for (let i = 0; i < s.length; i++) bytes[i] = s.charCodeAt(i);
  return bytes;
}

function unavailable(cause) {
  const e = new Error(
    'quilo: this runtime refused to compile WebAssembly (a Content-Security-Policy without ' +
    `'wasm-unsafe-eval' does, for one): ${cause && cause.message}`, { cause });
  e.code = 'ERR_QUILO_WASM_UNAVAILABLE';
  return e;
}

// ---- The module of an entry, compiled on first use ----

// One entry's module: the engine it picks and, once compiled, the
// instance's exports and the addresses in it. One class for every entry,
// so the hot paths see one shape.
class Loader {
  constructor(modules) {
    this.modules = modules;   // engine name -> the module as base64
    this.engineName = null;
    this.wasm = null;
    this.compiling = null;
  }

  engine() {
    return this.engineName ?? (this.engineName = pickEngine(this.modules));
  }

  attach(instance) {
    if (this.wasm !== null) return this.wasm;
    const x = instance.exports;
    if (typeof x._initialize === 'function') x._initialize();
    const heap = new Uint8Array(x.memory.buffer);
    let name = '';
    for (let p = x.quilo_engine(); heap[p] !== 0; p++) name += String.fromCharCode(heap[p]);
    if (name !== this.engine()) throw new Error(`quilo: the ${this.engine()} module says it runs ${name}`);
    const CHUNK_SIZE = x.quilo_wasm_chunk_size();
    const DIGEST = x.quilo_wasm_digest();
    this.wasm = {
      x, heap,
      HASHER: x.quilo_wasm_hasher(),
      HASHER_SIZE: x.quilo_wasm_hasher_size(),
      HMAC: x.quilo_wasm_hmac(),
      HMAC_SIZE: x.quilo_wasm_hmac_size(),
      DIGEST,
      // The digest area as views of 64, 96 and 128 bytes, at bits >>> 8.
      digests: [null, null, 64, 96, 128].map((n) => n && heap.subarray(DIGEST, DIGEST + n)),
      CHUNK: x.quilo_wasm_chunk(),
      CHUNK_SIZE,
      // The longest message hashShort takes: room for its padding block.
      SHORT: CHUNK_SIZE - 192,
    };
    return this.wasm;
  }

  bytes() {
    try {
      return decodeBase64(this.modules[this.engine()]);
    } catch (e) {
      throw unavailable(e);
    }
  }

  // The module, compiled now.
  start() {
    const bytes = this.bytes();
    let instance;
    try {
      instance = new WebAssembly.Instance(new WebAssembly.Module(bytes));
    } catch (e) {
      throw unavailable(e);
    }
    return this.attach(instance);
  }

  // Compiles the module off the calling thread's critical path, for those
  // who prefer not to compile at the first call.
  ready() {
    if (this.wasm !== null) return Promise.resolve();
    this.compiling ??= (async () => {
      const bytes = this.bytes();
      let result;
      try {
        result = await WebAssembly.instantiate(bytes);
      } catch (e) {
        this.compiling = null;
        throw unavailable(e);
      }
      this.attach(result.instance);
    })();
    return this.compiling;
  }
}

function check(status) {
  if (status !== 0) throw new Error(STATUS[status] || `libquilo: status ${status}`);
}

// ---- Hashing ----

// The digest of `bits` bits as a new array, and its bytes in module memory
// wiped: through views made once, whose copies skip the argument handling
// of slice(start, end) and fill(0, start, end).
function takeDigest(w, bits) {
  const view = w.digests[bits >>> 8];
  const out = new Uint8Array(view);
  view.set(ZEROS[bits >>> 8]);
  return out;
}

// One call that hashes the message in the chunk and wipes it there; the
// digest comes out of its area. Short messages take this path, from the
// functions and from a hasher that never needed the module before its
// digest.
function hashShort(w, bits, bytes) {
  w.heap.set(bytes, w.CHUNK);
  const status = w.x.quilo_wasm_hash_chunk(bits, bytes.length);
  if (status !== 0) check(status);
  return takeDigest(w, bits);
}

function hash(mod, bits, data) {
  const bytes = data instanceof Uint8Array && data.length !== 0 ? data : toBytes(data);
  const w = mod.wasm ?? mod.start();
  if (bytes.length <= w.SHORT) return hashShort(w, bits, bytes);
  return new Hash(TOKEN, mod, bits, false, null).update(bytes).digest();
}

// A hash, node:crypto's and @noble/hashes' methods at once; an HMAC is
// the same with a keyed quilo_hmac for its state. Only this module
// constructs them (TOKEN), so no public path builds one from a foreign
// state.
class Hash {
  #mod;        // the Loader of the entry that made it
  #bits;
  #mac;        // the state is a quilo_hmac, not a quilo_hasher
  #state;      // the C object's bytes; for a hash, null until bytes go to the module
  #pending = null;   // message bytes not yet in the state
  #used = 0;
  #partial = false;  // the last update ended inside a byte
  #finished = false;

  constructor(token, mod, bits, mac, state) {
    if (token !== TOKEN) throw new TypeError('Illegal constructor: use createHash() or createHmac()');
    this.#mod = mod;
    this.#bits = bits;
    this.#mac = mac;
    this.#state = state;
  }

  get digestSize() { return this.#bits >>> 3; }
  get blockSize() { return (2560 - 2 * this.#bits) >>> 3; }
  get outputLen() { return this.#bits >>> 3; }
  get blockLen() { return (2560 - 2 * this.#bits) >>> 3; }

  update(data, inputEncoding) {
    if (this.#finished) throw finishedError();
    const bytes = inputEncoding === undefined && data instanceof Uint8Array ? data : toBytes(data, inputEncoding);
    const n = bytes.length;
    if (n === 0) return this;
    if (this.#partial) check(-4);
    const used = this.#used;
    if (used + n > PENDING_MAX) {
      this.#absorb(bytes, -1);
      return this;
    }
    // The pending bytes past #used are zero, so the whole array can go
    // to the module as it is: a subarray of a small array would move its
    // bytes out of the JavaScript heap first.
    let p = this.#pending;
    if (p === null) {
      // A copy, never bytes.slice(): Buffer's slice is a view of the
      // caller's memory, which the caller may reuse before digest(). At
      // least the digest's size, so that the digest can take its place.
      const size = this.#bits >>> 3;
      if (n >= size) {
        this.#pending = new Uint8Array(bytes);
      } else {
        this.#pending = p = new Uint8Array(size);
        p.set(bytes);
      }
    } else {
      if (p.length < used + n) {
        const grown = new Uint8Array(Math.min(PENDING_MAX, Math.max(used + n, 2 * p.length)));
        grown.set(p);
        p.fill(0);
        this.#pending = p = grown;
      }
      p.set(bytes, used);
    }
    this.#used = used + n;
    return this;
  }

  // Appends the first `nbits` bits of `data`, each byte most significant
  // bit first.
  updateBits(data, nbits) {
    if (this.#mac) throw new TypeError('An HMAC takes whole bytes only');
    if (this.#finished) throw finishedError();
    const bytes = toBytes(data);
    if (typeof nbits !== 'number') {
      throw coded(TypeError, 'ERR_INVALID_ARG_TYPE', `nbits must be a number; got ${describe(nbits)}`);
    }
    if (!Number.isSafeInteger(nbits) || nbits < 0 || nbits > 8 * bytes.length) {
      throw coded(RangeError, 'ERR_OUT_OF_RANGE', `nbits must be an integer from 0 to ${8 * bytes.length}; got ${nbits}`);
    }
    if (nbits === 0) return this;
    if (this.#partial) check(-4);
    this.#absorb(bytes.subarray(0, Math.ceil(nbits / 8)), nbits);
    return this;
  }

  // Brings the state into the module, feeds the pending bytes and then
  // `bytes` (of which `nbits` bits, or all when -1), and takes the state
  // back out, leaving the module's areas clear.
  #absorb(bytes, nbits) {
    const w = this.#mod.wasm ?? this.#mod.start();
    const { heap, x, CHUNK, CHUNK_SIZE } = w;
    const mac = this.#mac;
    const area = mac ? w.HMAC : w.HASHER;
    const size = mac ? w.HMAC_SIZE : w.HASHER_SIZE;
    if (this.#state === null) check(x.quilo_hasher_init(area, this.#bits));
    else heap.set(this.#state, area);
    let fill = this.#used;
    if (fill > 0) heap.set(this.#pending.subarray(0, fill), CHUNK);
    let top = fill;
    try {
      for (let at = 0; ;) {
        const take = Math.min(CHUNK_SIZE - fill, bytes.length - at);
        heap.set(bytes.subarray(at, at + take), CHUNK + fill);
        fill += take;
        at += take;
        if (fill > top) top = fill;
        const last = at >= bytes.length;
        // The bits of this piece: the pending bytes, then what is left of nbits.
        check(mac ? x.quilo_hmac_update(area, CHUNK, fill)
          : nbits < 0 || !last ? x.quilo_hasher_update(area, CHUNK, fill)
            : x.quilo_hasher_update_bits(area, CHUNK, BigInt(8 * (fill - take) + nbits - 8 * (at - take))));
        fill = 0;
        if (last) break;
      }
      if (this.#state === null) this.#state = new Uint8Array(size);
      this.#state.set(heap.subarray(area, area + size));
      if (this.#used > 0) this.#pending.fill(0);
      this.#used = 0;
      if (nbits >= 0 && nbits % 8 !== 0) this.#partial = true;
    } finally {
      heap.fill(0, area, area + size);
      heap.fill(0, CHUNK, CHUNK + top);
    }
  }

  // The digest, and the state wiped. A hash that never needed the module
  // before (its whole message waits here, whole bytes) is one call; the
  // rest is kept out of line so that this path stays small enough to
  // inline into the caller.
  #finish() {
    if (this.#state !== null) return this.#finishState();
    const w = this.#mod.wasm ?? this.#mod.start();
    const bits = this.#bits;
    const p = this.#pending;
    let out;
    if (p === null) {
      out = hashShort(w, bits, EMPTY);
    } else {
      // The zeros past #used go in too; the call pads over them and wipes
      // them with the rest. A message no longer than the digest sits in
      // an array of the digest's size, which the digest then overwrites
      // and becomes, so the object that returns is the one made for it.
      w.heap.set(p, w.CHUNK);
      const status = w.x.quilo_wasm_hash_chunk(bits, this.#used);
      if (status !== 0) check(status);
      const view = w.digests[bits >>> 8];
      if (p.length === view.length) {
        p.set(view);
        out = p;
      } else {
        out = new Uint8Array(view);
        p.fill(0);
      }
      view.set(ZEROS[bits >>> 8]);
      this.#pending = null;
      this.#used = 0;
    }
    this.#finished = true;
    return out;
  }

  // The digest of a state brought in from this object, and the module's
  // areas wiped.
  #finishState() {
    const w = this.#mod.wasm ?? this.#mod.start();
    const used = this.#used;
    const p = this.#pending;
    const { heap, x, CHUNK, DIGEST } = w;
    const mac = this.#mac;
    const area = mac ? w.HMAC : w.HASHER;
    const size = mac ? w.HMAC_SIZE : w.HASHER_SIZE;
    const end = DIGEST + (this.#bits >>> 3);
    let out;
    heap.set(this.#state, area);
    if (used > 0) heap.set(p.subarray(0, used), CHUNK);
    try {
      if (mac) {
        check(x.quilo_hmac_update(area, CHUNK, used));
        check(x.quilo_hmac_final(area, DIGEST));
      } else {
        check(x.quilo_hasher_update(area, CHUNK, used));
        check(x.quilo_hasher_final(area, DIGEST));
      }
      out = takeDigest(w, this.#bits);
    } finally {
      heap.fill(0, area, area + size);
      heap.fill(0, CHUNK, CHUNK + used);
      heap.fill(0, DIGEST, end);
    }
    this.destroy();
    return out;
  }

  digest(encoding) {
    if (this.#finished) throw finishedError();
    if (encoding === undefined) return this.#finish();
    const encode = outputEncoder(encoding);
    const out = this.#finish();
    const text = encode(out);
    out.fill(0);
    return text;
  }

  // As @noble/hashes: the digest into `out`, which must have room.
  digestInto(out) {
    if (this.#finished) throw finishedError();
    checkOutput(out, this.#bits >>> 3);
    const d = this.#finish();
    out.set(d);
    d.fill(0);
  }

  // Wipes the state and ends the hash.
  destroy() {
    this.#state?.fill(0);
    this.#pending?.fill(0);
    this.#state = null;
    this.#pending = null;
    this.#used = 0;
    this.#finished = true;
  }

  copy() {
    if (this.#finished) throw finishedError();
    const c = new (this.#mac ? Hmac : Hash)(TOKEN, this.#mod, this.#bits, this.#mac, this.#state?.slice() ?? null);
    c.#pending = this.#pending?.slice() ?? null;
    c.#used = this.#used;
    c.#partial = this.#partial;
    return c;
  }

  clone() { return this.copy(); }

  // @noble/hashes' HMAC clones through this; a private state cannot be
  // written into another object, so `to` is not reused.
  _cloneInto() { return this.copy(); }
}

// QUILO-HMAC, libquilo's: HMAC (RFC 2104) with the block equal to the
// rate, as the OpenSSL provider's (a key longer than the block is
// hashed first and its first block bytes kept). A key longer than the
// chunk is hashed here, which gives the same MAC.
function keyedHmac(mod, bits, key) {
  const w = mod.wasm ?? mod.start();
  const { heap, x, HMAC, HMAC_SIZE, CHUNK, CHUNK_SIZE } = w;
  let k = key;
  if (k.length > CHUNK_SIZE) k = hash(mod, bits, k).subarray(0, (2560 - 2 * bits) >>> 3);
  heap.set(k, CHUNK);
  try {
    check(x.quilo_hmac_init(HMAC, bits, CHUNK, k.length));
    return new Hmac(TOKEN, mod, bits, true, heap.slice(HMAC, HMAC + HMAC_SIZE));
  } finally {
    heap.fill(0, HMAC, HMAC + HMAC_SIZE);
    heap.fill(0, CHUNK, CHUNK + k.length);
    if (k !== key) k.fill(0);
  }
}

// An HMAC: a Hash with a keyed state, and whole bytes only.
class Hmac extends Hash {}
// Hidden; the inherited one refuses an HMAC all the same.
Object.defineProperty(Hmac.prototype, 'updateBits', { value: undefined });
for (const c of [Hash, Hmac]) {
  Object.freeze(c.prototype);
  Object.freeze(c);
}

// Hashes the chunks of any async iterable (Node streams, web streams)
// or a web ReadableStream without one. When the source fails, the
// partial state is wiped all the same.
async function hashStream(hasher, source) {
  try {
    return await consume(hasher, source);
  } catch (e) {
    hasher.destroy();
    throw e;
  }
}

async function consume(hasher, source) {
  if (source && typeof source[Symbol.asyncIterator] !== 'function' &&
      typeof source[Symbol.iterator] !== 'function' && typeof source.getReader === 'function') {
    const reader = source.getReader();
    try {
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        hasher.update(value);
      }
    } finally {
      reader.releaseLock();
    }
    return hasher.digest();
  }
  if (source == null || (typeof source[Symbol.asyncIterator] !== 'function' &&
                         typeof source[Symbol.iterator] !== 'function')) {
    throw coded(TypeError, 'ERR_INVALID_ARG_TYPE', `The source must be an async iterable of chunks; got ${describe(source)}`);
  }
  if (typeof source === 'string' || ArrayBuffer.isView(source)) {
    throw coded(TypeError, 'ERR_INVALID_ARG_TYPE', `The source must be an iterable of chunks, not a single ${describe(source)}`);
  }
  for await (const chunk of source) hasher.update(chunk);
  return hasher.digest();
}

// ---- The API ----

// The API over one of `modules` (engine name -> the module as base64).
function createApi(modules, version) {
  const mod = new Loader(modules);

  function createHash(name) {
    return new Hash(TOKEN, mod, bitsOf(name), false, null);
  }

  function createHmac(name, key, options) {
    const bits = bitsOf(name);
    const [bytes, owned] = keyBytes(key, options);
    try {
      return keyedHmac(mod, bits, bytes);
    } finally {
      if (owned) bytes.fill(0);
    }
  }

  // quilo512(data), with @noble/hashes' create(), outputLen and blockLen.
  function hashFunction(bits) {
    const f = (data) => hash(mod, bits, data);
    f.create = () => new Hash(TOKEN, mod, bits, false, null);
    f.outputLen = bits >>> 3;
    f.blockLen = (2560 - 2 * bits) >>> 3;
    return Object.freeze(f);
  }

  return {
    quilo512: hashFunction(512),
    quilo768: hashFunction(768),
    quilo1024: hashFunction(1024),
    createHash,
    createHmac,
    hashStream: async (name, source) => hashStream(createHash(name), source),
    engine: () => mod.engine(),
    ready: () => mod.ready(),
    version,
  };
}

export { createApi };
