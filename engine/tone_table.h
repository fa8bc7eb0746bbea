// The per-render record that the pixel functions read: the Tones choice, the Solid colour, the
// blend factor, an optional source window and three ramps sampled at 1025 luminance values.
// Written once by BuildToneTable (and, for the window, by the smart-render driver) before any
// pixel is mapped; read-only afterwards, so any number of threads may map through it at once.
#pragma once

#include <cstdint>

#include "colour_types.h"

namespace tavix {

inline constexpr int kRampSamples = 1025;  // luminance i / 1024 for i = 0..1024, both ends

// A non-owning view of the input image for the source window. `data` may be null.
struct SourceImage {
  const void* data;
  std::int32_t row_bytes;  // signed: rows may run upwards in memory
  std::int32_t width;
  std::int32_t height;
};

// Zero-filled before use (value-initialise it: `ToneTable table{};`).
struct ToneTable {
  ToneMode mode;
  double solid_r, solid_g, solid_b;  // Midtones / 255, used only in Solid mode
  double blend;                      // Blend w. Original / 100
  std::int32_t use_source_window;    // 0: input from the iterator; 1: fetched through the window
  SourceImage source_world;
  std::int32_t window_offset_x, window_offset_y;  // subtracted from output coordinates
  std::int32_t window_width, window_height;       // valid input area; 0 makes it empty
  double ramp_r[kRampSamples];
  double ramp_g[kRampSamples];
  double ramp_b[kRampSamples];
};

// The effect's parameter values that the table is built from (parameter index in brackets).
struct ToneValues {
  ToneMode tones;                   // [1]
  PackedColor highlights;           // [2]
  PackedColor brights;              // [3]
  PackedColor midtones;             // [4]
  PackedColor darktones;            // [5]
  PackedColor shadows;              // [6]
  InterpolationMode interpolation;  // [8]
  double blend_percent;             // [9] 0..100
};

// Fills a zero-filled table from the values. Always returns 0.
std::int32_t BuildToneTable(const ToneValues& values, ToneTable& table);

// Tones one colour given on the encoded 0..1 scale; alpha passes through. Nothing is clamped
// except the luminance used for the lookup; a luminance that is not a number looks up as 0.
Rgba MapColor(const ToneTable& table, double r, double g, double b, double a);

}  // namespace tavix
