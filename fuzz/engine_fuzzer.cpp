// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// engine_fuzzer: the tone engine on any input. Any nine parameter values (any integer for the
// popups, any colours, any double for Blend including NaN and infinities) build a tone table;
// pixels of any value at the three depths are then toned through it, read from the iterator or
// through a source window of any size and offset over an image buffer of known size, at any
// output position.
//
// Besides the sanitizers (the table and the image are heap blocks of exactly their size, so a
// lookup or fetch outside them is reported), every call is checked against the plain rule:
// - the output equals MapColor of the input read at the depth, with the alpha rule applied and
//   written back at the depth, bit for bit;
// - alpha <= 0 or NaN gives all four channels 0; otherwise alpha passes through;
// - the toned colour (blend 0) lies within the range of the ramps, so the lookup stayed inside
//   them; in Solid mode it is the Solid colour;
// - a null table leaves the output untouched;
// - the fast function chosen for the table, and its SSE2 sibling, write what the plain one
//   writes;
// - a run of pixels of any format, length and alignment, toned by the row kernels of each vector
//   unit this processor has, out of place and in place, gives the plain rows' samples, straight
//   and associated.
//
// It looks inside the table (the ramps, MapColor), so it is built as the engine's own tests are,
// with the engine's private headers (tavix_engine_internals).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/pixel_functions.h"
#include "engine/tone.h"
#include "engine/vector_unit.h"
#include "fuzz/fuzz_input.h"
#include "kernels.h"
#include "tone_rows.h"
#include "tone_table.h"

namespace tavix::fuzz {
namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "engine_fuzzer: %s\n", what);
  std::abort();
}
void Check(bool ok, const char* what) {
  if (!ok) Fail(what);
}

double Clamp01(double v) {
  if (!(v >= 0.0)) return 0.0;
  return v < 1.0 ? v : 1.0;
}

// The reading and writing rules of each depth, written out on their own as the reference.
struct Rule8 {
  using Pixel = Pixel8;
  static constexpr auto kFunc = &PixelFunc8;
  static constexpr auto kChooseFast = &ChoosePixelFunc8;
  static constexpr auto kFastAt = &FastPixelFunc8At;
  static double Read(std::uint8_t v) { return v / 255.0; }
  static std::uint8_t Write(double v) {
    return static_cast<std::uint8_t>(std::trunc(Clamp01(v) * 255.0 + 0.5));
  }
  static bool Same(std::uint8_t a, std::uint8_t b) { return a == b; }
};
struct Rule16 {
  using Pixel = Pixel16;
  static constexpr auto kFunc = &PixelFunc16;
  static constexpr auto kChooseFast = &ChoosePixelFunc16;
  static constexpr auto kFastAt = &FastPixelFunc16At;
  static double Read(std::uint16_t v) { return v / 32768.0; }
  static std::uint16_t Write(double v) {
    return static_cast<std::uint16_t>(std::trunc(Clamp01(v) * 32768.0 + 0.5));
  }
  static bool Same(std::uint16_t a, std::uint16_t b) { return a == b; }
};
struct RuleFloat {
  using Pixel = PixelFloat;
  static constexpr auto kFunc = &PixelFuncFloat;
  static constexpr auto kChooseFast = &ChoosePixelFuncFloat;
  static constexpr auto kFastAt = &FastPixelFuncFloatAt;
  static double Read(float v) { return v; }
  static float Write(double v) { return static_cast<float>(v); }
  // Bit for bit, except that any NaN matches any NaN.
  static bool Same(float a, float b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return std::memcmp(&a, &b, sizeof a) == 0;
  }
};

template <typename Depth>
bool SamePixel(const typename Depth::Pixel& a, const typename Depth::Pixel& b) {
  return Depth::Same(a.alpha, b.alpha) && Depth::Same(a.red, b.red) &&
         Depth::Same(a.green, b.green) && Depth::Same(a.blue, b.blue);
}

// A popup value: usually one of the listed choices, sometimes any 32-bit integer.
std::int32_t Popup(FuzzInput& in, std::int32_t choices) {
  if (in.Flag())
    return static_cast<std::int32_t>(1 + in.Below(static_cast<std::uint32_t>(choices)));
  return in.Take<std::int32_t>();
}

// An offset: usually small, sometimes any 32-bit integer (x - offset then leaves the int32 range).
std::int32_t Offset(FuzzInput& in) {
  if (in.Flag()) return static_cast<std::int32_t>(in.InRange(-12, 12));
  return in.Take<std::int32_t>();
}

