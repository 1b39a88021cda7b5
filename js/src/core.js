// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The package's API over one instantiated libquilo module. The entry points
// pick and instantiate a module; everything else lives here, once.
//
// The module allocates nothing: it has one hasher area, a digest area and a
// fixed input chunk. Data goes through the chunk piece by piece, so memory
// stays flat for any length. A JavaScript hasher keeps its own copy of the
// C hasher's bytes (they hold no pointer); the one hasher in use is resident
// in the module and saved back only when another one needs the area.

const BITS = { 'quilo-512': 512, 'quilo-768': 768, 'quilo-1024': 1024 };

// libquilo's status codes, as the errors a JavaScript caller expects.
const STATUS = {
  [-1]: 'libquilo: null pointer',
  [-2]: 'libquilo: bad hash length',
  [-3]: 'libquilo: damaged hasher state',
  [-4]: 'Cannot add bits after an update that ended inside a byte',
};

const encoder = new TextEncoder();

function bitsOf(name) {
  if (typeof name !== 'string') {
    throw new TypeError(`The hash name must be a string; got ${describe(name)}`);
  }
  const bits = BITS[name.toLowerCase()];
  if (bits === undefined) {
    throw new Error(`Unsupported hash "${name}": expected quilo-512, quilo-768 or quilo-1024`);
  }
  return bits;
}

function describe(value) {
  if (value === null) return 'null';
  if (typeof value === 'object') return (value.constructor && value.constructor.name) || 'object';
  return typeof value;
}

// The bytes of `data` without a copy where it is already binary.
function toBytes(data, what = 'data') {
  if (typeof data === 'string') return encoder.encode(data);
  if (data instanceof Uint8Array) return data;
  if (ArrayBuffer.isView(data)) return new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
  if (data instanceof ArrayBuffer) return new Uint8Array(data);
  if (typeof SharedArrayBuffer !== 'undefined' && data instanceof SharedArrayBuffer) {
    return new Uint8Array(data);
  }
  throw new TypeError(
    `The ${what} must be a Uint8Array, an ArrayBufferView, an ArrayBuffer or a string; got ${describe(data)}`);
}

const HEX = Array.from({ length: 256 }, (_, i) => i.toString(16).padStart(2, '0'));

function toHex(bytes) {
  let s = '';
  for (let i = 0; i < bytes.length; i++) s += HEX[bytes[i]];
  return s;
}

function toBase64(bytes) {
  let s = '';
  for (let i = 0; i < bytes.length; i++) s += String.fromCharCode(bytes[i]);
  return btoa(s);
}

function encode(bytes, encoding) {
  if (encoding === undefined) return bytes;
  if (encoding === 'hex') return toHex(bytes);
  if (encoding === 'base64') return toBase64(bytes);
  throw new TypeError(`Unknown encoding "${encoding}": expected "hex" or "base64"`);
}

function finishedError() {
  return new Error('Digest already called');
}

