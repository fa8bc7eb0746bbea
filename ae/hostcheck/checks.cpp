// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
#include "ae/hostcheck/checks.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "ae/host_sim/host_sim.h"
#include "ae/hostcheck/checksum.h"
#include "ae/hostcheck/memory_probe.h"
#include "ae/hostcheck/plugin_file.h"
#include "ae/pipl/pipl.h"
#include "ae/pipl/pipl_reader.h"
#include "ae/public/ae_controls.h"

namespace tavix::ae::hostcheck {
namespace {

namespace th = tavix::ae::host_sim;
using ae::kParamCount;
using ae::ParamOf;

// Drives an effect plug-in through the simulated host and turns what it registers, declares and
// renders into report lines that pass or fail. Run makes one pass with a single Host, in the order
// the later steps rely on: library file, registration, GlobalSetup, ParamsSetup, renders.
// RunLoadUnload instead builds and destroys a Host in each cycle and watches resident memory. Both
// take their looks from kParamSets and set them through Apply. With four channels, this padding is
// 1.5 pixels at 16 bits and 0.75 at float, so rows must be stepped by row bytes, not whole pixels.
constexpr int kRowPadding = 12;  // bytes; a multiple of every channel size

// ---- Parameter sets -----------------------------------------------------------------------------

struct ParamSet {
  // Goes into the render lines, so renaming a set makes reports differ even when the pixels agree.
  const char* name;
  // A popup position counted from 1, like interpolation below; 4 is the five-colour choice.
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

// Colours go in before the flip button is pressed, because the effect's handler swaps the values
// the colour parameters hold at that moment. Colours that are not custom keep whatever the host
// already has, so callers run ParamsSetup first to start from the defaults.
void Apply(th::Host& host, const ParamSet& set) {
  if (set.custom_colours) {
    host.SetColour(ParamOf("highlights"), PF_Pixel{255, 250, 240, 20});
    host.SetColour(ParamOf("brights"), PF_Pixel{255, 40, 220, 90});
    host.SetColour(ParamOf("midtones"), PF_Pixel{255, 200, 30, 160});
    host.SetColour(ParamOf("darktones"), PF_Pixel{255, 10, 90, 230});
    host.SetColour(ParamOf("shadows"), PF_Pixel{255, 60, 0, 20});
  }
  host.SetPopup(ParamOf("tones"), set.tones);
  host.SetPopup(ParamOf("interpolation"), set.interpolation);
  host.SetFloat(ParamOf("blend"), set.blend);
  if (set.flip) host.UserChangedParam(ParamOf("flip"));
  host.UpdateParamsUI();
}

std::string RenderLine(const char* path, th::Depth depth, const std::string& params, PF_Err err,
                       const th::Image& output) {
  return std::string("render ") + path + " " + th::DepthName(depth) + " " + params +
         " result=" + std::to_string(err) + " size=" + std::to_string(output.width()) + "x" +
         std::to_string(output.height()) + " fnv1a64=" + Hex(Checksum(output), 16);
}

// Resident memory may move by allocator and loader noise, never by a leak per cycle: a leaked
// tone table alone (25 KiB) grows it by more than this in a few dozen cycles. Shorter runs (such
// as the one under valgrind, whose own memory dominates) are not compared.
constexpr std::uint64_t kResidentToleranceKiB = 1024;
// At 200 cycles the warm-up takes 20 and leaves 180, in which a leak of 25 KiB per cycle would add
// about 4500 KiB, well over the tolerance; 41 such cycles already exceed it.
constexpr int kMinCyclesToCompare = 200;

// One cycle: load and register the library, set it up, render a small frame through the legacy
// and the smart path, unload it. Empty on success, else what went wrong.
std::string LoadRenderUnload(const std::string& plugin_path, const th::Image& input,
                             const ParamSet& look) {
  // Each failure appends a word with a leading space, so one cycle can report several, as in "
  // registration legacy_render".
  std::string problem;
  {
    // The inner scope destroys the host, and with it its hold on the library, before StillLoaded
    // is asked below.
    th::HostOptions options;
    options.threads = 2;
    th::Host host(plugin_path, options);
    if (host.registration().result != 0) problem += " registration";
    if (host.GlobalSetup() != 0) problem += " global_setup";
    // Apply and both renders need the full parameter list, so this failure ends the cycle early,
    // without the accounting and unloading checks.
    if (host.ParamsSetup() != 0 || host.param_count() != kParamCount)
      return problem + " params_setup";
    Apply(host, look);
    th::Image legacy(input.depth(), input.width(), input.height());
    if (host.LegacyRender(input, legacy) != 0) problem += " legacy_render";
    const th::SmartRenderResult smart = host.SmartRender(input);
    // The legacy output is the reference: the smart path must report no error, must have rendered
    // and must match it pixel for pixel.
    if (smart.pre_render_err != 0 || smart.render_err != 0 || !smart.rendered ||
        !smart.output.SamePixels(legacy)) {
      problem += " smart_render";
    }
    // Has to be read while the host still exists; an empty string means that everything balanced.
    const std::string imbalance = host.Imbalance();
    if (!imbalance.empty()) problem += " accounting: " + imbalance;
  }
  if (StillLoaded(plugin_path)) problem += " still loaded after unloading";
  return problem;
}

// The library's exports and its PiPL, read back from the file and compared with the encoder's
// table.
void CheckLibrary(const LoadedPlugin& plugin, Report& report) {
  report.Check(plugin.effect_main, "export EffectMain");
  report.Check(plugin.plugin_data_entry, "export PluginDataEntryFunction2");

  const Bytes expected(tavix::ae::pipl::kPiPL.begin(), tavix::ae::pipl::kPiPL.end());
  if (!plugin.pipl) {
    // A missing PiPL is a failed check, not a reason to stop; the line carries the reason that
    // LoadPlugin stored.
    report.Check(false, "pipl " + plugin.problem);
  } else {
    // Sizes and checksums of both sides are printed, so a failed line shows whether the length or
    // only the content differs.
    report.Check(*plugin.pipl == expected,
                 "pipl bytes=" + std::to_string(plugin.pipl->size()) +
                     " fnv1a64=" + Hex(Checksum(*plugin.pipl), 16) + " expected bytes=" +
                     std::to_string(expected.size()) + " fnv1a64=" + Hex(Checksum(expected), 16));
  }
}

// What the library registered with the host.
void CheckRegistration(const th::Host& host, Report& report) {
  const th::Registration& reg = host.registration();
  // Only the result and the single callback decide the check. The names, kind and versions are
  // printed for comparison between reports and cannot fail it.
  report.Check(reg.result == 0 && reg.callbacks == 1,
               "registration result=" + std::to_string(reg.result) + " callbacks=" +
                   std::to_string(reg.callbacks) + " name=\"" + reg.name + "\" match_name=\"" +
                   reg.match_name + "\" category=\"" + reg.category + "\" entry_point=\"" +
                   reg.entry_point + "\" kind=" + Hex(static_cast<std::uint32_t>(reg.kind), 8) +
                   " api=" + std::to_string(reg.api_major) + "." + std::to_string(reg.api_minor) +
                   " reserved=" + std::to_string(reg.reserved_info) + " url=\"" + reg.support_url +
                   "\"");
}

// GlobalSetup, and the PiPL's flag words against the flags it gave.
void CheckGlobalSetup(const LoadedPlugin& plugin, th::Host& host, Report& report) {
  const PF_Err global = host.GlobalSetup();
  const PF_OutData& out = host.last_out_data();
  // Unsigned 32-bit copies have the same type as the PiPL words, so the comparison and the
  // complement below work on plain bit patterns.
  const auto out_flags = static_cast<std::uint32_t>(out.out_flags);
  const auto out_flags2 = static_cast<std::uint32_t>(out.out_flags2);
  report.Check(global == 0, "global_setup result=" + std::to_string(global) + " my_version=" +
                                Hex(out.my_version, 8) + " out_flags=" + Hex(out_flags, 8) +
                                " out_flags2=" + Hex(out_flags2, 8));
  // Without a PiPL there is nothing to compare, and CheckLibrary has already recorded that
  // failure.
  if (plugin.pipl) {
    std::string problem;
    std::optional<std::uint32_t> glo, gl2;
    // When the PiPL cannot be parsed, both words stay empty and the check below fails with
    // "missing" for each.
    if (const auto resource = tavix::ae::pipl::ReadPiPL(*plugin.pipl, problem)) {
      glo = resource->Word(tavix::ae::pipl::FourCC("eGLO"));
      gl2 = resource->Word(tavix::ae::pipl::FourCC("eGL2"));
    }
    // A missing word stands in as the complement of GlobalSetup's, which never matches.
    report.Check(glo.value_or(~out_flags) == out_flags && gl2.value_or(~out_flags2) == out_flags2,
                 "pipl flags eGLO=" + (glo ? Hex(*glo, 8) : "missing") +
                     " eGL2=" + (gl2 ? Hex(*gl2, 8) : "missing"));
  }
}

// The depth the host renders the effect at in a composition of each depth, as its flags choose:
// the effect takes all three, so each is its own.
void CheckRenderDepths(const th::Host& host, Report& report) {
  std::string line = "render_depths";
  bool ok = true;
  for (const th::Depth depth : {th::Depth::U8, th::Depth::U16, th::Depth::Float}) {
    const th::Depth effect = host.RenderDepth(depth);
    line += std::string(" ") + th::DepthName(depth) + ":" + th::DepthName(effect);
    // A mismatch does not end the loop, so the line lists all three depths even when the first one
    // fails.
    ok = ok && effect == depth;
  }
  report.Check(ok, line);
}

// ParamsSetup; false when it failed, and nothing can be rendered.
bool CheckParamsSetup(th::Host& host, Report& report) {
  const PF_Err params = host.ParamsSetup();
  // The count includes parameter 0, the input layer: the effect adds indices 1 to kParamCount - 1
  // and then reports kParamCount.
  const bool ok = params == 0 && host.param_count() == kParamCount;
  report.Check(ok, "params_setup result=" + std::to_string(params) +
                       " params=" + std::to_string(host.param_count()));
  return ok;
}

// Every parameter set through the legacy and the smart path, on one input.
void RenderEveryParamSet(th::Host& host, th::Depth depth, const char* kind, const th::Image& input,
                         Report& report) {
  // Written before the renders, so that differing outputs can be traced to a differing input. The
  // row bytes include the padding, the checksum does not.
  report.Line(std::string("input ") + kind + " " + th::DepthName(depth) +
              " size=" + std::to_string(input.width()) + "x" + std::to_string(input.height()) +
              " row_bytes=" + std::to_string(input.row_bytes()) +
              " fnv1a64=" + Hex(Checksum(input), 16));
  for (const ParamSet& set : kParamSets) {
    // Each set starts from the defaults that ParamsSetup gives.
    host.ParamsSetup();
    Apply(host, set);
    const std::string name = std::string(kind) + " " + set.name;

    // The output rows get 24 bytes of padding against the input's 12, so an effect that used one
    // image's row bytes for the other would write wrong pixels. The smart path below uses 12 and
    // 36. Checksums skip padding, so equal pixels still give equal values on both paths.
    th::Image legacy(depth, input.width(), input.height(), 2 * kRowPadding);
    const PF_Err legacy_err = host.LegacyRender(input, legacy);
    report.Check(legacy_err == 0, RenderLine("legacy", depth, name, legacy_err, legacy));

    th::SmartRenderOptions smart_options;
    smart_options.input_row_padding = kRowPadding;
    smart_options.output_row_padding = 3 * kRowPadding;
    const th::SmartRenderResult smart = host.SmartRender(input, smart_options);
    // The pre-render error comes first, as the render depends on that step; the line has room for
    // one result.
    const PF_Err smart_err = smart.pre_render_err != 0 ? smart.pre_render_err : smart.render_err;
    // A smart render without an error can still have produced nothing or used another depth, so
    // both are checked as well.
    report.Check(smart_err == 0 && smart.rendered && smart.depth == depth,
                 RenderLine("smart", depth, name, smart_err, smart.output));
  }
}

// A part of the frame at half resolution, stored bottom-up: the source window's offsets.
void RenderPartAtHalfResolution(th::Host& host, th::Depth depth, const th::Image& input,
                                Report& report) {
  // Clears the colours and choices left by the last parameter set rendered before this.
  host.ParamsSetup();
  // Entry 3 is "pentone-hcl-blend50". The report line takes its name from the same entry, so
  // reordering the table changes the look and the name together.
  Apply(host, kParamSets[3]);
  th::SmartRenderOptions part;
  // Left, top, right, bottom: 12 wide and 9 high, with a different offset on each axis, so swapped
  // or dropped offsets change the checksum.
  part.request = PF_LRect{3, 2, 15, 11};
  part.downsample_x = PF_RationalScale{1, 2};
  part.downsample_y = PF_RationalScale{1, 2};
  part.input_row_padding = 2 * kRowPadding;
  part.output_bottom_up = true;
  const th::SmartRenderResult smart = host.SmartRender(input, part);
  const PF_Err smart_err = smart.pre_render_err != 0 ? smart.pre_render_err : smart.render_err;
  report.Check(smart_err == 0 && smart.rendered && smart.depth == depth,
               RenderLine("smart-part-half", depth, std::string("gradient ") + kParamSets[3].name,
                          smart_err, smart.output));
}

// The renders at every depth.
void CheckRenders(th::Host& host, Report& report) {
  constexpr std::array<th::Depth, 3> kDepths = {th::Depth::U8, th::Depth::U16, th::Depth::Float};
  // Each depth gives 29 checks: two images, seven sets and two paths, plus the partial render; 87
  // in all.
  for (const th::Depth depth : kDepths) {
    const th::Image gradient = th::PatternImage(depth, 37, 23, 1, kRowPadding);
    const th::Image noise = th::PatternImage(depth, 131, 67, 2, kRowPadding);
    RenderEveryParamSet(host, depth, "gradient", gradient, report);
    RenderEveryParamSet(host, depth, "noise", noise, report);
    RenderPartAtHalfResolution(host, depth, gradient, report);
  }
}

}  // namespace

// Only a failed load or a failed ParamsSetup ends the run early, with 2 and 1. Other failures are
// recorded and the run goes on, so one report can show several.
int Run(const std::string& plugin_path, Report& report) {
  report.Line("tavix_hostcheck report 1");

  const LoadedPlugin plugin = LoadPlugin(plugin_path);
  if (!plugin.loaded) {
    report.Check(false, "load " + plugin.problem);
    return 2;
  }
  CheckLibrary(plugin, report);

  th::HostOptions options;
  options.threads = 2;
  th::Host host(plugin_path, options);
  CheckRegistration(host, report);
  CheckGlobalSetup(plugin, host, report);
  CheckRenderDepths(host, report);
  if (!CheckParamsSetup(host, report)) return 1;
  CheckRenders(host, report);

  // Asked after the last render, so it covers every call made through this host.
  const std::string imbalance = host.Imbalance();
  report.Check(imbalance.empty(),
               imbalance.empty() ? "accounting balanced" : "accounting " + imbalance);
  return report.failures() == 0 ? 0 : 1;
}

int RunLoadUnload(const std::string& plugin_path, int cycles, Report& report) {
  report.Line("tavix_hostcheck load-unload report 1");
  // Made once, before the loop, so its memory is part of both the warm-up figure and the final
  // one.
  const th::Image input = th::PatternImage(th::Depth::U16, 131, 67, 2, kRowPadding);
  // 200 cycles give 20. Below 10 the division gives 0, which no cycle number equals, so it is
  // raised to 1 and the warm-up figure is still taken.
  const int warm_up = std::max(1, cycles / 10);
  std::uint64_t warm_kib = 0, peak_kib = 0;
  int failed = 0;
  for (int cycle = 1; cycle <= cycles; ++cycle) {
    // Cycle 1 takes entry 1 and cycle 7 wraps round to entry 0, so seven cycles use every set.
    const ParamSet& look = kParamSets[static_cast<std::size_t>(cycle) % kParamSets.size()];
    std::string problem;
    // An exception counts as that cycle's failure and the remaining cycles still run.
    try {
      problem = LoadRenderUnload(plugin_path, input, look);
    } catch (const std::exception& e) {
      problem = std::string(" exception ") + e.what();
    }
    // The counter rises only for failed cycles, and for each of them, but just the first five get
    // a line of their own; the sixth compares 5 < 5 and is only counted.
    if (!problem.empty() && failed++ < 5) {
      report.Check(false, "cycle " + std::to_string(cycle) + ":" + problem);
    }
    const std::uint64_t kib = ResidentKiB();
    // Sampled after the unload. The warm-up cycle sets both figures, so the peak is never below
    // the warm-up one.
    if (cycle == warm_up) warm_kib = kib;
    if (cycle >= warm_up) peak_kib = std::max(peak_kib, kib);
  }
  const std::uint64_t end_kib = ResidentKiB();
  report.Check(failed == 0, "cycles=" + std::to_string(cycles) +
                                " failed=" + std::to_string(failed) + " (load, render, unload)");
  // Growth is computed signed, since memory may shrink: 1200 KiB falling to 1000 prints -200.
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
    // A warm-up figure of 0 means it could not be read, which fails the check. From 50000 KiB, an
    // end of up to 51024 passes; the peak is only reported.
    report.Check(warm_kib > 0 && end_kib <= warm_kib + kResidentToleranceKiB, figures);
  }
  return report.failures() == 0 ? 0 : 1;
}

}  // namespace tavix::ae::hostcheck
