// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
#include "ae/params.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <string_view>
#include <utility>

#include "AE_EffectSuites.h"
#include "AE_GeneralPlug.h"
#include "SPBasic.h"
#include "ae/sdk/sdk_bridge.h"
#include "ae/suite_cache.h"
#include "engine/controls.h"

namespace tavix::ae {
namespace {

namespace ctl = tavix::controls;

// The parameter that holds each colour stop.
constexpr PF_ParamIndex ParamOf(ctl::Stop stop) {
  return ctl::ColourControlOf(stop).ae_index;
}

static_assert(std::all_of(std::begin(ctl::kControls), std::end(ctl::kControls),
                          [](const ctl::Control& c) {
                            return std::string_view(c.name.text).size() <
                                   sizeof(PF_ParamDef::PF_DEF_NAME);
                          }),
              "parameter name too long");

// The definition of one control, its current value at the default.
PF_ParamDef Definition(const ctl::Control& control) {
  PF_ParamDef def;
  std::memset(&def, 0, sizeof def);
  def.uu.id = control.ae_index;
  def.param_type = ae::ParamTypeOf(control.kind);
  // The rest of the name stays NUL.
  std::memcpy(def.PF_DEF_NAME, control.name.text, std::strlen(control.name.text));
  // Set flag by flag: the flags' enumeration promotes to unsigned int (PF_ParamFlags_ALL is
  // 0xFFFFFFFF), so `cond ? flag : 0` would mix it with an int.
  if (control.watched) def.flags |= PF_ParamFlag_SUPERVISE;
  if (control.folded) def.flags |= PF_ParamFlag_COLLAPSE_TWIRLY;
  switch (control.kind) {
    case ctl::Kind::Popup:
      // Its value is the choice's position from 1.
      def.u.pd.value = control.choice_default;
      def.u.pd.num_choices = static_cast<A_short>(control.choices.size());
      def.u.pd.dephault = static_cast<A_short>(control.choice_default);
      def.u.pd.u.namesptr = control.choice_texts;
      break;
    case ctl::Kind::Colour: {
      const PackedColor c = control.colour_default;
      def.u.cd.dephault = PF_Pixel{255, RedOf(c), GreenOf(c), BlueOf(c)};
      def.u.cd.value = def.u.cd.dephault;
      break;
    }
    case ctl::Kind::Button:
      def.u.button_d.u.namesptr = control.button_text;
      break;
    case ctl::Kind::Percentage: {
      // In percent, shown as a percentage; the valid range is the slider's.
      PF_FloatSliderDef& fs = def.u.fs_d;
      const ctl::PercentRange& range = control.percent;
      fs.valid_min = static_cast<PF_FpShort>(range.min);
      fs.valid_max = static_cast<PF_FpShort>(range.max);
      fs.slider_min = fs.valid_min;
      fs.slider_max = fs.valid_max;
      fs.dephault = static_cast<PF_FpShort>(range.dephault);
      fs.value = fs.dephault;
      fs.precision = static_cast<A_short>(range.precision);
      fs.display_flags = PF_ValueDisplayFlag_PERCENT;
      break;
    }
  }
  return def;
}

// The controls whose state follows the Tones choice, in index order: the order they are updated.
bool DependsOnTones(PF_ParamIndex index) {
  const ctl::Control* control = ctl::ControlAtAeIndex(index);
  return control != nullptr && ctl::DependsOnTones(*control);
}

void SwapColours(PF_ParamDef& a, PF_ParamDef& b) {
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
      for (PF_ParamIndex index = 1; index < kParamCount; ++index) {
        if (!DependsOnTones(index)) continue;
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
  const ctl::Control* control = ctl::ControlAtAeIndex(index);
  return control != nullptr && !ctl::IsUsed(*control, static_cast<ToneMode>(tones));
}

PF_Err ParamsSetup(PF_InData* in_data, PF_OutData* out_data) {
  for (PF_ParamIndex index = 1; index < kParamCount; ++index) {
    PF_ParamDef def = Definition(*ctl::ControlAtAeIndex(index));
    // -1 appends after the parameters added so far.
    const PF_Err err = in_data->inter.add_param(in_data->effect_ref, -1, &def);
    if (err != PF_Err_NONE) return err;
  }
  out_data->num_params = kParamCount;
  return PF_Err_NONE;
}

PF_Err UserChangedParam(PF_ParamDef* params[], const PF_UserChangedParamExtra* extra) {
  const ctl::Control* control = ctl::ControlAtAeIndex(extra->param_index);
  if (control == nullptr || control->field != ctl::Field::Flip) return PF_Err_NONE;
  for (const ctl::StopPair& pair : ctl::kFlipSwaps) {
    SwapColours(*params[ParamOf(pair.a)], *params[ParamOf(pair.b)]);
  }
  return PF_Err_NONE;
}

PF_Err UpdateParamsUI(PF_InData* in_data, PF_ParamDef* params[]) {
  SuiteCache suites(in_data->pica_basicP);
  const A_long tones = params[ctl::ControlOf("tones").ae_index]->u.pd.value;
  for (PF_ParamIndex index = 1; index < kParamCount; ++index) {
    if (!DependsOnTones(index)) continue;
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

ToneValues ReadToneValues(const PF_ParamDef* const params[]) {
  ToneValues values{};
  for (const ctl::Control& control : ctl::kControls) {
    if (control.kind == ctl::Kind::Button) continue;  // carries no value
    const PF_ParamDef& def = *params[control.ae_index];
    switch (control.kind) {
      case ctl::Kind::Popup:
        ctl::SetChoice(values, control, ctl::CleanChoice(control, def.u.pd.value));
        break;
      case ctl::Kind::Colour: {
        const PF_Pixel& pixel = def.u.cd.value;
        ctl::SetColour(values, control, PackColor(pixel.red, pixel.green, pixel.blue, pixel.alpha));
        break;
      }
      case ctl::Kind::Percentage:
        ctl::SetPercent(values, control, ctl::CleanPercent(control.percent, def.u.fs_d.value));
        break;
      case ctl::Kind::Button:
        break;
    }
  }
  return values;
}

}  // namespace tavix::ae
