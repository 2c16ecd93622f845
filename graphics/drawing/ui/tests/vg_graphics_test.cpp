// The drawing API on a real canvas (an image) with the canvas context: its objects kept in step with the
// context, which fills and strokes each shape gets, texture layouts, saved states, bitmap-backed objects,
// picture placement and SVG pictures through the importer, and pictures picked by name from a container.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <clocale>
#include <locale>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/drawing/ui/vg_context_general.h"
#include "graphics/drawing/ui/vg_context_win.h"
#include "graphics/drawing/ui/vg_graphics.h"
#include "graphics/pictures/scaled_bitmaps.h"
#include "graphics/pictures/tests/fake_svg_import.h"
#include "graphics/pictures/ui/html_picture.h"
#include "graphics/pictures/ui/tests/picture_ui_fixture.h"
#include "platform/ui/painter_canvas.h"

namespace tidewell {
namespace vg_graphics_test {
namespace {

const QColor kWhite(Qt::white), kBlack(0, 0, 0), kRed(255, 0, 0), kBlue(0, 0, 255), kGreen(0, 160, 0);

std::string PngBytes(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

void LoadPicture(TPicture& APicture, const std::string& ABytes) {
  std::istringstream in(ABytes);
  APicture.LoadFromStream(in);
}

// 10 x 10 red with a black top-left pixel: where each copy of the texture starts is visible.
std::unique_ptr<TVgBitmap> MarkedTexture() {
  QImage image(10, 10, QImage::Format_ARGB32);
  image.fill(kRed);
  image.setPixelColor(0, 0, kBlack);
  auto picture = std::make_unique<TVgBitmap>();
  LoadPicture(*picture, PngBytes(image));
  return picture;
}

// The canvas context, telling which operations the API called.
class RecordingContext : public TVgGraphicsContextGeneral {
 public:
  RecordingContext(TVgGraphics& AGraphics, std::vector<std::string>& ALog)
      : TVgGraphicsContextGeneral(&AGraphics, AGraphics.Canvas()), FLog(ALog) {}
  void SetSize(float AWidth, float AHeight) override {
    FLog.push_back("SetSize " + std::to_string(int(AWidth)) + "x" + std::to_string(int(AHeight)));
  }
  void DrawBitmap(const TGraphic& ABitmap, const TRectF& S, const TRectF& D, float AOpacity) override {
    FLog.push_back("DrawBitmap");
    TVgGraphicsContextGeneral::DrawBitmap(ABitmap, S, D, AOpacity);
  }
  void FillArc(const TVgGraphicsFill& F, const TPointF& C, const TPointF& R, float A, float S) override {
    FLog.push_back("FillArc");
    TVgGraphicsContextGeneral::FillArc(F, C, R, A, S);
  }
  void FillRect(const TVgGraphicsFill& F, const TRectF& R, TVgGraphicsModifyRectMode M) override {
    FLog.push_back("FillRect");
    TVgGraphicsContextGeneral::FillRect(F, R, M);
  }

 private:
  std::vector<std::string>& FLog;
};

class DrawingApi : public test::PictureUiTest {
 protected:
  DrawingApi() {
    SetNativeContextFactory([this](TVgGraphics& g) { return std::make_unique<RecordingContext>(g, log_); });
    Reset(false);
  }
  ~DrawingApi() override {
    graphics_.reset();
    canvas_.reset();
    // The process's own maker again, for the tests that draw through the native context after this one.
    SetNativeContextFactory(NativeGraphicsContextClass());
  }
  // A fresh white image; `recorded` puts the recording context behind the API.
  void Reset(bool recorded) {
    graphics_.reset();
    canvas_.reset();
    log_.clear();
    img_ = QImage(60, 60, QImage::Format_RGB32);
    img_.fill(Qt::white);
    canvas_ = std::make_unique<QPainterCanvas>(&img_);
    graphics_ = std::make_unique<TVgGraphics>(*canvas_, recorded);
    g().SetStrokeColor(MakeColor(0, 0, 0));
    g().SetFillColor(MakeColor(0, 0, 255));
  }
  TVgGraphics& g() { return *graphics_; }
  const QImage& Done() {
    graphics_.reset();
    canvas_.reset();
    return img_;
  }
  QColor At(int x, int y) const { return QColor(img_.pixel(x, y)); }
  int Logged(const std::string& what) const { return static_cast<int>(std::count(log_.begin(), log_.end(), what)); }

  std::vector<std::string> log_;
  QImage img_;
  std::unique_ptr<QPainterCanvas> canvas_;
  std::unique_ptr<TVgGraphics> graphics_;
};

TEST_F(DrawingApi, TheContextFollowsTheObjectsWhateverWayTheyChange) {
  g().Fill().SetColor(MakeColor(0, 160, 0));  // directly on the object
  EXPECT_EQ(g().Context().GetFillColor(), MakeColor(0, 160, 0));

  int notices = 0;
  const TVgNotifyEvent inner = g().Fill().OnChanged;
  g().Fill().OnChanged = [&](TObject* s) {
    ++notices;
    inner(s);
  };
  g().SetFillColor(MakeColor(255, 0, 0));
  EXPECT_EQ(notices, 1);
  EXPECT_EQ(g().Fill().Color(), MakeColor(255, 0, 0));
  EXPECT_EQ(g().Context().GetFillColor(), MakeColor(255, 0, 0));

  // A stroke width set on the object reaches the canvas pen: a 3-pixel line.
  g().Stroke().SetWidth(3);
  g().DrawLine(TPointF{5, 30}, TPointF{50, 30});
  Done();
  EXPECT_EQ(At(20, 29), kBlack);
  EXPECT_EQ(At(20, 31), kBlack);
  EXPECT_EQ(At(20, 33), kWhite);
}

TEST_F(DrawingApi, AssignCopiesEachObjectWithOneNoticeEach) {
  auto other = TVgGraphics::CreateBitmapCanvas(10, 10);
  other->SetFillColor(MakeColor(1, 2, 3));
  other->SetStrokeWidth(4);
  other->SetFontName("DejaVu Serif");
  other->SetFontSize(14);
  int fills = 0, strokes = 0;
  const TVgNotifyEvent f = g().Fill().OnChanged, s = g().Stroke().OnChanged;
  g().Fill().OnChanged = [&](TObject* o) { ++fills, f(o); };
  g().Stroke().OnChanged = [&](TObject* o) { ++strokes, s(o); };
  g().Assign(other.get());
  g().Assign(nullptr);
  EXPECT_EQ(fills, 1);
  EXPECT_EQ(strokes, 1);
  EXPECT_EQ(g().Fill().Color(), MakeColor(1, 2, 3));
  EXPECT_EQ(g().Context().GetFillColor(), MakeColor(1, 2, 3));
  EXPECT_EQ(g().Stroke().Width(), 4.0f);
  EXPECT_EQ(g().Font().Name(), "DejaVu Serif");
  EXPECT_EQ(g().Font().Size(), 14);
}

TEST_F(DrawingApi, NullFillColourLeavesOnlyTheOutlineAndChosenSidesStrokeOnlyThose) {
  g().SetFillColor(clNone);  // stored as -1
  g().DrawRectangle(10, 10, 30, 30);
  g().SetFillColor(MakeColor(0, 0, 255));
  g().DrawRectangle(TRectF{35, 10, 55, 30}, SideBit(gsTop));
  Done();
  EXPECT_EQ(At(10, 20), kBlack);
  EXPECT_EQ(At(29, 20), kBlack);
  EXPECT_EQ(At(20, 20), kWhite);  // no fill
  EXPECT_EQ(At(45, 10), kBlack);  // the top side
  EXPECT_EQ(At(35, 20), kBlue);   // no left side: the fill
  EXPECT_EQ(At(53, 20), kBlue);   // no right side
  EXPECT_EQ(At(45, 28), kBlue);   // no bottom side, the whole rectangle filled
}

TEST_F(DrawingApi, FillIsPaintedBeforeTheStrokeForEveryShape) {
  const TVgGraphicsPathPolygon tri{{5, 5}, {25, 5}, {5, 25}};
  g().DrawPolygon(tri);
  g().DrawEllipse(30, 5, 55, 25);
  TVgGraphicsPath path;
  path.AddRectangle({5, 30, 25, 55}, 4, 4);
  g().DrawPath(path);
  g().DrawRoundRectangle(30.0, 30.0, 55.0, 55.0, 4.0f, 0x0F);
  Done();
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{10, 10}, {42, 15}, {15, 42}, {42, 42}}) {
    SCOPED_TRACE(testing::Message() << x << "," << y);
    EXPECT_EQ(At(x, y), kBlue);
  }
  EXPECT_EQ(At(5, 15), kBlack);   // the polygon's left edge over its fill
  EXPECT_EQ(At(30, 15), kBlack);  // the ellipse's leftmost pixel
  EXPECT_EQ(At(15, 30), kBlack);  // the path's top edge
  EXPECT_EQ(At(42, 30), kBlack);  // the rounded rectangle's top
  EXPECT_EQ(At(30, 30), kWhite);  // its cut corner
}

TEST_F(DrawingApi, TextureFillsTheBoundsEvenWithANullColourButNeverForAnArc) {
  Reset(true);
  const auto texture = MarkedTexture();
  g().Fill().SetTexture(*texture);
  g().Fill().SetKind(gfkTexture);
  g().Fill().SetColor(clNone);
  g().SetStrokeKind(gskNone);
  g().DrawRectangle(5, 5, 25, 25);
  EXPECT_EQ(Logged("FillRect"), 0);
  // The arc only fills when the fill colour is set: nothing at all here.
  const int bitmaps = Logged("DrawBitmap");
  g().DrawArc(TPointF{45, 15}, TPointF{10, 10}, 0, 180);
  EXPECT_EQ(Logged("DrawBitmap"), bitmaps);
  EXPECT_EQ(Logged("FillArc"), 0);
  // With a colour the texture goes into the arc's bounds (the lower half disc), not clipped to it.
  g().Fill().SetColor(MakeColor(0, 0, 255));
  g().DrawArc(TPointF{45, 45}, TPointF{10, 10}, 0, 180);
  EXPECT_EQ(Logged("FillArc"), 0);
  Done();
  EXPECT_EQ(At(5, 5), kBlack);  // stretched from the rectangle's corner
  EXPECT_EQ(At(15, 15), kRed);
  EXPECT_EQ(At(45, 15), kWhite);
  EXPECT_EQ(At(36, 46), kRed);    // inside the bounds, outside the half disc
  EXPECT_EQ(At(45, 40), kWhite);  // above the arc's bounds
}

TEST_F(DrawingApi, TextureModesLayTheTextureOut) {
  const auto texture = MarkedTexture();
  const TRectF R{10, 10, 40, 30};  // 30 x 20
  struct Probe {
    int x, y;
    QColor c;
  };
  struct Case {
    TVgGraphicsTextureMode mode;
    std::vector<Probe> probes;
  };
  const std::vector<Case> cases = {
      {gtmOriginal, {{10, 10, kBlack}, {15, 15, kRed}, {25, 15, kWhite}, {15, 25, kWhite}}},
      // Scaled by 2 to 20 x 20, centred: (15, 10)-(35, 30).
      {gtmFit, {{12, 20, kWhite}, {16, 20, kRed}, {34, 29, kRed}, {37, 20, kWhite}}},
      {gtmStretch, {{10, 10, kBlack}, {14, 13, kRed}, {39, 29, kRed}, {40, 20, kWhite}}},
      // (0, 0, 10, 10) centred: (20, 15)-(30, 25), at its own size.
      {gtmCenter, {{20, 15, kBlack}, {19, 20, kWhite}, {29, 24, kRed}, {30, 20, kWhite}}},
      // Whole copies from the corner; the cells cover exactly the rectangle here.
      {gtmTile, {{10, 10, kBlack}, {20, 10, kBlack}, {30, 20, kBlack}, {21, 21, kRed}, {40, 20, kWhite}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << int(c.mode));
    Reset(false);
    g().DrawTexture(R, texture.get(), c.mode);
    Done();
    for (const Probe& p : c.probes) EXPECT_EQ(At(p.x, p.y), p.c) << p.x << "," << p.y;
  }
}

TEST_F(DrawingApi, RestoreStateBringsBackTheObjectsUnlessCanvasOnly) {
  auto state = g().SaveState();
  g().SetFillColor(MakeColor(0, 160, 0));
  g().SetStrokeWidth(5);
  g().RestoreState(std::move(state));
  EXPECT_EQ(g().Fill().Color(), MakeColor(0, 0, 255));
  EXPECT_EQ(g().Stroke().Width(), 1.0f);
  EXPECT_EQ(g().Context().GetFillColor(), MakeColor(0, 0, 255));

  state = g().SaveState(true);
  g().SetFillColor(MakeColor(0, 160, 0));
  g().ClipRect(TRect{0, 0, 10, 10});
  g().RestoreState(std::move(state), true);
  EXPECT_EQ(g().Fill().Color(), MakeColor(0, 160, 0));
  // The clip went with the canvas state.
  g().SetStrokeKind(gskNone);
  g().DrawRectangle(20, 20, 30, 30);
  Done();
  EXPECT_EQ(At(25, 25), kGreen);
}

TEST_F(DrawingApi, ContextsAreToldTheirSurfaceSize) {
  Reset(true);
  EXPECT_EQ(log_, std::vector<std::string>{"SetSize 1x1"});
  log_.clear();
  auto bitmap = TVgGraphics::CreateNativeBitmapCanvas(100, 50);
  EXPECT_EQ(log_, std::vector<std::string>{"SetSize 100x50"});
  ASSERT_NE(bitmap->Bitmap(), nullptr);
  EXPECT_EQ(bitmap->Bitmap()->size(), QSize(100, 50));
  // Without a native context maker a native object draws through the canvas context.
  SetNativeContextFactory(nullptr);
  auto plain = TVgGraphics::CreateNativeBitmapCanvas(4, 4);
  EXPECT_NE(dynamic_cast<TVgGraphicsContextGeneral*>(&plain->Context()), nullptr);
  EXPECT_EQ(plain->Context().Canvas(), &plain->Canvas());
  EXPECT_EQ(g().Bitmap(), nullptr);
  TVgGraphicsContextGeneral alone(nullptr, *canvas_);
  EXPECT_EQ(alone.Canvas(), nullptr);
}

TEST_F(DrawingApi, RotatedTextTurnsAboutTheAlignedCorner) {
  g().SetFontName("DejaVu Sans");
  g().SetFontSize(10);
  g().SetFontColor(0);
  const std::string text = "Tidewell";
  const int tw = canvas_->TextWidth(text), th = canvas_->TextHeight(text);
  ASSERT_GT(tw, 2 * th);
  // Reading downward from the top-right corner: the cell lies left of R and below T.
  g().DrawText(TRectF{10, 4, 30, 58}, text, false, gtaLeading, gtaLeading, gttNone, 90);
  // Reading upward from the bottom-left corner.
  g().DrawText(TRectF{34, 4, 56, 58}, text, false, gtaLeading, gtaLeading, gttNone, -90);
  EXPECT_EQ(canvas_->Font().Orientation, 0);  // the font is given back unturned
  Done();
  int minX = 99, maxX = -1, minY = 99, maxY = -1;
  int minX2 = 99, maxX2 = -1, minY2 = 99, maxY2 = -1;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 60; ++x) {
      if (At(x, y) == kWhite) continue;
      if (x < 32) {
        minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
      } else {
        minX2 = std::min(minX2, x), maxX2 = std::max(maxX2, x), minY2 = std::min(minY2, y), maxY2 = std::max(maxY2, y);
      }
    }
  EXPECT_LT(maxX, 30);
  EXPECT_GE(minX, 30 - th);
  // A glyph may reach a pixel before its origin.
  EXPECT_GE(minY, 3);
  EXPECT_LE(maxY, 4 + tw);
  EXPECT_GT(maxY - minY, 2 * (maxX - minX));  // turned, not written across
  EXPECT_GE(minX2, 34);
  EXPECT_LE(maxX2, 34 + th);
  EXPECT_LE(maxY2, 58);
  EXPECT_GE(minY2, 58 - tw);
}

TEST_F(DrawingApi, TextUsesTheFontColourAndGivesTheFillColourBack) {
  g().SetFontName("DejaVu Sans");
  g().SetFontColor(MakeColor(255, 0, 0));
  g().DrawText(TRectF{0, 0, 60, 20}, "Wwww");
  EXPECT_EQ(g().Context().GetFillColor(), MakeColor(0, 0, 255));
  EXPECT_EQ(g().CalculateText("", TRectF{5, 6, 50, 50}), (TRectF{5, 6, 5, 6}));
  EXPECT_EQ(g().CalculateText("x", TRectF{5, 6, 5, 50}).Height(), 0);
  const TRectF r = g().CalculateText("x", TRectF{5, 6, 50, 50});
  EXPECT_EQ(r.Height(), canvas_->TextHeight("x") + 1);
  Done();
  int red = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 60; ++x) red += qRed(img_.pixel(x, y)) > 200 && qBlue(img_.pixel(x, y)) < 80;
  EXPECT_GT(red, 10);
}

TEST_F(DrawingApi, PicturesArePlacedAndCutOut) {
  QImage image(20, 10, QImage::Format_ARGB32);
  image.fill(kRed);
  for (int y = 0; y < 10; ++y)
    for (int x = 10; x < 20; ++x) image.setPixelColor(x, y, kBlue);
  TVgBitmap picture;
  LoadPicture(picture, PngBytes(image));

  // At its own size, then centred in a larger box.
  g().DrawBitmap(2, 2, &picture);
  g().DrawBitmap(TRectF{0, 20, 40, 40}, &picture, {.AspectRatio = true, .Center = true});
  // The blue half cut out and stretched.
  g().DrawBitmapPart(TRectF{10, 0, 20, 10}, TRectF{40, 40, 60, 60}, &picture, {.Stretch = true});

  EXPECT_EQ(g().DrawBitmapPartSync({0, 0, 10, 10}, {5, 5, 5, 5}, &picture), nullptr);  // empty destination
  EXPECT_EQ(g().DrawBitmapPartSync({3, 0, 3, 10}, {0, 0, 9, 9}, &picture), nullptr);   // empty source
  const auto part = g().DrawBitmapPartSync({5, 0, 15, 4}, {0, 0, 1, 1}, &picture);
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(part->Width(), 10);
  EXPECT_EQ(part->Height(), 4);
  Done();
  EXPECT_EQ(At(2, 2), kRed);
  EXPECT_EQ(At(21, 11), kBlue);
  EXPECT_EQ(At(22, 2), kWhite);
  EXPECT_EQ(At(10, 25), kRed);  // (10, 25)-(30, 35)
  EXPECT_EQ(At(29, 34), kBlue);
  EXPECT_EQ(At(9, 25), kWhite);
  EXPECT_EQ(At(40, 40), kBlue);
  EXPECT_EQ(At(59, 59), kBlue);
  QImage cut(10, 4, QImage::Format_RGB32);
  cut.fill(Qt::white);
  {
    QPainterCanvas c(&cut);
    part->Graphic()->Draw(c, TRect{0, 0, 10, 4});
  }
  EXPECT_EQ(QColor(cut.pixel(4, 2)), kRed);
  EXPECT_EQ(QColor(cut.pixel(5, 2)), kBlue);
}

TEST_F(DrawingApi, SvgPicturesGoThroughTheImporterNeverThroughTheContextsBitmap) {
  test::UseFakeSVGImport fake;
  TVgBitmap svg;
  LoadPicture(svg, "<svg xmlns='http://www.w3.org/2000/svg' viewBox=\"0 0 20 10\"><rect/></svg>");
  ASSERT_TRUE(TVgGraphics::HasSVGElements(&svg));
  Reset(true);
  g().DrawBitmap(TRectF{0, 0, 40, 40}, &svg, {.AspectRatio = true, .Stretch = true, .Center = true});
  g().DrawBitmapPart(TRectF{0, 0, 5, 5}, TRectF{10, 10, 30, 20}, &svg);
  EXPECT_EQ(g().DrawBitmapPartSync({0, 0, 5, 5}, {0, 0, 9, 9}, &svg), nullptr);
  EXPECT_EQ(Logged("DrawBitmap"), 0);
  const auto& drawn = static_cast<test::FakeSVGImport*>(svg.SVG())->Drawn;
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0], (TRectF{0, 10, 40, 30}));   // 20 x 10 fitted to 40 x 20, centred
  EXPECT_EQ(drawn[1], (TRectF{10, 10, 30, 20}));  // the whole picture into the destination
  EXPECT_TRUE(static_cast<test::FakeSVGImport*>(svg.SVG())->LastNative);
  // Into this object, a new one made on its canvas: never the canvas form.
  EXPECT_EQ(static_cast<test::FakeSVGImport*>(svg.SVG())->DrawnIntoApi, 2);
  EXPECT_TRUE(static_cast<test::FakeSVGImport*>(svg.SVG())->LastRecreate);
}

