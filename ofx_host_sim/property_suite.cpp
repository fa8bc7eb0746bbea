// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
//
// The property suite: the values of every property set, read and written by the plug-in.
#include "ofx_host.h"
#include "suites.h"

#include <type_traits>

#include "ofxProperty.h"

namespace tavix::ofx_sim {
namespace {

Property* Find(OfxPropertySetHandle set, const char* name) {
  if (set == nullptr || name == nullptr) return nullptr;
  auto& values = PropertySet::From(set)->values;
  const auto it = values.find(name);
  return it == values.end() ? nullptr : &it->second;
}

template <auto kMember, typename T>
OfxStatus SetOne(OfxPropertySetHandle set, const char* name, int index, T value) {
  if (Host::Current().Fail()) return kOfxStatFailed;
  if (set == nullptr || name == nullptr || index < 0) return kOfxStatErrBadHandle;
  auto& v = PropertySet::From(set)->values[name].*kMember;
  if (static_cast<std::size_t>(index) >= v.size()) v.resize(static_cast<std::size_t>(index) + 1);
  v[static_cast<std::size_t>(index)] = value;
  return kOfxStatOK;
}

template <auto kMember, typename T>
OfxStatus SetN(OfxPropertySetHandle set, const char* name, int count, const T* values) {
  if (Host::Current().Fail()) return kOfxStatFailed;
  if (set == nullptr || name == nullptr || count < 0 || values == nullptr) {
    return kOfxStatErrBadHandle;
  }
  auto& v = PropertySet::From(set)->values[name].*kMember;
  v.assign(values, values + count);
  return kOfxStatOK;
}

template <auto kMember, typename T>
OfxStatus GetOne(OfxPropertySetHandle set, const char* name, int index, T* value) {
  if (Host::Current().Fail()) return kOfxStatFailed;
  const Property* p = Find(set, name);
  if (p == nullptr || value == nullptr) return kOfxStatErrUnknown;
  const auto& v = p->*kMember;
  if (index < 0 || static_cast<std::size_t>(index) >= v.size()) return kOfxStatErrBadIndex;
  if constexpr (std::is_same_v<T, char*>) {
    *value = const_cast<char*>(v[static_cast<std::size_t>(index)].c_str());
  } else {
    *value = v[static_cast<std::size_t>(index)];
  }
  return kOfxStatOK;
}

template <auto kMember, typename T>
OfxStatus GetN(OfxPropertySetHandle set, const char* name, int count, T* values) {
  for (int i = 0; i < count; ++i) {
    const OfxStatus status = GetOne<kMember>(set, name, i, values + i);
    if (status != kOfxStatOK) return status;
  }
  return kOfxStatOK;
}

OfxStatus PropSetString(OfxPropertySetHandle s, const char* n, int i, const char* v) {
  if (v == nullptr) return kOfxStatErrValue;
  return SetOne<&Property::strings>(s, n, i, std::string(v));
}
OfxStatus PropSetStringN(OfxPropertySetHandle s, const char* n, int count, const char* const* v) {
  if (Host::Current().Fail()) return kOfxStatFailed;
  if (s == nullptr || n == nullptr || v == nullptr || count < 0) return kOfxStatErrBadHandle;
  auto& strings = PropertySet::From(s)->values[n].strings;
  strings.clear();
  for (int i = 0; i < count; ++i) strings.emplace_back(v[i] ? v[i] : "");
  return kOfxStatOK;
}
OfxStatus PropReset(OfxPropertySetHandle s, const char* n) {
  if (Host::Current().Fail()) return kOfxStatFailed;
  return Find(s, n) ? kOfxStatOK : kOfxStatErrUnknown;
}
OfxStatus PropGetDimension(OfxPropertySetHandle s, const char* n, int* count) {
  if (Host::Current().Fail()) return kOfxStatFailed;
  const Property* p = Find(s, n);
  if (p == nullptr || count == nullptr) return kOfxStatErrUnknown;
  *count =
      static_cast<int>(p->strings.size() + p->ints.size() + p->doubles.size() + p->pointers.size());
  return kOfxStatOK;
}

}  // namespace

const OfxPropertySuiteV1 kPropertySuite = {
    SetOne<&Property::pointers, void*>,
    PropSetString,
    SetOne<&Property::doubles, double>,
    SetOne<&Property::ints, int>,
    SetN<&Property::pointers, void*>,
    PropSetStringN,
    SetN<&Property::doubles, double>,
    SetN<&Property::ints, int>,
    GetOne<&Property::pointers, void*>,
    GetOne<&Property::strings, char*>,
    GetOne<&Property::doubles, double>,
    GetOne<&Property::ints, int>,
    GetN<&Property::pointers, void*>,
    GetN<&Property::strings, char*>,
    GetN<&Property::doubles, double>,
    GetN<&Property::ints, int>,
    PropReset,
    PropGetDimension,
};

}  // namespace tavix::ofx_sim
