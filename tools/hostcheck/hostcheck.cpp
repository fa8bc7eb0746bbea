// tavix_hostcheck: loads the effect plug-in the way the host does and writes a report of what it
// found and rendered, one line per item, so that two builds of the plug-in (the Linux library
// and the Windows .aex, run under Windows or Wine) can be compared line by line.
//
//   tavix_hostcheck <plug-in library> [<report file>]
//
// It checks that both entry points are exported; reads the PiPL back from the loaded library
// (on Windows the "PiPL" resource 16000, language 1033, through the resource API; elsewhere the
// library's ".pipl" section) and compares it byte for byte with the encoder's table; registers,
// runs GlobalSetup and ParamsSetup, and checks the PiPL's flag words against GlobalSetup's. It
// then renders a fixed set of inputs made here (gradients, zero and partial alpha, out-of-range
// 16-bit values, out-of-range, infinite and NaN float values, dense pseudo-random noise, padded
// rows) with several parameter sets through the legacy and the smart render path at 8-bit,
// 16-bit and float, and writes an FNV-1a 64 checksum of each output's pixels. Nothing in the report
// depends on the platform, so equal builds give equal reports.
//
//   tavix_hostcheck --load-unload <cycles> <plug-in library> [<report file>]
//
// loads and unloads the library <cycles> times instead, with a render in between each time, and
// checks that it was really unloaded each time, that nothing failed and (from 200 cycles) that
// the process's resident memory did not grow from the end of a warm-up (a tenth of the cycles)
// to the end. The report gives the figures; they differ between platforms.
//
// Exit status: 0 when every check passed, 1 when one failed (the report says which), 2 when the
// plug-in could not be loaded or the arguments are wrong.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host_sim.h"
#include "params.h"
#include "pipl.h"
#include "pipl_reader.h"
#include "plugin_library.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h. Version 2 takes the memory counters from kernel32, which every Windows has.
#define PSAPI_VERSION 2
#include <psapi.h>
#else
#include <dlfcn.h>
#include <elf.h>
#include <unistd.h>
#endif

namespace {

namespace th = tavix::host_sim;
namespace effect = tavix::host;  // the effect's parameter indices

using Bytes = std::vector<unsigned char>;

std::string Hex(std::uint64_t value, int digits) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text(static_cast<std::size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, value >>= 4) {
    text[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
  }
  return "0x" + text;
}

class Fnv1a64 {
 public:
  void Add(const unsigned char* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
      hash_ ^= data[i];
      hash_ *= 0x100000001b3ULL;
    }
  }
  std::uint64_t value() const { return hash_; }

 private:
  std::uint64_t hash_ = 0xcbf29ce484222325ULL;
};

std::uint64_t Checksum(const Bytes& bytes) {
  Fnv1a64 h;
  h.Add(bytes.data(), bytes.size());
  return h.value();
}

// The pixels of an image row by row, without row padding.
std::uint64_t Checksum(const th::Image& image) {
  Fnv1a64 h;
  const auto row_size =
      static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.pixel_size());
  for (int y = 0; y < image.height(); ++y) {
    h.Add(static_cast<const unsigned char*>(image.Address(0, y)), row_size);
  }
  return h.value();
}

class Report {
 public:
  void Line(const std::string& line) { lines_.push_back(line); }
  void Check(bool ok, const std::string& line) {
    Line(ok ? line : "FAILED " + line);
    if (!ok) ++failures_;
  }
  int failures() const { return failures_; }
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
  int failures_ = 0;
};

// ---- The plug-in as the operating system's loader sees it ---------------------------------------

// Loads the library a second time, independently of the simulation, to look up the two exports
// and the PiPL as the host application does.
struct LoadedPlugin {
  bool loaded = false;
  bool effect_main = false;
  bool plugin_data_entry = false;
  std::optional<Bytes> pipl;  // empty when it cannot be found
  std::string problem;
};

#ifdef _WIN32

