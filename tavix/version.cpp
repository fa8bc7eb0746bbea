// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
#include "tavix/version.h"

#include <OpenImageIO/imageio.h>

namespace tavix::cli {

std::string ToolVersion() {
  return TAVIX_VERSION;
}

std::string OpenImageIOVersion() {
  const int v = OIIO::openimageio_version();  // major * 10000 + minor * 100 + patch
  return std::to_string(v / 10000) + "." + std::to_string(v / 100 % 100) + "." +
         std::to_string(v % 100);
}

}  // namespace tavix::cli
