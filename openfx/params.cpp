#include "params.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

#include "controls.h"

namespace tavix::ofx {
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

OfxStatus DefineOne(const Suites& suites, OfxParamSetHandle set, const ctl::Control& control) {
  const OfxPropertySuiteV1& props = *suites.property;
  OfxPropertySetHandle handle = nullptr;
  OfxStatus status =
      suites.parameter->paramDefine(set, TypeOf(control.kind), control.name.keyword, &handle);
  if (status != kOfxStatOK) return status;
  // Without these a host shows the parameter's name and no hint: still a working effect.
  props.propSetString(handle, kOfxPropLabel, 0, control.name.text);
  props.propSetString(handle, kOfxParamPropScriptName, 0, control.name.keyword);
  props.propSetString(handle, kOfxParamPropHint, 0, control.name.explanation);
  switch (control.kind) {
    case ctl::Kind::Popup:
      for (std::size_t i = 0; i < control.choices.size() && status == kOfxStatOK; ++i) {
        status = props.propSetString(handle, kOfxParamPropChoiceOption, static_cast<int>(i),
                                     control.choices[i].text);
      }
      if (status != kOfxStatOK) return status;
      return props.propSetInt(handle, kOfxParamPropDefault, 0, control.choice_default - 1);
    case ctl::Kind::Colour: {
      const Rgb c = ctl::UnitsOfColour(control.colour_default);
      const double rgb[3] = {c.r, c.g, c.b};
      return props.propSetDoubleN(handle, kOfxParamPropDefault, 3, rgb);
    }
    case ctl::Kind::Button:
      return kOfxStatOK;
    case ctl::Kind::Percentage:
      break;
  }
  const ctl::PercentRange& range = control.percent;
  props.propSetString(handle, kOfxParamPropDoubleType, 0, kOfxParamDoubleTypePlain);
  props.propSetDouble(handle, kOfxParamPropDisplayMin, 0, range.min);
  props.propSetDouble(handle, kOfxParamPropDisplayMax, 0, range.max);
  props.propSetInt(handle, kOfxParamPropDigits, 0, range.precision);
  status = props.propSetDouble(handle, kOfxParamPropMin, 0, range.min);
  if (status == kOfxStatOK) status = props.propSetDouble(handle, kOfxParamPropMax, 0, range.max);
  if (status == kOfxStatOK) {
    status = props.propSetDouble(handle, kOfxParamPropDefault, 0, range.dephault);
  }
  return status;
}

OfxStatus HandleOf(const Suites& suites, OfxParamSetHandle set, const ctl::Control& control,
                   OfxParamHandle& handle) {
  handle = nullptr;
  const OfxStatus status =
      suites.parameter->paramGetHandle(set, control.name.keyword, &handle, nullptr);
  return status == kOfxStatOK && handle == nullptr ? kOfxStatFailed : status;
}

// Reads one control at `time` into `values`.
OfxStatus ReadOne(const Suites& suites, OfxParamSetHandle set, OfxTime time,
                  const ctl::Control& control, ToneValues& values) {
  if (control.kind == ctl::Kind::Button) return kOfxStatOK;
  OfxParamHandle handle;
  OfxStatus status = HandleOf(suites, set, control, handle);
  if (status != kOfxStatOK) return status;
  switch (control.kind) {
    case ctl::Kind::Popup: {
      int index = 0;
      status = suites.parameter->paramGetValueAtTime(handle, time, &index);
      ctl::SetChoice(values, control, ctl::CleanChoiceFromZero(control, index));
      return status;
    }
    case ctl::Kind::Colour: {
      double r = 0.0, g = 0.0, b = 0.0;
      status = suites.parameter->paramGetValueAtTime(handle, time, &r, &g, &b);
      // Rounded to bytes, as the effect holds its colours.
      ctl::SetColour(values, control, ctl::ColourOfUnits(r, g, b));
      return status;
    }
    case ctl::Kind::Percentage: {
      double percent = 0.0;
      status = suites.parameter->paramGetValueAtTime(handle, time, &percent);
      ctl::SetPercent(values, control, ctl::CleanPercent(control.percent, percent));
      return status;
    }
    case ctl::Kind::Button:
      break;
  }
  return kOfxStatOK;
}

OfxStatus Show(const Suites& suites, OfxParamSetHandle set, const ctl::Control& control,
               bool used) {
  OfxParamHandle handle;
  OfxStatus status = HandleOf(suites, set, control, handle);
  OfxPropertySetHandle props = nullptr;
  if (status == kOfxStatOK) status = suites.parameter->paramGetPropertySet(handle, &props);
  if (status == kOfxStatOK) {
    status = suites.property->propSetInt(props, kOfxParamPropEnabled, 0, used ? 1 : 0);
  }
  if (status == kOfxStatOK) {
    status = suites.property->propSetInt(props, kOfxParamPropSecret, 0, used ? 0 : 1);
  }
  return status;
}

// Exchanges the colours as one press of Flip does, as one undoable edit. The values are
// exchanged as the host holds them, so that a second press restores them exactly.
OfxStatus Flip(const Suites& suites, OfxParamSetHandle set, OfxTime time,
               const ctl::Control& flip) {
  struct Held {
    OfxParamHandle handle;
    std::array<double, 3> rgb;
  };
  std::array<std::array<Held, 2>, std::size(ctl::kFlipSwaps)> pairs{};
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const ctl::Stop stops[2] = {ctl::kFlipSwaps[i].a, ctl::kFlipSwaps[i].b};
    for (int side = 0; side < 2; ++side) {
      Held& held = pairs[i][static_cast<std::size_t>(side)];
      OfxStatus status = HandleOf(suites, set, ctl::ColourControlOf(stops[side]), held.handle);
      if (status == kOfxStatOK) {
        status = suites.parameter->paramGetValueAtTime(held.handle, time, &held.rgb[0],
                                                       &held.rgb[1], &held.rgb[2]);
      }
      if (status != kOfxStatOK) return status;
    }
  }
  OfxStatus status = suites.parameter->paramEditBegin(set, flip.name.text);
  if (status != kOfxStatOK) return status;
  for (const auto& pair : pairs) {
    for (int side = 0; side < 2 && status == kOfxStatOK; ++side) {
      const Held& to = pair[static_cast<std::size_t>(side)];
      const Held& from = pair[static_cast<std::size_t>(1 - side)];
      status = suites.parameter->paramSetValue(to.handle, from.rgb[0], from.rgb[1], from.rgb[2]);
    }
  }
  const OfxStatus ended = suites.parameter->paramEditEnd(set);
  return status != kOfxStatOK ? status : ended;
}

}  // namespace

