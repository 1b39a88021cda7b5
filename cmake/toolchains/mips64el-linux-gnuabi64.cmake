# SPDX-License-Identifier: MIT OR Apache-2.0
# SPDX-FileCopyrightText: The Quilo authors

# Cross build for 64-bit little-endian MIPS Linux (Debian's mips64el): see debian-cross.cmake.
set(QUILO_CROSS_PROCESSOR mips64el)
set(QUILO_CROSS_TRIPLET mips64el-linux-gnuabi64)
set(QUILO_CROSS_EMULATOR qemu-mips64el)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
