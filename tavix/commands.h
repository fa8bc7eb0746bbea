// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// The commands of the tool other than help. Each returns the process exit status or throws Failure.
#pragma once

#include "tavix/options.h"

namespace tavix::cli {

int RunRender(const Options& options);
int RunRamp(const Options& options);
int RunLut(const Options& options);
int RunInfo(const Options& options);
int RunDemo(const Options& options);
// tavix's version, the plug-in's (read from the library) and OpenImageIO's, one line each.
int RunVersion(const Options& options);

}  // namespace tavix::cli
