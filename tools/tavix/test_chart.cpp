#include "test_chart.h"

#include <OpenImageIO/imagebuf.h>
#include <OpenImageIO/imagebufalgo.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace tavix::cli {
namespace {

constexpr double kPi = 3.14159265358979323846;

struct Colour {
  double r, g, b;
};

Colour Mix(Colour a, Colour b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

double SmoothStep(double edge0, double edge1, double x) {
  const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

// HSV with hue in turns -> RGB, for the hue sweep.
Colour FromHsv(double h, double s, double v) {
  const double sector = std::fmod(h, 1.0) * 6;
  const int i = static_cast<int>(sector);
  const double f = sector - i;
  const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  switch (i) {
    case 0:
      return {v, t, p};
    case 1:
      return {q, v, p};
    case 2:
      return {p, v, t};
    case 3:
      return {p, q, v};
    case 4:
      return {t, p, v};
    default:
      return {v, p, q};
  }
}

// The landscape at (u, v), both 0..1 from the top left.
Colour Scene(double u, double v) {
  // Sky from deep blue overhead to a warm horizon, with a glowing low sun.
  Colour colour = Mix({0.10, 0.20, 0.45}, {0.98, 0.72, 0.45}, SmoothStep(0.0, 0.62, v));
  const double du = (u - 0.70) * 1.6, dv = v - 0.42;
  const double distance2 = du * du + dv * dv;
  const double glow = 0.55 * std::exp(-distance2 / (2 * 0.16 * 0.16));
  const double disc = 1 - SmoothStep(0.045, 0.06, std::sqrt(distance2));
  colour = Mix(colour, {1.0, 0.93, 0.75}, std::min(1.0, glow + disc));

  // Far hills, hazy and lit from behind; near hills, dark green brightening towards the front.
  const double far_ridge =
      0.52 + 0.06 * std::sin(2 * kPi * (u * 1.3 + 0.1)) + 0.025 * std::sin(2 * kPi * u * 3.7);
  const Colour far = Mix({0.45, 0.42, 0.50}, {0.30, 0.32, 0.40}, SmoothStep(far_ridge, 1.0, v));
  colour = Mix(colour, far, SmoothStep(far_ridge - 0.006, far_ridge + 0.006, v));
  const double near_ridge =
      0.70 + 0.07 * std::sin(2 * kPi * (u * 0.8 + 0.4)) + 0.02 * std::sin(2 * kPi * u * 5.1);
  const Colour near = Mix({0.10, 0.18, 0.08}, {0.32, 0.45, 0.18}, SmoothStep(near_ridge, 1.0, v));
  colour = Mix(colour, near, SmoothStep(near_ridge - 0.006, near_ridge + 0.006, v));

  // A gentle vignette.
  const double cu = u - 0.5, cv = v - 0.5;
  const double vignette = 1 - 0.35 * (cu * cu + cv * cv);
  return {colour.r * vignette, colour.g * vignette, colour.b * vignette};
}

double Unit(const Image& image, int x, int y, int channel) {
  const std::size_t at = static_cast<std::size_t>(y) * image.width + x;
  const std::byte* pixel = image.pixels.data() + at * image.BytesPerPixel();
  switch (image.depth) {
    case Depth::U8:
      return std::to_integer<int>(pixel[channel]) / 255.0;
    case Depth::U16: {
      std::uint16_t value;
      std::memcpy(&value, pixel + 2 * channel, sizeof value);
      return value / 32768.0;
    }
    case Depth::Float:
      break;
  }
  float value;
  std::memcpy(&value, pixel + 4 * channel, sizeof value);
  return value;
}

// Coverage (0..1) of `text` drawn in a width x height box, or nothing when no font is found.
std::vector<float> TextCoverage(const std::string& text, int width, int height) {
  const OIIO::ImageSpec image_spec(width, height, 1, OIIO::TypeDesc::FLOAT);
  for (const char* font : {"DejaVuSans", "LiberationSans-Regular", "FreeSans"}) {
    OIIO::ImageBuf buffer(image_spec, OIIO::InitializePixels::Yes);
    const float white = 1.0f;
    if (OIIO::ImageBufAlgo::render_text(buffer, 2, height - 7, text, height - 8, font, white)) {
      std::vector<float> coverage(static_cast<std::size_t>(width) * height);
      buffer.get_pixels(OIIO::ROI::All(), OIIO::TypeDesc::FLOAT, coverage.data());
      return coverage;
    }
    (void)buffer.geterror();
  }
  return {};
}

}  // namespace

void PutUnit(Image& image, int x, int y, double red, double green, double blue, double alpha) {
  const double channels[4] = {alpha, red, green, blue};
  const std::size_t at = static_cast<std::size_t>(y) * image.width + x;
  std::byte* pixel = image.pixels.data() + at * image.BytesPerPixel();
  for (int c = 0; c < 4; ++c) {
    const double v = std::clamp(channels[c], 0.0, 1.0);
    if (image.depth == Depth::U8) {
      pixel[c] = static_cast<std::byte>(static_cast<int>(v * 255 + 0.5));
    } else if (image.depth == Depth::U16) {
      const auto value = static_cast<std::uint16_t>(v * 32768 + 0.5);
      std::memcpy(pixel + 2 * c, &value, sizeof value);
    } else {
      const auto value = static_cast<float>(channels[c]);
      std::memcpy(pixel + 4 * c, &value, sizeof value);
    }
  }
}

Image MakeGreyRamp(int width, int height, Depth depth) {
  Image ramp = MakeImage(width, height, depth, false);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double grey = width > 1 ? static_cast<double>(x) / (width - 1) : 0.0;
      PutUnit(ramp, x, y, grey, grey, grey, 1.0);
    }
  }
  return ramp;
}

