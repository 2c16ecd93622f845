#pragma once

// The document node of one picture: an img element in text (also the picture of an image input, and, made
// with SimpleCreate, a background or list-marker image). It finds its picture through the document's image
// request at its first layout, sizes itself from attributes, style and the picture, stands in with the
// placeholder or an alternative-text box while the picture is awaited, missing or switched off, draws itself
// aligned to its line, plays hover frames of ACTIVE GIFs and takes late pictures.
//
// Client-side image maps: a map element with its areas, each a rectangle, circle or polygon hit-tested in
// source order.

#include <memory>
#include <string>
#include <vector>

#include "htmlview/document/floating_obj.h"
#include "htmlview/document/font_obj.h"
#include "htmlview/images/ht_image.h"

namespace tidewell::htmlview {

class TAttributeList;
class TFontObj;

enum ThtHover { hvOff, hvOverUp, hvOverDown };

class TImageObj : public TSizeableObj {
 public:
  TImageObj(TCellBasic* parent, int position, const TAttributeList* l, TProperties* prop);
  TImageObj(TCellBasic* parent, const std::u16string& anURL);  // SimpleCreate
  TImageObj(TCellBasic* parent, const TImageObj& source);      // CreateCopy (print copy)
  ~TImageObj() override;

  std::unique_ptr<TFloatingObj> Clone(TCellBasic* parent) const override;
  std::unique_ptr<TSectionBase> CreateCopy(TCellBasic* parent) const override;
  void DrawLogicInline(ICanvas* canvas, TFontObj* fo, int availableWidth, int availableHeight) override;
  void DrawInline(ICanvas* canvas, int x, int y, int yBaseline, TFontObj* fo) override;
  bool PtInDrawRect(int x, int y, int& ix, int& iy) const override;
  // An awaited picture arrived (or failed); Reformat tells whether the page must be laid out again.
  bool InsertImage(const std::u16string& uName, bool error, bool& reformat);
  // A new picture for this object (owned by it); none decoded leaves the current one.
  void ReplaceImage(std::span<const uint8_t> newImage);
  void SetHover(ThtHover value);
  ThtHover Hover() const { return FHover; }

  ThtImage* Image() const { return FImage; }
  const std::u16string& Source() const { return FSource; }
  // The picture as drawable graphic: none without a picture or for the error picture.
  const IhtGraphic* Graphic() const;
  // The link URL of a click at (ix, iy) inside the picture: "?ix,iy" appended for a server-side map.
  std::u16string MapUrl(const std::u16string& linkUrl, int ix, int iy) const;

  std::u16string FSource;
  ThtImage* FImage = nullptr;
  ThtImage* OrigImage = nullptr;
  ThtImageTransparency Transparent = itrNone;
  ThtHover FHover = hvOff;
  bool FHoverImage = false;
  int AltHeight = 0, AltWidth = 0;
  int ObjHeight = 0, ObjWidth = 0;
  bool IsMap = false;
  bool UseMap = false;
  std::u16string MapName;
  bool Swapped = false;
  bool Missing = false;
  // visibility:hidden, its own or that of a block around it: the picture keeps its room in the line but
  // nothing of it is drawn, and the pointer passes through it.
  bool NotVisible = false;

 private:
  // Takes a picture from the request: an animated one cloned when it came from the cache, switched on (or,
  // for hover frames, off) and put on the document's animation list.
  void TakePicture(ThtImage* picture, bool fromCache);
  void AddToAniList(ThtImage* image);
  void RemoveFromAniList(ThtImage* image);
  void Invalidate();
  std::unique_ptr<ThtImage> FOwned;  // a clone or a replaced picture
  std::u16string FIdName;
  // The picture came from this object's own request and holds a use in the cache (one shared with the
  // source it was copied from holds none).
  bool FTookUse = false;
  // The cache key of the picture's use, kept from the request: the page's expansion of FSource may differ by
  // the time the object goes (the viewer has moved on to another page).
  std::u16string FCacheKey;
};

// One area of a map: its link, target, title and the shape hit-tested.
class TMapArea {
 public:
  enum TShape { shRect, shCircle, shPoly };
  bool PtInArea(int x, int y) const;
  // The bounding rectangle of the region (right and bottom excluded).
  ThtRect Bounds() const;

  std::u16string FHRef, FTarget, FTitle;
  TShape Shape = shRect;
  std::vector<int> Coords;

 private:
  friend class TMapItem;
  ThtRect FBox;
  std::vector<CanvasPoint> FPoints;
};

class TMapItem {
 public:
  void AddArea(const TAttributeList& attrib);
  // The area under (x, y) in source order; an area without link hides those after it.
  bool GetURL(int x, int y, std::u16string& aTitle, TUrlTarget& urlTarg) const;
  int AreaCount() const { return static_cast<int>(FAreas.size()); }
  const TMapArea& Area(int i) const { return *FAreas[static_cast<size_t>(i)]; }

  std::u16string MapName;

 private:
  std::vector<std::unique_ptr<TMapArea>> FAreas;
};

// The numbers of a COORDS value: separated by commas and spaces in any mix; at most 301.
std::vector<int> ParseCoords(std::u16string_view value);

// The first image of a section's object list under (x, y) (document coordinates) with the point inside it;
// with a client-side map, the document's map of that name (exact, both are upper case).
bool PtInImage(const TFloatingObjList& list, int x, int y, int& ix, int& iy, int& posn, bool& aMap, bool& uMap,
               TMapItem*& mapItem, TImageObj*& imageObj);

}  // namespace tidewell::htmlview
