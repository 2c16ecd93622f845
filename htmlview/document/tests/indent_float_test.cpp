// The indent manager, sizeable objects, font runs and links, and the small text helpers.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "htmlview/document/font_obj.h"
#include "htmlview/document/tests/doc_builder.h"
#include "htmlview/document/text_measure.h"
#include "htmlview/input/buffer.h"
#include "htmlview/parser/html_parser.h"
#include "htmlview/text/font_cache.h"
#include "htmlview/tests/null_canvas.h"

namespace tidewell::htmlview {
namespace {

using test::DocTest;

TEST(IndentManager, EdgesBandsAndFloats) {
  TIndentManager im;
  im.Init(0, 500);
  for (int y : {0, 10, 1000}) {
    EXPECT_EQ(im.LeftIndent(y), 0);
    EXPECT_EQ(im.RightSide(y), 500);
  }
  EXPECT_EQ(im.ImageBottom(), 0);
  int cl = -1, cr = -1;
  im.GetClearY(cl, cr);
  EXPECT_EQ(cl, 0);
  EXPECT_EQ(cr, 0);

  int owner = 0, other = 0;
  im.CurrentID = &owner;
  im.SetLeftIndent(20, 5);
  im.SetRightIndent(480, 5);
  EXPECT_EQ(im.LeftEdge(5), 20);
  EXPECT_EQ(im.RightEdge(100), 480);
  im.CurrentID = &other;
  EXPECT_EQ(im.LeftEdge(5), 0);
  EXPECT_EQ(im.RightEdge(5), 500);

  im.Init(10, 500);  // a left edge of 10 in the caller's coordinates
  im.AddLeft(0, 50, 100);
  EXPECT_EQ(im.LeftEdge(0), 100);
  EXPECT_EQ(im.LeftEdge(49), 100);
  EXPECT_EQ(im.LeftEdge(50), 0);
  EXPECT_EQ(im.LeftIndent(0), 110);
  im.GetClearY(cl, cr);
  EXPECT_EQ(cl, 51);
  EXPECT_EQ(cr, 0);
  EXPECT_EQ(im.GetNextWiderY(10), 50);
  EXPECT_EQ(im.GetNextWiderY(60), 60);
  // Painting moves the left edge and keeps the layout's bands; block edges are released by index.
  im.CurrentID = &owner;
  const int l = im.SetLeftIndent(200, 0), r = im.SetRightIndent(300, 0);
  EXPECT_EQ(l, 1);
  EXPECT_EQ(r, 0);
  im.Reset(30);
  EXPECT_EQ(im.CurrentID, nullptr);
  EXPECT_EQ(im.LeftIndent(0), 130);
  EXPECT_EQ(im.LeftCount(), 2);
  im.FreeRightIndentRec(r);
  im.FreeLeftIndentRec(l);
  EXPECT_EQ(im.LeftCount(), 1);
  EXPECT_EQ(im.RightCount(), 0);
}

TEST(IndentManager, PlacingFloats) {
  TIndentManager im;
  im.Init(0, 500);
  im.AddLeft(0, 40, 250);
  int y = 0;
  EXPECT_EQ(im.AlignLeft(y, 300), 0);  // no room beside the 250-wide float: below it, at the left edge
  EXPECT_EQ(y, 40);
  im.AddLeft(y, y + 10, 300);
  y = 0;  // a later left float never goes above the last one, even where there is room higher up
  EXPECT_EQ(im.AlignLeft(y, 50), 300);
  EXPECT_EQ(y, 40);

  im.Init(0, 500);
  im.AddRight(0, 30, 100);
  y = 0;
  EXPECT_EQ(im.AlignRight(y, 100), 300);
  EXPECT_EQ(y, 0);
  im.AddRight(0, 20, 100);
  y = 0;
  EXPECT_EQ(im.AlignRight(y, 350), 50);  // below the narrower float, where the right edge is back at 400
  EXPECT_EQ(y, 20);
  y = 0;
  EXPECT_EQ(im.AlignRight(y, 450), 50);  // below both right floats
  EXPECT_EQ(y, 30);

  // A float of one side that a float of the other side leaves no room for goes below that one.
  im.Init(0, 500);
  im.AddRight(0, 30, 300);
  y = 0;
  EXPECT_EQ(im.AlignLeft(y, 250), 0);
  EXPECT_EQ(y, 30);
  im.Init(0, 500);
  im.AddLeft(0, 30, 300);
  y = 0;
  EXPECT_EQ(im.AlignRight(y, 250), 250);
  EXPECT_EQ(y, 30);
}

TEST(IndentManager, BandListKeepsOrderThroughGrowthRemovalCopiesAndMoves) {
  // The list keeps its first band inside itself and moves to the heap beyond; every step is checked against
  // a plain vector.
  TIndentList list;
  std::vector<TIndentRec> model;
  auto same = [&](const TIndentList& l) {
    std::vector<int> a, b;
    for (const TIndentRec& r : l) a.push_back(r.X * 1000 + r.YT);
    for (const TIndentRec& r : model) b.push_back(r.X * 1000 + r.YT);
    return a == b;
  };
  for (int i = 0; i < 9; ++i) {
    list.push_back({i, i * 10, i * 10 + 5, nullptr});
    model.push_back({i, i * 10, i * 10 + 5, nullptr});
    ASSERT_TRUE(same(list)) << "after push " << i;
  }
  for (int i : {0, 3, 6, 4}) {
    list.erase(list.begin() + i);
    model.erase(model.begin() + i);
    ASSERT_TRUE(same(list)) << "after erasing " << i;
  }
  EXPECT_EQ(list.back().X, model.back().X);
  EXPECT_EQ(list.rbegin()->X, model.back().X);
  TIndentList copy = list;
  list[0].X = 99;
  EXPECT_TRUE(same(copy));  // the copy has storage of its own
  TIndentList moved = std::move(copy);  // a run of sections is moved out before its sections are freed
  EXPECT_TRUE(same(moved));
  EXPECT_TRUE(copy.empty());
  TIndentList one;
  one.push_back({5, 6, 7, nullptr});
  TIndentList movedOne = std::move(one);
  ASSERT_EQ(movedOne.size(), 1u);
  EXPECT_EQ(movedOne[0].X, 5);
  list.clear();
  EXPECT_TRUE(list.empty());
  list.push_back({7, 1, 2, nullptr});
  EXPECT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].X, 7);
  copy = list;
  ASSERT_EQ(copy.size(), 1u);
  EXPECT_EQ(copy[0].X, 7);
}

