// The CSS parser: sheets from style elements and linked files, selectors and rule keys, declarations,
// shorthands, comments, at-rules and style attributes.

#include <gtest/gtest.h>

#include "htmlview/css/css_parser.h"
#include "htmlview/css/style_list.h"
#include "htmlview/printing/media_match.h"
#include "htmlview/tests/fake_font_provider.h"
#include "htmlview/tests/htmlview_fixture.h"
#include "htmlview/tests/style_doc.h"

namespace tidewell::htmlview {
namespace {

using test::StyleDoc;
using test::Utf8;

class CssParser : public test::HtmlViewTest {};

std::u16string Text(const TProperties* p, int i) {
  if (!p) return u"<no rule>";
  const TPropValue& v = p->Props[static_cast<size_t>(i)];
  if (VarIsStr(v)) return VarStr(v);
  if (VarIsInt(v)) return u"#" + css::Widen(std::to_string(VarInt(v)));
  return u"<empty>";
}

// The author rules only (the default sheet left out).
std::vector<std::u16string> AuthorKeys(const char16_t* css) {
  TStyleList styles;
  auto buffer = TBuffer::CreateFromText(css, 1200, u"x.css");
  THtmlStyleTagParser parser(false);
  char16_t c = 0;
  parser.DoStyle(styles, c, *buffer, u"", u"", true);
  std::vector<std::u16string> keys;
  for (const auto& [k, v] : styles.Rules()) keys.push_back(k);
  return keys;
}

TEST_F(CssParser, InfoPageKeysAndStopAtEndTag) {
  for (const char16_t* sheet : {test::kInfoPageSheet, test::kDevicePageSheet}) {
    const std::u16string page = std::u16string(u"<!--") + sheet + u"--></style></head><body>";
    auto buffer = TBuffer::CreateFromText(page, 1200, u"page");
    TStyleList styles;
    THtmlStyleTagParser parser(false);
    char16_t c = 0;
    parser.DoStyle(styles, c, *buffer, u"", u"", false);
    EXPECT_EQ(c, u'<');
    // The buffer is positioned to read the "<" of the end tag again.
    EXPECT_EQ(buffer->NextChar(), u'<');
    EXPECT_EQ(buffer->NextChar(), u'/');
    std::vector<std::u16string> keys;
    for (const auto& [k, v] : styles.Rules()) keys.push_back(k);
    std::vector<std::u16string> expected = {u".b",  u".hex", u".pl20", u".pr20", u".rl",
                                            u".rt", u".vmt", u"body",  u"td"};
    if (sheet == test::kDevicePageSheet) expected = {u".b", u".hex", u".i", u".rt", u".topic", u".vmt", u"body", u"td"};
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(Text(styles.Find(u".hex"), FontFamily), u"\"courier new\", courier, monospace");
    EXPECT_EQ(Text(styles.Find(u"body"), FontSize), u"80%");
  }
}

// Only the style element's end tag ends its sheet: a "<" anywhere else is an ordinary character, which makes
// its declaration or selector invalid (in a media query it may be a range's) but leaves the rules after it (and
// keeps the rest of the sheet from being shown on the page as text).
TEST_F(CssParser, OnlyTheEndTagEndsAStyleElement) {
  for (const bool fromLink : {false, true}) {
    SCOPED_TRACE(fromLink ? "linked sheet" : "style element");
    StyleDoc a;
    EXPECT_EQ(a.Sheet(u"p { color: red; < margin-left: 3px } div { color: blue }", fromLink), 0);
    EXPECT_EQ(Text(a.Styles.Find(u"p"), Color), u"#255");
    EXPECT_EQ(Text(a.Styles.Find(u"div"), Color), u"#16711680");
    StyleDoc b;
    EXPECT_EQ(b.Sheet(u"p { color: red } < div { color: blue } i { color: green }", fromLink), 0);
    EXPECT_EQ(b.Styles.Find(u"div"), nullptr);
    EXPECT_EQ(b.Styles.Find(u" div"), nullptr);
    EXPECT_NE(b.Styles.Find(u"i"), nullptr);
    StyleDoc c;  // a range's "<"
    EXPECT_EQ(c.Sheet(u"@media (width <= 600px) { p { color: red } } p { margin-left: 5px }", fromLink), 0);
    EXPECT_EQ(Text(c.Styles.Find(u"p"), Color), u"#255");
    EXPECT_EQ(Text(c.Styles.Find(u"p"), MarginLeft), u"5px");
    StyleDoc d;
    EXPECT_EQ(d.Sheet(u"a<b { color: red } @import url(x<y.css); b { color: blue }", fromLink), 0);
    EXPECT_EQ(Text(d.Styles.Find(u"b"), Color), u"#16711680");
  }
  const std::u16string page = u"@media (width <= 600px) { p { color: red } } p { margin-left: 5px }</style><p>hi";
  auto buffer = TBuffer::CreateFromText(page, 1200, u"page");
  TStyleList styles;
  THtmlStyleTagParser parser(false);
  char16_t c = 0;
  parser.DoStyle(styles, c, *buffer, u"", u"", false);
  EXPECT_EQ(c, u'<');
  std::u16string rest;
  for (char16_t ch; (ch = buffer->NextChar()) != 0;) rest.push_back(ch);
  EXPECT_EQ(Utf8(rest), "</style><p>hi");
  EXPECT_EQ(Text(styles.Find(u"p"), MarginLeft), u"5px");
}

// An unclosed quotation or bracket in a style element must not carry the sheet past the element's end tag:
// the page after it is left in the buffer for the builder. Inside a closed quotation "<" stays part of the text.
TEST_F(CssParser, EndTagEndsAnUnclosedValue) {
  struct Case {
    const char16_t* sheet;
    const char16_t* page;  // what follows the sheet, and is left in the buffer
  } cases[] = {
      {u"p { font-family: \"x } div { margin-left: 1px }", u"</STYLE><b>hello</b>\n<i>more</i>"},
      {u"p { background: url(x.png", u"</STYLE><b>hello</b>\n<i>more</i>"},
      {u"p { color: red ! \"x", u"</STYLE><b>hello</b>\n<i>more</i>"},
      // An unclosed string in an at-rule or a selector ends there too.
      {u"p { color: red } @import \"x.css", u"</style></head><body><p>hi</p>"},
      {u"p { color: red } @charset 'x", u"</style></head><body><p>hi</p>"},
      {u"p { color: red } a[title=\"x]{color:red}", u"</style></head><body><p>hi</p>"},
      {u"p { color: red } i, a[title=\"x\\", u"</style></head><body><p>hi</p>"},
  };
  for (const auto& k : cases) {
    auto buffer = TBuffer::CreateFromText(std::u16string(k.sheet) + k.page, 1200, u"page");
    TStyleList styles;
    THtmlStyleTagParser parser(false);
    char16_t c = 0;
    parser.DoStyle(styles, c, *buffer, u"", u"", false);
    EXPECT_EQ(c, u'<') << Utf8(k.sheet);
    std::u16string rest;
    for (char16_t ch; (ch = buffer->NextChar()) != 0;) rest.push_back(ch);
    EXPECT_EQ(Utf8(rest), Utf8(k.page)) << Utf8(k.sheet);
    EXPECT_NE(styles.Find(u"p"), nullptr) << Utf8(k.sheet);
  }
  StyleDoc d;
  EXPECT_EQ(d.Sheet(u"p { font-family: \"a</b\", serif; margin-left: 2px }", false), 0);
  EXPECT_EQ(Text(d.Styles.Find(u"p"), FontFamily), u"\"a</b\", serif");
  EXPECT_EQ(Text(d.Styles.Find(u"p"), MarginLeft), u"2px");
}

TEST_F(CssParser, Declarations) {
  StyleDoc d;
  d.Sheet(
      u"p { color = red; margin-left :3px ;; padding-top: 1px !important; padding-left: 2px ! bogus; "
      u"width: 5px }");
  const TProperties* p = d.Styles.Find(u"p");
  EXPECT_EQ(Text(p, Color), u"#255");
  EXPECT_EQ(Text(p, MarginLeft), u"3px");
  EXPECT_EQ(Text(p, PaddingTop), u"1px");
  EXPECT_TRUE(p->Important[PaddingTop]);
  EXPECT_EQ(Text(p, PaddingLeft), u"2px");
  EXPECT_FALSE(p->Important[PaddingLeft]);
  EXPECT_EQ(Text(p, piWidth), u"5px");
}

TEST_F(CssParser, QuotesAreRespected) {
  StyleDoc d;
  d.Sheet(u"p { font-family: \"a}b;c\", serif; color: red } div { margin-left: 1px }");
  EXPECT_EQ(Text(d.Styles.Find(u"p"), FontFamily), u"\"a}b;c\", serif");
  EXPECT_EQ(Text(d.Styles.Find(u"p"), Color), u"#255");
  EXPECT_EQ(Text(d.Styles.Find(u"div"), MarginLeft), u"1px");
}

// Inside a quoted string only a mark of its own kind ends it: the apostrophe in "Bob's Font" (or a double mark
// in single quotes) is text, and the declarations and rules after the string are read.
TEST_F(CssParser, AQuotationMarkOfTheOtherKindIsText) {
  for (const char16_t* sheet : {u"p { font-family: \"Bob's Font\", serif; color: red } div { margin-left: 1px }",
                                u"p { content: \"it's\"; color: red }\ndiv { margin-left: 1px }",
                                u"p { font-family: 'a\"b'; color: red } div { margin-left: 1px }",
                                u"p { margin-left: 2px ! x \"it's\"; color: red } div { margin-left: 1px }"}) {
    SCOPED_TRACE(Utf8(sheet));
    for (const bool fromLink : {true, false}) {
      StyleDoc d;
      EXPECT_EQ(d.Sheet(sheet, fromLink), 0);
      EXPECT_EQ(Text(d.Styles.Find(u"p"), Color), u"#255");
      EXPECT_EQ(Text(d.Styles.Find(u"div"), MarginLeft), u"1px");
    }
  }
  StyleDoc d;
  d.Sheet(u"p { font-family: \"Bob's Font\", serif }");
  EXPECT_EQ(Text(d.Styles.Find(u"p"), FontFamily), u"\"bob's font\", serif");
  TProperties a(false, 96);
  ParseStyleAttribute(u"font-family: 'Bob\"s'; margin-left: 5px", a);
  EXPECT_EQ(Text(&a, FontFamily), u"'bob\"s'");
  EXPECT_EQ(Text(&a, MarginLeft), u"5px");
}

// Blocks the reader skips whole (an @media block for another medium, @font-face and other at-rules) hold
// strings: a brace, "/*" or "<" inside one belongs to the string and neither ends the block early, opens a
// comment nor ends the sheet. An unquoted url(...) is one token: "/*" in it opens no comment either.
TEST_F(CssParser, SkippedBlocksAndUrlsKeepTheirStrings) {
  for (const char16_t* sheet : {
           u"@media print { p { font-family: \"/*\" } } div { color: red }",
           u"@media print { p { font-family: \"}\" } } div { color: red }",
           u"@media print { p { font-family: 'a{b' } } div { color: red }",
           u"@media print { p { content: \"it's }\" } } div { color: red }",
           u"@media print { p { content: \"<\" } } div { color: red }",
           u"@font-face { font-family: \"a/*b\"; src: url(x.ttf) } div { color: red }",
           u"@font-face { src: url(a/*b.ttf) } div { color: red }",
           u"@page { @top-center { content: \"}\" } } div { color: red }",
           u"@import url(a/*b.css); div { color: red }",
           u"@media print { p { background: URL( x/*y.png ) } } div { color: red }",
       }) {
    SCOPED_TRACE(Utf8(sheet));
    for (const bool fromLink : {true, false}) {
      StyleDoc d;
      EXPECT_EQ(d.Sheet(sheet, fromLink), 0) << fromLink;
      EXPECT_EQ(Text(d.Styles.Find(u"div"), Color), u"#255") << fromLink;
      EXPECT_EQ(d.Styles.Find(u"p")->Props[Color], TPropValue()) << fromLink;  // the default sheet's p
    }
  }
  StyleDoc d;
  d.Sheet(u"p { background-image: url(a/*b.png); color: red } div { margin-left: 3px /* x */ }");
  EXPECT_EQ(Text(d.Styles.Find(u"p"), BackgroundImage), u"url(a/*b.png)");
  EXPECT_EQ(Text(d.Styles.Find(u"p"), Color), u"#255");
  EXPECT_EQ(Text(d.Styles.Find(u"div"), MarginLeft), u"3px");
  // Comments still count around a url and in a word that only ends in "url".
  StyleDoc e;
  e.Sheet(
      u"p { background: url(a.png) /* } */ red; font-family: myurl(/* } */ x); color: red } div { margin-left: 3px }");
  EXPECT_EQ(Text(e.Styles.Find(u"p"), BackgroundImage), u"url(a.png)");
  EXPECT_EQ(Text(e.Styles.Find(u"p"), Color), u"#255");
  EXPECT_EQ(Text(e.Styles.Find(u"div"), MarginLeft), u"3px");
  TProperties a(false, 96);
  ParseStyleAttribute(u"background-image: url(a/*b.png); margin-left: 5px", a);
  EXPECT_EQ(Text(&a, BackgroundImage), u"url(a/*b.png)");
  EXPECT_EQ(Text(&a, MarginLeft), u"5px");
}

TEST_F(CssParser, SelectorGroupsAndKeys) {
  EXPECT_EQ(AuthorKeys(u"h1, a[href], p { color: red }"), (std::vector<std::u16string>{u"h1", u"p"}));
  EXPECT_EQ(AuthorKeys(u"h1 + p, div { color: red }"), (std::vector<std::u16string>{u"div"}));
  EXPECT_EQ(AuthorKeys(u".topic.b { color: red }"), AuthorKeys(u".b.topic { color: red }"));
  EXPECT_EQ(AuthorKeys(u"A:Link#K.Z { color: red }"), (std::vector<std::u16string>{u"a.z#k:link"}));
  EXPECT_EQ(AuthorKeys(u"*.x { color: red }"), (std::vector<std::u16string>{u".x"}));
  EXPECT_EQ(AuthorKeys(u"ul li { color: red }"), (std::vector<std::u16string>{u"li 100010ul "}));
  EXPECT_EQ(AuthorKeys(u"div>p { color: red } div > span { color: red }"),
            (std::vector<std::u16string>{u"p 100010div> ", u"span 100011div> "}));
  EXPECT_EQ(AuthorKeys(u"ol ul li.b.a { color: red }"), (std::vector<std::u16string>{u"li.a.b 200010ul ol "}));
}

// Contextual rules are ordered by their number of ancestors, then by their place in the sheet, however large
// either grows: the cascade walks the keys in that order and the last match wins.
TEST_F(CssParser, ContextualKeysKeepTheirOrderPastSmallNumbers) {
  auto pKeys = [](TStyleList& styles, const std::u16string& css) {
    auto buffer = TBuffer::CreateFromText(css, 1200, u"x.css");
    THtmlStyleTagParser parser(false);
    char16_t c = 0;
    parser.DoStyle(styles, c, *buffer, u"", u"", true);
    std::vector<std::u16string> keys;  // each key's ancestors, nearest first
    for (const auto& [k, v] : styles.Rules())
      if (k.starts_with(u"p ")) keys.push_back(k.substr(k.find_first_not_of(u"0123456789", 2)));
    return keys;
  };
  std::u16string tenDivs;
  for (int i = 0; i < 10; ++i) tenDivs += u"div ";
  {
    TStyleList styles;
    EXPECT_EQ(pKeys(styles, tenDivs + u"p { color: red } i p { color: blue } i b p { color: blue }"),
              (std::vector<std::u16string>{u"i ", u"b i ", tenDivs}));
  }
  // Rules written after many others: the ones before and after the hundred-thousandth keep the sheet's order.
  for (const int written : {89'980, 99'980}) {
    SCOPED_TRACE(written);
    TStyleList styles;
    for (int i = 0; i < written; ++i) styles.GetSeqNo();
    std::u16string css;
    for (const char16_t* tag : {u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h", u"i", u"j", u"k", u"l"})
      css += std::u16string(tag) + u" p { color: red } ";
    EXPECT_EQ(pKeys(styles, css), (std::vector<std::u16string>{u"a ", u"b ", u"c ", u"d ", u"e ", u"f ", u"g ", u"h ",
                                                               u"i ", u"j ", u"k ", u"l "}));
  }
}

// Selectors with a great many compounds or stars are read whole, and the rules after them too.
TEST_F(CssParser, HugeSelectorsAreReadWhole) {
  constexpr int kMany = 600'000;
  struct Case {
    const char16_t* written;   // written kMany times before "p"
    const char16_t* ancestor;  // what each one adds to the key, nearest first
  } cases[] = {{u"* ", u"* "}, {u"*\t", u"* "}, {u"div ", u"div "}, {u"div > * ", u"* div> "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.written));
    std::u16string css, expected;
    for (int i = 0; i < kMany; ++i) {
      css += c.written;
      expected += c.ancestor;
    }
    css += u"p { color: red } i { color: blue }";
    const auto keys = AuthorKeys(css.c_str());
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0], u"i");
    ASSERT_TRUE(keys[1].starts_with(u"p ")) << Utf8(keys[1].substr(0, 40));
    const std::u16string ancestors = keys[1].substr(keys[1].find_first_not_of(u"0123456789", 2));
    EXPECT_EQ(ancestors.size(), expected.size());
    EXPECT_TRUE(ancestors == expected) << Utf8(ancestors.substr(0, 40));
  }
}

// A group with an empty member, or a member that starts or ends with a combinator or has two in a row, is invalid
// as a whole;
// "-->" closing the sheet's HTML comment is no combinator.
TEST_F(CssParser, InvalidSelectorGroupsStyleNothing) {
  for (const char16_t* sheet : {u"> p { color: red }", u"p > { color: red }", u"p, { color: red }",
                                u", p { color: red }", u"h1,, p { color: red }", u"div { } > p { color: red }"}) {
    TStyleList styles;
    auto buffer = TBuffer::CreateFromText(sheet, 1200, u"x.css");
    THtmlStyleTagParser parser(false);
    char16_t c = 0;
    parser.DoStyle(styles, c, *buffer, u"", u"", true);
    EXPECT_EQ(styles.Find(u"p"), nullptr) << Utf8(sheet);
  }
  for (const char16_t* sheet :
       {u"div > > p { color: red }", u"div >> p { color: red }", u"div>>p { color: red }",
        u"div > p, h1 + > p { color: red }", u"div ~ > p, p { color: red }", u"+ p, p { color: red }",
        u"p, p ~ { color: red }", u"h1, div > /* x */ > p { color: red }",
        // A star with a name straight after it: two element names in one compound.
        u"*html p { color: red }", u"div*p { color: red }", u"h1, *html p { color: red }", u"div > *p { color: red }",
        u"* *-x { color: red }", u"*\u00e9t\u00e9 { color: red }",
        // A star straight after a name: the universal selector after a name in one compound.
        u"div*.c { color: red }", u"div*#t { color: red }", u"div*:link { color: red }", u".a*.b { color: red }",
        u"p* { color: red }", u".a* { color: red }", u"h1, p* { color: red }", u"div p*, h1 { color: red }",
        u"#t*.c { color: red }", u"a:link*.c { color: red }", u"h1-2*.c { color: red }",
        // Two stars in one compound, side by side or joined by a comment.
        u"** p { color: red }", u"*** p { color: red }", u"*/**/* p { color: red }", u"div ** p { color: red }",
        u"**.c { color: red }", u"h1, ** p { color: red }", u"div > ** > p { color: red }",
        // A class or id name that starts with a digit, or with "-" and a digit.
        u".1a { color: red }", u"#1a { color: red }", u".-1a { color: red }", u"p.1a { color: red }",
        u"#-1a { color: red }", u".2x p { color: red }", u"h1, .1a { color: red }"})
    EXPECT_TRUE(AuthorKeys(sheet).empty()) << Utf8(sheet);
  EXPECT_EQ(AuthorKeys(u".a1, .--a, #a-1 { color: red }"), (std::vector<std::u16string>{u"#a-1", u".--a", u".a1"}));
  EXPECT_EQ(AuthorKeys(u"div > p:nth-child(2n+1), h1 { color: red }"), (std::vector<std::u16string>{u"h1"}));
  EXPECT_EQ(AuthorKeys(u"<!-- p { color: red } --> div { color: red }"), (std::vector<std::u16string>{u"div", u"p"}));
  EXPECT_EQ(AuthorKeys(u"p>{ color: red } div { color: red }"), (std::vector<std::u16string>{u"div"}));
  // A star before the child combinator is the author's own first part, not a dangling ">": the rule stands for
  // every p with a parent, and keeps the group it is in.
  for (const char16_t* sheet : {u"* > p { color: red }", u"*>p { color: red }", u"h1, * > p { color: red }"}) {
    TStyleList styles;
    auto buffer = TBuffer::CreateFromText(sheet, 1200, u"x.css");
    THtmlStyleTagParser parser(false);
    char16_t c = 0;
    parser.DoStyle(styles, c, *buffer, u"", u"", true);
    EXPECT_NE(styles.Find(u"p"), nullptr) << Utf8(sheet);
  }
  EXPECT_EQ(AuthorKeys(u"h1, * > p { color: red }"), (std::vector<std::u16string>{u"h1", u"p"}));
  // A star after a space or a combinator is its own compound.
  EXPECT_EQ(AuthorKeys(u"div *.c { color: red }"), (std::vector<std::u16string>{u".c 100010div "}));
  EXPECT_EQ(AuthorKeys(u"div>*.c { color: red }"), (std::vector<std::u16string>{u".c 100010div> "}));
  EXPECT_EQ(AuthorKeys(u"h1,*.c { color: red }"), (std::vector<std::u16string>{u".c", u"h1"}));
  // "none" in a border shorthand is its style, not a colour.
  StyleDoc d;
  d.Sheet(u"p { border: 3px solid red; border: green none }");
  StyleDoc green;
  green.Sheet(u"p { border-top-color: green }");
  EXPECT_EQ(Text(d.Styles.Find(u"p"), BorderTopColor), Text(green.Styles.Find(u"p"), BorderTopColor));
  EXPECT_EQ(Text(d.Styles.Find(u"p"), BorderTopStyle), u"none");
}

TEST_F(CssParser, CommentsAndErrors) {
  EXPECT_EQ(AuthorKeys(u"/**/p/* x */{ color:/**/red }"), (std::vector<std::u16string>{u"p"}));
  // Slash, star, slash is a whole comment.
  EXPECT_EQ(AuthorKeys(u"/*/ p { color: red } */ div { color: red }"), (std::vector<std::u16string>{u"div", u"p"}));
}

// A comment never closed ends the sheet or attribute without an error: what was read before it stays, and in a
// style element the comment ends at the element's end tag, so the page after it is read as usual. Inside a
// quoted string "/*" is text.
TEST_F(CssParser, UnclosedCommentsAndCommentOpenersInStrings) {
  {
    TStyleList styles;
    auto buffer = TBuffer::CreateFromText(u"p { color: red } div { color: blue } /* never closed", 1200, u"broken.css");
    THtmlStyleTagParser parser(false);
    char16_t c = u'?';
    EXPECT_NO_THROW(parser.DoStyle(styles, c, *buffer, u"", u"", true));
    EXPECT_EQ(c, 0);
    EXPECT_NE(styles.Find(u"p"), nullptr);
    EXPECT_NE(styles.Find(u"div"), nullptr);
  }
  for (const char16_t* sheet : {u"p { margin-left: 3px } /* never closed", u"p { margin-left: 3px /* never closed",
                                u"p { margin-left: 3px } div /* never closed"}) {
    const std::u16string page = std::u16string(sheet) + u"</Style><b>hello</b> */ <i>more</i>";
    auto buffer = TBuffer::CreateFromText(page, 1200, u"page");
    TStyleList styles;
    THtmlStyleTagParser parser(false);
    char16_t c = 0;
    EXPECT_NO_THROW(parser.DoStyle(styles, c, *buffer, u"", u"", false)) << Utf8(sheet);
    EXPECT_EQ(c, u'<') << Utf8(sheet);
    std::u16string rest;
    for (char16_t ch; (ch = buffer->NextChar()) != 0;) rest.push_back(ch);
    EXPECT_EQ(Utf8(rest), "</Style><b>hello</b> */ <i>more</i>") << Utf8(sheet);
    EXPECT_EQ(Text(styles.Find(u"p"), MarginLeft), u"3px") << Utf8(sheet);
  }
  StyleDoc d;
  EXPECT_EQ(d.Sheet(u"b { font-family: \"a/*b\" } p { margin-left: 2px; font-family: 'c/*d', serif }"), 0);
  EXPECT_EQ(Text(d.Styles.Find(u"b"), FontFamily), u"\"a/*b\"");
  EXPECT_EQ(Text(d.Styles.Find(u"p"), MarginLeft), u"2px");
  EXPECT_EQ(Text(d.Styles.Find(u"p"), FontFamily), u"'c/*d', serif");
  // A quoted string in a declaration the reader skips hides "/*" as well.
  StyleDoc e;
  e.Sheet(u"p { color: red ! x \"/*\"; margin-left: 4px }");
  EXPECT_EQ(Text(e.Styles.Find(u"p"), MarginLeft), u"4px");
  // Style attributes.
  TProperties a(false, 96);
  EXPECT_NO_THROW(ParseStyleAttribute(u"margin-left:4px/*", a));
  EXPECT_EQ(Text(&a, MarginLeft), u"4px");
  TProperties b(false, 96);
  EXPECT_NO_THROW(ParseStyleAttribute(u"font-family: \"x/*y\"; margin-left: 5px", b));
  EXPECT_EQ(Text(&b, MarginLeft), u"5px");
}

TEST_F(CssParser, AtRules) {
  EXPECT_EQ(AuthorKeys(u"@media print { p { color: red } } @media screen { div { color: red } } h1 { color: red }"),
            (std::vector<std::u16string>{u"div", u"h1"}));
  EXPECT_EQ(AuthorKeys(u"@media all and (min-width: 100px) { div { color: red } }"),
            (std::vector<std::u16string>{u"div"}));
  // Brackets holding nothing that can be read are a condition, which the rule without a matcher does not
  // evaluate; words after them make the query one that cannot be read.
  EXPECT_EQ(AuthorKeys(u"@media ((( ))) { div { color: red } }"), (std::vector<std::u16string>{u"div"}));
  EXPECT_EQ(AuthorKeys(u"@media ((( ))) x { div { color: red } }"), std::vector<std::u16string>{});
  EXPECT_EQ(AuthorKeys(u"@media { div { color: red } }"), (std::vector<std::u16string>{u"div"}));
  // Statements end at their ";" and blocks at their brace: the next rule keeps its selector.
  EXPECT_EQ(AuthorKeys(u"@charset \"x;y\"; p { color: red }"), (std::vector<std::u16string>{u"p"}));
  EXPECT_EQ(AuthorKeys(u"@font-face { font-family: x; } p { color: red }"), (std::vector<std::u16string>{u"p"}));
  EXPECT_EQ(AuthorKeys(u"@import url(\"a.css\") print; p { color: red }"), (std::vector<std::u16string>{u"p"}));
  EXPECT_EQ(AuthorKeys(u"@import 'a.css'; p { color: red }"), (std::vector<std::u16string>{u"p"}));
  // In a block that is read, a stray ";" or a selector without a body does not take the block's "}" and the rule
  // after it.
  EXPECT_EQ(AuthorKeys(u"@media screen { p { color: red }; } i { color: blue }"),
            (std::vector<std::u16string>{u"i", u"p"}));
  EXPECT_EQ(AuthorKeys(u"@media screen { p } i { color: blue }"), (std::vector<std::u16string>{u"i"}));
  EXPECT_EQ(AuthorKeys(u"@media screen { p { color: red } div, } i { color: blue }"),
            (std::vector<std::u16string>{u"i", u"p"}));
  EXPECT_EQ(AuthorKeys(u"@media screen{p{color:red};\n}\ni{color:blue}"), (std::vector<std::u16string>{u"i", u"p"}));
}

TEST_F(CssParser, MediaAttributeDecidesTheSheet) {
  StyleDoc print;
  char16_t c = u'?';
  {
    auto buffer = TBuffer::CreateFromText(u"p { color: red }", 1200, u"");
    THtmlStyleTagParser parser(false);
    parser.DoStyle(print.Styles, c, *buffer, u"", u"print", true);
  }
  EXPECT_EQ(c, u'?');
  EXPECT_EQ(print.Styles.Find(u"p")->Props[Color], TPropValue());  // the default sheet's p has no colour
  StyleDoc screen;
  screen.Sheet(u"p { color: red }", true, u"screen, print");
  EXPECT_EQ(Text(screen.Styles.Find(u"p"), Color), u"#255");
}

TEST_F(CssParser, MediaQueryLists) {
  ThtMediaQueries q = ParseMediaQueryList(u"not print, screen and (min-width: 600px) and (color)");
  ASSERT_EQ(q.size(), 2u);
  EXPECT_TRUE(q[0].Negated);
  EXPECT_EQ(q[0].MediaType, mtPrint);
  EXPECT_EQ(q[1].MediaType, mtScreen);
  ASSERT_EQ(q[1].Expressions.size(), 2u);
  EXPECT_EQ(q[1].Expressions[0].Feature, mfWidth);
  EXPECT_EQ(q[1].Expressions[0].Oper, moGe);
  EXPECT_EQ(q[1].Expressions[0].Expression, u"600px");
  EXPECT_EQ(q[1].Expressions[1].Oper, moIs);
  q = ParseMediaQueryList(u"(((");
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0].MediaType, mtAll);
  EXPECT_TRUE(q[0].Negated);
  q = ParseMediaQueryList(u"screen, (bad");
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(q[0].MediaType, mtScreen);
  EXPECT_TRUE(q[1].Negated);
  q = ParseMediaQueryList(u"hologram");
  EXPECT_TRUE(q[0].Negated);
}

