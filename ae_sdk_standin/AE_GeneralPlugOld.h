// Stand-in for the earlier generations of AEGP suites that hosts still serve.
#pragma once

#include "AE_GeneralPlug.h"

// "AEGP Effect Suite" version 4, served by hosts before 24.1 as well; AEGP_DisposeEffect sits in
// the same slot as in version 5.
#define kAEGPEffectSuiteVersion4 4
typedef struct AEGP_EffectSuite4 {
  AE_StandInUnusedSlot AEGP_GetLayerNumEffects, AEGP_GetLayerEffectByIndex,
      AEGP_GetInstalledKeyFromLayerEffect, AEGP_GetEffectParamUnionByIndex, AEGP_GetEffectFlags,
      AEGP_SetEffectFlags, AEGP_ReorderEffect, AEGP_EffectCallGeneric;
  A_Err (*AEGP_DisposeEffect)(AEGP_EffectRefH effectH);
} AEGP_EffectSuite4;
