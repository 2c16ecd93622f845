// The drawing API's overload families: every form of text drawing, text measuring and picture placing reaches
// its master with the rectangle converted (integers exactly, Doubles to Single) and hands back the master's
// result (integer results rounded halves to even); and a call of every other listed form.

#include <gtest/gtest.h>

#include <QImage>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphics/drawing/ui/vg_context_general.h"
#include "graphics/drawing/ui/vg_graphics.h"
#include "graphics/pictures/scaled_bitmaps.h"
#include "graphics/pictures/ui/html_picture.h"
#include "graphics/pictures/ui/tests/picture_ui_fixture.h"
#include "platform/ui/painter_canvas.h"

namespace tidewell {
namespace drawing_forms_test {

// The masters, recording what reaches them.
class Spy : public TVgGraphics {
 public:
  using TVgGraphics::TVgGraphics;
  // The other forms stay callable on a Spy (an override hides its siblings' name).
  using TVgGraphics::CalculateText;
  using TVgGraphics::DrawBitmap;
  using TVgGraphics::DrawBitmapPart;
  using TVgGraphics::DrawBitmapWithName;
  using TVgGraphics::DrawFocusRectangle;
  using TVgGraphics::DrawScaledBitmap;
  using TVgGraphics::DrawText;
  // Name of the master reached last. The loops clear it before each row, so a form that reaches no
  // master leaves it empty instead of passing on the previous row's name.
  std::string Master;
  // Rect is the rectangle of the last master call, and for DrawBitmapPart it is the source; Second
  // is written by DrawBitmapPart alone. Neither is cleared between rows, so they mean something
  // only once Master has been checked.
  TRectF Rect, Second;
  // Stands in for the text master that takes the control outputs. It fills them with three
  // different words, so the caller can join them and see at once whether one is missing or
  // swapped, and returns "hit" to show that the result travels back unchanged. The layout
  // arguments are not recorded.
  std::string DrawText(const TRectF& ARect, const std::string& AText, std::string& AControlID,
                       std::string& AControlValue, std::string& AControlType, bool, TVgGraphicsTextAlign,
                       TVgGraphicsTextAlign, TVgGraphicsTextTrimming, float, float, float, bool, bool, float,
                       float) override {
    Reached("DrawText", ARect);
    Text = AText;
    AControlID = "id";
    AControlValue = "value";
    AControlType = "type";
    return "hit";
  }
  // A text 10.6 wide and 20.4 high at the rectangle's corner.
  TRectF CalculateText(const std::string& AText, const TRectF& ARect, bool, bool) override {
    // The size is added to the incoming corner, so the result also shows which rectangle arrived.
    // The fractions lie on either side of a half: a width of 10.6 must round up to 11 and a height
    // of 20.4 down to 20, so truncating or always rounding up would fail one of the two.
    Reached("CalculateText", ARect);
    Text = AText;
    return {ARect.Left, ARect.Top, ARect.Left + 10.6f, ARect.Top + 20.4f};
  }
  void DrawBitmap(const TRectF& ARect, const TPicture*, TVgBitmapFlags) override { Reached("DrawBitmap", ARect); }
  // The only master here with two rectangles: Reached stores the source in Rect, and the
  // destination is kept apart in Second.
  void DrawBitmapPart(const TRectF& ASource, const TRectF& ADestination, const TPicture*, TVgBitmapFlags) override {
    Reached("DrawBitmapPart", ASource);
    Second = ADestination;
  }
  // The picture name goes into the same Text field that the text masters use, so Text holds
  // whichever of them ran last.
  void DrawBitmapWithName(const TRectF& ARect, const std::string& AName, bool, float, TVgBitmapFlags) override {
    Reached("DrawBitmapWithName", ARect);
    Text = AName;
  }
  void DrawScaledBitmap(const TRectF& ARect, const TVgScaledBitmaps*, float, TVgBitmapFlags) override {
    Reached("DrawScaledBitmap", ARect);
  }
  // This master takes four Doubles rather than a TRectF, so they are narrowed to Single to be
  // stored in Rect. The test values are exact in Single, so the narrowing loses nothing and the
  // comparison can be an exact one.
  void DrawFocusRectangle(double L, double T, double R, double B, TColor, TVgGraphicsModifyRectMode) override {
    Reached("DrawFocusRectangle", TRectF{float(L), float(T), float(R), float(B)});
  }
  std::string Text;

