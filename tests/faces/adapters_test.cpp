// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// The effect's three faces offer the same controls with the same defaults: the After Effects
// parameters (ParamsSetup through the host simulation), the frei0r parameters
// (f0r_get_param_info and the values of a new instance) and tavix's effect options (`tavix help
// render`), each read from the adapter's own output and compared with one written-out list.
#include <dlfcn.h>
#include <frei0r.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ae/host_sim/host_sim.h"
#include "engine/controls.h"
#include "openfx/host_sim/ofx_host.h"
#include "tests/tavix/tavix_process.h"

namespace tavix_test {
namespace {

namespace th = tavix::ae::host_sim;

// One control as every face should offer it. Defaults are written as tavix takes them: a
// choice's keyword, a colour as #rrggbb, a percentage as a number, "-" for a button.
struct Row {
  const char* name;     // as After Effects and frei0r show it
  const char* keyword;  // tavix's option
  const char* dephault;
  int ae_index;  // fixed: projects saved by the host hold values against it
};

// In the order frei0r numbers its parameters and tavix lists its options. The After Effects
// indices keep their own order, in which Flip Colors comes before Interpolation.
const Row kRows[] = {
    {"Tones", "tones", "duotone", 1},
    {"Highlights", "highlights", "#ffffff", 2},
    {"Brights", "brights", "#e6d2b4", 3},
    {"Midtones", "midtones", "#b48250", 4},
    {"Darktones", "darktones", "#503c28", 5},
    {"Shadows", "shadows", "#000000", 6},
    {"Interpolation", "interpolation", "rgb", 8},
    {"Flip Colors", "flip", "-", 7},
    {"Blend w. Original", "blend", "0", 9},
};

std::string Hex(int red, int green, int blue) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", red, green, blue);
  return text;
}

// A choice as typed: lower case, spaces as dashes ("Linear RGB" -> "linear-rgb").
std::string Key(std::string text) {
  for (char& c : text) c = c == ' ' ? '-' : static_cast<char>(std::tolower(c));
  return text;
}

std::string Number(double value) {
  std::ostringstream text;
  text << value;
  return text.str();
}

// ---- What each face offers -------------------------------------------------------------------

struct Offered {
  std::string name;
  std::string dephault;
};

// A parameter's default, written as in Row.
std::string DefaultOf(const th::StoredParam& param) {
  const PF_ParamDef& def = param.def;
  switch (def.param_type) {
    case PF_Param_POPUP: {
      std::istringstream names(param.names);
      std::string choice;
      for (int n = 0; n < def.u.pd.dephault && std::getline(names, choice, '|'); ++n) {
      }
      return Key(choice);
    }
    case PF_Param_COLOR:
      return Hex(def.u.cd.dephault.red, def.u.cd.dephault.green, def.u.cd.dephault.blue);
    case PF_Param_BUTTON:
      return "-";
    case PF_Param_FLOAT_SLIDER:
      return Number(def.u.fs_d.dephault);
    default:
      return "type " + std::to_string(def.param_type);
  }
}

// Indexed by parameter index; index 0, the input layer, is left empty.
std::vector<Offered> AfterEffectsParameters() {
  th::Host host(TAVIX_PLUGIN);
  EXPECT_EQ(host.GlobalSetup(), 0);
  EXPECT_EQ(host.ParamsSetup(), 0);
  std::vector<Offered> offered(static_cast<std::size_t>(host.param_count()));
  for (int i = 1; i < host.param_count(); ++i) {
    const PF_ParamDef& def = host.param(i).def;
    offered[static_cast<std::size_t>(i)] = {
        std::string(def.PF_DEF_NAME, strnlen(def.PF_DEF_NAME, sizeof def.PF_DEF_NAME)),
        DefaultOf(host.param(i))};
  }
  return offered;
}

std::vector<Offered> Frei0rParameters() {
  std::vector<Offered> offered;
  void* module = dlopen(TAVIX_FREI0R_MODULE, RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    ADD_FAILURE() << dlerror();
    return offered;
  }
  const auto find = [&](const char* name) { return dlsym(module, name); };
  const auto init = reinterpret_cast<decltype(&f0r_init)>(find("f0r_init"));
  const auto plugin_info =
      reinterpret_cast<decltype(&f0r_get_plugin_info)>(find("f0r_get_plugin_info"));
  const auto param_info =
      reinterpret_cast<decltype(&f0r_get_param_info)>(find("f0r_get_param_info"));
  const auto construct = reinterpret_cast<decltype(&f0r_construct)>(find("f0r_construct"));
  const auto get_value =
      reinterpret_cast<decltype(&f0r_get_param_value)>(find("f0r_get_param_value"));
  const auto destruct = reinterpret_cast<decltype(&f0r_destruct)>(find("f0r_destruct"));
  init();
  f0r_plugin_info_t plugin{};
  plugin_info(&plugin);
  f0r_instance_t instance = construct(16, 16);
  for (int i = 0; i < plugin.num_params; ++i) {
    f0r_param_info_t info{};
    param_info(&info, i);
    Offered& o = offered.emplace_back();
    o.name = info.name;
    switch (info.type) {
      case F0R_PARAM_STRING: {
        f0r_param_string text = nullptr;
        get_value(instance, &text, i);
        o.dephault = text;
        break;
      }
      case F0R_PARAM_COLOR: {
        f0r_param_color_t c{};
        get_value(instance, &c, i);
        const auto byte = [](float v) { return static_cast<int>(std::lround(v * 255.0)); };
        o.dephault = Hex(byte(c.r), byte(c.g), byte(c.b));
        break;
      }
      case F0R_PARAM_BOOL: {
        // A button that is pressed when true; off by default.
        double value = -1;
        get_value(instance, &value, i);
        o.dephault = value == 0.0 ? "-" : "pressed";
        break;
      }
      case F0R_PARAM_DOUBLE: {
        double value = -1;
        get_value(instance, &value, i);
        o.dephault = Number(value * 100);  // 0..1 for 0..100 %
        break;
      }
      default:
        o.dephault = "type " + std::to_string(info.type);
    }
  }
  destruct(instance);
  dlclose(module);
  return offered;
}

// The effect options of `tavix help render`, in their order: "--name" and the default that the
// help gives in "(default X)" or "(default X;", "-" where it gives none.
std::vector<Offered> TavixOptions() {
  std::vector<Offered> offered;
  const RunResult help = RunTavix({"help", "render"});
  EXPECT_EQ(help.exit_code, 0) << help.err;
  const std::string& text = help.out;
  const std::size_t begin = text.find("effect options");
  const std::size_t end = text.find("other options");
  if (begin == std::string::npos || end == std::string::npos) {
    ADD_FAILURE() << "no effect options in\n" << text;
    return offered;
  }
  std::istringstream lines(text.substr(begin, end - begin));
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("  --", 0) == 0) {
      const std::size_t name_end = line.find(' ', 4);
      offered.push_back({line.substr(4, name_end - 4), "-"});
    }
    const std::size_t at = line.find("(default ");
    if (at != std::string::npos && !offered.empty()) {
      const std::size_t from = at + 9;
      offered.back().dephault = line.substr(from, line.find_first_of(";)", from) - from);
    }
  }
  return offered;
}