// A long "and" chain keeps every condition in its order, after a bracket of alternatives too (each alternative
// takes the whole chain). Its reading time is measured by bench_htmlview_css (BM_MediaAndChain).
TEST_F(CssParser, LongMediaConditionChainsKeepEveryCondition) {
  constexpr int kConditions = 5000;
  const struct {
    const char16_t* head;
    size_t alternatives;
  } cases[] = {{u"(color)", 1}, {u"screen and (color)", 1}, {u"((color) or (grid))", 2}};
  for (const auto& [head, alternatives] : cases) {
    std::u16string text = head;
    for (int i = 1; i <= kConditions; ++i) text += u" and (min-width: " + css::Widen(std::to_string(i)) + u"px)";
    const ThtMediaQueries q = ParseMediaQueryList(text);
    ASSERT_EQ(q.size(), alternatives) << Utf8(head);
    for (const auto& query : q) {
      ASSERT_EQ(query.Expressions.size(), static_cast<size_t>(kConditions) + 1) << Utf8(head);
      EXPECT_EQ(query.Expressions[1].Expression, u"1px");
      EXPECT_EQ(query.Expressions[2500].Expression, u"2500px");
      EXPECT_EQ(query.Expressions.back().Expression, u"5000px");
      EXPECT_EQ(query.Expressions.back().Oper, moGe);
    }
    EXPECT_EQ(q[0].Expressions[0].Feature, mfColor);
    if (alternatives == 2) {
      EXPECT_EQ(q[1].Expressions[0].Feature, mfGrid);
    }
  }
}

