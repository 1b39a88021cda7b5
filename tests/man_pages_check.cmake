# SPDX-License-Identifier: MIT OR Apache-2.0
# SPDX-FileCopyrightText: The Quilo authors

# Formats each man page as man(1) does for a reader, at two widths, and fails
# on any warning groff gives (lines that cannot be broken or adjusted,
# unknown macros, bad escapes), as lintian does. Also what groff does not
# warn about: a page with a table must ask for tbl on its first line (man
# runs only the preprocessors that line names), and no name on the NAME
# line may be hyphenated, since apropos and readers search for it whole.
foreach(page ${PAGES})
  file(STRINGS ${page} first LIMIT_COUNT 1)
  file(STRINGS ${page} tables REGEX "^\\.TS")
  if(tables AND NOT first MATCHES "^'\\\\\" [a-z]*t")
    message(FATAL_ERROR "${page} has a table, but its first line is not '\\\" t")
  endif()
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
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env MANWIDTH=${width} LC_ALL=C.UTF-8 MANPAGER=cat
              man -E UTF-8 -l ${page}
      OUTPUT_VARIABLE text
      RESULT_VARIABLE rc)
    string(REGEX MATCH "\nNAME\n[^\n]*(\n[ ]+[^\n]*)*" name_section "${text}")
    if(name_section MATCHES "[A-Za-z0-9_](-|‐)\n")
      message(FATAL_ERROR "${page} at width ${width}: a hyphenated name on the NAME line:${name_section}")
    endif()
  endforeach()
endforeach()
