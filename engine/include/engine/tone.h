// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// Toning pixels where the caller owns the loop over the image: a layout that describes the
// pixels, a table prepared once per frame from the control values, and a RowToner that takes the
// kernel for that table and layout once and then tones any number of rows, from any number of
// threads at once.
#pragma once

#include <cstddef>
#include <memory>

#include "engine/controls.h"

namespace tavix {

// How one channel is stored.
enum class SampleDepth {
  U8,       // 0..255
  U16Host,  // 0..32768, the After Effects host's 16 bits
  U16Full,  // 0..65535, as OpenFX hosts and image files hold 16 bits
  F32,      // nominal 0..1, never clamped
};

// The order of the channels in memory. Rgb has no alpha: it reads as opaque, and only colour is
// written.
enum class ChannelOrder { Argb, Rgba, Rgb };

// Straight: colour as it is. Associated: colour stored multiplied by alpha; each pixel is divided
// by its alpha, toned and multiplied again in one pass, by one rule per depth (integer depths:
// exact integer rounding, halves up; floats: in float). A pixel whose alpha is not above zero
// comes out transparent black either way.
enum class AlphaMode { Straight, Associated };

struct PixelLayout {
  SampleDepth depth;
  ChannelOrder order;
  AlphaMode alpha = AlphaMode::Straight;
};

std::size_t BytesPerPixel(PixelLayout layout);

// A frame's prepared table: the ramps and everything the kernels need, read-only once built, so
// that any number of threads may tone through it at once. Its contents are the engine's own.
struct ToneTable;
struct ToneTableDeleter {
  void operator()(ToneTable* table) const noexcept;
};
using ToneTablePtr = std::unique_ptr<ToneTable, ToneTableDeleter>;

// The table for the values. Any values will do; null only if memory runs out.
ToneTablePtr BuildToneTable(const ToneValues& values) noexcept;

// Fastest: the quickest kernel this processor has for the table and layout. Reference: the plain
// per-pixel path that every faster one equals bit for bit.
enum class Kernel { Fastest, Reference };

// The kernel for one table and one layout, chosen when constructed (with the vector unit then
// active) and reused for every row and band. The table must outlive it. Each pixel reads as the
// per-pixel functions read one of its depth, and the alpha rule applies. The table's source
// window is not used.
class RowToner {
 public:
  RowToner(const ToneTable& table, PixelLayout layout, Kernel kernel = Kernel::Fastest);

  // `count` pixels from `in` to `out`; `in` may equal `out`, a partial overlap is not allowed.
  void ToneRow(const void* in, void* out, std::size_t count) const;
  // `height` rows of `width` pixels, each image stepped by its own signed row stride in bytes
  // (negative for rows that run upwards in memory).
  void ToneRows(const void* in, std::ptrdiff_t in_row_bytes, void* out,
                std::ptrdiff_t out_row_bytes, std::size_t width, std::size_t height) const;

  // A kernel over straight colour, and the pass that wraps one for associated colour.
  using StraightRow = void(const ToneTable& table, const void* in, void* out, std::size_t count);
  using AssociatedRow = void(StraightRow* straight, const ToneTable& table, const void* in,
                             void* out, std::size_t count);

 private:
  const ToneTable* table_;
  StraightRow* straight_;
  AssociatedRow* associated_;  // null for straight colour
};

}  // namespace tavix