// Alternatives multiply with each "and" between brackets of "or"; past 64 the query is refused (it matches
// nothing) before the product can grow without bound.
TEST_F(CssParser, MediaConditionAlternativesAreBounded) {
  const auto product = [](int brackets) {
    std::u16string text = u"((min-width: 1px) or (min-width: 2px))";
    for (int i = 1; i < brackets; ++i) text += u" and ((min-width: 1px) or (min-width: 2px))";
    return ParseMediaQueryList(text);
  };
  EXPECT_EQ(product(6).size(), 64u);
  for (int brackets : {7, 8}) {
    const ThtMediaQueries q = product(brackets);
    ASSERT_EQ(q.size(), 1u) << brackets;
    EXPECT_TRUE(q[0].Negated) << brackets;
    EXPECT_EQ(q[0].MediaType, mtAll) << brackets;
    EXPECT_TRUE(q[0].Expressions.empty()) << brackets;
  }
}

TEST_F(CssParser, Shorthands) {
  struct Case {
    const char16_t* decl;
    std::vector<std::pair<int, std::u16string>> expected;
  } cases[] = {
      {u"margin: 1px", {{MarginTop, u"1px"}, {MarginRight, u"1px"}, {MarginBottom, u"1px"}, {MarginLeft, u"1px"}}},
      {u"margin: 1px 2px", {{MarginTop, u"1px"}, {MarginRight, u"2px"}, {MarginBottom, u"1px"}, {MarginLeft, u"2px"}}},
      {u"margin: 1px 2px 3px",
       {{MarginTop, u"1px"}, {MarginRight, u"2px"}, {MarginBottom, u"3px"}, {MarginLeft, u"2px"}}},
      {u"padding: 1px 2px 3px 4px",
       {{PaddingTop, u"1px"}, {PaddingRight, u"2px"}, {PaddingBottom, u"3px"}, {PaddingLeft, u"4px"}}},
      {u"border: 2px solid #ff0000",
       {{BorderTopWidth, u"2px"}, {BorderLeftStyle, u"solid"}, {BorderBottomColor, u"#255"}}},
      {u"border-left: dotted thin",
       {{BorderLeftWidth, u"thin"}, {BorderLeftStyle, u"dotted"}, {BorderTopWidth, u"#-12345678"}}},
      {u"border: 2px solid currentColor",
       {{BorderTopWidth, u"2px"}, {BorderTopStyle, u"solid"}, {BorderTopColor, u"currentColor"}}},
      {u"border-top: rgb(0, 0, 255) 1px", {{BorderTopColor, u"#16711680"}, {BorderTopStyle, u"none"}}},
      {u"background: red url(a.png) no-repeat fixed left top 10px 20px",
       {{BackgroundColor, u"#255"},
        {BackgroundImage, u"url(a.png)"},
        {BackgroundRepeat, u"no-repeat"},
        {BackgroundAttachment, u"fixed"},
        {BackgroundPosition, u"10px 20px"}}},
      {u"background: blue",
       {{BackgroundColor, u"#16711680"},
        {BackgroundImage, u"none"},
        {BackgroundPosition, u"0% 0%"},
        {BackgroundRepeat, u"repeat"}}},
      {u"font: bold 12px Arial",
       {{FontStyle, u"normal"},
        {FontVariant, u"normal"},
        {FontWeight, u"bold"},
        {FontSize, u"12px"},
        {LineHeight, u"normal"},
        {FontFamily, u"arial"}}},
      {u"font: italic small-caps 10pt/1.5 'Courier New', monospace",
       {{FontStyle, u"italic"},
        {FontVariant, u"small-caps"},
        {FontSize, u"10pt"},
        {LineHeight, u"1.5"},
        {FontFamily, u"'Courier New',monospace"}}},
      {u"font: bold 12px", {{FontWeight, u"<no rule>"}, {FontSize, u"<no rule>"}}},
      {u"list-style: square inside", {{ListStyleType, u"square"}}},
      {u"list-style: none", {{ListStyleType, u"none"}, {ListStyleImage, u"none"}}},
      {u"border-spacing: 3px", {{BorderSpacingHorz, u"3px"}, {BorderSpacingVert, u"3px"}}},
      {u"border-spacing: 3px 4px", {{BorderSpacingHorz, u"3px"}, {BorderSpacingVert, u"4px"}}},
  };
  for (const auto& c : cases) {
    TStyleList styles;
    const std::u16string css = u"p { " + std::u16string(c.decl) + u" }";
    auto buffer = TBuffer::CreateFromText(css, 1200, u"");
    THtmlStyleTagParser parser(false);
    char16_t ch = 0;
    parser.DoStyle(styles, ch, *buffer, u"", u"", true);
    for (const auto& [index, value] : c.expected)
      EXPECT_EQ(Utf8(Text(styles.Find(u"p"), index)), Utf8(value)) << Utf8(c.decl) << " index " << index;
  }
}