// The PiPL resource as the host application finds it: type "PiPL", id 16000, US English.
std::optional<Bytes> ReadPipl(const th::PluginLibrary& library, const std::string& /*path*/,
                              std::string& problem) {
  const auto module = static_cast<HMODULE>(library.native_handle());
  HRSRC resource = FindResourceExA(module, tavix::pipl::kResourceType,
                                   MAKEINTRESOURCEA(tavix::pipl::kResourceId),
                                   static_cast<WORD>(tavix::pipl::kResourceLanguage));
  if (resource == nullptr) {
    problem = "FindResourceEx error " + std::to_string(GetLastError());
    return std::nullopt;
  }
  const DWORD size = SizeofResource(module, resource);
  HGLOBAL loaded = LoadResource(module, resource);
  const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (data == nullptr) {
    problem = "LoadResource error " + std::to_string(GetLastError());
    return std::nullopt;
  }
  const auto* first = static_cast<const unsigned char*>(data);
  return Bytes(first, first + size);
}

#else

// The bytes of section `name` of the ELF file at `path`, empty when there is none.
std::optional<Bytes> ElfSection(const std::string& path, const std::string& name) {
  std::ifstream file(path, std::ios::binary);
  const Bytes image{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  Elf64_Ehdr header;
  if (image.size() < sizeof header) return std::nullopt;
  std::memcpy(&header, image.data(), sizeof header);
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
      header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shstrndx >= header.e_shnum ||
      header.e_shoff + std::uint64_t{header.e_shnum} * sizeof(Elf64_Shdr) > image.size()) {
    return std::nullopt;
  }
  const auto section = [&](std::size_t index) {
    Elf64_Shdr s;
    std::memcpy(&s, image.data() + header.e_shoff + index * sizeof s, sizeof s);
    return s;
  };
  const Elf64_Shdr names = section(header.e_shstrndx);
  for (std::size_t i = 0; i < header.e_shnum; ++i) {
    const Elf64_Shdr s = section(i);
    if (s.sh_name >= names.sh_size || s.sh_offset + s.sh_size > image.size()) continue;
    const char* section_name =
        reinterpret_cast<const char*>(image.data() + names.sh_offset + s.sh_name);
    if (name == std::string(section_name, strnlen(section_name, names.sh_size - s.sh_name))) {
      const auto first = image.begin() + static_cast<std::ptrdiff_t>(s.sh_offset);
      return Bytes(first, first + static_cast<std::ptrdiff_t>(s.sh_size));
    }
  }
  return std::nullopt;
}

// On Linux the library carries the same bytes in its .pipl section.
std::optional<Bytes> ReadPipl(const th::PluginLibrary& /*library*/, const std::string& path,
                              std::string& problem) {
  std::optional<Bytes> pipl = ElfSection(path, ".pipl");
  if (!pipl) problem = "no .pipl section";
  return pipl;
}

#endif

LoadedPlugin LoadPlugin(const std::string& path) {
  LoadedPlugin plugin;
  try {
    const th::PluginLibrary library(path);
    plugin.loaded = true;
    plugin.effect_main = library.Find<void (*)()>("EffectMain") != nullptr;
    plugin.plugin_data_entry = library.Find<void (*)()>("PluginDataEntryFunction2") != nullptr;
    plugin.pipl = ReadPipl(library, path, plugin.problem);
  } catch (const std::exception& e) {
    plugin.problem = e.what();
  }
  return plugin;
}

// ---- Inputs -------------------------------------------------------------------------------------

constexpr int kWidth = 37;
constexpr int kHeight = 23;
constexpr int kRowPadding = 12;  // bytes; a multiple of every channel size

