// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
#include "ae/hostcheck/memory_probe.h"

#ifdef _WIN32
#include <windows.h>
// After windows.h. Version 2 takes the memory counters from kernel32, which every Windows has.
#define PSAPI_VERSION 2
#include <psapi.h>
#else
#include <dlfcn.h>
#include <unistd.h>

#include <fstream>
#endif

namespace tavix::ae::hostcheck {

std::uint64_t ResidentKiB() {
#ifdef _WIN32
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
  return counters.WorkingSetSize / 1024;
#else
  std::ifstream statm("/proc/self/statm");
  std::uint64_t size = 0, resident = 0;
  if (!(statm >> size >> resident)) return 0;
  return resident * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE)) / 1024;
#endif
}

bool StillLoaded(const std::string& path) {
#ifdef _WIN32
  HMODULE module = nullptr;
  // The module is looked up by name; the flag keeps its reference count as it is.
  return GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, path.c_str(), &module) !=
         0;
#else
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  dlclose(handle);
  return true;
#endif
}

}  // namespace tavix::ae::hostcheck