class DrawingApiNames : public DrawingApi {
 protected:
  void Add(const std::string& name, QColor color, int size = 4) {
    auto* item = box_.Items()->Add();
    item->SetName(name);
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(color);
    std::istringstream in(PngBytes(image));
    item->Picture()->LoadFromStream(in);
  }
  QColor DrawnWith(const std::string& name, bool applyScale, float scale) {
    Reset(false);
    g().SetPictureContainer(&box_);
    g().DrawBitmapWithName(TRectF{0, 0, 8, 8}, name, applyScale, scale, {.Stretch = true});
    Done();
    return At(4, 4);
  }
  TPictureContainer box_;
};

TEST_F(DrawingApiNames, ScaledNamesComeFirstAndAlwaysWithAPoint) {
  Add("logo", kRed);
  Add("logo_1.5", kBlue);
  Add("logo_2", kGreen);
  EXPECT_EQ(DrawnWith("logo", true, 1.5f), kBlue);
  EXPECT_EQ(DrawnWith("logo", true, 2.0f), kGreen);
  EXPECT_EQ(DrawnWith("logo", true, 1.25f), kRed);  // no "logo_1.25": the plain name
  EXPECT_EQ(DrawnWith("logo", false, 1.5f), kRed);
  EXPECT_EQ(DrawnWith("nothing", true, 1.5f), kWhite);
  EXPECT_EQ(DrawnWith("", false, 0), kWhite);
  // A locale writing decimal commas changes nothing (the C++ locale of every new stream, and the C locale's
  // numbers when the machine has such a locale).
  struct Comma : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
  };
  const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new Comma));
  EXPECT_EQ(DrawnWith("logo", true, 1.5f), kBlue);
  std::locale::global(previous);
  const std::string old = std::setlocale(LC_NUMERIC, nullptr);
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8") != nullptr) {
    EXPECT_EQ(DrawnWith("logo", true, 1.5f), kBlue);
    std::setlocale(LC_NUMERIC, old.c_str());
  }
  EXPECT_EQ(TVgGraphics::GetBitmapFromPictureContainer(nullptr, "logo", true, 1.5f), nullptr);
}

