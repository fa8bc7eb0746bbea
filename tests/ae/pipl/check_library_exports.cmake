# Copyright 2026 the QV Tavix contributors
# SPDX-License-Identifier: BSD-3-Clause
# A plug-in library must export exactly its entry points. Expects NM and LIBRARY; EXPECTED, the
# sorted names separated by ',', defaults to the After Effects plug-in's two.
if(NOT DEFINED EXPECTED)
  set(EXPECTED "EffectMain,PluginDataEntryFunction2")
endif()
string(REPLACE "," ";" EXPECTED "${EXPECTED}")
execute_process(
  COMMAND ${NM} -D --defined-only --format=posix ${LIBRARY}
  OUTPUT_VARIABLE listing
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nm failed (${status}) on ${LIBRARY}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(exported)
foreach(line IN LISTS lines)
  # posix format: name type value [size]; keep code and data symbols of any binding.
  if(line MATCHES "^([^ ]+) ([TtDdBbRrWwVvGgSsiu]) ")
    set(name ${CMAKE_MATCH_1})
    if(NOT name MATCHES "^(_init|_fini)$")
      list(APPEND exported ${name})
    endif()
  endif()
endforeach()
list(SORT exported)
if(NOT exported STREQUAL "${EXPECTED}")
  message(FATAL_ERROR "${LIBRARY} exports [${exported}], expected [${EXPECTED}]")
endif()
message(STATUS "exports: ${exported}")
