// The per-pixel callbacks. One body, instantiated for each depth by a small traits record that
// says how a channel is read as a double and written back.
#include "pixel_functions.h"

#include "pixel_io.h"
#include "tone_table.h"

namespace tavix {
namespace {

using detail::Clamp01;
using detail::kByteToUnit;

struct Depth8 {
  using Pixel = Pixel8;
  static double Read(std::uint8_t v) { return kByteToUnit[v]; }
  static std::uint8_t Write(double v) { return detail::ToByte(v); }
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

template <typename Depth>
std::int32_t TonePixel(void* refcon, std::int32_t x, std::int32_t y,
                       const typename Depth::Pixel* in, typename Depth::Pixel* out) {
  if (refcon == nullptr) return 0;
  const ToneTable& table = *static_cast<const ToneTable*>(refcon);
  const typename Depth::Pixel p = detail::FetchInput(table, x, y, in);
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
