// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// Quilo-512, Quilo-768 and Quilo-1024 over libquilo compiled to WebAssembly.

/** Bytes to hash: any binary view or buffer, or a string (hashed as UTF-8). */
export type Input = Uint8Array | ArrayBufferView | ArrayBuffer | string;

/** 'quilo-512', 'quilo-768' or 'quilo-1024', in any case. */
export type HashName = 'quilo-512' | 'quilo-768' | 'quilo-1024' | (string & {});

/** The engine a module runs. */
export type EngineName = 'wasm-relaxed' | 'wasm-simd128' | 'portable';

/** A streaming hash; `update` after `digest` throws "Digest already called". */
export interface Hash {
  update(data: Input): this;
  /** Appends the first `nbits` bits of `data`, each byte most significant bit first. */
  updateBits(data: Input, nbits: number): this;
  digest(): Uint8Array;
  digest(encoding: 'hex' | 'base64'): string;
  /** An independent hasher that continues from this point. */
  copy(): Hash;
  /** Digest bytes: 64, 96 or 128. */
  readonly digestSize: number;
  /** Block (rate) bytes: 192, 128 or 64. */
  readonly blockSize: number;
}

/** QUILO-HMAC, as the OpenSSL provider computes it. */
export interface Hmac {
  update(data: Input): this;
  digest(): Uint8Array;
  digest(encoding: 'hex' | 'base64'): string;
  readonly digestSize: number;
  readonly blockSize: number;
}

/** A web ReadableStream, for runtimes where it is not async iterable. */
export interface ChunkReader {
  getReader(): {
    read(): Promise<{ done: true; value?: undefined } | { done: false; value: Input }>;
    releaseLock(): void;
  };
}

export function quilo512(data: Input): Uint8Array;
export function quilo768(data: Input): Uint8Array;
export function quilo1024(data: Input): Uint8Array;
export function createHash(name: HashName): Hash;
export function createHmac(name: HashName, key: Input): Hmac;
/** Hashes every chunk of `source` (Node streams, web streams, any async iterable). */
export function hashStream(name: HashName, source: AsyncIterable<Input> | Iterable<Input> | ChunkReader): Promise<Uint8Array>;
/** The engine this entry point loaded. */
export function engine(): EngineName;
