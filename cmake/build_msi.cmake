# Copyright 2026 the QV Tavix contributors
# SPDX-License-Identifier: BSD-3-Clause
# Makes the Windows installer: fills in cmake/QV_Tavix.wxs.in and compiles it with wixl, then
# moves the removal of an older version to the start of the install with msibuild. Run as
#   cmake -DSETTINGS=<build>/installer/msi_settings.cmake [-DVERSION=... -DAEX=... -DOUTPUT=...]
#         -P build_msi.cmake
# The settings file, written by cmake/installer.cmake, sets whatever the command line does not.
include(${SETTINGS})
foreach(required WIXL MSIBUILD TEMPLATE OUTPUT VERSION AEX LICENSE NOTICES PRODUCT_NAME MAKER
                 SUMMARY UPGRADE_CODE HOST_KEY HOST_VALUE HOST_VERSIONS REMEMBER_KEY REMEMBER_VALUE)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "build_msi.cmake: ${required} is not set")
  endif()
endforeach()

# One product code per version: a second build of the same version is the same product, which
# Windows Installer will not add a second time beside the installed one. Components keep their
# GUIDs across versions, as Windows Installer expects of a component at the same place.
string(UUID PRODUCT_CODE NAMESPACE ${UPGRADE_CODE} NAME "product ${VERSION}" TYPE SHA1 UPPER)
string(UUID PLUGIN_COMPONENT NAMESPACE ${UPGRADE_CODE} NAME "component Plugin" TYPE SHA1 UPPER)
string(UUID FOLDER_COMPONENT NAMESPACE ${UPGRADE_CODE} NAME "component InstalledFolder" TYPE SHA1
       UPPER)
string(UUID NOTICES_COMPONENT NAMESPACE ${UPGRADE_CODE} NAME "component Notices" TYPE SHA1 UPPER)
cmake_path(GET AEX FILENAME AEX_NAME)
cmake_path(GET LICENSE FILENAME LICENSE_NAME)
cmake_path(GET NOTICES FILENAME NOTICES_NAME)
cmake_path(GET OUTPUT PARENT_PATH output_dir)

# The cabinet inside the package keeps each file's modification time. With SOURCE_DATE_EPOCH set,
# wixl packs copies of the files stamped with that time instead of the build's own files.
set(payload_dir ${output_dir}/msi_payload)
file(REMOVE_RECURSE ${payload_dir})
function(stage_payload variable)
  if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    return()
  endif()
  cmake_path(GET ${variable} FILENAME name)
  file(MAKE_DIRECTORY ${payload_dir})
  file(COPY_FILE ${${variable}} ${payload_dir}/${name})
  execute_process(COMMAND touch -d "@$ENV{SOURCE_DATE_EPOCH}" ${payload_dir}/${name}
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "build_msi.cmake: could not set the time of ${payload_dir}/${name}")
  endif()
  set(${variable} ${payload_dir}/${name} PARENT_SCOPE)
endfunction()
stage_payload(AEX)
stage_payload(LICENSE)
stage_payload(NOTICES)
# wixl finds its sources only by paths relative to the folder it runs in.
file(RELATIVE_PATH AEX_SOURCE ${output_dir} ${AEX})
file(RELATIVE_PATH LICENSE_SOURCE ${output_dir} ${LICENSE})
file(RELATIVE_PATH NOTICES_SOURCE ${output_dir} ${NOTICES})

# One search per host version that may have recorded the folder. Every version records the same
# common folder (its path stays at 7.0 across versions), so whichever is found gives it.
set(HOST_SEARCHES "")
foreach(host_version IN LISTS HOST_VERSIONS)
  if(NOT host_version MATCHES "^([0-9]+)\\.([0-9]+)$")
    message(FATAL_ERROR "build_msi.cmake: host version '${host_version}' is not MAJOR.MINOR")
  endif()
  set(id "HostPluginFolder${CMAKE_MATCH_1}_${CMAKE_MATCH_2}")
  string(APPEND HOST_SEARCHES
    "      <RegistrySearch Id=\"${id}\" Root=\"HKLM\" Key=\"${HOST_KEY}\\${host_version}\""
    " Name=\"${HOST_VALUE}\" Type=\"raw\" Win64=\"yes\"/>\n")
endforeach()