// The range of values the three ramps hold; nothing when one of them is not a number.
struct RampRange {
  double low[3], high[3];
};
std::unique_ptr<RampRange> RangeOf(const ToneTable& table) {
  auto range = std::make_unique<RampRange>();
  const double* ramps[3] = {table.ramp_r, table.ramp_g, table.ramp_b};
  for (int c = 0; c < 3; ++c) {
    range->low[c] = range->high[c] = ramps[c][0];
    for (int i = 0; i < kRampSamples; ++i) {
      if (std::isnan(ramps[c][i])) return nullptr;
      range->low[c] = std::min(range->low[c], ramps[c][i]);
      range->high[c] = std::max(range->high[c], ramps[c][i]);
    }
  }
  return range;
}

// The toned colour of (r, g, b) before blending stays within the ramps (or is the Solid colour),
// for infinite and NaN channels as well: blend 0 gives the pure toned colour.
void CheckLookup(ToneTable& table, const RampRange* range, double r, double g, double b, double a) {
  const double blend = table.blend;
  table.blend = 0.0;
  const Rgba toned = MapColor(table, r, g, b, a);
  table.blend = blend;
  Check(std::memcmp(&toned.a, &a, sizeof a) == 0, "MapColor changed alpha");
  if (table.mode == ToneMode::Solid) {
    Check(toned.r == table.solid_r && toned.g == table.solid_g && toned.b == table.solid_b,
          "Solid mode did not give the Solid colour");
    return;
  }
  if (range == nullptr) return;
  // Interpolating between two samples may round past them by an ulp or so, never further.
  const double t[3] = {toned.r, toned.g, toned.b};
  for (int c = 0; c < 3; ++c) {
    const double slack = 1e-12 * (1.0 + std::fabs(range->low[c]) + std::fabs(range->high[c]));
    Check(t[c] >= range->low[c] - slack && t[c] <= range->high[c] + slack,
          "toned colour outside the ramps");
  }
}

// The pixel the function must read for output (x, y): the iterator's, or the source image's
// through the window (transparent black outside it).
template <typename Depth>
typename Depth::Pixel ExpectedInput(const ToneTable& table, std::int32_t x, std::int32_t y,
                                    const typename Depth::Pixel& given) {
  using Pixel = typename Depth::Pixel;
  if (table.use_source_window == 0) return given;
  const std::int64_t sx = std::int64_t{x} - table.window_offset_x;
  const std::int64_t sy = std::int64_t{y} - table.window_offset_y;
  if (sx < 0 || sx >= table.window_width || sy < 0 || sy >= table.window_height ||
      table.source_world.data == nullptr) {
    return Pixel{};
  }
  Pixel p;
  std::memcpy(&p,
              static_cast<const unsigned char*>(table.source_world.data) +
                  sy * table.source_world.row_bytes + sx * std::int64_t{sizeof(Pixel)},
              sizeof p);
  return p;
}

