// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
//
// The property sets of the OpenFX objects that the simulated host serves: for each set, the
// properties it holds, their types in the standard's words ("string", "enum", "int", "bool",
// "double", "pointer"; several separated by commas), dimension (0 for any count), who may write
// them, whether a host may leave them out, and the values an enumerated property takes
// (separated by '|'). The host refuses whatever this table does not allow.
#pragma once

#include <span>
#include <string_view>

namespace tavix::openfx::host_sim {

enum class Writer { Host, PlugIn, Both };

struct PropertyRule {
  std::string_view set;  // the standard's name of the property set, "EffectDescriptor", ...
  std::string_view name;
  std::string_view types;
  int dimension;
  Writer writer;
  bool optional;  // a host may leave it out
  std::string_view values;
};

// The names of the sets, as PropertySet::kind holds them.
namespace sets {
inline constexpr std::string_view kHost = "ImageEffectHost";
inline constexpr std::string_view kEffectDescriptor = "EffectDescriptor";
inline constexpr std::string_view kEffectInstance = "EffectInstance";
inline constexpr std::string_view kClipDescriptor = "ClipDescriptor";
inline constexpr std::string_view kClipInstance = "ClipInstance";
inline constexpr std::string_view kImage = "Image";
inline constexpr std::string_view kParameterSet = "ParameterSet";
inline constexpr std::string_view kParamDouble = "ParamDouble1D";
inline constexpr std::string_view kParamChoice = "ParamsChoice";
inline constexpr std::string_view kParamOther = "ParamsByte";  // colour and push button
}  // namespace sets

std::span<const PropertyRule> PropertyRules();
const PropertyRule* FindRule(std::string_view set, std::string_view name);

// Whether the property takes values of the suite's type: "string", "int", "double", "pointer".
bool TakesType(const PropertyRule& rule, std::string_view suite_type);
// Whether `value` is one the property lists; any value when it lists none.
bool IsListedValue(const PropertyRule& rule, std::string_view value);

}  // namespace tavix::openfx::host_sim
