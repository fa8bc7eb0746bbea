// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
#include "tavix/options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "engine/controls.h"
#include "tavix/cube_lut.h"
#include "tavix/failure.h"

namespace tavix::cli {
namespace {

namespace ctl = tavix::controls;

// Which commands accept an option: one bit per Command.
constexpr unsigned kRender = 1u << static_cast<int>(Command::Render);
constexpr unsigned kRamp = 1u << static_cast<int>(Command::Ramp);
constexpr unsigned kLut = 1u << static_cast<int>(Command::Lut);
constexpr unsigned kDemo = 1u << static_cast<int>(Command::Demo);
// The commands that take the look. OptionLine also measures against this mask: an option with all
// four bits needs no tag.
constexpr unsigned kToned = kRender | kRamp | kLut | kDemo;

// One row per option, or per meaning of an option. ParseArguments looks rows up by name and
// command bit, and the help texts are built from the same rows, so a new row is both accepted and
// listed.
struct OptionSpec {
  const char* name;
  const char* value;  // the value's name in the help, nullptr for an option without one
  unsigned commands;
  const ctl::Control* control;  // the effect's control it sets, or null
  std::string help;
  // A plain function pointer, so a lambda in the table can capture nothing and must reach its
  // target through the Options it is given.
  void (*apply)(Options&, const std::string& name, const std::string& value);
};

// Both bounds are allowed values. from_chars skips no blanks, takes no plus sign and reports
// overflow in `ec`; comparing `ptr` with the end refuses text left over, as in "12px".
int ParseInt(const std::string& option, const std::string& text, int min, int max) {
  int value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || ptr != text.data() + text.size() || value < min || value > max) {
    throw UsageError("--" + option + " wants a whole number from " + std::to_string(min) + " to " +
                     std::to_string(max) + ", not " + Quoted(text));
  }
  return value;
}

// Serves both "size" rows and tells them apart by o.command, which must therefore be set before
// any option is applied.
void SetSize(Options& o, const std::string& name, const std::string& text) {
  if (o.command == Command::Lut) {
    o.lut_size = ParseInt(name, text, kLutSizeMin, kLutSizeMax);
    return;
  }
  // Splits at the first lower-case x: "1024x64" gives 1024 and 64. In "10x20x30" the height would
  // be "20x30", which ParseInt refuses.
  const std::size_t x = text.find('x');
  if (x == std::string::npos) {
    throw UsageError("--" + name + " wants WIDTHxHEIGHT, not " + Quoted(text));
  }
  o.width = ParseInt(name, text.substr(0, x), 1, 16384);
  o.height = ParseInt(name, text.substr(x + 1), 1, 16384);
}

void SetDepth(Options& o, const std::string& name, const std::string& text) {
  const std::string key = ChoiceKey(text);  // keywords ignore case
  if (key == "8") {
    o.depth = ImageDepth::U8;
  } else if (key == "16") {
    o.depth = ImageDepth::U16;
  } else if (key == "float") {
    o.depth = ImageDepth::Float;
  } else {
    throw UsageError("--" + name + " wants 8, 16 or float, not " + Quoted(text));
  }
}

void SetCompression(Options& o, const std::string& name, const std::string& text) {
  const std::string key = ChoiceKey(text);  // keywords ignore case
  if (key == "fast") {
    o.compression = Compression::Fast;
  } else if (key == "small") {
    o.compression = Compression::Small;
  } else {
    throw UsageError("--" + name + " wants fast or small, not " + Quoted(text));
  }
}

std::string Number(double value) {
  std::ostringstream text;
  text << value;
  return text.str();
}

// An effect option: the value checked for its form, kept for the look.
void SetEffectOption(Options& o, const std::string& name, const std::string& text) {
  // The name comes from a row that EffectOptionOf made from a control's keyword, so the lookup
  // finds that control.
  const ctl::Control& control = *ctl::FindControl(name);
  // The text is kept as typed beside any parsed value, because ValuesOf quotes it in its messages
  // and resolves popup choices from it.
  EffectOption option{name, text};
  switch (control.kind) {
    case ctl::Kind::Popup:
      break;  // checked against the control's choices
    case ctl::Kind::Colour:
      option.colour = ParseColour(name, text);
      break;
    case ctl::Kind::Percentage: {
      // from_chars also reads "inf" and "nan" as numbers, hence the test for a finite value. "50%"
      // fails because the sign is left over. The control's range is checked later, in ValuesOf.
      const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), option.number);
      if (ec != std::errc{} || ptr != text.data() + text.size() || !std::isfinite(option.number)) {
        throw UsageError("--" + name + " wants a percentage, not " + Quoted(text));
      }
      break;
    }
    case ctl::Kind::Button:
      // A button given twice is pressed once. The return below keeps buttons out of `values`.
      if (std::find(o.tone.presses.begin(), o.tone.presses.end(), name) == o.tone.presses.end()) {
        o.tone.presses.push_back(name);
      }
      return;
  }
  // Repeated options are all kept, in order; ValuesOf applies them in turn.
  o.tone.values.push_back(option);
}

