// ROziVerav's text and encoding utilities: JSON escapes, markup entities, URL, Base64 and hexadecimal
// encodings, search helpers, delimiter guessing and the small number helpers.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/json/oziverav.h"

namespace tidewell {
namespace {

using Z = ROziVerav;

// Turns a thrown EVgException into its message, so error texts compare like other results. A call
// that fails to throw yields "no error" and shows up as a mismatch; an exception of an unrelated
// type passes through and fails the test.
std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const EVgException& e) {
    return e.what();
  }
  return "no error";
}

TEST(TextUtilities, EscapeStringWritesAsciiWithEveryControlCharacterEscaped) {
  EXPECT_EQ(Z::EscapeString("\"\\\n\xC3\xA9"), "\\u0022\\u005C\\u000A\\u00E9");
  EXPECT_EQ(Z::EscapeString("\x01 x\x1F"), "\\u0001 x\\u001F");
  // U+1F600 lies above FFFF, so it is written as a surrogate pair: 1F600 - 10000 = F600, whose
  // upper ten bits give D83D and lower ten DE00. The slash stays as it is.
  EXPECT_EQ(Z::EscapeString("\xF0\x9F\x98\x80/"), "\\uD83D\\uDE00/");
  EXPECT_EQ(Z::EscapeString("\xE2\x82\xAC"), "\\u20AC");
  // A broken UTF-8 byte cannot be kept: it becomes U+FFFD.
  EXPECT_EQ(Z::EscapeString("a\xFFz"), "a\\uFFFDz");
}

