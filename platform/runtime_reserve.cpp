// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// Windows build only (cmake/faces.cmake). The .aex carries its own copy of the C++ run-time,
// linked in statically so that it needs no MinGW DLLs. At load time that run-time sets aside a
// block of about 70 KiB for throwing exceptions once memory is exhausted, and never gives it back:
// each time the host unloaded and loaded the library again, one block was lost. It is given back
// here, when the library is unloaded (static objects are destroyed then). After that nothing of
// the library runs any more, so nothing can miss the block.
#include <cstddef>  // defines __GLIBCXX__ when the run-time is libstdc++

#if defined(__GLIBCXX__)

namespace __gnu_cxx {
// libstdc++'s clean-up of its exception reserve, made for leak checkers; not in its headers.
void __freeres() noexcept;
}  // namespace __gnu_cxx

namespace {

struct ExceptionReserveRelease {
  ~ExceptionReserveRelease() { __gnu_cxx::__freeres(); }
};
const ExceptionReserveRelease release_on_unload;

}  // namespace

#endif
