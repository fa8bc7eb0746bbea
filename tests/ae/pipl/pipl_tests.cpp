// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// The compile-time PiPL encoder against the resource written out by hand, and the reader that
// the tools check built libraries with.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "ae/pipl/pipl.h"
#include "ae/pipl/pipl_reader.h"
#include "tests/ae/pipl/expected_pipl.h"

namespace {

using tavix::ae::pipl::FourCC;
using tavix::ae::pipl::kPiPL;
using tavix::pipl_test::kExpectedPiPL;

TEST(Pipl, EncodesEveryByteAsExpected) {
  ASSERT_EQ(kPiPL.size(), kExpectedPiPL.size());
  for (std::size_t i = 0; i < kPiPL.size(); ++i) {
    ASSERT_EQ(kPiPL[i], kExpectedPiPL[i]) << "first difference at byte " << i;
  }
}

// Walking the properties by their own length fields (each occupying its length rounded up to
// 4 bytes) must visit the 13 keys in order and end exactly at the last byte: a length field that
// disagrees with the data that follows would make the host read the rest of the resource wrong.
TEST(Pipl, LengthFieldsChainThePropertiesToTheEnd) {
  const char* const keys[] = {"kind", "name", "catg", "8664", "ePVR", "eSVR", "eVER",
                              "eINF", "eGLO", "eGL2", "eMNA", "aeFL", "eURL"};
  std::string problem;
  const auto resource = tavix::ae::pipl::ReadPiPL(kPiPL, problem);
  ASSERT_TRUE(resource) << problem;
  EXPECT_EQ(resource->version, 1u);
  EXPECT_EQ(resource->resource_version, 0u);
  ASSERT_EQ(resource->properties.size(), std::size(keys));
  for (std::size_t i = 0; i < std::size(keys); ++i) {
    const tavix::ae::pipl::Property& p = resource->properties[i];
    EXPECT_EQ(p.vendor, FourCC("8BIM")) << keys[i];
    EXPECT_EQ(p.key, FourCC(keys[i])) << keys[i];
    EXPECT_EQ(p.id, 0u) << keys[i];
  }
  EXPECT_EQ(resource->size, kPiPL.size());
}

TEST(PiplReader, ReadsTheFlagWordsGlobalSetupReports) {
  std::string problem;
  const auto resource = tavix::ae::pipl::ReadPiPL(kExpectedPiPL, problem);
  ASSERT_TRUE(resource) << problem;
  EXPECT_EQ(resource->Word(FourCC("eGLO")), 0x06000000u);
  EXPECT_EQ(resource->Word(FourCC("eGL2")), 0x08001408u);
  EXPECT_EQ(resource->Word(FourCC("eVER")), 0x00080601u);
  // eINF has length 2 and the name a Pascal string: neither is a 32-bit word.
  EXPECT_FALSE(resource->Word(FourCC("eINF")));
  EXPECT_FALSE(resource->Word(FourCC("name")));
  EXPECT_FALSE(resource->Word(FourCC("none")));
}

TEST(PiplReader, LeavesBytesAfterTheLastPropertyUnread) {
  // As a section padded by the assembler holds it: two zero bytes past the resource.
  std::vector<unsigned char> padded(kExpectedPiPL.begin(), kExpectedPiPL.end());
  padded.resize(padded.size() + 2, 0);
  std::string problem;
  const auto resource = tavix::ae::pipl::ReadPiPL(padded, problem);
  ASSERT_TRUE(resource) << problem;
  EXPECT_EQ(resource->size, kExpectedPiPL.size());
  EXPECT_EQ(resource->properties.size(), 13u);
}

// A resource cut short or with a length field that runs past the end is refused, never read
// beyond its last byte.
TEST(PiplReader, RefusesWhatRunsPastTheEnd) {
  struct Case {
    const char* name;
    std::size_t keep;           // leading bytes of the expected resource kept
    std::size_t length_at = 0;  // when not 0: a length field overwritten ...
    std::uint32_t length = 0;   // ... with this value
    const char* problem;        // expected in the message
  };
  const Case cases[] = {
      {"empty", 0, 0, 0, "no complete header"},
      {"header cut short", 9, 0, 0, "no complete header"},
      {"no properties after the header", 10, 0, 0, "property 1 of 13 at byte 10 has no complete"},
      {"first property header cut short", 25, 0, 0, "property 1 of 13 at byte 10 has no complete"},
      {"last property's data cut short", 309, 0, 0, "property 13 of 13 at byte 290 runs past"},
      {"length past the end", 310, 22, 400, "property 1 of 13 at byte 10 runs past"},
      {"length near 2^32", 310, 22, 0xFFFFFFFF, "length 4294967295"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<unsigned char> bytes(kExpectedPiPL.begin(), kExpectedPiPL.begin() + c.keep);
    if (c.length_at != 0) {
      for (int i = 0; i < 4; ++i) bytes[c.length_at + i] = (c.length >> (8 * i)) & 0xFF;
    }
    std::string problem;
    EXPECT_FALSE(tavix::ae::pipl::ReadPiPL(bytes, problem));
    EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
  }
}

}  // namespace
