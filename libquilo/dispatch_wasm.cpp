// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The choice of engine in a WebAssembly module. Each module holds exactly
// one engine, fixed by the instruction sets it was built for; the JavaScript
// side picks the module the runtime validates. So nothing is read at run
// time, and the module's engine takes the first number.
#include "dispatch.h"

namespace quilo {

namespace {

#if defined(__wasm_relaxed_simd__)
const Engine &kModuleEngine = engine_wasm_relaxed;
#elif defined(__wasm_simd128__)
const Engine &kModuleEngine = engine_wasm_simd128;
#else
const Engine &kModuleEngine = engine_portable;
#endif

}  // namespace

EngineId active_engine() { return kEnginePortable; }

bool engine_usable(unsigned id) { return id == kEnginePortable; }

const Engine &engine(EngineId) { return kModuleEngine; }

}  // namespace quilo
