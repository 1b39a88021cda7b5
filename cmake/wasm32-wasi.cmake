# SPDX-License-Identifier: MIT OR Apache-2.0
# SPDX-FileCopyrightText: The Quilo authors

# Toolchain for libquilo's WebAssembly modules: Debian's clang-19 and lld-19
# with wasi-libc, whose headers and libraries Debian keeps under
# /usr/include/wasm32-wasi and /usr/lib/wasm32-wasi (hence the sysroot /usr).
# The modules are reactors (no main) with no imports and no C++ runtime.
#
#   cmake -S . -B build-wasm --toolchain cmake/wasm32-wasi.cmake
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(QUILO_WASM ON)

find_program(QUILO_WASM_CLANGXX NAMES clang++-19 REQUIRED)
set(CMAKE_CXX_COMPILER "${QUILO_WASM_CLANGXX}")
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
set(CMAKE_SYSROOT /usr)
if(NOT EXISTS /usr/lib/wasm32-wasi/libc.a)
  message(FATAL_ERROR "wasi-libc is missing (/usr/lib/wasm32-wasi/libc.a)")
endif()

set(CMAKE_CXX_FLAGS_INIT "-fno-exceptions -fno-rtti")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-mexec-model=reactor -nostdlib++ -fuse-ld=lld")
set(CMAKE_EXECUTABLE_SUFFIX .wasm)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
