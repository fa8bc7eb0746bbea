// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// The look the command line asks for: the effect's values, each option checked against the
// effect's table of controls, and the same look as text.
#pragma once

#include <string>

#include "tavix/options.h"
#include "tavix/tone_frame.h"

namespace tavix::cli {

// The values of the options given, every other control at its default, then each button pressed
// once. Throws UsageError for a choice the control does not offer or a percentage outside its
// range.
ToneValues ValuesOf(const ToneOptions& tone);

// The look for a LUT's title, every control with a value, in the order of
// the After Effects indices:
// "QV Tavix: Tones Pentone, Highlights #ffffff, ..., Blend w. Original 0%".
std::string SettingsTitle(const ToneValues& values);

// One control of the table as `tavix info` lists it: "popup, default Duotone; choices: solid
// duotone tritone pentone", "colour, default #ffffff", "button \"Flip\"", "number, default 0;
// valid 0 to 100".
std::string ControlText(const controls::Control& control);

}  // namespace tavix::cli
