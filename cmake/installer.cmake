# Copyright 2026 the QV Tavix contributors
# SPDX-License-Identifier: BSD-3-Clause
# What Windows users download, made by the windows preset from the .aex (included from
# cmake/windows.cmake):
#
#   build/windows/QV-Tavix-<version>-win64.msi   the installer: `cmake --build --preset windows`
#                                                (wixl and msibuild, Debian packages wixl, msitools)
#   out/package/QV-Tavix-<version>-win64.zip     the install tree for copying by hand:
#                                                `cpack --preset windows-zip`
#
# The installer is a per-machine Windows Installer package (cmake/QV_Tavix.wxs.in, filled in and
# compiled by cmake/build_msi.cmake). It puts the .aex into "QV Tavix" under the common plug-in
# folder of the host, which the host records in the registry, or under the folder its
# documentation names when no host has recorded one. tavix_windows_build.txt names the installer
# and its settings for the tests in tests/windows, which install, upgrade and remove it under Wine.
string(REPLACE " " "-" tavix_file_stem "${TAVIX_PRODUCT_NAME}-${TAVIX_VERSION}-win64")

# ---- Zip: the install tree (the .aex in "Plug-ins/QV Tavix"), the README, its pages and pictures, the
# licence and the notices of the run-time code linked into the plug-ins -------------------------
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
              ${PROJECT_SOURCE_DIR}/THIRD-PARTY-NOTICES.md
        DESTINATION .)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs DESTINATION .)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME "${TAVIX_PRODUCT_NAME}")
set(CPACK_PACKAGE_VENDOR "${TAVIX_MAKER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME ${tavix_file_stem})
include(CPack)

# ---- Installer ---------------------------------------------------------------------------------
find_program(TAVIX_WIXL wixl)
find_program(TAVIX_MSIBUILD msibuild)
if(NOT TAVIX_WIXL OR NOT TAVIX_MSIBUILD)
  message(WARNING "wixl or msibuild not found (Debian packages wixl, msitools): no installer")
  set(TAVIX_MSI "")
  return()
endif()

# Identifies the product across all its versions: never change it, or upgrades stop finding the
# installed version.
set(TAVIX_UPGRADE_CODE ECBB76C1-C0FD-47BE-8EAB-F81583B2AAAE)
# Where the host records its common plug-in folder: HKLM\<key>\<host version>, value <name>, in
# the 64-bit registry view. The host versions searched; add new ones as they are released.
set(TAVIX_HOST_PLUGIN_KEY "SOFTWARE\\Adobe\\After Effects")
set(TAVIX_HOST_PLUGIN_VALUE CommonPluginInstallPath)
set(TAVIX_HOST_VERSIONS 13.0 13.5 13.6 13.7 13.8 14.0 15.0 16.0 17.0 18.0 22.0 23.0 24.0 25.0 26.0
    CACHE STRING "Host versions whose recorded common plug-in folder the installer looks up")

set(TAVIX_MSI ${CMAKE_BINARY_DIR}/${tavix_file_stem}.msi)
set(tavix_msi_settings ${CMAKE_BINARY_DIR}/installer/msi_settings.cmake)
# Each value is a default that the command line of build_msi.cmake may override.
set(settings "")
foreach(pair
    "WIXL=${TAVIX_WIXL}"
    "MSIBUILD=${TAVIX_MSIBUILD}"
    "TEMPLATE=${CMAKE_CURRENT_LIST_DIR}/QV_Tavix.wxs.in"
    "OUTPUT=${TAVIX_MSI}"
    "VERSION=${TAVIX_VERSION}"
    "AEX=$<TARGET_FILE:QV_Tavix>"
    "LICENSE=${PROJECT_SOURCE_DIR}/LICENSE"
    "NOTICES=${PROJECT_SOURCE_DIR}/THIRD-PARTY-NOTICES.md"
    "PRODUCT_NAME=${TAVIX_PRODUCT_NAME}"
    "MAKER=${TAVIX_MAKER}"
    "SUMMARY=${TAVIX_SUMMARY}"
    "UPGRADE_CODE=${TAVIX_UPGRADE_CODE}"
    "HOST_KEY=${TAVIX_HOST_PLUGIN_KEY}"
    "HOST_VALUE=${TAVIX_HOST_PLUGIN_VALUE}"
    "HOST_VERSIONS=${TAVIX_HOST_VERSIONS}"
    # Where the installer keeps the folder it installed into, for upgrades and repairs.
    "REMEMBER_KEY=SOFTWARE\\${TAVIX_MAKER}\\${TAVIX_PRODUCT_NAME}"
    "REMEMBER_VALUE=PluginFolder")
  string(FIND "${pair}" "=" at)
  string(SUBSTRING "${pair}" 0 ${at} name)
  math(EXPR at "${at} + 1")
  string(SUBSTRING "${pair}" ${at} -1 value)
  string(APPEND settings "if(NOT DEFINED ${name})\n  set(${name} [==[${value}]==])\nendif()\n")
endforeach()
# The OpenFX bundle, installed as a feature of its own.
set(tavix_msi_depends QV_Tavix)
if(TARGET qv_tavix_ofx)
  string(APPEND settings
    "if(NOT DEFINED BUNDLE)\n  set(BUNDLE [==[${TAVIX_OFX_BUNDLE_DIR}]==])\nendif()\n")
  list(APPEND tavix_msi_depends qv_tavix_ofx)
endif()
file(GENERATE OUTPUT ${tavix_msi_settings} CONTENT "${settings}")

add_custom_command(
  OUTPUT ${TAVIX_MSI}
  COMMAND ${CMAKE_COMMAND} -DSETTINGS=${tavix_msi_settings}
          -P ${CMAKE_CURRENT_LIST_DIR}/build_msi.cmake
  DEPENDS ${tavix_msi_depends} ${tavix_msi_settings} ${CMAKE_CURRENT_LIST_DIR}/build_msi.cmake
          ${CMAKE_CURRENT_LIST_DIR}/QV_Tavix.wxs.in ${PROJECT_SOURCE_DIR}/LICENSE
          ${PROJECT_SOURCE_DIR}/THIRD-PARTY-NOTICES.md
  COMMENT "Making the installer ${tavix_file_stem}.msi"
  VERBATIM)
add_custom_target(tavix_installer ALL DEPENDS ${TAVIX_MSI})
