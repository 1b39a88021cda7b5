// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The interface every libquilo engine implements, and the list of engines.
//
// An engine owns the form of the state (nibble form in vectors, bit planes,
// ...) and the permutation; it knows nothing of buffering or padding, which
// live once, in hasher.cpp. Each engine is one file, compiled with only its
// own instruction-set flags, and must be secret-independent: no branch and no
// memory address may depend on message or state bits.
#ifndef QUILO_LIBQUILO_ENGINE_H
#define QUILO_LIBQUILO_ENGINE_H

#include <stddef.h>
#include <stdint.h>

namespace quilo {

// Bytes of the state in any engine's form. The state lives in the caller's
// hasher, which may sit at any address, so engines read and write it with
// unaligned moves and assume no alignment of it.
constexpr size_t kStateBytes = 640;

struct Engine {
    const char *name;
    // Sets `state` to the all-zero Quilo state in this engine's form.
    void (*init)(uint8_t *state);
    // For each of `blocks` blocks of `rate_bytes` bytes (192, 128 or 64) at
    // `data` (any alignment): XORs the block into the front of the state,
    // bytes read as big-endian words, then runs the 40-round permutation.
    void (*absorb)(uint8_t *state, const uint8_t *data, size_t blocks, size_t rate_bytes);
    // Runs the permutation once.
    void (*permute)(uint8_t *state);
    // Writes the first `bytes` bytes of the state (a multiple of 16, at most
    // 192): words 0, 1, .. each most significant byte first.
    void (*extract)(const uint8_t *state, uint8_t *out, size_t bytes);
};

// An engine's multi-state form, where it has one: several independent
// states absorbing in lockstep, so that one state's dependency chain fills
// the time another leaves idle. Lane scheduling (which message goes where,
// padding, the squeeze) lives above, in many.cpp.
struct LaneEngine {
    size_t lanes;  // the most states one call takes
    // For each lane k below `lanes` (1 .. the most): absorbs `blocks` blocks
    // of `rate_bytes` bytes at data[k] into states[k], exactly as the
    // engine's absorb does. The states are in the engine's one-state form,
    // at any address, and must be distinct.
    void (*absorb)(uint8_t *const *states, const uint8_t *const *data, size_t lanes, size_t blocks,
                   size_t rate_bytes);
};

// An engine's absorb from one loop per rate, each instantiated with the
// block size as a constant: `AbsorbLoop` takes (state, data, blocks).
using AbsorbLoop = void (*)(uint8_t *, const uint8_t *, size_t);
template <AbsorbLoop at192, AbsorbLoop at128, AbsorbLoop at64>
void absorb_by_rate(uint8_t *state, const uint8_t *data, size_t blocks, size_t rate_bytes) {
    switch (rate_bytes) {
    case 192:
        at192(state, data, blocks);
        break;
    case 128:
        at128(state, data, blocks);
        break;
    default:
        at64(state, data, blocks);
        break;
    }
}

// The same for a multi-state absorb: `LaneLoop` takes (states, data,
// lanes, blocks).
using LaneLoop = void (*)(uint8_t *const *, const uint8_t *const *, size_t, size_t);
template <LaneLoop at192, LaneLoop at128, LaneLoop at64>
void lanes_by_rate(uint8_t *const *states, const uint8_t *const *data, size_t lanes, size_t blocks,
                   size_t rate_bytes) {
    switch (rate_bytes) {
    case 192:
        at192(states, data, lanes, blocks);
        break;
    case 128:
        at128(states, data, lanes, blocks);
        break;
    default:
        at64(states, data, lanes, blocks);
        break;
    }
}

// Engine numbers, as the hasher records them; the order is the order of
// preference, best last. Each processor family has its own engines, and the
// portable one runs everywhere.
enum EngineId : uint8_t {
    kEnginePortable = 0,
#if defined(__x86_64__)
    kEngineAvx2,
    kEngineAvx512,
#elif defined(__aarch64__)
    kEngineNeonSha3,  // slower than neon as llvm-mca models V1 and V2 (neon_round.h)
    kEngineNeon,
    kEngineSve256,  // 256-bit SVE vectors only (Neoverse V1)
#endif
    kEngineCount
};

// The number a hasher records for its engine. A hasher is plain bytes and
// may be copied to another machine, where the same EngineId names another
// engine (each family numbers its own) and the portable engine keeps its
// words in the other byte order. So each form of the state has a number of
// its own across families, and a hasher whose number names no engine this
// process runs is refused as damaged. x86-64 keeps the numbers it always
// recorded.
enum StoredEngine : uint8_t {
    kStoredPortableLittleEndian = 0,
    kStoredAvx2 = 1,
    kStoredAvx512 = 2,
    kStoredNeonSha3 = 3,
    kStoredNeon = 4,
    kStoredPortableBigEndian = 5,
    kStoredWasmSimd128 = 6,
    kStoredWasmRelaxed = 7,
    kStoredSve256 = 8,
};

#if defined(__wasm_relaxed_simd__)  // a module's one engine, under EngineId 0
constexpr uint8_t kStoredOwnPortable = kStoredWasmRelaxed;
#elif defined(__wasm_simd128__)
constexpr uint8_t kStoredOwnPortable = kStoredWasmSimd128;
#elif __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
constexpr uint8_t kStoredOwnPortable = kStoredPortableBigEndian;
#else
constexpr uint8_t kStoredOwnPortable = kStoredPortableLittleEndian;
#endif

// Indexed by EngineId.
constexpr uint8_t kStoredEngines[kEngineCount] = {
    kStoredOwnPortable,
#if defined(__x86_64__)
    kStoredAvx2,
    kStoredAvx512,
#elif defined(__aarch64__)
    kStoredNeonSha3,
    kStoredNeon,
    kStoredSve256,
#endif
};

extern const Engine engine_portable;
#if defined(__x86_64__)
extern const Engine engine_avx2;
extern const LaneEngine lanes_avx2;
extern const Engine engine_avx512;
extern const LaneEngine lanes_avx512;
// Zeroes zmm16-31 (AVX-512 only), for the avx2 engine's end of call.
void clear_upper_vector_registers();
#elif defined(__aarch64__)
extern const Engine engine_neon;
extern const Engine engine_neon_sha3;
extern const Engine engine_sve256;
#endif
// Built into the WebAssembly modules only, one engine a module.
extern const Engine engine_wasm_simd128;
extern const Engine engine_wasm_relaxed;

}  // namespace quilo

#endif  // QUILO_LIBQUILO_ENGINE_H
