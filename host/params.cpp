#include "params.h"

#include <array>
#include <cstring>
#include <optional>
#include <utility>

#include "AE_EffectSuites.h"
#include "AE_GeneralPlug.h"
#include "AE_GeneralPlugOld.h"
#include "SPBasic.h"
#include "sdk_bridge.h"
#include "suite_cache.h"

namespace tavix::host {
namespace {

// Tones popup values.
constexpr A_long kSolid = 1;
constexpr A_long kDuotone = 2;
constexpr A_long kPentone = 4;

// The controls whose state follows the Tones choice, in the order they are updated.
constexpr std::array<PF_ParamIndex, 6> kTonesDependent = {kParamHighlights, kParamBrights,
                                                          kParamMidtones,   kParamDarktones,
                                                          kParamShadows,    kParamInterpolation};

template <std::size_t N>
PF_ParamDef Definition(PF_ParamIndex index, PF_ParamType type, const char (&name)[N],
                       PF_ParamFlags flags) {
  static_assert(N <= sizeof(PF_ParamDef::PF_DEF_NAME), "parameter name too long");
  PF_ParamDef def;
  std::memset(&def, 0, sizeof def);
  def.uu.id = index;
  def.param_type = type;
  std::memcpy(def.PF_DEF_NAME, name, N);
  def.flags = flags;
  return def;
}

template <std::size_t N>
PF_ParamDef Popup(PF_ParamIndex index, const char (&name)[N], A_short num_choices, A_short dephault,
                  const char* choices, PF_ParamFlags flags) {
  PF_ParamDef def = Definition(index, PF_Param_POPUP, name, flags);
  def.u.pd.value = dephault;
  def.u.pd.num_choices = num_choices;
  def.u.pd.dephault = dephault;
  def.u.pd.u.namesptr = choices;
  return def;
}

template <std::size_t N>
PF_ParamDef Color(PF_ParamIndex index, const char (&name)[N], A_u_char red, A_u_char green,
                  A_u_char blue) {
  PF_ParamDef def = Definition(index, PF_Param_COLOR, name, 0);
  def.u.cd.dephault = PF_Pixel{255, red, green, blue};
  def.u.cd.value = def.u.cd.dephault;
  return def;
}

PF_ParamDef FlipButton() {
  PF_ParamDef def = Definition(kParamFlip, PF_Param_BUTTON, "Flip Colors", PF_ParamFlag_SUPERVISE);
  def.u.button_d.u.namesptr = "Flip";
  return def;
}

// Blend w. Original: 0 to 100 %, one decimal, default 0 (pure toned colour).
PF_ParamDef BlendSlider() {
  PF_ParamDef def = Definition(kParamBlend, PF_Param_FLOAT_SLIDER, "Blend w. Original",
                               PF_ParamFlag_COLLAPSE_TWIRLY);
  PF_FloatSliderDef& fs = def.u.fs_d;
  fs.valid_min = 0.0f;
  fs.valid_max = 100.0f;
  fs.slider_min = 0.0f;
  fs.slider_max = 100.0f;
  fs.dephault = 0.0f;
  fs.value = fs.dephault;
  fs.precision = 1;
  fs.display_flags = PF_ValueDisplayFlag_PERCENT;
  return def;
}

void SwapColors(PF_ParamDef& a, PF_ParamDef& b) {
  std::swap(a.u.cd.value, b.u.cd.value);
  a.uu.change_flags = PF_ChangeFlag_CHANGED_VALUE;
  b.uu.change_flags = PF_ChangeFlag_CHANGED_VALUE;
}

// The suite that gives an effect reference back: "AEGP Effect Suite" version 5 or, on hosts
// before 24.1, version 4, which has AEGP_DisposeEffect in the same slot. Exactly one of them is
// taken; false when the host has neither.
class EffectDisposer {
 public:
  explicit EffectDisposer(const SPBasicSuite* basic) : current_(basic) {
    if (!current_) older_.emplace(basic);
  }
  explicit operator bool() const { return current_ || (older_ && *older_); }
  void Dispose(AEGP_EffectRefH effect) const {
    if (current_) {
      current_->AEGP_DisposeEffect(effect);
    } else if (older_ && *older_) {
      (*older_)->AEGP_DisposeEffect(effect);
    }
  }

 private:
  ScopedSuite<AEGP_EffectSuite5> current_;
  std::optional<ScopedSuite<AEGP_EffectSuite4>> older_;
};

// Hides or shows the Tones-dependent streams in the effect's controls. Every step is optional:
// a missing suite, effect or stream only skips what depends on it.
void SetStreamsHidden(PF_InData* in_data, A_long tones) {
  // Taken first: on a host that could not take the effect reference back none is asked for (it
  // would be lost), and the streams keep their flags.
  const EffectDisposer effects(in_data->pica_basicP);
  if (!effects) return;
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
  effects.Dispose(effect);
}

}  // namespace

bool IsHiddenFor(PF_ParamIndex index, A_long tones) {
  switch (index) {
    case kParamHighlights:
    case kParamShadows:
    case kParamInterpolation:
      return tones == kSolid;
    case kParamBrights:
    case kParamDarktones:
      return tones != kPentone;
    case kParamMidtones:
      return tones == kDuotone;
    default:
      return false;
  }
}

PF_Err ParamsSetup(PF_InData* in_data, PF_OutData* out_data) {
  const std::array<PF_ParamDef, kParamCount - 1> definitions = {
      Popup(kParamTones, "Tones", 4, kDuotone, "Solid|Duotone|Tritone|Pentone",
            PF_ParamFlag_SUPERVISE),
      Color(kParamHighlights, "Highlights", 255, 255, 255),
      Color(kParamBrights, "Brights", 230, 210, 180),
      Color(kParamMidtones, "Midtones", 180, 130, 80),
      Color(kParamDarktones, "Darktones", 80, 60, 40),
      Color(kParamShadows, "Shadows", 0, 0, 0),
      FlipButton(),
      Popup(kParamInterpolation, "Interpolation", 6, 1, "RGB|Linear RGB|Lab|HCL|HSV CW|HSV CCW",
            PF_ParamFlag_COLLAPSE_TWIRLY),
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
  // Reverse the colour order; Midtones is the centre and stays.
  SwapColors(*params[kParamHighlights], *params[kParamShadows]);
  SwapColors(*params[kParamBrights], *params[kParamDarktones]);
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
