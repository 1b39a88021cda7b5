// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The engine is chosen at the first call, not at load: the processor's
// features are read then, the choice is kept in one relaxed atomic, and a
// second thread that races the first computes the same answer. Only the
// first section knows the processor family.
#include "dispatch.h"

#include <stdlib.h>
#include <string.h>

// ---- Per processor family: its engines, how its features are read, and
// which engines they allow.
#if defined(__x86_64__)
#include <cpuid.h>

namespace quilo {
namespace {

const Engine *const kEngines[kEngineCount] = {&engine_portable, &engine_avx2, &engine_avx512};
// Multi-state forms, where an engine has one.
const LaneEngine *const kLaneEngines[kEngineCount] = {nullptr, &lanes_avx2, &lanes_avx512};

uint64_t read_xcr0() {
    uint32_t lo, hi;
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    return (static_cast<uint64_t>(hi) << 32) | lo;
}

}  // namespace

CpuFeatures read_cpu_features() {
    CpuFeatures f;
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d)) {
        return f;
    }
    const bool osxsave = (c >> 27) & 1;
    const bool avx = (c >> 28) & 1;
    if (!osxsave || !avx) {
        return f;
    }
    const uint64_t xcr0 = read_xcr0();
    f.os_ymm = (xcr0 & 0x6) == 0x6;
    f.os_zmm = (xcr0 & 0xE6) == 0xE6;
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) {
        return f;
    }
    f.avx2 = (b >> 5) & 1;
    const bool avx512f = (b >> 16) & 1, avx512bw = (b >> 30) & 1, avx512vl = (b >> 31) & 1;
    const bool avx512vbmi = (c >> 1) & 1;
    f.avx512 = avx512f && avx512bw && avx512vl && avx512vbmi;
    return f;
}

unsigned usable_engines(const CpuFeatures &f) {
    unsigned set = 1u << kEnginePortable;
    if (f.avx2 && f.os_ymm) {
        set |= 1u << kEngineAvx2;
    }
    // The avx512 engine is built with AVX2 allowed too, so it asks for both:
    // a hypervisor may hide one and show the other.
    if (f.avx512 && f.os_zmm && f.avx2 && f.os_ymm) {
        set |= 1u << kEngineAvx512;
    }
    return set;
}

bool upper_vector_registers(const CpuFeatures &f) { return f.os_zmm; }

}  // namespace quilo

#elif defined(__aarch64__)
#include <sys/auxv.h>
#include <sys/prctl.h>

namespace quilo {
namespace {

const Engine *const kEngines[kEngineCount] = {&engine_portable, &engine_neon_sha3, &engine_neon,
                                              &engine_sve256};
const LaneEngine *const kLaneEngines[kEngineCount] = {nullptr, nullptr, nullptr, nullptr};

// AT_HWCAP's bits as the kernel numbers them for AArch64 (asm/hwcap.h).
constexpr unsigned long kHwcapAsimd = 1ul << 1;
constexpr unsigned long kHwcapSha3 = 1ul << 17;
constexpr unsigned long kHwcapSve = 1ul << 22;

// prctl's SVE vector length query (linux/prctl.h): the length in bytes in
// the low 16 bits of the result, flags above.
constexpr int kPrSveGetVl = 51;
constexpr int kPrSveVlLenMask = 0xFFFF;

}  // namespace

CpuFeatures read_cpu_features() {
    const unsigned long hwcap = getauxval(AT_HWCAP);
    CpuFeatures f;
    f.asimd = (hwcap & kHwcapAsimd) != 0;
    f.sha3 = (hwcap & kHwcapSha3) != 0;
    f.sve = (hwcap & kHwcapSve) != 0;
    if (f.sve) {
        // The length the kernel gives this process now; a process that
        // changes it later (PR_SVE_SET_VL) keeps the choice made here.
        const int vl = prctl(kPrSveGetVl, 0, 0, 0, 0);
        f.sve_vector_bytes = vl > 0 ? static_cast<unsigned>(vl & kPrSveVlLenMask) : 0;
    }
    return f;
}

unsigned usable_engines(const CpuFeatures &f) {
    unsigned set = 1u << kEnginePortable;
    if (f.asimd) {
        set |= 1u << kEngineNeon;
        if (f.sha3) {
            set |= 1u << kEngineNeonSha3;
        }
        // Its form and tables are made for 32-byte vectors exactly.
        if (f.sve && f.sve_vector_bytes == 32) {
            set |= 1u << kEngineSve256;
        }
    }
    return set;
}

bool upper_vector_registers(const CpuFeatures &) { return false; }

}  // namespace quilo

#else
namespace quilo {
namespace {

const Engine *const kEngines[kEngineCount] = {&engine_portable};
const LaneEngine *const kLaneEngines[kEngineCount] = {nullptr};

}  // namespace

CpuFeatures read_cpu_features() { return CpuFeatures{}; }

unsigned usable_engines(const CpuFeatures &) { return 1u << kEnginePortable; }

bool upper_vector_registers(const CpuFeatures &) { return false; }

}  // namespace quilo
#endif
// ---- End of the per-family section.

namespace quilo {

namespace {

// 0 until the first call; then the chosen EngineId + 1 in the low byte, the
// usable set above it, and in the top bit whether zmm16-31 are there.
unsigned g_choice;
constexpr unsigned kUpperRegistersBit = 1u << 31;
static_assert(kEngineCount <= 23, "the usable set stays below the top bit");

unsigned load_choice() { return __atomic_load_n(&g_choice, __ATOMIC_RELAXED); }

unsigned make_choice() {
    const CpuFeatures f = read_cpu_features();
    // secure_getenv: a privileged program ignores the caller's environment.
    const EngineId id = choose_engine(f, secure_getenv("QUILO_ENGINE"));
    const unsigned choice =
        (usable_engines(f) << 8) | (id + 1u) | (upper_vector_registers(f) ? kUpperRegistersBit : 0);
    __atomic_store_n(&g_choice, choice, __ATOMIC_RELAXED);
    return choice;
}

unsigned current_choice() {
    const unsigned c = load_choice();
    return c != 0 ? c : make_choice();
}

}  // namespace

EngineId choose_engine(const CpuFeatures &f, const char *forced) {
    const unsigned usable = usable_engines(f);
    if (forced != nullptr) {
        for (unsigned id = 0; id < kEngineCount; ++id) {
            if (strcmp(forced, kEngines[id]->name) == 0 && (usable >> id) & 1) {
                return static_cast<EngineId>(id);
            }
        }
    }
    unsigned best = kEnginePortable;
    for (unsigned id = 0; id < kEngineCount; ++id) {
        if ((usable >> id) & 1) {
            best = id;
        }
    }
    return static_cast<EngineId>(best);
}

EngineId active_engine() { return static_cast<EngineId>((current_choice() & 0xFF) - 1); }

bool engine_usable(unsigned id) { return id < kEngineCount && ((current_choice() >> (8 + id)) & 1); }

bool has_upper_vector_registers() { return (current_choice() & kUpperRegistersBit) != 0; }

const Engine &engine(EngineId id) { return *kEngines[id]; }

const LaneEngine *lane_engine(EngineId id) { return kLaneEngines[id]; }

}  // namespace quilo
