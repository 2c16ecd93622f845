// The static wrapper set: status conventions, the font cache, encoders and the things that mean nothing here.

#include <QBuffer>
#include <sstream>

#include "graphics/gdiplus/tests/gp_fixture.h"
#include "platform/ui/painter_canvas.h"

namespace tidewell::static_gdiplus::test {
namespace {

class Wrappers : public GpTest {};

TEST_F(Wrappers, AWrapperMadeBeforeStartUpStartsTheLayer) {
  ShutdownStaticGdiplus();
  ASSERT_FALSE(GdiplusStarted());
  {
    TGPMatrix m;  // would have worked on nothing
    EXPECT_EQ(m.GetLastStatus(), Ok);
    EXPECT_TRUE(GdiplusStarted());
    EXPECT_TRUE(m.IsIdentity());
  }
}

TEST_F(Wrappers, FailureStaysUntilReadThenOk) {
  TGPMatrix m(0, 0, 0, 0, 0, 0);
  EXPECT_EQ(m.Invert(), InvalidParameter);  // not invertible
  EXPECT_EQ(m.Reset(), Ok);
  EXPECT_EQ(m.GetLastStatus(), InvalidParameter);
  EXPECT_EQ(m.GetLastStatus(), Ok);
}

TEST_F(Wrappers, FontKeepsItsFailureWhenRead) {
  TGPFontFamily family("Liberation Sans");
  ASSERT_EQ(family.GetLastStatus(), Ok);
  TGPFont font(&family, -3.0f);  // a size below zero fails
  EXPECT_EQ(font.GetSize(), 0.0f);  // value getters start from their initial value
  EXPECT_EQ(font.GetLastStatus(), InvalidParameter);
  EXPECT_EQ(font.GetLastStatus(), InvalidParameter);
}

TEST_F(Wrappers, ConstructorStoresTheStatusOfItsCall) {
  TGPFontFamily unknown("No Such Family 42");
  EXPECT_EQ(unknown.GetLastStatus(), FontFamilyNotFound);
  TGPBrush plain(nullptr, NotImplemented);
  EXPECT_EQ(plain.GetLastStatus(), NotImplemented);
  TGPLinearGradientBrush flat(TGPRectF{0, 0, 0, 10}, 0xFF000000, 0xFFFFFFFF, LinearGradientModeVertical);
  EXPECT_NE(flat.GetLastStatus(), Ok);
  // A nil wrapper goes to the layer as a null handle.
  TGPPen pen(static_cast<TGPBrush*>(nullptr));
  EXPECT_EQ(pen.GetLastStatus(), InvalidParameter);
}

TEST_F(Wrappers, FontAliasesAndUnknownFamilies) {
  struct Case {
    const char* name;
    Status status;
  };
  const Case cases[] = {{"Arial", Ok},       {"Times New Roman", Ok},  {"Courier New", Ok},
                        {"tahoma", Ok},      {"Segoe UI", Ok},         {"DejaVu Sans", Ok},
                        {"Liberation Mono", Ok}, {"Comic Sans MS", FontFamilyNotFound}};
  for (const Case& c : cases) {
    TGPFontFamily f(c.name);
    EXPECT_EQ(f.GetLastStatus(), c.status) << c.name;
    if (c.status == Ok) {
      std::string name;
      f.GetFamilyName(name);
      EXPECT_EQ(name, c.name);
    }
  }
  // A font by name falls back to the generic sans-serif family.
  TGPFont fallback("Comic Sans MS", 10);
  EXPECT_EQ(fallback.GetLastStatus(), Ok);
}

TEST_F(Wrappers, MakeFontExCachesUntilSizeStyleOrFamilyChange) {
  NewCanvas(10, 10);
  CanvasFont f;
  f.Name = "Arial";
  f.Size = 10;
  TGPFont* first = g_->MakeFontEx(f);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(g_->MakeFontEx(f), first);
  f.Style = fsBold;
  TGPFont* bold = g_->MakeFontEx(f);
  EXPECT_EQ(bold->GetStyle(), FontStyle::Bold);
  f.Size = 12;
  EXPECT_EQ(g_->MakeFontEx(f)->GetSize(), 12.0f);
}

TEST_F(Wrappers, MakeFontOfAnUnknownFamilyGivesArial) {
  NewCanvas(10, 10);
  CanvasFont f;
  f.Name = "No Such Family 42";
  f.Size = 9;
  f.Style = fsItalic | fsUnderline;
  std::unique_ptr<TGPFont> font(g_->MakeFont(f));
  EXPECT_EQ(font->GetLastStatus(), Ok);
  TGPFontFamily family(nullptr, Ok);
  ASSERT_EQ(font->GetFamily(&family), Ok);
  std::string name;
  family.GetFamilyName(name);
  EXPECT_EQ(name, "Arial");
  EXPECT_EQ(font->GetStyle(), FontStyle::Italic | FontStyle::Underline);
  EXPECT_EQ(font->GetSize(), 9.0f);
  EXPECT_EQ(font->GetFamily(nullptr), InvalidParameter);
}

TEST_F(Wrappers, SurroundColours) {
  TGPGraphicsPath path;
  const TGPPointF tri[] = {{0, 0}, {10, 0}, {5, 10}};
  path.AddPolygon(tri, 3);
  TGPPathGradientBrush brush(&path);
  EXPECT_EQ(brush.GetPointCount(), 3);
  const ARGB colours[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
  std::int32_t count = 3;
  ASSERT_EQ(brush.SetSurroundColors(colours, count), Ok);
  EXPECT_EQ(count, 3);
  ARGB out[3] = {};
  std::int32_t small = 2;
  EXPECT_EQ(brush.GetSurroundColors(out, small), InsufficientBuffer);
  EXPECT_EQ(small, 2);
  std::int32_t enough = 3;
  EXPECT_EQ(brush.GetSurroundColors(out, enough), Ok);
  EXPECT_EQ(out[2], 0xFF0000FFu);
  EXPECT_EQ(brush.GetSurroundColors(nullptr, enough), InvalidParameter);
  std::int32_t tooMany = 4;
  EXPECT_EQ(brush.SetSurroundColors(colours, tooMany), InvalidParameter);
}

TEST_F(Wrappers, RotateAtTurnsAboutTheCentreInBothOrders) {
  for (MatrixOrder order : {MatrixOrderPrepend, MatrixOrderAppend}) {
    TGPMatrix m;
    m.RotateAt(90, TGPPointF{10, 10}, order);
    TGPPointF p{20, 10};
    m.TransformPoints(&p);
    EXPECT_NEAR(p.X, 10, 1e-4);
    EXPECT_NEAR(p.Y, 20, 1e-4);
  }
  // Prepend and append differ once something is there.
  TGPMatrix a, b;
  a.Translate(5, 0);
  b.Translate(5, 0);
  a.RotateAt(90, TGPPointF{0, 0}, MatrixOrderPrepend);
  b.RotateAt(90, TGPPointF{0, 0}, MatrixOrderAppend);
  EXPECT_NEAR(a.OffsetX(), 5, 1e-5);
  EXPECT_NEAR(b.OffsetY(), 5, 1e-5);
}

TEST_F(Wrappers, PenGivesABrushWrapperOfItsFillType) {
  TGPHatchBrush hatch(HatchStyleCross, 0xFF112233, 0xFF445566);
  TGPPen pen(&hatch, 2);
  EXPECT_EQ(pen.GetPenType(), PenType::HatchFill);
  std::unique_ptr<TGPBrush> b(pen.GetBrush());
  auto* h = dynamic_cast<TGPHatchBrush*>(b.get());
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->GetHatchStyle(), HatchStyleCross);
  EXPECT_EQ(h->GetForegroundColor(), 0xFF112233u);
  TGPPen solid(0xFF000000);
  std::unique_ptr<TGPBrush> s(solid.GetBrush());
  EXPECT_NE(dynamic_cast<TGPSolidBrush*>(s.get()), nullptr);
}

TEST_F(Wrappers, EncoderClsidsAndQualityParameters) {
  struct Case {
    int type;
    CLSID clsid;
  };
  const Case cases[] = {{0, EncoderClsidPNG}, {1, EncoderClsidBMP}, {2, EncoderClsidJPEG},
                        {3, EncoderClsidTIFF}, {4, CLSID{}},        {7, CLSID{}}};
  for (const Case& c : cases) {
    CLSID got{1, 2, 3, {4}};
    EXPECT_EQ(GetEncoderClsid(c.type, got), !(c.clsid == CLSID{})) << c.type;
    EXPECT_TRUE(got == c.clsid) << c.type;
  }
  for (auto [in, out] : {std::pair{150, 100u}, {-5, 0u}, {75, 75u}}) {
    TQualityParameters q;
    MakeQualityParameters(in, q);
    ASSERT_EQ(q.Parameters.Count, 1u);
    EXPECT_TRUE(q.Parameters.Parameter[0].Guid == EncoderQuality);
    EXPECT_EQ(q.Parameters.Parameter[0].Type, 4u);
    EXPECT_EQ(*static_cast<std::uint32_t*>(q.Parameters.Parameter[0].Value), out);
  }
}

TEST_F(Wrappers, GraphicsOnTheCanvasAndBackToIt) {
  QImage img(20, 20, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::white);
  {
    QPainterCanvas canvas(&img);
    TGPGraphics g(&canvas);
    ASSERT_EQ(g.GetLastStatus(), Ok);
    TGPSolidBrush red(0xFFFF0000);
    g.TranslateTransform(5, 5);
    g.FillRectangle(&red, 0, 0, 5, 5);
    HDC dc = g.GetHDC();
    ASSERT_EQ(dc, &canvas);
    // The canvas draws in device pixels, free of the graphics' transform.
    dc->SetBrush(MakeColor(0, 0, 0));
    dc->FillRect(CanvasRect{0, 0, 2, 2});
    g.ReleaseHDC(dc);
    EXPECT_EQ(g.GetLastStatus(), Ok);
    g.FillRectangle(&red, 10, 10, 2, 2);
  }
  EXPECT_EQ(img.pixel(6, 6), qRgb(255, 0, 0));
  EXPECT_EQ(img.pixel(1, 1), qRgb(0, 0, 0));
  EXPECT_EQ(img.pixel(16, 16), qRgb(255, 0, 0));
  EXPECT_EQ(img.pixel(3, 3), qRgb(255, 255, 255));
}

TEST_F(Wrappers, GraphicsOnAnImageHandsOutACanvasOnTheSamePixels) {
  NewCanvas(10, 10);
  g_->TranslateTransform(100, 100);  // the canvas works in device pixels
  HDC dc = g_->GetHDC();
  ASSERT_NE(dc, nullptr);
  HDC second = nullptr;
  EXPECT_EQ(GdipGetDC(g_->Native(), &second), ObjectBusy);  // one at a time
  dc->SetBrush(MakeColor(0, 0, 255));
  dc->FillRect(CanvasRect{2, 2, 4, 4});
  g_->ReleaseHDC(dc);
  EXPECT_EQ(g_->GetLastStatus(), Ok);
  g_->ReleaseHDC(dc);  // not handed out any more
  EXPECT_EQ(g_->GetLastStatus(), InvalidParameter);
  EXPECT_EQ(Pixel(3, 3), 0xFF0000FFu);
  EXPECT_EQ(Pixel(4, 4), 0xFFFFFFFFu);
}

TEST_F(Wrappers, ColoursThroughTheSystemTable) {
  EXPECT_EQ(ColorToOpaqueARGB(MakeColor(1, 2, 3)), 0xFF010203u);
  EXPECT_EQ(ColorToARGB(0x80, clWindow), 0x80FFFFFFu);
  EXPECT_EQ(ColorToOpaqueARGB(clHighlight), 0xFF0078D7u);
  EXPECT_EQ(MakeARGB(1, 2, 3, 4), 0x01020304u);
  EXPECT_EQ(GetRed(0x01020304), 2);
  EXPECT_EQ(GetGreen(0x01020304), 3);
  EXPECT_EQ(GetBlue(0x01020304), 4);
  EXPECT_EQ(GetDrawScale(), 1.0f);
}

TEST_F(Wrappers, GraphicsOnANilImageHasNoHandle) {
  TGPGraphics g(static_cast<TGPImage*>(nullptr));
  EXPECT_EQ(g.GetLastStatus(), Ok);
  TGPSolidBrush black(0xFF000000);
  EXPECT_EQ(g.FillRectangle(&black, 0, 0, 1, 1), InvalidParameter);
  g.Flush();  // neither recorded nor returned
  EXPECT_EQ(g.GetLastStatus(), InvalidParameter);
  EXPECT_EQ(g.GetLastStatus(), Ok);
}

TEST_F(Wrappers, TextWidthAndHeightRoundTheMeasure) {
  NewCanvas(10, 10);
  CanvasFont f;
  f.Name = "Arial";
  f.Size = 12;
  TGPRectF box;
  g_->MeasureString("Tidewell", -1, g_->MakeFontEx(f), TGPRectF{0, 0, 10000, 10000}, box);
  EXPECT_EQ(g_->TextWidth("Tidewell", f), std::lround(box.Width));
  EXPECT_EQ(g_->TextHeight("Tidewell", f), std::lround(box.Height));
  EXPECT_GT(g_->TextWidth("Tidewell", f), g_->TextWidth("Tide", f));
}

TEST_F(Wrappers, BitmapToStreamLoadsBack) {
  QImage img(6, 4, QImage::Format_RGB32);
  img.fill(qRgb(10, 20, 30));
  std::unique_ptr<std::iostream> stream(BitmapToStream(img));
  std::unique_ptr<TGPBitmap> back(TGPBitmap::FromStream(stream.get()));
  ASSERT_EQ(back->GetLastStatus(), Ok);
  EXPECT_EQ(back->GetFormat(), ifBMP);
  ARGB c = 0;
  back->GetPixel(5, 3, c);
  EXPECT_EQ(c, 0xFF0A141Eu);
}

// What has no meaning on this platform, in one table.
TEST_F(Wrappers, NotImplementedTable) {
  NewCanvas(4, 4);
  GpGraphics* g = g_->Native();
  GpImage* img = bmp_->Native();
  GpGraphics* outG = reinterpret_cast<GpGraphics*>(1);
  GpImage* outI = reinterpret_cast<GpImage*>(1);
  GpRegion* outR = reinterpret_cast<GpRegion*>(1);
  GpFont* outF = reinterpret_cast<GpFont*>(1);
  void* handle = reinterpret_cast<void*>(1);
  std::uint8_t logfont[92] = {};
  const std::u16string name = u"x";
  std::stringstream emf;
  std::string emfBytes(44, '\0');
  emfBytes[0] = 1;
  emfBytes.replace(40, 4, " EMF");
  emf.str(emfBytes);
  std::stringstream wmf(std::string("\xD7\xCD\xC6\x9A\0\0\0\0", 8));
  struct Row {
    const char* what;
    Status got;
    Status want;
  };
  const Row rows[] = {
      {"window handle", GdipCreateFromHWND(handle, &outG), NotImplemented},
      {"window handle ICM", GdipCreateFromHWNDICM(handle, &outG), NotImplemented},
      {"device handle", GdipCreateFromHDC2(nullptr, handle, &outG), NotImplemented},
      {"HRGN clip", GdipSetClipHrgn(g, handle, CombineModeReplace), NotImplemented},
      {"region from HRGN", GdipCreateRegionHrgn(handle, &outR), NotImplemented},
      {"region data of another layout", GdipCreateRegionRgnData(logfont, 4, &outR), InvalidParameter},
      {"HRGN of a region", GdipGetRegionHRgn(outR, g, &handle), NotImplemented},
      {"bitmap from HBITMAP", GdipCreateBitmapFromHBITMAP(handle, nullptr, &outI), NotImplemented},
      {"HBITMAP of a bitmap", GdipCreateHBITMAPFromBitmap(img, &handle, 0), NotImplemented},
      {"bitmap from HICON", GdipCreateBitmapFromHICON(handle, &outI), NotImplemented},
      {"HICON of a bitmap", GdipCreateHICONFromBitmap(img, &handle), NotImplemented},
      {"bitmap from a DIB", GdipCreateBitmapFromGdiDib(logfont, logfont, &outI), NotImplemented},
      {"resource bitmap", GdipCreateBitmapFromResource(handle, name.c_str(), &outI), NotImplemented},
      {"metafile file", GdipCreateMetafileFromFile(name.c_str(), &outI), NotImplemented},
      {"metafile stream", GdipCreateMetafileFromStream(&emf, &outI), NotImplemented},
      {"ICM output channel", GdipSetImageAttributesOutputChannel(nullptr, ColorAdjustTypeDefault, true,
                                                                 ColorChannelFlagsC), InvalidParameter},
      {"font from a device context", GdipCreateFontFromDC(nullptr, &outF), NotImplemented},
      {"LOGFONTW", GdipCreateFontFromLogfontW(nullptr, logfont, &outF), NotImplemented},
      {"LOGFONTA", GdipCreateFontFromLogfontA(nullptr, logfont, &outF), NotImplemented},
      {"LOGFONT of a font", GdipGetLogFontW(nullptr, g, logfont), NotImplemented},
      {"EMF data", GdipLoadImageFromStream(&emf, &outI), UnknownImageFormat},
      {"WMF data", GdipLoadImageFromStream(&wmf, &outI), UnknownImageFormat},
  };
  for (const Row& r : rows) EXPECT_EQ(r.got, r.want) << r.what;
  EXPECT_EQ(outG, nullptr);
  EXPECT_EQ(outI, nullptr);
  EXPECT_EQ(outR, nullptr);
  EXPECT_EQ(outF, nullptr);
  // The colour-management channel on real attributes.
  TGPImageAttributes attributes;
  EXPECT_EQ(attributes.SetOutputChannel(ColorChannelFlagsC), Ok);  // separation is arithmetic; profiles are not
  EXPECT_EQ(attributes.SetOutputChannelColorProfile("sRGB.icm"), NotImplemented);
  EXPECT_EQ(attributes.ClearOutputChannel(), Ok);
  // The wrapper of HBITMAP.
  HBITMAP hbm = handle;
  EXPECT_EQ(bmp_->GetHBITMAP(0, hbm), NotImplemented);
}

}  // namespace
}  // namespace tidewell::static_gdiplus::test
