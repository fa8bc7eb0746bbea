# The project's version is the effect's own: read from the engine's description of the effect,
# which every adapter shows and the plug-in packs into my_version, so there is one place to change
# it. Included before project(); sets TAVIX_VERSION to MAJOR.MINOR.FIX and reconfigures when the
# header changes.
set(tavix_identity_header ${CMAKE_CURRENT_LIST_DIR}/../engine/controls.h)
file(READ ${tavix_identity_header} tavix_identity)
foreach(part Major Minor Fix)
  if(NOT tavix_identity MATCHES "kVersion${part} = ([0-9]+);")
    message(FATAL_ERROR "No kVersion${part} in ${tavix_identity_header}")
  endif()
  set(tavix_version_${part} ${CMAKE_MATCH_1})
endforeach()
set(TAVIX_VERSION ${tavix_version_Major}.${tavix_version_Minor}.${tavix_version_Fix})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${tavix_identity_header})
unset(tavix_identity)
