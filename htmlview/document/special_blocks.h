#pragma once

// Blocks that change the general block: the horizontal rule (a rule block holding one rule line), the body
// block, which fills the document's width and draws no box of its own (the viewer paints the page background),
// and the fieldset, whose legend sits across its top border. List items (TBlockLI) live with the block in
// block.h.

#include "htmlview/document/block.h"

namespace tidewell::htmlview {

// The rule itself: VSize pixels thick, in Color, or a 3-D groove when no border style was given.
class THorzLine : public TSectionBase {
 public:
  // Reads align, color, noshade, size and width of the hr element (the width goes into the properties).
  THorzLine(TCellBasic* parent, const TAttributeList* attributes, TProperties* prop);
  THorzLine(TCellBasic* parent, const THorzLine& source);
  std::unique_ptr<TSectionBase> CreateCopy(TCellBasic* parent) const override;
  int DrawLogic1(ICanvas* canvas, int x, int y, int xRef, int yRef, int aWidth, int aHeight, int blHt,
                 TIndentManager* iMgr, int& maxWidth, int& curs) override;
  int Draw1(ICanvas* canvas, const ThtRect& aRect, TIndentManager* iMgr, int x, int xRef, int yRef) override;
  void CopySelectedText() override;

  int VSize = 2;
  TColor Color = NoColor;
  ThtJustify Align = Centered;
  bool UseDefBorder = false;
  bool NoShade = false;
  bool BkGnd = false;
  int Width = 0;
  int Indent = 0;
};

class THRBlock : public TBlock {
 public:
  using TBlock::TBlock;
  THRBlock(TCellBasic* parent, const THRBlock& source);
  std::unique_ptr<TSectionBase> CreateCopy(TCellBasic* parent) const override;
  int FindWidth(ICanvas* canvas, int aWidth, int aHeight, int autoCount) override;
  ThtJustify Align = Centered;
  THorzLine* MyHRule = nullptr;
};

class TBodyBlock : public TBlock {
 public:
  TBodyBlock(TCellBasic* parent, const TAttributeList* attributes, TProperties* prop);
  TBodyBlock(TCellBasic* parent, const TBodyBlock& source) : TBlock(parent, source) {}
  std::unique_ptr<TSectionBase> CreateCopy(TCellBasic* parent) const override;
  // The body's title is the hint anywhere on the page where nothing else gives one.
  unsigned GetURL(ICanvas* canvas, int x, int y, ThtUrlHit& hit) override;
  int DrawLogic1(ICanvas* canvas, int x, int y, int xRef, int yRef, int aWidth, int aHeight, int blHt,
                 TIndentManager* iMgr, int& maxWidth, int& curs) override;
  int Draw1(ICanvas* canvas, const ThtRect& aRect, TIndentManager* iMgr, int x, int xRef, int yRef) override;
  // The body paints its children whatever its own visibility: theirs, inherited from it, decides.
  bool HidesContent() const override { return false; }

 protected:
  // The children's percentages are of the view's height less the body's own margins.
  void ChildHeights(int aHeight, int blHt, int& childHeight, int& childBlHt) const override;
};

// A fieldset: a block with a 1 px solid grey border and 10 px padding unless its style says otherwise, and a
// legend cell laid out first at the fieldset's top. When the legend is taller than the top margin, border and
// padding, the margin and padding are shared out so that the top border runs through the legend's middle; the
// legend's box is kept out of the fieldset's background and border.
class TFieldsetBlock : public TBlock {
 public:
  TFieldsetBlock(TCellBasic* parent, const TAttributeList* attributes, TProperties* prop);
  TFieldsetBlock(TCellBasic* parent, const TFieldsetBlock& source);
  std::unique_ptr<TSectionBase> CreateCopy(TCellBasic* parent) const override;

  void ContentMinMaxWidth(ICanvas* canvas, int& min, int& max, int availableWidth, int availableHeight) override;
  void ConvertMargins(int aWidth, int aHeight, int& autoCount) override;
  int DrawLogic1(ICanvas* canvas, int x, int y, int xRef, int yRef, int aWidth, int aHeight, int blHt,
                 TIndentManager* iMgr, int& maxWidth, int& curs) override;
  int Draw1(ICanvas* canvas, const ThtRect& aRect, TIndentManager* iMgr, int x, int xRef, int yRef) override;

  // Position and text queries see the legend first (its characters come before the content's).
  int FindCursor(ICanvas* canvas, int x, int y, int& xr, int& yr, int& caretHt, bool& inText) const override;
  int FindDocPos(int sourcePos, bool prev) const override;
  int FindSourcePos(int docPos) const override;
  int FindString(int from, const std::u16string& toFind, bool matchCase) const override;
  int FindStringR(int from, const std::u16string& toFind, bool matchCase) const override;
  bool GetChAtPos(int pos, char16_t& ch, const TSectionBase*& obj) const override;
  bool CursorToXY(ICanvas* canvas, int cursor, int& x, int& y) const override;
  void AddSectionsToList() override;
  void CopySelectedText() override;

  std::unique_ptr<TBlockCell> FLegend;
};

}  // namespace tidewell::htmlview