// Red runs along x, green down y, blue in a saw tooth; every ninth column has alpha 0 and every
// fifth row half alpha. The first rows carry the out-of-range values the depth can hold.
th::Image MakeInput(th::Depth depth) {
  th::Image image(depth, kWidth, kHeight, kRowPadding);
  const double full = th::FullScale(depth);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const double red = x / (kWidth - 1.0);
      const double green = y / (kHeight - 1.0);
      const double blue = ((x * 7 + y * 3) % 31) / 30.0;
      const double alpha = x % 9 == 4 ? 0.0 : (y % 5 == 2 ? 0.5 : 1.0);
      image.Set(x, y, {alpha * full, red * full, green * full, blue * full});
    }
  }
  if (depth == th::Depth::k16) {
    // Above the host's full scale: read as more than 1.
    for (int x = 0; x < kWidth; ++x) {
      auto* p = static_cast<std::uint16_t*>(image.Address(x, 0));
      p[1 + x % 3] = static_cast<std::uint16_t>(th::FullScale(depth) + x * 900);
    }
  }
  if (depth == th::Depth::kFloat) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const std::array<float, 12> special = {
        std::numeric_limits<float>::quiet_NaN(),  kInf,  -kInf,      -0.25f,   1.75f, 1e30f, -1e30f,
        std::numeric_limits<float>::denorm_min(), -0.0f, 1.0000001f, 65504.0f, 0.5f};
    const std::array<float, 5> alphas = {1.0f, std::numeric_limits<float>::quiet_NaN(), 2.0f, -0.5f,
                                         kInf};
    for (int x = 0; x < kWidth; ++x) {
      for (int channel = 1; channel <= 3; ++channel) {
        const int y = channel - 1;
        auto* p = static_cast<float*>(image.Address(x, y));
        p[channel] = special[static_cast<std::size_t>(x + 5 * y) % special.size()];
        p[0] = alphas[static_cast<std::size_t>(x + y) % alphas.size()];
      }
    }
  }
  return image;
}

// Every channel of every pixel at its own level from a fixed pseudo-random sequence (floats a
// little beyond 0..1), so that the renders reach nearly every interval of the ramps.
th::Image MakeNoise(th::Depth depth) {
  constexpr int kNoiseWidth = 131;
  constexpr int kNoiseHeight = 67;
  th::Image image(depth, kNoiseWidth, kNoiseHeight, kRowPadding);
  std::uint64_t state = 0x9E3779B97F4A7C15ULL;
  const auto next = [&state] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state >> 11) * 0x1.0p-53;  // [0, 1)
  };
  const double full = th::FullScale(depth);
  const double low = depth == th::Depth::kFloat ? -0.05 : 0.0;
  const double span = depth == th::Depth::kFloat ? 1.1 : 1.0;
  for (int y = 0; y < kNoiseHeight; ++y) {
    for (int x = 0; x < kNoiseWidth; ++x) {
      const double alpha = next();
      const double red = low + span * next();
      const double green = low + span * next();
      const double blue = low + span * next();
      image.Set(x, y, {alpha * full, red * full, green * full, blue * full});
    }
  }
  return image;
}

// ---- Parameter sets -----------------------------------------------------------------------------

struct ParamSet {
  const char* name;
  A_long tones;
  A_long interpolation;
  double blend;
  bool flip;
  bool custom_colours;
};

// Every Tones choice and every interpolation mode at least once.
constexpr std::array<ParamSet, 7> kParamSets = {{
    {"duotone-rgb", 2, 1, 0.0, false, false},
    {"duotone-linear", 2, 2, 0.0, false, true},
    {"tritone-lab-blend25", 3, 3, 25.0, false, false},
    {"pentone-hcl-blend50", 4, 4, 50.0, false, true},
    {"pentone-hsvcw-flip", 4, 5, 0.0, true, true},
    {"tritone-hsvccw-blend10", 3, 6, 10.0, false, true},
    {"solid-blend75", 1, 3, 75.0, false, true},
}};

void Apply(th::Host& host, const ParamSet& set) {
  if (set.custom_colours) {
    host.SetColor(effect::kParamHighlights, PF_Pixel{255, 250, 240, 20});
    host.SetColor(effect::kParamBrights, PF_Pixel{255, 40, 220, 90});
    host.SetColor(effect::kParamMidtones, PF_Pixel{255, 200, 30, 160});
    host.SetColor(effect::kParamDarktones, PF_Pixel{255, 10, 90, 230});
    host.SetColor(effect::kParamShadows, PF_Pixel{255, 60, 0, 20});
  }
  host.SetPopup(effect::kParamTones, set.tones);
  host.SetPopup(effect::kParamInterpolation, set.interpolation);
  host.SetFloat(effect::kParamBlend, set.blend);
  if (set.flip) host.UserChangedParam(effect::kParamFlip);
  host.UpdateParamsUI();
}

std::string RenderLine(const char* path, th::Depth depth, const std::string& params, PF_Err err,
                       const th::Image& output) {
  return std::string("render ") + path + " " + th::DepthName(depth) + " " + params +
         " result=" + std::to_string(err) + " size=" + std::to_string(output.width()) + "x" +
         std::to_string(output.height()) + " fnv1a64=" + Hex(Checksum(output), 16);
}

