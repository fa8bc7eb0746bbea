// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// A plug-in that does nothing but what the host's accounting must catch: registered like any
// effect, it commits the misuse chosen through StubSetMisuse in the command listed beside it
// (misuse_stub.h), and otherwise gives back everything it takes.
#include "tests/ae/misuse_stub.h"

#include "AE_Effect.h"
#include "AE_EffectCB.h"
#include "AE_EffectSuites.h"
#include "AE_GeneralPlug.h"
#include "AE_PluginData.h"
#include "SPBasic.h"

namespace {

using tavix::ae::host_sim::stub::Misuse;

Misuse g_misuse = Misuse::kNone;

template <typename Suite>
const Suite* Acquire(const SPBasicSuite* basic, const char* name, int version) {
  const void* suite = nullptr;
  basic->AcquireSuite(name, version, &suite);
  return static_cast<const Suite*>(suite);
}

void AcquireParamUtils(const SPBasicSuite* basic) {
  Acquire<PF_ParamUtilsSuite3>(basic, kPFParamUtilsSuite, kPFParamUtilsSuiteVersion3);
}

void UpdateParamsUI(PF_InData* in_data) {
  const SPBasicSuite* basic = in_data->pica_basicP;
  PF_InteractCallbacks& inter = in_data->inter;
  switch (g_misuse) {
    case Misuse::kSuiteNeverReleased:
      AcquireParamUtils(basic);
      return;
    case Misuse::kSuiteReleasedTwice:
      AcquireParamUtils(basic);
      basic->ReleaseSuite(kPFParamUtilsSuite, kPFParamUtilsSuiteVersion3);
      basic->ReleaseSuite(kPFParamUtilsSuite, kPFParamUtilsSuiteVersion3);
      return;
    case Misuse::kParamNotCheckedIn:
    case Misuse::kParamCheckedInTwice: {
      static PF_ParamDef def;  // still checked out when the command returns
      inter.checkout_param(in_data->effect_ref, 0, 0, 1, 1, &def);
      if (g_misuse == Misuse::kParamNotCheckedIn) return;
      inter.checkin_param(in_data->effect_ref, &def);
      inter.checkin_param(in_data->effect_ref, &def);
      return;
    }
    case Misuse::kParamOfNoIndex: {
      PF_ParamDef def{};
      inter.checkout_param(in_data->effect_ref, 5, 0, 1, 1, &def);
      return;
    }
    case Misuse::kAddParamOutsideSetup: {
      PF_ParamDef def{};
      def.param_type = PF_Param_BUTTON;
      inter.add_param(in_data->effect_ref, -1, &def);
      return;
    }
    case Misuse::kEffectNotDisposed:
    case Misuse::kStreamNotDisposed:
    case Misuse::kEffectDisposedTwice:
      break;
    default:
      return;
  }
  const auto* pf =
      Acquire<AEGP_PFInterfaceSuite1>(basic, kAEGPPFInterfaceSuite, kAEGPPFInterfaceSuiteVersion1);
  const auto* streams =
      Acquire<AEGP_StreamSuite6>(basic, kAEGPStreamSuite, kAEGPStreamSuiteVersion6);
  const auto* effects =
      Acquire<AEGP_EffectSuite5>(basic, kAEGPEffectSuite, kAEGPEffectSuiteVersion5);
  AEGP_EffectRefH effect = nullptr;
  pf->AEGP_GetNewEffectForEffect(0, in_data->effect_ref, &effect);
  if (g_misuse == Misuse::kStreamNotDisposed) {
    AEGP_StreamRefH stream = nullptr;
    streams->AEGP_GetNewEffectStreamByIndex(0, effect, 0, &stream);
  }
  if (g_misuse != Misuse::kEffectNotDisposed) effects->AEGP_DisposeEffect(effect);
  if (g_misuse == Misuse::kEffectDisposedTwice) effects->AEGP_DisposeEffect(effect);
  basic->ReleaseSuite(kAEGPPFInterfaceSuite, kAEGPPFInterfaceSuiteVersion1);
  basic->ReleaseSuite(kAEGPStreamSuite, kAEGPStreamSuiteVersion6);
  basic->ReleaseSuite(kAEGPEffectSuite, kAEGPEffectSuiteVersion5);
}

void DeleteRecord(void* record) {
  delete static_cast<int*>(record);
}

PF_Err SmartPreRender(PF_InData* in_data, PF_PreRenderExtra* extra) {
  const PF_RenderRequest& request = extra->input->output_request;
  extra->output->result_rect = request.rect;
  extra->output->max_result_rect = request.rect;
  PF_CheckoutResult checkout{};
  extra->cb->checkout_layer(in_data->effect_ref, 0, 0, &request, in_data->current_time,
                            in_data->time_step, in_data->time_scale, &checkout);
  extra->output->pre_render_data = new int(0);
  if (g_misuse != Misuse::kPreRenderDataWithoutDelete) {
    extra->output->delete_pre_render_data_func = &DeleteRecord;
  }
  return PF_Err_NONE;
}

PF_Err SmartRender(PF_InData* in_data, PF_SmartRenderExtra* extra) {
  if (g_misuse == Misuse::kPreRenderDataWithoutDelete) {
    DeleteRecord(extra->input->pre_render_data);  // the host never will
  }
  PF_EffectWorld* input = nullptr;
  extra->cb->checkout_layer_pixels(in_data->effect_ref, 0, &input);
  if (g_misuse == Misuse::kLayerPixelsNotCheckedIn) return PF_Err_NONE;
  extra->cb->checkin_layer_pixels(in_data->effect_ref, 0);
  if (g_misuse == Misuse::kLayerPixelsCheckedInTwice) {
    extra->cb->checkin_layer_pixels(in_data->effect_ref, 0);
  }
  return PF_Err_NONE;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void StubSetMisuse(Misuse misuse) {
  g_misuse = misuse;
}

__attribute__((visibility("default"))) PF_Err PluginDataEntryFunction2(PF_PluginDataPtr data,
                                                                       PF_PluginDataCB2 callback,
                                                                       SPBasicSuite*, const char*,
                                                                       const char*) {
  const auto text = [](const char* s) { return reinterpret_cast<const A_u_char*>(s); };
  return callback(data, text("Misuse Stub"), text("Misuse_Stub"), text("tests"), text("EffectMain"),
                  0x65464B54, 13, 29, 8, text(""));
}

__attribute__((visibility("default"))) PF_Err EffectMain(PF_Cmd cmd, PF_InData* in_data,
                                                         PF_OutData* out_data, PF_ParamDef*[],
                                                         PF_LayerDef*, void* extra) {
  switch (cmd) {
    case PF_Cmd_PARAMS_SETUP:
      out_data->num_params = 1;
      return PF_Err_NONE;
    case PF_Cmd_UPDATE_PARAMS_UI:
      UpdateParamsUI(in_data);
      return PF_Err_NONE;
    case PF_Cmd_SMART_PRE_RENDER:
      return SmartPreRender(in_data, static_cast<PF_PreRenderExtra*>(extra));
    case PF_Cmd_SMART_RENDER:
      return SmartRender(in_data, static_cast<PF_SmartRenderExtra*>(extra));
    default:
      return PF_Err_NONE;
  }
}

}  // extern "C"
