// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// The versions tavix reports: its own and OpenImageIO's (the engine's is tone_frame.h's).
#pragma once

#include <string>

namespace tavix::cli {

// tavix's own version: the project's, which is the effect's major.minor.fix.
std::string ToolVersion();

// The OpenImageIO library tavix runs with, "major.minor.patch".
std::string OpenImageIOVersion();

}  // namespace tavix::cli