// ---- The check ----------------------------------------------------------------------------------

int Run(const std::string& plugin_path, Report& report) {
  report.Line("tavix_hostcheck report 1");

  const LoadedPlugin plugin = LoadPlugin(plugin_path);
  if (!plugin.loaded) {
    report.Check(false, "load " + plugin.problem);
    return 2;
  }
  report.Check(plugin.effect_main, "export EffectMain");
  report.Check(plugin.plugin_data_entry, "export PluginDataEntryFunction2");

  const Bytes expected(tavix::pipl::kPiPL.begin(), tavix::pipl::kPiPL.end());
  if (!plugin.pipl) {
    report.Check(false, "pipl " + plugin.problem);
  } else {
    report.Check(*plugin.pipl == expected,
                 "pipl bytes=" + std::to_string(plugin.pipl->size()) +
                     " fnv1a64=" + Hex(Checksum(*plugin.pipl), 16) + " expected bytes=" +
                     std::to_string(expected.size()) + " fnv1a64=" + Hex(Checksum(expected), 16));
  }

  th::HostOptions options;
  options.threads = 2;
  th::Host host(plugin_path, options);
  const th::Registration& reg = host.registration();
  report.Check(reg.result == 0 && reg.callbacks == 1,
               "registration result=" + std::to_string(reg.result) + " callbacks=" +
                   std::to_string(reg.callbacks) + " name=\"" + reg.name + "\" match_name=\"" +
                   reg.match_name + "\" category=\"" + reg.category + "\" entry_point=\"" +
                   reg.entry_point + "\" kind=" + Hex(static_cast<std::uint32_t>(reg.kind), 8) +
                   " api=" + std::to_string(reg.api_major) + "." + std::to_string(reg.api_minor) +
                   " reserved=" + std::to_string(reg.reserved_info) + " url=\"" + reg.support_url +
                   "\"");

  const PF_Err global = host.GlobalSetup();
  const PF_OutData& out = host.last_out_data();
  const auto out_flags = static_cast<std::uint32_t>(out.out_flags);
  const auto out_flags2 = static_cast<std::uint32_t>(out.out_flags2);
  report.Check(global == 0, "global_setup result=" + std::to_string(global) + " my_version=" +
                                Hex(out.my_version, 8) + " out_flags=" + Hex(out_flags, 8) +
                                " out_flags2=" + Hex(out_flags2, 8));
  if (plugin.pipl) {
    std::string problem;
    std::optional<std::uint32_t> glo, gl2;
    if (const auto resource = tavix::pipl::ReadPiPL(*plugin.pipl, problem)) {
      glo = resource->Word(tavix::pipl::FourCC("eGLO"));
      gl2 = resource->Word(tavix::pipl::FourCC("eGL2"));
    }
    // A missing word stands in as the complement of GlobalSetup's, which never matches.
    report.Check(glo.value_or(~out_flags) == out_flags && gl2.value_or(~out_flags2) == out_flags2,
                 "pipl flags eGLO=" + (glo ? Hex(*glo, 8) : "missing") +
                     " eGL2=" + (gl2 ? Hex(*gl2, 8) : "missing"));
  }

  const PF_Err params = host.ParamsSetup();
  report.Check(params == 0 && host.param_count() == effect::kParamCount,
               "params_setup result=" + std::to_string(params) +
                   " params=" + std::to_string(host.param_count()));
  if (params != 0 || host.param_count() != 10) return 1;

  constexpr std::array<th::Depth, 3> kDepths = {th::Depth::k8, th::Depth::k16, th::Depth::kFloat};
  for (const th::Depth depth : kDepths) {
    const th::Image gradient = MakeInput(depth);
    const th::Image noise = MakeNoise(depth);
    for (const auto& [kind, input] :
         {std::pair<const char*, const th::Image&>{"gradient", gradient},
          std::pair<const char*, const th::Image&>{"noise", noise}}) {
      report.Line(std::string("input ") + kind + " " + th::DepthName(depth) +
                  " size=" + std::to_string(input.width()) + "x" + std::to_string(input.height()) +
                  " row_bytes=" + std::to_string(input.row_bytes()) +
                  " fnv1a64=" + Hex(Checksum(input), 16));
      for (const ParamSet& set : kParamSets) {
        // Each set starts from the defaults that ParamsSetup gives.
        host.ParamsSetup();
        Apply(host, set);
        const std::string name = std::string(kind) + " " + set.name;

        th::Image legacy(depth, input.width(), input.height(), 2 * kRowPadding);
        const PF_Err legacy_err = host.LegacyRender(input, legacy);
        report.Check(legacy_err == 0, RenderLine("legacy", depth, name, legacy_err, legacy));

        th::SmartRenderOptions smart_options;
        smart_options.input_row_padding = kRowPadding;
        smart_options.output_row_padding = 3 * kRowPadding;
        const th::SmartRenderResult smart = host.SmartRender(input, smart_options);
        const PF_Err smart_err =
            smart.pre_render_err != 0 ? smart.pre_render_err : smart.render_err;
        report.Check(smart_err == 0 && smart.rendered,
                     RenderLine("smart", depth, name, smart_err, smart.output));
      }
    }

    // A part of the frame at half resolution, stored bottom-up: the source window's offsets.
    const th::Image& input = gradient;
    host.ParamsSetup();
    Apply(host, kParamSets[3]);
    th::SmartRenderOptions part;
    part.request = PF_LRect{3, 2, 15, 11};
    part.downsample_x = PF_RationalScale{1, 2};
    part.downsample_y = PF_RationalScale{1, 2};
    part.input_row_padding = 2 * kRowPadding;
    part.output_bottom_up = true;
    const th::SmartRenderResult smart = host.SmartRender(input, part);
    const PF_Err smart_err = smart.pre_render_err != 0 ? smart.pre_render_err : smart.render_err;
    report.Check(smart_err == 0 && smart.rendered,
                 RenderLine("smart-part-half", depth, std::string("gradient ") + kParamSets[3].name,
                            smart_err, smart.output));
  }

  const std::string imbalance = host.Imbalance();
  report.Check(imbalance.empty(),
               imbalance.empty() ? "accounting balanced" : "accounting " + imbalance);
  return report.failures() == 0 ? 0 : 1;
}

