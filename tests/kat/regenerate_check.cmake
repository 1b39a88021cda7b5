# SPDX-License-Identifier: MIT OR Apache-2.0
# SPDX-FileCopyrightText: The Quilo authors

# Runs the generator into a scratch folder and fails unless every file it
# writes equals the committed one byte for byte. EMULATOR, set in a cross
# build, runs the generator.
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})
execute_process(COMMAND ${EMULATOR} ${GENERATOR} ${LIBRARY} ${SCRATCH} RESULT_VARIABLE rc)
execute_process(COMMAND ${EMULATOR} ${GENERATOR} --intermediate ${SCRATCH} RESULT_VARIABLE rc_intermediate)
if(NOT rc EQUAL 0 OR NOT rc_intermediate EQUAL 0)
  message(FATAL_ERROR "quilo_kat_gen failed: ${rc}, --intermediate: ${rc_intermediate}")
endif()
foreach(kind ShortMsgKAT LongMsgKAT IntermediateValues)
  foreach(bits 512 768 1024)
    set(name ${kind}_${bits}.txt)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files
                      ${SCRATCH}/${name} ${COMMITTED}/${name}
                    RESULT_VARIABLE differ)
    if(NOT differ EQUAL 0)
      message(FATAL_ERROR "${name}: the generator's output differs from the committed file; "
                          "rebuild the files with the quilo_kat_files target and review the change")
    endif()
  endforeach()
endforeach()
