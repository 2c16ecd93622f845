// The context wrapper set: its status rules on the cases where they matter, and its matrix judged by QTransform.

#include <gtest/gtest.h>

#include <QImage>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <random>
#include <typeinfo>

#include "graphics/gdiplus/dynamic_gdiplus.h"
#include "graphics/gdiplus/flat_internal.h"
#include "graphics/gdiplus/tests/bound_layer.h"
#include "graphics/gdiplus/tests/status_table.h"
#include "platform/ui/painter_canvas.h"

namespace tidewell::gdiplus {
namespace {

using DynamicSet = test::BoundLayer;

TEST_F(DynamicSet, UnboundCallsRecordNotInitialized) {
  DoneGdiplusBinding(true);
  TGPMatrix m;
  EXPECT_EQ(m.GetLastStatus(), GdiplusNotInitialized);
  EXPECT_EQ(m.Translate(1, 1), GdiplusNotInitialized);
  InitGdiplusBinding(true);
}

// Row-vector form: a point p maps to p * M; GDI+ Prepend is m x this.
QTransform Q(TGPMatrix& m) {
  TMatrixArray e{};
  m.GetElements(e);
  return QTransform(e[0], e[1], e[2], e[3], e[4], e[5]);
}

TEST_F(DynamicSet, MatrixOperationsAgreeWithQTransformInBothOrders) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> v(-3, 3);
  auto close = [](const QTransform& a, const QTransform& b) {
    const qreal x[6] = {a.m11(), a.m12(), a.m21(), a.m22(), a.dx(), a.dy()};
    const qreal y[6] = {b.m11(), b.m12(), b.m21(), b.m22(), b.dx(), b.dy()};
    for (int i = 0; i < 6; ++i)
      if (std::abs(x[i] - y[i]) > 1e-5 * std::max<qreal>(1, std::abs(y[i]))) return false;
    return true;
  };
  for (int round = 0; round < 50; ++round) {
    const float e[6] = {v(rng), v(rng), v(rng), v(rng), v(rng), v(rng)};
    const float f[6] = {v(rng), v(rng), v(rng), v(rng), v(rng), v(rng)};
    const float a = v(rng) * 60, dx = v(rng), dy = v(rng);
    const QTransform base(e[0], e[1], e[2], e[3], e[4], e[5]), other(f[0], f[1], f[2], f[3], f[4], f[5]);
    for (MatrixOrder order : {MatrixOrderPrepend, MatrixOrderAppend}) {
      auto apply = [&](const QTransform& op) { return order == MatrixOrderPrepend ? op * base : base * op; };
      {
        TGPMatrix m(e[0], e[1], e[2], e[3], e[4], e[5]), n(f[0], f[1], f[2], f[3], f[4], f[5]);
        m.Multiply(&n, order);
        EXPECT_TRUE(close(Q(m), apply(other))) << "Multiply " << order;
      }
      {
        TGPMatrix m(e[0], e[1], e[2], e[3], e[4], e[5]);
        m.Translate(dx, dy, order);
        EXPECT_TRUE(close(Q(m), apply(QTransform::fromTranslate(dx, dy)))) << "Translate " << order;
      }
      {
        TGPMatrix m(e[0], e[1], e[2], e[3], e[4], e[5]);
        m.Scale(dx, dy, order);
        EXPECT_TRUE(close(Q(m), apply(QTransform::fromScale(dx, dy)))) << "Scale " << order;
      }
      {
        TGPMatrix m(e[0], e[1], e[2], e[3], e[4], e[5]);
        m.Rotate(a, order);
        EXPECT_TRUE(close(Q(m), apply(QTransform().rotate(a)))) << "Rotate " << order;
      }
      {
        TGPMatrix m(e[0], e[1], e[2], e[3], e[4], e[5]);
        m.RotateAt(a, {dx, dy}, order);
        const QTransform at = QTransform::fromTranslate(-dx, -dy) * QTransform().rotate(a) *
                              QTransform::fromTranslate(dx, dy);
        EXPECT_TRUE(close(Q(m), apply(at))) << "RotateAt " << order;
      }
      {
        TGPMatrix m(e[0], e[1], e[2], e[3], e[4], e[5]);
        m.Shear(dx, dy, order);
        EXPECT_TRUE(close(Q(m), apply(QTransform(1, dy, dx, 1, 0, 0)))) << "Shear " << order;
      }
    }
    TGPMatrix m(e[0], e[1], e[2], e[3], e[4], e[5]);
    if (std::abs(base.determinant()) > 1e-2) {
      ASSERT_EQ(m.Invert(), Ok);
      EXPECT_TRUE(close(Q(m), base.inverted()));
    }
  }
}

TEST_F(DynamicSet, MatrixEdgeCases) {
  TGPMatrix m(1, 0, 0, 1, 5, 7);
  EXPECT_FLOAT_EQ(m.OffsetX(), 5);
  EXPECT_FLOAT_EQ(m.OffsetY(), 7);
  m.Reset();
  EXPECT_FLOAT_EQ(m.OffsetX(), 0);
  EXPECT_FLOAT_EQ(m.OffsetY(), 0);

  TGPMatrix r;
  r.RotateAt(90, {10, 0}, MatrixOrderAppend);
  TGPPointF pts[2] = {{10, 0}, {11, 0}};
  r.TransformPoints(pts, 2);
  EXPECT_NEAR(pts[0].X, 10, 1e-5);
  EXPECT_NEAR(pts[0].Y, 0, 1e-5);
  EXPECT_NEAR(pts[1].X, 10, 1e-5);
  EXPECT_NEAR(pts[1].Y, 1, 1e-5);

  // A singular matrix fails to invert; Clone refuses while that failure is unread, then works.
  TGPMatrix s(0, 0, 0, 0, 0, 0);
  EXPECT_NE(s.Invert(), Ok);
  EXPECT_EQ(s.Clone(), nullptr);
  EXPECT_NE(s.GetLastStatus(), Ok);
  std::unique_ptr<TGPMatrix> c(s.Clone());
  EXPECT_NE(c, nullptr);
}

TEST_F(DynamicSet, GraphicsEdgeCases) {
  TGPGraphics none(static_cast<TGPImage*>(nullptr));
  EXPECT_EQ(none.GetLastStatus(), Ok);
  // Without a handle the smoothing mode reads -1, a failed measure leaves the caller's box.
  EXPECT_EQ(none.GetSmoothingMode(), -1);
  TGPFont font("Arial", 10);
  TGPRectF box{1, 2, 3, 4};
  EXPECT_NE(none.MeasureString("abc", &font, {0, 0, 100, 20}, nullptr, box), Ok);
  EXPECT_EQ(box.X, 1);
  EXPECT_EQ(box.Height, 4);
  none.GetLastStatus();
  none.Flush();
  EXPECT_EQ(none.GetLastStatus(), Ok);

  QImage img(40, 20, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::white);
  QPainterCanvas canvas(&img);
  TGPGraphics g(&canvas);
  ASSERT_EQ(g.GetLastStatus(), Ok);
  TGPSolidBrush brush(0xFF000000);
  // An empty text still hands the layer a buffer (its terminator, length 0): Ok, recorded, and nothing drawn;
  // the same call with a text does draw, so the blank image is the empty text's doing.
  EXPECT_EQ(g.DrawString("", &font, {0, 0, 40, 20}, nullptr, &brush), Ok);
  EXPECT_EQ(g.GetLastStatus(), Ok);
  auto inked = [&img] {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) n += img.pixel(x, y) != qRgb(255, 255, 255);
    return n;
  };
  EXPECT_EQ(inked(), 0);
  EXPECT_EQ(g.DrawString("W", &font, {0, 0, 40, 20}, nullptr, &brush), Ok);
  EXPECT_GT(inked(), 0);
  img.fill(Qt::white);
  // Without a fill mode a polygon fills with alternate: the inner square of a doubly wound star stays empty.
  const TGPPointF twice[] = {{2, 2}, {18, 2}, {18, 18}, {2, 18}, {2, 2}, {18, 2}, {18, 18}, {2, 18}};
  EXPECT_EQ(g.FillPolygon(&brush, twice, 8), Ok);
  EXPECT_EQ(img.pixel(10, 10), qRgb(255, 255, 255));
  EXPECT_EQ(g.FillPolygon(&brush, twice, 8, FillModeWinding), Ok);
  EXPECT_EQ(img.pixel(10, 10), qRgb(0, 0, 0));
}

