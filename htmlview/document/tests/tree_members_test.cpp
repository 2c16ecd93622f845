// The tree's node classes, its cells and the document object, member by member: what each answers on its own,
// the order in which a cell asks its sections, what a layout and a paint of the document reset, and what a
// print copy takes from its source.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

#include "htmlview/document/block.h"
#include "htmlview/document/special_blocks.h"
#include "htmlview/document/table.h"
#include "htmlview/document/tests/table_test_support.h"
#include "htmlview/forms/forms.h"
#include "htmlview/images/image_obj.h"
#include "htmlview/images/tests/gif_builder.h"
#include "htmlview/images/tests/image_objects.h"
#include "htmlview/tests/fake_timer.h"
#include "htmlview/tests/null_canvas.h"

namespace tidewell::htmlview {
namespace tree_members_test {
namespace {

class TreeMembersTest : public test::TableTest {
 protected:
  // The style of an element just inside the body's defaults (what an earlier Push left open is closed first).
  TProperties& Fresh(TElemSymb sym, std::u16string_view style = u"") {
    while (doc->FPropStack->Count() > 1) doc->FPropStack->PopProp();
    return Push(sym, style);
  }
};

// A section whose answers the test sets and which notes, by its number, every question it was asked.
class TProbe : public TSectionBase {
 public:
  TProbe(TCellBasic* cell, int id, int answer, std::vector<int>* log)
      : TSectionBase(cell, nullptr, nullptr), Id(id), Answer(answer), Log(log) {}
  bool CursorToXY(ICanvas*, int, int& x, int& y) const override {
    Note();
    if (Answer < 0) return false;
    x = y = Answer;
    return true;
  }
  int DrawLogic1(ICanvas*, int x, int y, int, int, int aWidth, int, int, TIndentManager* iMgr, int& maxWidth,
                 int& curs) override {
    LaidX = x;
    LaidY = y;
    LaidWidth = aWidth;
    LaidIMgr = iMgr;
    if (FloatDown > 0 && iMgr) iMgr->AddLeft(y, y + FloatDown, 20);
    StartCurs = curs;
    Len = Chars;
    curs += Chars;
    maxWidth = Answer;
    YDraw = DrawTop = ContentTop = y + 1;
    ContentBot = y + Height;
    DrawBot = y + Height + 5;
    SectionHeight = Height;
    return Height;
  }
  int Draw1(ICanvas*, const ThtRect&, TIndentManager*, int, int, int) override {
    Note();
    return Answer;
  }
  int FindCursor(ICanvas*, int, int, int&, int&, int&, bool& inText) const override {
    Note();
    inText = Answer >= 0;
    return Answer;
  }
  int FindDocPos(int, bool) const override {
    Note();
    return Answer;
  }
  int FindSourcePos(int) const override {
    Note();
    return Answer;
  }
  int FindString(int, const std::u16string&, bool) const override {
    Note();
    return Answer;
  }
  int FindStringR(int, const std::u16string&, bool) const override {
    Note();
    return Answer;
  }
  bool GetChAtPos(int, char16_t& ch, const TSectionBase*& obj) const override {
    Note();
    if (Answer < 0) return false;
    ch = static_cast<char16_t>(u'a' + Id);
    obj = this;
    return true;
  }
  ThtguResultType GetURL(ICanvas*, int, int, ThtUrlHit& hit) override {
    Note();
    hit = ThtUrlHit{};
    if (Answer < 0) return 0;
    hit.Title = u"probe";
    hit.Result = guTitle;
    return hit.Result;
  }
  void CopySelectedText() override { Note(); }
  void MinMaxWidth(ICanvas*, int& min, int& max, int, int) override {
    min = Answer;
    max = Answer * 2;
  }
  void Note() const {
    if (Log) Log->push_back(Id);
  }

