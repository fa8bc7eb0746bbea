// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// A frame toned by the engine: the table built once from the effect's values, then every row of
// the frame toned at its own depth, in bands over the threads. The only file of tavix that knows
// the engine's pixel interface.
#pragma once

#include <memory>
#include <optional>

#include "engine/controls.h"
#include "engine/tone.h"
#include "tavix/image.h"

namespace tavix::cli {

using tavix::ToneValues;

// Whether two sets of values are the same, field by field.
bool SameValues(const ToneValues& a, const ToneValues& b);

class FrameToner {
 public:
  // Throws std::bad_alloc when the table finds no memory.
  FrameToner(const ToneValues& values, unsigned threads);
  FrameToner(FrameToner&&) noexcept;
  FrameToner& operator=(FrameToner&&) noexcept;
  ~FrameToner();

  // Tones the image in place: 8-bit by the 8-bit rules, 16-bit at full scale 65535 (v / 65535
  // read, truncate(clamp(v) x 65535 + 0.5) written), float unclamped. Colour is straight, or
  // stored multiplied by alpha when `alpha` says so: then each pixel is divided, toned and
  // multiplied again in the one pass.
  void Tone(Image& image, AlphaMode alpha = AlphaMode::Straight) const;

 private:
  ToneTablePtr table_;
  unsigned threads_;
};

// The version of the engine tavix is built with, "1.0.0".
std::string EngineVersion();

}  // namespace tavix::cli
