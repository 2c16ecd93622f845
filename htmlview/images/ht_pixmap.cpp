/*
 * Keeps a picture's pixels, flags and optional mask together, and checks picture sizes against
 * byte limits. Resizing, mask changes and copying mark the drawing cache stale; AsCanvasBitmap
 * rebuilds it on demand, and both draw methods go through that call. The cache is either a
 * separate converted copy or, when no pixel needs converting, the picture's own pixels. Code that
 * writes pixels directly must call Changed() afterwards, or a converted copy made earlier is drawn
 * again.
 */
#include "htmlview/images/ht_pixmap.h"

#include <algorithm>
#include <utility>

namespace tidewell::htmlview {

bool ImageSizeAllowed(int64_t w, int64_t h, int64_t bytesPerPixel) {
  if (w <= 0 || h <= 0) return false;
  // Both factors below 2^31, so the product of three stays far inside 64 bits.
  if (w > INT32_MAX || h > INT32_MAX) return false;
  return w * h * bytesPerPixel <= kMaxDecodedImageBytes;
}

// The cap on one picture is tested at its default 4 bytes a pixel, and only the budget at
// `bytesPerPixel`. So 7000 x 7000 with a mask passes the cap as 196,000,000 bytes but needs
// 245,000,000 of budget.
bool ImageFitsBudget(int64_t w, int64_t h, int64_t bytesPerPixel, int64_t budget) {
  return ImageSizeAllowed(w, h) && w * h * bytesPerPixel <= budget;
}

ThtPixmap::ThtPixmap(int w, int h, uint32_t fill) {
  SetSize(w, h, fill);
}

// The drawing cache is not copied: its members keep their defaults, so the copy builds its own on
// first draw.
ThtPixmap::ThtPixmap(const ThtPixmap& o)
    : FWidth(o.FWidth), FHeight(o.FHeight), FBits(o.FBits), FAlphaDefined(o.FAlphaDefined),
      FTransparent(o.FTransparent), FMask(o.FMask ? std::make_unique<ThtMask>(*o.FMask) : nullptr) {}

ThtPixmap& ThtPixmap::operator=(const ThtPixmap& o) {
  if (this != &o) {
    FWidth = o.FWidth;
    FHeight = o.FHeight;
    FBits = o.FBits;
    FAlphaDefined = o.FAlphaDefined;
    FTransparent = o.FTransparent;
    FMask = o.FMask ? std::make_unique<ThtMask>(*o.FMask) : nullptr;
    FDrawValid = false;
  }
  return *this;
}

ThtPixmap::ThtPixmap(ThtPixmap&& o) noexcept {
  *this = std::move(o);
}

ThtPixmap& ThtPixmap::operator=(ThtPixmap&& o) noexcept {
  if (this != &o) {
    FWidth = std::exchange(o.FWidth, 0);
    FHeight = std::exchange(o.FHeight, 0);
    // The moved vector keeps its buffer, so a cache that draws straight from the pixels stays
    // valid in the new owner.
    FBits = std::move(o.FBits);
    o.FBits.clear();
    FAlphaDefined = std::exchange(o.FAlphaDefined, false);
    FTransparent = std::exchange(o.FTransparent, false);
    FMask = std::move(o.FMask);
    FDrawBits = std::move(o.FDrawBits);
    o.FDrawBits.clear();
    FDrawValid = std::exchange(o.FDrawValid, false);
    FDrawDirect = std::exchange(o.FDrawDirect, false);
  }
  return *this;
}

void ThtPixmap::SetSize(int w, int h, uint32_t fill) {
  FWidth = std::max(0, w);
  FHeight = std::max(0, h);
  // Widening before the multiplication keeps the pixel count from overflowing int; a negative side
  // has become 0 and gives no pixels.
  FBits.assign(static_cast<size_t>(FWidth) * FHeight, fill);
  // New pixels, a new picture: a masked one gets an opaque mask of its new size (the old one told of pixels
  // no longer there, and one of another size would leave whatever the caller marks in it undrawn).
  if (FTransparent)
    FMask = std::make_unique<ThtMask>(FWidth, FHeight, 0);
  else
    FMask.reset();
  FDrawValid = false;
}

void ThtPixmap::SetWithTransparentMask(bool value) {
  if (value == FTransparent) return;
  FTransparent = value;
  if (value) {
    if (!FMask) FMask = std::make_unique<ThtMask>(FWidth, FHeight, 0);
  } else {
    FMask.reset();
  }
  FDrawValid = false;
}

void ThtPixmap::SetBitmapMask(const ThtMask* mask) {
  // FTransparent is untouched, so a mask set while it is off has no effect on drawing until it is
  // turned on.
  if (mask)
    FMask = std::make_unique<ThtMask>(*mask);
  else
    FMask.reset();
  FDrawValid = false;
}

void ThtPixmap::SetBitmapMask(ThtMask&& mask) {
  FMask = std::make_unique<ThtMask>(std::move(mask));
  FDrawValid = false;
}

void ThtPixmap::Assign(const ThtPixmap& source) {
  *this = source;
}

CanvasBitmap ThtPixmap::AsCanvasBitmap() const {
  if (!FDrawValid) {
    const ThtMask* m = BitmapMask();
    const bool useMask = m && m->Fits(FWidth, FHeight);
    // Pixels that are drawn as they are need no copy (a large opaque picture is not held twice).
    FDrawDirect = !useMask && (FAlphaDefined || std::all_of(FBits.begin(), FBits.end(), [](uint32_t p) {
                                 return (p >> 24) == 0xFF;
                               }));
    if (FDrawDirect) {
      // Swapping with an empty vector releases the old copy's memory, which clear() would keep
      // reserved.
      std::vector<uint32_t>().swap(FDrawBits);
    } else {
      FDrawBits = FBits;
      for (size_t i = 0; i < FDrawBits.size(); ++i) {
        uint32_t& p = FDrawBits[i];
        // A masked 0xFF123456 becomes 0x00123456. Unmasked pixels keep their own alpha if it is
        // defined, else become opaque.
        if (useMask && m->Bits[i])
          p &= 0x00FFFFFFu;
        else if (!FAlphaDefined)
          p |= 0xFF000000u;
      }
    }
    FDrawValid = true;
  }
  // The result points into this object's vectors, so it must not outlive the picture or a change
  // to its size.
  return {FDrawDirect ? FBits.data() : FDrawBits.data(), FWidth, FHeight, FWidth};
}

void ThtPixmap::Draw(ICanvas& canvas, const CanvasRect& dest) const {
  if (Empty()) return;
  canvas.DrawBitmap(dest, AsCanvasBitmap(), {0, 0, FWidth, FHeight});
}

void ThtPixmap::StretchDraw(ICanvas& canvas, const CanvasRect& dest, const CanvasRect& src) const {
  if (Empty()) return;
  canvas.DrawBitmap(dest, AsCanvasBitmap(), src);
}

}  // namespace tidewell::htmlview
