// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// Stand-in for the AEGP suites used to hide controls in the Effect Controls panel. A record is
// named after its own generation, which is not the version number it is acquired by: "AEGP
// Stream Suite" version 11 is AEGP_StreamSuite6, "AEGP Dynamic Stream Suite" version 5 is
// AEGP_DynamicStreamSuite4. Earlier generations are in AE_GeneralPlugOld.h, which this header
// includes at its end, as the SDK's does: sources include this header only.
#pragma once

#include "A.h"
#include "AE_Effect.h"
#include "AE_EffectCB.h"
#include "FIEL_Public.h"
#include "SPBasic.h"

typedef struct _AEGP_EffectRefH* AEGP_EffectRefH;
typedef struct _AEGP_StreamRefH* AEGP_StreamRefH;
typedef A_u_long AEGP_DynStreamFlags;
enum {
  AEGP_DynStreamFlag_ACTIVE_EYEBALL = 1L << 0,
  AEGP_DynStreamFlag_HIDDEN = 1L << 1,
  AEGP_DynStreamFlag_DISABLED = 1L << 4,
  AEGP_DynStreamFlag_ELIDED = 1L << 5,
  AEGP_DynStreamFlag_SHOWN_WHEN_EMPTY = 1L << 10,
  AEGP_DynStreamFlag_SKIP_REVEAL_WHEN_UNHIDDEN = 1L << 16
};

#define kAEGPPFInterfaceSuite "AEGP PF Interface Suite"
#define kAEGPPFInterfaceSuiteVersion1 1
typedef struct AEGP_PFInterfaceSuite1 {
  AE_StandInUnusedSlot AEGP_GetEffectLayer;
  A_Err (*AEGP_GetNewEffectForEffect)(AEGP_PluginID aegp_plugin_id, PF_ProgPtr effect_ref,
                                      AEGP_EffectRefH* effectPH);
} AEGP_PFInterfaceSuite1;

#define kAEGPStreamSuite "AEGP Stream Suite"
#define kAEGPStreamSuiteVersion6 11
typedef struct AEGP_StreamSuite6 {
  AE_StandInUnusedSlot AEGP_IsStreamLegal, AEGP_CanVaryOverTime, AEGP_GetValidInterpolations,
      AEGP_GetNewLayerStream, AEGP_GetEffectNumParamStreams;
  A_Err (*AEGP_GetNewEffectStreamByIndex)(AEGP_PluginID aegp_plugin_id, AEGP_EffectRefH effect,
                                          PF_ParamIndex param_index, AEGP_StreamRefH* streamPH);
  AE_StandInUnusedSlot AEGP_GetNewMaskStream;
  A_Err (*AEGP_DisposeStream)(AEGP_StreamRefH stream);
} AEGP_StreamSuite6;

#define kAEGPDynamicStreamSuite "AEGP Dynamic Stream Suite"
#define kAEGPDynamicStreamSuiteVersion4 5
typedef struct AEGP_DynamicStreamSuite4 {
  AE_StandInUnusedSlot AEGP_GetNewStreamRefForLayer, AEGP_GetNewStreamRefForMask,
      AEGP_GetStreamDepth, AEGP_GetStreamGroupingType, AEGP_GetNumStreamsInGroup,
      AEGP_GetDynamicStreamFlags;
  A_Err (*AEGP_SetDynamicStreamFlag)(AEGP_StreamRefH stream, AEGP_DynStreamFlags one_flag,
                                     A_Boolean undoable, A_Boolean set);
} AEGP_DynamicStreamSuite4;

// Served from host 24.1 on; older hosts serve version 4 (AE_GeneralPlugOld.h).
#define kAEGPEffectSuite "AEGP Effect Suite"
#define kAEGPEffectSuiteVersion5 5
typedef struct AEGP_EffectSuite5 {
  AE_StandInUnusedSlot AEGP_GetLayerNumEffects, AEGP_GetLayerEffectByIndex,
      AEGP_GetInstalledKeyFromLayerEffect, AEGP_GetEffectParamUnionByIndex, AEGP_GetEffectFlags,
      AEGP_SetEffectFlags, AEGP_ReorderEffect, AEGP_EffectCallGeneric;
  A_Err (*AEGP_DisposeEffect)(AEGP_EffectRefH effectH);
} AEGP_EffectSuite5;

// The earlier generations, last, as the SDK's header ends.
#define AE_STANDIN_INSIDE_GENERAL_PLUG
#include "AE_GeneralPlugOld.h"
#undef AE_STANDIN_INSIDE_GENERAL_PLUG
