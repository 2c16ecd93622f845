// Character-reference coding and the HTML entity table.

#include "xmldoc/strings/xml_entities.h"

#include <gtest/gtest.h>

#include "testsupport/peer_skip.h"
#include "testsupport/python_peer.h"
#include "testsupport/temp_dir.h"
#include "xmldoc/library.h"
#include "xmldoc/strings/string_list.h"

namespace tidewell {
namespace {

// Checks turning markup characters into references and back, and the sorted table of HTML entity
// names. Encoding is compared in its numeric and named forms, while decoding runs over a list of
// inputs, then into single-byte code pages. The table is probed by name first and then compared as
// a whole with the one Python ships. Each test runs inside its own library scope, held by the
// fixture from before the body starts until after it ends.
class XmlEntities : public ::testing::Test {
  TXdLibraryScope lib_;
};

TEST_F(XmlEntities, Encoding) {
  EXPECT_EQ(XmlEncode("a<b", true), "a&#60;b");
  EXPECT_EQ(XmlEncode("a<b", false), "a&lt;b");
  // True gives decimal references and false gives the five predefined names; only these five
  // characters are replaced.
  EXPECT_EQ(XmlEncode("\"&'<>", true), "&#34;&#38;&#39;&#60;&#62;");
  EXPECT_EQ(XmlEncode("\"&'<>", false), "&quot;&amp;&apos;&lt;&gt;");
  EXPECT_EQ(XmlEncode("", true), "");
  // Bytes above 0x7F and line feeds pass through unchanged.
  EXPECT_EQ(XmlEncode("caf\xC3\xA9\n", true), "caf\xC3\xA9\n");
}

TEST_F(XmlEntities, Decoding) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"&lt;&gt;&amp;&quot;&apos;", "<>&\"'"},
      {"&#65;&#x42;&#x00e9;", "AB\xC3\xA9"},
      {"&ltx;", "&ltx;"},
      {"&nbsp;", "&nbsp;"},
      {"&#;", "&#;"},
      {"&#x;", "&#x;"},
      {"&#12a;", "&#12a;"},
      {"&#X41;", "&#X41;"},
      {"AT&T", "AT&T"},
      {"a & b;", "a & b;"},
      {"&#x00000041;", "&#x00000041;"},  // a body of ten bytes is not a reference
      {"&#x0000041;", "A"},
      {"&&amp;", "&&"},
      {"&amp;lt;", "&lt;"},  // decoded once, not twice
      {"no references", "no references"},
      // Full code points, not cut to 16 bits.
      {"&#65601;", "\xF0\x90\x81\x81"},
      {"&#x1F600;", "\xF0\x9F\x98\x80"},
      {"&#x10FFFF;", "\xF4\x8F\xBF\xBF"},
      {"&#x20AC;", "\xE2\x82\xAC"},
      // References to no XML character become U+FFFD.
      {"&#x110000;", "\xEF\xBF\xBD"},
      {"&#xD800;", "\xEF\xBF\xBD"},
      {"&#0;", "\xEF\xBF\xBD"},
      {"&#1;", "\xEF\xBF\xBD"},
      {"&#xFFFE;", "\xEF\xBF\xBD"},
      {"&#99999999;", "\xEF\xBF\xBD"},
      {"&#9;&#10;&#13;", "\t\n\r"},
  };
  for (const Case& c : cases) EXPECT_EQ(XmlDecoded(c.in), c.out) << c.in;
}

TEST_F(XmlEntities, DecodingIntoAnEightBitCodePage) {
  std::string latin1 = "caf&#233; &#x20AC; &lt;";
  // XmlDecode rewrites the string in place, and the code page decides which byte a reference
  // becomes.
  XmlDecode(latin1, 28591);
  EXPECT_EQ(latin1, "caf\xE9 ? <");  // Latin-1 holds e-acute, not the euro sign
  std::string cp1252 = "&#x20AC;";
  XmlDecode(cp1252, 1252);
  EXPECT_EQ(cp1252, "\x80");
}

TEST_F(XmlEntities, HexDigits) {
  // The first argument is the value of the digits already read, and the result is that value times
  // 16 plus the new digit: 1 and 'A' give 1 * 16 + 10 = 26.
  EXPECT_EQ(HexDigitValue(0, 'f'), 15);
  EXPECT_EQ(HexDigitValue(1, 'A'), 26);
  EXPECT_EQ(HexDigitValue(2, '9'), 41);
  try {
    HexDigitValue(0, 'g');
    FAIL();
  } catch (const EXdException& e) {
    EXPECT_STREQ(e.what(), "Wrong HEX-character found");
  }
}

TEST_F(XmlEntities, HtmlEntityTable) {
  const TXdStringList* t = HtmlEntities();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Count(), 252);
  EXPECT_TRUE(t->Sorted());
  EXPECT_TRUE(t->CaseSensitive());
  // Returns -1 for a name the table lacks, which no real code point can equal.
  auto code = [t](const char* name) {
    const int i = t->IndexOf(name);
    return i < 0 ? -1 : static_cast<int>(static_cast<TXdCodePoint*>(t->Objects(i))->Value);
  };
  EXPECT_EQ(code("amp"), 38);
  EXPECT_EQ(code("lt"), 60);
  EXPECT_EQ(code("nbsp"), 160);
  EXPECT_EQ(code("eacute"), 233);
  EXPECT_EQ(code("Eacute"), 201);
  EXPECT_EQ(code("Omega"), 937);
  EXPECT_EQ(code("euro"), 8364);
  // The table has no "apos", although XmlDecoded does resolve &apos;.
  EXPECT_EQ(code("apos"), -1);
  EXPECT_LT(t->IndexOf("Omega"), t->IndexOf("alpha"));  // capitals first
}

// The whole table against Python's own table of the HTML 4 character entities: the same names, each with the
// same code point, in byte order of the names.
TEST_F(XmlEntities, HtmlEntityTableEqualsPythonsTable) {
  const std::string python = test::PythonWith("html.entities");
  if (python.empty()) TW_PEER_MISSING() << "python3 with html.entities is not installed";
  test::TempDir dir;
  // Prints one "name code" line per entry; the names are ASCII, so Python's sort matches byte
  // order.
  const auto script = dir.Write("entities.py",
                                "import html.entities\n"
                                "for name in sorted(html.entities.name2codepoint):\n"
                                "    print(name, html.entities.name2codepoint[name])\n");
  std::string out;
  ASSERT_TRUE(test::RunPython(python, script, {}, out));
  std::string ours;
  const TXdStringList* t = HtmlEntities();
  for (int i = 0; i < t->Count(); ++i)
    ours += t->Strings(i) + " " + std::to_string(static_cast<TXdCodePoint*>(t->Objects(i))->Value) + "\n";
  // One string comparison covers names, code points, order and count together.
  EXPECT_EQ(ours, out);
}

}  // namespace
}  // namespace tidewell
