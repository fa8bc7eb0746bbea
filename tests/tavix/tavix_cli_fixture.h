// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
//
// What the end-to-end tests of the tavix command share: the built binary is run as a child
// process on small files made here, and every pixel it writes is checked against the engine's
// pixel functions. One file of tests per command.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tavix/file_images.h"
#include "tests/tavix/tavix_process.h"

namespace tavix_test {

using OIIO::TypeDesc;
using tavix::InterpolationMode;
using tavix::PackColor;
using tavix::ToneMode;

// Runs a sequence render and expects success with nothing on stdout and, on stderr, one progress
// line per frame in order: "frame N: INPUT -> OUTPUT".
inline void RunSequenceOk(const std::vector<std::string>& args,
                          const std::vector<std::string>& lines) {
  const RunResult result = RunTavix(args);
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, "");
  std::string expected;
  for (const std::string& line : lines) expected += line + "\n";
  EXPECT_EQ(result.err, expected);
}

// The depth OpenImageIO hands tavix the samples at: the file's, or the --depth one.
inline TypeDesc RenderType(TypeDesc stored) {
  return stored == TypeDesc::HALF ? TypeDesc(TypeDesc::FLOAT) : stored;
}

}  // namespace tavix_test
