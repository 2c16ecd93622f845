// The image loader without the window system: format detection, PNG and JPEG decoding with untrusted
// headers, GIF kinds, transparency rules, tiling, the file filter and the built-in pictures.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>
#include <zlib.h>

#include "htmlview/control/viewer_types.h"
#include "htmlview/images/dither.h"
#include "htmlview/images/ht_image.h"
#include "htmlview/images/raster_decoders.h"
#include "htmlview/images/tests/gif_builder.h"
#include "htmlview/images/tests/jpeg_maker.h"
#include "htmlview/tests/null_canvas.h"
#include "testsupport/build_paths.h"
#include "testsupport/peer_skip.h"

namespace tidewell::htmlview::test {
namespace {

std::vector<uint8_t> B(std::initializer_list<int> v) {
  std::vector<uint8_t> r;
  for (int x : v) r.push_back(static_cast<uint8_t>(x));
  return r;
}

TEST(ImageFormat, DetectedBySignature) {
  EXPECT_EQ(DetectImageFormat(B({0x47, 0x49, 0x46})), TImageFormat::Unknown);  // fewer than 4 bytes
  EXPECT_EQ(DetectImageFormat(B({0x49, 0x49, 0x2A, 0x00, 8, 0, 0, 0})), TImageFormat::Tiff);
  EXPECT_EQ(DetectImageFormat(B({0x4D, 0x4D, 0x00, 0x2A, 0, 0, 0, 8})), TImageFormat::Tiff);
  EXPECT_EQ(DetectImageFormat(B({'G', 'I', 'F', '8', '9', 'a'})), TImageFormat::Gif);
  EXPECT_EQ(DetectImageFormat(B({0x89, 'P', 'N', 'G'})), TImageFormat::Png);
  EXPECT_EQ(DetectImageFormat(B({'B', 'M', 0, 0})), TImageFormat::Bitmap);
  EXPECT_EQ(DetectImageFormat(B({0xFF, 0xD8, 0xFF, 0xE0})), TImageFormat::Jpeg);
  EXPECT_EQ(DetectImageFormat(B({0, 0, 1, 0, 1, 0})), TImageFormat::Icon);
  EXPECT_EQ(DetectImageFormat(B({0, 0, 2, 0, 1, 0})), TImageFormat::Cursor);
  EXPECT_EQ(DetectImageFormat(B({0xD7, 0xCD, 0xC6, 0x9A})), TImageFormat::Metafile);
  EXPECT_EQ(DetectImageFormat(B({1, 0, 9, 0, 0, 3})), TImageFormat::Metafile);
  EXPECT_EQ(DetectImageFormat(B({'x', 'y', 'z', 'w'})), TImageFormat::Unknown);
  // A record type of 1 with " EMF" at offset 40 is a metafile; without it, it is nothing (the second 16-bit
  // value is 0, not 9).
  std::vector<uint8_t> emf(44, 0);
  emf[0] = 1;
  EXPECT_EQ(DetectImageFormat(emf), TImageFormat::Unknown);
  std::memcpy(emf.data() + 40, " EMF", 4);
  EXPECT_EQ(DetectImageFormat(emf), TImageFormat::Metafile);
}

TEST(ImageLoader, UnknownTiffEmptyAndBrokenGiveNone) {
  ThtImageTransparency tr = itrNone;
  EXPECT_EQ(LoadImageStream({}, tr), nullptr);
  EXPECT_EQ(LoadImageStream(B({0x49, 0x49, 0x2A, 0x00, 8, 0, 0, 0}), tr), nullptr);
  EXPECT_EQ(LoadImageStream(B({'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 1, 2}), tr), nullptr);
  EXPECT_EQ(LoadImageStream(B({'G', 'I', 'F', '8', 0xFF, 0xFF, 0xFF, 0xFF}), tr), nullptr);
  EXPECT_EQ(LoadImageStream(B({0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0}), tr), nullptr);
  EXPECT_EQ(LoadImageStream(B({0xFF, 0xD8, 0xFF, 0xC0, 0, 0}), tr), nullptr);
}

TEST(ImageLoader, GifKinds) {
  // One frame with a transparent colour: a bitmap image, transparency intrinsic from the GIF's own mask.
  GifBuilder one(2, 1, 4);
  one.Gce(1, 0, 2);
  one.Frame(0, 0, 2, 1, {1, 2});
  one.Trailer();
  ThtImageTransparency tr = itrNone;
  std::unique_ptr<ThtImage> img = LoadImageStream(one.data, tr);
  ASSERT_NE(img, nullptr);
  EXPECT_NE(dynamic_cast<ThtBitmapImage*>(img.get()), nullptr);
  EXPECT_EQ(tr, itrIntrinsic);
  EXPECT_EQ(img->Transp, itrIntrinsic);
  ASSERT_NE(img->Mask(), nullptr);
  EXPECT_FALSE(img->Mask()->Transparent(0, 0));
  EXPECT_TRUE(img->Mask()->Transparent(1, 0));
  // Two frames: an animated image.
  GifBuilder two(1, 1, 4);
  two.Frame(0, 0, 1, 1, {1});
  two.Frame(0, 0, 1, 1, {2});
  two.Trailer();
  tr = itrNone;
  img = LoadImageStream(two.data, tr);
  ASSERT_NE(dynamic_cast<ThtGifImage*>(img.get()), nullptr);
  EXPECT_TRUE(img->IsAnimated());
  EXPECT_EQ(img->Transp, itrIntrinsic);
}

// An icon asked for with the lower-left rule is made transparent where its pixels have that pixel's colour, its
// own mask set aside; asked for otherwise it keeps its own mask and comes back intrinsic.
TEST(ImageLoader, AnIconAskedForWithTheLowerLeftRuleTakesThatColourNotItsOwnMask) {
  struct Restore {
    ThtPlatformDecoders saved = PlatformImageDecoders();
    ~Restore() { SetPlatformImageDecoders(saved); }
  } restore;
  ThtPlatformDecoders fake;
  // 2 x 2: (10, 10, 10) but the top right (50, 50, 50); the icon's own mask hides only the top right.
  fake.DecodeIcon = [](std::span<const uint8_t>, ThtPixmap& out, ThtMask& mask, int64_t) {
    out = ThtPixmap(2, 2, Rgb(10, 10, 10));
    out.SetPixel(1, 0, Rgb(50, 50, 50));
    mask = ThtMask(2, 2, 0);
    mask.Bits[1] = 1;
    return TDecodeResult::Decoded;
  };
  SetPlatformImageDecoders(fake);
  const std::vector<uint8_t> icon = B({0, 0, 1, 0, 1, 0});
  ThtImageTransparency tr = itrLLCorner;
  std::unique_ptr<ThtImage> ll = LoadImageStream(icon, tr);
  ASSERT_NE(ll, nullptr);
  EXPECT_EQ(tr, itrLLCorner);
  ASSERT_NE(ll->Mask(), nullptr);
  EXPECT_TRUE(ll->Mask()->Transparent(0, 0));
  EXPECT_TRUE(ll->Mask()->Transparent(0, 1));
  EXPECT_FALSE(ll->Mask()->Transparent(1, 0)) << "hidden by the icon's own mask only";
  for (ThtImageTransparency asked : {itrNone, itrIntrinsic}) {
    SCOPED_TRACE(asked);
    tr = asked;
    std::unique_ptr<ThtImage> own = LoadImageStream(icon, tr);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(tr, itrIntrinsic);
    ASSERT_NE(own->Mask(), nullptr);
    EXPECT_FALSE(own->Mask()->Transparent(0, 0));
    EXPECT_FALSE(own->Mask()->Transparent(0, 1));
    EXPECT_TRUE(own->Mask()->Transparent(1, 0));
  }
}

namespace image_loader_test {

struct GifSizes {
  int ScreenW = 0, ScreenH = 0;
  std::vector<CanvasRect> Frames;
};

// What giflib's giftext reads of a file's screen and frames (it stops at a broken tail, as we do).
GifSizes GifTextSizes(const std::string& path) {
  GifSizes r;
  FILE* p = popen(("giftext '" + path + "' 2>/dev/null").c_str(), "r");
  if (!p) return r;
  char line[512];
  while (std::fgets(line, sizeof line, p)) {
    int a = 0, b = 0, c = 0, d = 0;
    if (const char* at = std::strstr(line, "Screen Size - Width ="))
      std::sscanf(at, "Screen Size - Width = %d, Height = %d", &r.ScreenW, &r.ScreenH);
    if (const char* at = std::strstr(line, "Image Size - Left ="))
      if (std::sscanf(at, "Image Size - Left = %d, Top = %d, Width = %d, Height = %d", &a, &b, &c, &d) == 4)
        r.Frames.push_back({a, b, a + c, b + d});
  }
  pclose(p);
  return r;
}

}  // namespace image_loader_test

// Few bytes claiming a 65,300 x 232 screen around a tiny frame (the fuzzer's files, seeds of the images fuzz
// target; giflib's giftext reads the same screen and frames): the picture is the screen's size, black (or
// transparent) outside the frame, and only the frame's pixels are held; the whole picture is made only when a
// caller asks for it as a bitmap.
TEST(ImageLoader, ScreensFarLargerThanTheirFramesHoldOnlyTheFrames) {
  if (std::system("command -v giftext >/dev/null 2>&1") != 0) TW_PEER_MISSING() << "giftext (giflib-tools)";
  struct Case {
    const char* file;
    bool transparent;
  };
  for (const Case& c : {Case{"huge_screen.gif", true}, Case{"gif_wide_screen_small_frame.gif", false}}) {
    const std::string path = (tidewell::test::SourceDir() / "fuzz/corpus/images" / c.file).string();
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const image_loader_test::GifSizes theirs = image_loader_test::GifTextSizes(path);
    ASSERT_EQ(theirs.Frames.size(), 1u) << c.file;
    TGif gif;
    gif.LoadFromStream(bytes);
    EXPECT_EQ(gif.Width(), theirs.ScreenW) << c.file;
    EXPECT_EQ(gif.Height(), theirs.ScreenH) << c.file;
    ASSERT_EQ(gif.ImageCount(), 1) << c.file;
    const CanvasRect frame = theirs.Frames[0];
    EXPECT_EQ(gif.GetImageLeft(0), frame.Left) << c.file;
    EXPECT_EQ(gif.GetImageWidth(0), frame.Width()) << c.file;
    EXPECT_EQ(gif.GetImageHeight(0), frame.Height()) << c.file;
    for (ThtImageTransparency asked : {itrNone, itrIntrinsic, itrLLCorner}) {
      ThtImageTransparency tr = asked;
      std::unique_ptr<ThtImage> img = LoadImageStream(bytes, tr);
      ASSERT_NE(dynamic_cast<ThtGifImage*>(img.get()), nullptr) << c.file;
      EXPECT_FALSE(img->IsAnimated());
      EXPECT_EQ(tr, c.transparent ? itrIntrinsic : asked) << c.file;
      EXPECT_EQ(img->Width(), theirs.ScreenW) << c.file;
      EXPECT_EQ(img->Height(), theirs.ScreenH) << c.file;
      EXPECT_LE(img->DecodedBytes(), int64_t{frame.Width()} * frame.Height() * 5) << c.file;
      const ThtPictureArea part = img->PictureArea();
      EXPECT_EQ(part.Rect.Left, frame.Left);
      EXPECT_EQ(part.Rect.Top, frame.Top);
      EXPECT_EQ(part.Rect.Right, frame.Right);
      EXPECT_EQ(part.Rect.Bottom, frame.Bottom);
      EXPECT_EQ(part.ClearOutside, c.transparent);
    }
    // Asked for as a bitmap, the whole picture.
    ThtImageTransparency tr = itrNone;
    std::unique_ptr<ThtImage> img = LoadImageStream(bytes, tr);
    const ThtPixmap* bitmap = img->Bitmap();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->Width(), theirs.ScreenW);
    EXPECT_EQ(bitmap->Height(), theirs.ScreenH);
    EXPECT_EQ(bitmap->Pixel(frame.Right, 0), 0xFF000000u) << c.file;
    EXPECT_EQ(bitmap->Pixel(theirs.ScreenW - 1, theirs.ScreenH - 1), 0xFF000000u) << c.file;
    const ThtMask* mask = img->Mask();
    ASSERT_EQ(mask != nullptr, c.transparent) << c.file;
    if (mask) {
      EXPECT_TRUE(mask->Transparent(frame.Right, 0));
      EXPECT_TRUE(mask->Transparent(theirs.ScreenW - 1, theirs.ScreenH - 1));
      EXPECT_TRUE(mask->Transparent(0, frame.Bottom));
    }
  }
}

// A 16 x 16 colour JPEG written by libjpeg (progressive on request).
std::vector<uint8_t> SmallJpeg(bool progressive) {
  std::vector<uint8_t> rgb;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      rgb.insert(rgb.end(), {static_cast<uint8_t>(x * 16), static_cast<uint8_t>(y * 16), 99});
  return EncodeJpeg(rgb, 16, 16, 80, progressive);
}

// A PNG whose header claims `w` x `h` (with real CRCs) and whose data holds dataW x dataH RGB pixels, all
// (10, 20, 30); with `transparentColour` a tRNS chunk makes that colour transparent (one-bit transparency: the
// picture comes with a mask).
std::vector<uint8_t> PngFile(uint32_t w, uint32_t h, uint32_t dataW = 1, uint32_t dataH = 1,
                             bool transparentColour = false) {
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
  auto chunk = [&](const char* kind, std::vector<uint8_t> data) {
    const uint32_t n = static_cast<uint32_t>(data.size());
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(n >> s));
    std::vector<uint8_t> body(kind, kind + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    const uint32_t crc = static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size())));
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(crc >> s));
  };
  std::vector<uint8_t> ihdr;
  for (uint32_t v : {w, h})
    for (int s = 24; s >= 0; s -= 8) ihdr.push_back(static_cast<uint8_t>(v >> s));
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
  chunk("IHDR", ihdr);
  if (transparentColour) chunk("tRNS", {0, 10, 0, 20, 0, 30});
  std::vector<uint8_t> raw;
  for (uint32_t y = 0; y < dataH; ++y) {
    raw.push_back(0);  // no filter
    for (uint32_t x = 0; x < dataW; ++x) raw.insert(raw.end(), {10, 20, 30});
  }
  std::vector<uint8_t> z(compressBound(static_cast<uLong>(raw.size())));
  uLongf zn = static_cast<uLongf>(z.size());
  compress(z.data(), &zn, raw.data(), static_cast<uLong>(raw.size()));
  chunk("IDAT", std::vector<uint8_t>(z.begin(), z.begin() + static_cast<ptrdiff_t>(zn)));
  chunk("IEND", {});
  return out;
}

// A real 16 x 16 JPEG whose frame header is made to claim w x h.
std::vector<uint8_t> JpegClaiming(int w, int h) {
  std::vector<uint8_t> rgb(16 * 16 * 3, 128);
  std::vector<uint8_t> j = EncodeJpeg(rgb, 16, 16, 80, false);
  for (size_t i = 0; i + 8 < j.size(); ++i)
    if (j[i] == 0xFF && j[i + 1] == 0xC0) {
      j[i + 5] = static_cast<uint8_t>(h >> 8);
      j[i + 6] = static_cast<uint8_t>(h);
      j[i + 7] = static_cast<uint8_t>(w >> 8);
      j[i + 8] = static_cast<uint8_t>(w);
      break;
    }
  return j;
}

// The size comes from the header and is refused there (TooLarge), against the cap on one picture and against
// the caller's budget, which counts four bytes a pixel and one more for a mask. A header claiming more than
// the data holds shows the order: with a budget it is refused before its rows are read; without one the rows
// are read (and found missing, or left grey).
TEST(RasterDecoders, UntrustedSizesAreRefusedFromTheHeaderBeforeDecoding) {
  const int64_t none = kNoImageBudget;
  struct PngCase {
    const char* what;
    std::vector<uint8_t> bytes;
    int64_t budget;
    TDecodeResult expected;
  };
  const PngCase pngs[] = {
      {"1 x 1", PngFile(1, 1), none, TDecodeResult::Decoded},
      {"65535 x 65535 claimed", PngFile(65535, 65535), none, TDecodeResult::TooLarge},
      {"7072 x 7072 claimed: 200,052,736 bytes", PngFile(7072, 7072), none, TDecodeResult::TooLarge},
      {"0 x 5", PngFile(0, 5), none, TDecodeResult::Failed},
      {"500 x 400 in exactly its 800,000 bytes", PngFile(500, 400, 500, 400), 800000, TDecodeResult::Decoded},
      {"500 x 400 one byte short", PngFile(500, 400, 500, 400), 799999, TDecodeResult::TooLarge},
      {"500 x 400 with a mask: 1,000,000 bytes", PngFile(500, 400, 500, 400, true), 1000000, TDecodeResult::Decoded},
      {"500 x 400 with a mask in 800,000 bytes", PngFile(500, 400, 500, 400, true), 800000, TDecodeResult::TooLarge},
      {"4000 x 4000 claimed over one pixel, 1 MB budget", PngFile(4000, 4000), 1000000, TDecodeResult::TooLarge},
      {"4000 x 4000 claimed over one pixel, no budget", PngFile(4000, 4000), none, TDecodeResult::Failed},
  };
  for (const PngCase& c : pngs) {
    ThtPixmap p;
    TPngTransparency t = TPngTransparency::None;
    EXPECT_EQ(DecodePng(c.bytes, p, t, c.budget), c.expected) << c.what;
    if (c.expected == TDecodeResult::Decoded) {
      EXPECT_EQ(p.Pixel(0, 0) & 0xFFFFFF, Rgb(10, 20, 30) & 0xFFFFFF) << c.what;
      EXPECT_LE(p.DecodedBytes(), c.budget) << c.what;
    } else {
      EXPECT_TRUE(p.Empty()) << c.what;
    }
  }
  EXPECT_TRUE(ImageSizeAllowed(7071, 7071));
  EXPECT_FALSE(ImageSizeAllowed(65535, 65535));
  EXPECT_FALSE(ImageSizeAllowed(0, 10));

  struct JpegCase {
    const char* what;
    std::vector<uint8_t> bytes;
    int64_t budget;
    TDecodeResult expected;
  };
  const JpegCase jpegs[] = {
      {"16 x 16 in exactly its 1,024 bytes", JpegClaiming(16, 16), 1024, TDecodeResult::Decoded},
      {"16 x 16 one byte short", JpegClaiming(16, 16), 1023, TDecodeResult::TooLarge},
      {"60000 x 60000 claimed", JpegClaiming(60000, 60000), none, TDecodeResult::TooLarge},
      {"1000 x 1000 claimed, 1 MB budget", JpegClaiming(1000, 1000), 1000000, TDecodeResult::TooLarge},
      // Without a budget the claimed size is decoded (the missing data reads as grey).
      {"1000 x 1000 claimed, no budget", JpegClaiming(1000, 1000), none, TDecodeResult::Decoded},
      {"no image", B({0xFF, 0xD8, 0xFF, 0xC0, 0, 11, 8, 0xFF, 0xFF, 0xFF, 0xFF, 1, 1, 0x11, 0, 0xFF, 0xD9}), none,
       TDecodeResult::Failed},
  };
  for (const JpegCase& c : jpegs) {
    ThtPixmap p;
    EXPECT_EQ(DecodeJpeg(c.bytes, p, c.budget), c.expected) << c.what;
    EXPECT_EQ(p.Empty(), c.expected != TDecodeResult::Decoded) << c.what;
  }
  ThtImageTransparency tr = itrNone;
  EXPECT_EQ(LoadImageStream(PngFile(65535, 65535), tr), nullptr);
}

// Whatever the format and kind, a picture decoded within a budget holds no more than it (DecodedBytes), and the
// budget that exactly fits it is enough: the loader's estimate from the header is what the picture holds.
TEST(ImageLoader, APictureFitsItsBudgetExactlyOrIsRefused) {
  GifBuilder still(30, 20, 4);
  still.Frame(0, 0, 30, 20, std::vector<uint8_t>(600, 1));
  still.Trailer();
  GifBuilder clear(30, 20, 4);
  clear.Gce(1, 0, 2);
  clear.Frame(0, 0, 30, 20, std::vector<uint8_t>(600, 2));
  clear.Trailer();
  // Three frames within a 40 x 30 screen covering (2, 3)-(32, 23): the strip of three and frame 1 once more.
  GifBuilder anim(40, 30, 4);
  for (int i = 0; i < 3; ++i) anim.Frame(2 + i, 3, 28, 20, std::vector<uint8_t>(560, static_cast<uint8_t>(i)));
  anim.Trailer();
  // A frame reaching far past the right of its screen: only the part on the screen counts.
  GifBuilder wide(30, 20, 4);
  wide.Frame(10, 0, 500, 20, std::vector<uint8_t>(10000, 3));
  wide.Trailer();
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    ThtImageTransparency asked;
    int64_t held;  // what the picture holds
  };
  const Case cases[] = {
      {"still GIF", still.data, itrNone, 30 * 20 * 4},
      {"transparent GIF", clear.data, itrNone, 30 * 20 * 5},
      {"animated GIF", anim.data, itrNone, 30 * 20 * 4 * 4},
      {"frame wider than its screen", wide.data, itrNone, 20 * 20 * 4},
      {"PNG", PngFile(50, 40, 50, 40), itrNone, 50 * 40 * 4},
      {"PNG with a transparent colour", PngFile(50, 40, 50, 40, true), itrNone, 50 * 40 * 5},
      {"JPEG", SmallJpeg(false), itrLLCorner, 16 * 16 * 4},
      {"progressive JPEG", SmallJpeg(true), itrNone, 16 * 16 * 4},
  };
  for (const Case& c : cases) {
    ThtImageTransparency tr = c.asked;
    std::unique_ptr<ThtImage> free = LoadImageStream(c.bytes, tr);
    ASSERT_NE(free, nullptr) << c.what;
    EXPECT_EQ(free->DecodedBytes(), c.held) << c.what;
    tr = c.asked;
    std::unique_ptr<ThtImage> fits = LoadImageStream(c.bytes, tr, c.held);
    ASSERT_NE(fits, nullptr) << c.what;
    EXPECT_EQ(fits->DecodedBytes(), c.held) << c.what;
    tr = c.asked;
    EXPECT_EQ(LoadImageStream(c.bytes, tr, c.held - 1), nullptr) << c.what;
  }
}

