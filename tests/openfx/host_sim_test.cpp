// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
//
// The OpenFX host simulation is as strict as a real host: its table of property sets agrees with
// the standard's (property-sets.tsv, when at hand), and its property suite refuses what the
// standard does not allow, with the standard's status.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>

#include "openfx/host_sim/ofx_host.h"
#include "openfx/host_sim/property_sets.h"

namespace tavix::openfx::host_sim {
namespace {

namespace fs = std::filesystem;

TEST(OfxHostSim, PropertyTableIsTheStandards) {
  const fs::path table = TAVIX_OFX_PROPERTY_SETS_TABLE;
  if (!fs::exists(table)) GTEST_SKIP() << "no table of the standard's property sets at " << table;
  // (set, property) -> types, dimension, writer, host, values; the first row of a pair wins.
  std::map<std::pair<std::string, std::string>, std::vector<std::string>> published;
  std::ifstream in(table);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#' || line.rfind("set\t", 0) == 0) continue;
    std::istringstream fields(line);
    std::vector<std::string> f;
    std::string field;
    while (std::getline(fields, field, '\t')) f.push_back(field);
    f.resize(7);
    published.try_emplace({f[0], f[1]}, std::vector<std::string>(f.begin() + 2, f.end()));
  }
  ASSERT_GT(published.size(), 400u) << "not the table of the standard's property sets";
  std::map<std::string, int> per_set_ours, per_set_theirs;
  for (const auto& [key, row] : published) ++per_set_theirs[key.first];
  int checked = 0;
  for (const PropertyRule& rule : PropertyRules()) {
    const std::string set(rule.set), name(rule.name);
    SCOPED_TRACE(set + " " + name);
    ++per_set_ours[set];
    const auto it = published.find({set, name});
    if (it == published.end()) {
      ADD_FAILURE() << "not in the standard";
      continue;
    }
    const std::vector<std::string>& f = it->second;
    const char* writer = rule.writer == Writer::Host     ? "host"
                         : rule.writer == Writer::PlugIn ? "plug-in"
                                                         : "both";
    EXPECT_EQ(rule.types, f[0]);
    EXPECT_EQ(std::to_string(rule.dimension), f[1]);
    EXPECT_EQ(writer, f[2]);
    EXPECT_EQ(rule.optional ? "optional" : "required", f[3]);
    EXPECT_EQ(rule.values, f[4]);
    ++checked;
  }
  // Every set the simulation serves, whole.
  for (const auto& [set, count] : per_set_ours) EXPECT_EQ(count, per_set_theirs[set]) << set;
  std::printf("%d properties of %zu sets checked against the standard\n", checked,
              per_set_ours.size());
}

struct RefusalCase {
  const char* what;
  std::string_view set;
  const char* property;
  char type;  // 's'tring, 'i'nt, 'd'ouble
  int index;
  const char* text;
  int number;
  OfxStatus expected;
};

// clang-format off
const RefusalCase kRefusalCases[] = {
    {"a property the object lacks",   sets::kEffectDescriptor, "OfxImageEffectPropSupportsMultipleClipDepths", 'i', 0, nullptr, 0, kOfxStatErrUnknown},
    {"a clip property on an effect",  sets::kEffectDescriptor, kOfxImageEffectPropSupportedComponents,        's', 0, kOfxImageComponentRGBA, 0, kOfxStatErrUnknown},
    {"a string for an int",           sets::kEffectDescriptor, kOfxImageEffectPropSupportsTiles,              's', 0, "1", 0, kOfxStatErrValue},
    {"a double for a string",         sets::kEffectDescriptor, kOfxPropLabel,                                 'd', 0, nullptr, 0, kOfxStatErrValue},
    {"a bool that is 2",              sets::kEffectDescriptor, kOfxImageEffectPropSupportsTiles,              'i', 0, nullptr, 2, kOfxStatErrValue},
    {"an index past the dimension",   sets::kEffectDescriptor, kOfxPropLabel,                                 's', 1, "Tavix", 0, kOfxStatErrBadIndex},
    {"a value outside the list",      sets::kEffectDescriptor, kOfxImageEffectPropSupportedPixelDepths,       's', 0, "OfxBitDepthDouble", 0, kOfxStatErrValue},
    {"a context outside the list",    sets::kEffectDescriptor, kOfxImageEffectPropSupportedContexts,          's', 0, "OfxImageEffectContextFiltre", 0, kOfxStatErrValue},
    {"a write the host alone makes",  sets::kEffectInstance,   kOfxImageEffectPropContext,                    's', 0, kOfxImageEffectContextFilter, 0, kOfxStatErrValue},
    {"a write to an image",           sets::kImage,            kOfxImagePropRowBytes,                         'i', 0, nullptr, 4, kOfxStatErrValue},
    {"a write to the host",           sets::kHost,             kOfxPropLabel,                                 's', 0, "host", 0, kOfxStatErrValue},
};
// clang-format on

TEST(OfxHostSim, RefusesWhatTheStandardDoesNotAllow) {
  Host host(TAVIX_OFX_BINARY);
  const OfxHost& h = host.ofx_host();
  const auto* p =
      static_cast<const OfxPropertySuiteV1*>(h.fetchSuite(h.host, kOfxPropertySuite, 1));
  ASSERT_NE(p, nullptr);
  for (const RefusalCase& c : kRefusalCases) {
    SCOPED_TRACE(c.what);
    PropertySet set(c.set);
    const std::size_t before = host.refusals().size();
    OfxStatus status = kOfxStatOK;
    switch (c.type) {
      case 's':
        status = p->propSetString(set.handle(), c.property, c.index, c.text);
        break;
      case 'i':
        status = p->propSetInt(set.handle(), c.property, c.index, c.number);
        break;
      default:
        status = p->propSetDouble(set.handle(), c.property, c.index, 1.0);
        break;
    }
    EXPECT_EQ(status, c.expected);
    EXPECT_FALSE(set.Has(c.property));
    EXPECT_EQ(host.refusals().size(), before + 1);
  }
  // Reads: a property the object lacks, and the wrong type.
  PropertySet image(sets::kImage);
  int n = 0;
  char* text = nullptr;
  EXPECT_EQ(p->propGetInt(image.handle(), kOfxPropLabel, 0, &n), kOfxStatErrUnknown);
  image.SetInt(kOfxImagePropRowBytes, {16});
  EXPECT_EQ(p->propGetString(image.handle(), kOfxImagePropRowBytes, 0, &text), kOfxStatErrValue);
  EXPECT_EQ(p->propGetInt(image.handle(), kOfxImagePropRowBytes, 1, &n), kOfxStatErrBadIndex);
  EXPECT_EQ(p->propGetInt(image.handle(), kOfxImagePropRowBytes, 0, &n), kOfxStatOK);
  EXPECT_EQ(n, 16);
  // What the standard allows is taken.
  PropertySet effect(sets::kEffectDescriptor);
  const char* const depths[] = {kOfxBitDepthByte, kOfxBitDepthFloat};
  EXPECT_EQ(p->propSetStringN(effect.handle(), kOfxImageEffectPropSupportedPixelDepths, 2, depths),
            kOfxStatOK);
  EXPECT_EQ(p->propSetInt(effect.handle(), kOfxImageEffectPropSupportsTiles, 0, 1), kOfxStatOK);
  EXPECT_EQ(host.refusals().size(), std::size(kRefusalCases) + 3);
  // The simulation itself writes only what the object has.
  EXPECT_THROW(image.SetString(kOfxPropLabel, {"x"}), std::logic_error);
}

// A minimal host has none of the properties a host may leave out: unknown, and not a fault.
TEST(OfxHostSim, MinimalHostLeavesOptionalPropertiesOut) {
  Host host(TAVIX_OFX_BINARY, true);
  const OfxHost& h = host.ofx_host();
  EXPECT_EQ(h.fetchSuite(h.host, kOfxMultiThreadSuite, 1), nullptr);
  const auto* p =
      static_cast<const OfxPropertySuiteV1*>(h.fetchSuite(h.host, kOfxPropertySuite, 1));
  ASSERT_NE(p, nullptr);
  PropertySet effect(sets::kEffectDescriptor);
  EXPECT_EQ(p->propSetString(effect.handle(), kOfxPropVersionLabel, 0, "1.0.0"),
            kOfxStatErrUnknown);
  EXPECT_EQ(p->propSetString(effect.handle(), kOfxPropLabel, 0, "Tavix"), kOfxStatOK);
  EXPECT_TRUE(host.refusals().empty());
  const auto* params =
      static_cast<const OfxParameterSuiteV1*>(h.fetchSuite(h.host, kOfxParameterSuite, 1));
  ParamSet set;
  EXPECT_EQ(params->paramEditBegin(reinterpret_cast<OfxParamSetHandle>(&set), "edit"),
            kOfxStatErrMissingHostFeature);
}

}  // namespace
}  // namespace tavix::openfx::host_sim