// Every long-hand a declaration gives, those the property list does not keep (list-style-position) too.
class DeclarationRecorder : public THtmlStyleAttrParser {
 public:
  using THtmlStyleAttrParser::THtmlStyleAttrParser;
  std::vector<std::pair<std::u16string, std::u16string>> Added;

 protected:
  void AddProperty(const std::u16string& name, const std::u16string& value, bool) override {
    Added.emplace_back(name, value);
  }
};

std::vector<std::pair<std::u16string, std::u16string>> LongHands(std::u16string_view declaration, bool quirks) {
  auto buffer = TBuffer::CreateFromText(declaration, 1200, u"");
  DeclarationRecorder parser(quirks);
  TProperties props(quirks, 96);
  parser.ParseProperties(*buffer, props);
  return parser.Added;
}

TEST_F(CssParser, ShorthandDefaultsFollowTheMode) {
  using Pairs = std::vector<std::pair<std::u16string, std::u16string>>;
  // Quirks mode puts a list's markers inside its items unless the value says otherwise.
  EXPECT_EQ(
      LongHands(u"list-style: square", true),
      (Pairs{{u"list-style-type", u"square"}, {u"list-style-position", u"inside"}, {u"list-style-image", u"none"}}));
  EXPECT_EQ(
      LongHands(u"list-style: square", false),
      (Pairs{{u"list-style-type", u"square"}, {u"list-style-position", u"outside"}, {u"list-style-image", u"none"}}));
  EXPECT_EQ(
      LongHands(u"list-style: outside", true),
      (Pairs{{u"list-style-type", u"disc"}, {u"list-style-position", u"outside"}, {u"list-style-image", u"none"}}));
  // A font without a size gives nothing in either mode (no default size replaces the element's own).
  EXPECT_EQ(LongHands(u"font: bold Arial", true), Pairs{});
  EXPECT_EQ(LongHands(u"font: bold Arial", false), Pairs{});
  EXPECT_EQ(LongHands(u"font: 12px / 1.5 Times New Roman", true), (Pairs{{u"font-style", u"normal"},
                                                                         {u"font-variant", u"normal"},
                                                                         {u"font-weight", u"normal"},
                                                                         {u"font-size", u"12px"},
                                                                         {u"line-height", u"1.5"},
                                                                         {u"font-family", u"times new roman"}}));
}

