#include "params.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <string_view>
#include <utility>

#include "AE_EffectSuites.h"
#include "AE_GeneralPlug.h"
#include "SPBasic.h"
#include "controls.h"
#include "sdk_bridge.h"
#include "suite_cache.h"

namespace tavix::host {
namespace {

namespace ctl = tavix::controls;

// The controls whose state follows the Tones choice, in the order they are updated.
constexpr std::array<PF_ParamIndex, 6> kTonesDependent = {kParamHighlights, kParamBrights,
                                                          kParamMidtones,   kParamDarktones,
                                                          kParamShadows,    kParamInterpolation};

// The parameter that holds each colour stop.
constexpr PF_ParamIndex ParamOf(ctl::Stop stop) {
  switch (stop) {
    case ctl::Stop::Highlights:
      return kParamHighlights;
    case ctl::Stop::Brights:
      return kParamBrights;
    case ctl::Stop::Midtones:
      return kParamMidtones;
    case ctl::Stop::Darktones:
      return kParamDarktones;
    case ctl::Stop::Shadows:
      break;
  }
  return kParamShadows;
}

constexpr bool FitsParamName(const ctl::Name& name) {
  return std::string_view(name.text).size() < sizeof(PF_ParamDef::PF_DEF_NAME);
}
static_assert(FitsParamName(ctl::kTones) && FitsParamName(ctl::kFlip) &&
                  FitsParamName(ctl::kInterpolation) && FitsParamName(ctl::kBlend) &&
                  std::all_of(std::begin(ctl::kColours), std::end(ctl::kColours),
                              [](const ctl::ColourControl& c) { return FitsParamName(c.name); }),
              "parameter name too long");

PF_ParamDef Definition(PF_ParamIndex index, PF_ParamType type, const ctl::Name& name,
                       PF_ParamFlags flags) {
  PF_ParamDef def;
  std::memset(&def, 0, sizeof def);
  def.uu.id = index;
  def.param_type = type;
  std::memcpy(def.PF_DEF_NAME, name.text, std::strlen(name.text));  // the rest stays NUL
  def.flags = flags;
  return def;
}

// A popup over one of the effect's choice lists; its value is the choice's position from 1.
template <const auto& kChoices, typename Value>
PF_ParamDef Popup(PF_ParamIndex index, const ctl::Name& name, Value dephault, PF_ParamFlags flags) {
  PF_ParamDef def = Definition(index, PF_Param_POPUP, name, flags);
  def.u.pd.value = static_cast<A_long>(dephault);
  def.u.pd.num_choices = static_cast<A_short>(std::size(kChoices));
  def.u.pd.dephault = static_cast<A_short>(dephault);
  def.u.pd.u.namesptr = ctl::kJoinedTexts<kChoices>.data();
  return def;
}

PF_ParamDef Color(ctl::Stop stop) {
  const ctl::ColourControl& colour = ctl::ColourControlOf(stop);
  PF_ParamDef def = Definition(ParamOf(stop), PF_Param_COLOR, colour.name, 0);
  def.u.cd.dephault =
      PF_Pixel{255, RedOf(colour.dephault), GreenOf(colour.dephault), BlueOf(colour.dephault)};
  def.u.cd.value = def.u.cd.dephault;
  return def;
}

PF_ParamDef FlipButton() {
  PF_ParamDef def = Definition(kParamFlip, PF_Param_BUTTON, ctl::kFlip, PF_ParamFlag_SUPERVISE);
  def.u.button_d.u.namesptr = ctl::kFlipButtonText;
  return def;
}

// Blend w. Original in percent, shown as a percentage; the valid range is the slider's.
PF_ParamDef BlendSlider() {
  PF_ParamDef def =
      Definition(kParamBlend, PF_Param_FLOAT_SLIDER, ctl::kBlend, PF_ParamFlag_COLLAPSE_TWIRLY);
  PF_FloatSliderDef& fs = def.u.fs_d;
  constexpr ctl::PercentRange range = ctl::kBlendPercent;
  fs.valid_min = static_cast<PF_FpShort>(range.min);
  fs.valid_max = static_cast<PF_FpShort>(range.max);
  fs.slider_min = fs.valid_min;
  fs.slider_max = fs.valid_max;
  fs.dephault = static_cast<PF_FpShort>(range.dephault);
  fs.value = fs.dephault;
  fs.precision = static_cast<A_short>(range.precision);
  fs.display_flags = PF_ValueDisplayFlag_PERCENT;
  return def;
}

void SwapColors(PF_ParamDef& a, PF_ParamDef& b) {
  std::swap(a.u.cd.value, b.u.cd.value);
  a.uu.change_flags = PF_ChangeFlag_CHANGED_VALUE;
  b.uu.change_flags = PF_ChangeFlag_CHANGED_VALUE;
}

// Gives an effect reference back through "AEGP Effect Suite" version 5 or, on hosts before 24.1,
// version 4, which has AEGP_DisposeEffect in the same slot. Without either it cannot be given back.
void DisposeEffect(const SPBasicSuite* basic, AEGP_EffectRefH effect) {
  if (ScopedSuite<AEGP_EffectSuite5> effects(basic); effects) {
    effects->AEGP_DisposeEffect(effect);
    return;
  }
  ScopedSuite<AEGP_EffectSuite4> older_effects(basic);
  if (older_effects) older_effects->AEGP_DisposeEffect(effect);
}

// Hides or shows the Tones-dependent streams in the effect's controls. Every step is optional:
// a missing suite, effect or stream only skips what depends on it.
void SetStreamsHidden(PF_InData* in_data, A_long tones) {
  AEGP_EffectRefH effect = nullptr;
  {
    ScopedSuite<AEGP_PFInterfaceSuite1> pf_interface(in_data->pica_basicP);
    if (!pf_interface) return;
    pf_interface->AEGP_GetNewEffectForEffect(0, in_data->effect_ref, &effect);
  }
  if (effect == nullptr) return;
  {
    ScopedSuite<AEGP_StreamSuite6> streams(in_data->pica_basicP);
    ScopedSuite<AEGP_DynamicStreamSuite4> dynamic_streams(in_data->pica_basicP);
    if (streams && dynamic_streams) {
      for (const PF_ParamIndex index : kTonesDependent) {
        AEGP_StreamRefH stream = nullptr;
        streams->AEGP_GetNewEffectStreamByIndex(0, effect, index, &stream);
        if (stream == nullptr) continue;
        dynamic_streams->AEGP_SetDynamicStreamFlag(stream, AEGP_DynStreamFlag_HIDDEN, false,
                                                   IsHiddenFor(index, tones));
        streams->AEGP_DisposeStream(stream);
      }
    }
  }
  DisposeEffect(in_data->pica_basicP, effect);
}

}  // namespace

bool IsHiddenFor(PF_ParamIndex index, A_long tones) {
  const auto mode = static_cast<ToneMode>(tones);
  if (index == kParamInterpolation) return !ctl::UsesInterpolation(mode);
  for (const ctl::ColourControl& colour : ctl::kColours) {
    if (ParamOf(colour.stop) == index) return !ctl::UsesStop(mode, colour.stop);
  }
  return false;
}

PF_Err ParamsSetup(PF_InData* in_data, PF_OutData* out_data) {
  const std::array<PF_ParamDef, kParamCount - 1> definitions = {
      Popup<ctl::kToneChoices>(kParamTones, ctl::kTones, ctl::kDefaultTones,
                               PF_ParamFlag_SUPERVISE),
      Color(ctl::Stop::Highlights),
      Color(ctl::Stop::Brights),
      Color(ctl::Stop::Midtones),
      Color(ctl::Stop::Darktones),
      Color(ctl::Stop::Shadows),
      FlipButton(),
      Popup<ctl::kInterpolationChoices>(kParamInterpolation, ctl::kInterpolation,
                                        ctl::kDefaultInterpolation, PF_ParamFlag_COLLAPSE_TWIRLY),
      BlendSlider(),
  };
  for (const PF_ParamDef& definition : definitions) {
    PF_ParamDef def = definition;
    // -1 appends after the parameters added so far.
    const PF_Err err = in_data->inter.add_param(in_data->effect_ref, -1, &def);
    if (err != PF_Err_NONE) return err;
  }
  out_data->num_params = kParamCount;
  return PF_Err_NONE;
}

PF_Err UserChangedParam(PF_ParamDef* params[], const PF_UserChangedParamExtra* extra) {
  if (extra->param_index != kParamFlip) return PF_Err_NONE;
  for (const ctl::StopPair& pair : ctl::kFlipSwaps) {
    SwapColors(*params[ParamOf(pair.a)], *params[ParamOf(pair.b)]);
  }
  return PF_Err_NONE;
}

PF_Err UpdateParamsUI(PF_InData* in_data, PF_ParamDef* params[]) {
  SuiteCache suites(in_data->pica_basicP);
  const A_long tones = params[kParamTones]->u.pd.value;
  for (const PF_ParamIndex index : kTonesDependent) {
    PF_ParamDef copy = *params[index];
    if (IsHiddenFor(index, tones)) {
      copy.ui_flags |= PF_PUI_DISABLED;
    } else {
      copy.ui_flags &= ~PF_PUI_DISABLED;
    }
    suites.Get<PF_ParamUtilsSuite3>().PF_UpdateParamUI(in_data->effect_ref, index, &copy);
  }
  SetStreamsHidden(in_data, tones);
  return PF_Err_NONE;
}

}  // namespace tavix::host
