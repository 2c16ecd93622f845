// The viewer's pictures: a 100-frame 200 x 200 GIF decoded and composed into the strip, against giflib's
// DGifSlurp plus a straightforward composition (same frames, disposal and transparency); PNG and JPEG loads
// against the bare library decodes; a 1 x 1 background tiled over 1920 x 1080 (built once, then one blit per
// paint, drawn onto an image when the Qt build is there).
//
// Run: build/release/bench/bench_htmlview_images. Figures are upper bounds on a shared machine.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

#include "htmlview/images/ht_image.h"
#include "htmlview/images/tests/gif_builder.h"
#include "htmlview/images/tests/jpeg_maker.h"

#ifdef TW_BENCH_IMAGES_WITH_QT
#include <QImage>

#include "platform/ui/painter_canvas.h"
#endif

namespace {

using namespace tidewell::htmlview;

// 100 frames of 200 x 200: a moving disc over a still background, every third frame transparent around it.
const std::vector<uint8_t>& AnimationBytes() {
  // Built on the first call and kept, so both GIF benchmarks decode the very same bytes and the
  // encoding stays out of their timed loops.
  static const std::vector<uint8_t> bytes = [] {
    test::GifBuilder b(200, 200, 256);
    b.Netscape(0);
    for (int f = 0; f < 100; ++f) {
      std::vector<uint8_t> px(200 * 200);
      for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) {
          // The disc has radius 30 (900 is its square) and its centre moves one pixel right per
          // frame and one up every second frame: from (100, 100) in frame 0 to (199, 51) in frame
          // 99, where the right edge cuts it.
          const int dx = x - 100 - f, dy = y - 100 + f / 2;
          px[static_cast<size_t>(y) * 200 + x] =
              static_cast<uint8_t>(dx * dx + dy * dy < 900 ? 200 + f % 50 : (f % 3 == 0 ? 0 : (x / 10 + y / 10) % 64 + 1));
        }
      // Index 0 is the transparent one and occurs only in every third frame. The disc takes 200 to
      // 249 and the checks 1 to 39, so neither can turn transparent by accident.
      b.Gce(f % 3 == 0 ? 2 : 1, 4, f % 3 == 0 ? 0 : -1);
      b.Frame(0, 0, 200, 200, px, 8);
    }
    b.Trailer();
    return b.data;
  }();
  return bytes;
}

