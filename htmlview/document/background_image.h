#pragma once

// The background picture of a block, a table or a table cell. The picture is a picture object of the
// element's cell, so it is requested through the document like an inline picture: once per address (a
// second element with the same address takes it from the cache, or waits with the first while the host has
// not delivered it). After every layout the picture is laid over the element's padding box as its position
// and repeat say, once, into a tiled copy that every paint draws from.

#include <memory>
#include <string>

#include "htmlview/css/css_keywords.h"
#include "htmlview/document/html_node.h"

namespace tidewell {
class ICanvas;
}

namespace tidewell::htmlview {

class TImageObj;
class ThtImage;

class TBackgroundImage {
 public:
  TBackgroundImage(TCellBasic* cell, const std::u16string& url, const PtPositionRec& prec);
  // For a print copy: the same address and position in the copied cell.
  TBackgroundImage(TCellBasic* cell, const TBackgroundImage& source);
  ~TBackgroundImage();
  TBackgroundImage(const TBackgroundImage&) = delete;
  TBackgroundImage& operator=(const TBackgroundImage&) = delete;

  // At each layout: finds the picture (or keeps waiting for it) and asks for a new tiled copy at the next
  // paint. A picture that cannot be had is dropped.
  void Layout();
  // Paints the rows [stripTop, stripBottom) of the padding box `box` (canvas coordinates), tiling first when
  // a layout asked for it.
  void Draw(ICanvas* canvas, const ThtRect& box, int stripTop, int stripBottom);
  // A picture is there or awaited.
  bool Present() const { return BGImage != nullptr; }

  std::unique_ptr<TImageObj> BGImage;
  std::unique_ptr<ThtImage> TiledImage;
  PtPositionRec PRec{};
  bool NeedDoImageStuff = false;
  bool NoMask = false;

 private:
  void Drop();
};

// A picture object that asked for its picture and got none (not one still awaited).
bool PictureFailed(const TImageObj& image);

// The background picture an element's properties name, or none ("none", no image, or images not shown).
std::unique_ptr<TBackgroundImage> MakeBackgroundImage(TCellBasic* cell, TProperties* prop, int emSize, int exSize);

}  // namespace tidewell::htmlview
