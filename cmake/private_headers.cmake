# Copyright 2026 the QV Tavix contributors
# SPDX-License-Identifier: BSD-3-Clause
# Every source includes by path from the top of the tree, so the include path cannot hide a
# folder's own headers; each folder names them instead, and the test private_headers_stay_private
# (tests/check_private_headers.cmake) fails on an include of one from anywhere else.
#
# tavix_private_headers(<header>... [TESTS <header>...]): headers of the calling folder that only
# its own sources include. Those after TESTS its tests under tests/ may include as well, through a
# test-only target that the folder declares beside.
function(tavix_private_headers)
  cmake_parse_arguments(PRIVATE "" "" "TESTS" ${ARGN})
  file(RELATIVE_PATH dir ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  foreach(header IN LISTS PRIVATE_UNPARSED_ARGUMENTS)
    set_property(GLOBAL APPEND PROPERTY TAVIX_PRIVATE_HEADERS ${dir}/${header})
  endforeach()
  foreach(header IN LISTS PRIVATE_TESTS)
    set_property(GLOBAL APPEND PROPERTY TAVIX_TEST_ONLY_HEADERS ${dir}/${header})
  endforeach()
endfunction()