// The layer writes a family's name into the caller's 32 units and never past them: a name shorter than the
// buffer ends with its terminator inside it, one of 32 units or more fills it without one. The units after the
// buffer (a canary) are left as they were.
TEST_F(DynamicSet, FamilyNameStaysInsideItsBuffer) {
  constexpr WCHAR kCanary = 0xBEEF;
  for (const int length : {1, 31, 32, 33, 40}) {
    SCOPED_TRACE(length);
    const GpFontFamily family{QString(length, u'C'), QStringLiteral("Liberation Sans")};
    std::array<WCHAR, 32 + 4> buffer;
    buffer.fill(kCanary);
    ASSERT_EQ(GdipGetFamilyName(&family, buffer.data(), 0), Ok);
    const int kept = std::min(length, 32);
    EXPECT_EQ(std::count(buffer.begin(), buffer.begin() + kept, u'C'), kept);
    if (length < 32) {
      EXPECT_EQ(buffer[static_cast<std::size_t>(length)], 0);
    }
    for (std::size_t i = 32; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], kCanary) << "unit " << i;
  }
}

TEST_F(DynamicSet, FontsFallBackAndKeepTheirFailure) {
  TGPFont unknown("No Such Family 123", 10);
  EXPECT_EQ(unknown.GetLastStatus(), Ok);
  TGPFontFamily family;
  ASSERT_EQ(unknown.GetFamily(&family), Ok);
  // GetFamily again releases the handle the family held before taking the new one.
  ASSERT_EQ(unknown.GetFamily(&family), Ok);
  std::string name;
  family.GetFamilyName(name);
  EXPECT_FALSE(name.empty());

  // No installed family has so long a name: wrap a handle of one. The name comes back cut to the 32-unit
  // buffer, which it fills without a terminator; a name of 31 units comes back whole.
  struct Wrapped : TGPFontFamily {
    explicit Wrapped(GpFontFamily* handle) : TGPFontFamily(handle, Ok) {}
  };
  Wrapped longName(new GpFontFamily{QString(40, u'A'), QStringLiteral("Liberation Sans")});
  std::string got;
  ASSERT_EQ(longName.GetFamilyName(got), Ok);
  EXPECT_EQ(got, std::string(32, 'A'));
  Wrapped shorter(new GpFontFamily{QString(31, u'B'), QStringLiteral("Liberation Sans")});
  ASSERT_EQ(shorter.GetFamilyName(got), Ok);
  EXPECT_EQ(got, std::string(31, 'B'));

  TGPFont font("Arial", 10);
  TGPFontFamily* nil = nullptr;
  EXPECT_EQ(font.GetFamily(nil), InvalidParameter);
  EXPECT_EQ(font.GetLastStatus(), InvalidParameter);
  EXPECT_EQ(font.GetLastStatus(), InvalidParameter);  // the font keeps it

  // The family a font fills records the call's status: a failure it had before stays until it is read.
  TGPFontFamily missing("No Such Family Anywhere");
  ASSERT_FALSE(missing.IsAvailable());
  TGPFont good("Arial", 10);
  ASSERT_EQ(good.GetFamily(&missing), Ok);
  EXPECT_TRUE(missing.IsAvailable());
  EXPECT_EQ(missing.GetLastStatus(), FontFamilyNotFound);
  EXPECT_EQ(missing.GetLastStatus(), Ok);
  std::string familyName;
  EXPECT_EQ(missing.GetFamilyName(familyName), Ok);
  EXPECT_FALSE(familyName.empty());
}

