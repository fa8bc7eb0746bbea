// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
#include "engine/tone_rows.h"

#include <cstdint>
#include <cstring>

#include "engine/fast_pixel_functions.h"
#include "engine/pixel_io.h"

namespace tavix {
namespace {

// Where red, green, blue and alpha sit in a pixel, counted in samples; alpha -1 when there is none.
struct Channels {
  int count, red, green, blue, alpha;
};

constexpr Channels ChannelsOf(ChannelLayout layout) {
  switch (layout) {
    case ChannelLayout::Argb:
      return {4, 1, 2, 3, 0};
    case ChannelLayout::Rgba:
      return {4, 0, 1, 2, 3};
    case ChannelLayout::Rgb:
      break;
  }
  return {3, 0, 1, 2, -1};
}

template <typename Depth>
void ToneRowOf(const ToneTable& table, const Channels ch, const void* in, void* out,
               std::size_t count) {
  using Sample = typename Depth::Sample;
  const auto* src = static_cast<const unsigned char*>(in);
  auto* dst = static_cast<unsigned char*>(out);
  const std::size_t pixel_bytes = sizeof(Sample) * static_cast<std::size_t>(ch.count);
  for (std::size_t i = 0; i < count; ++i, src += pixel_bytes, dst += pixel_bytes) {
    // Read the whole pixel before writing any of it, so that `in` may be `out`.
    Sample p[4];
    std::memcpy(p, src, pixel_bytes);
    const double a = ch.alpha < 0 ? 1.0 : Depth::Read(p[ch.alpha]);
    const Rgba c = detail::TonedColour(table, Depth::Read(p[ch.red]), Depth::Read(p[ch.green]),
                                       Depth::Read(p[ch.blue]), a);
    p[ch.red] = Depth::Write(c.r);
    p[ch.green] = Depth::Write(c.g);
    p[ch.blue] = Depth::Write(c.b);
    if (ch.alpha >= 0) p[ch.alpha] = Depth::Write(c.a);
    std::memcpy(dst, p, pixel_bytes);
  }
}

}  // namespace

std::size_t BytesPerPixel(PixelFormat format) {
  std::size_t sample = 1;
  switch (format.type) {
    case SampleType::U8:
      break;
    case SampleType::U16Host:
    case SampleType::U16Full:
      sample = 2;
      break;
    case SampleType::F32:
      sample = 4;
      break;
  }
  return sample * static_cast<std::size_t>(ChannelsOf(format.layout).count);
}

void ToneRowPlain(const ToneTable& table, PixelFormat format, const void* in, void* out,
                  std::size_t count) {
  const Channels ch = ChannelsOf(format.layout);
  switch (format.type) {
    case SampleType::U8:
      return ToneRowOf<Depth8>(table, ch, in, out, count);
    case SampleType::U16Host:
      return ToneRowOf<Depth16>(table, ch, in, out, count);
    case SampleType::U16Full:
      return ToneRowOf<Depth16Full>(table, ch, in, out, count);
    case SampleType::F32:
      return ToneRowOf<DepthFloat>(table, ch, in, out, count);
  }
}

namespace {

// The row kernel for this processor, or null for the plain rows.
ToneRowKernel* ChooseKernel(const ToneTable& table, PixelFormat format) {
  return ChooseToneRowKernel(table, format, ChosenVectorUnit());
}

}  // namespace

void ToneRow(const ToneTable& table, PixelFormat format, const void* in, void* out,
             std::size_t count) {
  ToneRowKernel* const kernel = ChooseKernel(table, format);
  if (kernel == nullptr) return ToneRowPlain(table, format, in, out, count);
  kernel(table, in, out, count);
}

void ToneRows(const ToneTable& table, PixelFormat format, const void* in,
              std::ptrdiff_t in_row_bytes, void* out, std::ptrdiff_t out_row_bytes,
              std::size_t width, std::size_t height) {
  ToneRowKernel* const kernel = ChooseKernel(table, format);
  const auto* src = static_cast<const unsigned char*>(in);
  auto* dst = static_cast<unsigned char*>(out);
  for (std::size_t y = 0; y < height; ++y) {
    const auto row = static_cast<std::ptrdiff_t>(y);
    const void* row_in = src + row * in_row_bytes;
    void* row_out = dst + row * out_row_bytes;
    if (kernel == nullptr) {
      ToneRowPlain(table, format, row_in, row_out, width);
    } else {
      kernel(table, row_in, row_out, width);
    }
  }
}

}  // namespace tavix
