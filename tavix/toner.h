// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// What tones a frame for the commands: the engine's rows (tone_frame.h) in tavix, or whatever a
// tool that shares tavix's commands puts in their place.
#pragma once

#include "tavix/image.h"
#include "tavix/tone_frame.h"

namespace tavix::cli {

class Toner {
 public:
  virtual ~Toner() = default;
  // Tones `image` in place with `values`. Throws Failure.
  virtual void Tone(const ToneValues& values, Image& image) = 0;
};

// The engine's rows over `threads` threads, the table rebuilt only when the values change.
class EngineToner final : public Toner {
 public:
  explicit EngineToner(unsigned threads) : threads_(threads) {}
  void Tone(const ToneValues& values, Image& image) override;

 private:
  unsigned threads_;
  ToneValues built_{};
  std::optional<FrameToner> toner_;
};

}  // namespace tavix::cli