// The Tones choices that use a colour, by the rule the tone table is built by.
std::string UsedBy(const ctl::Control& colour) {
  const ctl::Control& tones = ctl::ControlOf("tones");
  std::string used;
  for (std::size_t i = 0; i < tones.choices.size(); ++i) {
    // Tone modes count from 1 in the order of the Tones choices, so index 0 stands for mode 1.
    if (ctl::IsUsed(colour, static_cast<ToneMode>(i + 1))) {
      used.append(used.empty() ? "" : ", ").append(tones.choices[i].keyword);
    }
  }
  return used;
}

// "#rrggbb".
std::string HexColour(PackedColor colour) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", RedOf(colour), GreenOf(colour), BlueOf(colour));
  return text;
}

// The effect's option for a control: named by its keyword, its choices listed from their
// keywords, its help the control's explanation with the effect's default.
OptionSpec EffectOptionOf(const ctl::Control& control) {
  // The row starts out as an option without a value, which is how a button's row stays; the other
  // kinds fill in `value` below.
  OptionSpec option{
      control.name.keyword, nullptr, kToned, &control, std::string(control.name.explanation),
      SetEffectOption};
  switch (control.kind) {
    case ctl::Kind::Popup:
      option.value = control.choice_keywords;
      option.help +=
          "\n(default " + std::string(control.choices[control.choice_default - 1].keyword) + ")";
      // The demo renders every Tones choice.
      if (control.field == ctl::Field::Tones) option.commands &= ~kDemo;
      break;
    case ctl::Kind::Colour:
      option.value = "C";
      option.help +=
          "\n(default " + HexColour(control.colour_default) + "; used by " + UsedBy(control) + ")";
      break;
    case ctl::Kind::Percentage:
      option.value = "PERCENT";
      option.help += ",\n" + Number(control.percent.min) + " to " + Number(control.percent.max) +
                     " (default " + Number(control.percent.dephault) + ")";
      break;
    case ctl::Kind::Button:
      break;
  }
  return option;
}

