// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// How samples are stored at each depth. Files are read in image_input.cpp and written in
// image_output.cpp; alpha between them is image_alpha.h.
#include "tavix/image_io.h"

namespace tavix::cli {

SampleType StoredTypeOf(ImageDepth depth) {
  switch (depth) {
    case ImageDepth::U8:
      return SampleType::U8;
    case ImageDepth::U16:
      return SampleType::U16;
    case ImageDepth::Float:
      break;
  }
  return SampleType::Float;
}

}  // namespace tavix::cli
