// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// The effect's controls as every adapter reads them: which colours each Tones value uses, the
// defaults, Flip, and choices read from typed text.
#include "engine/controls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace tavix::controls {
namespace {

// Copies only the first count entries, so comparing the result with an expected vector checks the
// number of stops as well as their order.
std::vector<Stop> Used(ToneMode tones) {
  const StopList list = StopsOf(tones);
  return {list.stops.begin(), list.stops.begin() + list.count};
}

TEST(StopsOf, EachTonesValueUsesItsColoursDarkestFirst) {
  using enum Stop;
  // Named once because six rows expect it: value 3 itself and the five values outside the list.
  const std::vector<Stop> tritone = {Shadows, Midtones, Highlights};
  const struct {
    std::int32_t tones;
    std::vector<Stop> stops;
    bool interpolated;
  } cases[] = {
      {1, {Midtones}, false},
      {2, {Shadows, Highlights}, true},
      {3, tritone, true},
      {4, {Shadows, Darktones, Midtones, Brights, Highlights}, true},
      // Values outside the list, as a saved project may hold them: Tritone.
      {0, tritone, true},
      {5, tritone, true},
      {-1, tritone, true},
      {std::numeric_limits<std::int32_t>::max(), tritone, true},
      {std::numeric_limits<std::int32_t>::min(), tritone, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("tones " + std::to_string(c.tones));
    const auto tones = static_cast<ToneMode>(c.tones);
    EXPECT_EQ(Used(tones), c.stops);
    for (const Control& control : kControls) {
      // A colour control counts as used when its stop occurs exactly once in the row's list, the
      // interpolation control when the row says so, and a control of another field for every tones
      // value. With tones 1 the Midtones colour is used, but the other colours and the
      // interpolation are not.
      const bool used = control.field == Field::Colour
                            ? std::count(c.stops.begin(), c.stops.end(), control.stop) == 1
                        : control.field == Field::Interpolation ? c.interpolated
                                                                : true;
      EXPECT_EQ(IsUsed(control, tones), used) << control.name.text;
    }
    // Has to agree with what IsUsed gave for the interpolation control, including the values read
    // as Tritone, where both are true.
    EXPECT_EQ(UsesInterpolation(tones), c.interpolated);
  }
}

// Duotone uses only shadows and highlights, but the other three colours are pinned too, since they
// come into use once another Tones value is chosen.
TEST(Controls, DefaultsAreTheEffectsOwn) {
  const ToneValues v = DefaultValues();
  EXPECT_EQ(v.tones, ToneMode::Duotone);
  EXPECT_EQ(v.highlights, PackColor(255, 255, 255));
  EXPECT_EQ(v.brights, PackColor(230, 210, 180));
  EXPECT_EQ(v.midtones, PackColor(180, 130, 80));
  EXPECT_EQ(v.darktones, PackColor(80, 60, 40));
  EXPECT_EQ(v.shadows, PackColor(0, 0, 0));
  EXPECT_EQ(v.interpolation, InterpolationMode::Rgb);
  EXPECT_EQ(v.blend_percent, 0.0);
}

TEST(Controls, FlipReversesTheColoursAroundMidtones) {
  // Fifteen different channel values, so that a colour in the wrong place or with its channels
  // mixed cannot match by coincidence.
  ToneValues v = DefaultValues();
  v.highlights = PackColor(1, 2, 3);
  v.brights = PackColor(4, 5, 6);
  v.midtones = PackColor(7, 8, 9);
  v.darktones = PackColor(10, 11, 12);
  v.shadows = PackColor(13, 14, 15);
  const ToneValues flipped = Flipped(v);
  EXPECT_EQ(flipped.highlights, v.shadows);
  EXPECT_EQ(flipped.brights, v.darktones);
  EXPECT_EQ(flipped.midtones, v.midtones);
  EXPECT_EQ(flipped.darktones, v.brights);
  EXPECT_EQ(flipped.shadows, v.highlights);
  // Flipping swaps two pairs and keeps the middle, so a second flip must restore all five colours.
  const ToneValues twice = Flipped(flipped);
  for (const Stop stop :
       {Stop::Shadows, Stop::Darktones, Stop::Midtones, Stop::Brights, Stop::Highlights}) {
    EXPECT_EQ(ColourOf(twice, stop), ColourOf(v, stop));
  }
}

TEST(Controls, PopupTextsJoinWithBars) {
  // A text's position is its choice number counted from 1, so Solid is 1 and Pentone 4, as
  // FindChoice returns them. Bars stand only between texts, with none at either end.
  EXPECT_STREQ(kJoinedTexts<kToneChoices>.data(), "Solid|Duotone|Tritone|Pentone");
  EXPECT_STREQ(kJoinedTexts<kInterpolationChoices>.data(), "RGB|Linear RGB|Lab|HCL|HSV CW|HSV CCW");
}

TEST(FindChoice, MatchesWholeKeywordsAndTextsWithoutRegardToCase) {
  const struct {
    const char* typed;
    int tones;  // 0: none
  } tones[] = {{"solid", 1}, {"Duotone", 2}, {"TRITONE", 3},  {"pentone", 4},
               {"", 0},      {"tri", 0},     {"tritones", 0}, {"tritone ", 0}};
  // The result is the choice's number from 1, or 0 for no match. A prefix such as "tri", an added
  // letter and a trailing space all give 0, so input is not trimmed or completed.
  for (const auto& c : tones) {
    EXPECT_EQ(FindChoice(ControlOf("tones"), c.typed), c.tones) << c.typed;
  }
  const struct {
    const char* typed;
    int interpolation;
  } interpolations[] = {{"rgb", 1},         {"Linear-RGB", 2}, {"lab", 3},        {"HCL", 4},
                        {"hsv-cw", 5},      {"hsv-ccw", 6},    {"Linear RGB", 2}, {"linear rgb", 2},
                        {"HSV cw", 5},      {"hsv ccw", 6},    {"hsv", 0},        {"linear_rgb", 0},
                        {"Linear  RGB", 0}, {"HSV-CW ", 0},    {"hsv cw\n", 0}};
  // These choices have a hyphenated keyword and a spaced text, and either matches: "Linear-RGB"
  // and "linear rgb" both give 2. An underscore, a doubled space or a trailing newline matches
  // neither.
  for (const auto& c : interpolations) {
    EXPECT_EQ(FindChoice(ControlOf("interpolation"), c.typed), c.interpolation) << c.typed;
  }
}

// ---- Values as hosts give them ----------------------------------------------------------------

TEST(CleanPercent, ClampsToTheRangeAndReadsNotANumberAsTheDefault) {
  const PercentRange& blend = ControlOf("blend").percent;
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double given, valid;
  } cases[] = {{0.0, 0.0},  {37.5, 37.5}, {100.0, 100.0}, {100.5, 100.0},
               {-0.5, 0.0}, {inf, 100.0}, {-inf, 0.0},    {nan, blend.dephault}};
  for (const auto& c : cases) {
    EXPECT_EQ(CleanPercent(blend, c.given), c.valid) << c.given;
    // The same rule on the 0..1 scale of the range.
    EXPECT_EQ(CleanUnit(blend, UnitOfPercent(blend, c.given)), UnitOfPercent(blend, c.valid))
        << c.given;
  }
}

TEST(CleanChoice, KeepsListedValuesAndReadsOthersAsTheUnlistedChoice) {
  for (const Control& control : kControls) {
    if (control.kind != Kind::Popup) continue;
    SCOPED_TRACE(control.name.keyword);
    const int count = static_cast<int>(control.choices.size());
    for (int value = 1; value <= count; ++value) {
      EXPECT_EQ(CleanChoice(control, value), value);
      // The same choice counted from zero: index 0 is value 1, and the result is still counted
      // from 1.
      EXPECT_EQ(CleanChoiceFromZero(control, value - 1), value);
    }
    for (const int value :
         {0, -1, count + 1, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}) {
      EXPECT_EQ(CleanChoice(control, value), control.choice_unlisted) << value;
    }
    // Zero is missing here because it is a valid index, while count is already one too far. The
    // largest int would overflow if 1 were added before the range check.
    for (const int index :
         {-1, count, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}) {
      EXPECT_EQ(CleanChoiceFromZero(control, index), control.choice_unlisted) << index;
    }
  }
}

TEST(ColourChannels, BytesComeBackAndUnitsRoundHalfUpWithinZeroToOne) {
  // The counter is an int because an 8-bit one would wrap from 255 to 0 and never end the loop.
  for (int byte = 0; byte < 256; ++byte) {
    const auto b = static_cast<std::uint8_t>(byte);
    EXPECT_EQ(UnitOfByte(b), byte / 255.0);
    EXPECT_EQ(ByteOfUnit(UnitOfByte(b)), b);
  }
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double unit;
    int byte;
  } cases[] = {{nan, 0}, {-0.25, 0}, {1.75, 255}, {0.6 / 255, 1}, {0.4 / 255, 0}};
  for (const auto& c : cases) EXPECT_EQ(ByteOfUnit(c.unit), c.byte) << c.unit;
  // Half of 255 is 127.5, which rounds up to 128, and the not-a-number blue becomes 0.
  EXPECT_EQ(ColourOfUnits(1.0, 0.5, nan), PackColor(255, 128, 0));
  // Going back gives 128 / 255, about 0.502, not the original 0.5: bytes survive the round trip,
  // arbitrary units do not.
  const Rgb units = UnitsOfColour(PackColor(255, 128, 0));
  EXPECT_EQ(units.r, 1.0);
  EXPECT_EQ(units.g, 128 / 255.0);
  EXPECT_EQ(units.b, 0.0);
}

}  // namespace
}  // namespace tavix::controls
