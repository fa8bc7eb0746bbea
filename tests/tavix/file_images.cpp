// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
#include "tests/tavix/file_images.h"

#include <Imath/half.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <type_traits>

#include "engine/pixel_functions.h"
#include "engine/tone.h"

namespace tavix_test {
namespace {

using OIIO::TypeDesc;

double SampleFor(TypeDesc type, unsigned random) {
  static const double kBytes[] = {0, 255, 128, 1, 254, 64, 200, 17};
  static const double kWords[] = {0, 65535, 32768, 1, 16384, 65534, 12345, 257};
  static const double kFloats[] = {0, 1, 0.5, -0.25, 1.5, 0.18, 0.75, 2.0};
  const unsigned pick = random % 16;
  const unsigned more = random >> 4;
  switch (type.basetype) {
    case TypeDesc::UINT8:
      return pick < 8 ? kBytes[pick] : more % 256;
    case TypeDesc::UINT16:
      return pick < 8 ? kWords[pick] : more % 65536;
    case TypeDesc::HALF:
      return pick < 8 ? kFloats[pick]
                      : static_cast<float>(Imath::half((more % 1500) / 1000.0f - 0.2f));
    default:
      return pick < 8 ? kFloats[pick] : (more % 150000) / 100000.0 - 0.2;
  }
}

double AlphaFor(TypeDesc type, unsigned random) {
  const double full = type.basetype == TypeDesc::UINT8    ? 255
                      : type.basetype == TypeDesc::UINT16 ? 65535
                                                          : 1.0;
  const double half = type.basetype == TypeDesc::UINT8    ? 128
                      : type.basetype == TypeDesc::UINT16 ? 32768
                                                          : 0.5;
  switch (random % 4) {
    case 0:
      return 0;
    case 1:
      return half;
    case 2:
      return full;
    default:
      return SampleFor(type, random >> 2);
  }
}

template <typename T>
std::vector<T> Narrow(const std::vector<double>& samples) {
  std::vector<T> typed(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) typed[i] = static_cast<T>(samples[i]);
  return typed;
}

template <typename T>
void Widen(const std::vector<T>& typed, std::vector<double>& samples) {
  samples.resize(typed.size());
  for (std::size_t i = 0; i < typed.size(); ++i) samples[i] = static_cast<double>(typed[i]);
}

}  // namespace

unsigned Mix(unsigned x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  return x ^ (x >> 16);
}

FileImage PatternFile(int width, int height, int channels, TypeDesc type, unsigned seed) {
  FileImage image{width, height, channels, type, {}};
  image.samples.resize(static_cast<std::size_t>(width) * height * channels);
  const bool has_alpha = channels == 2 || channels == 4;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < channels; ++c) {
        const unsigned random = Mix(seed * 7919u + (y * width + x) * 8u + c);
        image.at(x, y, c) =
            has_alpha && c == channels - 1 ? AlphaFor(type, random) : SampleFor(type, random);
      }
    }
  }
  return image;
}

void WriteFile(const std::string& path, const FileImage& image,
               const std::vector<std::string>& names) {
  auto output = OIIO::ImageOutput::create(path);
  if (!output) throw std::runtime_error("no writer for " + path);
  OIIO::ImageSpec image_spec(image.width, image.height, image.channels, image.type);
  if (image.channels == 2) {
    image_spec.channelnames = {"Y", "A"};
    image_spec.alpha_channel = 1;
  }
  if (!names.empty()) {
    image_spec.channelnames = names;
    image_spec.alpha_channel = -1;
  }
  if (image_spec.alpha_channel >= 0 && !image.associated) {
    image_spec.attribute("oiio:UnassociatedAlpha", 1);
  }
  bool ok = output->open(path, image_spec);
  switch (image.type.basetype) {
    case TypeDesc::UINT8:
      ok = ok && output->write_image(TypeDesc::UINT8, Narrow<std::uint8_t>(image.samples).data());
      break;
    case TypeDesc::UINT16:
      ok = ok && output->write_image(TypeDesc::UINT16, Narrow<std::uint16_t>(image.samples).data());
      break;
    case TypeDesc::HALF:
      ok = ok && output->write_image(TypeDesc::HALF, Narrow<Imath::half>(image.samples).data());
      break;
    default:
      ok = ok && output->write_image(TypeDesc::FLOAT, Narrow<float>(image.samples).data());
      break;
  }
  ok = ok && output->close();
  if (!ok) throw std::runtime_error("cannot write " + path + ": " + output->geterror());
}