TEST(ImageTiling, TileImageRules) {
  auto bitmap = std::make_shared<ThtPixmap>(4, 3, Rgb(1, 2, 3));
  bitmap->SetPixel(0, 0, Rgb(200, 0, 0));
  ThtBitmapImage image(bitmap, itrNone);
  PtPositionRec rec{};
  rec[0].RepeatD = rec[1].RepeatD = true;
  std::unique_ptr<ThtImage> tiled;
  bool noMask = false;
  // DstW 0 frees the tiled image.
  tiled = std::make_unique<ThtBitmapImage>(std::make_shared<ThtPixmap>(1, 1), itrNone);
  image.TileImage(rec, 0, 10, tiled, noMask);
  EXPECT_EQ(tiled, nullptr);
  EXPECT_TRUE(noMask);
  // Repeating both ways without a mask: no mask.
  image.TileImage(rec, 10, 7, tiled, noMask);
  ASSERT_NE(tiled, nullptr);
  EXPECT_TRUE(noMask);
  EXPECT_EQ(tiled->Width(), 10);
  EXPECT_EQ(tiled->Bitmap()->Pixel(4, 3), Rgb(200, 0, 0));
  EXPECT_EQ(tiled->Bitmap()->Pixel(8, 6), Rgb(200, 0, 0));
  // A repeating axis starting exactly one tile in starts one tile before 0; other starts by whole tiles.
  EXPECT_EQ(RepeatStart(4, 4), -4);
  EXPECT_EQ(RepeatStart(8, 4), -4);
  EXPECT_EQ(RepeatStart(9, 4), -3);
  EXPECT_EQ(RepeatStart(0, 4), 0);
  EXPECT_EQ(RepeatStart(-1, 4), -1);
  EXPECT_EQ(RepeatStart(-4, 4), 0);
  EXPECT_EQ(RepeatStart(-9, 4), -1);
  // The tiles still sit at 4 and 8.
  rec[0].PosType = bpDim;
  rec[0].Value = 4;
  tiled.reset();
  image.TileImage(rec, 10, 3, tiled, noMask);
  EXPECT_EQ(tiled->Bitmap()->Pixel(0, 0), Rgb(200, 0, 0));
  EXPECT_EQ(tiled->Bitmap()->Pixel(4, 0), Rgb(200, 0, 0));
  // A centred, non-repeating axis 3 pixels narrower than the image starts at -1 (truncation toward zero).
  rec[0] = {bpCenter, 0, false, false};
  rec[1] = {bpTop, 0, false, false};
  tiled.reset();
  image.TileImage(rec, 1, 3, tiled, noMask);
  EXPECT_FALSE(noMask);
  EXPECT_EQ(tiled->Bitmap()->Pixel(0, 0), Rgb(1, 2, 3));  // column 1 of the image
  ASSERT_NE(tiled->Mask(), nullptr);
  EXPECT_FALSE(tiled->Mask()->Transparent(0, 0));
  // A 1 x N picture tiled over 500 pixels is widened to 100 first (5 tiles, not 500).
  auto stripe = std::make_shared<ThtPixmap>(1, 2, Rgb(9, 9, 9));
  ThtBitmapImage thin(stripe, itrNone);
  std::unique_ptr<ThtImage> wide = thin.EnlargeImage(501, 3);
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(wide->Width(), 100);
  EXPECT_EQ(wide->Height(), 2);
  rec[0].RepeatD = rec[1].RepeatD = true;
  rec[0].PosType = bpLeft;
  tiled.reset();
  thin.TileImage(rec, 500, 4, tiled, noMask);
  EXPECT_EQ(tiled->Width(), 500);
  EXPECT_EQ(tiled->Bitmap()->Pixel(499, 3), Rgb(9, 9, 9));
}

