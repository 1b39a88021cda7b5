# SPDX-License-Identifier: MIT OR Apache-2.0
# SPDX-FileCopyrightText: The Quilo authors

# Formats each man page as man(1) does for a reader, at two widths, and fails
# on any warning groff gives (lines that cannot be broken or adjusted,
# unknown macros, bad escapes), as lintian does.
foreach(page ${PAGES})
  foreach(width 80 60)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env MANWIDTH=${width} LC_ALL=C.UTF-8
              man --warnings -E UTF-8 -l -Tutf8 -Z ${page}
      OUTPUT_QUIET
      ERROR_VARIABLE warnings
      RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0 OR NOT warnings STREQUAL "")
      message(FATAL_ERROR "${page} at width ${width}: exit ${rc}\n${warnings}")
    endif()
  endforeach()
endforeach()
