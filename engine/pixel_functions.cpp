// The per-pixel callbacks. One body, instantiated for each depth by a small traits record that
// says how a channel is read as a double and written back.
#include "pixel_functions.h"

#include <array>
#include <cstddef>

#include "tone_table.h"

namespace tavix {
namespace {

// 0 below 0, 1 above 1; a channel that is not a number is written as 0 rather than converted
// to an integer (which would be undefined).
double Clamp01(double v) {
  if (!(v >= 0.0)) return 0.0;
  return v < 1.0 ? v : 1.0;
}

// v / 255.0 for every byte, worked out once by the compiler. Constant evaluation rounds each
// quotient exactly as the run-time division does, so reading through the table gives the same
// bits while sparing four divisions per pixel.
constexpr std::array<double, 256> kByteToUnit = [] {
  std::array<double, 256> table{};
  for (int v = 0; v < 256; ++v) table[v] = v / 255.0;
  return table;
}();

struct Depth8 {
  using Pixel = Pixel8;
  static double Read(std::uint8_t v) { return kByteToUnit[v]; }
  static std::uint8_t Write(double v) {
    return static_cast<std::uint8_t>(static_cast<int>(Clamp01(v) * 255.0 + 0.5));
  }
};

// Full scale is 32768, not 65535: reading multiplies by 2^-15 exactly.
struct Depth16 {
  using Pixel = Pixel16;
  static double Read(std::uint16_t v) { return v * 0x1p-15; }
  static std::uint16_t Write(double v) {
    return static_cast<std::uint16_t>(static_cast<int>(Clamp01(v) * 32768.0 + 0.5));
  }
};

// Float pixels are never clamped: out-of-range and non-numbers pass through.
struct DepthFloat {
  using Pixel = PixelFloat;
  static double Read(float v) { return v; }
  static float Write(double v) { return static_cast<float>(v); }
};

// The input pixel for output position (x, y): either the iterator's, or the source image's
// pixel at (x - offset_x, y - offset_y), transparent black outside the window. Addresses are
// formed in ptrdiff_t with the signed row stride, so bottom-up images and images larger than
// 2 GiB address correctly.
template <typename Depth>
typename Depth::Pixel FetchInput(const ToneTable& table, std::int32_t x, std::int32_t y,
                                 const typename Depth::Pixel* in) {
  using Pixel = typename Depth::Pixel;
  if (table.use_source_window == 0) return *in;
  const std::ptrdiff_t sx = std::ptrdiff_t{x} - table.window_offset_x;
  const std::ptrdiff_t sy = std::ptrdiff_t{y} - table.window_offset_y;
  const SourceImage& src = table.source_world;
  if (sx < 0 || sx >= table.window_width || sy < 0 || sy >= table.window_height ||
      src.data == nullptr) {
    return Pixel{};
  }
  const auto* base = static_cast<const unsigned char*>(src.data);
  const auto* p =
      base + sy * std::ptrdiff_t{src.row_bytes} + sx * static_cast<std::ptrdiff_t>(sizeof(Pixel));
  return *reinterpret_cast<const Pixel*>(p);
}

template <typename Depth>
std::int32_t TonePixel(void* refcon, std::int32_t x, std::int32_t y,
                       const typename Depth::Pixel* in, typename Depth::Pixel* out) {
  if (refcon == nullptr) return 0;
  const ToneTable& table = *static_cast<const ToneTable*>(refcon);
  const typename Depth::Pixel p = FetchInput<Depth>(table, x, y, in);
  Rgba c = MapColor(table, Depth::Read(p.red), Depth::Read(p.green), Depth::Read(p.blue),
                    Depth::Read(p.alpha));
  // Only a positive alpha keeps the colour: zero, negative and NaN give transparent black.
  if (!(c.a > 0.0)) c = Rgba{0.0, 0.0, 0.0, 0.0};
  out->alpha = Depth::Write(c.a);
  out->red = Depth::Write(c.r);
  out->green = Depth::Write(c.g);
  out->blue = Depth::Write(c.b);
  return 0;
}

}  // namespace

std::int32_t PixelFunc8(void* refcon, std::int32_t x, std::int32_t y, Pixel8* in, Pixel8* out) {
  return TonePixel<Depth8>(refcon, x, y, in, out);
}

std::int32_t PixelFunc16(void* refcon, std::int32_t x, std::int32_t y, Pixel16* in, Pixel16* out) {
  return TonePixel<Depth16>(refcon, x, y, in, out);
}

std::int32_t PixelFuncFloat(void* refcon, std::int32_t x, std::int32_t y, PixelFloat* in,
                            PixelFloat* out) {
  return TonePixel<DepthFloat>(refcon, x, y, in, out);
}

}  // namespace tavix