TEST(IndentManager, AdjustYPushesLaterFloatsBelowTheLine) {
  TIndentManager im;
  im.Init(0, 500);
  im.AddLeft(0, 10, 50);
  const int firstLeft = im.LeftCount();
  im.AddLeft(25, 45, 50);  // starts inside the line band 20..40
  im.AddLeft(60, 70, 50);
  im.AdjustY(firstLeft, im.RightCount(), 20, 20);
  EXPECT_EQ(im.L[0].YT, 0);
  EXPECT_EQ(im.L[1].YT, 40);
  EXPECT_EQ(im.L[1].YB, 60);
  EXPECT_EQ(im.L[2].YT, 75);  // moved by the same amount
}

// A long run of layout-like steps (block edges set and freed in nesting order, floats placed and added on
// both sides, floats pushed below a line, a new layout now and then, edge and clearance questions at all
// heights) answers the same with the index of long band lists as with a walk over the lists.
TEST(IndentManager, IndexedListsAnswerAsTheWalk) {
  auto run = [](unsigned seed) {
    std::mt19937 rng(seed);
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::vector<int> answers;
    TIndentManager im;
    im.Init(0, 300);
    int owners[6] = {};
    struct Open {
      const void* owner;
      const void* saved;
      int li, ri;
    };
    std::vector<Open> open;
    int y = 0, bottom = 0;
    for (int step = 0; step < 3000; ++step) {
      const int op = pick(0, 19);
      if (op == 0 && open.size() < 6) {
        const void* id = &owners[open.size()];
        open.push_back({id, im.CurrentID, -1, -1});
        im.CurrentID = id;
        open.back().li = im.SetLeftIndent(pick(0, 40), y);
        open.back().ri = im.SetRightIndent(pick(200, 300), y);
      } else if (op == 1 && !open.empty()) {
        im.FreeLeftIndentRec(open.back().li);
        im.FreeRightIndentRec(open.back().ri);
        im.CurrentID = open.back().saved;
        open.pop_back();
      } else if (op <= 9) {
        const int w = pick(0, 3) == 0 ? pick(100, 320) : pick(1, 60), h = pick(1, 40);
        int yy = y + pick(0, 20);
        const bool left = pick(0, 1) == 0;
        answers.push_back(left ? im.AlignLeft(yy, w) : im.AlignRight(yy, w));
        answers.push_back(yy);
        left ? im.AddLeft(yy, yy + h, w) : im.AddRight(yy, yy + h, w);
        bottom = std::max(bottom, yy + h);
      } else if (op == 10) {
        const int lc = std::max(0, im.LeftCount() - pick(0, 3)), rc = std::max(0, im.RightCount() - pick(0, 3));
        im.AdjustY(lc, rc, y, pick(1, 30));
      } else if (op == 11) {
        y += pick(0, 25);
      } else if (op == 12 && pick(0, 40) == 0 && open.empty()) {
        im.Init(pick(0, 10), pick(200, 400));
        y = bottom = 0;
      } else {
        const int qy = pick(-5, bottom + 10);
        int cl = 0, cr = 0;
        im.GetClearY(cl, cr);
        for (int v : {im.LeftEdge(qy), im.RightEdge(qy), im.LeftIndent(qy), im.RightSide(qy), im.GetNextWiderY(qy),
                      im.ImageBottom(), cl, cr})
          answers.push_back(v);
      }
    }
    answers.push_back(im.LeftCount());
    answers.push_back(im.RightCount());
    return answers;
  };
  for (unsigned seed : {1u, 2u, 3u, 4u}) {
    SetIndentManagerIndexing(true);
    const std::vector<int> indexed = run(seed);
    SetIndentManagerIndexing(false);
    const std::vector<int> walked = run(seed);
    SetIndentManagerIndexing(true);
    ASSERT_EQ(indexed.size(), walked.size()) << "seed " << seed;
    for (size_t i = 0; i < indexed.size(); ++i) ASSERT_EQ(indexed[i], walked[i]) << "seed " << seed << ", answer " << i;
  }
}

