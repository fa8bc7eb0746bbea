// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// The plain rows behind RowToner (engine/tone.h): one pixel at a time through MapColor, the
// reference that every faster row kernel must equal bit for bit, and the pass that divides,
// tones and multiplies associated colour.
#pragma once

#include <cstddef>

#include "engine/tone.h"
#include "tone_table.h"

namespace tavix {

// Where red, green, blue and alpha sit in a pixel, counted in samples; alpha -1 when there is none.
struct Channels {
  int count, red, green, blue, alpha;
};

constexpr Channels ChannelsOf(ChannelOrder order) {
  switch (order) {
    case ChannelOrder::Argb:
      return {4, 1, 2, 3, 0};
    case ChannelOrder::Rgba:
      return {4, 0, 1, 2, 3};
    case ChannelOrder::Rgb:
      break;
  }
  return {3, 0, 1, 2, -1};
}

// Tones `count` pixels of straight colour from `in` into `out`, one pixel at a time through
// MapColor. Each pixel reads as the pixel functions read one of its depth (8-bit and the host's
// 16 bits exactly as PixelFunc8 and PixelFunc16; 0..65535 by the 8-bit rule at that scale), and
// the alpha rule applies. `in` may equal `out`; partly overlapping runs are not allowed. The
// layout's alpha mode is not looked at, nor the table's source window.
void ToneRowPlain(const ToneTable& table, PixelLayout layout, const void* in, void* out,
                  std::size_t count);

// The plain row of a layout, as a straight row kernel.
RowToner::StraightRow* PlainRowOf(PixelLayout layout);

// The pass over associated colour of a layout with alpha: null for Rgb, which has none.
RowToner::AssociatedRow* AssociatedRowOf(PixelLayout layout);

}  // namespace tavix
