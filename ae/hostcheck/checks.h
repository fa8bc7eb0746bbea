// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// tavix_hostcheck loads the effect plug-in the way the host does and writes a report of what it
// found and rendered, one line per item, so that two builds of the plug-in (the Linux library
// and the Windows .aex, run under Windows or Wine) can be compared line by line.
//
//   tavix_hostcheck <plug-in library> [<report file>]
//
// It checks that both entry points are exported; reads the PiPL back from the loaded library
// (plugin_file.h) and compares it byte for byte with the encoder's table; registers, runs
// GlobalSetup and ParamsSetup, and checks the PiPL's flag words against GlobalSetup's and that
// those flags let the host hand the effect worlds of every depth (16-bit ones only go to an
// effect that declares deep colour, float ones to one that declares float colour and smart
// render; the others render at a lower depth, which fails the check). It then renders the host
// simulation's pattern images (zero and partial alpha, out-of-range 16-bit values, out-of-range,
// infinite and NaN float values, padded rows) with several parameter sets through the legacy and
// the smart render path at 8-bit, 16-bit and float, and writes an FNV-1a 64 checksum of each
// output's pixels. Nothing in the report depends on the platform, so equal builds give equal
// reports.
//
//   tavix_hostcheck --load-unload <cycles> <plug-in library> [<report file>]
//
// loads and unloads the library <cycles> times instead, with a render in between each time, and
// checks that it was really unloaded each time, that nothing failed and (from 200 cycles) that
// the process's resident memory did not grow from the end of a warm-up (a tenth of the cycles)
// to the end (memory_probe.h). The report gives the figures; they differ between platforms.
//
// Exit status: 0 when every check passed, 1 when one failed (the report says which), 2 when the
// plug-in could not be loaded or the arguments are wrong.
#pragma once

#include <string>

#include "ae/hostcheck/report.h"

namespace tavix::ae::hostcheck {

// Loads the plug-in at `plugin_path`, checks its exports, PiPL and setup and renders every input
// with every parameter set: 0 when every check passed, 1 when one failed, 2 when the plug-in
// could not be loaded.
int Run(const std::string& plugin_path, Report& report);

// Loads, renders through and unloads the plug-in `cycles` times: 0 when every check passed,
// else 1.
int RunLoadUnload(const std::string& plugin_path, int cycles, Report& report);

}  // namespace tavix::ae::hostcheck
