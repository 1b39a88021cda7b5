# SPDX-License-Identifier: MIT OR Apache-2.0
# SPDX-FileCopyrightText: The Quilo authors

# Cross build for AArch64 Linux: see debian-cross.cmake.
set(QUILO_CROSS_PROCESSOR aarch64)
set(QUILO_CROSS_TRIPLET aarch64-linux-gnu)
set(QUILO_CROSS_EMULATOR qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