template <typename Depth>
void TonePixels(FuzzInput& in, ToneTable& table, const RampRange* range) {
  using Pixel = typename Depth::Pixel;
  constexpr int kChannel = sizeof(Pixel) / 4;

  // The source image: up to 9 x 9 pixels, rows padded by whole channels, stored top-down or
  // bottom-up, in a heap block of exactly its size.
  const int width = static_cast<int>(in.Below(10));
  const int height = static_cast<int>(in.Below(10));
  const int padding = static_cast<int>(in.Below(4)) * kChannel;
  const bool bottom_up = in.Flag();
  const std::int32_t stride = width * static_cast<std::int32_t>(sizeof(Pixel)) + padding;
  const std::size_t size = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
  const std::unique_ptr<unsigned char[]> block(new unsigned char[size > 0 ? size : 1]);
  for (std::size_t i = 0; i < size; ++i) block[i] = in.Take<std::uint8_t>();
  const unsigned char* first_row =
      bottom_up && height > 0 ? block.get() + static_cast<std::size_t>(stride) * (height - 1)
                              : block.get();

  table.use_source_window = in.Flag() ? 1 : 0;
  if (table.use_source_window != 0) {
    const bool no_data = in.Below(8) == 0;
    table.source_world =
        SourceImage{no_data ? nullptr : first_row, bottom_up ? -stride : stride, width, height};
    // The window never reaches beyond the image (the render driver clips it to the input).
    table.window_width = static_cast<std::int32_t>(in.Below(static_cast<std::uint32_t>(width) + 1));
    table.window_height =
        static_cast<std::int32_t>(in.Below(static_cast<std::uint32_t>(height) + 1));
    table.window_offset_x = Offset(in);
    table.window_offset_y = Offset(in);
  }

  // Chosen once the window is set, as the render drivers do; compared with the plain function
  // below, where any NaN matches any NaN as a compiler may pick either operand's NaN.
  const auto fast = Depth::kChooseFast(table);
  // The SSE2 kernels too, which every x86-64 processor runs, where the choice above is AVX2.
  const auto sse2 = Depth::kFastAt(ChooseFastPixelFunc(table, VectorUnit::Sse2));

  const int calls = 1 + static_cast<int>(in.Below(48));
  for (int i = 0; i < calls; ++i) {
    // Output positions around the window, or anywhere.
    std::int32_t x, y;
    if (in.Flag()) {
      x = static_cast<std::int32_t>(std::clamp<std::int64_t>(
          std::int64_t{table.window_offset_x} + in.InRange(-2, 11), INT32_MIN, INT32_MAX));
      y = static_cast<std::int32_t>(std::clamp<std::int64_t>(
          std::int64_t{table.window_offset_y} + in.InRange(-2, 11), INT32_MIN, INT32_MAX));
    } else {
      x = in.Take<std::int32_t>();
      y = in.Take<std::int32_t>();
    }
    Pixel given = in.Take<Pixel>();
    const Pixel before = in.Take<Pixel>();
    Pixel out = before;

    if (in.Below(16) == 0) {
      Check(Depth::kFunc(nullptr, x, y, &given, &out) == 0, "pixel function returned non-zero");
      Check(SamePixel<Depth>(out, before), "a null table changed the output");
      Check(fast(nullptr, x, y, &given, &out) == 0, "fast pixel function returned non-zero");
      Check(SamePixel<Depth>(out, before), "a null table changed the fast function's output");
      Check(sse2(nullptr, x, y, &given, &out) == 0, "fast pixel function returned non-zero");
      Check(SamePixel<Depth>(out, before), "a null table changed the SSE2 function's output");
      continue;
    }
    Check(Depth::kFunc(&table, x, y, &given, &out) == 0, "pixel function returned non-zero");
    Pixel fast_out = before;
    Check(fast(&table, x, y, &given, &fast_out) == 0, "fast pixel function returned non-zero");
    Check(SamePixel<Depth>(fast_out, out), "the fast function differs from the plain one");
    Pixel sse2_out = before;
    Check(sse2(&table, x, y, &given, &sse2_out) == 0, "fast pixel function returned non-zero");
    Check(SamePixel<Depth>(sse2_out, out), "the SSE2 function differs from the plain one");

    const Pixel p = ExpectedInput<Depth>(table, x, y, given);
    const double a = Depth::Read(p.alpha);
    if (!(a > 0.0)) {
      Check(SamePixel<Depth>(out, Pixel{}), "alpha <= 0 or NaN did not give transparent black");
    } else {
      Check(Depth::Same(out.alpha, Depth::Write(a)), "alpha did not pass through");
    }

    const double r = Depth::Read(p.red), g = Depth::Read(p.green), b = Depth::Read(p.blue);
    Rgba c = MapColor(table, r, g, b, a);
    if (!(c.a > 0.0)) c = Rgba{0.0, 0.0, 0.0, 0.0};
    const Pixel expected{Depth::Write(c.a), Depth::Write(c.r), Depth::Write(c.g),
                         Depth::Write(c.b)};
    Check(SamePixel<Depth>(out, expected), "output differs from MapColor at the depth");
    CheckLookup(table, range, r, g, b, a);
  }
}

// The samples of two runs of a format equal, any NaN matching any NaN in float runs.
bool SameSamples(SampleDepth type, const unsigned char* a, const unsigned char* b,
                 std::size_t bytes) {
  if (type != SampleDepth::F32) return std::memcmp(a, b, bytes) == 0;
  for (std::size_t i = 0; i < bytes; i += sizeof(float)) {
    float x, y;
    std::memcpy(&x, a + i, sizeof x);
    std::memcpy(&y, b + i, sizeof y);
    if (!RuleFloat::Same(x, y)) return false;
  }
  return true;
}

