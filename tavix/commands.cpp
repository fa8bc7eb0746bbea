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
#include <limits>
#include <new>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "engine/controls.h"
#include "tavix/cube_lut.h"
#include "tavix/failure.h"
#include "tavix/image_io.h"
#include "tavix/look.h"
#include "tavix/output_file.h"
#include "tavix/render_plan.h"
#include "tavix/test_chart.h"
#include "tavix/toner.h"
#include "tavix/version.h"

namespace tavix::cli {
namespace {

namespace fs = std::filesystem;

namespace ctl = tavix::controls;

// On stderr: a bar redrawn in place on a terminal; otherwise one line per finished frame; and
// warnings, each kind once. Written through its own copy of stderr, taken at the start: while
// image files are read or written, stderr itself may be sent to /dev/null for a moment (see
// image_io.cpp).
class Progress {
 public:
  // With `sequence` false FrameDone only counts and prints nothing, which is how the commands that
  // are not rendering a sequence use this class, for its warnings. If dup fails, fd_ is -1 and
  // Print drops all text.
  Progress(std::uint64_t total, bool sequence)
      : total_(total),
        sequence_(sequence),
        terminal_(isatty(STDERR_FILENO) == 1),
        fd_(dup(STDERR_FILENO)) {}
  ~Progress() {
    // Ends the line the bar still stands on, so that what is printed next starts on its own line.
    // This needs fd_, so it comes before the close.
    if (drawn_) Print("\n");
    if (fd_ >= 0) close(fd_);
  }
  // The object owns fd_; a copy would close the same descriptor a second time.
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // Counts a frame once its output is written. In a sequence `job.frame` must hold a number, as it
  // is read without a check.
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
    // The carriage return goes back to the start of the line, and the escape sequence at the end
    // erases what a longer text left behind. With 1 of 4 frames done, 0.25 * 30 is 7.5, cut to 7
    // marks and 23 dots. The cap at kWidth keeps the dot count from wrapping below zero.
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
      // The text in folder_not_flushed is the reason, and an empty one means the flush worked. The
      // image itself is in place, so this is a warning and the command goes on.
      Line("warning: " + Quoted(path) + " is written, but its folder could not be flushed to " +
           "disk (" + written.folder_not_flushed + "): a crash soon after may lose its new name");
      warned_flush_ = true;
    }
  }

 private:
  // Progress is a courtesy: a line that cannot be written is dropped.
  void Print(std::string_view text) const {
    // A write may take only part of the text, so the rest is tried again, as is a write that a
    // signal interrupted. Other errors, and a write of nothing, end the loop, so that it cannot
    // spin.
    while (fd_ >= 0 && !text.empty()) {
      const ssize_t written = write(fd_, text.data(), text.size());
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return;
      text.remove_prefix(static_cast<std::size_t>(written));
    }
  }

  // Moves off a drawn bar first, so that the message does not run on from it. Clearing drawn_ also
  // keeps the destructor from adding an empty line; the next FrameDone draws the bar afresh.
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
std::future<ImageFile> ReadInBackground(const std::string& path, std::optional<ImageDepth> depth,
                                        bool keep_associated) {
  // Captures copies, not references: the read may run after the caller's arguments are gone.
  const auto read = [path, depth, keep_associated] {
    return ReadImage(path, depth, std::numeric_limits<std::uint64_t>::max(), keep_associated);
  };
  try {
    return std::async(std::launch::async, read);
  } catch (const std::system_error&) {
    // A deferred read runs inside get(), on the thread that calls it. Either way an exception from
    // the read comes out of get(), so callers need not know which kind of future they hold.
    return std::async(std::launch::deferred, read);
  }
}

// One band per interpolation choice, top to bottom, each a ramp toned with that choice.
Image RenderInterpolationBands(Toner& toner, ToneValues values, int width, int height,
                               ImageDepth depth) {
  const ctl::Control& interpolation = ctl::ControlOf("interpolation");
  const int count = static_cast<int>(interpolation.choices.size());
  // With at least one row for each choice, none of the bands below comes out empty.
  if (height < count) {
    throw UsageError("--size needs a height of at least " + std::to_string(count) +
                     " for one band per interpolation");
  }
  Image bands(depth, width, height);
  const std::size_t row_bytes = static_cast<std::size_t>(width) * bands.pixel_size();
  for (int band = 0; band < count; ++band) {
    // Each band ends where the next begins, and the last ends at `height`, so rounding leaves no
    // gap: 10 rows for 3 bands give rows 0-2, 3-5 and 6-9.
    const int top = band * height / count, bottom = (band + 1) * height / count;
    // Choices are numbered from 1, bands from 0. `values` was taken by value, so it can be changed
    // here.
    ctl::SetChoice(values, interpolation, band + 1);
    Image toned = MakeGreyRamp(width, bottom - top, depth);
    toner.Tone(values, toned);
    // Both images have the same width and depth, so one row length fits both. Each row is
    // addressed on its own, so the rows need not lie next to each other in memory.
    for (int y = 0; y < toned.height(); ++y) {
      std::memcpy(bands.Address(0, top + y), toned.Address(0, y), row_bytes);
    }
  }
  return bands;
}

}  // namespace

