# Copyright 2026 the QV Tavix contributors
# SPDX-License-Identifier: BSD-3-Clause
# The Debian package: `cpack -G DEB` from the build makes one .deb whose metadata names the
# package, its version (the effect's own, as the packed tavix reports it), its maintainer and
# its runtime dependencies (OpenImageIO's library among them), and whose files, unpacked into a
# folder (never installed on this machine), make a working tavix. It holds no After Effects
# library (no Linux host loads one), and no binary in it names the source or the build tree. It carries its copyright,
# changelog, licence, third-party notices and tavix's manual page, no maintainer scripts (a
# postrm would keep a removed package in dpkg's "config-files" state), and lintian, where it is
# installed, finds no error and no warning in it (the one folder it would warn about, /usr/OFX,
# is where OpenFX hosts look, and the package says so in its overrides).
# Expects SOURCE_DIR, BUILD_DIR, WORK, LSAN_SUPPRESSIONS and FREI0R_MODULE (the frei0r module's
# file name, which the package always holds), GEGL_MODULE (the GEGL operation's path under /usr,
# which it always holds), GEGL_SYSTEM_DIR, GEGL_COMMAND and GEGL_ENV (common.cmake); with an
# OpenFX plug-in, OFX_BUNDLE_FILE and OFX_HOSTCHECK.
include(${CMAKE_CURRENT_LIST_DIR}/common.cmake)
foreach(required FREI0R_MODULE GEGL_MODULE)
  if(NOT ${required})
    message(FATAL_ERROR "check_debian_package.cmake: ${required} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK})
execute_process(
  COMMAND cpack --config ${BUILD_DIR}/CPackConfig.cmake -G DEB -B ${WORK}/package
  RESULT_VARIABLE status
  OUTPUT_VARIABLE log
  ERROR_VARIABLE log)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cpack failed (${status}):\n${log}")
endif()
file(GLOB debs ${WORK}/package/*.deb)
list(LENGTH debs count)
expect_equal("packages made" "${count}" "1")

run(listing COMMAND dpkg-deb -c ${debs})
if(listing_OUT MATCHES "QV_Tavix\\.so|/usr/lib/qv-tavix")
  message(FATAL_ERROR "the package carries the After Effects library:\n${listing_OUT}")
endif()
expect_in("${listing_OUT}" " ./usr/bin/tavix\n"
          " ./usr/share/doc/qv-tavix/README.md\n"
          " ./usr/share/doc/qv-tavix/docs/video-editors.md\n"
          " ./usr/share/doc/qv-tavix/docs/images/ramp.png\n"
 " ./usr/share/doc/qv-tavix/copyright\n"
          " ./usr/share/doc/qv-tavix/LICENSE\n"
          " ./usr/share/doc/qv-tavix/THIRD-PARTY-NOTICES.md\n"
          " ./usr/share/doc/qv-tavix/changelog.gz\n" " ./usr/share/man/man1/tavix.1.gz\n"
          " ./usr/share/lintian/overrides/qv-tavix\n"
          " ./usr/lib/frei0r-1/${FREI0R_MODULE}\n"
          " ./usr/share/kdenlive/effects/frei0r_qv_tavix.xml\n"
          " ./usr/share/shotcut/qml/filters/qv_tavix/meta.qml\n"
          " ./usr/share/shotcut/qml/filters/qv_tavix/ui.qml\n" " ./usr/${GEGL_MODULE}\n")
run(control COMMAND dpkg-deb -I ${debs})
foreach(script preinst postinst prerm postrm)
  if(control_OUT MATCHES " ${script} ")
    message(FATAL_ERROR "the package has a ${script} script:\n${control_OUT}")
  endif()
endforeach()
find_program(LINTIAN lintian)
if(LINTIAN)
  execute_process(COMMAND ${LINTIAN} --no-tag-display-limit ${debs}
                  OUTPUT_VARIABLE lintian_out ERROR_VARIABLE lintian_err)
  if(lintian_out MATCHES "(^|\n)[EW]: ")
    message(FATAL_ERROR "lintian reports errors or warnings:\n${lintian_out}")
  endif()
else()
  message(STATUS "lintian not found: the package is not checked with it")
endif()

foreach(field Package Version Architecture Maintainer Depends Description)
  run(${field} COMMAND dpkg-deb -f ${debs} ${field})
  string(STRIP "${${field}_OUT}" ${field})
  if(${field} STREQUAL "")
    message(FATAL_ERROR "the package has no ${field}")
  endif()
endforeach()
expect_equal("Package" "${Package}" "qv-tavix")
expect_equal("Architecture" "${Architecture}" "amd64")
expect_in("${Depends}" "libopenimageio" "libc6" "libgegl-0.4")
get_filename_component(deb_name ${debs} NAME)
expect_equal("file name" "${deb_name}" "qv-tavix_${Version}_amd64.deb")

run(extract COMMAND dpkg-deb -x ${debs} ${WORK}/root)
run(version COMMAND ${WORK}/root/usr/bin/tavix --version)
# tavix, the engine and OpenImageIO, one line each.
if(NOT version_OUT MATCHES "^tavix ([^\n]+)\nQV Tavix engine ([0-9.]+)\nOpenImageIO [0-9]+\\.[0-9]+\\.[0-9]+\n$")
  message(FATAL_ERROR "unexpected version text:\n${version_OUT}")
endif()
expect_equal("tavix's version" "${CMAKE_MATCH_1}" "${Version}")
expect_equal("the engine's version" "${CMAKE_MATCH_2}" "${Version}")
file(GLOB_RECURSE packed_binaries ${WORK}/root/usr/bin/* ${WORK}/root/usr/lib/*.so
     ${WORK}/root/usr/OFX/*.ofx)
expect_no_build_paths(${packed_binaries})
# The GEGL operation in the system's GEGL module folder, as the unpacked tree has it.
get_filename_component(gegl_folder ${WORK}/root/usr/${GEGL_MODULE} DIRECTORY)
expect_gegl_finds_operation(${gegl_folder} ${WORK}/home)
# The OpenFX bundle where Linux OpenFX hosts look, loaded and rendered as a host does.
if(OFX_BUNDLE_FILE)
  set(ofx ${WORK}/root/usr/OFX/Plugins/${OFX_BUNDLE_FILE})
  if(NOT EXISTS ${ofx})
    message(FATAL_ERROR "the package has no ${ofx}")
  endif()
  run(ofx_check COMMAND ${OFX_HOSTCHECK} ${ofx} ${WORK}/ofx_report.txt)
  file(READ ${WORK}/ofx_report.txt ofx_report)
  if(NOT ofx_report MATCHES "end failures=0\n$")
    message(FATAL_ERROR "the packaged OpenFX plug-in:\n${ofx_report}")
  endif()
endif()
file(REMOVE_RECURSE ${WORK})