// A GIF whose frame leaves most of its screen uncovered tiles as the whole picture would: the black (or
// transparent) outside the frame is laid as well, without the whole picture being made.
TEST(ImageTiling, APictureHoldingOnlyItsFramesTilesAsTheWholePicture) {
  struct Picture {
    const char* what;
    int transparentIndex;
  };
  struct Position {
    ThtBackgroundPosition x, y;
    int xValue, yValue;
    bool repeatX, repeatY;
  };
  const Position positions[] = {{bpLeft, bpTop, 0, 0, true, true},        {bpDim, bpDim, 5, -7, true, false},
                                {bpCenter, bpBottom, 0, 0, false, false}, {bpRight, bpCenter, 0, 0, false, true},
                                {bpPercent, bpDim, 30, 4, true, true}};
  for (const Picture& pic : {Picture{"opaque", -1}, Picture{"transparent", 2}}) {
    GifBuilder b(13, 9, 4);
    if (pic.transparentIndex >= 0) b.Gce(1, 0, pic.transparentIndex);
    b.Frame(4, 3, 3, 2, {1, 2, 3, 3, 2, 1});
    b.Trailer();
    ThtImageTransparency tr = itrNone;
    std::unique_ptr<ThtImage> sparse = LoadImageStream(b.data, tr);
    ASSERT_NE(dynamic_cast<ThtGifImage*>(sparse.get()), nullptr) << pic.what;
    // The same picture whole, as a bitmap image (made from the GIF's own whole bitmap, with its mask).
    ThtBitmapImage whole(std::make_shared<ThtPixmap>(*sparse->Bitmap()), sparse->Transp);
    for (const Position& at : positions) {
      PtPositionRec rec{};
      rec[0] = {at.x, at.xValue, at.repeatX, false};
      rec[1] = {at.y, at.yValue, at.repeatY, false};
      std::unique_ptr<ThtImage> ours, theirs;
      bool ourNoMask = false, theirNoMask = false;
      sparse->TileImage(rec, 40, 23, ours, ourNoMask);
      whole.TileImage(rec, 40, 23, theirs, theirNoMask);
      ASSERT_NE(ours, nullptr);
      ASSERT_NE(theirs, nullptr);
      EXPECT_EQ(ourNoMask, theirNoMask) << pic.what;
      ASSERT_EQ(ours->Mask() != nullptr, theirs->Mask() != nullptr) << pic.what;
      int differ = 0;
      for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 40; ++x) {
          const bool clear = theirs->Mask() && theirs->Mask()->Transparent(x, y);
          if (ours->Mask() && ours->Mask()->Transparent(x, y) != clear) ++differ;
          if (!clear && ours->Bitmap()->Pixel(x, y) != theirs->Bitmap()->Pixel(x, y)) ++differ;
        }
      EXPECT_EQ(differ, 0) << pic.what << " at " << at.x << "/" << at.y;
    }
  }
}

