// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
#include "openfx/params.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

#include "engine/controls.h"
#include "openfx/host_calls.h"

namespace tavix::openfx {
namespace {

namespace ctl = tavix::controls;

// Every parameter is a row of the controls table, in its order; its keyword is both its name and
// its script name. A choice parameter's value is the choice's position counted from 0.

const char* TypeOf(ctl::Kind kind) {
  switch (kind) {
    case ctl::Kind::Popup:
      return kOfxParamTypeChoice;
    case ctl::Kind::Colour:
      return kOfxParamTypeRGB;
    case ctl::Kind::Button:
      return kOfxParamTypePushButton;
    case ctl::Kind::Percentage:
      break;
  }
  return kOfxParamTypeDouble;
}

const ctl::Control& ControlFor(ctl::Field field) {
  for (const ctl::Control& control : ctl::kControls) {
    if (control.field == field) return control;
  }
  return ctl::kControls[0];  // never reached: every field has its row
}

void DefineOne(const Suites& suites, OfxParamSetHandle set, const ctl::Control& control) {
  OfxPropertySetHandle handle = nullptr;
  Check(suites.parameter->paramDefine(set, TypeOf(control.kind), control.name.keyword, &handle));
  const Properties p(*suites.property, handle);
  // Without these a host shows the parameter's name and no hint: still a working effect.
  p.SetString(kOfxPropLabel, control.name.text);
  p.SetString(kOfxParamPropScriptName, control.name.keyword);
  p.SetString(kOfxParamPropHint, control.name.explanation);
  switch (control.kind) {
    case ctl::Kind::Popup:
      for (std::size_t i = 0; i < control.choices.size(); ++i) {
        p.SetString(kOfxParamPropChoiceOption, control.choices[i].text, static_cast<int>(i));
      }
      p.SetInt(kOfxParamPropDefault, control.choice_default - 1);
      return;
    case ctl::Kind::Colour: {
      const Rgb c = ctl::UnitsOfColour(control.colour_default);
      const double rgb[3] = {c.r, c.g, c.b};
      p.SetDoubles(kOfxParamPropDefault, rgb);
      return;
    }
    case ctl::Kind::Button:
      return;
    case ctl::Kind::Percentage:
      break;
  }
  // The range is the effect's own too: values read are clamped to it (ReadOne).
  const ctl::PercentRange& range = control.percent;
  p.SetString(kOfxParamPropDoubleType, kOfxParamDoubleTypePlain);
  p.SetDouble(kOfxParamPropDisplayMin, range.min);
  p.SetDouble(kOfxParamPropDisplayMax, range.max);
  p.SetInt(kOfxParamPropDigits, range.precision);
  p.SetDouble(kOfxParamPropMin, range.min);
  p.SetDouble(kOfxParamPropMax, range.max);
  p.SetDouble(kOfxParamPropDefault, range.dephault);
}

OfxParamHandle HandleOf(const Suites& suites, OfxParamSetHandle set, const ctl::Control& control) {
  OfxParamHandle handle = nullptr;
  Check(suites.parameter->paramGetHandle(set, control.name.keyword, &handle, nullptr));
  if (handle == nullptr) throw HostFailure{kOfxStatFailed};
  return handle;
}

// Reads one control at `time` into `values`.
void ReadOne(const Suites& suites, OfxParamSetHandle set, OfxTime time, const ctl::Control& control,
             ToneValues& values) {
  if (control.kind == ctl::Kind::Button) return;
  const OfxParamHandle handle = HandleOf(suites, set, control);
  switch (control.kind) {
    case ctl::Kind::Popup: {
      int index = 0;
      Check(suites.parameter->paramGetValueAtTime(handle, time, &index));
      ctl::SetChoice(values, control, ctl::CleanChoiceFromZero(control, index));
      return;
    }
    case ctl::Kind::Colour: {
      double r = 0.0, g = 0.0, b = 0.0;
      Check(suites.parameter->paramGetValueAtTime(handle, time, &r, &g, &b));
      // Rounded to bytes, as the effect holds its colours.
      ctl::SetColour(values, control, ctl::ColourOfUnits(r, g, b));
      return;
    }
    case ctl::Kind::Percentage: {
      double percent = 0.0;
      Check(suites.parameter->paramGetValueAtTime(handle, time, &percent));
      ctl::SetPercent(values, control, ctl::CleanPercent(control.percent, percent));
      return;
    }
    case ctl::Kind::Button:
      break;
  }
}

// Enabling and showing only help the user: a host that refuses them is left as it is.
void Show(const Suites& suites, OfxParamSetHandle set, const ctl::Control& control, bool used) {
  OfxPropertySetHandle handle = nullptr;
  Check(suites.parameter->paramGetPropertySet(HandleOf(suites, set, control), &handle));
  const Properties p(*suites.property, handle);
  p.SetInt(kOfxParamPropEnabled, used ? 1 : 0);
  p.SetInt(kOfxParamPropSecret, used ? 0 : 1);
}

// Exchanges the colours as one press of Flip does, as one undoable edit where the host groups
// edits (a host may not: then the exchange is made all the same). The values are exchanged as the
// host holds them, so that a second press restores them exactly.
void Flip(const Suites& suites, OfxParamSetHandle set, OfxTime time, const ctl::Control& flip) {
  struct Held {
    OfxParamHandle handle;
    std::array<double, 3> rgb;
  };
  std::array<std::array<Held, 2>, std::size(ctl::kFlipSwaps)> pairs{};
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const ctl::Stop stops[2] = {ctl::kFlipSwaps[i].a, ctl::kFlipSwaps[i].b};
    for (int side = 0; side < 2; ++side) {
      Held& held = pairs[i][static_cast<std::size_t>(side)];
      held.handle = HandleOf(suites, set, ctl::ColourControlOf(stops[side]));
      Check(suites.parameter->paramGetValueAtTime(held.handle, time, &held.rgb[0], &held.rgb[1],
                                                  &held.rgb[2]));
    }
  }
  // The block is closed on every path once it is open.
  struct EditBlock {
    const Suites& suites;
    OfxParamSetHandle set;
    bool open;
    ~EditBlock() {
      if (open) suites.parameter->paramEditEnd(set);
    }
  } block{suites, set, suites.parameter->paramEditBegin(set, flip.name.text) == kOfxStatOK};
  for (const auto& pair : pairs) {
    for (int side = 0; side < 2; ++side) {
      const Held& to = pair[static_cast<std::size_t>(side)];
      const Held& from = pair[static_cast<std::size_t>(1 - side)];
      Check(suites.parameter->paramSetValue(to.handle, from.rgb[0], from.rgb[1], from.rgb[2]));
    }
  }
}

}  // namespace

