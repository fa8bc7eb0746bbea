// Stand-in for the AEGP suites used to hide controls in the Effect Controls panel.
#pragma once

#include "AE_Effect.h"
#include "AE_EffectCBSuites.h"

typedef struct _AEGP_EffectRefH* AEGP_EffectRefH;
typedef struct _AEGP_StreamRefH* AEGP_StreamRefH;
typedef A_u_long AEGP_DynStreamFlags;
enum { AEGP_DynStreamFlag_HIDDEN = 2 };

#define kAEGPPFInterfaceSuite "AEGP PF Interface Suite"
#define kAEGPPFInterfaceSuiteVersion1 1
typedef struct AEGP_PFInterfaceSuite1 {
  PF_UnusedSuiteSlot AEGP_GetEffectLayer;
  A_Err (*AEGP_GetNewEffectForEffect)(AEGP_PluginID aegp_plugin_id, PF_ProgPtr effect_ref,
                                      AEGP_EffectRefH* effectPH);
} AEGP_PFInterfaceSuite1;

#define kAEGPStreamSuite "AEGP Stream Suite"
#define kAEGPStreamSuiteVersion11 11
typedef struct AEGP_StreamSuite11 {
  PF_UnusedSuiteSlot AEGP_IsStreamLegal, AEGP_CanVaryOverTime, AEGP_GetValidInterpolations,
      AEGP_GetNewLayerStream, AEGP_GetEffectNumParamStreams;
  A_Err (*AEGP_GetNewEffectStreamByIndex)(AEGP_PluginID aegp_plugin_id, AEGP_EffectRefH effect,
                                          PF_ParamIndex param_index, AEGP_StreamRefH* streamPH);
  PF_UnusedSuiteSlot AEGP_GetNewMaskStream;
  A_Err (*AEGP_DisposeStream)(AEGP_StreamRefH stream);
} AEGP_StreamSuite11;

#define kAEGPDynamicStreamSuite "AEGP Dynamic Stream Suite"
#define kAEGPDynamicStreamSuiteVersion5 5
typedef struct AEGP_DynamicStreamSuite5 {
  PF_UnusedSuiteSlot AEGP_GetNewStreamRefForLayer, AEGP_GetNewStreamRefForMask, AEGP_GetStreamDepth,
      AEGP_GetStreamGroupingType, AEGP_GetNumStreamsInGroup, AEGP_GetDynamicStreamFlags;
  A_Err (*AEGP_SetDynamicStreamFlag)(AEGP_StreamRefH stream, AEGP_DynStreamFlags one_flag,
                                     A_Boolean undoable, A_Boolean set);
} AEGP_DynamicStreamSuite5;

#define kAEGPEffectSuite "AEGP Effect Suite"
#define kAEGPEffectSuiteVersion5 5
typedef struct AEGP_EffectSuite5 {
  PF_UnusedSuiteSlot AEGP_GetLayerNumEffects, AEGP_GetLayerEffectByIndex,
      AEGP_GetInstalledKeyFromLayerEffect, AEGP_GetEffectParamUnionByIndex, AEGP_GetEffectFlags,
      AEGP_SetEffectFlags, AEGP_ReorderEffect, AEGP_EffectCallGeneric;
  A_Err (*AEGP_DisposeEffect)(AEGP_EffectRefH effectH);
} AEGP_EffectSuite5;
