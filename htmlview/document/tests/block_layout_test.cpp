// Block layout: margin collapsing at build time, width and side margins, positioning, empty blocks, display
// none and the drawing order. Fake fonts: characters 10 px wide, lines 20 px high.

#include <gtest/gtest.h>

#include "htmlview/document/block.h"
#include "htmlview/document/tests/doc_builder.h"

namespace tidewell::htmlview {
namespace {

class BlockLayoutTest : public test::DocTest {
 protected:
  // Opens a block of `sym` with this style in `cell` (the document when null); the block is made while its
  // element is on the property stack, as the parser does, so it collapses with the cell's last section.
  TBlock* Open(TElemSymb sym, std::u16string_view style = u"", TCellBasic* cell = nullptr) {
    Push(sym, style);
    TCellBasic* parent = cell ? cell : doc.get();
    auto b = std::make_unique<TBlock>(parent, nullptr, &doc->FPropStack->Last());
    TBlock* raw = b.get();
    open.push_back({raw, parent, sym});
    pending.push_back(std::move(b));
    return raw;
  }
  // Closes the innermost open block: nested margins collapse and the block joins its cell.
  TBlock* Close() {
    auto [b, parent, sym] = open.back();
    open.pop_back();
    doc->FPropStack->PopAProp(sym);
    b->CollapseNestedMargins();
    std::unique_ptr<TSectionBase> item = std::move(pending.back());
    pending.pop_back();
    parent->Add(item, 0);
    return b;
  }
  // A text section with this text inside `cell`.
  void TextIn(TCellBasic* cell, std::u16string_view text) {
    auto s = std::make_unique<TSection>(cell, nullptr, &doc->FPropStack->Last(), nullptr, true);
    Text(*s, text, NextSource);
    NextSource += static_cast<int>(text.size()) + 10;
    std::unique_ptr<TSectionBase> item = std::move(s);
    cell->Add(item, 0);
  }
  // A block holding one line of text.
  TBlock* TextBlock(std::u16string_view style, std::u16string_view text = u"ab", TCellBasic* cell = nullptr,
                    TElemSymb sym = DivSy) {
    TBlock* b = Open(sym, style, cell);
    TextIn(b->MyCell.get(), text);
    return Close();
  }

