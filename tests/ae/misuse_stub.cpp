// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// A plug-in that does nothing but what the host's accounting must catch: registered like any
// effect, it commits the misuse chosen through StubSetMisuse in the command listed beside it
// (misuse_stub.h), and otherwise gives back everything it takes. It declares the flags
// StubSetOutFlags gives, and its renders copy input to output and note the depth they were
// handed (StubGetSeen).
#include "tests/ae/misuse_stub.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "AE_Effect.h"
#include "AE_EffectCB.h"
#include "AE_EffectCBSuites.h"
#include "AE_EffectPixelFormat.h"
#include "AE_EffectSuites.h"
#include "AE_GeneralPlug.h"
#include "AE_PluginData.h"
#include "SPBasic.h"

namespace {

using tavix::ae::host_sim::stub::Misuse;

// Both setters below write this state and later commands read it: g_misuse picks the branch a
// command takes, and the flag words reach the host at GLOBAL_SETUP. Nothing here resets it, so a
// chosen misuse stays in force until the next StubSetMisuse call. g_seen runs the other way,
// filled by pre-render and the renders and copied out by StubGetSeen.
Misuse g_misuse = Misuse::kNone;
std::int32_t g_out_flags = 0, g_out_flags2 = 0;
tavix::ae::host_sim::stub::Seen g_seen;

// The caller owes one ReleaseSuite with the same name and version for each successful call. The
// pointer starts null, so an acquisition that sets nothing comes back as null.
template <typename Suite>
const Suite* Acquire(const SPBasicSuite* basic, const char* name, int version) {
  const void* suite = nullptr;
  basic->AcquireSuite(name, version, &suite);
  return static_cast<const Suite*>(suite);
}

// The suite pointer is dropped on purpose: the callers need only the acquisition to be counted,
// and release by name and version.
void AcquireParamUtils(const SPBasicSuite* basic) {
  Acquire<PF_ParamUtilsSuite3>(basic, kPFParamUtilsSuite, kPFParamUtilsSuiteVersion3);
}

// The switch finishes the suite and parameter misuses on its own. The three reference misuses
// break out of it to the shared sequence below, and every other value, kNone included, returns
// without touching the host.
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
      // Static storage keeps the address valid after the return, which a local variable would not.
      static PF_ParamDef def;  // still checked out when the command returns
      inter.checkout_param(in_data->effect_ref, 0, 0, 1, 1, &def);
      // One checkout serves both cases: it is matched here by no check-in, and below by two.
      if (g_misuse == Misuse::kParamNotCheckedIn) return;
      inter.checkin_param(in_data->effect_ref, &def);
      inter.checkin_param(in_data->effect_ref, &def);
      return;
    }
    case Misuse::kParamOfNoIndex: {
      PF_ParamDef def{};
      // PARAMS_SETUP declares one parameter, the input layer at index 0, so index 5 names nothing.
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
    // The stream handle is dropped here while the effect reference is still disposed below, so the
    // stream is the only thing left over.
    streams->AEGP_GetNewEffectStreamByIndex(0, effect, 0, &stream);
  }
  // Disposals of the one effect reference by case: none for kEffectNotDisposed, one for
  // kStreamNotDisposed, two for kEffectDisposedTwice.
  if (g_misuse != Misuse::kEffectNotDisposed) effects->AEGP_DisposeEffect(effect);
  if (g_misuse == Misuse::kEffectDisposedTwice) effects->AEGP_DisposeEffect(effect);
  // All three suites go back in every case, so that only the chosen reference misuse upsets the
  // balance.
  basic->ReleaseSuite(kAEGPPFInterfaceSuite, kAEGPPFInterfaceSuiteVersion1);
  basic->ReleaseSuite(kAEGPStreamSuite, kAEGPStreamSuiteVersion6);
  basic->ReleaseSuite(kAEGPEffectSuite, kAEGPEffectSuiteVersion5);
}

