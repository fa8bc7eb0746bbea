// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// The nine parameter definitions, the Flip button and the interface rule of the Tones choice.
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ae/sdk/sdk_bridge.h"
#include "tests/ae/host_fixture.h"

namespace tavix::ae::host_sim {
namespace {

// ---- Definitions --------------------------------------------------------------------------------

PF_ParamDef Base(int index, const char* name, PF_ParamType type, PF_ParamFlags flags) {
  PF_ParamDef def;
  std::memset(static_cast<void*>(&def), 0, sizeof def);
  def.uu.id = index;
  def.param_type = type;
  std::strncpy(def.PF_DEF_NAME, name, sizeof def.PF_DEF_NAME - 1);
  def.flags = flags;
  return def;
}

PF_ParamDef Popup(int index, const char* name, int choices, int dephault, PF_ParamFlags flags) {
  PF_ParamDef def = Base(index, name, PF_Param_POPUP, flags);
  def.u.pd.value = dephault;
  def.u.pd.num_choices = static_cast<A_short>(choices);
  def.u.pd.dephault = static_cast<A_short>(dephault);
  return def;
}

PF_ParamDef Colour(int index, const char* name, A_u_char r, A_u_char g, A_u_char b) {
  PF_ParamDef def = Base(index, name, PF_Param_COLOR, 0);
  def.u.cd.value = PF_Pixel{255, r, g, b};
  def.u.cd.dephault = PF_Pixel{255, r, g, b};
  return def;
}

struct DefinitionCase {
  PF_ParamDef def;    // namesptr left null: compared through `names`
  const char* names;  // popup choices or button text
};

std::vector<DefinitionCase> ExpectedDefinitions() {
  PF_ParamDef flip = Base(7, "Flip Colors", PF_Param_BUTTON, PF_ParamFlag_SUPERVISE);
  PF_ParamDef blend =
      Base(9, "Blend w. Original", PF_Param_FLOAT_SLIDER, PF_ParamFlag_COLLAPSE_TWIRLY);
  blend.u.fs_d.valid_max = 100;
  blend.u.fs_d.slider_max = 100;
  blend.u.fs_d.precision = 1;
  blend.u.fs_d.display_flags = PF_ValueDisplayFlag_PERCENT;
  return {
      {Popup(1, "Tones", 4, 2, PF_ParamFlag_SUPERVISE), "Solid|Duotone|Tritone|Pentone"},
      {Colour(2, "Highlights", 255, 255, 255), ""},
      {Colour(3, "Brights", 230, 210, 180), ""},
      {Colour(4, "Midtones", 180, 130, 80), ""},
      {Colour(5, "Darktones", 80, 60, 40), ""},
      {Colour(6, "Shadows", 0, 0, 0), ""},
      {flip, "Flip"},
      {Popup(8, "Interpolation", 6, 1, PF_ParamFlag_COLLAPSE_TWIRLY),
       "RGB|Linear RGB|Lab|HCL|HSV CW|HSV CCW"},
      {blend, ""},
  };
}

// The definition with its string pointer cleared, so that the rest compares byte for byte.
PF_ParamDef WithoutNames(PF_ParamDef def) {
  if (def.param_type == PF_Param_POPUP) def.u.pd.u.namesptr = nullptr;
  if (def.param_type == PF_Param_BUTTON) def.u.button_d.u.namesptr = nullptr;
  return def;
}

TEST_F(HostTest, ParamsSetupAddsTheNineDefinitions) {
  ASSERT_EQ(host_.GlobalSetup(), PF_Err_NONE);
  ASSERT_EQ(host_.ParamsSetup(), PF_Err_NONE);
  EXPECT_BALANCED(host_);
  EXPECT_EQ(host_.last_out_data().num_params, 10);
  ASSERT_EQ(host_.param_count(), 10);
  const std::vector<DefinitionCase> expected = ExpectedDefinitions();
  for (int i = 1; i <= 9; ++i) {
    SCOPED_TRACE("parameter " + std::to_string(i));
    const DefinitionCase& want = expected[static_cast<std::size_t>(i - 1)];
    const StoredParam& got = host_.param(i);
    EXPECT_STREQ(got.def.PF_DEF_NAME, want.def.PF_DEF_NAME);
    EXPECT_EQ(got.def.param_type, want.def.param_type);
    EXPECT_EQ(got.def.flags, want.def.flags);
    EXPECT_EQ(got.def.uu.id, i);
    EXPECT_EQ(got.names, want.names);
    if (got.def.param_type == PF_Param_FLOAT_SLIDER) {
      const PF_FloatSliderDef& fs = got.def.u.fs_d;
      EXPECT_EQ(fs.value, 0.0);
      EXPECT_EQ(fs.valid_min, 0.0f);
      EXPECT_EQ(fs.valid_max, 100.0f);
      EXPECT_EQ(fs.slider_min, 0.0f);
      EXPECT_EQ(fs.slider_max, 100.0f);
      EXPECT_EQ(fs.dephault, 0.0f);
      EXPECT_EQ(fs.precision, 1);
      EXPECT_EQ(fs.display_flags, PF_ValueDisplayFlag_PERCENT);
    }
    // Everything not named above is zero, value fields included.
    const PF_ParamDef got_def = WithoutNames(got.def);
    EXPECT_EQ(std::memcmp(&got_def, &want.def, sizeof got_def), 0);
  }
}

// add_param failing at position k: that code comes back, nothing after k is added, and
// num_params is left as the host set it.
class AddParamFailureTest : public HostTest, public ::testing::WithParamInterface<int> {};

TEST_P(AddParamFailureTest, StopsAtTheFailingParameter) {
  const int k = GetParam();
  const PF_Err code = 1000 + k;
  host_.FailCallback(Callback::AddParam, code, k);
  PF_OutData out{};
  out.num_params = -77;
  EXPECT_EQ(host_.Call(PF_Cmd_PARAMS_SETUP, &out), code);
  EXPECT_BALANCED(host_);
  EXPECT_EQ(out.num_params, -77);
  EXPECT_EQ(host_.param_count(), k);  // the input layer and parameters 1 .. k-1
}

INSTANTIATE_TEST_SUITE_P(EachIndex, AddParamFailureTest, ::testing::Range(1, 10));

// ---- Flip -------------------------------------------------------------------------------------

class FlipTest : public HostTest {
 protected:
  void SetUp() override {
    SetUpEffect();
    for (int i = 2; i <= 6; ++i) {
      host_.SetColour(i, colours_[i]);
    }
  }
  std::map<int, PF_Pixel> Colours() const {
    std::map<int, PF_Pixel> c;
    for (int i = 2; i <= 6; ++i) c[i] = host_.param(i).def.u.cd.value;
    return c;
  }
  static bool Same(const PF_Pixel& a, const PF_Pixel& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
  }
  std::map<int, PF_Pixel> colours_{{2, {255, 250, 240, 230}},
                                   {3, {200, 10, 20, 30}},
                                   {4, {100, 40, 50, 60}},
                                   {5, {50, 70, 80, 90}},
                                   {6, {1, 5, 6, 7}}};
};

TEST_F(FlipTest, ReversesTheColoursAroundMidtonesAndMarksThemChanged) {
  ASSERT_EQ(PressFlip(host_), PF_Err_NONE);
  EXPECT_BALANCED(host_);
  const auto flipped = Colours();
  for (const auto& [from, to] : std::map<int, int>{{2, 6}, {3, 5}, {4, 4}, {5, 3}, {6, 2}}) {
    EXPECT_TRUE(Same(flipped.at(to), colours_.at(from))) << from << " -> " << to;
  }
  const std::map<int, PF_ChangeFlags> changed{{2, PF_ChangeFlag_CHANGED_VALUE},
                                              {3, PF_ChangeFlag_CHANGED_VALUE},
                                              {5, PF_ChangeFlag_CHANGED_VALUE},
                                              {6, PF_ChangeFlag_CHANGED_VALUE}};
  EXPECT_EQ(host_.records().change_flags, changed);

  ASSERT_EQ(PressFlip(host_), PF_Err_NONE);
  EXPECT_BALANCED(host_);
  const auto restored = Colours();
  for (int i = 2; i <= 6; ++i) EXPECT_TRUE(Same(restored.at(i), colours_.at(i))) << i;
}

TEST_F(FlipTest, OtherParametersChangeNothing) {
  for (int index : {0, 1, 2, 6, 8, 9}) {
    SCOPED_TRACE("index " + std::to_string(index));
    EXPECT_EQ(host_.UserChangedParam(index), PF_Err_NONE);
    EXPECT_BALANCED(host_);
    EXPECT_TRUE(host_.records().change_flags.empty());
    const auto now = Colours();
    for (int i = 2; i <= 6; ++i) EXPECT_TRUE(Same(now.at(i), colours_.at(i))) << i;
  }
}

// ---- Interface rule -----------------------------------------------------------------------------

const int kRuledIndices[] = {2, 3, 4, 5, 6, 8};

// The controls left enabled and visible for each Tones value: the colours the tone table uses,
// and Interpolation except in Solid. Tones, Flip and Blend are always shown.
// Values outside the list render as Tritone and show what Tritone shows.
const std::map<int, std::set<int>> kShown = {
    {1, {4}},                 // Solid: Midtones
    {2, {2, 6, 8}},           // Duotone: Highlights, Shadows, Interpolation
    {3, {2, 4, 6, 8}},        // Tritone: and Midtones
    {4, {2, 3, 4, 5, 6, 8}},  // Pentone: everything
    {0, {2, 4, 6, 8}},
    {5, {2, 4, 6, 8}},
    {-1, {2, 4, 6, 8}},
};

bool Hidden(int tones, int index) {
  return kShown.at(tones).count(index) == 0;
}

struct UiCase {
  const char* name;
  const char* missing_suite;  // null: every suite present
  int missing_version;        // the one version missing, or kAnyVersion
  bool streams_hidden;        // whether the HIDDEN flags are set
  const char* imbalance;      // what is left over
};
// Test output names the case rather than dumping its bytes.
void PrintTo(const UiCase& c, std::ostream* os) {
  *os << c.name;
}

const UiCase kUiCases[] = {
    {"AllSuites", nullptr, kAnyVersion, true, ""},
    {"NoPfInterface", "AEGP PF Interface Suite", kAnyVersion, false, ""},
    {"NoStream", "AEGP Stream Suite", kAnyVersion, false, ""},
    {"NoDynamicStream", "AEGP Dynamic Stream Suite", kAnyVersion, false, ""},
    // A host before 24.1: the effect suite in version 4 only, which disposes just as well.
    {"EffectSuite4Only", "AEGP Effect Suite", 5, true, ""},
    // Without the effect suite the effect reference cannot be disposed.
    {"NoEffect", "AEGP Effect Suite", kAnyVersion, true, "AEGP effect reference not disposed\n"},
};

class UpdateParamsUiTest : public HostTest,
                           public ::testing::WithParamInterface<std::tuple<int, UiCase>> {};

TEST_P(UpdateParamsUiTest, DisablesAndHidesWhatTheTonesChoiceLeavesOut) {
  const auto [tones, c] = GetParam();
  SetUpEffect();
  SetTones(host_, tones);
  if (c.missing_suite != nullptr) host_.RemoveSuite(c.missing_suite, c.missing_version);
  ASSERT_EQ(host_.UpdateParamsUI(), PF_Err_NONE);
  EXPECT_EQ(host_.Imbalance(), c.imbalance);

  const auto updates = host_.records().ui_updates;
  const auto counts = host_.records().ui_update_counts;
  const auto hidden = host_.records().hidden_flags;
  EXPECT_EQ(updates.size(), std::size(kRuledIndices));
  for (int index : kRuledIndices) {
    SCOPED_TRACE("index " + std::to_string(index));
    ASSERT_EQ(updates.count(index), 1u);
    EXPECT_EQ(counts.at(index), 1);
    const PF_ParamDef& sent = updates.at(index);
    EXPECT_EQ((sent.ui_flags & PF_PUI_DISABLED) != 0, Hidden(tones, index));
    // The rest of the definition is the current one.
    const PF_ParamDef sent_values = WithoutNames(sent);
    const PF_ParamDef current = WithoutNames(host_.param(index).def);
    EXPECT_EQ(std::memcmp(&sent_values.u, &current.u, sizeof current.u), 0);
    EXPECT_STREQ(sent.PF_DEF_NAME, current.PF_DEF_NAME);
    if (c.streams_hidden) {
      ASSERT_EQ(hidden.count(index), 1u);
      EXPECT_EQ(hidden.at(index), Hidden(tones, index));
    }
  }
  EXPECT_EQ(hidden.size(), c.streams_hidden ? std::size(kRuledIndices) : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    TonesBySuites, UpdateParamsUiTest,
    ::testing::Combine(::testing::Values(1, 2, 3, 4, 0, 5, -1), ::testing::ValuesIn(kUiCases)),
    [](const auto& p) {
      const int tones = std::get<0>(p.param);
      return "Tones" + (tones < 0 ? "Minus" + std::to_string(-tones) : std::to_string(tones)) +
             "_" + std::get<1>(p.param).name;
    });

// The effect reference goes back through the newest effect suite the host serves: version 5, or
// version 4 where 5 is missing; exactly one of them is taken.
TEST_F(HostTest, UpdateParamsUiDisposesThroughTheNewestEffectSuite) {
  SetUpEffect();
  struct Case {
    int missing_version;  // kAnyVersion: none missing
    const char* used;
    const char* unused;
  };
  for (const Case& c : {Case{kAnyVersion, "AEGP Effect Suite/5", "AEGP Effect Suite/4"},
                        Case{4, "AEGP Effect Suite/5", "AEGP Effect Suite/4"},
                        Case{5, "AEGP Effect Suite/4", "AEGP Effect Suite/5"}}) {
    SCOPED_TRACE(std::string("using ") + c.used);
    host_.ClearFaults();
    host_.ClearRecords();
    if (c.missing_version != kAnyVersion) host_.RemoveSuite("AEGP Effect Suite", c.missing_version);
    ASSERT_EQ(host_.UpdateParamsUI(), PF_Err_NONE);
    EXPECT_BALANCED(host_);
    const auto acquired = host_.records().suite_acquisitions;
    EXPECT_EQ(acquired.count(c.used) != 0 ? acquired.at(c.used) : 0, 1);
    EXPECT_EQ(acquired.count(c.unused), 0u);
  }
}

TEST_F(HostTest, UpdateParamsUiWithoutParamUtilsSuiteFails) {
  SetUpEffect();
  host_.RemoveSuite("PF Param Utils Suite");
  EXPECT_EQ(host_.UpdateParamsUI(), PF_Err_BAD_CALLBACK_PARAM);
  EXPECT_BALANCED(host_);
  EXPECT_TRUE(host_.records().ui_updates.empty());
}

// A failing host call in the interface update is skipped; the command still succeeds and every
// reference taken is given back.
struct UiFaultCase {
  const char* name;
  Callback callback;
  int index;
  bool no_reference;
  std::vector<int> hidden_set;  // indices whose HIDDEN flag still arrives
  std::vector<int> ui_updated;  // indices PF_UpdateParamUI still receives
};
// Test output names the case rather than dumping its bytes.
void PrintTo(const UiFaultCase& c, std::ostream* os) {
  *os << c.name;
}

class UpdateParamsUiFaultTest : public HostTest,
                                public ::testing::WithParamInterface<UiFaultCase> {};

TEST_P(UpdateParamsUiFaultTest, StillSucceeds) {
  const UiFaultCase& c = GetParam();
  SetUpEffect();
  if (c.no_reference) {
    host_.ReturnNoReference(c.callback, c.index);
  } else {
    host_.FailCallback(c.callback, 77, c.index);
  }
  ASSERT_EQ(host_.UpdateParamsUI(), PF_Err_NONE);
  EXPECT_BALANCED(host_);
  std::vector<int> hidden, updated;
  for (const auto& [index, set] : host_.records().hidden_flags) hidden.push_back(index);
  for (const auto& [index, def] : host_.records().ui_updates) updated.push_back(index);
  EXPECT_EQ(hidden, c.hidden_set);
  EXPECT_EQ(updated, c.ui_updated);
}

const std::vector<int> kAll{2, 3, 4, 5, 6, 8};
INSTANTIATE_TEST_SUITE_P(
    Faults, UpdateParamsUiFaultTest,
    ::testing::Values(
        UiFaultCase{"UpdateParamUiFails", Callback::UpdateParamUI, 4, false, kAll, {2, 3, 5, 6, 8}},
        UiFaultCase{
            "NoEffectReference", Callback::GetNewEffectForEffect, kAnyIndex, true, {}, kAll},
        UiFaultCase{
            "EffectReferenceFails", Callback::GetNewEffectForEffect, kAnyIndex, false, {}, kAll},
        UiFaultCase{
            "NoStreamReference", Callback::GetNewEffectStream, 5, true, {2, 3, 4, 6, 8}, kAll},
        UiFaultCase{
            "StreamReferenceFails", Callback::GetNewEffectStream, 3, false, {2, 4, 5, 6, 8}, kAll},
        UiFaultCase{
            "SetFlagFails", Callback::SetDynamicStreamFlag, 8, false, {2, 3, 4, 5, 6}, kAll}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace tavix::ae::host_sim
