// The static wrapper set: status conventions, the font cache, encoders and the things that mean nothing here.

#include <QBuffer>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "graphics/gdiplus/tests/gp_fixture.h"
#include "graphics/gdiplus/tests/metafile_fixtures.h"
#include "platform/ui/metafile_decoder.h"
#include "platform/ui/painter_canvas.h"
#include "testsupport/temp_dir.h"

namespace tidewell::static_gdiplus::test {
namespace {

// Exercises the wrapper classes over the flat Gdip functions, and in places those functions
// themselves, by making objects, drawing on small images and checking statuses and pixels. Tests
// that use g_ or bmp_ call NewCanvas first, because it sets up the graphics and the bitmap it
// draws on; Pixel then reads the result back. A wrapper keeps a failure until GetLastStatus is
// called, so the order of calls and status reads is part of what is tested. Objects taken straight
// from the flat functions have to be disposed of by hand or handed to a wrapper that frees them.
class Wrappers : public GpTest {};

// The layer is shut down by hand first, so the matrix constructor has to start it again. The inner
// block ends the matrix's life while the layer is still running.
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
  // With all six elements zero the determinant is 0, so no inverse exists and Invert has to fail.
  TGPMatrix m(0, 0, 0, 0, 0, 0);
  EXPECT_EQ(m.Invert(), InvalidParameter);  // not invertible
  // Reset returns its own Ok but does not overwrite the failure stored by Invert. The first
  // GetLastStatus hands that failure out and clears it, so the second gives Ok; swapping the reads
  // or adding one between them changes the results.
  EXPECT_EQ(m.Reset(), Ok);
  EXPECT_EQ(m.GetLastStatus(), InvalidParameter);
  EXPECT_EQ(m.GetLastStatus(), Ok);
}

// Fonts differ from the matrix above: reading the status does not clear it, so both reads give the
// same failure. The GetSize call on the failed font comes before them and does not disturb it
// either.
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
  // The constructor from a handle and a status stores the status it is given as it stands, here
  // with no handle behind it.
  TGPBrush plain(nullptr, NotImplemented);
  EXPECT_EQ(plain.GetLastStatus(), NotImplemented);
  // The rectangle has a width of 0 and so no area for a gradient to span. The test asks only for
  // some failure and does not fix which code is returned.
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
      // An alias reports the name it was asked for, in the same letter case: "tahoma" comes back
      // as "tahoma", not as the name of whatever font stands in for it.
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
  // The font from MakeFontEx stays with the graphics and must not be deleted by the caller, unlike
  // the one from MakeFont. A later call with a changed style or size may replace it, so first is
  // compared only while f is unchanged.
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
  // MakeFont gives the caller a font of its own, hence the unique_ptr.
  std::unique_ptr<TGPFont> font(g_->MakeFont(f));
  EXPECT_EQ(font->GetLastStatus(), Ok);
  // An empty wrapper serves as the receiver: GetFamily fills it with the font's family. Passing no
  // receiver at all is refused, as the last line of the test shows.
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
  // The count is passed by reference because it works both ways: it tells the call how many
  // colours there are and carries a count back. That is why each call here gets a variable and not
  // a literal.
  std::int32_t count = 3;
  ASSERT_EQ(brush.SetSurroundColors(colours, count), Ok);
  EXPECT_EQ(count, 3);
  ARGB out[3] = {};
  // Room for 2 colours is too little for the 3 points of the path. The call fails and leaves the
  // count at 2, so a caller can't learn the needed size from it; GetPointCount gives that.
  std::int32_t small = 2;
  EXPECT_EQ(brush.GetSurroundColors(out, small), InsufficientBuffer);
  EXPECT_EQ(small, 2);
  std::int32_t enough = 3;
  EXPECT_EQ(brush.GetSurroundColors(out, enough), Ok);
  EXPECT_EQ(out[2], 0xFF0000FFu);
  EXPECT_EQ(brush.GetSurroundColors(nullptr, enough), InvalidParameter);
  // Four colours for three points are refused. The array holds only three, so the refusal has to
  // come before a fourth would be read.
  std::int32_t tooMany = 4;
  EXPECT_EQ(brush.SetSurroundColors(colours, tooMany), InvalidParameter);
}

TEST_F(Wrappers, RotateAtTurnsAboutTheCentreInBothOrders) {
  for (MatrixOrder order : {MatrixOrderPrepend, MatrixOrderAppend}) {
    TGPMatrix m;
    // Seen from the centre (10, 10), the point (20, 10) lies at (10, 0). A quarter turn takes that
    // to (0, 10), which is (10, 20) again in full coordinates. The matrix starts as the identity,
    // so both orders must agree.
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
  // Prepending puts the turn before the existing move, so the offset stays (5, 0). Appending turns
  // the result of the move as well, which carries the offset (5, 0) to (0, 5).
  a.RotateAt(90, TGPPointF{0, 0}, MatrixOrderPrepend);
  b.RotateAt(90, TGPPointF{0, 0}, MatrixOrderAppend);
  EXPECT_NEAR(a.OffsetX(), 5, 1e-5);
  EXPECT_NEAR(b.OffsetY(), 5, 1e-5);
}

TEST_F(Wrappers, PenGivesABrushWrapperOfItsFillType) {
  TGPHatchBrush hatch(HatchStyleCross, 0xFF112233, 0xFF445566);
  TGPPen pen(&hatch, 2);
  EXPECT_EQ(pen.GetPenType(), PenType::HatchFill);
  // GetBrush makes a new wrapper that the caller owns. Its dynamic type follows the pen's fill
  // type, so a cast to the matching brush class succeeds and gives access to the hatch style and
  // colours.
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
                        {3, EncoderClsidTIFF}, {4, EncoderClsidGIF}, {7, CLSID{}}};
  for (const Case& c : cases) {
    // The value starts out filled so that the row for type 7, which has no encoder, shows that a
    // failed lookup clears the result as well as returning false.
    CLSID got{1, 2, 3, {4}};
    EXPECT_EQ(GetEncoderClsid(c.type, got), !(c.clsid == CLSID{})) << c.type;
    EXPECT_TRUE(got == c.clsid) << c.type;
  }
  // Quality is clamped to 0 to 100: 150 becomes 100, -5 becomes 0, and 75 passes unchanged.
  for (auto [in, out] : {std::pair{150, 100u}, {-5, 0u}, {75, 75u}}) {
    TQualityParameters q;
    MakeQualityParameters(in, q);
    ASSERT_EQ(q.Parameters.Count, 1u);
    EXPECT_TRUE(q.Parameters.Parameter[0].Guid == EncoderQuality);
    EXPECT_EQ(q.Parameters.Parameter[0].Type, 4u);
    // Value is an untyped pointer to the number, so it has to be read back as a 32-bit unsigned
    // integer.
    EXPECT_EQ(*static_cast<std::uint32_t*>(q.Parameters.Parameter[0].Value), out);
  }
}

