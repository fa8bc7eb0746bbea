// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
#include "frei0r/filter.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "engine/bands.h"
#include "engine/tone.h"

namespace tavix::frei0r {
namespace {

namespace ctl = tavix::controls;

// "<explanation>: <keyword>, <keyword> or <keyword>" as one NUL-terminated array, for a
// choice, a string parameter whose only hint to the user is this text.
template <std::size_t kIndex>
constexpr auto ExplainChoices() {
  constexpr const ctl::Control& kControl = ctl::kControls[kIndex];
  constexpr std::span<const ctl::Choice> choices = kControl.choices;
  constexpr std::size_t count = choices.size();
  // The length has to agree with what put() writes below. For three choices the separators take 2
  // * (3 - 2) + 4 = 6 characters, one ", " and one " or ". The formula is meant for two or more
  // choices. Too small a size would stop the build, since a constant expression may not write past
  // an array.
  constexpr std::size_t size = [choices] {
    std::size_t n = std::string_view(kControl.name.explanation).size() + 2;  // ": "
    for (const ctl::Choice& choice : choices) n += std::string_view(choice.keyword).size();
    return n + 2 * (count - 2) + 4 + 1;  // ", " between, " or " before the last, NUL
  }();
  // Starts as all zeros, so the last byte, which put() does not reach, is the terminating NUL.
  std::array<char, size> text{};
  std::size_t at = 0;
  const auto put = [&](std::string_view part) {
    for (const char c : part) text[at++] = c;
  };
  put(kControl.name.explanation);
  put(": ");
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) put(i + 1 == count ? " or " : ", ");
    put(choices[i].keyword);
  }
  return text;
}
// A variable of its own gives each text static storage, so the pointer that InfoAt() stores in a
// ParamInfo stays valid for as long as the module is loaded.
template <std::size_t kIndex>
inline constexpr auto kChoicesExplained = ExplainChoices<kIndex>();

constexpr ParamType TypeOf(ctl::Kind kind) {
  switch (kind) {
    case ctl::Kind::Popup:
      return ParamType::String;
    case ctl::Kind::Colour:
      return ParamType::Color;
    case ctl::Kind::Button:
      return ParamType::Bool;  // true: pressed once
    case ctl::Kind::Percentage:
      break;
  }
  return ParamType::Double;
}

template <std::size_t kIndex>
constexpr ParamInfo InfoAt() {
  constexpr const ctl::Control& control = ctl::kControls[kIndex];
  // Being if constexpr, this builds the joined text only for controls that have choices; for the
  // others ExplainChoices is not instantiated at all.
  if constexpr (control.kind == ctl::Kind::Popup) {
    return {control.name.text, ParamType::String, kChoicesExplained<kIndex>.data()};
  } else {
    return {control.name.text, TypeOf(control.kind), control.name.explanation};
  }
}
template <std::size_t... kIndex>
constexpr std::array<ParamInfo, kParamCount> InfosOf(std::index_sequence<kIndex...>) {
  return {InfoAt<kIndex>()...};
}

// The frei0r parameters, in their order.
constexpr std::array<ParamInfo, kParamCount> kInfos =
    InfosOf(std::make_index_sequence<kParamCount>{});

}  // namespace

// There is no range check: the index must lie in 0..kParamCount - 1. f0r_get_param_info tests it
// before calling.
const ParamInfo& InfoOf(int index) {
  return kInfos[static_cast<std::size_t>(index)];
}

Settings DefaultSettings() {
  Settings s{};
  for (int i = 0; i < kParamCount; ++i) {
    const ctl::Control& control = ctl::kControls[i];
    Setting& setting = s.params[i];
    // The choice and colour defaults are copied whatever the control's kind. Only a percentage
    // gets its number here, so a button keeps the one that Settings{} gives it.
    setting.choice = control.choice_default;
    setting.colour = control.colour_default;
    if (control.kind == ctl::Kind::Percentage) {
      setting.number = ctl::UnitOfPercent(control.percent, control.percent.dephault);
    }
  }
  return s;
}

ToneValues ValuesOf(const Settings& settings) {
  ToneValues values{};
  for (int i = 0; i < kParamCount; ++i) {
    const ctl::Control& control = ctl::kControls[i];
    const Setting& setting = settings.params[i];
    ctl::SetChoice(values, control, setting.choice);
    ctl::SetColour(values, control, setting.colour);
    ctl::SetPercent(values, control, ctl::PercentOfUnit(control.percent, setting.number));
  }
  // Buttons need a second pass because pressing one acts on the complete values. Done in the first
  // loop, the exchange would be undone by any colour set after it.
  for (int i = 0; i < kParamCount; ++i) {
    const ctl::Control& control = ctl::kControls[i];
    if (control.kind == ctl::Kind::Button && settings.params[i].number != 0.0) {
      values = ctl::Pressed(values, control);
    }
  }
  return values;
}

