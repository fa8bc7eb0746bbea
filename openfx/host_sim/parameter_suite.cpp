// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
//
// The parameter suite: parameters defined on descriptors, and their values on instances.
#include "openfx/host_sim/ofx_host.h"
#include "openfx/host_sim/property_sets.h"
#include "openfx/host_sim/suites.h"

#include <cstdarg>
#include <memory>

#include "ofxParam.h"

namespace tavix::openfx::host_sim {
namespace {

// A handle is the address of the host's own object, so turning it back is a plain cast with no
// check. Callers test for null first.
ParamSet* SetOf(OfxParamSetHandle h) {
  return reinterpret_cast<ParamSet*>(h);
}
Param* ParamOf(OfxParamHandle h) {
  return reinterpret_cast<Param*>(h);
}

// Adds a parameter to a set and hands back its properties for the plug-in to fill in. The set owns
// the parameter; its value stays empty here, since values belong to instances. Nothing is added
// when a check fails.
OfxStatus ParamDefine(OfxParamSetHandle set, const char* type, const char* name,
                      OfxPropertySetHandle* props) {
  // Asked before the arguments are looked at, so a call with bad arguments counts in the fault
  // sweep as well.
  if (Host::Current().Fail()) return kOfxStatFailed;
  if (set == nullptr || type == nullptr || name == nullptr) return kOfxStatErrBadHandle;
  const std::string t = type;
  // The four types this host simulates; GetValue and SetValue would need a branch for any further
  // one that carries a value.
  if (t != kOfxParamTypeDouble && t != kOfxParamTypeChoice && t != kOfxParamTypeRGB &&
      t != kOfxParamTypePushButton) {
    return kOfxStatErrUnknown;
  }
  // Names are unique within a set, which lets Find identify a parameter by name alone.
  if (SetOf(set)->Find(name) != nullptr) return kOfxStatErrExists;
  auto param = std::make_unique<Param>();
  // Set before the first property is written, because the Set calls check each name against the
  // kind. Colours and push buttons share one kind.
  param->props.kind = t == kOfxParamTypeDouble   ? sets::kParamDouble
                      : t == kOfxParamTypeChoice ? sets::kParamChoice
                                                 : sets::kParamOther;
  param->type = t;
  param->name = name;
  param->props.SetString(kOfxPropType, {kOfxTypeParameter});
  param->props.SetString(kOfxPropName, {name});
  param->props.SetString(kOfxParamPropType, {t});
  param->props.SetInt(kOfxParamPropEnabled, {1});
  param->props.SetInt(kOfxParamPropSecret, {0});
  // Taken before the move below, after which `param` is null. The handle stays good as the vector
  // grows, since the vector moves the owning pointers and not the parameters.
  if (props != nullptr) *props = param->props.handle();
  SetOf(set)->params.push_back(std::move(param));
  return kOfxStatOK;
}

// Looks a parameter up by name. The caller must give a place for the handle, while `props` may be
// null when the properties are not wanted.
OfxStatus ParamGetHandle(OfxParamSetHandle set, const char* name, OfxParamHandle* param,
                         OfxPropertySetHandle* props) {
  if (Host::Current().Fail()) return kOfxStatFailed;
  if (set == nullptr || name == nullptr || param == nullptr) return kOfxStatErrBadHandle;
  Param* p = SetOf(set)->Find(name);
  if (p == nullptr) return kOfxStatErrUnknown;
  *param = reinterpret_cast<OfxParamHandle>(p);
  if (props != nullptr) *props = p->props.handle();
  return kOfxStatOK;
}

OfxStatus ParamSetGetPropertySet(OfxParamSetHandle set, OfxPropertySetHandle* props) {
  if (Host::Current().Fail()) return kOfxStatFailed;
  if (set == nullptr || props == nullptr) return kOfxStatErrBadHandle;
  *props = SetOf(set)->props.handle();
  return kOfxStatOK;
}

OfxStatus ParamGetPropertySet(OfxParamHandle param, OfxPropertySetHandle* props) {
  if (Host::Current().Fail()) return kOfxStatFailed;
  if (param == nullptr || props == nullptr) return kOfxStatErrBadHandle;
  *props = ParamOf(param)->props.handle();
  return kOfxStatOK;
}

// Writes the value through the caller's pointers, whose number and type follow from the
// parameter's type: one int* for a choice, one double* for a double, three double* for a colour. C
// variadic calls carry no types, so a caller that passes other pointers is not noticed. A push
// button has no value and answers kOfxStatErrBadHandle.
OfxStatus GetValue(Param* p, va_list args) {
  if (p->type == kOfxParamTypeChoice) {
    *va_arg(args, int*) = static_cast<int>(p->value.at(0));
  } else if (p->type == kOfxParamTypeDouble) {
    *va_arg(args, double*) = p->value.at(0);
  } else if (p->type == kOfxParamTypeRGB) {
    // Each va_arg takes the next pointer, so red, green and blue arrive in the order they are
    // stored.
    for (int i = 0; i < 3; ++i) *va_arg(args, double*) = p->value.at(static_cast<std::size_t>(i));
  } else {
    return kOfxStatErrBadHandle;
  }
  return kOfxStatOK;
}

OfxStatus ParamGetValue(OfxParamHandle param, ...) {
  if (Host::Current().Fail()) return kOfxStatFailed;
  if (param == nullptr) return kOfxStatErrBadHandle;
  va_list args;
  va_start(args, param);
  // The status is kept in a variable so that va_end runs in the function that called va_start, as
  // C requires.
  const OfxStatus status = GetValue(ParamOf(param), args);
  va_end(args);
  return status;
}

// The time is accepted and not used: without keys a value is the same at every time.
OfxStatus ParamGetValueAtTime(OfxParamHandle param, OfxTime time, ...) {
  if (Host::Current().Fail()) return kOfxStatFailed;
  if (param == nullptr) return kOfxStatErrBadHandle;
  va_list args;
  // va_start names the last fixed argument, which is `time` here and `param` in ParamGetValue.
  va_start(args, time);
  const OfxStatus status = GetValue(ParamOf(param), args);
  va_end(args);
  return status;
}

// The counterpart of GetValue, taking values where that takes pointers. The whole vector is
// replaced, so it ends with one entry, or three for a colour. The number is stored as given,
// without a look at the parameter's limits or its options.
OfxStatus SetValue(Param* p, va_list args) {
  if (p->type == kOfxParamTypeChoice) {
    p->value = {static_cast<double>(va_arg(args, int))};
  } else if (p->type == kOfxParamTypeDouble) {
    p->value = {va_arg(args, double)};
  } else if (p->type == kOfxParamTypeRGB) {
    // Three reads in sequence, as each one consumes an argument; their order is the order of the
    // channels.
    const double r = va_arg(args, double);
    const double g = va_arg(args, double);
    const double b = va_arg(args, double);
    p->value = {r, g, b};
  } else {
    return kOfxStatErrBadHandle;
  }
  return kOfxStatOK;
}

OfxStatus ParamSetValue(OfxParamHandle param, ...) {
  if (Host::Current().Fail()) return kOfxStatFailed;
  if (param == nullptr) return kOfxStatErrBadHandle;
  va_list args;
  va_start(args, param);
  const OfxStatus status = SetValue(ParamOf(param), args);
  va_end(args);
  return status;
}

OfxStatus ParamSetValueAtTime(OfxParamHandle param, OfxTime time, ...) {
  if (Host::Current().Fail()) return kOfxStatFailed;
  if (param == nullptr) return kOfxStatErrBadHandle;
  va_list args;
  va_start(args, time);
  const OfxStatus status = SetValue(ParamOf(param), args);
  va_end(args);
  return status;
}

// Animation is not simulated: no parameter has keys.
OfxStatus ParamUnsupported(OfxParamHandle, OfxTime, ...) {
  return kOfxStatErrUnsupported;
}
// Apart from ParamUnsupported because this slot of the suite takes two times, the ends of the
// range.
OfxStatus ParamIntegral(OfxParamHandle, OfxTime, OfxTime, ...) {
  return kOfxStatErrUnsupported;
}
// The count of 0 is what the other key functions agree with: no index is valid, and no search
// finds a key.
OfxStatus ParamGetNumKeys(OfxParamHandle param, unsigned int* n) {
  if (Host::Current().Fail()) return kOfxStatFailed;
  if (param == nullptr || n == nullptr) return kOfxStatErrBadHandle;
  *n = 0;
  return kOfxStatOK;
}
OfxStatus ParamGetKeyTime(OfxParamHandle, unsigned int, OfxTime*) {
  return kOfxStatErrBadIndex;
}
OfxStatus ParamGetKeyIndex(OfxParamHandle, OfxTime, int, int*) {
  return kOfxStatFailed;
}
OfxStatus ParamDeleteKey(OfxParamHandle, OfxTime) {
  return kOfxStatErrBadIndex;
}
// Having no keys is already the state asked for, so this succeeds where deleting a single key
// cannot.
OfxStatus ParamDeleteAllKeys(OfxParamHandle) {
  return kOfxStatOK;
}
OfxStatus ParamCopy(OfxParamHandle, OfxParamHandle, OfxTime, const OfxRangeD*) {
  return kOfxStatErrUnsupported;
}
// A host without undo blocks (a minimal one among them) answers that it lacks the feature.
OfxStatus ParamEditBegin(OfxParamSetHandle set, const char* name) {
  if (Host::Current().Fail()) return kOfxStatFailed;
  // Checked ahead of the arguments, so a host without the feature gives the same answer whatever
  // it is passed.
  if (!Host::Current().edit_blocks) return kOfxStatErrMissingHostFeature;
  return set != nullptr && name != nullptr ? kOfxStatOK : kOfxStatErrBadHandle;
}
OfxStatus ParamEditEnd(OfxParamSetHandle set) {
  if (Host::Current().Fail()) return kOfxStatFailed;
  if (!Host::Current().edit_blocks) return kOfxStatErrMissingHostFeature;
  return set != nullptr ? kOfxStatOK : kOfxStatErrBadHandle;
}

}  // namespace

// The entries are matched to the suite's members by position. The compiler catches a swap between
// different signatures, but not one between ParamGetValue and ParamSetValue, which have the same
// one. ParamUnsupported fills the derivative slot.
const OfxParameterSuiteV1 kParameterSuite = {
    ParamDefine,      ParamGetHandle,      ParamSetGetPropertySet, ParamGetPropertySet,
    ParamGetValue,    ParamGetValueAtTime, ParamUnsupported,       ParamIntegral,
    ParamSetValue,    ParamSetValueAtTime, ParamGetNumKeys,        ParamGetKeyTime,
    ParamGetKeyIndex, ParamDeleteKey,      ParamDeleteAllKeys,     ParamCopy,
    ParamEditBegin,   ParamEditEnd,
};

}  // namespace tavix::openfx::host_sim