TEST_F(Wrappers, GraphicsOnTheCanvasAndBackToIt) {
  QImage img(20, 20, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::white);
  {
    // The canvas and the graphics live in this block so that both are gone, and the painting has
    // ended, before the pixels of img are read. The graphics is declared second and therefore
    // destroyed first, while its canvas still exists.
    QPainterCanvas canvas(&img);
    TGPGraphics g(&canvas);
    ASSERT_EQ(g.GetLastStatus(), Ok);
    TGPSolidBrush red(0xFFFF0000);
    // The move by (5, 5) puts the 5 x 5 square on device pixels 5 to 9, which is why (6, 6) is red
    // and (3, 3) stays white.
    g.TranslateTransform(5, 5);
    g.FillRectangle(&red, 0, 0, 5, 5);
    HDC dc = g.GetHDC();
    // A graphics made on a canvas hands out that same canvas, not a new one.
    ASSERT_EQ(dc, &canvas);
    // The canvas draws in device pixels, free of the graphics' transform.
    dc->SetBrush(MakeColor(0, 0, 0));
    dc->FillRect(CanvasRect{0, 0, 2, 2});
    g.ReleaseHDC(dc);
    EXPECT_EQ(g.GetLastStatus(), Ok);
    // After the release the transform must apply again: 10 + 5 puts this square on pixels 15 and
    // 16, and (16, 16) is checked below. Had the move been lost, it would lie on 10 and 11.
    g.FillRectangle(&red, 10, 10, 2, 2);
  }
  EXPECT_EQ(img.pixel(6, 6), qRgb(255, 0, 0));
  EXPECT_EQ(img.pixel(1, 1), qRgb(0, 0, 0));
  EXPECT_EQ(img.pixel(16, 16), qRgb(255, 0, 0));
  EXPECT_EQ(img.pixel(3, 3), qRgb(255, 255, 255));
}

TEST_F(Wrappers, GraphicsOnAnImageHandsOutACanvasOnTheSamePixels) {
  NewCanvas(10, 10);
  // If this move applied to the canvas too, the rectangle drawn below would fall far outside the
  // 10 x 10 bitmap and leave no blue pixel.
  g_->TranslateTransform(100, 100);  // the canvas works in device pixels
  HDC dc = g_->GetHDC();
  ASSERT_NE(dc, nullptr);
  HDC second = nullptr;
  EXPECT_EQ(GdipGetDC(g_->Native(), &second), ObjectBusy);  // one at a time
  dc->SetBrush(MakeColor(0, 0, 255));
  // The rectangle is given by its edges, with right and bottom left out: it covers pixels 2 and 3,
  // so (3, 3) is blue and (4, 4) is still white. Read as a width and height of 4 it would reach
  // pixel 5.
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
  // A system colour is looked up first and the alpha put in front of the result: white with alpha
  // 0x80 gives 0x80FFFFFF. The opaque form uses 0xFF in the same place.
  EXPECT_EQ(ColorToARGB(0x80, clWindow), 0x80FFFFFFu);
  EXPECT_EQ(ColorToOpaqueARGB(clHighlight), 0xFF0078D7u);
  // The alpha comes first, then red, green and blue, from the highest byte to the lowest. The
  // three getters below take the same value apart again.
  EXPECT_EQ(MakeARGB(1, 2, 3, 4), 0x01020304u);
  EXPECT_EQ(GetRed(0x01020304), 2);
  EXPECT_EQ(GetGreen(0x01020304), 3);
  EXPECT_EQ(GetBlue(0x01020304), 4);
  EXPECT_EQ(GetDrawScale(), 1.0f);
}

TEST_F(Wrappers, GraphicsOnANilImageHasNoHandle) {
  TGPGraphics g(static_cast<TGPImage*>(nullptr));
  // Building on a nil image is not itself a failure; the missing handle shows only when the first
  // drawing call is refused.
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
  // The layout box is far larger than the text, so the word is not wrapped or cut and the measure
  // is its natural size. A length of -1 means the whole string.
  g_->MeasureString("Tidewell", -1, g_->MakeFontEx(f), TGPRectF{0, 0, 10000, 10000}, box);
  // Rounding is to the nearest whole number, with halves going away from zero, so 40.4 gives 40
  // and 40.5 gives 41. Cutting the fraction off would fail here for some widths.
  EXPECT_EQ(g_->TextWidth("Tidewell", f), std::lround(box.Width));
  EXPECT_EQ(g_->TextHeight("Tidewell", f), std::lround(box.Height));
  EXPECT_GT(g_->TextWidth("Tidewell", f), g_->TextWidth("Tide", f));
}

TEST_F(Wrappers, BitmapToStreamLoadsBack) {
  QImage img(6, 4, QImage::Format_RGB32);
  img.fill(qRgb(10, 20, 30));
  // The caller owns the returned stream. It is declared before the bitmap and so destroyed after
  // it, which keeps the stream alive for as long as the bitmap that was loaded from it.
  std::unique_ptr<std::iostream> stream(BitmapToStream(img));
  std::unique_ptr<TGPBitmap> back(TGPBitmap::FromStream(stream.get()));
  ASSERT_EQ(back->GetLastStatus(), Ok);
  EXPECT_EQ(back->GetFormat(), ifBMP);
  ARGB c = 0;
  back->GetPixel(5, 3, c);
  // 10, 20 and 30 are 0x0A, 0x14 and 0x1E. The source format has no alpha, so the pixel comes back
  // opaque.
  EXPECT_EQ(c, 0xFF0A141Eu);
}

