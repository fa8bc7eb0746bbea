// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// The effect's controls as After Effects parameters, for whoever drives the plug-in as the host
// does (tavix, hostcheck, the tests and benchmarks): each row of the engine's table (controls.h)
// is the parameter at its ae_index, of the type of its kind, after the host's input layer.
#pragma once

#include <string_view>

#include "AE_Effect.h"
#include "engine/controls.h"

namespace tavix::ae {

inline constexpr PF_ParamIndex kParamInput = 0;  // the input layer, supplied by the host
inline constexpr PF_ParamIndex kParamCount = controls::kControlCount + 1;  // with the input layer

// The parameter type of a kind of control.
constexpr PF_ParamType ParamTypeOf(controls::Kind kind) {
  switch (kind) {
    case controls::Kind::Popup:
      return PF_Param_POPUP;
    case controls::Kind::Colour:
      return PF_Param_COLOR;
    case controls::Kind::Button:
      return PF_Param_BUTTON;
    case controls::Kind::Percentage:
      break;
  }
  return PF_Param_FLOAT_SLIDER;
}

// The parameter index of the control with a keyword; in a constant expression, a keyword of no
// control does not compile.
constexpr PF_ParamIndex ParamOf(std::string_view keyword) {
  return controls::ControlOf(keyword).ae_index;
}

}  // namespace tavix::ae
