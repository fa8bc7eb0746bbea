# Copyright 2026 the QV Tavix contributors
# SPDX-License-Identifier: BSD-3-Clause
# Fails on any source, header, script or CMake file of the tree that does not open with the
# copyright line and the licence identifier (after a #! or <?xml line). Run with -DSOURCE_DIR=<top>.
cmake_minimum_required(VERSION 3.25)
file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR}
  ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp ${SOURCE_DIR}/*.inc ${SOURCE_DIR}/*.cmake
  ${SOURCE_DIR}/*CMakeLists.txt ${SOURCE_DIR}/*.sh ${SOURCE_DIR}/*.map ${SOURCE_DIR}/*.def
  ${SOURCE_DIR}/*.in)
list(APPEND files .ci/run)
list(FILTER files EXCLUDE REGEX "^(build|out)/|/corpus/|^cmake/debian/.*\\.in$")
set(missing "")
foreach(file IN LISTS files)
  if(NOT EXISTS ${SOURCE_DIR}/${file})
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${file} head LIMIT_COUNT 3)
  string(JOIN "\n" head ${head})
  if(NOT head MATCHES "Copyright 2026 the QV Tavix contributors" OR
     NOT head MATCHES "SPDX-License-Identifier: BSD-3-Clause")
    string(APPEND missing "\n  ${file}")
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "files without the copyright line and SPDX-License-Identifier:${missing}")
endif()
list(LENGTH files count)
message(STATUS "${count} files carry the licence lines")