// The effect's options first, in the controls' order, then tavix's own.
const std::vector<OptionSpec>& AllOptions() {
  // Built once, on first use, and unchanged afterwards, so references and iterators into it stay
  // valid for the rest of the run.
  static const std::vector<OptionSpec> options = [] {
    std::vector<OptionSpec> all;
    // The loop variable has to be a reference: each row stores the address of its control, and a
    // copy would be gone after its turn of the loop.
    for (const ctl::Control& control : ctl::kControls) all.push_back(EffectOptionOf(control));
    all.insert(
        all.end(),
        {
            {"threads", "N", kToned, nullptr, "render threads (default: one per processor)",
             [](Options& o, auto& n, auto& v) { o.threads = ParseInt(n, v, 1, 256); }},
            {"frames", "FIRST-LAST", kRender, nullptr,
             "a sequence; INPUT and OUTPUT hold #### or %04d",
             [](Options& o, auto&, auto& v) { o.frames = ParseFrameRange(v); }},
            // An option whose meaning differs between commands has a row for each.
            {"depth", "8|16|float", kRender, nullptr,
             "the depth to render and write at\n(default: the input file's)", SetDepth},
            {"depth", "8|16|float", kRamp, nullptr, "the depth to render and write at (default 8)",
             SetDepth},
            {"compression", "fast|small", kRender | kRamp | kDemo, nullptr,
             "png, tif and exr: fast is quickest to write (default),\nsmall makes smaller files, "
             "both lossless; other formats\n(jpg) are written with their usual settings either "
             "way",
             SetCompression},
            {"size", "WxH", kRamp, nullptr, "image size (default 1024x64, 1024x384 in bands)",
             SetSize},
            {"size", "N", kLut, nullptr, "grid points per axis, 2 to 129 (default 65)", SetSize},
            {"all-interpolations", nullptr, kRamp, nullptr, "one band per interpolation mode",
             [](Options& o, auto&, auto&) { o.all_interpolations = true; }},
        });
    return all;
  }();
  return options;
}

struct CommandSpec {
  const char* name;
  Command command;
  // Counts the words after the command's name that are not options or their values; both limits
  // are included.
  std::size_t min_args, max_args;
  const char* synopsis;
  const char* help;
};

// Drives the command lookup, the check of the argument count and the help, whose general text
// lists the commands in this order. A line break in a help text is kept there but turned into a
// space by CommandHelp.
const CommandSpec kCommands[] = {
    {"render", Command::Render, 2, 2, "render INPUT OUTPUT",
     "tone one image, or a sequence with --frames"},
    {"ramp", Command::Ramp, 1, 1, "ramp OUTPUT",
     "draw the tone ramp as a swatch, shadows at the left"},
    {"lut", Command::Lut, 1, 1, "lut OUTPUT.cube",
     "export the look as a 3D LUT that grading tools read"},
    {"info", Command::Info, 0, 0, "info", "list the effect's name, version and controls"},
    {"demo", Command::Demo, 0, 1, "demo [DIR]",
     "tone a generated test chart with each Tones choice\n(default DIR: tavix-demo)"},
    {"version", Command::Version, 0, 0, "version",
     "print the tavix, engine and OpenImageIO versions"},
    {"help", Command::Help, 0, 1, "help [COMMAND]", "print this text, or a command's options"},
};

// Matches the exact name, case included, and returns null when there is none. The pointer refers
// to the static table, so callers may keep it.
const CommandSpec* FindCommand(const std::string& name) {
  for (const CommandSpec& command : kCommands) {
    if (name == command.name) return &command;
  }
  return nullptr;
}

// The same shift as in kRender and its neighbours, so the result can be tested against
// OptionSpec::commands.
unsigned Bit(Command command) {
  return 1u << static_cast<int>(command);
}

// "  left  help" with the help in a column of its own; help lines after the first, and all of
// them when `left` reaches into the column, start on lines of their own.
std::string HelpLine(const std::string& left, const std::string& help) {
  // The width of the left part, indent included. "--threads N" makes 13 characters and is padded
  // with 12 blanks; the longest left part that still shares its line with the help has 22.
  constexpr std::size_t kColumn = 25;
  std::string text = "  " + left;
  std::size_t line_start = 0;
  // Runs once more at `at` equal to the size, so even an empty help gives one line. The last piece
  // ends at the size, which moves `at` past it and ends the loop.
  for (std::size_t at = 0; at <= help.size();) {
    const std::size_t end = std::min(help.find('\n', at), help.size());
    // Asks for at least one blank before the column. Once a piece of help has been written the
    // line already reaches the column, so every later piece starts a new line here.
    if (text.size() - line_start + 1 > kColumn) {
      text += '\n';
      line_start = text.size();
    }
    text.append(kColumn - (text.size() - line_start), ' ').append(help, at, end - at);
    at = end + 1;
  }
  return text + "\n";
}