// ---- Loading and unloading ----------------------------------------------------------------------

// The process's resident memory in KiB, 0 when it cannot be read.
std::uint64_t ResidentKiB() {
#ifdef _WIN32
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
  return counters.WorkingSetSize / 1024;
#else
  std::ifstream statm("/proc/self/statm");
  std::uint64_t size = 0, resident = 0;
  if (!(statm >> size >> resident)) return 0;
  return resident * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE)) / 1024;
#endif
}

// Whether the library at `path` is still mapped into the process.
bool StillLoaded(const std::string& path) {
#ifdef _WIN32
  HMODULE module = nullptr;
  // The module is looked up by name; the flag keeps its reference count as it is.
  return GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, path.c_str(), &module) !=
         0;
#else
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  dlclose(handle);
  return true;
#endif
}

// AddressSanitizer keeps freed memory in quarantine, so resident memory grows under it whatever
// the program does; its leak check stands in for the comparison there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kResidentMemoryComparable = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kResidentMemoryComparable = false;
#else
constexpr bool kResidentMemoryComparable = true;
#endif
#else
constexpr bool kResidentMemoryComparable = true;
#endif

// Resident memory may move by allocator and loader noise, never by a leak per cycle: a leaked
// tone table alone (25 KiB) grows it by more than this in a few dozen cycles. Shorter runs (such
// as the one under valgrind, whose own memory dominates) are not compared.
constexpr std::uint64_t kResidentToleranceKiB = 1024;
constexpr int kMinCyclesToCompare = 200;

// One cycle: load and register the library, set it up, render a small frame through the legacy
// and the smart path, unload it. Empty on success, else what went wrong.
std::string LoadRenderUnload(const std::string& plugin_path, const th::Image& input,
                             const ParamSet& look) {
  std::string problem;
  {
    th::HostOptions options;
    options.threads = 2;
    th::Host host(plugin_path, options);
    if (host.registration().result != 0) problem += " registration";
    if (host.GlobalSetup() != 0) problem += " global_setup";
    if (host.ParamsSetup() != 0 || host.param_count() != 10) return problem + " params_setup";
    Apply(host, look);
    th::Image legacy(input.depth(), input.width(), input.height());
    if (host.LegacyRender(input, legacy) != 0) problem += " legacy_render";
    const th::SmartRenderResult smart = host.SmartRender(input);
    if (smart.pre_render_err != 0 || smart.render_err != 0 || !smart.rendered ||
        !smart.output.SamePixels(legacy)) {
      problem += " smart_render";
    }
    const std::string imbalance = host.Imbalance();
    if (!imbalance.empty()) problem += " accounting: " + imbalance;
  }
  if (StillLoaded(plugin_path)) problem += " still loaded after unloading";
  return problem;
}

