// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// The per-pixel callbacks. One body, instantiated for each depth with the depth's reading and
// writing rule (pixel_io.h).
#include "engine/pixel_functions.h"

#include "pixel_io.h"
#include "tone_table.h"

namespace tavix {
namespace {

// Tones one pixel per call: the input comes from `in` or through the table's source window, its
// channels are read as doubles, toned, and written back at the same depth. The three exported
// callbacks share this body and differ only in the encoding they pass. SetSourceWindow changes the
// table that these calls read, so it has to run before the pixels that should use the window.
template <typename Depth>
std::int32_t TonePixel(void* refcon, std::int32_t x, std::int32_t y,
                       const typename Depth::Pixel* in, typename Depth::Pixel* out) {
  // With no table `out` is left unwritten, and the result is 0 just as for a toned pixel.
  if (refcon == nullptr) return 0;
  const ToneTable& table = *static_cast<const ToneTable*>(refcon);
  // The pixel is held by value, so writing `out` cannot disturb channels still to be read when
  // both point to the same pixel.
  const typename Depth::Pixel p = detail::FetchInput(table, x, y, in);
  const Rgba c = detail::TonedColour(table, Depth::Read(p.red), Depth::Read(p.green),
                                     Depth::Read(p.blue), Depth::Read(p.alpha));
  out->alpha = Depth::Write(c.a);
  out->red = Depth::Write(c.r);
  out->green = Depth::Write(c.g);
  out->blue = Depth::Write(c.b);
  return 0;
}

}  // namespace

void SetSourceWindow(ToneTable& table, SourceImage source, std::int32_t offset_x,
                     std::int32_t offset_y, std::int32_t width, std::int32_t height) {
  // From here on FetchInput ignores `in`; an offset_x of 10 with a width of 100 maps output
  // columns 10 to 109 onto source columns 0 to 99.
  table.use_source_window = 1;
  table.source_world = source;
  table.window_offset_x = offset_x;
  table.window_offset_y = offset_y;
  table.window_width = width;
  table.window_height = height;
}

std::int32_t PixelFunc8(void* refcon, std::int32_t x, std::int32_t y, Pixel8* in, Pixel8* out) {
  return TonePixel<Encoding8>(refcon, x, y, in, out);
}

std::int32_t PixelFunc16(void* refcon, std::int32_t x, std::int32_t y, Pixel16* in, Pixel16* out) {
  return TonePixel<EncodingHost16>(refcon, x, y, in, out);
}

std::int32_t PixelFuncFloat(void* refcon, std::int32_t x, std::int32_t y, PixelFloat* in,
                            PixelFloat* out) {
  return TonePixel<EncodingFloat>(refcon, x, y, in, out);
}

}  // namespace tavix