// With `tagged`, the help of an option that not every toning command takes starts with the
// commands that take it ("ramp: ...").
std::string OptionLine(const OptionSpec& option, bool tagged) {
  std::string help;
  // An option of all four toning commands, such as threads, gets no tag; one of render, ramp and
  // lut only starts with "render, ramp, lut: ".
  if (tagged && (option.commands & kToned) != kToned) {
    for (const CommandSpec& command : kCommands) {
      if (option.commands & Bit(command.command)) {
        help.append(help.empty() ? "" : ", ").append(command.name);
      }
    }
    help += ": ";
  }
  return HelpLine(
      std::string("--") + option.name + (option.value ? std::string(" ") + option.value : ""),
      help + option.help);
}

// The options of the commands in `commands`, effect options first; tagged with their commands
// when they are those of several commands.
std::string OptionsHelp(unsigned commands) {
  // Taking away 1 and masking clears the lowest set bit, so something remains only when there are
  // several: 2 & 1 is 0, while 3 & 2 is 2.
  const bool tagged = (commands & (commands - 1)) != 0;
  std::string effect, other;
  bool colours = false;
  for (const OptionSpec& option : AllOptions()) {
    if (!(option.commands & commands)) continue;
    (option.control ? effect : other) += OptionLine(option, tagged);
    // Remembers whether a colour option was listed, since only then does the placeholder C need
    // explaining below.
    colours |= option.control && option.control->kind == ctl::Kind::Colour;
  }
  std::string text;
  // A group without rows gets no heading, so a command that takes no options yields an empty text.
  if (!effect.empty()) {
    text.append("\neffect options (defaults are the effect's own):\n").append(effect);
  }
  if (!other.empty()) {
    text.append(effect.empty() ? "\noptions:\n" : "\nother options:\n").append(other);
  }
  if (colours) text += "\nA colour C is #rrggbb or r,g,b, with bytes from 0 to 255.\n";
  return text;
}

std::string GeneralHelp() {
  std::string text = R"(usage: tavix COMMAND [ARGS] [OPTIONS]

Tones images with the QV Tavix effect: 8-bit, 16-bit (all 65,536 levels) and
float files, one image or a sequence.

commands:
)";
  for (const CommandSpec& command : kCommands) text += HelpLine(command.synopsis, command.help);
  // All bits set selects every row and, being more than one bit, turns the tags on. An option with
  // a row for each command, such as size, appears once per row.
  text += OptionsHelp(~0u);
  text += R"(
'tavix help COMMAND' or 'tavix COMMAND --help' lists the options of one command;
'tavix --version' is 'tavix version'. What was asked for (the listings of help,
info and version) goes to standard output; progress and messages go to standard
error.

exit status:
)";
  // Prints the same constants that main returns, so the listed numbers follow any change to them.
  const auto status = [&](int code, const char* meaning) {
    text.append("  ").append(std::to_string(code)).append("  ").append(meaning).append("\n");
  };
  status(kExitSuccess, "success");
  status(kExitFailure, "a file could not be read or written, or there was not memory enough");
  status(kExitUsage,
         "the command line is wrong: an unknown command or option, a value out of\n"
         "     range, an output that would overwrite an input");
  return text;
}

// Makes a sentence of the table's help: "tone one image, or ..." becomes "Tone one image, or ..."
// with a full stop added. The help must not be empty, as its first character is replaced.
std::string CommandHelp(const CommandSpec& command) {
  std::string help = command.help;
  std::replace(help.begin(), help.end(), '\n', ' ');
  help[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(help[0])));
  std::string text = "usage: tavix " + std::string(command.synopsis);
  const unsigned bit = Bit(command.command);
  // No row carries the bit of info, version or help, so their usage line goes without "[OPTIONS]"
  // and OptionsHelp adds nothing.
  const bool has_options = std::any_of(AllOptions().begin(), AllOptions().end(),
                                       [&](const OptionSpec& o) { return o.commands & bit; });
  text += has_options ? " [OPTIONS]\n\n" : "\n\n";
  text += help + ".\n";
  return text + OptionsHelp(bit);
}

}  // namespace