int RunLoadUnload(const std::string& plugin_path, int cycles, Report& report) {
  report.Line("tavix_hostcheck load-unload report 1");
  const th::Image input = MakeNoise(th::Depth::k16);
  const int warm_up = std::max(1, cycles / 10);
  std::uint64_t warm_kib = 0, peak_kib = 0;
  int failed = 0;
  for (int cycle = 1; cycle <= cycles; ++cycle) {
    const ParamSet& look = kParamSets[static_cast<std::size_t>(cycle) % kParamSets.size()];
    std::string problem;
    try {
      problem = LoadRenderUnload(plugin_path, input, look);
    } catch (const std::exception& e) {
      problem = std::string(" exception ") + e.what();
    }
    if (!problem.empty() && failed++ < 5) {
      report.Check(false, "cycle " + std::to_string(cycle) + ":" + problem);
    }
    const std::uint64_t kib = ResidentKiB();
    if (cycle == warm_up) warm_kib = kib;
    if (cycle >= warm_up) peak_kib = std::max(peak_kib, kib);
  }
  const std::uint64_t end_kib = ResidentKiB();
  report.Check(failed == 0, "cycles=" + std::to_string(cycles) +
                                " failed=" + std::to_string(failed) + " (load, render, unload)");
  const std::string figures =
      "resident_kib after_warm_up(" + std::to_string(warm_up) + ")=" + std::to_string(warm_kib) +
      " peak=" + std::to_string(peak_kib) + " end=" + std::to_string(end_kib) + " growth=" +
      std::to_string(static_cast<long long>(end_kib) - static_cast<long long>(warm_kib)) +
      " tolerance=" + std::to_string(kResidentToleranceKiB);
  if (!kResidentMemoryComparable) {
    report.Line(figures + " (not compared under AddressSanitizer)");
  } else if (cycles < kMinCyclesToCompare) {
    report.Line(figures + " (not compared: fewer than " + std::to_string(kMinCyclesToCompare) +
                " cycles)");
  } else {
    report.Check(warm_kib > 0 && end_kib <= warm_kib + kResidentToleranceKiB, figures);
  }
  return report.failures() == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const bool load_unload = argc >= 2 && std::string(argv[1]) == "--load-unload";
  const int first = load_unload ? 3 : 1;  // index of the library argument
  int cycles = 0;
  if (load_unload && argc >= 3) cycles = std::atoi(argv[2]);
  if (argc < first + 1 || argc > first + 2 || (load_unload && cycles < 1)) {
    std::fprintf(
        stderr,
        "usage: tavix_hostcheck <plug-in library> [<report file>]\n"
        "       tavix_hostcheck --load-unload <cycles> <plug-in library> [<report file>]\n");
    return 2;
  }
  const std::string plugin_path = argv[first];
  const char* report_path = argc == first + 2 ? argv[first + 1] : nullptr;
  Report report;
  int status = 2;
  try {
    status = load_unload ? RunLoadUnload(plugin_path, cycles, report) : Run(plugin_path, report);
  } catch (const std::exception& e) {
    report.Check(false, std::string("exception ") + e.what());
  }
  if (status == 0 && report.failures() != 0) status = 1;
  report.Line("end failures=" + std::to_string(report.failures()));

  std::FILE* file = stdout;
  if (report_path != nullptr) {
    file = std::fopen(report_path, "wb");
    if (file == nullptr) {
      std::fprintf(stderr, "tavix_hostcheck: cannot write %s\n", report_path);
      return 2;
    }
  } else {
#ifdef _WIN32
    // Lines end in "\n" on every platform, so that reports compare byte for byte.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
  }
  for (const std::string& line : report.lines()) std::fprintf(file, "%s\n", line.c_str());
  if (file != stdout) std::fclose(file);
  return status;
}