class ObjectTest : public DocTest {
 protected:
  std::unique_ptr<TSizeableObj> Obj(std::initializer_list<std::pair<std::u16string, std::u16string>> attrs) {
    TAttributeList l;
    for (const auto& [name, value] : attrs) {
      int64_t v = 0;
      bool neg = false;
      for (char16_t c : value) {
        if (c == u'-') neg = true;
        if (c >= u'0' && c <= u'9') v = std::min<int64_t>(v * 10 + (c - u'0'), INT32_MAX);
      }
      l.Add(std::make_unique<TAttribute>(WidthSy, static_cast<double>(neg ? -v : v), name, value, 0));
      l[l.Count() - 1].Value = static_cast<int32_t>(neg ? -v : v);
    }
    return std::make_unique<TSizeableObj>(doc.get(), 0, &l, nullptr);
  }
};

TEST_F(ObjectTest, SizeFromAttributes) {
  auto half = Obj({{u"WIDTH", u"50%"}});
  half->CalcSize(300, 400, true, 100, 200);
  EXPECT_EQ(half->GetClientWidth(), 150);
  EXPECT_EQ(half->GetClientHeight(), 75);

  auto spaced = Obj({{u"HSPACE", u"-60"}});
  EXPECT_EQ(spaced->HSpaceL, 40);
  EXPECT_EQ(spaced->HSpaceR, 40);

  auto tall = Obj({{u"HEIGHT", u"150%"}});
  EXPECT_EQ(tall->SpecHeight, -1);
  EXPECT_FALSE(tall->PercentHeight);
  auto full = Obj({{u"HEIGHT", u"100%"}});
  full->CalcSize(300, 240, true, 100, 200);
  EXPECT_EQ(full->GetClientHeight(), 240);
  EXPECT_EQ(full->GetClientWidth(), 480);

  auto both = Obj({{u"WIDTH", u"30"}, {u"HEIGHT", u"20"}});
  both->CalcSize(300, 400, false, 100, 200);
  EXPECT_EQ(both->GetClientWidth(), 30);
  EXPECT_TRUE(both->ClientSizeKnown);

  auto left = Obj({{u"ALIGN", u" left "}});
  EXPECT_EQ(left->FFloating, aLeft);
  EXPECT_EQ(left->VertAlign, aNone);
  EXPECT_EQ(left->HSpaceL, 0);
  EXPECT_EQ(left->HSpaceR, 0);
  doc->FUseQuirksMode = true;
  auto quirks = Obj({{u"ALIGN", u"left"}});
  EXPECT_EQ(quirks->HSpaceL, 0);
  EXPECT_EQ(quirks->HSpaceR, 3);
  auto quirksRight = Obj({{u"ALIGN", u"RIGHT"}});
  EXPECT_EQ(quirksRight->HSpaceL, 3);
  EXPECT_EQ(quirksRight->HSpaceR, 0);
}

