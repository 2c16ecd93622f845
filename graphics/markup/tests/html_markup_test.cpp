// The caption markup: preparation, runs and tags, attributes, colours and sizes, by tables of cases.

#include <gtest/gtest.h>

#include <cstdio>

#include "graphics/markup/html_markup.h"
#include "testsupport/peer_skip.h"
#include "testsupport/python_peer.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace {

TEST(MarkupPreparation, Table) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"AT&amp;T", "AT&T"},
      {"&amp;lt;", "&lt;"},  // the run stage shows it as "<"
      {"&Eacute;t&eacute;", "\u00C9t\u00E9"},
      {"&EACUTE;", "&EACUTE;"},
      {"&#65;&#x41;&#X42;", "AAB"},
      {"&#x263a;", "\u263A"},
      {"&#128512;", "<J \U0001F600 >"},
      {"&#126979;", "\U0001F003"},  // below the emoji range: the character itself
      {"&#;", "&#;"},
      {"&#abc;", "&#abc;"},
      {"&#1234567;", "&#1234567;"},      // seven digits are too many
      {"&#65 ab;", "&#65 ab;"},          // the ";" seven after the "&" ends it: no number
      {"&#65 abc;", "Aabc;"},            // one further it does not: the first non-digit ends it and goes with it
      {"&#x1F600;", "<J \U0001F600 >"},  // six hex digits run past seven: the ";" ends them all the same
      {"&#65", "&#65"},                  // no end at all
      {"x &&#65; y", "x &&#65; y"},
      {"&#65; &&#66; &#67;", "A &&#66; &#67;"},  // decoding stops at the first "&&#"
      {"&amp;#65;", "&#65;"},
      // Inside a reference a waiting "&amp;" is still the four characters "&xx;", its ";" included.
      {"&#1&amp;2345;", "&#1&2345;"},
      {"&#12&amp;", "&#12&"},
      {"&#65&amp;;", "&#65&;"},
      {"&#123&amp;x", "{x"},  // its ";" falls outside the seven: the "&" ends the number and goes with it
      {"a<#b>c", "a#bc"},
      {"<#1><#2>", "#1<#2>"},  // only the first "<#"
      {"one\r\ntwo\n", "one<BR>two"},
      {"&xx;", "&xx;"},  // a text that really contains "&xx;" keeps it
      {"&amp;xx;", "&xx;"},
      {"&#xD800;", "&#xD800;"},  // no code point
      {"&#x110000;", "&#x110000;"},
      {"&copy; &laquo;&raquo; &frac12;", "\u00A9 \u00AB\u00BB \u00BD"},
      {"&quot;&apos;&dollar;", "\"'$"},
  };
  for (const Case& c : cases) EXPECT_EQ(PrepareHTMLText(c.in), c.out) << c.in;
}

// Around a numeric reference the text counts in characters (UTF-16 units, as the markup's text is), not in the
// bytes of their UTF-8 form, and an end character goes with the reference whole: both renderers' preparation.
TEST(MarkupPreparation, NumericReferencesBesideNonAsciiCharacters) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"caf&#233\u00E9 ok", "caf\u00E9 ok"},     // the end character is the whole "é"
      {"&#65\u00E9x", "Ax"},                     // two bytes, one character
      {"&#x41\u4E2D!", "A!"},                    // three bytes
      {"&#65\U0001F600x", "Ax"},                 // four bytes, two UTF-16 units
      {"&#1\u4E2D\u4E2D;", "&#1\u4E2D\u4E2D;"},  // the ";" five characters on ends it: no number
      {"&#65 \u4E2D;", "&#65 \u4E2D;"},          // six characters on (eight bytes): still the ";"
      {"&#65\U0001F600;", "&#65\U0001F600;"},    // six units on
      {"&#65\U0001F600\U0001F600\U0001F600;", "A\U0001F600\U0001F600;"},  // ten units on: the emoji ends it
      {"\u00E9&#65;\u00E9", "\u00E9A\u00E9"},
      {"\u4E2D&#x263a;\u4E2D&#233;", "\u4E2D\u263A\u4E2D\u00E9"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PrepareHTMLText(c.in), c.out) << c.in;
    EXPECT_EQ(PrepareGraphicsHTMLText(c.in), c.out) << c.in;
  }
}

// The drawing API renderer's order: named references and "&amp;" first, so "&amp;#65;" is decoded at last.
TEST(MarkupPreparation, GraphicsOrder) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"AT&amp;T", "AT&T"},
      {"&amp;#65;", "A"},
      {"&amp;amp;", "&"},  // replaced until none is left
      {"&amp;lt;", "&lt;"},
      {"&eacute;&#x41;", "\u00E9A"},
      {"a<#b>c&#66;", "a#bcB"},
      {"x &&#65; y", "x &&#65; y"},
      {"one\r\ntwo", "one<BR>two"},
  };
  for (const Case& c : cases) EXPECT_EQ(PrepareGraphicsHTMLText(c.in), c.out) << c.in;
}