// Runs one step ahead of itself: `next` holds the read of frame i when pass i begins, and the pass
// starts the read of frame i + 1 before it writes its own. The checks come before the first read,
// so a command refused by them has rendered nothing.
int RunRender(const Options& options, Toner& toner) {
  const RenderPlan plan(options.arguments[0], options.arguments[1], options.frames);
  CheckFiles(plan);
  CheckWritableFormat(plan[0].output, options.depth);
  const ToneValues values = ValuesOf(options.tone);
  // Colour stored multiplied by alpha, written so again, is toned as it lies: divided, toned and
  // multiplied in one pass over the frame.
  const bool keep_associated = toner.TonesAssociated() && KeepsAssociatedAlpha(plan[0].output);

  // The frame is toned where it was decoded, with every thread; then, while it is encoded, the
  // next frame is decoded beside it. At most three frames are held at once: the one being
  // written, the next as it is read, and for some formats a frame of the decoder's own.
  Progress progress(plan.size(), plan.sequence());
  std::future<ImageFile> next = ReadInBackground(plan[0].input, options.depth, keep_associated);
  for (std::uint64_t i = 0; i < plan.size(); ++i) {
    const Job job = plan[i];
    try {
      // Waits for the read and rethrows its error here, inside the try, so that the message names
      // the frame whose file failed.
      ImageFile input = next.get();
      // Decided for each frame by what the reader reports; keep_associated only allows the colour
      // to stay multiplied.
      if (input.image_associated) {
        toner.ToneAssociated(values, input.image);
      } else {
        toner.Tone(values, input.image);
      }
      Image toned = std::move(input.image);
      // Started after toning, so that decoding does not compete with the toner's threads, and
      // before the write, so that the two overlap. The last frame has no successor to read.
      if (i + 1 < plan.size()) {
        next = ReadInBackground(plan[i + 1].input, options.depth, keep_associated);
      }
      // The pixels have been moved out of `input`, which is still passed for the rest of what was
      // read with them. Without a depth from the user, the samples are stored in the input's own
      // type.
      const Written written = WriteImageAtomically(
          job.output, std::move(toned), options.depth ? StoredTypeOf(*options.depth) : input.stored,
          input, options.compression);
      progress.Warn(job.output, written);
    } catch (const Failure& failure) {
      // The message is escaped a second time here, which changes nothing, as Escaped leaves
      // backslashes alone. If a read of the next frame is running, leaving the function waits for
      // it, since the future came from std::async.
      throw Failure(FramePrefix(job) + failure.what());
    }
    progress.FrameDone(job);
  }
  return 0;
}

int RunRamp(const Options& options, Toner& toner) {
  const std::string& output = options.arguments[0];
  CheckWritableFormat(output, options.depth);
  const ToneValues values = ValuesOf(options.tone);
  const ImageDepth depth = options.depth.value_or(ImageDepth::U8);
  // A width or height of 0 means that none was given. The default is taller with every
  // interpolation, to give each band some rows.
  const int width = options.width ? options.width : 1024;
  const int height = options.height ? options.height : options.all_interpolations ? 384 : 64;
  Image ramp;
  try {
    if (options.all_interpolations) {
      ramp = RenderInterpolationBands(toner, values, width, height, depth);
    } else {
      ramp = MakeGreyRamp(width, height, depth);
      toner.Tone(values, ramp);
    }
  } catch (const std::bad_alloc&) {
    throw Failure("cannot make " + Quoted(output) + ": not enough memory for " +
                  std::to_string(width) + " x " + std::to_string(height) + " pixels");
  }
  // The temporary Progress is built before its arguments are evaluated, so its copy of stderr is
  // taken before the image is written.
  Progress(1, false).Warn(output, WriteImageAtomically(output, std::move(ramp), StoredTypeOf(depth),
                                                       ImageFile{}, options.compression));
  return 0;
}