// An enhanced metafile of our own: a 40 x 20 device-unit picture, a red rectangle over its left half.
std::string RedHalfEmf() {
  std::string b;
  // Appends the four bytes as they lie in memory. The metafile format is little-endian, so the
  // helper relies on a little-endian machine.
  auto i32 = [&](std::int32_t v) { b.append(reinterpret_cast<const char*>(&v), 4); };
  // Header: type, size, bounds, frame (0.01 mm), signature, version, bytes, records, handles + reserved,
  // description (count, offset), palette entries, device size (pixels), device size (mm).
  const std::int32_t header[] = {1,       88, 0, 0, 39, 19, 0, 0,    1058, 529, 0x464D4520,
                                 0x10000, 0,  6, 2, 0,  0,  0, 1024, 768,  271, 203};
  // The 22 values make 88 bytes, the size the header states. The frame follows from the device: 40
  // pixels x 271 mm / 1024 pixels is about 10.58 mm, hence 1058, and 20 x 203 / 768 is about 5.29
  // mm, hence 529. Two handles are declared because index 0 is reserved and the brush takes index
  // 1. The record count of 6 includes the header, so adding a record below means raising it.
  for (std::int32_t v : header) i32(v);
  // clang-format off
  const std::int32_t records[] = {
      39, 24, 1, 0, 0x000000FF, 0,  // a solid red brush as object 1
      37, 12, 1,                    // select it
      37, 12, std::int32_t(0x80000008u),  // the stock null pen
      43, 24, 0, 0, 20, 20,         // the rectangle
      14, 20, 0, 16, 20,            // end of file
  };
  // clang-format on
  for (std::int32_t v : records) i32(v);
  // The size is known only after every record has been appended: 88 bytes of header and 92 of
  // records give 180. Each record states its own size in bytes, counting its type and size words.
  const std::int32_t total = static_cast<std::int32_t>(b.size());
  // The byte count is the 13th value of the header, at offset 12 x 4 = 48, and was written as 0
  // above.
  std::memcpy(b.data() + 48, &total, 4);
  return b;
}

using tidewell::test::RedRectangleWmf;

// Metafiles load from data, a stream or a file, measure at their own size and draw as the platform's decoder
// draws them; other bytes are no metafile.
TEST_F(Wrappers, MetafilesLoadMeasureAndDrawThroughTheDecoder) {
  struct Case {
    const char* what;
    std::string bytes;
    GUID format;
  };
  const Case cases[] = {{"EMF", RedHalfEmf(), ImageFormatEMF}, {"WMF", RedRectangleWmf(), ImageFormatWMF}};
  tidewell::test::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TMetafilePicture decoder;
    ASSERT_TRUE(decoder.Load({reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()}));
    const QSize size = decoder.Size();
    ASSERT_FALSE(size.isEmpty());
    // The platform decoder's own picture, at its own size on white, is the reference. Converting
    // to a format without alpha makes it comparable with the canvas pixels, whose alpha is forced
    // to 0xFF in the comparison below.
    const QImage expected = decoder.ToImage(size, Qt::white).convertToFormat(QImage::Format_RGB32);

    // The extension says nothing about the kind of picture, so the loader has to recognise it from
    // the bytes.
    const auto file = dir / (std::string(c.what) + ".bin");
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before it is opened for loading. A named stream would still be open then and might hold them
    // in its buffer.
    std::ofstream(file, std::ios::binary) << c.bytes;
    const std::u16string wide = file.u16string();
    // Each load moves the read position of its stream, so each gets a stream of its own.
    std::stringstream data(c.bytes), stream(c.bytes);
    GpImage* loaded[3] = {};
    ASSERT_EQ(GdipLoadImageFromStream(&data, &loaded[0]), Ok);
    ASSERT_EQ(GdipCreateMetafileFromStream(&stream, &loaded[1]), Ok);
    ASSERT_EQ(GdipCreateMetafileFromFile(wide.c_str(), &loaded[2]), Ok);
    for (GpImage* img : loaded) {
      ImageType type = ImageTypeUnknown;
      GUID format{};
      std::uint32_t w = 0, h = 0;
      EXPECT_EQ(GdipGetImageType(img, &type), Ok);
      EXPECT_EQ(type, ImageTypeMetafile);
      EXPECT_EQ(GdipGetImageRawFormat(img, &format), Ok);
      EXPECT_EQ(std::memcmp(&format, &c.format, sizeof format), 0);
      EXPECT_EQ(GdipGetImageWidth(img, &w), Ok);
      EXPECT_EQ(GdipGetImageHeight(img, &h), Ok);
      EXPECT_EQ(int(w), size.width());
      EXPECT_EQ(int(h), size.height());
      // A fresh canvas of exactly the picture's size for each of the three images: nothing is
      // scaled, and nothing from the previous image can hide a failed draw.
      NewCanvas(size.width(), size.height());
      EXPECT_EQ(GdipDrawImageRectI(g_->Native(), img, 0, 0, size.width(), size.height()), Ok);
      // Differences are counted and checked once, so a bad picture gives one failure with a number
      // and not one for each pixel.
      int differing = 0;
      for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) differing += (Pixel(x, y) | 0xFF000000u) != expected.pixel(x, y);
      EXPECT_EQ(differing, 0);
      // These are bare handles with no wrapper to free them.
      GdipDisposeImage(img);
    }
  }
  // The picture itself: red where the rectangle is, white beside it.
  TMetafilePicture emf;
  const std::string bytes = RedHalfEmf();
  ASSERT_TRUE(emf.Load({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}));
  const QImage e = emf.ToImage(emf.Size(), Qt::white);
  // The rectangle covers units 0 to 20 of 40, so a quarter of the way across is inside it and
  // three quarters is outside, whatever pixel size the decoder chooses.
  EXPECT_EQ(e.pixel(e.width() / 4, e.height() / 2), qRgb(255, 0, 0));
  EXPECT_EQ(e.pixel(e.width() * 3 / 4, e.height() / 2), qRgb(255, 255, 255));

  // Not a metafile: the metafile forms refuse a PNG; a broken metafile is no image; a missing file is missing.
  QImage png(4, 4, QImage::Format_RGB32);
  png.fill(Qt::red);
  QByteArray pngBytes;
  QBuffer buffer(&pngBytes);
  buffer.open(QIODevice::WriteOnly);
  png.save(&buffer, "PNG");
  std::stringstream pngStream(pngBytes.toStdString());
  std::string broken(44, '\0');
  // The type word 1 here and the signature at offset 40 make these bytes look like an enhanced
  // metafile, but 44 bytes end well before an 88-byte header does. The data is therefore
  // recognised and then found unusable.
  broken[0] = 1;
  broken.replace(40, 4, " EMF");
  std::stringstream brokenStream(broken), brokenData(broken);
  // Starts as a non-null dummy so that the null check after the first call proves that a failed
  // load clears its output.
  GpImage* out = reinterpret_cast<GpImage*>(1);
  EXPECT_EQ(GdipCreateMetafileFromStream(&pngStream, &out), GenericError);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(GdipCreateMetafileFromStream(&brokenStream, &out), UnknownImageFormat);
  EXPECT_EQ(GdipLoadImageFromStream(&brokenData, &out), UnknownImageFormat);
  EXPECT_EQ(GdipCreateMetafileFromFile(u"/nonexistent/x.emf", &out), FileNotFound);
  EXPECT_EQ(out, nullptr);
}

