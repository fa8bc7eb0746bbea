// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
#include "tests/tavix/lut_check.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "tests/tavix/tavix_process.h"

namespace tavix_test {
namespace {

using OIIO::TypeDesc;

// One axis of the cell that holds `value` (0 to 1) on a grid of `size` points: the lower index
// and the fraction towards the next. The top edge belongs to the last cell.
void Locate(double value, int size, int& index, double& fraction) {
  const double scaled = std::clamp(value, 0.0, 1.0) * (size - 1);
  index = std::min(static_cast<int>(scaled), size - 2);
  fraction = scaled - index;
}

double ParseNumber(const std::string& word, const std::string& where) {
  double value = 0;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (ec != std::errc{} || end != word.data() + word.size()) {
    throw std::runtime_error(where + ": not a number: '" + word + "'");
  }
  return value;
}

float ParseFloat(const std::string& word, const std::string& where) {
  float value = 0;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (ec != std::errc{} || end != word.data() + word.size()) {
    throw std::runtime_error(where + ": not a number: '" + word + "'");
  }
  return value;
}

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while ((at = line.find_first_not_of(" \t\r", at)) != std::string::npos) {
    const std::size_t end = std::min(line.find_first_of(" \t\r", at), line.size());
    words.push_back(line.substr(at, end - at));
    at = end;
  }
  return words;
}

}  // namespace

Rgb Interpolate(const LutGrid& grid, LutInterpolation interpolation, const Rgb& rgb) {
  std::array<int, 3> k{};
  Rgb f{};
  for (int axis = 0; axis < 3; ++axis) Locate(rgb[axis], grid.size, k[axis], f[axis]);
  const auto corner = [&](int dr, int dg, int db) {
    const std::array<float, 3>& v = grid.at(k[0] + dr, k[1] + dg, k[2] + db);
    return Rgb{v[0], v[1], v[2]};
  };
  Rgb out{0, 0, 0};
  if (interpolation == LutInterpolation::Trilinear) {
    for (int corner_bits = 0; corner_bits < 8; ++corner_bits) {
      const int dr = corner_bits & 1, dg = corner_bits >> 1 & 1, db = corner_bits >> 2 & 1;
      const double weight =
          (dr ? f[0] : 1 - f[0]) * (dg ? f[1] : 1 - f[1]) * (db ? f[2] : 1 - f[2]);
      const Rgb v = corner(dr, dg, db);
      for (int c = 0; c < 3; ++c) out[c] += weight * v[c];
    }
    return out;
  }
  // Tetrahedral: walk from the cell's lower corner to its upper one, stepping along the axes in
  // order of falling fraction; the four corners met are weighted by the fraction differences.
  std::array<int, 3> order = {0, 1, 2};
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return f[a] > f[b]; });
  std::array<int, 3> step = {0, 0, 0};
  double previous = 1.0;
  for (int i = 0; i <= 3; ++i) {
    const double fraction = i < 3 ? f[order[i]] : 0.0;
    const Rgb v = corner(step[0], step[1], step[2]);
    for (int c = 0; c < 3; ++c) out[c] += (previous - fraction) * v[c];
    previous = fraction;
    if (i < 3) step[order[i]] = 1;
  }
  return out;
}

CubeFile ReadCube(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot open " + path);
  CubeFile cube;
  bool has_title = false, has_min = false, has_max = false;
  int line_number = 0;
  for (std::string line; std::getline(file, line);) {
    ++line_number;
    const std::string where = path + " line " + std::to_string(line_number);
    const std::vector<std::string> words = Words(line);
    if (words.empty() || words[0][0] == '#') continue;
    const std::string& keyword = words[0];
    const bool in_values = !cube.grid.values.empty();
    const auto once = [&](bool& seen) {
      if (seen || in_values) throw std::runtime_error(where + ": misplaced " + keyword);
      seen = true;
    };
    if (keyword == "TITLE") {
      once(has_title);
      const std::size_t open = line.find('"'), close = line.rfind('"');
      if (open == std::string::npos || close == open ||
          line.find_first_not_of(" \t", close + 1) != std::string::npos) {
        throw std::runtime_error(where + ": TITLE wants one quoted string");
      }
      cube.title = line.substr(open + 1, close - open - 1);
    } else if (keyword == "LUT_3D_SIZE") {
      bool seen = cube.grid.size != 0;
      once(seen);
      if (words.size() != 2) throw std::runtime_error(where + ": LUT_3D_SIZE wants one number");
      cube.grid.size = static_cast<int>(ParseNumber(words[1], where));
      if (cube.grid.size < 2 || cube.grid.size > 256) {
        throw std::runtime_error(where + ": bad LUT_3D_SIZE");
      }
      cube.grid.values.reserve(static_cast<std::size_t>(cube.grid.size) * cube.grid.size *
                               cube.grid.size);
    } else if (keyword == "DOMAIN_MIN" || keyword == "DOMAIN_MAX") {
      const bool is_min = keyword == "DOMAIN_MIN";
      once(is_min ? has_min : has_max);
      if (words.size() != 4) throw std::runtime_error(where + ": " + keyword + " wants 3 numbers");
      Rgb& domain = is_min ? cube.domain_min : cube.domain_max;
      for (int c = 0; c < 3; ++c) domain[c] = ParseNumber(words[c + 1], where);
    } else {
      if (cube.grid.size == 0) throw std::runtime_error(where + ": values before LUT_3D_SIZE");
      if (words.size() != 3) throw std::runtime_error(where + ": a value line wants 3 numbers");
      cube.grid.values.push_back(
          {ParseFloat(words[0], where), ParseFloat(words[1], where), ParseFloat(words[2], where)});
    }
  }
  const std::size_t n = static_cast<std::size_t>(cube.grid.size);
  if (n == 0 || cube.grid.values.size() != n * n * n) {
    throw std::runtime_error(path + ": " + std::to_string(cube.grid.values.size()) +
                             " values for LUT_3D_SIZE " + std::to_string(n));
  }
  return cube;
}

