# SPDX-License-Identifier: MIT OR Apache-2.0
# SPDX-FileCopyrightText: The Quilo authors

# Cross build for Linux on QUILO_CROSS_ARCH with Debian's cross compiler
# (g++-<arch>-linux-gnu); programs run under qemu-user with the cross
# sysroot, which ctest puts in front of every test. QEMU_CPU in the
# environment picks another processor. Included by <arch>-linux-gnu.cmake.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${QUILO_CROSS_ARCH})
set(CMAKE_CXX_COMPILER ${QUILO_CROSS_ARCH}-linux-gnu-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${QUILO_CROSS_ARCH}-linux-gnu)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${QUILO_CROSS_ARCH} -L /usr/${QUILO_CROSS_ARCH}-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