void BM_GifDecodeAndStrip_Ours(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = AnimationBytes();
  for (auto _ : state) {
    // A new object each iteration, so no decoded frame carries over from the one before.
    TGIFImage gif;
    gif.LoadFromStream(bytes);
    benchmark::DoNotOptimize(gif.Strip().Bits());
  }
  // Counts the compressed GIF bytes, not the pixels; the giflib benchmark counts the same way, so
  // the two rates compare directly.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_GifDecodeAndStrip_Ours)->Unit(benchmark::kMillisecond);

// A read cursor over a vector it does not own. Pos must never pass the vector's size, as ReadGif
// subtracts the two as unsigned numbers.
struct TMemReader {
  const std::vector<uint8_t>* Bytes;
  size_t Pos;
};

int ReadGif(GifFileType* gif, GifByteType* out, int n) {
  auto* r = static_cast<TMemReader*>(gif->UserData);
  // Near the end fewer bytes are given than asked for: with 10 left and 256 wanted, 10 are copied
  // and 10 returned, and the next call returns 0. giflib takes a short count as a read error.
  const size_t k = std::min<size_t>(static_cast<size_t>(n), r->Bytes->size() - r->Pos);
  std::memcpy(out, r->Bytes->data() + r->Pos, k);
  r->Pos += k;
  return static_cast<int>(k);
}

// giflib's slurp, then each frame composed onto the previous one into a strip of RGBA frames (transparency
// and the to-background disposal as a mask), the same work our strip does.
void BM_GifDecodeAndStrip_Giflib(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = AnimationBytes();
  for (auto _ : state) {
    TMemReader reader{&bytes, 0};
    int error = 0;
    // giflib keeps the address of reader as UserData and hands it back through ReadGif, so reader
    // must live until the file is closed.
    GifFileType* gif = DGifOpen(&reader, ReadGif, &error);
    if (!gif || DGifSlurp(gif) != GIF_OK) {
      state.SkipWithError("giflib failed");
      return;
    }
    const int w = gif->SWidth, h = gif->SHeight, n = gif->ImageCount;
    // The frames lie side by side, so a strip row is w * n pixels: here 200 * 100 = 20,000, and
    // the whole strip 4,000,000 pixels or 16 MB.
    std::vector<uint32_t> strip(static_cast<size_t>(w) * n * h, 0xFF000000u);
    // One byte per pixel: 1 where nothing shows, 0 once a frame has drawn there.
    std::vector<uint8_t> mask(static_cast<size_t>(w) * n * h, 1);
    const size_t sw = static_cast<size_t>(w) * n;
    for (int i = 0; i < n; ++i) {
      const SavedImage& im = gif->SavedImages[i];
      GraphicsControlBlock gcb{};
      DGifSavedExtensionToGCB(gif, i, &gcb);
      // A frame's own colour map takes precedence over the screen's.
      const ColorMapObject* cm = im.ImageDesc.ColorMap ? im.ImageDesc.ColorMap : gif->SColorMap;
      uint32_t pal[256];
      for (int k = 0; k < 256; ++k) {
        // Indices past the end of the map repeat colour 0, so every index a byte can hold finds an
        // entry in pal.
        const GifColorType c = cm->Colors[k < cm->ColorCount ? k : 0];
        pal[k] = 0xFF000000u | (uint32_t{c.Red} << 16) | (uint32_t{c.Green} << 8) | c.Blue;
      }
      const int x0 = i * w;
      // Both loops stop at the screen's edge. Without the limit on x, a frame that overhangs would
      // draw into its right neighbour in the strip.
      for (int y = 0; y < im.ImageDesc.Height && im.ImageDesc.Top + y < h; ++y)
        for (int x = 0; x < im.ImageDesc.Width && im.ImageDesc.Left + x < w; ++x) {
          const int idx = im.RasterBits[static_cast<size_t>(y) * im.ImageDesc.Width + x];
          // For example pixel (5, 3) of frame 2, with no offset, is at 3 * 20,000 + 400 + 5 =
          // 60,405.
          const size_t at = static_cast<size_t>(im.ImageDesc.Top + y) * sw + x0 + im.ImageDesc.Left + x;
          // A skipped pixel keeps what was copied from the frame before. With no transparent index
          // giflib gives -1, which no idx equals, so each pixel is drawn.
          if (idx == gcb.TransparentColor) continue;
          strip[at] = pal[idx];
          mask[at] = 0;
        }
      // The finished frame is the starting point of the next. The last one has no neighbour to the
      // right to copy into.
      if (i + 1 < n) {
        for (int y = 0; y < h; ++y) {
          std::memcpy(&strip[static_cast<size_t>(y) * sw + x0 + w], &strip[static_cast<size_t>(y) * sw + x0],
                      static_cast<size_t>(w) * 4);
          std::memcpy(&mask[static_cast<size_t>(y) * sw + x0 + w], &mask[static_cast<size_t>(y) * sw + x0],
                      static_cast<size_t>(w));
        }
        // Disposal acts on the next frame's copy only, since frame i must still show its own
        // pixels. Setting the mask is enough; the old colours stay beneath it.
        if (gcb.DisposalMode == DISPOSE_BACKGROUND)
          for (int y = 0; y < im.ImageDesc.Height; ++y)
            std::memset(&mask[static_cast<size_t>(im.ImageDesc.Top + y) * sw + x0 + w + im.ImageDesc.Left], 1,
                        static_cast<size_t>(im.ImageDesc.Width));
      }
    }
    benchmark::DoNotOptimize(strip.data());
    DGifCloseFile(gif, &error);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_GifDecodeAndStrip_Giflib)->Unit(benchmark::kMillisecond);

// A 1024 x 768 photo-like picture (smooth gradients with noise).
std::vector<uint8_t> PhotoRgb(int w, int h) {
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
  uint32_t s = 1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The seed is fixed and unsigned arithmetic wraps by definition, so each run makes the same
      // picture.
      s = s * 1103515245u + 12345u;
      const int noise = static_cast<int>((s >> 16) % 9) - 4;
      uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
      // The noise runs from -4 to 4, so the clamp matters at the edges: at x = 0 a noise of -4
      // would otherwise wrap to 252.
      p[0] = static_cast<uint8_t>(std::clamp(x * 255 / w + noise, 0, 255));
      p[1] = static_cast<uint8_t>(std::clamp(y * 255 / h + noise, 0, 255));
      p[2] = static_cast<uint8_t>(std::clamp((x + y) * 255 / (w + h) + noise, 0, 255));
    }
  return rgb;
}

const std::vector<uint8_t>& PngBytes() {
  static const std::vector<uint8_t> bytes = [] {
    const std::vector<uint8_t> rgb = PhotoRgb(1024, 768);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 1024;
    image.height = 768;
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    // With no buffer this call only reports the size needed; the second one writes, and sets size
    // to the bytes really used.
    png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr);
    std::vector<uint8_t> out(size);
    png_image_write_to_memory(&image, out.data(), &size, 0, rgb.data(), 0, nullptr);
    out.resize(size);
    return out;
  }();
  return bytes;
}

