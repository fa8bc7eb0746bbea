// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// Finding where each ramp interval's 8-bit colour steps, and filling the byte bins from the steps.
#include "byte_bins.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace tavix {
namespace {

std::uint64_t BitsOf(double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}
double FromBits(std::uint64_t bits) {
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// The byte that MapColor and PixelFunc8 give one channel (lane 1 to 3) at Blend 0 for a scaled
// luminance u = y * 1024 in interval k: the lerp, then the 8-bit writing rule.
int ByteAt(const RampInterval& interval, int k, int lane, double u) {
  return ToByte(interval.start[lane] + interval.step[lane] * (u - k));
}

// Where in interval k, whose u runs from `first` to `last`, a channel's byte steps from `from`
// to `to`: the smallest u whose byte is `to`. Non-negative doubles order as their bit patterns,
// and the byte is monotone in u, so this bisects over the patterns. The real solution of
// start + step * (u - k) = (the higher byte - 0.5) / 255 lies within a few rounding errors of
// the exact one, so brackets around it, widening eightfold, come first; the whole interval is
// the last resort.
double StepPoint(const RampInterval& interval, int k, int lane, double first, double last, int from,
                 int to) {
  const auto byte_at = [&](std::uint64_t bits) {
    return ByteAt(interval, k, lane, FromBits(bits));
  };
  std::uint64_t lo = BitsOf(first), hi = BitsOf(last);  // the byte is `from` at lo, `to` at hi
  const double level = ((from > to ? from : to) - 0.5) / 255.0;
  const double guess = k + (level - interval.start[lane]) / interval.step[lane];
  if (guess > first && guess < last) {
    const std::uint64_t at = BitsOf(guess);
    for (std::uint64_t reach = 4; reach < (hi - lo) / 2; reach *= 8) {
      const std::uint64_t below = at - lo > reach ? at - reach : lo;
      const std::uint64_t above = hi - at > reach ? at + reach : hi;
      if (byte_at(below) == from && byte_at(above) == to) {
        lo = below;
        hi = above;
        break;
      }
    }
  }
  while (hi - lo > 1) {
    const std::uint64_t mid = lo + (hi - lo) / 2;
    (byte_at(mid) == to ? hi : lo) = mid;
  }
  return FromBits(hi);
}

// The bytes (0, red, green, blue) that interval `s` gives at u, for an interval whose channels
// step at most once. Each byte adds its step on its own, with no carry into the next.
std::uint32_t BytesAt(const ByteSteps& s, double u) {
  std::uint32_t bytes = 0;
  for (int lane = 1; lane < 4; ++lane) {
    std::uint32_t byte = (s.base >> (8 * lane)) & 0xFF;
    if (u >= s.threshold[lane - 1]) byte += (s.step >> (8 * lane)) & 0xFF;
    bytes |= (byte & 0xFF) << (8 * lane);
  }
  return bytes;
}

bool SeveralSteps(const ByteSteps& s) {
  return (s.base & 0xFF) != 0;
}

}  // namespace

// Within interval k, u runs from k to just below k + 1, and is exactly 1024 in the last one. Each
// step of the lerp, the clamp and the writing rule is monotone (IEEE rounding is), so each byte
// is monotone in u: its values at both ends tell how often it steps.
ByteSteps StepsOf(const RampInterval& interval, int k) {
  constexpr double kNever = std::numeric_limits<double>::infinity();
  const double first = k;
  const double last = k < kIntervals ? std::nextafter(k + 1.0, 0.0) : first;
  ByteSteps s{0, 0, {kNever, kNever, kNever}};
  for (int lane = 1; lane < 4; ++lane) {
    const int from = ByteAt(interval, k, lane, first);
    const int to = ByteAt(interval, k, lane, last);
    s.base |= static_cast<std::uint32_t>(from) << (8 * lane);
    if (to == from) continue;
    if (to - from > 1 || from - to > 1) {
      s.base |= 1;  // several
      continue;
    }
    s.step |= static_cast<std::uint32_t>((to - from) & 0xFF) << (8 * lane);
    s.threshold[lane - 1] = StepPoint(interval, k, lane, first, last, from, to);
  }
  return s;
}

// The byte bins from the byte steps: each bin takes the colour at its start, and every bin whose
// widened range holds a change of colour is marked dirty. The colour changes only at the steps'
// thresholds, inside intervals that step each channel at most once, at the integer u where one
// interval ends and the next begins, and anywhere in an interval that steps a channel more than
// once.
void FillByteBins(ToneTable& table) {
  constexpr double kPerInterval = kByteBinsPerInterval;
  std::uint32_t* const bins = table.byte_bins;
  // Within an interval the colour at a bin's start changes only at the first bin that starts at
  // or after a threshold (scaling by the power of two kPerInterval is exact): at most four runs.
  for (int k = 0; k <= kIntervals; ++k) {
    const ByteSteps& s = table.byte_steps[k];
    const int first = k * kByteBinsPerInterval;
    const int end = k < kIntervals ? first + kByteBinsPerInterval : kByteBins;
    if (SeveralSteps(s)) {
      std::fill(bins + first, bins + end, 1u);
      continue;
    }
    int cuts[5] = {first, end, end, end, end};
    int count = 1;
    for (const double threshold : s.threshold) {
      const double at = std::ceil(threshold * kPerInterval);
      if (!(at > first && at < end)) continue;
      int i = count++;  // kept in order as they come
      for (; cuts[i - 1] > at; --i) cuts[i] = cuts[i - 1];
      cuts[i] = static_cast<int>(at);
    }
    for (int i = 0; i < count; ++i) {
      std::fill(bins + cuts[i], bins + cuts[i + 1], BytesAt(s, cuts[i] / kPerInterval));
    }
  }
  // Bin j holds the u from j / kPerInterval - kByteBinSlack up to (j + 1) / kPerInterval +
  // kByteBinSlack; those in which u runs from `from` (excluded) up to `to` are dirty.
  bool several = false;
  const auto mark = [&](double from, double to) {
    const double first = std::floor((from - kByteBinSlack) * kPerInterval);
    const double last = std::ceil((to + kByteBinSlack) * kPerInterval) - 1;
    for (int j = first < 0 ? 0 : static_cast<int>(first);
         j <= (last > kByteBins - 1 ? kByteBins - 1 : static_cast<int>(last)); ++j) {
      bins[j] |= 1;
    }
  };
  for (int k = 0; k <= kIntervals; ++k) {
    const ByteSteps& s = table.byte_steps[k];
    if (SeveralSteps(s)) {
      mark(k, k + 1);
      several = true;
      continue;
    }
    for (const double threshold : s.threshold) {
      if (threshold != std::numeric_limits<double>::infinity()) mark(threshold, threshold);
    }
    if (k == 0) continue;
    const ByteSteps& before = table.byte_steps[k - 1];
    if (!SeveralSteps(before) && BytesAt(before, std::nextafter(k, 0.0)) != BytesAt(s, k)) {
      mark(k, k);
    }
  }
  if (!several) return;
  // Where an interval steps a channel more than once, its bins are judged one by one: the colour
  // from the lerp at both ends of each interval's share of the widened bin. Each byte is monotone
  // within an interval, so equal ends mean the same colour throughout.
  const auto bytes_at = [&](double u) {
    const int k = static_cast<int>(u);
    std::uint32_t bytes = 0;
    for (int lane = 1; lane < 4; ++lane) {
      bytes |= static_cast<std::uint32_t>(ByteAt(table.ramp_intervals[k], k, lane, u))
               << (8 * lane);
    }
    return bytes;
  };
  for (int k = 0; k < kIntervals; ++k) {
    if (!SeveralSteps(table.byte_steps[k])) continue;
    for (int j = k * kByteBinsPerInterval - 1; j <= (k + 1) * kByteBinsPerInterval; ++j) {
      if (j < 0 || j >= kByteBins) continue;
      const double lo = std::fmax(0.0, j / kPerInterval - kByteBinSlack);
      const double hi = std::fmin(kIntervals, (j + 1) / kPerInterval + kByteBinSlack);
      const std::uint32_t bytes = bytes_at(lo);
      bool same = bytes_at(hi) == bytes;
      for (double m = std::floor(lo) + 1; same && m <= hi; ++m) {
        same = bytes_at(std::nextafter(m, 0.0)) == bytes && bytes_at(m) == bytes;
      }
      bins[j] = same ? bytes : 1;
    }
  }
}

}  // namespace tavix
