// Raster pictures over Qt: decoding, the GDI+ pictures and their container, and what Pillow reads from what
// we write (hexadecimal text, the persistence, JPEG conversion).

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <fstream>
#include <sstream>
#include <tuple>

#include "graphics/gdiplus/gdiplus_types.h"
#include "graphics/gdiplus/tests/metafile_fixtures.h"
#include "graphics/graphics_init.h"
#include "graphics/json/oziverav.h"
#include "graphics/pictures/platform_helpers.h"
#include "graphics/pictures/scaled_bitmaps.h"
#include "graphics/pictures/ui/gdip_picture.h"
#include "graphics/pictures/ui/picture_draw.h"
#include "graphics/pictures/ui/platform_helpers_ui.h"
#include "graphics/pictures/ui/raster_graphics.h"
#include "graphics/pictures/ui/tests/pillow_fixtures.h"
#include "platform/color.h"
#include "platform/resources.h"
#include "testsupport/peer_skip.h"
#include "testsupport/qt/qt_app.h"

namespace tidewell {
namespace {

// Fixture for the raster tests. Writing the Pillow files runs a Python process, so one set serves
// the whole suite, while both graphics libraries are started and finalized around each test. Tests
// that read the shared files call NeedPillow first; the others build their pictures in memory.
class RasterPictures : public test::QtTestCase {
 protected:
  // Without a suitable Python, or when the script's output is not valid JSON, the set is still
  // made but its file list stays empty. Nothing fails here; NeedPillow tells the two cases apart.
  static void SetUpTestSuite() { fx_ = new test::PillowFixtureSet; }
  static void TearDownTestSuite() {
    delete fx_;
    fx_ = nullptr;
  }
  void SetUp() override {
    // The UI library is started after the base library, and TearDown finalizes them in the reverse
    // order.
    InitGraphicsLibrary();
    InitGraphicsUiLibrary();
  }
  void TearDown() override {
    FinalizeGraphicsUiLibrary();
    FinalizeGraphicsLibrary();
  }
  void NeedPillow() {
    // An empty interpreter path means that Pillow is missing on this machine. An interpreter with
    // fewer than 15 files listed means that the script went wrong, which is a failure.
    if (fx_->python.empty()) TW_PEER_MISSING() << "no python3 with PIL (python3-pil)";
    ASSERT_GE(fx_->files.size(), 15u) << "the fixture script failed";
  }
  static test::PillowFixtureSet* fx_;
};
test::PillowFixtureSet* RasterPictures::fx_ = nullptr;

// Encodes in memory. There is no file name to take a format from, so the caller names it. The copy
// passes the size because image bytes may contain zeros.
std::string EncodeQImage(const QImage& img, const char* format) {
  QByteArray out;
  QBuffer buf(&out);
  buf.open(QIODevice::WriteOnly);
  QImageWriter w(&buf, format);
  w.write(img);
  return std::string(out.constData(), static_cast<size_t>(out.size()));
}

TEST_F(RasterPictures, DecodedSizesAndClassesEqualPillowsForEveryFile) {
  NeedPillow();
  // Maps Pillow's format names to the graphic class expected for each. The lookups use at(), which
  // throws for an unlisted format, so a fixture file in a new format needs an entry here.
  const std::map<std::string, std::string> classOf = {{"JPEG", "TJPEGImage"}, {"PNG", "TPngImage"},
                                                      {"GIF", "TGIFImage"},   {"BMP", "TBitmap"},
                                                      {"TIFF", "TWICImage"},  {"ICO", "TIcon"}};
  for (const auto& [name, f] : fx_->files) {
    SCOPED_TRACE(name);
    TVgBitmap byName;
    byName.LoadFromFile(fx_->Path(name));
    ASSERT_NE(byName.Graphic(), nullptr);
    EXPECT_EQ(byName.Graphic()->ClassName(), classOf.at(f.Format));
    EXPECT_EQ(byName.Width(), f.Width);
    EXPECT_EQ(byName.Height(), f.Height);

    // A stream carries no file name, so here the class can only come from the bytes themselves.
    TVgBitmap bySignature;
    std::istringstream in(fx_->Bytes(name));
    bySignature.LoadFromStream(in);
    ASSERT_NE(bySignature.Graphic(), nullptr);
    EXPECT_EQ(bySignature.Graphic()->ClassName(), classOf.at(f.Format));
    EXPECT_EQ(bySignature.Width(), f.Width);

    TVgGDIPPicture gdip;
    gdip.LoadFromFile(fx_->Path(name));
    EXPECT_FALSE(gdip.Empty());
    // Icons are left out of this check; their size is compared only after GetImageSizes below.
    if (f.Format != "ICO") {  // sizes from the file header, without decoding
      EXPECT_EQ(gdip.Width(), f.Width);
      EXPECT_EQ(gdip.Height(), f.Height);
    }
    EXPECT_TRUE(gdip.GetImageSizes());
    EXPECT_EQ(gdip.Width(), f.Width);
    EXPECT_EQ(gdip.Height(), f.Height);
  }
}

TEST_F(RasterPictures, PillowReadsWhatWeWrite) {
  NeedPillow();
  TVgBitmap png;
  png.LoadFromFile(fx_->Path("small.png"));
  // Hexadecimal text back to bytes.
  const std::string hex = SaveBitmapToHexStr(png);
  ASSERT_FALSE(hex.empty());
  EXPECT_EQ(hex.find_first_of("abcdef"), std::string::npos) << "upper-case hex";
  // The temporary ofstream is destroyed at the end of this statement, which flushes and closes the
  // file before Pillow opens it on the next line.
  std::ofstream(fx_->Path("from_hex.png"), std::ios::binary) << ROziVerav::HexStrToBytes(hex);
  // The newline comes from Python's print. PillowSees also captures the error output, so a Python
  // failure shows up as the text that differs.
  EXPECT_EQ(fx_->PillowSees(fx_->Path("from_hex.png")), "33 17 PNG\n");
  auto back = CreateBitmapFromHexStr(hex);
  ASSERT_NE(back->Graphic(), nullptr);
  EXPECT_EQ(back->Graphic()->ClassName(), "TPngImage");

  // JPEG conversion of every non-JPEG format, and a JPEG kept as it is.
  for (const char* name : {"small.png", "bottom_up.bmp", "global.gif", "le.tif"}) {
    SCOPED_TRACE(name);
    TVgBitmap pic;
    pic.LoadFromFile(fx_->Path(name));
    auto jpeg = ConvertBitmapToJPEGStream(pic, clNone, 0.8f);
    ASSERT_NE(jpeg, nullptr);
    // The suffix is added to the full name, giving small.png.jpg, so the source file is not
    // overwritten.
    const auto out = fx_->Path(std::string(name) + ".jpg");
    std::ofstream(out, std::ios::binary) << jpeg->str();
    const auto& f = fx_->files.at(name);
    EXPECT_EQ(fx_->PillowSees(out), std::to_string(f.Width) + " " + std::to_string(f.Height) + " JPEG\n");
  }
  TVgBitmap jpg;
  jpg.LoadFromFile(fx_->Path("progressive.jpg"));
  // Equality byte for byte, although a quality of 0.5 is asked for: a picture that is already JPEG
  // is passed through and not encoded again, so the quality has no effect on it.
  EXPECT_EQ(ConvertBitmapToJPEGStream(jpg, clNone, 0.5f)->str(), fx_->Bytes("progressive.jpg"));
}

TEST_F(RasterPictures, JpegConversionFillsTheBackgroundFirst) {
  QImage clear(8, 8, QImage::Format_ARGB32);
  // Every pixel is fully transparent, so the JPEG can show nothing but the background it was
  // filled with.
  clear.fill(Qt::transparent);
  TVgBitmap pic;
  std::istringstream in(EncodeQImage(clear, "PNG"));
  pic.LoadFromStream(in);
  for (auto [bg, expect] : {std::pair<uint32_t, QRgb>{uint32_t(clNone), qRgb(255, 255, 255)},
                            {0xFFFFFFFF, qRgb(255, 255, 255)},
                            {0x0000FF, qRgb(255, 0, 0)},                         // TColor: red in the low byte
                            {uint32_t(clHighlight), qRgb(0x00, 0x78, 0xD7)}}) {  // a system colour
    auto jpeg = ConvertBitmapToJPEGStream(pic, bg, 1.0f);
    ASSERT_NE(jpeg, nullptr);
    const QImage img = DecodeQImage(jpeg->str());
    const QRgb px = img.pixel(4, 4);
    // JPEG is lossy and stores converted colours, so the channels are compared with a tolerance
    // rather than exactly.
    EXPECT_NEAR(qRed(px), qRed(expect), 8);
    EXPECT_NEAR(qGreen(px), qGreen(expect), 8);
    EXPECT_NEAR(qBlue(px), qBlue(expect), 8);
  }
  TVgBitmap svgLike;
  // With no graphic loaded the conversion answers a null pointer, not an empty stream, so callers
  // have to test the result.
  EXPECT_EQ(ConvertBitmapToJPEGStream(svgLike, clNone, 1.0f), nullptr);
}

// The first entry of the JPEG's first quantisation table: the scale of the quality asked for (1 at 100 %, the
// base table's 16 at 50 %).
int FirstQuantisationStep(const std::string& AJpeg) {
  // Starts after the two-byte start marker. With FF DB found at i, the segment length is at i + 2
  // and i + 3, the precision and table number at i + 4 and the first entry at i + 5; a marker at
  // 20 gives the entry at 25. The loop bound keeps that last read inside the string.
  for (size_t i = 2; i + 5 < AJpeg.size(); ++i)
    if (static_cast<unsigned char>(AJpeg[i]) == 0xFF && static_cast<unsigned char>(AJpeg[i + 1]) == 0xDB) {
      if ((AJpeg[i + 4] & 0xF0) != 0) return -1;  // 16-bit entries are not what an 8-bit JPEG gets
      return static_cast<unsigned char>(AJpeg[i + 5]);
    }
  return -1;
}

TEST_F(RasterPictures, JpegConversionUsesTheQualityAskedFor) {
  QImage image(16, 16, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  TVgBitmap pic;
  std::istringstream in(EncodeQImage(image, "PNG"));
  pic.LoadFromStream(in);
  // The steps follow libjpeg's scaling of the base entry 16: 50 % keeps it, 25 % doubles it to 32,
  // 100 % scales it to nothing and is raised to the minimum of 1. Quality 0 counts as 1, which
  // gives 16 * 50 = 800, cut to the 8-bit limit of 255.
  for (auto [quality, step] : {std::pair<float, int>{1.0f, 1}, {0.5f, 16}, {0.25f, 32}, {0.0f, 255}}) {
    SCOPED_TRACE(quality);
    auto jpeg = ConvertBitmapToJPEGStream(pic, clNone, quality);
    ASSERT_NE(jpeg, nullptr);
    EXPECT_EQ(FirstQuantisationStep(jpeg->str()), step);
  }
}

TEST_F(RasterPictures, HexOfBytesHoldingBase64TextLoadsNothing) {
  QImage image(4, 4, QImage::Format_RGB32);
  image.fill(Qt::red);
  const std::string png = EncodeQImage(image, "PNG");
  auto toHex = [](const std::string& ABytes) {
    std::string hex;
    // The loop variable is unsigned so that bytes from 0x80 up index the digits correctly: 0x89
    // gives 8 and then 9. A signed char could shift to a negative index.
    for (unsigned char c : ABytes) hex += "0123456789ABCDEF"[c >> 4], hex += "0123456789ABCDEF"[c & 15];
    return hex;
  };
  // The control case: the same bytes without the added text do load, so the empty result further
  // down is due to the text and not to the hexadecimal conversion.
  auto plain = CreateBitmapFromHexStr(toHex(png));
  ASSERT_NE(plain->Graphic(), nullptr);
  EXPECT_EQ(plain->Graphic()->ClassName(), "TPngImage");
  // The same picture with Base64 text after it: the text is taken for what it says, not loaded as a picture.
  auto marked = CreateBitmapFromHexStr(toHex(png + "data:image/png;base64,AAAA"));
  // The call still returns a bitmap object; only its graphic is null.
  EXPECT_EQ(marked->Graphic(), nullptr);
}

TEST_F(RasterPictures, PicturesGoThroughThePersistenceForPillow) {
  NeedPillow();
  TVgScaledBitmap item;
  item.Bitmap()->LoadFromFile(fx_->Path("global.gif"));
  const std::string json = ObjectToJSON(&item);
  const auto file = fx_->Path("item.json");
  std::ofstream(file) << json;
  // The dollar sign is escaped for the shell, which would otherwise expand $type as a variable
  // inside the double quotes. Python turns the hexadecimal Bitmap member back into bytes and opens
  // them, so the text in the JSON has to be a complete GIF file.
  const std::string seen = test::RunCapture(
      fx_->python + " -c \"import io,json,sys; from PIL import Image; d=json.load(open(sys.argv[1])); " +
      "im=Image.open(io.BytesIO(bytes.fromhex(d['Bitmap']))); print(d['\\$type'], im.size[0], im.size[1], im.format)\" "
      "'" +
      file.string() + "' 2>&1");
  EXPECT_EQ(seen, "TVgScaledBitmap 27 15 GIF\n") << json;
  TVgScaledBitmap back;
  ObjectFromJSON(&back, json);
  ASSERT_NE(back.Bitmap()->Graphic(), nullptr);
  // The way back yields a GIF again: the picture keeps its format through the JSON.
  EXPECT_EQ(back.Bitmap()->Graphic()->ClassName(), "TGIFImage");
  EXPECT_EQ(back.Bitmap()->Width(), 27);
}

TEST_F(RasterPictures, Base64DataUriAndTypeProbe) {
  NeedPillow();
  const std::string png = fx_->Bytes("small.png");
  TVgBitmap pic;
  LoadBitmapFromBase64("data:image/png;base64," + ROziVerav::EncodeBytesToBase64(png), pic);
  ASSERT_NE(pic.Graphic(), nullptr);
  EXPECT_EQ(pic.Graphic()->ClassName(), "TPngImage");
  EXPECT_EQ(pic.Width(), 33);
  EXPECT_EQ(GetImageType(pic), ".png");
  // With true the text uses the URL-safe alphabet and no padding, so none of the characters +, /
  // and = may occur. The decoding call below is given the same flag.
  const std::string url = SaveBitmapToBase64(pic, true);
  EXPECT_EQ(url.find_first_of("+/="), std::string::npos);
  EXPECT_EQ(CreateBitmapFromBase64(url, true)->Height(), 17);
  TVgBitmap icon;
  icon.LoadFromFile(fx_->Path("icon.ico"));
  // The probe has no extension for an icon, even though the icon itself loads.
  EXPECT_EQ(GetImageType(icon), ".unknown");
}

// A 4 x 3 BMP: red in the bottom-left corner and the top-right one, blue elsewhere.
std::string KeyedBmp() {
  QImage img(4, 3, QImage::Format_RGB32);
  img.fill(qRgb(0, 0, 255));
  img.setPixel(0, 2, qRgb(255, 0, 0));
  // QImage counts rows from the top, so (0, 2) is the bottom-left pixel. This second red pixel, in
  // the opposite corner, shows that keying goes by colour and not by position.
  img.setPixel(3, 0, qRgb(255, 0, 0));
  return EncodeQImage(img, "BMP");
}

QImage DrawWithGdip(TVgGDIPPicture& pic) {
  // The target has the size of the picture, so each picture pixel lands on one target pixel and
  // can be read back exactly. It starts clear, so an alpha of 0 means that nothing was drawn
  // there.
  QImage out(4, 3, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  PaintWithGraphics(out, [&](static_gdiplus::TGPGraphics& g) { pic.GDIPDraw(&g, TRect{0, 0, 4, 3}); });
  return out;
}

TEST_F(RasterPictures, TransparentBmpKeysOutItsBottomLeftColour) {
  TVgGDIPPicture pic;
  std::istringstream in(KeyedBmp());
  pic.LoadFromStream(in);
  pic.SetTransparent(true);
  QImage out = DrawWithGdip(pic);
  EXPECT_EQ(qAlpha(out.pixel(0, 2)), 0);
  EXPECT_EQ(qAlpha(out.pixel(3, 0)), 0);
  EXPECT_EQ(out.pixel(1, 1), qRgb(0, 0, 255));
  EXPECT_EQ(pic.Width(), 4);
  EXPECT_GT(pic.PixelDepth(), 0);

  // In fixed mode the colour set here is the key instead of the corner pixel's, so blue now drops
  // out and the red corner is drawn.
  pic.SetTransparentMode(tmFixed);
  pic.SetTransparentColor(0xFF0000);  // blue as a TColor
  out = DrawWithGdip(pic);
  EXPECT_EQ(qAlpha(out.pixel(1, 1)), 0);
  EXPECT_EQ(out.pixel(0, 2), qRgb(255, 0, 0));

  pic.SetTransparent(false);
  out = DrawWithGdip(pic);
  EXPECT_EQ(out.pixel(0, 2), qRgb(255, 0, 0));
  EXPECT_EQ(out.pixel(1, 1), qRgb(0, 0, 255));

  // On a canvas a BMP is drawn unscaled, its bottom-left colour left out.
  QImage onCanvas(10, 10, QImage::Format_ARGB32_Premultiplied);
  onCanvas.fill(Qt::transparent);
  // Transparent is off by now, yet the canvas path still leaves out the corner colour. Unscaled at
  // (2, 2), the 4 x 3 picture covers x 2 to 5 and y 2 to 4, so (2, 4) is its red corner and (7, 7)
  // lies inside the target rectangle but beyond the picture.
  PaintOnImage(onCanvas, [&](ICanvas& c) { pic.Draw(c, TRect{2, 2, 10, 10}); });
  EXPECT_EQ(onCanvas.pixel(3, 3), qRgb(0, 0, 255));
  EXPECT_EQ(qAlpha(onCanvas.pixel(2, 4)), 0);
  EXPECT_EQ(qAlpha(onCanvas.pixel(7, 7)), 0) << "not stretched";
}

TEST_F(RasterPictures, GdipPictureEdgeCases) {
  // A lossless JPEG (first frame marker C3) reports 0 x 0 from its header.
  std::string lossless = "\xFF\xD8";
  // The length is passed because the literal contains zero bytes, at which a plain conversion from
  // a C string would stop.
  lossless += std::string("\xFF\xC3\x00\x0B\x08\x00\x20\x00\x30\x01\x11\x00", 12);
  lossless += std::string("\xFF\xDA\x00\x02\x11", 5);
  test::TempDir dir;
  TVgGDIPPicture jpeg;
  jpeg.LoadFromFile(dir.Write("lossless.jpg", lossless));
  // Whether a picture is empty depends on the bytes it holds, not on its size: this one is 0 x 0
  // and still not empty.
  EXPECT_FALSE(jpeg.Empty());
  EXPECT_EQ(jpeg.Width(), 0);
  EXPECT_EQ(jpeg.Height(), 0);

  // A file that cannot be read leaves the picture empty, without an error.
  TVgGDIPPicture missing;
  missing.LoadFromFile(dir.Path() / "nothing.png");
  EXPECT_TRUE(missing.Empty());

  // Assigning nil: OnChange and OnClear, then empty.
  TVgGDIPPicture pic;
  std::istringstream in(KeyedBmp());
  pic.LoadFromStream(in);
  int changes = 0, clears = 0;
  // The handlers are attached after the load, so the counts below belong to AssignNil alone.
  pic.OnChange = [&](TObject*) { ++changes; };
  pic.OnClear = [&](TObject*) { ++clears; };
  pic.AssignNil();
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(clears, 1);
  EXPECT_TRUE(pic.Empty());

  // Bytes that do not decode: sizes stay, GetImageSizes answers false.
  TVgGDIPPicture broken;
  std::istringstream junk(std::string("\x89PNG\r\n\x1A\n", 8) + std::string(40, 'x'));
  broken.LoadFromStream(junk);
  EXPECT_FALSE(broken.GetImageSizes());
  QImage out(4, 4, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  // Drawing a picture that does not decode must neither throw nor touch the target.
  PaintWithGraphics(out, [&](static_gdiplus::TGPGraphics& g) { broken.GDIPDraw(&g, TRect{0, 0, 4, 4}); });
  EXPECT_EQ(qAlpha(out.pixel(1, 1)), 0) << "nothing drawn";

  // TGDIPPicture: 43 bytes of PNG are no format.
  TGDIPPicture hint;
  std::string png43("\x89PNG\r\n\x1A\n", 8);
  png43.resize(43, '\0');
  std::istringstream p43(png43);
  hint.LoadFromStream(p43);
  EXPECT_EQ(hint.PictureFormat(), pfNone);
  std::istringstream bmp(KeyedBmp());
  hint.LoadFromStream(bmp);
  EXPECT_EQ(hint.PictureFormat(), pfBMP);
  EXPECT_EQ(hint.Graphic(), &hint);
  EXPECT_EQ(hint.Width(), 0) << "loading a stream does not measure";
  // Measuring happens on request: the width goes from 0 to 4 only through this call.
  EXPECT_TRUE(hint.GetImageSizes());
  EXPECT_EQ(hint.Width(), 4);
}

TEST_F(RasterPictures, UrlsLoadResourcesAndFilesButNoWebAddresses) {
  // Static, so that the pointer and size given to RegisterResource stay valid after the test has
  // returned.
  static const std::string png = [] {
    QImage img(5, 6, QImage::Format_RGB32);
    img.fill(Qt::green);
    return EncodeQImage(img, "PNG");
  }();
  RegisterResource("GreenSquare", {reinterpret_cast<const uint8_t*>(png.data()), png.size()});
  TVgGDIPPicture pic;
  // The resource was registered as GreenSquare, so this also shows that its name is matched
  // without regard to case.
  pic.LoadFromURL("res://greensquare");
  ASSERT_FALSE(pic.Empty());
  EXPECT_EQ(pic.Width(), 5);
  EXPECT_EQ(pic.Height(), 6);

  TVgGDIPPicture web;
  // A web address, an empty resource name and an unknown one all leave the picture empty without
  // an error. Asking for an unknown resource by number, below, throws instead.
  web.LoadFromURL("https://example.com/a.png");
  web.LoadFromURL("res://");
  web.LoadFromURL("RES://no-such-resource");
  EXPECT_TRUE(web.Empty());
  EXPECT_THROW(web.LoadFromResourceID(4711), EVgException);

  test::TempDir dir;
  TVgGDIPPicture file;
  file.LoadFromURL("File://" + dir.Write("g.png", png).string());
  EXPECT_EQ(file.Height(), 6);

  // The size from another file's header (read by its extension), without decoding; an empty picture measures
  // nothing.
  QImage wide(9, 4, QImage::Format_RGB32);
  wide.fill(Qt::blue);
  const auto bmp = dir.Write("wide.BMP", EncodeQImage(wide, "BMP"));
  // The answer is false although the sizes are taken over: the picture, itself 5 x 6, reports the
  // 9 x 4 of the other file afterwards. The upper-case extension is recognised too.
  EXPECT_FALSE(file.GetImageSizesFromFileName(bmp));
  EXPECT_EQ(file.Width(), 9);
  EXPECT_EQ(file.Height(), 4);
  TVgGDIPPicture empty;
  EXPECT_FALSE(empty.GetImageSizesFromFileName(bmp));
  EXPECT_EQ(empty.Width(), 0);
}

TEST_F(RasterPictures, ContainerFindsPicturesWithoutRegardToCase) {
  static const std::string png = [] {
    QImage img(3, 2, QImage::Format_RGB32);
    img.fill(Qt::red);
    return EncodeQImage(img, "PNG");
  }();
  RegisterResource("RedBar", {reinterpret_cast<const uint8_t*>(png.data()), png.size()});
  TGDIPPictureContainer box;
  EXPECT_EQ(box.Version(), "1.0.0.0");
  box.SetVersion("9.9");
  EXPECT_EQ(box.Version(), "1.0.0.0");
  box.AddFromResource("RedBar", "Close-Button");
  // A resource that does not exist still adds its entry, holding an empty picture, which is why
  // two items are counted.
  box.AddFromResource("NoSuchThing", "empty");
  ASSERT_EQ(box.Items()->Count(), 2);
  TVgGDIPPicture* p = box.FindPicture("CLOSE-BUTTON");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Width(), 3);
  EXPECT_TRUE(box.FindPicture("Empty")->Empty());
  EXPECT_EQ(box.FindPicture("other"), nullptr);

  // This item belongs to no container; Assign copies both the name and the picture into it.
  gdip_picture_container::TPictureItem copy;
  copy.Assign(*box.Items()->Items(0));
  EXPECT_EQ(copy.Name(), "Close-Button");
  EXPECT_EQ(copy.Picture()->Height(), 2);
  // A source of another class is refused, and the item keeps what it holds.
  TStringList notAnItem;
  EXPECT_THROW(copy.Assign(notAnItem), EVgException);
  EXPECT_EQ(copy.Name(), "Close-Button");
  EXPECT_EQ(copy.Picture()->Height(), 2);

  // A picture of a caller's own class answers the clipboard members, also when reached as the plain picture.
  struct OwnPicture : TVgGDIPPicture {
    void LoadFromClipboardFormat() override { ++calls; }
    void SaveToClipboardFormat() override { ++calls; }
    int calls = 0;
  } own;
  TVgGDIPPicture& asPlain = own;
  asPlain.LoadFromClipboardFormat();
  asPlain.SaveToClipboardFormat();
  EXPECT_EQ(own.calls, 2);

  // The container takes a collection given to it as its own.
  auto* other = new gdip_picture_container::TPictureCollection;
  other->Add()->SetName("x");
  // The container keeps this very object and drops its earlier items, so the test must not delete
  // it.
  box.SetItems(other);
  EXPECT_EQ(box.Items(), other);
  EXPECT_NE(box.FindPicture("X"), nullptr);
}

}  // namespace
}  // namespace tidewell

namespace tidewell {
namespace {

using test::RedRectangleWmf;

TEST_F(RasterPictures, MetafilesMeasureAndDrawThroughThePlatformDecoder) {
  TMetafile mf;
  std::istringstream in(RedRectangleWmf());
  mf.LoadFromStream(in);
  EXPECT_EQ(mf.Width(), 100);
  EXPECT_EQ(mf.Height(), 100);
  QImage img(200, 200, QImage::Format_RGB32);
  img.fill(Qt::white);
  // The 100 x 100 picture is stretched to twice its size, so its rectangle (10, 10)-(90, 60)
  // covers (20, 20)-(180, 120). The point (100, 70) is inside it, while (190, 190) keeps the white
  // of the target.
  PaintOnImage(img, [&](ICanvas& c) { mf.Draw(c, TRect{0, 0, 200, 200}); });
  EXPECT_EQ(img.pixel(100, 70), qRgb(255, 0, 0));
  EXPECT_EQ(img.pixel(190, 190), qRgb(255, 255, 255));
  // Other bytes, another picture.
  std::istringstream none("not a metafile");
  mf.LoadFromStream(none);
  // Bytes that are not a metafile do not throw, and the earlier width of 100 is gone.
  EXPECT_EQ(mf.Width(), 0);
}

TEST_F(RasterPictures, MetafilesConvertToJpegDrawnOnTheBackground) {
  TVgBitmap pic;
  std::istringstream in(RedRectangleWmf());
  pic.LoadFromStream(in);
  ASSERT_NE(pic.Graphic(), nullptr);
  ASSERT_EQ(pic.Graphic()->ClassName(), "TMetafile");
  auto jpeg = ConvertBitmapToJPEGStream(pic, 0xFF0000, 1.0f);  // TColor: blue in the high byte
  ASSERT_NE(jpeg, nullptr);
  std::string cls;
  const std::string bytes = jpeg->str();
  // The class is found from the bytes alone, which shows that the result is a real JPEG and not
  // the metafile passed on.
  ASSERT_TRUE(FindGraphicClass(bytes.data(), static_cast<int64_t>(bytes.size()), cls));
  EXPECT_EQ(cls, "TJPEGImage");
  const QImage img = DecodeQImage(bytes);
  ASSERT_EQ(img.size(), QSize(100, 100));
  // The rectangle (10, 10)-(90, 60) in red, the rest of the picture the background.
  for (auto [x, y, expect] : {std::tuple<int, int, QRgb>{50, 35, qRgb(255, 0, 0)},
                              {20, 50, qRgb(255, 0, 0)},
                              {50, 80, qRgb(0, 0, 255)},
                              {3, 3, qRgb(0, 0, 255)}}) {
    SCOPED_TRACE(testing::Message() << x << "," << y);
    const QRgb px = img.pixel(x, y);
    // The sample points keep at least 7 pixels away from the rectangle's edges, where JPEG blurs
    // the sharp step from red to blue; the tolerance covers the loss that remains.
    EXPECT_NEAR(qRed(px), qRed(expect), 12);
    EXPECT_NEAR(qGreen(px), qGreen(expect), 12);
    EXPECT_NEAR(qBlue(px), qBlue(expect), 12);
  }
}

}  // namespace
}  // namespace tidewell
