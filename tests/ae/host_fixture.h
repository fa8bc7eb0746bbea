// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// Shared set-up of the end-to-end tests: a freshly loaded plug-in per test, this effect's controls
// by keyword, the engine applied directly as the reference for rendered pixels, and the balance
// check after every command.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "ae/host_sim/host_sim.h"
#include "ae/public/ae_controls.h"
#include "engine/pixel_functions.h"
#include "engine/tone.h"

namespace tavix::ae::host_sim {

// Every acquired suite released, every checkout checked in, every reference disposed.
#define EXPECT_BALANCED(host) EXPECT_EQ((host).Imbalance(), "")

inline HostOptions TestOptions() {
  HostOptions options;
  options.threads = 3;  // more than one, and not a divisor of most test heights
  options.current_time = 1200;
  options.time_step = 100;
  options.time_scale = 2400;
  return options;
}

class HostTest : public ::testing::Test {
 protected:
  HostTest() : host_(TAVIX_PLUGIN_PATH, TestOptions()) {}

  // GLOBAL_SETUP and PARAMS_SETUP, as the host sends them before anything else.
  void SetUpEffect() {
    ASSERT_EQ(host_.GlobalSetup(), PF_Err_NONE);
    EXPECT_BALANCED(host_);
    ASSERT_EQ(host_.ParamsSetup(), PF_Err_NONE);
    EXPECT_BALANCED(host_);
    ASSERT_EQ(host_.param_count(), ae::kParamCount);
  }

  Host host_;
};

// ---- This effect's controls ---------------------------------------------------------------------

using ae::ParamOf;

inline void SetTones(Host& host, A_long tones) {
  host.SetPopup(ParamOf("tones"), tones);
}
inline void SetInterpolation(Host& host, A_long mode) {
  host.SetPopup(ParamOf("interpolation"), mode);
}
inline void SetBlend(Host& host, double percent) {
  host.SetFloat(ParamOf("blend"), percent);
}
// The Flip button.
inline PF_Err PressFlip(Host& host) {
  return host.UserChangedParam(ParamOf("flip"));
}

// The engine applied directly: every pixel of `input` through the pixel function of its depth.
inline Image EngineImage(const Image& input, const ToneValues& values) {
  const ToneTablePtr table = BuildToneTable(values);
  Image in = input;
  Image out(input.depth(), input.width(), input.height());
  for (int y = 0; y < in.height(); ++y) {
    for (int x = 0; x < in.width(); ++x) {
      switch (in.depth()) {
        case Depth::U8:
          PixelFunc8(table.get(), x, y, static_cast<Pixel8*>(in.Address(x, y)),
                     static_cast<Pixel8*>(out.Address(x, y)));
          break;
        case Depth::U16:
          PixelFunc16(table.get(), x, y, static_cast<Pixel16*>(in.Address(x, y)),
                      static_cast<Pixel16*>(out.Address(x, y)));
          break;
        case Depth::Float:
          PixelFuncFloat(table.get(), x, y, static_cast<PixelFloat*>(in.Address(x, y)),
                         static_cast<PixelFloat*>(out.Address(x, y)));
          break;
      }
    }
  }
  return out;
}

// The rectangle (x, y, width, height) of `image`; transparent outside it.
inline Image Crop(const Image& image, int x, int y, int width, int height) {
  Image out(image.depth(), width, height);
  out.CopyFrom(image, x, y);
  return out;
}

// A rectangle as {left, top, right, bottom}, so a mismatch prints all four sides.
inline std::vector<A_long> Sides(const PF_LRect& r) {
  return {r.left, r.top, r.right, r.bottom};
}

// Row padding of two pixels and one channel, so rows are never a whole number of pixels.
inline int OddPadding(Depth depth) {
  return 9 * ChannelSize(depth);
}

// The depth's name as a test name takes it: "8bit", "16bit", "float".
inline std::string DepthLabel(Depth depth) {
  std::string label = DepthName(depth);
  std::erase(label, '-');
  return label;
}

// Test parameters print by name.
inline void PrintTo(Depth depth, std::ostream* os) {
  *os << DepthName(depth);
}

// Reports the first differing pixel of two images of one size.
inline ::testing::AssertionResult SameImage(const Image& actual, const Image& expected) {
  if (actual.depth() != expected.depth() || actual.width() != expected.width() ||
      actual.height() != expected.height()) {
    return ::testing::AssertionFailure()
           << "size " << actual.width() << "x" << actual.height() << ", expected "
           << expected.width() << "x" << expected.height();
  }
  if (actual.SamePixels(expected)) return ::testing::AssertionSuccess();
  for (int y = 0; y < actual.height(); ++y) {
    for (int x = 0; x < actual.width(); ++x) {
      const Image one_a = Crop(actual, x, y, 1, 1), one_e = Crop(expected, x, y, 1, 1);
      if (!one_a.SamePixels(one_e)) {
        const Pixel a = actual.Get(x, y), e = expected.Get(x, y);
        return ::testing::AssertionFailure()
               << "pixel (" << x << ", " << y << ") is (" << a.alpha << ", " << a.red << ", "
               << a.green << ", " << a.blue << "), expected (" << e.alpha << ", " << e.red << ", "
               << e.green << ", " << e.blue << ")";
      }
    }
  }
  return ::testing::AssertionFailure() << "images differ";
}

}  // namespace tavix::ae::host_sim