TEST_F(ObjectTest, AsASectionAnObjectTakesItsHeightUnlessPositioned) {
  auto obj = Obj({{u"WIDTH", u"30"}, {u"HEIGHT", u"20"}});
  obj->SectionHeight = 24;
  obj->ContentBot = 77;
  int mw = 0, curs = 0;
  EXPECT_EQ(obj->DrawLogic1(nullptr, 0, 0, 0, 0, 300, 0, 0, nullptr, mw, curs), 24);
  EXPECT_EQ(obj->Draw1(nullptr, {0, 0, 300, 300}, nullptr, 0, 0, 0), 77);
  obj->FPositioning = posAbsolute;
  EXPECT_EQ(obj->DrawLogic1(nullptr, 0, 0, 0, 0, 300, 0, 0, nullptr, mw, curs), 0);
  // The picture-free base: made with nothing, no border, no size given.
  TSizeableObj bare(doc.get());
  EXPECT_TRUE(bare.NoBorder);
  EXPECT_EQ(bare.SpecWidth, -1);
  EXPECT_EQ(bare.VertAlign, aBottom);
}

TEST_F(ObjectTest, UnknownIntrinsicSizeAndHugeAttributesStayBounded) {
  // A picture of unknown (0) size gives no proportions: no side becomes negative.
  for (auto attrs : {std::initializer_list<std::pair<std::u16string, std::u16string>>{{u"WIDTH", u"50%"}},
                     std::initializer_list<std::pair<std::u16string, std::u16string>>{{u"HEIGHT", u"40"}},
                     std::initializer_list<std::pair<std::u16string, std::u16string>>{{u"WIDTH", u"40"}}}) {
    auto o = Obj(attrs);
    o->CalcSize(300, 400, true, 0, 0);
    EXPECT_GE(o->GetClientWidth(), 0);
    EXPECT_GE(o->GetClientHeight(), 0);
  }
  auto huge = Obj({{u"WIDTH", u"2147483647"}, {u"HSPACE", u"2147483647"}, {u"VSPACE", u"-2147483647"}});
  EXPECT_EQ(huge->SpecWidth, 1000000);
  huge->CalcSize(2147483647, 2147483647, true, 2147483647, 2147483647);
  EXPECT_LE(huge->TotalWidth(), 1000000 + 80);
  EXPECT_EQ(huge->VSpaceT, 40);
  auto pct = Obj({{u"WIDTH", u"100%"}});
  pct->CalcSize(2147483647, 2147483647, true, 7, 2147483647);
  EXPECT_EQ(pct->GetClientWidth(), 1000000);
  EXPECT_GE(pct->GetClientHeight(), 0);
}

TEST_F(ObjectTest, ListLookupsAndAltText) {
  TFloatingObjList list;
  for (int pos : {2, 5}) {
    auto o = std::make_unique<TSizeableObj>(doc.get());
    o->StartCurs = pos;
    list.Add(std::move(o));
  }
  TFloatingObj* found = nullptr;
  EXPECT_EQ(list.GetObjectAt(3, found), 2);
  EXPECT_EQ(found, list[1]);
  EXPECT_EQ(list.GetObjectAt(6, found), 99999999);
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(list.FindObject(5), list[1]);
  EXPECT_EQ(list.FindObject(4), nullptr);
  list.Decrement(3);
  EXPECT_EQ(list[0]->StartCurs, 2);
  EXPECT_EQ(list[1]->StartCurs, 4);

  TSizeableObj o(doc.get());
  o.SetAlt(1252, u"picture\r\n\r");
  EXPECT_EQ(o.Alt(), u"picture");
}

class FontRunTest : public DocTest {
 protected:
  // The markup a parsed document was read from: it outlives the document.
  std::unique_ptr<TBuffer> buffer;
};

