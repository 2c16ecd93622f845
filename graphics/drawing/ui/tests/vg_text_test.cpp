// The drawing API's text operations: which texts go to the markup renderer, where a markup block is placed,
// the minimum size, anchor testing, measuring, the "<BR/>" per-line path and the colours used and given back.

#include <gtest/gtest.h>

#include "graphics/drawing/ui/tests/api_image_fixture.h"

namespace tidewell {
namespace {

using test::TRecorded;

class ApiText : public test::ApiImageTest {};

TEST_F(ApiText, MarkupIsRecognisedByItsClosingTagsAndLineBreaks) {
  struct Case {
    const char* text;
    bool markup;
  } cases[] = {{"a</b>", true}, {"a<br/>b", true}, {"a<bR>b", true}, {"a<b>b", false}, {"x < y", false}};
  for (const Case& c : cases) {
    log_.clear();
    g().DrawText(TRectF{0, 0, 190, 100}, c.text);
    // The renderer clips to the rectangle and draws tag-free runs; plain text reaches the context whole.
    EXPECT_EQ(Calls("clip").size(), c.markup ? 1u : 0u) << c.text;
    const auto texts = Calls("text");
    ASSERT_FALSE(texts.empty()) << c.text;
    EXPECT_EQ(texts[0].Text == c.text, !c.markup) << c.text;
    // With markup switched off every text is plain.
    log_.clear();
    g().DrawText(TRectF{0, 0, 190, 100}, c.text, false, gtaLeading, gtaLeading, gttNone, 0, -1, -1, false);
    EXPECT_EQ(Calls("clip").size(), 0u);
    EXPECT_EQ(Calls("text").at(0).Text, c.text);
  }
}

TEST_F(ApiText, PlainTextUnderAnAnchorTestDrawsNothing) {
  EXPECT_EQ(g().DrawText(TRectF{0, 0, 190, 100}, "plain words", false, gtaLeading, gtaLeading, gttNone, 0, -1, -1,
                         true, true, 5, 5),
            "");
  EXPECT_TRUE(log_.empty());
  Done();
  EXPECT_EQ(Count(QRect(0, 0, 200, 120), QColor(Qt::white)), 200 * 120);
}

TEST_F(ApiText, AnAnchorUnderThePointGivesItsTarget) {
  const std::string text = "<a href=\"http://x\">link</a> rest</b>";
  const TRectF r{10, 10, 190, 100};
  const float w = g().CalculateTextWidth("link", r, false, false);
  // The one-line block sits at the top-left (leading alignments); its text starts one unit in.
  EXPECT_EQ(g().DrawText(r, text, false, gtaLeading, gtaLeading, gttNone, 0, -1, -1, true, true, 11 + w / 2, 15),
            "http://x");
  EXPECT_EQ(g().DrawText(r, text, false, gtaLeading, gtaLeading, gttNone, 0, -1, -1, true, true, 180, 15), "");
  // Testing draws nothing.
  EXPECT_TRUE(Calls("text").empty());
}

TEST_F(ApiText, AOneLineBlockIsPlacedAtItsMeasuredSizePlusOne) {
  const std::string text = "<b>Word</b>";
  const TRectF r{0, 0, 200, 120};
  const TRectF m = g().CalculateText(text, r);
  ASSERT_GT(m.Width(), 10);
  log_.clear();
  g().DrawText(r, text, false, gtaCenter, gtaCenter);
  // Measured block: width XSize, height YSize + 1; placed at its size + 1, the run one unit in from its left.
  const float w = m.Width() + 1, h = m.Height();
  const auto runs = Calls("text");
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_FLOAT_EQ(runs[0].Rect.Left, (200 - w) / 2 + 1);
  EXPECT_FLOAT_EQ(runs[0].Rect.Top, (120 - (h)) / 2);
  EXPECT_EQ(Calls("clip").at(0).Rect, r);  // clipped to the whole rectangle
  // Trailing alignments put the block against the right and bottom edges.
  log_.clear();
  g().DrawText(r, text, false, gtaTrailing, gtaTrailing);
  EXPECT_FLOAT_EQ(Calls("text").at(0).Rect.Left, 200 - w + 1);
  EXPECT_FLOAT_EQ(Calls("text").at(0).Rect.Top, 120 - h);
}

TEST_F(ApiText, AWrappedTextOfTwoLinesUsesTheWholeRectangle) {
  const std::string text = "<b>alpha beta gamma delta epsilon zeta eta theta</b>";
  const TRectF r{0, 0, 120, 120};
  ASSERT_GT(g().CalculateText(text, r, true).Height(), 2 * g().CalculateTextHeight("gh") - 2);
  log_.clear();
  g().DrawText(r, text, true, gtaCenter, gtaCenter);
  const auto runs = Calls("text");
  ASSERT_FALSE(runs.empty());
  EXPECT_FLOAT_EQ(runs[0].Rect.Left, 1);  // not centred: the layout is the rectangle itself
  EXPECT_FLOAT_EQ(runs[0].Rect.Top, 0);
}

// Exactly two wrapped lines are already more than one: the layout is the whole rectangle, not a centred block.
TEST_F(ApiText, AWrappedTextOfExactlyTwoLinesUsesTheWholeRectangle) {
  const std::string text = "<b>alpha beta</b>";
  const float one = g().CalculateText("<b>alpha</b>").Height();
  const TRectF r{0, 0, g().CalculateText(text).Width() - 5, 120};
  const float wrapped = g().CalculateText(text, r, true).Height();
  ASSERT_GT(wrapped, one + 3);
  ASSERT_LT(wrapped, 2.5f * one);  // two lines, not three
  log_.clear();
  g().DrawText(r, text, true, gtaCenter, gtaCenter);
  const auto runs = Calls("text");
  ASSERT_FALSE(runs.empty());
  EXPECT_FLOAT_EQ(runs[0].Rect.Top, 0);  // a centred block would start (120 - its height) / 2 down
}

// The line-by-line path draws each line in the rectangle it measures, one unit wider, each below the last.
TEST_F(ApiText, TheBreakFastPathDrawsEachLineInItsMeasuredRectangle) {
  g().SetOptimizedHTMLDrawing(true);
  const TRectF first = g().CalculateText("one", TRectF{0, 0, 200, 120});
  const TRectF second = g().CalculateText("two", TRectF{0, first.Height(), 200, 120 + first.Height()});
  log_.clear();
  g().DrawText(TRectF{0, 0, 200, 120}, "one<BR/>two");
  const auto lines = Calls("text");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].Text, "one");
  EXPECT_EQ(lines[0].Rect, (TRectF{first.Left, first.Top, first.Right + 1, first.Bottom}));
  EXPECT_EQ(lines[1].Text, "two");
  EXPECT_EQ(lines[1].Rect, (TRectF{second.Left, second.Top, second.Right + 1, second.Bottom}));
}

