# Copyright 2026 the QV Tavix contributors
# SPDX-License-Identifier: BSD-3-Clause
# Helpers of the install and package checks, which run as `cmake -P` scripts.

# run(<prefix> COMMAND ...): runs the command with an empty environment apart from the
# LeakSanitizer suppressions (so asan builds stay quiet), from ${WORK}/elsewhere, a folder
# outside every tree. Sets <prefix>_OUT and <prefix>_ERR, and fails unless it exits 0 with
# nothing on stderr.
function(run prefix)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "COMMAND")
  file(MAKE_DIRECTORY ${WORK}/elsewhere)
  execute_process(
    COMMAND env -i "LSAN_OPTIONS=print_suppressions=0:suppressions=${LSAN_SUPPRESSIONS}"
            ${arg_COMMAND}
    WORKING_DIRECTORY ${WORK}/elsewhere
    RESULT_VARIABLE status
    OUTPUT_VARIABLE out
    ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT err STREQUAL "")
    message(FATAL_ERROR "[${arg_COMMAND}] exited with ${status}\nstdout:\n${out}\nstderr:\n${err}")
  endif()
  set(${prefix}_OUT "${out}" PARENT_SCOPE)
  set(${prefix}_ERR "${err}" PARENT_SCOPE)
endfunction()

# expect_in(<text> <needle>...): fails unless every needle occurs in text.
function(expect_in text)
  foreach(needle IN LISTS ARGN)
    string(FIND "${text}" "${needle}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "'${needle}' not found in:\n${text}")
    endif()
  endforeach()
endfunction()

# files_under(<var> <folder>): the sorted paths of the files below folder, relative to it.
function(files_under var folder)
  file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE ${folder} ${folder}/*)
  list(SORT found)
  set(${var} "${found}" PARENT_SCOPE)
endfunction()

# expect_equal(<what> <actual> <expected>)
function(expect_equal what actual expected)
  if(NOT "${actual}" STREQUAL "${expected}")
    message(FATAL_ERROR "${what}:\n  got      [${actual}]\n  expected [${expected}]")
  endif()
endfunction()

# expect_no_build_paths(<file>...): fails when the text of a binary, its debugging information
# left out (which a package strips), names the source tree or the build tree: an installed file
# must not depend on, nor tell of, the folders it was built in. Expects SOURCE_DIR and BUILD_DIR.
# A sanitizer build (SANITIZED) is left unchecked: its reports name the source files, and the
# compiler writes their full paths whatever prefix map it is given; such a build never ships.
function(expect_no_build_paths)
  if(SANITIZED)
    message(STATUS "a sanitizer build names its sources: the binaries' text is not checked")
    return()
  endif()
  foreach(binary IN LISTS ARGN)
    get_filename_component(name ${binary} NAME)
    set(copy ${WORK}/stripped-${name})
    execute_process(COMMAND objcopy --strip-debug ${binary} ${copy} RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "objcopy cannot read ${binary}")
    endif()
    execute_process(COMMAND strings -a ${copy} OUTPUT_VARIABLE text RESULT_VARIABLE status)
    file(REMOVE ${copy})
    if(NOT status EQUAL 0 OR text STREQUAL "")
      message(FATAL_ERROR "strings cannot read ${binary}")
    endif()
    foreach(folder IN ITEMS ${SOURCE_DIR} ${BUILD_DIR})
      string(FIND "${text}" "${folder}" at)
      if(NOT at EQUAL -1)
        string(SUBSTRING "${text}" ${at} 200 context)
        message(FATAL_ERROR "${binary} names the folder ${folder}:\n${context}")
      endif()
    endforeach()
  endforeach()
endfunction()

# expect_gegl_finds_operation(<module folder> <home>): the gegl command (GEGL_COMMAND; skipped
# when it is not installed) describes qv:tavix with its module found in <module folder>, or, when
# that is empty, from the per-user folder under <home> alone. GEGL_ENV holds further variables
# for gegl, separated by "|".
function(expect_gegl_finds_operation folder home)
  if(NOT GEGL_COMMAND)
    message(STATUS "gegl not found: the installed GEGL operation is not loaded")
    return()
  endif()
  string(REPLACE "|" ";" env "${GEGL_ENV}")
  list(APPEND env HOME=${home} GEGL_SWAP=RAM)
  if(folder)
    list(APPEND env GEGL_PATH=${folder}:${GEGL_SYSTEM_DIR})
  endif()
  run(gegl_info COMMAND env ${env} ${GEGL_COMMAND} --info qv:tavix)
  expect_in("${gegl_info_OUT}" "name                 qv:tavix\n" "title                QV Tavix\n"
            "\ntones ")
endfunction()
