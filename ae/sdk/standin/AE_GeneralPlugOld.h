// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// Stand-in for the earlier generations of AEGP suites that hosts still serve. The SDK's header has
// no include guard and is included by AE_GeneralPlug.h at its end, so a source that includes it
// as well declares every old suite twice and does not build against the SDK. The stand-in turns
// that, and any include from elsewhere, into an error that says so.
#ifndef AE_STANDIN_INSIDE_GENERAL_PLUG
#error \
    "AE_GeneralPlugOld.h is included by AE_GeneralPlug.h at its end: include AE_GeneralPlug.h instead"
#endif
#ifdef AE_STANDIN_GENERAL_PLUG_OLD_SEEN
#error "AE_GeneralPlugOld.h has no include guard in the SDK and must be included once only"
#endif
#define AE_STANDIN_GENERAL_PLUG_OLD_SEEN

// "AEGP Effect Suite" version 4, served by hosts before 24.1 as well; AEGP_DisposeEffect sits in
// the same slot as in version 5.
#define kAEGPEffectSuiteVersion4 4
typedef struct AEGP_EffectSuite4 {
  AE_StandInUnusedSlot AEGP_GetLayerNumEffects, AEGP_GetLayerEffectByIndex,
      AEGP_GetInstalledKeyFromLayerEffect, AEGP_GetEffectParamUnionByIndex, AEGP_GetEffectFlags,
      AEGP_SetEffectFlags, AEGP_ReorderEffect, AEGP_EffectCallGeneric;
  A_Err (*AEGP_DisposeEffect)(AEGP_EffectRefH effectH);
} AEGP_EffectSuite4;
