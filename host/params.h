// The effect's controls: their definitions, the Flip button and the rule that greys out and hides
// the colours the current Tones choice does not use. Each parameter's id equals its index; the
// host stores project values against these ids, so they never change.
#pragma once

#include "AE_Effect.h"

namespace tavix::host {

inline constexpr PF_ParamIndex kParamInput = 0;  // the input layer, supplied by the host
inline constexpr PF_ParamIndex kParamTones = 1;
inline constexpr PF_ParamIndex kParamHighlights = 2;
inline constexpr PF_ParamIndex kParamBrights = 3;
inline constexpr PF_ParamIndex kParamMidtones = 4;
inline constexpr PF_ParamIndex kParamDarktones = 5;
inline constexpr PF_ParamIndex kParamShadows = 6;
inline constexpr PF_ParamIndex kParamFlip = 7;
inline constexpr PF_ParamIndex kParamInterpolation = 8;
inline constexpr PF_ParamIndex kParamBlend = 9;
inline constexpr PF_ParamIndex kParamCount = 10;  // counts the input layer

// True when the control at `index` is disabled and hidden for the Tones value `tones`: a colour
// is shown exactly when the tone table uses it, and Interpolation is moot in Solid mode.
bool IsHiddenFor(PF_ParamIndex index, A_long tones);

// PF_Cmd_PARAMS_SETUP: adds parameters 1 to 9 in order; returns the first failing add_param code
// (num_params untouched), else writes num_params = 10 and returns 0.
PF_Err ParamsSetup(PF_InData* in_data, PF_OutData* out_data);

// PF_Cmd_USER_CHANGED_PARAM: Flip (kParamFlip) swaps Highlights/Shadows and Brights/Darktones and
// marks those four changed; any other index changes nothing.
PF_Err UserChangedParam(PF_ParamDef* params[], const PF_UserChangedParamExtra* extra);

// PF_Cmd_UPDATE_PARAMS_UI: sets or clears PF_PUI_DISABLED on the six Tones-dependent controls
// and hides or shows their streams. Only a missing "PF Param Utils Suite" fails (throws
// PF_Err_BAD_CALLBACK_PARAM).
PF_Err UpdateParamsUI(PF_InData* in_data, PF_ParamDef* params[]);

}  // namespace tavix::host