TEST_F(FontRunTest, RunLookups) {
  Push(PSy);
  auto s = NewSection();
  Text(*s, u"abc");
  s->ChangeFont(Push(BSy, u"font-weight: bold"));
  Text(*s, u"def", 3);
  s->ChangeFont(Push(ISy, u"font-style: italic"));
  Text(*s, u"gh", 6);
  const TFontList& f = s->Fonts;
  ASSERT_EQ(f.Count(), 3);
  int oh = -1;
  EXPECT_EQ(f.GetFontAt(4, oh), f[1]->TheFont.get());
  EXPECT_EQ(oh, 0);
  EXPECT_EQ(f.GetFontAt(6, oh), f[2]->TheFont.get());
  EXPECT_EQ(oh, 20 / 10);  // italic overhang: a tenth of the cell height
  TFontObj* run = nullptr;
  EXPECT_EQ(f.GetFontObjAt(7, 8, run), 1);
  EXPECT_EQ(run, f[2]);
  EXPECT_EQ(f.GetFontObjAt(1, 8, run), 2);
  EXPECT_EQ(run, f[0]);
}

TEST_F(FontRunTest, ALinkSplitIntoRunsHasOneStopAndHoversAsOne) {
  TUrlTarget url;
  url.URL = u"#there";
  url.ID = 7;
  Push(PSy);
  auto s = NewSection();
  Text(*s, u"x ");
  TProperties& a = Push(ASy);
  s->HRef(true, url, nullptr, a);
  Text(*s, u"ab ", 2);
  s->ChangeFont(Push(BSy, u"font-weight: bold"));
  Text(*s, u"cd", 5);
  doc->FPropStack->PopAProp(BSy);
  s->ChangeFont(doc->FPropStack->Last());
  Text(*s, u" ef", 7);
  doc->FPropStack->PopAProp(ASy);
  s->HRef(false, TUrlTarget{}, nullptr, doc->FPropStack->Last());
  Text(*s, u" y", 10);
  ASSERT_EQ(doc->LinkList->size(), 3u);
  int stops = 0;
  for (TFontObj* r : *doc->LinkList) stops += r->TabControl ? 1 : 0;
  EXPECT_EQ(stops, 1);
  (*doc->LinkList)[1]->SetAllHovers(*doc->LinkList, true);
  for (TFontObj* r : *doc->LinkList) EXPECT_TRUE(r->Hover());
  EXPECT_FALSE(s->Fonts[0]->Hover());
  EXPECT_FALSE(s->Fonts.Last()->Hover());

  // Deleting the only character of... the first run moves its stop to the next run of the link.
  TFontObj* first = (*doc->LinkList)[0];
  ASSERT_TRUE(first->TabControl);
  for (int i = 0; i < 3; ++i) s->RemoveChar(first->Pos);
  ASSERT_EQ(doc->LinkList->size(), 2u);
  TFontObj* heir = (*doc->LinkList)[0];
  ASSERT_TRUE(heir->TabControl);
  TFontObj* followed = nullptr;
  doc->OnLinkActivate = [&](TFontObj* r) { followed = r; };
  int key = 13;
  heir->TabControl->TabKeyDown(key);
  EXPECT_EQ(followed, heir);
  EXPECT_EQ(key, 0);
  EXPECT_EQ(followed->GetURL(), u"#there");
}

