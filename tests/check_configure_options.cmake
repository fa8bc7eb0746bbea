# Copyright 2026 the QV Tavix contributors
# SPDX-License-Identifier: BSD-3-Clause
# Configures the project afresh, without its tests, the way others build it:
# - inside another project (add_subdirectory): warnings are not errors there unless TAVIX_WERROR
#   asks for it, and at the top level they are;
# - for a package (TAVIX_PACKAGE) on a machine without a face's dependency: the configure stops
#   and names the Debian package to install;
# - for anything else on such a machine: the configure goes on without the face, says so, and
#   makes no Debian package.
# A dependency is taken away from the configure alone: OpenImageIO's package is not looked for
# (CMAKE_DISABLE_FIND_PACKAGE_OpenImageIO), headers are looked for only under a folder that
# does not exist, where frei0r.h is not, and pkg-config, which finds GEGL, is not looked for.
# Run with -DSOURCE_DIR=<top> -DWORK=<folder> -DGENERATOR=<generator> -DCXX=<compiler>.
cmake_minimum_required(VERSION 3.25)
foreach(var SOURCE_DIR WORK GENERATOR CXX)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check_configure_options.cmake: ${var} is not set")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

# configure(<name> <source folder> <expected: PASS|FAIL> <option>...): sets <name>_OUT to what the
# configure printed.
function(configure name source expected)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${source} -B ${WORK}/${name} -G ${GENERATOR}
            -DCMAKE_CXX_COMPILER=${CXX} -DTAVIX_BUILD_TESTS=OFF -DTAVIX_BUILD_BENCHMARKS=OFF
            ${ARGN}
    RESULT_VARIABLE status
    OUTPUT_VARIABLE out
    ERROR_VARIABLE out)
  if((expected STREQUAL "PASS") AND NOT status EQUAL 0)
    message(FATAL_ERROR "${name}: the configure failed (${status}):\n${out}")
  elseif((expected STREQUAL "FAIL") AND status EQUAL 0)
    message(FATAL_ERROR "${name}: the configure went through:\n${out}")
  endif()
  set(${name}_OUT "${out}" PARENT_SCOPE)
endfunction()

# Each configure writes the warning options of the project's own targets to warnings.txt, from a
# file included right after the project's project() call.
set(print_warnings ${WORK}/print_warnings.cmake)
file(WRITE ${print_warnings} [[
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/warnings.txt
     CONTENT "$<TARGET_PROPERTY:tavix_warnings,INTERFACE_COMPILE_OPTIONS>")
]])
function(expect_werror name expected)
  file(READ ${WORK}/${name}/warnings.txt warnings)
  if(NOT warnings MATCHES "-Wall")
    message(FATAL_ERROR "${name}: no warning options in '${warnings}'")
  endif()
  if(warnings MATCHES "-Werror")
    set(found ON)
  else()
    set(found OFF)
  endif()
  if(NOT found STREQUAL expected)
    message(FATAL_ERROR "${name}: -Werror should be ${expected}; the options are '${warnings}'")
  endif()
endfunction()

# At the top level and inside another project, by default and as asked.
set(parent ${WORK}/parent)
file(MAKE_DIRECTORY ${parent})
file(WRITE ${parent}/CMakeLists.txt
  "cmake_minimum_required(VERSION 3.25)\nproject(parent LANGUAGES CXX)\n"
  "add_subdirectory([[${SOURCE_DIR}]] tavix)\n")
foreach(case "top;${SOURCE_DIR};;ON" "top_without_werror;${SOURCE_DIR};-DTAVIX_WERROR=OFF;OFF"
             "inside;${parent};;OFF" "inside_with_werror;${parent};-DTAVIX_WERROR=ON;ON")
  list(GET case 0 name)
  list(GET case 1 source)
  list(GET case 2 option)
  list(GET case 3 werror)
  configure(${name} ${source} PASS -DCMAKE_PROJECT_QV_Tavix_INCLUDE=${print_warnings} ${option})
  expect_werror(${name} ${werror})
endforeach()

set(no_openimageio -DCMAKE_DISABLE_FIND_PACKAGE_OpenImageIO=ON)
set(no_frei0r -DCMAKE_FIND_ROOT_PATH=${WORK}/nothing -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY)
set(no_gegl -DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON)

configure(package_without_openimageio ${SOURCE_DIR} FAIL -DTAVIX_PACKAGE=ON ${no_openimageio})
configure(package_without_frei0r ${SOURCE_DIR} FAIL -DTAVIX_PACKAGE=ON ${no_frei0r})
configure(package_without_gegl ${SOURCE_DIR} FAIL -DTAVIX_PACKAGE=ON ${no_gegl})
foreach(case "package_without_openimageio;libopenimageio-dev"
             "package_without_frei0r;frei0r-plugins-dev" "package_without_gegl;libgegl-dev")
  list(GET case 0 name)
  list(GET case 1 package)
  string(REGEX REPLACE "[ \n]+" " " out "${${name}_OUT}")
  if(NOT out MATCHES "install the Debian package ${package}")
    message(FATAL_ERROR "${name}: the message does not name ${package}:\n${${name}_OUT}")
  endif()
endforeach()

configure(without_both ${SOURCE_DIR} PASS ${no_openimageio} ${no_frei0r})
foreach(line
    "-- OpenImageIO not found (Debian package libopenimageio-dev): tavix, the command-line renderer, is not built\n"
    "-- frei0r.h not found (Debian package frei0r-plugins-dev): the frei0r module is not built\n"
    "-- No Debian package: this build lacks tavix and the frei0r module\n")
  string(FIND "${without_both_OUT}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "without_both: no line '${line}' in:\n${without_both_OUT}")
  endif()
endforeach()
if(EXISTS ${WORK}/without_both/CPackConfig.cmake)
  message(FATAL_ERROR "without_both: a build without tavix and the frei0r module packs a .deb")
endif()
file(REMOVE_RECURSE ${WORK})