TEST_F(DynamicSet, InterpolationColoursCopiedOnlyOnSuccess) {
  TGPLinearGradientBrush brush({0, 0, 10, 10}, 0xFF000000, 0xFFFFFFFF, LinearGradientModeHorizontal);
  std::vector<ARGB> colors{1, 2, 3};
  std::vector<Single> positions{0.5f};
  EXPECT_NE(brush.GetInterpolationColors(colors, positions), Ok);  // none set yet
  EXPECT_EQ(colors, (std::vector<ARGB>{1, 2, 3}));
  EXPECT_EQ(positions, (std::vector<Single>{0.5f}));
  const ARGB c[] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000};
  const Single p[] = {0, 0.3f, 1};
  ASSERT_EQ(brush.SetInterpolationColors(c, p, 3), Ok);
  ASSERT_EQ(brush.GetInterpolationColors(colors, positions), Ok);
  EXPECT_EQ(colors, (std::vector<ARGB>{0xFF0000FF, 0xFF00FF00, 0xFFFF0000}));
  EXPECT_FLOAT_EQ(positions[1], 0.3f);
}

TEST_F(DynamicSet, BrushAndPenEdgeCases) {
  TGPBrush plain;
  EXPECT_EQ(plain.GetLastStatus(), NotImplemented);
  EXPECT_EQ(plain.GetLastStatus(), Ok);

  TGPLinearGradientBrush linear({0, 0, 10, 10}, 0xFF000000, 0xFFFFFFFF, LinearGradientModeVertical);
  std::unique_ptr<TGPBrush> clone(linear.Clone());
  ASSERT_NE(clone, nullptr);
  const TGPBrush& cloned = *clone;
  EXPECT_EQ(typeid(cloned), typeid(TGPBrush));
  EXPECT_EQ(clone->GetType(), BrushTypeLinearGradient);
  EXPECT_EQ(clone->GetLastStatus(), Ok);

  TGPHatchBrush hatch(HatchStyleCross, 0xFF000000, 0xFFFFFFFF);
  TGPPen hatchPen(&hatch, 2);
  ARGB color = 0x12345678;
  EXPECT_EQ(hatchPen.GetColor(color), WrongState);
  EXPECT_EQ(color, 0x12345678u);
  EXPECT_EQ(hatchPen.GetLastStatus(), Ok);
  std::unique_ptr<TGPBrush> hatchBack(hatchPen.GetBrush());
  ASSERT_NE(dynamic_cast<TGPHatchBrush*>(hatchBack.get()), nullptr);
  EXPECT_EQ(hatchBack->GetLastStatus(), Ok);

  TGPGraphicsPath tri;
  const TGPPointF pts[] = {{0, 0}, {10, 0}, {5, 8}};
  tri.AddPolygon(pts, 3);
  TGPPathGradientBrush radial(&tri);
  ASSERT_EQ(radial.GetLastStatus(), Ok);
  TGPPen radialPen(&radial, 1);
  std::unique_ptr<TGPBrush> radialBack(radialPen.GetBrush());
  ASSERT_NE(radialBack, nullptr);
  // A clone carries the status the brush has after the cloning call: its unread failure too.
  std::unique_ptr<TGPBrush> radialClone(radialBack->Clone());
  ASSERT_NE(radialClone, nullptr);
  EXPECT_EQ(radialClone->GetLastStatus(), NotImplemented);
  EXPECT_EQ(radialClone->GetType(), BrushTypePathGradient);
  const TGPBrush& radialBrush = *radialBack;
  EXPECT_EQ(typeid(radialBrush), typeid(TGPBrush));
  EXPECT_EQ(radialBack->GetLastStatus(), NotImplemented);
  EXPECT_EQ(radialBack->GetType(), BrushTypePathGradient);  // the handle is valid

  // A texture brush without an image has no handle: its wrap mode reads as tile, whatever it was made with.
  TGPTextureBrush imageless(nullptr, WrapModeClamp);
  EXPECT_NE(imageless.GetLastStatus(), Ok);
  EXPECT_EQ(imageless.GetWrapMode(), WrapModeTile);
  EXPECT_NE(imageless.GetLastStatus(), Ok);

  const ARGB surround[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF000000};
  std::int32_t count = 4;
  EXPECT_EQ(radial.SetSurroundColors(surround, count), InvalidParameter);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(radial.GetLastStatus(), InvalidParameter);
  count = 3;
  EXPECT_EQ(radial.SetSurroundColors(surround, count), Ok);
  EXPECT_EQ(count, 3);

  TGPPen solid(0xFF112233, 3);
  ASSERT_EQ(solid.GetColor(color), Ok);
  EXPECT_EQ(color, 0xFF112233u);
}

