// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// The effect as every adapter presents it: its name and version, and its controls as one ordered
// table (kControls) of rows that give everything an adapter needs: kind, keyword, displayed name,
// explanation, default, range, choices, the field of ToneValues the control sets and its stable
// After Effects parameter index. The After Effects parameters, tavix's options and the frei0r
// filter's parameters are all read from here, and BuildToneTable reads the same colour rule, so
// a colour is offered exactly when the ramp uses it. A new control is one row here plus its use
// in the engine. Nothing here knows a host.
#pragma once

#include <algorithm>
#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <string_view>
#include <utility>

namespace tavix {

// ---- Plain values ------------------------------------------------------------------------------

// The 32-bit value of a colour parameter: the host's 8-bit pixel with bytes alpha, red, green,
// blue in memory order. Read as a little-endian number, red is bits 8-15, green 16-23 and blue
// 24-31. The alpha byte is never used by the engine.
using PackedColor = std::uint32_t;

constexpr PackedColor PackColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                                std::uint8_t alpha = 255) {
  return PackedColor{alpha} | PackedColor{red} << 8 | PackedColor{green} << 16 |
         PackedColor{blue} << 24;
}
constexpr std::uint8_t RedOf(PackedColor c) {
  return static_cast<std::uint8_t>(c >> 8);
}
constexpr std::uint8_t GreenOf(PackedColor c) {
  return static_cast<std::uint8_t>(c >> 16);
}
constexpr std::uint8_t BlueOf(PackedColor c) {
  return static_cast<std::uint8_t>(c >> 24);
}

// The Tones popup value. A saved project may hold any 32-bit value; values outside the list
// are carried as they are and behave as documented where they are read.
enum class ToneMode : std::int32_t { Solid = 1, Duotone = 2, Tritone = 3, Pentone = 4 };

// The Interpolation popup value; any value outside the list behaves as Rgb.
enum class InterpolationMode : std::int32_t {
  Rgb = 1,
  LinearRgb = 2,
  Lab = 3,
  Hcl = 4,
  HsvCw = 5,
  HsvCcw = 6,
};

// A colour on the encoded 0..1 scale.
struct Rgb {
  double r, g, b;
};

// The effect's control values, from which a frame's tone table is built (the table of controls
// below says which control sets which field).
struct ToneValues {
  ToneMode tones;
  PackedColor highlights;
  PackedColor brights;
  PackedColor midtones;
  PackedColor darktones;
  PackedColor shadows;
  InterpolationMode interpolation;
  double blend_percent;  // 0..100
};

}  // namespace tavix

