// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
#include "openfx/host_sim/scenes.h"

#include <cstring>

#include "engine/controls.h"

namespace tavix::openfx::host_sim {
namespace {

namespace ctl = tavix::controls;

// Advances the caller's state modulo 2^32 and returns its upper 24 bits; the low bits of such a
// generator repeat after short periods, the lowest merely alternating.
std::uint32_t Next(std::uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return state >> 8;
}

struct LookColour {
  ctl::Stop stop;
  double r, g, b;
};
// Doubles off the byte grid on purpose: the effect rounds them to bytes.
constexpr LookColour kLookColours[] = {
    {ctl::Stop::Highlights, 0.5, 1.0, 0.2},  {ctl::Stop::Brights, 0.9, 0.7, 0.25},
    {ctl::Stop::Midtones, 0.3, 0.45, 0.6},   {ctl::Stop::Darktones, 0.2, 0.1, 0.3},
    {ctl::Stop::Shadows, 0.02, 0.05, 0.004},
};
// Both choices are zero-based, as the parameter holds them; LookValues adds 1 to reach the
// engine's enums.
constexpr int kLookTones = 3;          // Pentone
constexpr int kLookInterpolation = 2;  // Lab
constexpr double kLookBlend = 25.0;

}  // namespace

// The seed is a by-value copy, so equal seeds, bounds and formats give equal samples. Each channel
// takes one draw, row by row from y1.
void FillSamples(Frame& frame, std::uint32_t seed) {
  const int channels = frame.components == kOfxImageComponentRGB ? 3 : 4;
  for (int y = frame.bounds.y1; y < frame.bounds.y2; ++y) {
    for (int x = frame.bounds.x1; x < frame.bounds.x2; ++x) {
      unsigned char* p = frame.At(x, y);
      for (int c = 0; c < channels; ++c) {
        const std::uint32_t r = Next(seed);
        if (frame.depth == kOfxBitDepthByte) {
          p[c] = static_cast<unsigned char>(r);
        } else if (frame.depth == kOfxBitDepthShort) {
          const auto v = static_cast<std::uint16_t>(r);
          std::memcpy(p + 2 * c, &v, 2);
        } else {
          // The remainder 0..6000 becomes 0..1.5, then shifts to -0.25..1.25, so values below 0
          // and above 1 occur.
          float v = static_cast<float>((r % 6001) / 4000.0 - 0.25);
          if (c == 3 && r % 10 == 0) v = 0.0f;
          std::memcpy(p + 4 * c, &v, 4);
        }
      }
    }
  }
}

void SetLook(Effect& instance) {
  // The instance must already have these parameters, as each result of Find is dereferenced
  // directly.
  instance.params.Find(ctl::ControlOf("tones").name.keyword)->value = {kLookTones};
  instance.params.Find(ctl::ControlOf("interpolation").name.keyword)->value = {kLookInterpolation};
  instance.params.Find(ctl::ControlOf("blend").name.keyword)->value = {kLookBlend};
  for (const LookColour& c : kLookColours) {
    instance.params.Find(ctl::ColourControlOf(c.stop).name.keyword)->value = {c.r, c.g, c.b};
  }
}

ToneValues LookValues() {
  ToneValues values = ctl::DefaultValues();
  values.tones = static_cast<ToneMode>(kLookTones + 1);  // choices count from 1
  values.interpolation = static_cast<InterpolationMode>(kLookInterpolation + 1);
  values.blend_percent = kLookBlend;
  // Adding 0.5 before truncation rounds to nearest for inputs from 0 to 1: 0.25 gives 63.75, then
  // 64.25, hence 64.
  const auto byte = [](double v) {
    return static_cast<std::uint8_t>(static_cast<int>(v * 255.0 + 0.5));
  };
  for (const LookColour& c : kLookColours) {
    ctl::ColourOf(values, c.stop) = PackColor(byte(c.r), byte(c.g), byte(c.b));
  }
  return values;
}

// Only the stored bytes count, not bounds or format; an empty storage returns the starting value.
std::uint64_t Hash(const Frame& frame) {
  std::uint64_t h = 1469598103934665603ull;
  for (const unsigned char b : frame.storage) {
    h ^= b;
    h *= 1099511628211ull;
  }
  return h;
}

}  // namespace tavix::openfx::host_sim
