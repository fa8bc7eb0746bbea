// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// The plug-in as the operating system's loader sees it: its two exports, and its PiPL as the host
// application finds it (on Windows the "PiPL" resource 16000, language 1033, through the
// resource API; elsewhere the library's ".pipl" section).
#pragma once

#include <optional>
#include <string>

#include "ae/hostcheck/checksum.h"

namespace tavix::ae::hostcheck {

// Loads the library a second time, independently of the simulation, to look up the two exports
// and the PiPL as the host application does.
struct LoadedPlugin {
  bool loaded = false;
  bool effect_main = false;
  bool plugin_data_entry = false;
  std::optional<Bytes> pipl;  // empty when it cannot be found
  std::string problem;
};

// Loads the library at `path` a second time, independently of the host simulation.
LoadedPlugin LoadPlugin(const std::string& path);

}  // namespace tavix::ae::hostcheck