namespace image_loader_test {

// A page of grey pixels; DrawBitmap lays each pixel of the picture (nearest source pixel) over the page by its
// alpha: 0 leaves the page, 255 replaces it, between them the two are blended.
class PageCanvas : public NullCanvas {
 public:
  PageCanvas(int w, int h) : W(w), H(h), Px(static_cast<size_t>(w) * h, 0xFF808080u) {}
  void DrawBitmap(const CanvasRect& dest, const CanvasBitmap& b, const CanvasRect& src) override {
    for (int y = std::max(0, dest.Top); y < std::min(H, dest.Bottom); ++y) {
      const int sy = src.Top + static_cast<int>((int64_t{y - dest.Top} * 2 + 1) * src.Height() / (2 * dest.Height()));
      for (int x = std::max(0, dest.Left); x < std::min(W, dest.Right); ++x) {
        const int sx = src.Left + static_cast<int>((int64_t{x - dest.Left} * 2 + 1) * src.Width() / (2 * dest.Width()));
        const uint32_t p = b.Pixels[static_cast<size_t>(sy) * b.Stride + sx];
        const uint32_t a = p >> 24;
        uint32_t& d = Px[static_cast<size_t>(y) * W + x];
        uint32_t r = 0xFF000000u;
        for (int s = 0; s < 24; s += 8) r |= ((((p >> s) & 255) * a + ((d >> s) & 255) * (255 - a)) / 255) << s;
        d = r;
      }
    }
  }
  uint32_t At(int x, int y) const { return Px[static_cast<size_t>(y) * W + x] & 0xFFFFFFu; }
  int W, H;
  std::vector<uint32_t> Px;
};

// 4 x 4 RGBA PNG, written from the format: columns 0-1 alpha 0 (their colour red), columns 2-3 opaque blue,
// but pixel (3, 3) blue at alpha 128.
const std::vector<uint8_t> kAlphaPng = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
    0x00, 0x04, 0x00, 0x00, 0x00, 0x04, 0x08, 0x06, 0x00, 0x00, 0x00, 0xA9, 0xF1, 0x9E, 0x7E, 0x00, 0x00, 0x00,
    0x16, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xC0, 0x00, 0xC2, 0x40, 0xF2, 0x3F, 0x18,
    0x93, 0x2C, 0xD0, 0x00, 0x00, 0x08, 0xE6, 0x17, 0x6A, 0xB5, 0xFC, 0xE2, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x49,
    0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

}  // namespace image_loader_test

// A PNG with an alpha channel laid as a background, repeated or once: where the picture is transparent the page
// behind it shows, partly where it is partly transparent, as when the same picture is drawn as an image.
TEST(ImageTiling, AnAlphaPngBackgroundLetsThePageShowThrough) {
  using image_loader_test::PageCanvas;
  ThtImageTransparency tr = itrNone;
  std::unique_ptr<ThtImage> png = LoadImageStream(image_loader_test::kAlphaPng, tr);
  ASSERT_NE(png, nullptr);
  const uint32_t half = 0x3F3FBFu;  // blue at alpha 128 over the grey
  PageCanvas direct(4, 4);
  png->Draw(direct, 0, 0, 4, 4);
  EXPECT_EQ(direct.At(0, 0), 0x808080u);
  EXPECT_EQ(direct.At(2, 0), 0x0000FFu);
  EXPECT_EQ(direct.At(3, 3), half);
  for (bool repeat : {true, false}) {
    SCOPED_TRACE(repeat ? "repeated" : "once");
    PtPositionRec rec{};
    rec[0].RepeatD = rec[1].RepeatD = repeat;
    std::unique_ptr<ThtImage> tiled;
    bool noMask = false;
    png->TileImage(rec, 8, 8, tiled, noMask);
    ASSERT_NE(tiled, nullptr);
    PageCanvas page(8, 8);
    tiled->DrawUnstretched(page, 0, 0, 8, 8, 0, 0, false);
    EXPECT_EQ(page.At(0, 0), 0x808080u) << "a transparent pixel";
    EXPECT_EQ(page.At(1, 2), 0x808080u) << "a transparent pixel";
    EXPECT_EQ(page.At(2, 0), 0x0000FFu) << "an opaque pixel";
    EXPECT_EQ(page.At(3, 3), half) << "a half transparent pixel";
    // Beyond the one tile laid, the page; a repeated tile is the same there.
    EXPECT_EQ(page.At(4, 4), 0x808080u);
    EXPECT_EQ(page.At(6, 5), repeat ? 0x0000FFu : 0x808080u);
    EXPECT_EQ(page.At(7, 7), repeat ? half : 0x808080u);
  }
}