# The OpenFX bundle (BUNDLE, its folder, QV_Tavix.ofx.bundle), when the build makes one: a
# feature of its own, chosen by default (ADDLOCAL=AfterEffectsPlugin leaves it out), that installs
# the bundle's Win64 binary under Common Files\OFX\Plugins. Each folder on the way is removed on
# uninstall when it is left empty.
set(OPENFX_FEATURE "")
set(queries "")
if(BUNDLE)
  cmake_path(GET BUNDLE FILENAME bundle_name)
  cmake_path(GET BUNDLE STEM LAST_ONLY ofx_name)
  set(ofx ${BUNDLE}/Contents/Win64/${ofx_name})
  if(NOT EXISTS ${ofx})
    message(FATAL_ERROR "build_msi.cmake: no OpenFX plug-in at ${ofx}")
  endif()
  stage_payload(ofx)
  file(RELATIVE_PATH ofx_source ${output_dir} ${ofx})
  string(UUID ofx_component NAMESPACE ${UPGRADE_CODE} NAME "component OpenFXPlugin" TYPE SHA1
         UPPER)
  set(directories "")
  set(removals "")
  set(closing "")
  foreach(folder OFX Plugins ${bundle_name} Contents Win64)
    string(MAKE_C_IDENTIFIER "Ofx_${folder}" id)
    string(APPEND directories "<Directory Id=\"${id}\" Name=\"${folder}\">\n")
    string(APPEND removals
      "<RemoveFolder Id=\"Remove_${id}\" Directory=\"${id}\" On=\"uninstall\"/>\n")
    string(APPEND closing "</Directory>\n")
    # wixl puts every RemoveFolder into its component's folder, whatever its Directory says.
    list(APPEND queries
      "UPDATE RemoveFile SET DirProperty = '${id}' WHERE FileKey = 'Remove_${id}'")
  endforeach()
  string(CONCAT OPENFX_FEATURE
    "<DirectoryRef Id=\"CommonFiles64Folder\">\n${directories}"
    "<Component Id=\"OpenFXPlugin\" Guid=\"${ofx_component}\" Win64=\"yes\">\n"
    "<File Id=\"OpenFXPluginFile\" Name=\"${ofx_name}\" Source=\"${ofx_source}\""
    " KeyPath=\"yes\"/>\n"
    "${removals}</Component>\n${closing}</DirectoryRef>\n"
    "<Feature Id=\"OpenFXPlugin\" Title=\"${PRODUCT_NAME} for OpenFX hosts\" Level=\"1\">\n"
    "<ComponentRef Id=\"OpenFXPlugin\"/>\n</Feature>\n")
endif()

cmake_path(GET OUTPUT STEM output_stem)
set(wxs ${output_dir}/${output_stem}.wxs)
configure_file(${TEMPLATE} ${wxs} @ONLY)

# wixl gives every package a random package code and stamps it with the time it was made. For the
# same installer from the same files every time, the package code is derived from what the package
# holds (so it changes whenever the package does, as Windows Installer requires), and, when
# SOURCE_DATE_EPOCH is set and faketime (Debian package faketime) is there, wixl and msibuild see
# that time instead of the clock.
set(payload_hashes "")
foreach(file ${wxs} ${AEX} ${LICENSE} ${NOTICES} ${ofx})
  file(SHA256 ${file} hash)
  string(APPEND payload_hashes " ${hash}")
endforeach()
string(UUID PACKAGE_CODE NAMESPACE ${UPGRADE_CODE} NAME "package ${VERSION}${payload_hashes}"
       TYPE SHA1 UPPER)
set(frozen_clock "")
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  find_program(FAKETIME faketime)
  if(FAKETIME)
    string(TIMESTAMP made "%Y-%m-%d %H:%M:%S" UTC)
    set(frozen_clock ${CMAKE_COMMAND} -E env TZ=UTC ${FAKETIME} -f "${made}")
  else()
    message(WARNING "faketime not found: the installer is stamped with the time it is made")
  endif()
endif()

file(REMOVE ${OUTPUT})
execute_process(
  COMMAND ${frozen_clock} ${WIXL} --arch x64 --output ${OUTPUT} ${wxs}
  WORKING_DIRECTORY ${output_dir}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE log
  ERROR_VARIABLE log)
if(NOT status EQUAL 0 OR NOT EXISTS ${OUTPUT})
  message(FATAL_ERROR "wixl failed (${status}):\n${log}")
endif()
# wixl schedules RemoveExistingProducts after InstallFinalize, where the old version would go only
# after the new one is in, and Windows Installer's file version rules would decide file by file.
# Right after InstallInitialize, the old version is removed as a whole first.
list(APPEND queries
  "UPDATE InstallExecuteSequence SET Sequence = 1501 WHERE Action = 'RemoveExistingProducts'")
execute_process(
  COMMAND ${frozen_clock} ${MSIBUILD} ${OUTPUT} -q ${queries}
          -s "${PRODUCT_NAME} ${VERSION} installer" ${MAKER} "x64;1033" "{${PACKAGE_CODE}}"
  RESULT_VARIABLE status
  OUTPUT_VARIABLE log
  ERROR_VARIABLE log)
if(NOT status EQUAL 0)
  file(REMOVE ${OUTPUT})
  message(FATAL_ERROR "msibuild failed (${status}):\n${log}")
endif()