// The first character picks the form: '#' for six hex digits, anything else for three decimal
// numbers. Both must use up the whole text.
RgbBytes ParseColour(const std::string& option, const std::string& text) {
  const auto bad = [&] {
    return UsageError("--" + option + " wants #rrggbb or r,g,b with bytes 0-255, not " +
                      Quoted(text));
  };
  if (!text.empty() && text[0] == '#') {
    // The length is settled first, so that the end pointer below, seven characters in, lies within
    // the text.
    if (text.size() != 7) throw bad();
    unsigned value = 0;
    const auto [ptr, ec] = std::from_chars(text.data() + 1, text.data() + 7, value, 16);
    if (ec != std::errc{} || ptr != text.data() + 7) throw bad();
    // The narrowing casts keep the low eight bits of each shift: "#ff8000" gives 0xff, 0x80 and
    // 0x00, that is 255, 128 and 0.
    return {static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value)};
  }
  int channels[3] = {};
  const char* at = text.data();
  const char* end = text.data() + text.size();
  // Each turn reads a number and, after the first two, the comma that must follow directly:
  // "255,128,0" passes, "255, 128, 0" does not, since from_chars skips no blanks.
  for (int i = 0; i < 3; ++i) {
    const auto [ptr, ec] = std::from_chars(at, end, channels[i]);
    if (ec != std::errc{} || ptr == at || channels[i] < 0 || channels[i] > 255) throw bad();
    at = ptr;
    if (i < 2) {
      // The end is tested first, so that a text such as "255" is refused without reading past it.
      if (at == end || *at != ',') throw bad();
      ++at;
    }
  }
  // Catches whatever follows the third number, such as a fourth channel.
  if (at != end) throw bad();
  return {static_cast<std::uint8_t>(channels[0]), static_cast<std::uint8_t>(channels[1]),
          static_cast<std::uint8_t>(channels[2])};
}