// An existing tiled picture is drawn over as it is: one smaller than the area asked for takes what fits and
// nothing is written beyond its pixels or its mask.
TEST(ImageTiling, AnExistingSmallerTiledPictureIsNotOverrun) {
  auto bitmap = std::make_shared<ThtPixmap>(4, 3, Rgb(1, 2, 3));
  bitmap->SetPixel(0, 0, Rgb(200, 0, 0));
  ThtBitmapImage image(bitmap, itrNone);
  struct {
    const char* what;
    bool repeat;
    int maskW, maskH;  // 0: no mask
  } cases[] = {
      {"repeated, no mask", true, 0, 0},
      {"once, a mask as small", false, 2, 2},
      {"once, a mask wider than the bitmap", false, 5, 1},
      {"once, a mask taller than the bitmap", false, 1, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PtPositionRec rec{};
    rec[0].RepeatD = rec[1].RepeatD = c.repeat;
    std::shared_ptr<ThtMask> mask = c.maskW ? std::make_shared<ThtMask>(c.maskW, c.maskH, 1) : nullptr;
    std::unique_ptr<ThtImage> tiled =
        std::make_unique<ThtBitmapImage>(std::make_shared<ThtPixmap>(2, 2), mask, mask ? itrIntrinsic : itrNone);
    bool noMask = false;
    image.TileImage(rec, 200, 200, tiled, noMask);
    ASSERT_NE(tiled, nullptr);
    EXPECT_EQ(tiled->Width(), 2);
    EXPECT_EQ(tiled->Height(), 2);
    EXPECT_EQ(tiled->Bitmap()->Pixel(0, 0), Rgb(200, 0, 0));
    EXPECT_EQ(tiled->Bitmap()->Pixel(1, 1), Rgb(1, 2, 3));
    if (mask)  // opaque where the 4 x 3 tile lies, within the mask's own size
      for (int y = 0; y < c.maskH; ++y)
        for (int x = 0; x < c.maskW; ++x) EXPECT_EQ(mask->Transparent(x, y), x >= 4 || y >= 3) << x << "," << y;
  }
}

// A picture laid once far out along either axis (a large percentage of a very wide or tall area): where it starts
// plus its size passes the largest int. None of it lies in the area, and nothing is written.
TEST(ImageTiling, APictureLaidOnceFarOutsideTheAreaWritesNothing) {
  const struct {
    const char* what;
    int picW, picH, dstW, dstH, axis, percent;
  } cases[] = {
      {"along x, far right", 10000, 2, 224748, 20, 0, 1000000},
      {"along y, far below", 2, 10000, 20, 224748, 1, 1000000},
      {"along x, far left", 10000, 2, 224748, 20, 0, -1000000},
      {"along y, far above", 2, 10000, 20, 224748, 1, -1000000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ThtBitmapImage image(std::make_shared<ThtPixmap>(c.picW, c.picH, Rgb(200, 0, 0)), itrNone);
    PtPositionRec rec{};
    rec[c.axis].PosType = bpPercent;
    rec[c.axis].Value = c.percent;  // 1000000 % of 214748 px: the picture starts at 2,147,480,000
    std::unique_ptr<ThtImage> tiled;
    bool noMask = false;
    image.TileImage(rec, c.dstW, c.dstH, tiled, noMask);
    ASSERT_NE(tiled, nullptr);
    ASSERT_NE(tiled->Mask(), nullptr);
    EXPECT_EQ(std::count(tiled->Mask()->Bits.begin(), tiled->Mask()->Bits.end(), 0), 0) << "nothing laid";
    EXPECT_EQ(tiled->Bitmap()->Pixel(c.dstW - 1, c.dstH - 1), Rgb(0, 0, 0));
    EXPECT_EQ(tiled->Bitmap()->Pixel(0, 0), Rgb(0, 0, 0));
  }
}

// A picture one pixel wide (high) is a line where it is not repeated across (down): a stripe is widened to be laid
// in few tiles only along a side that repeats, so what is shown keeps the picture's own width (height).
TEST(ImageTiling, AStripeNotRepeatedAlongItsThinSideStaysOnePixel) {
  const struct {
    const char* name;
    int w, h;
    bool repeatX, repeatY;
    int posX, posY;
  } cases[] = {
      {"1 wide, repeated down", 1, 4, false, true, 7, 0},
      {"1 wide, once", 1, 4, false, false, 7, 2},
      {"1 high, repeated across", 4, 1, true, false, 0, 3},
      {"1 x 1, once", 1, 1, false, false, 9, 9},
      {"1 x 1, repeated down", 1, 1, false, true, 20, 0},
      {"1 x 1, repeated across", 1, 1, true, false, 0, 9},
      {"1 wide, repeated across", 1, 4, true, false, 0, 16},
      {"1 wide, repeated both ways", 1, 4, true, true, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ThtBitmapImage stripe(std::make_shared<ThtPixmap>(c.w, c.h, Rgb(200, 0, 0)), itrNone);
    PtPositionRec rec{};
    rec[0] = {bpDim, c.posX, c.repeatX, false};
    rec[1] = {bpDim, c.posY, c.repeatY, false};
    std::unique_ptr<ThtImage> tiled;
    bool noMask = false;
    stripe.TileImage(rec, 50, 20, tiled, noMask);
    ASSERT_NE(tiled, nullptr);
    const int across = c.repeatX ? 50 : c.w, down = c.repeatY ? 20 : c.h;
    int opaque = 0;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 50; ++x) {
        const bool shown = !tiled->Mask() || !tiled->Mask()->Transparent(x, y);
        opaque += shown;
        if (shown) EXPECT_EQ(tiled->Bitmap()->Pixel(x, y), Rgb(200, 0, 0)) << x << "," << y;
      }
    EXPECT_EQ(opaque, across * down);
    EXPECT_TRUE(!tiled->Mask() || !tiled->Mask()->Transparent(c.posX, c.posY));
  }
}

namespace image_loader_test {

// Keeps what the last DrawBitmap was handed.
class BitmapCatcher : public NullCanvas {
 public:
  void DrawBitmap(const CanvasRect&, const CanvasBitmap& b, const CanvasRect&) override {
    Pixels = b.Pixels;
    Copy.assign(b.Pixels, b.Pixels + static_cast<size_t>(b.Stride) * b.Height);
  }
  const uint32_t* Pixels = nullptr;
  std::vector<uint32_t> Copy;
};

}  // namespace image_loader_test

// A picture drawn as its pixels stand is handed to the canvas without a copy (a large opaque picture is not
// held twice); one whose mask or missing alpha changes what is drawn goes through a copy.
TEST(Pixmap, PixelsDrawnAsTheyStandAreNotCopied) {
  image_loader_test::BitmapCatcher canvas;
  ThtPixmap opaque(3, 2, Rgb(1, 2, 3));
  opaque.Draw(canvas, {0, 0, 3, 2});
  EXPECT_EQ(canvas.Pixels, opaque.Bits());
  ThtPixmap alpha(3, 2, 0x80102030u);
  alpha.SetAlphaDefined(true);
  alpha.Draw(canvas, {0, 0, 3, 2});
  EXPECT_EQ(canvas.Pixels, alpha.Bits());
  // Without alpha of its own, a pixel of alpha 0 is drawn opaque.
  ThtPixmap noAlpha(3, 2, Rgb(1, 2, 3));
  noAlpha.SetPixel(1, 1, 0x00445566u);
  noAlpha.Draw(canvas, {0, 0, 3, 2});
  EXPECT_NE(canvas.Pixels, noAlpha.Bits());
  EXPECT_EQ(canvas.Copy[4], 0xFF445566u);
  EXPECT_EQ(noAlpha.Pixel(1, 1), 0x00445566u);
  // The mask makes its pixels transparent; a change of pixels is drawn after Changed().
  ThtPixmap masked(3, 2, Rgb(1, 2, 3));
  ThtMask mask(3, 2, 0);
  mask.Bits[2] = 1;
  masked.SetBitmapMask(std::move(mask));
  masked.SetWithTransparentMask(true);
  masked.Draw(canvas, {0, 0, 3, 2});
  EXPECT_NE(canvas.Pixels, masked.Bits());
  EXPECT_EQ(canvas.Copy[2] >> 24, 0u);
  EXPECT_EQ(canvas.Copy[1], Rgb(1, 2, 3));
  opaque.SetPixel(0, 0, 0x00000000u);
  opaque.Changed();
  opaque.Draw(canvas, {0, 0, 3, 2});
  EXPECT_EQ(canvas.Copy[0], 0xFF000000u);
}

// A tiled picture is drawn from its pixels as they are now: tiled over again with another picture after it was
// drawn, it shows the new one (once, through its mask, and repeated). Pixels whose alpha byte is 0 without alpha
// of their own (a host bitmap's 0x00RRGGBB) are drawn opaque through a copy of the pixels: that copy follows too.
TEST(ImageTiling, ATiledPictureTiledAgainAfterItWasDrawnShowsTheNewPicture) {
  const struct {
    const char* name;
    bool repeat;
    uint32_t red, blue;
  } cases[] = {{"once", false, Rgb(200, 0, 0), Rgb(0, 0, 200)},
               {"repeated", true, Rgb(200, 0, 0), Rgb(0, 0, 200)},
               {"repeated, no alpha of their own", true, 0x00C80000u, 0x000000C8u}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ThtBitmapImage red(std::make_shared<ThtPixmap>(4, 4, c.red), itrNone);
    ThtBitmapImage blue(std::make_shared<ThtPixmap>(4, 4, c.blue), itrNone);
    PtPositionRec rec{};
    rec[0].RepeatD = rec[1].RepeatD = c.repeat;
    std::unique_ptr<ThtImage> tiled;
    bool noMask = false;
    red.TileImage(rec, 8, 8, tiled, noMask);
    ASSERT_NE(tiled, nullptr);
    image_loader_test::BitmapCatcher canvas;
    tiled->DrawUnstretched(canvas, 0, 0, 8, 8, 0, 0, false);
    ASSERT_FALSE(canvas.Copy.empty());
    EXPECT_EQ(canvas.Copy[0] & 0xFFFFFFu, Rgb(200, 0, 0) & 0xFFFFFFu);
    blue.TileImage(rec, 8, 8, tiled, noMask);
    canvas.Copy.clear();
    tiled->DrawUnstretched(canvas, 0, 0, 8, 8, 0, 0, false);
    ASSERT_FALSE(canvas.Copy.empty());
    EXPECT_EQ(canvas.Copy[0] & 0xFFFFFFu, Rgb(0, 0, 200) & 0xFFFFFFu);
    canvas.Copy.clear();
    tiled->Draw(canvas, 0, 0, 8, 8);
    ASSERT_FALSE(canvas.Copy.empty());
    EXPECT_EQ(canvas.Copy[0] & 0xFFFFFFu, Rgb(0, 0, 200) & 0xFFFFFFu);
  }
}

// A picture one pixel wide, high, or both, widened for tiling: every pixel, mask bit and the alpha flag of the
// copy are the source's along its long side (a 1-high picture repeats its row downwards); the source is untouched;
// a separate mask (not the bitmap's own) is the one widened for the copy.
TEST(ImageTiling, AThinPictureWidenedKeepsEachPixelItsMaskAndAlpha) {
  struct Shape {
    int w, h;
  };
  for (Shape s : {Shape{1, 5}, Shape{5, 1}, Shape{1, 1}})
    for (bool alpha : {false, true})
      for (bool separate : {false, true}) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h) + (alpha ? " alpha" : "") +
                     (separate ? " separate" : ""));
        auto p = std::make_shared<ThtPixmap>(s.w, s.h);
        ThtMask own(s.w, s.h, 0), other(s.w, s.h, 0);
        for (int y = 0; y < s.h; ++y)
          for (int x = 0; x < s.w; ++x) {
            const int i = x + y;  // distinct along the long side
            p->SetPixel(x, y, (alpha ? uint32_t(40 * i + 20) << 24 : 0xFF000000u) | uint32_t(0x010203 * (i + 1)));
            own.Bits[static_cast<size_t>(y) * s.w + x] = i % 2;
            other.Bits[static_cast<size_t>(y) * s.w + x] = (i + 1) % 2;
          }
        p->SetAlphaDefined(alpha);
        p->SetWithTransparentMask(true);
        p->SetBitmapMask(&own);
        const ThtPixmap before(*p);
        ThtBitmapImage img(p, separate ? std::make_shared<ThtMask>(other) : nullptr, itrIntrinsic);
        const ThtMask& expected = separate ? other : own;
        std::unique_ptr<ThtImage> e = img.EnlargeImage(37, 53);
        ASSERT_NE(e, nullptr);
        const int w = s.w == 1 ? 37 : s.w, h = s.h == 1 ? 53 : s.h;
        ASSERT_EQ(e->Width(), w);
        ASSERT_EQ(e->Height(), h);
        EXPECT_EQ(e->Bitmap()->AlphaDefined(), alpha);
        const ThtMask* m = e->Mask();
        ASSERT_NE(m, nullptr);
        ASSERT_EQ(m->Width, w);
        ASSERT_EQ(m->Height, h);
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) {
            const int sx = s.w == 1 ? 0 : x, sy = s.h == 1 ? 0 : y;
            EXPECT_EQ(e->Bitmap()->Pixel(x, y), before.Pixel(sx, sy)) << x << "," << y;
            EXPECT_EQ(m->Transparent(x, y), expected.Transparent(sx, sy)) << x << "," << y;
          }
        ASSERT_NE(p->BitmapMask(), nullptr);
        EXPECT_EQ(*p->BitmapMask(), own);
        for (int y = 0; y < s.h; ++y)
          for (int x = 0; x < s.w; ++x) EXPECT_EQ(p->Pixel(x, y), before.Pixel(x, y));
      }
}

