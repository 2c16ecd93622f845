// The document tree: names, the property stack, cells, positions and selection.

#include <gtest/gtest.h>

#include "htmlview/document/block.h"
#include "htmlview/document/tests/doc_builder.h"
#include "htmlview/forms/forms.h"

namespace tidewell::htmlview {
namespace {

using test::DocTest;

class TreeTest : public DocTest {};

std::unique_ptr<TSectionBase> WithId(ThtDocument* doc, std::u16string_view id) {
  TProperties p(false, 96);
  p.PropID = std::u16string(id);
  p.PropTag = u"p";
  return std::make_unique<TSectionBase>(doc, nullptr, &p);
}

TEST_F(TreeTest, ARepeatedIdReplacesTheEarlierEntryAndEachNodeRemovesOnlyItsOwn) {
  auto a = WithId(doc.get(), u" x ");
  EXPECT_EQ(doc->IDNameList->Find(u"x"), a.get());
  auto b = WithId(doc.get(), u"x");
  EXPECT_EQ(doc->IDNameList->Find(u"x"), b.get());
  a.reset();  // the earlier element goes: the later one's entry stays
  EXPECT_EQ(doc->IDNameList->Find(u"x"), b.get());
  b.reset();
  EXPECT_EQ(doc->IDNameList->Find(u"x"), nullptr);
  // A named position is replaced by the node that carries the id later, and freed by the list.
  doc->AddChPosObjectToIDNameList(u"y", 5);
  auto c = WithId(doc.get(), u"y");
  EXPECT_EQ(doc->IDNameList->Find(u"y"), c.get());
  EXPECT_EQ(c->TagClass, u"p.#y");
}

TEST_F(TreeTest, NamesAreKeptInNameOrderAndReachedByIndex) {
  TIDObjectList list;
  auto* b = new TChPosObj(doc.get(), 2);
  auto* a = new TChPosObj(doc.get(), 1);
  EXPECT_EQ(list.AddObject(u"B", b), 0);
  EXPECT_EQ(list.AddObject(u"A", a), 0);  // before B
  EXPECT_EQ(list.GetObject(0), a);
  EXPECT_EQ(list.GetObject(1), b);
  EXPECT_EQ(list.GetObject(2), nullptr);
  EXPECT_EQ(list.GetObject(-1), nullptr);
  // A repeated name replaces (and frees) the earlier object at the same place.
  auto* b2 = new TChPosObj(doc.get(), 3);
  EXPECT_EQ(list.AddObject(u"B", b2), 1);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.GetObject(1), b2);
}

TEST_F(TreeTest, AnEmptyCellAndACellOfInlineContentAreInline) {
  TCellBasic cell(doc.get(), nullptr);
  EXPECT_EQ(cell.GetContentDisplay(), pdInline);
  // A text section that holds nothing after its text is finished is dropped, not added.
  Push(PSy);
  std::unique_ptr<TSectionBase> blank = NewSection();
  Text(static_cast<TSection&>(*blank), u"   ");
  EXPECT_EQ(cell.Add(blank, 0), nullptr);
  EXPECT_EQ(blank, nullptr);
  EXPECT_EQ(cell.Count(), 0);
  std::unique_ptr<TSectionBase> text = NewSection();
  Text(static_cast<TSection&>(*text), u"a");
  ASSERT_NE(cell.Add(text, 0), nullptr);
  EXPECT_EQ(cell.GetContentDisplay(), pdInline);
  doc->FPropStack->PopAProp(PSy);
  std::unique_ptr<TSectionBase> block = std::make_unique<TBlock>(&cell, nullptr, &Push(DivSy));
  cell.Add(block, 0);
  EXPECT_EQ(cell.GetContentDisplay(), pdBlock);
}

TEST_F(TreeTest, ClearListsForgetsTheControlsButNotTheForms) {
  THiddenFormControlObj control(doc.get(), 0, nullptr, nullptr);
  ASSERT_EQ(doc->Forms->FormControlList.size(), 1u);
  ASSERT_EQ(doc->Forms->HtmlFormList.size(), 1u);
  doc->ClearLists();
  EXPECT_TRUE(doc->Forms->FormControlList.empty());
  EXPECT_TRUE(doc->Forms->PanelList.empty());
  EXPECT_EQ(doc->Forms->HtmlFormList.size(), 1u);
}

TEST_F(TreeTest, ANewSectionIsNotLaidOut) {
  auto s = WithId(doc.get(), u"");
  EXPECT_EQ(s->ContentTop, 999999999);
  EXPECT_EQ(s->DrawRect, (ThtRect{999999999, 999999999, 0, 0}));
  TSectionBase bare(doc.get(), nullptr, nullptr);
  EXPECT_EQ(bare.TagClass, u".#");
}

TEST_F(TreeTest, PropertyStackPopsOnlyOpenElements) {
  const int base = doc->FPropStack->Count();
  ASSERT_EQ(base, 1);
  doc->FPropStack->PopProp();
  EXPECT_EQ(doc->FPropStack->Count(), 1);  // the defaults stay
  Push(BodySy);
  Push(DivSy, u"color: #102030");
  Push(SpanSy);
  Push(BSy);
  ASSERT_EQ(VarInt((*doc->FPropStack)[4].Props[Color]), 0x302010);
  doc->FPropStack->PopAProp(ISy);  // not open: nothing happens
  EXPECT_EQ(doc->FPropStack->Count(), 5);
  // Closing the div under the span updates the entries above from their new parents.
  doc->FPropStack->PopAProp(DivSy);
  ASSERT_EQ(doc->FPropStack->Count(), 4);
  EXPECT_EQ((*doc->FPropStack)[2].PropSym, SpanSy);
  EXPECT_EQ(VarInt((*doc->FPropStack)[3].Props[Color]), VarInt((*doc->FPropStack)[1].Props[Color]));
}

TEST_F(TreeTest, DocumentHeightIsTheFlowOrTheLowestFloat) {
  Paragraph(u"aaaa");
  EXPECT_EQ(Layout(200), 20);
  Push(PSy);
  auto s = NewSection();
  Text(*s, u"b");
  auto obj = std::make_unique<TSizeableObj>(doc.get());
  obj->FFloating = aLeft;
  obj->SetClientWidth(30);
  obj->SetClientHeight(100);
  s->AddObject(std::move(obj), 1);
  AddSection(std::move(s));
  // The float starts beside the second line (Y 20) and hangs below it: the document ends at its bottom.
  EXPECT_EQ(Layout(200), 120);
  EXPECT_EQ(doc->IMgr->ImageBottom(), 120);
}

TEST_F(TreeTest, PositionsAndSelection) {
  TSection* a = Paragraph(u"abc");
  TSection* b = Paragraph(u"de");
  ASSERT_TRUE(a && b);
  Layout(200);
  EXPECT_EQ(a->StartCurs, 0);
  EXPECT_EQ(b->StartCurs, 4);
  EXPECT_EQ(doc->Len, 7);
  EXPECT_EQ(b->GetYPosition(), 20);  // sections answer where their layout started
  int top = -1, index = -1;
  EXPECT_EQ(doc->FindSectionAtPosition(25, top, index), b);
  EXPECT_EQ(top, 20);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(doc->FindSectionAtPosition(-1, top, index), nullptr);

  int x = 0, y = 0;
  ASSERT_TRUE(doc->CursorToXY(nullptr, 5, x, y));
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 20);
  ASSERT_TRUE(doc->CursorToXY(nullptr, 99, x, y));  // beyond the end: the last character, 15 to the right
  EXPECT_EQ(x, 20 + 15);
  EXPECT_EQ(y, 20);

