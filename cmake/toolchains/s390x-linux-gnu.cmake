# SPDX-License-Identifier: MIT OR Apache-2.0
# SPDX-FileCopyrightText: The Quilo authors

# Cross build for s390x Linux (big-endian): see debian-cross.cmake.
set(QUILO_CROSS_ARCH s390x)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