const std::vector<uint8_t>& JpegBytes() {
  static const std::vector<uint8_t> bytes = test::EncodeJpeg(PhotoRgb(1024, 768), 1024, 768, 85, false);
  return bytes;
}

void BM_PngLoad_Ours(benchmark::State& state) {
  (void)PngBytes();  // made once, outside the timing
  for (auto _ : state) {
    ThtImageTransparency tr = itrNone;
    std::unique_ptr<ThtImage> img = LoadImageStream(PngBytes(), tr);
    benchmark::DoNotOptimize(img->Bitmap());
  }
}
BENCHMARK(BM_PngLoad_Ours)->Unit(benchmark::kMillisecond);

// The bare library: the same transforms (8 bits, BGRA) into a new buffer, as a load must make one.
void BM_PngDecode_Libpng(benchmark::State& state) {
  (void)PngBytes();
  for (auto _ : state) {
    // Allocated and zeroed inside the loop, so the cost of a new buffer is part of the figure.
    std::vector<uint8_t> out(1024 * 768 * 4);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    png_image_begin_read_from_memory(&image, PngBytes().data(), PngBytes().size());
    // Must follow the begin call, which fills in the file's own format; changing it here asks for
    // the conversion to four bytes a pixel that out is sized for.
    image.format = PNG_FORMAT_BGRA;
    png_image_finish_read(&image, nullptr, out.data(), 0, nullptr);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_PngDecode_Libpng)->Unit(benchmark::kMillisecond);

void BM_JpegLoad_Ours(benchmark::State& state) {
  (void)JpegBytes();
  for (auto _ : state) {
    ThtImageTransparency tr = itrNone;
    std::unique_ptr<ThtImage> img = LoadImageStream(JpegBytes(), tr);
    benchmark::DoNotOptimize(img->Bitmap());
  }
}
BENCHMARK(BM_JpegLoad_Ours)->Unit(benchmark::kMillisecond);

void BM_JpegDecode_Libjpeg(benchmark::State& state) {
  (void)JpegBytes();
  for (auto _ : state) {
    std::vector<uint8_t> out(1024 * 768 * 4);
    jpeg_decompress_struct d;
    jpeg_error_mgr err;
    // The error handler has to be in place before the decompressor is created, as creating it can
    // already report an error.
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, JpegBytes().data(), JpegBytes().size());
    jpeg_read_header(&d, TRUE);
    // Set between the header, which chooses a default colour space, and the start, which fixes the
    // conversion. The BGRA output is a libjpeg-turbo extension.
    d.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&d);
    // Each read advances output_scanline, which ends the loop and places the next row: row 10
    // starts at byte 10 * 1024 * 4 = 40,960. All rows must be read before the finish call.
    while (d.output_scanline < d.output_height) {
      JSAMPROW row = &out[static_cast<size_t>(d.output_scanline) * d.output_width * 4];
      jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_JpegDecode_Libjpeg)->Unit(benchmark::kMillisecond);

// A 1 x 1 background over 1920 x 1080: widened and tiled once into the tiled picture.
void BM_TileOnePixelBackground_Build(benchmark::State& state) {
  ThtBitmapImage pixel(std::make_shared<ThtPixmap>(1, 1, Rgb(20, 40, 60)), itrNone);
  PtPositionRec rec{};
  rec[0].RepeatD = rec[1].RepeatD = true;
  for (auto _ : state) {
    // Starts empty in each iteration, so the tiled picture is built anew every time.
    std::unique_ptr<ThtImage> tiled;
    bool noMask = false;
    pixel.TileImage(rec, 1920, 1080, tiled, noMask);
    benchmark::DoNotOptimize(tiled->Bitmap());
  }
}
BENCHMARK(BM_TileOnePixelBackground_Build)->Unit(benchmark::kMillisecond);

#ifdef TW_BENCH_IMAGES_WITH_QT
// Per paint: the tiled picture drawn with one unscaled blit.
void BM_TileOnePixelBackground_Paint(benchmark::State& state) {
  ThtBitmapImage pixel(std::make_shared<ThtPixmap>(1, 1, Rgb(20, 40, 60)), itrNone);
  PtPositionRec rec{};
  rec[0].RepeatD = rec[1].RepeatD = true;
  std::unique_ptr<ThtImage> tiled;
  bool noMask = false;
  // Built once before the loop, so only the drawing is timed.
  pixel.TileImage(rec, 1920, 1080, tiled, noMask);
  QImage target(1920, 1080, QImage::Format_RGB32);
  for (auto _ : state) {
    // The canvas is made for each paint, so setting it up counts in the figure.
    tidewell::QPainterCanvas canvas(&target);
    tiled->DrawUnstretched(canvas, 0, 0, 1920, 1080, 0, 0, false);
  }
}
BENCHMARK(BM_TileOnePixelBackground_Paint)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