TEST_F(DynamicSet, PathDataAndTransform) {
  TGPGraphicsPath empty;
  TPathData data;
  EXPECT_EQ(empty.GetPathData(data), Ok);
  EXPECT_EQ(data.Count, 0);
  EXPECT_EQ(data.Points, nullptr);

  TGPGraphicsPath path;
  path.AddLine({1, 2}, {3, 4});
  ASSERT_EQ(path.GetPathData(data), Ok);
  ASSERT_EQ(data.Count, 2);
  EXPECT_EQ(data.Points[1].X, 3);
  EXPECT_EQ(data.Types[0], 0);  // start

  TPathData large;
  large.Points = new TGPPointF[5];
  large.Types = new std::uint8_t[5];
  large.Count = 5;
  const TGPPointF* kept = large.Points;
  ASSERT_EQ(path.GetPathData(large), Ok);
  EXPECT_EQ(large.Points, kept);
  EXPECT_EQ(large.Count, 5);
  EXPECT_EQ(large.Points[0].Y, 2);

  // Buffers for fewer points are replaced.
  TGPGraphicsPath three;
  const TGPPointF tri[] = {{0, 0}, {4, 0}, {0, 4}};
  three.AddPolygon(tri, 3);
  ASSERT_EQ(three.GetPathData(data), Ok);
  EXPECT_EQ(data.Count, 3);
  EXPECT_EQ(data.Points[2].Y, 4);

  EXPECT_EQ(path.Transform(nullptr), Ok);
  TGPMatrix shift(1, 0, 0, 1, 10, 0);
  ASSERT_EQ(path.Transform(&shift), Ok);
  std::vector<TGPPointF> pts;
  path.GetPathPoints(pts);
  EXPECT_EQ(pts[0].X, 11);
}

TEST_F(DynamicSet, GenericFamiliesAndFormats) {
  TGPFontFamily* a = TGPFontFamily::GenericSansSerif();
  EXPECT_EQ(a, TGPFontFamily::GenericSansSerif());
  EXPECT_TRUE(a->IsAvailable());
  EXPECT_NE(TGPFontFamily::GenericSerif(), TGPFontFamily::GenericMonospace());
  EXPECT_FALSE(TGPFontFamily().IsAvailable());

  TGPStringFormat* d = TGPStringFormat::GenericDefault();
  EXPECT_EQ(d, TGPStringFormat::GenericDefault());
  EXPECT_EQ(d->GetLastStatus(), Ok);
  TGPStringFormat* t = TGPStringFormat::GenericTypographic();
  EXPECT_NE(t->GetFormatFlags() & StringFormatFlags::NoClip, 0);

  TGPStringFormat copied(t);
  EXPECT_EQ(copied.GetFormatFlags(), t->GetFormatFlags());
  std::unique_ptr<TGPStringFormat> clone(copied.Clone());
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->GetFormatFlags(), t->GetFormatFlags());

  TGPStringFormat none(static_cast<TGPStringFormat*>(nullptr));
  EXPECT_EQ(none.Clone(), nullptr);
  EXPECT_EQ(none.GetLastStatus(), InvalidParameter);
}

TEST_F(DynamicSet, ImageEdgeCases) {
  TGPImage missing("/nonexistent/picture.png");
  const Status failure = missing.GetLastStatus();
  EXPECT_NE(failure, Ok);
  EXPECT_EQ(missing.GetLastStatus(), Ok);
  TGPSizeF size{5, 5};
  EXPECT_NE(missing.GetPhysicalDimension(size), Ok);
  EXPECT_EQ(size.Width, 0);
  EXPECT_EQ(size.Height, 0);
  missing.GetLastStatus();
  EXPECT_EQ(missing.SaveAdd(nullptr, nullptr), InvalidParameter);
  EXPECT_EQ(missing.GetLastStatus(), InvalidParameter);

  TGPBitmap bitmap(8, 6);
  ASSERT_EQ(bitmap.GetPhysicalDimension(size), Ok);
  EXPECT_EQ(size.Width, 8);
  EXPECT_EQ(size.Height, 6);
  ARGB pixel = 0;
  EXPECT_NE(bitmap.GetPixel(100, 100, pixel), Ok);  // a failure left unread
  EXPECT_EQ(bitmap.Clone(TGPRectF{0, 0, 4, 4}, PixelFormats::ARGB32), nullptr);
  std::unique_ptr<TGPBitmap> part(bitmap.Clone(TGPRect{1, 1, 4, 3}, PixelFormats::ARGB32));
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(bitmap.GetLastStatus(), Ok);  // the integer form stored its own success
  EXPECT_EQ(part->GetWidth(), 4u);
  std::unique_ptr<TGPBitmap> single(bitmap.Clone(TGPRectF{0, 0, 4, 4}, PixelFormats::ARGB32));
  EXPECT_NE(single, nullptr);
  std::unique_ptr<TGPImage> copy(bitmap.Clone());
  EXPECT_EQ(copy->GetHeight(), 6u);
  EXPECT_EQ(copy->GetLastStatus(), Ok);
  // An image clone carries the image's unread failure, and is a whole copy all the same.
  ASSERT_NE(bitmap.SetPixel(50, 50, 0xFF000000), Ok);
  std::unique_ptr<TGPImage> failed(bitmap.TGPImage::Clone());
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->GetLastStatus(), InvalidParameter);
  EXPECT_EQ(failed->GetWidth(), 8u);
}