void DefineParams(const Suites& suites, OfxParamSetHandle set) {
  for (const ctl::Control& control : ctl::kControls) DefineOne(suites, set, control);
}

ToneValues ReadValues(const Suites& suites, OfxParamSetHandle set, OfxTime time) {
  ToneValues values = ctl::DefaultValues();
  for (const ctl::Control& control : ctl::kControls) ReadOne(suites, set, time, control, values);
  return values;
}

void ShowUsedControls(const Suites& suites, OfxParamSetHandle set, OfxTime time) {
  ToneValues values = ctl::DefaultValues();
  ReadOne(suites, set, time, ControlFor(ctl::Field::Tones), values);
  for (const ctl::Control& control : ctl::kControls) {
    if (ctl::DependsOnTones(control)) {
      Show(suites, set, control, ctl::IsUsed(control, values.tones));
    }
  }
}

void ParamChanged(const Suites& suites, OfxParamSetHandle set, const char* name, OfxTime time) {
  const ctl::Control* control = name ? ctl::FindControl(name) : nullptr;
  if (control == nullptr || !control->watched) return;
  if (control->field == ctl::Field::Flip) Flip(suites, set, time, *control);
  if (control->field == ctl::Field::Tones) ShowUsedControls(suites, set, time);
}

}  // namespace tavix::openfx
