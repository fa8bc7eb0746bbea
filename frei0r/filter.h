// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// The effect as a frei0r filter. An instance serves one frame size and holds the parameter
// values the host last set, already made valid, and the tone table built from them; the table is
// rebuilt on the first frame after a value changed. Frames are RGBA8888 with straight alpha,
// rows packed one after the other.
//
// The parameters are the effect's controls, one for each row of the engine's table (controls.h),
// in the table's order and with its names and defaults. Each kind of control is one type of
// parameter:
//   Popup       string  one of the row's choice keywords
//   Colour      colour  each channel 0..1, taken to a byte by rounding x255
//   Button      bool    true renders as if the button had been pressed once
//   Percentage  double  0..1 across the row's range
// Values are made valid by the table's rules (controls.h): a choice is its keyword or its shown
// text in any case, an unknown text acts as a value outside the list (and is reported once per
// instance and parameter on stderr), numbers outside their range are clamped, and a NaN takes the
// default.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/controls.h"
#include "engine/tone.h"

namespace tavix::frei0r {

// frei0r's parameter types (F0R_PARAM_*); the values are fixed by the frei0r API.
enum class ParamType : int { Bool = 0, Double = 1, Color = 2, String = 4 };

struct ParamInfo {
  const char* name;
  ParamType type;
  const char* explanation;
};

// One parameter per control, in the table's order.
inline constexpr int kParamCount = controls::kControlCount;

// The info of parameter `index`, 0 to kParamCount - 1.
const ParamInfo& InfoOf(int index);

// The frei0r parameter records.
struct Color {
  float r, g, b;
};

// What the host has set for one parameter, made valid; only the member of its kind is used.
struct Setting {
  int choice;          // a choice (String): its value, from 1
  PackedColor colour;  // Color
  double number;       // Bool: 0 or 1; Double: 0..1

  bool operator==(const Setting&) const = default;
};

// What the host has set, by parameter index.
struct Settings {
  Setting params[kParamCount];

  bool operator==(const Settings&) const = default;
};

Settings DefaultSettings();

// The values the tone table is built from: a button set to true pressed once, percentages in
// percent.
ToneValues ValuesOf(const Settings& settings);

struct Instance {
  std::uint32_t width, height;
  Settings settings;
  bool table_stale;
  std::uint64_t table_builds;  // how often the table was built
  unsigned thread_cap;         // ModuleThreadCap() when constructed
  ToneTablePtr table;          // null until the first frame, or while memory runs out
  bool reported[kParamCount];  // an unknown text for this parameter was reported
};

// An instance with every parameter at its default; null if memory runs out or a dimension does
// not fit a signed 32-bit pixel position.
std::unique_ptr<Instance> Construct(std::uint64_t width, std::uint64_t height);

// `param` points to the parameter's record: double for Bool and Double, Color, or a pointer to
// a NUL-terminated string. An index out of range or a null record changes nothing. The first
// unknown text an instance gets for a parameter is reported in one line on stderr
// (UnknownChoiceMessage); it still renders, as a value outside the list does.
void SetParam(Instance& instance, const void* param, int index);
// The line that reports an unknown text for a choice parameter, ending in a newline: the text is
// shown with control and non-ASCII bytes escaped (\xNN) and cut after 64 bytes, so that the report
// stays one line.
std::string UnknownChoiceMessage(const controls::Control& control, std::string_view typed);
// Writes the value in effect into the record; a string comes back as its keyword, owned by the
// module and valid while it is loaded.
void GetParam(const Instance& instance, void* param, int index);

// Tones width x height pixels from `in` to `out` (which may be the same frame). Either null:
// nothing happens, as when the table cannot be had for want of memory. Frames of about a
// megapixel and more are split over threads (FrameThreads).
void Update(Instance& instance, const std::uint32_t* in, std::uint32_t* out);

// The cap on threads that a setting of TAVIX_FREI0R_THREADS gives: the number where it is a whole
// number from 1 up, else 0 (no cap). Null: unset.
unsigned ThreadCapOf(const char* setting);
// The cap of this process, read from the environment once, when the module is initialised (or
// first used).
unsigned ModuleThreadCap();

// How many threads tone a frame of this size: as many as the engine's bands for the frame
// (BandCount: one below a megapixel, else one to each half megapixel, at most one per row) over
// the machine's processors, at most `cap` where that is not 0.
unsigned FrameThreads(std::uint32_t width, std::uint32_t height, unsigned cap);

// Tones a frame with the instance's current table (which must be there), its rows split into
// `threads` bands by the engine's RunInBands: every pixel is toned alike whatever the split.
void ToneFrame(const Instance& instance, const std::uint32_t* in, std::uint32_t* out,
               unsigned threads);

}  // namespace tavix::frei0r