TEST_F(DynamicSet, GraphicsStatusTable) {
  QImage img(60, 30, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::white);
  QPainterCanvas canvas(&img);
  TGPGraphics g(&canvas);
  ASSERT_EQ(g.GetLastStatus(), Ok);
  TGPBitmap picture(4, 4);
  {
    TGPGraphics onPicture(&picture);
    ASSERT_EQ(onPicture.Clear(0xFF000000), Ok);
  }
  TGPFont font("Arial", 10);
  TGPStringFormat format;
  const TCharacterRange ranges[] = {{0, 5}, {6, 5}};
  ASSERT_EQ(format.SetMeasurableCharacterRanges(ranges), Ok);
  TGPRegion r0, r1;
  TGPRegion* both[] = {&r0, &r1};
  TGPRegion* one[] = {&r0};
  const TGPPointF five[] = {{0, 0}, {4, 0}, {0, 4}, {4, 4}, {2, 2}};
  using Row = StatusRow<TGPGraphics>;
  RunStatusTable<TGPGraphics>(g, {
      Row{"DrawImage on 2 points", [&](TGPGraphics& x) { return x.DrawImage(&picture, five, 2); }, InvalidParameter,
          InvalidParameter},
      Row{"DrawImage on 5 points", [&](TGPGraphics& x) { return x.DrawImage(&picture, five, 5); }, InvalidParameter,
          InvalidParameter},
      Row{"DrawImage on no points", [&](TGPGraphics& x) { return x.DrawImage(&picture, static_cast<const TGPPointF*>(nullptr), 3); },
          InvalidParameter, InvalidParameter},
      Row{"DrawImage on 3 points", [&](TGPGraphics& x) { return x.DrawImage(&picture, five, 3); }, Ok, Ok},
      Row{"MeasureCharacterRanges of 0 regions",
          [&](TGPGraphics& x) { return x.MeasureCharacterRanges("Hello world", &font, {0, 0, 200, 30}, &format, 0, both); },
          InvalidParameter, Ok},
      // Asked for two regions with only one handed over: refused before anything is read past the array.
      Row{"MeasureCharacterRanges beyond its regions",
          [&](TGPGraphics& x) { return x.MeasureCharacterRanges("Hello world", &font, {0, 0, 200, 30}, &format, 2, one); },
          InvalidParameter, InvalidParameter},
      // The format has two ranges: one region is too few for the layer.
      Row{"MeasureCharacterRanges with fewer regions than ranges",
          [&](TGPGraphics& x) { return x.MeasureCharacterRanges("Hello world", &font, {0, 0, 200, 30}, &format, 1, one); },
          InvalidParameter, InvalidParameter},
      Row{"MeasureCharacterRanges",
          [&](TGPGraphics& x) { return x.MeasureCharacterRanges("Hello world", &font, {0, 0, 200, 30}, &format, 2, both); },
          Ok, Ok},
      Row{"Flush", [](TGPGraphics& x) { x.Flush(); return Ok; }, Ok, Ok},
  });
  // The first word's box lies left of the second's, on the same line.
  TGPRectF b0{}, b1{};
  ASSERT_EQ(r0.GetBounds(b0, &g), Ok);
  ASSERT_EQ(r1.GetBounds(b1, &g), Ok);
  EXPECT_GT(b0.Width, 10);
  EXPECT_GT(b1.Width, 10);
  EXPECT_LE(b0.X + b0.Width, b1.X);
  EXPECT_NEAR(b0.Y, b1.Y, 0.01);
  EXPECT_TRUE(r0.IsVisible(TGPPointF{b0.X + b0.Width / 2, b0.Y + b0.Height / 2}));
  EXPECT_FALSE(r0.IsVisible(TGPPointF{b1.X + b1.Width / 2, b1.Y + b1.Height / 2}));
  // The black picture went onto the three points' square, and nowhere else.
  EXPECT_EQ(img.pixel(1, 1), qRgb(0, 0, 0));
  EXPECT_EQ(img.pixel(6, 6), qRgb(255, 255, 255));

  // Visibility within a clip; on a graphics without a handle a rectangle reads visible and a point not.
  ASSERT_EQ(g.SetClip(TGPRectF{10, 10, 20, 10}), Ok);
  EXPECT_TRUE(g.IsVisible(TGPPointF{15, 15}));
  EXPECT_FALSE(g.IsVisible(TGPPointF{5, 5}));
  EXPECT_TRUE(g.IsVisible(TGPRectF{0, 0, 11, 11}));
  EXPECT_FALSE(g.IsVisible(TGPRectF{0, 0, 5, 5}));
  EXPECT_EQ(g.GetLastStatus(), Ok);
  TGPGraphics none(static_cast<TGPImage*>(nullptr));
  EXPECT_EQ(none.GetLastStatus(), Ok);
  EXPECT_TRUE(none.IsVisible(TGPRectF{0, 0, 1, 1}));
  EXPECT_EQ(none.GetLastStatus(), InvalidParameter);
  EXPECT_FALSE(none.IsVisible(TGPPointF{0, 0}));
  EXPECT_EQ(none.GetLastStatus(), InvalidParameter);
  none.Flush();
  EXPECT_EQ(none.GetLastStatus(), Ok);
}

// A collection on the installed families (nothing in the set hands one out).
class InstalledFamilies : public TGPFontCollection {
 public:
  InstalledFamilies() { GdipNewInstalledFontCollection(&nativeFontCollection); }
};

