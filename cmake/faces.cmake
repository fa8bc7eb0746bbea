# Copyright 2026 the QV Tavix contributors
# SPDX-License-Identifier: BSD-3-Clause
# What the folders of the faces share: the one way a plug-in module is made, and the one answer to
# a face whose dependency this machine lacks. Included once, from the top level, before the faces.

# The plug-ins' Windows version resources are compiled by windres.
if(WIN32)
  enable_language(RC)
endif()

# tavix_add_plugin_module(<target> SHARED|MODULE OUTPUT_NAME <name> [SUFFIX <suffix>]
#                         [WINDOWS_SUFFIX <suffix>] VERSION_SCRIPT <file> [DEF <file>]
#                         [DESCRIPTION <text>] SOURCES <source>...)
#
# A library that a host loads and looks up by its entry points, and nothing else: no "lib" prefix,
# every symbol hidden but the entry points.
# - Linux: the version script names the entry points and hides everything else, static libraries'
#   symbols too (--exclude-libs); a reference left undefined fails the link (--no-undefined),
#   except in the fuzz build, whose instrumentation refers to run-times that only the programs
#   that load the module link.
# - Windows (MinGW-w64): the .def file names the undecorated exports; the static run-time gives its
#   exception reserve back on unload (platform/runtime_reserve.cpp); the version resource is
#   filled from the effect's identity, with DESCRIPTION; Release files carry no symbol table.
# SUFFIX applies everywhere; WINDOWS_SUFFIX, on Windows only, overrides it.
function(tavix_add_plugin_module target type)
  cmake_parse_arguments(PARSE_ARGV 2 MODULE ""
                        "OUTPUT_NAME;SUFFIX;WINDOWS_SUFFIX;VERSION_SCRIPT;DEF;DESCRIPTION"
                        "SOURCES")
  if(MODULE_UNPARSED_ARGUMENTS OR NOT type MATCHES "^(SHARED|MODULE)$")
    message(FATAL_ERROR "tavix_add_plugin_module(${target}): unexpected arguments "
                        "'${type};${MODULE_UNPARSED_ARGUMENTS}'")
  endif()
  foreach(required OUTPUT_NAME VERSION_SCRIPT SOURCES)
    if(NOT MODULE_${required})
      message(FATAL_ERROR "tavix_add_plugin_module(${target}): ${required} is missing")
    endif()
  endforeach()
  cmake_path(ABSOLUTE_PATH MODULE_VERSION_SCRIPT)

  add_library(${target} ${type} ${MODULE_SOURCES})
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    OUTPUT_NAME ${MODULE_OUTPUT_NAME}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  set(suffix ${MODULE_SUFFIX})
  if(WIN32 AND MODULE_WINDOWS_SUFFIX)
    set(suffix ${MODULE_WINDOWS_SUFFIX})
  endif()
  if(suffix)
    set_target_properties(${target} PROPERTIES SUFFIX ${suffix})
  endif()

  if(WIN32)
    foreach(required DEF DESCRIPTION)
      if(NOT MODULE_${required})
        message(FATAL_ERROR "tavix_add_plugin_module(${target}): ${required} is missing")
      endif()
    endforeach()
    cmake_path(ABSOLUTE_PATH MODULE_DEF)
    # The version resource of the file as it ships.
    if(NOT suffix)
      set(suffix ${CMAKE_SHARED_MODULE_SUFFIX})
    endif()
    set(file_name ${MODULE_OUTPUT_NAME}${suffix})
    set(internal_name ${MODULE_OUTPUT_NAME})
    set(file_type VFT_DLL)
    set(description "${MODULE_DESCRIPTION}")
    set(rc ${CMAKE_BINARY_DIR}/version_info/${target}.rc)
    configure_file(${PROJECT_SOURCE_DIR}/ae/pipl/version_info.rc.in ${rc} @ONLY)
    target_sources(${target} PRIVATE ${rc} ${MODULE_DEF}
                                     ${PROJECT_SOURCE_DIR}/platform/runtime_reserve.cpp)
    target_link_options(${target} PRIVATE $<$<CONFIG:Release>:-s>)
  elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    target_link_options(${target} PRIVATE
      "LINKER:--version-script=${MODULE_VERSION_SCRIPT}"
      "LINKER:--exclude-libs,ALL")
    if(NOT TAVIX_FUZZ)
      target_link_options(${target} PRIVATE "LINKER:--no-undefined")
    endif()
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${MODULE_VERSION_SCRIPT})
  endif()
endfunction()

# tavix_face_unavailable(<face> <what is missing> <Debian package>): called by a face's folder,
# which then returns, when this machine lacks what the face is built with. A package or a release
# (TAVIX_PACKAGE) is never made without a face: the configure stops there and names the package to
# install. Any other build goes on without the face and says so in a status line.
function(tavix_face_unavailable face missing package)
  if(TAVIX_PACKAGE)
    message(FATAL_ERROR "${missing} not found, without which ${face} cannot be built. A package "
                        "or release (TAVIX_PACKAGE) is made with every face: install the Debian "
                        "package ${package}.")
  endif()
  message(STATUS "${missing} not found (Debian package ${package}): ${face} is not built")
endfunction()