  char16_t buf[8] = {u'x', u'x'};
  EXPECT_EQ(doc->GetSelTextBuf(buf, 1), 1);
  EXPECT_EQ(buf[0], 0);
  buf[0] = u'x';
  EXPECT_EQ(doc->GetSelTextBuf(buf, 0), 0);
  EXPECT_EQ(buf[0], u'x');
  doc->SelB = 1;
  doc->SelE = 5;
  // The first text's closing space is no text; the second starts a line of its own.
  EXPECT_EQ(doc->GetSelLength(), 5);
  EXPECT_EQ(doc->GetSelTextBuf(buf, 8), 6);
  EXPECT_EQ(std::u16string(buf), u"bc\r\nd");

  // A named position finds its Y through the display position.
  doc->AddChPosObjectToIDNameList(u"n", b->SIndexList[0].Index + 1);
  EXPECT_EQ(doc->IDNameList->Find(u"n")->GetYPosition(), 20);
}

TEST_F(TreeTest, ClearingSectionStartsBelowTheFloat) {
  TIndentManager im;
  im.Init(0, 500);
  im.AddLeft(0, 50, 100);
  TProperties p(false, 96);
  p.AddPropertyByName(u"clear", u"left", false);
  TLineBreak br(doc.get(), nullptr, &p);
  ASSERT_EQ(br.FClearing, clrLeft);
  int mw = 0, curs = 0;
  EXPECT_EQ(br.DrawLogic1(nullptr, 0, 10, 0, 0, 500, 0, 0, &im, mw, curs), 40);
  EXPECT_EQ(br.YDraw, 50);
  // The clear attribute of a line break: "all" is both sides.
  TAttributeList attrs;
  attrs.Add(std::make_unique<TAttribute>(ClearSy, 0, u"CLEAR", u"All", 0));
  TLineBreak br2(doc.get(), &attrs, nullptr);
  EXPECT_EQ(br2.FClearing, clrBoth);
}

TEST_F(TreeTest, CopyAndDestroyKeepOwnership) {
  TSection* a = Paragraph(u"abc");
  ASSERT_TRUE(a);
  Layout(100);
  ThtDocument copy(*doc, true);
  ASSERT_EQ(copy.Count(), 1);
  auto* c = dynamic_cast<TSection*>(copy[0]);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->BuffS, a->BuffS);
  EXPECT_EQ(c->Properties(), a->Properties());  // shared, freed only by the source
  EXPECT_TRUE(c->IsCopy());
  int sw = 0, curs = 0;
  EXPECT_EQ(copy.DoLogic(nullptr, 0, 100, 0, 0, sw, curs), 20);
  doc->Clear();
  EXPECT_EQ(doc->Count(), 0);
  EXPECT_EQ(doc->IDNameList->Count(), 0);
}

}  // namespace
}  // namespace tidewell::htmlview
