// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// Toning runs of pixels where the caller owns the loop over the image (the frei0r module, the
// OpenFX plug-in, LUT grids), in the layouts those callers hand over. A host that calls once per
// pixel uses the pixel functions instead (pixel_functions.h); both write the same bits for the
// same colour.
#pragma once

#include <cstddef>

#include "engine/tone_table.h"

namespace tavix {

// How one channel is stored.
enum class SampleType {
  U8,       // 0..255
  U16Host,  // 0..32768, the After Effects host's 16 bits
  U16Full,  // 0..65535, as OpenFX hosts and image files hold 16 bits
  F32,      // nominal 0..1, never clamped
};

// The order of the channels in memory. Rgb has no alpha: it reads as opaque, and only colour is
// written.
enum class ChannelLayout { Argb, Rgba, Rgb };

struct PixelFormat {
  SampleType type;
  ChannelLayout layout;
};

std::size_t BytesPerPixel(PixelFormat format);

// Tones `count` pixels from `in` into `out`, one pixel at a time through MapColor: the reference
// that every faster path must equal bit for bit. Each pixel reads as the pixel functions read one
// of its depth (8-bit and the host's 16 bits exactly as PixelFunc8 and PixelFunc16; 0..65535 by
// the 8-bit rule at that scale), and the alpha rule applies. `in` may equal `out`; partly
// overlapping runs are not allowed. The table's source window is not used.
void ToneRowPlain(const ToneTable& table, PixelFormat format, const void* in, void* out,
                  std::size_t count);

// The same bits as ToneRowPlain, as fast as this processor allows.
void ToneRow(const ToneTable& table, PixelFormat format, const void* in, void* out,
             std::size_t count);

// ToneRow over `height` rows of `width` pixels, each image stepped by its own row stride in bytes
// (negative for rows that run upwards in memory).
void ToneRows(const ToneTable& table, PixelFormat format, const void* in,
              std::ptrdiff_t in_row_bytes, void* out, std::ptrdiff_t out_row_bytes,
              std::size_t width, std::size_t height);

}  // namespace tavix
