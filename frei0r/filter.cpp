#include "filter.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <new>
#include <string_view>
#include <thread>
#include <vector>

#include "tone_rows.h"

namespace tavix::frei0r {
namespace {

namespace ctl = tavix::controls;

// "<explanation>: <keyword>, <keyword> or <keyword>" as one NUL-terminated array, for the
// string parameters, whose only hint to the user is this text.
template <const ctl::Name& kName, const auto& kChoices>
constexpr auto ExplainChoices() {
  constexpr std::size_t count = std::size(kChoices);
  constexpr std::size_t size = [] {
    std::size_t n = std::string_view(kName.explanation).size() + 2;  // ": "
    for (const auto& choice : kChoices) n += std::string_view(choice.keyword).size();
    return n + 2 * (count - 2) + 4 + 1;  // ", " between, " or " before the last, NUL
  }();
  std::array<char, size> text{};
  std::size_t at = 0;
  const auto put = [&](std::string_view part) {
    for (const char c : part) text[at++] = c;
  };
  put(kName.explanation);
  put(": ");
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) put(i + 1 == count ? " or " : ", ");
    put(kChoices[i].keyword);
  }
  return text;
}
constexpr auto kTonesExplanation = ExplainChoices<ctl::kTones, ctl::kToneChoices>();
constexpr auto kInterpolationExplanation =
    ExplainChoices<ctl::kInterpolation, ctl::kInterpolationChoices>();

// What a parameter sets.
enum class Control { Tones, Colour, Interpolation, Flip, Blend };

struct ParamSpec {
  ParamInfo info;
  Control control;
  ctl::Stop stop;  // Colour only
};

constexpr ParamSpec Colour(ctl::Stop stop) {
  const ctl::Name& name = ctl::ColourControlOf(stop).name;
  return {{name.text, ParamType::Color, name.explanation}, Control::Colour, stop};
}

// The frei0r parameters, in their order.
constexpr ParamSpec kParams[kParamCount] = {
    {{ctl::kTones.text, ParamType::String, kTonesExplanation.data()}, Control::Tones, {}},
    Colour(ctl::Stop::Highlights),
    Colour(ctl::Stop::Brights),
    Colour(ctl::Stop::Midtones),
    Colour(ctl::Stop::Darktones),
    Colour(ctl::Stop::Shadows),
    {{ctl::kInterpolation.text, ParamType::String, kInterpolationExplanation.data()},
     Control::Interpolation,
     {}},
    {{ctl::kFlip.text, ParamType::Bool, ctl::kFlip.explanation}, Control::Flip, {}},
    {{ctl::kBlend.text, ParamType::Double, ctl::kBlend.explanation}, Control::Blend, {}},
};

// 0 to 1; NaN becomes 0.
double Clamp01(double v) {
  if (!(v >= 0.0)) return 0.0;
  return v < 1.0 ? v : 1.0;
}

std::uint8_t ToByte(float channel) {
  return static_cast<std::uint8_t>(static_cast<int>(Clamp01(channel) * 255.0 + 0.5));
}

template <typename Value, std::size_t N>
Value ChoiceOf(const ctl::Choice<Value> (&choices)[N], const void* param, Value unknown) {
  const char* text = *static_cast<const char* const*>(param);
  const ctl::Choice<Value>* found = text ? ctl::FindKeyword(choices, text) : nullptr;
  return found ? found->value : unknown;
}

// The keyword of the value in effect. Hosts read it and never write through it.
template <typename Value, std::size_t N>
void PutKeyword(const ctl::Choice<Value> (&choices)[N], Value value, void* param) {
  const char* keyword = choices[0].keyword;
  for (const ctl::Choice<Value>& choice : choices) {
    if (choice.value == value) keyword = choice.keyword;
  }
  *static_cast<char**>(param) = const_cast<char*>(keyword);
}

}  // namespace

const ParamInfo& InfoOf(int index) {
  return kParams[index].info;
}

Settings DefaultSettings() {
  Settings s{};
  s.tones = ctl::kDefaultTones;
  for (const ctl::ColourControl& colour : ctl::kColours) {
    s.colours[static_cast<int>(colour.stop)] = colour.dephault;
  }
  s.interpolation = ctl::kDefaultInterpolation;
  s.flip = false;
  const ctl::PercentRange& range = ctl::kBlendPercent;
  s.blend = (range.dephault - range.min) / (range.max - range.min);
  return s;
}

ToneValues ValuesOf(const Settings& settings) {
  ToneValues values{};
  values.tones = settings.tones;
  for (const ctl::ColourControl& colour : ctl::kColours) {
    ctl::ColourOf(values, colour.stop) = settings.colours[static_cast<int>(colour.stop)];
  }
  values.interpolation = settings.interpolation;
  const ctl::PercentRange& range = ctl::kBlendPercent;
  values.blend_percent = range.min + settings.blend * (range.max - range.min);
  return settings.flip ? ctl::Flipped(values) : values;
}

