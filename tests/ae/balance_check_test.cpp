// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// The accounting every plug-in test trusts: EXPECT_BALANCED fires, with its own message, for each
// way a plug-in can fail to give back what it took or use a callback wrongly, committed on
// purpose by a stub plug-in (misuse_stub.cpp) loaded through the same host simulation.
#include <dlfcn.h>
#include <gtest/gtest-spi.h>

#include "tests/ae/host_fixture.h"
#include "tests/ae/misuse_stub.h"

namespace tavix::ae::host_sim {
namespace {

using stub::Misuse;

enum class Command { kUpdateParamsUI, kSmartRender };

struct MisuseCase {
  const char* name;
  Misuse misuse;
  Command command;
  const char* message;  // what EXPECT_BALANCED reports
};
// Test output names the case rather than dumping its bytes.
void PrintTo(const MisuseCase& c, std::ostream* os) {
  *os << c.name;
}

const MisuseCase kMisuses[] = {
    {"SuiteNeverReleased", Misuse::kSuiteNeverReleased, Command::kUpdateParamsUI,
     "suite PF Param Utils Suite/3 held 1 time(s) after release"},
    {"SuiteReleasedTwice", Misuse::kSuiteReleasedTwice, Command::kUpdateParamsUI,
     "suite PF Param Utils Suite/3 released but not held"},
    {"ParamNotCheckedIn", Misuse::kParamNotCheckedIn, Command::kUpdateParamsUI,
     "parameter 0 checked out and not checked in"},
    {"ParamCheckedInTwice", Misuse::kParamCheckedInTwice, Command::kUpdateParamsUI,
     "checkin_param of a definition that is not checked out"},
    {"ParamOfNoIndex", Misuse::kParamOfNoIndex, Command::kUpdateParamsUI,
     "checkout_param of index 5"},
    {"AddParamOutsideSetup", Misuse::kAddParamOutsideSetup, Command::kUpdateParamsUI,
     "add_param at index -1 outside PARAMS_SETUP"},
    {"EffectNotDisposed", Misuse::kEffectNotDisposed, Command::kUpdateParamsUI,
     "AEGP effect reference not disposed"},
    {"StreamNotDisposed", Misuse::kStreamNotDisposed, Command::kUpdateParamsUI,
     "AEGP stream reference of parameter 0 not disposed"},
    {"EffectDisposedTwice", Misuse::kEffectDisposedTwice, Command::kUpdateParamsUI,
     "AEGP_DisposeEffect of an unknown or already disposed reference"},
    {"LayerPixelsNotCheckedIn", Misuse::kLayerPixelsNotCheckedIn, Command::kSmartRender,
     "layer checkout 0 held 1 time(s)"},
    {"LayerPixelsCheckedInTwice", Misuse::kLayerPixelsCheckedInTwice, Command::kSmartRender,
     "checkin_layer_pixels of id 0 that is not checked out"},
    {"PreRenderDataWithoutDelete", Misuse::kPreRenderDataWithoutDelete, Command::kSmartRender,
     "pre-render data without a delete function"},
};

// The stub loaded once more beside the host's loading of it, for its StubSetMisuse.
class StubTest : public ::testing::Test {
 protected:
  StubTest() : handle_(dlopen(TAVIX_MISUSE_STUB_PATH, RTLD_NOW | RTLD_LOCAL)) {}
  ~StubTest() override {
    if (handle_ != nullptr) dlclose(handle_);
  }
  void SetUp() override {
    ASSERT_NE(handle_, nullptr) << dlerror();
    set_misuse_ = reinterpret_cast<stub::SetMisuseFn>(dlsym(handle_, stub::kSetMisuseName));
    ASSERT_NE(set_misuse_, nullptr);
    ASSERT_EQ(host_.GlobalSetup(), PF_Err_NONE);
    ASSERT_EQ(host_.ParamsSetup(), PF_Err_NONE);
  }
  void Run(Misuse misuse, Command command) {
    set_misuse_(misuse);
    switch (command) {
      case Command::kUpdateParamsUI:
        host_.UpdateParamsUI();
        break;
      case Command::kSmartRender:
        host_.SmartRender(PatternImage(Depth::U8, 4, 3, 1));
        break;
    }
    set_misuse_(Misuse::kNone);
  }

  void* handle_;
  stub::SetMisuseFn set_misuse_ = nullptr;
  Host host_{TAVIX_MISUSE_STUB_PATH, TestOptions()};
};

TEST_F(StubTest, GivingEverythingBackIsBalanced) {
  Run(Misuse::kNone, Command::kUpdateParamsUI);
  Run(Misuse::kNone, Command::kSmartRender);
  EXPECT_BALANCED(host_);
}

class MisuseTest : public StubTest, public ::testing::WithParamInterface<MisuseCase> {};

TEST_P(MisuseTest, ExpectBalancedReportsIt) {
  const MisuseCase& c = GetParam();
  Run(c.misuse, c.command);
  EXPECT_NONFATAL_FAILURE(EXPECT_BALANCED(host_), c.message);
}

INSTANTIATE_TEST_SUITE_P(EachMisuse, MisuseTest, ::testing::ValuesIn(kMisuses),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace tavix::ae::host_sim
