# SPDX-License-Identifier: MIT OR Apache-2.0
# SPDX-FileCopyrightText: The Quilo authors

# Cross build for 64-bit RISC-V Linux (rv64gc): see debian-cross.cmake.
set(QUILO_CROSS_PROCESSOR riscv64)
set(QUILO_CROSS_TRIPLET riscv64-linux-gnu)
set(QUILO_CROSS_EMULATOR qemu-riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
