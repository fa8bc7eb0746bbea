// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// The effect's controls as OpenFX parameters: defined from the controls table while describing,
// read into ToneValues for a render, and kept as the effect keeps them (Flip, and the colours and
// Interpolation that the Tones choice leaves out, disabled and hidden).
#pragma once

#include "engine/controls.h"
#include "ofxCore.h"
#include "ofxParam.h"
#include "openfx/suites.h"

namespace tavix::openfx {

// Each throws HostFailure when a host call it needs fails (host_calls.h).

// Defines every parameter on a descriptor's parameter set, in the effect's order. Properties
// that only help a user (hints, digits, the slider's range) may be missing from a host.
void DefineParams(const Suites& suites, OfxParamSetHandle set);

// The values at `time`, colours rounded to bytes as the effect holds them.
ToneValues ReadValues(const Suites& suites, OfxParamSetHandle set, OfxTime time);

// Enables and shows exactly the controls that the Tones value at `time` uses, where the host
// lets it.
void ShowUsedControls(const Suites& suites, OfxParamSetHandle set, OfxTime time);

// What a change of the parameter `name` at `time` asks of the effect: Flip exchanges the colours,
// Tones changes which controls are shown. Other names ask nothing.
void ParamChanged(const Suites& suites, OfxParamSetHandle set, const char* name, OfxTime time);

}  // namespace tavix::openfx
