# SPDX-License-Identifier: MIT OR Apache-2.0
# SPDX-FileCopyrightText: The Quilo authors

# The version is written once, in the CMake project(); every other place
# that states it must agree. Those CMake fills in (quilo.pc, the package
# version file, quilosum --version, quilo.__version__) are checked as
# built; the files that cannot take it from CMake are checked as written.
#
#   cmake -DVERSION=1.0.0 -DSOURCE_DIR=... -DPC=.../quilo.pc.in
#         -DCONFIG_VERSION=.../QuiloConfigVersion.cmake
#         [-DQUILOSUM=...] [-DPYTHON=... -DPYTHON_PATH=...] -P versions_check.cmake
set(failures "")
function(expect what got)
  if(NOT got STREQUAL VERSION)
    set(failures "${failures}\n  ${what}: '${got}', not '${VERSION}'" PARENT_SCOPE)
  endif()
endfunction()

# The first match of `regex`'s group 1 in a file, or "(none)".
function(version_in var file regex)
  file(STRINGS ${file} lines REGEX "${regex}" LIMIT_COUNT 1)
  if(lines MATCHES "${regex}")
    set(${var} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  else()
    set(${var} "(none)" PARENT_SCOPE)
  endif()
endfunction()

# The newest Debian changelog entry: the package is native ("3.0 (native)"),
# so its version is the project's, without a Debian revision.
version_in(v ${SOURCE_DIR}/debian/changelog "^quilo \\(([^)]*)\\)")
expect("debian/changelog" "${v}")
version_in(v ${SOURCE_DIR}/pyproject.toml "^version = \"([^\"]*)\"")
expect("pyproject.toml" "${v}")
version_in(v ${SOURCE_DIR}/CHANGELOG.md "^## \\[([^]]*)\\]")
expect("CHANGELOG.md (its newest entry)" "${v}")
file(GLOB pages ${SOURCE_DIR}/man/*.[13])
foreach(page ${pages})
  version_in(v ${page} "^\\.TH .*\"Quilo ([^\"]*)\"")
  get_filename_component(name ${page} NAME)
  expect("man/${name} (.TH)" "${v}")
endforeach()

foreach(crate quilo quilo-sys)
  version_in(v ${SOURCE_DIR}/rust/${crate}/Cargo.toml "^version = \"([^\"]*)\"")
  expect("rust/${crate}/Cargo.toml" "${v}")
endforeach()
version_in(v ${SOURCE_DIR}/rust/quilo/Cargo.toml "^quilo-sys = .*version = \"([^\"]*)\"")
expect("rust/quilo/Cargo.toml (its quilo-sys)" "${v}")

file(READ ${SOURCE_DIR}/js/package.json json)
string(JSON v GET "${json}" version)
expect("js/package.json" "${v}")
file(READ ${SOURCE_DIR}/js/package-lock.json json)
string(JSON v GET "${json}" version)
expect("js/package-lock.json" "${v}")
string(JSON v GET "${json}" packages "" version)
expect("js/package-lock.json (packages[\"\"])" "${v}")

version_in(v ${PC} "^Version: (.*)$")
expect("quilo.pc" "${v}")
version_in(v ${CONFIG_VERSION} "^set\\(PACKAGE_VERSION \"([^\"]*)\"\\)")
expect("QuiloConfigVersion.cmake" "${v}")

if(QUILOSUM)
  execute_process(COMMAND ${QUILOSUM} --version OUTPUT_VARIABLE out RESULT_VARIABLE rc)
  if(rc EQUAL 0 AND out MATCHES "^quilosum \\(Quilo\\) ([^\n]*)\n")
    expect("quilosum --version" "${CMAKE_MATCH_1}")
  else()
    expect("quilosum --version (exit ${rc})" "${out}")
  endif()
endif()
if(PYTHON)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env PYTHONPATH=${PYTHON_PATH} PYTHONNOUSERSITE=1
                          ${PYTHON} -c "import quilo; print(quilo.__version__, end='')"
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  expect("quilo.__version__ (Python, exit ${rc}${err})" "${out}")
endif()

if(failures)
  message(FATAL_ERROR "versions that differ from the CMake project's ${VERSION}:${failures}")
endif()
message(STATUS "every stated version is ${VERSION}")