// A source rectangle in a physical unit is measured with the image's own resolution.
TEST_F(Wrappers, DrawImageTakesSourceRectanglesInPhysicalUnits) {
  // 40 x 40 pixels at 192 dpi: red on the left half, blue on the right.
  Bitmap source(40, 40, PixelFormats::ARGB32);
  GpBitmap* src = source.Native();
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) GdipBitmapSetPixel(src, x, y, x < 20 ? 0xFFFF0000 : 0xFF0000FF);
  // The factors in the table below hold only for 192 dpi, so the resolution has to be set before
  // anything is drawn.
  ASSERT_EQ(GdipBitmapSetResolution(src, 192, 192), Ok);
  struct Case {
    const char* what;
    Unit unit;
    Single perPixel;  // units in one pixel at 192 dpi
  };
  const Case cases[] = {{"point", UnitPoint, 72.0f / 192},
                        {"inch", UnitInch, 1.0f / 192},
                        {"document", UnitDocument, 300.0f / 192},
                        {"millimetre", UnitMillimeter, 25.4f / 192}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The right half, (20, 0)-(40, 40) in pixels, stretched over the whole target.
    NewCanvas(10, 10);
    const Single k = c.perPixel;
    // In points, 20 pixels are 20 x 72 / 192 = 7.5. Measured at 96 dpi, 7.5 points would be only
    // 10 pixels, the source would start in the red half and the check at (1, 5) would fail.
    EXPECT_EQ(GdipDrawImageRectRect(g_->Native(), src, 0, 0, 10, 10, 20 * k, 0, 20 * k, 40 * k, c.unit, nullptr,
                                    nullptr, nullptr),
              Ok);
    EXPECT_EQ(Pixel(1, 5), 0xFF0000FFu);
    EXPECT_EQ(Pixel(8, 5), 0xFF0000FFu);
    // At its natural size: 20 x 40 pixels at 192 dpi cover 10 x 20 at 96.
    NewCanvas(30, 30);
    // The three checks that follow look inside the 10 x 20 result, to the right of it and below
    // it, so a wrong size in either direction shows.
    EXPECT_EQ(GdipDrawImagePointRect(g_->Native(), src, 0, 0, 20 * k, 0, 20 * k, 40 * k, c.unit), Ok);
    EXPECT_EQ(Pixel(5, 10), 0xFF0000FFu);
    EXPECT_EQ(Pixel(15, 10), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(5, 25), 0xFFFFFFFFu);
    // Through three points: the left half.
    NewCanvas(10, 10);
    // The corners are top left, top right and bottom left; the fourth follows from them. The
    // source starts at 0 this time, so red is expected.
    const TGPPointF corners[3] = {{0, 0}, {10, 0}, {0, 10}};
    EXPECT_EQ(
        GdipDrawImagePointsRect(g_->Native(), src, corners, 3, 0, 0, 20 * k, 40 * k, c.unit, nullptr, nullptr, nullptr),
        Ok);
    EXPECT_EQ(Pixel(8, 5), 0xFFFF0000u);
  }
  // World and display units have no size on an image.
  for (Unit unit : {UnitWorld, UnitDisplay})
    EXPECT_EQ(GdipDrawImageRectRect(g_->Native(), src, 0, 0, 10, 10, 0, 0, 1, 1, unit, nullptr, nullptr, nullptr),
              NotImplemented);
}

