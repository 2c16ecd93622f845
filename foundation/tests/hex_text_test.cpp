/*
 * Checks the conversion between bytes and upper-case hex text in both directions. The pair reader
 * reports bad text by throwing, while the whole-text readers return false, so the two styles are
 * tested apart. A round trip at the end ties writer and reader together.
 */
#include "foundation/hex_text.h"

#include "foundation/convert_error.h"

#include <gtest/gtest.h>

namespace tidewell {
namespace {

TEST(HexText, PairsAreUpperCaseDigitsOnly) {
  EXPECT_EQ(HexPairToByte("7F"), 127);
  EXPECT_EQ(HexPairToByte("00"), 0);
  EXPECT_EQ(HexPairToByte("A0"), 160);
  for (const char* bad : {"7f", "G0", "7", "7F0", "", " 7", "0x"}) {
    try {
      // A bad pair that is accepted throws nothing, so the failure must be added right after the
      // call or the case would pass silently.
      HexPairToByte(bad);
      ADD_FAILURE() << bad;
    } catch (const EConvertError& e) {
      EXPECT_EQ(std::string(e.what()), std::string(bad) + " is not a Hexformatstring");
    }
  }
}

TEST(HexText, BytesToHex) {
  const std::vector<uint8_t> bytes{0, 171, 255};
  EXPECT_EQ(BytesToHex(bytes), "00ABFF");
  EXPECT_EQ(BytesToHexRange(bytes, 2), "00AB");
  EXPECT_EQ(BytesToHexRange(bytes, 10), "00ABFF");  // never past the end
  EXPECT_EQ(BytesToHex({}), "");
}

TEST(HexText, HexToBytesAndStream) {
  struct Case {
    const char* hex;
    bool ok;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"", true, {}},      {"00ABFF", true, {0, 171, 255}},
      {"ABC", false, {}},  {"00abff", false, {}},
      {"00AG", false, {}}, {"00 A", false, {}},
  };
  for (const Case& c : cases) {
    // Both targets start with old content: a reader must replace it on success and leave an empty
    // result on failure.
    std::vector<uint8_t> bytes{9, 9};
    EXPECT_EQ(HexToBytes(c.hex, bytes), c.ok) << c.hex;
    EXPECT_EQ(bytes, c.bytes) << c.hex;
    std::string stream = "old";
    EXPECT_EQ(HexToStream(c.hex, stream), c.ok) << c.hex;
    EXPECT_EQ(stream, std::string(c.bytes.begin(), c.bytes.end())) << c.hex;
  }
  // Covers each of the 256 byte values.
  std::vector<uint8_t> all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);
  std::vector<uint8_t> back;
  ASSERT_TRUE(HexToBytes(BytesToHex(all), back));
  EXPECT_EQ(back, all);
}

}  // namespace
}  // namespace tidewell
