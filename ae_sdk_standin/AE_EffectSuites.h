// Stand-in for the PF World suite (pixel format of a world).
#pragma once

#include "AE_Effect.h"
#include "AE_EffectCBSuites.h"

#define kPFWorldSuite "PF World Suite"
#define kPFWorldSuiteVersion2 2
typedef struct PF_WorldSuite2 {
  PF_UnusedSuiteSlot PF_NewWorld, PF_DisposeWorld;
  PF_Err (*PF_GetPixelFormat)(const PF_EffectWorld* worldP, PF_PixelFormat* pixel_formatP);
} PF_WorldSuite2;