TEST_F(DynamicSet, FontCollectionStatusTable) {
  TGPFontFamily three[3];
  std::int32_t found = -1;
  TGPFontCollection plain;
  EXPECT_EQ(plain.GetFamilies(0, three, found), InvalidParameter);
  EXPECT_EQ(plain.GetLastStatus(), InvalidParameter);
  EXPECT_EQ(plain.GetLastStatus(), InvalidParameter);  // kept
  // Without a handle the layer refuses.
  EXPECT_EQ(plain.GetFamilies(1, three, found), InvalidParameter);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(plain.GetFamilyCount(), 0);

  InstalledFamilies installed;
  ASSERT_GE(installed.GetFamilyCount(), 3);
  EXPECT_EQ(installed.GetLastStatus(), Ok);  // every status is stored, Ok too
  // More sought than the array holds: refused, nothing written past it.
  EXPECT_EQ(installed.GetFamilies(4, three, found), InvalidParameter);
  EXPECT_EQ(installed.GetLastStatus(), InvalidParameter);
  ASSERT_EQ(installed.GetFamilies(3, three, found), Ok);
  EXPECT_EQ(installed.GetLastStatus(), Ok);
  EXPECT_EQ(found, 3);
  std::string first;
  ASSERT_EQ(three[0].GetFamilyName(first), Ok);
  EXPECT_FALSE(first.empty());
  // Filling the same families again releases the handles they held (run under a leak checker to see any that
  // is not).
  ASSERT_EQ(installed.GetFamilies(2, std::span(three).first(2), found), Ok);
  EXPECT_EQ(found, 2);
  std::string again;
  ASSERT_EQ(three[0].GetFamilyName(again), Ok);
  EXPECT_EQ(again, first);
}

TEST_F(DynamicSet, StringFormatMeasurableRanges) {
  TGPStringFormat format;
  EXPECT_EQ(format.GetMeasurableCharacterRangeCount(), 0);
  const TCharacterRange ranges[] = {{0, 1}, {1, 2}};
  ASSERT_EQ(format.SetMeasurableCharacterRanges(ranges), Ok);
  EXPECT_EQ(format.GetMeasurableCharacterRangeCount(), 2);
  // A range past the text's end is refused by the measurement.
  QImage img(20, 20, QImage::Format_ARGB32_Premultiplied);
  QPainterCanvas canvas(&img);
  TGPGraphics g(&canvas);
  TGPFont font("Arial", 10);
  TGPRegion a, b;
  TGPRegion* regions[] = {&a, &b};
  EXPECT_EQ(g.MeasureCharacterRanges("x", &font, {0, 0, 20, 20}, &format, 2, regions), InvalidParameter);
  EXPECT_EQ(g.GetLastStatus(), InvalidParameter);
}

TEST_F(DynamicSet, CustomLineCapStatusTable) {
  TGPGraphicsPath box;
  ASSERT_EQ(box.AddRectangle({-2, 0, 4, 4}), Ok);
  TGPCustomLineCap cap(&box, nullptr);
  ASSERT_EQ(cap.GetLastStatus(), Ok);
  std::int32_t start = -1, end = -1;
  using Row = StatusRow<TGPCustomLineCap>;
  RunStatusTable<TGPCustomLineCap>(cap, {
      Row{"SetStrokeCap sets both ends",
          [&](TGPCustomLineCap& c) {
            const Status s = c.SetStrokeCap(LineCap::Round);
            c.GetStrokeCaps(start, end);
            EXPECT_EQ(start, LineCap::Round);
            EXPECT_EQ(end, LineCap::Round);
            return s;
          },
          Ok, Ok},
      Row{"a base cap that is not a plain cap", [](TGPCustomLineCap& c) { return c.SetBaseCap(LineCap::ArrowAnchor); },
          InvalidParameter, InvalidParameter},
      Row{"SetBaseInset", [](TGPCustomLineCap& c) { return c.SetBaseInset(1.5f); }, Ok, Ok},
      Row{"SetWidthScale", [](TGPCustomLineCap& c) { return c.SetWidthScale(1); }, Ok, Ok},
  });
  EXPECT_EQ(cap.GetBaseInset(), 1.5f);
  EXPECT_EQ(cap.GetBaseCap(), LineCap::Flat);

  // Neither path: refused, and the stroke-cap getter zeroes what it was given.
  TGPCustomLineCap none(nullptr, nullptr);
  EXPECT_EQ(none.GetLastStatus(), InvalidParameter);
  start = end = 7;
  EXPECT_EQ(none.GetStrokeCaps(start, end), InvalidParameter);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 0);
  // An unread failure: no clone.
  EXPECT_EQ(none.Clone(), nullptr);
  std::unique_ptr<TGPCustomLineCap> copy(cap.Clone());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetBaseInset(), 1.5f);
}

