// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// Loads the plug-in library at run time and looks up its exported functions by name.
#pragma once

#include <string>

namespace tavix::platform {

class PluginLibrary {
 public:
  // Throws std::runtime_error with the system's message when the library cannot be loaded.
  explicit PluginLibrary(const std::string& path);
  ~PluginLibrary();
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  // The exported function `name` as a pointer of type Fn, or null when it is not exported.
  template <typename Fn>
  Fn Find(const char* name) const {
    return reinterpret_cast<Fn>(FindAny(name));
  }

  // The system's handle of the loaded library (HMODULE on Windows, the dlopen handle elsewhere).
  void* native_handle() const { return handle_; }

 private:
  using AnyFunction = void (*)();
  AnyFunction FindAny(const char* name) const;
  void* handle_ = nullptr;
};

}  // namespace tavix::platform