// A mask of another size than its pixels is not drawn: the picture shows opaque. Tiled (and widened first when it
// is a stripe) it shows the same, and the mask is never read past its end.
TEST(ImageTiling, AMaskOfAnotherSizeThanItsPixelsLeavesThePictureOpaque) {
  const struct {
    const char* name;
    int w, h;       // the pixels
    int mw, mh;     // the mask, all transparent
    bool separate;  // a mask of the picture's own rather than the bitmap's
    int bits = -1;  // the mask's bytes when fewer than its size says
  } cases[] = {
      {"separate mask smaller", 4, 4, 2, 2, true},
      {"separate mask larger", 4, 4, 8, 8, true},
      {"bitmap's mask smaller", 4, 4, 2, 2, false},
      {"bitmap's mask larger", 4, 3, 6, 5, false},
      {"stripe, separate mask shorter", 1, 4, 1, 2, true},
      {"stripe, separate mask as wide as the widened copy", 1, 4, 21, 4, true},
      {"stripe, bitmap's mask shorter", 1, 4, 1, 2, false},
      {"row, bitmap's mask wider", 4, 1, 6, 1, false},
      // As many bytes as pixels, but turned on its side.
      {"bitmap's mask on its side", 4, 3, 3, 4, false},
      {"separate mask on its side", 4, 3, 3, 4, true},
      // The right size, but short of bytes.
      {"bitmap's mask short of bytes", 4, 4, 4, 4, false, 8},
      {"separate mask short of bytes", 4, 4, 4, 4, true, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = std::make_shared<ThtPixmap>(c.w, c.h);
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x)
        p->SetPixel(x, y, Rgb(static_cast<uint8_t>(10 * x + 1), static_cast<uint8_t>(10 * y + 1), 7));
    ThtMask mask(c.mw, c.mh, 1);
    if (c.bits >= 0) mask.Bits.resize(static_cast<size_t>(c.bits));
    std::shared_ptr<ThtMask> separate;
    if (c.separate) {
      separate = std::make_shared<ThtMask>(std::move(mask));
    } else {
      p->SetBitmapMask(std::move(mask));
      p->SetWithTransparentMask(true);
    }
    ThtBitmapImage image(p, separate, itrIntrinsic);
    // Drawn as it is, the picture is opaque.
    image_loader_test::BitmapCatcher canvas;
    image.Draw(canvas, 0, 0, c.w, c.h);
    ASSERT_EQ(canvas.Copy.size(), static_cast<size_t>(c.w) * c.h);
    for (uint32_t px : canvas.Copy) EXPECT_EQ(px >> 24, 0xFFu);
    PtPositionRec rec{};
    rec[0].RepeatD = rec[1].RepeatD = true;
    std::unique_ptr<ThtImage> tiled;
    bool noMask = false;
    image.TileImage(rec, 20, 20, tiled, noMask);
    ASSERT_NE(tiled, nullptr);
    const ThtMask* m = tiled->Mask();
    int shown = 0;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x) {
        if (m && m->Transparent(x, y)) continue;
        ++shown;
        EXPECT_EQ(tiled->Bitmap()->Pixel(x, y), p->Pixel(x % c.w, y % c.h)) << x << "," << y;
      }
    EXPECT_EQ(shown, 20 * 20);
  }
}

// A host's picture without a transparent colour (itrNone) is opaque, also when its bitmap carries a mask: as
// a background it covers the page as it does when drawn as an image.
TEST(ImageTiling, AnOpaquePictureWithAMaskTilesOpaque) {
  const struct {
    const char* name;
    int w, h;
    bool repeatX, repeatY;
  } cases[] = {
      {"repeated both ways", 4, 4, true, true},
      {"laid once", 4, 4, false, false},
      {"a stripe widened", 1, 4, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = std::make_shared<ThtPixmap>(c.w, c.h);
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x)
        p->SetPixel(x, y, Rgb(200, static_cast<uint8_t>(40 * x), static_cast<uint8_t>(40 * y)));
    ThtMask m(c.w, c.h, 0);
    for (int y = 0; y < c.h; ++y) m.Bits[static_cast<size_t>(y) * c.w] = 1;
    p->SetWithTransparentMask(true);
    p->SetBitmapMask(&m);
    ThtBitmapImage image(p, itrNone);
    image_loader_test::BitmapCatcher inl;
    image.Draw(inl, 0, 0, c.w, c.h);
    ASSERT_EQ(inl.Copy.size(), static_cast<size_t>(c.w) * c.h);
    for (uint32_t px : inl.Copy) EXPECT_EQ(px >> 24, 0xFFu);
    PtPositionRec rec{};
    rec[0].RepeatD = c.repeatX;
    rec[1].RepeatD = c.repeatY;
    std::unique_ptr<ThtImage> tiled;
    bool noMask = false;
    image.TileImage(rec, 8, 8, tiled, noMask);
    ASSERT_NE(tiled, nullptr);
    image_loader_test::PageCanvas page(8, 8);
    tiled->DrawUnstretched(page, 0, 0, 8, 8, 0, 0, false);
    // Where a tile lies the picture's own pixels show; only what no tile covers is the page.
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        const bool covered = (c.repeatX || x < c.w) && (c.repeatY || y < c.h);
        const uint32_t want = covered ? p->Pixel(x % c.w, y % c.h) & 0xFFFFFFu : 0x808080u;
        EXPECT_EQ(page.At(x, y), want) << x << "," << y;
      }
  }
}

