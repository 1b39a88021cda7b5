# SPDX-License-Identifier: MIT OR Apache-2.0
# SPDX-FileCopyrightText: The Quilo authors

# Runs the generator into a scratch folder and fails unless every file it
# writes equals the committed one byte for byte. EMULATOR, set in a cross
# build, runs the generator. The folder does not exist yet, two levels
# deep: the generator creates it.
file(REMOVE_RECURSE ${SCRATCH})
set(out ${SCRATCH}/new/kat)
execute_process(COMMAND ${EMULATOR} ${GENERATOR} ${LIBRARY} ${out} RESULT_VARIABLE rc)
execute_process(COMMAND ${EMULATOR} ${GENERATOR} --intermediate ${out} RESULT_VARIABLE rc_intermediate)
if(NOT rc EQUAL 0 OR NOT rc_intermediate EQUAL 0)
  message(FATAL_ERROR "quilo_kat_gen failed: ${rc}, --intermediate: ${rc_intermediate}")
endif()
foreach(kind ShortMsgKAT LongMsgKAT IntermediateValues)
  foreach(bits 512 768 1024)
    set(name ${kind}_${bits}.txt)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files
                      ${out}/${name} ${COMMITTED}/${name}
                    RESULT_VARIABLE differ)
    if(NOT differ EQUAL 0)
      message(FATAL_ERROR "${name}: the generator's output differs from the committed file; "
                          "rebuild the files with the quilo_kat_files target and review the change")
    endif()
  endforeach()
endforeach()

# --help is a request, answered on standard output with success; no
# arguments at all is a usage error.
execute_process(COMMAND ${EMULATOR} ${GENERATOR} --help RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out MATCHES "^usage: quilo_kat_gen LIBRARY OUTDIR" OR NOT err STREQUAL "")
  message(FATAL_ERROR "quilo_kat_gen --help: exit ${rc}, output '${out}', errors '${err}'")
endif()
execute_process(COMMAND ${EMULATOR} ${GENERATOR} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 2 OR NOT out STREQUAL "" OR NOT err MATCHES "^usage: ")
  message(FATAL_ERROR "quilo_kat_gen without arguments: exit ${rc}, output '${out}', errors '${err}'")
endif()