TEST_F(DrawingApiNames, ScaledBitmapSetsPreferTheirOwnPictureThenTheContainer) {
  Add("flag_2", kBlue, 6);
  Add("flag", kRed);
  TVgScaledBitmaps set;
  QImage green(4, 4, QImage::Format_ARGB32);
  green.fill(kGreen);
  TVgBitmap own;
  LoadPicture(own, PngBytes(green));
  set.AddBitmap(own, 1.0f);
  set.AddBitmapName("flag", 2.0f);
  EXPECT_EQ(TVgGraphics::GetScaledBitmap(&set, 1.0f, &box_)->Width(), 4);
  EXPECT_EQ(TVgGraphics::GetScaledBitmap(nullptr, 1.0f, &box_), nullptr);
  const TPicture* two = TVgGraphics::GetScaledBitmap(&set, 2.0f, &box_);
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(two->Width(), 6) << "the entry for the scale, not the plain name";

  Reset(false);
  g().SetPictureContainer(&box_);
  g().DrawScaledBitmap(TRectF{0, 0, 8, 8}, &set, 1.0f, {.Stretch = true});
  g().DrawScaledBitmap(TRectF{10, 0, 18, 8}, &set, 2.0f, {.Stretch = true});
  Done();
  EXPECT_EQ(At(4, 4), kGreen);
  EXPECT_EQ(At(14, 4), kBlue);  // "flag_2" from the container
}

