// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// The command line: `tavix COMMAND [ARGS] [OPTIONS]`. Parsing checks the form of every value;
// whether a value is one the effect accepts (a Tones choice, a Blend percentage) is checked
// against the effect's table of controls when the look is made (look.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tavix/frame_pattern.h"
#include "tavix/image.h"

namespace tavix::cli {

enum class Command { Render, Ramp, Lut, Info, Demo, Version, Help };

// How hard image files are compressed when written (--compression): Fast for the quickest write
// (PNG deflate level 1 with the Sub row filter, OpenEXR RLE, TIFF uncompressed), Small for
// smaller files (PNG level 9 with every row filter tried, OpenEXR and TIFF zip). Both are
// lossless; other formats are written with their usual settings either way.
enum class Compression { Fast, Small };

struct RgbBytes {
  std::uint8_t red, green, blue;
};

// One of the effect's options as given, named by its control's keyword ("highlights"); what it
// holds depends on the control's kind.
struct EffectOption {
  std::string name;
  std::string text;   // a choice, as typed
  RgbBytes colour{};  // a colour
  double number = 0;  // a percentage
};

// The effect's controls that the user set; everything else keeps the effect's default.
struct ToneOptions {
  std::vector<EffectOption> values;  // in command-line order
  std::vector<std::string> presses;  // buttons to press once the values are set, each once

  // Whether an option of this name was given.
  bool Has(const std::string& name) const;
};

struct Options {
  Command command = Command::Help;
  std::vector<std::string> arguments;  // INPUT OUTPUT, OUTPUT, DIR, or the COMMAND of help
  ToneOptions tone;
  int threads = 0;  // 0: one per processor
  std::optional<FrameRange> frames;
  std::optional<ImageDepth> depth;
  Compression compression = Compression::Fast;
  int width = 0, height = 0;  // ramp --size; 0: the command's default
  int lut_size = 0;           // lut --size; 0: the command's default
  bool all_interpolations = false;
};

// args excludes the program name. `--help` (or `-h`) and `--version` in place of a command are
// the commands help and version; `--help` after a command is `help COMMAND`. Throws UsageError
// with a one-line message.
Options ParseArguments(const std::vector<std::string>& args);

// "#rrggbb" or "r,g,b" with bytes 0..255. Throws UsageError.
RgbBytes ParseColour(const std::string& option, const std::string& text);

// A Tones or Interpolation choice as typed on the command line: lower case, spaces as dashes
// ("Linear RGB" -> "linear-rgb").
std::string ChoiceKey(const std::string& choice);

// The general help for an empty `command`, else the help of that command (a name ParseArguments
// accepted).
std::string HelpText(const std::string& command);

}  // namespace tavix::cli