std::unique_ptr<Instance> Construct(std::uint64_t width, std::uint64_t height) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::int32_t>::max();
  if (width > kMax || height > kMax) return nullptr;
  std::unique_ptr<Instance> instance(new (std::nothrow) Instance{});
  if (!instance) return nullptr;
  instance->width = static_cast<std::uint32_t>(width);
  instance->height = static_cast<std::uint32_t>(height);
  instance->settings = DefaultSettings();
  instance->table_stale = true;
  return instance;
}

void SetParam(Instance& instance, const void* param, int index) {
  if (param == nullptr || index < 0 || index >= kParamCount) return;
  const ParamSpec& entry = kParams[index];
  Settings next = instance.settings;
  switch (entry.control) {
    case Control::Tones:
      // Unknown texts render as Tritone, as unknown Tones values do.
      next.tones = ChoiceOf(ctl::kToneChoices, param, ToneMode::Tritone);
      break;
    case Control::Colour: {
      const Color& c = *static_cast<const Color*>(param);
      next.colours[static_cast<int>(entry.stop)] = PackColor(ToByte(c.r), ToByte(c.g), ToByte(c.b));
      break;
    }
    case Control::Interpolation:
      next.interpolation = ChoiceOf(ctl::kInterpolationChoices, param, InterpolationMode::Rgb);
      break;
    case Control::Flip:
      next.flip = *static_cast<const double*>(param) >= 0.5;  // NaN: false
      break;
    case Control::Blend:
      next.blend = Clamp01(*static_cast<const double*>(param));  // NaN: 0, the default
      break;
  }
  if (next == instance.settings) return;
  instance.settings = next;
  instance.table_stale = true;
}

void GetParam(const Instance& instance, void* param, int index) {
  if (param == nullptr || index < 0 || index >= kParamCount) return;
  const ParamSpec& entry = kParams[index];
  const Settings& s = instance.settings;
  switch (entry.control) {
    case Control::Tones:
      PutKeyword(ctl::kToneChoices, s.tones, param);
      break;
    case Control::Colour: {
      const PackedColor c = s.colours[static_cast<int>(entry.stop)];
      *static_cast<Color*>(param) =
          Color{static_cast<float>(RedOf(c) / 255.0), static_cast<float>(GreenOf(c) / 255.0),
                static_cast<float>(BlueOf(c) / 255.0)};
      break;
    }
    case Control::Interpolation:
      PutKeyword(ctl::kInterpolationChoices, s.interpolation, param);
      break;
    case Control::Flip:
      *static_cast<double*>(param) = s.flip ? 1.0 : 0.0;
      break;
    case Control::Blend:
      *static_cast<double*>(param) = s.blend;
      break;
  }
}

void Update(Instance& instance, const std::uint32_t* in, std::uint32_t* out) {
  if (in == nullptr || out == nullptr) return;
  if (instance.table_stale) {
    instance.table = ToneTable{};
    BuildToneTable(ValuesOf(instance.settings), instance.table);
    instance.table_stale = false;
    ++instance.table_builds;
  }
  ToneFrame(instance, in, out, FrameThreads(instance.width, instance.height));
}

unsigned FrameThreads(std::uint32_t width, std::uint32_t height) {
  if (std::uint64_t{width} * height < (std::uint64_t{1} << 20) || height < 2) return 1;
  unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  if (const char* cap = std::getenv("TAVIX_FREI0R_THREADS")) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(cap, &end, 10);
    if (end != cap && *end == '\0' && value >= 1 && cap[0] != '-') {
      threads = static_cast<unsigned>(std::min<unsigned long>(threads, value));
    }
  }
  return std::min(threads, height);
}

void ToneFrame(const Instance& instance, const std::uint32_t* in, std::uint32_t* out,
               unsigned threads) {
  // RGBA8888 frames, rows packed, toned by the engine's row kernel: the same bits as the effect's
  // pixel functions at 8 bits. Each pixel is read whole before its output is written, so `in` may
  // be `out`.
  const std::size_t width = instance.width, height = instance.height;
  const auto row_bytes = static_cast<std::ptrdiff_t>(width * 4);
  const auto band = [&](std::size_t first, std::size_t last) {
    const auto offset = static_cast<std::ptrdiff_t>(first) * row_bytes;
    ToneRows(instance.table, {SampleType::U8, ChannelLayout::Rgba},
             reinterpret_cast<const unsigned char*>(in) + offset, row_bytes,
             reinterpret_cast<unsigned char*>(out) + offset, row_bytes, width, last - first);
  };
  const std::size_t bands = std::clamp<std::size_t>(threads, 1, std::max<std::size_t>(height, 1));
  std::vector<std::thread> helpers;
  for (std::size_t i = 1; i < bands; ++i) {
    const std::size_t first = height * i / bands, last = height * (i + 1) / bands;
    try {
      helpers.emplace_back(band, first, last);
    } catch (...) {  // no thread or no memory for one: this thread does the band
      band(first, last);
    }
  }
  band(0, height / bands);
  for (std::thread& helper : helpers) helper.join();
}

}  // namespace tavix::frei0r
