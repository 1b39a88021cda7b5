# SPDX-License-Identifier: MIT OR Apache-2.0
# SPDX-FileCopyrightText: The Quilo authors

# Installation: headers, libquilo and the three libraries with their SONAME
# links, quilosum and quilo_kat_gen, the man pages, pkg-config files and a
# CMake package with imported targets Quilo::quilo, Quilo::quilo_ref,
# Quilo::quilo_fast and Quilo::quilo_bench.
#
# libquilo and the three libraries have export sets of their own, so that a
# consumer's find_package(Quilo) works with libquilo's files alone (as in
# Debian's libquilo-dev, on any architecture); the three libraries' targets
# are included when their file is there.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(QUILO_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Quilo)
set(QUILO_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

file(GLOB QUILO_PUBLIC_HEADERS ${PROJECT_SOURCE_DIR}/include/quilo*.h
                                ${PROJECT_SOURCE_DIR}/include/quilo*.hpp)
install(FILES ${QUILO_PUBLIC_HEADERS}
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        COMPONENT Development)

install(TARGETS quilo
        EXPORT QuiloTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
                COMPONENT Runtime
                NAMELINK_COMPONENT Development
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS ${QUILO_LIBRARY_TARGETS}
        EXPORT QuiloLibraryTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
                COMPONENT Runtime
                NAMELINK_COMPONENT Development
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

install(TARGETS quilosum quilo_kat_gen RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime)

# Man pages: quilosum(1), quilo_kat_gen(1), and libquilo(3), which each
# function's name also opens.
install(FILES ${PROJECT_SOURCE_DIR}/man/quilosum.1 ${PROJECT_SOURCE_DIR}/man/quilo_kat_gen.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT Runtime)
install(FILES ${PROJECT_SOURCE_DIR}/man/libquilo.3
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man3 COMPONENT Development)
foreach(fn quilo_hasher_init quilo_hasher_update quilo_hasher_update_bits quilo_hasher_final
           quilo_hash quilo_engine quilo_hash_many quilo_hasher_update_many quilo_version
           quilo_hmac_init quilo_hmac_update quilo_hmac_final quilo_hmac)
  file(WRITE ${PROJECT_BINARY_DIR}/man/${fn}.3 ".so man3/libquilo.3\n")
  install(FILES ${PROJECT_BINARY_DIR}/man/${fn}.3
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man3 COMPONENT Development)
endforeach()
# CryptHash(3), for the three libraries of the hash function, which
# quilo1024_hash also opens.
install(FILES ${PROJECT_SOURCE_DIR}/man/CryptHash.3
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man3 COMPONENT Development)
file(WRITE ${PROJECT_BINARY_DIR}/man/quilo1024_hash.3 ".so man3/CryptHash.3\n")
install(FILES ${PROJECT_BINARY_DIR}/man/quilo1024_hash.3
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man3 COMPONENT Development)

foreach(export_set QuiloTargets QuiloLibraryTargets)
  install(EXPORT ${export_set}
          NAMESPACE Quilo::
          DESTINATION ${QUILO_CMAKE_DIR}
          COMPONENT Development)
endforeach()
configure_package_config_file(
  ${CMAKE_CURRENT_LIST_DIR}/QuiloConfig.cmake.in
  ${PROJECT_BINARY_DIR}/cmake/QuiloConfig.cmake
  INSTALL_DESTINATION ${QUILO_CMAKE_DIR})
# The ABI is the C entry points; it changes only with the major version,
# which is also the SONAME.
write_basic_package_version_file(
  ${PROJECT_BINARY_DIR}/cmake/QuiloConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/cmake/QuiloConfig.cmake
              ${PROJECT_BINARY_DIR}/cmake/QuiloConfigVersion.cmake
              ${CMAKE_CURRENT_LIST_DIR}/quilo-config.cmake
        DESTINATION ${QUILO_CMAKE_DIR}
        COMPONENT Development)
install(FILES ${PROJECT_BINARY_DIR}/cmake/QuiloConfigVersion.cmake
        DESTINATION ${QUILO_CMAKE_DIR}
        RENAME quilo-config-version.cmake
        COMPONENT Development)

# pkg-config: quilo.pc is libquilo, the library applications link, and each
# of the three libraries has its own file. They are written at install
# time, when the prefix is known (`cmake --install --prefix` may differ from
# the configured one): under /usr and /usr/local they name the prefix, so
# pkg-config prints plain paths (and drops the system ones); under any other
# prefix they find it from the .pc file's own place, so such a tree can be
# moved whole.
file(RELATIVE_PATH QUILO_PC_TO_PREFIX
     ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" QUILO_PC_TO_PREFIX "${QUILO_PC_TO_PREFIX}")
set(QUILO_PC_PREFIX "%PREFIX%")
foreach(lib quilo ${QUILO_LIBRARY_TARGETS})
  set(QUILO_PC_LIBRARY ${lib})
  set(QUILO_PC_NAME ${lib})
  if(lib STREQUAL "quilo")
    set(QUILO_PC_DESCRIPTION "incremental hashing with the fastest engine chosen at run time")
  elseif(lib STREQUAL "quilo_ref")
    set(QUILO_PC_DESCRIPTION "portable reference library")
  elseif(lib STREQUAL "quilo_fast")
    set(QUILO_PC_DESCRIPTION "AVX2 library, with quilo1024_hash")
  else()
    set(QUILO_PC_DESCRIPTION "AVX2 benchmark library, with main_test and mainspeed")
  endif()
  configure_file(${CMAKE_CURRENT_LIST_DIR}/quilo.pc.in
                 ${PROJECT_BINARY_DIR}/pkgconfig/${lib}.pc.in @ONLY)
endforeach()
set(QUILO_PC_LIBS quilo ${QUILO_LIBRARY_TARGETS})
configure_file(${CMAKE_CURRENT_LIST_DIR}/QuiloPkgConfigInstall.cmake.in
               ${PROJECT_BINARY_DIR}/cmake/QuiloPkgConfigInstall.cmake @ONLY)
install(SCRIPT ${PROJECT_BINARY_DIR}/cmake/QuiloPkgConfigInstall.cmake COMPONENT Development)
