// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// The effect's controls as After Effects parameters: their definitions, the Flip button and the
// rule that greys out and hides the colours the current Tones choice does not use. Every control
// is a row of the engine's table (controls.h), whose ae_index is its parameter index and id; the
// host stores project values against these ids, so they never change.
#pragma once

#include "AE_Effect.h"
#include "ae/public/ae_controls.h"
#include "engine/controls.h"

namespace tavix::ae {

using ae::kParamCount;
using ae::kParamInput;

// True when the control at `index` is disabled and hidden for the Tones value `tones`: a colour
// is shown exactly when the tone table uses it, and Interpolation is moot in Solid mode.
bool IsHiddenFor(PF_ParamIndex index, A_long tones);

// PF_Cmd_PARAMS_SETUP: adds the controls in parameter index order; returns the first failing
// add_param code (num_params untouched), else writes num_params = kParamCount and returns 0.
PF_Err ParamsSetup(PF_InData* in_data, PF_OutData* out_data);

// PF_Cmd_USER_CHANGED_PARAM: Flip swaps Highlights/Shadows and Brights/Darktones and marks those
// four changed; any other index changes nothing.
PF_Err UserChangedParam(PF_ParamDef* params[], const PF_UserChangedParamExtra* extra);

// PF_Cmd_UPDATE_PARAMS_UI: sets or clears PF_PUI_DISABLED on the six Tones-dependent controls
// and hides or shows their streams. Only a missing "PF Param Utils Suite" fails: it throws
// PF_Err_BAD_CALLBACK_PARAM.
PF_Err UpdateParamsUI(PF_InData* in_data, PF_ParamDef* params[]);

// The engine's values from the parameters, indexed by parameter index.
ToneValues ReadToneValues(const PF_ParamDef* const params[]);

}  // namespace tavix::ae
