# SPDX-License-Identifier: MIT OR Apache-2.0
# SPDX-FileCopyrightText: The Quilo authors

# Cross build for 64-bit Linux with Debian's cross compiler; programs run
# under qemu-user with the cross sysroot, which ctest puts in front of every
# test. QEMU_CPU in the environment picks another processor. Included by
# <triplet>.cmake, which sets three names that Debian does not derive from
# one another (ppc64el is powerpc64le-linux-gnu run by qemu-ppc64le):
#   QUILO_CROSS_PROCESSOR  CMAKE_SYSTEM_PROCESSOR, as the target's uname -m says
#   QUILO_CROSS_TRIPLET    the compiler's prefix and the sysroot under /usr
#   QUILO_CROSS_EMULATOR   the qemu-user program
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${QUILO_CROSS_PROCESSOR})
set(CMAKE_CXX_COMPILER ${QUILO_CROSS_TRIPLET}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${QUILO_CROSS_TRIPLET})
set(CMAKE_CROSSCOMPILING_EMULATOR ${QUILO_CROSS_EMULATOR} -L /usr/${QUILO_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
