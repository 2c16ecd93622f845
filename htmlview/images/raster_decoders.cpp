#include "htmlview/images/raster_decoders.h"

// clang-format off
#include <cstdio>   // jpeglib.h needs FILE
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <png.h>
#include <jpeglib.h>
// clang-format on

namespace tidewell::htmlview {

namespace {

// What a decode hands out. The pixel memory (0xAARRGGBB, rows top first) comes from `Allocate`, which the
// caller provides: it belongs to the caller's frame, so a longjmp inside the decoding function skips no
// destructor. Plain data only.
struct TRawPicture {
  uint32_t* (*Allocate)(void* context, int width, int height);
  void* Context;
  int64_t Budget;  // the bytes the picture may take (pixels and mask)
  int Width;
  int Height;
  int Transparency;  // TPngTransparency as int
  int TooLarge;      // set when the header's size was refused
};

// ---------------------------------------------------------------------------------------------------------
// PNG

struct TPngSource {
  const uint8_t* Data;
  size_t Size;
  size_t Pos;
};

void PngRead(png_structp png, png_bytep out, png_size_t count) {
  auto* src = static_cast<TPngSource*>(png_get_io_ptr(png));
  if (count > src->Size - src->Pos) png_error(png, "truncated");
  std::memcpy(out, src->Data + src->Pos, count);
  src->Pos += count;
}

// libpng's error handler must not return: it jumps back to the setjmp of DecodePngRaw, silently.
[[noreturn]] void PngError(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}
void PngWarning(png_structp, png_const_charp) {}

// No C++ object lives in this function: libpng's errors longjmp back into it.
int DecodePngRaw(const uint8_t* data, size_t size, TRawPicture* out) {
  TPngSource src = {data, size, 0};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (!png) return 0;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return 0;
  }
  uint32_t* pixels = nullptr;
  png_bytep* volatile rows = nullptr;
  if (setjmp(png_jmpbuf(png))) {
    std::free(rows);
    png_destroy_read_struct(&png, &info, nullptr);
    return 0;
  }
  png_set_read_fn(png, &src, PngRead);
  png_read_info(png, info);
  const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  const int colorType = png_get_color_type(png, info);
  int transparency = (colorType & PNG_COLOR_MASK_ALPHA) ? 2 : 0;
  if (!transparency && png_get_valid(png, info, PNG_INFO_tRNS)) {
    transparency = 1;
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
      png_bytep alphas = nullptr;
      int count = 0;
      png_get_tRNS(png, info, &alphas, &count, nullptr);
      for (int i = 0; i < count; ++i)
        if (alphas && alphas[i] != 0 && alphas[i] != 255) transparency = 2;
    }
  }
  // The size and the transparency (a one-bit one brings a mask) are known from the chunks before the data.
  if (!ImageFitsBudget(w, h, transparency == 1 ? 5 : 4, out->Budget)) {
    out->TooLarge = 1;
    png_error(png, "too large");
  }
  png_set_expand(png);  // palette to colour, low-bit grey to 8 bits, tRNS to alpha
  png_set_strip_16(png);
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_bgr(png);  // B, G, R, A in memory: 0xAARRGGBB on a little-endian machine
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != static_cast<size_t>(w) * 4) png_error(png, "unexpected row size");
  pixels = out->Allocate(out->Context, static_cast<int>(w), static_cast<int>(h));
  rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * h));
  if (!pixels || !rows) png_error(png, "out of memory");
  for (png_uint_32 y = 0; y < h; ++y) rows[y] = reinterpret_cast<png_bytep>(pixels + static_cast<size_t>(y) * w);
  png_read_image(png, rows);
  png_read_end(png, nullptr);
  std::free(rows);
  png_destroy_read_struct(&png, &info, nullptr);
  out->Width = static_cast<int>(w);
  out->Height = static_cast<int>(h);
  out->Transparency = transparency;
  return 1;
}

// ---------------------------------------------------------------------------------------------------------
// JPEG

struct TJpegError {
  jpeg_error_mgr Manager;
  jmp_buf Jump;
};

// Replaces libjpeg's default, which would end the process.
[[noreturn]] void JpegErrorExit(j_common_ptr cinfo) {
  longjmp(reinterpret_cast<TJpegError*>(cinfo->err)->Jump, 1);
}
void JpegOutputMessage(j_common_ptr) {}

uint8_t Mul255(unsigned a, unsigned b) {
  return static_cast<uint8_t>((a * b + 127) / 255);
}

