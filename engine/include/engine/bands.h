// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// Splitting a frame's rows into bands of consecutive rows, one per thread, for every face that
// owns its loop over the image. Every row is toned alike whatever the split.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace tavix {

// Rows [first, last).
struct RowBand {
  std::size_t first, last;

  bool operator==(const RowBand&) const = default;
};

// Band `index` of `count` over `rows`: rows * index / count up to rows * (index + 1) / count, so
// that the bands cover the rows once, in order, and differ in height by at most one row.
RowBand BandOf(std::size_t rows, unsigned index, unsigned count);

// How many bands a frame of `pixels` pixels in `rows` rows is worth on `processors` processors:
// one below a megapixel, where starting threads costs more than they save; otherwise one to each
// half megapixel (to the nearest), at most `processors` (at least 1) and at most one per row.
unsigned BandCount(std::uint64_t pixels, std::size_t rows, unsigned processors);

// What a band's thread runs: a callable of void(RowBand) held by reference, not copied.
class BandWork {
 public:
  template <typename Work,
            typename = std::enable_if_t<!std::is_same_v<std::decay_t<Work>, BandWork>>>
  BandWork(Work&& work)  // NOLINT(google-explicit-constructor): taken as RunInBands is called
      : object_(const_cast<void*>(static_cast<const void*>(&work))),
        call_([](void* object, RowBand band) {
          (*static_cast<std::remove_reference_t<Work>*>(object))(band);
        }) {}
  void operator()(RowBand band) const { call_(object_, band); }

 private:
  void* object_;
  void (*call_)(void*, RowBand);
};

// Runs `work` once for each of `count` bands of `rows` (count held within 1 and rows), each band
// on a std::thread of its own but the first, which the calling thread takes, and returns when all
// are done. A thread that cannot be started has its band run on the calling thread.
void RunInBands(std::size_t rows, unsigned count, BandWork work);

}  // namespace tavix