// In the font shorthand a number without a unit is a weight (1 to 1000, fractions too), never a size; zero is a
// size; a width word is taken and not stored. In both modes.
TEST_F(CssParser, FontShorthandNumbersAndWidths) {
  using Pairs = std::vector<std::pair<std::u16string, std::u16string>>;
  const auto font = [](const char16_t* weight, const char16_t* size, const char16_t* family) {
    return Pairs{{u"font-style", u"normal"}, {u"font-variant", u"normal"}, {u"font-weight", weight},
                 {u"font-size", size},       {u"line-height", u"normal"},  {u"font-family", family}};
  };
  const struct {
    const char16_t* text;
    Pairs added;
  } cases[] = {
      {u"font: 50 12px serif", font(u"50", u"12px", u"serif")},
      {u"font: 99 12px serif", font(u"99", u"12px", u"serif")},
      {u"font: 700 12px serif", font(u"700", u"12px", u"serif")},
      {u"font: 1000 12px serif", font(u"1000", u"12px", u"serif")},
      {u"font: 0 Arial", font(u"normal", u"0", u"arial")},
      {u"font: 20 Arial", {}},
      {u"font: 1001 12px serif", {}},
      {u"font: 1.5 12px serif", font(u"1.5", u"12px", u"serif")},
      {u"font: 100.5 12px serif", font(u"100.5", u"12px", u"serif")},
      {u"font: 0.5 12px serif", {}},
      {u"font: 1E1 12px serif", font(u"10", u"12px", u"serif")},
      // One weight, one style, one variant, one width.
      {u"font: bold 700 12px serif", {}},
      {u"font: 700 bold 12px serif", {}},
      {u"font: italic oblique 12px serif", {}},
      {u"font: small-caps small-caps 12px serif", {}},
      {u"font: condensed expanded 12px serif", {}},
      {u"font: normal normal bold 12px serif", font(u"bold", u"12px", u"serif")},
      // A size is a number with its unit, written with an exponent or not; a point alone is none.
      {u"font: . serif", {}},
      {u"font: .5em serif", font(u"normal", u".5em", u"serif")},
      {u"font: 1e1px serif", font(u"normal", u"10px", u"serif")},
      {u"font: 2.5E-1in serif", font(u"normal", u"0.25in", u"serif")},
      {u"font: -5px serif", {}},
      {u"font: condensed 12px serif", font(u"normal", u"12px", u"serif")},
      {u"font: bold ultra-expanded 12px serif", font(u"bold", u"12px", u"serif")},
      {u"font: wide 12px serif", {}},
  };
  for (const bool quirks : {false, true})
    for (const auto& c : cases) EXPECT_EQ(LongHands(c.text, quirks), c.added) << Utf8(c.text) << " quirks " << quirks;
}

