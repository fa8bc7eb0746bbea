# Copyright 2026 the QV Tavix contributors
# SPDX-License-Identifier: BSD-3-Clause
# The Linux install tree: `cmake --install` into a fresh prefix puts exactly the expected files
# there, and no binary among them names the source or the build tree; moved elsewhere as a
# whole, its tavix runs with no PATH and no environment, from an unrelated working folder, and
# renders the same file as the build tree's tavix.
# Expects SOURCE_DIR, BUILD_DIR, WORK, BUILD_TAVIX, LSAN_SUPPRESSIONS and, when the build has a
# frei0r module, FREI0R_MODULE (its file name); with a GEGL operation, GEGL_MODULE (its path
# under the prefix), GEGL_SYSTEM_DIR, GEGL_COMMAND and GEGL_ENV (common.cmake); with an OpenFX
# plug-in, OFX_BUNDLE_FILE (its binary's path inside OFX/Plugins/).
include(${CMAKE_CURRENT_LIST_DIR}/common.cmake)

file(REMOVE_RECURSE ${WORK})
execute_process(
  COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK}/prefix
  RESULT_VARIABLE status
  OUTPUT_VARIABLE log
  ERROR_VARIABLE log)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${status}):\n${log}")
endif()

set(expected
  bin/tavix
  share/doc/qv-tavix/LICENSE
  share/doc/qv-tavix/README.md
  share/doc/qv-tavix/THIRD-PARTY-NOTICES.md
  share/doc/qv-tavix/changelog.gz
  share/doc/qv-tavix/copyright
  share/lintian/overrides/qv-tavix
  share/man/man1/tavix.1.gz)
# The README's pages and their pictures, as the source tree holds them.
file(GLOB_RECURSE pages LIST_DIRECTORIES false RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/docs/*)
list(TRANSFORM pages PREPEND share/doc/qv-tavix/)
list(APPEND expected ${pages})
if(FREI0R_MODULE)
  list(APPEND expected lib/frei0r-1/${FREI0R_MODULE} share/kdenlive/effects/frei0r_qv_tavix.xml
       share/shotcut/qml/filters/qv_tavix/meta.qml share/shotcut/qml/filters/qv_tavix/ui.qml)
endif()
if(GEGL_MODULE)
  list(APPEND expected ${GEGL_MODULE})
endif()
if(OFX_BUNDLE_FILE)
  list(APPEND expected OFX/Plugins/${OFX_BUNDLE_FILE})
endif()
list(SORT expected)
files_under(installed ${WORK}/prefix)
expect_equal("installed files" "${installed}" "${expected}")

set(binaries ${WORK}/prefix/bin/tavix)
if(FREI0R_MODULE)
  list(APPEND binaries ${WORK}/prefix/lib/frei0r-1/${FREI0R_MODULE})
endif()
if(OFX_BUNDLE_FILE)
  list(APPEND binaries ${WORK}/prefix/OFX/Plugins/${OFX_BUNDLE_FILE})
endif()
expect_no_build_paths(${binaries})

# Nothing in the tree may depend on where it was installed.
file(RENAME ${WORK}/prefix ${WORK}/moved)
set(tavix ${WORK}/moved/bin/tavix)

run(info COMMAND ${tavix} info)
expect_in("${info_OUT}" "QV Tavix\n" "controls:\n" "Blend w. Original")

run(version COMMAND ${tavix} --version)
expect_in("${version_OUT}" "tavix " "QV Tavix engine " "OpenImageIO ")

set(toning --tones pentone --interpolation lab --blend 25)
run(ramp COMMAND ${tavix} ramp in.png --size 96x8 --tones tritone --midtones 200,40,90)
run(render COMMAND ${tavix} render in.png out.png ${toning})
expect_equal("stdout of render" "${render_OUT}" "")
run(reference
    COMMAND ${BUILD_TAVIX} render in.png reference.png ${toning})
execute_process(
  COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/elsewhere/out.png
          ${WORK}/elsewhere/reference.png
  RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "the installed tavix rendered another file than the build's")
endif()

# The GEGL operation, found by gegl in the moved tree, and copied into a user's own GEGL folder as
# the GIMP page says, found there with no GEGL_PATH.
if(GEGL_MODULE)
  get_filename_component(gegl_folder ${WORK}/moved/${GEGL_MODULE} DIRECTORY)
  expect_gegl_finds_operation(${gegl_folder} ${WORK}/home)
  file(COPY ${WORK}/moved/${GEGL_MODULE} DESTINATION ${WORK}/user/.local/share/gegl-0.4/plug-ins)
  expect_gegl_finds_operation("" ${WORK}/user)
endif()
file(REMOVE_RECURSE ${WORK})
