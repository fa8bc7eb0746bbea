# Copyright 2026 the QV Tavix contributors
# SPDX-License-Identifier: BSD-3-Clause
# Cross-compiles for 64-bit Windows with MinGW-w64 (Debian's g++-mingw-w64-x86-64 and
# binutils-mingw-w64-x86-64), e.g. `cmake --preset windows`.
#
# The POSIX thread model of the compiler is chosen because the host simulation runs pixel
# iteration on std::thread, which GCC's win32 thread model lacks before GCC 13. Everything is linked
# statically (libgcc, libstdc++, winpthread), so the .aex and the programs import only DLLs that
# ship with Windows; THIRD-PARTY-NOTICES.md lists what of those run-times the plug-ins hold.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TAVIX_MINGW_TRIPLE x86_64-w64-mingw32)

find_program(CMAKE_CXX_COMPILER NAMES ${TAVIX_MINGW_TRIPLE}-g++-posix ${TAVIX_MINGW_TRIPLE}-g++
             REQUIRED)
find_program(CMAKE_C_COMPILER NAMES ${TAVIX_MINGW_TRIPLE}-gcc-posix ${TAVIX_MINGW_TRIPLE}-gcc)
find_program(CMAKE_RC_COMPILER NAMES ${TAVIX_MINGW_TRIPLE}-windres REQUIRED)
find_program(CMAKE_OBJCOPY NAMES ${TAVIX_MINGW_TRIPLE}-objcopy REQUIRED)
find_program(CMAKE_OBJDUMP NAMES ${TAVIX_MINGW_TRIPLE}-objdump)
find_program(CMAKE_AR NAMES ${TAVIX_MINGW_TRIPLE}-ar REQUIRED)
find_program(CMAKE_RANLIB NAMES ${TAVIX_MINGW_TRIPLE}-ranlib REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${TAVIX_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