// What has no counterpart on this platform, in one table with the reason for each row.
TEST_F(Wrappers, NotImplementedTable) {
  NewCanvas(4, 4);
  GpGraphics* g = g_->Native();
  GpImage* img = bmp_->Native();
  // The outputs start as non-null dummies, so the null checks after the table prove that calls
  // answering NotImplemented still clear them.
  GpGraphics* outG = reinterpret_cast<GpGraphics*>(1);
  GpImage* outI = reinterpret_cast<GpImage*>(1);
  GpRegion* outR = reinterpret_cast<GpRegion*>(1);
  void* handle = reinterpret_cast<void*>(1);
  std::uint8_t dib[92] = {};
  // A real region and real attributes are passed to the rows that need them, so that the answer
  // concerns the platform and not a missing argument.
  GpRegion* region = nullptr;
  ASSERT_EQ(GdipCreateRegion(&region), Ok);
  GpImageAttributes* attributes = nullptr;
  ASSERT_EQ(GdipCreateImageAttributes(&attributes), Ok);
  struct Row {
    const char* what;
    Status got;
    const char* reason;
  };
  // The calls run while the table is being built, from top to bottom, as a braced list is
  // evaluated. By the time the loop starts they have all been made, and it only compares the
  // stored statuses.
  const Row rows[] = {
      {"graphics on a window", GdipCreateFromHWND(handle, &outG), "needs a window handle"},
      {"graphics on a window with ICM", GdipCreateFromHWNDICM(handle, &outG), "needs a window handle"},
      {"graphics on a printer's device", GdipCreateFromHDC2(nullptr, handle, &outG), "needs a printer device handle"},
      {"clip from an HRGN", GdipSetClipHrgn(g, handle, CombineModeReplace), "needs a GDI region handle"},
      {"region from an HRGN", GdipCreateRegionHrgn(handle, &outR), "needs a GDI region handle"},
      {"HRGN of a region", GdipGetRegionHRgn(region, g, &handle), "makes a GDI region handle"},
      {"bitmap from an HBITMAP", GdipCreateBitmapFromHBITMAP(handle, nullptr, &outI), "needs a GDI bitmap handle"},
      {"HBITMAP of a bitmap", GdipCreateHBITMAPFromBitmap(img, &handle, 0), "makes a GDI bitmap handle"},
      {"bitmap from an HICON", GdipCreateBitmapFromHICON(handle, &outI), "needs an icon handle"},
      {"HICON of a bitmap", GdipCreateHICONFromBitmap(img, &handle), "makes an icon handle"},
      {"bitmap from a DIB", GdipCreateBitmapFromGdiDib(dib, dib, &outI), "a header of no size we read"},
      {"output channel colour profile",
       GdipSetImageAttributesOutputChannelColorProfile(attributes, ColorAdjustTypeDefault, true, u"sRGB.icm"),
       "needs the colour-management (ICM) service"},
  };
  for (const Row& r : rows) EXPECT_EQ(r.got, NotImplemented) << r.what << ": " << r.reason;
  EXPECT_EQ(outG, nullptr);
  EXPECT_EQ(outI, nullptr);
  EXPECT_EQ(outR, nullptr);
  EXPECT_EQ(handle, nullptr);
  // The wrappers pass the answer on.
  TGPImageAttributes wrapped;
  EXPECT_EQ(wrapped.SetOutputChannelColorProfile("sRGB.icm"), NotImplemented);
  HBITMAP hbm = reinterpret_cast<void*>(1);
  EXPECT_EQ(bmp_->GetHBITMAP(0, hbm), NotImplemented);
  EXPECT_EQ(GdipDisposeImageAttributes(attributes), Ok);
  EXPECT_EQ(GdipDeleteRegion(region), Ok);
}

// Forms that are made here (fonts from device contexts and logical fonts, output channels, region data, bitmap
// resources) still refuse what is missing or malformed.
TEST_F(Wrappers, FormsMadeHereRefuseMissingArguments) {
  NewCanvas(4, 4);
  GpGraphics* g = g_->Native();
  GpImage* outI = reinterpret_cast<GpImage*>(1);
  GpRegion* outR = reinterpret_cast<GpRegion*>(1);
  GpFont* outF = reinterpret_cast<GpFont*>(1);
  // 92 bytes is the size of a LOGFONTW: 28 bytes of fields and 32 characters of two bytes. The
  // region row uses the first 4 of these zero bytes as data in a layout it can't read.
  std::uint8_t logfont[92] = {};
  struct Row {
    const char* what;
    Status got;
    Status want;
  };
  const Row rows[] = {
      {"region data of another layout", GdipCreateRegionRgnData(logfont, 4, &outR), InvalidParameter},
      {"output channel of no attributes",
       GdipSetImageAttributesOutputChannel(nullptr, ColorAdjustTypeDefault, true, ColorChannelFlagsC),
       InvalidParameter},
      {"font from no device context", GdipCreateFontFromDC(nullptr, &outF), InvalidParameter},
      {"no LOGFONTW", GdipCreateFontFromLogfontW(nullptr, nullptr, &outF), InvalidParameter},
      {"no LOGFONTA", GdipCreateFontFromLogfontA(nullptr, nullptr, &outF), InvalidParameter},
      {"LOGFONT of no font", GdipGetLogFontW(nullptr, g, logfont), InvalidParameter},
      {"bitmap resource that is not there", GdipCreateBitmapFromResource(nullptr, u"NO SUCH BITMAP", &outI),
       InvalidParameter},
      {"bitmap resource without a name", GdipCreateBitmapFromResource(nullptr, nullptr, &outI), InvalidParameter},
  };
  for (const Row& r : rows) EXPECT_EQ(r.got, r.want) << r.what;
  EXPECT_EQ(outI, nullptr);
  EXPECT_EQ(outR, nullptr);
  EXPECT_EQ(outF, nullptr);
  // The colour-management channel on real attributes: separation is arithmetic, clearing is always possible.
  TGPImageAttributes attributes;
  EXPECT_EQ(attributes.SetOutputChannel(ColorChannelFlagsC), Ok);
  EXPECT_EQ(attributes.ClearOutputChannel(), Ok);
}

