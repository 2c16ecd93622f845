// Text sections: white space, break flags, font runs, case mapping and the mapping of positions.

#include <gtest/gtest.h>

#include "htmlview/document/tests/doc_builder.h"

namespace tidewell::htmlview {
namespace {

using test::DocTest;
using test::Utf8;

class TextSectionTest : public DocTest {
 protected:
  std::unique_ptr<TSection> Finished(std::u16string_view text, std::u16string_view style = u"") {
    Push(PSy, style);
    auto s = NewSection();
    Text(*s, text, 100);
    doc->FPropStack->PopAProp(PSy);
    s->ProcessText(0);
    return s;
  }
};

TEST_F(TextSectionTest, WhiteSpaceIsCleanedByMode) {
  // flags: one per character that came in and survived, plus the one finishing appends (which is the
  // closing space's own flag when a space was appended).
  struct Case {
    const char16_t* style;
    std::u16string text;
    std::u16string expected;
    size_t flags;
  };
  const Case cases[] = {
      {u"", u"  a   b  ", u"a b ", 4},
      {u"white-space: pre-wrap", u"  a   b  ", u"  a   b  ", 10},
      {u"white-space: pre", u"  a   b  ", u"  a   b   ", 10},
      {u"white-space: nowrap", u"  a   b  ", u"a b ", 4},
      {u"white-space: pre-line", u"  a   b  ", u"a b ", 4},
      {u"", std::u16string(1, BreakMark), std::u16string(1, BreakMark), 2},
      {u"", u"a  \x08  b",
       u"a\x08"
       u"b ",
       4},
      {u"", u"a\x08", u"a ", 2},
      {u"", u"a\u00ADb", u"ab ", 3},
      {u"", u"a\u00A0\u00A0 b", u"a\u00A0\u00A0 b ", 6},
  };
  for (const Case& c : cases) {
    auto s = Finished(c.text, c.style);
    SCOPED_TRACE(Utf8(c.style) + " [" + Utf8(c.text) + "]");
    EXPECT_EQ(Utf8(s->BuffS), Utf8(c.expected));
    EXPECT_EQ(s->Len, static_cast<int>(c.expected.size()));
    EXPECT_EQ(s->Brk.size(), c.flags);
    EXPECT_EQ(s->Brk.back(), twYes);
  }
}

TEST_F(TextSectionTest, BreakFlags) {
  auto soft = Finished(u"a\u00ADb");
  EXPECT_EQ(soft->Brk[0], twSoft);
  EXPECT_EQ(soft->Brk[1], twYes);

  Push(PSy);
  auto w = NewSection();
  Text(*w, u"abc");
  w->AddOpBrk();
  Text(*w, u"def", 3);
  w->ProcessText(0);
  EXPECT_EQ(w->Brk[2], twOptional);
  EXPECT_EQ(w->Brk[3], twYes);
  doc->FPropStack->PopAProp(PSy);

  for (const char16_t* style : {u"white-space: nowrap", u"white-space: pre"}) {
    auto s = Finished(u"ab cd", style);
    SCOPED_TRACE(Utf8(style));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(s->Brk[static_cast<size_t>(i)], twNo) << i;
  }
  doc->FNoBreak = true;  // inside nobr
  auto nobr = Finished(u"ab cd");
  EXPECT_EQ(nobr->WhiteSpaceStyle, wsNoWrap);
  EXPECT_EQ(nobr->Brk[2], twNo);
  doc->FNoBreak = false;
  // Pre-line wraps like normal text (its forced breaks come as break marks).
  auto preLine = Finished(u"ab cd", u"white-space: pre-line");
  EXPECT_EQ(preLine->Brk[2], twYes);
}

// Text of an inline element hidden by display none is dropped; a hidden element of another kind keeps it.
TEST_F(TextSectionTest, TextOfHiddenInlineElementsIsDropped) {
  Push(PSy);
  auto s = NewSection();
  Text(*s, u"a");
  for (TElemSymb sym : {SpanSy, BSy, ASy, FontSy, EmSy}) {
    Push(sym, u"display: none");
    Text(*s, u"hidden");
    doc->FPropStack->PopAProp(sym);
  }
  Push(LabelSy, u"display: none");
  Text(*s, u"kept");
  doc->FPropStack->PopAProp(LabelSy);
  Text(*s, u"b");
  s->ProcessText(0);
  EXPECT_EQ(Utf8(s->BuffS), "akeptb ");
}

TEST_F(TextSectionTest, SmallCapsRunsStartAtTheCharacterThatSwitches) {
  auto s = Finished(u"aB1c", u"font-variant: small-caps");
  EXPECT_EQ(Utf8(s->BuffS), "AB1C ");
  ASSERT_GE(s->Fonts.Count(), 3);
  EXPECT_EQ(s->Fonts[0]->Pos, 0);
  EXPECT_EQ(s->Fonts[1]->Pos, 1);
  EXPECT_EQ(s->Fonts[2]->Pos, 3);
  const int small = -s->Fonts[0]->TheFont->Height, normal = -s->Fonts[1]->TheFont->Height;
  EXPECT_LT(small, normal);
  EXPECT_EQ(-s->Fonts[2]->TheFont->Height, small);
  // The small property is off the stack again.
  EXPECT_NE(doc->FPropStack->Last().PropSym, SmallSy);
}

TEST_F(TextSectionTest, TextTransformKeepsTheLength) {
  EXPECT_EQ(Utf8(Finished(u"straße éа", u"text-transform: uppercase")->BuffS), "STRAßE ÉА ");
  EXPECT_EQ(Utf8(Finished(u"ÀB Ω", u"text-transform: lowercase")->BuffS), "àb ω ");
  EXPECT_EQ(Utf8(Finished(u"aB", u"text-transform: capitalize")->BuffS), "aB ");
}

TEST_F(TextSectionTest, SourcePositionsAcrossATag) {
  Push(PSy);
  auto s = NewSection();
  Text(*s, u"ab", 10);
  Text(*s, u"cd", 20);  // a tag lay between 12 and 19
  s->ProcessText(0);
  s->StartCurs = 100;
  ASSERT_EQ(s->SIndexList.size(), 2u);
  EXPECT_EQ(s->FindSourcePos(100), 10);
  EXPECT_EQ(s->FindSourcePos(103), 21);
  EXPECT_EQ(s->FindSourcePos(104), 22);  // the closing space follows the last character
  EXPECT_EQ(s->FindSourcePos(105), -1);
  EXPECT_EQ(s->FindDocPos(15, true), 101);   // the last character before the tag
  EXPECT_EQ(s->FindDocPos(15, false), 102);  // the first character after it
  EXPECT_EQ(s->FindDocPos(5, true), -1);
  EXPECT_EQ(s->FindDocPos(5, false), 100);
  EXPECT_EQ(s->FindDocPos(50, true), 104);
  EXPECT_EQ(s->FindDocPos(50, false), -1);
  EXPECT_EQ(s->FindDocPos(21, false), 103);
}

// Two-byte text advances its source positions by 2 per character. Every position maps as it would with one
// entry per character: characters to their first byte, a byte inside a character to it (prev) or the next one.
TEST_F(TextSectionTest, SourcePositionsOfTwoByteText) {
  struct Char {
    char16_t c;
    int source;
  };
  // "ab" and "cd" two bytes apart, a tag (40..59), a four-byte character's halves and "e" after an entity.
  const std::vector<Char> chars = {{u'a', 20}, {u'b', 22}, {u'c', 24}, {u'd', 26}, {u'x', 60},
                                   {u'y', 64}, {u'z', 66}, {u'e', 78}, {u'f', 80}};
  Push(PSy);
  auto s = NewSection();
  TTokenObj t;
  for (const Char& ch : chars) t.AddUnicodeChar(ch.c, ch.source);
  s->AddTokenObj(t);
  s->ProcessText(0);
  s->StartCurs = 100;
  std::vector<int> xp;
  for (const Char& ch : chars) xp.push_back(ch.source);
  xp.push_back(xp.back() + 1);  // the closing space
  ASSERT_EQ(s->Len, static_cast<int>(xp.size()));
  EXPECT_LE(s->SIndexList.size(), 5u);
  for (int i = 0; i < s->Len; ++i) EXPECT_EQ(s->FindSourcePos(100 + i), xp[static_cast<size_t>(i)]) << i;
  EXPECT_EQ(s->FindSourcePos(100 + s->Len), -1);
  // The same answers from one entry per character.
  auto expected = [&](int source, bool prev) {
    if (prev && source < xp.front()) return -1;
    if (prev && source > xp.back()) return 100 + s->Len - 1;
    if (!prev && source > xp.back()) return -1;
    if (!prev && source <= xp.front()) return 100;
    int k = 0;
    for (int i = 0; i < s->Len; ++i)
      if (xp[static_cast<size_t>(i)] <= source) k = i;
    if (source == xp[static_cast<size_t>(k)]) return 100 + k;
    return prev ? 100 + k : 100 + k + 1;
  };
  for (int source = 0; source < 90; ++source)
    for (bool prev : {true, false}) EXPECT_EQ(s->FindDocPos(source, prev), expected(source, prev)) << source << prev;
}

TEST_F(TextSectionTest, RemovingCharactersShiftsRunsAndObjects) {
  Push(PSy);
  auto s = NewSection();
  Text(*s, u"  ab");
  TProperties& bold = Push(BSy, u"font-weight: bold");
  s->ChangeFont(bold);
  auto obj = std::make_unique<TSizeableObj>(doc.get());
  obj->SetClientWidth(5);
  TFloatingObj* o = s->AddObject(std::move(obj), 4);
  Text(*s, u"cd", 5);
  ASSERT_EQ(s->Fonts[1]->Pos, 4);
  ASSERT_EQ(o->StartCurs, 4);
  s->ProcessText(0);  // the two leading spaces go
  EXPECT_EQ(s->Fonts[1]->Pos, 2);
  EXPECT_EQ(o->StartCurs, 2);
  EXPECT_EQ(s->BuffS[2], ObjectMark);
}

TEST_F(TextSectionTest, AnEmptySectionIsDroppedUnlessItMatters) {
  EXPECT_EQ(Paragraph(u"   "), nullptr);
  EXPECT_EQ(doc->Count(), 0);
  EXPECT_NE(Paragraph(u"   ", u"white-space: pre"), nullptr);
  EXPECT_NE(Paragraph(u"x"), nullptr);
  EXPECT_EQ(doc->Count(), 2);
  EXPECT_EQ(doc->GetContentDisplay(), pdInline);
  ThtDocument empty;
  EXPECT_EQ(empty.GetContentDisplay(), pdInline);
}

}  // namespace
}  // namespace tidewell::htmlview
