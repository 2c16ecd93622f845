#include "foundation/base64.h"

#include "foundation/tests/shell.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace tidewell {
namespace {

TEST(Base64, StandardVectors) {
  struct Case {
    const char* plain;
    const char* encoded;
  };
  for (auto c : {Case{"", ""}, Case{"f", "Zg=="}, Case{"fo", "Zm8="}, Case{"foo", "Zm9v"}, Case{"foob", "Zm9vYg=="},
                 Case{"fooba", "Zm9vYmE="}, Case{"foobar", "Zm9vYmFy"}}) {
    EXPECT_EQ(EncodeBase64Ansi(c.plain), c.encoded) << c.plain;
    EXPECT_EQ(DecodeBase64Ansi(c.encoded), c.plain) << c.encoded;
  }
}

TEST(Base64, BinaryDataAgreesWithOpenssl) {
  std::mt19937 rng(3);
  std::string bytes(70000, '\0');  // more than one internal chunk
  for (char& c : bytes) c = static_cast<char>(rng() & 0xFF);
  test::TempDir dir;
  auto file = dir.Write("data.bin", bytes);
  std::string expected = test::RunTool("openssl base64 -A -in " + test::Quoted(file.string()));
  std::string encoded = EncodeBase64Ansi(bytes);
  EXPECT_EQ(encoded, expected);
  EXPECT_EQ(DecodeBase64Ansi(encoded), bytes);

  char out[8];
  EXPECT_EQ(EncodeBase64Bytes(reinterpret_cast<const uint8_t*>("ab"), out, 2), 4u);
  EXPECT_EQ(std::string(out, 4), "YWI=");
}

TEST(Base64, DecodingTakesEachGroupByItself) {
  struct Case {
    const char* encoded;
    std::string plain;
  };
  for (const auto& c : {
           Case{"Zg==Zm8=", "ffo"},  // padding inside the text
           Case{"Zm9vYg", "foo"},    // a trailing incomplete group is ignored
           Case{"Zm9", ""},          // fewer than four characters
           Case{"Zg=x", "f"},        // a third '=' ends the group after one byte
           Case{"Zm8=Zm9v", "fofoo"},
       }) {
    EXPECT_EQ(DecodeBase64Ansi(c.encoded), c.plain) << c.encoded;
  }
  uint8_t out[3] = {9, 9, 9};
  EXPECT_EQ(DecodeBase64Bytes("QQ", out, 2), 0u);
  // A character outside the alphabet counts as 0 and does not stop the decoding.
  EXPECT_EQ(DecodeBase64Ansi("A A=").size(), 2u);
}

TEST(Base64, WideTextIsItsUtf16LeBytes) {
  EXPECT_EQ(EncodeBase64Wide(u"A"), u"QQA=");
  EXPECT_EQ(DecodeBase64Wide(u"QQA="), u"A");
  std::u16string text = u"K\u00f6ln \u20ac";
  EXPECT_EQ(DecodeBase64Wide(EncodeBase64Wide(text)), text);
  // Three bytes: the odd last one is dropped.
  EXPECT_EQ(DecodeBase64Wide(u"QUJD"), std::u16string(1, static_cast<char16_t>(0x4241)));
}

}  // namespace
}  // namespace tidewell