TEST_F(DynamicSet, PenCustomCapsDrawnAndReadBack) {
  TGPGraphicsPath box;
  ASSERT_EQ(box.AddRectangle({-2, 0, 4, 4}), Ok);
  TGPCustomLineCap cap(&box, nullptr);
  TGPPen pen(0xFF000000, 2);
  TGPCustomLineCap into(&box, nullptr);
  // The pen has no custom cap yet.
  EXPECT_EQ(pen.GetCustomEndCap(&into), InvalidParameter);
  EXPECT_EQ(pen.GetLastStatus(), InvalidParameter);
  EXPECT_EQ(pen.GetCustomEndCap(nullptr), InvalidParameter);
  EXPECT_EQ(pen.GetLastStatus(), InvalidParameter);
  EXPECT_EQ(pen.SetCustomEndCap(nullptr), InvalidParameter);
  EXPECT_EQ(pen.GetLastStatus(), InvalidParameter);
  ASSERT_EQ(pen.SetCustomEndCap(&cap), Ok);
  EXPECT_EQ(pen.GetEndCap(), LineCap::Custom);
  EXPECT_EQ(pen.GetStartCap(), LineCap::Flat);
  // Read back twice into the same cap: each read releases the handle the cap held (run under a leak checker to
  // see any that is not).
  ASSERT_EQ(pen.GetCustomEndCap(&into), Ok);
  ASSERT_EQ(pen.GetCustomEndCap(&into), Ok);
  EXPECT_EQ(into.GetBaseCap(), LineCap::Flat);
  EXPECT_EQ(pen.SetStartCap(LineCap::Round), Ok);
  EXPECT_EQ(pen.GetStartCap(), LineCap::Round);
  ASSERT_EQ(pen.SetStartCap(LineCap::Flat), Ok);

  // The box goes beyond the line's end, two pen widths each side and four outwards; the start has no cap.
  QImage img(60, 30, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::white);
  QPainterCanvas canvas(&img);
  TGPGraphics g(&canvas);
  ASSERT_EQ(g.DrawLine(&pen, {10, 15}, {40, 15}), Ok);
  EXPECT_EQ(img.pixel(44, 15), qRgb(0, 0, 0));
  EXPECT_EQ(img.pixel(44, 12), qRgb(0, 0, 0));
  EXPECT_EQ(img.pixel(52, 15), qRgb(255, 255, 255));
  EXPECT_EQ(img.pixel(44, 8), qRgb(255, 255, 255));
  EXPECT_EQ(img.pixel(6, 15), qRgb(255, 255, 255));
  // A closed figure has no ends to cap.
  img.fill(Qt::white);
  const TGPPointF square[] = {{10, 5}, {40, 5}, {40, 25}, {10, 25}};
  ASSERT_EQ(g.DrawPolygon(&pen, square, 4), Ok);
  EXPECT_EQ(img.pixel(12, 1), qRgb(255, 255, 255));
  EXPECT_EQ(img.pixel(44, 5), qRgb(255, 255, 255));
}

TEST_F(DynamicSet, RegionStatusTable) {
  QImage img(10, 10, QImage::Format_ARGB32_Premultiplied);
  QPainterCanvas canvas(&img);
  TGPGraphics g(&canvas);
  TGPRegion region(TGPRectF{0, 0, 10, 10});
  TGPMatrix identity;
  std::vector<TGPRectF> scans;
  using Row = StatusRow<TGPRegion>;
  RunStatusTable<TGPRegion>(region, {
      Row{"Xor with a rectangle", [](TGPRegion& r) { return r.Xor_(TGPRectF{5, 0, 10, 10}); }, Ok, Ok},
      Row{"Transform by nil", [](TGPRegion& r) { return r.Transform(nullptr); }, InvalidParameter, InvalidParameter},
      Row{"Combine with a nil path", [](TGPRegion& r) { return r.Union(static_cast<TGPGraphicsPath*>(nullptr)); },
          InvalidParameter, InvalidParameter},
      Row{"GetRegionScans", [&](TGPRegion& r) { return r.GetRegionScans(&identity, scans); }, Ok, Ok},
      Row{"GetRegionScans without a matrix", [&](TGPRegion& r) { return r.GetRegionScans(nullptr, scans); },
          InvalidParameter, InvalidParameter},
      Row{"IsEmpty without a graphics", [](TGPRegion& r) { r.IsEmpty(nullptr); return Ok; }, Ok, InvalidParameter},
      Row{"GetHRGN", [&](TGPRegion& r) { EXPECT_EQ(r.GetHRGN(&g), nullptr); return Ok; }, Ok, NotImplemented},
  });
  // Xor is the union less the intersection: (0..5) and (10..15) remain, two bands of one scan each.
  ASSERT_EQ(scans.size(), 2u);
  EXPECT_EQ(scans[0].X, 0);
  EXPECT_EQ(scans[0].Width, 5);
  EXPECT_EQ(scans[1].X, 10);
  EXPECT_EQ(scans[1].Width, 5);
  EXPECT_EQ(region.GetRegionScansCount(&identity), 2u);
  EXPECT_TRUE(region.IsVisible(TGPPointF{2, 5}));
  EXPECT_FALSE(region.IsVisible(TGPPointF{7, 5}));
  EXPECT_TRUE(region.IsVisible(TGPRectF{6, 0, 5, 1}));
  EXPECT_FALSE(region.IsVisible(TGPRectF{6, 0, 3, 1}));
  TGPMatrix doubled(2, 0, 0, 2, 0, 0);
  EXPECT_EQ(region.GetRegionScansCount(&doubled), 2u);
  ASSERT_EQ(region.GetRegionScans(&doubled, scans), Ok);
  EXPECT_EQ(scans[1].X, 20);

  // Complement needs the infinite region to mean anything: against an infinite region it is empty; against a
  // rectangle it is the shape less the region.
  TGPRegion infinite;
  EXPECT_TRUE(infinite.IsInfinite(&g));
  ASSERT_EQ(infinite.Complement(TGPRectF{0, 0, 4, 4}), Ok);
  EXPECT_TRUE(infinite.IsEmpty(&g));
  TGPRegion left(TGPRectF{0, 0, 5, 10});
  ASSERT_EQ(left.Complement(TGPRectF{0, 0, 10, 10}), Ok);
  TGPRegion right(TGPRectF{5, 0, 5, 10});
  EXPECT_TRUE(left.IsEqual(&right, &g));
  EXPECT_FALSE(left.IsEqual(&region, &g));
  // Xor against the infinite region: everything but the rectangle.
  TGPRegion all;
  ASSERT_EQ(all.Xor_(TGPRectF{0, 0, 4, 4}), Ok);
  EXPECT_FALSE(all.IsInfinite(&g));
  EXPECT_FALSE(all.IsVisible(TGPPointF{2, 2}));
  EXPECT_TRUE(all.IsVisible(TGPPointF{-100, 50}));
  ASSERT_EQ(all.MakeInfinite(), Ok);
  EXPECT_TRUE(all.IsInfinite(&g));
  ASSERT_EQ(all.MakeEmpty(), Ok);
  EXPECT_TRUE(all.IsEmpty(&g));

  // Translation and transform move the area; a clone carries it.
  ASSERT_EQ(right.Translate(10, 0), Ok);
  EXPECT_TRUE(right.IsVisible(TGPPointF{17, 5}));
  TGPMatrix half(0.5f, 0, 0, 0.5f, 0, 0);
  ASSERT_EQ(right.Transform(&half), Ok);
  EXPECT_TRUE(right.IsVisible(TGPPointF{8, 2}));
  std::unique_ptr<TGPRegion> clone(right.Clone());
  EXPECT_EQ(clone->GetLastStatus(), Ok);
  EXPECT_TRUE(clone->IsEqual(&right, &g));
  // A failure the source has not read stays the source's: the copy starts clean.
  ASSERT_EQ(right.Union(static_cast<TGPGraphicsPath*>(nullptr)), InvalidParameter);
  std::unique_ptr<TGPRegion> cleanCopy(right.Clone());
  ASSERT_NE(cleanCopy, nullptr);
  EXPECT_EQ(cleanCopy->GetLastStatus(), Ok);
  EXPECT_EQ(right.GetLastStatus(), InvalidParameter);
  EXPECT_TRUE(cleanCopy->IsEqual(&right, &g));
  // No Windows regions here: nil, nothing recorded anywhere.
  EXPECT_EQ(TGPRegion::FromHRGN(nullptr), nullptr);
  // A region of a path.
  TGPGraphicsPath triangle;
  const TGPPointF corners[] = {{0, 0}, {10, 0}, {0, 10}};
  ASSERT_EQ(triangle.AddPolygon(corners, 3), Ok);
  TGPRegion fromPath(&triangle);
  EXPECT_EQ(fromPath.GetLastStatus(), Ok);
  EXPECT_TRUE(fromPath.IsVisible(TGPPointF{2, 2}));
  EXPECT_FALSE(fromPath.IsVisible(TGPPointF{8, 8}));
}

