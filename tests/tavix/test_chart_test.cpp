// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
//
// The test chart, which the demo and users tone, is the same image bit for bit from one version
// to the next: its pixels are compared with a checksum taken from an earlier build.
#include "tavix/test_chart.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace tavix::cli {
namespace {

// FNV-1a over the bytes of every row.
std::uint64_t Checksum(const Image& image) {
  std::uint64_t hash = 0xcbf29ce484222325u;
  const std::size_t row = static_cast<std::size_t>(image.width()) * image.pixel_size();
  for (int y = 0; y < image.height(); ++y) {
    const auto* bytes = static_cast<const unsigned char*>(image.Address(0, y));
    for (std::size_t i = 0; i < row; ++i) hash = (hash ^ bytes[i]) * 0x100000001b3u;
  }
  return hash;
}

TEST(TestChart, IsTheSameImageAsBefore) {
  struct Case {
    int width, height;
    std::uint64_t checksum;
  };
  // Sizes that put the hue sweep's last column on a sector edge and between edges.
  const Case cases[] = {
      {640, 360, 0x6332583492b8925bu}, {97, 41, 0x22236f83e1550bbau}, {2, 8, 0xa6b5ae14e263a42cu}};
  for (const Case& c : cases) {
    EXPECT_EQ(Checksum(MakeTestChart(c.width, c.height)), c.checksum)
        << c.width << " x " << c.height;
  }
}

}  // namespace
}  // namespace tavix::cli
