// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// Run-time loading: LoadLibraryW/GetProcAddress on Windows, dlopen/dlsym elsewhere.
#include "platform/plugin_library.h"

#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace tavix::platform {

#ifdef _WIN32

namespace {

// Converts in two calls: the first, without a buffer, only measures, and the second fills. The
// length is passed explicitly, so no terminator is counted; the wstring supplies its own. Empty
// input returns early because the system call rejects a length of 0.
std::wstring Widen(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  return wide;
}

}  // namespace

PluginLibrary::PluginLibrary(const std::string& path) {
  HMODULE module = LoadLibraryW(Widen(path).c_str());
  if (module == nullptr) {
    throw std::runtime_error("cannot load " + path + ": error " +
                             std::to_string(static_cast<unsigned long>(GetLastError())));
  }
  handle_ = reinterpret_cast<void*>(module);
}

// Pointers obtained from Find must not be called once this has run.
PluginLibrary::~PluginLibrary() {
  if (handle_ != nullptr) FreeLibrary(reinterpret_cast<HMODULE>(handle_));
}

PluginLibrary::AnyFunction PluginLibrary::FindAny(const char* name) const {
  // FARPROC goes through the generic function pointer type, which converts to any other.
  return reinterpret_cast<AnyFunction>(
      reinterpret_cast<void (*)()>(GetProcAddress(reinterpret_cast<HMODULE>(handle_), name)));
}

#else

PluginLibrary::PluginLibrary(const std::string& path) {
  // RTLD_NOW resolves the library's undefined functions here, so a missing one fails the load
  // instead of a later call. RTLD_LOCAL keeps its symbols from satisfying libraries loaded
  // afterwards.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    // dlerror clears the message as it returns it, so it is asked once and kept.
    const char* why = dlerror();
    throw std::runtime_error("cannot load " + path + ": " + (why != nullptr ? why : "unknown"));
  }
}

PluginLibrary::~PluginLibrary() {
  if (handle_ != nullptr) dlclose(handle_);
}

PluginLibrary::AnyFunction PluginLibrary::FindAny(const char* name) const {
  return reinterpret_cast<AnyFunction>(dlsym(handle_, name));
}

#endif

}  // namespace tavix::platform
