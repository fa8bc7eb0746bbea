// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
//
// The plug-in's one error idiom: inside, a host call that fails throws its status
// (HostFailure); the main entry turns it back into the status the host gets, once. Property
// writes go through Properties, which leaves out a property that is not required
// (contract/required_properties.h) when the host refuses it.
#pragma once

#include <span>

#include "ofxCore.h"
#include "ofxProperty.h"
#include "openfx/contract/required_properties.h"

namespace tavix::openfx {

struct HostFailure {
  OfxStatus status;
};

inline void Check(OfxStatus status) {
  if (status != kOfxStatOK) throw HostFailure{status};
}

// One property set of the host's, through its property suite.
class Properties {
 public:
  Properties(const OfxPropertySuiteV1& suite, OfxPropertySetHandle handle)
      : suite_(suite), handle_(handle) {}

  void SetString(const char* name, const char* value, int index = 0) const {
    Settle(name, suite_.propSetString(handle_, name, index, value));
  }
  void SetInt(const char* name, int value) const {
    Settle(name, suite_.propSetInt(handle_, name, 0, value));
  }
  void SetDouble(const char* name, double value) const {
    Settle(name, suite_.propSetDouble(handle_, name, 0, value));
  }
  void SetStrings(const char* name, std::span<const char* const> values) const {
    Settle(name,
           suite_.propSetStringN(handle_, name, static_cast<int>(values.size()), values.data()));
  }
  void SetInts(const char* name, std::span<const int> values) const {
    Settle(name, suite_.propSetIntN(handle_, name, static_cast<int>(values.size()), values.data()));
  }
  void SetDoubles(const char* name, std::span<const double> values) const {
    Settle(name,
           suite_.propSetDoubleN(handle_, name, static_cast<int>(values.size()), values.data()));
  }

  // Reads; a value the plug-in asks for is one it needs.
  const char* String(const char* name) const {
    char* value = nullptr;
    Check(suite_.propGetString(handle_, name, 0, &value));
    if (value == nullptr) throw HostFailure{kOfxStatFailed};
    return value;
  }
  int Int(const char* name) const {
    int value = 0;
    Check(suite_.propGetInt(handle_, name, 0, &value));
    return value;
  }
  double Double(const char* name) const {
    double value = 0.0;
    Check(suite_.propGetDouble(handle_, name, 0, &value));
    return value;
  }
  void Ints(const char* name, std::span<int> values) const {
    Check(suite_.propGetIntN(handle_, name, static_cast<int>(values.size()), values.data()));
  }
  void* Pointer(const char* name) const {
    void* value = nullptr;
    Check(suite_.propGetPointer(handle_, name, 0, &value));
    return value;
  }

 private:
  static void Settle(const char* name, OfxStatus status) {
    if (status != kOfxStatOK && IsRequiredProperty(name)) throw HostFailure{status};
  }

  const OfxPropertySuiteV1& suite_;
  OfxPropertySetHandle handle_;
};

}  // namespace tavix::openfx
