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
  std::string Master;
  TRectF Rect, Second;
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
    Reached("CalculateText", ARect);
    Text = AText;
    return {ARect.Left, ARect.Top, ARect.Left + 10.6f, ARect.Top + 20.4f};
  }
  void DrawBitmap(const TRectF& ARect, const TPicture*, TVgBitmapFlags) override { Reached("DrawBitmap", ARect); }
  void DrawBitmapPart(const TRectF& ASource, const TRectF& ADestination, const TPicture*, TVgBitmapFlags) override {
    Reached("DrawBitmapPart", ASource);
    Second = ADestination;
  }
  void DrawBitmapWithName(const TRectF& ARect, const std::string& AName, bool, float, TVgBitmapFlags) override {
    Reached("DrawBitmapWithName", ARect);
    Text = AName;
  }
  void DrawScaledBitmap(const TRectF& ARect, const TVgScaledBitmaps*, float, TVgBitmapFlags) override {
    Reached("DrawScaledBitmap", ARect);
  }
  void DrawFocusRectangle(double L, double T, double R, double B, TColor, TVgGraphicsModifyRectMode) override {
    Reached("DrawFocusRectangle", TRectF{float(L), float(T), float(R), float(B)});
  }
  std::string Text;

 private:
  void Reached(const char* AMaster, const TRectF& ARect) {
    Master = AMaster;
    Rect = ARect;
  }
};

class DrawingForms : public test::PictureUiTest {
 protected:
  DrawingForms() : image_(64, 64, QImage::Format_ARGB32_Premultiplied), canvas_(&image_), spy_(canvas_) {}
  QImage image_;
  QPainterCanvas canvas_;
  Spy spy_;
};

constexpr TRectF kDoubles{1.25f, 2.5f, 30.75f, 40.5f};  // (1.25, 2.5, 30.75, 40.5) is exact in Single
constexpr TRect kInts{1, 2, 30, 40};
constexpr TRectF kIntsF{1, 2, 30, 40};

TEST_F(DrawingForms, TextFormsReachTheMasterAndHandBackItsOutputs) {
  TVgGraphics& g = spy_;
  std::string id, value, type;
  struct Row {
    const char* Name;
    std::function<std::string()> Call;
    TRectF Reaches;
    bool Outputs;  // the form hands the control outputs back
  };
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
         return g.DrawText(TPointF{5, 6}, "t", 0.f);
       },
       TRectF{5, 6, 10005, 10006}, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    id = value = type = "";
    spy_.Master.clear();
    EXPECT_EQ(r.Call(), "hit");
    EXPECT_EQ(spy_.Master, "DrawText");
    EXPECT_EQ(spy_.Rect, r.Reaches);
    EXPECT_EQ(spy_.Text, "t");
    EXPECT_EQ(id + value + type, r.Outputs ? "idvaluetype" : "");
  }
}

TEST_F(DrawingForms, MeasuringFormsReachTheMasterAndRoundItsResult) {
  TVgGraphics& g = spy_;
  constexpr TRectF kWhole{0, 0, 10000, 10000};
  struct Row {
    const char* Name;
    std::function<std::vector<double>()> Call;  // the result's numbers
    TRectF Reaches;
    std::vector<double> Result;
  };
  auto rect = [](const TRectF& r) { return std::vector<double>{r.Left, r.Top, r.Right, r.Bottom}; };
  auto irect = [](const TRect& r) {
    return std::vector<double>{double(r.Left), double(r.Top), double(r.Right), double(r.Bottom)};
  };
  const float w = 10.6f, h = 20.4f;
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
    EXPECT_EQ(spy_.Master, "CalculateText");
    EXPECT_EQ(spy_.Rect, r.Reaches);
    ASSERT_EQ(got.size(), r.Result.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_FLOAT_EQ(float(got[i]), float(r.Result[i])) << i;
  }
}

TEST_F(DrawingForms, PictureFormsReachTheirMasters) {
  TVgGraphics& g = spy_;
  TVgBitmap picture;
  TVgScaledBitmaps set(nullptr);
  struct Row {
    const char* Name;
    std::function<void()> Call;
    const char* Master;
    TRectF Reaches;
  };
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
  g.DrawBitmapPart(1, 2, 3, 4, 5, 6, 7, 8, &picture);
  EXPECT_EQ(spy_.Second, (TRectF{5, 6, 7, 8}));  // the destination follows the source
  EXPECT_EQ(spy_.Text, "n");

  // The placement rectangle: the Double form gives the master's, the integer forms round it.
  std::istringstream png(test::SolidPng(10, 20, Qt::red));
  picture.LoadFromStream(png);
  const TVgBitmapFlags fitted{.AspectRatio = true, .Stretch = true, .Center = true};
  const TRectF master = TVgGraphics::GetBitmapDrawRectangle(TRectF{0, 0, 25, 25}, &picture, fitted);
  EXPECT_EQ(master, (TRectF{6, 0, 18.5f, 25}));  // 12.5 x 25 centred: offset round(6.25)
  EXPECT_EQ(TVgGraphics::GetBitmapDrawRectangle(0.0, 0.0, 25.0, 25.0, &picture, fitted), master);
  EXPECT_EQ(TVgGraphics::GetBitmapDrawRectangle(TRect{0, 0, 25, 25}, &picture, fitted), (TRect{6, 0, 18, 25}));
  EXPECT_EQ(TVgGraphics::GetBitmapDrawRectangle(0, 0, 25, 25, &picture, fitted), (TRect{6, 0, 18, 25}));
}