FileImage ReadFile(const std::string& path, TypeDesc as) {
  OIIO::ImageSpec config;
  config.attribute("oiio:UnassociatedAlpha", 1);
  auto input = OIIO::ImageInput::open(path, &config);
  if (!input) throw std::runtime_error("cannot read " + path + ": " + OIIO::geterror());
  const OIIO::ImageSpec& image_spec = input->spec();
  FileImage image{
      image_spec.width,
      image_spec.height,
      image_spec.nchannels,
      as == TypeDesc::UNKNOWN ? image_spec.format : as,
      {},
      image_spec.alpha_channel >= 0 && image_spec.get_int_attribute("oiio:UnassociatedAlpha") == 0};
  const std::size_t count =
      static_cast<std::size_t>(image_spec.width) * image_spec.height * image_spec.nchannels;
  bool ok = true;
  switch (image.type.basetype) {
    case TypeDesc::UINT8: {
      std::vector<std::uint8_t> typed(count);
      ok = input->read_image(0, 0, 0, image_spec.nchannels, TypeDesc::UINT8, typed.data());
      Widen(typed, image.samples);
      break;
    }
    case TypeDesc::UINT16: {
      std::vector<std::uint16_t> typed(count);
      ok = input->read_image(0, 0, 0, image_spec.nchannels, TypeDesc::UINT16, typed.data());
      Widen(typed, image.samples);
      break;
    }
    case TypeDesc::HALF: {
      std::vector<Imath::half> typed(count);
      ok = input->read_image(0, 0, 0, image_spec.nchannels, TypeDesc::HALF, typed.data());
      Widen(typed, image.samples);
      break;
    }
    default: {
      image.type = TypeDesc::FLOAT;
      std::vector<float> typed(count);
      ok = input->read_image(0, 0, 0, image_spec.nchannels, TypeDesc::FLOAT, typed.data());
      Widen(typed, image.samples);
      break;
    }
  }
  if (!ok) throw std::runtime_error("cannot read " + path + ": " + input->geterror());
  return image;
}

tavix::ToneValues DefaultValues() {
  using tavix::PackColor;
  return {tavix::ToneMode::Duotone,      PackColor(255, 255, 255),
          PackColor(230, 210, 180),      PackColor(180, 130, 80),
          PackColor(80, 60, 40),         PackColor(0, 0, 0),
          tavix::InterpolationMode::Rgb, 0.0};
}

namespace {

// Straight colour from associated (Unpremultiply) and back (Premultiply), one channel value at
// its depth; colour is left as it is where alpha is not above zero.
template <typename T>
T Unpremultiply(T c, T a, double full) {
  if (!(a > 0)) return c;
  if constexpr (std::is_floating_point_v<T>) {
    return c / a;
  } else {
    return static_cast<T>(std::min(full, std::floor(c * full / a + 0.5)));
  }
}
template <typename T>
T Premultiply(T s, T a, double full) {
  if constexpr (std::is_floating_point_v<T>) {
    return a > 0 ? s * a : s;
  } else {
    return static_cast<T>(std::floor(s * std::min<double>(a, full) / full + 0.5));
  }
}

}  // namespace

