// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// The versions tavix reports: its own, the plug-in's (as the library packs it into my_version at
// global setup) and OpenImageIO's.
#pragma once

#include <cstdint>
#include <string>

namespace tavix::cli {

// tavix's own version: the project's, which is the effect's major.minor.fix.
std::string ToolVersion();

// The fields of a packed effect version.
struct EffectVersion {
  unsigned major, minor, fix, stage, build;
};

// The host's packing: build bits 0-8, stage 9-10, fix 11-14, minor 15-18, and the major version's
// low 3 bits at 19-21 with its high 4 bits at 26-29.
EffectVersion DecodeEffectVersion(std::uint32_t packed);

// "1.0.0 release build 1 (0x00080601)".
std::string EffectVersionText(std::uint32_t packed);

// The OpenImageIO library tavix runs with, "major.minor.patch".
std::string OpenImageIOVersion();

}  // namespace tavix::cli
