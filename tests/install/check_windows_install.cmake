# `cmake --install` of the Windows build puts QV_Tavix.aex, and nothing else, into
# "Plug-ins/QV Tavix" under the prefix. Expects BUILD_DIR (the windows preset's) and WORK.
include(${CMAKE_CURRENT_LIST_DIR}/common.cmake)

if(NOT EXISTS ${BUILD_DIR}/cmake_install.cmake)
  message(STATUS "no Windows build in ${BUILD_DIR}: skipped")
  return()
endif()
file(REMOVE_RECURSE ${WORK})
execute_process(
  COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE log
  ERROR_VARIABLE log)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${status}):\n${log}")
endif()
files_under(installed ${WORK})
expect_equal("installed files" "${installed}" "Plug-ins/QV Tavix/QV_Tavix.aex")
file(REMOVE_RECURSE ${WORK})