// Returns null when a side is above 2147483647 or when memory runs out. f0r_construct hands that
// null to the host, and the other entry points accept it.
std::unique_ptr<Instance> Construct(std::uint64_t width, std::uint64_t height) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::int32_t>::max();
  if (width > kMax || height > kMax) return nullptr;
  std::unique_ptr<Instance> instance(new (std::nothrow) Instance{});
  if (!instance) return nullptr;
  instance->width = static_cast<std::uint32_t>(width);
  instance->height = static_cast<std::uint32_t>(height);
  instance->settings = DefaultSettings();
  // No table is built here. The flag makes the first Update() build it, after the host has had the
  // chance to set its parameters.
  instance->table_stale = true;
  instance->thread_cap = ModuleThreadCap();
  return instance;
}

// What param points to depends on the control's kind: a pointer to text for a choice, a Color for
// a colour, and a double for the rest. A null pointer or an index out of range is ignored.
void SetParam(Instance& instance, const void* param, int index) {
  if (param == nullptr || index < 0 || index >= kParamCount) return;
  const ctl::Control& control = ctl::kControls[index];
  // The change is made on a copy, so that it can be compared with the current settings at the end.
  // A host that sends the same value for each frame then causes no rebuild of the table.
  Settings next = instance.settings;
  Setting& setting = next.params[index];
  switch (control.kind) {
    case ctl::Kind::Popup: {
      // Unknown texts render as the effect renders values outside the list, and are reported.
      const char* text = *static_cast<const char* const*>(param);
      const int found = text != nullptr ? ctl::FindChoice(control, text) : 0;
      // Reported once per parameter and instance, even if a different unknown text follows. The
      // flag is set before the message is built, so a failure there is not retried. A null text is
      // handled as unknown but not reported.
      if (found == 0 && text != nullptr && !instance.reported[index]) {
        instance.reported[index] = true;
        try {
          std::fputs(UnknownChoiceMessage(control, text).c_str(), stderr);
        } catch (...) {  // no memory for the message: the render goes on without it
        }
      }
      // The stored choice has to be a valid value counted from 1, since GetParam() uses it, less
      // one, as an index into the choices.
      setting.choice = ctl::CleanChoice(control, found);
      break;
    }
    case ctl::Kind::Colour: {
      const Color& c = *static_cast<const Color*>(param);
      setting.colour = ctl::ColourOfUnits(c.r, c.g, c.b);
      break;
    }
    case ctl::Kind::Button:
      setting.number = *static_cast<const double*>(param) >= 0.5 ? 1.0 : 0.0;  // NaN: false
      break;
    case ctl::Kind::Percentage:
      setting.number = ctl::CleanUnit(control.percent, *static_cast<const double*>(param));
      break;
  }
  if (next == instance.settings) return;
  instance.settings = next;
  instance.table_stale = true;
}

// The typed text comes from the host and may hold any bytes, so whatever is not printable ASCII is
// written as an escape: a line feed becomes \x0a. The backslash is escaped as well, which keeps a
// typed \x0a distinct from a real line feed.
std::string UnknownChoiceMessage(const ctl::Control& control, std::string_view typed) {
  // The limit counts bytes typed, not characters written: 64 unprintable bytes still take 256
  // characters.
  constexpr std::size_t kShown = 64;
  std::string text;
  for (std::size_t i = 0; i < typed.size() && i < kShown; ++i) {
    const auto byte = static_cast<unsigned char>(typed[i]);
    if (byte >= 0x20 && byte < 0x7f && byte != '\\') {
      text += static_cast<char>(byte);
    } else {
      constexpr char kHex[] = "0123456789abcdef";
      // The high four bits give the first digit and the low four the second: byte 0x1b is written
      // as 1 and then b.
      text += {'\\', 'x', kHex[byte >> 4], kHex[byte & 15]};
    }
  }
  if (typed.size() > kShown) text += "...";
  std::string keywords;
  for (const ctl::Choice& choice : control.choices) {
    if (!keywords.empty()) keywords += ", ";
    keywords += choice.keyword;
  }
  const ctl::Choice& stand_in =
      control.choices[static_cast<std::size_t>(control.choice_unlisted - 1)];
  return std::string("qv_tavix: ") + control.name.text + " \"" + text + "\" is none of " +
         keywords + " (nor their names): it renders as " + stand_in.keyword + "\n";
}

