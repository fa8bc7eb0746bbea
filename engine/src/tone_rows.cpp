// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
#include "tone_rows.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "engine/premultiplication.h"
#include "engine/vector_unit.h"
#include "kernels.h"
#include "pixel_io.h"

namespace tavix {
namespace {

// Tones whole rows of pixels in any pairing of sample depth and channel order. RowToner settles
// the functions once, at construction: a straight kernel, fast where one exists and plain
// otherwise, and for associated layouts a wrapper that divides by alpha, runs that kernel and
// multiplies again. ToneRows steps through the image and hands each row to ToneRow, which calls
// whichever applies. The toner keeps only a pointer to its table, so the table must outlive it.
template <typename Encoding>
void ToneRowOf(const ToneTable& table, const Channels ch, const void* in, void* out,
               std::size_t count) {
  using Sample = typename Encoding::Sample;
  const auto* src = static_cast<const unsigned char*>(in);
  auto* dst = static_cast<unsigned char*>(out);
  const std::size_t pixel_bytes = sizeof(Sample) * static_cast<std::size_t>(ch.count);
  for (std::size_t i = 0; i < count; ++i, src += pixel_bytes, dst += pixel_bytes) {
    // Read the whole pixel before writing any of it, so that `in` may be `out`.
    Sample p[4];
    // Copying bytes, rather than casting the pointer, lets rows start at addresses not aligned for
    // Sample.
    std::memcpy(p, src, pixel_bytes);
    // An order without alpha is toned as opaque, and the toned alpha is then dropped.
    const double a = ch.alpha < 0 ? 1.0 : Encoding::Read(p[ch.alpha]);
    const Rgba c = detail::TonedColour(table, Encoding::Read(p[ch.red]),
                                       Encoding::Read(p[ch.green]), Encoding::Read(p[ch.blue]), a);
    p[ch.red] = Encoding::Write(c.r);
    p[ch.green] = Encoding::Write(c.g);
    p[ch.blue] = Encoding::Write(c.b);
    if (ch.alpha >= 0) p[ch.alpha] = Encoding::Write(c.a);
    std::memcpy(dst, p, pixel_bytes);
  }
}

// A layout's depth and order as the template arguments of `Row`.
template <template <typename, ChannelOrder> class Row, typename Encoding>
auto* OfOrder(ChannelOrder order) {
  // Each Run has the same signature whatever the order, which is what lets `auto*` deduce a single
  // type. Rgb leaves the switch so that the function ends in a return.
  switch (order) {
    case ChannelOrder::Argb:
      return &Row<Encoding, ChannelOrder::Argb>::Run;
    case ChannelOrder::Rgba:
      return &Row<Encoding, ChannelOrder::Rgba>::Run;
    case ChannelOrder::Rgb:
      break;
  }
  return &Row<Encoding, ChannelOrder::Rgb>::Run;
}
template <template <typename, ChannelOrder> class Row>
auto* OfLayout(PixelLayout layout) {
  switch (layout.depth) {
    case SampleDepth::U8:
      return OfOrder<Row, Encoding8>(layout.order);
    case SampleDepth::U16Host:
      return OfOrder<Row, EncodingHost16>(layout.order);
    case SampleDepth::U16Full:
      return OfOrder<Row, EncodingFull16>(layout.order);
    case SampleDepth::F32:
      break;
  }
  return OfOrder<Row, EncodingFloat>(layout.order);
}

template <typename Encoding, ChannelOrder kOrder>
struct PlainRows {
  static void Run(const ToneTable& table, const void* in, void* out, std::size_t count) {
    ToneRowOf<Encoding>(table, ChannelsOf(kOrder), in, out, count);
  }
};

// The premultiplication rule of a depth (engine/premultiplication.h): exact integer rounding for
// integer samples, float arithmetic for floats.
template <typename Encoding>
typename Encoding::Sample Straight(typename Encoding::Sample c, typename Encoding::Sample a) {
  // The branch must be settled at compile time, since EncodingFloat has no kFull. At 8 bits, c =
  // 64 with a = 128 gives (64 * 255 + 64) / 128 = 128.
  if constexpr (std::is_floating_point_v<typename Encoding::Sample>) {
    return Unpremultiplied(c, a);
  } else {
    return static_cast<typename Encoding::Sample>(UnpremultipliedSample<Encoding::kFull>(c, a));
  }
}
template <typename Encoding>
typename Encoding::Sample Associated(typename Encoding::Sample s, typename Encoding::Sample a) {
  // The way back from the example in Straight: s = 128 with a = 128 gives (128 * 128 + 127) / 255
  // = 64. An integer alpha that rounded to 0 also clears its colour here, where the float form
  // would leave it.
  if constexpr (std::is_floating_point_v<typename Encoding::Sample>) {
    return Premultiplied(s, a);
  } else {
    return static_cast<typename Encoding::Sample>(PremultipliedSample<Encoding::kFull>(s, a));
  }
}

// Associated colour in one pass over the row, a run of pixels at a time in a buffer that stays in
// the first-level cache: each colour divided by its alpha, the run toned by the straight kernel,
// and each toned colour multiplied by its toned alpha.
template <typename Encoding, ChannelOrder kOrder>
struct AssociatedRows {
  static void Run(RowToner::StraightRow* straight, const ToneTable& table, const void* in,
                  void* out, std::size_t count) {
    using Sample = typename Encoding::Sample;
    constexpr Channels ch = ChannelsOf(kOrder);
    // The literal 4 samples per pixel below relies on the order having an alpha.
    static_assert(ch.alpha >= 0);
    constexpr std::size_t kRun = 256;
    Sample run[kRun * 4];
    const auto* src = static_cast<const unsigned char*>(in);
    auto* dst = static_cast<unsigned char*>(out);
    for (std::size_t done = 0; done < count;) {
      // The last run may be shorter: 600 pixels go as 256, 256 and 88.
      const std::size_t n = std::min(kRun, count - done);
      const std::size_t bytes = n * 4 * sizeof(Sample);
      // Working on a copy leaves `in` unchanged unless it is also `out`.
      std::memcpy(run, src, bytes);
      for (Sample* p = run; p != run + 4 * n; p += 4) {
        const Sample a = p[ch.alpha];
        for (const int c : {ch.red, ch.green, ch.blue}) p[c] = Straight<Encoding>(p[c], a);
      }
      // Input and output are the same buffer, so every straight kernel must accept being run in
      // place.
      straight(table, run, run, n);
      for (Sample* p = run; p != run + 4 * n; p += 4) {
        // Read again after toning, because the kernel writes its own alpha and the product must
        // use that one.
        const Sample a = p[ch.alpha];
        for (const int c : {ch.red, ch.green, ch.blue}) p[c] = Associated<Encoding>(p[c], a);
      }
      std::memcpy(dst, run, bytes);
      done += n;
      src += bytes;
      dst += bytes;
    }
  }
};

}  // namespace

std::size_t BytesPerPixel(PixelLayout layout) {
  std::size_t sample = 1;
  switch (layout.depth) {
    case SampleDepth::U8:
      break;
    case SampleDepth::U16Host:
    case SampleDepth::U16Full:
      sample = 2;
      break;
    case SampleDepth::F32:
      sample = 4;
      break;
  }
  // Argb at 16 bits gives 2 * 4 = 8 bytes, the same packed size ToneRowOf steps by.
  return sample * static_cast<std::size_t>(ChannelsOf(layout.order).count);
}

void ToneRowPlain(const ToneTable& table, PixelLayout layout, const void* in, void* out,
                  std::size_t count) {
  // The function is looked up on each call, while RowToner keeps the pointer.
  PlainRowOf(layout)(table, in, out, count);
}

RowToner::StraightRow* PlainRowOf(PixelLayout layout) {
  return OfLayout<PlainRows>(layout);
}

RowToner::AssociatedRow* AssociatedRowOf(PixelLayout layout) {
  // Null sends RowToner to the straight kernel, even if the layout asks for associated alpha.
  if (layout.order == ChannelOrder::Rgb) return nullptr;
  // OfLayout cannot serve here: it would also instantiate the Rgb order, which AssociatedRows
  // refuses to compile.
  switch (layout.depth) {
    case SampleDepth::U8:
      return layout.order == ChannelOrder::Argb
                 ? &AssociatedRows<Encoding8, ChannelOrder::Argb>::Run
                 : &AssociatedRows<Encoding8, ChannelOrder::Rgba>::Run;
    case SampleDepth::U16Host:
      return layout.order == ChannelOrder::Argb
                 ? &AssociatedRows<EncodingHost16, ChannelOrder::Argb>::Run
                 : &AssociatedRows<EncodingHost16, ChannelOrder::Rgba>::Run;
    case SampleDepth::U16Full:
      return layout.order == ChannelOrder::Argb
                 ? &AssociatedRows<EncodingFull16, ChannelOrder::Argb>::Run
                 : &AssociatedRows<EncodingFull16, ChannelOrder::Rgba>::Run;
    case SampleDepth::F32:
      break;
  }
  return layout.order == ChannelOrder::Argb
             ? &AssociatedRows<EncodingFloat, ChannelOrder::Argb>::Run
             : &AssociatedRows<EncodingFloat, ChannelOrder::Rgba>::Run;
}

RowToner::RowToner(const ToneTable& table, PixelLayout layout, Kernel kernel)
    : table_(&table),
      straight_(nullptr),
      associated_(layout.alpha == AlphaMode::Associated ? AssociatedRowOf(layout) : nullptr) {
  if (kernel == Kernel::Fastest) {
    // The choice depends on the table's contents, so the table must be built before the toner.
    straight_ = ChooseToneRowKernel(table, layout, ActiveVectorUnit());
  }
  // Covers both a caller that did not ask for the fastest kernel and a table or layout that has
  // none. After this straight_ is never null, and ToneRow calls it unchecked.
  if (straight_ == nullptr) straight_ = PlainRowOf(layout);
}

void RowToner::ToneRow(const void* in, void* out, std::size_t count) const {
  // The wrapper receives the chosen straight kernel, so associated rows gain from a fast one too.
  if (associated_ != nullptr) return associated_(straight_, *table_, in, out, count);
  straight_(*table_, in, out, count);
}

// Strides are in bytes and may be negative, with `in` and `out` pointing at the first row to tone.
// Only `width` pixels of each row are written, so padding between rows is kept.
void RowToner::ToneRows(const void* in, std::ptrdiff_t in_row_bytes, void* out,
                        std::ptrdiff_t out_row_bytes, std::size_t width, std::size_t height) const {
  const auto* src = static_cast<const unsigned char*>(in);
  auto* dst = static_cast<unsigned char*>(out);
  for (std::size_t y = 0; y < height; ++y) {
    // The row number is made signed before the product: row 2 at a stride of -1024 must give
    // -2048, where an unsigned factor could wrap to a huge offset.
    const auto row = static_cast<std::ptrdiff_t>(y);
    ToneRow(src + row * in_row_bytes, dst + row * out_row_bytes, width);
  }
}

}  // namespace tavix
