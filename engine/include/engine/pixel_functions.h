// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// The per-pixel callbacks handed to the host's iterate suites, one per pixel depth. Each reads one
// input pixel (from the iterator, or through the table's source window), tones it through the
// table (engine/tone.h), applies the alpha rule and writes the output pixel.
//
// The pixel records are laid out exactly as the host's (alpha, red, green, blue), so the host
// adapter can pass the host's pixels straight through.
#pragma once

#include <cstdint>

#include "engine/tone.h"

namespace tavix {

struct Pixel8 {
  std::uint8_t alpha, red, green, blue;  // full scale 255
};
struct Pixel16 {
  std::uint16_t alpha, red, green, blue;  // full scale 32768
};
struct PixelFloat {
  float alpha, red, green, blue;  // nominal full scale 1.0, never clamped
};
static_assert(sizeof(Pixel8) == 4 && sizeof(Pixel16) == 8 && sizeof(PixelFloat) == 16);

// A non-owning view of the input image for the source window. `data` may be null.
struct SourceImage {
  const void* data;
  std::int32_t row_bytes;  // signed: rows may run upwards in memory
  std::int32_t width;
  std::int32_t height;
};

// Points the table's source window at `source` (smart render): the pixel functions then ignore
// the iterator's input pixel and read, for output pixel (x, y), the source pixel at
// (x - offset_x, y - offset_y) when that lies within [0, width) x [0, height), and transparent
// black otherwise (also where `source.data` is null, or the window is empty). Set before the
// iteration over the table starts.
void SetSourceWindow(ToneTable& table, SourceImage source, std::int32_t offset_x,
                     std::int32_t offset_y, std::int32_t width, std::int32_t height);

// refcon is the ToneTable (read-only). x and y are the output pixel's position. Always return 0;
// a null refcon leaves `out` untouched.
std::int32_t PixelFunc8(void* refcon, std::int32_t x, std::int32_t y, Pixel8* in, Pixel8* out);
std::int32_t PixelFunc16(void* refcon, std::int32_t x, std::int32_t y, Pixel16* in, Pixel16* out);
std::int32_t PixelFuncFloat(void* refcon, std::int32_t x, std::int32_t y, PixelFloat* in,
                            PixelFloat* out);

using PixelFunc8Type = std::int32_t(void*, std::int32_t, std::int32_t, Pixel8*, Pixel8*);
using PixelFunc16Type = std::int32_t(void*, std::int32_t, std::int32_t, Pixel16*, Pixel16*);
using PixelFuncFloatType = std::int32_t(void*, std::int32_t, std::int32_t, PixelFloat*,
                                        PixelFloat*);

// The fast siblings of the three functions above. For each depth there are kFastPixelFuncCount
// of them, each made for the tables it is chosen for (Blend 0 or not, a source window or not, an
// empty window) and using one of the processor's vector units, and each writes exactly the bits
// that the plain function of its depth writes. ChooseFastPixelFunc picks one for a table, once
// per render; the index is the same for the three depths. They are templates over the index, not
// values in a table, so that a host can wrap each one in a callback of its own exact type.
inline constexpr int kFastPixelFuncCount = 9;
template <int kIndex>
std::int32_t FastPixelFunc8(void* refcon, std::int32_t x, std::int32_t y, Pixel8* in, Pixel8* out);
template <int kIndex>
std::int32_t FastPixelFunc16(void* refcon, std::int32_t x, std::int32_t y, Pixel16* in,
                             Pixel16* out);
template <int kIndex>
std::int32_t FastPixelFuncFloat(void* refcon, std::int32_t x, std::int32_t y, PixelFloat* in,
                                PixelFloat* out);

// The index of the fast function for `table`, in 0 .. kFastPixelFuncCount - 1. The table must
// stay as it is until the iteration over it ends.
int ChooseFastPixelFunc(const ToneTable& table);

// The chosen fast function itself, for callers that use the engine's pixel types.
PixelFunc8Type* ChoosePixelFunc8(const ToneTable& table);
PixelFunc16Type* ChoosePixelFunc16(const ToneTable& table);
PixelFuncFloatType* ChoosePixelFuncFloat(const ToneTable& table);

}  // namespace tavix
