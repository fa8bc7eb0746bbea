// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// The host's three pixel depths and the facts about each that the simulation, the tools and the
// tests share: channel size, full-scale value and name. Channels are stored alpha, red, green,
// blue; 16-bit channels are full at 32768, not 65535.
#pragma once

namespace tavix::ae::host_sim {

enum class Depth { U8, U16, Float };

// Bytes per channel: 1, 2 or 4.
constexpr int ChannelSize(Depth depth) {
  return depth == Depth::U8 ? 1 : depth == Depth::U16 ? 2 : 4;
}

// Bytes per pixel: four channels.
constexpr int PixelSize(Depth depth) {
  return 4 * ChannelSize(depth);
}

// The stored value of a full channel: 255, 32768, or 1.0 (floats are not clamped to it).
constexpr double FullScale(Depth depth) {
  return depth == Depth::U8 ? 255.0 : depth == Depth::U16 ? 32768.0 : 1.0;
}

// "8-bit", "16-bit" or "float".
constexpr const char* DepthName(Depth depth) {
  return depth == Depth::U8 ? "8-bit" : depth == Depth::U16 ? "16-bit" : "float";
}

}  // namespace tavix::ae::host_sim
