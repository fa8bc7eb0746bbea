// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
//
// The property suite: the values of every property set, read and written by the plug-in. As a
// real host does, it knows which properties each object has (property_sets.h) and refuses the
// rest: a property the object does not have (kOfxStatErrUnknown), a value of the wrong type or an
// enumerated value outside the property's list (kOfxStatErrValue), an index past the dimension
// (kOfxStatErrBadIndex), and a write to a property only the host writes (kOfxStatErrValue). Each
// refusal of that kind is recorded for the test that caused it. A minimal host holds none of the
// properties a host may leave out, and answers them as unknown without recording anything.
#include <string>
#include <string_view>
#include <type_traits>

#include "ofxProperty.h"
#include "openfx/host_sim/ofx_host.h"
#include "openfx/host_sim/property_sets.h"
#include "openfx/host_sim/suites.h"

namespace tavix::openfx::host_sim {
namespace {

constexpr std::string_view kString = "string";
constexpr std::string_view kInt = "int";
constexpr std::string_view kDouble = "double";
constexpr std::string_view kPointer = "pointer";

template <typename T>
constexpr std::string_view TypeOf() {
  if constexpr (std::is_same_v<T, int>) return kInt;
  if constexpr (std::is_same_v<T, double>) return kDouble;
  if constexpr (std::is_same_v<T, void*>) return kPointer;
  return kString;
}

OfxStatus Refuse(OfxStatus status, const char* call, const PropertySet& set, const char* name,
                 const char* why) {
  Host::Current().Refuse(std::string(call) + " " + name + " on " + std::string(set.kind) + ": " +
                         why);
  return status;
}

// The rule for `name` on `set`, or the refusal's status in `status`. Sets without a kind (the
// arguments of actions) take anything.
const PropertyRule* RuleFor(const PropertySet& set, const char* call, const char* name,
                            std::string_view type, OfxStatus& status) {
  status = kOfxStatOK;
  if (set.kind.empty()) return nullptr;
  const PropertyRule* rule = FindRule(set.kind, name);
  if (rule == nullptr) {
    status = Refuse(kOfxStatErrUnknown, call, set, name, "no such property");
  } else if (rule->optional && Host::Current().minimal()) {
    status = kOfxStatErrUnknown;  // this host has left it out
  } else if (!TakesType(*rule, type)) {
    status = Refuse(kOfxStatErrValue, call, set, name, "wrong type");
  }
  return rule;
}

// Whether the plug-in may write `count` values from `index` on; the refusal's status otherwise.
template <typename T>
OfxStatus MayWrite(const PropertySet& set, const char* call, const char* name, int index, int count,
                   const T* values) {
  OfxStatus status;
  const PropertyRule* rule = RuleFor(set, call, name, TypeOf<T>(), status);
  if (rule == nullptr || status != kOfxStatOK) return status;
  if (rule->writer == Writer::Host) {
    return Refuse(kOfxStatErrValue, call, set, name, "only the host writes it");
  }
  if (rule->dimension > 0 && index + count > rule->dimension) {
    return Refuse(kOfxStatErrBadIndex, call, set, name, "index past the dimension");
  }
  for (int i = 0; i < count; ++i) {
    if constexpr (std::is_same_v<T, int>) {
      if (rule->types == "bool" && values[i] != 0 && values[i] != 1) {
        return Refuse(kOfxStatErrValue, call, set, name, "not a boolean");
      }
    } else if constexpr (std::is_same_v<T, const char*>) {
      if (values[i] == nullptr) return Refuse(kOfxStatErrValue, call, set, name, "null string");
      if (!IsListedValue(*rule, values[i])) {
        return Refuse(kOfxStatErrValue, call, set, name, "value outside the list");
      }
    }
  }
  return kOfxStatOK;
}

template <typename T>
auto& Storage(Property& p) {
  if constexpr (std::is_same_v<T, int>) return p.ints;
  if constexpr (std::is_same_v<T, double>) return p.doubles;
  if constexpr (std::is_same_v<T, void*>) return p.pointers;
  if constexpr (std::is_same_v<T, const char*>) return p.strings;
}

template <typename T>
OfxStatus SetOne(OfxPropertySetHandle handle, const char* name, int index, T value) {
  if (Host::Current().Fail(name)) return kOfxStatFailed;
  if (handle == nullptr || name == nullptr) return kOfxStatErrBadHandle;
  PropertySet& set = *PropertySet::From(handle);
  if (index < 0) return Refuse(kOfxStatErrBadIndex, "propSet", set, name, "negative index");
  const OfxStatus status = MayWrite<T>(set, "propSet", name, index, 1, &value);
  if (status != kOfxStatOK) return status;
  auto& v = Storage<T>(set.values[name]);
  if (static_cast<std::size_t>(index) >= v.size()) v.resize(static_cast<std::size_t>(index) + 1);
  v[static_cast<std::size_t>(index)] = value;
  return kOfxStatOK;
}

template <typename T>
OfxStatus SetN(OfxPropertySetHandle handle, const char* name, int count, const T* values) {
  if (Host::Current().Fail(name)) return kOfxStatFailed;
  if (handle == nullptr || name == nullptr || count < 0 || values == nullptr) {
    return kOfxStatErrBadHandle;
  }
  PropertySet& set = *PropertySet::From(handle);
  const OfxStatus status = MayWrite<T>(set, "propSetN", name, 0, count, values);
  if (status != kOfxStatOK) return status;
  Storage<T>(set.values[name]).assign(values, values + count);
  return kOfxStatOK;
}

template <typename T>
OfxStatus GetOne(OfxPropertySetHandle handle, const char* name, int index, T* value) {
  if (Host::Current().Fail()) return kOfxStatFailed;
  if (handle == nullptr || name == nullptr || value == nullptr) return kOfxStatErrBadHandle;
  PropertySet& set = *PropertySet::From(handle);
  using Stored = std::conditional_t<std::is_same_v<T, char*>, const char*, T>;
  OfxStatus status;
  const PropertyRule* rule = RuleFor(set, "propGet", name, TypeOf<Stored>(), status);
  if (status != kOfxStatOK) return status;
  if (rule != nullptr && rule->dimension > 0 && index >= rule->dimension) {
    return Refuse(kOfxStatErrBadIndex, "propGet", set, name, "index past the dimension");
  }
  const auto it = set.values.find(name);
  if (it == set.values.end()) return kOfxStatErrUnknown;
  const auto& v = Storage<Stored>(it->second);
  if (index < 0 || static_cast<std::size_t>(index) >= v.size()) return kOfxStatErrBadIndex;
  if constexpr (std::is_same_v<T, char*>) {
    *value = const_cast<char*>(v[static_cast<std::size_t>(index)].c_str());
  } else {
    *value = v[static_cast<std::size_t>(index)];
  }
  return kOfxStatOK;
}

template <typename T>
OfxStatus GetN(OfxPropertySetHandle set, const char* name, int count, T* values) {
  for (int i = 0; i < count; ++i) {
    const OfxStatus status = GetOne<T>(set, name, i, values + i);
    if (status != kOfxStatOK) return status;
  }
  return kOfxStatOK;
}

OfxStatus PropReset(OfxPropertySetHandle handle, const char* name) {
  if (Host::Current().Fail()) return kOfxStatFailed;
  if (handle == nullptr || name == nullptr) return kOfxStatErrBadHandle;
  const PropertySet& set = *PropertySet::From(handle);
  if (!set.kind.empty() && FindRule(set.kind, name) == nullptr) {
    return Refuse(kOfxStatErrUnknown, "propReset", set, name, "no such property");
  }
  return set.Has(name) ? kOfxStatOK : kOfxStatErrUnknown;
}

OfxStatus PropGetDimension(OfxPropertySetHandle handle, const char* name, int* count) {
  if (Host::Current().Fail()) return kOfxStatFailed;
  if (handle == nullptr || name == nullptr || count == nullptr) return kOfxStatErrBadHandle;
  const PropertySet& set = *PropertySet::From(handle);
  if (!set.kind.empty() && FindRule(set.kind, name) == nullptr) {
    return Refuse(kOfxStatErrUnknown, "propGetDimension", set, name, "no such property");
  }
  const auto it = set.values.find(name);
  if (it == set.values.end()) return kOfxStatErrUnknown;
  const Property& p = it->second;
  *count =
      static_cast<int>(p.strings.size() + p.ints.size() + p.doubles.size() + p.pointers.size());
  return kOfxStatOK;
}

}  // namespace

const OfxPropertySuiteV1 kPropertySuite = {
    SetOne<void*>,     SetOne<const char*>, SetOne<double>,   SetOne<int>,   SetN<void*>,
    SetN<const char*>, SetN<double>,        SetN<int>,        GetOne<void*>, GetOne<char*>,
    GetOne<double>,    GetOne<int>,         GetN<void*>,      GetN<char*>,   GetN<double>,
    GetN<int>,         PropReset,           PropGetDimension,
};

}  // namespace tavix::openfx::host_sim