TEST_F(CssParser, StyleAttributes) {
  TProperties p(false, 96);
  ParseStyleAttribute(u"COLOR: Red; margin: 0 auto; background-image: url(rel/a.png); bogus: 1; width: 3px !important",
                      p);
  EXPECT_EQ(VarInt(p.Props[Color]), 0xFF);
  EXPECT_EQ(Text(&p, MarginLeft), u"auto");
  EXPECT_EQ(Text(&p, MarginTop), u"0");
  EXPECT_EQ(Text(&p, BackgroundImage), u"url(rel/a.png)");  // kept relative
  EXPECT_TRUE(p.Important[piWidth]);
  TProperties q(false, 96);
  ParseStyleAttribute(u"width: 7px", q);  // cut off by the end of input
  EXPECT_EQ(Text(&q, piWidth), u"7px");
}

TEST_F(CssParser, LinkedSheetUrlsAreMadeAbsolute) {
  TStyleList styles;
  auto buffer = TBuffer::CreateFromText(
      u"p { background-image: url('img/a.png') } div { background: url(http://x/b.png) }", 1200, u"");
  THtmlStyleTagParser parser(false);
  char16_t c = 0;
  parser.DoStyle(styles, c, *buffer, u"/srv/site/", u"", true);
  EXPECT_EQ(Text(styles.Find(u"p"), BackgroundImage), u"url(\"/srv/site/img/a.png\")");
  EXPECT_EQ(Text(styles.Find(u"div"), BackgroundImage), u"url(\"http://x/b.png\")");
}