  struct Opened {
    TBlock* Block;
    TCellBasic* Parent;
    TElemSymb Sym;
  };
  std::vector<Opened> open;
  std::vector<std::unique_ptr<TBlock>> pending;
};

TEST_F(BlockLayoutTest, AdjoiningMarginsCollapseByTheirSigns) {
  struct Case {
    const char16_t* bottom;
    const char16_t* top;
    int collapsed;
  };
  for (const Case& c : {Case{u"margin-bottom:20px", u"margin-top:10px", 20},
                        Case{u"margin-bottom:-10px", u"margin-top:30px", 20},
                        Case{u"margin-bottom:-10px", u"margin-top:-5px", -10}}) {
    SetUp();
    TBlock* a = TextBlock(c.bottom);
    TBlock* b = TextBlock(c.top);
    EXPECT_EQ(a->MargArray[MarginBottom], 0);
    EXPECT_EQ(b->MargArray[MarginTop], c.collapsed);
    Layout(500);
    // A positive collapsed margin separates the blocks; a negative one makes them overlap.
    EXPECT_EQ(b->DrawTop - a->ContentBot, c.collapsed) << DumpLayout(*doc);
  }
}

TEST_F(BlockLayoutTest, ATopBorderOrPaddingKeepsBothMargins) {
  for (const char16_t* style : {u"margin-top:10px;border-top:2px solid", u"margin-top:10px;padding-top:2px"}) {
    SetUp();
    TBlock* a = TextBlock(u"margin-bottom:20px");
    TBlock* b = TextBlock(style);
    EXPECT_EQ(a->MargArray[MarginBottom], 20);
    EXPECT_EQ(b->MargArray[MarginTop], 10);
    Layout(500);
    EXPECT_EQ(b->DrawTop, 20 + 20 + 10) << DumpLayout(*doc);
  }
}

TEST_F(BlockLayoutTest, TheFirstParagraphOfAListItemLosesItsAutomaticTopMarginAndTheLastItsBottom) {
  TBlock* li = Open(LISy);
  TBlock* p1 = TextBlock(u"", u"ab", li->MyCell.get(), PSy);
  TBlock* p2 = TextBlock(u"", u"cd", li->MyCell.get(), PSy);
  EXPECT_TRUE(p1->TopAuto);
  EXPECT_EQ(p1->MargArray[MarginTop], 0);       // no previous sibling, not in the body
  EXPECT_EQ(p2->MargArray[MarginTop], 14);      // collapsed with p1's 14
  EXPECT_EQ(p1->MargArray[MarginBottom], 0);
  EXPECT_TRUE(li->MyCell->CheckLastBottomMargin());
  EXPECT_EQ(p2->MargArray[MarginBottom], 0);
  Close();
  // An explicit top margin of a first block is kept.
  TBlock* cell = Open(DivSy, u"border:1px solid");
  TBlock* first = TextBlock(u"margin-top:7px", u"ab", cell->MyCell.get());
  Close();
  EXPECT_EQ(first->MargArray[MarginTop], 7);
}

TEST_F(BlockLayoutTest, APaddingKeepsAChildsMarginInsideItsBox) {
  // (in a block: one directly in the document joins no margins)
  TBlock* outer = Open(DivSy, u"border:1px solid");
  TCellBasic* cell = outer->MyCell.get();
  TBlock* top = Open(DivSy, u"padding-top:10px", cell);
  TBlock* first = TextBlock(u"margin-top:20px", u"ab", top->MyCell.get());
  Close();
  EXPECT_EQ(top->MargArray[MarginTop], 0);
  EXPECT_EQ(first->MargArray[MarginTop], 20);
  TBlock* bottom = Open(DivSy, u"padding-bottom:10px", cell);
  TBlock* last = TextBlock(u"margin-bottom:20px", u"ab", bottom->MyCell.get());
  Close();
  EXPECT_EQ(bottom->MargArray[MarginBottom], 0);
  EXPECT_EQ(last->MargArray[MarginBottom], 20);
  // Without padding or border the margins join.
  TBlock* plain = Open(DivSy, u"", cell);
  TBlock* inner = TextBlock(u"margin-top:20px", u"ab", plain->MyCell.get());
  Close();
  Close();
  EXPECT_EQ(plain->MargArray[MarginTop], 20);
  EXPECT_EQ(inner->MargArray[MarginTop], 0);
}

TEST_F(BlockLayoutTest, APercentageOfAnUnknownHeightIsNoHeight) {
  TBlock* given = Open(DivSy, u"height:100px");
  TBlock* half = TextBlock(u"height:50%", u"ab", given->MyCell.get());
  Close();
  TBlock* automatic = Open(DivSy);
  TBlock* middle = Open(DivSy, u"", automatic->MyCell.get());
  TBlock* text = TextBlock(u"height:50%", u"ab", middle->MyCell.get());
  Close();
  Close();
  TBlock* after = TextBlock(u"");
  int sw = 0, curs = 0;
  doc->DoLogic(nullptr, 0, 300, 150, 0, sw, curs);
  EXPECT_EQ(half->ContentBot - half->ContentTop, 50);
  // Inside blocks of automatic height the block is as high as its text, and what follows comes after it.
  EXPECT_EQ(text->ContentBot - text->ContentTop, 20);
  EXPECT_EQ(automatic->ContentBot, 100 + 20);
  EXPECT_EQ(after->DrawTop, 100 + 20) << DumpLayout(*doc);
}

TEST_F(BlockLayoutTest, AnInlineBlockStandsInItsLineAsWhatItHolds) {
  TBlock* inlineText = TextBlock(u"display:inline-block", u"ab");
  EXPECT_EQ(inlineText->GetDisplayOuter(), pdInline);
  TBlock* inlineBlocks = Open(DivSy, u"display:inline-block");
  TextBlock(u"", u"ab", inlineBlocks->MyCell.get());
  Close();
  EXPECT_EQ(inlineBlocks->GetDisplayOuter(), pdBlock);
  EXPECT_EQ(inlineBlocks->GetDisplayInner(), pdBlock);
  EXPECT_EQ(TextBlock(u"", u"ab")->GetDisplayOuter(), pdBlock);
}

TEST_F(BlockLayoutTest, TheFirstBlockOfTheBodyLosesTheBodysTopMargin) {
  TBlock* body = Open(BodySy, u"margin-top:8px;border:1px solid");
  TBlock* h = TextBlock(u"margin-top:20px", u"ab", body->MyCell.get());
  TBlock* h2 = Open(DivSy, u"margin-top:5px", nullptr);
  Close();
  Close();
  EXPECT_EQ(h->MargArray[MarginTop], 12);
  (void)h2;
  SetUp();
  body = Open(BodySy, u"margin-top:30px;border:1px solid");
  h = TextBlock(u"margin-top:20px", u"ab", body->MyCell.get());
  Close();
  EXPECT_EQ(h->MargArray[MarginTop], 0);
}

TEST_F(BlockLayoutTest, AutoMarginsShareTheFreeSpaceTheLeftHalfRoundedDown) {
  struct Case {
    int line, left, right;
  };
  for (const Case& c : {Case{500, 150, 150}, Case{501, 150, 151}}) {
    SetUp();
    TBlock* b = TextBlock(u"width:200px;margin-left:auto;margin-right:auto");
    Layout(c.line);
    EXPECT_EQ(b->MargArray[MarginLeft], c.left);
    EXPECT_EQ(b->MargArray[MarginRight], c.right);
    EXPECT_EQ(b->DrawRect, (ThtRect{c.left, 0, c.left + 200, 20})) << DumpLayout(*doc);
  }
}

TEST_F(BlockLayoutTest, CentredTextCentresABlockWithAWidthOnlyWithoutMargins) {
  TBlock* a = TextBlock(u"text-align:center;width:100px");
  TBlock* b = TextBlock(u"text-align:center;width:100px;margin-left:10px");
  TBlock* r = TextBlock(u"text-align:right;width:100px");
  Layout(400);
  EXPECT_EQ(a->DrawRect.Left, 150);
  EXPECT_EQ(b->DrawRect.Left, 10);
  EXPECT_EQ(r->DrawRect.Left, 300);
}

TEST_F(BlockLayoutTest, AStaticBlockFillsTheLineButNeverGoesBelowItsContentsMinimum) {
  TBlock* fill = TextBlock(u"margin-left:10px;padding:5px;border:2px solid");
  TBlock* wide = TextBlock(u"", u"abcdefghijklmnopqrstuvwxyz");
  Layout(200);
  EXPECT_EQ(fill->ContentWidth, 200 - 10 - 10 - 4);
  EXPECT_EQ(fill->DrawRect.Left, 10);
  EXPECT_EQ(fill->ContentTop, 7);
  EXPECT_EQ(fill->ContentBot, 7 + 20 + 7);
  EXPECT_EQ(wide->ContentWidth, 260);
}

class CountingBlock : public TBlock {
 public:
  using TBlock::TBlock;
  void ContentMinMaxWidth(ICanvas* c, int& mn, int& mx, int aw, int ah) override {
    ++Asked;
    TBlock::ContentMinMaxWidth(c, mn, mx, aw, ah);
  }
  int Asked = 0;
};

TEST_F(BlockLayoutTest, HiddenOverflowAsksTheContentOnlyUpToTwentyPixels) {
  for (int width : {20, 21}) {
    SetUp();
    Push(DivSy, width == 20 ? u"overflow:hidden;width:20px" : u"overflow:hidden;width:21px");
    CountingBlock b(doc.get(), nullptr, &doc->FPropStack->Last());
    TextIn(b.MyCell.get(), u"abcdefghij");
    int mn = 0, mx = 0;
    b.MinMaxWidth(nullptr, mn, mx, 500, 0);
    EXPECT_EQ(b.Asked, width == 20 ? 1 : 0);
    EXPECT_EQ(mn, width);
    EXPECT_EQ(mx, width);
  }
}

// A block that hides its overflow narrows an inline picture wider than its lines to their width (nothing of it
// lies outside the block); a block that shows its overflow keeps the picture's width and grows to it.
TEST_F(BlockLayoutTest, HiddenOverflowNarrowsAPictureWiderThanTheLine) {
  for (const bool hide : {true, false}) {
    SCOPED_TRACE(hide ? "hidden" : "visible");
    SetUp();
    TBlock* b = Open(DivSy, hide ? u"overflow:hidden;width:100px" : u"width:100px");
    auto s = std::make_unique<TSection>(b->MyCell.get(), nullptr, &doc->FPropStack->Last(), nullptr, true);
    Text(*s, u"a");
    auto obj = std::make_unique<TSizeableObj>(doc.get());
    obj->SetClientWidth(150);
    obj->SetClientHeight(20);
    TFloatingObj* picture = s->AddObject(std::move(obj), 1);
    std::unique_ptr<TSectionBase> item = std::move(s);
    b->MyCell->Add(item, 0);
    Close();
    Layout(300);
    EXPECT_EQ(picture->GetClientWidth(), hide ? 100 : 150);
  }
}

// A layout asks a block for its content's widths once for every block above it, each time offering another
// width. Blocks whose widths cannot depend on it answer once per layout; a percentage anywhere inside makes
// every level measure again at the width now offered.
TEST_F(BlockLayoutTest, ContentWidthsAreMeasuredAgainWhereTheyFollowTheOfferedWidth) {
  TBlock* wrapper = Open(DivSy);
  TBlock* outer = Open(DivSy, u"padding-left:100px", wrapper->MyCell.get());
  TBlock* inner = TextBlock(u"width:90%", u"ab", outer->MyCell.get());
  Close();
  Close();
  TBlock* plain = Open(DivSy);
  TBlock* nested = TextBlock(u"", u"abcdefghijklmnopqrstuvwxyz", plain->MyCell.get());
  Close();
  TBlock* centred = TextBlock(u"margin:0 auto;width:100px");
  for (int pass = 0; pass < 2; ++pass) {
    Layout(800);
    // The wrapper asked the outer block at 800 (so the inner one at 700); laid out at 800, the outer block asks
    // again and its content's minimum follows: 90 % of 800.
    EXPECT_EQ(inner->ContentWidth, 648);  // 90 % of the outer block's content
    EXPECT_EQ(outer->ContentWidth, 720);
    EXPECT_EQ(nested->ContentWidth, 800);
    EXPECT_EQ(centred->MargArray[MarginLeft], 350);  // the side margins are found again at every width
    Layout(200);
    EXPECT_EQ(centred->MargArray[MarginLeft], 50);
    EXPECT_EQ(inner->ContentWidth, 162);
    EXPECT_EQ(outer->ContentWidth, 180);
    EXPECT_EQ(plain->ContentWidth, 260);
    EXPECT_EQ(nested->ContentWidth, 260);
  }
}

TEST_F(BlockLayoutTest, AnAbsoluteBlockWithoutOffsetsStaysWhereTheFlowReachedAndTakesNoHeight) {
  TBlock* a = TextBlock(u"");
  TBlock* abs = TextBlock(u"position:absolute");
  TBlock* c = TextBlock(u"");
  const std::string first = (Layout(300), DumpLayout(*doc));
  EXPECT_EQ(a->ContentBot, 20);
  EXPECT_EQ(abs->DrawTop, 20);
  EXPECT_EQ(abs->DrawRect.Left, 0);
  EXPECT_EQ(c->DrawTop, 20) << first;
  // A second layout gives the same boxes.
  Layout(300);
  EXPECT_EQ(DumpLayout(*doc), first);
}

TEST_F(BlockLayoutTest, AnAbsoluteBlockWithALeftOffsetKeepsItsWidthAcrossRelayouts) {
  TBlock* abs = TextBlock(u"position:absolute;left:50px;top:30px");
  Layout(300);
  const std::string first = DumpLayout(*doc);
  EXPECT_EQ(abs->DrawRect.Left, 50);
  EXPECT_EQ(abs->DrawTop, 30);
  EXPECT_EQ(abs->ContentWidth, 250);  // to the view's right edge, not past it by the offset
  Layout(300);
  EXPECT_EQ(DumpLayout(*doc), first);
}

// An offset written as a bare number is that many pixels, as a margin written so is: never a hundred times it
// (which put the box 500 px to the right, off the page). A unit or a percentage reads as before.
TEST_F(BlockLayoutTest, AnOffsetWithoutAUnitIsPixelsAsAMarginIs) {
  struct Case {
    const char16_t* style;
    int left, top;
  } cases[] = {
      {u"position:relative;left:5;top:3;width:40px;height:20px", 5, 3},
      {u"position:relative;left:5px;top:3px;width:40px;height:20px", 5, 3},
      {u"position:relative;left:-5;top:-3;width:40px;height:20px", -5, -3},
  };
  for (const Case& c : cases) {
    SetUp();
    TBlock* rel = TextBlock(c.style);
    Layout(300);
    EXPECT_EQ(rel->FPositions[0], c.left) << DumpLayout(*doc);
    EXPECT_EQ(rel->FPositions[1], c.top) << DumpLayout(*doc);
  }
}

TEST_F(BlockLayoutTest, AnAbsoluteBlockIsPlacedInItsContainerAsTheContainersCurrentLayoutPlacesIt) {
  // The container is laid out for the first time while its child is placed: the child must not use what an
  // earlier layout left (there is none).
  TextBlock(u"height:15px");
  TBlock* box = Open(DivSy, u"position:relative;left:7px;top:3px;margin:10px;border:2px solid;height:80px;width:200px");
  TBlock* a = TextBlock(u"position:absolute;left:20px;top:30px;width:40px;height:20px", u"ab", box->MyCell.get());
  TBlock* b = TextBlock(u"position:absolute;right:10px;bottom:10px;width:40px;height:20px", u"cd", box->MyCell.get());
  Close();
  Layout(300);
  const std::string first = DumpLayout(*doc);
  // The container's padding box: left 10 + 7 + 2, top 15 + 10 + 3 + 2, 200 wide, 80 high.
  EXPECT_EQ(a->LeftP, 19 + 20) << first;
  EXPECT_EQ(a->TopP, 30 + 30);
  EXPECT_EQ(b->LeftP, 19 + 200 - 10 - 40);
  EXPECT_EQ(b->TopP, 30 + 80 - 10 - 20);
  Layout(300);
  EXPECT_EQ(DumpLayout(*doc), first);
}

TEST_F(BlockLayoutTest, TheContainingRectangleIsTheContainersPaddingBoxOrTheView) {
  TBlock* box = Open(DivSy, u"position:relative;margin:10px;border:2px solid;padding:3px;height:80px;width:200px");
  TBlock* inner = TextBlock(u"position:absolute;left:1px;top:1px", u"ab", box->MyCell.get());
  TBlock* plain = TextBlock(u"", u"cd", box->MyCell.get());
  Close();
  TBlock* loose = TextBlock(u"position:absolute;left:1px;top:1px");
  TBlock* fixed = TextBlock(u"position:fixed;left:1px;top:1px");
  int sw = 0, curs = 0;
  doc->DoLogic(nullptr, 0, 300, 150, 0, sw, curs);
  ThtRect r;
  // Inside the border: left 10 + 2, top 10 + 2; 3 + 200 + 3 wide, 3 + 80 + 3 high.
  inner->GetContainingRect(r);
  EXPECT_EQ(r, (ThtRect{12, 12, 12 + 206, 12 + 86}));
  plain->GetContainingRect(r);  // a block in the flow: the block around it
  EXPECT_EQ(r, (ThtRect{12, 12, 12 + 206, 12 + 86}));
  // No positioned block around: the view the layout was made for (the page area while printing, for a box
  // that stands in the view).
  loose->GetContainingRect(r);
  EXPECT_EQ(r, (ThtRect{0, 0, 300, 150}));
  fixed->GetContainingRect(r);
  EXPECT_EQ(r, (ThtRect{0, 0, 300, 150}));
  doc->SetPageArea({20, 30, 220, 330});
  fixed->GetContainingRect(r);
  EXPECT_EQ(r, (ThtRect{20, 30, 220, 330}));
  loose->GetContainingRect(r);
  EXPECT_EQ(r, (ThtRect{0, 0, 300, 150}));
}

// A box anchored by its bottom in a container whose text decides its height stands on the container's bottom
// as this layout finds it, not as an earlier one (at another width, the text had more lines) left it; the
// container's drawn extent follows.
TEST_F(BlockLayoutTest, ABoxAnchoredByItsBottomFollowsItsContainersHeightInEveryLayout) {
  TBlock* box = Open(DivSy, u"position:relative;padding:5px");
  TextIn(box->MyCell.get(), u"aa bb cc dd ee ff gg hh");
  TBlock* a = TextBlock(u"position:absolute;right:0;bottom:0;width:30px;height:10px", u"", box->MyCell.get());
  Close();
  for (const int width : {300, 60, 300}) {
    SCOPED_TRACE(width);
    Layout(width);
    // The padding box's bottom: the text's lines (20 px each) and the top padding, then the bottom padding.
    EXPECT_EQ(box->ClientContentBot, 5 + 20 * (width == 300 ? 1 : 4));
    EXPECT_EQ(a->TopP, box->ClientContentBot + 5 - 10) << DumpLayout(*doc);
    EXPECT_EQ(a->LeftP, width - 30);
    EXPECT_EQ(a->DrawBot, box->ClientContentBot + 5);
    EXPECT_EQ(box->DrawBot, a->DrawBot + 5);
  }
}

TEST_F(BlockLayoutTest, AutomaticMarginsShareWhatAMaximumWidthLeaves) {
  TBlock* both = TextBlock(u"max-width:100px;margin:0 auto");
  TBlock* left = TextBlock(u"max-width:100px;margin-left:auto");
  TBlock* none = TextBlock(u"max-width:100px");
  Layout(301);
  EXPECT_EQ(both->MargArray[MarginLeft], 100);  // the left half rounded down
  EXPECT_EQ(both->MargArray[MarginRight], 101);
  EXPECT_EQ(left->MargArray[MarginLeft], 201);
  EXPECT_EQ(none->MargArray[MarginLeft], 0);
  EXPECT_EQ(none->ContentWidth, 100);
}

TEST_F(BlockLayoutTest, APercentageWidthIsOfTheBorderBoxWhateverTheBoxSizing) {
  TBlock* content = TextBlock(u"width:50%;padding:10px;border:2px solid");
  TBlock* border = TextBlock(u"width:50%;padding:10px;border:2px solid;box-sizing:border-box");
  TBlock* fixed = TextBlock(u"width:150px;padding:10px;border:2px solid;box-sizing:border-box");
  Layout(300);
  EXPECT_EQ(content->ContentWidth, 150 - 24);
  EXPECT_EQ(border->ContentWidth, 150 - 24);
  EXPECT_EQ(fixed->ContentWidth, 150 - 24);
}

TEST_F(BlockLayoutTest, MaximumAndMinimumWidthsLimitAWidthThatFillsTheLine) {
  TBlock* a = TextBlock(u"max-width:150px");
  TBlock* b = TextBlock(u"max-width:100px;min-width:120px");
  TBlock* c = TextBlock(u"min-width:350px");
  Layout(300);
  EXPECT_EQ(a->ContentWidth, 150);
  EXPECT_EQ(b->ContentWidth, 120);  // the minimum wins
  EXPECT_EQ(c->ContentWidth, 350);
}

TEST_F(BlockLayoutTest, AnEmptyBlockCollapsesUnlessItHasABottomEdge) {
  TBlock* empty = Open(DivSy, u"margin-top:20px");
  Close();
  TBlock* after = TextBlock(u"");
  Layout(300);
  EXPECT_EQ(empty->ContentBot, 0);
  EXPECT_EQ(after->DrawTop, 0) << DumpLayout(*doc);

  // With a bottom margin the block keeps both margins as its height (text follows, nothing collapses).
  SetUp();
  TextBlock(u"");
  empty = Open(DivSy, u"margin-top:5px;margin-bottom:10px");
  Close();
  TextIn(doc.get(), u"cd");
  Layout(300);
  EXPECT_EQ(empty->SectionHeight, 15);
  EXPECT_EQ((*doc)[2]->YDraw, 20 + 15) << DumpLayout(*doc);

  // A following block takes the bottom margin over; the empty block then collapses and its top margin goes.
  SetUp();
  TextBlock(u"");
  Open(DivSy, u"margin-top:5px;margin-bottom:10px");
  Close();
  after = TextBlock(u"");
  EXPECT_EQ(after->MargArray[MarginTop], 10);
  Layout(300);
  EXPECT_EQ(after->DrawTop, 20 + 10) << DumpLayout(*doc);
}

TEST_F(BlockLayoutTest, DisplayNoneTakesNoSpaceAndAnswersNoPosition) {
  TBlock* before = TextBlock(u"", u"seen");
  TBlock* none = TextBlock(u"display:none", u"hidden");
  TBlock* after = TextBlock(u"", u"shown");
  Layout(300);
  EXPECT_EQ(none->SectionHeight, 0);
  EXPECT_EQ(after->DrawTop, before->ContentBot);
  // Selecting the whole page copies what is shown only.
  doc->SelB = 0;
  doc->SelE = doc->Len;
  char16_t buf[64] = {};
  doc->GetSelTextBuf(buf, 64);
  EXPECT_EQ(std::u16string(buf).find(u"hid"), std::u16string::npos) << test::Utf8(buf);
  EXPECT_NE(std::u16string(buf).find(u"shown"), std::u16string::npos) << test::Utf8(buf);
  EXPECT_EQ(none->FindString(0, u"hidden", false), -1);
  EXPECT_EQ(none->FindStringR(100, u"hidden", false), -1);
  EXPECT_EQ(none->FindSourcePos(0), -1);
  EXPECT_EQ(none->FindDocPos(0, false), -1);
  char16_t ch = 0;
  const TSectionBase* obj = nullptr;
  EXPECT_FALSE(none->GetChAtPos(0, ch, obj));
  int x = 0, y = 0;
  EXPECT_FALSE(none->CursorToXY(nullptr, 0, x, y));
}

TEST_F(BlockLayoutTest, ChildrenAreDrawnNegativeZFirstThenInFlowThenPositiveZ) {
  TBlock* outer = Open(DivSy);
  TBlock* p2 = TextBlock(u"position:relative;z-index:2", u"a", outer->MyCell.get());
  TBlock* n1 = TextBlock(u"position:relative;z-index:-1", u"b", outer->MyCell.get());
  TBlock* flow = TextBlock(u"", u"c", outer->MyCell.get());
  TBlock* p1 = TextBlock(u"position:relative;z-index:1", u"d", outer->MyCell.get());
  TBlock* n2 = TextBlock(u"position:relative;z-index:-2", u"e", outer->MyCell.get());
  TBlock* abs = TextBlock(u"position:absolute", u"f", outer->MyCell.get());
  Close();
  Layout(300);
  std::vector<TSectionBase*> order(outer->DrawList.begin(), outer->DrawList.end());
  EXPECT_EQ(order, (std::vector<TSectionBase*>{n2, n1, flow, abs, p1, p2}));
}

TEST_F(BlockLayoutTest, ALeftFloatShrinksToItsContentAndTextFlowsBesideIt) {
  TBlock* outer = Open(DivSy);
  TBlock* fl = TextBlock(u"float:left", u"abc", outer->MyCell.get());
  TextIn(outer->MyCell.get(), u"xy");
  Close();
  Layout(300);
  EXPECT_EQ(fl->ContentWidth, 30);
  EXPECT_EQ(fl->DrawRect, (ThtRect{0, 0, 30, 20}));
  const std::string dump = DumpLayout(*doc);
  EXPECT_NE(dump.find("line 0+3 x=30"), std::string::npos) << dump;
}

}  // namespace
}  // namespace tidewell::htmlview