  int Id, Answer;
  std::vector<int>* Log;
  int Height = 10, Chars = 3;
  int FloatDown = 0;  // a float this far down from the section's top
  int LaidX = -1, LaidY = -1, LaidWidth = -1;
  TIndentManager* LaidIMgr = nullptr;
};

// Appends a probe to a cell and returns it.
TProbe* AddProbe(TCellBasic& cell, int id, int answer, std::vector<int>* log) {
  std::unique_ptr<TSectionBase> p = std::make_unique<TProbe>(&cell, id, answer, log);
  return static_cast<TProbe*>(cell.Add(p, 0));
}

class TRaisingName : public TIDObject {
 public:
  int GetYPosition() const override { return 0; }
  bool OwnedByIdList() const override { throw std::runtime_error("cannot tell"); }
};

TEST_F(TreeMembersTest, NamesAndNamedPositions) {
  TChPosObj named(doc.get(), 7);
  named.FHtmlId = u"a";
  named.FGlobalId = 9;
  EXPECT_EQ(named.GetId(), u"a");
  EXPECT_EQ(named.FGlobalId, 9);
  EXPECT_EQ(named.FDocument, doc.get());
  EXPECT_EQ(named.FChPos, 7);
  EXPECT_TRUE(named.OwnedByIdList());
  EXPECT_EQ(named.GetYPosition(), 0);  // the empty document places no character there
  TSectionBase node(doc.get(), nullptr, nullptr);
  EXPECT_FALSE(node.OwnedByIdList());  // a node is its cell's to free

  // An object that fails while the list asks whether to free it leaves the list all the same.
  TRaisingName raising, other;
  {
    TIDObjectList list;
    EXPECT_EQ(list.AddObject(u"x", &raising), 0);
    EXPECT_EQ(list.AddObject(u"x", &other), 0);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Find(u"x"), &other);
    EXPECT_EQ(list.GetObject(0), &other);
    list.AddObject(u"y", &raising);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    list.AddObject(u"z", &raising);
    // Entries go by object, whatever their name.
    list.AddObject(u"w", &other);
    list.RemoveObject(&raising);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Find(u"w"), &other);
  }  // destroying the list clears it, swallowing the failure again
}

TEST_F(TreeMembersTest, NodeFieldsFromTheStyle) {
  // Offsets are converted on a base of 100 by 100 pixels; floats give way to absolute positioning.
  TProperties& p = Push(DivSy,
                        u"position:absolute;left:50%;top:10%;right:2em;bottom:3px;float:left;clear:both;"
                        u"display:inline-block");
  TSectionBase s(doc.get(), nullptr, &p);
  EXPECT_EQ(s.FDocument, doc.get());
  EXPECT_EQ(s.FOwnerCell, doc.get());
  EXPECT_EQ(s.FOwnerBlock, nullptr);
  EXPECT_NE(s.FProperties, &p);  // a clone of its own
  EXPECT_EQ(s.Properties(), s.FProperties);
  EXPECT_EQ(s.FAttributes, nullptr);
  EXPECT_EQ(s.Attributes(), nullptr);
  EXPECT_EQ(s.Document(), doc.get());
  EXPECT_EQ(s.FPositioning, posAbsolute);
  EXPECT_EQ(s.FPositions[0], 50);
  EXPECT_EQ(s.FPositions[1], 10);
  EXPECT_EQ(s.FEmSize, p.EmSize());
  EXPECT_EQ(s.FExSize, p.ExSize());
  EXPECT_EQ(s.FPositions[2], 2 * s.FEmSize);
  EXPECT_EQ(s.FPositions[3], 3);
  EXPECT_EQ(s.FFloating, aNone);
  EXPECT_EQ(s.FClearing, clrBoth);
  EXPECT_EQ(s.FIndent, 0);
  EXPECT_EQ(s.FDisplay, pdInlineBlock);
  EXPECT_EQ(s.GetSymbol(), DivSy);
  EXPECT_FALSE(s.IsInFlow());
  EXPECT_FALSE(s.IsCopy());
  EXPECT_EQ(s.IndexOf(&s), -1);
  ThtClearStyle clr = clrNone;
  EXPECT_TRUE(s.ReadClearing(clr));
  EXPECT_EQ(clr, clrBoth);
  EXPECT_TRUE(VarIsStr(s.GetProperty(piLeft)));
  EXPECT_EQ(VarStr(s.GetProperty(piLeft)), VarStr(p.Props[piLeft]));
  s.InitClearing();
  EXPECT_EQ(s.FClearing, clrBoth);

  // A node without properties: no style, no clearing, offsets left automatic.
  TSectionBase bare(doc.get(), nullptr, nullptr);
  EXPECT_TRUE(VarIsEmpty(bare.GetProperty(piLeft)));
  EXPECT_FALSE(bare.ReadClearing(clr));
  EXPECT_EQ(bare.FPositions[0], AutoValue);
  EXPECT_TRUE(bare.IsInFlow());

  // Attributes are looked up by their exact name.
  TAttributeList attrs;
  attrs.Add(std::make_unique<TAttribute>(TitleSy, 0, u"TITLE", u"Hint", 0));
  TSectionBase titled(doc.get(), &attrs, nullptr);
  EXPECT_NE(titled.Attributes(), &attrs);
  EXPECT_EQ(titled.GetAttribute(u"TITLE"), u"Hint");
  EXPECT_EQ(titled.GetAttribute(u"title"), u"");
  const TAttribute* a = nullptr;
  ASSERT_TRUE(titled.FindAttribute(u"TITLE", a));
  EXPECT_EQ(a->Name, u"Hint");
  EXPECT_FALSE(titled.FindAttribute(u"ALT", a));
}

TEST_F(TreeMembersTest, DisplayFlowAndClearance) {
  TSectionBase s(doc.get(), nullptr, nullptr);
  struct DisplayCase {
    ThtDisplayStyle d, outer, inner;
  };
  const DisplayCase displays[] = {
      {pdUnassigned, pdUnassigned, pdUnassigned},
      {pdInline, pdInline, pdInline},
      {pdBlock, pdBlock, pdBlock},
      {pdInlineBlock, pdInline, pdBlock},
      {pdListItem, pdListItem, pdListItem},
      {pdRunIn, pdRunIn, pdRunIn},
      {pdCompact, pdCompact, pdCompact},
      {pdTable, pdTable, pdTable},
      {pdInlineTable, pdInline, pdTable},
      {pdTableRowGroup, pdTableRowGroup, pdTableRowGroup},
      {pdTableHeaderGroup, pdTableHeaderGroup, pdTableHeaderGroup},
      {pdTableFooterGroup, pdTableFooterGroup, pdTableFooterGroup},
      {pdTableRow, pdTableRow, pdTableRow},
      {pdTableColumnGroup, pdTableColumnGroup, pdTableColumnGroup},
      {pdTableColumn, pdTableColumn, pdTableColumn},
      {pdTableCell, pdTableCell, pdTableCell},
      {pdTableCaption, pdTableCaption, pdTableCaption},
      {pdNone, pdNone, pdNone},
  };
  for (const DisplayCase& c : displays) {
    s.FDisplay = c.d;
    EXPECT_EQ(s.GetDisplayOuter(), c.outer) << c.d;
    EXPECT_EQ(s.GetDisplayInner(), c.inner) << c.d;
  }

  struct FlowCase {
    ThtAlignmentStyle floating;
    ThtBoxPositionStyle positioning;
    bool inFlow;
  };
  const FlowCase flows[] = {{aNone, posStatic, true},   {aLeft, posStatic, false},   {aRight, posStatic, false},
                            {aNone, posRelative, true}, {aNone, posAbsolute, false}, {aNone, posFixed, false},
                            {aMiddle, posStatic, true}};
  for (const FlowCase& c : flows) {
    s.FFloating = c.floating;
    s.FPositioning = c.positioning;
    EXPECT_EQ(s.IsInFlow(), c.inFlow) << c.floating << " " << c.positioning;
  }

  // A float on the left down to 50 and one on the right down to 80: a clearing section starts one below.
  TIndentManager im;
  im.Init(0, 500);
  im.AddLeft(0, 50, 100);
  im.AddRight(0, 80, 100);
  TIndentManager empty;
  empty.Init(0, 500);
  struct ClearCase {
    ThtClearStyle clr;
    const TIndentManager* mgr;
    int y, addon;
  };
  const ClearCase clears[] = {{clrNone, &im, 10, 0},    {clrLeft, &im, 10, 40},   {clrRight, &im, 10, 70},
                              {clrBoth, &im, 10, 70},   {clrLeft, &im, 60, 0},    {clrBoth, &im, 60, 20},
                              {clrBoth, &empty, 10, 0}, {clrLeft, nullptr, 10, 0}};
  for (const ClearCase& c : clears) {
    s.FClearing = c.clr;
    EXPECT_EQ(s.GetClearAddon(c.mgr, c.y), c.addon) << c.clr << " at " << c.y;
  }
}

TEST_F(TreeMembersTest, ContainingBlockAndRect) {
  TBlock outer(doc.get(), nullptr, &Fresh(DivSy, u"position:relative"));
  TBlock inner(outer.MyCell.get(), nullptr, &Fresh(DivSy));
  EXPECT_EQ(inner.FOwnerBlock, &outer);
  struct Case {
    std::u16string_view style;
    const TBlockBase* expected;
  };
  const Case cases[] = {
      {u"position:absolute", &outer}, {u"position:fixed", nullptr}, {u"position:relative", &inner}, {u"", &inner}};
  for (const Case& c : cases) {
    TSectionBase s(inner.MyCell.get(), nullptr, &Fresh(SpanSy, c.style));
    EXPECT_EQ(s.GetContainingBlock(), c.expected) << test::Utf8(c.style);
  }
  // Absolute with no positioned block around it: none, and the node stands in the view.
  TBlock plain(doc.get(), nullptr, &Fresh(DivSy));
  TSectionBase lone(plain.MyCell.get(), nullptr, &Fresh(SpanSy, u"position:absolute"));
  EXPECT_EQ(lone.GetContainingBlock(), nullptr);
  doc->FViewWidth = 300;
  doc->FViewHeight = 200;
  ThtRect r;
  lone.GetContainingRect(r);
  EXPECT_EQ(r, (ThtRect{0, 0, 300, 200}));
  // Fixed while printing: the page area.
  TSectionBase fixed(doc.get(), nullptr, &Fresh(SpanSy, u"position:fixed"));
  doc->SetPageArea({10, 20, 110, 220});
  EXPECT_EQ(doc->FPageArea, (ThtRect{10, 20, 110, 220}));
  fixed.GetContainingRect(r);
  EXPECT_EQ(r, (ThtRect{10, 20, 110, 220}));
  doc->SetPageArea({});
}

TEST_F(TreeMembersTest, SectionBaseAnswersAndItsCopy) {
  TSectionBase s(doc.get(), nullptr, nullptr);
  test::NullCanvas canvas;
  int x = 5, y = 6;
  EXPECT_FALSE(s.CursorToXY(&canvas, 0, x, y));
  s.YDraw = 30;
  s.SectionHeight = 12;
  EXPECT_EQ(s.Draw1(&canvas, {0, 0, 100, 100}, nullptr, 0, 0, 0), 42);
  int xr = 0, yr = 0, caretHt = 0;
  bool inText = true;
  EXPECT_EQ(s.FindCursor(&canvas, 1, 1, xr, yr, caretHt, inText), -1);
  EXPECT_FALSE(inText);
  EXPECT_EQ(s.FindDocPos(3, false), -1);
  EXPECT_EQ(s.FindDocPos(3, true), -1);
  EXPECT_EQ(s.FindSourcePos(3), -1);
  EXPECT_EQ(s.FindString(0, u"a", false), -1);
  EXPECT_EQ(s.FindStringR(0, u"a", true), -1);
  char16_t ch = u'x';
  const TSectionBase* obj = &s;
  EXPECT_FALSE(s.GetChAtPos(0, ch, obj));
  EXPECT_EQ(ch, 0);
  EXPECT_EQ(obj, nullptr);
  ThtUrlHit hit;
  hit.Result = guUrl;
  hit.Title = u"old";
  hit.FormControl = &s;
  EXPECT_EQ(s.GetURL(&canvas, 0, 0, hit), 0u);
  EXPECT_EQ(hit.Result, 0u);
  EXPECT_TRUE(hit.Title.empty());
  EXPECT_EQ(hit.FormControl, nullptr);
  int mn = 7, mx = 7;
  s.MinMaxWidth(&canvas, mn, mx, 100, 100);
  EXPECT_EQ(mn, 0);
  EXPECT_EQ(mx, 0);
  s.CopySelectedText();
  EXPECT_FALSE(s.IsTextSection());
  EXPECT_FALSE(s.HideOverflow());

  // The drawn rectangle: left and top edges inside, right and bottom edges outside; nothing for display none.
  s.DrawRect = {10, 20, 30, 40};
  struct HitCase {
    int x, y;
    bool hit;
    int ix, iy;
  };
  const HitCase hits[] = {{10, 20, true, 0, 0},  {29, 39, true, 19, 19}, {30, 25, false, 0, 0},
                          {15, 40, false, 0, 0}, {9, 25, false, 0, 0},   {15, 19, false, 0, 0}};
  for (const HitCase& c : hits) {
    int ix = 0, iy = 0;
    EXPECT_EQ(s.PtInDrawRect(c.x, c.y, ix, iy), c.hit) << c.x << "," << c.y;
    TSectionBase* o = nullptr;
    EXPECT_EQ(s.PtInObject(c.x, c.y, o, ix, iy), c.hit);
    EXPECT_EQ(o, c.hit ? &s : nullptr);
    if (c.hit) {
      EXPECT_EQ(ix, c.ix);
      EXPECT_EQ(iy, c.iy);
    }
  }
  s.FDisplay = pdNone;
  int ix = 0, iy = 0;
  EXPECT_FALSE(s.PtInDrawRect(15, 25, ix, iy));
  s.FDisplay = pdUnassigned;

  doc->PositionList->ClearSections();
  s.AddSectionsToList();
  ASSERT_EQ(doc->PositionList->Count(), 1);
  EXPECT_EQ((*doc->PositionList)[0], &s);
  doc->PositionList->ClearSections();

  // The base layout: clearance first, then an empty box at the new Y.
  TIndentManager im;
  im.Init(0, 500);
  im.AddLeft(0, 50, 100);
  s.FClearing = clrLeft;
  int maxWidth = 99, curs = 17;
  EXPECT_EQ(s.DrawLogic1(&canvas, 4, 10, 0, 0, 300, 0, 0, &im, maxWidth, curs), 40);
  EXPECT_EQ(maxWidth, 0);
  EXPECT_EQ(curs, 17);
  EXPECT_EQ(s.StartCurs, 17);
  EXPECT_EQ(s.Len, 0);
  EXPECT_EQ(s.SectionHeight, 0);
  EXPECT_EQ(s.DrawHeight, 0);
  for (int v : {s.YDraw, s.ContentTop, s.ContentBot, s.DrawTop, s.DrawBot}) EXPECT_EQ(v, 50);
  EXPECT_EQ(s.DrawRect, (ThtRect{4, 50, 4, 50}));
  s.FDisplay = pdNone;  // no clearance for what is not shown
  EXPECT_EQ(s.DrawLogic1(&canvas, 4, 10, 0, 0, 300, 0, 0, &im, maxWidth, curs), 0);
  EXPECT_EQ(s.YDraw, 10);
  s.FDisplay = pdUnassigned;

  // A copy takes the display positions, the height and the drawing order, not the layout.
  s.StartCurs = 3;
  s.Len = 4;
  s.SectionHeight = 5;
  s.ZIndex = 6;
  s.YDraw = 7;
  s.TagClass = u"p.c#i";
  ThtDocument copyDoc(*doc, true);
  std::unique_ptr<TSectionBase> c = s.CreateCopy(&copyDoc);
  EXPECT_EQ(c->StartCurs, 3);
  EXPECT_EQ(c->Len, 4);
  EXPECT_EQ(c->SectionHeight, 5);
  EXPECT_EQ(c->ZIndex, 6);
  EXPECT_EQ(c->YDraw, 0);
  EXPECT_EQ(c->TagClass, u"p.c#i");
  EXPECT_EQ(c->FDocument, &copyDoc);
  EXPECT_EQ(c->FOwnerCell, &copyDoc);
  EXPECT_TRUE(c->IsCopy());
  c->SetDocument(doc.get());
  EXPECT_EQ(c->FDocument, doc.get());
  EXPECT_FALSE(c->IsCopy());
}

TEST_F(TreeMembersTest, BlockBaseLineBreakAndPage) {
  TBlockBase b(doc.get(), 12, nullptr, nullptr);
  EXPECT_EQ(b.FDisplay, pdBlock);
  EXPECT_EQ(b.StartCurs, 12);
  TBlockBase inl(doc.get(), 0, nullptr, &Push(SpanSy, u"display:inline"));
  EXPECT_EQ(inl.FDisplay, pdInline);

  // The clear attribute of a line break, lowered: "all" is "both", anything else clears nothing.
  struct ClearCase {
    std::u16string_view value;
    ThtClearStyle clr;
  };
  const ClearCase attrs[] = {{u"none", clrNone}, {u"left", clrLeft}, {u"RIGHT", clrRight},
                             {u"Both", clrBoth}, {u"all", clrBoth},  {u"middle", clrNone}};
  for (const ClearCase& c : attrs) {
    TAttributeList l;
    l.Add(std::make_unique<TAttribute>(ClearSy, 0, u"CLEAR", std::u16string(c.value), 0));
    TLineBreak br(doc.get(), &l, nullptr);
    EXPECT_EQ(br.FClearing, c.clr) << test::Utf8(c.value);
    std::unique_ptr<TSectionBase> copy = br.CreateCopy(doc.get());
    EXPECT_EQ(copy->FClearing, c.clr);
    EXPECT_NE(dynamic_cast<TLineBreak*>(copy.get()), nullptr);
  }
  // The style is asked first.
  TAttributeList right;
  right.Add(std::make_unique<TAttribute>(ClearSy, 0, u"CLEAR", u"right", 0));
  TLineBreak styled(doc.get(), &right, &Push(BRSy, u"clear:left"));
  EXPECT_EQ(styled.FClearing, clrLeft);
  ThtClearStyle clr = clrNone;
  EXPECT_TRUE(ReadClearAttribute(&right, clr));
  EXPECT_EQ(clr, clrRight);

  // A page break ends the printed page where it lies, when it lies on the page below its top 5 pixels.
  TPage page(doc.get(), nullptr, nullptr);
  EXPECT_EQ(page.FDisplay, pdBlock);
  EXPECT_NE(dynamic_cast<TPage*>(page.CreateCopy(doc.get()).get()), nullptr);
  struct PageCase {
    bool printing;
    int yDraw, pageBottom;
  };
  doc->YOff = 100;
  const PageCase pages[] = {{true, 300, 300}, {true, 105, 500}, {true, 106, 106},
                            {true, 520, 500}, {true, 495, 495}, {false, 300, 500}};
  test::NullCanvas canvas;
  for (const PageCase& c : pages) {
    doc->Printing = c.printing;
    doc->PageBottom = 500;
    page.YDraw = c.yDraw;
    page.SectionHeight = 0;
    EXPECT_EQ(page.Draw1(&canvas, {0, 0, 600, 400}, nullptr, 0, 0, 0), c.yDraw);
    EXPECT_EQ(doc->PageBottom, c.pageBottom) << c.printing << " " << c.yDraw;
  }
  doc->Printing = false;
  doc->YOff = 0;
}

TEST_F(TreeMembersTest, ARunAsksItsSectionsInOrder) {
  std::vector<int> log;
  TCellBasic cell(doc.get(), nullptr);
  EXPECT_EQ(cell.FDocument, doc.get());
  EXPECT_EQ(cell.FOwnerBlock, nullptr);
  EXPECT_EQ(cell.IMgr, nullptr);
  EXPECT_FALSE(cell.BkGnd);
  cell.BkColor = 0x102030;
  EXPECT_EQ(cell.BkColor, 0x102030u);
  std::unique_ptr<TSectionBase> none;
  EXPECT_EQ(cell.Add(none, 0), nullptr);
  TProbe* p0 = AddProbe(cell, 0, -1, &log);
  TProbe* p1 = AddProbe(cell, 1, 5, &log);
  TProbe* p2 = AddProbe(cell, 2, 9, &log);
  ASSERT_TRUE(p0 && p1 && p2);
  EXPECT_EQ(p0->FDocument, doc.get());

  TSectionBaseList run(false);  // not owning: the probes are the cell's
  for (TSectionBase* s : cell) run.Append(s);
  int x = 0, y = 0;
  log.clear();
  EXPECT_TRUE(run.CursorToXY(nullptr, 0, x, y));
  EXPECT_EQ(x, 5);
  EXPECT_EQ(log, (std::vector<int>{0, 1}));
  log.clear();
  EXPECT_EQ(run.FindDocPos(0, false), 5);
  EXPECT_EQ(log, (std::vector<int>{0, 1}));
  log.clear();
  EXPECT_EQ(run.FindDocPos(0, true), 9);  // from the last to the first
  EXPECT_EQ(log, (std::vector<int>{2}));
  p1->DrawRect = {0, 0, 10, 10};
  p2->DrawRect = {0, 0, 10, 10};
  TSectionBase* obj = nullptr;
  int ix = 0, iy = 0;
  EXPECT_TRUE(run.PtInObject(5, 5, obj, ix, iy));
  EXPECT_EQ(obj, p1);
  EXPECT_FALSE(run.PtInObject(50, 5, obj, ix, iy));

  struct Ask {
    const char* what;
    std::function<int()> ask;
    int answer;
    std::vector<int> asked;
  };
  int xr = 0, yr = 0, ht = 0;
  bool inText = false;
  ThtUrlHit hit;
  const Ask asks[] = {
      {"FindCursor", [&] { return cell.FindCursor(nullptr, 0, 0, xr, yr, ht, inText); }, 5, {0, 1}},
      {"FindString", [&] { return cell.FindString(0, u"a", false); }, 5, {0, 1}},
      {"FindStringR", [&] { return cell.FindStringR(0, u"a", false); }, 9, {2}},
      {"FindSourcePos", [&] { return cell.FindSourcePos(0); }, 5, {0, 1}},
      {"CursorToXY", [&] { return cell.CursorToXY(nullptr, 0, x, y) ? x : -1; }, 5, {0, 1}},
      {"FindDocPos", [&] { return cell.FindDocPos(0, false); }, 5, {0, 1}},
      {"GetURL", [&] { return static_cast<int>(cell.GetURL(nullptr, 0, 0, hit)); }, guTitle, {0, 1}},
      {"Draw",
       [&] {
         return cell.Draw(nullptr, {0, 0, 10, 10}, 100, 0, 77, 0, 0);
       },
       9,
       {0, 1, 2}},
  };
  for (const Ask& a : asks) {
    log.clear();
    EXPECT_EQ(a.ask(), a.answer) << a.what;
    EXPECT_EQ(log, a.asked) << a.what;
  }
  EXPECT_EQ(hit.Title, u"probe");
  TCellBasic empty(doc.get(), nullptr);
  EXPECT_EQ(empty.Draw(nullptr, {0, 0, 10, 10}, 100, 0, 77, 0, 0), 77);
  EXPECT_EQ(empty.FindDocPos(0, false), -1);
  EXPECT_EQ(empty.GetURL(nullptr, 0, 0, hit), 0u);
  EXPECT_FALSE(empty.CheckLastBottomMargin());
  EXPECT_EQ(empty.GetContentDisplay(), pdInline);
  EXPECT_FALSE(empty.IsCopy());

  // Widths: the largest of the sections' (0 for an empty cell).
  int mn = -1, mx = -1;
  cell.MinMaxWidth(nullptr, mn, mx, 100, 100);
  EXPECT_EQ(mn, 9);
  EXPECT_EQ(mx, 18);
  empty.MinMaxWidth(nullptr, mn, mx, 100, 100);
  EXPECT_EQ(mn, 0);
  EXPECT_EQ(mx, 0);

  // The layout of a run: each section at X 0, below the one before, all the cell's width.
  int scrollWidth = -1, curs = 4;
  EXPECT_EQ(cell.DoLogic(nullptr, 100, 250, 0, 0, scrollWidth, curs), 30);
  EXPECT_EQ(scrollWidth, 9);
  EXPECT_EQ(cell.StartCurs, 4);
  EXPECT_EQ(cell.Len, 9);
  EXPECT_EQ(curs, 13);
  for (TProbe* p : {p0, p1, p2}) {
    EXPECT_EQ(p->LaidX, 0);
    EXPECT_EQ(p->LaidWidth, 250);
  }
  EXPECT_EQ(p1->LaidY, 110);
  EXPECT_EQ(p2->LaidY, 120);

  // Characters: outside the cell's range nothing is asked (both ends belong to it).
  char16_t ch = 0;
  const TSectionBase* at = nullptr;
  log.clear();
  EXPECT_FALSE(cell.GetChAtPos(3, ch, at));
  EXPECT_FALSE(cell.GetChAtPos(14, ch, at));
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(cell.GetChAtPos(13, ch, at));
  EXPECT_EQ(at, p1);
  EXPECT_EQ(ch, u'b');

  doc->PositionList->ClearSections();
  cell.AddSectionsToList();
  ASSERT_EQ(doc->PositionList->Count(), 3);
  EXPECT_EQ((*doc->PositionList)[2], p2);
  doc->PositionList->ClearSections();
}

TEST_F(TreeMembersTest, SelectedTextIsAskedOfTheSectionsItMeets) {
  std::vector<int> log;
  TCellBasic cell(doc.get(), nullptr);
  const int starts[] = {0, 3, 6, 12, 15};
  for (int i = 0; i < 5; ++i) {
    TProbe* p = AddProbe(cell, i, 0, &log);
    p->StartCurs = starts[i];
    p->Len = 3;
  }
  (static_cast<TProbe*>(cell[2]))->Len = 6;
  struct Case {
    int selB, selE;
    std::vector<int> asked;
  };
  const Case cases[] = {{4, 12, {1, 2}}, {3, 4, {1}}, {0, 99, {0, 1, 2, 3, 4}}, {5, 5, {}}, {8, 2, {}}};
  for (const Case& c : cases) {
    doc->SelB = c.selB;
    doc->SelE = c.selE;
    log.clear();
    cell.CopySelectedText();
    EXPECT_EQ(log, c.asked) << c.selB << "-" << c.selE;
  }
  doc->SelB = doc->SelE = 0;
}

TEST_F(TreeMembersTest, CellKinds) {
  // A table cell's own title and link, where the point lies in its box; through the base class too.
  TCellObjCell objCell(doc.get(), nullptr);
  objCell.MyRect = {0, 0, 50, 50};
  objCell.EditExtra().Title = u"cell title";
  objCell.EditExtra().Url = u"go.htm";
  objCell.EditExtra().Target = u"frame";
  EXPECT_EQ(objCell.Extra().Title, u"cell title");
  TCellBasic& asBase = objCell;
  ThtUrlHit hit;
  EXPECT_EQ(asBase.GetURL(nullptr, 10, 10, hit), static_cast<ThtguResultType>(guTitle | guUrl));
  EXPECT_EQ(hit.Title, u"cell title");
  EXPECT_EQ(hit.UrlTarg.URL, u"go.htm");
  EXPECT_EQ(hit.UrlTarg.Target, u"frame");
  EXPECT_EQ(asBase.GetURL(nullptr, 60, 10, hit), 0u);
  // The cell's content answers first.
  std::vector<int> log;
  AddProbe(objCell, 0, 1, &log);
  EXPECT_EQ(asBase.GetURL(nullptr, 10, 10, hit), static_cast<ThtguResultType>(guTitle | guUrl));
  EXPECT_EQ(hit.Title, u"probe");

  // A cell with its own indent manager; a float below the last section lengthens it.
  TCell cell(doc.get(), nullptr);
  ASSERT_NE(cell.IMgr, nullptr);
  TProbe* p = AddProbe(cell, 0, 20, &log);
  int scrollWidth = 0, curs = 0;
  EXPECT_EQ(cell.DoLogic(nullptr, 40, 300, 0, 0, scrollWidth, curs), 10);
  EXPECT_EQ(p->LaidIMgr, cell.IMgr);
  EXPECT_EQ(cell.IMgr->Width, 300);
  p->FloatDown = 100;
  EXPECT_EQ(cell.DoLogic(nullptr, 40, 300, 0, 0, scrollWidth, curs), 100);
  cell.Draw(nullptr, {0, 0, 100, 100}, 1234, 8, 77, 0, 0);
  EXPECT_EQ(cell.DrawYY, 77);
  EXPECT_EQ(cell.IMgr->LfEdge, 8);
  EXPECT_EQ(cell.IMgr->ClipWidth, 1234);

  // A block's cell: its height, its widest text and the extent of its sections.
  TBlockCell blockCell(doc.get(), nullptr);
  TIndentManager im;
  im.Init(0, 300);
  blockCell.IMgr = &im;
  TProbe* a = AddProbe(blockCell, 0, 30, &log);
  TProbe* b = AddProbe(blockCell, 1, 70, &log);
  b->Height = 25;
  scrollWidth = 0;
  curs = 2;
  EXPECT_EQ(blockCell.LayOutChildren(nullptr, 6, 100, 0, 0, 280, 0, 0, scrollWidth, curs), 35);
  EXPECT_EQ(blockCell.CellHeight, 35);
  EXPECT_EQ(blockCell.TextWidth, 0);
  EXPECT_EQ(scrollWidth, 70);
  EXPECT_EQ(blockCell.StartCurs, 2);
  EXPECT_EQ(blockCell.Len, 6);
  EXPECT_EQ(a->LaidX, 6);
  EXPECT_EQ(b->LaidY, 110);
  EXPECT_EQ(blockCell.tcDrawTop, 101);
  EXPECT_EQ(blockCell.tcContentBot, 135);
  EXPECT_EQ(blockCell.tcDrawBot, 140);

  // A column's settings copy whole; a grid slot clones itself.
  TColSpec column{MakeSpecWidth(500, wtPercent), u"center", aMiddle};
  const TColSpec copy = column;
  EXPECT_EQ(copy.FWidth, column.FWidth);
  EXPECT_EQ(copy.FWidth.VType, wtPercent);
  EXPECT_EQ(copy.FAlign, u"center");
  EXPECT_EQ(copy.FVAlign, aMiddle);
  TDummyCellObj slot(3);
  std::unique_ptr<TCellObjBase> cloned = slot.Clone(nullptr);
  EXPECT_EQ(cloned->FRowSpan, 3);
  EXPECT_EQ(cloned->FColSpan, 0);
  EXPECT_EQ(cloned->Cell(), nullptr);
}

TEST_F(TreeMembersTest, PropertyStackAndStyleSheetOfTheDocument) {
  THtmlPropStack& stack = *doc->FPropStack;
  EXPECT_EQ(stack.Document, doc.get());
  // An inline element with a border: its record opens where the parser met it and closes where it is popped;
  // its box values are resolved on a base of 200 by 200 pixels.
  TProperties& span = Push(SpanSy, u"border:1px solid red;padding-left:10%");
  ASSERT_TRUE(span.HasBorderStyle());
  doc->ProcessInlines(5, span, true);
  ASSERT_EQ(doc->InlineList->Count(), 1);
  EXPECT_EQ((*doc->InlineList)[0].StartBDoc, 5);
  EXPECT_EQ((*doc->InlineList)[0].IDB, span.ID);
  EXPECT_EQ((*doc->InlineList)[0].MargArray[PaddingLeft], 20);
  stack.SIndex = 42;
  stack.PopAProp(SpanSy);
  EXPECT_EQ((*doc->InlineList)[0].EndBDoc, 42);
  const int depth = stack.Count();
  Push(BSy);
  stack.PopProp();
  EXPECT_EQ(stack.Count(), depth);

  THtmlStyleList& styles = *doc->Styles;
  EXPECT_EQ(styles.Document, doc.get());
  styles.SetLinksActive(true);
  EXPECT_TRUE(doc->LinksActive);
  styles.SetLinksActive(false);
  EXPECT_FALSE(doc->LinksActive);
}

TEST_F(TreeMembersTest, SetFontsRecomputesTheFontSizeTables) {
  struct Case {
    double size;
    double sizes[7], pre[7];
  };
  const Case cases[] = {{12, {8, 10, 12, 14, 18, 24, 36}, {7, 8, 10, 12, 15, 20, 30}},
                        {15, {10, 12.5, 15, 17.5, 22.5, 30, 45}, {8.75, 10, 12.5, 15, 18.75, 25, 37.5}}};
  int backgroundChanges = 0;
  doc->OnBackgroundChange = [&](ThtDocument* d) {
    EXPECT_EQ(d, doc.get());
    ++backgroundChanges;
  };
  for (const Case& c : cases) {
    doc->SetFonts(u"Arial", u"Mono Face", c.size, 0, 0x0000FF, 0x00FF00, 0xFF0000, 0x445566, true, true, 1252, 1, 0, 0);
    const ThtFontSizeTables& t = doc->Styles->FontSizes();
    for (int i = 0; i < 7; ++i) {
      EXPECT_DOUBLE_EQ(t.FontSizeTable[i + 1], c.sizes[i]) << c.size << " size " << i + 1;
      EXPECT_DOUBLE_EQ(t.PreFontSizeTable[i + 1], c.pre[i]) << c.size << " size " << i + 1;
    }
  }
  EXPECT_EQ(doc->PreFontName, u"Mono Face");
  EXPECT_EQ(doc->HotSpotColor, 0x0000FFu);
  EXPECT_EQ(doc->LinkVisitedColor, 0x00FF00u);
  EXPECT_EQ(doc->LinkActiveColor, 0xFF0000u);
  EXPECT_TRUE(doc->LinksActive);
  EXPECT_EQ(doc->BackGround, 0x445566u);
  EXPECT_EQ(backgroundChanges, 2);
  doc->SetBackground(0x010203);
  EXPECT_EQ(doc->BackGround, 0x010203u);
  EXPECT_EQ(backgroundChanges, 3);
}

TEST_F(TreeMembersTest, DocumentLayoutAndPaint) {
  Paragraph(u"abc");
  Paragraph(u"de");
  // Tab stops are numbered in key order; an entry without a stop takes no number; the list is emptied.
  ThtTabControl first, second;
  doc->TabOrderList->emplace("00002000", &second);
  doc->TabOrderList->emplace("00001001", nullptr);
  doc->TabOrderList->emplace("00001000", &first);
  int timers = 0;
  doc->CreateTimer = [&]() -> std::unique_ptr<ThtDocumentTimer> {
    ++timers;
    return std::make_unique<test::FakeTimer>(true);
  };
  const int cycle = doc->CycleNumber;
  doc->TableNestLevel = 4;
  doc->InLogic2 = true;
  EXPECT_EQ(Layout(200), 40);
  EXPECT_EQ(doc->CycleNumber, cycle + 1);
  EXPECT_EQ(doc->TableNestLevel, 0);
  EXPECT_FALSE(doc->InLogic2);
  EXPECT_EQ(first.TabOrder, 0);
  EXPECT_EQ(second.TabOrder, 1);
  EXPECT_TRUE(doc->TabOrderList->empty());
  // The animation timer: made once, 50 ms, on only while animated pictures play.
  ASSERT_NE(doc->Timer, nullptr);
  EXPECT_EQ(doc->Timer->Interval(), 50);
  EXPECT_FALSE(doc->Timer->Enabled());
  Layout(200);
  EXPECT_EQ(timers, 1);
  // The sections in document order, for Position.
  ASSERT_EQ(doc->PositionList->Count(), 2);
  int top = 0, index = 0;
  EXPECT_EQ(doc->FindSectionAtPosition(20, top, index), (*doc->PositionList)[1]);

  // A paint resets the page state; the scroll position counts in the page bottom.
  doc->SetYOffset(30);
  EXPECT_EQ(doc->YOff, 30);
  EXPECT_TRUE(doc->YOffChange);
  doc->XOffChange = true;
  doc->PageShortened = true;
  doc->TableNestLevel = 3;
  doc->SkipDraw = true;
  doc->FPrinted = false;
  test::NullCanvas canvas;
  EXPECT_EQ(doc->Draw(&canvas, {0, 0, 200, 70}, 100000, 0, 0, 0, 0), 40);
  EXPECT_EQ(doc->PageBottom, 100);
  EXPECT_FALSE(doc->PageShortened);
  EXPECT_EQ(doc->TableNestLevel, 0);
  EXPECT_FALSE(doc->SkipDraw);
  EXPECT_FALSE(doc->YOffChange);
  EXPECT_FALSE(doc->XOffChange);
  EXPECT_FALSE(doc->FPrinted);  // no deferred pictures were drawn
  EXPECT_EQ(doc->DrawList.Count(), 0);
  doc->SetPrinted(true);
  EXPECT_TRUE(doc->FPrinted);

  // Positions: nothing answers a source position past the text: the document's length.
  EXPECT_EQ(doc->FindDocPos(100000, false), doc->Len);
  int x = 0, y = 0;
  EXPECT_TRUE(doc->CursorToXY(nullptr, doc->Len, x, y));
  ThtUrlHit hit;
  EXPECT_EQ(doc->GetURL(nullptr, 5, 5, hit), 0u);
  doc->LButtonDown(true);
  EXPECT_TRUE(doc->MouseLeftDown);
  doc->LButtonDown(false);
  doc->CancelActives();
  EXPECT_EQ(doc->ActiveLink, nullptr);
  EXPECT_EQ(doc->ActiveImage, nullptr);
  doc->SelB = 0;
  doc->SelE = 2;
  EXPECT_EQ(doc->GetSelLength(), 2);
  char16_t buffer[2] = {u'x', u'x'};
  EXPECT_EQ(doc->GetSelTextBuf(buffer, 2), 2);  // as much as fits, then the terminating zero
  EXPECT_EQ(buffer[0], u'a');
  EXPECT_EQ(buffer[1], 0);
  EXPECT_EQ(doc->CB, nullptr);  // the collector is gone again
}

TEST_F(TreeMembersTest, DocumentSettingsListsAndClear) {
  // Colours of the visual style: a system colour follows the style for the elements that follow it.
  doc->StyleColor = [](TColor c) -> std::optional<TColor> {
    if (c == 0xFF000005) return 0x112233;
    return std::nullopt;
  };
  std::vector<TStyleElements> applied;
  doc->OnApplyStyleElements = [&](TStyleElements e) { applied.push_back(e); };
  doc->SetStyleElements(seFont);
  doc->SetStyleElements(seFont);  // unchanged: not applied again
  EXPECT_EQ(applied, (std::vector<TStyleElements>{seFont}));
  EXPECT_EQ(doc->StyleElements(), static_cast<TStyleElements>(seFont));
  EXPECT_EQ(doc->ThemedColor(0xFF000005, htseFont), 0x112233u);
  EXPECT_EQ(doc->ThemedColor(0xFF000005, htseClient), 0xFF000005u);
  EXPECT_EQ(doc->ThemedColor(0x123456, htseFont), 0x123456u);
  EXPECT_EQ(doc->ThemedColorToRGB(0xFF000005, htseFont), 0x112233u);
  EXPECT_EQ(doc->ThemedColorToRGB(NoColor, htseFont), NoColor);
  EXPECT_EQ(doc->ThemedColorToRGB(0x123456, htseBorder), 0x123456u);
  doc->ApplyStyleElements();
  EXPECT_EQ(applied.size(), 2u);
  doc->StyleColor = nullptr;
  doc->OnApplyStyleElements = nullptr;

  // Fields a viewer sets and reads, each kept as written.
  doc->FUseQuirksMode = true;
  doc->FPixelsPerInch = 120;
  doc->ShowImages = false;
  doc->NoPartialLine = true;
  doc->ShowDummyCaret = true;
  doc->NoOutput = true;
  doc->StopTab = true;
  doc->FirstPageItem = false;
  doc->FNoBreak = true;
  doc->SectionCount = 3;
  doc->ProgressStart = 75;
  doc->LinkPage = 2;
  doc->ScaleX = 2.5f;
  doc->ScaleY = 0.5f;
  int firstLine = 0;
  doc->FirstLineHtPtr = &firstLine;
  EXPECT_TRUE(doc->FUseQuirksMode && !doc->ShowImages && doc->NoPartialLine && doc->ShowDummyCaret && doc->NoOutput &&
              doc->StopTab && !doc->FirstPageItem && doc->FNoBreak);
  EXPECT_EQ(doc->FPixelsPerInch + doc->SectionCount + doc->ProgressStart + doc->LinkPage, 200);
  EXPECT_EQ(doc->ScaleX * doc->ScaleY, 1.25f);
  EXPECT_EQ(doc->FirstLineHtPtr, &firstLine);
  EXPECT_EQ(doc->PrintingTable, nullptr);
  EXPECT_TRUE(doc->PrintMonoBlack);
  EXPECT_FALSE(doc->IsCopyDoc);
  EXPECT_TRUE(doc->MissingImages.empty());
  EXPECT_TRUE(doc->AniList.empty());
  EXPECT_TRUE(doc->MapList.empty());
  EXPECT_EQ(doc->BackgroundImage, nullptr);
  EXPECT_FALSE(doc->BackgroundImageLoaded);
  EXPECT_TRUE(doc->BackgroundImageName.empty());
  EXPECT_EQ(doc->BackgroundImagePosition[0].PosType, bpTop);
  // Unassigned until a viewer or the parser sets them.
  EXPECT_FALSE(doc->ControlEnterEvent || doc->LinkDrawnEvent || doc->Forms->SubmitForm || doc->Forms->PanelCreate ||
               doc->Forms->PanelDestroy || doc->Forms->PanelPrint);
  EXPECT_EQ(doc->Forms->FCurrentForm, nullptr);
  EXPECT_TRUE(doc->Forms->PanelList.empty());
  doc->ClearLists();
  doc->FUseQuirksMode = doc->NoPartialLine = doc->ShowDummyCaret = doc->NoOutput = doc->StopTab = doc->FNoBreak = false;
  doc->ShowImages = doc->FirstPageItem = true;
  doc->FPixelsPerInch = 96;
  doc->SectionCount = doc->ProgressStart = doc->LinkPage = 0;
  doc->ScaleX = doc->ScaleY = 1.0f;
  doc->FirstLineHtPtr = nullptr;

  // Forms (their round trip is the forms' own test): none here, and data for forms that are not there is left.
  EXPECT_TRUE(doc->Forms->GetFormControlData().empty());
  doc->Forms->SetFormControlData(TFormData{{u"a=1"}});
  EXPECT_TRUE(doc->Forms->GetFormControlData().empty());

  // Clear empties what belongs to a page.
  doc->AddChPosObjectToIDNameList(u"N", 3);
  ASSERT_NE(doc->IDNameList->Find(u"N"), nullptr);
  Paragraph(u"x");
  Layout(200);
  ASSERT_GT(doc->PositionList->Count(), 0);
  doc->SelB = 1;
  doc->SelE = 2;
  doc->Clear();
  EXPECT_EQ(doc->Count(), 0);
  EXPECT_EQ(doc->IDNameList->Count(), 0);
  EXPECT_EQ(doc->PositionList->Count(), 0);
  EXPECT_EQ(doc->InlineList->Count(), 0);
  EXPECT_EQ(doc->SelB, 0);
  EXPECT_EQ(doc->SelE, 0);
  EXPECT_TRUE(doc->Forms->HtmlFormList.empty());
  EXPECT_TRUE(doc->Forms->FormControlList.empty());
  EXPECT_TRUE(doc->TabOrderList->empty());
  EXPECT_EQ(doc->Timer, nullptr);
}

TEST_F(TreeMembersTest, APrintCopyTakesTheSourcesSettingsAndHooks) {
  Paragraph(u"abc");
  Layout(200);
  doc->ProcessInlines(0, doc->FPropStack->Last(), true);
  doc->ShowImages = false;
  doc->Printing = true;
  doc->YOff = 33;
  doc->YOffChange = true;
  doc->XOffChange = true;
  doc->NoPartialLine = true;
  doc->SelB = 1;
  doc->SelE = 2;
  doc->LinkVisitedColor = 0x11;
  doc->LinkActiveColor = 0x22;
  doc->HotSpotColor = 0x33;
  doc->PrintTableBackground = true;
  doc->PrintBackground = true;
  doc->PrintMonoBlack = false;
  doc->BackGround = 0x445566;
  doc->PreFontName = u"Mono";
  doc->FUseQuirksMode = true;
  doc->FStyleElements = seBorder;
  doc->ScaleX = doc->ScaleY = 3.0f;
  std::vector<std::string> calls;
  doc->GetBitmap = [&](ThtDocument*, const std::u16string&, ThtPixmap*&, int&) { calls.push_back("GetBitmap"); };
  doc->GottenBitmap = [&](ThtDocument*, const std::u16string&, ThtPixmap*, int) { calls.push_back("GottenBitmap"); };
  doc->GetImage = [&](ThtDocument*, const std::u16string&, const std::vector<uint8_t>*&) {
    calls.push_back("GetImage");
  };
  doc->GottenImage = [&](ThtDocument*, const std::u16string&, const std::vector<uint8_t>*) {
    calls.push_back("GottenImage");
  };
  doc->OnExpandName = [&](ThtDocument*, const std::u16string&, std::u16string&) { calls.push_back("OnExpandName"); };
  doc->ExpandFilename = [&](const std::u16string& s) {
    calls.push_back("ExpandFilename");
    return s;
  };
  doc->ShowFocusRect = [&] {
    calls.push_back("ShowFocusRect");
    return true;
  };
  doc->InvalidatePanel = [&](const CanvasRect*) { calls.push_back("InvalidatePanel"); };
  doc->Forms->ObjectClick = [&](TFormControlObj*, const std::u16string&) { calls.push_back("ObjectClick"); };
  doc->Forms->ObjectFocus = [&](TFormControlObj*, const std::u16string&) { calls.push_back("ObjectFocus"); };
  doc->Forms->ObjectBlur = [&](TFormControlObj*, const std::u16string&) { calls.push_back("ObjectBlur"); };
  doc->Forms->ObjectChange = [&](TFormControlObj*, const std::u16string&) { calls.push_back("ObjectChange"); };
  doc->Forms->FileBrowse = [&](TFormControlObj*, std::u16string&) { calls.push_back("FileBrowse"); };
  int backgroundChanges = 0;
  doc->OnBackgroundChange = [&](ThtDocument*) { ++backgroundChanges; };

  doc->Images();
  std::unique_ptr<ThtDocument> copy = doc->CreateCopy();
  EXPECT_TRUE(copy->IsCopyDoc);
  EXPECT_FALSE(copy->ShowImages);
  EXPECT_TRUE(copy->Printing);
  EXPECT_EQ(copy->YOff, 33);
  EXPECT_TRUE(copy->YOffChange);
  EXPECT_TRUE(copy->XOffChange);
  EXPECT_TRUE(copy->NoPartialLine);
  EXPECT_EQ(copy->SelB, 1);
  EXPECT_EQ(copy->SelE, 2);
  EXPECT_EQ(copy->LinkVisitedColor, 0x11u);
  EXPECT_EQ(copy->LinkActiveColor, 0x22u);
  EXPECT_EQ(copy->HotSpotColor, 0x33u);
  EXPECT_TRUE(copy->PrintTableBackground);
  EXPECT_TRUE(copy->PrintBackground);
  EXPECT_FALSE(copy->PrintMonoBlack);
  EXPECT_EQ(copy->BackGround, 0x445566u);
  EXPECT_EQ(copy->PreFontName, u"Mono");
  EXPECT_TRUE(copy->FUseQuirksMode);
  EXPECT_EQ(copy->StyleElements(), static_cast<TStyleElements>(seBorder));
  EXPECT_EQ(copy->ScaleX, 1.0f);
  EXPECT_EQ(copy->ScaleY, 1.0f);
  EXPECT_EQ(copy->Images(), doc->Images());
  EXPECT_EQ(copy->InlineList, doc->InlineList);  // shared, not its own
  // The hooks of the source's host, each reaching the host.
  ThtPixmap* bitmap = nullptr;
  int color = -1;
  const std::vector<uint8_t>* stream = nullptr;
  std::u16string name;
  ThtDocument* c = copy.get();
  ASSERT_TRUE(c->GetBitmap && c->GottenBitmap && c->GetImage && c->GottenImage && c->OnExpandName &&
              c->ExpandFilename && c->ShowFocusRect && c->InvalidatePanel && c->Forms->ObjectClick &&
              c->Forms->ObjectFocus && c->Forms->ObjectBlur && c->Forms->ObjectChange && c->Forms->FileBrowse);
  c->GetBitmap(c, u"a", bitmap, color);
  c->GottenBitmap(c, u"a", bitmap, color);
  c->GetImage(c, u"a", stream);
  c->GottenImage(c, u"a", stream);
  c->OnExpandName(c, u"a", name);
  c->ExpandFilename(u"a");
  c->ShowFocusRect();
  c->InvalidatePanel(nullptr);
  c->Forms->ObjectClick(nullptr, u"");
  c->Forms->ObjectFocus(nullptr, u"");
  c->Forms->ObjectBlur(nullptr, u"");
  c->Forms->ObjectChange(nullptr, u"");
  c->Forms->FileBrowse(nullptr, name);
  EXPECT_EQ(calls, (std::vector<std::string>{"GetBitmap", "GottenBitmap", "GetImage", "GottenImage", "OnExpandName",
                                             "ExpandFilename", "ShowFocusRect", "InvalidatePanel", "ObjectClick",
                                             "ObjectFocus", "ObjectBlur", "ObjectChange", "FileBrowse"}));
  // Printing whitens the copy's page: the window showing the source is not told.
  copy->SetBackground(0xFFFFFF);
  EXPECT_EQ(backgroundChanges, 0);
  EXPECT_EQ(doc->BackGround, 0x445566u);

  // Lists of its own, empty; none of the parser's or of the shown page's.
  EXPECT_EQ(copy->FPropStack, nullptr);
  EXPECT_EQ(copy->Styles, nullptr);
  EXPECT_EQ(copy->IDNameList, nullptr);
  EXPECT_EQ(copy->PositionList, nullptr);
  EXPECT_EQ(copy->TabOrderList, nullptr);
  EXPECT_EQ(copy->LinkList, nullptr);
  EXPECT_TRUE(copy->MissingImages.empty());
  EXPECT_TRUE(copy->AniList.empty());
  EXPECT_TRUE(copy->MapList.empty());
  EXPECT_TRUE(copy->Forms->HtmlFormList.empty());
  EXPECT_EQ(copy->Count(), doc->Count());
  // Clearing or destroying the copy leaves the shared inline borders with the source.
  copy->Clear();
  EXPECT_EQ(doc->InlineList->Count(), 1);
  copy.reset();
  EXPECT_EQ(doc->InlineList->Count(), 1);
  doc->FUseQuirksMode = false;
}

// The message-information page's shape: the document holds one body block, which holds the heading's block and
// the table; the document is as high as the body, or reaches the bottom of a float that hangs lower.
TEST_F(TreeMembersTest, ABodyOfAHeadingAndATable) {
  Parse(
      u"<!DOCTYPE HTML><html><head><style>td {padding: 2px}</style><title>T</title></head>"
      u"<body><h2>Heading</h2><table><tr><td>a<td>b</table></body></html>");
  ASSERT_EQ(doc->Count(), 1);
  auto* body = dynamic_cast<TBodyBlock*>((*doc)[0]);
  ASSERT_NE(body, nullptr);
  ASSERT_EQ(body->MyCell->Count(), 2);
  EXPECT_EQ((*body->MyCell)[0]->GetSymbol(), H2Sy);
  EXPECT_EQ(Tables().size(), 1u);
  const int height = Layout(600);
  EXPECT_EQ(height, body->SectionHeight);
  EXPECT_GT(height, 0);

  doc->Clear();
  Parse(u"<body style='margin:0'><div style='float:left;width:10px;height:500px'></div><h2>Heading</h2></body>");
  EXPECT_GE(Layout(600), 500);
}

// A picture the host hands over as bytes: a 4 x 4 GIF.
std::vector<uint8_t> HostPicture() {
  test::GifBuilder b(4, 4, 4);
  b.Frame(0, 0, 4, 4, std::vector<uint8_t>(16, 1));
  b.Trailer();
  return b.data;
}

// A canvas that keeps where pictures were drawn.
class PictureCanvas : public test::NullCanvas {
 public:
  void DrawBitmap(const CanvasRect& dest, const CanvasBitmap&, const CanvasRect&) override { Drawn.push_back(dest); }
  std::vector<CanvasRect> Drawn;
};

// The print copy of a page laid out only as a copy (its source never asked for its pictures): the copy asks the
// source's host, and prints the host's pictures, inline and as a box's background.
TEST_F(TreeMembersTest, APrintCopyGetsItsPicturesFromTheSourcesHost) {
  const std::vector<uint8_t> picture = HostPicture();
  int asked = 0;
  doc->GetImage = [&](ThtDocument*, const std::u16string& name, const std::vector<uint8_t>*& stream) {
    if (name == u"host.gif") {
      ++asked;
      stream = &picture;
    }
  };
  Parse(
      u"<img src=\"host.gif\" width=20 height=20>"
      u"<div style=\"background-image:url(host.gif);width:40px;height:40px\"></div>");
  doc->PrintTableBackground = doc->PrintBackground = true;
  std::unique_ptr<ThtDocument> copy = doc->CreateCopy();
  copy->Printing = true;
  int sw = 0, curs = 0;
  const int height = copy->DoLogic(nullptr, 0, 600, 400, 0, sw, curs);
  EXPECT_GT(asked, 0);
  std::vector<TImageObj*> images;
  test::CollectImageObjects(*copy, images);
  ASSERT_EQ(images.size(), 1u);
  ASSERT_NE(images[0]->Image(), nullptr);
  EXPECT_NE(images[0]->Image(), ErrorImage());
  EXPECT_EQ(images[0]->Image()->Width(), 4);
  PictureCanvas canvas;
  copy->Draw(&canvas, {0, 0, 600, std::max(height, 100)}, 100000, 0, 0, 0, 0);
  // The picture at its 20 x 20 and the background tiled over the 40 x 40 box below it.
  const auto sized = [&](int w, int h) {
    return std::count_if(canvas.Drawn.begin(), canvas.Drawn.end(),
                         [&](const CanvasRect& r) { return r.Right - r.Left == w && r.Bottom - r.Top == h; });
  };
  EXPECT_EQ(sized(20, 20), 1);
  EXPECT_GE(sized(40, 40), 1) << canvas.Drawn.size();
}

}  // namespace
}  // namespace tree_members_test
}  // namespace tidewell::htmlview