// A "file:" URL in a linked sheet names a file of this machine by its absolute path; the sheet's folder does
// not come into it.
TEST_F(CssParser, FileUrlsInALinkedSheetAreLocalPaths) {
  for (const char16_t* path : {u"/home/u/css/", u"/home/u/css"}) {
    TStyleList styles;
    auto buffer = TBuffer::CreateFromText(
        u"p { background-image: url(file:///tmp/d.png) } div { background: red url('file:///tmp/a%20b.png') }"
        u" li { list-style: square url(file:///srv/pics/dot.png) } b { background-image: url(img/c.png) }",
        1200, u"site.css");
    THtmlStyleTagParser parser(false);
    char16_t c = 0;
    parser.DoStyle(styles, c, *buffer, path, u"", true);
    EXPECT_EQ(Utf8(Text(styles.Find(u"p"), BackgroundImage)), "url(\"/tmp/d.png\")") << Utf8(path);
    EXPECT_EQ(Utf8(Text(styles.Find(u"div"), BackgroundImage)), "url(\"/tmp/a b.png\")") << Utf8(path);
    EXPECT_EQ(Utf8(Text(styles.Find(u"li"), ListStyleImage)), "url(\"/srv/pics/dot.png\")") << Utf8(path);
    EXPECT_EQ(Utf8(Text(styles.Find(u"b"), BackgroundImage)), "url(\"/home/u/css/img/c.png\")") << Utf8(path);
  }
}

// A backslash escapes a quotation mark inside a value: the string goes on, and the declarations and rules after
// it are read, whether the sheet is on one line or many.
TEST_F(CssParser, EscapedQuotationMarkKeepsTheRestOfTheSheet) {
  for (const char16_t* sheet : {u"p{font-family:\"a\\\"b\", serif; color:red} q{color:blue} em{color:green}",
                                u"p{font-family:\"a\\\"b\", serif; color:red}\nq{color:blue}\nem{color:green}",
                                u"p{font-family:'a\\'b', serif; color:red} q{color:blue} em{color:green}"}) {
    StyleDoc d;
    d.Sheet(sheet, false);
    SCOPED_TRACE(Utf8(sheet));
    EXPECT_EQ(Text(d.Styles.Find(u"p"), Color), u"#255");
    EXPECT_EQ(Text(d.Styles.Find(u"q"), Color), u"#16711680");
    EXPECT_EQ(Text(d.Styles.Find(u"em"), Color), u"#32768");
  }
  // Skipping the rest of a declaration steps over an escaped quotation mark too.
  StyleDoc d;
  d.Sheet(u"p{color:red !x \"a\\\"b\"; margin-left:2px} em{color:green}", false);
  EXPECT_EQ(Text(d.Styles.Find(u"p"), MarginLeft), u"2px");
  EXPECT_EQ(Text(d.Styles.Find(u"em"), Color), u"#32768");
}

// An @import is a statement that ends at its ";", whatever the reader makes of it.
TEST_F(CssParser, ImportStatementsEndAtTheirSemicolon) {
  for (const char16_t* sheet :
       {u"@import url(x.css); p { color: red }", u"@import url( x.css ) screen; p { color: red }",
        u"@import URL(dir/x.css) print;\np { color: red }", u"@import x.css; p { color: red }",
        u"@import url(x.css) ; p { color: red } div { color: red }"}) {
    const auto keys = AuthorKeys(sheet);
    ASSERT_FALSE(keys.empty()) << Utf8(sheet);
    EXPECT_EQ(keys.back(), u"p") << Utf8(sheet);
  }
}

