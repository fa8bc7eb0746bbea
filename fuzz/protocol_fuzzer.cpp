// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// protocol_fuzzer: the plug-in library, loaded by the host simulation, driven through any
// sequence of commands: any parameter values, request rectangles, downsample factors (zero and
// negative included), image sizes, row strides and pixel depths, with host failures injected
// (missing suites, failing callbacks, callbacks that succeed but hand out nothing, the Nth host
// call failing). After every command:
// - the command's result is one the effect may give: 0, 512, 516, or a code the host injected;
// - the host's accounting is balanced: every suite released, every checkout checked in, every
//   reference disposed, the pre-render data deleted once, no callback misused;
// and the sanitizers see no memory error and no leak.
//
// The library stays loaded for the whole run (the fuzzer's coverage counters live in it); each
// input gets a host of its own.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <dlfcn.h>

#include "ae/host_sim/host_sim.h"
#include "engine/controls.h"
#include "fuzz/fuzz_input.h"

namespace tavix::fuzz {
namespace {

namespace hs = tavix::ae::host_sim;
namespace ctl = tavix::controls;

constexpr const ctl::Control& kTones = ctl::ControlOf("tones");
constexpr const ctl::Control& kInterpolation = ctl::ControlOf("interpolation");
constexpr const ctl::Control& kBlend = ctl::ControlOf("blend");
// The colours hold consecutive parameters, Highlights first.
constexpr int kFirstColour = ctl::ColourControlOf(ctl::Stop::Highlights).ae_index;
static_assert([] {
  // Looked up row by row: comparing a row's address with null is no constant expression under
  // GCC's sanitizers.
  int colours = 0;
  for (const ctl::Control& control : ctl::kControls) {
    const int at = control.ae_index - kFirstColour;
    if (at >= 0 && at < ctl::kStopCount && control.kind == ctl::Kind::Colour) ++colours;
  }
  return colours == ctl::kStopCount;
}());

const char* const kPluginPath = TAVIX_PLUGIN_PATH;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "protocol_fuzzer: %s\n", what.c_str());
  std::abort();
}

const char* const kSuiteNames[] = {
    "PF ANSI Suite",           "PF Param Utils Suite",  "PF Iterate8 Suite",
    "PF iterate16 Suite",      "PF iterateFloat Suite", "PF World Suite",
    "AEGP PF Interface Suite", "AEGP Stream Suite",     "AEGP Dynamic Stream Suite",
    "AEGP Effect Suite",
};

// A host error code for a failure: any non-zero 32-bit value (zero would be success).
PF_Err FailureCode(FuzzInput& in) {
  const PF_Err code = in.Flag() ? static_cast<PF_Err>(1 + in.Below(600)) : in.Take<PF_Err>();
  return code != 0 ? code : PF_Err_OUT_OF_MEMORY;
}

// A rectangle side: small values around the layer, or any 32-bit integer.
A_long Side(FuzzInput& in) {
  return in.Flag() ? static_cast<A_long>(in.InRange(-8, 48)) : in.Take<A_long>();
}

// A downsample factor: usually a small fraction, sometimes zero, negative or any value. Hosts
// only ever reduce: a positive numerator is at most the denominator.
PF_RationalScale Downsample(FuzzInput& in) {
  PF_RationalScale scale;
  scale.den = in.Flag() ? static_cast<A_u_long>(in.InRange(0, 5)) : in.Take<A_u_long>();
  const auto most = static_cast<std::int64_t>(std::max<A_u_long>(1, scale.den));
  scale.num = in.Flag() ? static_cast<A_long>(in.InRange(-2, std::min<std::int64_t>(most, 5)))
                        : static_cast<A_long>(std::min<std::int64_t>(in.Take<A_long>(), most));
  return scale;
}

hs::Depth DepthOf(FuzzInput& in) {
  switch (in.Below(3)) {
    case 0:
      return hs::Depth::U8;
    case 1:
      return hs::Depth::U16;
    default:
      return hs::Depth::Float;
  }
}

// An image of up to 40 x 40 pixels (zero included) with padded rows, top-down or bottom-up.
hs::Image ImageOf(FuzzInput& in, hs::Depth depth) {
  const int width = static_cast<int>(in.Below(41));
  const int height = static_cast<int>(in.Below(41));
  const int padding = static_cast<int>(in.Below(5)) * hs::ChannelSize(depth);
  return hs::PatternImage(depth, width, height, in.Take<std::uint32_t>(), padding, in.Flag());
}

// Any pixel format code but the two deep ones.
PF_PixelFormat OddFormat(PF_PixelFormat code) {
  return code == PF_PixelFormat_ARGB64 || code == PF_PixelFormat_ARGB128 ? code ^ 0x100 : code;
}

