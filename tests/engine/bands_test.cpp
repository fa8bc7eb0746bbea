// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// Bands of rows: they cover a frame's rows once, in order, differing in height by a row at most;
// a frame gets as many as its size is worth; each band runs once, the first on the calling
// thread.
#include "engine/bands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace tavix {
namespace {

TEST(Bands, CoverTheRowsOnceInOrder) {
  for (const std::size_t rows : {0u, 1u, 7u, 23u, 1080u, 2160u}) {
    for (const unsigned count : {1u, 2u, 3u, 5u, 16u, static_cast<unsigned>(rows) + 4}) {
      SCOPED_TRACE(std::to_string(rows) + " rows, " + std::to_string(count) + " bands");
      std::size_t next = 0, lowest = rows, highest = 0;
      for (unsigned i = 0; i < count; ++i) {
        const RowBand band = BandOf(rows, i, count);
        EXPECT_EQ(band.first, next);
        EXPECT_LE(band.first, band.last);
        lowest = std::min(lowest, band.last - band.first);
        highest = std::max(highest, band.last - band.first);
        next = band.last;
      }
      EXPECT_EQ(next, rows);
      EXPECT_LE(highest - std::min(lowest, highest), 1u);
    }
  }
}

TEST(Bands, AFrameGetsTheBandsItsSizeIsWorth) {
  const struct {
    std::uint64_t width, height;
    unsigned processors, bands;
  } cases[] = {
      {1024, 1023, 16, 1},   // just below a megapixel
      {1024, 1024, 16, 2},   // a megapixel: two half megapixels
      {1920, 1080, 16, 4},   // 3.96 half megapixels
      {3840, 2160, 64, 16},  // 15.8
      {3840, 2160, 3, 3},    // at most one to each processor
      {3840, 2160, 0, 1},    // no processor count: one
      {1u << 20, 1, 16, 1},  // one row
      {1u << 20, 2, 16, 2},  // four half megapixels, at most one band to each row
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BandCount(c.width * c.height, c.height, c.processors), c.bands)
        << c.width << " x " << c.height << " on " << c.processors;
  }
}

TEST(Bands, EachBandRunsOnceTheFirstOnTheCallingThread) {
  for (const unsigned count : {0u, 1u, 3u, 8u, 40u}) {
    SCOPED_TRACE(count);
    constexpr std::size_t kRows = 29;
    std::vector<std::atomic<int>> visits(kRows);
    std::mutex mu;
    std::vector<std::thread::id> threads;
    std::thread::id first_band;
    RunInBands(kRows, count, [&](RowBand band) {
      for (std::size_t row = band.first; row < band.last; ++row) ++visits[row];
      const std::lock_guard lock(mu);
      threads.push_back(std::this_thread::get_id());
      if (band.first == 0) first_band = std::this_thread::get_id();
    });
    for (std::size_t row = 0; row < kRows; ++row) EXPECT_EQ(visits[row], 1) << "row " << row;
    const unsigned bands = std::clamp<unsigned>(count, 1, kRows);
    EXPECT_EQ(threads.size(), bands);
    EXPECT_EQ(first_band, std::this_thread::get_id());
    std::sort(threads.begin(), threads.end());
    EXPECT_EQ(std::unique(threads.begin(), threads.end()) - threads.begin(),
              static_cast<std::ptrdiff_t>(bands));
  }
}

}  // namespace
}  // namespace tavix