 private:
  // Common recording step of the overrides. It keeps only the latest call: a form that reached two
  // masters would show the second.
  void Reached(const char* AMaster, const TRectF& ARect) {
    Master = AMaster;
    Rect = ARect;
  }
};

// Gives each test a fresh 64 x 64 image, a canvas painting on it and a Spy drawing on that canvas.
// Tests that need other TVgGraphics objects build them on the same canvas_.
class DrawingForms : public test::PictureUiTest {
 protected:
  DrawingForms() : image_(64, 64, QImage::Format_ARGB32_Premultiplied), canvas_(&image_), spy_(canvas_) {}
  // The declaration order matters: members are constructed in this order and destroyed in reverse.
  // canvas_ is given the address of image_, and spy_ is built on canvas_, so each must exist
  // before the next one and outlive it.
  QImage image_;
  QPainterCanvas canvas_;
  Spy spy_;
};

constexpr TRectF kDoubles{1.25f, 2.5f, 30.75f, 40.5f};  // (1.25, 2.5, 30.75, 40.5) is exact in Single
// The same four numbers as kIntsF in the integer type. Passing kInts and expecting kIntsF shows
// that an integer rectangle arrives with exactly its own values.
constexpr TRect kInts{1, 2, 30, 40};
constexpr TRectF kIntsF{1, 2, 30, 40};

TEST_F(DrawingForms, TextFormsReachTheMasterAndHandBackItsOutputs) {
  // The calls go through a base reference, so the overload is picked from everything TVgGraphics
  // declares, as it is for ordinary callers, and virtual dispatch then lands in the Spy's master.
  TVgGraphics& g = spy_;
  // The lambdas below capture these by reference, so the loop can empty them before a row and read
  // what that row's call wrote.
  std::string id, value, type;
  struct Row {
    const char* Name;
    std::function<std::string()> Call;
    TRectF Reaches;
    bool Outputs;  // the form hands the control outputs back
  };
  // The argument types pick the form: 1.25 selects the Double overload, 1 the integer one,
  // kDoubles and kInts the rectangle ones. Some rows also pass a few trailing arguments, so the
  // forms are called both with their defaults and with explicit values.
  const std::vector<Row> rows = {
      {"TRectF, outputs", [&] { return g.DrawText(kDoubles, "t", id, value, type); }, kDoubles, true},
      {"TRect, outputs", [&] { return g.DrawText(kInts, "t", id, value, type, true, gtaCenter); }, kIntsF, true},
      {"Doubles, outputs", [&] { return g.DrawText(1.25, 2.5, 30.75, 40.5, "t", id, value, type); }, kDoubles, true},
      {"integers, outputs", [&] { return g.DrawText(1, 2, 30, 40, "t", id, value, type, false); }, kIntsF, true},
      {"TRectF", [&] { return g.DrawText(kDoubles, "t"); }, kDoubles, false},
      {"TRect", [&] { return g.DrawText(kInts, "t", true); }, kIntsF, false},
      {"Doubles", [&] { return g.DrawText(1.25, 2.5, 30.75, 40.5, "t"); }, kDoubles, false},
      {"integers", [&] { return g.DrawText(1, 2, 30, 40, "t"); }, kIntsF, false},
      {"point",
       [&] {
         // A point has no extent, so the form has to supply one: the master is expected to get a
         // rectangle of 10000 x 10000 starting at the point, here from (5, 6) to (10005, 10006).
         return g.DrawText(TPointF{5, 6}, "t", 0.f);
       },
       TRectF{5, 6, 10005, 10006}, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    // Without this reset a form that fails to hand its outputs back would still pass on the words
    // left by the row before it.
    id = value = type = "";
    spy_.Master.clear();
    EXPECT_EQ(r.Call(), "hit");
    EXPECT_EQ(spy_.Master, "DrawText");
    EXPECT_EQ(spy_.Rect, r.Reaches);
    EXPECT_EQ(spy_.Text, "t");
    // Joining the three strings checks them in one comparison: "id" + "value" + "type" gives
    // "idvaluetype" only if each landed in its own argument. For the forms without outputs the
    // caller's strings must still be empty.
    EXPECT_EQ(id + value + type, r.Outputs ? "idvaluetype" : "");
  }
}

TEST_F(DrawingForms, MeasuringFormsReachTheMasterAndRoundItsResult) {
  TVgGraphics& g = spy_;
  // The rectangle expected at the master when the caller gives none: it starts at the origin and
  // is 10000 on each side.
  constexpr TRectF kWhole{0, 0, 10000, 10000};
  struct Row {
    const char* Name;
    // Rectangles, sizes and single numbers are all flattened to a list of doubles, so forms with
    // different return types share one table and one comparison loop.
    std::function<std::vector<double>()> Call;  // the result's numbers
    TRectF Reaches;
    std::vector<double> Result;
  };
  // Order is left, top, right, bottom, and the expected lists below follow it. Single to double is
  // a widening conversion, so the braces accept it without a cast, unlike the integers in the next
  // helper.
  auto rect = [](const TRectF& r) { return std::vector<double>{r.Left, r.Top, r.Right, r.Bottom}; };
  // The casts are required: int to double counts as narrowing inside braces and would not compile
  // without them.
  auto irect = [](const TRect& r) {
    return std::vector<double>{double(r.Left), double(r.Top), double(r.Right), double(r.Bottom)};
  };
  // The same size that the Spy's CalculateText produces; the two must be changed together.
  const float w = 10.6f, h = 20.4f;
  // Worked example for kInts: the master returns right 1 + 10.6 = 11.6 and bottom 2 + 20.4 = 22.4,
  // which round to 12 and 22. The integer width and height are 10.6 and 20.4 rounded, so 11 and
  // 20. The forms returning Single must keep the fractions, and those whose name ends in Int
  // measure in the whole rectangle and then round.
  const std::vector<Row> rows = {
      {"CalculateText TRectF",
       [&] { return rect(g.CalculateText("t", kDoubles)); },
       kDoubles,
       {1.25f, 2.5f, 1.25f + w, 2.5f + h}},
      {"CalculateText", [&] { return rect(g.CalculateText("t")); }, kWhole, {0, 0, w, h}},
      {"CalculateText TRect", [&] { return irect(g.CalculateText("t", kInts)); }, kIntsF, {1, 2, 12, 22}},
      {"CalculateTextSize TRectF",
       [&] {
         const TSizeF s = g.CalculateTextSize("t", kDoubles);
         return std::vector<double>{s.cx, s.cy};
       },
       kDoubles,
       {w, h}},
      {"CalculateTextSize",
       [&] {
         const TSizeF s = g.CalculateTextSize("t");
         return std::vector<double>{s.cx, s.cy};
       },
       kWhole,
       {w, h}},
      {"CalculateTextSize TRect",
       [&] {
         const TSize s = g.CalculateTextSize("t", kInts);
         return std::vector<double>{double(s.cx), double(s.cy)};
       },
       kIntsF,
       {11, 20}},
      {"CalculateTextWidth TRectF",
       [&] { return std::vector<double>{g.CalculateTextWidth("t", kDoubles)}; },
       kDoubles,
       {w}},
      {"CalculateTextWidth", [&] { return std::vector<double>{g.CalculateTextWidth("t")}; }, kWhole, {w}},
      {"CalculateTextWidth TRect",
       [&] { return std::vector<double>{double(g.CalculateTextWidth("t", kInts))}; },
       kIntsF,
       {11}},
      {"CalculateTextHeight TRectF",
       [&] { return std::vector<double>{g.CalculateTextHeight("t", kDoubles)}; },
       kDoubles,
       {h}},
      {"CalculateTextHeight", [&] { return std::vector<double>{g.CalculateTextHeight("t")}; }, kWhole, {h}},
      {"CalculateTextHeight TRect",
       [&] { return std::vector<double>{double(g.CalculateTextHeight("t", kInts))}; },
       kIntsF,
       {20}},
      {"CalculateTextInt", [&] { return irect(g.CalculateTextInt("t")); }, kWhole, {0, 0, 11, 20}},
      {"CalculateTextSizeInt",
       [&] {
         const TSize s = g.CalculateTextSizeInt("t");
         return std::vector<double>{double(s.cx), double(s.cy)};
       },
       kWhole,
       {11, 20}},
      {"CalculateTextWidthInt",
       [&] { return std::vector<double>{double(g.CalculateTextWidthInt("t"))}; },
       kWhole,
       {11}},
      {"CalculateTextHeightInt",
       [&] { return std::vector<double>{double(g.CalculateTextHeightInt("t"))}; },
       kWhole,
       {20}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    spy_.Master.clear();
    const std::vector<double> got = r.Call();
    // Sizes, widths and heights have no master of their own: each of these forms is expected to
    // end in the rectangle form of CalculateText.
    EXPECT_EQ(spy_.Master, "CalculateText");
    EXPECT_EQ(spy_.Rect, r.Reaches);
    // A fatal check, because the loop below indexes both lists by the length of the first.
    ASSERT_EQ(got.size(), r.Result.size());
    // The tolerance of a few units in the last place is needed where a width comes from
    // subtracting edges: (1.25 + 10.6) - 1.25 in Single need not be exactly 10.6. The index is
    // printed to tell which number differs.
    for (size_t i = 0; i < got.size(); ++i) EXPECT_FLOAT_EQ(float(got[i]), float(r.Result[i])) << i;
  }
}

TEST_F(DrawingForms, PictureFormsReachTheirMasters) {
  TVgGraphics& g = spy_;
  // Still empty at this point. The Spy's picture masters ignore the picture they are given, so for
  // the table it only has to make the call match the right overload; real content is loaded
  // further down.
  TVgBitmap picture;
  TVgScaledBitmaps set(nullptr);
  struct Row {
    const char* Name;
    std::function<void()> Call;
    const char* Master;
    TRectF Reaches;
  };
  // Each row names its expected master as well, since these forms lead to five different ones. The
  // DrawBitmapPart rows expect the source rectangle, because that is what the Spy keeps in Rect.
  const std::vector<Row> rows = {
      {"DrawBitmap Doubles", [&] { g.DrawBitmap(1.25, 2.5, 30.75, 40.5, &picture); }, "DrawBitmap", kDoubles},
      {"DrawBitmap TRect", [&] { g.DrawBitmap(kInts, &picture); }, "DrawBitmap", kIntsF},
      {"DrawBitmap integers", [&] { g.DrawBitmap(1, 2, 30, 40, &picture); }, "DrawBitmap", kIntsF},
      {"DrawBitmapPart TRectF", [&] { g.DrawBitmapPart(kDoubles, kIntsF, &picture); }, "DrawBitmapPart", kDoubles},
      {"DrawBitmapPart TRect", [&] { g.DrawBitmapPart(kInts, kInts, &picture); }, "DrawBitmapPart", kIntsF},
      {"DrawBitmapPart Doubles", [&] { g.DrawBitmapPart(1.25, 2.5, 30.75, 40.5, 1.0, 2.0, 30.0, 40.0, &picture); },
       "DrawBitmapPart", kDoubles},
      {"DrawBitmapPart integers", [&] { g.DrawBitmapPart(1, 2, 30, 40, 1, 2, 30, 40, &picture); }, "DrawBitmapPart",
       kIntsF},
      {"DrawBitmapWithName TRectF", [&] { g.DrawBitmapWithName(kDoubles, "n"); }, "DrawBitmapWithName", kDoubles},
      {"DrawBitmapWithName TRect", [&] { g.DrawBitmapWithName(kInts, "n", true, 2); }, "DrawBitmapWithName", kIntsF},
      {"DrawBitmapWithName Doubles", [&] { g.DrawBitmapWithName(1.25, 2.5, 30.75, 40.5, "n"); }, "DrawBitmapWithName",
       kDoubles},
      {"DrawBitmapWithName integers", [&] { g.DrawBitmapWithName(1, 2, 30, 40, "n", false, 0, {.Stretch = true}); },
       "DrawBitmapWithName", kIntsF},
      {"DrawScaledBitmap TRectF", [&] { g.DrawScaledBitmap(kDoubles, &set); }, "DrawScaledBitmap", kDoubles},
      {"DrawScaledBitmap TRect", [&] { g.DrawScaledBitmap(kInts, &set, 2); }, "DrawScaledBitmap", kIntsF},
      {"DrawScaledBitmap Doubles", [&] { g.DrawScaledBitmap(1.25, 2.5, 30.75, 40.5, &set); }, "DrawScaledBitmap",
       kDoubles},
      {"DrawScaledBitmap integers", [&] { g.DrawScaledBitmap(1, 2, 30, 40, &set, 1.5f); }, "DrawScaledBitmap", kIntsF},
      {"DrawFocusRectangle TRectF", [&] { g.DrawFocusRectangle(kDoubles, 0); }, "DrawFocusRectangle", kDoubles},
      {"DrawFocusRectangle TRect", [&] { g.DrawFocusRectangle(kInts, 0); }, "DrawFocusRectangle", kIntsF},
      {"DrawFocusRectangle integers", [&] { g.DrawFocusRectangle(1, 2, 30, 40, 0); }, "DrawFocusRectangle", kIntsF},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    spy_.Master.clear();
    r.Call();
    EXPECT_EQ(spy_.Master, r.Master);
    EXPECT_EQ(spy_.Rect, r.Reaches);
  }
  // Most DrawBitmapPart rows pass the same numbers as source and destination, so they could not
  // reveal a mix-up. Eight different numbers show that the last four, in order, form the
  // destination.
  g.DrawBitmapPart(1, 2, 3, 4, 5, 6, 7, 8, &picture);
  EXPECT_EQ(spy_.Second, (TRectF{5, 6, 7, 8}));  // the destination follows the source
  // Left over from the DrawBitmapWithName rows: no master called after them writes Text, so this
  // still shows that the name arrived.
  EXPECT_EQ(spy_.Text, "n");

  // The placement rectangle: the Double form gives the master's, the integer forms round it.
  std::istringstream png(test::SolidPng(10, 20, Qt::red));
  // The Spy does not override GetBitmapDrawRectangle, so the real calculation runs from here on
  // and needs a picture with a size, 10 wide and 20 high.
  picture.LoadFromStream(png);
  const TVgBitmapFlags fitted{.AspectRatio = true, .Stretch = true, .Center = true};
  // Fitting 10 x 20 into 25 x 25 scales by 25 / 20 = 1.25, since the height is the tighter side,
  // giving 12.5 x 25. The free width is 12.5, so half of it, 6.25, goes to the left.
  const TRectF master = g.GetBitmapDrawRectangle(TRectF{0, 0, 25, 25}, &picture, fitted);
  EXPECT_EQ(master, (TRectF{6, 0, 18.5f, 25}));  // 12.5 x 25 centred: offset round(6.25)
  EXPECT_EQ(g.GetBitmapDrawRectangle(0.0, 0.0, 25.0, 25.0, &picture, fitted), master);
  // The right edge 18.5 lies exactly on a half and becomes 18, the even neighbour; rounding halves
  // away from zero would give 19. The integer form in the next line must agree.
  EXPECT_EQ(g.GetBitmapDrawRectangle(TRect{0, 0, 25, 25}, &picture, fitted), (TRect{6, 0, 18, 25}));
  EXPECT_EQ(g.GetBitmapDrawRectangle(0, 0, 25, 25, &picture, fitted), (TRect{6, 0, 18, 25}));
}

// Each overload a subclass may replace, replaced: the subclass's form is the one a caller of the base reaches.
class EveryForm : public TVgGraphics {
 public:
  using TVgGraphics::TVgGraphics;
  // Label of the override that ran last. Each label has to match the text in the table of
  // EveryOverloadCanBeReplaced character for character.
  std::string Got;
  using MR = TVgGraphicsModifyRectMode;
  using TA = TVgGraphicsTextAlign;
  using TT = TVgGraphicsTextTrimming;
  using S = const std::string&;
  // None of these overrides calls the base or another form, so Got names exactly the overload that
  // was entered. The override keyword adds a compile-time check: the build fails if the base stops
  // declaring a form as virtual or changes its parameters.
  void ClipRect(const TRect&) override { Got = "ClipRect(TRect)"; }
  void DrawLine(const TPoint&, const TPoint&, TVgGraphicsModifyPointMode, TVgGraphicsModifyPointMode) override {
    Got = "DrawLine(TPoint)";
  }
  void DrawArc(const TPoint&, const TPoint&, int, int) override { Got = "DrawArc(TPoint)"; }
  void DrawRectangle(double, double, double, double, MR) override { Got = "DrawRectangle(Doubles)"; }
  void DrawRectangle(const TRectF&, MR) override { Got = "DrawRectangle(TRectF)"; }
  void DrawRectangle(const TRectF&, TVgGraphicsSides, MR) override { Got = "DrawRectangle(TRectF, sides)"; }
  void DrawRectangle(int, int, int, int, MR) override { Got = "DrawRectangle(integers)"; }
  void DrawRectangle(int, int, int, int, TVgGraphicsSides, MR) override { Got = "DrawRectangle(integers, sides)"; }
  void DrawRectangle(const TRect&, MR) override { Got = "DrawRectangle(TRect)"; }
  void DrawRectangle(const TRect&, TVgGraphicsSides, MR) override { Got = "DrawRectangle(TRect, sides)"; }
  void DrawRoundRectangle(const TRectF&, float, TVgGraphicsCorners, MR) override { Got = "DrawRoundRectangle(TRectF)"; }
  void DrawRoundRectangle(int, int, int, int, int, TVgGraphicsCorners, MR) override {
    Got = "DrawRoundRectangle(integers)";
  }
  void DrawRoundRectangle(const TRect&, int, TVgGraphicsCorners, MR) override { Got = "DrawRoundRectangle(TRect)"; }
  void DrawEllipse(const TRectF&, MR) override { Got = "DrawEllipse(TRectF)"; }
  void DrawEllipse(int, int, int, int, MR) override { Got = "DrawEllipse(integers)"; }
  void DrawEllipse(const TRect&, MR) override { Got = "DrawEllipse(TRect)"; }
  void DrawFocusRectangle(const TRectF&, TColor, MR) override { Got = "DrawFocusRectangle(TRectF)"; }
  void DrawFocusRectangle(const TRect&, TColor, MR) override { Got = "DrawFocusRectangle(TRect)"; }
  void DrawFocusRectangle(int, int, int, int, TColor, MR) override { Got = "DrawFocusRectangle(integers)"; }
  // The assignment yields Got itself, which is then copied into the return value, so recording and
  // returning take one statement.
  std::string DrawText(const TRectF&, S, bool, TA, TA, TT, float, float, float, bool, bool, float, float) override {
    return Got = "DrawText(TRectF)";
  }
  std::string DrawText(const TRect&, S, bool, TA, TA, TT, float, float, float, bool, bool, float, float) override {
    return Got = "DrawText(TRect)";
  }
  std::string DrawText(double, double, double, double, S, bool, TA, TA, TT, float, float, float, bool, bool, float,
                       float) override {
    return Got = "DrawText(Doubles)";
  }
  std::string DrawText(int, int, int, int, S, bool, TA, TA, TT, float, float, float, bool, bool, float,
                       float) override {
    return Got = "DrawText(integers)";
  }
  std::string DrawText(const TRect&, S, std::string&, std::string&, std::string&, bool, TA, TA, TT, float, float, float,
                       bool, bool, float, float) override {
    return Got = "DrawText(TRect, outputs)";
  }
  std::string DrawText(double, double, double, double, S, std::string&, std::string&, std::string&, bool, TA, TA, TT,
                       float, float, float, bool, bool, float, float) override {
    return Got = "DrawText(Doubles, outputs)";
  }
  std::string DrawText(int, int, int, int, S, std::string&, std::string&, std::string&, bool, TA, TA, TT, float, float,
                       float, bool, bool, float, float) override {
    return Got = "DrawText(integers, outputs)";
  }
  std::string DrawText(const TPointF&, S, float, bool, bool, float, float) override { return Got = "DrawText(point)"; }
  TRectF CalculateText(S) override {
    Got = "CalculateText(text)";
    return {};
  }
  TRect CalculateText(S, const TRect&, bool, bool) override {
    Got = "CalculateText(TRect)";
    return {};
  }
  TSizeF CalculateTextSize(S, const TRectF&, bool, bool) override {
    Got = "CalculateTextSize(TRectF)";
    return {};
  }
  TSizeF CalculateTextSize(S) override {
    Got = "CalculateTextSize(text)";
    return {};
  }
  TSize CalculateTextSize(S, const TRect&, bool, bool) override {
    Got = "CalculateTextSize(TRect)";
    return {};
  }
  // The comma operator runs the assignment first and then returns the 0 after it, which lets a
  // function with a numeric result record its label in a single statement.
  float CalculateTextWidth(S, const TRectF&, bool, bool) override { return Got = "CalculateTextWidth(TRectF)", 0; }
  float CalculateTextWidth(S) override { return Got = "CalculateTextWidth(text)", 0; }
  int CalculateTextWidth(S, const TRect&, bool, bool) override { return Got = "CalculateTextWidth(TRect)", 0; }
  float CalculateTextHeight(S, const TRectF&, bool, bool) override { return Got = "CalculateTextHeight(TRectF)", 0; }
  float CalculateTextHeight(S) override { return Got = "CalculateTextHeight(text)", 0; }
  int CalculateTextHeight(S, const TRect&, bool, bool) override { return Got = "CalculateTextHeight(TRect)", 0; }
  TRect CalculateTextInt(S) override {
    Got = "CalculateTextInt";
    return {};
  }
  TSize CalculateTextSizeInt(S) override {
    Got = "CalculateTextSizeInt";
    return {};
  }
  int CalculateTextWidthInt(S) override { return Got = "CalculateTextWidthInt", 0; }
  int CalculateTextHeightInt(S) override { return Got = "CalculateTextHeightInt", 0; }
  void DrawButton(const TRect&, bool, bool, bool, bool, float) override { Got = "DrawButton(TRect)"; }
  void DrawCheckBox(const TRect&, bool, bool, bool, float) override { Got = "DrawCheckBox(TRect)"; }
  void DrawRadioButton(const TRect&, bool, bool, bool, float) override { Got = "DrawRadioButton(TRect)"; }
  void DrawProgressBar(const TRect&, float, S, float, TColor, TColor, bool, bool, float) override {
    Got = "DrawProgressBar(TRect)";
  }
  void DrawCloseButton(const TRect&, bool, bool, bool, bool, float) override { Got = "DrawCloseButton(TRect)"; }
  void DrawExpanderButton(const TRect&, TVgGraphicsExpanderState, bool, bool, bool, bool, float) override {
    Got = "DrawExpanderButton(TRect)";
  }
  void DrawCompactButton(const TRect&, TVgGraphicsCompactState, bool, bool, bool, bool, float) override {
    Got = "DrawCompactButton(TRect)";
  }
  void DrawDropDownButton(const TRect&, bool, bool, bool, bool, bool, float) override {
    Got = "DrawDropDownButton(TRect)";
  }
  void DrawBitmap(double, double, double, double, const TPicture*, TVgBitmapFlags) override {
    Got = "DrawBitmap(Doubles)";
  }
  void DrawBitmap(const TRect&, const TPicture*, TVgBitmapFlags) override { Got = "DrawBitmap(TRect)"; }
  void DrawBitmap(int, int, int, int, const TPicture*, TVgBitmapFlags) override { Got = "DrawBitmap(integers)"; }
  void DrawBitmap(float, float, const TPicture*) override { Got = "DrawBitmap(Single point)"; }
  void DrawBitmap(int, int, const TPicture*) override { Got = "DrawBitmap(integer point)"; }
  void DrawBitmapPart(const TRect&, const TRect&, const TPicture*, TVgBitmapFlags) override {
    Got = "DrawBitmapPart(TRect)";
  }
  void DrawBitmapPart(double, double, double, double, double, double, double, double, const TPicture*,
                      TVgBitmapFlags) override {
    Got = "DrawBitmapPart(Doubles)";
  }
  void DrawBitmapPart(int, int, int, int, int, int, int, int, const TPicture*, TVgBitmapFlags) override {
    Got = "DrawBitmapPart(integers)";
  }
  // Returns no picture: the caller in the table discards the result, and only the recorded label
  // counts.
  std::unique_ptr<TVgBitmap> DrawBitmapPartSync(const TRectF&, const TRectF&, const TPicture*,
                                                TVgBitmapFlags) override {
    Got = "DrawBitmapPartSync";
    return nullptr;
  }
  void DrawBitmapWithName(const TRect&, S, bool, float, TVgBitmapFlags) override { Got = "DrawBitmapWithName(TRect)"; }
  void DrawBitmapWithName(double, double, double, double, S, bool, float, TVgBitmapFlags) override {
    Got = "DrawBitmapWithName(Doubles)";
  }
  void DrawBitmapWithName(int, int, int, int, S, bool, float, TVgBitmapFlags) override {
    Got = "DrawBitmapWithName(integers)";
  }
  void DrawScaledBitmap(const TRect&, const TVgScaledBitmaps*, float, TVgBitmapFlags) override {
    Got = "DrawScaledBitmap(TRect)";
  }
  void DrawScaledBitmap(double, double, double, double, const TVgScaledBitmaps*, float, TVgBitmapFlags) override {
    Got = "DrawScaledBitmap(Doubles)";
  }
  void DrawScaledBitmap(int, int, int, int, const TVgScaledBitmaps*, float, TVgBitmapFlags) override {
    Got = "DrawScaledBitmap(integers)";
  }
  TRectF GetBitmapDrawRectangle(const TRectF&, const TPicture*, TVgBitmapFlags) override {
    Got = "GetBitmapDrawRectangle(TRectF)";
    return {};
  }
  TRect GetBitmapDrawRectangle(const TRect&, const TPicture*, TVgBitmapFlags) override {
    Got = "GetBitmapDrawRectangle(TRect)";
    return {};
  }
  TRectF GetBitmapDrawRectangle(double, double, double, double, const TPicture*, TVgBitmapFlags) override {
    Got = "GetBitmapDrawRectangle(Doubles)";
    return {};
  }
  TRect GetBitmapDrawRectangle(int, int, int, int, const TPicture*, TVgBitmapFlags) override {
    Got = "GetBitmapDrawRectangle(integers)";
    return {};
  }
};

// The single-text steps under the text masters: replaced, the masters go through the replacement.
class InnerText : public TVgGraphics {
 public:
  using TVgGraphics::TVgGraphics;
  // The texts given to the drawing step, in call order, so a test can see both how a text was
  // split and in which sequence the pieces were drawn.
  std::vector<std::string> Drawn;
  int Measured = 0;

 protected:
  // Draws nothing and leaves the three control outputs untouched. The fixed return value lets the
  // test see whether the master passes a step's result on or drops it.
  std::string InternalDrawText(TRectF, const std::string& AText, std::string&, std::string&, std::string&, bool,
                               TVgGraphicsTextAlign, TVgGraphicsTextAlign, TVgGraphicsTextTrimming, float, float, float,
                               bool, bool, float, float) override {
    Drawn.push_back(AText);
    return "inner";
  }
  // Reports every text as 10 x 7 at the corner of the given rectangle, whatever its content, so
  // the expected results do not depend on installed fonts.
  TRectF InternalCalculateText(const std::string&, const TRectF& ARect, bool, bool) override {
    ++Measured;
    return {ARect.Left, ARect.Top, ARect.Left + 10, ARect.Top + 7};
  }
};

TEST_F(DrawingForms, EveryOverloadCanBeReplaced) {
  EveryForm every(canvas_);
  // The base reference is necessary here: EveryForm has no using declarations, so its overrides
  // hide the base forms it does not replace, and the point of the test is what a caller of the
  // base reaches.
  TVgGraphics& g = every;
  TVgBitmap picture;
  std::string id, value, type;
  const TVgGraphicsSides top = SideBit(gsTop);
  const TVgGraphicsCorners corner = CornerBit(gcTopLeft);
  // Each entry pairs the expected label with a call. Literal types decide between close forms:
  // DrawBitmap(1.f, 2.f, ...) is the Single point and DrawBitmap(1, 2, ...) the integer point.
  // Null or empty pictures are enough, as the replacements never look at them.
  const std::vector<std::pair<std::string, std::function<void()>>> calls = {
      {"ClipRect(TRect)", [&] { g.ClipRect(kInts); }},
      {"DrawLine(TPoint)",
       [&] {
         g.DrawLine(TPoint{1, 1}, TPoint{5, 5});
       }},
      {"DrawArc(TPoint)",
       [&] {
         g.DrawArc(TPoint{8, 8}, TPoint{4, 4}, 0, 90);
       }},
      {"DrawRectangle(Doubles)", [&] { g.DrawRectangle(1.0, 1.0, 9.0, 9.0); }},
      {"DrawRectangle(TRectF)", [&] { g.DrawRectangle(kDoubles); }},
      {"DrawRectangle(TRectF, sides)", [&] { g.DrawRectangle(kDoubles, top); }},
      {"DrawRectangle(integers)", [&] { g.DrawRectangle(1, 1, 9, 9); }},
      {"DrawRectangle(integers, sides)", [&] { g.DrawRectangle(1, 1, 9, 9, top); }},
      {"DrawRectangle(TRect)", [&] { g.DrawRectangle(kInts); }},
      {"DrawRectangle(TRect, sides)", [&] { g.DrawRectangle(kInts, top); }},
      {"DrawRoundRectangle(TRectF)", [&] { g.DrawRoundRectangle(kDoubles, 2, corner); }},
      {"DrawRoundRectangle(integers)", [&] { g.DrawRoundRectangle(1, 1, 9, 9, 2, corner); }},
      {"DrawRoundRectangle(TRect)", [&] { g.DrawRoundRectangle(kInts, 2, corner); }},
      {"DrawEllipse(TRectF)", [&] { g.DrawEllipse(kDoubles); }},
      {"DrawEllipse(integers)", [&] { g.DrawEllipse(1, 1, 9, 9); }},
      {"DrawEllipse(TRect)", [&] { g.DrawEllipse(kInts); }},
      {"DrawFocusRectangle(TRectF)", [&] { g.DrawFocusRectangle(kDoubles, 0); }},
      {"DrawFocusRectangle(TRect)", [&] { g.DrawFocusRectangle(kInts, 0); }},
      {"DrawFocusRectangle(integers)", [&] { g.DrawFocusRectangle(1, 1, 9, 9, 0); }},
      {"DrawText(TRectF)", [&] { g.DrawText(kDoubles, "t"); }},
      {"DrawText(TRect)", [&] { g.DrawText(kInts, "t"); }},
      {"DrawText(Doubles)", [&] { g.DrawText(1.0, 2.0, 3.0, 4.0, "t"); }},
      {"DrawText(integers)", [&] { g.DrawText(1, 2, 3, 4, "t"); }},
      {"DrawText(TRect, outputs)", [&] { g.DrawText(kInts, "t", id, value, type); }},
      {"DrawText(Doubles, outputs)", [&] { g.DrawText(1.0, 2.0, 3.0, 4.0, "t", id, value, type); }},
      {"DrawText(integers, outputs)", [&] { g.DrawText(1, 2, 3, 4, "t", id, value, type); }},
      {"DrawText(point)",
       [&] {
         g.DrawText(TPointF{1, 2}, "t");
       }},
      {"CalculateText(text)", [&] { g.CalculateText("t"); }},
      {"CalculateText(TRect)", [&] { g.CalculateText("t", kInts); }},
      {"CalculateTextSize(TRectF)", [&] { g.CalculateTextSize("t", kDoubles); }},
      {"CalculateTextSize(text)", [&] { g.CalculateTextSize("t"); }},
      {"CalculateTextSize(TRect)", [&] { g.CalculateTextSize("t", kInts); }},
      {"CalculateTextWidth(TRectF)", [&] { g.CalculateTextWidth("t", kDoubles); }},
      {"CalculateTextWidth(text)", [&] { g.CalculateTextWidth("t"); }},
      {"CalculateTextWidth(TRect)", [&] { g.CalculateTextWidth("t", kInts); }},
      {"CalculateTextHeight(TRectF)", [&] { g.CalculateTextHeight("t", kDoubles); }},
      {"CalculateTextHeight(text)", [&] { g.CalculateTextHeight("t"); }},
      {"CalculateTextHeight(TRect)", [&] { g.CalculateTextHeight("t", kInts); }},
      {"CalculateTextInt", [&] { g.CalculateTextInt("t"); }},
      {"CalculateTextSizeInt", [&] { g.CalculateTextSizeInt("t"); }},
      {"CalculateTextWidthInt", [&] { g.CalculateTextWidthInt("t"); }},
      {"CalculateTextHeightInt", [&] { g.CalculateTextHeightInt("t"); }},
      {"DrawButton(TRect)", [&] { g.DrawButton(kInts); }},
      {"DrawCheckBox(TRect)", [&] { g.DrawCheckBox(kInts, true); }},
      {"DrawRadioButton(TRect)", [&] { g.DrawRadioButton(kInts, true); }},
      {"DrawProgressBar(TRect)", [&] { g.DrawProgressBar(kInts, 40); }},
      {"DrawCloseButton(TRect)", [&] { g.DrawCloseButton(kInts); }},
      {"DrawExpanderButton(TRect)", [&] { g.DrawExpanderButton(kInts, gesExpanded); }},
      {"DrawCompactButton(TRect)", [&] { g.DrawCompactButton(kInts, gcsExpanded); }},
      {"DrawDropDownButton(TRect)", [&] { g.DrawDropDownButton(kInts); }},
      {"DrawBitmap(Doubles)", [&] { g.DrawBitmap(1.0, 2.0, 3.0, 4.0, &picture); }},
      {"DrawBitmap(TRect)", [&] { g.DrawBitmap(kInts, &picture); }},
      {"DrawBitmap(integers)", [&] { g.DrawBitmap(1, 2, 3, 4, &picture); }},
      {"DrawBitmap(Single point)", [&] { g.DrawBitmap(1.f, 2.f, &picture); }},
      {"DrawBitmap(integer point)", [&] { g.DrawBitmap(1, 2, &picture); }},
      {"DrawBitmapPart(TRect)", [&] { g.DrawBitmapPart(kInts, kInts, &picture); }},
      {"DrawBitmapPart(Doubles)", [&] { g.DrawBitmapPart(1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, &picture); }},
      {"DrawBitmapPart(integers)", [&] { g.DrawBitmapPart(1, 2, 3, 4, 5, 6, 7, 8, &picture); }},
      {"DrawBitmapPartSync", [&] { g.DrawBitmapPartSync(kDoubles, kDoubles, &picture); }},
      {"DrawBitmapWithName(TRect)", [&] { g.DrawBitmapWithName(kInts, "n"); }},
      {"DrawBitmapWithName(Doubles)", [&] { g.DrawBitmapWithName(1.0, 2.0, 3.0, 4.0, "n"); }},
      {"DrawBitmapWithName(integers)", [&] { g.DrawBitmapWithName(1, 2, 3, 4, "n"); }},
      {"DrawScaledBitmap(TRect)", [&] { g.DrawScaledBitmap(kInts, nullptr); }},
      {"DrawScaledBitmap(Doubles)", [&] { g.DrawScaledBitmap(1.0, 2.0, 3.0, 4.0, nullptr); }},
      {"DrawScaledBitmap(integers)", [&] { g.DrawScaledBitmap(1, 2, 3, 4, nullptr); }},
      {"GetBitmapDrawRectangle(TRectF)", [&] { g.GetBitmapDrawRectangle(kDoubles, &picture, {}); }},
      {"GetBitmapDrawRectangle(TRect)", [&] { g.GetBitmapDrawRectangle(kInts, &picture, {}); }},
      {"GetBitmapDrawRectangle(Doubles)", [&] { g.GetBitmapDrawRectangle(1.0, 2.0, 3.0, 4.0, &picture, {}); }},
      {"GetBitmapDrawRectangle(integers)", [&] { g.GetBitmapDrawRectangle(1, 2, 3, 4, &picture, {}); }},
  };
  for (const auto& [form, call] : calls) {
    // Emptied first so that a call missing its replacement compares an empty label instead of the
    // last one.
    every.Got.clear();
    call();
    EXPECT_EQ(every.Got, form);
  }

  // The text masters draw and measure through the single-text steps, the per-line path line by line.
  InnerText inner(canvas_);
  TVgGraphics& t = inner;
  // Without per-line drawing the whole text goes to the step in one piece, and the step's own
  // result is what the caller gets.
  EXPECT_EQ(t.DrawText(kDoubles, "plain"), "inner");
  EXPECT_EQ(inner.Drawn, std::vector<std::string>{"plain"});
  EXPECT_EQ(t.CalculateText("plain", kDoubles),
            (TRectF{kDoubles.Left, kDoubles.Top, kDoubles.Left + 10, kDoubles.Top + 7}));
  // The counter has not been reset since construction, so 1 covers both calls above: CalculateText
  // measured once and drawing the plain text did not measure through this step.
  EXPECT_EQ(inner.Measured, 1);
  inner.Drawn.clear();
  inner.Measured = 0;
  // Switched on only after the plain checks, because it changes the path that DrawText takes.
  t.SetOptimizedHTMLDrawing(true);
  EXPECT_EQ(t.DrawText(kDoubles, "<b>a</b><BR/>b"), "");  // the per-line path reports no anchor
  // The text is split at the line break, which is itself not passed on, while the bold tags stay
  // with their line.
  EXPECT_EQ(inner.Drawn, (std::vector<std::string>{"<b>a</b>", "b"}));
  // One measurement for each of the two lines.
  EXPECT_EQ(inner.Measured, 2);
}

// A call of every other member the drawing API lists, on a real object.
TEST_F(DrawingForms, EveryOtherFormRuns) {
  // The target of most calls below. Its 64 x 64 pixels hold the test rectangles completely, the
  // largest of which reaches to 30.75 x 40.5. Most calls check only that the form exists, is
  // unambiguous for these arguments and runs; those with a result to verify have an expectation.
  auto g = TVgGraphics::CreateBitmapCanvas(64, 64);
  auto native = TVgGraphics::CreateNativeBitmapCanvas(8, 8);
  auto onCanvas = TVgGraphics::CreateNative(canvas_);
  TVgGraphics plain(canvas_, false);
  plain.Assign(g.get());
  // Opens the scene around the drawing calls; EndScene closes it after the last of them.
  g->BeginScene();
  g->BeginPrinting();
  g->EndPrinting();
  // Several setters are handed the object's own current value, which exercises getter and setter
  // together without changing what is drawn.
  g->SetMatrix(g->GetMatrix());
  g->SetFill(g->Fill());
  g->SetFillKind(gfkSolid);
  g->SetFillColor(0x00FF00);
  g->SetStroke(g->Stroke());
  g->SetStrokeKind(gskSolid);
  g->SetStrokeColor(0);
  g->SetStrokeWidth(1);
  g->SetFont(g->Font());
  g->SetFontColor(0);
  g->SetFontName("DejaVu Sans");
  g->SetFontSize(9);
  g->SetFontStyles(0);
  // The saved state is the argument of the restore, so each save is matched at once and nothing
  // stays saved for the calls that follow. Both the form with explicit flags and the one with
  // defaults are used.
  g->RestoreState(g->SaveState(true), true);
  g->RestoreState(g->SaveState());
  g->DrawLine(TPointF{1, 1}, TPointF{5, 5});
  g->DrawLine(TPoint{1, 1}, TPoint{5, 5});
  g->DrawFocusRectangle(1.0, 1.0, 9.0, 9.0, 0);
  TVgGraphicsPath path;
  // A square from 1 to 9 on both axes. It is drawn here and used again for the PointInPath checks
  // near the end, which rely on (5, 5) being inside.
  path.AddRectangle(TRectF{1, 1, 9, 9}, 0, 0);
  g->DrawFocusPath(path, 0);
  g->DrawPolygon({{1, 1}, {9, 1}, {5, 9}});
  g->DrawPolyline({{1, 1}, {9, 1}, {5, 9}});
  g->DrawPath(path);
  g->DrawArc(TPointF{8, 8}, TPointF{4, 4}, 0, 90);
  g->DrawArc(TPoint{8, 8}, TPoint{4, 4}, 0, 90);
  const TVgGraphicsSides top = SideBit(gsTop);
  g->DrawRectangle(1.0, 1.0, 9.0, 9.0);
  g->DrawRectangle(1.0, 1.0, 9.0, 9.0, top);
  g->DrawRectangle(kDoubles);
  g->DrawRectangle(kDoubles, top);
  g->DrawRectangle(1, 1, 9, 9);
  g->DrawRectangle(1, 1, 9, 9, top);
  g->DrawRectangle(kInts);
  g->DrawRectangle(kInts, top);
  const TVgGraphicsCorners corners = CornerBit(gcTopLeft);
  g->DrawRoundRectangle(1.0, 1.0, 9.0, 9.0, 2.f, corners);
  g->DrawRoundRectangle(kDoubles, 2, corners);
  g->DrawRoundRectangle(1, 1, 9, 9, 2, corners);
  g->DrawRoundRectangle(kInts, 2, corners);
  g->DrawEllipse(1.0, 1.0, 9.0, 9.0);
  g->DrawEllipse(kDoubles);
  g->DrawEllipse(1, 1, 9, 9);
  g->DrawEllipse(kInts);
  TVgBitmap picture;
  std::istringstream png(test::SolidPng(4, 4, Qt::blue));
  picture.LoadFromStream(png);
  g->DrawBitmap(kDoubles, &picture);
  g->DrawBitmap(1.f, 1.f, &picture);
  g->DrawBitmap(1, 1, &picture);
  // Takes a 2 x 2 part of the 4 x 4 picture for a 4 x 4 destination; a result must come back,
  // unlike in EveryForm, where the replacement returns null.
  EXPECT_NE(g->DrawBitmapPartSync(TRectF{0, 0, 2, 2}, TRectF{0, 0, 4, 4}, &picture), nullptr);
  // A list of one element, used to give r the type TRectF so that each call in the body picks the
  // TRectF form. The next loop does the same for TRect, with some of the other states.
  for (const TRectF& r : {kDoubles}) {
    g->DrawCheckBox(r, true);
    g->DrawButton(r);
    g->DrawCloseButton(r);
    g->DrawExpanderButton(r, gesExpanded);
    g->DrawCompactButton(r, gcsCollapsed);
    g->DrawDropDownButton(r);
    g->DrawRadioButton(r, true);
    g->DrawProgressBar(r, 40);
  }
  for (const TRect& r : {kInts}) {
    g->DrawCheckBox(r, true);
    g->DrawButton(r);
    g->DrawCloseButton(r);
    g->DrawExpanderButton(r, gesCollapsed);
    g->DrawCompactButton(r, gcsExpanded);
    g->DrawDropDownButton(r);
    g->DrawRadioButton(r, false);
    g->DrawProgressBar(r, 40);
  }
  // Clipping comes after the shapes and controls, so it cannot cut them off; only the SVG and
  // texture calls below run with it in place.
  g->ClipRect(kDoubles);
  g->ClipRect(kInts);
  // The picture was loaded from a PNG, so it has no SVG elements, and DrawSVG reports false for
  // it.
  EXPECT_FALSE(TVgGraphics::HasSVGElements(&picture));
  EXPECT_FALSE(g->DrawSVG(&picture, kDoubles));
  g->DrawTexture(kDoubles, &picture, gtmTile);
  g->EndScene();
  picture_container::TPictureContainer container;
  // Nothing was added to the container, so looking up a name gives null.
  EXPECT_EQ(TVgGraphics::GetBitmapFromPictureContainer(&container, "none", true, 2), nullptr);
  // Without a set of scaled bitmaps the answer is null, even though a container is supplied.
  EXPECT_EQ(TVgGraphics::GetScaledBitmap(nullptr, 1, &container), nullptr);
  float w = 0, h = 0;
  // The result comes back through w and h. A 50 x 25 original in a 200 x 200 space can grow by the
  // smaller of 200 / 50 = 4 and 200 / 25 = 8, so it becomes 200 x 100.
  TVgGraphics::GetAspectSize(w, h, 50, 25, 200, 200, true, true, false);
  EXPECT_EQ(w, 200);
  EXPECT_EQ(h, 100);
  TVgGraphics::DrawSample(canvas_, kDoubles);
  TVgGraphics::SetDefaultGraphicColors();
  EXPECT_TRUE(TVgGraphics::PointInCircle(TPointF{1, 1}, TPointF{1, 1}, 1));
  EXPECT_TRUE(TVgGraphics::PointInPath(TPointF{5, 5}, path));
  EXPECT_TRUE(TVgGraphics::PointInPath(TPoint{5, 5}, path));
  // At height 3 the triangle's slanted sides lie at x = 2 and x = 8, so x = 5 is well inside and
  // no edge rule is involved.
  EXPECT_TRUE(TVgGraphics::PointInPolygon(TPointF{5, 3}, {{1, 1}, {9, 1}, {5, 9}}));
  EXPECT_TRUE(TVgGraphics::PointInPolygon(TPoint{5, 3}, {{1, 1}, {9, 1}, {5, 9}}));
  // The point is the rectangle's top left corner, so this also fixes that the left and top edges
  // count as inside.
  EXPECT_TRUE(TVgGraphics::PointInRect(TPointF{1, 2}, kIntsF));
  EXPECT_TRUE(TVgGraphics::PointInRect(TPoint{1, 2}, kInts));
  // The three digits differ to show the byte order: red is the lowest byte, green the middle one
  // and blue the highest. HTML notation runs the other way, which is why 0x0000FF becomes
  // "#FF0000" below.
  EXPECT_EQ(TVgGraphics::GetColorRed(0x030201), 1);
  EXPECT_EQ(TVgGraphics::GetColorGreen(0x030201), 2);
  EXPECT_EQ(TVgGraphics::GetColorBlue(0x030201), 3);
  EXPECT_EQ(TVgGraphics::ColorToHTML(0x0000FF), "#FF0000");
  // The short notation repeats each digit, so "#F00" means "#FF0000", which is pure red and
  // therefore 0x0000FF as a TColor.
  EXPECT_EQ(TVgGraphics::HTMLToColor("#F00"), 0x0000FF);
  EXPECT_EQ(TVgGraphics::TextToColor("clRed"), 0x0000FF);
  // Checks only that the matching part was marked in some way, not what the markup looks like.
  EXPECT_NE(TVgGraphics::ApplyHilight("a b", "b", "hi", true), "a b");
  EXPECT_NE(g->ToJSON().find("TVgGraphics"), std::string::npos);
  // A context reaches the canvas through its drawing object, and has none without one.
  EXPECT_EQ(g->Context().Canvas(), &g->Canvas());
  EXPECT_EQ(g->Context().Graphics(), g.get());
  // Built with no drawing object but with a native canvas. Canvas() goes through the drawing
  // object and so gives null, while NativeCanvas() still returns the very canvas passed in,
  // compared by address.
  TVgGraphicsContextGeneral detached(nullptr, canvas_);
  EXPECT_EQ(detached.Canvas(), nullptr);
  EXPECT_EQ(detached.NativeCanvas(), &canvas_);
}

}  // namespace drawing_forms_test
}  // namespace tidewell
