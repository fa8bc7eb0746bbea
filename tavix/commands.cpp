// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
#include "tavix/commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <future>
#include <iostream>
#include <new>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "ae/sdk/sdk_bridge.h"
#include "tavix/controls.h"
#include "tavix/cube_lut.h"
#include "tavix/effect.h"
#include "tavix/failure.h"
#include "tavix/image_io.h"
#include "tavix/output_file.h"
#include "tavix/render_plan.h"
#include "tavix/test_chart.h"
#include "tavix/version.h"

namespace tavix::cli {
namespace {

namespace fs = std::filesystem;

int ThreadCount(const Options& options) {
  if (options.threads > 0) return options.threads;
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

Effect LoadEffect(const Options& options) {
  return Effect(options.plugin.empty() ? DefaultPluginPath() : options.plugin,
                ThreadCount(options));
}

// On stderr: a bar redrawn in place on a terminal; otherwise one line per finished frame; and
// warnings, each kind once. Written through its own copy of stderr, taken at the start: while
// image files are read or written, stderr itself may be sent to /dev/null for a moment (see
// image_io.cpp).
class Progress {
 public:
  Progress(std::uint64_t total, bool sequence)
      : total_(total),
        sequence_(sequence),
        terminal_(isatty(STDERR_FILENO) == 1),
        fd_(dup(STDERR_FILENO)) {}
  ~Progress() {
    if (drawn_) Print("\n");
    if (fd_ >= 0) close(fd_);
  }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void FrameDone(const Job& job) {
    ++done_;
    if (!sequence_) return;
    if (!terminal_) {
      Print("frame " + std::to_string(*job.frame) + ": " + job.input + " -> " + job.output + "\n");
      return;
    }
    constexpr std::size_t kWidth = 30;
    // In floating point: done_ * kWidth could overflow for the longest ranges.
    const std::size_t filled = std::min(
        kWidth, static_cast<std::size_t>(static_cast<double>(done_) / static_cast<double>(total_) *
                                         static_cast<double>(kWidth)));
    Print("\r[" + std::string(filled, '#') + std::string(kWidth - filled, '.') + "] " +
          std::to_string(done_) + '/' + std::to_string(total_) + ' ' + job.output + "\x1b[K");
    drawn_ = true;
  }

  // Warns of what `written` reports of `path`: each kind of warning only the first time.
  void Warn(const std::string& path, const Written& written) {
    if (!written.dropped_channels.empty() && !warned_dropped_) {
      std::string names;
      for (const std::string& name : written.dropped_channels) {
        names.append(names.empty() ? "" : ", ").append(name);
      }
      Line("warning: " + Quoted(path) + " cannot hold the channels " + names +
           (sequence_ ? "; they are left out of every frame" : "; they are left out"));
      warned_dropped_ = true;
    }
    if (!written.folder_not_flushed.empty() && !warned_flush_) {
      Line("warning: " + Quoted(path) + " is written, but its folder could not be flushed to " +
           "disk (" + written.folder_not_flushed + "): a crash soon after may lose its new name");
      warned_flush_ = true;
    }
  }

 private:
  // Progress is a courtesy: a line that cannot be written is dropped.
  void Print(std::string_view text) const {
    while (fd_ >= 0 && !text.empty()) {
      const ssize_t written = write(fd_, text.data(), text.size());
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return;
      text.remove_prefix(static_cast<std::size_t>(written));
    }
  }

  void Line(const std::string& text) {
    if (drawn_) Print("\n");
    drawn_ = false;
    Print("tavix: " + Escaped(text) + "\n");
  }

  std::uint64_t total_, done_ = 0;
  bool sequence_, terminal_, drawn_ = false;
  bool warned_dropped_ = false, warned_flush_ = false;
  int fd_;
};

// Reads `path` on a thread of its own, or here when no thread can be started.
std::future<ImageFile> ReadInBackground(const std::string& path, std::optional<Depth> depth) {
  const auto read = [path, depth] { return ReadImage(path, depth); };
  try {
    return std::async(std::launch::async, read);
  } catch (const std::system_error&) {
    return std::async(std::launch::deferred, read);
  }
}

// One band per interpolation choice, top to bottom, each a ramp toned through the effect.
Image RenderInterpolationBands(Effect& effect, int width, int height, Depth depth,
                               RenderPath path) {
  const int count =
      static_cast<int>(effect.Choices(effect.ParamOf(controls::ControlOf("interpolation"))).size());
  if (height < count) {
    throw UsageError("--size needs a height of at least " + std::to_string(count) +
                     " for one band per interpolation");
  }
  Image bands(depth, width, height);
  const std::size_t row_bytes = static_cast<std::size_t>(width) * bands.pixel_size();
  for (int band = 0; band < count; ++band) {
    const int top = band * height / count, bottom = (band + 1) * height / count;
    effect.SetChoice(controls::ControlOf("interpolation"), band + 1);
    const Image toned = effect.Render(MakeGreyRamp(width, bottom - top, depth), path);
    for (int y = 0; y < toned.height(); ++y) {
      std::memcpy(bands.Address(0, top + y), toned.Address(0, y), row_bytes);
    }
  }
  return bands;
}

std::string Hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

// A flag word as hex followed by the names of the bits the host interface defines.
std::string Flags(std::uint32_t value,
                  std::initializer_list<std::pair<std::uint32_t, const char*>> names) {
  std::string text = Hex(value);
  for (const auto& [bit, name] : names) {
    if (value & bit) {
      text += std::string(" ") + name;
      value &= ~bit;
    }
  }
  if (value) text += " and " + Hex(value);
  return text;
}

std::string ColourText(const PF_Pixel& c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", c.red, c.green, c.blue);
  return text;
}

std::string ParamText(Effect& effect, int index) {
  const PF_ParamDef& def = effect.host().param(index).def;
  switch (def.param_type) {
    case PF_Param_POPUP: {
      const std::vector<std::string> choices = effect.Choices(index);
      std::string text = "popup, default ";
      const int pick = def.u.pd.dephault;
      text += pick >= 1 && pick <= static_cast<int>(choices.size()) ? choices[pick - 1]
                                                                    : std::to_string(pick);
      text += "; choices:";
      for (const std::string& choice : choices) text.append(" ").append(ChoiceKey(choice));
      return text;
    }
    case PF_Param_COLOR:
      return "colour, default " + ColourText(def.u.cd.dephault);
    case PF_Param_BUTTON:
      return "button \"" + effect.host().param(index).names + "\"";
    case PF_Param_FLOAT_SLIDER: {
      const PF_FloatSliderDef& s = def.u.fs_d;
      char text[128];
      std::snprintf(text, sizeof text, "number, default %g; valid %g to %g", s.dephault,
                    s.valid_min, s.valid_max);
      return text;
    }
    default:
      return "type " + std::to_string(def.param_type);
  }
}

// The effect's settings as the loaded plug-in holds them (after --flip), for a LUT's title:
// "QV Tavix: Tones Pentone, Highlights #ffffff, ..., Blend w. Original 0%".
std::string SettingsTitle(Effect& effect) {
  ae::host_sim::Host& host = effect.host();
  std::string title = host.registration().name + ":";
  for (int i = 1; i < host.param_count(); ++i) {
    const PF_ParamDef& def = host.param(i).def;
    std::string value;
    switch (def.param_type) {
      case PF_Param_POPUP: {
        const std::vector<std::string> choices = effect.Choices(i);
        const int pick = def.u.pd.value;
        value = pick >= 1 && pick <= static_cast<int>(choices.size()) ? choices[pick - 1]
                                                                      : std::to_string(pick);
        break;
      }
      case PF_Param_COLOR:
        value = ColourText(def.u.cd.value);
        break;
      case PF_Param_FLOAT_SLIDER: {
        char text[64];
        std::snprintf(text, sizeof text, "%g%s", def.u.fs_d.value,
                      def.u.fs_d.display_flags & PF_ValueDisplayFlag_PERCENT ? "%" : "");
        value = text;
        break;
      }
      default:
        continue;  // buttons hold no setting
    }
    title += (i == 1 ? " " : ", ") +
             std::string(def.PF_DEF_NAME, strnlen(def.PF_DEF_NAME, sizeof def.PF_DEF_NAME)) + " " +
             value;
  }
  return title;
}

}  // namespace

int RunRender(const Options& options) {
  const RenderPlan plan(options.arguments[0], options.arguments[1], options.frames);
  CheckFiles(plan);
  CheckWritableFormat(plan[0].output, options.depth);
  Effect effect = LoadEffect(options);
  effect.Apply(options.tone);

  // The render has every thread to itself; then, while its output is encoded, the next frame is
  // decoded beside it. At most three frames are held at once: the output being written and the
  // next frame as it is read, which for some formats needs a frame of its own while decoding.
  Progress progress(plan.size(), plan.sequence());
  std::future<ImageFile> next = ReadInBackground(plan[0].input, options.depth);
  for (std::uint64_t i = 0; i < plan.size(); ++i) {
    const Job job = plan[i];
    try {
      ImageFile input = next.get();
      Image toned = effect.Render(input.image, options.render);
      input.image = Image();
      if (i + 1 < plan.size()) next = ReadInBackground(plan[i + 1].input, options.depth);
      const Written written = WriteImageAtomically(
          job.output, std::move(toned), options.depth ? StoredTypeOf(*options.depth) : input.stored,
          input, options.compression);
      progress.Warn(job.output, written);
    } catch (const Failure& failure) {
      throw Failure(FramePrefix(job) + failure.what());
    }
    progress.FrameDone(job);
  }
  return 0;
}

int RunRamp(const Options& options) {
  const std::string& output = options.arguments[0];
  CheckWritableFormat(output, options.depth);
  Effect effect = LoadEffect(options);
  effect.Apply(options.tone);
  const Depth depth = options.depth.value_or(Depth::U8);
  const int width = options.width ? options.width : 1024;
  const int height = options.height ? options.height : options.all_interpolations ? 384 : 64;
  Image ramp;
  try {
    ramp = options.all_interpolations
               ? RenderInterpolationBands(effect, width, height, depth, options.render)
               : effect.Render(MakeGreyRamp(width, height, depth), options.render);
  } catch (const std::bad_alloc&) {
    throw Failure("cannot make " + Quoted(output) + ": not enough memory for " +
                  std::to_string(width) + " x " + std::to_string(height) + " pixels");
  }
  Progress(1, false).Warn(output, WriteImageAtomically(output, std::move(ramp), StoredTypeOf(depth),
                                                       ImageFile{}, options.compression));
  return 0;
}

int RunLut(const Options& options) {
  const std::string& output = options.arguments[0];
  std::string extension = fs::path(output).extension().string();
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension != ".cube") {
    throw UsageError("cannot write " + Quoted(output) + ": a 3D LUT is written as a .cube file");
  }
  // The one input is the plug-in library.
  struct stat out {};
  struct stat plugin {};
  if (stat(output.c_str(), &out) == 0) {
    if (S_ISDIR(out.st_mode)) throw UsageError("output " + Quoted(output) + " is a folder");
    const std::string plugin_path = options.plugin.empty() ? DefaultPluginPath() : options.plugin;
    if (stat(plugin_path.c_str(), &plugin) == 0 && plugin.st_dev == out.st_dev &&
        plugin.st_ino == out.st_ino) {
      throw UsageError("output " + Quoted(output) + " is the plug-in; choose another output");
    }
  }
  Effect effect = LoadEffect(options);
  effect.Apply(options.tone);
  const Image toned = effect.Render(
      MakeLutGrid(options.lut_size ? options.lut_size : kLutSizeDefault), options.render);
  Written written;
  written.folder_not_flushed = WriteBytesAtomically(output, CubeText(SettingsTitle(effect), toned));
  Progress(1, false).Warn(output, written);
  return 0;
}

int RunInfo(const Options& options) {
  Effect effect = LoadEffect(options);
  ae::host_sim::Host& host = effect.host();
  const ae::host_sim::Registration& reg = host.registration();
  const PF_OutData& setup = effect.global_setup();
  const auto kind = static_cast<std::uint32_t>(reg.kind);
  const char kind_text[] = {static_cast<char>(kind >> 24), static_cast<char>(kind >> 16),
                            static_cast<char>(kind >> 8), static_cast<char>(kind), '\0'};

  std::cout << reg.name << "\n"
            << "  match name:   " << reg.match_name << "\n"
            << "  category:     " << reg.category << "\n"
            << "  entry point:  " << reg.entry_point << "\n"
            << "  kind:         " << kind_text << "\n"
            << "  API version:  " << reg.api_major << "." << reg.api_minor << "\n"
            << "  support URL:  " << (reg.support_url.empty() ? "(none)" : reg.support_url) << "\n"
            << "  version:      " << EffectVersionText(setup.my_version) << "\n"
            << "  out_flags:    "
            << Flags(static_cast<std::uint32_t>(setup.out_flags),
                     {{PF_OutFlag_DEEP_COLOR_AWARE, "DEEP_COLOR_AWARE"},
                      {PF_OutFlag_SEND_UPDATE_PARAMS_UI, "SEND_UPDATE_PARAMS_UI"}})
            << "\n"
            << "  out_flags2:   "
            << Flags(static_cast<std::uint32_t>(setup.out_flags2),
                     {{PF_OutFlag2_PARAM_GROUP_START_COLLAPSED_FLAG,
                       "PARAM_GROUP_START_COLLAPSED_FLAG"},
                      {PF_OutFlag2_SUPPORTS_SMART_RENDER, "SUPPORTS_SMART_RENDER"},
                      {PF_OutFlag2_FLOAT_COLOR_AWARE, "FLOAT_COLOR_AWARE"},
                      {PF_OutFlag2_SUPPORTS_THREADED_RENDERING, "SUPPORTS_THREADED_RENDERING"}})
            << "\n";

  std::cout << "parameters:\n";
  for (int i = 1; i < host.param_count(); ++i) {
    const PF_ParamDef& def = host.param(i).def;
    std::printf(
        "  %2d  %-20s %s\n", i,
        std::string(def.PF_DEF_NAME, strnlen(def.PF_DEF_NAME, sizeof def.PF_DEF_NAME)).c_str(),
        ParamText(effect, i).c_str());
    std::fflush(stdout);
  }

  if (const PF_Err err = host.About()) {
    throw Failure("the plug-in failed to give its about text: error " + std::to_string(err));
  }
  const PF_OutData& about = host.last_out_data();
  std::string text(about.return_msg, strnlen(about.return_msg, sizeof about.return_msg));
  for (std::size_t at = 0; (at = text.find('\r', at)) != std::string::npos;) {
    text.replace(at, 1, "\n  ");
  }
  std::cout << "about:\n  " << text << "\n";
  return 0;
}

int RunDemo(const Options& options) {
  const fs::path folder = fs::path(options.arguments.empty() ? "tavix-demo" : options.arguments[0]);
  std::error_code error;
  fs::create_directories(folder, error);
  if (error)
    throw Failure("cannot make the folder " + Quoted(folder.string()) + ": " + error.message());

  Effect effect = LoadEffect(options);
  effect.Apply(options.tone);
  Progress warnings(1, false);
  const auto write = [&](const std::string& name, const Image& image) {
    const std::string path = (folder / name).string();
    warnings.Warn(
        path, WriteImageAtomically(path, image, SampleType::U8, ImageFile{}, options.compression));
    std::cerr << "wrote " << path << "\n";
  };

  constexpr int kWidth = 320, kHeight = 240;
  const Image chart = MakeTestChart(kWidth, kHeight);
  write("chart.png", chart);
  std::vector<Tile> tiles = {{"Original", chart}};
  const std::vector<std::string> tones =
      effect.Choices(effect.ParamOf(controls::ControlOf("tones")));
  for (std::size_t i = 0; i < tones.size(); ++i) {
    effect.SetChoice(controls::ControlOf("tones"), static_cast<int>(i) + 1);
    Image toned = effect.Render(chart, options.render);
    write("chart-" + ChoiceKey(tones[i]) + ".png", toned);
    tiles.push_back({tones[i], std::move(toned)});
  }
  // The richest ramp (the last Tones choice) through every interpolation mode.
  const std::string& richest = tones.back();
  effect.SetChoice(controls::ControlOf("tones"), static_cast<int>(tones.size()));
  Image bands = RenderInterpolationBands(effect, kWidth, kHeight, Depth::Float, options.render);
  write("ramp-" + ChoiceKey(richest) + ".png", bands);
  tiles.push_back({richest + " ramp, each interpolation", std::move(bands)});
  write("contact-sheet.png", MakeContactSheet(tiles, 3));
  return 0;
}

int RunVersion(const Options& options) {
  // The plug-in comes last: when it cannot be loaded, the lines before it still hold.
  std::cout << "tavix " << ToolVersion() << "\n"
            << "OpenImageIO " << OpenImageIOVersion() << "\n";
  const std::string plugin = options.plugin.empty() ? DefaultPluginPath() : options.plugin;
  Effect effect(plugin, 1);
  std::cout << "plug-in " << effect.host().registration().name << " "
            << EffectVersionText(effect.global_setup().my_version) << ", " << plugin << "\n";
  return 0;
}

}  // namespace tavix::cli
