# `cmake --install` of the Windows build puts QV_Tavix.aex into "Plug-ins/QV Tavix" and the Win64
# OpenFX bundle into OFX/Plugins/ under the prefix, and nothing else; the install component
# "openfx" is the bundle alone, for installers that offer it as an option. Expects BUILD_DIR (the
# windows preset's) and WORK.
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
set(bundle "OFX/Plugins/QV_Tavix.ofx.bundle/Contents/Win64/QV_Tavix.ofx")
files_under(installed ${WORK})
expect_equal("installed files" "${installed}" "${bundle};Plug-ins/QV Tavix/QV_Tavix.aex")
file(REMOVE_RECURSE ${WORK})
execute_process(
  COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK} --component openfx
  RESULT_VARIABLE status
  OUTPUT_VARIABLE log
  ERROR_VARIABLE log)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install --component openfx failed (${status}):\n${log}")
endif()
files_under(installed ${WORK})
expect_equal("openfx component" "${installed}" "${bundle}")
file(REMOVE_RECURSE ${WORK})