// Reports the values in effect rather than those sent: an unknown choice reads back as its
// replacement, and a button as 0 or 1. The text of a choice belongs to the table of controls, so
// the host must not free it.
void GetParam(const Instance& instance, void* param, int index) {
  if (param == nullptr || index < 0 || index >= kParamCount) return;
  const ctl::Control& control = ctl::kControls[index];
  const Setting& setting = instance.settings.params[index];
  switch (control.kind) {
    case ctl::Kind::Popup: {
      // The keyword of the value in effect. Hosts read it and never write through it.
      const char* keyword = control.choices[static_cast<std::size_t>(setting.choice - 1)].keyword;
      *static_cast<char**>(param) = const_cast<char*>(keyword);
      break;
    }
    case ctl::Kind::Colour: {
      const Rgb c = ctl::UnitsOfColour(setting.colour);
      *static_cast<Color*>(param) =
          Color{static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b)};
      break;
    }
    case ctl::Kind::Button:
    case ctl::Kind::Percentage:
      *static_cast<double*>(param) = setting.number;
      break;
  }
}

void Update(Instance& instance, const std::uint32_t* in, std::uint32_t* out) {
  if (in == nullptr || out == nullptr) return;
  // Building is put off until a frame needs it, so several parameter changes between two frames
  // cost one build. If the build fails, the frame is left unwritten and the flag stays set.
  if (instance.table_stale || !instance.table) {
    instance.table = BuildToneTable(ValuesOf(instance.settings));
    if (!instance.table) return;  // no memory: tried again on the next frame
    instance.table_stale = false;
    ++instance.table_builds;
  }
  ToneFrame(instance, in, out, FrameThreads(instance.width, instance.height, instance.thread_cap));
}

// Zero means no cap, and it is the answer for a missing, empty or malformed setting: "4" gives 4,
// while "4x", "0" and "-1" give 0. The minus sign is tested first because strtoul would accept it
// and wrap to a huge number. Values too large for unsigned are cut to its maximum.
unsigned ThreadCapOf(const char* setting) {
  if (setting == nullptr || setting[0] == '-') return 0;
  char* end = nullptr;
  const unsigned long value = std::strtoul(setting, &end, 10);
  if (end == setting || *end != '\0' || value < 1) return 0;
  return static_cast<unsigned>(
      std::min<unsigned long>(value, std::numeric_limits<unsigned>::max()));
}

unsigned ModuleThreadCap() {
  // A static local is initialised once, even when several threads arrive together, so later
  // changes to the environment have no effect.
  static const unsigned cap = ThreadCapOf(std::getenv("TAVIX_FREI0R_THREADS"));
  return cap;
}

unsigned FrameThreads(std::uint32_t width, std::uint32_t height, unsigned cap) {
  // hardware_concurrency may return 0 when the count is unknown; at least one processor is assumed
  // then.
  unsigned processors = std::max(1u, std::thread::hardware_concurrency());
  if (cap != 0) processors = std::min(processors, cap);
  // The width is widened before multiplying, because the product of two 32-bit sides can exceed 32
  // bits: 65536 by 65536 would wrap to 0.
  return BandCount(std::uint64_t{width} * height, height, processors);
}

void ToneFrame(const Instance& instance, const std::uint32_t* in, std::uint32_t* out,
               unsigned threads) {
  // RGBA8888 frames, rows packed, toned by the engine's row kernel: the same bits as the effect's
  // pixel functions at 8 bits. Each pixel is read whole before its output is written, so `in` may
  // be `out`.
  const std::size_t width = instance.width, height = instance.height;
  const auto row_bytes = static_cast<std::ptrdiff_t>(width * 4);
  // The table must exist by now; Update() returns early when it could not be built. One toner is
  // shared by all the bands.
  const RowToner toner(*instance.table, {SampleDepth::U8, ChannelOrder::Rgba});
  RunInBands(height, threads, [&](RowBand band) {
    // Offsets are in bytes, hence the casts to char pointers. With a width of 1920 a row takes
    // 7680 bytes, so a band starting at row 270 begins at byte 2073600. Each band touches only its
    // own rows, from first up to but not including last.
    const auto offset = static_cast<std::ptrdiff_t>(band.first) * row_bytes;
    toner.ToneRows(reinterpret_cast<const unsigned char*>(in) + offset, row_bytes,
                   reinterpret_cast<unsigned char*>(out) + offset, row_bytes, width,
                   band.last - band.first);
  });
}

}  // namespace tavix::frei0r