// A print copy draws a link in its plain face, whatever state the screen shows it in; its line height and
// descent must be that face's, or the printed lines are laid out for a bigger (or smaller) face than they draw.
TEST_F(FontRunTest, PrintCopyOfHoveredLinkHasThePlainFacesMetrics) {
  struct Case {
    const char16_t* style;
    bool visited, hover;
  };
  const Case cases[] = {
      {u"a:hover {font-size: 24pt}", false, true},
      {u"a:visited {font-size: 24pt; font-weight: bold}", true, false},
      {u"a:visited {font-size: 8pt} a:hover {font-size: 24pt}", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    SetUp();
    const std::u16string page = u"<style>" + std::u16string(c.style) + u"</style><p>x <a href=x>ab</a>";
    buffer = TBuffer::CreateFromText(page, 1252, u"t.htm");
    THtmlParser parser(*buffer);
    parser.ParseHtml(*doc);
    ASSERT_FALSE(doc->LinkList->empty());
    TFontObj* run = (*doc->LinkList)[0];
    ASSERT_TRUE(run->FIArray);
    // Plain, the link has the default face: 20 px high, descent 4.
    ASSERT_EQ(run->tmHeight, 20);
    run->SetVisited(c.visited);
    run->SetHover(c.hover);
    ASSERT_NE(run->tmHeight, 20) << "the state's face must differ for the copy to show anything";

    auto copy = TFontObj::CreateCopy(run->FSection, *run);
    EXPECT_EQ(copy->TheFont->Height, -20);
    EXPECT_EQ(copy->TheFont->Style & fsBold, 0);
    EXPECT_EQ(copy->tmHeight, 20);
    EXPECT_EQ(copy->FontHeight, 20);
    EXPECT_EQ(copy->Descent, 4);
    EXPECT_EQ(copy->tmMaxCharWidth, copy->TheFont->tmMaxCharWidth);
    EXPECT_EQ(copy->GetURL(), u"x");
    // The copy is a separate font: the screen's run keeps its state's face.
    EXPECT_NE(run->tmHeight, 20);
  }
}

TEST_F(FontRunTest, TabIndexesOrderTheStops) {
  Push(PSy);
  auto s = NewSection();
  TUrlTarget two, one;
  two.URL = u"a";
  two.ID = 1;
  two.TabIndex = 2;
  one.URL = u"b";
  one.ID = 2;
  one.TabIndex = 1;
  s->HRef(true, two, nullptr, Push(ASy));
  Text(*s, u"two");
  s->HRef(false, TUrlTarget{}, nullptr, doc->FPropStack->Last());
  Text(*s, u" ", 3);
  s->HRef(true, one, nullptr, doc->FPropStack->Last());
  Text(*s, u"one", 4);
  TFontObj* first = (*doc->LinkList)[0];
  TFontObj* second = (*doc->LinkList)[1];
  doc->FPropStack->PopAProp(ASy);
  AddSection(std::move(s));
  Layout(300);
  EXPECT_EQ(first->TabControl->TabOrder, 1);
  EXPECT_EQ(second->TabControl->TabOrder, 0);
}

// The keyboard focus on a link split by a bold word lights every run of that link, and only those; leaving the
// stop clears them all. The document is told which run took the focus, to scroll it into view.
TEST_F(FontRunTest, FocusOnASplitLinkLightsEveryRunOfItAndLeavingClearsThem) {
  buffer = TBuffer::CreateFromText(u"<p><a href=x>ab <b>cd</b> ef</a> <a href=y>gh</a>", 1252, u"t.htm");
  THtmlParser parser(*buffer);
  parser.ParseHtml(*doc);
  const TLinkList& links = *doc->LinkList;
  ASSERT_EQ(links.size(), 4u);
  ASSERT_TRUE(links[0]->TabControl);
  ASSERT_TRUE(links[3]->TabControl);
  TFontObj* entered = nullptr;
  doc->ControlEnterEvent = [&](TFontObj* r) { entered = r; };
  links[0]->TabControl->TabEnter();
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(links[i]->Active) << "run " << i;
  EXPECT_FALSE(links[3]->Active) << "the next link";
  EXPECT_EQ(entered, links[0]);
  links[0]->TabControl->TabExit();
  for (TFontObj* r : links) EXPECT_FALSE(r->Active);
  links[3]->TabControl->TabEnter();
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(links[i]->Active) << "run " << i;
  EXPECT_TRUE(links[3]->Active);
  EXPECT_EQ(entered, links[3]);
}

// Layout tells every run of a link the Y of its line; the run owning the link's stop keeps it (focus scrolls
// there), whichever run of the link reports it. A run outside any link keeps nothing.
TEST_F(FontRunTest, EveryRunOfALinkReportsItsLineToTheStop) {
  buffer = TBuffer::CreateFromText(u"<p>x <a href=x>ab <b>cd</b> ef</a> <a href=y>gh</a>", 1252, u"t.htm");
  THtmlParser parser(*buffer);
  parser.ParseHtml(*doc);
  TLinkList& links = *doc->LinkList;
  ASSERT_EQ(links.size(), 4u);
  struct Case {
    int run, y, owner;
  };
  for (const Case& c : {Case{0, 11, 0}, Case{1, 22, 0}, Case{2, 33, 0}, Case{3, 44, 3}}) {
    for (TFontObj* r : links) r->FYValue = 0;
    links[static_cast<size_t>(c.run)]->SetYValue(c.y);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(links[static_cast<size_t>(i)]->FYValue, i == c.owner ? c.y : 0) << c.run;
  }
  TFontObj* plain = links[0]->FSection->Fonts[0];
  ASSERT_TRUE(plain->GetURL().empty());
  plain->SetYValue(9);
  EXPECT_EQ(plain->FYValue, 0);
}

// A link whose only character is removed takes its stop with it: the following plain text gets none, and the
// tab order the next layout numbers holds no entry for the freed stop.
TEST_F(FontRunTest, AVanishedLinksStopLeavesTheTabOrder) {
  TUrlTarget url;
  url.URL = u"#there";
  url.ID = 4711;
  url.TabIndex = 2;
  Push(PSy);
  auto s = NewSection();
  Text(*s, u"x ");
  TProperties& a = Push(ASy);
  s->HRef(true, url, nullptr, a);
  Text(*s, u"a", 2);
  doc->FPropStack->PopAProp(ASy);
  s->HRef(false, TUrlTarget{}, nullptr, doc->FPropStack->Last());
  Text(*s, u" y", 3);
  ASSERT_EQ(doc->LinkList->size(), 1u);
  TFontObj* link = (*doc->LinkList)[0];
  ASSERT_TRUE(link->TabControl);
  ASSERT_EQ(doc->TabOrderList->size(), 1u);
  const int runs = s->Fonts.Count();
  s->RemoveChar(link->Pos);
  EXPECT_TRUE(doc->LinkList->empty());
  EXPECT_TRUE(doc->TabOrderList->empty());
  EXPECT_EQ(s->Fonts.Count(), runs - 1);
  for (const auto& r : s->Fonts) EXPECT_FALSE(r->TabControl);
  AddSection(std::move(s));
  Layout(300);
}

// The faces of a link's states as a page styles them: visited bold, hover large, and a hovered visited link
// both at once.
TEST_F(FontRunTest, EachLinkStateTakesItsOwnFace) {
  buffer = TBuffer::CreateFromText(
      u"<style>a:visited {font-weight: bold} a:hover {font-size: 24pt}</style><p>x <a href=x>ab</a>", 1252,
      u"t.htm");
  THtmlParser parser(*buffer);
  parser.ParseHtml(*doc);
  ASSERT_FALSE(doc->LinkList->empty());
  TFontObj* run = (*doc->LinkList)[0];
  ASSERT_TRUE(run->FIArray);
  const int plainHeight = run->tmHeight;
  struct Case {
    bool visited, hover, bold, large;
  };
  for (const Case& c : {Case{true, false, true, false}, Case{true, true, true, true}, Case{false, true, false, true},
                        Case{false, false, false, false}, Case{false, true, false, true},
                        Case{true, true, true, true}, Case{true, false, true, false}}) {
    SCOPED_TRACE(testing::Message() << "visited " << c.visited << " hover " << c.hover);
    run->SetVisited(c.visited);
    run->SetHover(c.hover);
    EXPECT_EQ((run->TheFont->Style & fsBold) != 0, c.bold);
    if (c.large)
      EXPECT_GT(run->tmHeight, plainHeight);
    else
      EXPECT_EQ(run->tmHeight, plainHeight);
  }
}

TEST(TextHelpers, SearchAndSpecWidths) {
  const char16_t* text = u"abcabc";
  EXPECT_EQ(FindSubText(text, u""), nullptr);
  EXPECT_EQ(FindSubText(text, u"ca"), text + 2);
  EXPECT_EQ(FindSubText(text, u"cx"), nullptr);
  EXPECT_EQ(FindChar(text, u'b'), text + 1);
  EXPECT_EQ(FindChar(text, 0), text + 6);
  EXPECT_EQ(FindLastChar(text, u'b'), text + 4);
  EXPECT_EQ(FindLastChar(text, 0), text + 6);
  EXPECT_EQ(FindLastChar(text, u'z'), nullptr);
  EXPECT_EQ(PosInText(u"b", u"ab"), 2);
  EXPECT_EQ(PosInText(u"", u"ab"), 0);
  EXPECT_EQ(PosInText(u"x", u"ab"), 0);
  EXPECT_EQ(ParseSpecWidth(150, u"150%"), (TSpecWidth{1000, wtPercent}));
  EXPECT_EQ(ParseSpecWidth(3, u"3*"), (TSpecWidth{3, wtRelative}));
  EXPECT_EQ(ParseSpecWidth(40, u"40"), (TSpecWidth{40, wtAbsolute}));
  EXPECT_EQ(MulDiv(7, 3, 2), 11);
  EXPECT_EQ(MulDiv(-7, 3, 2), -11);
  EXPECT_EQ(MulDiv(5, 5, 0), -1);
}

// Records what the wrapped-text drawing writes.
class WrappedTextCanvas : public test::NullCanvas {
 public:
  int ExtTextOut(int x, int y, const CanvasRect* clip, std::u16string_view text, const int* dx) override {
    Lines.push_back({x, y, std::u16string(text)});
    Clipped = Clipped && clip;
    return NullCanvas::ExtTextOut(x, y, clip, text, dx);
  }
  void SetTextAlign(CanvasTextAlign a) override { Aligns.push_back(a); }
  int Save() override { return ++Saved; }
  void Restore(int token) override { Restored = token; }
  struct Line {
    int X, Y;
    std::u16string Text;
    bool operator==(const Line&) const = default;
  };
  std::vector<Line> Lines;
  std::vector<CanvasTextAlign> Aligns;
  bool Clipped = true;
  int Saved = 0, Restored = 0;
};

TEST(TextHelpers, WrappedTextBreaksAtSpacesAndLineEnds) {
  // Characters 10 px wide, lines 20 px high: 60 px hold "aaa bb".
  WrappedTextCanvas c;
  DrawWrappedText(c, 5, 7, 65, 200, u"aaa bb cccc dddddddd e\r\nf\ng\rh");
  using L = WrappedTextCanvas::Line;
  EXPECT_EQ(c.Lines, (std::vector<L>{{5, 7, u"aaa bb"},
                                     {5, 27, u"cccc"},
                                     {5, 47, u"dddddddd"},  // one word wider than the box stays whole (and clipped)
                                     {5, 67, u"e"},
                                     {5, 87, u"f"},
                                     {5, 107, u"g"},
                                     {5, 127, u"h"}}));
  EXPECT_TRUE(c.Clipped);
  // Written from the top of each line; the canvas's alignment is put back.
  EXPECT_EQ(c.Aligns, (std::vector<CanvasTextAlign>{CanvasTextAlign::Top}));
  EXPECT_EQ(c.Restored, 1);
  // Lines below the box are not written; nothing is written into an empty box.
  WrappedTextCanvas low;
  DrawWrappedText(low, 0, 0, 60, 30, u"a\nb\nc");
  EXPECT_EQ(low.Lines.size(), 2u);
  WrappedTextCanvas none;
  DrawWrappedText(none, 0, 0, 0, 30, u"a");
  EXPECT_TRUE(none.Lines.empty());
}

TEST(TextHelpers, FittingText) {
  test::ScopedFakeFonts fonts;
  ResetTextMeasureCache();
  ThtFont f;
  f.Name = u"Arial";
  f.Height = -20;
  f.tmHeight = 20;
  ThtSize size{7, 7};
  EXPECT_EQ(FitTextCount(f, u"abcdef", 6, size, 0), 0);
  EXPECT_EQ(size, (ThtSize{0, 0}));
  // Nothing to fit, or no room: nothing is measured, not even the height of the font.
  const struct {
    const char16_t* text;
    int count, width;
  } nothing[] = {{u"abcdef", 0, 60}, {u"abcdef", -3, 60}, {u"abcdef", 6, -10}, {nullptr, 6, 60}};
  for (const auto& r : nothing) {
    SCOPED_TRACE("count " + std::to_string(r.count) + ", width " + std::to_string(r.width));
    size = {7, 7};
    EXPECT_EQ(FitTextCount(f, r.text, r.count, size, r.width), 0);
    EXPECT_EQ(size.cx, 0);
    EXPECT_EQ(size.cy, 0);
  }
  EXPECT_EQ(FitTextCount(f, u"abcdef", 6, size, 55), 5);
  EXPECT_EQ(FitTextCount(f, u"abcdef", 6, size, 60), 6);
  EXPECT_EQ(size, (ThtSize{60, 20}));
  f.CharExtra = 2;  // letter spacing adds to every character
  EXPECT_EQ(FitTextCount(f, u"abcdef", 6, size, 60), 5);
  GetTextExtent(f, u"ab", 2, size);
  EXPECT_EQ(size.cx, 24);
  // Each distinct character is asked of the font system once.
  ResetTextMeasureCache();
  for (int i = 0; i < 3; ++i) GetTextExtent(f, u"abab", 4, size);
  EXPECT_EQ(TextMeasureProviderCalls(), 2);
}

}  // namespace
}  // namespace tidewell::htmlview
