// The per-pixel callbacks handed to the host's iterate suites, one per pixel depth. Each reads one
// input pixel (from the iterator, or through the table's source window), tones it with MapColor,
// applies the alpha rule and writes the output pixel.
//
// The pixel records are laid out exactly as the host's (alpha, red, green, blue), so the host
// adapter can pass the host's pixels straight through.
#pragma once

#include <cstdint>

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

// refcon is the ToneTable (read-only). x and y are the output pixel's position. Always return 0;
// a null refcon leaves `out` untouched.
std::int32_t PixelFunc8(void* refcon, std::int32_t x, std::int32_t y, Pixel8* in, Pixel8* out);
std::int32_t PixelFunc16(void* refcon, std::int32_t x, std::int32_t y, Pixel16* in, Pixel16* out);
std::int32_t PixelFuncFloat(void* refcon, std::int32_t x, std::int32_t y, PixelFloat* in,
                            PixelFloat* out);

}  // namespace tavix
