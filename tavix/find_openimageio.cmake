# Copyright 2026 the QV Tavix contributors
# SPDX-License-Identifier: BSD-3-Clause
# Finds OpenImageIO's CMake package and drops the include folders its imported target names but
# this machine lacks (Debian's names OpenCV's headers, which only OpenImageIO's own OpenCV
# support needs). Sets OpenImageIO_FOUND.
find_package(OpenImageIO CONFIG QUIET)
if(TARGET OpenImageIO::OpenImageIO)
  foreach(property INTERFACE_INCLUDE_DIRECTORIES INTERFACE_SYSTEM_INCLUDE_DIRECTORIES)
    get_target_property(folders OpenImageIO::OpenImageIO ${property})
    if(folders)
      set(existing "")
      foreach(folder IN LISTS folders)
        if(EXISTS "${folder}")
          list(APPEND existing "${folder}")
        endif()
      endforeach()
      set_target_properties(OpenImageIO::OpenImageIO PROPERTIES ${property} "${existing}")
    endif()
  endforeach()
endif()
