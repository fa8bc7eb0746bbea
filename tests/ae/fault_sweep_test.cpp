// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// The full fault sweep. Every command is run once normally while the host records every call the
// effect makes into it (suite acquisitions and releases, callbacks, checkouts, suite functions);
// then once more per recorded call, with that one call failing. Each rerun must give the result
// the table below names for the failed call, leave the host's accounting balanced (every suite
// released, every checkout checked in, every reference disposed, nothing misused), and leave the
// output either fully written or untouched: exactly as in the normal run, fully transparent, or
// not written at all. The renders run at each depth, through legacy and smart render.
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "tests/ae/host_fixture.h"

namespace tavix::ae::host_sim {
namespace {

// The code the failing call returns: a plain host error the effect neither makes nor expects.
constexpr PF_Err kInjectedCode = PF_Err_OUT_OF_MEMORY;

enum class Command { About, GlobalSetup, ParamsSetup, Flip, UpdateParamsUI, Legacy, Smart };

const char* CommandName(Command command) {
  switch (command) {
    case Command::About:
      return "About";
    case Command::GlobalSetup:
      return "GlobalSetup";
    case Command::ParamsSetup:
      return "ParamsSetup";
    case Command::Flip:
      return "UserChangedParam(Flip)";
    case Command::UpdateParamsUI:
      return "UpdateParamsUI";
    case Command::Legacy:
      return "LegacyRender";
    case Command::Smart:
      return "SmartRender";
  }
  return "?";
}

// What a rerun must give back, and what its output must look like.
enum class Result { Zero, Injected, Code516 };
enum class Output {
  AsNormal,     // exactly what the normal run wrote
  Transparent,  // every pixel (0, 0, 0, 0): the render went on without its input
  Untouched,    // nothing written
};

struct Expectation {
  Result result;
  Output output;
  // At 16-bit and float only: the effect takes the format as 8-bit (it could not learn it) and
  // asks for an 8-bit iteration of a deeper world, which this host refuses as a misuse.
  bool eight_bit_iteration_of_deep_world = false;
};

// One row per kind of call; `detail` null matches any. The first matching row applies.
struct Rule {
  const char* name;
  const char* detail;
  Expectation expectation;
};

const Rule kRules[] = {
    // Suites the command cannot do without: the suite cache throws 516, nothing is written.
    {"AcquireSuite", "PF ANSI Suite/1", {Result::Code516, Output::Untouched}},
    {"AcquireSuite", "PF Param Utils Suite/3", {Result::Code516, Output::Untouched}},
    {"AcquireSuite", "PF Iterate8 Suite/2", {Result::Code516, Output::Untouched}},
    {"AcquireSuite", "PF iterate16 Suite/2", {Result::Code516, Output::Untouched}},
    {"AcquireSuite", "PF iterateFloat Suite/1", {Result::Code516, Output::Untouched}},
    // Without the world suite, or without an answer from it, the format is taken as 8-bit.
    {"AcquireSuite", "PF World Suite/2", {Result::Zero, Output::AsNormal}},
    {"PF_GetPixelFormat", nullptr, {Result::Zero, Output::AsNormal}},
    // The AEGP suites only hide controls: UpdateParamsUI skips that step and succeeds.
    {"AcquireSuite", nullptr, {Result::Zero, Output::AsNormal}},
    {"AEGP_GetNewEffectForEffect", nullptr, {Result::Zero, Output::AsNormal}},
    {"AEGP_GetNewEffectStreamByIndex", nullptr, {Result::Zero, Output::AsNormal}},
    {"AEGP_SetDynamicStreamFlag", nullptr, {Result::Zero, Output::AsNormal}},
    {"PF_UpdateParamUI", nullptr, {Result::Zero, Output::AsNormal}},
    // Giving back: the result does not matter and the command goes on as normal.
    {"ReleaseSuite", nullptr, {Result::Zero, Output::AsNormal}},
    {"checkin_param", nullptr, {Result::Zero, Output::AsNormal}},
    {"checkin_layer_pixels", nullptr, {Result::Zero, Output::AsNormal}},
    {"AEGP_DisposeStream", nullptr, {Result::Zero, Output::AsNormal}},
    {"AEGP_DisposeEffect", nullptr, {Result::Zero, Output::AsNormal}},
    // The about text's formatting result is not examined; no text was written.
    {"sprintf", nullptr, {Result::Zero, Output::Untouched}},
    // The first failing add_param is PARAMS_SETUP's result; num_params stays unwritten.
    {"add_param", nullptr, {Result::Injected, Output::Untouched}},
    // Smart render without its input: an empty window, a fully transparent frame, success.
    {"checkout_layer", nullptr, {Result::Zero, Output::Transparent}},
    {"checkout_layer_pixels", nullptr, {Result::Zero, Output::Transparent}},
    // Without an output world there is nothing to render: the host's error is the result.
    {"checkout_output", nullptr, {Result::Injected, Output::Untouched}},
    // The Flip button carries no value the render reads; any other parameter without a value
    // ends the render with the host's error before a pixel is written.
    {"checkout_param", "7", {Result::Zero, Output::AsNormal}},
    {"checkout_param", nullptr, {Result::Injected, Output::Untouched}},
    // The iterate suite's error is the render's result.
    {"iterate", nullptr, {Result::Injected, Output::Untouched}},
};

Expectation Expected(const HostCall& call, Depth depth) {
  for (const Rule& rule : kRules) {
    if (call.name != rule.name) continue;
    if (rule.detail != nullptr && call.detail != rule.detail) continue;
    Expectation e = rule.expectation;
    const bool format_unknown =
        (call.name == "AcquireSuite" && call.detail == "PF World Suite/2") ||
        call.name == "PF_GetPixelFormat";
    if (format_unknown && depth != Depth::U8) {
      e = {Result::Code516, Output::Untouched, true};
    }
    return e;
  }
  ADD_FAILURE() << "no rule for the host call " << call.name << " " << call.detail;
  return {Result::Zero, Output::AsNormal};
}

PF_Err Code(Result result) {
  switch (result) {
    case Result::Zero:
      return PF_Err_NONE;
    case Result::Injected:
      return kInjectedCode;
    case Result::Code516:
      return PF_Err_BAD_CALLBACK_PARAM;
  }
  return PF_Err_NONE;
}

struct SweepCase {
  Command command;
  Depth depth;  // renders only
};

const SweepCase kCases[] = {
    {Command::About, Depth::U8},          {Command::GlobalSetup, Depth::U8},
    {Command::ParamsSetup, Depth::U8},    {Command::Flip, Depth::U8},
    {Command::UpdateParamsUI, Depth::U8}, {Command::Legacy, Depth::U8},
    {Command::Legacy, Depth::U16},        {Command::Legacy, Depth::Float},
    {Command::Smart, Depth::U8},          {Command::Smart, Depth::U16},
    {Command::Smart, Depth::Float},
};

// What one run of a command gave.
struct Outcome {
  PF_Err result = PF_Err_NONE;
  Image output;            // renders
  std::string about_text;  // About
  int param_count = 0;     // ParamsSetup
  A_long num_params = 0;   // ParamsSetup: as out_data came back
  std::vector<HostCall> calls;
};

class FaultSweep : public HostTest {
 protected:
  void SetUp() override {
    SetUpEffect();
    // Every control in use, every ramp segment non-trivial.
    SetTones(host_, 4);
    SetInterpolation(host_, 4);
    SetBlend(host_, 25.0);
  }