std::string CubeText(const CubeFile& cube) {
  std::string text = "TITLE \"" + cube.title + "\"\nLUT_3D_SIZE " + std::to_string(cube.grid.size);
  char line[128];
  std::snprintf(line, sizeof line, "\nDOMAIN_MIN %.9g %.9g %.9g\nDOMAIN_MAX %.9g %.9g %.9g\n",
                cube.domain_min[0], cube.domain_min[1], cube.domain_min[2], cube.domain_max[0],
                cube.domain_max[1], cube.domain_max[2]);
  text += line;
  for (const std::array<float, 3>& v : cube.grid.values) {
    std::snprintf(line, sizeof line, "%.9g %.9g %.9g\n", v[0], v[1], v[2]);
    text += line;
  }
  return text;
}

FileImage GridImage(int size, double step) {
  FileImage image{size, size * size, 3, TypeDesc::FLOAT, {}};
  image.samples.reserve(static_cast<std::size_t>(size) * size * size * 3);
  for (int b = 0; b < size; ++b) {
    for (int g = 0; g < size; ++g) {
      for (int r = 0; r < size; ++r) {
        for (const int i : {r, g, b}) image.samples.push_back(static_cast<float>(i * step));
      }
    }
  }
  return image;
}

LutGrid GridFromImage(const FileImage& toned, int size) {
  LutGrid grid{size, {}};
  const std::size_t count = static_cast<std::size_t>(size) * size * size;
  if (toned.width != size || toned.height != size * size || toned.channels < 3) {
    throw std::runtime_error("the toned grid image has the wrong shape");
  }
  for (std::size_t i = 0; i < count; ++i) {
    const double* px = &toned.samples[i * toned.channels];
    grid.values.push_back(
        {static_cast<float>(px[0]), static_cast<float>(px[1]), static_cast<float>(px[2])});
  }
  return grid;
}

FileImage VariedImage() {
  constexpr int kWidth = 256, kHeight = 96;
  FileImage image{kWidth, kHeight, 3, TypeDesc::UINT8, {}};
  image.samples.resize(static_cast<std::size_t>(kWidth) * kHeight * 3);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const unsigned random = Mix(static_cast<unsigned>(y * kWidth + x) * 2654435761U + 7);
      Rgb rgb{static_cast<double>(random & 255), static_cast<double>(random >> 8 & 255),
              static_cast<double>(random >> 16 & 255)};
      const double code = x;
      if (y == 0) {
        rgb = {code, code, code};
      } else if (y <= 3) {
        rgb = {0, 0, 0};
        rgb[y - 1] = code;
      } else if (y == 4 && x < 8) {
        rgb = {x & 1 ? 255.0 : 0.0, x & 2 ? 255.0 : 0.0, x & 4 ? 255.0 : 0.0};
      }
      for (int c = 0; c < 3; ++c) image.at(x, y, c) = rgb[c];
    }
  }
  return image;
}

const std::vector<Consumer>& Consumers() {
  static const std::vector<Consumer> consumers = {
      {"ffmpeg lut3d trilinear", Program::Ffmpeg, LutInterpolation::Trilinear, Rounding::Truncate},
      {"ffmpeg lut3d tetrahedral", Program::Ffmpeg, LutInterpolation::Tetrahedral,
       Rounding::Truncate},
      {"OpenColorIO linear", Program::OpenColorIO, LutInterpolation::Trilinear, Rounding::Nearest},
      {"OpenColorIO tetrahedral", Program::OpenColorIO, LutInterpolation::Tetrahedral,
       Rounding::Nearest},
  };
  return consumers;
}

