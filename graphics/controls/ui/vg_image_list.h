#pragma once

// The image list the painters and the caption renderer take: images of one size, drawn by index.

#include <QImage>
#include <memory>
#include <vector>

#include "graphics/gdiplus/static_gdiplus.h"
#include "graphics/json/vg_classes.h"

namespace tidewell {

class TVgImageList : public TComponent {
  TW_VG_CLASS()
 public:
  TVgImageList(int AWidth, int AHeight, TComponent* AOwner = nullptr)
      : TComponent(AOwner), FWidth(AWidth), FHeight(AHeight) {}
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  int Count() const { return static_cast<int>(FImages.size()); }
  // Adds an image, scaled to the list's size when it has another; returns its index.
  int Add(const QImage& AImage);
  const QImage& Image(int Index) const { return FImages.at(Index); }
  // A new bitmap of image Index (the caller's); nullptr for an index out of range.
  static_gdiplus::TGPBitmap* GetBitmap(int Index) const;
  // Draws image Index with its top-left corner at (x, y); nothing for an index out of range.
  void Draw(static_gdiplus::TGPGraphics* Graphics, int Index, int x, int y) const;

 private:
  int FWidth, FHeight;
  std::vector<QImage> FImages;  // premultiplied ARGB32
};

}  // namespace tidewell
