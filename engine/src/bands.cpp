// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
#include "engine/bands.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace tavix {

RowBand BandOf(std::size_t rows, unsigned index, unsigned count) {
  // In 64 bits: rows of a 32-bit image times a band count fit.
  const std::uint64_t n = rows;
  return {static_cast<std::size_t>(n * index / count),
          static_cast<std::size_t>(n * (index + 1) / count)};
}

unsigned BandCount(std::uint64_t pixels, std::size_t rows, unsigned processors) {
  if (pixels < (std::uint64_t{1} << 20) || rows < 2) return 1;
  // One band to each half megapixel, to the nearest: thinner bands cost more to start and join
  // than they save.
  const std::uint64_t bands = (pixels + (std::uint64_t{1} << 18)) >> 19;
  const std::uint64_t most = std::min<std::uint64_t>(std::max(1u, processors), rows);
  return static_cast<unsigned>(std::min(bands, most));
}

void RunInBands(std::size_t rows, unsigned count, BandWork work) {
  const auto bands =
      static_cast<unsigned>(std::clamp<std::size_t>(count, 1, std::max<std::size_t>(rows, 1)));
  std::vector<std::thread> helpers;
  try {
    helpers.reserve(bands - 1);
  } catch (...) {  // no memory for the list: the threads that do start are still joined below
  }
  for (unsigned i = 1; i < bands; ++i) {
    const RowBand band = BandOf(rows, i, bands);
    try {
      helpers.emplace_back([work, band] { work(band); });
    } catch (...) {  // no thread or no memory for one: this thread does the band
      work(band);
    }
  }
  work(BandOf(rows, 0, bands));
  for (std::thread& helper : helpers) helper.join();
}

}  // namespace tavix
