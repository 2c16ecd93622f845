// The measuring rules that are easy to get wrong: remembered widths and inline objects, overhang, trailing
// spaces and break marks, and a run's link stop when the run empties.

#include <gtest/gtest.h>

#include "htmlview/document/tests/doc_builder.h"

namespace tidewell::htmlview {
namespace {

using test::DocTest;

class MeasuringTest : public DocTest {};

// An inline object whose width follows the available width (as a percentage image does).
class TPercentBox : public TSizeableObj {
 public:
  using TSizeableObj::TSizeableObj;
  void DrawLogicInline(ICanvas*, TFontObj*, int availableWidth, int) override {
    ++Sized;
    SetClientWidth(availableWidth / 4);
    SetClientHeight(10);
  }
  int Sized = 0;
};

TEST_F(MeasuringTest, RememberedWidthsAreNotUsedForSectionsWithObjects) {
  TSection* plain = Paragraph(u"aa bbbb");
  ASSERT_TRUE(plain);
  int mn = 0, mx = 0;
  plain->MinMaxWidth(nullptr, mn, mx, 500, 0);
  EXPECT_EQ(plain->StoredMin.cx, 40);
  plain->BuffS[3] = u'x';  // a remembered answer does not look at the text again
  plain->MinMaxWidth(nullptr, mn, mx, 500, 0);
  EXPECT_EQ(mn, 40);

  Push(PSy);
  auto s = NewSection();
  Text(*s, u"aa ");
  auto box = std::make_unique<TPercentBox>(doc.get());
  TPercentBox* b = box.get();
  s->AddObject(std::move(box), 3);
  TSection* withBox = AddSection(std::move(s));
  ASSERT_TRUE(withBox);
  withBox->MinMaxWidth(nullptr, mn, mx, 400, 0);
  EXPECT_EQ(mn, 100);
  withBox->MinMaxWidth(nullptr, mn, mx, 800, 0);  // asked again with another width: measured again
  EXPECT_EQ(mn, 200);
  EXPECT_EQ(b->Sized, 2);
}

TEST_F(MeasuringTest, TrailingSpacesBreakMarksAndOverhang) {
  Push(PSy);
  auto s = NewSection();
  Text(*s, u"ab");
  s->ChangeFont(Push(ISy, u"font-style: italic"));
  Text(*s, u"cd \x08", 2);
  doc->FPropStack->PopAProp(ISy);
  s->ChangeFont(doc->FPropStack->Last());
  Text(*s, u"ef", 6);
  TSection* sec = AddSection(std::move(s));
  ASSERT_TRUE(sec);
  ASSERT_EQ(sec->BuffS,
            u"abcd\x08"
            u"ef ");
  const int overhang = sec->Fonts[1]->Overhang;
  ASSERT_EQ(overhang, 2);
  // The italic run's overhang is added once per run; the break mark is dropped with the spaces.
  EXPECT_EQ(sec->FindTextSize(0, 5, true).cx, 40 + overhang);
  EXPECT_EQ(sec->FindTextSize(0, 4, false).cx, 40 + overhang);
  EXPECT_EQ(sec->FindTextSize(5, 3, true).cx, 20);
  EXPECT_EQ(sec->FindTextSize(5, 3, false).cx, 30);
  // The hit-test width takes the overhang off instead.
  EXPECT_EQ(sec->FindTextWidthA(0, 4), 40 - overhang);
  EXPECT_EQ(sec->FindTextSize(0, 0, true).cx, 0);
  EXPECT_EQ(sec->FindTextSize(7, 1, true).cx, 0);  // only a space: nothing left
}

TEST_F(MeasuringTest, AnEmptiedRunOfAnotherLinkGivesUpItsStop) {
  TUrlTarget one, two;
  one.URL = u"a";
  one.ID = 1;
  one.TabIndex = 3;
  two.URL = u"b";
  two.ID = 2;
  Push(PSy);
  auto s = NewSection();
  Text(*s, u"x ");
  s->HRef(true, one, nullptr, Push(ASy));
  Text(*s, u"y", 2);
  s->HRef(true, two, nullptr, doc->FPropStack->Last());
  Text(*s, u"zz", 3);
  ASSERT_EQ(doc->TabOrderList->size(), 1u);
  TFontObj* first = (*doc->LinkList)[0];
  ASSERT_TRUE(first->TabControl);
  s->RemoveChar(2);  // the only character of the first link
  // The next run belongs to another link: the stop is dropped and leaves the tab order.
  EXPECT_EQ(doc->TabOrderList->size(), 0u);
  ASSERT_EQ(doc->LinkList->size(), 1u);
  EXPECT_EQ((*doc->LinkList)[0]->Url().ID, 2);
  EXPECT_TRUE((*doc->LinkList)[0]->TabControl);
  EXPECT_EQ(s->Fonts.Count(), 2);
  EXPECT_EQ(s->Fonts[1]->Pos, 2);
}

TEST_F(MeasuringTest, PreformattedAndEmptyNoWrapSections) {
  Push(PreSy);
  auto pre = std::make_unique<TPreFormated>(doc.get(), nullptr, &doc->FPropStack->Last(), nullptr, true);
  Text(*pre, u"a  b");
  TSection* p = AddSection(std::move(pre));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->WhiteSpaceStyle, wsPre);
  EXPECT_EQ(p->BuffS, u"a  b ");
  // The pre font is the smaller fixed face: one line of its height, as wide as the text however narrow the cell.
  const int cw = CharAdvance(*p->Fonts[0]->TheFont, u'a');
  ASSERT_GT(cw, 0);
  EXPECT_EQ(Layout(20), p->Fonts[0]->FontHeight);
  int mn = 0, mx = 0;
  p->MinMaxWidth(nullptr, mn, mx, 20, 0);
  EXPECT_EQ(mx, 4 * cw);  // every character but the closing space
  EXPECT_EQ(mn, 4 * cw);
  EXPECT_EQ(p->DrawRect.Right, 4 * cw);
  EXPECT_EQ(p->GetYPosition(), p->YDraw);
}

}  // namespace
}  // namespace tidewell::htmlview
