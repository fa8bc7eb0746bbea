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
  // Tones `image`, whose colour is straight, in place with `values`. Throws Failure.
  virtual void Tone(const ToneValues& values, Image& image) = 0;
  // Whether ToneAssociated may be called: colour stored multiplied by alpha toned as it lies.
  virtual bool TonesAssociated() const { return false; }
  // As Tone, for an image whose colour is multiplied by alpha; it stays so.
  virtual void ToneAssociated(const ToneValues& values, Image& image);
};

// The engine's rows over `threads` threads, the table rebuilt only when the values change.
class EngineToner final : public Toner {
 public:
  explicit EngineToner(unsigned threads) : threads_(threads) {}
  void Tone(const ToneValues& values, Image& image) override;
  bool TonesAssociated() const override { return true; }
  void ToneAssociated(const ToneValues& values, Image& image) override;

 private:
  const FrameToner& TonerFor(const ToneValues& values);

  unsigned threads_;
  ToneValues built_{};
  std::optional<FrameToner> toner_;
};

}  // namespace tavix::cli