// Any command number but those whose records the host would have to fill (the renders and the
// user-changed notification) and those the host sends only with its parameters in a known state
// (which have steps of their own).
PF_Cmd UnhandledCommand(FuzzInput& in) {
  const PF_Cmd cmd = in.Flag() ? static_cast<PF_Cmd>(in.Below(40)) : in.Take<PF_Cmd>();
  switch (cmd) {
    case PF_Cmd_PARAMS_SETUP:
    case PF_Cmd_RENDER:
    case PF_Cmd_USER_CHANGED_PARAM:
    case PF_Cmd_UPDATE_PARAMS_UI:
    case PF_Cmd_SMART_PRE_RENDER:
    case PF_Cmd_SMART_RENDER:
      return cmd + 100;
    default:
      return cmd;
  }
}

class Session {
 public:
  Session(FuzzInput& in, hs::HostOptions options) : in_(in), host_(kPluginPath, options) {}

  void Run() {
    Check("global setup", host_.GlobalSetup());
    Check("params setup", host_.ParamsSetup());
    const int steps = 1 + static_cast<int>(in_.Below(16));
    for (int i = 0; i < steps && !in_.empty(); ++i) Step();
  }

 private:
  bool HasParams() const { return host_.param_count() == 10; }

  // The result must be one the effect may give, and the host's accounting balanced. A render
  // at 16-bit or float whose pixel format the effect could not learn (no world suite, no answer
  // from it, or a code it does not know) iterates as 8-bit, as it must; this host refuses that
  // as a misuse, which is then the one imbalance allowed.
  void Check(const char* command, PF_Err err, std::optional<hs::Depth> deep_unknown = {}) {
    if (err != PF_Err_NONE && err != PF_Err_INTERNAL_STRUCT_DAMAGED &&
        err != PF_Err_BAD_CALLBACK_PARAM && injected_.count(err) == 0) {
      Fail(std::string(command) + " returned " + std::to_string(err) +
           ", which neither the effect nor the host produced");
    }
    std::string imbalance = host_.Imbalance();
    if (no_effect_suite_) {
      // A host with no effect suite at all cannot take back the effect reference that
      // UPDATE_PARAMS_UI is handed for its streams: that one leak is the host's, not a fault.
      const std::string leak = "AEGP effect reference not disposed\n";
      for (std::size_t at; (at = imbalance.find(leak)) != std::string::npos;) {
        imbalance.erase(at, leak.size());
      }
    }
    if (deep_unknown) {
      const std::string eight_bit =
          std::string("8-bit iterate over a ") + hs::DepthName(*deep_unknown) + " world\n";
      if (imbalance == misuse_ + eight_bit) misuse_ = imbalance;
    }
    if (imbalance != misuse_) Fail(std::string(command) + ": " + imbalance);
  }

  // Whether the render that made the host calls from `first` on could not learn the pixel
  // format of a deep world.
  std::optional<hs::Depth> DeepFormatUnknown(hs::Depth depth, std::size_t first) {
    if (depth == hs::Depth::U8) return std::nullopt;
    bool unknown = no_world_suite_ || format_fails_ || odd_format_;
    const std::vector<hs::HostCall> calls = host_.records().host_calls;
    if (failing_call_ && *failing_call_ >= first && *failing_call_ < calls.size()) {
      const hs::HostCall& failed = calls[*failing_call_];
      unknown = unknown || failed.name == "PF_GetPixelFormat" ||
                (failed.name == "AcquireSuite" && failed.detail == "PF World Suite/2");
    }
    if (!unknown) return std::nullopt;
    return depth;
  }

  void InjectFault() {
    switch (in_.Below(6)) {
      case 0: {
        const std::string name = kSuiteNames[in_.Below(std::size(kSuiteNames))];
        no_world_suite_ = no_world_suite_ || name == "PF World Suite";
        no_effect_suite_ = no_effect_suite_ || name == "AEGP Effect Suite";
        host_.RemoveSuite(name);
        break;
      }
      case 1: {
        const auto callback = static_cast<hs::Callback>(in_.Below(10));
        const int index = in_.Flag() ? hs::kAnyIndex : static_cast<int>(in_.Below(11));
        const PF_Err code = FailureCode(in_);
        injected_.insert(code);
        format_fails_ =
            format_fails_ || (callback == hs::Callback::GetPixelFormat && index == hs::kAnyIndex);
        host_.FailCallback(callback, code, index);
        break;
      }
      case 2: {
        // Success with nothing handed out, for the calls that hand out a reference or a world.
        const hs::Callback kHandOut[] = {
            hs::Callback::GetNewEffectForEffect, hs::Callback::GetNewEffectStream,
            hs::Callback::CheckoutOutput, hs::Callback::CheckoutLayerPixels};
        host_.ReturnNoReference(kHandOut[in_.Below(std::size(kHandOut))],
                                in_.Flag() ? hs::kAnyIndex : static_cast<int>(in_.Below(11)));
        break;
      }
      case 3: {
        const long long n = in_.Below(64);
        const PF_Err code = FailureCode(in_);
        injected_.insert(code);
        host_.FailNthCall(n, code);
        failing_call_ = host_.records().host_calls.size() + static_cast<std::size_t>(n);
        break;
      }
      case 4:
        // A code that is not one of the two deep ones: the effect takes it as 8-bit.
        odd_format_ = true;
        host_.ReportPixelFormat(OddFormat(in_.Take<PF_PixelFormat>()));
        break;
      default:
        odd_format_ = no_world_suite_ = format_fails_ = false;
        failing_call_.reset();
        host_.ClearFaults();
        break;
    }
  }