TEST(MarkupRuns, EntitiesCutsAndTags) {
  EXPECT_EQ(ResolveRunEntities("a&NBSP;b&Lt;c&gt;d&amp;"), "a b<c>d&amp;");
  EXPECT_EQ(CutRun("hello world<b>", false), "hello world");
  EXPECT_EQ(CutRun("hello world<b>", true), "hello ");
  EXPECT_EQ(CutRun("tail", true), "tail");
  EXPECT_EQ(CutTag("<b>bold"), "<b>");
  EXPECT_EQ(CutTag("<b"), "");
  EXPECT_EQ(CutTag("<"), "");
  EXPECT_EQ(CutTag("<font color"), "");
}

TEST(MarkupTags, RecognitionByFirstLetters) {
  using enum TMarkupTag;
  struct Case {
    const char* tag;
    TMarkupTag kind;
    bool closing;
  };
  const Case cases[] = {
      {"<b>", B, false},
      {"</B>", B, true},
      {"<BR>", BR, false},
      {"<br/>", BR, false},
      {"<BODY bgcolor=\"#fff\">", Body, false},
      {"</BODY>", Body, true},
      {"</BX>", Blink, true},
      {"</BR>", Blink, true},
      {"</BLINK>", Blink, true},  // a closing B other than "</B>" puts the colour back; it breaks no line
      {"<BLINK>", Blink, false},
      {"<i>", I, false},
      {"</Italic>", I, true},
      {"</IMG>", I, true},  // every closing I ends italic
      {"</IND>", I, true},
      {"<IMG src=\"a\">", Img, false},
      {"<IND x=\"5\">", Ind, false},
      {"<u>", U, false},
      {"<UL>", UL, false},
      {"<Underline>", UL, false},
      {"</UL>", UL, true},
      {"<s>", S, false},
      {"</Span>", S, true},
      {"<SUB>", Sub, false},
      {"<sup>", Sup, false},
      {"</SUP>", Sup, true},
      {"<SHAD>", Shad, false},
      {"<LI>", LI, false},
      {"<HR>", HR, false},
      {"<HI>", Hi, false},
      {"<P align=\"right\">", P, false},
      {"<FONT color=\"clRed\">", Font, false},
      {"<a href=\"x\">", A, false},
      {"</A>", A, true},
      {"<OFS x=\"9\">", Ofs, false},
      {"</O>", Ofs, true},
      {"<E>", E, false},
      {"<Z>", Z, false},
      {"<J x >", Emoji, false},
      {"<CONTROL TYPE=\"EDIT\">", Control, false},
      {"<Col>", Control, false},
      {"<C>", None, false},
      {"<TABLE>", None, false},
      {"</>", None, false},
      {"</a", None, false},
  };
  for (const Case& c : cases) {
    const TMarkupTagInfo t = RecogniseTag(c.tag);
    EXPECT_EQ(t.Tag, c.kind) << c.tag;
    if (c.kind != None) {
      EXPECT_EQ(t.Closing, c.closing) << c.tag;
    }
  }
}

TEST(MarkupTags, Attributes) {
  const TMarkupTagInfo font = RecogniseTag("<FONT bgcolor=\"#00ff00\" color=\"clRed\" size=\"3\" face=\"Arial\">");
  std::string v;
  ASSERT_TRUE(GetAttribute(font, " COLOR", false, v));
  EXPECT_EQ(v, "CLRED");
  EXPECT_EQ(MarkupColor(v), 0x0000FF);
  ASSERT_TRUE(GetAttribute(font, "BGCOLOR", false, v));
  EXPECT_EQ(MarkupColor(v), 0x00FF00);
  ASSERT_TRUE(GetAttribute(font, "SIZE", false, v));
  EXPECT_EQ(MarkupFontSize(MarkupNumber(v)), 12);
  EXPECT_FALSE(GetAttribute(font, "ALIGN", false, v));
  const TMarkupTagInfo bg = RecogniseTag("<FONT bgcolor=\"#00ff00\">");
  EXPECT_FALSE(GetAttribute(bg, " COLOR", false, v));  // BGCOLOR does not count as COLOR
  const TMarkupTagInfo a = RecogniseTag("<a href=\"Http://X.org/Page\" title=\"Go There\">");
  ASSERT_TRUE(GetAttribute(a, "HREF", true, v));
  EXPECT_EQ(v, "Http://X.org/Page");
  ASSERT_TRUE(GetAttribute(a, "TITLE", true, v));
  EXPECT_EQ(v, "Go There");
  const TMarkupTagInfo open = RecogniseTag("<IND x=\"12>");  // no closing quote: to the end
  ASSERT_TRUE(GetAttribute(open, "X", false, v));
  EXPECT_EQ(MarkupNumber(v), 12);
}