// ---- The comparison ----------------------------------------------------------------------------

TEST(Adapters, OfferTheSameControlsInTheSameOrderWithTheSameDefaults) {
  const std::vector<Offered> ae = AfterEffectsParameters();
  const std::vector<Offered> frei0r = Frei0rParameters();
  const std::vector<Offered> tavix = TavixOptions();
  constexpr std::size_t kCount = std::size(kRows);
  ASSERT_EQ(ae.size(), kCount + 1);  // and the input layer
  ASSERT_EQ(frei0r.size(), kCount);
  ASSERT_EQ(tavix.size(), kCount);
  for (std::size_t i = 0; i < kCount; ++i) {
    const Row& row = kRows[i];
    SCOPED_TRACE(row.name);
    const Offered& at_ae = ae[static_cast<std::size_t>(row.ae_index)];
    EXPECT_EQ(at_ae.name, row.name);
    EXPECT_EQ(at_ae.dephault, row.dephault);
    EXPECT_EQ(frei0r[i].name, row.name);
    EXPECT_EQ(frei0r[i].dephault, row.dephault);
    EXPECT_EQ(tavix[i].name, row.keyword);
    EXPECT_EQ(tavix[i].dephault, row.dephault);
  }
}

// ---- Values a host should not give ------------------------------------------------------------
//
// A percentage outside its range, one that is not a number and a choice outside the list each
// render, on every face, as the value the controls table puts in its place: the range's end, the
// default, the table's stand-in for an unlisted choice. (tavix refuses such values before they
// reach the engine.)