// Notes the output world's pixel format and copies the input's pixels into it, over the size
// both share.
void CopyWorld(const SPBasicSuite* basic, const PF_EffectWorld* input, PF_EffectWorld* output) {
  if (output == nullptr) return;
  const auto* worlds = Acquire<PF_WorldSuite2>(basic, kPFWorldSuite, kPFWorldSuiteVersion2);
  // Without the suite nothing is copied and g_seen keeps the format of an earlier render.
  if (worlds == nullptr) return;
  PF_PixelFormat format = 0;
  worlds->PF_GetPixelFormat(output, &format);
  basic->ReleaseSuite(kPFWorldSuite, kPFWorldSuiteVersion2);
  // Noted before the pixel checks, so the format is recorded even when there is nothing to copy.
  g_seen.output_format = format;
  if (input == nullptr || input->data == nullptr || output->data == nullptr) return;
  // Bytes per pixel for four channels: float takes 16, 16-bit takes 8, and any other format is
  // treated as 8-bit with 4.
  const std::size_t pixel = format == PF_PixelFormat_ARGB128  ? 16
                            : format == PF_PixelFormat_ARGB64 ? 8
                                                              : 4;
  const A_long width = std::min(input->width, output->width);
  const A_long height = std::min(input->height, output->height);
  // Rows are copied singly because the two worlds may differ in rowbytes. With widths 10 and 8 in
  // 16-bit, each row copies 8 * 8 = 64 bytes and leaves the rest of the output row as it was.
  for (A_long y = 0; y < height; ++y) {
    std::memcpy(
        static_cast<char*>(static_cast<void*>(output->data)) + y * output->rowbytes,
        static_cast<const char*>(static_cast<const void*>(input->data)) + y * input->rowbytes,
        pixel * static_cast<std::size_t>(width));
  }
}

// The cast must name the type SmartPreRender allocates, since a void pointer cannot be deleted
// properly.
void DeleteRecord(void* record) {
  delete static_cast<int*>(record);
}

PF_Err SmartPreRender(PF_InData* in_data, PF_PreRenderExtra* extra) {
  g_seen.pre_render_bitdepth = extra->input->bitdepth;
  const PF_RenderRequest& request = extra->input->output_request;
  extra->output->result_rect = request.rect;
  extra->output->max_result_rect = request.rect;
  PF_CheckoutResult checkout{};
  // The checkout id 0 given here is the one SmartRender uses to fetch and check in the pixels.
  extra->cb->checkout_layer(in_data->effect_ref, 0, 0, &request, in_data->current_time,
                            in_data->time_step, in_data->time_scale, &checkout);
  // Ownership passes to the host along with the delete function; under
  // kPreRenderDataWithoutDelete, SmartRender frees the record instead. The misuse must therefore
  // not change between the two commands.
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
  // Leaves before the output is checked out, so this misuse renders nothing and notes no format.
  if (g_misuse == Misuse::kLayerPixelsNotCheckedIn) return PF_Err_NONE;
  PF_EffectWorld* output = nullptr;
  extra->cb->checkout_output(in_data->effect_ref, &output);
  CopyWorld(in_data->pica_basicP, input, output);
  // Checked in only after the copy, which still reads the input world.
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

// Takes effect at the next GLOBAL_SETUP, the only command that hands the flags over, so call it
// before that.
__attribute__((visibility("default"))) void StubSetOutFlags(std::int32_t out_flags,
                                                            std::int32_t out_flags2) {
  g_out_flags = out_flags;
  g_out_flags2 = out_flags2;
}

__attribute__((visibility("default"))) void StubGetSeen(tavix::ae::host_sim::stub::Seen* seen) {
  *seen = g_seen;
}

__attribute__((visibility("default"))) PF_Err PluginDataEntryFunction2(PF_PluginDataPtr data,
                                                                       PF_PluginDataCB2 callback,
                                                                       SPBasicSuite*, const char*,
                                                                       const char*) {
  const auto text = [](const char* s) { return reinterpret_cast<const A_u_char*>(s); };
  // The fourth text names the entry point and must match the exported EffectMain below.
  return callback(data, text("Misuse Stub"), text("Misuse_Stub"), text("tests"), text("EffectMain"),
                  0x65464B54, 13, 29, 8, text(""));
}

// The type behind `extra` depends on the command, so it is cast only in the two smart render
// cases.
__attribute__((visibility("default"))) PF_Err EffectMain(PF_Cmd cmd, PF_InData* in_data,
                                                         PF_OutData* out_data,
                                                         PF_ParamDef* params[], PF_LayerDef* output,
                                                         void* extra) {
  switch (cmd) {
    case PF_Cmd_GLOBAL_SETUP:
      out_data->out_flags = g_out_flags;
      out_data->out_flags2 = g_out_flags2;
      return PF_Err_NONE;
    case PF_Cmd_RENDER:
      CopyWorld(in_data->pica_basicP, &params[0]->u.ld, output);
      return PF_Err_NONE;
    case PF_Cmd_PARAMS_SETUP:
      // The count includes the input layer, so 1 means the stub adds no parameters of its own.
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
