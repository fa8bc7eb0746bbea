// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// The commands of the tool. Each returns the process exit status or throws Failure; those that
// tone take what tones their frames (toner.h).
#pragma once

#include "tavix/options.h"
#include "tavix/toner.h"

namespace tavix::cli {

int RunRender(const Options& options, Toner& toner);
int RunRamp(const Options& options, Toner& toner);
int RunLut(const Options& options, Toner& toner);
// The effect's name, version and controls, from its table of controls.
int RunInfo(const Options& options);
int RunDemo(const Options& options, Toner& toner);
// tavix's version, the engine's and OpenImageIO's, one line each.
int RunVersion(const Options& options);
// The command the options name, help included.
int RunCommand(const Options& options, Toner& toner);

// The threads the options ask for: --threads, else one per processor.
unsigned ThreadCount(const Options& options);

}  // namespace tavix::cli