struct CleanupCase {
  const char* what;
  const char* keyword;
  double given;    // a Popup value counted from 1, or a percentage in percent
  double renders;  // what it must render as
  double other;    // a valid value that renders differently, to show the control is read
};

const double kNaN = std::numeric_limits<double>::quiet_NaN();

const CleanupCase kCleanupCases[] = {
    {"BlendNotANumber", "blend", kNaN, 0.0, 50.0},
    {"BlendAboveRange", "blend", 250.0, 100.0, 50.0},
    {"BlendBelowRange", "blend", -40.0, 0.0, 50.0},
    {"TonesBelowList", "tones", 0, 3, 1},
    {"TonesAboveList", "tones", 9, 3, 1},
    {"InterpolationBelowList", "interpolation", -2, 1, 3},
    {"InterpolationAboveList", "interpolation", 7, 1, 3},
};

constexpr int kFrameWidth = 16, kFrameHeight = 4;

// Straight 8-bit red, green, blue and alpha of the frame every face renders.
std::array<unsigned char, 4> FramePixel(int x, int y) {
  const int i = y * kFrameWidth + x;
  return {static_cast<unsigned char>(i * 37 % 256), static_cast<unsigned char>(i * 91 % 256),
          static_cast<unsigned char>(i * 53 % 256), static_cast<unsigned char>(128 + i % 128)};
}

// The frame toned with one control set to `value` (the rest at their defaults), red, green, blue
// and alpha per pixel.
using Render = std::function<std::vector<unsigned char>(const char* keyword, double value)>;

std::vector<unsigned char> AfterEffectsRender(const char* keyword, double value) {
  th::Host host(TAVIX_PLUGIN);
  EXPECT_EQ(host.GlobalSetup(), 0);
  EXPECT_EQ(host.ParamsSetup(), 0);
  const int index = tavix::controls::ControlOf(keyword).ae_index;
  if (host.param(index).def.param_type == PF_Param_POPUP) {
    host.SetPopup(index, static_cast<A_long>(value));
  } else {
    host.SetFloat(index, value);
  }
  th::Image input(th::Depth::U8, kFrameWidth, kFrameHeight), output = input;
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) {
      const auto p = FramePixel(x, y);
      input.Set(x, y,
                th::Pixel{static_cast<double>(p[3]), static_cast<double>(p[0]),
                          static_cast<double>(p[1]), static_cast<double>(p[2])});
    }
  }
  EXPECT_EQ(host.LegacyRender(input, output), 0);
  std::vector<unsigned char> rgba;
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) {
      const th::Pixel p = output.Get(x, y);
      for (const double c : {p.red, p.green, p.blue, p.alpha}) {
        rgba.push_back(static_cast<unsigned char>(c));
      }
    }
  }
  return rgba;
}