// The forms of one operation go to the layer alike: each integer, point or separate-coordinate form draws pixel
// for pixel what its twin draws (a form that passed its values to the wrong entry point, or swapped two, would
// not).
TEST_F(Wrappers, EachFormDrawsAsItsTwin) {
  using TDraw = std::function<Status(TGPGraphics&)>;
  TGPPen pen(0xFF0000FF, 3);
  TGPSolidBrush brush(0xFF00AA00);
  // Neighbouring pixels of the tile differ in colour, so an image or texture shifted by one pixel
  // gives a different picture.
  Bitmap tile(4, 4, PixelFormats::ARGB32);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) ASSERT_EQ(tile.SetPixel(x, y, (x + y) % 2 ? 0xFFFF0000 : 0xFF0000FF), Ok);
  const TGPPointF fp[] = {{5, 5}, {50, 8}, {30, 35}, {8, 30}};
  // The same four points as fp. Integer and float forms can be compared exactly only because the
  // coordinates are whole numbers.
  const TGPPoint ip[] = {{5, 5}, {50, 8}, {30, 35}, {8, 30}};
  // A path built by one form, filled.
  auto path = [&](const std::function<Status(TGPGraphicsPath&)>& build) -> TDraw {
    // build is copied into the returned function because the parameter may refer to a temporary
    // that is gone when the draw runs. The brush is taken by reference and outlives the table's
    // use.
    return [&, build](TGPGraphics& g) {
      TGPGraphicsPath p;
      const Status s = build(p);
      // A failed build is returned in place of the fill's status, so the Ok check in draw catches
      // it.
      return s != Ok ? s : g.FillPath(&brush, &p);
    };
  };
  // A brush made by one form, filling the canvas.
  auto with = [&](const std::function<TGPBrush*()>& make) -> TDraw {
    // make is copied for the same reason as build above. Each draw makes a new brush, which the
    // unique_ptr frees, and a brush that failed to build reports its own status without filling.
    return [make](TGPGraphics& g) {
      std::unique_ptr<TGPBrush> b(make());
      return b->GetLastStatus() != Ok ? b->GetLastStatus() : g.FillRectangle(b.get(), 0, 0, 60, 40);
    };
  };
  // The type of the literals picks the overload: 5.f goes to the float form and 5 to the integer
  // form. Changing a suffix can quietly turn a row into a comparison of a form with itself.
  const struct {
    const char* what;
    TDraw a, b;
  } twins[] = {
      {"DrawLine", [&](TGPGraphics& g) { return g.DrawLine(&pen, 5.f, 5.f, 50.f, 30.f); },
       [&](TGPGraphics& g) {
         return g.DrawLine(&pen, TGPPointF{5, 5}, TGPPointF{50, 30});
       }},
      {"DrawRectangle",
       [&](TGPGraphics& g) {
         return g.DrawRectangle(&pen, TGPRectF{5, 6, 40, 25});
       },
       [&](TGPGraphics& g) { return g.DrawRectangle(&pen, 5.f, 6.f, 40.f, 25.f); }},
      {"DrawRectangle, integer", [&](TGPGraphics& g) { return g.DrawRectangle(&pen, 5, 6, 40, 25); },
       [&](TGPGraphics& g) { return g.DrawRectangle(&pen, 5.f, 6.f, 40.f, 25.f); }},
      {"DrawEllipse",
       [&](TGPGraphics& g) {
         return g.DrawEllipse(&pen, TGPRectF{5, 6, 40, 25});
       },
       [&](TGPGraphics& g) { return g.DrawEllipse(&pen, 5.f, 6.f, 40.f, 25.f); }},
      {"DrawEllipse, integer", [&](TGPGraphics& g) { return g.DrawEllipse(&pen, 5, 6, 40, 25); },
       [&](TGPGraphics& g) { return g.DrawEllipse(&pen, 5.f, 6.f, 40.f, 25.f); }},
      {"DrawArc", [&](TGPGraphics& g) { return g.DrawArc(&pen, 5.f, 6.f, 40.f, 25.f, 30.f, 200.f); },
       [&](TGPGraphics& g) {
         return g.DrawArc(&pen, TGPRectF{5, 6, 40, 25}, 30.f, 200.f);
       }},
      {"DrawBezier", [&](TGPGraphics& g) { return g.DrawBezier(&pen, 5.f, 5.f, 50.f, 8.f, 30.f, 35.f, 8.f, 30.f); },
       [&](TGPGraphics& g) { return g.DrawBezier(&pen, fp[0], fp[1], fp[2], fp[3]); }},
      {"DrawBeziers", [&](TGPGraphics& g) { return g.DrawBeziers(&pen, fp, 4); },
       [&](TGPGraphics& g) { return g.DrawBezier(&pen, fp[0], fp[1], fp[2], fp[3]); }},
      {"FillRectangle",
       [&](TGPGraphics& g) {
         return g.FillRectangle(&brush, TGPRectF{5, 6, 40, 25});
       },
       [&](TGPGraphics& g) { return g.FillRectangle(&brush, 5.f, 6.f, 40.f, 25.f); }},
      {"FillRectangle, integer", [&](TGPGraphics& g) { return g.FillRectangle(&brush, 5, 6, 40, 25); },
       [&](TGPGraphics& g) { return g.FillRectangle(&brush, 5.f, 6.f, 40.f, 25.f); }},
      {"FillEllipse",
       [&](TGPGraphics& g) {
         return g.FillEllipse(&brush, TGPRectF{5, 6, 40, 25});
       },
       [&](TGPGraphics& g) { return g.FillEllipse(&brush, 5.f, 6.f, 40.f, 25.f); }},
      {"FillEllipse, integer", [&](TGPGraphics& g) { return g.FillEllipse(&brush, 5, 6, 40, 25); },
       [&](TGPGraphics& g) { return g.FillEllipse(&brush, 5.f, 6.f, 40.f, 25.f); }},
      {"FillPolygon, integer", [&](TGPGraphics& g) { return g.FillPolygon(&brush, ip, 4); },
       [&](TGPGraphics& g) { return g.FillPolygon(&brush, fp, 4); }},
      {"DrawPath",
       [&](TGPGraphics& g) {
         TGPGraphicsPath p;
         p.AddRectangle(TGPRectF{5, 6, 40, 25});
         return g.DrawPath(&pen, &p);
       },
       [&](TGPGraphics& g) { return g.DrawRectangle(&pen, 5.f, 6.f, 40.f, 25.f); }},
      {"DrawImage at a point", [&](TGPGraphics& g) { return g.DrawImage(&tile, 7, 9); },
       [&](TGPGraphics& g) {
         return g.DrawImage(&tile, TGPRectF{7, 9, 4, 4});
       }},
      {"DrawImageRect", [&](TGPGraphics& g) { return g.DrawImageRect(&tile, 7.f, 9.f, 20.f, 12.f); },
       [&](TGPGraphics& g) {
         return g.DrawImage(&tile, TGPRectF{7, 9, 20, 12});
       }},
      {"DrawImage of a source rectangle",
       [&](TGPGraphics& g) {
         // The source rectangle is the whole 4 x 4 tile, so the result must equal drawing the
         // image without one.
         return g.DrawImage(&tile, TGPRectF{7, 9, 20, 12}, 0.f, 0.f, 4.f, 4.f, UnitPixel);
       },
       [&](TGPGraphics& g) {
         return g.DrawImage(&tile, TGPRectF{7, 9, 20, 12});
       }},
      {"SetClip of a region",
       [&](TGPGraphics& g) {
         // The clip's status is not returned, but a clip that failed on one side only would let
         // the fill cover the whole canvas there and differ from its twin.
         TGPRegion r(TGPRectF{10, 10, 20, 15});
         g.SetClip(&r);
         return g.FillRectangle(&brush, 0, 0, 60, 40);
       },
       [&](TGPGraphics& g) {
         TGPGraphicsPath p;
         p.AddRectangle(TGPRectF{10, 10, 20, 15});
         g.SetClip(&p);
         return g.FillRectangle(&brush, 0, 0, 60, 40);
       }},
      {"ExcludeClip of a region",
       [&](TGPGraphics& g) {
         TGPRegion r(TGPRectF{10, 10, 20, 15});
         g.ExcludeClip(&r);
         return g.FillRectangle(&brush, 0, 0, 60, 40);
       },
       [&](TGPGraphics& g) {
         g.ExcludeClip(TGPRectF{10, 10, 20, 15});
         return g.FillRectangle(&brush, 0, 0, 60, 40);
       }},
      // Paths.
      {"AddLine of points", path([](TGPGraphicsPath& p) {
         // The second line starts where the first ends, so the three points enclose a triangle
         // when filled. A single line has no area and would fail the check against the blank
         // canvas.
         p.AddLine(TGPPointF{5, 5}, TGPPointF{50, 8});
         return p.AddLine(TGPPointF{50, 8}, TGPPointF{30, 35});
       }),
       path([](TGPGraphicsPath& p) {
         p.AddLine(5.f, 5.f, 50.f, 8.f);
         return p.AddLine(50.f, 8.f, 30.f, 35.f);
       })},
      {"AddLine, integer", path([](TGPGraphicsPath& p) {
         p.AddLine(5, 5, 50, 8);
         return p.AddLine(50, 8, 30, 35);
       }),
       path([](TGPGraphicsPath& p) {
         p.AddLine(5.f, 5.f, 50.f, 8.f);
         return p.AddLine(50.f, 8.f, 30.f, 35.f);
       })},
      {"AddLines, integer", path([&](TGPGraphicsPath& p) { return p.AddLines(ip, 4); }),
       path([&](TGPGraphicsPath& p) { return p.AddLines(fp, 4); })},
      {"AddRectangle, integer", path([](TGPGraphicsPath& p) {
         return p.AddRectangle(TGPRect{5, 6, 40, 25});
       }),
       path([](TGPGraphicsPath& p) {
         return p.AddRectangle(TGPRectF{5, 6, 40, 25});
       })},
      {"AddArc", path([](TGPGraphicsPath& p) { return p.AddArc(5, 6, 40, 25, 30, 200); }), path([](TGPGraphicsPath& p) {
         return p.AddArc(TGPRectF{5, 6, 40, 25}, 30, 200);
       })},
      {"AddEllipse", path([](TGPGraphicsPath& p) { return p.AddEllipse(5, 6, 40, 25); }), path([](TGPGraphicsPath& p) {
         return p.AddEllipse(TGPRectF{5, 6, 40, 25});
       })},
      {"AddPie", path([](TGPGraphicsPath& p) { return p.AddPie(5, 6, 40, 25, 0, 360); }), path([](TGPGraphicsPath& p) {
         // A pie swept through the full 360 degrees fills the same area as the ellipse. The
         // comparison suits this helper because it fills the path and does not stroke its outline.
         return p.AddEllipse(TGPRectF{5, 6, 40, 25});
       })},
      {"AddPolygon, integer", path([&](TGPGraphicsPath& p) { return p.AddPolygon(ip, 4); }),
       path([&](TGPGraphicsPath& p) { return p.AddPolygon(fp, 4); })},
      {"AddCurve, integer", path([&](TGPGraphicsPath& p) { return p.AddCurve(ip, 4); }),
       path([&](TGPGraphicsPath& p) { return p.AddCurve(fp, 4); })},
      {"AddCurve, integer with the usual tension", path([&](TGPGraphicsPath& p) { return p.AddCurve(ip, 4, 0.5f); }),
       path([&](TGPGraphicsPath& p) { return p.AddCurve(ip, 4); })},
      {"AddBezier", path([](TGPGraphicsPath& p) { return p.AddBezier(5, 5, 50, 8, 30, 35, 8, 30); }),
       path([&](TGPGraphicsPath& p) { return p.AddBezier(fp[0], fp[1], fp[2], fp[3]); })},
      // Brushes.
      {"texture of a rectangle, integer", with([&] {
         return new TGPTextureBrush(&tile, WrapModeTile, TGPRect{0, 0, 2, 4});
       }),
       with([&] {
         return new TGPTextureBrush(&tile, WrapModeTile, TGPRectF{0, 0, 2, 4});
       })},
      {"texture of separate coordinates",
       with([&] { return new TGPTextureBrush(&tile, WrapModeTile, 0.f, 0.f, 2.f, 4.f); }),
       with([&] { return new TGPTextureBrush(&tile, WrapModeTile, 0, 0, 2, 4); })},
      {"texture with attributes", with([&] {
         return new TGPTextureBrush(&tile, TGPRectF{0, 0, 2, 4});
       }),
       with([&] {
         return new TGPTextureBrush(&tile, TGPRect{0, 0, 2, 4});
       })},
      {"linear gradient between points, integer", with([] {
         return new TGPLinearGradientBrush(TGPPoint{0, 0}, TGPPoint{60, 0}, 0xFF000000, 0xFFFFFFFF);
       }),
       with([] {
         return new TGPLinearGradientBrush(TGPPointF{0, 0}, TGPPointF{60, 0}, 0xFF000000, 0xFFFFFFFF);
       })},
      {"linear gradient over a rectangle, integer", with([] {
         return new TGPLinearGradientBrush(TGPRect{0, 0, 60, 40}, 0xFF000000, 0xFFFFFFFF, LinearGradientModeVertical);
       }),
       with([] {
         return new TGPLinearGradientBrush(TGPRectF{0, 0, 60, 40}, 0xFF000000, 0xFFFFFFFF, LinearGradientModeVertical);
       })},
      {"linear gradient at an angle, integer", with([] {
         return new TGPLinearGradientBrush(TGPRect{0, 0, 60, 40}, 0xFF000000, 0xFFFFFFFF, 30.f, true);
       }),
       with([] {
         return new TGPLinearGradientBrush(TGPRectF{0, 0, 60, 40}, 0xFF000000, 0xFFFFFFFF, 30.f, true);
       })},
  };
  const QImage blank = [&] {
    NewCanvas(60, 40);
    // A deep copy, because the next NewCanvas sets up another bitmap and the image has to outlast
    // this one.
    return bmp_->Pixels().copy();
  }();
  auto draw = [&](const TDraw& f) {
    // Each draw starts on a new canvas, so a clip set by one form can't affect the next.
    NewCanvas(60, 40);
    EXPECT_EQ(f(*g_), Ok);
    return bmp_->Pixels().copy();
  };
  for (const auto& t : twins) {
    SCOPED_TRACE(t.what);
    const QImage a = draw(t.a);
    // Two forms that both drew nothing would match each other, so the first must also differ from
    // the untouched canvas.
    EXPECT_NE(a, blank) << "nothing drawn";
    EXPECT_EQ(a, draw(t.b));
  }
}