// Brings menu text and typed text to one form that can be compared with keywords. Depth and
// compression values pass through here as well, which makes "FLOAT" the same as "float".
std::string ChoiceKey(const std::string& choice) {
  // The effect's own choices have their keywords; anything else is typed text or a choice of
  // another library, written the same way.
  for (const ctl::Control& control : ctl::kControls) {
    for (const ctl::Choice& c : control.choices) {
      // An exact match with the menu text wins over the spelling rule below, so a keyword need not
      // be derivable from its text.
      if (choice == c.text) return c.keyword;
    }
  }
  std::string key;
  for (const char c : choice) {
    // tolower is undefined for negative values other than EOF, and a plain char may be negative,
    // hence the cast.
    key += c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return key;
}

// Expects the words after the program's name. The command is settled first, because it decides
// which row of an option applies; options and arguments may then come in any order, and the rules
// about their number and combination are checked at the end. Wrong input ends in a UsageError.
Options ParseArguments(const std::vector<std::string>& args) {
  const auto is_help = [](const std::string& arg) { return arg == "--help" || arg == "-h"; };
  Options options;
  if (args.empty()) throw UsageError("no command given (try 'tavix help')");
  // A leading --help or --version becomes the command of that name, so "tavix --help ramp" runs as
  // "tavix help ramp".
  const std::string word = is_help(args[0]) ? "help" : args[0] == "--version" ? "version" : args[0];
  const CommandSpec* command = FindCommand(word);
  if (!command) throw UsageError("unknown command " + Quoted(word) + " (try 'tavix help')");
  options.command = command->command;
  const unsigned bit = Bit(command->command);

  // `tavix COMMAND ... --help` asks for the command's help, whatever else is there.
  const auto options_end = std::find(args.begin() + 1, args.end(), "--");
  // Words after "--" are not searched, as they are plain arguments. Returning here skips the count
  // check, so "tavix render --help" works without files.
  if (std::any_of(args.begin() + 1, options_end, is_help)) {
    options.command = Command::Help;
    options.arguments = {command->name};
    return options;
  }

  bool options_ended = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // An empty word or a lone "-" is an argument, not an option.
    if (options_ended || arg.size() < 2 || arg[0] != '-') {
      options.arguments.push_back(arg);
      continue;
    }
    // Everything after this word is an argument, so a file name may begin with a dash.
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    if (arg[1] != '-') throw UsageError("unknown option " + Quoted(arg));
    const std::size_t equals = arg.find('=');
    // The length leaves out the two dashes: in "--size=64" the sign is at 6, and 4 characters give
    // "size". Without a sign, npos takes the rest of the word.
    const std::string name = arg.substr(2, equals == std::string::npos ? equals : equals - 2);
    // The command's own row of the option, else any row of that name.
    const std::vector<OptionSpec>& all = AllOptions();
    auto entry = std::find_if(all.begin(), all.end(), [&](const OptionSpec& o) {
      return name == o.name && (o.commands & bit);
    });
    // A row of another command is accepted for now, so that the message can tell a misplaced
    // option from an unknown one: "tavix info --threads 2" names the command instead of calling
    // the option unknown.
    if (entry == all.end()) {
      entry =
          std::find_if(all.begin(), all.end(), [&](const OptionSpec& o) { return name == o.name; });
    }
    // The options of the plug-in route tavix once took: say where they went.
    if (entry == all.end() && (name == "plugin" || name == "render")) {
      throw UsageError("--" + name +
                       " is no longer an option: tavix tones with the effect's engine and loads "
                       "no plug-in");
    }
    if (entry == all.end()) throw UsageError("unknown option " + Quoted("--" + name));
    if (!(entry->commands & bit)) {
      throw UsageError("--" + name + " is not an option of '" + command->name + "'");
    }
    std::string value;
    if (entry->value) {
      // Only the first '=' splits, so the value may contain more of them, and "--name=" passes an
      // empty value on to be judged by the option.
      if (equals != std::string::npos) {
        value = arg.substr(equals + 1);
      } else if (i + 1 < args.size()) {
        // The next word is taken whatever it looks like, so a value may begin with a dash;
        // advancing `i` keeps it from being read again.
        value = args[++i];
      } else {
        throw UsageError("--" + name + " needs a value");
      }
    } else if (equals != std::string::npos) {
      throw UsageError("--" + name + " takes no value");
    }
    // An option without a value gets an empty string here. Errors in a value are thrown from
    // inside this call.
    entry->apply(options, name, value);
  }

  // Counted only now, since arguments may stand between options. render wants exactly two, demo
  // none or one.
  if (options.arguments.size() < command->min_args ||
      options.arguments.size() > command->max_args) {
    throw UsageError(std::string("usage: tavix ") + command->synopsis +
                     (command->command == Command::Help ? "" : " [OPTIONS]"));
  }
  if (command->command == Command::Help && !options.arguments.empty() &&
      !FindCommand(options.arguments[0])) {
    throw UsageError("no help for " + Quoted(options.arguments[0]) +
                     ", which is no command (try 'tavix help')");
  }
  // Tested after the loop, so the clash is found whichever of the two came first.
  if (options.all_interpolations &&
      options.tone.Has(ctl::ControlOf("interpolation").name.keyword)) {
    throw UsageError("--all-interpolations and --interpolation exclude each other");
  }
  return options;
}

// Searches both lists, because SetEffectOption keeps buttons in `presses` and all other effect
// options in `values`. The name is given without its dashes.
bool ToneOptions::Has(const std::string& name) const {
  return std::any_of(values.begin(), values.end(),
                     [&](const EffectOption& option) { return option.name == name; }) ||
         std::find(presses.begin(), presses.end(), name) != presses.end();
}

std::string HelpText(const std::string& command) {
  // A name that is no command, the empty one included, gives the general text; ParseArguments has
  // already turned away unknown names given to help.
  const CommandSpec* found = FindCommand(command);
  return found ? CommandHelp(*found) : GeneralHelp();
}

}  // namespace tavix::cli