FileImage ExpectedOutput(const FileImage& input, const tavix::ToneValues& values,
                         TypeDesc output_type, bool keep_alpha,
                         std::optional<bool> associated_output) {
  const bool from_associated = input.associated;
  const tavix::ToneTablePtr table = tavix::BuildToneTable(values);
  const bool has_alpha = input.channels == 2 || input.channels == 4;
  const bool grey = input.channels <= 2;
  FileImage out{input.width, input.height, has_alpha && keep_alpha ? 4 : 3, output_type, {}};
  const bool to_associated =
      has_alpha && keep_alpha && associated_output.value_or(input.associated);
  out.samples.resize(static_cast<std::size_t>(out.width) * out.height * out.channels);
  for (int y = 0; y < input.height; ++y) {
    for (int x = 0; x < input.width; ++x) {
      const double* in =
          &input.samples[(static_cast<std::size_t>(y) * input.width + x) * input.channels];
      // File channels -> alpha, red, green, blue; NaN marks an absent alpha.
      const double argb[4] = {has_alpha ? in[input.channels - 1] : NAN, in[0], grey ? in[0] : in[1],
                              grey ? in[0] : in[2]};
      double result[4];
      switch (input.type.basetype) {
        case TypeDesc::UINT8: {
          tavix::Pixel8 p{}, o{};
          p = {static_cast<std::uint8_t>(has_alpha ? argb[0] : 255),
               static_cast<std::uint8_t>(argb[1]), static_cast<std::uint8_t>(argb[2]),
               static_cast<std::uint8_t>(argb[3])};
          if (from_associated) {
            for (auto* c : {&p.red, &p.green, &p.blue}) *c = Unpremultiply(*c, p.alpha, 255);
          }
          tavix::PixelFunc8(table.get(), x, y, &p, &o);
          if (to_associated) {
            for (auto* c : {&o.red, &o.green, &o.blue}) *c = Premultiply(*c, o.alpha, 255);
          }
          result[0] = o.alpha, result[1] = o.red, result[2] = o.green, result[3] = o.blue;
          break;
        }
        case TypeDesc::UINT16: {
          // 16-bit files are toned at their own full scale, by the engine's plain reference.
          constexpr double kFull16 = 65535;
          std::uint16_t p[4] = {static_cast<std::uint16_t>(has_alpha ? argb[0] : kFull16),
                                static_cast<std::uint16_t>(argb[1]),
                                static_cast<std::uint16_t>(argb[2]),
                                static_cast<std::uint16_t>(argb[3])};
          std::uint16_t o[4] = {};
          if (from_associated) {
            for (int c = 1; c < 4; ++c) p[c] = Unpremultiply(p[c], p[0], kFull16);
          }
          tavix::RowToner(*table, {tavix::SampleDepth::U16Full, tavix::ChannelOrder::Argb},
                          tavix::Kernel::Reference)
              .ToneRow(p, o, 1);
          if (to_associated) {
            for (int c = 1; c < 4; ++c) o[c] = Premultiply(o[c], o[0], kFull16);
          }
          for (int c = 0; c < 4; ++c) result[c] = o[c];
          break;
        }
        default: {
          tavix::PixelFloat p{}, o{};
          p = {has_alpha ? static_cast<float>(argb[0]) : 1.0f, static_cast<float>(argb[1]),
               static_cast<float>(argb[2]), static_cast<float>(argb[3])};
          if (from_associated) {
            for (auto* c : {&p.red, &p.green, &p.blue}) *c = Unpremultiply(*c, p.alpha, 1.0);
          }
          tavix::PixelFuncFloat(table.get(), x, y, &p, &o);
          if (to_associated) {
            for (auto* c : {&o.red, &o.green, &o.blue}) *c = Premultiply(*c, o.alpha, 1.0);
          }
          result[0] = o.alpha, result[1] = o.red, result[2] = o.green, result[3] = o.blue;
          if (output_type == TypeDesc::HALF) {
            for (double& v : result) v = static_cast<float>(Imath::half(static_cast<float>(v)));
          }
          break;
        }
      }
      for (int c = 0; c < out.channels; ++c) out.at(x, y, c) = result[c == 3 ? 0 : c + 1];
    }
  }
  return out;
}

std::string Difference(const FileImage& expected, const FileImage& actual) {
  std::ostringstream text;
  if (expected.width != actual.width || expected.height != actual.height ||
      expected.channels != actual.channels || expected.type != actual.type) {
    text << "expected " << expected.width << "x" << expected.height << "x" << expected.channels
         << " " << expected.type << ", got " << actual.width << "x" << actual.height << "x"
         << actual.channels << " " << actual.type;
    return text.str();
  }
  int wrong = 0;
  for (std::size_t i = 0; i < expected.samples.size(); ++i) {
    const double e = expected.samples[i], a = actual.samples[i];
    if (e == a || (std::isnan(e) && std::isnan(a))) continue;
    if (wrong++ < 3) {
      const std::size_t pixel = i / expected.channels;
      text << "(" << pixel % expected.width << "," << pixel / expected.width << ") channel "
           << i % expected.channels << ": expected " << e << ", got " << a << "; ";
    }
  }
  if (wrong) text << wrong << " samples differ";
  return text.str();
}

}  // namespace tavix_test