  // Sends `command` once; renders write into a fresh output filled with a pattern of its own.
  Outcome Send(const SweepCase& c) {
    Outcome run;
    host_.ClearRecords();
    switch (c.command) {
      case Command::About:
        run.result = host_.About();
        run.about_text = host_.last_out_data().return_msg;
        break;
      case Command::GlobalSetup:
        run.result = host_.GlobalSetup();
        break;
      case Command::ParamsSetup:
        run.result = host_.ParamsSetup();
        run.param_count = host_.param_count();
        run.num_params = host_.last_out_data().num_params;
        break;
      case Command::Flip:
        run.result = PressFlip(host_);
        break;
      case Command::UpdateParamsUI:
        run.result = host_.UpdateParamsUI();
        break;
      case Command::Legacy:
        run.output = Untouched(c.depth);
        run.result = host_.LegacyRender(Input(c.depth), run.output);
        break;
      case Command::Smart: {
        run.output = Untouched(c.depth);
        SmartRenderOptions options;
        options.input_row_padding = OddPadding(c.depth);
        const SmartRenderResult r = host_.SmartRender(Input(c.depth), run.output, options);
        run.result = r.pre_render_err != PF_Err_NONE ? r.pre_render_err : r.render_err;
        break;
      }
    }
    run.calls = host_.records().host_calls;
    return run;
  }