TEST_F(DrawingApiNames, AnEmptyEntryForTheScaleFallsBackToThePlainName) {
  Add("flag", kRed);
  box_.Items()->Add()->SetName("flag_2");  // there, but holding no picture
  ASSERT_NE(box_.FindBitmap("flag_2"), nullptr);
  TVgScaledBitmaps set;
  set.AddBitmapName("flag", 2.0f);
  Reset(false);
  g().SetPictureContainer(&box_);
  g().DrawScaledBitmap(TRectF{0, 0, 8, 8}, &set, 2.0f, {.Stretch = true});
  Done();
  EXPECT_EQ(At(4, 4), kRed);
}

TEST_F(DrawingApi, AnEmptySpanAllowsForTheSizeOfItsEnds) {
  TVgBitmap picture;
  QImage image(10, 10, QImage::Format_ARGB32);
  image.fill(kRed);
  LoadPicture(picture, PngBytes(image));
  // The tolerance grows with the coordinates (a ten-thousandth of the smaller end), as the rounding in whatever
  // computed them does: half a pixel is nothing at 10000 but something near the origin.
  const struct {
    TRectF destination;
    bool empty;
  } cases[] = {
      {{10000, 0, 10000.5f, 10}, true}, {{10000, 0, 10001.5f, 10}, false}, {{0, 0, 0.5f, 10}, false},
      {{0, 10000, 10, 10000.5f}, true}, {{0, 0, 0.00005f, 10}, true},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(g().DrawBitmapPartSync({0, 0, 9, 9}, c.destination, &picture) == nullptr, c.empty);
  }
}

