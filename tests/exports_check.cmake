# SPDX-License-Identifier: MIT OR Apache-2.0
# SPDX-FileCopyrightText: The Quilo authors

# A shared object's dynamic exports are exactly EXPORTS (a list), as nm -D
# lists them: what a host binds to is its ABI, so anything more is a leak
# and anything less a break.
#
#   cmake -DNM=nm -DLIBRARY=module.so -DEXPORTS="a;b" -P exports_check.cmake
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} -D ${LIBRARY}: exit ${rc}\n${err}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${out}")
set(exported "")
foreach(line ${lines})
  if(line MATCHES "^[0-9a-fA-F]* *[A-Za-z] (.+)$")
    list(APPEND exported "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(SORT exported)
set(want ${EXPORTS})
list(SORT want)
if(NOT exported STREQUAL want)
  message(FATAL_ERROR "${LIBRARY} exports\n  ${exported}\nnot\n  ${want}")
endif()
message(STATUS "${LIBRARY} exports ${exported}")