  static Image Input(Depth depth) { return PatternImage(depth, 11, 7, 5, OddPadding(depth)); }
  static Image Untouched(Depth depth) {
    return PatternImage(depth, 11, 7, 99, 2 * OddPadding(depth), /*bottom_up=*/true);
  }
};

TEST_F(FaultSweep, EveryHostCallOfEveryCommandFailsOnceWithTheResultItsRuleNames) {
  int injected = 0;
  // The misuse the host has on record, which Imbalance() reports from then on.
  std::string misuse;
  for (const SweepCase& c : kCases) {
    const bool render = c.command == Command::Legacy || c.command == Command::Smart;
    SCOPED_TRACE(std::string(CommandName(c.command)) + (render ? " " : "") +
                 (render ? DepthName(c.depth) : ""));
    const Outcome normal = Send(c);
    ASSERT_EQ(normal.result, PF_Err_NONE);
    EXPECT_EQ(host_.Imbalance(), misuse);
    if (c.command == Command::Flip) PressFlip(host_);  // back to the colours the sweep uses
    int calls_of_case = 0;

    for (std::size_t n = 0; n < normal.calls.size(); ++n) {
      const HostCall& call = normal.calls[n];
      SCOPED_TRACE("call " + std::to_string(n) + " of " + std::to_string(normal.calls.size()) +
                   ": " + call.name + " " + call.detail);
      const Expectation expected = Expected(call, c.depth);
      host_.FailNthCall(static_cast<long long>(n), kInjectedCode);
      const Outcome run = Send(c);
      host_.ClearFaults();
      ++injected;
      ++calls_of_case;

      // The fault hit the call it was meant for: the run went the same way up to it.
      ASSERT_GT(run.calls.size(), n);
      EXPECT_EQ(run.calls[n].name, call.name);
      EXPECT_EQ(run.calls[n].detail, call.detail);

      EXPECT_EQ(run.result, Code(expected.result));
      if (expected.eight_bit_iteration_of_deep_world) {
        misuse += std::string("8-bit iterate over a ") + DepthName(c.depth) + " world\n";
      }
      EXPECT_EQ(host_.Imbalance(), misuse);

      switch (c.command) {
        case Command::About:
          EXPECT_EQ(run.about_text, expected.output == Output::AsNormal ? normal.about_text : "");
          break;
        case Command::ParamsSetup:
          if (expected.output == Output::Untouched) {
            EXPECT_LT(run.param_count, ae::kParamCount);
            EXPECT_EQ(run.num_params, 1);  // as the host set it: one parameter, the layer
            SetUp();                       // back to the full set
          } else {
            EXPECT_EQ(run.param_count, normal.param_count);
            EXPECT_EQ(run.num_params, normal.num_params);
          }
          break;
        case Command::Legacy:
        case Command::Smart:
          switch (expected.output) {
            case Output::AsNormal:
              EXPECT_TRUE(SameImage(run.output, normal.output));
              break;
            case Output::Transparent:
              EXPECT_TRUE(
                  SameImage(run.output, Image(c.depth, run.output.width(), run.output.height())));
              break;
            case Output::Untouched:
              EXPECT_TRUE(SameImage(run.output, Untouched(c.depth)));
              break;
          }
          break;
        default:
          break;
      }
    }
    std::cout << CommandName(c.command) << (render ? " " : "") << (render ? DepthName(c.depth) : "")
              << ": " << calls_of_case << " host calls, each failed once\n";
  }
  std::cout << "Fault sweep: " << injected << " faults injected\n";
  RecordProperty("faults_injected", injected);
  EXPECT_GT(injected, 0);
}

}  // namespace
}  // namespace tavix::ae::host_sim