void ToneRuns(FuzzInput& in, const ToneTable& table) {
  const SampleDepth types[] = {SampleDepth::U8, SampleDepth::U16Host, SampleDepth::U16Full,
                               SampleDepth::F32};
  const ChannelOrder layouts[] = {ChannelOrder::Argb, ChannelOrder::Rgba, ChannelOrder::Rgb};
  const PixelLayout format{types[in.Below(4)], layouts[in.Below(3)]};
  const std::size_t count = in.Below(40), misaligned = in.Below(16);
  const std::size_t bytes = count * BytesPerPixel(format), size = misaligned + bytes;
  // Heap blocks of exactly the run's size: a kernel reading or writing past it is reported.
  const auto block = [size] {
    return std::unique_ptr<unsigned char[]>(new unsigned char[size > 0 ? size : 1]);
  };
  const auto input = block(), plain = block(), fast = block();
  for (std::size_t i = 0; i < size; ++i) input[i] = in.Take<std::uint8_t>();
  unsigned char* const run = input.get() + misaligned;
  ToneRowPlain(table, format, run, plain.get() + misaligned, count);
  RowToner(table, format).ToneRow(run, fast.get() + misaligned, count);
  Check(SameSamples(format.depth, plain.get() + misaligned, fast.get() + misaligned, bytes),
        "ToneRow differs from ToneRowPlain");
  for (const VectorUnit unit : {VectorUnit::Sse2, VectorUnit::Avx2}) {
    if (unit == VectorUnit::Avx2 && !HasAvx2()) continue;
    ToneRowKernel* const kernel = ChooseToneRowKernel(table, format, unit);
    if (kernel == nullptr) continue;
    const auto in_place = block();
    std::memcpy(in_place.get(), input.get(), size);
    kernel(table, in_place.get() + misaligned, in_place.get() + misaligned, count);
    Check(SameSamples(format.depth, plain.get() + misaligned, in_place.get() + misaligned, bytes),
          unit == VectorUnit::Avx2 ? "the AVX2 row kernel differs from the plain rows"
                                   : "the SSE2 row kernel differs from the plain rows");
  }
  // Associated colour: the fastest kernel inside the pass that divides and multiplies gives the
  // samples of the plain rows inside it.
  if (format.order != ChannelOrder::Rgb) {
    PixelLayout associated = format;
    associated.alpha = AlphaMode::Associated;
    const auto reference = block(), fastest = block();
    RowToner(table, associated, Kernel::Reference)
        .ToneRow(run, reference.get() + misaligned, count);
    RowToner(table, associated).ToneRow(run, fastest.get() + misaligned, count);
    Check(
        SameSamples(format.depth, reference.get() + misaligned, fastest.get() + misaligned, bytes),
        "the associated rows differ from their plain form");
  }
}

}  // namespace
}  // namespace tavix::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tavix;
  fuzz::FuzzInput in(data, size);
  ToneValues values{};
  values.tones = static_cast<ToneMode>(fuzz::Popup(in, 4));
  values.highlights = in.Take<PackedColor>();
  values.brights = in.Take<PackedColor>();
  values.midtones = in.Take<PackedColor>();
  values.darktones = in.Take<PackedColor>();
  values.shadows = in.Take<PackedColor>();
  values.interpolation = static_cast<InterpolationMode>(fuzz::Popup(in, 6));
  values.blend_percent = in.Double(0.0, 100.0);
  // A quarter of the blends are multiples of 12.5 %, whose few bits put steps exactly on ramp
  // samples and flat channels (where the 8-bit rows take exact tables).
  if (values.blend_percent - std::floor(values.blend_percent) < 0.25) {
    values.blend_percent = std::round(values.blend_percent / 12.5) * 12.5;
  }

  // A heap block of exactly one table: a lookup past its last ramp is reported by the sanitizer.
  const auto table = std::make_unique<ToneTable>();
  BuildToneTable(values, *table);
  if (values.tones == ToneMode::Solid) {
    for (int i = 0; i < kRampSamples; ++i) {
      fuzz::Check(table->ramp_r[i] == 0 && table->ramp_g[i] == 0 && table->ramp_b[i] == 0,
                  "Solid mode filled the ramps");
    }
  }
  const auto range = fuzz::RangeOf(*table);

  switch (in.Below(3)) {
    case 0:
      fuzz::TonePixels<fuzz::Rule8>(in, *table, range.get());
      break;
    case 1:
      fuzz::TonePixels<fuzz::Rule16>(in, *table, range.get());
      break;
    default:
      fuzz::TonePixels<fuzz::RuleFloat>(in, *table, range.get());
      break;
  }
  fuzz::ToneRuns(in, *table);
  return 0;
}
