// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
#include "tavix/version.h"

#include <cstdio>

#include <OpenImageIO/imageio.h>

namespace tavix::cli {

std::string ToolVersion() {
  return TAVIX_VERSION;
}

EffectVersion DecodeEffectVersion(std::uint32_t packed) {
  return {(packed >> 19 & 0x7) | (packed >> 26 & 0xF) << 3, packed >> 15 & 0xF, packed >> 11 & 0xF,
          packed >> 9 & 0x3, packed & 0x1FF};
}

std::string EffectVersionText(std::uint32_t packed) {
  static const char* const kStages[] = {"development", "alpha", "beta", "release"};
  const EffectVersion v = DecodeEffectVersion(packed);
  char text[96];
  std::snprintf(text, sizeof text, "%u.%u.%u %s build %u (0x%08X)", v.major, v.minor, v.fix,
                kStages[v.stage], v.build, packed);
  return text;
}

std::string OpenImageIOVersion() {
  const int v = OIIO::openimageio_version();  // major * 10000 + minor * 100 + patch
  return std::to_string(v / 10000) + "." + std::to_string(v / 100 % 100) + "." +
         std::to_string(v % 100);
}

}  // namespace tavix::cli