TEST(DrawingApiClass, ColourChannelsResolveSystemColours) {
  const TColor face = ColorToRGB(clBtnFace);
  EXPECT_EQ(TVgGraphics::GetColorRed(clBtnFace), face & 0xFF);
  EXPECT_EQ(TVgGraphics::GetColorBlue(0x123456), 0x12);
  EXPECT_EQ(TVgGraphics::GetColorGreen(0x123456), 0x34);
  EXPECT_TRUE(TVgGraphics::PointInRect(TPoint{0, 0}, TRect{0, 0, 2, 2}));
  EXPECT_FALSE(TVgGraphics::PointInRect(TPoint{2, 1}, TRect{0, 0, 2, 2}));
  EXPECT_TRUE(TVgGraphics::PointInPolygon(TPoint{1, 1}, {{0, 0}, {4, 0}, {0, 4}}));
}

TEST_F(DrawingApi, JsonFamilyNamesTheClassesAndCarriesAColourObjectsColour) {
  EXPECT_EQ(g().ToJSON(), R"({"$type":"TVgGraphics"})");
  EXPECT_EQ(g().Context().ToJSON(), R"({"$type":"TVgGraphicsContextGeneral"})");
  TVgGraphicsColorObject aqua(TextToColor("aqua"));
  EXPECT_EQ(aqua.ToJSON(), R"({"$type":"TVgGraphicsColorObject","Color":"#00FFFF"})");
  TVgGraphicsColorObject copy;
  copy.FromJSON(aqua.ToJSON());
  EXPECT_EQ(copy.Color(), aqua.Color());
}

}  // namespace
}  // namespace vg_graphics_test
}  // namespace tidewell