namespace tavix::controls {

// ---- The effect --------------------------------------------------------------------------------

inline constexpr char kEffectName[] = "QV Tavix";
// Who makes it: the maker's web domain (a reserved example domain).
inline constexpr char kEffectMaker[] = "qv-tavix.example";
inline constexpr char kEffectSummary[] =
    "Maps luminance to colour: Solid / Duotone / Tritone / Pentone.";
inline constexpr int kVersionMajor = 1;
inline constexpr int kVersionMinor = 0;
inline constexpr int kVersionFix = 0;

// ---- The parts of a row ------------------------------------------------------------------------

// How a control is named. All three are NUL-terminated literals.
struct Name {
  const char* text;         // as a host shows it: "Blend w. Original"
  const char* keyword;      // as typed on a command line: "blend"
  const char* explanation;  // one line, for hosts that show one
};

// One popup choice. A popup's value is the choice's position counted from 1.
struct Choice {
  const char* text;     // as the popup shows it: "Linear RGB"
  const char* keyword;  // as typed: "linear-rgb"
};

// The colour stops in ramp order, darkest first.
enum class Stop { Shadows, Darktones, Midtones, Brights, Highlights };
inline constexpr int kStopCount = 5;

// In percent: the valid range is also the slider's.
struct PercentRange {
  double min, max, dephault;
  int precision;  // decimals shown
};

enum class Kind {
  Popup,       // one of a list of choices; its value counts from 1
  Colour,      // red, green and blue bytes
  Button,      // no value: pressing it acts on other controls
  Percentage,  // a number in a range, shown as a percentage
};

// What a control sets.
enum class Field {
  Tones,          // ToneValues::tones
  Colour,         // the colour of the row's stop
  Interpolation,  // ToneValues::interpolation
  BlendPercent,   // ToneValues::blend_percent
  Flip,           // pressing it exchanges the colours of kFlipSwaps
};

// One control. Members that do not belong to the row's kind stay empty.
struct Control {
  // The control's After Effects parameter index, which is also its id. Projects saved by the
  // host hold values against it, so it never changes; 0 is the host's input layer.
  int ae_index;
  Kind kind;
  Name name;
  Field field;
  Stop stop = {};  // Colour: the colour it holds
  // Popup: the choices in value order, the default value, the choice a value outside the list
  // behaves as (the engine's rule), and the texts and the keywords joined by '|'.
  std::span<const Choice> choices = {};
  int choice_default = 0;
  int choice_unlisted = 0;
  const char* choice_texts = nullptr;
  const char* choice_keywords = nullptr;
  PackedColor colour_default = 0;     // Colour; alpha 255
  PercentRange percent = {};          // Percentage
  const char* button_text = nullptr;  // Button
  bool watched = false;  // the adapter acts when the user changes it (Tones shows and hides
                         // controls, Flip swaps colours)
  bool folded = false;   // shown folded where a host folds controls
};

// ---- Choices as text ---------------------------------------------------------------------------

// A choice list's texts ("Solid|Duotone|...") or keywords ("solid|duotone|...") joined by '|',
// as one NUL-terminated array.
template <const auto& kChoices, bool kKeywords>
constexpr auto JoinChoices() {
  constexpr auto part = [](const Choice& choice) {
    return std::string_view(kKeywords ? choice.keyword : choice.text);
  };
  constexpr std::size_t size = [part] {
    std::size_t n = 0;
    for (const Choice& choice : kChoices) n += part(choice).size() + 1;
    return n;  // a bar after every part but the last, and the terminator
  }();
  std::array<char, size> joined{};
  std::size_t at = 0;
  for (const Choice& choice : kChoices) {
    if (at != 0) joined[at++] = '|';
    for (const char c : part(choice)) joined[at++] = c;
  }
  return joined;
}
template <const auto& kChoices>
inline constexpr auto kJoinedTexts = JoinChoices<kChoices, false>();
template <const auto& kChoices>
inline constexpr auto kJoinedKeywords = JoinChoices<kChoices, true>();

// ---- The controls ------------------------------------------------------------------------------

inline constexpr Choice kToneChoices[] = {
    {"Solid", "solid"},
    {"Duotone", "duotone"},
    {"Tritone", "tritone"},
    {"Pentone", "pentone"},
};
inline constexpr Choice kInterpolationChoices[] = {
    {"RGB", "rgb"}, {"Linear RGB", "linear-rgb"}, {"Lab", "lab"},
    {"HCL", "hcl"}, {"HSV CW", "hsv-cw"},         {"HSV CCW", "hsv-ccw"},
};

// How a host treats a control (Control::watched, Control::folded).
struct Shown {
  bool watched = false;
  bool folded = false;
};

// A Popup row over a choice list, its texts and keywords joined at compile time.
template <const auto& kChoices>
constexpr Control PopupRow(int ae_index, Name name, Field field, int dephault, int unlisted,
                           Shown shown) {
  return {.ae_index = ae_index,
          .kind = Kind::Popup,
          .name = name,
          .field = field,
          .choices = kChoices,
          .choice_default = dephault,
          .choice_unlisted = unlisted,
          .choice_texts = kJoinedTexts<kChoices>.data(),
          .choice_keywords = kJoinedKeywords<kChoices>.data(),
          .watched = shown.watched,
          .folded = shown.folded};
}

constexpr Control ColourRow(int ae_index, Stop stop, Name name, PackedColor dephault) {
  return {.ae_index = ae_index,
          .kind = Kind::Colour,
          .name = name,
          .field = Field::Colour,
          .stop = stop,
          .colour_default = dephault};
}

// In the order the adapters without fixed indices present them (frei0r's parameters, tavix's
// options); the After Effects order is that of ae_index.
inline constexpr Control kControls[] = {
    PopupRow<kToneChoices>(1, {"Tones", "tones", "how many colours the ramp is built from"},
                           Field::Tones, static_cast<int>(ToneMode::Duotone),
                           static_cast<int>(ToneMode::Tritone), {.watched = true}),
    ColourRow(2, Stop::Highlights,
              {"Highlights", "highlights", "the brightest colour, at luminance 1"},
              PackColor(255, 255, 255)),
    ColourRow(3, Stop::Brights,
              {"Brights", "brights", "the colour between Midtones and Highlights"},
              PackColor(230, 210, 180)),
    ColourRow(4, Stop::Midtones,
              {"Midtones", "midtones", "the middle colour, and Solid's only colour"},
              PackColor(180, 130, 80)),
    ColourRow(5, Stop::Darktones,
              {"Darktones", "darktones", "the colour between Shadows and Midtones"},
              PackColor(80, 60, 40)),
    ColourRow(6, Stop::Shadows, {"Shadows", "shadows", "the darkest colour, at luminance 0"},
              PackColor(0, 0, 0)),
    PopupRow<kInterpolationChoices>(
        8, {"Interpolation", "interpolation", "the colour model the ramp is interpolated in"},
        Field::Interpolation, static_cast<int>(InterpolationMode::Rgb),
        static_cast<int>(InterpolationMode::Rgb), {.folded = true}),
    {.ae_index = 7,
     .kind = Kind::Button,
     .name = {"Flip Colors", "flip",
              "reverses the order of the colours, as pressing Flip once does"},
     .field = Field::Flip,
     .button_text = "Flip",
     .watched = true},
    {.ae_index = 9,
     .kind = Kind::Percentage,
     .name = {"Blend w. Original", "blend", "mixes the toned colour back toward the input"},
     .field = Field::BlendPercent,
     .percent = {0.0, 100.0, 0.0, 1},
     .folded = true},
};
inline constexpr int kControlCount = static_cast<int>(std::size(kControls));

// The row with the keyword (compared exactly), or null.
constexpr const Control* FindControl(std::string_view keyword) {
  for (const Control& control : kControls) {
    if (keyword == control.name.keyword) return &control;
  }
  return nullptr;
}
// The row with the keyword; in a constant expression, a keyword of no row does not compile.
// (No comparison of a row's address with null: under GCC's sanitizers that is no constant
// expression.)
constexpr const Control& ControlOf(std::string_view keyword) {
  for (const Control& control : kControls) {
    if (keyword == control.name.keyword) return control;
  }
  throw "no control has this keyword";
}

// The row with After Effects parameter index `ae_index`, 1 to kControlCount; null for others.
constexpr const Control* ControlAtAeIndex(int ae_index) {
  for (const Control& control : kControls) {
    if (control.ae_index == ae_index) return &control;
  }
  return nullptr;
}

// The row that holds a colour stop.
constexpr const Control& ColourControlOf(Stop stop) {
  return *std::find_if(std::begin(kControls), std::end(kControls), [stop](const Control& c) {
    return c.field == Field::Colour && c.stop == stop;
  });
}

// ---- Flip --------------------------------------------------------------------------------------

// Flip exchanges the colours of these stops; Midtones is the centre and stays.
struct StopPair {
  Stop a, b;
};
inline constexpr StopPair kFlipSwaps[] = {{Stop::Highlights, Stop::Shadows},
                                          {Stop::Brights, Stop::Darktones}};

// ---- Which controls a Tones choice uses --------------------------------------------------------

// The stops a Tones value uses, darkest first. Solid uses Midtones alone, as its one colour;
// Duotone Shadows and Highlights; Pentone all five; Tritone and any value outside the list
// Shadows, Midtones and Highlights.
struct StopList {
  std::array<Stop, kStopCount> stops;
  int count;

