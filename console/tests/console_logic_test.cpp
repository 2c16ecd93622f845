#include "console/console_logic.h"

#include <gtest/gtest.h>

#include <thread>
#include <utility>

#include "console/tests/console_test_messages.h"

namespace tidewell {
namespace {

TEST(ConsoleColors, ContrastTextColor) {
  struct Case {
    TColor background;
    TColor text;
  };
  for (Case c : {Case{0xFFFFFF, clBlack}, Case{0x800000, clWhite},  // dark blue (BGR)
                 Case{0, clWhite}, Case{static_cast<TColor>(0x8000000F), clWhite},  // system colour
                 Case{0x00FFFF, clBlack},                                                         // yellow
                 Case{0x0000FF, clWhite},                                                         // red
                 Case{0xC0C0C0, clBlack}, Case{0x808080, clBlack}, Case{0x404040, clWhite}}) {
    EXPECT_EQ(ContrastTextColor(c.background), c.text) << std::hex << c.background;
  }
}

TEST(ConsoleColors, StaleRule) {
  EXPECT_FALSE(IsStaleMessage(0, 1e6));  // period 0 never goes stale
  EXPECT_FALSE(IsStaleMessage(1, 4.0));
  EXPECT_TRUE(IsStaleMessage(1, 4.01));
  EXPECT_FALSE(IsStaleMessage(60, 80));
  EXPECT_TRUE(IsStaleMessage(60, 80.5));  // any period after 80 s
}

TEST(ConsoleScroll, StartsAtLeastRangeAndFollowsTheView) {
  TConsoleScroll sb;
  EXPECT_EQ(sb.Minimum(), 0);
  EXPECT_EQ(sb.Maximum(), 5);
  EXPECT_EQ(sb.PageSize(), 5);
  EXPECT_FALSE(sb.SetCounts(0, 3, 20));  // few messages: the least range stays
  EXPECT_EQ(sb.Maximum(), 5);
  EXPECT_EQ(sb.PageSize(), 5);
  EXPECT_FALSE(sb.SetCounts(0, 100, 20));
  EXPECT_EQ(sb.PageSize(), 20);
  EXPECT_EQ(sb.Maximum(), 100);
  EXPECT_EQ(sb.BarMaximum(), 81);  // top rows 0..81 (the last top leaves the newest on the bottom row + 1)
  // The store dropped its oldest: the range starts at Min.
  EXPECT_TRUE(sb.SetCounts(40, 140, 20));
  EXPECT_EQ(sb.Minimum(), 40);
  EXPECT_EQ(sb.Position(), 40);
  EXPECT_EQ(sb.BarValue(), 0);
  sb.SetPosition(1000);
  EXPECT_EQ(sb.Position(), 121);
  sb.Reset();
  EXPECT_EQ(sb.Minimum(), 0);
  EXPECT_EQ(sb.Maximum(), 5);
  EXPECT_EQ(sb.Position(), 0);
}

// A store that has counted beyond 32 bits: the bar sees small numbers relative to Min, positions stay exact.
TEST(ConsoleScroll, PositionsAbove32Bits) {
  const int64_t min = (int64_t{1} << 33) + 17;
  const int64_t max = min + 7'000'000;
  TConsoleScroll sb;
  EXPECT_TRUE(sb.SetCounts(min, max, 30));
  EXPECT_EQ(sb.Minimum(), min);
  EXPECT_EQ(sb.Maximum(), max);
  EXPECT_EQ(sb.BarMaximum(), 7'000'000 - 30 + 1);
  sb.SetPosition(max - 30);
  EXPECT_EQ(sb.BarValue(), 7'000'000 - 30);
  EXPECT_EQ(sb.FromBar(sb.BarValue()), max - 30);
  EXPECT_EQ(sb.LimitTop(max + 5, max, 30), max - 29);
  EXPECT_EQ(sb.LimitTop(5, max, 30), min);

  TNavState s{max - 1, max - 29, min, max, min, 30};
  TNavResult r = NavigateKey(TNavKey::Home, s);
  EXPECT_EQ(r.SelIndex, min);
  EXPECT_EQ(r.Top, min);
  r = NavigateKey(TNavKey::End, TNavState{min, min, min, max, min, 30});
  EXPECT_EQ(r.SelIndex, max - 1);
  EXPECT_EQ(r.Top, max - 29);
}

TEST(RefreshPlanner, TopRules) {
  TRefreshPlanner p;
  TTickInput in;
  in.PositionBefore = 10;
  in.Position = 10;
  in.ScrollMaximum = 200;
  in.VisibleLines = 20;
  TTickDecision d = p.Tick(in);
  EXPECT_EQ(d.Top, 10);
  EXPECT_FALSE(d.Full);

  in.AutoScroll = true;  // newest on the bottom row
  d = p.Tick(in);
  EXPECT_EQ(d.Top, 180);
  EXPECT_TRUE(d.Full);

  in.AutoScroll = false;
  in.Following = true;
  in.NewFollowIndex = 150;  // second row from the bottom
  d = p.Tick(in);
  EXPECT_EQ(d.Top, 150 - 20 + 2);
  EXPECT_TRUE(d.Full);
  in.NewFollowIndex = 0;  // nothing new of the kind: the view stays
  d = p.Tick(in);
  EXPECT_EQ(d.Top, 10);
  EXPECT_FALSE(d.Full);

  // The counts moved the position (store dropped its oldest): full.
  in.Following = false;
  in.Position = 12;
  EXPECT_TRUE(p.Tick(in).Full);
}

TEST(RefreshPlanner, ListOrderCheckedEveryFourthQuietTick) {
  TRefreshPlanner p;
  TTickInput in;
  in.ListMode = true;
  in.VisibleLines = 10;
  std::vector<bool> checks;
  for (int i = 0; i < 8; ++i) checks.push_back(p.Tick(in).CheckOrder);
  EXPECT_EQ(checks, (std::vector<bool>{false, false, false, true, false, false, false, true}));
  in.ListMode = false;
  for (int i = 0; i < 8; ++i) EXPECT_FALSE(p.Tick(in).CheckOrder);
}

TEST(RefreshPlanner, FullRefillRule) {
  EXPECT_FALSE(NeedsFullRefill(false, 10, 10, false, false));
  EXPECT_TRUE(NeedsFullRefill(true, 10, 10, false, false));
  EXPECT_TRUE(NeedsFullRefill(false, 9, 10, false, false));
  EXPECT_TRUE(NeedsFullRefill(false, 10, 10, true, false));
  EXPECT_TRUE(NeedsFullRefill(false, 10, 10, false, true));
}

TEST(ConsoleSelection, ClickShiftClickEitherDirectionAndSelectAll) {
  TConsoleSelection s;
  EXPECT_FALSE(s.IsSelected(0, true));
  s.Click(50, true);  // shift without an anchor selects the one row
  EXPECT_EQ(s.SelIndex, 50);
  EXPECT_FALSE(s.HasRange());
  s.Click(45, true);
  EXPECT_EQ(s.SelStart, 45);
  EXPECT_EQ(s.SelEnd, 50);
  EXPECT_EQ(s.SelIndex, 50);
  s.Click(58, true);  // the other direction from the same anchor
  EXPECT_EQ(s.SelStart, 50);
  EXPECT_EQ(s.SelEnd, 58);
  EXPECT_TRUE(s.IsSelected(55, true));
  EXPECT_TRUE(s.IsSelected(58, false));
  EXPECT_FALSE(s.IsSelected(49, true));
  s.Click(3, false);
  EXPECT_EQ(s.SelIndex, 3);
  EXPECT_FALSE(s.HasRange());
  EXPECT_FALSE(s.IsSelected(3, false));  // an empty row at the selected position does not draw selected
  s.SelectAll(100, 200);
  EXPECT_TRUE(s.AllSelected);
  EXPECT_EQ(s.SelIndex, 3);
  TConsoleSelection none;
  none.SelectAll(100, 200);
  EXPECT_EQ(none.SelIndex, 200);
  EXPECT_TRUE(none.IsSelected(7, false));
  none.Clear();
  EXPECT_EQ(none.SelIndex, -1);
  EXPECT_FALSE(none.AllSelected);
}

TEST(ConsoleKeys, MovesOverKeptPositions) {
  // Store dropped positions below 100; view 100..199; 10 rows on screen.
  const TNavState base{150, 145, 100, 200, 100, 10};
  struct Case {
    const char* name;
    TNavKey key;
    int64_t sel, top;
    bool moved;
    int64_t wantSel, wantTop;
  };
  const Case cases[] = {
      {"up inside", TNavKey::Up, 150, 145, true, 149, 145},
      {"up leaves the top", TNavKey::Up, 145, 145, true, 144, 144},
      {"up on the oldest stays", TNavKey::Up, 100, 100, false, 100, 100},
      {"down inside", TNavKey::Down, 150, 145, true, 151, 145},
      {"down past second from bottom", TNavKey::Down, 153, 145, true, 154, 146},
      {"down below the screen scrolls one row", TNavKey::Down, 170, 145, true, 171, 146},
      {"down above the screen scrolls nothing", TNavKey::Down, 120, 145, true, 121, 145},
      {"down on the newest stays", TNavKey::Down, 199, 191, false, 199, 191},
      {"page up", TNavKey::PageUp, 150, 145, true, 140, 135},
      {"page up clamps", TNavKey::PageUp, 104, 102, true, 100, 100},
      {"page down", TNavKey::PageDown, 150, 145, true, 160, 155},
      {"page down clamps", TNavKey::PageDown, 195, 190, true, 199, 191},
      {"page down inside the screen", TNavKey::PageDown, 140, 145, true, 150, 145},
      {"home", TNavKey::Home, 150, 145, true, 100, 100},
      {"end", TNavKey::End, 150, 145, true, 199, 191},
      {"home at the oldest stays", TNavKey::Home, 100, 100, false, 100, 100},
      // Nothing selected yet: every key, Home and End too, only selects the top row on screen.
      {"home with nothing selected", TNavKey::Home, -1, 145, true, 145, 145},
      {"end with nothing selected", TNavKey::End, -1, 145, true, 145, 145},
      {"down with nothing selected", TNavKey::Down, -1, 145, true, 145, 145},
      {"page up with nothing selected", TNavKey::PageUp, -1, 145, true, 145, 145},
  };
  for (const Case& c : cases) {
    TNavState s = base;
    s.SelIndex = c.sel;
    s.Top = c.top;
    const TNavResult r = NavigateKey(c.key, s);
    EXPECT_EQ(r.Moved, c.moved) << c.name;
    EXPECT_EQ(r.SelIndex, c.wantSel) << c.name;
    EXPECT_EQ(r.Top, c.wantTop) << c.name;
  }
}

TEST(ConsoleKeys, FirstKeyOnlySelectsTheTopRow) {
  const std::pair<TNavKey, const char*> keys[] = {{TNavKey::Down, "down"},         {TNavKey::Up, "up"},
                                                  {TNavKey::PageUp, "page up"},    {TNavKey::PageDown, "page down"},
                                                  {TNavKey::Home, "home"},         {TNavKey::End, "end"}};
  for (const auto& [key, name] : keys) {
    SCOPED_TRACE(name);
    const TNavResult r = NavigateKey(key, TNavState{-1, 130, 100, 200, 100, 10});
    EXPECT_TRUE(r.Moved);
    EXPECT_EQ(r.SelIndex, 130);
    EXPECT_EQ(r.Top, 130);
  }
  // A top below the kept positions selects the oldest kept message.
  EXPECT_EQ(NavigateKey(TNavKey::Down, TNavState{-1, 20, 100, 200, 100, 10}).SelIndex, 100);
  // An empty store: nothing.
  EXPECT_FALSE(NavigateKey(TNavKey::Down, TNavState{-1, 0, 0, 0, 0, 10}).Moved);
}

TEST(ConsoleKeys, FoundMessageScrolling) {
  const TNavState s{150, 145, 100, 200, 100, 10};
  EXPECT_EQ(TopForFoundUp(147, s), 145);  // on screen: stays
  EXPECT_EQ(TopForFoundUp(120, s), 120);  // above: becomes the top row
  EXPECT_EQ(TopForFoundDown(152, s), 145);
  EXPECT_EQ(TopForFoundDown(180, s), 172);  // below: second row from the bottom
}

TEST(ConsoleColumns, PeriodText) {
  EXPECT_EQ(PeriodText(1.5), " 1.500");
  EXPECT_EQ(PeriodText(0.1), " 0.100");
  EXPECT_EQ(PeriodText(123.4567), "123.457");
  EXPECT_EQ(PeriodText(0), "");
  EXPECT_EQ(PeriodText(-1), "");
}

TEST(ConsoleCopy, LinesEndWithCrLf) {
  EXPECT_EQ(JoinCopyLines({{"a", 1}, {"b", 2}}), "a\r\nb\r\n");
  EXPECT_EQ(JoinCopyLines({}), "");
}

TEST(NewMessageQueue, OneEventOutstandingAndFollowedKind) {
  TNewMessageQueue q;
  const IRawMessagePtr followed = test::TestMsg("f0", "127250", "3");
  EXPECT_TRUE(q.Add(test::TestMsg("a"), 0));
  EXPECT_FALSE(q.Add(test::TestMsg("b"), 1));  // the first event is not taken yet
  q.EventHandled();
  EXPECT_TRUE(q.Add(test::TestMsg("c"), 2));
  EXPECT_EQ(q.PostedEvents(), 2u);

  int64_t index = -1;
  IRawMessagePtr msg;
  q.TakeFollow(index, msg);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(msg, nullptr);
  q.SetFollowMessage(followed);
  const IRawMessagePtr same = test::TestMsg("f1", "127250", "3");
  q.Add(same, 7);
  q.Add(test::TestMsg("other sender", "127250", "4"), 8);
  q.TakeFollow(index, msg);
  EXPECT_EQ(index, 7);
  EXPECT_EQ(msg, same);
  q.TakeFollow(index, msg);  // the index is taken once, the message stays
  EXPECT_EQ(index, 0);
  EXPECT_EQ(msg, same);

  std::vector<int64_t> items;
  while (q.TakeItem(index)) items.push_back(index);
  EXPECT_EQ(items, (std::vector<int64_t>{0, 1, 2, 7, 8}));
  EXPECT_EQ(q.PendingItems(), 0u);
}

// Producers never wait for the taker: with the event outstanding they only append.
TEST(NewMessageQueue, BurstFromWorkersPostsOnce) {
  TNewMessageQueue q;
  const IRawMessagePtr m = test::TestMsg("x");
  std::vector<std::thread> workers;
  std::atomic<int> posts{0};
  for (int t = 0; t < 4; ++t)
    workers.emplace_back([&, t] {
      for (int i = 0; i < 2500; ++i)
        if (q.Add(m, t * 2500 + i)) ++posts;
    });
  for (auto& w : workers) w.join();
  EXPECT_EQ(posts.load(), 1);
  EXPECT_EQ(q.PendingItems(), 10000u);
}

TEST(UpdatePacer, DefersTheLastRequestToTheEndOfTheWindow) {
  TUpdatePacer p(0.25);
  EXPECT_FALSE(p.Due(0));
  p.Request();
  EXPECT_TRUE(p.Due(0));  // the first one loads at once
  p.Loaded(0);
  p.Request();  // 0.1 s later: kept, not dropped
  EXPECT_FALSE(p.Due(0.1));
  EXPECT_FALSE(p.Due(0.249));
  EXPECT_TRUE(p.Due(0.25));
  p.Loaded(0.25);
  EXPECT_FALSE(p.Due(1.0));  // nothing pending
}

}  // namespace
}  // namespace tidewell
