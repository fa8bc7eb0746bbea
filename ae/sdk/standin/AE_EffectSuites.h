// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// Stand-in for the PF suites of the effect interface used here: Param Utils.
#pragma once

#include "AE_Effect.h"
#include "AE_EffectUI.h"
#include "SPBasic.h"

#define kPFParamUtilsSuite "PF Param Utils Suite"
#define kPFParamUtilsSuiteVersion3 3
typedef struct PF_ParamUtilsSuite3 {
  PF_Err (*PF_UpdateParamUI)(PF_ProgPtr effect_ref, PF_ParamIndex param_index,
                             const PF_ParamDef* defP);
} PF_ParamUtilsSuite3;
