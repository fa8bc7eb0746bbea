// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// What the fast kernels read from the table, prepared once per frame from its ramps (or Solid
// colour): the ramp intervals laid out like pixels, the byte steps, the byte bins and the bytes
// at other blends (blend_bytes.h).
#include "blend_bytes.h"
#include "byte_bins.h"
#include "kernels.h"

namespace tavix {

void PrepareKernels(ToneTable& table) {
  struct Sample {
    double lane[4];
  };
  const bool solid = table.mode == ToneMode::Solid;
  const auto sample = [&](int i) {
    return solid ? Sample{{0.0, table.solid_r, table.solid_g, table.solid_b}}
                 : Sample{{0.0, table.ramp_r[i], table.ramp_g[i], table.ramp_b[i]}};
  };
  for (int k = 0; k < kIntervals; ++k) {
    const Sample lo = sample(k), hi = sample(k + 1);
    RampInterval& interval = table.ramp_intervals[k];
    for (int lane = 0; lane < 4; ++lane) {
      interval.start[lane] = lo.lane[lane];
      interval.step[lane] = hi.lane[lane] - lo.lane[lane];
    }
  }
  // MapColor takes u = 1024 as the end of interval 1023 (f = 1); here it has an interval of its
  // own whose start is that value. Its step is -0: adding -0 leaves every value, -0 included, as
  // it is.
  const RampInterval& end = table.ramp_intervals[kIntervals - 1];
  RampInterval& top = table.ramp_intervals[kIntervals];
  for (int lane = 0; lane < 4; ++lane) {
    top.start[lane] = end.start[lane] + end.step[lane] * 1.0;
    top.step[lane] = -0.0;
  }
  for (int k = 0; k <= kIntervals; ++k) {
    table.byte_steps[k] = StepsOf(table.ramp_intervals[k], k);
  }
  FillByteBins(table);
  PrepareBlendBytes(table);
}

}  // namespace tavix