  constexpr bool operator==(const StopList&) const = default;
};

constexpr StopList StopsOf(ToneMode tones) {
  switch (tones) {
    case ToneMode::Solid:
      return {{Stop::Midtones}, 1};
    case ToneMode::Duotone:
      return {{Stop::Shadows, Stop::Highlights}, 2};
    case ToneMode::Pentone:
      return {{Stop::Shadows, Stop::Darktones, Stop::Midtones, Stop::Brights, Stop::Highlights}, 5};
    case ToneMode::Tritone:
      break;
  }
  return {{Stop::Shadows, Stop::Midtones, Stop::Highlights}, 3};
}

constexpr bool UsesStop(ToneMode tones, Stop stop) {
  const StopList used = StopsOf(tones);
  return std::find(used.stops.begin(), used.stops.begin() + used.count, stop) !=
         used.stops.begin() + used.count;
}

// Solid tones every pixel to one colour: there is nothing to interpolate.
constexpr bool UsesInterpolation(ToneMode tones) {
  return tones != ToneMode::Solid;
}

// Whether the control's use depends on the Tones choice: the colours and Interpolation. Hosts
// grey out and hide such a control when the choice does not use it.
constexpr bool DependsOnTones(const Control& control) {
  return control.field == Field::Colour || control.field == Field::Interpolation;
}

// Whether the Tones value uses the control: a colour exactly when the ramp (or Solid) uses its
// stop, Interpolation unless in Solid, every other control always.
constexpr bool IsUsed(const Control& control, ToneMode tones) {
  switch (control.field) {
    case Field::Colour:
      return UsesStop(tones, control.stop);
    case Field::Interpolation:
      return UsesInterpolation(tones);
    default:
      return true;
  }
}

// ---- Values ------------------------------------------------------------------------------------

// The colour of one stop; `Values` is ToneValues, const or not.
template <typename Values>
constexpr auto& ColourOf(Values& values, Stop stop) {
  switch (stop) {
    case Stop::Shadows:
      return values.shadows;
    case Stop::Darktones:
      return values.darktones;
    case Stop::Midtones:
      return values.midtones;
    case Stop::Brights:
      return values.brights;
    case Stop::Highlights:
      break;
  }
  return values.highlights;
}

// ---- Values as hosts give them -----------------------------------------------------------------
//
// Every adapter takes a host's values through these, so that a value out of range, one that is
// not a number and a choice outside the list mean the same on every host.

// Whether a Popup value (from 1) is one of the row's choices.
constexpr bool IsListed(const Control& control, int value) {
  return value >= 1 && value <= static_cast<int>(control.choices.size());
}

// The choice a Popup value behaves as: itself when listed, otherwise the row's choice_unlisted.
constexpr int CleanChoice(const Control& control, int value) {
  return IsListed(control, value) ? value : control.choice_unlisted;
}

// The same for a value counted from 0, as some hosts count choices.
constexpr int CleanChoiceFromZero(const Control& control, int index) {
  return CleanChoice(control, index >= 0 && index < INT_MAX ? index + 1 : 0);
}

// A number in [lo, hi]: below lo is lo, above hi is hi, and a value that is not a number is
// `dephault`.
constexpr double CleanNumber(double value, double lo, double hi, double dephault) {
  return value >= lo ? std::min(value, hi) : value < lo ? lo : dephault;
}

// A percentage made valid: clamped to the row's range; not a number, the default.
constexpr double CleanPercent(const PercentRange& range, double percent) {
  return CleanNumber(percent, range.min, range.max, range.dephault);
}

// A percentage as the fraction 0..1 of its range, as hosts without percentages hold it, and back.
constexpr double UnitOfPercent(const PercentRange& range, double percent) {
  return (percent - range.min) / (range.max - range.min);
}
constexpr double PercentOfUnit(const PercentRange& range, double unit) {
  return range.min + unit * (range.max - range.min);
}

// A fraction of the range made valid by the rule of CleanPercent: clamped to 0..1; not a number,
// the default's fraction.
constexpr double CleanUnit(const PercentRange& range, double unit) {
  return CleanNumber(unit, 0.0, 1.0, UnitOfPercent(range, range.dephault));
}

// A control colour's channel: its byte on the 0..1 scale, and a 0..1 value back to a byte by the
// 8-bit writing rule (clamped, not a number as 0, rounded half up), as pixels are read and written.
double UnitOfByte(std::uint8_t byte);
std::uint8_t ByteOfUnit(double unit);
// A control colour from channels on the 0..1 scale, each by ByteOfUnit; alpha 255.
PackedColor ColourOfUnits(double red, double green, double blue);
// A control colour's red, green and blue on the 0..1 scale, each by UnitOfByte.
Rgb UnitsOfColour(PackedColor colour);

// StopsOf reads a Tones value outside the list as the row's choice_unlisted.
static_assert(StopsOf(ToneMode{0}) ==
                  StopsOf(static_cast<ToneMode>(ControlOf("tones").choice_unlisted)) &&
              StopsOf(ToneMode{-7}) == StopsOf(ToneMode{0}) &&
              StopsOf(ToneMode{99}) == StopsOf(ToneMode{0}));

// Sets the field of a Popup row to a value (any 32-bit value; outside the list it is carried as
// it is and behaves as choice_unlisted).
constexpr void SetChoice(ToneValues& values, const Control& control, int value) {
  if (control.field == Field::Tones) values.tones = static_cast<ToneMode>(value);
  if (control.field == Field::Interpolation) {
    values.interpolation = static_cast<InterpolationMode>(value);
  }
}
// Sets the colour of a Colour row.
constexpr void SetColour(ToneValues& values, const Control& control, PackedColor colour) {
  if (control.field == Field::Colour) ColourOf(values, control.stop) = colour;
}
// Sets the field of a Percentage row, in percent.
constexpr void SetPercent(ToneValues& values, const Control& control, double percent) {
  if (control.field == Field::BlendPercent) values.blend_percent = percent;
}

// The values after one press of Flip.
constexpr ToneValues Flipped(ToneValues values) {
  for (const StopPair& pair : kFlipSwaps) {
    std::swap(ColourOf(values, pair.a), ColourOf(values, pair.b));
  }
  return values;
}
// The values after one press of a Button row.
constexpr ToneValues Pressed(const ToneValues& values, const Control& control) {
  return control.field == Field::Flip ? Flipped(values) : values;
}

// Every control at its default.
constexpr ToneValues DefaultValues() {
  ToneValues values{};
  for (const Control& control : kControls) {
    SetChoice(values, control, control.choice_default);
    SetColour(values, control, control.colour_default);
    SetPercent(values, control, control.percent.dephault);
  }
  return values;
}

// ---- Choices as typed --------------------------------------------------------------------------

// Whether `typed` is `keyword`, compared without regard to ASCII case.
bool IsKeyword(std::string_view typed, std::string_view keyword);

// The value (from 1) of the Popup row's choice whose keyword ("linear-rgb") or shown text
// ("Linear RGB") is `typed`, compared without regard to ASCII case; 0 if none.
int FindChoice(const Control& control, std::string_view typed);

// ---- Checks ------------------------------------------------------------------------------------

// Each After Effects index from 1 to kControlCount belongs to exactly one row, and the popups'
// defaults and unlisted stand-ins are choices of their own lists.
constexpr bool WellFormed() {
  for (int index = 1; index <= kControlCount; ++index) {
    if (std::count_if(std::begin(kControls), std::end(kControls),
                      [index](const Control& c) { return c.ae_index == index; }) != 1) {
      return false;
    }
  }
  for (const Control& control : kControls) {
    const int count = static_cast<int>(control.choices.size());
    if (control.kind == Kind::Popup &&
        (control.choice_default < 1 || control.choice_default > count ||
         control.choice_unlisted < 1 || control.choice_unlisted > count)) {
      return false;
    }
  }
  return true;
}
static_assert(WellFormed());

}  // namespace tavix::controls