// The API over `exports` of an instantiated module.
function createApi(exports) {
  if (typeof exports._initialize === 'function') exports._initialize();
  const memory = exports.memory;
  const HASHER = exports.quilo_wasm_hasher();
  const HASHER_SIZE = exports.quilo_wasm_hasher_size();
  const DIGEST = exports.quilo_wasm_digest();
  const CHUNK = exports.quilo_wasm_chunk();
  const CHUNK_SIZE = exports.quilo_wasm_chunk_size();
  let view = new Uint8Array(memory.buffer);

  // The module's memory. The module never grows it, but if it did, the old
  // view would be detached (length 0) and a new one is made.
  function heap() {
    if (view.length === 0) view = new Uint8Array(memory.buffer);
    return view;
  }

  function check(status) {
    if (status !== 0) throw new Error(STATUS[status] || `libquilo: status ${status}`);
  }

  const engineName = (() => {
    const h = heap();
    let s = '';
    for (let p = exports.quilo_engine(); h[p] !== 0; p++) s += String.fromCharCode(h[p]);
    return s;
  })();

  // Reads the digest area and clears it.
  function takeDigest(bits) {
    const h = heap();
    const out = h.slice(DIGEST, DIGEST + bits / 8);
    h.fill(0, DIGEST, DIGEST + bits / 8);
    return out;
  }

  // The hasher whose bytes are in the module's hasher area, or null.
  let resident = null;

  class Hasher {
    #bits;
    #state;
    #finished = false;

    constructor(bits, state) {
      this.#bits = bits;
      this.#state = state;
    }

    static start(bits) {
      Hasher.#evict();
      check(exports.quilo_hasher_init(HASHER, bits));
      const h = new Hasher(bits, new Uint8Array(HASHER_SIZE));
      resident = h;
      return h;
    }

    // Saves the resident hasher's bytes to its own copy.
    static #evict() {
      if (resident !== null) {
        resident.#state.set(heap().subarray(HASHER, HASHER + HASHER_SIZE));
        resident = null;
      }
    }

    #claim() {
      if (this.#finished) throw finishedError();
      if (resident !== this) {
        Hasher.#evict();
        heap().set(this.#state, HASHER);
        resident = this;
      }
    }

    get digestSize() { return this.#bits / 8; }
    get blockSize() { return (2560 - 2 * this.#bits) / 8; }

    update(data) {
      if (this.#finished) throw finishedError();
      const bytes = toBytes(data);
      this.#claim();
      for (let at = 0; at < bytes.length; at += CHUNK_SIZE) {
        const piece = bytes.subarray(at, at + CHUNK_SIZE);
        heap().set(piece, CHUNK);
        const status = exports.quilo_hasher_update(HASHER, CHUNK, piece.length);
        if (status !== 0) {
          // Only a first piece can fail (a partial byte before), and then
          // nothing has changed.
          heap().fill(0, CHUNK, CHUNK + piece.length);
          check(status);
        }
      }
      return this;
    }

    // Appends the first `nbits` bits of `data`, each byte most significant
    // bit first.
    updateBits(data, nbits) {
      if (this.#finished) throw finishedError();
      const bytes = toBytes(data);
      if (!Number.isSafeInteger(nbits) || nbits < 0 || nbits > 8 * bytes.length) {
        throw new RangeError(`nbits must be an integer from 0 to ${8 * bytes.length}; got ${nbits}`);
      }
      this.#claim();
      const used = bytes.subarray(0, Math.ceil(nbits / 8));
      for (let at = 0; at < used.length; at += CHUNK_SIZE) {
        const piece = used.subarray(at, at + CHUNK_SIZE);
        heap().set(piece, CHUNK);
        const pieceBits = Math.min(8 * piece.length, nbits - 8 * at);
        const status = exports.quilo_hasher_update_bits(HASHER, CHUNK, BigInt(pieceBits));
        if (status !== 0) {
          heap().fill(0, CHUNK, CHUNK + piece.length);
          check(status);
        }
      }
      return this;
    }

    digest(encoding) {
      if (this.#finished) throw finishedError();
      if (encoding !== undefined && encoding !== 'hex' && encoding !== 'base64') encode(null, encoding);
      this.#claim();
      check(exports.quilo_hasher_final(HASHER, DIGEST));
      // The hasher and the message's last bytes leave the module's memory.
      heap().fill(0, HASHER, HASHER + HASHER_SIZE);
      heap().fill(0, CHUNK, CHUNK + CHUNK_SIZE);
      resident = null;
      this.#state.fill(0);
      this.#finished = true;
      return encode(takeDigest(this.#bits), encoding);
    }

    copy() {
      if (this.#finished) throw finishedError();
      if (resident === this) Hasher.#evict();
      return new Hasher(this.#bits, this.#state.slice());
    }
  }

  function hash(bits, data) {
    const bytes = toBytes(data);
    if (bytes.length > CHUNK_SIZE) return Hasher.start(bits).update(bytes).digest();
    const h = heap();
    h.set(bytes, CHUNK);
    check(exports.quilo_hash(bits, CHUNK, bytes.length, DIGEST));
    h.fill(0, CHUNK, CHUNK + bytes.length);
    return takeDigest(bits);
  }

  // HMAC (RFC 2104) with the block B equal to the rate, as the OpenSSL
  // provider's QUILO-HMAC: a key longer than B is hashed first and its
  // first B bytes kept (Quilo-1024's 128-byte digest is longer than its
  // 64-byte block).
  class Hmac {
    #inner;
    #outer;
    #finished = false;

    constructor(bits, key) {
      const block = (2560 - 2 * bits) / 8;
      const k0 = new Uint8Array(block);
      if (key.length > block) {
        const hashed = hash(bits, key);
        k0.set(hashed.subarray(0, block));
        hashed.fill(0);
      } else {
        k0.set(key);
      }
      const pad = new Uint8Array(block);
      for (let i = 0; i < block; i++) pad[i] = k0[i] ^ 0x36;
      this.#inner = Hasher.start(bits).update(pad);
      for (let i = 0; i < block; i++) pad[i] = k0[i] ^ 0x5c;
      this.#outer = Hasher.start(bits).update(pad);
      k0.fill(0);
      pad.fill(0);
    }

    get digestSize() { return this.#inner.digestSize; }
    get blockSize() { return this.#inner.blockSize; }

    update(data) {
      if (this.#finished) throw finishedError();
      this.#inner.update(data);
      return this;
    }

    digest(encoding) {
      if (this.#finished) throw finishedError();
      if (encoding !== undefined && encoding !== 'hex' && encoding !== 'base64') encode(null, encoding);
      const inner = this.#inner.digest();
      const mac = this.#outer.update(inner).digest();
      inner.fill(0);
      this.#finished = true;
      return encode(mac, encoding);
    }
  }

  function createHash(name) {
    return Hasher.start(bitsOf(name));
  }

  function createHmac(name, key) {
    const bits = bitsOf(name);
    return new Hmac(bits, toBytes(key, 'key'));
  }

  // Hashes the chunks of any async iterable (Node streams, web streams)
  // or a web ReadableStream without one. When the source fails, the
  // partial state is wiped all the same.
  async function hashStream(name, source) {
    const hasher = createHash(name);
    try {
      return await consume(hasher, source);
    } catch (e) {
      hasher.digest();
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
      throw new TypeError(`The source must be an async iterable of chunks; got ${describe(source)}`);
    }
    if (typeof source === 'string' || ArrayBuffer.isView(source)) {
      throw new TypeError(`The source must be an iterable of chunks, not a single ${describe(source)}`);
    }
    for await (const chunk of source) hasher.update(chunk);
    return hasher.digest();
  }

  return {
    quilo512: (data) => hash(512, data),
    quilo768: (data) => hash(768, data),
    quilo1024: (data) => hash(1024, data),
    createHash,
    createHmac,
    hashStream,
    engine: () => engineName,
  };
}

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

function bestEngine() {
  if (WebAssembly.validate(new Uint8Array(PROBE_RELAXED))) return 'wasm-relaxed';
  if (WebAssembly.validate(new Uint8Array(PROBE_SIMD128))) return 'wasm-simd128';
  return 'portable';
}

function decodeBase64(text) {
  const s = atob(text);
  const bytes = new Uint8Array(s.length);
  for (let i = 0; i < s.length; i++) bytes[i] = s.charCodeAt(i);
  return bytes;
}

export { createApi, bestEngine, decodeBase64 };
