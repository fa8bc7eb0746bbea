# Copyright 2026 the QV Tavix contributors
# SPDX-License-Identifier: BSD-3-Clause
# Fails on any #include of a folder's private header from outside that folder (test-only headers:
# from outside the folder and tests/). Run with -DSOURCE_DIR=<top> -DPRIVATE=<list>
# -DTEST_ONLY=<list>, paths from the top (cmake/private_headers.cmake).
cmake_minimum_required(VERSION 3.25)
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}
  ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp ${SOURCE_DIR}/*.inc)
list(FILTER sources EXCLUDE REGEX "^(build|out)/")
set(found "")
foreach(source IN LISTS sources)
  file(STRINGS ${SOURCE_DIR}/${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]+\"")
  get_filename_component(from_dir ${source} DIRECTORY)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" header "${line}")
    get_filename_component(header_dir ${header} DIRECTORY)
    if(from_dir STREQUAL header_dir)
      continue()
    endif()
    if(header IN_LIST TEST_ONLY)
      if(NOT source MATCHES "^tests/")
        string(APPEND found "\n  ${source} includes ${header}, for ${header_dir}/ and its tests only")
      endif()
    elseif(header IN_LIST PRIVATE)
      string(APPEND found "\n  ${source} includes ${header}, private to ${header_dir}/")
    endif()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "private headers included from other folders:${found}")
endif()
list(LENGTH sources count)
message(STATUS "${count} sources checked: no private header included from another folder")
