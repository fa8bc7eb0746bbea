// The effect as every adapter presents it: its name and version, its controls (names, defaults,
// choices and the keywords typed for them, the Blend range), what Flip does, and which colours
// each Tones choice uses. The After Effects parameters, tavix's options and the frei0r filter's
// parameters are all read from here, and BuildToneTable reads the same colour rule, so a colour
// is offered exactly when the ramp uses it. Nothing here knows a host.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>
#include <utility>

#include "colour_types.h"
#include "tone_table.h"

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

// ---- Names -------------------------------------------------------------------------------------

// How a control is named. All three are NUL-terminated literals.
struct Name {
  const char* text;         // as a host shows it: "Blend w. Original"
  const char* keyword;      // as typed on a command line: "blend"
  const char* explanation;  // one line, for hosts that show one
};

// One popup choice. A popup's value is the choice's position counted from 1.
template <typename Value>
struct Choice {
  Value value;
  const char* text;     // as the popup shows it: "Linear RGB"
  const char* keyword;  // as typed: "linear-rgb"
};

// ---- Tones -------------------------------------------------------------------------------------

inline constexpr Name kTones{"Tones", "tones", "how many colours the ramp is built from"};
inline constexpr Choice<ToneMode> kToneChoices[] = {
    {ToneMode::Solid, "Solid", "solid"},
    {ToneMode::Duotone, "Duotone", "duotone"},
    {ToneMode::Tritone, "Tritone", "tritone"},
    {ToneMode::Pentone, "Pentone", "pentone"},
};
inline constexpr ToneMode kDefaultTones = ToneMode::Duotone;

// ---- Colours -----------------------------------------------------------------------------------

// The colour stops in ramp order, darkest first.
enum class Stop { Shadows, Darktones, Midtones, Brights, Highlights };
inline constexpr int kStopCount = 5;

struct ColourControl {
  Stop stop;
  Name name;
  PackedColor dephault;  // alpha 255
};

// In control order, brightest first.
inline constexpr ColourControl kColours[] = {
    {Stop::Highlights,
     {"Highlights", "highlights", "the brightest colour, at luminance 1"},
     PackColor(255, 255, 255)},
    {Stop::Brights,
     {"Brights", "brights", "the colour between Midtones and Highlights"},
     PackColor(230, 210, 180)},
    {Stop::Midtones,
     {"Midtones", "midtones", "the middle colour, and Solid's only colour"},
     PackColor(180, 130, 80)},
    {Stop::Darktones,
     {"Darktones", "darktones", "the colour between Shadows and Midtones"},
     PackColor(80, 60, 40)},
    {Stop::Shadows,
     {"Shadows", "shadows", "the darkest colour, at luminance 0"},
     PackColor(0, 0, 0)},
};

constexpr const ColourControl& ColourControlOf(Stop stop) {
  return *std::find_if(std::begin(kColours), std::end(kColours),
                       [stop](const ColourControl& c) { return c.stop == stop; });
}

// ---- Flip --------------------------------------------------------------------------------------

inline constexpr Name kFlip{"Flip Colors", "flip",
                            "reverses the order of the colours, as pressing Flip once does"};
inline constexpr char kFlipButtonText[] = "Flip";

// Flip exchanges the colours of these stops; Midtones is the centre and stays.
struct StopPair {
  Stop a, b;
};
inline constexpr StopPair kFlipSwaps[] = {{Stop::Highlights, Stop::Shadows},
                                          {Stop::Brights, Stop::Darktones}};

// ---- Interpolation -----------------------------------------------------------------------------

inline constexpr Name kInterpolation{"Interpolation", "interpolation",
                                     "the colour model the ramp is interpolated in"};
inline constexpr Choice<InterpolationMode> kInterpolationChoices[] = {
    {InterpolationMode::Rgb, "RGB", "rgb"},
    {InterpolationMode::LinearRgb, "Linear RGB", "linear-rgb"},
    {InterpolationMode::Lab, "Lab", "lab"},
    {InterpolationMode::Hcl, "HCL", "hcl"},
    {InterpolationMode::HsvCw, "HSV CW", "hsv-cw"},
    {InterpolationMode::HsvCcw, "HSV CCW", "hsv-ccw"},
};
inline constexpr InterpolationMode kDefaultInterpolation = InterpolationMode::Rgb;

// ---- Blend -------------------------------------------------------------------------------------

inline constexpr Name kBlend{"Blend w. Original", "blend",
                             "mixes the toned colour back toward the input"};

// In percent: the valid range is also the slider's.
struct PercentRange {
  double min, max, dephault;
  int precision;  // decimals shown
};
inline constexpr PercentRange kBlendPercent{0.0, 100.0, 0.0, 1};

// ---- Which colours a Tones choice uses --------------------------------------------------------

// The stops a Tones value uses, darkest first. Solid uses Midtones alone, as its one colour;
// Duotone Shadows and Highlights; Pentone all five; Tritone and any value outside the list
// Shadows, Midtones and Highlights.
struct StopList {
  std::array<Stop, kStopCount> stops;
  int count;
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

// Every control at its default.
constexpr ToneValues DefaultValues() {
  ToneValues values{};
  values.tones = kDefaultTones;
  for (const ColourControl& colour : kColours) ColourOf(values, colour.stop) = colour.dephault;
  values.interpolation = kDefaultInterpolation;
  values.blend_percent = kBlendPercent.dephault;
  return values;
}

// The values after one press of Flip.
constexpr ToneValues Flipped(ToneValues values) {
  for (const StopPair& pair : kFlipSwaps) {
    std::swap(ColourOf(values, pair.a), ColourOf(values, pair.b));
  }
  return values;
}

// ---- Choices as text ---------------------------------------------------------------------------

// The choice whose keyword is `typed`, compared without regard to ASCII case; null if none.
bool IsKeyword(std::string_view typed, std::string_view keyword);
template <typename Value, std::size_t N>
const Choice<Value>* FindKeyword(const Choice<Value> (&choices)[N], std::string_view typed) {
  for (const Choice<Value>& choice : choices) {
    if (IsKeyword(typed, choice.keyword)) return &choice;
  }
  return nullptr;
}

// A choice list's texts ("Solid|Duotone|...") or keywords ("solid|duotone|...") joined by '|',
// as one NUL-terminated array.
template <const auto& kChoices, bool kKeywords>
constexpr auto JoinChoices() {
  constexpr auto part = [](const auto& choice) {
    return std::string_view(kKeywords ? choice.keyword : choice.text);
  };
  constexpr std::size_t size = [part] {
    std::size_t n = 0;
    for (const auto& choice : kChoices) n += part(choice).size() + 1;
    return n;  // a bar after every part but the last, and the terminator
  }();
  std::array<char, size> joined{};
  std::size_t at = 0;
  for (const auto& choice : kChoices) {
    if (at != 0) joined[at++] = '|';
    for (const char c : part(choice)) joined[at++] = c;
  }
  return joined;
}
template <const auto& kChoices>
inline constexpr auto kJoinedTexts = JoinChoices<kChoices, false>();
template <const auto& kChoices>
inline constexpr auto kJoinedKeywords = JoinChoices<kChoices, true>();

// ---- Checks ------------------------------------------------------------------------------------

// A popup's value is its choice's position counted from 1, and projects store those values.
template <const auto& kChoices>
constexpr bool NumberedInOrder() {
  int expected = 1;
  for (const auto& choice : kChoices) {
    if (static_cast<int>(choice.value) != expected++) return false;
  }
  return true;
}
static_assert(NumberedInOrder<kToneChoices>() && NumberedInOrder<kInterpolationChoices>());

}  // namespace tavix::controls