// A pixmap a host or a decoder fills anew at a size of its choice is a new picture: a mask it held is not
// laid over the new pixels, and a mask the host then marks is the new picture's.
TEST(Pixmap, APixmapLaidAnewAtASizeForgetsItsOldMask) {
  for (const int size : {4, 8}) {
    SCOPED_TRACE(size);
    ThtPixmap p(4, 4, Rgb(1, 2, 3));
    p.SetWithTransparentMask(true);
    p.SetBitmapMask(ThtMask(4, 4, 1));
    // A decoder writes its picture into the same pixmap.
    std::vector<uint8_t> rgb(static_cast<size_t>(size) * size * 3, 180);
    ASSERT_EQ(DecodeJpeg(EncodeJpeg(rgb, size, size, 90, false), p, kNoImageBudget), TDecodeResult::Decoded);
    ASSERT_EQ(p.Width(), size);
    CanvasBitmap drawn = p.AsCanvasBitmap();
    for (int i = 0; i < size * size; ++i) EXPECT_EQ(drawn.Pixels[i] >> 24, 0xFFu) << i;
    // The host lays it anew and marks its own transparent pixel.
    p.SetSize(size + 2, size, Rgb(9, 9, 9));
    ASSERT_NE(p.MutableMask(), nullptr);
    ASSERT_EQ(p.MutableMask()->Width, size + 2);
    ASSERT_EQ(p.MutableMask()->Height, size);
    p.MutableMask()->Bits[1] = 1;
    p.Changed();
    drawn = p.AsCanvasBitmap();
    for (int i = 0; i < (size + 2) * size; ++i) EXPECT_EQ(drawn.Pixels[i] >> 24, i == 1 ? 0u : 0xFFu) << i;
  }
}

// A mask handed over while transparency is off is held but not drawn; laying the pixmap anew forgets it too, so
// transparency turned on afterwards starts from an opaque mask of the new size, which the host then marks.
TEST(Pixmap, APixmapLaidAnewForgetsAMaskHeldWhileTransparencyWasOff) {
  ThtPixmap p(4, 4, Rgb(1, 2, 3));
  p.SetBitmapMask(ThtMask(4, 4, 1));
  ASSERT_FALSE(p.WithTransparentMask());
  p.SetSize(8, 6, Rgb(9, 9, 9));
  EXPECT_EQ(p.MutableMask(), nullptr);
  EXPECT_EQ(p.DecodedBytes(), 8 * 6 * 4);
  p.SetWithTransparentMask(true);
  ASSERT_NE(p.MutableMask(), nullptr);
  EXPECT_EQ(p.MutableMask()->Width, 8);
  EXPECT_EQ(p.MutableMask()->Height, 6);
  p.MutableMask()->Bits[1] = 1;
  p.Changed();
  const CanvasBitmap drawn = p.AsCanvasBitmap();
  for (int i = 0; i < 8 * 6; ++i) EXPECT_EQ(drawn.Pixels[i] >> 24, i == 1 ? 0u : 0xFFu) << i;
}

TEST(ImageLoader, FileFilter) {
  ThtImageLoader loader;
  EXPECT_EQ(loader.GetFilter(""),
            "Bitmaps (*.bmp)|*.bmp|Graphics Interchange Format (*.gif)|*.gif|JPEG (*.jpg,*.jpeg)|*.jpg;*.jpeg|"
            "Portable Network Graphics (*.png)|*.png|Windows Metafiles (*.wmf,*.emf)|*.wmf;*.emf");
  EXPECT_EQ(loader.GetFilter("All").substr(0, 71),
            "All (*.bmp,*.gif,*.jpg,*.jpeg,*.png,*.wmf,*.emf)|*.bmp;*.gif;*.jpg;*.jp");
  loader.AddFormat("JPEG", "jpe,jpg");
  EXPECT_NE(loader.GetFilter("").find("JPEG (*.jpg,*.jpeg,*.jpe)"), std::string::npos);
}

// A loader subclass's own formats: its AddDefaultFormats override runs (once, on first use), after which the
// defaults and its additions are all there, the defaults first, whatever the first call is.
struct TargaLoader : ThtImageLoader {
  void AddDefaultFormats() override {
    ++calls;
    ThtImageLoader::AddDefaultFormats();
    AddFormat("Targa", "tga");
  }
  int calls = 0;
};

TEST(ImageLoader, ASubclassAddsItsOwnDefaultFormats) {
  TargaLoader filtered;
  EXPECT_EQ(filtered.GetFilter("All").substr(0, 55), "All (*.bmp,*.gif,*.jpg,*.jpeg,*.png,*.wmf,*.emf,*.tga)|");
  EXPECT_NE(filtered.GetFilter("").find("|Targa (*.tga)|*.tga"), std::string::npos) << filtered.GetFilter("");
  EXPECT_EQ(filtered.calls, 1);
  TargaLoader added;
  added.AddFormat("Icons", "ico");
  EXPECT_EQ(added.calls, 1);
  const std::string f = added.GetFilter("");
  EXPECT_EQ(f.rfind("Bitmaps (*.bmp)|", 0), 0u) << f;
  EXPECT_LT(f.find("Targa"), f.find("Icons")) << f;
  EXPECT_EQ(added.calls, 1);
}

// A picture kind with its own way of enlarging a stripe: tiling reaches its EnlargeImage, and EnlargeImage
// enlarges through its EnlargeBitmap.
struct TracedStripe : ThtBitmapImage {
  using ThtBitmapImage::ThtBitmapImage;
  std::unique_ptr<ThtPixmap> EnlargeBitmap(const ThtPixmap* g, int w, int h) const override {
    ++bitmapCalls;
    return ThtBitmapImage::EnlargeBitmap(g, w, h);
  }
  std::unique_ptr<ThtImage> EnlargeImage(int w, int h) override {
    ++imageCalls;
    return ThtBitmapImage::EnlargeImage(w, h);
  }
  mutable int bitmapCalls = 0;
  int imageCalls = 0;
};

TEST(ImageLoader, EnlargingAStripeReachesASubclasssOwnWay) {
  auto stripe = std::make_shared<ThtPixmap>(1, 2, Rgb(9, 9, 9));
  auto mask = std::make_shared<ThtMask>(1, 2, 0);
  TracedStripe thin(stripe, mask, itrNone);
  PtPositionRec rec{};
  rec[0] = {bpLeft, 0, true, false};
  rec[1] = {bpTop, 0, true, false};
  std::unique_ptr<ThtImage> tiled;
  bool noMask = false;
  thin.TileImage(rec, 500, 4, tiled, noMask);
  ASSERT_NE(tiled, nullptr);
  EXPECT_EQ(tiled->Bitmap()->Pixel(499, 3), Rgb(9, 9, 9));
  EXPECT_EQ(thin.imageCalls, 1);
  EXPECT_EQ(thin.bitmapCalls, 2);  // the bitmap and its mask
}

// An image put in at an index keeps its counts (no user yet: it goes with the next aging beyond the limit), the
// cache stays sorted whatever index is asked, and a name already there keeps its image.
TEST(ImageCache, InsertedImagesKeepTheirCountsAndTheOrder) {
  auto still = [] {
    GifBuilder g(1, 1, 2);
    g.Frame(0, 0, 1, 1, {1});
    g.Trailer();
    ThtImageTransparency tr = itrNone;
    return LoadImageStream(g.data, tr);
  };
  ThtImageCache cache;
  cache.AddObject(u"a.gif", still());
  cache.AddObject(u"c.gif", still());
  std::unique_ptr<ThtImage> b = still();
  ThtImage* bp = b.get();
  EXPECT_EQ(cache.InsertImage(1, u"b.gif", std::move(b)), 1);
  EXPECT_EQ(bp->UsageCount, 0);
  EXPECT_EQ(bp->AccessCount, 0);
  EXPECT_EQ(cache.InsertImage(0, u"z.gif", still()), 3);  // not before "a.gif": at its own place
  EXPECT_EQ(cache.InsertImage(0, u"b.gif", still()), 1);  // already there
  EXPECT_EQ(cache.Count(), 4);
  for (const char16_t* key : {u"a.gif", u"b.gif", u"c.gif", u"z.gif"}) EXPECT_GE(cache.IndexOf(key), 0);
  EXPECT_EQ(cache.Object(cache.IndexOf(u"b.gif")), bp);
  cache.SetCacheCount(0);
  cache.BumpAndCheck();
  EXPECT_EQ(cache.IndexOf(u"b.gif"), -1);  // nobody used it
  EXPECT_GE(cache.IndexOf(u"a.gif"), 0);   // its adder still does
  const ThtBitmapToInsert queued(nullptr, itrLLCorner, 0x123456, true);
  EXPECT_EQ(queued.Transp, itrLLCorner);
  EXPECT_EQ(queued.Color, 0x123456u);
  EXPECT_TRUE(queued.OwnsBitmap);
}

