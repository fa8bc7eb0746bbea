# Copyright 2026 the QV Tavix contributors
# SPDX-License-Identifier: BSD-3-Clause
#
# Prints the project's version (cmake/version.cmake, read from the effect's identity) on standard
# output, for scripts: `cmake -P cmake/print_version.cmake`.
include(${CMAKE_CURRENT_LIST_DIR}/version.cmake)
execute_process(COMMAND ${CMAKE_COMMAND} -E echo ${TAVIX_VERSION})