OfxStatus DefineParams(const Suites& suites, OfxParamSetHandle set) {
  for (const ctl::Control& control : ctl::kControls) {
    const OfxStatus status = DefineOne(suites, set, control);
    if (status != kOfxStatOK) return status;
  }
  return kOfxStatOK;
}

OfxStatus ReadValues(const Suites& suites, OfxParamSetHandle set, OfxTime time,
                     ToneValues& values) {
  values = ctl::DefaultValues();
  for (const ctl::Control& control : ctl::kControls) {
    const OfxStatus status = ReadOne(suites, set, time, control, values);
    if (status != kOfxStatOK) return status;
  }
  return kOfxStatOK;
}

OfxStatus ShowUsedControls(const Suites& suites, OfxParamSetHandle set, OfxTime time) {
  ToneValues values = ctl::DefaultValues();
  OfxStatus status = ReadOne(suites, set, time, ControlFor(ctl::Field::Tones), values);
  for (const ctl::Control& control : ctl::kControls) {
    if (status != kOfxStatOK) return status;
    if (ctl::DependsOnTones(control)) {
      status = Show(suites, set, control, ctl::IsUsed(control, values.tones));
    }
  }
  return status;
}

OfxStatus ParamChanged(const Suites& suites, OfxParamSetHandle set, const char* name,
                       OfxTime time) {
  const ctl::Control* control = name ? ctl::FindControl(name) : nullptr;
  if (control == nullptr || !control->watched) return kOfxStatOK;
  if (control->field == ctl::Field::Flip) return Flip(suites, set, time, *control);
  if (control->field == ctl::Field::Tones) return ShowUsedControls(suites, set, time);
  return kOfxStatOK;
}

}  // namespace tavix::ofx
