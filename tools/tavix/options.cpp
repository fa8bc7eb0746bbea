#include "options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "cube_lut.h"
#include "failure.h"

namespace tavix::cli {
namespace {

// Which commands accept an option: one bit per Command.
constexpr unsigned kRender = 1u << static_cast<int>(Command::Render);
constexpr unsigned kRamp = 1u << static_cast<int>(Command::Ramp);
constexpr unsigned kLut = 1u << static_cast<int>(Command::Lut);
constexpr unsigned kInfo = 1u << static_cast<int>(Command::Info);
constexpr unsigned kDemo = 1u << static_cast<int>(Command::Demo);
constexpr unsigned kToned = kRender | kRamp | kLut | kDemo;

struct OptionSpec {
  const char* name;
  bool takes_value;
  unsigned commands;
  void (*apply)(Options&, const std::string& name, const std::string& value);
};

int ParseInt(const std::string& option, const std::string& text, int min, int max) {
  int value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || ptr != text.data() + text.size() || value < min || value > max) {
    throw Failure("--" + option + " wants a whole number from " + std::to_string(min) + " to " +
                  std::to_string(max) + ", not " + Quoted(text));
  }
  return value;
}

void SetSize(Options& o, const std::string& name, const std::string& text) {
  if (o.command == Command::Lut) {
    o.lut_size = ParseInt(name, text, kLutSizeMin, kLutSizeMax);
    return;
  }
  const std::size_t x = text.find('x');
  if (x == std::string::npos) {
    throw Failure("--" + name + " wants WIDTHxHEIGHT, not " + Quoted(text));
  }
  o.width = ParseInt(name, text.substr(0, x), 1, 16384);
  o.height = ParseInt(name, text.substr(x + 1), 1, 16384);
}

void SetDepth(Options& o, const std::string& name, const std::string& text) {
  if (text == "8") {
    o.depth = Depth::k8;
  } else if (text == "16") {
    o.depth = Depth::k16;
  } else if (text == "float") {
    o.depth = Depth::kFloat;
  } else {
    throw Failure("--" + name + " wants 8, 16 or float, not " + Quoted(text));
  }
}

void SetRender(Options& o, const std::string& name, const std::string& text) {
  if (text == "smart") {
    o.render = RenderPath::Smart;
  } else if (text == "legacy") {
    o.render = RenderPath::Legacy;
  } else {
    throw Failure("--" + name + " wants smart or legacy, not " + Quoted(text));
  }
}

void SetBlend(Options& o, const std::string& name, const std::string& text) {
  double value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || ptr != text.data() + text.size() || !std::isfinite(value)) {
    throw Failure("--" + name + " wants a percentage, not " + Quoted(text));
  }
  o.tone.blend = value;
}

const OptionSpec kOptions[] = {
    {"tones", true, kRender | kRamp | kLut, [](Options& o, auto&, auto& v) { o.tone.tones = v; }},
    {"highlights", true, kToned,
     [](Options& o, auto& n, auto& v) {
       o.tone.colours.push_back({n, ParseColour(n, v)});
     }},
    {"brights", true, kToned,
     [](Options& o, auto& n, auto& v) {
       o.tone.colours.push_back({n, ParseColour(n, v)});
     }},
    {"midtones", true, kToned,
     [](Options& o, auto& n, auto& v) {
       o.tone.colours.push_back({n, ParseColour(n, v)});
     }},
    {"darktones", true, kToned,
     [](Options& o, auto& n, auto& v) {
       o.tone.colours.push_back({n, ParseColour(n, v)});
     }},
    {"shadows", true, kToned,
     [](Options& o, auto& n, auto& v) {
       o.tone.colours.push_back({n, ParseColour(n, v)});
     }},
    {"interpolation", true, kToned, [](Options& o, auto&, auto& v) { o.tone.interpolation = v; }},
    {"blend", true, kToned, SetBlend},
    {"flip", false, kToned, [](Options& o, auto&, auto&) { o.tone.flip = true; }},
    {"render", true, kToned, SetRender},
    {"threads", true, kToned,
     [](Options& o, auto& n, auto& v) { o.threads = ParseInt(n, v, 1, 256); }},
    {"plugin", true, kToned | kInfo, [](Options& o, auto&, auto& v) { o.plugin = v; }},
    {"frames", true, kRender, [](Options& o, auto&, auto& v) { o.frames = ParseFrameRange(v); }},
    {"depth", true, kRender | kRamp, SetDepth},
    {"size", true, kRamp | kLut, SetSize},
    {"all-interpolations", false, kRamp,
     [](Options& o, auto&, auto&) { o.all_interpolations = true; }},
};

struct CommandSpec {
  const char* name;
  Command command;
  std::size_t min_args, max_args;
  const char* synopsis;
};

const CommandSpec kCommands[] = {
    {"render", Command::Render, 2, 2, "render INPUT OUTPUT"},
    {"ramp", Command::Ramp, 1, 1, "ramp OUTPUT"},
    {"lut", Command::Lut, 1, 1, "lut OUTPUT.cube"},
    {"info", Command::Info, 0, 0, "info"},
    {"demo", Command::Demo, 0, 1, "demo [DIR]"},
};

}  // namespace

