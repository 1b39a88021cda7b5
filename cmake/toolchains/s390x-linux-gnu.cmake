# SPDX-License-Identifier: MIT OR Apache-2.0
# SPDX-FileCopyrightText: The Quilo authors

# Cross build for s390x Linux (big-endian): see debian-cross.cmake.
set(QUILO_CROSS_PROCESSOR s390x)
set(QUILO_CROSS_TRIPLET s390x-linux-gnu)
set(QUILO_CROSS_EMULATOR qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
