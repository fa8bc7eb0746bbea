# Copyright 2026 the QV Tavix contributors
# SPDX-License-Identifier: BSD-3-Clause
# `cmake --install` of the Windows build puts QV_Tavix.aex into "Plug-ins/QV Tavix" under the
# prefix, the Win64 OpenFX bundle into OFX/Plugins/, and the README with its pages and pictures, the licence
# and the third-party notices beside those folders, nothing else; the zip that `cpack` makes of
# the build holds the same files, byte for byte, in one folder named after the version. The
# install component "openfx" is the bundle alone, for installers that offer it as an option.
# Expects SOURCE_DIR, BUILD_DIR (the windows preset's), WORK and VERSION.
include(${CMAKE_CURRENT_LIST_DIR}/common.cmake)

if(NOT EXISTS ${BUILD_DIR}/cmake_install.cmake)
  message(STATUS "no Windows build in ${BUILD_DIR}: skipped")
  return()
endif()
file(REMOVE_RECURSE ${WORK})
set(bundle "OFX/Plugins/QV_Tavix.ofx.bundle/Contents/Win64/QV_Tavix.ofx")
file(GLOB_RECURSE pages LIST_DIRECTORIES false RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/docs/*)
set(expected "LICENSE;${bundle};Plug-ins/QV Tavix/QV_Tavix.aex;README.md;THIRD-PARTY-NOTICES.md"
             ${pages})
list(SORT expected)

# install_into(<folder> [--component <name>]): `cmake --install` of the build into the folder.
function(install_into folder)
  execute_process(
    COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${folder} ${ARGN}
    RESULT_VARIABLE status
    OUTPUT_VARIABLE log
    ERROR_VARIABLE log)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake --install ${ARGN} failed (${status}):\n${log}")
  endif()
endfunction()

install_into(${WORK}/installed)
files_under(installed ${WORK}/installed)
expect_equal("installed files" "${installed}" "${expected}")

execute_process(
  COMMAND cpack --config ${BUILD_DIR}/CPackConfig.cmake -B ${WORK}/package
  RESULT_VARIABLE status
  OUTPUT_VARIABLE log
  ERROR_VARIABLE log)
set(zip ${WORK}/package/QV-Tavix-${VERSION}-win64.zip)
if(NOT status EQUAL 0 OR NOT EXISTS ${zip})
  message(FATAL_ERROR "cpack made no ${zip} (${status}):\n${log}")
endif()
file(ARCHIVE_EXTRACT INPUT ${zip} DESTINATION ${WORK}/unzipped)
files_under(unzipped ${WORK}/unzipped)
list(TRANSFORM expected PREPEND "QV-Tavix-${VERSION}-win64/" OUTPUT_VARIABLE expected_in_zip)
expect_equal("files in the zip" "${unzipped}" "${expected_in_zip}")
foreach(file IN LISTS expected)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK}/installed/${file}"
            "${WORK}/unzipped/QV-Tavix-${VERSION}-win64/${file}"
    RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "${file} in the zip differs from the installed one")
  endif()
endforeach()

install_into(${WORK}/openfx --component openfx)
files_under(component ${WORK}/openfx)
expect_equal("openfx component" "${component}" "${bundle}")
file(REMOVE_RECURSE ${WORK})
