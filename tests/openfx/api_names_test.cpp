// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
//
// Every string constant that the project's OpenFX declarations define, against the table of the
// published standard's string constants (names.tsv: constant, value, header), when that table is
// at hand. A constant the standard does not have, or with another value, fails by name.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Defined {
  std::string value;
  std::string header;
};

// `#define kOfx... "value"` in every header of the folder.
std::map<std::string, Defined> DefinedStrings(const fs::path& folder) {
  std::map<std::string, Defined> out;
  const std::regex define(R"(^\s*#\s*define\s+(kOfx\w+)\s+"([^"]*)\"\s*$)");
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() != ".h") continue;
    std::ifstream in(entry.path());
    std::string line;
    while (std::getline(in, line)) {
      std::smatch m;
      if (std::regex_match(line, m, define)) {
        out[m[1]] = {m[2], entry.path().filename().string()};
      }
    }
  }
  return out;
}

// constant -> the (value, header) pairs the standard gives it.
std::map<std::string, std::set<std::pair<std::string, std::string>>> Published(
    const fs::path& table) {
  std::map<std::string, std::set<std::pair<std::string, std::string>>> out;
  std::ifstream in(table);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#' || line.rfind("constant\t", 0) == 0) continue;
    std::istringstream fields(line);
    std::string constant, value, header;
    std::getline(fields, constant, '\t');
    std::getline(fields, value, '\t');
    std::getline(fields, header, '\t');
    out[constant].insert({value, header});
  }
  return out;
}

TEST(OpenFxNames, EveryDeclaredStringIsThePublishedOne) {
  const fs::path table = TAVIX_OFX_NAMES_TABLE;
  if (!fs::exists(table)) GTEST_SKIP() << "no table of the standard's names at " << table;
  const auto published = Published(table);
  ASSERT_GT(published.size(), 400u) << "not the table of the standard's names";
  const auto defined = DefinedStrings(TAVIX_OFX_API_DIR);
  ASSERT_GT(defined.size(), 50u) << "no declarations found";
  int checked = 0;
  for (const auto& [constant, d] : defined) {
    const auto it = published.find(constant);
    if (it == published.end()) {
      ADD_FAILURE() << constant << " is not a constant of the standard";
      continue;
    }
    bool value_right = false;
    bool header_right = false;
    for (const auto& [value, header] : it->second) {
      if (value == d.value) value_right = true;
      if (value == d.value && header == d.header) header_right = true;
    }
    EXPECT_TRUE(value_right) << constant << " is \"" << d.value << "\", the standard's is \""
                             << it->second.begin()->first << "\"";
    EXPECT_TRUE(!value_right || header_right)
        << constant << " is declared in " << d.header << ", the standard's is in "
        << it->second.begin()->second;
    ++checked;
  }
  std::printf("%d string constants checked against the standard's %zu\n", checked,
              published.size());
}

}  // namespace