bool ConsumersAvailable() {
#if defined(TAVIX_FFMPEG) && defined(TAVIX_OCIOCONVERT)
  return true;
#else
  return false;
#endif
}

std::string ApplyLut(const Consumer& consumer, const std::string& folder, const std::string& cube,
                     const std::string& input, const std::string& output) {
#if defined(TAVIX_FFMPEG) && defined(TAVIX_OCIOCONVERT)
  // Both run in `folder` with plain file names, which need no quoting in a filter graph or a
  // config file.
  RunResult result;
  const bool tetrahedral = consumer.interpolation == LutInterpolation::Tetrahedral;
  if (consumer.program == Program::Ffmpeg) {
    // rgb24 throughout: lut3d works on the 8-bit codes directly, with no conversion around it.
    const std::string filter = "format=rgb24,lut3d=file=" + cube +
                               ":interp=" + (tetrahedral ? "tetrahedral" : "trilinear");
    result = RunProgram(
        TAVIX_FFMPEG,
        {"-nostdin", "-v", "error", "-y", "-i", input, "-vf", filter, "-pix_fmt", "rgb24", output},
        folder);
  } else {
    // A FileTransform in a config, to name the interpolation: ocioconvert --lut picks
    // tetrahedral, while a FileTransform's own default for a .cube file is linear.
    const std::string config = output + ".ocio";
    WriteBytes(folder + "/" + config,
               "ocio_profile_version: 2\n"
               "search_path: .\n"
               "roles:\n  default: raw\n"
               "colorspaces:\n"
               "  - !<ColorSpace>\n    name: raw\n"
               "  - !<ColorSpace>\n    name: look\n"
               "    from_scene_reference: !<FileTransform> {src: " +
                   cube + ", interpolation: " + (tetrahedral ? "tetrahedral" : "linear") + "}\n");
    result =
        RunProgram(TAVIX_OCIOCONVERT, {input, "raw", output, "look"}, folder, {"OCIO=" + config});
  }
  if (result.exit_code == 0) return "";
  return std::string(consumer.name) + " failed (" + std::to_string(result.exit_code) +
         "): " + result.err + result.out;
#else
  (void)consumer, (void)folder, (void)cube, (void)input, (void)output;
  return "ffmpeg or ocioconvert was not found when the tests were built";
#endif
}

double RoundingExcess(Rounding rounding, double value, double code) {
  // Consumers compute in float: allow that much around the exact value.
  constexpr double kFloatSlack = 1e-3;
  const double exact = std::clamp(value * 255.0, 0.0, 255.0);
  double low = 0, high = 0;  // the exact values that can give `code`
  if (rounding == Rounding::Truncate) {
    low = code;
    high = code == 255 ? 255 : code + 1;
  } else {
    low = code - 0.5;
    high = code + 0.5;
  }
  low -= kFloatSlack;
  high += kFloatSlack;
  return exact < low ? low - exact : exact > high ? exact - high : 0.0;
}

void ErrorStats::Add(double difference) {
  max = std::max(max, std::abs(difference));
  sum += std::abs(difference);
  ++count;
}

std::vector<Look> AllLooks() {
  // Saturated stops whose hues lie far apart, so every interpolation mode bends its ramp.
  const std::vector<std::string> colours = {"--shadows",    "#1c0a4a", "--darktones", "#c8281e",
                                            "--midtones",   "#1eb43c", "--brights",   "#2846dc",
                                            "--highlights", "#fff08c"};
  const std::pair<const char*, const char*> tones[] = {
      {"Duotone", "duotone"}, {"Tritone", "tritone"}, {"Pentone", "pentone"}};
  const std::pair<const char*, const char*> modes[] = {
      {"Rgb", "rgb"}, {"LinearRgb", "linear-rgb"}, {"Lab", "lab"},
      {"Hcl", "hcl"}, {"HsvCw", "hsv-cw"},         {"HsvCcw", "hsv-ccw"}};
  std::vector<Look> looks;
  std::vector<std::string> solid = {"--tones", "solid"};
  solid.insert(solid.end(), colours.begin(), colours.end());
  looks.push_back({"Solid", solid});
  for (const auto& [tones_name, tones_key] : tones) {
    for (const auto& [mode_name, mode_key] : modes) {
      std::vector<std::string> options = {"--tones", tones_key, "--interpolation", mode_key};
      options.insert(options.end(), colours.begin(), colours.end());
      looks.push_back({std::string(tones_name) + mode_name, options});
    }
  }
  // The blend with the input colour goes into the LUT too.
  std::vector<std::string> blended = looks.back().options;
  blended.insert(blended.end(), {"--blend", "40"});
  looks.push_back({looks.back().name + "Blend40", blended});
  return looks;
}

Look LookNamed(const std::string& name) {
  for (Look& look : AllLooks()) {
    if (look.name == name) return look;
  }
  throw std::runtime_error("no look named " + name);
}

}  // namespace tavix_test
