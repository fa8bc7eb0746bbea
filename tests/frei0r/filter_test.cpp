// Inside one frei0r instance: the tone table is built on the first frame and again only after a
// parameter took a new value.
#include "filter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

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

}  // namespace
}  // namespace frei0r_test
