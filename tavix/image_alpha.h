// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
//
// Alpha in image files: colour stored multiplied by alpha (associated) against the straight colour
// the effect tones, one channel value at a time.
#pragma once

#include "engine/premultiplication.h"
#include "tavix/image_file_common.h"

namespace tavix::cli::image_files {

// Colour stored multiplied by alpha <-> straight colour, for one channel value, by the engine's
// rule (premultiplication.h): exact integer rounding for 8-bit and 16-bit pixels, so that colour
// read from a file and written again comes back unchanged.
template <ImageDepth depth>
Channel<depth> Unpremultiply(Channel<depth> c, Channel<depth> a) {
  if constexpr (depth == ImageDepth::Float) {
    return Unpremultiplied(c, a);
  } else {
    return static_cast<Channel<depth>>(UnpremultipliedSample<kFull<depth>>(c, a));
  }
}

template <ImageDepth depth>
Channel<depth> Premultiply(Channel<depth> s, Channel<depth> a) {
  if constexpr (depth == ImageDepth::Float) {
    return Premultiplied(s, a);
  } else {
    return static_cast<Channel<depth>>(PremultipliedSample<kFull<depth>>(s, a));
  }
}

}  // namespace tavix::cli::image_files