// Inside an @media block another at-rule is read as one too: a statement ends at its ";", a block at its
// closing brace, and the "}" of the @media block ends either.
TEST_F(CssParser, AtRulesInsideAMediaBlockLeaveTheNextRule) {
  struct Case {
    const char16_t* css;
    std::vector<std::u16string> keys;
  } cases[] = {
      {u"@media screen { @charset 'x'; p { color: red } }", {u"p"}},
      {u"@media screen { @import url(x.css) print; p { color: red } b { color: red } }", {u"b", u"p"}},
      {u"@media all { @namespace svg url(x); p { color: red } }", {u"p"}},
      {u"@media all { @font-face { font-family: x } p { color: red } }", {u"p"}},
      {u"@media screen { @media print { i { color: red } } p { color: red } }", {u"p"}},
      {u"@media screen { @media all { i { color: red } } p { color: red } }", {u"i", u"p"}},
      {u"@media screen { @charset 'x' } p { color: red }", {u"p"}},
      {u"@media screen { @import 'x.css' print } p { color: red }", {u"p"}},
      // The closing brace of the block ends a query list that has no block of its own.
      {u"@media screen { @media print } p { color: red }", {u"p"}},
      {u"@media screen{@media all}p{color:red}", {u"p"}},
      {u"@media screen { i { color: red } @media print and (color) } p { color: red }", {u"i", u"p"}},
      // A brace inside an open bracket belongs to the condition, which then takes in the rest.
      {u"@media screen { @media (color } p { color: red }", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(AuthorKeys(c.css), c.keys) << Utf8(c.css);
}

// Blocks nested deeper than any sheet needs are skipped whole, however deep they go, and the rules after them are
// read; shallower ones are read as usual.
TEST_F(CssParser, DeeplyNestedMediaBlocksAreSkippedWhole) {
  const auto nested = [](int depth, const char16_t* inner) {
    std::u16string css;
    for (int i = 0; i < depth; ++i) css += u"@media all{";
    css += inner;
    css += std::u16string(static_cast<size_t>(depth), u'}');
    return css + u" p{color:red}";
  };
  EXPECT_EQ(AuthorKeys(nested(8, u"i{color:red}").c_str()), (std::vector<std::u16string>{u"i", u"p"}));
  EXPECT_EQ(AuthorKeys(nested(100000, u"i{color:red}").c_str()), (std::vector<std::u16string>{u"p"}));
  // Left open, the blocks take in the rest of the sheet.
  std::u16string open;
  for (int i = 0; i < 100000; ++i) open += u"@media all{";
  EXPECT_TRUE(AuthorKeys((open + u"p{color:red}").c_str()).empty());
  // A style element's end tag still ends the sheet inside them.
  StyleDoc d;
  EXPECT_EQ(d.Sheet(open + u"p{color:red}</style>", false), u'<');
}

// A selector the reader cannot take whole, or one whose subject no key can stand for, matches nothing: read
// only in part it would style a wider set of elements (the ancestor of "p *", every div for "div ~ p").
TEST_F(CssParser, SelectorsThatCannotBeMatchedAreDropped) {
  struct Case {
    const char16_t* css;
    std::vector<std::u16string> keys;
  } cases[] = {
      {u"div ~ p, h1 { color: red }", {u"h1"}},
      {u"div~p { color: red }", {}},
      {u"p * { color: red }", {}},
      {u"div > * { color: red }", {}},
      {u"p *, h2 { color: red }", {u"h2"}},
      {u".a\\:b, h3 { color: red }", {u"h3"}},
      {u".a\\,b { color: red }", {}},
      {u"a[title=\"x,y{\"], h4 { color: red }", {u"h4"}},
      {u"p:not(.a, .b), h5 { color: red }", {u"h5"}},
      {u"p; h6 { color: red }", {}},
      // What stays: a star in front of a compound, and characters beyond ASCII in names.
      {u"*.x, div *.y { color: red }", {u".x", u".y 100010div "}},
      {u".caf\u00e9, #\u00fcber { color: red }", {u"#\u00fcber", u".caf\u00e9"}},
  };
  for (const auto& c : cases) EXPECT_EQ(AuthorKeys(c.css), c.keys) << Utf8(c.css);
}

// Shorthands: a "/" inside url() belongs to the address; a value written over several lines splits at its
// line ends as at spaces.
TEST_F(CssParser, ShorthandUrlsAndValuesOverLines) {
  StyleDoc a;
  a.Sheet(u"li { list-style: square url(img/b.png) } ol { list-style: url(\"../x/y.png\") inside }");
  EXPECT_EQ(Text(a.Styles.Find(u"li"), ListStyleType), u"square");
  EXPECT_EQ(Text(a.Styles.Find(u"li"), ListStyleImage), u"url(img/b.png)");
  EXPECT_EQ(Text(a.Styles.Find(u"ol"), ListStyleImage), u"url(\"../x/y.png\")");
  EXPECT_EQ(Text(a.Styles.Find(u"ol"), ListStyleType), u"disc");
  TStyleList linked;
  auto buffer = TBuffer::CreateFromText(u"li { list-style: circle url(img/b.png) }", 1200, u"");
  THtmlStyleTagParser parser(false);
  char16_t ch = 0;
  parser.DoStyle(linked, ch, *buffer, u"/srv/site/", u"", true);
  EXPECT_EQ(Text(linked.Find(u"li"), ListStyleImage), u"url(\"/srv/site/img/b.png\")");
  EXPECT_EQ(Text(linked.Find(u"li"), ListStyleType), u"circle");

  StyleDoc b;
  b.Sheet(u"p { border: 4px\nsolid\r\n  red; margin:\n  3px\n  7px\n; font: bold\n12px/1.5\nArial }");
  const TProperties* p = b.Styles.Find(u"p");
  EXPECT_EQ(Text(p, BorderTopWidth), u"4px");
  EXPECT_EQ(Text(p, BorderLeftStyle), u"solid");
  EXPECT_EQ(Text(p, BorderBottomColor), u"#255");
  EXPECT_EQ(Text(p, MarginTop), u"3px");
  EXPECT_EQ(Text(p, MarginRight), u"7px");
  EXPECT_EQ(Text(p, FontWeight), u"bold");
  EXPECT_EQ(Text(p, FontSize), u"12px");
  EXPECT_EQ(Text(p, LineHeight), u"1.5");
  EXPECT_EQ(Text(p, FontFamily), u"arial");
}

// A query that cannot be read (words after a media type or a condition, "or" where none can stand, a function
// name where a word belongs, brackets that do not close, a word that joins conditions where a medium belongs)
// matches nothing, with or without a media type; the list goes on after its comma.
TEST_F(CssParser, MediaQueryWithTrailingWordsMatchesNothing) {
  for (const char16_t* list :
       {u"print foo", u"screen foo", u"all and foo", u"screen and (color) foo", u"not screen x", u"(width <= 200px) x",
        u"(max-width: 200px) foo", u"(color) foo", u"((a, b)", u"(color) or (a [b)", u"(color) or (a \"b)",
        // "or" where it cannot stand.
        u"screen and (color) or (grid)", u"(color) and (grid) or (width)", u"(color) or(grid)",
        // Words that join conditions where a medium belongs.
        u"not or", u"not and", u"only or", u"not only", u"not not", u"or", u"and"}) {
    const ThtMediaQueries q = ParseMediaQueryList(list);
    ASSERT_EQ(q.size(), 1u) << Utf8(list);
    EXPECT_EQ(q[0].MediaType, mtAll) << Utf8(list);
    EXPECT_TRUE(q[0].Negated) << Utf8(list);
    EXPECT_FALSE(MediaQueriesMatch(q, nullptr, nullptr)) << Utf8(list);
  }
  // A bracket or a function that cannot be read (a range that cannot stand, "min-" and "max-" without a value to
  // compare with) is a condition that holds neither way: the viewer matches none of these.
  const TMediaEnvironment viewer{800, 600, 1920, 1080, 24, 96, 12};
  for (const char16_t* list :
       {u"(100px < width > 50px)", u"(100px = width = 200px)", u"(min-width < 100px)", u"(orientation = landscape)",
        u"(width <)", u"(< 100px)", u"(width <= 100px foo < 3px)", u"not(color)", u"(not(color))", u"(max-width)",
        u"(min-width: 100px) and (max-width)", u"not all and (min-color)"}) {
    const ThtMediaQueries q = ParseMediaQueryList(list);
    ASSERT_EQ(q.size(), 1u) << Utf8(list);
    EXPECT_FALSE(MatchMediaQuery(viewer, q[0])) << Utf8(list);
  }
  // Conditions nested deeper than any sheet needs are not read until the stack runs out: the deepest are taken
  // as one that cannot be read.
  const std::u16string deep = std::u16string(100000, u'(') + u"color" + std::u16string(100000, u')') + u", print";
  const ThtMediaQueries n = ParseMediaQueryList(deep);
  ASSERT_EQ(n.size(), 2u);
  EXPECT_FALSE(MatchMediaQuery(viewer, n[0]));
  EXPECT_EQ(n[1].MediaType, mtPrint);
  const std::u16string nested = u"((((color))))";
  EXPECT_TRUE(MediaQueriesMatch(ParseMediaQueryList(nested), nullptr, nullptr));
  const ThtMediaQueries u = ParseMediaQueryList(u"(min-width: 1px) foo (a, b), print");
  ASSERT_EQ(u.size(), 2u);
  EXPECT_TRUE(u[0].Negated);
  EXPECT_EQ(u[1].MediaType, mtPrint);
  const ThtMediaQueries q = ParseMediaQueryList(u"screen foo (a, b), print, screen");
  ASSERT_EQ(q.size(), 3u);
  EXPECT_TRUE(q[0].Negated);
  EXPECT_EQ(q[1].MediaType, mtPrint);
  EXPECT_EQ(q[2].MediaType, mtScreen);
  EXPECT_TRUE(MediaQueriesMatch(q, nullptr, nullptr));
  EXPECT_EQ(AuthorKeys(u"@media print foo { p { color: red } } @media screen foo, screen { div { color: red } }"),
            (std::vector<std::u16string>{u"div"}));
  StyleDoc d;
  d.Sheet(u"p { color: red }", true, u"print foo");
  EXPECT_EQ(d.Styles.Find(u"p")->Props[Color], TPropValue());
}

// A condition whose "(" is never closed takes in the rest of the sheet: the rules after it do not apply.
TEST_F(CssParser, UnclosedMediaConditionTakesInTheRestOfTheSheet) {
  EXPECT_EQ(AuthorKeys(u"@media screen and (min-width: 1px{p{color:red}} p{margin-left:3px}"),
            std::vector<std::u16string>{});
  EXPECT_EQ(AuthorKeys(u"@media screen and (min-width: 1px; p{margin-left:3px}"), std::vector<std::u16string>{});
  // Closed later, the rule after the block is read again.
  EXPECT_EQ(AuthorKeys(u"@media print and (x{y}) {p{color:red}} div{margin-left:3px}"),
            (std::vector<std::u16string>{u"div"}));
  // Without a matcher only the medium counts: "not" before an unknown medium matches every one.
  EXPECT_EQ(AuthorKeys(u"@media not hologram {p{color:red}} @media hologram {div{color:red}}"),
            (std::vector<std::u16string>{u"p"}));
}

TEST_F(CssParser, NormalizeCompound) {
  EXPECT_EQ(NormalizeCompoundSelector(u"td.topic.b"), u"td.b.topic");
  EXPECT_EQ(NormalizeCompoundSelector(u":hover#x.b.a"), u".a.b#x:hover");
  EXPECT_EQ(NormalizeCompoundSelector(u".topic.b"), u".b.topic");
}

}  // namespace
}  // namespace tidewell::htmlview