// The matrix's integer forms give what its float forms give, rounded; the constructor from a rectangle and
// its image parallelogram likewise.
TEST_F(Wrappers, MatrixFormsAgree) {
  // This matrix maps x to 2x + 10 and y to 3y + 20. So (1.5, 2) goes to (13, 26) and (4, 5) to
  // (18, 35).
  TGPMatrix m(2, 0, 0, 3, 10, 20);
  TGPPointF f[] = {{1.5f, 2}, {4, 5}};
  TGPPoint i[] = {{1, 2}, {4, 5}};
  ASSERT_EQ(m.TransformPoints(f, 2), Ok);
  ASSERT_EQ(m.TransformPoints(i, 2), Ok);
  EXPECT_EQ(f[0].X, 13);
  EXPECT_EQ(f[0].Y, 26);
  EXPECT_EQ(i[1].X, 18);
  EXPECT_EQ(i[1].Y, 35);
  // Vectors are scaled but not moved: (1, 2) becomes (2, 6), without the 10 and 20 that a point
  // would gain.
  TGPPoint v[] = {{1, 2}};
  TGPPointF vf[] = {{1, 2}};
  ASSERT_EQ(m.TransformVectors(v, 1), Ok);
  ASSERT_EQ(m.TransformVectors(vf, 1), Ok);
  EXPECT_EQ(v[0].X, 2);
  EXPECT_EQ(v[0].Y, 6);
  EXPECT_EQ(vf[0].X, 2);
  // These are the images of the unit square's corners (0, 0), (1, 0) and (0, 1) under m: for
  // example, (1, 0) goes to (2 + 10, 20). The matrices built from them must therefore have the
  // elements of m.
  const TGPPointF plgF[] = {{10, 20}, {12, 20}, {10, 23}};
  const TGPPoint plgI[] = {{10, 20}, {12, 20}, {10, 23}};
  TGPMatrix fromF(TGPRectF{0, 0, 1, 1}, plgF), fromI(TGPRect{0, 0, 1, 1}, plgI);
  TMatrixArray a{}, b{}, want{};
  ASSERT_EQ(fromF.GetElements(a), Ok);
  ASSERT_EQ(fromI.GetElements(b), Ok);
  ASSERT_EQ(m.GetElements(want), Ok);
  for (int k = 0; k < 6; ++k) {
    EXPECT_FLOAT_EQ(a[k], want[k]) << k;
    EXPECT_FLOAT_EQ(b[k], want[k]) << k;
  }
}

