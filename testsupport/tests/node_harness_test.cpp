#include "testsupport/node_harness.h"

#include <gtest/gtest.h>

namespace tidewell::test {
namespace {

// Wire bytes written out by hand from the framing rules.
TEST(NodeHarness, FramesBodiesAsTheGatewayWireFormatSays) {
  struct Case {
    const char* body;
    const char* wire;
  } cases[] = {
      {"A1 03 11 02 00", "10 02 A1 03 11 02 00 49 10 03"},
      // A DLE in the body is doubled.
      {"93 10 01", "10 02 93 10 10 01 5C 10 03"},
      // A checksum that is a DLE is doubled too: 0xF0 needs 0x10.
      {"F0", "10 02 F0 10 10 10 03"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToHex(FrameGatewayBody(FromHex(c.body))), c.wire) << c.body;
    const GatewayFrames parsed = ParseGatewayFrames(FromHex(c.wire));
    ASSERT_EQ(parsed.Bodies.size(), 1u) << c.wire;
    EXPECT_EQ(ToHex(parsed.Bodies[0]), c.body);
  }
}

TEST(NodeHarness, ParsingCountsBadFramesAndKeepsAnUnfinishedOne) {
  const GatewayFrames parsed =
      ParseGatewayFrames(FromHex("10 02 A1 03 11 02 00 48 10 03  10 02 93 10 05  10 02 A1 03"));
  EXPECT_TRUE(parsed.Bodies.empty());
  EXPECT_EQ(parsed.BadChecksums, 1);
  EXPECT_EQ(parsed.FramingErrors, 1);
  EXPECT_EQ(ToHex(parsed.Rest), "10 02 A1 03");
}

}  // namespace
}  // namespace tidewell::test