// No C++ object lives in this function: libjpeg's errors longjmp back into it.
int DecodeJpegRaw(const uint8_t* data, size_t size, TRawPicture* out) {
  jpeg_decompress_struct cinfo;
  TJpegError err;
  uint8_t* volatile line = nullptr;
  cinfo.err = jpeg_std_error(&err.Manager);
  err.Manager.error_exit = JpegErrorExit;
  err.Manager.output_message = JpegOutputMessage;
  if (setjmp(err.Jump)) {
    std::free(line);
    jpeg_destroy_decompress(&cinfo);
    return 0;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  if (!ImageFitsBudget(cinfo.image_width, cinfo.image_height, 4, out->Budget)) {
    out->TooLarge = 1;
    jpeg_destroy_decompress(&cinfo);
    return 0;
  }
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  // Adobe writes CMYK inverted (0 is full ink).
  const bool inverted = cmyk && cinfo.saw_Adobe_marker;
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
  jpeg_start_decompress(&cinfo);
  const unsigned w = cinfo.output_width, h = cinfo.output_height;
  uint32_t* pixels = out->Allocate(out->Context, static_cast<int>(w), static_cast<int>(h));
  if (!pixels) longjmp(err.Jump, 1);
  if (cmyk) {
    line = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(w) * 4));
    if (!line) longjmp(err.Jump, 1);
  }
  while (cinfo.output_scanline < h) {
    const unsigned y = cinfo.output_scanline;
    uint32_t* row = pixels + static_cast<size_t>(y) * w;
    JSAMPROW target = cmyk ? line : reinterpret_cast<JSAMPROW>(row);
    if (jpeg_read_scanlines(&cinfo, &target, 1) != 1) break;
    if (cmyk) {
      for (unsigned x = 0; x < w; ++x) {
        unsigned c = line[4 * x], m = line[4 * x + 1], yy = line[4 * x + 2], k = line[4 * x + 3];
        if (!inverted) {
          c = 255 - c;
          m = 255 - m;
          yy = 255 - yy;
          k = 255 - k;
        }
        row[x] = 0xFF000000u | (uint32_t{Mul255(c, k)} << 16) | (uint32_t{Mul255(m, k)} << 8) | Mul255(yy, k);
      }
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  std::free(line);
  out->Width = static_cast<int>(w);
  out->Height = static_cast<int>(h);
  out->Transparency = 0;
  return 1;
}

// The decoders write straight into the picture. Called between longjmps' reach: it returns before any
// library call that could jump.
uint32_t* AllocatePixmap(void* context, int width, int height) {
  auto* p = static_cast<ThtPixmap*>(context);
  try {
    p->SetSize(width, height, 0);
  } catch (...) {
    return nullptr;
  }
  return p->Bits();
}

}  // namespace

TDecodeResult DecodePng(std::span<const uint8_t> data, ThtPixmap& out, TPngTransparency& transparency, int64_t budget) {
  TRawPicture raw{AllocatePixmap, &out, budget, 0, 0, 0, 0};
  if (data.empty() || !DecodePngRaw(data.data(), data.size(), &raw)) {
    out.SetSize(0, 0);
    return raw.TooLarge ? TDecodeResult::TooLarge : TDecodeResult::Failed;
  }
  out.Changed();
  transparency = static_cast<TPngTransparency>(raw.Transparency);
  if (transparency == TPngTransparency::OneBit) {
    ThtMask mask(out.Width(), out.Height(), 0);
    for (size_t i = 0; i < mask.Bits.size(); ++i) mask.Bits[i] = (out.Bits()[i] >> 24) == 0 ? 1 : 0;
    out.SetWithTransparentMask(true);
    out.SetBitmapMask(&mask);
  } else if (transparency == TPngTransparency::Alpha) {
    out.SetAlphaDefined(true);
  }
  return TDecodeResult::Decoded;
}

TDecodeResult DecodeJpeg(std::span<const uint8_t> data, ThtPixmap& out, int64_t budget) {
  TRawPicture raw{AllocatePixmap, &out, budget, 0, 0, 0, 0};
  if (data.empty() || !DecodeJpegRaw(data.data(), data.size(), &raw)) {
    out.SetSize(0, 0);
    return raw.TooLarge ? TDecodeResult::TooLarge : TDecodeResult::Failed;
  }
  out.Changed();
  return TDecodeResult::Decoded;
}

}  // namespace tidewell::htmlview