TEST(TextUtilities, UnescapeStringDecodesEscapesAndReportsBadOnes) {
  // The expected literal is split before "b" because a hexadecimal escape would otherwise take
  // that letter as a further digit.
  EXPECT_EQ(Z::UnescapeString("a\\u00e9b"), "a\xC3\xA9" "b");
  EXPECT_EQ(Z::UnescapeString("\\\"\\\\\\/\\b\\f\\n\\r\\t"), "\"\\/\b\f\n\r\t");
  EXPECT_EQ(Z::UnescapeString("\\uD83D\\uDE00"), "\xF0\x9F\x98\x80");
  // The x separates the two surrogates, so neither finds its partner and each becomes U+FFFD (EF
  // BF BD).
  EXPECT_EQ(Z::UnescapeString("\\uD83Dx\\uDE00"), "\xEF\xBF\xBDx\xEF\xBF\xBD");
  EXPECT_EQ(Z::UnescapeString("plain"), "plain");
  // Bytes that are not UTF-8 cannot be handed on as text.
  EXPECT_EQ(Z::UnescapeString("a\xFF" "b\xEF\xBF\xBD\xC3"), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD\xEF\xBF\xBD");
  // C3 needs a continuation byte, which "(" is not, so it alone is replaced. The cut-off sequence
  // E2 82 gives one U+FFFD per byte, not one for the pair.
  EXPECT_EQ(Z::UnescapeString("\xC3(\\n\xE2\x82"), "\xEF\xBF\xBD(\n\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(ErrorOf([] { Z::UnescapeString("\\x"); }), "Invalid code at position 1");
  EXPECT_EQ(ErrorOf([] { Z::UnescapeString("\\"); }), "Unexpected end of string");
  EXPECT_EQ(ErrorOf([] { Z::UnescapeString("ab\\u12"); }), "Invalid code at position 3");
  // Positions count from 0 in 16-bit units and name the character after the backslash: one unit
  // for the accented letter, two for the emoji, the backslash at 3, so "u" is at 4.
  EXPECT_EQ(ErrorOf([] { Z::UnescapeString("\xC3\xA9\xF0\x9F\x98\x80\\u12G4"); }), "Invalid code at position 4");
}

TEST(TextUtilities, FixMarkupEscapesTheBasicEntitiesAndOptionallyTheSpecialCharacters) {
  EXPECT_EQ(Z::FixMarkup("a<b & \"c\"", false), "a&lt;b &amp; &quot;c&quot;");
  // With the flag set, spaces turn into &nbsp; as well, while the basic entities come out the same
  // in both modes.
  EXPECT_EQ(Z::FixMarkup("a<b & \"c\"", true), "a&lt;b&nbsp;&amp;&nbsp;&quot;c&quot;");
  // Characters with a named entity use the name, the others their decimal code: 4E2D hexadecimal
  // is 20013.
  EXPECT_EQ(Z::FixMarkup("\xC3\xA9\xC3\x89$'\xE2\x82\xAC\xE4\xB8\xAD>", true), "&eacute;&Eacute;&#36;&#39;&euro;&#20013;&gt;");
  EXPECT_EQ(Z::FixMarkup("\xC3\xA9 x", false), "\xC3\xA9 x");
}

TEST(TextUtilities, UnFixMarkupDecodesInOnePass) {
  EXPECT_EQ(Z::UnFixMarkup("&Otilde;x", true, true), "\xC3\x95x");
  EXPECT_EQ(Z::UnFixMarkup("&otilde;&Otilde;", true, true), "\xC3\xB5\xC3\x95");
  EXPECT_EQ(Z::UnFixMarkup("a&lt;b &amp; &quot;c&quot;&gt;", false, false), "a<b & \"c\">");
  // A decoded "&" never starts a second entity.
  EXPECT_EQ(Z::UnFixMarkup("&amp;quot;&amp;lt;", true, false), "&quot;&lt;");
  // The third argument leaves the basic entities alone, so &lt; survives. Decimal and hexadecimal
  // codes are both read, and &nbsp; becomes a plain space, which the round trip below relies on.
  EXPECT_EQ(Z::UnFixMarkup("&nbsp;&#36;&#x00FD;&lt;", true, true), " $\xC3\xBD&lt;");
  // With the second argument false only the basic entities are decoded, so &eacute; stays.
  EXPECT_EQ(Z::UnFixMarkup("&eacute;&lt;", false, false), "&eacute;<");
  // Round trip of everything FixMarkup writes from the table.
  const std::string text = "Caf\xC3\xA9 <\"M\xC3\xBCller\" & S\xC3\xB8n> \xC2\xA9 2024";
  EXPECT_EQ(Z::UnFixMarkup(Z::FixMarkup(text, true), true, false), text);
}

TEST(TextUtilities, UnFixMarkupReadsTheBasicEntitiesInAnyLetterCase) {
  struct Case {
    const char* markup;
    bool specialCharsOnly;
    const char* text;
  };
  // The last two rows cover the limits: "&AMP;LT;" is decoded once and stops at "&LT;", and
  // specialCharsOnly leaves a basic entity untouched whatever its case.
  for (const Case& c : {Case{"&LT;b", false, "<b"}, Case{"a&Gt;", false, "a>"}, Case{"&AMP;x", false, "&x"},
                        Case{"&QuOt;q&quot;", false, "\"q\""}, Case{"&LT;&lt;&lT;", false, "<<<"},
                        Case{"&AMP;LT;", false, "&LT;"}, Case{"&LT;", true, "&LT;"}})
    EXPECT_EQ(Z::UnFixMarkup(c.markup, true, c.specialCharsOnly), c.text) << c.markup;
  // The other entities keep their letter case.
  EXPECT_EQ(Z::UnFixMarkup("&OTILDE;&NBSP;", true, false), "&OTILDE;&NBSP;");
}

TEST(TextUtilities, MarkupRowsAndTheirIndex) {
  EXPECT_EQ(Z::GetMarkupIndex("amp;"), 0);
  EXPECT_EQ(Z::GetMarkupIndex("QUOT;"), 3);
  EXPECT_EQ(Z::GetMarkupIndex("&nbsp;"), 4);
  EXPECT_EQ(Z::GetMarkupIndex("&aacute;"), 21);
  EXPECT_EQ(Z::GetMarkupIndex("&Aacute;"), 41);
  EXPECT_EQ(Z::GetMarkupIndex("&AACUTE;"), 21);  // the exact-case rule looks for the fragments as written
  EXPECT_EQ(Z::GetMarkupIndex("&nothing;"), -1);
  // GetSpecialChar counts from 1, whereas GetMarkupIndex gave 0 for the same ampersand. A number
  // past the last row, such as 93, yields empty text instead of an error.
  EXPECT_EQ(Z::GetSpecialChar(1), "&");
  EXPECT_EQ(Z::GetSpecialChar(6), "\xC3\xA9");
  EXPECT_EQ(Z::GetSpecialChar(92), "\xC2\xB3");
  EXPECT_EQ(Z::GetSpecialChar(93), "");
}

// Letter case is ignored, except for a text holding an entity fragment as written ("cute", "grave", "uml",
// "circ", "tilde", "ring", "cedil"), which must match exactly: "&Aacute;" is not "&aacute;".
TEST(TextUtilities, IndexOfTextInArrayIgnoresLetterCaseButForEntityNames) {
  const std::vector<std::string> names = {"Width", "Caption", "Strings", "Acute", "&Aacute;", "&aacute;", "strings"};
  struct Case {
    const char* text;
    int index;
  };
  // "strings" contains "ring", so it must match exactly and skips "Strings" at 2 to reach 6.
  // "acute" contains "cute" and finds nothing, while "ACUTE" contains no fragment as written and
  // matches "Acute" at 3. Where case is ignored, the first match wins, as "&AACUTE;" shows with 4
  // rather than 5.
  const Case cases[] = {
      {"caption", 1}, {"WIDTH", 0}, {"height", -1},  {"Strings", 2},  {"strings", 6},
      {"STRINGS", 2},  // "STRINGS" holds no fragment as written
      {"acute", -1},  {"ACUTE", 3}, {"&aacute;", 5}, {"&Aacute;", 4}, {"&AACUTE;", 4},
  };
  for (const Case& c : cases) EXPECT_EQ(Z::IndexOfTextInArray(c.text, names), c.index) << c.text;
  // Excluding "strings" keeps a property named "Strings".
  EXPECT_EQ(Z::IndexOfTextInArray("Strings", {"strings"}), -1);
}

TEST(TextUtilities, HtmlStripAndIsHtml) {
  // Only <br> and <hr> leave a line break behind; other tags vanish without a trace, which is why
  // the two paragraphs below run together. A "<" that is never closed is kept as text.
  EXPECT_EQ(Z::HTMLStrip("<b>bold</b> a<br>b<Hr>c"), "bold a\r\nb\r\nc");
  EXPECT_EQ(Z::HTMLStrip("x <y"), "x <y");
  EXPECT_EQ(Z::HTMLStrip("<p>one</p><p>two</p>"), "onetwo");
  EXPECT_TRUE(Z::IsHTML("a</b>"));
  EXPECT_TRUE(Z::IsHTML("<img/>"));
  EXPECT_TRUE(Z::IsHTML("a<bR>b"));
  EXPECT_FALSE(Z::IsHTML("a < b > c"));
  EXPECT_TRUE(Z::IsHTMLUnicode("x<BR>"));
}

TEST(TextUtilities, UrlEncodingAndDecoding) {
  EXPECT_EQ(Z::URLEncode("a b/\xC3\xBC"), "a%20b%2F%C3%BC");
  EXPECT_EQ(Z::URLEncode("A-z.0_~+"), "A-z.0_%7E%2B");
  // A malformed escape is dropped together with its two characters, but one cut short by the end
  // of the text loses just the percent sign, so "ab%4" gives "ab4".
  EXPECT_EQ(Z::URLDecode("a%zzb"), "ab");
  EXPECT_EQ(Z::URLDecode("a%2fb%2F"), "a/b/");
  EXPECT_EQ(Z::URLDecode("%C3%BC+x"), "\xC3\xBC+x");
  EXPECT_EQ(Z::URLDecode("ab%4"), "ab4");
  EXPECT_EQ(Z::URLDecode("ab%"), "ab");
  EXPECT_EQ(Z::URLDecode(""), "");
  // Trimming has to follow decoding, since the space and the tab removed here are themselves
  // partly written as escapes.
  EXPECT_EQ(Z::URLDecode("%20 x%09", true), "x");
  EXPECT_EQ(Z::URLDecode(Z::URLEncode("\xE2\x82\xAC / \xF0\x9F\x98\x80")), "\xE2\x82\xAC / \xF0\x9F\x98\x80");
}

TEST(TextUtilities, Base64WithAndWithoutTheUrlAlphabet) {
  // The length is passed explicitly because the data holds a zero byte, at which a plain C string
  // would end. FB FF BE splits into the six-bit values 62, 63, 62, 62, so both characters that
  // differ between the alphabets occur.
  const std::string bytes("\xFB\xFF\xBE\x00\x01", 5);
  std::istringstream in(bytes);
  in.seekg(3);  // the whole stream is taken, from its start
  EXPECT_EQ(Z::SaveStreamToBase64(in), "+/++AAE=");
  EXPECT_EQ(Z::EncodeBytesToBase64(bytes, true), "-_--AAE");
  EXPECT_EQ(Z::Decode64ToBytes("+/++AAE="), bytes);
  EXPECT_EQ(Z::Decode64ToBytes("-_--AAE", true), bytes);   // length 7
  EXPECT_EQ(Z::Decode64ToBytes("-_--AA", true), bytes.substr(0, 4));  // length 6
  EXPECT_EQ(Z::Decode64ToBytes(""), "");
  // Missing padding is accepted only with the URL flag; without it a length that is not a multiple
  // of four is refused.
  EXPECT_THROW(Z::Decode64ToBytes("abc"), EVgConvertError);
  EXPECT_THROW(Z::Decode64ToBytes("ab!="), EVgConvertError);
  std::ostringstream out;
  out << "x";
  // Decoded bytes are written after what the stream already holds, so "x" stays in front.
  Z::LoadStreamFromBase64("aGk", out, true);
  EXPECT_EQ(out.str(), "xhi");
}

TEST(TextUtilities, HexadecimalText) {
  std::istringstream in(std::string("\x00\xAB\x7F", 3));
  EXPECT_EQ(Z::SaveStreamToHexStr(in), "00AB7F");
  EXPECT_EQ(Z::HexStrToBytes("00aB7f"), std::string("\x00\xAB\x7F", 3));
  EXPECT_THROW(Z::HexStrToBytes("ABC"), EVgConvertError);
  EXPECT_THROW(Z::HexStrToBytes("A G0"), EVgConvertError);
  std::ostringstream out;
  Z::LoadStreamFromHexStr("4142F", out);  // the odd tail is ignored
  EXPECT_EQ(out.str(), "AB");
}

TEST(TextUtilities, CharacterSetsAndPositions) {
  EXPECT_EQ(Z::AlphaCharSet().size(), 52u);
  // Sets are plain strings here: removing "b" keeps the order and the duplicates of what remains.
  EXPECT_EQ(Z::SubCharSet(Z::CreateCharSet("abcabc"), Z::CreateCharSet("b")), u"acac");
  EXPECT_EQ(Z::AddCharSet(Z::NumericCharSet(), u"x"), u"0123456789x");
  EXPECT_TRUE(Z::CharInSet(u'x', Z::CreateCharSet("xyz")));
  EXPECT_TRUE(Z::IsLetterOrDigit(u'7'));
  EXPECT_FALSE(Z::IsLetterOrDigit(u'_'));
  // Positions start at 1 and count characters, not UTF-8 bytes. Positions outside the text return
  // 0.
  EXPECT_EQ(Z::CharInStr("a\xC3\xA9", 2), u'\u00E9');
  EXPECT_EQ(Z::CharInStr("a", 0), 0);
  EXPECT_EQ(Z::CharInStr("a", 2), 0);
  // Positions count 16-bit units: the emoji takes two.
  EXPECT_EQ(Z::IPos("B", "\xF0\x9F\x98\x80" "ab"), 4);
  EXPECT_EQ(Z::IPos("x", "ab"), 0);
  int at = -1;
  EXPECT_EQ(Z::VarPos("b", "aBb", at), 3);
  EXPECT_EQ(at, 3);
  EXPECT_EQ(Z::VarPosNoCase("b", "aBb", at), 2);
  std::string dest = "<B>x<b>";
  // The search ignores letter case, but only the first match is replaced, so the later "<b>"
  // remains.
  EXPECT_TRUE(Z::TagReplaceString("<b>", "[", dest));
  EXPECT_EQ(dest, "[x<b>");
  EXPECT_FALSE(Z::TagReplaceString("<i>", "[", dest));
  EXPECT_EQ(Z::AddBackslash("C:"), "C:\\");
  EXPECT_EQ(Z::AddBackslash("C:\\"), "C:\\");
  EXPECT_EQ(Z::AddBackslash(""), "");
  EXPECT_EQ(Z::AddForwardslash("a"), "a/");
}

TEST(TextUtilities, SplitAndTheBestDelimiter) {
  std::vector<std::string> f;
  Z::Split(',', "a,\"b,c\",,d", false, f);
  EXPECT_EQ(f, (std::vector<std::string>{"a", "b,c", "", "d"}));
  // Setting the flag drops empty fields. The output vector is refilled by each call, so results do
  // not pile up.
  Z::Split(',', "a,\"b,c\",,d", true, f);
  EXPECT_EQ(f, (std::vector<std::string>{"a", "b,c", "d"}));
  Z::Split(';', "x; y", false, f);
  EXPECT_EQ(f, (std::vector<std::string>{"x", " y"}));
  EXPECT_EQ(Z::GetBestDelimiter("a;b;c", "1;2;3"), ';');
  EXPECT_EQ(Z::GetBestDelimiter("a,b", ""), ',');
  EXPECT_EQ(Z::GetBestDelimiter("a\tb\tc", "1\t2\t3"), '\t');
  // No count agrees but 1 = 1: the first candidate absent from both lines wins.
  EXPECT_EQ(Z::GetBestDelimiter("a|b|c", "1|2"), ',');
  TVgFormatSettings comma;
  comma.DecimalSeparator = ',';
  // Each line holds two commas and one semicolon; as the comma is the decimal separator, the
  // semicolon is chosen.
  EXPECT_EQ(Z::GetBestDelimiter("1,5;2,5", "3,5;4,5", comma), ';');
}

TEST(TextUtilities, NumberHelpers) {
  struct MulDiv {
    int n, num, den, result;
  };
  // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. A million times a million does not
  // fit 32 bits, so the product needs a wider type. A zero denominator returns -1.
  for (const MulDiv& c : {MulDiv{5, 1, 2, 3}, MulDiv{-5, 1, 2, -3}, MulDiv{5, -1, 2, -3}, MulDiv{7, 1, 3, 2},
                          MulDiv{8, 1, 3, 3}, MulDiv{1000000, 1000000, 1000000, 1000000}, MulDiv{1, 2, 0, -1},
                          MulDiv{0, 0, 0, -1}}) {
    EXPECT_EQ(Z::MulDivInt(c.n, c.num, c.den), c.result) << c.n << "*" << c.num << "/" << c.den;
  }
  EXPECT_EQ(Z::MulDivSingle(3, 1, 0), -1.0f);
  EXPECT_EQ(Z::MulDivSingle(3, 1, 2), 1.5f);
  EXPECT_EQ(Z::FormatBytesAsString(1023), "1023 Bytes");
  EXPECT_EQ(Z::FormatBytesAsString(1536), "1.50 KB");
  EXPECT_EQ(Z::FormatBytesAsString(1048576), "1.00 MB");
  EXPECT_EQ(Z::FormatBytesAsString(0), "0 Bytes");
  EXPECT_EQ(Z::FormatBytesAsString(-1), "");
  EXPECT_EQ(Z::FormatBytesAsString(3LL << 40), "3.00 TB");
  // TB is the largest unit, so bigger sizes just grow the number.
  EXPECT_EQ(Z::FormatBytesAsString(2048LL << 40), "2048.00 TB");
  // The word helpers of version numbers.
  static_assert(Z::HiWord(0x12345678u) == 0x1234 && Z::LoWord(0x12345678u) == 0x5678);
  EXPECT_EQ(Z::MakeWord(0x34, 0x12), 0x1234);
  EXPECT_EQ(Z::MakeLong(0x5678, 0x1234), 0x12345678u);
  // The low part comes first: the words are 0x0100 and 0x0201, and the second becomes the upper
  // half.
  EXPECT_EQ(Z::MakeLong(Z::MakeWord(0, 1), Z::MakeWord(1, 2)), 0x02010100u);  // 2.1.1.0
  EXPECT_EQ(Z::HiWord(0xFFFF0000u), 0xFFFF);
  EXPECT_EQ(Z::LoWord(0xFFFF0000u), 0);
  double v = 0;
  EXPECT_TRUE(Z::TryStrToFloatDot(" 1.25 ", v));
  EXPECT_EQ(v, 1.25);
  EXPECT_FALSE(Z::TryStrToFloatDot("1,25", v));
  EXPECT_THROW(Z::StrToFloatDot("x"), EVgConvertError);
  EXPECT_EQ(Z::StrToFloatDot("-2.5E-3"), -2.5e-3);
  // The double sum is slightly above 0.3, so the text is rounded to fewer digits than an exact
  // round trip would need.
  EXPECT_EQ(Z::FloatToStrDot(0.1 + 0.2), "0.3");
  EXPECT_EQ(Z::FloatToStrDot(1e20), "1E20");
  EXPECT_EQ(Z::FloatToStrDot(-1.5e-10), "-1.5E-10");
  EXPECT_EQ(Z::FloatToStrDot(123.456), "123.456");
  // Non-finite values as every other number text of the program spells them, and they read back.
  EXPECT_EQ(Z::FloatToStrDot(std::numeric_limits<double>::quiet_NaN()), "NAN");
  EXPECT_EQ(Z::FloatToStrDot(std::numeric_limits<double>::infinity()), "INF");
  EXPECT_EQ(Z::FloatToStrDot(-std::numeric_limits<double>::infinity()), "-INF");
  EXPECT_TRUE(Z::TryStrToFloatDot(Z::FloatToStrDot(std::numeric_limits<double>::quiet_NaN()), v));
  // NaN compares unequal even to itself, so EXPECT_EQ could not check this.
  EXPECT_TRUE(std::isnan(v));
  // 86400 seconds are one day, which puts the epoch itself at day 25569.
  EXPECT_EQ(Z::EpochToDateTime("86400"), 25570.0);
  EXPECT_THROW(Z::EpochToDateTime("x"), EVgConvertError);
  EXPECT_EQ(Z::EnDeCrypt(Z::EnDeCrypt("Secret 1")), "Secret 1");
  // Guards the line above, which a function returning its input unchanged would also pass.
  EXPECT_NE(Z::EnDeCrypt("Secret 1"), "Secret 1");
}

}  // namespace
}  // namespace tidewell