int RunLut(const Options& options, Toner& toner) {
  const std::string& output = options.arguments[0];
  std::string extension = fs::path(output).extension().string();
  // Compares without regard to case, so "look.CUBE" passes too. The cast to unsigned char is
  // needed because tolower is undefined for negative values other than EOF.
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension != ".cube") {
    throw UsageError("cannot write " + Quoted(output) + ": a 3D LUT is written as a .cube file");
  }
  struct stat out {};
  // A stat that fails is no error here, as the output need not exist yet. A folder is refused
  // before any toning is done.
  if (stat(output.c_str(), &out) == 0 && S_ISDIR(out.st_mode)) {
    throw UsageError("output " + Quoted(output) + " is a folder");
  }
  const ToneValues values = ValuesOf(options.tone);
  Image grid = MakeLutGrid(options.lut_size ? options.lut_size : kLutSizeDefault);
  toner.Tone(values, grid);
  Written written;
  // The grid is written as text, not as an image, so only the folder's flush can be reported;
  // dropped_channels stays empty.
  written.folder_not_flushed = WriteBytesAtomically(output, CubeText(SettingsTitle(values), grid));
  Progress(1, false).Warn(output, written);
  return 0;
}

int RunInfo(const Options&) {
  std::cout << ctl::kEffectName << "\n"
            << "  version:      " << ToolVersion() << "\n"
            << "  made by:      " << ctl::kEffectMaker << "\n"
            << "  summary:      " << ctl::kEffectSummary << "\n"
            << "controls:\n";
  for (int index = 1; index <= ctl::kControlCount; ++index) {
    // Dereferenced without a check: every index from 1 to kControlCount must belong to a control.
    const ctl::Control& control = *ctl::ControlAtAeIndex(index);
    std::printf("  %2d  %-20s %s\n", index, control.name.text, ControlText(control).c_str());
    std::fflush(stdout);
  }
  std::cout << "options (tavix's names for the controls):\n";
  for (const ctl::Control& control : ctl::kControls) {
    std::printf("  --%-18s %s\n", control.name.keyword, control.name.explanation);
    std::fflush(stdout);
  }
  return 0;
}

int RunDemo(const Options& options, Toner& toner) {
  const fs::path folder = fs::path(options.arguments.empty() ? "tavix-demo" : options.arguments[0]);
  std::error_code error;
  // A folder that is already there is no error, so the demo can be run again into the same one.
  fs::create_directories(folder, error);
  if (error)
    throw Failure("cannot make the folder " + Quoted(folder.string()) + ": " + error.message());

  ToneValues values = ValuesOf(options.tone);
  // Shared by all the files below, so that each kind of warning is printed once for the whole
  // demo.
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
  const ctl::Control& tones = ctl::ControlOf("tones");
  for (std::size_t i = 0; i < tones.choices.size(); ++i) {
    ctl::SetChoice(values, tones, static_cast<int>(i) + 1);
    // Toning works in place, so each choice starts from a fresh copy of the chart.
    Image toned = chart;
    toner.Tone(values, toned);
    write("chart-" + std::string(tones.choices[i].keyword) + ".png", toned);
    // Moved only after the file is written, as `toned` is empty-handed from here on.
    tiles.push_back({tones.choices[i].text, std::move(toned)});
  }
  // The richest ramp (the last Tones choice) through every interpolation mode.
  const ctl::Choice& richest = tones.choices.back();
  ctl::SetChoice(values, tones, static_cast<int>(tones.choices.size()));
  // Made in floating point although the files are 8-bit, so that the ramp and its toning are not
  // rounded to 8 bits before the write.
  Image bands = RenderInterpolationBands(toner, values, kWidth, kHeight, ImageDepth::Float);
  write("ramp-" + std::string(richest.keyword) + ".png", bands);
  tiles.push_back({std::string(richest.text) + " ramp, each interpolation", std::move(bands)});
  write("contact-sheet.png", MakeContactSheet(tiles, 3));
  return 0;
}

int RunVersion(const Options&) {
  std::cout << "tavix " << ToolVersion() << "\n"
            << ctl::kEffectName << " engine " << EngineVersion() << "\n"
            << "OpenImageIO " << OpenImageIOVersion() << "\n";
  return 0;
}

unsigned ThreadCount(const Options& options) {
  if (options.threads > 0) return static_cast<unsigned>(options.threads);
  // hardware_concurrency may return 0 when the number is not known; at least one thread is always
  // asked for.
  return std::max(1u, std::thread::hardware_concurrency());
}

int RunCommand(const Options& options, Toner& toner) {
  switch (options.command) {
    case Command::Render:
      return RunRender(options, toner);
    case Command::Ramp:
      return RunRamp(options, toner);
    case Command::Lut:
      return RunLut(options, toner);
    case Command::Info:
      return RunInfo(options);
    case Command::Demo:
      return RunDemo(options, toner);
    case Command::Version:
      return RunVersion(options);
    // Help leaves the switch for the code below it; the other cases return. Without a default
    // label, compilers can warn when a new command is not handled here.
    case Command::Help:
      break;
  }
  std::cout << HelpText(options.arguments.empty() ? "" : options.arguments[0]);
  return kExitSuccess;
}

}  // namespace tavix::cli
