// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// LeakSanitizer's suppressions for the GEGL tests (asan preset), built into the test programs:
// GEGL, babl and GLib keep their type system, operation classes and caches until the process
// ends, by design, and the OpenMP run-time that GEGL's common operations load keeps its own.
// Ignored by builds without the sanitizer.
#include <dlfcn.h>

extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libgegl-0.4\n"
         "leak:libbabl-0.1\n"
         "leak:libglib-2.0\n"
         "leak:libgobject-2.0\n"
         "leak:libgmodule-2.0\n"
         "leak:libgio-2.0\n"
         "leak:gegl-core.so\n"
         "leak:gegl-common.so\n"
         "leak:libgomp.so\n";
}

namespace {
// GEGL unloads its common operations, and the OpenMP run-time with them, before the leak check
// runs; the report could then no longer name the library. Loaded here for good, it stays named.
[[maybe_unused]] const bool kOpenMpStaysLoaded =
    dlopen("libgomp.so.1", RTLD_NOW | RTLD_NODELETE) != nullptr;
}  // namespace
