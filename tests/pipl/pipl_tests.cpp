// The compile-time PiPL encoder against the resource written out by hand.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "expected_pipl.h"
#include "pipl.h"

namespace {

using tavix::pipl::kPiPL;
using tavix::pipl_test::kExpectedPiPL;

std::uint32_t ReadU32(std::size_t at) {
  return std::uint32_t{kPiPL[at]} | std::uint32_t{kPiPL[at + 1]} << 8 |
         std::uint32_t{kPiPL[at + 2]} << 16 | std::uint32_t{kPiPL[at + 3]} << 24;
}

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
  ASSERT_EQ(ReadU32(6), std::size(keys));
  std::size_t at = 10;
  for (const char* key : keys) {
    ASSERT_LE(at + 16, kPiPL.size()) << key;
    EXPECT_EQ(ReadU32(at), tavix::pipl::FourCC("8BIM")) << key;
    EXPECT_EQ(ReadU32(at + 4), tavix::pipl::FourCC(key)) << key;
    EXPECT_EQ(ReadU32(at + 8), 0u) << key;
    at += 16 + tavix::pipl::PaddedTo4(ReadU32(at + 12));
  }
  EXPECT_EQ(at, kPiPL.size());
}

}  // namespace