TEST_F(ApiText, AMinimumHeightGrowsTheRectangleDownwards) {
  struct Case {
    float minHeight;
    float bottom;
  } cases[] = {{-1, 30}, {40, 50}, {15, 30}};
  for (const Case& c : cases) {
    log_.clear();
    g().DrawText(TRectF{5, 10, 150, 30}, "plain", false, gtaLeading, gtaTrailing, gttNone, 0, -1, c.minHeight);
    const auto texts = Calls("text");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].Rect, (TRectF{5, 10, 150, c.bottom})) << c.minHeight;
  }
  log_.clear();
  g().DrawText(TRectF{5, 10, 20, 30}, "plain", false, gtaLeading, gtaLeading, gttNone, 0, 100, -1);
  EXPECT_EQ(Calls("text").at(0).Rect, (TRectF{5, 10, 105, 30}));
}

TEST_F(ApiText, EveryRectangleFormReachesTheSameRectangle) {
  g().DrawText(TRectF{4, 5, 90, 40}, "one");
  g().DrawText(TRect{4, 5, 90, 40}, "two");
  g().DrawText(4.0, 5.0, 90.0, 40.0, "three");
  g().DrawText(4, 5, 90, 40, "four");
  g().DrawText(TPointF{4, 5}, "five");
  const auto texts = Calls("text");
  ASSERT_EQ(texts.size(), 5u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(texts[i].Rect, (TRectF{4, 5, 90, 40})) << texts[i].Text;
  EXPECT_EQ(texts[4].Rect, (TRectF{4, 5, 10004, 10005}));
}

TEST_F(ApiText, MeasuringEmptyTextsAndRectanglesWithoutWidth) {
  EXPECT_EQ(g().CalculateText("", TRectF{7, 8, 90, 90}), (TRectF{7, 8, 7, 8}));
  for (const std::string text : {"", "x", "<b>x</b>"}) EXPECT_EQ(g().CalculateText(text, TRectF{7, 8, 7, 90}).Height(), 0);
  EXPECT_EQ(g().CalculateTextSizeInt("").cx, 0);
  // Markup: the renderer's width and its height + 1, at the rectangle's top-left.
  const TRectF m = g().CalculateText("<b>Wide</b>", TRectF{3, 4, 500, 500});
  EXPECT_EQ(m.Left, 3);
  EXPECT_EQ(m.Top, 4);
  EXPECT_GT(m.Width(), g().CalculateTextWidth("Wide", TRectF{0, 0, 500, 500}, false, false));  // bold + 2
}

TEST_F(ApiText, TheBreakFastPathSplitsOnTheFirstSpellingOnly) {
  struct Case {
    const char* text;
    bool optimized;
    size_t blocks;  // renderer calls (one clip each); a line without markup left goes to the context
    bool split;
  } cases[] = {{"a<br/>b<br/>c", true, 0, true}, {"a<br/>b<BR/>c", true, 1, true}, {"a<BR>b<BR>c", true, 1, false},
               {"a<br/>b<br/>c", false, 1, false}};
  for (const Case& c : cases) {
    g().SetOptimizedHTMLDrawing(c.optimized);
    log_.clear();
    g().DrawText(TRectF{0, 0, 190, 110}, c.text);
    EXPECT_EQ(Calls("clip").size(), c.blocks) << c.text << " " << c.optimized;
    // Each line lands below the previous one whichever path is taken. A split-off line is drawn in its
    // measured rectangle (one unit wider); the renderer draws its runs in open boxes.
    const auto runs = Calls("text");
    ASSERT_EQ(runs.size(), 3u) << c.text;
    EXPECT_EQ(runs[0].Rect.Width() < 100, c.split) << c.text;
    EXPECT_LT(runs[0].Rect.Top, runs[1].Rect.Top);
    EXPECT_LT(runs[1].Rect.Top, runs[2].Rect.Top);
  }
  // Measuring on that path sums the lines' heights.
  g().SetOptimizedHTMLDrawing(true);
  const float one = g().CalculateText("a<br/>x", TRectF{0, 0, 190, 110}).Height();
  const float three = g().CalculateText("a<br/>b<br/>c", TRectF{0, 0, 190, 110}).Height();
  EXPECT_NEAR(three, one * 1.5f, 2);
}

TEST_F(ApiText, TextTakesTheFontColourAndTheFillColourComesBack) {
  g().SetFontColor(MakeColor(255, 0, 0));
  g().SetFillColor(MakeColor(0, 0, 255));
  g().SetFillKind(gfkSolid);
  for (const std::string text : {"Wwww", "<b>Wwww</b>"}) {
    log_.clear();
    g().DrawText(TRectF{0, 0, 100, 40}, text);
    ASSERT_FALSE(Calls("text").empty());
    EXPECT_EQ(Calls("text")[0].Color, MakeColor(255, 0, 0)) << text;
    EXPECT_EQ(g().Context().GetFillColor(), MakeColor(0, 0, 255)) << text;
    EXPECT_EQ(g().Fill().Color(), MakeColor(0, 0, 255)) << text;
    EXPECT_EQ(g().Fill().Kind(), gfkSolid);
  }
  Done();
  EXPECT_GT(Count(QRect(0, 0, 100, 40), QColor(255, 0, 0)), 20);
  EXPECT_EQ(Count(QRect(0, 0, 100, 40), QColor(0, 0, 255)), 0);
}

TEST_F(ApiText, HighlightsMarkPlainAndMarkupTexts) {
  EXPECT_EQ(TVgGraphics::ApplyHilight("a<b", "b", "hi", false), "a&lt;<HI>b</HI>");
  // Plain text is escaped around the marks (blanks included).
  EXPECT_EQ(TVgGraphics::ApplyHilight("Tide tide", "TIDE", "hi", false), "<HI>Tide</HI>&nbsp;<HI>tide</HI>");
  EXPECT_EQ(TVgGraphics::ApplyHilight("Tide tide", "tide", "hi", true), "Tide&nbsp;<HI>tide</HI>");
}

}  // namespace
}  // namespace tidewell
