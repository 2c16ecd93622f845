#pragma once

// Objects that sit in a line of text like a large character or float beside it (inline images, embedded
// controls, form controls): the common base with its spaces, the sized base that reads width and height from
// attributes and CSS and keeps a picture's proportions, and the per-section list with its look-ups.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "htmlview/document/html_node.h"

namespace tidewell::htmlview {

class TFontObj;

class TFloatingObj : public TBlockBase {
 public:
  TFloatingObj(TCellBasic* parent, int position, const TAttributeList* l, TProperties* prop);
  TFloatingObj(TCellBasic* parent, const TFloatingObj& source);

  int GetYPosition() const override { return DrawYY; }
  int DrawLogic1(ICanvas* canvas, int x, int y, int xRef, int yRef, int aWidth, int aHeight, int blHt,
                 TIndentManager* iMgr, int& maxWidth, int& curs) override;
  // The object is painted by its text section (DrawInline); as a section it answers its bottom.
  int Draw1(ICanvas* canvas, const ThtRect& aRect, TIndentManager* iMgr, int x, int xRef, int yRef) override;
  virtual int GetClientHeight() const = 0;
  virtual int GetClientWidth() const = 0;
  virtual void SetClientHeight(int value) = 0;
  virtual void SetClientWidth(int value) = 0;
  virtual void DrawLogicInline(ICanvas* canvas, TFontObj* fo, int availableWidth, int availableHeight) = 0;
  virtual void DrawInline(ICanvas* canvas, int x, int y, int yBaseline, TFontObj* fo) = 0;
  virtual std::unique_ptr<TFloatingObj> Clone(TCellBasic* parent) const = 0;

  // The object floats as one box with the object just before it in its text (a file input's browse button with
  // its edit): the two stand side by side in the text's order, whichever side they float to.
  virtual bool FloatsWithPrevious() const { return false; }

  int TotalHeight() const { return GetClientHeight() + VSpaceT + VSpaceB; }
  int TotalWidth() const { return GetClientWidth() + HSpaceL + HSpaceR; }

  ThtAlignmentStyle VertAlign = aBottom;
  int HSpaceL = 0, HSpaceR = 0, VSpaceT = 0, VSpaceB = 0;
  bool PercentWidth = false, PercentHeight = false;
  int DrawYY = 0, DrawXX = 0;
  // A float's top as the layout placed it (document y). Painting moves DrawYY into the canvas's coordinates
  // (a print copy's pictures keep them), so every paint starts again from this one.
  int FloatTop = 0;
  // The descent of the line the layout put the object in: a form control stands on the line's bottom, which
  // lies that far below the baseline DrawInline is given.
  int LineDescent = 0;
};

class TSizeableObj : public TFloatingObj {
 public:
  TSizeableObj(TCellBasic* parent, int position, const TAttributeList* l, TProperties* prop);
  explicit TSizeableObj(TCellBasic* parent);  // SimpleCreate
  TSizeableObj(TCellBasic* parent, const TSizeableObj& source);

  void ProcessProperties(TProperties* prop);
  // Widens the spaces around the object by the border the style draws around it.
  void TakeBorderRoom(TProperties& prop);
  void SetAlt(int codePage, std::u16string_view value);
  const std::u16string& Alt() const { return FAlt; }
  // A side not given follows the other by the picture's shape, or by shapeWidth x shapeHeight when both are
  // above 0 (a picture with no shape of its own: failed or awaited).
  void CalcSize(int availableWidth, int availableHeight, bool sizeKnown, int intrinsicHeight, int intrinsicWidth,
                int shapeHeight = 0, int shapeWidth = 0);

  bool PtInDrawRect(int x, int y, int& ix, int& iy) const override;
  int GetClientHeight() const override { return FClientHeight; }
  int GetClientWidth() const override { return FClientWidth; }
  void SetClientHeight(int value) override { FClientHeight = value; }
  void SetClientWidth(int value) override { FClientWidth = value; }
  void DrawLogicInline(ICanvas*, TFontObj*, int, int) override {}
  void DrawInline(ICanvas* canvas, int x, int y, int yBaseline, TFontObj* fo) override;
  std::unique_ptr<TFloatingObj> Clone(TCellBasic* parent) const override;

  std::u16string FAlt;
  int FClientHeight = 0, FClientWidth = 0;
  bool ClientSizeKnown = false;
  int SpecWidth = -1, SpecHeight = -1;
  // The width and height attributes in pixels (-1 when not given so): the shape of a picture that has none.
  int AttrWidth = -1, AttrHeight = -1;
  std::u16string Title;
  bool NoBorder = false;
  int BorderWidth = 0;
  ThtMarginArray MargArray;
};

class TFloatingObjList {
 public:
  void CreateCopy(TCellBasic* parent, const TFloatingObjList* source);
  int Count() const { return static_cast<int>(FItems.size()); }
  TFloatingObj* operator[](int i) const { return FItems[static_cast<size_t>(i)].get(); }
  void Add(std::unique_ptr<TFloatingObj> obj) {
    FOrdered = FOrdered && (FItems.empty() || FItems.back()->StartCurs <= obj->StartCurs);
    FItems.push_back(std::move(obj));
  }
  void Decrement(int n);
  TFloatingObj* FindObject(int posn) const;
  int GetObjectAt(int posn, TFloatingObj*& obj) const;
  bool PtInObject(int x, int y, TSectionBase*& obj, int& ix, int& iy) const;
  auto begin() const { return FItems.begin(); }
  auto end() const { return FItems.end(); }

 private:
  std::vector<std::unique_ptr<TFloatingObj>> FItems;
  // The objects' positions never go down along the list (a section adds each object at the end of its text),
  // so a position is looked up by halving; a list built otherwise is walked.
  bool FOrdered = true;
};
using TSizeableObjList = TFloatingObjList;

// The document's pictures whose painting waits for the end of a paint (floating pictures: over the
// backgrounds of the blocks below them that are painted after their line). Each is painted with what its
// line gave it.
class TDrawList {
 public:
  // Keeps the canvas's clip of the moment too (a block that hides its overflow clips its floats).
  void AddImage(TFloatingObj* obj, ICanvas* canvas, int x, int y, int yBaseline, TFontObj* fo);
  // Something else painted then, in the order added (a float's frame, before its picture).
  void AddPaint(ICanvas* canvas, std::function<void()> paint);
  void DrawImages();
  void Clear() { FItems.clear(); }
  int Count() const { return static_cast<int>(FItems.size()); }

 private:
  struct TImageRec {
    TFloatingObj* AObj;
    ICanvas* ACanvas;
    int AX, AY, AYBaseline;
    TFontObj* AFO;
    bool Clipped;
    tidewell::CanvasRect Clip;  // device coordinates
    std::function<void()> Paint;  // in place of the object's DrawInline when set
  };
  std::vector<TImageRec> FItems;
};

}  // namespace tidewell::htmlview
