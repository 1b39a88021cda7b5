# SPDX-License-Identifier: MIT OR Apache-2.0
# SPDX-FileCopyrightText: The Quilo authors

# find_package(quilo), in the lower case of the package names, finds the
# same package as find_package(Quilo): the targets are Quilo::quilo and
# the three libraries' ones.
set(Quilo_FIND_COMPONENTS ${quilo_FIND_COMPONENTS})
foreach(_quilo_component ${quilo_FIND_COMPONENTS})
  set(Quilo_FIND_REQUIRED_${_quilo_component} ${quilo_FIND_REQUIRED_${_quilo_component}})
endforeach()
unset(_quilo_component)
include("${CMAKE_CURRENT_LIST_DIR}/QuiloConfig.cmake")
set(quilo_FOUND ${Quilo_FOUND})
if(DEFINED Quilo_NOT_FOUND_MESSAGE)
  set(quilo_NOT_FOUND_MESSAGE "${Quilo_NOT_FOUND_MESSAGE}")
endif()