// A call of every other member the drawing API lists, on a real object.
TEST_F(DrawingForms, EveryOtherFormRuns) {
  auto g = TVgGraphics::CreateBitmapCanvas(64, 64);
  auto native = TVgGraphics::CreateNativeBitmapCanvas(8, 8);
  auto onCanvas = TVgGraphics::CreateNative(canvas_);
  TVgGraphics plain(canvas_, false);
  plain.Assign(g.get());
  g->BeginScene();
  g->BeginPrinting();
  g->EndPrinting();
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
  g->RestoreState(g->SaveState(true), true);
  g->RestoreState(g->SaveState());
  g->DrawLine(TPointF{1, 1}, TPointF{5, 5});
  g->DrawLine(TPoint{1, 1}, TPoint{5, 5});
  g->DrawFocusRectangle(1.0, 1.0, 9.0, 9.0, 0);
  TVgGraphicsPath path;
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
  EXPECT_NE(g->DrawBitmapPartSync(TRectF{0, 0, 2, 2}, TRectF{0, 0, 4, 4}, &picture), nullptr);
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
  g->ClipRect(kDoubles);
  g->ClipRect(kInts);
  EXPECT_FALSE(TVgGraphics::HasSVGElements(&picture));
  EXPECT_FALSE(g->DrawSVG(&picture, kDoubles));
  g->DrawTexture(kDoubles, &picture, gtmTile);
  g->EndScene();
  picture_container::TPictureContainer container;
  EXPECT_EQ(TVgGraphics::GetBitmapFromPictureContainer(&container, "none", true, 2), nullptr);
  EXPECT_EQ(TVgGraphics::GetScaledBitmap(nullptr, 1, &container), nullptr);
  float w = 0, h = 0;
  TVgGraphics::GetAspectSize(w, h, 50, 25, 200, 200, true, true, false);
  EXPECT_EQ(w, 200);
  EXPECT_EQ(h, 100);
  TVgGraphics::DrawSample(canvas_, kDoubles);
  TVgGraphics::SetDefaultGraphicColors();
  EXPECT_TRUE(TVgGraphics::PointInCircle(TPointF{1, 1}, TPointF{1, 1}, 1));
  EXPECT_TRUE(TVgGraphics::PointInPath(TPointF{5, 5}, path));
  EXPECT_TRUE(TVgGraphics::PointInPath(TPoint{5, 5}, path));
  EXPECT_TRUE(TVgGraphics::PointInPolygon(TPointF{5, 3}, {{1, 1}, {9, 1}, {5, 9}}));
  EXPECT_TRUE(TVgGraphics::PointInPolygon(TPoint{5, 3}, {{1, 1}, {9, 1}, {5, 9}}));
  EXPECT_TRUE(TVgGraphics::PointInRect(TPointF{1, 2}, kIntsF));
  EXPECT_TRUE(TVgGraphics::PointInRect(TPoint{1, 2}, kInts));
  EXPECT_EQ(TVgGraphics::GetColorRed(0x030201), 1);
  EXPECT_EQ(TVgGraphics::GetColorGreen(0x030201), 2);
  EXPECT_EQ(TVgGraphics::GetColorBlue(0x030201), 3);
  EXPECT_EQ(TVgGraphics::ColorToHTML(0x0000FF), "#FF0000");
  EXPECT_EQ(TVgGraphics::HTMLToColor("#F00"), 0x0000FF);
  EXPECT_EQ(TVgGraphics::TextToColor("clRed"), 0x0000FF);
  EXPECT_NE(TVgGraphics::ApplyHilight("a b", "b", "hi", true), "a b");
  EXPECT_NE(g->ToJSON().find("TVgGraphics"), std::string::npos);
  // A context reaches the canvas through its drawing object, and has none without one.
  EXPECT_EQ(g->Context().Canvas(), &g->Canvas());
  EXPECT_EQ(g->Context().Graphics(), g.get());
  TVgGraphicsContextGeneral detached(nullptr, canvas_);
  EXPECT_EQ(detached.Canvas(), nullptr);
  EXPECT_EQ(detached.NativeCanvas(), &canvas_);
}

}  // namespace drawing_forms_test
}  // namespace tidewell