RgbBytes ParseColour(const std::string& option, const std::string& text) {
  const auto bad = [&] {
    return Failure("--" + option + " wants #rrggbb or r,g,b with bytes 0-255, not " + Quoted(text));
  };
  if (!text.empty() && text[0] == '#') {
    if (text.size() != 7) throw bad();
    unsigned value = 0;
    const auto [ptr, ec] = std::from_chars(text.data() + 1, text.data() + 7, value, 16);
    if (ec != std::errc{} || ptr != text.data() + 7) throw bad();
    return {static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value)};
  }
  int channels[3] = {};
  const char* at = text.data();
  const char* end = text.data() + text.size();
  for (int i = 0; i < 3; ++i) {
    const auto [ptr, ec] = std::from_chars(at, end, channels[i]);
    if (ec != std::errc{} || ptr == at || channels[i] < 0 || channels[i] > 255) throw bad();
    at = ptr;
    if (i < 2) {
      if (at == end || *at != ',') throw bad();
      ++at;
    }
  }
  if (at != end) throw bad();
  return {static_cast<std::uint8_t>(channels[0]), static_cast<std::uint8_t>(channels[1]),
          static_cast<std::uint8_t>(channels[2])};
}

std::string ChoiceKey(const std::string& choice) {
  std::string key;
  for (const char c : choice) {
    key += c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return key;
}

Options ParseArguments(const std::vector<std::string>& args) {
  Options options;
  if (args.empty()) throw Failure("no command given (try 'tavix help')");
  const std::string& word = args[0];
  if (word == "help" || word == "--help" || word == "-h") return options;
  const auto command = std::find_if(std::begin(kCommands), std::end(kCommands),
                                    [&](const CommandSpec& c) { return word == c.name; });
  if (command == std::end(kCommands)) {
    throw Failure("unknown command " + Quoted(word) + " (try 'tavix help')");
  }
  options.command = command->command;
  const unsigned bit = 1u << static_cast<int>(command->command);

  bool options_ended = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (options_ended || arg.size() < 2 || arg[0] != '-') {
      options.arguments.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    if (arg[1] != '-') throw Failure("unknown option " + Quoted(arg));
    const std::size_t equals = arg.find('=');
    const std::string name = arg.substr(2, equals == std::string::npos ? equals : equals - 2);
    const auto entry = std::find_if(std::begin(kOptions), std::end(kOptions),
                                    [&](const OptionSpec& o) { return name == o.name; });
    if (entry == std::end(kOptions)) throw Failure("unknown option " + Quoted("--" + name));
    if (!(entry->commands & bit)) {
      throw Failure("--" + name + " is not an option of '" + command->name + "'");
    }
    std::string value;
    if (entry->takes_value) {
      if (equals != std::string::npos) {
        value = arg.substr(equals + 1);
      } else if (i + 1 < args.size()) {
        value = args[++i];
      } else {
        throw Failure("--" + name + " needs a value");
      }
    } else if (equals != std::string::npos) {
      throw Failure("--" + name + " takes no value");
    }
    entry->apply(options, name, value);
  }

  if (options.arguments.size() < command->min_args ||
      options.arguments.size() > command->max_args) {
    throw Failure(std::string("usage: tavix ") + command->synopsis + " [options]");
  }
  if (options.all_interpolations && options.tone.interpolation) {
    throw Failure("--all-interpolations and --interpolation exclude each other");
  }
  return options;
}

std::string UsageText() {
  return R"(usage: tavix COMMAND [ARGS] [OPTIONS]

Tones images through the QV Tavix plug-in library, loaded and driven as the host would.

commands:
  render INPUT OUTPUT    tone one image, or a sequence with --frames
  ramp OUTPUT            draw the tone ramp as a swatch, shadows at the left
  lut OUTPUT.cube        export the look as a 3D LUT that grading tools read
  info                   print the effect's registration, parameters and about text
  demo [DIR]             tone a generated test chart with each Tones choice
                         (default DIR: tavix-demo)
  help                   print this text

effect options (defaults are the effect's own):
  --tones solid|duotone|tritone|pentone
  --highlights C  --brights C  --midtones C  --darktones C  --shadows C
                         a colour as #rrggbb or r,g,b (bytes)
  --interpolation rgb|linear-rgb|lab|hcl|hsv-cw|hsv-ccw
  --blend PERCENT        mix back toward the input, 0 to 100
  --flip                 press the Flip button before rendering

other options:
  --render smart|legacy  the host's render protocol (default smart)
  --threads N            render threads (default: one per processor)
  --plugin PATH          the plug-in library (default: the one installed beside tavix)
  --frames FIRST-LAST    render a sequence; INPUT and OUTPUT hold #### or %04d
  --depth 8|16|float     the depth to render and write at (default: the input file's)
  --size WxH             ramp: image size (default 1024x64, 1024x384 with all modes)
  --size N               lut: grid points per axis, 2 to 129 (default 65)
  --all-interpolations   ramp: one band per interpolation mode
)";
}

}  // namespace tavix::cli
