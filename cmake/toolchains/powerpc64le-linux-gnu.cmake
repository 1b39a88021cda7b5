# SPDX-License-Identifier: MIT OR Apache-2.0
# SPDX-FileCopyrightText: The Quilo authors

# Cross build for 64-bit little-endian POWER Linux (Debian's ppc64el): see debian-cross.cmake.
set(QUILO_CROSS_PROCESSOR ppc64le)
set(QUILO_CROSS_TRIPLET powerpc64le-linux-gnu)
set(QUILO_CROSS_EMULATOR qemu-ppc64le)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