std::vector<unsigned char> Frei0rRender(const char* keyword, double value) {
  std::vector<unsigned char> rgba;
  void* module = dlopen(TAVIX_FREI0R_MODULE, RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    ADD_FAILURE() << dlerror();
    return rgba;
  }
  const auto find = [&](const char* name) { return dlsym(module, name); };
  const auto construct = reinterpret_cast<decltype(&f0r_construct)>(find("f0r_construct"));
  const auto set_value =
      reinterpret_cast<decltype(&f0r_set_param_value)>(find("f0r_set_param_value"));
  const auto update = reinterpret_cast<decltype(&f0r_update)>(find("f0r_update"));
  const auto destruct = reinterpret_cast<decltype(&f0r_destruct)>(find("f0r_destruct"));
  reinterpret_cast<decltype(&f0r_init)>(find("f0r_init"))();
  f0r_instance_t instance = construct(kFrameWidth, kFrameHeight);
  const tavix::controls::Control& control = tavix::controls::ControlOf(keyword);
  const int index = static_cast<int>(&control - tavix::controls::kControls);
  if (control.kind == tavix::controls::Kind::Popup) {
    // A popup takes a choice's keyword; a value outside the list is a text of no choice.
    const int choice = static_cast<int>(value);
    std::string text = "no-such-choice";
    if (choice >= 1 && choice <= static_cast<int>(control.choices.size())) {
      text = control.choices[static_cast<std::size_t>(choice - 1)].keyword;
    }
    f0r_param_string param = text.data();
    set_value(instance, &param, index);
  } else {
    double unit = value / 100;  // 0..1 for 0..100 %
    set_value(instance, &unit, index);
  }
  std::vector<std::uint32_t> in(kFrameWidth * kFrameHeight), out(in.size());
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) {
      std::memcpy(&in[static_cast<std::size_t>(y * kFrameWidth + x)], FramePixel(x, y).data(), 4);
    }
  }
  update(instance, 0.0, in.data(), out.data());
  destruct(instance);
  dlclose(module);
  const auto* bytes = reinterpret_cast<const unsigned char*>(out.data());
  rgba.assign(bytes, bytes + out.size() * sizeof(std::uint32_t));
  return rgba;
}

std::vector<unsigned char> OpenFxRender(const char* keyword, double value) {
  namespace os = tavix::openfx::host_sim;
  std::vector<unsigned char> rgba;
  os::Host host(TAVIX_OFX_BINARY);
  EXPECT_EQ(host.Load(), kOfxStatOK);
  EXPECT_EQ(host.Describe(), kOfxStatOK);
  EXPECT_EQ(host.DescribeInContext(kOfxImageEffectContextFilter), kOfxStatOK);
  std::unique_ptr<os::Effect> instance = host.NewInstance(kOfxImageEffectContextFilter);
  EXPECT_EQ(host.CreateInstance(*instance), kOfxStatOK);
  // A choice holds its index, counted from 0.
  const bool popup = tavix::controls::ControlOf(keyword).kind == tavix::controls::Kind::Popup;
  instance->params.Find(keyword)->value = {popup ? value - 1 : value};
  const OfxRectI bounds{0, 0, kFrameWidth, kFrameHeight};
  os::Frame source = os::Frame::Make(kOfxBitDepthByte, kOfxImageComponentRGBA, bounds, 0, false);
  os::Frame output = os::Frame::Make(kOfxBitDepthByte, kOfxImageComponentRGBA, bounds, 0, false);
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) std::memcpy(source.At(x, y), FramePixel(x, y).data(), 4);
  }
  instance->FindClip(kOfxImageEffectSimpleSourceClipName)->frame = &source;
  instance->FindClip(kOfxImageEffectOutputClipName)->frame = &output;
  EXPECT_EQ(host.Render(*instance, bounds), kOfxStatOK);
  for (int y = 0; y < kFrameHeight; ++y) {
    const unsigned char* row = output.At(0, y);
    rgba.insert(rgba.end(), row, row + kFrameWidth * 4);
  }
  EXPECT_EQ(host.DestroyInstance(*instance), kOfxStatOK);
  EXPECT_EQ(host.Unload(), kOfxStatOK);
  return rgba;
}

TEST(Adapters, RenderInvalidValuesAsTheControlsTableReplacesThem) {
  const std::pair<const char*, Render> faces[] = {
      {"After Effects", AfterEffectsRender},
      {"frei0r", Frei0rRender},
      {"OpenFX", OpenFxRender},
  };
  for (const auto& [face, render] : faces) {
    for (const CleanupCase& c : kCleanupCases) {
      SCOPED_TRACE(std::string(face) + ": " + c.what);
      const std::vector<unsigned char> given = render(c.keyword, c.given);
      const std::vector<unsigned char> replaced = render(c.keyword, c.renders);
      ASSERT_EQ(given.size(), std::size_t{kFrameWidth * kFrameHeight * 4});
      EXPECT_EQ(given, replaced);
      EXPECT_NE(replaced, render(c.keyword, c.other));
    }
  }
}

}  // namespace
}  // namespace tavix_test
