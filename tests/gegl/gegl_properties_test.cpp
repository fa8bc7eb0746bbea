// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// qv:tavix as GEGL itself reads it, loaded from the build's module folder by the GEGL library:
// its keys, and one property per control with the control's keyword, name, explanation, kind,
// default and range; the popups' choices as GIMP shows them and as they are typed; GIMP's rule
// for hiding the colours a Tones choice does not use; and a colour held in linear light still
// reaching the engine as its bytes.
#include <gegl-plugin.h>
#include <gegl.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/controls.h"
#include "engine/tone.h"

namespace gegl_test {
namespace {

namespace ctl = tavix::controls;

class GeglWithModule : public ::testing::Environment {
 public:
  void SetUp() override {
    // The build's module and GEGL's core operations (the graphs below need gegl:buffer-source).
    g_setenv("GEGL_PATH", TAVIX_GEGL_MODULE_DIR ":" TAVIX_GEGL_CORE_DIR, TRUE);
    g_setenv("GEGL_SWAP", "RAM", TRUE);
    gegl_init(nullptr, nullptr);
    // Chunks of one image toned on several threads at once, as GIMP renders.
    g_object_set(gegl_config(), "threads", 4, nullptr);
  }
  void TearDown() override { gegl_exit(); }
};
const ::testing::Environment* const kGegl = ::testing::AddGlobalTestEnvironment(new GeglWithModule);

GParamSpec* SpecNamed(const char* name) {
  guint count = 0;
  GParamSpec** specs = gegl_operation_list_properties("qv:tavix", &count);
  GParamSpec* found = nullptr;
  for (guint i = 0; i < count; ++i) {
    if (std::string(g_param_spec_get_name(specs[i])) == name) found = specs[i];
  }
  g_free(specs);
  return found;
}

TEST(GeglPropertiesTest, OperationCarriesTheEffectsNameAndSummary) {
  ASSERT_TRUE(gegl_has_operation("qv:tavix"));
  EXPECT_STREQ(gegl_operation_get_key("qv:tavix", "title"), ctl::kEffectName);
  EXPECT_STREQ(gegl_operation_get_key("qv:tavix", "description"), ctl::kEffectSummary);
  // Tools > GEGL Operation lists it with the colour operations.
  EXPECT_STREQ(gegl_operation_get_key("qv:tavix", "categories"), "color");
}

// One property per control, in the table's order.
TEST(GeglPropertiesTest, OnePropertyPerControlInTableOrder) {
  guint count = 0;
  GParamSpec** specs = gegl_operation_list_properties("qv:tavix", &count);
  ASSERT_EQ(count, static_cast<guint>(ctl::kControlCount));
  for (guint i = 0; i < count; ++i) {
    const ctl::Control& control = ctl::kControls[i];
    EXPECT_STREQ(g_param_spec_get_name(specs[i]), control.name.keyword);
    EXPECT_STREQ(g_param_spec_get_nick(specs[i]), control.name.text);
    EXPECT_STREQ(g_param_spec_get_blurb(specs[i]), control.name.explanation);
  }
  g_free(specs);
}

// The popups: enumerations whose values count from 1, named by the popup's texts (what GIMP's
// popup shows) with the keywords as nicks (what gegl's chain and GIMP's rules take).
TEST(GeglPropertiesTest, PopupsAreEnumerationsOfTheirChoices) {
  for (const char* keyword : {"tones", "interpolation"}) {
    SCOPED_TRACE(keyword);
    const ctl::Control& control = ctl::ControlOf(keyword);
    GParamSpec* spec = SpecNamed(keyword);
    ASSERT_NE(spec, nullptr);
    ASSERT_TRUE(G_IS_PARAM_SPEC_ENUM(spec));
    GEnumClass* enumeration = G_PARAM_SPEC_ENUM(spec)->enum_class;
    ASSERT_EQ(enumeration->n_values, control.choices.size());
    for (std::size_t k = 0; k < control.choices.size(); ++k) {
      const GEnumValue* value = g_enum_get_value(enumeration, static_cast<gint>(k + 1));
      ASSERT_NE(value, nullptr);
      EXPECT_STREQ(value->value_name, control.choices[k].text);
      EXPECT_STREQ(value->value_nick, control.choices[k].keyword);
    }
    EXPECT_EQ(G_PARAM_SPEC_ENUM(spec)->default_value, control.choice_default);
  }
  EXPECT_STREQ(g_enum_get_value(G_PARAM_SPEC_ENUM(SpecNamed("tones"))->enum_class, 2)->value_name,
               "Duotone");
  EXPECT_STREQ(
      g_enum_get_value_by_nick(G_PARAM_SPEC_ENUM(SpecNamed("interpolation"))->enum_class, "hsv-ccw")
          ->value_name,
      "HSV CCW");
}

TEST(GeglPropertiesTest, ColoursDefaultToTheTablesBytes) {
  const struct {
    const char* keyword;
    std::uint8_t rgb[3];
  } kDefaults[] = {{"highlights", {255, 255, 255}},
                   {"brights", {230, 210, 180}},
                   {"midtones", {180, 130, 80}},
                   {"darktones", {80, 60, 40}},
                   {"shadows", {0, 0, 0}}};
  for (const auto& expected : kDefaults) {
    SCOPED_TRACE(expected.keyword);
    GParamSpec* spec = SpecNamed(expected.keyword);
    ASSERT_NE(spec, nullptr);
    ASSERT_TRUE(GEGL_IS_PARAM_SPEC_COLOR(spec));
    std::uint8_t rgba[4] = {};
    gegl_color_get_pixel(gegl_param_spec_color_get_default(spec), babl_format("R'G'B'A u8"), rgba);
    EXPECT_EQ(rgba[0], expected.rgb[0]);
    EXPECT_EQ(rgba[1], expected.rgb[1]);
    EXPECT_EQ(rgba[2], expected.rgb[2]);
  }
}

TEST(GeglPropertiesTest, FlipIsABooleanAndBlendAPercentage) {
  GParamSpec* flip = SpecNamed("flip");
  ASSERT_NE(flip, nullptr);
  ASSERT_TRUE(G_IS_PARAM_SPEC_BOOLEAN(flip));
  EXPECT_FALSE(G_PARAM_SPEC_BOOLEAN(flip)->default_value);

  GParamSpec* blend = SpecNamed("blend");
  ASSERT_NE(blend, nullptr);
  ASSERT_TRUE(GEGL_IS_PARAM_SPEC_DOUBLE(blend));
  EXPECT_EQ(G_PARAM_SPEC_DOUBLE(blend)->minimum, 0.0);
  EXPECT_EQ(G_PARAM_SPEC_DOUBLE(blend)->maximum, 100.0);
  EXPECT_EQ(G_PARAM_SPEC_DOUBLE(blend)->default_value, 0.0);
  EXPECT_EQ(GEGL_PARAM_SPEC_DOUBLE(blend)->ui_minimum, 0.0);
  EXPECT_EQ(GEGL_PARAM_SPEC_DOUBLE(blend)->ui_maximum, 100.0);
  EXPECT_EQ(GEGL_PARAM_SPEC_DOUBLE(blend)->ui_digits, 1);
}

// GIMP hides a control whose "visible" rule is false: each colour shows exactly for the Tones
// choices whose ramp uses it, Interpolation unless Solid; Tones, Flip and Blend always.
TEST(GeglPropertiesTest, ControlsShowForTheTonesChoicesThatUseThem) {
  const struct {
    const char* keyword;
    const char* visible;  // null: no rule, always shown
  } kRules[] = {{"tones", nullptr},
                {"highlights", "tones {duotone, tritone, pentone}"},
                {"brights", "tones {pentone}"},
                {"midtones", "tones {solid, tritone, pentone}"},
                {"darktones", "tones {pentone}"},
                {"shadows", "tones {duotone, tritone, pentone}"},
                {"interpolation", "tones {duotone, tritone, pentone}"},
                {"flip", nullptr},
                {"blend", nullptr}};
  for (const auto& rule : kRules) {
    SCOPED_TRACE(rule.keyword);
    GParamSpec* spec = SpecNamed(rule.keyword);
    ASSERT_NE(spec, nullptr);
    EXPECT_STREQ(gegl_param_spec_get_property_key(spec, "visible"), rule.visible);
  }
}

// Tones one 8-bit pixel in Solid mode through a graph, with Midtones set as `midtones`.
void SolidPixel(GeglColor* midtones, std::uint8_t out[4]) {
  const Babl* format = babl_format("R'G'B'A u8");
  const GeglRectangle rect = {0, 0, 1, 1};
  GeglBuffer* buffer = gegl_buffer_new(&rect, format);
  const std::uint8_t in[4] = {10, 200, 30, 255};
  gegl_buffer_set(buffer, &rect, 0, format, in, GEGL_AUTO_ROWSTRIDE);
  GeglNode* graph = gegl_node_new();
  GeglNode* source =
      gegl_node_new_child(graph, "operation", "gegl:buffer-source", "buffer", buffer, nullptr);
  GeglNode* tone = gegl_node_new_child(graph, "operation", "qv:tavix", "tones", 1, "midtones",
                                       midtones, nullptr);
  gegl_node_link(source, tone);
  gegl_node_blit(tone, 1.0, &rect, format, out, GEGL_AUTO_ROWSTRIDE, GEGL_BLIT_DEFAULT);
  g_object_unref(graph);
  g_object_unref(buffer);
}

// GEGL holds colours as linear floats; however one was given, the engine gets its encoded bytes
// by the table's rule, rounded to the nearest byte.
TEST(GeglPropertiesTest, ColourHeldInLinearLightReachesTheEngineAsItsBytes) {
  const auto linear = [](double byte) {
    const double v = byte / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  GeglColor* typed = gegl_color_new("#b48250");
  GeglColor* linear_floats = gegl_color_new(nullptr);
  gegl_color_set_rgba(linear_floats, linear(180), linear(130), linear(80), 1.0);
  // A hair off the byte, as a colour picked in linear light may be: still the nearest byte.
  GeglColor* near_bytes = gegl_color_new(nullptr);
  gegl_color_set_rgba(near_bytes, linear(180.3), linear(129.7), linear(80.49), 1.0);
  ASSERT_TRUE(gegl_has_operation("gegl:buffer-source"));
  for (GeglColor* colour : {typed, linear_floats, near_bytes}) {
    std::uint8_t out[4] = {};
    SolidPixel(colour, out);
    EXPECT_EQ(out[0], 180);
    EXPECT_EQ(out[1], 130);
    EXPECT_EQ(out[2], 80);
    EXPECT_EQ(out[3], 255);
    g_object_unref(colour);
  }
}

// One node rendered again after each change of a control, as GIMP's preview does: every render
// of a large image over several threads equals the engine's reference for the values then set.
TEST(GeglPropertiesTest, EachChangeOfAControlIsTonedOnTheNextRender) {
  constexpr int kWidth = 1024, kHeight = 384;
  const Babl* format = babl_format("R'G'B'A u16");
  const GeglRectangle rect = {0, 0, kWidth, kHeight};
  std::vector<std::uint16_t> in(std::size_t{4} * kWidth * kHeight);
  std::uint32_t state = 7;
  for (std::uint16_t& sample : in) {
    state = state * 1664525u + 1013904223u;
    sample = static_cast<std::uint16_t>(state >> 16);
  }
  GeglBuffer* buffer = gegl_buffer_new(&rect, format);
  gegl_buffer_set(buffer, &rect, 0, format, in.data(), GEGL_AUTO_ROWSTRIDE);
  GeglNode* graph = gegl_node_new();
  GeglNode* source =
      gegl_node_new_child(graph, "operation", "gegl:buffer-source", "buffer", buffer, nullptr);
  GeglNode* tone = gegl_node_new_child(graph, "operation", "qv:tavix", nullptr);
  gegl_node_link(source, tone);

  tavix::ToneValues values = ctl::DefaultValues();
  const auto expect_reference = [&](const char* what) {
    SCOPED_TRACE(what);
    std::vector<std::uint16_t> out(in.size()), want(in.size());
    gegl_node_blit(tone, 1.0, &rect, format, out.data(), GEGL_AUTO_ROWSTRIDE, GEGL_BLIT_DEFAULT);
    const tavix::ToneTablePtr table = tavix::BuildToneTable(values);
    tavix::RowToner(*table, {tavix::SampleDepth::U16Full, tavix::ChannelOrder::Rgba},
                    tavix::Kernel::Reference)
        .ToneRow(in.data(), want.data(), std::size_t{1} * kWidth * kHeight);
    EXPECT_TRUE(out == want);
  };
  expect_reference("defaults");
  gegl_node_set(tone, "tones", 4, "interpolation", 4, nullptr);
  values.tones = tavix::ToneMode::Pentone;
  values.interpolation = tavix::InterpolationMode::Hcl;
  expect_reference("Pentone, HCL");
  GeglColor* red = gegl_color_new("#ee6352");
  gegl_node_set(tone, "darktones", red, "blend", 37.5, nullptr);
  g_object_unref(red);
  values.darktones = tavix::PackColor(0xee, 0x63, 0x52);
  values.blend_percent = 37.5;
  expect_reference("Darktones, Blend");
  gegl_node_set(tone, "flip", TRUE, nullptr);
  values = ctl::Flipped(values);
  expect_reference("Flip");
  g_object_unref(graph);
  g_object_unref(buffer);
}

}  // namespace
}  // namespace gegl_test
