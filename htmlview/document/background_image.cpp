/*
 * Prepares and paints a background picture in two stages. Layout settles whether the picture can
 * be had and raises a flag; the first paint that has the picture builds the tiled copy for the box
 * it is given, and later paints reuse it. A box of a new size therefore needs another layout
 * before its tiling follows. A picture or tiling that fails drops everything, after which layout
 * and paint return at once.
 */
#include "htmlview/document/background_image.h"

#include <algorithm>

#include "htmlview/css/css_properties.h"
#include "htmlview/css/css_text.h"
#include "htmlview/document/ht_document.h"
#include "htmlview/images/image_obj.h"

namespace tidewell::htmlview {

bool PictureFailed(const TImageObj& image) {
  return !image.Missing && (!image.OrigImage || image.Image() == ErrorImage());
}

TBackgroundImage::TBackgroundImage(TCellBasic* cell, const std::u16string& url, const PtPositionRec& prec)
    : BGImage(std::make_unique<TImageObj>(cell, url)) {
  PRec[0] = prec[0];
  PRec[1] = prec[1];
}

TBackgroundImage::TBackgroundImage(TCellBasic* cell, const TBackgroundImage& source)
    : TBackgroundImage(cell, source.BGImage ? source.BGImage->Source() : std::u16string(), source.PRec) {
  // The delegated constructor makes a picture object even for an empty address; removing it keeps
  // the copy of a dropped background dropped.
  if (!source.BGImage) BGImage.reset();
}

TBackgroundImage::~TBackgroundImage() = default;

void TBackgroundImage::Drop() {
  BGImage.reset();
  TiledImage.reset();
  NeedDoImageStuff = false;
}

void TBackgroundImage::Layout() {
  if (!BGImage) return;
  ThtDocument* doc = BGImage->FDocument;
  if (doc && !doc->ShowImages) return;
  BGImage->DrawLogicInline(nullptr, nullptr, 100, 0);
  if (PictureFailed(*BGImage)) {
    Drop();
    return;
  }
  BGImage->ClientSizeKnown = true;
  // Raised even while the picture is still awaited: Draw returns before touching the flag until
  // the picture arrives, then tiles.
  NeedDoImageStuff = true;
}

void TBackgroundImage::Draw(ICanvas* canvas, const ThtRect& box, int stripTop, int stripBottom) {
  if (!BGImage || !canvas) return;
  ThtDocument* doc = BGImage->FDocument;
  if (doc && (!doc->ShowImages || doc->NoOutput)) return;
  if (BGImage->Missing) return;   // still awaited
  if (PictureFailed(*BGImage)) {  // a late delivery that failed
    Drop();
    return;
  }
  ThtImage* picture = BGImage->Image();
  if (!picture) return;
  const int w = box.Right - box.Left, h = box.Bottom - box.Top;
  if (NeedDoImageStuff) {
    // Cleared before the attempt, so a tiling that yields no image is not tried again at each
    // paint, only after the next layout.
    NeedDoImageStuff = false;
    TiledImage.reset();
    try {
      picture->TileImage(PRec, w, h, TiledImage, NoMask);
    } catch (const std::exception&) {
      Drop();
      return;
    }
  }
  if (!TiledImage) return;
  const int top = std::max(stripTop, box.Top), bottom = std::min(stripBottom, box.Bottom);
  if (bottom <= top) return;
  const int width = std::min(w, TiledImage->Width());
  // Rows above the strip are skipped in the tiled copy too. With a box top of 100, a strip of 130
  // to 180 and a copy 60 high, min(50, 60 - 30) draws 30 rows, starting at row 30.
  const int height = std::min(bottom - top, TiledImage->Height() - (top - box.Top));
  if (width <= 0 || height <= 0) return;
  TiledImage->DrawUnstretched(*canvas, box.Left, top, width, height, 0, top - box.Top, false);
}

std::unique_ptr<TBackgroundImage> MakeBackgroundImage(TCellBasic* cell, TProperties* prop, int emSize, int exSize) {
  std::u16string url;
  if (!prop || !prop->GetBackgroundImage(url) || css::Trim(url).empty()) return nullptr;
  PtPositionRec prec{};
  prop->GetBackgroundPos(emSize, exSize, prec);
  return std::make_unique<TBackgroundImage>(cell, url, prec);
}

}  // namespace tidewell::htmlview