TEST(MarkupTags, ColoursNumbersAndSizes) {
  EXPECT_EQ(MarkupColor("#FF8000"), 0x0080FF);
  EXPECT_EQ(MarkupColor("#ff8000"), 0x0080FF);
  EXPECT_EQ(MarkupColor("clRed"), 0x0000FF);
  EXPECT_EQ(MarkupColor("CLNAVY"), 0x800000);
  EXPECT_EQ(MarkupColor("clHighlight"), clHighlight);
  EXPECT_EQ(MarkupColor("clInfoBk"), static_cast<TColor>(0xFF000018));
  EXPECT_EQ(MarkupColor("pink"), 0);
  EXPECT_EQ(MarkupNumber(" 42px"), 42);
  EXPECT_EQ(MarkupNumber("abc"), 0);
  const std::pair<int, int> sizes[] = {{1, 8}, {2, 10}, {3, 12}, {4, 14}, {5, 16}, {20, 20}, {0, 0}, {6, 6}};
  for (auto [in, out] : sizes) EXPECT_EQ(MarkupFontSize(in), out) << in;
}

// The 77 named references against Python's table of HTML5 names, and numeric references against
// html.unescape.
TEST(MarkupPreparation, ReferencesAgreeWithPython) {
  const std::string py = test::PythonWith("html");
  if (py.empty()) TW_PEER_MISSING() << "no python3";
  const char* names[] = {
      "eacute", "egrave", "euml",   "ecirc",  "oacute", "ograve", "ouml",   "ocirc",  "iacute", "igrave", "iuml",
      "icirc",  "uacute", "ugrave", "uuml",   "ucirc",  "aacute", "agrave", "auml",   "acirc",  "Eacute", "Egrave",
      "Euml",   "Ecirc",  "Oacute", "Ograve", "Ouml",   "Ocirc",  "Iacute", "Igrave", "Iuml",   "Icirc",  "Uacute",
      "Ugrave", "Uuml",   "Ucirc",  "Aacute", "Agrave", "Auml",   "Acirc",  "ccedil", "Ccedil", "oslash", "Oslash",
      "aring",  "Aring",  "copy",   "reg",    "euro",   "laquo",  "raquo",  "atilde", "Atilde", "otilde", "Otilde",
      "szlig",  "trade",  "pound",  "dollar", "sect",   "permil", "para",   "quot",   "apos",   "yen",    "curren",
      "cent",   "plusmn", "iexcl",  "laquo",  "raquo",  "deg",    "ntilde", "Ntilde", "frac14", "frac12", "frac34"};
  static_assert(std::size(names) == 77);
  const char* numeric[] = {"&#65;", "&#x41;", "&#X4a;", "&#233;", "&#x263a;", "&#8364;", "&#x1F003;", "&#169;"};
  test::TempDir dir;
  std::string expected, ours;
  for (const char* n : names) {
    expected += std::string("&") + n + ";\n";
    ours += PrepareHTMLText(std::string("&") + n + ";") + "\n";
  }
  for (const char* n : numeric) {
    expected += std::string(n) + "\n";
    ours += PrepareHTMLText(n) + "\n";
  }
  const auto in = dir.Write("refs.txt", expected);
  const auto mine = dir.Write("ours.txt", ours);
  const auto script = dir.Write("check.py",
                                "import html, html.entities, sys\n"
                                "refs = open(sys.argv[1], encoding='utf-8').read().split('\\n')[:-1]\n"
                                "ours = open(sys.argv[2], encoding='utf-8').read().split('\\n')[:-1]\n"
                                "bad = 0\n"
                                "for r, o in zip(refs, ours):\n"
                                "    name = r[1:]\n"
                                "    want = html.entities.html5[name] if not r.startswith('&#') else html.unescape(r)\n"
                                "    if want != o:\n"
                                "        bad += 1; print('differs', r, repr(want), repr(o))\n"
                                "print('checked', len(refs), 'bad', bad)\n");
  const std::string cmd = py + " " + script.string() + " " + in.string() + " " + mine.string();
  FILE* pipe = popen(cmd.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buf[512];
  while (fgets(buf, sizeof buf, pipe) != nullptr) out += buf;
  EXPECT_EQ(pclose(pipe), 0) << out;
  EXPECT_EQ(out, "checked 85 bad 0\n");
}

}  // namespace
}  // namespace tidewell
