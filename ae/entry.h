// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// The library's two exported functions, with C linkage: registration and the command entry.
#pragma once

#include "AE_Effect.h"
#include "AE_PluginData.h"
#include "SPBasic.h"

#if defined(_WIN32)
#define TAVIX_EXPORT __declspec(dllexport)
#else
#define TAVIX_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {

// Tells the host the effect's names, category, entry point, kind and API version.
TAVIX_EXPORT PF_Err PluginDataEntryFunction2(PF_PluginDataPtr inPtr,
                                             PF_PluginDataCB2 inPluginDataCallBackPtr,
                                             SPBasicSuite* inSPBasicSuitePtr,
                                             const char* inHostName, const char* inHostVersion);

// Receives every command. A thrown error code becomes the result; any other exception becomes
// PF_Err_INTERNAL_STRUCT_DAMAGED, so nothing is ever thrown into the host.
TAVIX_EXPORT PF_Err EffectMain(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data,
                               PF_ParamDef* params[], PF_LayerDef* output, void* extra);

}  // extern "C"