// A path and a region the layer made are taken over by their wrappers, with the status of the call that made
// them: the wrapper works on them and frees them.
TEST_F(Wrappers, PathAndRegionWrapHandlesTheLayerMade) {
  // The derived types only forward a handle and a status to the base constructor, which is the
  // route a wrapper takes when it adopts an existing handle.
  struct Path : TGPGraphicsPath {
    Path(GpPath* h, Status s) : TGPGraphicsPath(h, s) {}
  };
  struct Region : TGPRegion {
    Region(GpRegion* h, Status s) : TGPRegion(h, s) {}
  };
  GpPath* made = nullptr;
  ASSERT_EQ(GdipCreatePath(FillModeAlternate, &made), Ok);
  // From here the wrapper owns the path, so the test must not delete it as well. The same goes for
  // the region below.
  Path p(made, Ok);
  EXPECT_EQ(p.AddLine(1.f, 2.f, 3.f, 4.f), Ok);
  EXPECT_EQ(p.GetPointCount(), 2);
  // A creation that failed has no handle; the wrapper still carries its status to the caller.
  Path failed(nullptr, OutOfMemory);
  EXPECT_EQ(failed.GetLastStatus(), OutOfMemory);

  GpRegion* region = nullptr;
  const TGPRectF inside{10, 10, 20, 15};
  ASSERT_EQ(GdipCreateRegionRect(&inside, &region), Ok);
  Region r(region, Ok);
  NewCanvas(60, 40);
  TGPSolidBrush brush(0xFF00AA00);
  // The clip covers x from 10 to 29 and y from 10 to 24. The fill over the whole canvas therefore
  // reaches (15, 15) and leaves (5, 5) white, which shows that the wrapper really works on the
  // region it was given.
  ASSERT_EQ(g_->SetClip(&r), Ok);
  ASSERT_EQ(g_->FillRectangle(&brush, 0, 0, 60, 40), Ok);
  EXPECT_EQ(Pixel(15, 15), 0xFF00AA00u);
  EXPECT_EQ(Pixel(5, 5), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace tidewell::static_gdiplus::test
