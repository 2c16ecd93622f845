/*
 * Keeps images at one common size as premultiplied pixels; each draw converts the chosen one into
 * a temporary bitmap, so drawing costs a full per-pixel copy.
 */
#include "graphics/controls/ui/vg_image_list.h"

namespace tidewell {

using namespace static_gdiplus;

int TVgImageList::Add(const QImage& AImage) {
  // The aspect ratio is not kept: a 32x16 image added to a 16x16 list is squeezed to half its
  // width.
  QImage img = AImage.size() == QSize(FWidth, FHeight)
                   ? AImage
                   : AImage.scaled(FWidth, FHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  FImages.push_back(img.convertToFormat(QImage::Format_ARGB32_Premultiplied));
  return Count() - 1;
}

TGPBitmap* TVgImageList::GetBitmap(int Index) const {
  if (Index < 0 || Index >= Count()) return nullptr;
  // A bitmap of its own: the layer copies nothing it is given, so it gets a plain (not premultiplied) copy.
  const QImage& src = FImages[Index];
  auto* bmp = new TGPBitmap(src.width(), src.height(), PixelFormats::ARGB32);
  const QImage plain = src.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < plain.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(plain.constScanLine(y));
    for (int x = 0; x < plain.width(); ++x) bmp->SetPixel(x, y, line[x]);
  }
  return bmp;
}

void TVgImageList::Draw(TGPGraphics* Graphics, int Index, int x, int y) const {
  if (Graphics == nullptr) return;
  // GetBitmap hands over ownership, so the unique_ptr must hold the bitmap until DrawImage returns
  // and then free it.
  std::unique_ptr<TGPBitmap> bmp(GetBitmap(Index));
  if (bmp) Graphics->DrawImage(bmp.get(), x, y);
}

}  // namespace tidewell