Image MakeTestChart(int width, int height) {
  Image chart = MakeImage(width, height, Depth::Float, false);
  const int ramp_end = height / 4, sweep_end = height / 2;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double u = width > 1 ? static_cast<double>(x) / (width - 1) : 0.0;
      Colour colour;
      if (y < ramp_end) {
        colour = {u, u, u};
      } else if (y < sweep_end) {
        const double v = static_cast<double>(y - ramp_end) / std::max(1, sweep_end - ramp_end - 1);
        colour = FromHsv(u, 1.0, 1.0 - 0.75 * v);
      } else {
        colour = Scene(u, static_cast<double>(y - sweep_end) / std::max(1, height - sweep_end - 1));
      }
      PutUnit(chart, x, y, colour.r, colour.g, colour.b, 1.0);
    }
  }
  return chart;
}

Image MakeContactSheet(const std::vector<Tile>& tiles, int columns) {
  constexpr int kMargin = 12;
  constexpr double kBackground = 0.16, kInk = 0.92;
  const int tile_width = tiles.front().image.width, tile_height = tiles.front().image.height;
  const int rows = (static_cast<int>(tiles.size()) + columns - 1) / columns;
  const int label_height = TextCoverage("Ag", 8 * 24, 24).empty() ? 0 : 24;
  const int cell_height = label_height + tile_height;
  Image sheet = MakeImage(columns * tile_width + (columns + 1) * kMargin,
                          rows * cell_height + (rows + 1) * kMargin, Depth::U8, false);
  for (int y = 0; y < sheet.height; ++y) {
    for (int x = 0; x < sheet.width; ++x) {
      PutUnit(sheet, x, y, kBackground, kBackground, kBackground, 1.0);
    }
  }
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    const int left = kMargin + static_cast<int>(i) % columns * (tile_width + kMargin);
    const int top = kMargin + static_cast<int>(i) / columns * (cell_height + kMargin);
    const std::vector<float> text = label_height
                                        ? TextCoverage(tiles[i].label, tile_width, label_height)
                                        : std::vector<float>{};
    for (int y = 0; y < label_height && !text.empty(); ++y) {
      for (int x = 0; x < tile_width; ++x) {
        const double ink = kBackground + (kInk - kBackground) * text[y * tile_width + x];
        PutUnit(sheet, left + x, top + y, ink, ink, ink, 1.0);
      }
    }
    const Image& image = tiles[i].image;
    for (int y = 0; y < tile_height; ++y) {
      for (int x = 0; x < tile_width; ++x) {
        PutUnit(sheet, left + x, top + label_height + y, Unit(image, x, y, 1), Unit(image, x, y, 2),
                Unit(image, x, y, 3), 1.0);
      }
    }
  }
  return sheet;
}

}  // namespace tavix::cli
