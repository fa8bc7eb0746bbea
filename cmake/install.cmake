# Copyright 2026 the QV Tavix contributors
# SPDX-License-Identifier: BSD-3-Clause
# The Linux install tree and its Debian package. Included from the top level after the targets
# exist; the Windows build installs its .aex instead (cmake/windows.cmake).
#
#   bin/tavix                        the command-line renderer
#   lib/frei0r-1/                    the frei0r module, where frei0r hosts look for it
#   share/kdenlive/effects/          its Kdenlive effect description
#   share/shotcut/qml/filters/qv_tavix/  its Shotcut filter (metadata and panel)
#   OFX/Plugins/                     the OpenFX bundle (openfx/CMakeLists.txt)
#   lib/<triplet>/gegl-0.4/          the GEGL operation qv-tavix.so, in the system's GEGL module
#                                    folder (for a per-user install, copied from there into
#                                    ~/.local/share/gegl-0.4/plug-ins)
#   share/doc/qv-tavix/              README.md, its pages (docs/) and their pictures, LICENSE,
#                                    THIRD-PARTY-NOTICES.md, copyright (DEP-5), changelog
#   share/man/man1/tavix.1.gz        tavix's manual page, made from its help (help2man)
#   share/lintian/overrides/qv-tavix why the package's OpenFX bundle lies under /usr/OFX
#
# Nothing in the tree names its prefix, so `cmake --install build/release --prefix ~/.local`
# and the package's /usr give the same files, and an installed tree may be moved as a whole.
# `cpack --preset deb` packs the release build's tree as a .deb into out/package/; the release
# preset and scripts/release.sh configure with TAVIX_PACKAGE, so every face is there.
if(WIN32)
  return()
endif()

if(TARGET tavix)
  install(TARGETS tavix RUNTIME DESTINATION ${TAVIX_INSTALL_BIN_DIR})
endif()
# The Linux build of the After Effects plug-in is for the tests alone: no host loads it.
# The frei0r module goes into lib/frei0r-1/ under the name its target gives it.
if(TARGET qv_tavix_frei0r)
  install(TARGETS qv_tavix_frei0r
    LIBRARY DESTINATION ${TAVIX_INSTALL_FREI0R_DIR}
    PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  # What the video editors read beside it, made at build time (frei0r/CMakeLists.txt).
  install(FILES ${TAVIX_FREI0R_DESCRIPTIONS}/kdenlive/frei0r_qv_tavix.xml
          DESTINATION ${TAVIX_INSTALL_KDENLIVE_DIR})
  install(DIRECTORY ${TAVIX_FREI0R_DESCRIPTIONS}/shotcut/qv_tavix
          DESTINATION ${TAVIX_INSTALL_SHOTCUT_DIR})
endif()
# The GEGL operation goes into the folder the system's GEGL loads modules from
# (TAVIX_INSTALL_GEGL_DIR, from gegl-0.4.pc).
if(TARGET qv_tavix_gegl)
  install(TARGETS qv_tavix_gegl
    LIBRARY DESTINATION ${TAVIX_INSTALL_GEGL_DIR}
    PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
              ${PROJECT_SOURCE_DIR}/THIRD-PARTY-NOTICES.md ${CMAKE_CURRENT_LIST_DIR}/debian/copyright
        DESTINATION ${TAVIX_INSTALL_DOC_DIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs DESTINATION ${TAVIX_INSTALL_DOC_DIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/lintian-overrides DESTINATION share/lintian/overrides
        RENAME qv-tavix)

# The changelog a Debian package carries, and tavix's manual page made from its --help and the
# project's version (help2man, in scripts/deps.sh; not from --version, whose text names this
# machine's OpenImageIO); both compressed as Debian wants
# them, without a time stamp. help2man dates the page by SOURCE_DATE_EPOCH when it is set.
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${PROJECT_BINARY_DIR}/changelog @ONLY)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/changelog.gz
  COMMAND gzip -9nkf ${PROJECT_BINARY_DIR}/changelog
  DEPENDS ${PROJECT_BINARY_DIR}/changelog)
set(packaged_docs ${PROJECT_BINARY_DIR}/changelog.gz)
find_program(TAVIX_HELP2MAN help2man)
if(TARGET tavix AND TAVIX_HELP2MAN)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/tavix.1.gz
    # A sanitizer build's tavix must not fail on the leak report of a library it links.
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
            ${TAVIX_HELP2MAN} --no-info --no-discard-stderr --version-string=${PROJECT_VERSION}
            "--name=tone images with the QV Tavix effect"
            --output=${PROJECT_BINARY_DIR}/tavix.1 $<TARGET_FILE:tavix>
    COMMAND gzip -9nf ${PROJECT_BINARY_DIR}/tavix.1
    DEPENDS tavix)
  list(APPEND packaged_docs ${PROJECT_BINARY_DIR}/tavix.1.gz)
  install(FILES ${PROJECT_BINARY_DIR}/tavix.1.gz DESTINATION share/man/man1)
elseif(TARGET tavix)
  message(WARNING "help2man not found: tavix is installed without its manual page")
endif()
add_custom_target(tavix_packaged_docs ALL DEPENDS ${packaged_docs})
install(FILES ${PROJECT_BINARY_DIR}/changelog.gz DESTINATION ${TAVIX_INSTALL_DOC_DIR})

# ---- Debian package -----------------------------------------------------------------------
# The package holds every face and describes them all: a build that lacks one (its dependency
# missing, outside TAVIX_PACKAGE) makes no package rather than one without it.
set(missing_faces "")
if(NOT TARGET tavix)
  list(APPEND missing_faces tavix)
endif()
if(NOT TARGET qv_tavix_frei0r)
  list(APPEND missing_faces "the frei0r module")
endif()
if(NOT TARGET qv_tavix_gegl)
  list(APPEND missing_faces "the GEGL operation")
endif()
if(missing_faces)
  list(JOIN missing_faces " and " missing_faces)
  message(STATUS "No Debian package: this build lacks ${missing_faces}")
  return()
endif()
set(TAVIX_DEBIAN_PACKAGE ON)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qv-tavix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "QV Tavix")
set(CPACK_PACKAGE_CONTACT "QV Tavix developers <tavix@qv-tavix.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "colour-toning effect: command-line tool, OpenFX plug-in, frei0r module")
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "QV Tavix maps each pixel's luminance to a ramp of one, two, three or five"
  "colours, interpolated in RGB, linear RGB, Lab, HCL or HSV, and blends the"
  "result back toward the original. The package holds:"
  " - tavix, a command that tones image files and sequences (PNG, TIFF,"
  "   OpenEXR, JPEG) at 8 bits, 16 bits and float;"
  " - the OpenFX plug-in, in /usr/OFX/Plugins, where OpenFX hosts look;"
  " - the frei0r module qv_tavix, for ffmpeg, MLT and GStreamer, with"
  "   panels for every control in Kdenlive and Shotcut;"
  " - the GEGL operation qv:tavix, in GEGL's module folder, for GIMP and the"
  "   gegl command;"
  " - the documentation and tavix's manual page."
  "All four tone with the same engine and give the same pixels.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://qv-tavix.example/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian/drop_maintainer_scripts.cmake)
include(CPack)
