// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// Inside one frei0r instance: the tone table is built on the first frame and again only after a
// parameter took a new value; a frame split over threads is toned as on one, in place or not;
// the thread count follows the frame size and the environment's cap.
#include "frei0r/filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "engine/tone.h"

namespace frei0r_test {
namespace {

namespace f0r = tavix::frei0r;

TEST(Filter, TableIsRebuiltOnlyAfterAValueChanged) {
  const auto instance = f0r::Construct(8, 2);
  ASSERT_NE(instance, nullptr);
  std::vector<std::uint32_t> in(16, 0x80402010u), out(16);
  const auto frame = [&] {
    f0r::Update(*instance, in.data(), out.data());
    return instance->table_builds;
  };
  const auto text = [&](int index, const char* value) { f0r::SetParam(*instance, &value, index); };
  const auto number = [&](int index, double value) { f0r::SetParam(*instance, &value, index); };
  const auto colour = [&](int index, float r, float g, float b) {
    const f0r::Color c{r, g, b};
    f0r::SetParam(*instance, &c, index);
  };

  EXPECT_EQ(instance->table_builds, 0u);
  EXPECT_EQ(frame(), 1u);
  EXPECT_EQ(frame(), 1u);
  // The values in effect do not change: the same texts, colours rounding to the same bytes.
  text(0, "duotone");
  text(0, "DuoTone");
  text(6, "rgb");
  text(6, "unknown");  // reads as rgb
  colour(1, 1.0f, 0.999f, 2.0f);
  number(7, 0.2);
  number(8, -3);
  number(8, std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(frame(), 1u);

  const struct {
    const char* name;
    void (*change)(f0r::Instance&);
  } changes[] = {
      {"tones",
       [](f0r::Instance& i) {
         const char* t = "pentone";
         f0r::SetParam(i, &t, 0);
       }},
      {"colour",
       [](f0r::Instance& i) {
         const f0r::Color c{0, 0, 1};
         f0r::SetParam(i, &c, 3);
       }},
      {"interpolation",
       [](f0r::Instance& i) {
         const char* t = "hcl";
         f0r::SetParam(i, &t, 6);
       }},
      {"flip",
       [](f0r::Instance& i) {
         const double v = 1;
         f0r::SetParam(i, &v, 7);
       }},
      {"blend",
       [](f0r::Instance& i) {
         const double v = 0.1;
         f0r::SetParam(i, &v, 8);
       }},
  };
  std::uint64_t builds = 1;
  for (const auto& change : changes) {
    SCOPED_TRACE(change.name);
    change.change(*instance);
    change.change(*instance);  // twice before a frame: one build
    EXPECT_EQ(frame(), ++builds);
    EXPECT_EQ(frame(), builds);
  }
}

// An unknown text is reported once per instance and parameter, in one line that names the
// parameter, the text (escaped), the choices and what it renders as; known texts say nothing.
TEST(Filter, UnknownTextsAreReportedOncePerInstanceAndParameter) {
  const auto stderr_of = [](auto&& action) {
    testing::internal::CaptureStderr();
    action();
    return testing::internal::GetCapturedStderr();
  };
  const auto instance = f0r::Construct(4, 4);
  ASSERT_NE(instance, nullptr);
  const auto text = [&](int index, const char* value) { f0r::SetParam(*instance, &value, index); };
  EXPECT_EQ(stderr_of([&] {
              text(0, "pentone");
              text(0, "Duotone");
              text(6, "Linear RGB");
            }),
            "");
  EXPECT_EQ(stderr_of([&] { text(0, "pentnoe"); }),
            "qv_tavix: Tones \"pentnoe\" is none of solid, duotone, tritone, pentone (nor their "
            "names): it renders as tritone\n");
  EXPECT_EQ(stderr_of([&] { text(0, "quadtone"); }), "");  // Tones already reported
  EXPECT_EQ(
      stderr_of([&] { text(6, "cubic\n\x01\xc3\xa9\\"); }),
      "qv_tavix: Interpolation \"cubic\\x0a\\x01\\xc3\\xa9\\x5c\" is none of rgb, linear-rgb, lab, "
      "hcl, hsv-cw, hsv-ccw (nor their names): it renders as rgb\n");
  // A new instance reports again.
  const auto other = f0r::Construct(4, 4);
  ASSERT_NE(other, nullptr);
  const char* empty = "";
  EXPECT_NE(stderr_of([&] { f0r::SetParam(*other, &empty, 0); }).find("Tones \"\" is none"),
            std::string::npos);
  // Long texts are cut.
  const std::string long_text(200, 'x');
  const std::string line =
      f0r::UnknownChoiceMessage(tavix::controls::ControlOf("tones"), long_text);
  EXPECT_NE(line.find('"' + std::string(64, 'x') + "...\""), std::string::npos) << line;
  EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
}

// Every split, from one band to one row per thread (and more threads than rows), gives the bytes
// of the plain rows, out of place and in place.
TEST(Filter, SplitsOverThreadsToneAsThePlainRows) {
  constexpr std::uint32_t kWidth = 37, kHeight = 23;
  const auto instance = f0r::Construct(kWidth, kHeight);
  ASSERT_NE(instance, nullptr);
  const double blend = 0.37;
  f0r::SetParam(*instance, &blend, 8);
  std::vector<std::uint32_t> in(kWidth * kHeight), expected(in.size());
  std::uint32_t state = 1;
  for (std::uint32_t& p : in) p = state = state * 1664525u + 1013904223u;
  f0r::Update(*instance, in.data(), expected.data());  // builds the table
  tavix::RowToner(*instance->table, {tavix::SampleDepth::U8, tavix::ChannelOrder::Rgba},
                  tavix::Kernel::Reference)
      .ToneRow(in.data(), expected.data(), in.size());
  for (const unsigned threads : {1u, 2u, 3u, 5u, kHeight - 1, kHeight, kHeight + 4}) {
    SCOPED_TRACE(threads);
    std::vector<std::uint32_t> out(in.size()), in_place = in;
    f0r::ToneFrame(*instance, in.data(), out.data(), threads);
    EXPECT_EQ(out, expected);
    f0r::ToneFrame(*instance, in_place.data(), in_place.data(), threads);
    EXPECT_EQ(in_place, expected);
  }
}

TEST(Filter, ThreadsFollowTheFrameSizeAndTheCap) {
  const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
  const auto threads = [](const char* cap, std::uint32_t width, std::uint32_t height) {
    return f0r::FrameThreads(width, height, f0r::ThreadCapOf(cap));
  };
  EXPECT_EQ(threads(nullptr, 1024, 1023), 1u);                        // just below a megapixel
  EXPECT_EQ(threads(nullptr, 1024, 1024), std::min(processors, 2u));  // a megapixel
  EXPECT_EQ(threads(nullptr, 1920, 1080), std::min(processors, 4u));  // 3.96 half megapixels
  EXPECT_EQ(threads(nullptr, 3840, 2160), std::min(processors, 16u));
  EXPECT_EQ(threads(nullptr, 1u << 20, 1), 1u);  // one row
  EXPECT_EQ(threads("1", 3840, 2160), 1u);
  EXPECT_EQ(threads("2", 3840, 2160), std::min(processors, 2u));
  EXPECT_EQ(threads("1000", 3840, 2160), std::min(processors, 16u));
  for (const char* ignored : {"", "0", "-2", "two", "3x"}) {
    EXPECT_EQ(threads(ignored, 3840, 2160), std::min(processors, 16u)) << '"' << ignored << '"';
  }
}

}  // namespace
}  // namespace frei0r_test