// The plain graphic of a stream: the picture itself (a GIF's first frame with its mask); nothing for TIFF, an
// unknown signature, no data or broken data.
TEST(ImageLoader, GraphicFromStream) {
  ThtImageLoader loader;
  GifBuilder g(2, 1, 4);
  g.Gce(1, 0, 2);
  g.Frame(0, 0, 2, 1, {1, 2});
  g.Frame(0, 0, 2, 1, {3, 3});
  g.Trailer();
  std::unique_ptr<IhtGraphic> graphic = loader.LoadGraphicFromStream(g.data, false);
  auto* px = dynamic_cast<ThtPixmap*>(graphic.get());
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(px->Width(), 2);
  ASSERT_NE(px->BitmapMask(), nullptr);
  EXPECT_FALSE(px->BitmapMask()->Transparent(0, 0));
  EXPECT_TRUE(px->BitmapMask()->Transparent(1, 0));
  graphic = loader.LoadGraphicFromStream(SmallJpeg(false), true);
  px = dynamic_cast<ThtPixmap*>(graphic.get());
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(px->Width(), 16);
  EXPECT_EQ(px->BitmapMask(), nullptr);
  EXPECT_EQ(loader.LoadGraphicFromStream({}, false), nullptr);
  EXPECT_EQ(loader.LoadGraphicFromStream(B({0x49, 0x49, 0x2A, 0x00, 8, 0, 0, 0}), false), nullptr);
  EXPECT_EQ(loader.LoadGraphicFromStream(B({'x', 'y', 'z', 'w', 1, 2}), false), nullptr);
  EXPECT_EQ(loader.LoadGraphicFromStream(B({'G', 'I', 'F', '8', 0xFF, 0xFF, 0xFF, 0xFF}), false), nullptr);
  EXPECT_EQ(loader.LoadGraphicFromStream(B({0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0}), false), nullptr);
}

TEST(BuiltInImages, ErrorPictureAndPlaceholderAreSixteenBySixteen) {
  LoadBuiltInImages();
  ASSERT_NE(ErrorImage(), nullptr);
  ASSERT_NE(PlaceholderImage(), nullptr);
  EXPECT_EQ(ErrorImage()->Width(), 16);
  EXPECT_EQ(ErrorImage()->Height(), 16);
  EXPECT_EQ(ErrorImage()->Transp, itrLLCorner);
  ASSERT_NE(ErrorImage()->Mask(), nullptr);
  EXPECT_TRUE(ErrorImage()->Mask()->Transparent(0, 15));
  EXPECT_EQ(PlaceholderImage()->Width(), 16);
  EXPECT_EQ(PlaceholderImage()->Transp, itrNone);
  for (int n : {10103, 10104, 10105}) {
    const ThtCursorImage* c = FindCursorImage(n);
    ASSERT_NE(c, nullptr) << n;
    EXPECT_EQ(c->Picture.Width(), 32);
    EXPECT_EQ(c->HotX, 16);
  }
  EXPECT_EQ(FindCursorImage(10106), nullptr);
}

}  // namespace
}  // namespace tidewell::htmlview::test

namespace tidewell::htmlview::test {
namespace {

// Colour reduction follows the screen's depth: on a screen of 8 bits or fewer a decoded picture is made of
// the screen palette's colours (the shared palette at 8, the 20 system colours at 4) and keeps its size and
// mask; on a true-colour screen it keeps its own colours.
TEST(ImageLoader, PicturesAreReducedToThePaletteOnlyOnPaletteScreens) {
  EXPECT_EQ(ScreenColorBitsFor(1), 4);
  EXPECT_EQ(ScreenColorBitsFor(4), 4);
  EXPECT_EQ(ScreenColorBitsFor(5), 8);
  EXPECT_EQ(ScreenColorBitsFor(8), 8);
  EXPECT_EQ(ScreenColorBitsFor(16), 24);
  EXPECT_EQ(ScreenColorBitsFor(32), 24);
  auto colours = [](const TPalette& p) {
    std::set<uint32_t> out;
    for (const TPaletteEntry& e : p) out.insert((uint32_t{e.Red} << 16) | (uint32_t{e.Green} << 8) | e.Blue);
    return out;
  };
  struct Screen {
    int depth;
    std::set<uint32_t> palette;  // empty: true colour
  } screens[] = {{32, {}}, {24, {}}, {8, colours(MakeSharedPalette())}, {4, colours(DefaultPalette())}};
  for (const Screen& screen : screens) {
    SCOPED_TRACE(screen.depth);
    InitGraphicsState(screen.depth);
    ThtImageTransparency tr = itrNone;
    std::unique_ptr<ThtImage> image = LoadImageStream(SmallJpeg(false), tr);
    ASSERT_NE(image, nullptr);
    const ThtPixmap* bitmap = image->Bitmap();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->Width(), 16);
    EXPECT_EQ(bitmap->Height(), 16);
    int outside = 0;
    std::set<uint32_t> used;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        const uint32_t c = bitmap->Row(y)[x] & 0xFFFFFF;
        used.insert(c);
        if (!screen.palette.empty() && !screen.palette.count(c)) ++outside;
      }
    EXPECT_EQ(outside, 0);
    if (screen.palette.empty()) {
      EXPECT_GT(used.size(), 200u);  // the gradient's own colours
    }
    // The colours still follow the picture: its left column is dark red, its right bright.
    const uint32_t left = bitmap->Row(8)[0], right = bitmap->Row(8)[15];
    EXPECT_LT(((left >> 16) & 0xFF) + 60, (right >> 16) & 0xFF);
  }
  InitGraphicsState();
}

// Crafted and damaged files: truncations and byte changes of good GIF, PNG and JPEG data never escape the
// loader and never read or write out of bounds (the sanitizer build runs this too).
TEST(ImageLoader, MutatedFilesGiveAPictureOrNoneAndNothingEscapes) {
  std::vector<std::vector<uint8_t>> seeds;
  {
    GifBuilder b(7, 5, 16);
    b.Netscape(0);
    b.Gce(2, 3, 1);
    std::vector<uint8_t> px;
    for (int i = 0; i < 35; ++i) px.push_back(static_cast<uint8_t>(i % 16));
    b.Frame(0, 0, 7, 5, px, 4);
    b.Gce(3, 0, -1);
    b.Frame(2, 1, 5, 4, std::vector<uint8_t>(px.begin(), px.begin() + 20), 4, true);
    b.Trailer();
    seeds.push_back(b.data);
  }
  seeds.push_back(PngFile(1, 1));
  seeds.push_back(SmallJpeg(false));
  seeds.push_back(SmallJpeg(true));
  uint32_t s = 12345;
  auto rnd = [&] {
    s = s * 1664525u + 1013904223u;
    return s >> 8;
  };
  int made = 0;
  for (const std::vector<uint8_t>& seed : seeds) {
    ThtImageTransparency tr = itrNone;
    EXPECT_NE(LoadImageStream(seed, tr), nullptr) << "the unchanged seed " << seed.size();
    for (int round = 0; round < 1500; ++round) {
      std::vector<uint8_t> v = seed;
      const int changes = 1 + static_cast<int>(rnd() % 4);
      for (int c = 0; c < changes; ++c) v[rnd() % v.size()] = static_cast<uint8_t>(rnd());
      if (round % 5 == 0) v.resize(rnd() % v.size());
      tr = static_cast<ThtImageTransparency>(round % 3);
      std::unique_ptr<ThtImage> img;
      EXPECT_NO_THROW(img = LoadImageStream(v, tr));
      if (img) {
        ++made;
        EXPECT_GT(img->Width(), 0);
        EXPECT_GT(img->Height(), 0);
      }
    }
  }
  EXPECT_GT(made, 100);
}

}  // namespace
}  // namespace tidewell::htmlview::test
