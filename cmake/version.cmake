# Copyright 2026 the QV Tavix contributors
# SPDX-License-Identifier: BSD-3-Clause
# The project's version and the names the Windows files and installer carry are the effect's own:
# read from the engine's description of the effect, which every adapter shows and the plug-in
# packs into my_version, so there is one place to change them. Included before project(); sets
#   TAVIX_VERSION        MAJOR.MINOR.FIX
#   TAVIX_VERSION_MAJOR, TAVIX_VERSION_MINOR, TAVIX_VERSION_FIX
#   TAVIX_PRODUCT_NAME   the effect's name ("QV Tavix")
#   TAVIX_MAKER          who makes it
#   TAVIX_SUMMARY        one line on what it does
#   TAVIX_COPYRIGHT      the copyright line of the Windows files and installer
# and reconfigures when the header changes.
set(tavix_identity_header ${CMAKE_CURRENT_LIST_DIR}/../engine/include/engine/controls.h)
file(READ ${tavix_identity_header} tavix_identity)
foreach(part Major Minor Fix)
  if(NOT tavix_identity MATCHES "kVersion${part} = ([0-9]+);")
    message(FATAL_ERROR "No kVersion${part} in ${tavix_identity_header}")
  endif()
  string(TOUPPER ${part} upper)
  set(TAVIX_VERSION_${upper} ${CMAKE_MATCH_1})
endforeach()
set(TAVIX_VERSION ${TAVIX_VERSION_MAJOR}.${TAVIX_VERSION_MINOR}.${TAVIX_VERSION_FIX})
# String constants, on one line or continued on the next: `kX[] =\n    "text";`.
foreach(pair PRODUCT_NAME:kEffectName MAKER:kEffectMaker SUMMARY:kEffectSummary)
  string(REPLACE ":" ";" pair ${pair})
  list(GET pair 0 variable)
  list(GET pair 1 constant)
  if(NOT tavix_identity MATCHES "${constant}\\[\\] =[ \n]*\"([^\"]*)\";")
    message(FATAL_ERROR "No ${constant} in ${tavix_identity_header}")
  endif()
  set(TAVIX_${variable} "${CMAKE_MATCH_1}")
endforeach()
set(TAVIX_COPYRIGHT "Copyright (C) 2026 ${TAVIX_MAKER}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${tavix_identity_header})
unset(tavix_identity)
