#pragma once

// The viewer's pictures in memory: 32-bit pixels with an optional monochrome transparency mask, the stand-in
// for the framework bitmap (and its masked variant) that decoded images and GIF frames are built on. Plain C++,
// so decoding, composing and tiling run without a window system; drawing hands the pixels to the canvas.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/canvas.h"

namespace tidewell::htmlview {

// Decoded pictures larger than this many bytes (32 bits a pixel) are refused, as the GIF strip of the same
// size is: a header may claim 65535 x 65535.
inline constexpr int64_t kMaxDecodedImageBytes = 200000000;
// The decoded pictures one document holds together stay within this many bytes (more than one picture's cap, so
// that the largest picture still shows).
inline constexpr int64_t kMaxDocumentImageBytes = 250000000;
// Whether a picture of w x h pixels at `bytesPerPixel` stays within the limit (sizes computed in 64 bits).
bool ImageSizeAllowed(int64_t w, int64_t h, int64_t bytesPerPixel = 4);

// The bytes a caller still has room for when it asks for a picture to be decoded (a document: what its cap
// leaves); kNoImageBudget when only the cap on one picture applies. Every decoder reads the picture's size
// from its header and refuses it there, before any pixel memory is taken, when it does not fit.
inline constexpr int64_t kNoImageBudget = INT64_MAX;
// ImageSizeAllowed(w, h), and w x h pixels at `bytesPerPixel` (4, or 5 with a mask) within `budget`.
bool ImageFitsBudget(int64_t w, int64_t h, int64_t bytesPerPixel, int64_t budget);
// What a decoder made of its data: the picture; a refusal read from the header (too large for the cap on one
// picture or for the budget), before any pixel was decoded; or data it could not decode.
enum class TDecodeResult { Decoded, TooLarge, Failed };

// A monochrome mask of a picture's size: 1 (white) marks a transparent pixel, 0 (black) an opaque one.
struct ThtMask {
  int Width = 0, Height = 0;
  std::vector<uint8_t> Bits;
  ThtMask() = default;
  ThtMask(int w, int h, uint8_t fill) : Width(w), Height(h), Bits(static_cast<size_t>(w) * h, fill) {}
  bool Transparent(int x, int y) const { return Bits[static_cast<size_t>(y) * Width + x] != 0; }
  // Whether this mask belongs to pixels of w x h. One of another size is not drawn (the pixels show opaque), and
  // whatever copies, widens or tiles the pixels reads it only when it fits.
  bool Fits(int w, int h) const {
    return Width == w && Height == h && !Bits.empty() && Bits.size() == static_cast<size_t>(w) * h;
  }
  bool operator==(const ThtMask&) const = default;
};

// Something that can be drawn stretched into a rectangle of a canvas: a bitmap, or a metafile picture.
class ThtPixmap;

class IhtGraphic {
 public:
  virtual ~IhtGraphic() = default;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual void Draw(ICanvas& canvas, const CanvasRect& dest) const = 0;
  // The picture drawn at its own size over a background colour (0xRRGGBB) into `out`; false when the
  // graphic cannot be rendered into pixels.
  virtual bool RenderTo(ThtPixmap& out, uint32_t background) const {
    (void)out, (void)background;
    return false;
  }
};

class ThtPixmap : public IhtGraphic {
 public:
  ThtPixmap() = default;
  ThtPixmap(int w, int h, uint32_t fill = 0xFF000000u);
  ThtPixmap(const ThtPixmap& other);
  ThtPixmap& operator=(const ThtPixmap& other);
  // Moving hands over the pixels and the mask; the source is left empty.
  ThtPixmap(ThtPixmap&& other) noexcept;
  ThtPixmap& operator=(ThtPixmap&& other) noexcept;

  int Width() const override { return FWidth; }
  int Height() const override { return FHeight; }
  bool Empty() const { return FWidth <= 0 || FHeight <= 0; }
  // Pixels 0xAARRGGBB, top row first.
  uint32_t* Bits() { return FBits.data(); }
  const uint32_t* Bits() const { return FBits.data(); }
  uint32_t Pixel(int x, int y) const { return FBits[static_cast<size_t>(y) * FWidth + x]; }
  void SetPixel(int x, int y, uint32_t c) { FBits[static_cast<size_t>(y) * FWidth + x] = c; }
  uint32_t* Row(int y) { return FBits.data() + static_cast<size_t>(y) * FWidth; }
  const uint32_t* Row(int y) const { return FBits.data() + static_cast<size_t>(y) * FWidth; }
  // Every pixel `fill`; a masked picture's mask is laid anew at the new size, all opaque.
  void SetSize(int w, int h, uint32_t fill = 0xFF000000u);

  // The alpha byte is the picture's own (PNG alpha); otherwise every pixel counts as opaque.
  bool AlphaDefined() const { return FAlphaDefined; }
  void SetAlphaDefined(bool value) { FAlphaDefined = value; }

  // The masked variant: with transparency on, the mask (made when missing) decides what is drawn.
  bool WithTransparentMask() const { return FTransparent; }
  void SetWithTransparentMask(bool value);
  // The mask while transparency is on, else none. Setting copies the given mask (made when missing); none
  // drops it (the flag stays).
  const ThtMask* BitmapMask() const { return FTransparent && FMask ? FMask.get() : nullptr; }
  ThtMask* MutableMask() { return FMask.get(); }
  void SetBitmapMask(const ThtMask* mask);
  void SetBitmapMask(ThtMask&& mask);
  // Copies the picture; from another ThtPixmap also its flag and mask (what Assign does).
  void Assign(const ThtPixmap& source);

  // The rectangle (dest) drawn from the whole picture, the mask and the alpha channel applied.
  void Draw(ICanvas& canvas, const CanvasRect& dest) const override;
  void StretchDraw(ICanvas& canvas, const CanvasRect& dest, const CanvasRect& src) const;
  // The pixels as the canvas draws them (mask turned into alpha; opaque where there is neither).
  CanvasBitmap AsCanvasBitmap() const;
  // Pixels changed: the drawing copy is made again on the next draw.
  void Changed() { FDrawValid = false; }
  // The bytes of its pixels and its mask.
  int64_t DecodedBytes() const {
    return static_cast<int64_t>(FBits.size()) * 4 + (FMask ? static_cast<int64_t>(FMask->Bits.size()) : 0);
  }

 private:
  int FWidth = 0, FHeight = 0;
  std::vector<uint32_t> FBits;
  bool FAlphaDefined = false;
  bool FTransparent = false;
  std::unique_ptr<ThtMask> FMask;
  mutable std::vector<uint32_t> FDrawBits;
  mutable bool FDrawValid = false;
  mutable bool FDrawDirect = false;  // drawn from FBits themselves
};

// Colour helpers for 0xAARRGGBB pixels.
inline uint32_t Rgb(uint8_t r, uint8_t g, uint8_t b) {
  return 0xFF000000u | (uint32_t{r} << 16) | (uint32_t{g} << 8) | b;
}

}  // namespace tidewell::htmlview
