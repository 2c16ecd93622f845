// Text written by Python's codecs reads back as that text: Python encodes, the viewer decodes. The texts hold
// characters whose codes differ between the editions or vendor tables of a code page.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "htmlview/input/buffer.h"
#include "htmlview/tests/htmlview_fixture.h"
#include "testsupport/peer_skip.h"
#include "testsupport/python_peer.h"
#include "testsupport/temp_dir.h"

namespace tidewell::htmlview {
namespace code_page_python_test {

using test::Bytes;
using test::Utf8;

class CodePagePythonTest : public test::HtmlViewTest {};

// argv: codec, the text in UTF-8 as hexadecimal; prints the encoded bytes as hexadecimal.
constexpr char kEncode[] =
    "import sys\n"
    "print(bytes.fromhex(sys.argv[2]).decode('utf-8').encode(sys.argv[1]).hex())\n";

std::string FromHex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

TEST_F(CodePagePythonTest, TextPythonWritesReadsBack) {
  const std::string python = tidewell::test::PythonWith("codecs");
  if (python.empty()) TW_PEER_MISSING() << "python3 is not installed";
  tidewell::test::TempDir dir;
  const auto script = dir.Write("encode.py", kEncode);
  struct Case {
    int codePage;
    const char* codec;
    std::u16string text;
  };
  const std::vector<Case> cases = {
      // GB 18030: the vertical forms, the CJK components U+9FB4..U+9FBB and the m with acute, which the later
      // edition moved to two-byte codes; most programs still write them as four-byte codes.
      {54936, "gb18030",
       u"a\u1E3F\u9FB4\u9FB5\u9FB6\u9FB7\u9FB8\u9FB9\u9FBA\u9FBB\uFE10\uFE11\uFE12\uFE13\uFE14\uFE15\uFE16\uFE17\uFE18"
       u"\uFE19\u4E2D\u20AC\u0080\uFFFF b"},
      {936, "cp936", u"\u4E2D\u6587\u00B7\u4E02"},
      {932, "cp932", u"\u3042\u30A2\uFF71\u2460\u301C\u7E8A x"},
      {51932, "euc_jp", u"\u3042\u4E02\uFF71"},
      {65001, "utf-8", u"\u00E9\u4E00\uFFFDz"},
      {65000, "utf-7", u"a+b~\u65E5\u672C-x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.codec);
    std::string out;
    ASSERT_TRUE(tidewell::test::RunPython(python, script, {c.codec, tidewell::test::HexOf(Utf8(c.text))}, out)) << out;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    EXPECT_EQ(Utf8(TBuffer::Convert(Bytes(FromHex(out)), c.codePage)), Utf8(c.text));
  }
}

// argv: codec, bytes as hexadecimal; prints the text Python reads (each undecodable part U+FFFD) as UTF-8 in
// hexadecimal.
constexpr char kDecode[] =
    "import sys\n"
    "print(bytes.fromhex(sys.argv[2]).decode(sys.argv[1], 'replace').encode('utf-8').hex())\n";

// The ASCII characters of a text: what markup is made of.
std::string AsciiOf(const std::string& utf8) {
  std::string kept;
  for (char c : utf8)
    if (static_cast<unsigned char>(c) < 0x80) kept.push_back(c);
  return kept;
}

// A lead byte followed by an ASCII byte that makes no character with it: the ASCII byte is a character of its
// own, so a tag after a stray lead byte stays a tag. What stands for the broken pair may differ (Shift_JIS gives
// the lead byte itself), but every ASCII character Python reads is there.
TEST_F(CodePagePythonTest, AnAsciiByteAfterAStrayLeadByteIsKept) {
  const std::string python = tidewell::test::PythonWith("codecs");
  if (python.empty()) TW_PEER_MISSING() << "python3 is not installed";
  tidewell::test::TempDir dir;
  const auto script = dir.Write("decode.py", kDecode);
  struct Case {
    int codePage;
    const char* codec;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {932, "cp932",
       "\x81<b>x\x81"
       "0\x87<\xF0\x7F\x81\x7F<\x82\xA0"},
      {936, "gbk",
       "\x81<b>\xA1<i>\x81"
       "0x\xB0\xA1"},
      {54936, "gb18030",
       "\x81<b>\x81"
       "0\x81<a\x81"
       "0<a\x81\x7F<\xB0\xA1"},
      {949, "cp949",
       "\x81<b>\xA1<i>\xC7"
       "A<\xA1\x7F<\xB0\xA1"},
      {950, "cp950",
       "\xA1<b>\xC8"
       "@\xA1\x7F<\xA4\x40"},
      {51932, "euc_jp", "\xA1<b>\x8E<i>\x8F<u>\x8F\xA1<s>\xA4\xA2"},
      {51936, "gb2312", "\xA1<b>\xB0\xA1"},
      {51949, "euc_kr", "\xA1<b>\xB0\xA1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.codec);
    std::string out;
    ASSERT_TRUE(tidewell::test::RunPython(python, script, {c.codec, tidewell::test::HexOf(c.bytes)}, out)) << out;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    const std::string ours = Utf8(TBuffer::Convert(Bytes(c.bytes), c.codePage));
    EXPECT_EQ(AsciiOf(ours), AsciiOf(FromHex(out)));
    EXPECT_NE(AsciiOf(ours).find('<'), std::string::npos);
  }
}

}  // namespace code_page_python_test
}  // namespace tidewell::htmlview
