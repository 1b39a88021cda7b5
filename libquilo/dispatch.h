// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The run-time choice of engine: what the processor and the operating system
// support, read once at the first call, and the best engine they allow.
#ifndef QUILO_LIBQUILO_DISPATCH_H
#define QUILO_LIBQUILO_DISPATCH_H

#include "engine.h"

namespace quilo {

// What the engines need, as the processor and the operating system report it.
#if defined(__x86_64__)
struct CpuFeatures {
    bool avx2 = false;      // CPUID.7.0:EBX bit 5
    bool avx512 = false;    // AVX-512 F, BW, VL and VBMI
    bool os_ymm = false;    // XCR0 has the SSE and AVX state (bits 1, 2)
    bool os_zmm = false;    // ... and opmask, ZMM_Hi256, Hi16_ZMM (bits 5, 6, 7)
};
#elif defined(__aarch64__)
struct CpuFeatures {
    bool asimd = false;             // AT_HWCAP's HWCAP_ASIMD
    bool sha3 = false;              // ... and HWCAP_SHA3 (EOR3 and its kin)
    bool sve = false;               // ... and HWCAP_SVE
    unsigned sve_vector_bytes = 0;  // prctl(PR_SVE_GET_VL): the process's SVE vector length
};
#else
struct CpuFeatures {};
#endif

CpuFeatures read_cpu_features();

// Whether each engine can run with these features: a bit per EngineId.
unsigned usable_engines(const CpuFeatures &f);

// Whether these features include zmm16-31, kept by the operating system.
bool upper_vector_registers(const CpuFeatures &f);

// The engine to use: the one `forced` names (QUILO_ENGINE) if it is usable,
// otherwise the best usable one. `forced` may be null.
EngineId choose_engine(const CpuFeatures &f, const char *forced);

// The engine of this process, chosen at the first call and kept.
EngineId active_engine();

// Whether `id` is an engine this process can run.
bool engine_usable(unsigned id);

// Whether the processor has, and the operating system keeps, the AVX-512
// registers zmm16-31 (x86-64), where the C library's copies may leave bytes
// that an engine without AVX-512 must still clear.
bool has_upper_vector_registers();

const Engine &engine(EngineId id);

// The multi-state form of engine `id`, or null where it has none.
const LaneEngine *lane_engine(EngineId id);

}  // namespace quilo

#endif  // QUILO_LIBQUILO_DISPATCH_H
