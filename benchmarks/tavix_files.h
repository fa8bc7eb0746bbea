// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// tavix render on 4K files, stage by stage, beside OpenImageIO reading and writing the same files.
#pragma once

namespace tavix::bench {

// Makes a 3840x2160 8-bit RGBA PNG and a float RGBA OpenEXR file in a temporary folder, then
// prints, for each, the medians of `runs` runs of tavix's read, render and write and of a plain
// OpenImageIO read and write of the same file with the same write settings, toned by the engine
// as tavix tones on `threads` threads.
void PrintTavixFileFigures(int threads, int runs);

}  // namespace tavix::bench