  // A popup value: mostly one of the choices or one just outside the list at either end, now and
  // then any 32-bit value.
  void SetChoice(const ctl::Control& control) {
    const auto outside = static_cast<unsigned>(control.choices.size()) + 2;
    host_.SetPopup(control.ae_index,
                   in_.Flag() ? static_cast<A_long>(in_.Below(outside)) : in_.Take<A_long>());
  }

  void Step() {
    switch (in_.Below(12)) {
      case 0:
        if (HasParams()) SetChoice(kTones);
        break;
      case 1:
        if (HasParams()) SetChoice(kInterpolation);
        break;
      case 2:
        if (HasParams()) {
          host_.SetColour(kFirstColour + static_cast<int>(in_.Below(ctl::kStopCount)),
                          in_.Take<PF_Pixel>());
        }
        break;
      case 3:
        if (HasParams())
          host_.SetFloat(kBlend.ae_index, in_.Double(kBlend.percent.min, kBlend.percent.max));
        break;
      case 4:
        InjectFault();
        break;
      case 5:
        Check("about", host_.About());
        break;
      case 6:
        Check("params setup", host_.ParamsSetup());
        break;
      case 7:
        if (HasParams())
          Check("user changed param", host_.UserChangedParam(in_.Take<PF_ParamIndex>()));
        break;
      case 8:
        if (HasParams()) Check("update params ui", host_.UpdateParamsUI());
        break;
      case 9:
        Check("command", host_.Call(UnhandledCommand(in_)));
        break;
      case 10:
        if (HasParams()) LegacyRender();
        break;
      default:
        if (HasParams()) SmartRender();
        break;
    }
  }

  void LegacyRender() {
    const hs::Depth depth = DepthOf(in_);
    const hs::Image input = ImageOf(in_, depth);
    hs::Image output = ImageOf(in_, depth);
    const std::size_t first = host_.records().host_calls.size();
    const PF_Err err = host_.LegacyRender(input, output);
    Check("legacy render", err, DeepFormatUnknown(depth, first));
  }

  void SmartRender() {
    const hs::Depth depth = DepthOf(in_);
    const hs::Image input = ImageOf(in_, depth);
    hs::SmartRenderOptions options;
    if (in_.Flag()) options.request = PF_LRect{Side(in_), Side(in_), Side(in_), Side(in_)};
    options.downsample_x = Downsample(in_);
    options.downsample_y = Downsample(in_);
    options.input_row_padding = static_cast<int>(in_.Below(4)) * hs::ChannelSize(depth);
    options.output_row_padding = static_cast<int>(in_.Below(4)) * hs::ChannelSize(depth);
    options.output_bottom_up = in_.Flag();
    const std::size_t first = host_.records().host_calls.size();
    const hs::SmartRenderResult r = host_.SmartRender(input, options);
    const std::optional<hs::Depth> deep_unknown = DeepFormatUnknown(depth, first);
    Check("smart pre-render", r.pre_render_err, deep_unknown);
    Check("smart render", r.render_err, deep_unknown);
  }

  FuzzInput& in_;
  hs::Host host_;
  std::set<PF_Err> injected_;                // every code the host was told to fail with
  std::string misuse_;                       // misuse the host has on record, all of it allowed
  std::optional<std::size_t> failing_call_;  // the number of the call FailNthCall fails
  bool no_world_suite_ = false;              // the world suite was removed
  bool no_effect_suite_ = false;             // the effect suite was removed (every version)
  bool format_fails_ = false;                // PF_GetPixelFormat fails
  bool odd_format_ = false;  // PF_GetPixelFormat reports a code the effect does not know
};

}  // namespace
}  // namespace tavix::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Held for the whole run, so the library is not unloaded between inputs.
  if (dlopen(tavix::fuzz::kPluginPath, RTLD_NOW | RTLD_NODELETE) == nullptr) {
    tavix::fuzz::Fail(std::string("cannot load ") + tavix::fuzz::kPluginPath);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace hs = tavix::ae::host_sim;
  tavix::fuzz::FuzzInput in(data, size);
  hs::HostOptions options;
  options.threads = 1 + static_cast<int>(in.Below(3));
  options.current_time = in.Take<A_long>();
  options.time_step = in.Flag() ? static_cast<A_long>(in.InRange(-2, 200)) : in.Take<A_long>();
  options.time_scale = in.Take<A_u_long>();
  tavix::fuzz::Session session(in, options);
  session.Run();
  return 0;
}
