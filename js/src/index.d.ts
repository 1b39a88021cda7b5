// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// Quilo-512, Quilo-768 and Quilo-1024 over libquilo compiled to WebAssembly.

/**
 * A digest: a Uint8Array over its own ArrayBuffer. `Uint8Array<ArrayBuffer>`
 * where TypeScript's Uint8Array is generic (5.7 and later), since that is
 * what `slice()` returns there; plain `Uint8Array` before.
 */
export type Digest = ReturnType<Uint8Array['slice']>;

/** Bytes to hash: any binary view or buffer, or a string (UTF-8 unless an encoding says otherwise). */
export type Input = Uint8Array | ArrayBufferView | ArrayBuffer | SharedArrayBuffer | string;

/** Node's names for the bytes of a string, in any case. */
export type InputEncoding =
  | 'utf8' | 'utf-8' | 'hex' | 'base64' | 'base64url' | 'latin1' | 'binary' | 'ascii'
  | 'utf16le' | 'utf-16le' | 'ucs2' | 'ucs-2';

/** The encodings `digest` returns a string in. */
export type DigestEncoding = 'hex' | 'base64' | 'base64url' | 'latin1' | 'binary';

/** 'quilo-512', 'quilo-768' or 'quilo-1024', in any case. */
export type HashName = 'quilo-512' | 'quilo-768' | 'quilo-1024' | (string & {});

/** The engine a module runs. */
export type EngineName = 'wasm-relaxed' | 'wasm-simd128' | 'portable';

/**
 * A streaming hash, with node:crypto's methods and @noble/hashes' shape.
 * `update` or `digest` after `digest` throws "Digest already called"
 * (code ERR_CRYPTO_HASH_FINALIZED).
 */
export interface Hash {
  /** `inputEncoding` tells how a string is turned into bytes, as in Node. */
  update(data: Input, inputEncoding?: InputEncoding): this;
  /** Appends the first `nbits` bits of `data`, each byte most significant bit first. */
  updateBits(data: Input, nbits: number): this;
  digest(): Digest;
  digest(encoding: DigestEncoding): string;
  /** Writes the digest into `out` (at least `outputLen` bytes) and ends the hash. */
  digestInto(out: Uint8Array): void;
  /** Wipes the state and ends the hash. */
  destroy(): void;
  /** An independent hasher that continues from this point. */
  copy(): Hash;
  /** The same as `copy()`. */
  clone(): Hash;
  /** Digest bytes: 64, 96 or 128. */
  readonly digestSize: number;
  /** Block (rate) bytes: 192, 128 or 64. */
  readonly blockSize: number;
  /** The same as `digestSize`. */
  readonly outputLen: number;
  /** The same as `blockSize`. */
  readonly blockLen: number;
}

/** QUILO-HMAC, as the OpenSSL provider computes it. */
export interface Hmac {
  update(data: Input, inputEncoding?: InputEncoding): this;
  digest(): Digest;
  digest(encoding: DigestEncoding): string;
  digestInto(out: Uint8Array): void;
  destroy(): void;
  copy(): Hmac;
  clone(): Hmac;
  readonly digestSize: number;
  readonly blockSize: number;
  readonly outputLen: number;
  readonly blockLen: number;
}

/** A one-call hash function, with `.create()` for streaming, as in @noble/hashes. */
export interface HashFunction {
  (data: Input): Digest;
  create(): Hash;
  readonly outputLen: number;
  readonly blockLen: number;
}

/** Node's KeyObject; only a secret one (`crypto.createSecretKey`) is accepted at run time. */
export interface KeyObjectLike {
  readonly type: string;
  export(): unknown;
}

/** A web ReadableStream, for runtimes where it is not async iterable. */
export interface ChunkReader {
  getReader(): {
    read(): Promise<{ done: true; value?: undefined } | { done: false; value: Input }>;
    releaseLock(): void;
  };
}

/** What `hashStream` takes: chunks, never a single string or buffer. */
export type ChunkSource = AsyncIterable<Input> | Iterable<Input> | ChunkReader;

export declare const quilo512: HashFunction;
export declare const quilo768: HashFunction;
export declare const quilo1024: HashFunction;
export function createHash(name: HashName): Hash;
/** `options.encoding` tells how a string key is turned into bytes. */
export function createHmac(name: HashName, key: Input | KeyObjectLike, options?: { encoding?: InputEncoding }): Hmac;
/** Hashes every chunk of `source` (Node streams, web streams, any async iterable). */
export function hashStream<S extends ChunkSource>(name: HashName, source: S extends string ? never : S): Promise<Digest>;
/** The engine this entry point runs (the default entry picks it on first use). */
export function engine(): EngineName;
/**
 * Compiles the module ahead of the first call. Optional: the first call
 * compiles it otherwise. Rejects where the runtime refuses WebAssembly.
 */
export function ready(): Promise<void>;
/** The package's version. */
export declare const version: string;
