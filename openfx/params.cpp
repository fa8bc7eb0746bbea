#include "params.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "controls.h"
#include "pixel_io.h"

namespace tavix::ofx {
namespace {

namespace ctl = tavix::controls;

enum class Kind { Tones, Colour, Flip, Interpolation, Blend };

struct Param {
  Kind kind;
  const ctl::Name* name;  // its keyword is both the parameter's name and its script name
  ctl::Stop stop;         // Colour only
};

// The parameters in the effect's order: Tones, the colours brightest first, Flip, Interpolation,
// Blend.
constexpr std::size_t kParamCount = std::size(ctl::kColours) + 4;
constexpr std::array<Param, kParamCount> kParams = [] {
  std::array<Param, kParamCount> params{};
  std::size_t at = 0;
  params[at++] = {Kind::Tones, &ctl::kTones, {}};
  for (const ctl::ColourControl& colour : ctl::kColours) {
    params[at++] = {Kind::Colour, &colour.name, colour.stop};
  }
  params[at++] = {Kind::Flip, &ctl::kFlip, {}};
  params[at++] = {Kind::Interpolation, &ctl::kInterpolation, {}};
  params[at++] = {Kind::Blend, &ctl::kBlend, {}};
  return params;
}();

const char* TypeOf(Kind kind) {
  switch (kind) {
    case Kind::Tones:
    case Kind::Interpolation:
      return kOfxParamTypeChoice;
    case Kind::Colour:
      return kOfxParamTypeRGB;
    case Kind::Flip:
      return kOfxParamTypePushButton;
    case Kind::Blend:
      break;
  }
  return kOfxParamTypeDouble;
}

// A choice parameter's value is the choice's position counted from 0.
template <typename Value, std::size_t N>
OfxStatus DefineChoices(const OfxPropertySuiteV1& props, OfxPropertySetHandle param,
                        const ctl::Choice<Value> (&choices)[N], Value dephault) {
  int default_index = 0;
  for (std::size_t i = 0; i < N; ++i) {
    const OfxStatus status =
        props.propSetString(param, kOfxParamPropChoiceOption, static_cast<int>(i), choices[i].text);
    if (status != kOfxStatOK) return status;
    if (choices[i].value == dephault) default_index = static_cast<int>(i);
  }
  return props.propSetInt(param, kOfxParamPropDefault, 0, default_index);
}

template <typename Value, std::size_t N>
Value ChoiceAt(const ctl::Choice<Value> (&choices)[N], int index, Value unknown) {
  return index >= 0 && static_cast<std::size_t>(index) < N ? choices[index].value : unknown;
}

OfxStatus DefineOne(const Suites& suites, OfxParamSetHandle set, const Param& param) {
  const OfxPropertySuiteV1& props = *suites.property;
  OfxPropertySetHandle handle = nullptr;
  OfxStatus status =
      suites.parameter->paramDefine(set, TypeOf(param.kind), param.name->keyword, &handle);
  if (status != kOfxStatOK) return status;
  // Without these a host shows the parameter's name and no hint: still a working effect.
  props.propSetString(handle, kOfxPropLabel, 0, param.name->text);
  props.propSetString(handle, kOfxParamPropScriptName, 0, param.name->keyword);
  props.propSetString(handle, kOfxParamPropHint, 0, param.name->explanation);
  switch (param.kind) {
    case Kind::Tones:
      return DefineChoices(props, handle, ctl::kToneChoices, ctl::kDefaultTones);
    case Kind::Interpolation:
      return DefineChoices(props, handle, ctl::kInterpolationChoices, ctl::kDefaultInterpolation);
    case Kind::Colour: {
      const PackedColor c = ctl::ColourControlOf(param.stop).dephault;
      const double rgb[3] = {RedOf(c) / 255.0, GreenOf(c) / 255.0, BlueOf(c) / 255.0};
      return props.propSetDoubleN(handle, kOfxParamPropDefault, 3, rgb);
    }
    case Kind::Flip:
      return kOfxStatOK;
    case Kind::Blend:
      break;
  }
  const ctl::PercentRange& range = ctl::kBlendPercent;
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

OfxStatus HandleOf(const Suites& suites, OfxParamSetHandle set, const ctl::Name& name,
                   OfxParamHandle& handle) {
  handle = nullptr;
  const OfxStatus status = suites.parameter->paramGetHandle(set, name.keyword, &handle, nullptr);
  return status == kOfxStatOK && handle == nullptr ? kOfxStatFailed : status;
}

OfxStatus ReadTones(const Suites& suites, OfxParamSetHandle set, OfxTime time, ToneMode& tones) {
  OfxParamHandle handle;
  OfxStatus status = HandleOf(suites, set, ctl::kTones, handle);
  int index = 0;
  if (status == kOfxStatOK) status = suites.parameter->paramGetValueAtTime(handle, time, &index);
  // A value outside the list renders as Tritone, as in every host.
  tones = ChoiceAt(ctl::kToneChoices, index, ToneMode::Tritone);
  return status;
}

OfxStatus ReadColour(const Suites& suites, OfxParamSetHandle set, OfxTime time,
                     const ctl::Name& name, std::array<double, 3>& rgb, OfxParamHandle& handle) {
  OfxStatus status = HandleOf(suites, set, name, handle);
  if (status != kOfxStatOK) return status;
  return suites.parameter->paramGetValueAtTime(handle, time, &rgb[0], &rgb[1], &rgb[2]);
}

OfxStatus Show(const Suites& suites, OfxParamSetHandle set, const ctl::Name& name, bool used) {
  OfxParamHandle handle;
  OfxStatus status = HandleOf(suites, set, name, handle);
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

// Exchanges the colours as one press of Flip does, as one undoable edit.
OfxStatus Flip(const Suites& suites, OfxParamSetHandle set, OfxTime time) {
  struct Held {
    OfxParamHandle handle;
    std::array<double, 3> rgb;
  };
  std::array<Held, std::size(ctl::kColours)> held{};
  const auto find = [&](ctl::Stop stop) -> Held& {
    for (std::size_t i = 0; i < held.size(); ++i) {
      if (ctl::kColours[i].stop == stop) return held[i];
    }
    return held[0];  // never reached: every stop has a colour
  };
  for (std::size_t i = 0; i < held.size(); ++i) {
    const OfxStatus status =
        ReadColour(suites, set, time, ctl::kColours[i].name, held[i].rgb, held[i].handle);
    if (status != kOfxStatOK) return status;
  }
  OfxStatus status = suites.parameter->paramEditBegin(set, ctl::kFlip.text);
  if (status != kOfxStatOK) return status;
  for (const ctl::StopPair& pair : ctl::kFlipSwaps) {
    const Held& a = find(pair.a);
    const Held& b = find(pair.b);
    for (const auto& [to, from] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
      if (status != kOfxStatOK) break;
      status =
          suites.parameter->paramSetValue(to->handle, from->rgb[0], from->rgb[1], from->rgb[2]);
    }
  }
  const OfxStatus ended = suites.parameter->paramEditEnd(set);
  return status != kOfxStatOK ? status : ended;
}

}  // namespace

OfxStatus DefineParams(const Suites& suites, OfxParamSetHandle set) {
  for (const Param& param : kParams) {
    const OfxStatus status = DefineOne(suites, set, param);
    if (status != kOfxStatOK) return status;
  }
  return kOfxStatOK;
}

OfxStatus ReadValues(const Suites& suites, OfxParamSetHandle set, OfxTime time,
                     ToneValues& values) {
  values = ctl::DefaultValues();
  OfxStatus status = ReadTones(suites, set, time, values.tones);
  for (const ctl::ColourControl& colour : ctl::kColours) {
    if (status != kOfxStatOK) return status;
    std::array<double, 3> rgb{};
    OfxParamHandle handle;
    status = ReadColour(suites, set, time, colour.name, rgb, handle);
    ctl::ColourOf(values, colour.stop) =
        PackColor(detail::ToByte(rgb[0]), detail::ToByte(rgb[1]), detail::ToByte(rgb[2]));
  }
  OfxParamHandle handle;
  if (status == kOfxStatOK) status = HandleOf(suites, set, ctl::kInterpolation, handle);
  int index = 0;
  if (status == kOfxStatOK) status = suites.parameter->paramGetValueAtTime(handle, time, &index);
  values.interpolation = ChoiceAt(ctl::kInterpolationChoices, index, InterpolationMode::Rgb);
  if (status == kOfxStatOK) status = HandleOf(suites, set, ctl::kBlend, handle);
  double blend = 0.0;
  if (status == kOfxStatOK) status = suites.parameter->paramGetValueAtTime(handle, time, &blend);
  const ctl::PercentRange& range = ctl::kBlendPercent;
  // NaN gives the default.
  values.blend_percent = blend >= range.min  ? (blend <= range.max ? blend : range.max)
                         : blend < range.min ? range.min
                                             : range.dephault;
  return status;
}

OfxStatus ShowUsedControls(const Suites& suites, OfxParamSetHandle set, OfxTime time) {
  ToneMode tones{};
  OfxStatus status = ReadTones(suites, set, time, tones);
  for (const ctl::ColourControl& colour : ctl::kColours) {
    if (status != kOfxStatOK) return status;
    status = Show(suites, set, colour.name, ctl::UsesStop(tones, colour.stop));
  }
  if (status != kOfxStatOK) return status;
  return Show(suites, set, ctl::kInterpolation, ctl::UsesInterpolation(tones));
}

OfxStatus ParamChanged(const Suites& suites, OfxParamSetHandle set, const char* name,
                       OfxTime time) {
  if (name == nullptr) return kOfxStatOK;
  if (std::strcmp(name, ctl::kFlip.keyword) == 0) return Flip(suites, set, time);
  if (std::strcmp(name, ctl::kTones.keyword) == 0) return ShowUsedControls(suites, set, time);
  return kOfxStatOK;
}

}  // namespace tavix::ofx
