// Our GIF decoder: signatures and errors, LZW corner cases (growth to 12 bits, the KwKwK code, streams without
// a clear code, indices beyond the table), cut data, frames cut at the screen, interlacing, disposal, the
// strip limits (in 64 bits, and screens refused while loading), a still picture held once, pictures that hold
// only the part of the screen their frames cover, frames larger than their screen beside Pillow, and playback on
// a fake clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "htmlview/images/gif_image.h"
#include "htmlview/images/tests/gif_builder.h"
#include "htmlview/tests/null_canvas.h"
#include "testsupport/peer_skip.h"
#include "testsupport/python_peer.h"
#include "testsupport/temp_dir.h"

namespace tidewell::htmlview::test {
namespace {

uint32_t TableColor(int i) {
  return Rgb(static_cast<uint8_t>(i * 40), static_cast<uint8_t>(i * 20), static_cast<uint8_t>(255 - i * 10));
}

int LoadError(const std::vector<uint8_t>& bytes) {
  TGif gif;
  try {
    gif.LoadFromStream(bytes);
  } catch (const EGifError& e) {
    EXPECT_EQ(GifLastErrorCode(), e.Code);
    return e.Code;
  }
  return 0;
}

TEST(GifDecoder, SignaturesInAnyCaseButOnlyTheTwoVersions) {
  for (const char* sig : {"GIF89a", "gif89a", "GIF87a", "Gif87A"}) {
    GifBuilder b(2, 1, 4, sig);
    b.Frame(0, 0, 2, 1, {1, 2});
    b.Trailer();
    TGif gif;
    EXPECT_NO_THROW(gif.LoadFromStream(b.data)) << sig;
  }
  GifBuilder bad(2, 1, 4, "GIF90a");
  bad.Frame(0, 0, 2, 1, {1, 2});
  TGif gif;
  try {
    gif.LoadFromStream(bad.data);
    FAIL() << "GIF90a loaded";
  } catch (const EGifError& e) {
    EXPECT_STREQ(e.what(), "TGif: Invalid GIF Signature Code");
    EXPECT_EQ(e.Code, 1);
  }
  EXPECT_EQ(GifLastErrorMessage(), "Invalid GIF Signature Code");
}

TEST(GifDecoder, ErrorTexts) {
  const std::pair<int, const char*> cases[] = {{0, "no error"},
                                               {2, "No Local or Global Color Table for Image"},
                                               {6, "[special message]"},
                                               {13, "Invalid LZW Data Format"},
                                               {18, "No Image Description"},
                                               {24, "Unexpected end of file"},
                                               {25, "Animated GIF too large"},
                                               {26, "Zero width or height"},
                                               {27, "next message"}};
  for (auto [code, text] : cases) EXPECT_STREQ(GifErrorText(code), text);
  EXPECT_STREQ(GifErrorText(28), "");
}

TEST(GifDecoder, FormatErrors) {
  {
    GifBuilder b(2, 1, 0);  // no table anywhere
    b.Frame(0, 0, 2, 1, {0, 1});
    EXPECT_EQ(LoadError(b.data), 2);
  }
  {
    GifBuilder b(2, 1, 4);
    b.data.insert(b.data.end(), {0x21, 0x33, 0});  // unknown extension label
    EXPECT_EQ(LoadError(b.data), 6);
    EXPECT_EQ(GifLastErrorMessage(), "unknown extension: 0033");
  }
  {
    GifBuilder b(2, 1, 4);
    b.Frame(0, 0, 0, 1, {});
    EXPECT_EQ(LoadError(b.data), 26);
  }
  {
    GifBuilder b(2, 1, 4);
    b.Trailer();
    EXPECT_EQ(LoadError(b.data), 18);
  }
  {
    GifBuilder b(2, 1, 4);
    b.data.push_back(0x99);
    EXPECT_EQ(LoadError(b.data), 4);
  }
  EXPECT_EQ(LoadError({'G', 'I', 'F'}), 24);
}

// Extensions: each kind read as its layout says, kept with the frame after it (the first graphic control of
// that frame's list gives its delay, disposal and transparency); a bad block size or terminator, an unknown
// label or a short sub-block ends the file, before the first frame as an error and after it quietly.
TEST(GifDecoder, ExtensionsAreReadAndKeptWithTheFrameAfterThem) {
  using Bytes = std::vector<uint8_t>;
  const Bytes comment = {0x21, 0xFE, 2, 'a', 'b', 1, 'c', 0};
  const Bytes plainText = {0x21, 0x01, 12, 1, 0, 2, 0, 30, 0, 40, 0, 5, 6, 7, 8, 2, 'H', 'i', 0};
  const Bytes gce = {0x21, 0xF9, 4, (3 << 2) | 2 | 1, 7, 0, 3, 0};  // to previous, user input, transparent 3
  const Bytes gce2 = {0x21, 0xF9, 4, 1 << 2, 9, 0, 0, 0};
  const Bytes otherApp = {0x21, 0xFF, 3, 'x', 'y', 'z', 2, 9, 9, 0};  // a block of 3 is skipped
  const Bytes netscape4 = {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 4, 1, 5, 0, 0, 0};
  struct Case {
    const char* what;
    Bytes before;  // the extensions before the frame
    Bytes after;   // what follows the frame
    int error;     // of the load; 0 when it loads
    size_t extensions;
  };
  const Case cases[] = {
      {"a comment, plain text and an application block", Bytes{}, {}, 0, 0},
      {"graphic control of block size 5", {0x21, 0xF9, 5, 0, 0, 0, 0, 0, 0}, {}, 5, 0},
      {"graphic control without its terminator", {0x21, 0xF9, 4, 0, 0, 0, 0, 1}, {}, 7, 0},
      {"plain text of block size 11", {0x21, 0x01, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {}, 5, 0},
      {"a comment whose sub-block runs past the end", {0x21, 0xFE, 255, 'a'}, {}, 24, 0},
      {"an unknown label", {0x21, 0x02, 0}, {}, 6, 0},
      {"a bad block after a whole frame", gce, {0x21, 0xF9, 5, 0, 0, 0, 0, 0, 0}, 0, 1},
  };
  for (const Case& c : cases) {
    GifBuilder b(2, 1, 4);
    Bytes before = c.before;
    if (c.before.empty() && c.error == 0) {
      for (const Bytes* e : {&comment, &plainText, &otherApp, &netscape4, &gce, &gce2}) {
        before.insert(before.end(), e->begin(), e->end());
      }
    }
    b.data.insert(b.data.end(), before.begin(), before.end());
    b.Frame(0, 0, 2, 1, {3, 1});
    b.data.insert(b.data.end(), c.after.begin(), c.after.end());
    b.Trailer();
    if (c.error) {
      EXPECT_EQ(LoadError(b.data), c.error) << c.what;
      continue;
    }
    TGif gif;
    ASSERT_NO_THROW(gif.LoadFromStream(b.data)) << c.what;
    ASSERT_EQ(gif.ImageCount(), 1) << c.what;
    const std::vector<TGifExtension>& ext = gif.GetImageDescriptor(0).rExtensionList;
    if (c.extensions) {
      EXPECT_EQ(ext.size(), c.extensions) << c.what;
      continue;
    }
    ASSERT_EQ(ext.size(), 6u);
    EXPECT_EQ(ext[0].Label, 0xFE);
    ASSERT_EQ(ext[0].Blocks.size(), 2u);
    EXPECT_EQ(ext[0].Blocks[0].Data, (Bytes{'a', 'b'}));
    EXPECT_EQ(ext[0].Blocks[1].Data, (Bytes{'c'}));
    EXPECT_EQ(ext[1].Label, 0x01);
    EXPECT_EQ((std::array<int, 8>{ext[1].GridLeft, ext[1].GridTop, ext[1].GridWidth, ext[1].GridHeight,
                                  ext[1].CellWidth, ext[1].CellHeight, ext[1].ForegroundIndex, ext[1].BackgroundIndex}),
              (std::array<int, 8>{1, 2, 30, 40, 5, 6, 7, 8}));
    ASSERT_EQ(ext[1].Blocks.size(), 1u);
    EXPECT_EQ(ext[1].Blocks[0].Data, (Bytes{'H', 'i'}));
    EXPECT_EQ(ext[2].Label, 0xFF);
    ASSERT_EQ(ext[2].Blocks.size(), 1u);
    EXPECT_EQ(ext[2].Blocks[0].Data, (Bytes{9, 9}));
    EXPECT_EQ(ext[3].Identifier, "NETSCAPE");
    EXPECT_EQ(ext[3].Authentication, "2.0");
    EXPECT_EQ(gif.LoopCount(), -1) << "a NETSCAPE block whose first sub-block is not 3 bytes gives no loop count";
    EXPECT_TRUE(ext[4].UserInput);
    EXPECT_EQ(gif.GetImageDisposal(0), dtToPrevious) << "the first graphic control counts";
    EXPECT_EQ(gif.GetImageDelay(0), 7);
    EXPECT_EQ(gif.GetTransparentIndex(0), 3);
    EXPECT_TRUE(gif.Transparent());
  }
}

// What the file says of itself: the signature as written, the screen descriptor, the colour tables (a frame's
// local one or the global one), and the frame's descriptor; a table or frame number out of range is error 15.
TEST(GifDecoder, ScreenTablesAndFrameDescriptors) {
  GifBuilder b(3, 2, 4, "gif87a");
  b.data[10] = static_cast<uint8_t>(b.data[10] | 0x08);  // sorted
  b.data[11] = 2;                                        // background index
  b.data[12] = 49;                                       // aspect ratio
  b.Frame(0, 0, 3, 2, {0, 1, 2, 3, 2, 1});
  b.Descriptor(1, 1, 2, 1, false, 8);
  b.Data(3, PackCodes(LzwCodes({7, 5}, 3)));
  b.Trailer();
  TGif gif;
  gif.LoadFromStream(b.data);
  EXPECT_EQ(gif.Signature(), "gif87a");
  const TGifScreenDescriptor& sd = gif.ScreenDescriptor();
  EXPECT_EQ((std::array<int, 4>{sd.rWidth, sd.rHeight, sd.rColorResolution, sd.rGlobalColorSize}),
            (std::array<int, 4>{3, 2, 8, 4}));
  EXPECT_TRUE(sd.rGlobalColorValid);
  EXPECT_TRUE(sd.rSorted);
  EXPECT_EQ(sd.rBackgroundIndex, 2);
  EXPECT_EQ(sd.rAspectRatio, 49);
  EXPECT_EQ(sd.rGlobalColorTable, 0);
  EXPECT_EQ(gif.ColorTableCount(), 2);
  EXPECT_EQ(gif.GetImageDepth(0), 4);
  EXPECT_EQ(gif.GetImageDepth(1), 8);
  const TGifImageDescriptor& second = gif.GetImageDescriptor(1);
  EXPECT_EQ(second.rIndex, 1);
  EXPECT_TRUE(second.rLocalColorValid);
  EXPECT_EQ(second.rLocalColorTable, 1);
  EXPECT_EQ(second.rLZWSize, 3);
  EXPECT_EQ(second.rPixelCount, 2);
  EXPECT_EQ((std::array<int, 4>{gif.GetImageLeft(1), gif.GetImageTop(1), gif.GetImageWidth(1), gif.GetImageHeight(1)}),
            (std::array<int, 4>{1, 1, 2, 1}));
  EXPECT_EQ(gif.GetColorTable(1).rSize, 8);
  EXPECT_EQ(gif.GetColorTable(1).rColors[7], (7u * 40 & 0xFF) | (7u * 20) << 8 | uint32_t{255 - 70} << 16)
      << "red in the low byte, blue in the third";
  for (auto call :
       {+[](const TGif& g) { (void)g.GetColorTable(2); }, +[](const TGif& g) { (void)g.GetImageDescriptor(2); },
        +[](const TGif& g) { (void)g.GetImageDelay(-1); }}) {
    try {
      call(gif);
      ADD_FAILURE() << "an index out of range was taken";
    } catch (const EGifError& e) {
      EXPECT_EQ(e.Code, 15);
      EXPECT_STREQ(e.what(), "TGif: Value Out Of Range");
    }
  }
  gif.FreeImage();
  EXPECT_EQ(gif.ImageCount(), 0);
  EXPECT_EQ(gif.ColorTableCount(), 0);
}

// Rows of the composed first frame as table indices.
std::vector<int> Indices(const ThtPixmap& strip, int w, int h, int frame = 0) {
  std::vector<int> out;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t c = strip.Pixel(frame * w + x, y);
      int found = -1;
      for (int i = 0; i < 256 && found < 0; ++i)
        if (TableColor(i) == c) found = i;
      out.push_back(found);
    }
  return out;
}

TEST(GifDecoder, LzwGrowsToTwelveBitsAndKeepsTheFullTableUntilAClear) {
  // A pattern that rarely repeats fills the table; the encoder then goes on at 12 bits with the full table and
  // no clear code (a deferred clear), which the decoder must follow; then the same with clear codes.
  const int w = 100, h = 80;
  std::vector<uint8_t> px;
  uint32_t s = 1;
  for (int i = 0; i < w * h; ++i) {
    s = s * 1103515245u + 12345u;
    px.push_back(static_cast<uint8_t>((s >> 16) & 15));
  }
  for (bool defer : {true, false}) {
    const auto codes = LzwCodes(px, 4, defer);
    int twelve = 0;
    for (auto [code, width] : codes) twelve += width == 12;
    EXPECT_GT(twelve, 500) << "the table should fill";
    GifBuilder b(w, h, 16);
    b.Descriptor(0, 0, w, h, false);
    b.Data(4, PackCodes(codes));
    b.Trailer();
    TGif gif;
    gif.LoadFromStream(b.data);
    EXPECT_EQ(gif.GetImageDescriptor(0).rPixelList, px) << (defer ? "deferred clear" : "with clear codes");
  }
}

TEST(GifDecoder, CodeEqualToTheNextFreeCodeWorksAHigherOneIsAnError) {
  // min size 2: clear 4, end 5, next free 6. "1, 6" is 1 then (1,1): pixels 1 1 1.
  GifBuilder b(3, 1, 4);
  b.Descriptor(0, 0, 3, 1, false);
  b.Data(2, PackCodes({{4, 3}, {1, 3}, {6, 3}, {5, 3}}));
  b.Trailer();
  TGif gif;
  gif.LoadFromStream(b.data);
  EXPECT_EQ(gif.GetImageDescriptor(0).rPixelList, (std::vector<uint8_t>{1, 1, 1}));

  GifBuilder c(3, 1, 4);
  c.Descriptor(0, 0, 3, 1, false);
  c.Data(2, PackCodes({{4, 3}, {1, 3}, {7, 3}, {5, 3}}));
  EXPECT_EQ(LoadError(c.data), 13);
  // An end code right after a clear.
  GifBuilder d(3, 1, 4);
  d.Descriptor(0, 0, 3, 1, false);
  d.Data(2, PackCodes({{4, 3}, {5, 3}}));
  EXPECT_EQ(LoadError(d.data), 13);
  // Code sizes beyond 12.
  GifBuilder e(3, 1, 4);
  e.Descriptor(0, 0, 3, 1, false);
  e.Data(12, PackCodes({{1, 13}}));
  EXPECT_EQ(LoadError(e.data), 12);
}

// Codes packed by hand (minimum size 2: clear 4, end 5, next free 6, 3 bits): after a clear, further clears
// are skipped, and a first code past the fresh table stands for index 0.
TEST(GifDecoder, AfterAClearFurtherClearsAreSkippedAndACodePastTheTableIsIndexZero) {
  const struct {
    const char* what;
    std::vector<std::pair<int, int>> codes;
    std::vector<uint8_t> pixels;
  } cases[] = {
      {"code 7 after a clear", {{4, 3}, {7, 3}, {1, 3}, {5, 3}}, {0, 1, 0}},
      {"code 6 after a clear", {{4, 3}, {6, 3}, {2, 3}, {5, 3}}, {0, 2, 0}},
      {"three clears in a row", {{4, 3}, {4, 3}, {4, 3}, {2, 3}, {3, 3}, {5, 3}}, {2, 3, 0}},
      {"a clear before every pixel", {{4, 3}, {1, 3}, {4, 3}, {2, 3}, {4, 3}, {3, 3}, {5, 3}}, {1, 2, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GifBuilder b(3, 1, 4);
    b.Descriptor(0, 0, 3, 1, false);
    b.Data(2, PackCodes(c.codes));
    b.Trailer();
    TGif gif;
    gif.LoadFromStream(b.data);
    EXPECT_EQ(gif.GetImageDescriptor(0).rPixelList, c.pixels);
  }
}

TEST(GifDecoder, StreamWithoutClearCodeStartsWithAFreshTable) {
  // 2, 3, then 6 = (2,3): pixels 2 3 2 3.
  GifBuilder b(4, 1, 4);
  b.Descriptor(0, 0, 4, 1, false);
  b.Data(2, PackCodes({{2, 3}, {3, 3}, {6, 3}, {5, 3}}));
  b.Trailer();
  TGif gif;
  gif.LoadFromStream(b.data);
  EXPECT_EQ(gif.GetImageDescriptor(0).rPixelList, (std::vector<uint8_t>{2, 3, 2, 3}));
  // The first code equal to the next free code has nothing to build on.
  GifBuilder c(4, 1, 4);
  c.Descriptor(0, 0, 4, 1, false);
  c.Data(2, PackCodes({{6, 3}, {5, 3}}));
  EXPECT_EQ(LoadError(c.data), 13);
}

TEST(GifDecoder, IndexBeyondTheColourTableTakesColourZero) {
  // A table of 4 entries but code size 3: indices up to 7.
  GifBuilder b(3, 1, 4);
  b.Descriptor(0, 0, 3, 1, false);
  b.Data(3, PackCodes({{8, 4}, {7, 4}, {2, 4}, {6, 4}, {9, 4}}));
  b.Trailer();
  TGif gif;
  gif.LoadFromStream(b.data);
  const ThtPixmap strip = gif.GetStripBitmap();
  EXPECT_EQ(strip.Pixel(0, 0), TableColor(0));
  EXPECT_EQ(strip.Pixel(1, 0), TableColor(2));
  EXPECT_EQ(strip.Pixel(2, 0), TableColor(0));
}

TEST(GifDecoder, CutFramesAndBrokenTails) {
  // A second frame cut in its data keeps the first.
  GifBuilder b(2, 2, 4);
  b.Frame(0, 0, 2, 2, {0, 1, 2, 3});
  b.Descriptor(0, 0, 2, 2, false);
  b.Data(2, PackCodes(LzwCodes({3, 2, 1, 0}, 2)), true);
  TGif gif;
  gif.LoadFromStream(b.data);
  EXPECT_EQ(gif.ImageCount(), 1);
  // A cut first frame is error 24.
  GifBuilder c(2, 2, 4);
  c.Descriptor(0, 0, 2, 2, false);
  c.Data(2, PackCodes(LzwCodes({3, 2, 1, 0}, 2)), true);
  EXPECT_EQ(LoadError(c.data), 24);
  // A file that ends without trailer after a whole frame is fine.
  GifBuilder d(2, 2, 4);
  d.Frame(0, 0, 2, 2, {0, 1, 2, 3});
  TGif g2;
  g2.LoadFromStream(d.data);
  EXPECT_EQ(g2.ImageCount(), 1);
}

TEST(GifDecoder, FramesAreCutAtTheScreensRightAndBottomEdges) {
  GifBuilder b(4, 3, 4);
  b.Frame(0, 0, 4, 3, std::vector<uint8_t>(12, 0));
  // 3 x 5 at (2, 1): the height is cut to the screen's 3 rows; columns 2 and 3 and rows 1 and 2 are written.
  std::vector<uint8_t> px;
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) px.push_back(static_cast<uint8_t>(1 + (x + y) % 3));
  b.Frame(2, 1, 3, 5, px);
  b.Trailer();
  TGif gif;
  gif.LoadFromStream(b.data);
  EXPECT_EQ(gif.GetImageHeight(1), 3);
  EXPECT_EQ(gif.GetImageWidth(1), 3);
  const ThtPixmap strip = gif.GetStripBitmap();
  EXPECT_EQ(strip.Width(), 8);
  const std::vector<int> second = Indices(strip, 4, 3, 1);
  EXPECT_EQ(second, (std::vector<int>{0, 0, 0, 0, 0, 0, 1, 2, 0, 0, 2, 3}));
}

// The rows of an interlaced frame of h rows in the order its data holds them: every eighth from 0, every eighth
// from 4, every fourth from 2, every second from 1.
std::vector<int> InterlacedOrder(int h) {
  std::vector<int> order;
  for (auto [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
    for (int r = start; r < h; r += step) order.push_back(r);
  return order;
}

// The pixels of a w x h frame, index(c, r) at column c of row r, in the order a stream holds its rows.
template <typename Index>
std::vector<uint8_t> FrameStream(int w, int h, bool interlaced, Index index) {
  std::vector<int> order;
  if (interlaced) {
    order = InterlacedOrder(h);
  } else {
    for (int r = 0; r < h; ++r) order.push_back(r);
  }
  std::vector<uint8_t> stream;
  for (int r : order)
    for (int c = 0; c < w; ++c) stream.push_back(index(c, r));
  return stream;
}

// The passes are those of the frame's own height, also where the screen cuts it: a frame taller than its screen
// (placed at its top or lower) keeps the rows on the screen in their places.
TEST(GifDecoder, InterlacedRowsArriveInPassOrder) {
  const struct {
    const char* what;
    int screenH, top, h;
  } cases[] = {
      {"on the screen", 10, 0, 10},
      {"reaching below the screen", 10, 4, 10},
      {"taller than the screen", 9, 0, 21},
      {"taller than the screen, lower", 9, 3, 30},
      {"three rows taller", 17, 0, 20},
  };
  for (const auto& c : cases) {
    // Row i of the stream holds the value i; the frame shows where each went.
    const std::vector<int> order = InterlacedOrder(c.h);
    std::vector<uint8_t> stream;
    for (int i = 0; i < c.h; ++i) stream.push_back(static_cast<uint8_t>(i));
    GifBuilder b(1, c.screenH, 32);
    b.Frame(0, c.top, 1, c.h, stream, 5, true);
    b.Trailer();
    TGif gif;
    gif.LoadFromStream(b.data);
    const std::vector<int> shown = Indices(gif.GetStripBitmap(), 1, c.screenH);
    std::vector<int> expected(static_cast<size_t>(c.screenH), -1);  // black where the frame is not
    for (int i = 0; i < c.h; ++i) {
      const int y = c.top + order[static_cast<size_t>(i)];
      if (y < c.screenH) expected[static_cast<size_t>(y)] = i;
    }
    EXPECT_EQ(shown, expected) << c.what;
  }
}

// Interlaced frames of fewer than five rows, in bytes written from the format (not by GifBuilder): the passes
// with no row in so short a frame are skipped, so row r shows the colour its data gave it.
TEST(GifDecoder, InterlacedFramesOfTwoToFourRowsSkipTheirEmptyPasses) {
  // 1 x h, a global table of 8 (entry i = (i*37+11, i*91+50, i*173+7) mod 256); row r holds index r + 1.
  const std::vector<std::vector<uint8_t>> files = {
      {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x02, 0x00, 0xF2, 0x00, 0x00, 0x0B, 0x32, 0x07, 0x30, 0x8D,
       0xB4, 0x55, 0xE8, 0x61, 0x7A, 0x43, 0x0E, 0x9F, 0x9E, 0xBB, 0xC4, 0xF9, 0x68, 0xE9, 0x54, 0x15, 0x0E, 0xAF,
       0xC2, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0x40, 0x03, 0x02, 0x18, 0x92, 0x00, 0x3B},
      {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x03, 0x00, 0xF2, 0x00, 0x00, 0x0B, 0x32, 0x07, 0x30, 0x8D,
       0xB4, 0x55, 0xE8, 0x61, 0x7A, 0x43, 0x0E, 0x9F, 0x9E, 0xBB, 0xC4, 0xF9, 0x68, 0xE9, 0x54, 0x15, 0x0E, 0xAF,
       0xC2, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x03, 0x00, 0x40, 0x03, 0x03, 0x18, 0x23, 0x09, 0x00, 0x3B},
      {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x04, 0x00, 0xF2, 0x00, 0x00, 0x0B, 0x32, 0x07, 0x30, 0x8D,
       0xB4, 0x55, 0xE8, 0x61, 0x7A, 0x43, 0x0E, 0x9F, 0x9E, 0xBB, 0xC4, 0xF9, 0x68, 0xE9, 0x54, 0x15, 0x0E, 0xAF,
       0xC2, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x04, 0x00, 0x40, 0x03, 0x03, 0x18, 0x23, 0x94, 0x00, 0x3B},
  };
  for (size_t k = 0; k < files.size(); ++k) {
    const int h = static_cast<int>(k) + 2;
    SCOPED_TRACE(h);
    TGif gif;
    gif.LoadFromStream(files[k]);
    const ThtPixmap strip = gif.GetStripBitmap();
    ASSERT_EQ(strip.Height(), h);
    for (int r = 0; r < h; ++r) {
      const int i = r + 1;
      EXPECT_EQ(strip.Pixel(0, r), Rgb((i * 37 + 11) % 256, (i * 91 + 50) % 256, (i * 173 + 7) % 256)) << "row " << r;
    }
  }
}

TEST(GifDecoder, DisposalToBackgroundClearsTheMaskOfTheNextFrame) {
  GifBuilder b(4, 1, 4);
  b.Gce(2, 10, 0);
  b.Frame(0, 0, 4, 1, {1, 1, 0, 0});
  b.Gce(1, 10, 0);
  b.Frame(2, 0, 2, 1, {0, 2});
  b.Trailer();
  TGif gif;
  gif.LoadFromStream(b.data);
  const ThtPixmap strip = gif.GetStripBitmap();
  const ThtMask* m = strip.BitmapMask();
  ASSERT_NE(m, nullptr);
  // Frame 0: opaque 1 1, transparent 0 0 (black).
  EXPECT_FALSE(m->Transparent(0, 0));
  EXPECT_TRUE(m->Transparent(2, 0));
  EXPECT_EQ(strip.Pixel(2, 0), 0xFF000000u);
  // Frame 1: frame 0's area is transparent in the mask (disposed), colours remain; its own opaque pixel shows.
  EXPECT_TRUE(m->Transparent(4, 0));
  EXPECT_TRUE(m->Transparent(5, 0));
  EXPECT_EQ(strip.Pixel(4, 0), TableColor(1));
  EXPECT_TRUE(m->Transparent(6, 0));
  EXPECT_FALSE(m->Transparent(7, 0));
  EXPECT_EQ(strip.Pixel(7, 0), TableColor(2));
}

// The disposal is the two low bits of the three the graphic control gives (4 to 7 are the methods 0 to 3 once
// more): a frame disposed to the background (2) or to the previous picture (3) leaves its area transparent in
// the next frame's mask; the others (none, 1) leave the next frame starting from this picture as it is.
TEST(GifDecoder, DisposalMethodsAndTheNextFramesMask) {
  for (int method = 0; method < 8; ++method) {
    GifBuilder b(4, 1, 4);
    b.Gce(method, 10, 0);
    b.Frame(0, 0, 4, 1, {1, 1, 2, 0});
    b.Gce(1, 10, 0);
    b.Frame(2, 0, 2, 1, {0, 3});
    b.Trailer();
    TGif gif;
    gif.LoadFromStream(b.data);
    EXPECT_EQ(gif.GetImageDisposal(0), method & 3) << method;
    const ThtPixmap strip = gif.GetStripBitmap();
    const ThtMask* m = strip.BitmapMask();
    ASSERT_NE(m, nullptr) << method;
    const bool disposed = (method & 3) >= 2;
    // Frame 1: frame 0's pixels stay (colours) and are hidden by the mask when disposed; its own pixel shows.
    EXPECT_EQ(m->Transparent(4, 0), disposed) << method;
    EXPECT_EQ(m->Transparent(6, 0), disposed) << method;
    EXPECT_EQ(strip.Pixel(4, 0), TableColor(1)) << method;
    EXPECT_EQ(strip.Pixel(6, 0), TableColor(2)) << method;
    EXPECT_FALSE(m->Transparent(7, 0)) << method;
    EXPECT_EQ(strip.Pixel(7, 0), TableColor(3)) << method;
  }
}

// Script: an animation written by Pillow (two 4 x 1 frames, colour 0 transparent, the first with the disposal
// method given), then Pillow's own view of each frame: a line of alpha and RGB per pixel, "a,r,g,b" apart.
constexpr const char* kPillowDisposedFrames =
    "import sys\n"
    "from PIL import Image\n"
    "pal = [0, 0, 0, 200, 0, 0, 0, 200, 0, 0, 0, 200] + [0] * (252 * 3)\n"
    "frames = []\n"
    "for px in ([1, 1, 2, 0], [0, 0, 3, 3]):\n"
    "    im = Image.new('P', (4, 1))\n"
    "    im.putpalette(pal)\n"
    "    im.putdata(px)\n"
    "    frames.append(im)\n"
    "frames[0].save(sys.argv[1], save_all=True, append_images=frames[1:], disposal=[int(sys.argv[2]), 1],\n"
    "               transparency=0, duration=100, optimize=False)\n"
    "im = Image.open(sys.argv[1])\n"
    "for i in range(2):\n"
    "    im.seek(i)\n"
    "    print(' '.join('%d,%d,%d,%d' % (p[3], p[0], p[1], p[2]) for p in im.convert('RGBA').getdata()))\n";

// Animations made by Pillow with each disposal method: frame by frame, what our strip's mask hides is what Pillow
// shows transparent, and the colours it shows are ours.
TEST(GifDecoder, DisposedFramesAgreeWithPillow) {
  const std::string python = tidewell::test::PythonWith("PIL");
  if (python.empty()) TW_PEER_MISSING() << "python3 with PIL (python3-pil) is not installed";
  tidewell::test::TempDir dir;
  const auto script = dir.Write("disposed.py", kPillowDisposedFrames);
  for (int method : {1, 2, 3}) {
    const std::string gifPath = (dir / ("disposed" + std::to_string(method) + ".gif")).string();
    std::string out;
    ASSERT_TRUE(tidewell::test::RunPython(python, script, {gifPath, std::to_string(method)}, out)) << out;
    const std::string read = tidewell::test::TempDir::Read(gifPath);
    const std::vector<uint8_t> bytes(read.begin(), read.end());
    TGif gif;
    gif.LoadFromStream(bytes);
    ASSERT_EQ(gif.ImageCount(), 2) << method;
    const ThtPixmap strip = gif.GetStripBitmap();
    const ThtMask* m = strip.BitmapMask();
    ASSERT_NE(m, nullptr) << method;
    std::istringstream lines(out);
    for (int frame = 0; frame < 2; ++frame)
      for (int x = 0; x < 4; ++x) {
        std::string px;
        ASSERT_TRUE(lines >> px) << method;
        int a = 0, r = 0, g = 0, bl = 0;
        char c1 = 0, c2 = 0, c3 = 0;
        std::istringstream fields(px);
        ASSERT_TRUE(fields >> a >> c1 >> r >> c2 >> g >> c3 >> bl) << px;
        const int sx = frame * 4 + x;
        EXPECT_EQ(m->Transparent(sx, 0), a == 0) << "method " << method << ", frame " << frame << ", pixel " << x;
        if (a != 0) {
          const uint32_t pillow = Rgb(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(bl));
          EXPECT_EQ(strip.Pixel(sx, 0) & 0xFFFFFFu, pillow & 0xFFFFFFu)
              << "method " << method << ", frame " << frame << ", pixel " << x;
        }
      }
  }
}

std::vector<uint8_t> ManyFrames(int w, int h, int n, bool transparent) {
  GifBuilder b(w, h, 4);
  for (int i = 0; i < n; ++i) {
    if (transparent) b.Gce(1, 5, 3);
    b.Frame(0, 0, 1, 1, {1});
  }
  b.Trailer();
  return b.data;
}

// The error of loading and composing the strip: 0 when both succeed.
int StripError(const std::vector<uint8_t>& bytes) {
  TGif gif;
  try {
    gif.LoadFromStream(bytes);
    (void)gif.GetStripBitmap();
  } catch (const EGifError& e) {
    return e.Code;
  }
  return 0;
}

TEST(GifDecoder, StripLimitsAreComputedInSixtyFourBits) {
  EXPECT_EQ(StripError(ManyFrames(500, 500, 300, false)), 25) << "300 frames of 500 x 500 accepted";
  EXPECT_EQ(StripError(ManyFrames(500, 500, 200, true)), 25);
  EXPECT_EQ(StripError(ManyFrames(500, 500, 200, false)), 0);  // 150 million bytes without a mask
  // The strip as a 24-bit file, three bytes a pixel: 266 frames of 500 x 500 make 199,500,054 bytes and load
  // (the strip itself is not made here: 266 MB), 267 make 200,250,054 and do not; with a mask the limit is half,
  // so 134 frames are refused.
  TGif most;
  EXPECT_NO_THROW(most.LoadFromStream(ManyFrames(500, 500, 266, false))) << "266 frames of 500 x 500 refused";
  EXPECT_EQ(most.ImageCount(), 266);
  EXPECT_EQ(StripError(ManyFrames(500, 500, 267, false)), 25);
  EXPECT_EQ(StripError(ManyFrames(500, 500, 134, true)), 25);
  // 60076 x 65535 with 4 frames: 47,244,967,974 bytes, which in 32 bits would wrap to 327,718.
  EXPECT_EQ(StripError(ManyFrames(60076, 65535, 4, false)), 25);
}

// A file of a few bytes may claim a screen of 65535 x 65535, or add frame after tiny frame to a large one: the
// strip is a screen wide per frame. Loading refuses as soon as the screen or the frames read so far would make a
// strip beyond its limit as a 24-bit file, before the strip or the next frame is made.
TEST(GifDecoder, ScreensTheCapCannotHoldAreRefusedWhileLoading) {
  struct Case {
    int w, h, frames;
    bool transparent;
    int framesRead;  // how far loading gets before refusing (-1: not refused)
  };
  const Case cases[] = {
      {65535, 65535, 1, false, 0},  // refused at the screen
      {8200, 8200, 1, false, 0},    // 201.7 MB as a 24-bit file
      {5000, 4500, 3, false, 2},    // 67.5 MB a frame as a 24-bit file: the third would pass the limit
      {7000, 7000, 2, true, 1},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> bytes = ManyFrames(c.w, c.h, c.frames, c.transparent);
    TGif gif;
    try {
      gif.LoadFromStream(bytes);
      ADD_FAILURE() << c.w << " x " << c.h << " with " << c.frames << " frames loaded";
    } catch (const EGifError& e) {
      EXPECT_EQ(e.Code, 25) << c.w << " x " << c.h;
      EXPECT_EQ(gif.ImageCount(), c.framesRead) << c.w << " x " << c.h;
    }
  }
}

// A frame wider (or taller) than its screen: its rows are as long as its descriptor says, so the part on the
// screen is decoded in its place and what lies right of or below the screen goes nowhere; only that part is
// kept. Row by row and interlaced, with code strings running off the screen's edge into the next row, and a
// frame wholly beyond the screen, which keeps nothing and leaves the picture as it was.
TEST(GifDecoder, FramesWiderThanTheScreenKeepOnlyTheirPartOnIt) {
  struct Case {
    const char* what;
    int screenW, screenH, left, top, w, h;
    bool interlaced;
    int keptW, keptH;
    bool oneColour;
  };
  const Case cases[] = {
      {"wider", 12, 9, 0, 0, 40, 9, false, 12, 9, false},
      {"wider and taller, placed right and lower", 12, 9, 5, 2, 40, 14, false, 7, 7, false},
      {"wider, interlaced", 12, 14, 3, 1, 37, 10, true, 9, 10, false},
      {"wider and taller, interlaced", 12, 9, 2, 0, 31, 23, true, 10, 9, false},
      {"one column on the screen", 12, 9, 11, 0, 300, 9, false, 1, 9, false},
      {"wider, one colour", 12, 9, 0, 0, 17, 9, false, 12, 9, true},
      {"wider, one colour, interlaced", 12, 9, 1, 0, 17, 9, true, 11, 9, true},
  };
  // Index of the frame's pixel (c, r): sixteen colours whose pattern repeats along the code stream, so that
  // strings grow long and cross rows; or one colour, whose strings grow longest and often begin in the columns
  // right of the screen and run on into the next row's first columns.
  for (const Case& k : cases) {
    auto p = [&k](int c, int r) { return static_cast<uint8_t>(k.oneColour ? 5 : (c * 7 + r * 3) % 16); };
    const std::vector<uint8_t> stream = FrameStream(k.w, k.h, k.interlaced, p);
    GifBuilder b(k.screenW, k.screenH, 16);
    b.Frame(k.left, k.top, k.w, k.h, stream, 4, k.interlaced);
    b.Frame(k.screenW + 3, 0, 50, 2, std::vector<uint8_t>(100, 5), 4);  // wholly right of the screen
    b.Trailer();
    TGif gif;
    gif.LoadFromStream(b.data);
    ASSERT_EQ(gif.ImageCount(), 2) << k.what;
    const TGifImageDescriptor& d = gif.GetImageDescriptor(0);
    EXPECT_EQ(gif.GetImageWidth(0), k.w) << k.what;
    EXPECT_EQ(d.rPixelWidth, k.keptW) << k.what;
    EXPECT_EQ(d.rPixelHeight, k.keptH) << k.what;
    EXPECT_EQ(d.rPixelList.size(), static_cast<size_t>(k.keptW) * k.keptH) << k.what;
    EXPECT_TRUE(gif.GetImageDescriptor(1).rPixelList.empty()) << k.what;
    EXPECT_EQ(gif.FrameArea().Right, k.left + k.keptW) << k.what;
    const ThtPixmap strip = gif.GetStripBitmap();
    ASSERT_EQ(strip.Width(), 2 * k.screenW) << k.what;
    int wrong = 0;
    for (int y = 0; y < k.screenH; ++y)
      for (int x = 0; x < k.screenW; ++x) {
        const int c = x - k.left, r = y - k.top;
        const bool in = c >= 0 && c < k.keptW && r >= 0 && r < k.keptH;
        const uint32_t expected = in ? TableColor(p(c, r)) : 0xFF000000u;
        // The second frame changes nothing.
        wrong += strip.Pixel(x, y) != expected || strip.Pixel(k.screenW + x, y) != expected;
      }
    EXPECT_EQ(wrong, 0) << k.what;
  }
}

// Pillow's first frame of each file named: its width, height and RGB bytes in hex, a line each.
constexpr const char* kPillowFirstFrames =
    "import sys\n"
    "from PIL import Image\n"
    "for name in sys.argv[1:]:\n"
    "    im = Image.open(name)\n"
    "    im.seek(0)\n"
    "    rgb = im.convert('RGB')\n"
    "    print(rgb.width, rgb.height, rgb.tobytes().hex())\n";

// Frames larger than their screen, interlaced or not, made here and decoded by us and by Pillow: where the frame
// lies on the screen, every pixel agrees. Pillow widens its picture to hold the whole frame; the screen's part of
// it is what we keep.
TEST(GifDecoder, FramesLargerThanTheScreenAgreeWithPillow) {
  const std::string python = tidewell::test::PythonWith("PIL");
  if (python.empty()) TW_PEER_MISSING() << "python3 with PIL (python3-pil) is not installed";
  const struct {
    const char* what;
    int screenW, screenH, left, top, w, h;
    bool interlaced;
  } cases[] = {
      {"taller, interlaced", 12, 9, 0, 0, 12, 21, true},
      {"taller and lower, interlaced", 12, 9, 3, 2, 7, 20, true},
      {"wider and taller, interlaced", 10, 8, 0, 0, 23, 19, true},
      {"wider, taller, right and lower, interlaced", 10, 8, 4, 3, 17, 26, true},
      {"much taller, right and lower, interlaced", 40, 30, 5, 7, 60, 77, true},
      {"one row taller, interlaced", 16, 16, 0, 0, 16, 17, true},
      {"wider, interlaced", 10, 12, 0, 0, 23, 12, true},
      {"reaching below the screen, interlaced", 20, 20, 2, 6, 15, 20, true},
      {"wider, taller, right and lower", 10, 8, 4, 3, 17, 26, false},
  };
  // Sixteen colours; rows differ from each other, so a row in the wrong place shows.
  const auto index = [](int c, int r) { return static_cast<uint8_t>((c * 7 + r * 3 + r / 16 * 5) % 16); };
  tidewell::test::TempDir dir;
  std::vector<std::string> files;
  std::vector<ThtPixmap> ours;
  for (const auto& k : cases) {
    const std::vector<uint8_t> stream = FrameStream(k.w, k.h, k.interlaced, index);
    GifBuilder b(k.screenW, k.screenH, 16);
    b.Frame(k.left, k.top, k.w, k.h, stream, 4, k.interlaced);
    b.Trailer();
    files.push_back(dir.Write(std::to_string(files.size()) + ".gif",
                              std::string_view(reinterpret_cast<const char*>(b.data.data()), b.data.size()))
                        .string());
    TGif gif;
    gif.LoadFromStream(b.data);
    ours.push_back(gif.GetStripBitmap());
  }
  const auto script = dir.Write("frames.py", kPillowFirstFrames);
  std::string out;
  ASSERT_TRUE(tidewell::test::RunPython(python, script, files, out)) << out;
  std::istringstream lines(out);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& k = cases[i];
    int pw = 0, ph = 0;
    std::string hex;
    ASSERT_TRUE(lines >> pw >> ph >> hex) << k.what;
    ASSERT_EQ(hex.size(), size_t{6} * pw * ph) << k.what;
    ASSERT_GE(pw, std::min(k.screenW, k.left + k.w)) << k.what;
    ASSERT_GE(ph, std::min(k.screenH, k.top + k.h)) << k.what;
    int differ = 0, compared = 0;
    for (int y = k.top; y < std::min(k.screenH, k.top + k.h); ++y)
      for (int x = k.left; x < std::min(k.screenW, k.left + k.w); ++x) {
        const uint32_t pillow = 0xFF000000u | std::stoul(hex.substr((size_t{6} * (y * pw + x)), 6), nullptr, 16);
        const uint32_t mine = ours[i].Pixel(x, y);
        ++compared;
        differ += (mine & 0xFFFFFF) != (pillow & 0xFFFFFF) ? 1 : 0;
      }
    EXPECT_GT(compared, 0) << k.what;
    EXPECT_EQ(differ, 0) << k.what << ": of " << compared << " pixels";
  }
}

// A 16 x 600 interlaced frame on a 16 x 2 screen: the screen's second row comes in the last pass, after more data
// than eight pictures of the screen's size hold. How far the data is followed goes by the frame's own height, not
// the screen's, so that row is there, as Pillow decodes it.
TEST(GifDecoder, ATallInterlacedFrameOnATwoRowScreenAgreesWithPillow) {
  const std::string python = tidewell::test::PythonWith("PIL");
  if (python.empty()) TW_PEER_MISSING() << "python3 with PIL (python3-pil) is not installed";
  const std::filesystem::path file = tidewell::test::TestDataDir() / "gif_interlaced_16x600_on_16x2_screen.gif";
  const std::string bytes = tidewell::test::TempDir::Read(file);
  ASSERT_FALSE(bytes.empty()) << file;
  TGif gif;
  gif.LoadFromStream(std::vector<uint8_t>(bytes.begin(), bytes.end()));
  const ThtPixmap ours = gif.GetStripBitmap();
  tidewell::test::TempDir dir;
  std::string out;
  ASSERT_TRUE(tidewell::test::RunPython(python, dir.Write("frames.py", kPillowFirstFrames), {file.string()}, out))
      << out;
  std::istringstream line(out);
  int pw = 0, ph = 0;
  std::string hex;
  ASSERT_TRUE(line >> pw >> ph >> hex) << out;
  ASSERT_EQ(hex.size(), size_t{6} * pw * ph);
  ASSERT_GE(pw, 16);
  ASSERT_GE(ph, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 16; ++x) {
      const uint32_t pillow = std::stoul(hex.substr(size_t{6} * (y * pw + x), 6), nullptr, 16);
      EXPECT_EQ(ours.Pixel(x, y) & 0xFFFFFF, pillow) << "column " << x << ", row " << y;
    }
}

// The fuzzer's 32-byte file: a 20 x 2,011 screen with a 65,300 x 65,535 frame, which the screen's height cuts
// to 65,300 x 2,011 (131 million pixels). Only its 20 x 2,011 on the screen are kept. The file's code size of 0
// is refused once decoding starts (error 12); with a code stream of one pixel the picture loads.
TEST(GifDecoder, AFrameFarWiderThanItsScreenKeepsTheScreensPart) {
  const std::vector<uint8_t> reproducer = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x14, 0x00, 0xdb, 0x07, 0x80,
                                           0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0xff, 0xff, 0x2c, 0x00, 0x00,
                                           0x00, 0x00, 0x14, 0xff, 0xff, 0xff, 0x00, 0x00, 0x00, 0x3b};
  EXPECT_EQ(LoadError(reproducer), 12);
  GifBuilder b(20, 2011, 4);
  b.Descriptor(0, 0, 65300, 65535, false);
  b.Data(2, PackCodes({{4, 3}, {1, 3}, {5, 3}}));
  b.Trailer();
  TGif gif;
  gif.LoadFromStream(b.data);
  const TGifImageDescriptor& d = gif.GetImageDescriptor(0);
  EXPECT_EQ(d.rPixelCount, int64_t{65300} * 2011);
  EXPECT_EQ(d.rPixelList.size(), size_t{20} * 2011);
  const ThtPixmap strip = gif.GetStripBitmap();
  ASSERT_EQ(strip.Width(), 20);
  EXPECT_EQ(strip.Pixel(0, 0), TableColor(1));
  EXPECT_EQ(strip.Pixel(1, 0), TableColor(0));
  EXPECT_EQ(strip.Pixel(19, 2010), TableColor(0));
}

// The budget is checked at each frame's descriptor, before the frame's pixels are decoded. What counts is the
// picture made of the frames (TGIFImage's): their part of the screen at four bytes a pixel, five with a
// transparent colour, and for several frames the strip of them all and frame 1 once more. A header claiming a
// whole 7,000 x 7,000 frame whose code data is broken (code size 0: error 12 once decoding starts) answers
// error 25 when the budget cannot take it: it never reached its data.
TEST(GifDecoder, ABudgetRefusesAPictureBeforeItsPixelsAreDecoded) {
  GifBuilder broken(7000, 7000, 4);
  broken.Descriptor(0, 0, 7000, 7000, false);
  broken.Data(0, {1, 2, 3});
  broken.Trailer();
  GifBuilder three(10, 10, 4);
  for (int i = 0; i < 3; ++i) three.Frame(0, 0, 10, 10, std::vector<uint8_t>(100, static_cast<uint8_t>(i)));
  three.Trailer();
  GifBuilder clear(10, 10, 4);
  clear.Gce(1, 0, 3);
  clear.Frame(0, 0, 10, 10, std::vector<uint8_t>(100, 3));
  clear.Trailer();
  GifBuilder wide(10, 10, 4);
  wide.Frame(4, 0, 1000, 10, std::vector<uint8_t>(10000, 1));
  wide.Trailer();
  struct Case {
    const char* what;
    const std::vector<uint8_t>& bytes;
    int64_t budget;
    int error;       // 0: loads
    int framesRead;  // frames read when it stopped (when it loads: all)
  };
  const Case cases[] = {
      {"7,000 x 7,000 in 1 MB", broken.data, 1000000, 25, 0},
      {"7,000 x 7,000 within its 196 MB", broken.data, 196000000, 12, 0},
      {"three frames in exactly 4 x 400 bytes", three.data, 1600, 0, 3},
      {"three frames one byte short: the third", three.data, 1599, 25, 2},
      {"two frames fit 3 x 400 bytes", three.data, 1200, 25, 2},
      {"one frame does not fit 399 bytes", three.data, 399, 25, 0},
      {"transparent: 500 bytes", clear.data, 500, 0, 1},
      {"transparent in 499 bytes", clear.data, 499, 25, 0},
      {"the 6 x 10 on the screen of a wider frame", wide.data, 240, 0, 1},
      {"the 6 x 10 in 239 bytes", wide.data, 239, 25, 0},
  };
  for (const Case& c : cases) {
    TGif gif;
    int error = 0;
    try {
      gif.LoadFromStream(c.bytes, c.budget);
    } catch (const EGifError& e) {
      error = e.Code;
    }
    EXPECT_EQ(error, c.error) << c.what;
    EXPECT_EQ(gif.ImageCount(), c.framesRead) << c.what;
  }
  // The picture made from a load within its budget holds exactly what was counted.
  TGIFImage image;
  image.LoadFromStream(three.data, 1600);
  EXPECT_EQ(image.DecodedBytes(), 1600);
}

TEST(GifImage, DelaysLoopsAndPlaybackOnTheImageClock) {
  uint32_t now = 1000;
  SetImageClock([&] { return now; });
  GifBuilder b(1, 1, 4);
  b.Netscape(2);
  for (int delay : {0, 1, 2, 5}) {
    b.Gce(1, delay);
    b.Frame(0, 0, 1, 1, {static_cast<uint8_t>(delay % 4)});
  }
  b.Trailer();
  TGIFImage img;
  img.LoadFromStream(b.data);
  ASSERT_EQ(img.NumFrames(), 4);
  EXPECT_TRUE(img.IsAnimated());
  EXPECT_EQ(img.NumIterations(), 3);  // loop count 2: three passes
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(img.Frames().GetFrame(i).frDelay, 30);
  EXPECT_EQ(img.Frames().GetFrame(4).frDelay, 50);

  int invalidated = 0;
  auto tick = [&] { img.CheckTime([&](const CanvasRect&) { ++invalidated; }); };
  img.SetAnimate(true);
  tick();
  EXPECT_EQ(img.CurrentFrame(), 1);  // not due yet
  now += 29;
  tick();
  EXPECT_EQ(img.CurrentFrame(), 1);
  now += 1;
  tick();
  EXPECT_EQ(img.CurrentFrame(), 2);
  // Play on: three passes in all, then the animation stops on the last frame.
  int frames = 2;  // frames 1 and 2 were shown
  for (int guard = 0; guard < 1000 && img.Animate(); ++guard) {
    now += 50;
    const int before = img.CurrentFrame();
    tick();
    if (img.CurrentFrame() != before) ++frames;
  }
  EXPECT_FALSE(img.Animate());
  EXPECT_EQ(img.CurrentFrame(), 4);
  EXPECT_EQ(frames, 12);
  EXPECT_EQ(invalidated, 11);
  SetImageClock({});
}

TEST(GifImage, LoopZeroPlaysForeverWithoutLoopOncePlaysOnce) {
  uint32_t now = 0;
  SetImageClock([&] { return now; });
  auto play = [&](int loops, int steps) {
    GifBuilder b(1, 1, 4);
    if (loops >= 0) b.Netscape(loops);
    b.Frame(0, 0, 1, 1, {1});
    b.Frame(0, 0, 1, 1, {2});
    b.Trailer();
    TGIFImage img;
    img.LoadFromStream(b.data);
    img.SetAnimate(true);
    for (int i = 0; i < steps; ++i) {
      now += 100;
      img.CheckTime({});
    }
    return std::make_pair(img.Animate(), img.CurrentFrame());
  };
  EXPECT_EQ(play(0, 500), std::make_pair(true, 1));
  EXPECT_EQ(play(-1, 5), std::make_pair(false, 2));
  SetImageClock({});
}

TEST(GifImage, ACopyPlaysOnItsOwn) {
  uint32_t now = 0;
  SetImageClock([&] { return now; });
  GifBuilder b(1, 1, 4);
  for (int i = 0; i < 3; ++i) b.Frame(0, 0, 1, 1, {static_cast<uint8_t>(i)});
  b.Trailer();
  TGIFImage img;
  img.LoadFromStream(b.data);
  img.SetAnimate(true);
  now += 30;
  img.CheckTime({});
  EXPECT_EQ(img.CurrentFrame(), 2);
  TGIFImage copy(img);
  EXPECT_TRUE(copy.IsCopy());
  EXPECT_EQ(copy.CurrentFrame(), 1);
  copy.SetAnimate(true);
  now += 30;
  img.CheckTime({});
  copy.CheckTime({});
  EXPECT_EQ(img.CurrentFrame(), 3);
  EXPECT_EQ(copy.CurrentFrame(), 2);
  EXPECT_EQ(&copy.Strip(), &img.Strip());  // the pixels are shared, not copied
  EXPECT_EQ(copy.DecodedBytes(), img.DecodedBytes());
  SetImageClock({});
}

// Setting the frame: a number past the last shows frame 1, one of 0 or less the last; playing on from a frame set
// so goes on from there.
TEST(GifImage, SettingTheFrameWrapsAround) {
  uint32_t now = 0;
  SetImageClock([&] { return now; });
  GifBuilder b(1, 1, 4);
  b.Netscape(0);
  for (int i = 0; i < 3; ++i) b.Frame(0, 0, 1, 1, {static_cast<uint8_t>(i)});
  b.Trailer();
  TGIFImage img;
  img.LoadFromStream(b.data);
  const std::pair<int, int> cases[] = {{2, 2}, {4, 1}, {0, 3}, {-5, 3}, {3, 3}, {1, 1}};
  for (auto [set, shown] : cases) {
    img.SetCurrentFrame(set);
    EXPECT_EQ(img.CurrentFrame(), shown) << set;
  }
  img.SetCurrentFrame(3);
  img.SetAnimate(true);
  now += 30;
  img.CheckTime({});
  EXPECT_EQ(img.CurrentFrame(), 1) << "from the last frame the animation goes on at the first";
  EXPECT_EQ(img.CurrentIteration(), 2);
  SetImageClock({});
}

// A picture loaded a second time plays the new frames at their own delays; one with nothing loaded does not play.
TEST(GifImage, LoadedAgainItHasOnlyTheNewFrames) {
  uint32_t now = 0;
  SetImageClock([&] { return now; });
  auto gifOf = [](int frames, int delay) {
    GifBuilder b(1, 1, 4);
    b.Netscape(0);
    for (int i = 0; i < frames; ++i) {
      b.Gce(1, delay);
      b.Frame(0, 0, 1, 1, {static_cast<uint8_t>(i % 4)});
    }
    b.Trailer();
    return b.data;
  };
  TGIFImage img;
  img.LoadFromStream(gifOf(3, 50));
  img.LoadFromStream(gifOf(2, 10));
  ASSERT_EQ(img.NumFrames(), 2);
  ASSERT_EQ(img.Frames().Count(), 2);
  EXPECT_EQ(img.Frames().GetFrame(1).frDelay, 100);
  EXPECT_EQ(img.Frames().GetFrame(2).frDelay, 100);
  img.SetAnimate(true);
  now += 100;
  img.CheckTime({});
  EXPECT_EQ(img.CurrentFrame(), 2);

  TGIFImage empty;
  empty.SetAnimate(true);
  now += 1000;
  empty.CheckTime({});
  EXPECT_EQ(empty.CurrentFrame(), 1);
  SetImageClock({});
}

// A still picture holds its pixels once: the strip of its single frame is its bitmap, and the loader takes
// that bitmap over.
TEST(GifImage, ASingleFramesStripIsTheBitmapItself) {
  GifBuilder b(3, 2, 4);
  b.Gce(1, 0, 2);
  b.Frame(0, 0, 3, 2, {1, 2, 3, 3, 2, 1});
  b.Trailer();
  TGIFImage img;
  img.LoadFromStream(b.data);
  EXPECT_EQ(&img.Strip(), &img.Bitmap());
  ASSERT_EQ(img.Bitmap().Width(), 3);
  EXPECT_EQ(img.Bitmap().Pixel(0, 0), TableColor(1));
  EXPECT_EQ(img.Bitmap().Pixel(2, 1), TableColor(1));
  ASSERT_NE(img.Bitmap().BitmapMask(), nullptr);
  EXPECT_TRUE(img.Bitmap().BitmapMask()->Transparent(1, 0));
  EXPECT_FALSE(img.Bitmap().BitmapMask()->Transparent(0, 0));
  const ThtPixmap taken = img.TakeBitmap();
  EXPECT_EQ(taken.Width(), 3);
  EXPECT_EQ(taken.Pixel(2, 0), TableColor(3));
  ASSERT_NE(taken.BitmapMask(), nullptr);
  EXPECT_TRUE(taken.BitmapMask()->Transparent(1, 1));
  EXPECT_TRUE(img.Bitmap().Empty());
}

// A later frame on the whole screen: its own colours over its area, the frame before showing through its
// transparent pixels, transparent where no frame reaches; frame 1 (or a number out of range) is the bitmap.
TEST(GifImage, ALaterFrameOnTheWholeScreen) {
  GifBuilder b(6, 4, 4);
  b.Netscape(0);
  b.Gce(1, 10, 3);
  b.Frame(1, 1, 3, 2, std::vector<uint8_t>(6, 1));
  b.Gce(1, 10, 3);
  b.Frame(1, 1, 3, 2, {2, 3, 2, 2, 2, 3});
  b.Trailer();
  TGIFImage img;
  img.LoadFromStream(b.data);
  ASSERT_FALSE(img.CoversScreen());
  const ThtPixmap second = img.FrameBitmap(2);
  ASSERT_EQ(second.Width(), 6);
  ASSERT_EQ(second.Height(), 4);
  ASSERT_NE(second.BitmapMask(), nullptr);
  EXPECT_EQ(second.Pixel(1, 1), TableColor(2));
  EXPECT_EQ(second.Pixel(2, 1), TableColor(1));
  EXPECT_FALSE(second.BitmapMask()->Transparent(2, 1));
  EXPECT_EQ(second.Pixel(3, 2), TableColor(1));
  EXPECT_TRUE(second.BitmapMask()->Transparent(0, 0));
  EXPECT_TRUE(second.BitmapMask()->Transparent(5, 3));
  for (const int frame : {1, 0, 3}) {
    SCOPED_TRACE(frame);
    const ThtPixmap shown = img.FrameBitmap(frame);
    ASSERT_EQ(shown.Width(), 6);
    EXPECT_EQ(shown.Pixel(2, 1), TableColor(1));
    EXPECT_EQ(shown.Pixel(1, 1), TableColor(1));
  }
}

// A frame's own picture: its size, its colours, the transparent index in the fixed colour and masked, black
// where it lies off the screen; a frame number out of range is refused.
TEST(GifDecoder, FrameBitmapsAtTheirOwnSize) {
  GifBuilder b(3, 2, 4);
  b.Gce(1, 0, 1);
  b.Frame(0, 0, 3, 2, {0, 1, 2, 2, 1, 0});
  b.Frame(2, 1, 3, 1, {3, 2, 1});  // two of its columns lie right of the screen
  b.Trailer();
  TGif gif;
  gif.LoadFromStream(b.data);
  const ThtPixmap first = gif.GetBitmap(0);
  ASSERT_EQ(first.Width(), 3);
  ASSERT_EQ(first.Height(), 2);
  const uint32_t fixed = Rgb(0x25, 0x07, 0x17);
  EXPECT_EQ(first.Pixel(0, 0), TableColor(0));
  EXPECT_EQ(first.Pixel(1, 0), fixed);
  EXPECT_EQ(first.Pixel(2, 0), TableColor(2));
  ASSERT_NE(first.BitmapMask(), nullptr);
  EXPECT_TRUE(first.BitmapMask()->Transparent(1, 0));
  EXPECT_TRUE(first.BitmapMask()->Transparent(1, 1));
  EXPECT_FALSE(first.BitmapMask()->Transparent(0, 0));
  const ThtPixmap second = gif.GetBitmap(1);
  ASSERT_EQ(second.Width(), 3);
  ASSERT_EQ(second.Height(), 1);
  EXPECT_EQ(second.Pixel(0, 0), TableColor(3));
  EXPECT_EQ(second.Pixel(1, 0), 0xFF000000u);
  EXPECT_EQ(second.BitmapMask(), nullptr);  // no graphic control of its own
  try {
    gif.GetBitmap(2);
    FAIL() << "frame 2 of 2";
  } catch (const EGifError& e) {
    EXPECT_EQ(e.Code, 15);
    EXPECT_STREQ(e.what(), "TGif: Value Out Of Range");
  }
}

TEST(GifImage, MarkedTransparentItGetsAnOpaqueMask) {
  GifBuilder b(2, 1, 4);
  b.Frame(0, 0, 2, 1, {1, 2});
  b.Trailer();
  TGIFImage img;
  img.LoadFromStream(b.data);
  EXPECT_FALSE(img.IsTransparent());
  EXPECT_EQ(img.Bitmap().BitmapMask(), nullptr);
  img.SetIsTransparent(true);
  EXPECT_TRUE(img.IsTransparent());
  ASSERT_NE(img.Bitmap().BitmapMask(), nullptr);
  EXPECT_FALSE(img.Bitmap().BitmapMask()->Transparent(0, 0));
  EXPECT_FALSE(img.Bitmap().BitmapMask()->Transparent(1, 0));
}

namespace gif_test {

// Paints into pixels of its own, which start grey: FillRect with the brush, DrawBitmap by the nearest source
// pixel (one of alpha 0 leaves what is there).
class PixelCanvas : public NullCanvas {
 public:
  PixelCanvas(int w, int h) : W(w), H(h), Px(static_cast<size_t>(w) * h, 0xFF808080u) {}
  void SetBrush(tidewell::TColor c, CanvasBrushStyle) override { Brush = c; }
  void FillRect(const CanvasRect& r) override {
    const uint32_t c = Rgb(Brush & 0xFF, (Brush >> 8) & 0xFF, (Brush >> 16) & 0xFF);
    for (int y = std::max(0, r.Top); y < std::min(H, r.Bottom); ++y)
      for (int x = std::max(0, r.Left); x < std::min(W, r.Right); ++x) Px[static_cast<size_t>(y) * W + x] = c;
  }
  void DrawBitmap(const CanvasRect& dest, const CanvasBitmap& b, const CanvasRect& src) override {
    for (int y = std::max(0, dest.Top); y < std::min(H, dest.Bottom); ++y) {
      const int sy = src.Top + static_cast<int>((int64_t{y - dest.Top} * 2 + 1) * src.Height() / (2 * dest.Height()));
      for (int x = std::max(0, dest.Left); x < std::min(W, dest.Right); ++x) {
        const int sx =
            src.Left + static_cast<int>((int64_t{x - dest.Left} * 2 + 1) * src.Width() / (2 * dest.Width()));
        const uint32_t p = b.Pixels[static_cast<size_t>(sy) * b.Stride + sx];
        if (p >> 24) Px[static_cast<size_t>(y) * W + x] = p | 0xFF000000u;
      }
    }
  }
  int W, H;
  std::vector<uint32_t> Px;
  tidewell::TColor Brush = 0;
};

}  // namespace gif_test

// Only the part of the screen that some frame covers is held; the rest of the picture is black, transparent
// when the GIF is. Frame by frame, the picture (its held part placed on the screen, and as drawn, at its size
// and three times it) is the strip of the whole screen, and its whole bitmap is made on request.
TEST(GifImage, APictureHoldsOnlyTheAreaItsFramesCover) {
  struct FrameSpec {
    int l, t, w, h, transparentIndex, disposal;
  };
  struct Case {
    const char* what;
    int w, h;
    std::vector<FrameSpec> frames;
  };
  const Case cases[] = {
      {"one opaque frame inside", 9, 7, {{2, 3, 3, 2, -1, 1}}},
      {"one transparent frame inside", 9, 7, {{4, 1, 4, 3, 1, 1}}},
      {"frames apart, to background", 12, 8, {{1, 1, 2, 2, 3, 2}, {6, 4, 3, 3, 3, 1}, {2, 2, 1, 1, 3, 1}}},
      {"a frame past the right edge", 8, 6, {{6, 2, 5, 2, -1, 1}, {0, 0, 1, 1, -1, 1}}},
      {"a frame outside the screen", 8, 6, {{10, 0, 2, 2, -1, 1}, {3, 3, 1, 1, -1, 1}}},
      {"no frame on the screen", 8, 6, {{20, 1, 2, 2, 2, 1}}},
      {"a frame taller than the screen", 6, 4, {{1, 1, 2, 9, -1, 1}}},
      {"frames covering the screen", 4, 3, {{0, 0, 4, 3, -1, 1}, {1, 1, 1, 1, 2, 1}}},
  };
  for (const Case& c : cases) {
    GifBuilder b(c.w, c.h, 4);
    for (const FrameSpec& f : c.frames) {
      b.Gce(f.disposal, 0, f.transparentIndex);
      std::vector<uint8_t> px(static_cast<size_t>(f.w) * f.h);
      for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>((i * 7 + static_cast<size_t>(f.l)) % 4);
      b.Frame(f.l, f.t, f.w, f.h, px);
    }
    b.Trailer();
    TGif gif;
    gif.LoadFromStream(b.data);
    const ThtPixmap whole = gif.GetStripBitmap();
    const ThtMask* wholeMask = whole.BitmapMask();
    TGIFImage img;
    img.LoadFromStream(b.data);
    const CanvasRect area = img.Area();
    const int aw = area.Width(), ah = area.Height(), n = img.NumFrames();
    EXPECT_LE(img.DecodedBytes(), int64_t{aw} * ah * (n + 1) * 5) << c.what;
    const ThtPixmap& strip = img.Strip();
    const ThtMask* stripMask = strip.BitmapMask();
    for (int f = 0; f < n; ++f) {
      int differ = 0;
      for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
          const bool inside = x >= area.Left && x < area.Right && y >= area.Top && y < area.Bottom;
          const int sx = f * aw + x - area.Left, sy = y - area.Top;
          const uint32_t ours = inside ? strip.Pixel(sx, sy) : 0xFF000000u;
          const bool ourClear = inside ? stripMask && stripMask->Transparent(sx, sy) : img.IsTransparent();
          const bool clear = wholeMask && wholeMask->Transparent(f * c.w + x, y);
          if (ourClear != clear || (!clear && ours != whole.Pixel(f * c.w + x, y))) ++differ;
        }
      EXPECT_EQ(differ, 0) << c.what << ", frame " << f + 1;
      // As drawn, over a grey ground.
      for (int scale : {1, 3}) {
        const CanvasRect dest{2, 1, 2 + scale * c.w, 1 + scale * c.h};
        gif_test::PixelCanvas drawn(40, 30), expected(40, 30);
        img.SetCurrentFrame(f + 1);
        img.Draw(drawn, dest);
        whole.StretchDraw(expected, dest, {f * c.w, 0, (f + 1) * c.w, c.h});
        EXPECT_EQ(drawn.Px, expected.Px) << c.what << ", frame " << f + 1 << " at " << scale << "x";
      }
    }
    // The whole bitmap: frame 1 of the screen, with its mask.
    const ThtPixmap& bitmap = img.Bitmap();
    ASSERT_EQ(bitmap.Width(), c.w) << c.what;
    ASSERT_EQ(bitmap.Height(), c.h) << c.what;
    ASSERT_EQ(bitmap.BitmapMask() != nullptr, wholeMask != nullptr) << c.what;
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        const bool clear = wholeMask && wholeMask->Transparent(x, y);
        EXPECT_EQ(bitmap.BitmapMask() && bitmap.BitmapMask()->Transparent(x, y), clear) << c.what;
        if (!clear) {
          EXPECT_EQ(bitmap.Pixel(x, y), whole.Pixel(x, y)) << c.what << " at " << x << "," << y;
        }
      }
  }
}

}  // namespace
}  // namespace tidewell::htmlview::test
