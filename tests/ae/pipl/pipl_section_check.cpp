// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// Compares a file holding the library's ".pipl" section with the expected resource bytes.
// Usage: pipl_section_check <file>. Exit status 0 when they are identical.
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "tests/ae/pipl/expected_pipl.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <pipl section file>\n", argv[0]);
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "cannot open %s\n", argv[1]);
    return 2;
  }
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)),
                                         std::istreambuf_iterator<char>());
  const auto& expected = tavix::pipl_test::kExpectedPiPL;
  for (std::size_t i = 0; i < bytes.size() && i < expected.size(); ++i) {
    if (bytes[i] != expected[i]) {
      std::fprintf(stderr, "byte %zu is 0x%02X, expected 0x%02X\n", i, bytes[i], expected[i]);
      return 1;
    }
  }
  if (bytes.size() != expected.size()) {
    std::fprintf(stderr, "section holds %zu bytes, expected %zu\n", bytes.size(), expected.size());
    return 1;
  }
  std::printf("%zu bytes match\n", bytes.size());
  return 0;
}
