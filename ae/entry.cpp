// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
#include "ae/entry.h"

#include <array>
#include <cstddef>

#include "AE_EffectCBSuites.h"
#include "ae/params.h"
#include "ae/pipl/identity.h"
#include "ae/render.h"
#include "ae/suite_cache.h"
#include "engine/controls.h"

namespace tavix::ae {
namespace {

// Joins string literals at compile time into one NUL-terminated array.
template <std::size_t... N>
constexpr std::array<char, (N + ...) - sizeof...(N) + 1> Concat(const char (&... parts)[N]) {
  std::array<char, (N + ...) - sizeof...(N) + 1> joined{};
  std::size_t at = 0;
  (
      [&](const char* part, std::size_t size) {
        for (std::size_t i = 0; i + 1 < size; ++i) joined[at++] = part[i];
      }(parts, N),
      ...);
  return joined;
}

// The about text's format; its three %d are the major, minor and fix version numbers.
constexpr auto kAboutFormat = Concat(ae::identity::kDisplayName, " v%d.%d.%d - ",
                                     ae::identity::kCategory, "\r", controls::kEffectSummary);
static_assert(kAboutFormat.size() < sizeof(PF_OutData::return_msg));

PF_Err About(PF_InData* in_data, PF_OutData* out_data) {
  SuiteCache suites(in_data->pica_basicP);
  suites.Get<PF_ANSICallbacksSuite1>().sprintf(
      out_data->return_msg, kAboutFormat.data(), ae::identity::kVersionMajor,
      ae::identity::kVersionMinor, ae::identity::kVersionFix);
  return PF_Err_NONE;
}

// Reports the identity's version and flag words. The PiPL resource carries the same flag words
// (both read identity.h); the host refuses the effect if they differ.
PF_Err GlobalSetup(PF_OutData* out_data) {
  out_data->my_version = ae::identity::kMyVersion;
  out_data->out_flags = ae::identity::kOutFlags;
  out_data->out_flags2 = ae::identity::kOutFlags2;
  return PF_Err_NONE;
}

PF_Err Dispatch(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                PF_LayerDef* output, void* extra) {
  switch (cmd) {
    case PF_Cmd_ABOUT:
      return About(in_data, out_data);
    case PF_Cmd_GLOBAL_SETUP:
      return GlobalSetup(out_data);
    case PF_Cmd_PARAMS_SETUP:
      return ParamsSetup(in_data, out_data);
    case PF_Cmd_RENDER:
      return LegacyRender(in_data, params, output);
    case PF_Cmd_USER_CHANGED_PARAM:
      return UserChangedParam(params, static_cast<const PF_UserChangedParamExtra*>(extra));
    case PF_Cmd_UPDATE_PARAMS_UI:
      return UpdateParamsUI(in_data, params);
    case PF_Cmd_SMART_PRE_RENDER:
      return SmartPreRender(in_data, static_cast<PF_PreRenderExtra*>(extra));
    case PF_Cmd_SMART_RENDER:
      return SmartRender(in_data, static_cast<PF_SmartRenderExtra*>(extra));
    default:
      return PF_Err_NONE;
  }
}

}  // namespace
}  // namespace tavix::ae

extern "C" PF_Err PluginDataEntryFunction2(PF_PluginDataPtr inPtr,
                                           PF_PluginDataCB2 inPluginDataCallBackPtr,
                                           SPBasicSuite* /*inSPBasicSuitePtr*/,
                                           const char* /*inHostName*/,
                                           const char* /*inHostVersion*/) {
  namespace id = tavix::ae::identity;
  const auto text = [](const char* s) { return reinterpret_cast<const A_u_char*>(s); };
  try {
    return inPluginDataCallBackPtr(inPtr, text(id::kDisplayName), text(id::kMatchName),
                                   text(id::kCategory), text(id::kEntryPointName), id::kKind,
                                   id::kApiMajor, id::kApiMinor, id::kReservedInfoAtRegistration,
                                   text(id::kSupportUrl));
  } catch (const PF_Err err) {
    return err;
  } catch (...) {
    return PF_Err_INTERNAL_STRUCT_DAMAGED;
  }
}

extern "C" PF_Err EffectMain(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data,
                             PF_ParamDef* params[], PF_LayerDef* output, void* extra) {
  try {
    return tavix::ae::Dispatch(cmd, in_data, out_data, params, output, extra);
  } catch (const PF_Err err) {
    // A missing suite throws its error code; it is the command's result.
    return err;
  } catch (...) {
    // Nothing may unwind into the host.
    return PF_Err_INTERNAL_STRUCT_DAMAGED;
  }
}