TEST_F(DynamicSet, BitmapLockBitsStatusTable) {
  TGPBitmap bitmap(4, 3);
  ASSERT_EQ(bitmap.GetLastStatus(), Ok);
  ARGB pixel = 0;
  BitmapData data;
  BitmapData second;
  std::uint32_t own[2 * 2] = {};
  BitmapData user;
  user.Scan0 = own;
  user.Stride = 8;
  using Row = StatusRow<TGPBitmap>;
  RunStatusTable<TGPBitmap>(bitmap, {
      Row{"a part beyond the bitmap",
          [&](TGPBitmap& b) { return b.LockBits({2, 2, 4, 4}, ImageLockMode::Read, PixelFormats::ARGB32, data); },
          InvalidParameter, InvalidParameter},
      Row{"a format without a layout (CMYK)",
          [&](TGPBitmap& b) { return b.LockBits({0, 0, 4, 3}, ImageLockMode::Read, PixelFormat{0x200F}, data); },
          NotImplemented, NotImplemented},
      Row{"UnlockBits without a lock", [&](TGPBitmap& b) { return b.UnlockBits(data); }, WrongState, WrongState},
      Row{"LockBits for writing",
          [&](TGPBitmap& b) {
            return b.LockBits({1, 1, 2, 2}, ImageLockMode::Read | ImageLockMode::Write, PixelFormats::ARGB32, data);
          },
          Ok, Ok},
      Row{"a second lock",
          [&](TGPBitmap& b) { return b.LockBits({0, 0, 1, 1}, ImageLockMode::Read, PixelFormats::ARGB32, second); },
          WrongState, WrongState},
      Row{"UnlockBits",
          [&](TGPBitmap& b) {
            EXPECT_EQ(data.Width, 2u);
            EXPECT_EQ(data.Height, 2u);
            EXPECT_GE(data.Stride, 8);
            // Half-transparent red at the part's (1, 0): unpremultiplied ARGB as GDI+ lays it out.
            auto* row = static_cast<std::uint32_t*>(data.Scan0);
            EXPECT_EQ(row[1], 0u);  // a new bitmap is transparent
            row[1] = 0x80FF0000;
            return b.UnlockBits(data);
          },
          Ok, Ok},
      Row{"into the caller's buffer",
          [&](TGPBitmap& b) {
            return b.LockBits({1, 1, 2, 2}, ImageLockMode::Read | ImageLockMode::UserInputBuffer,
                              PixelFormats::ARGB32, user);
          },
          Ok, Ok},
      Row{"UnlockBits of a read", [&](TGPBitmap& b) { return b.UnlockBits(user); }, Ok, Ok},
  });
  ASSERT_EQ(bitmap.GetPixel(2, 1, pixel), Ok);
  EXPECT_EQ(pixel >> 24, 0x80u);
  EXPECT_EQ((pixel >> 16) & 0xFF, 0xFFu);
  EXPECT_EQ(pixel & 0xFFFF, 0u);
  EXPECT_EQ(own[1], 0x80FF0000u);  // the written pixel came back through the caller's buffer
  EXPECT_EQ(own[0], 0u);
}

}  // namespace
}  // namespace tidewell::gdiplus
