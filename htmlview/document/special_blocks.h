#pragma once

// Blocks that change the general block: the horizontal rule (a rule block holding one rule line) and the body
// block, which fills the document's width and draws no box of its own (the viewer paints the page background).
// List items (TBlockLI) live with the block in block.h.

#include "htmlview/document/block.h"

namespace tidewell::htmlview {

// The rule itself: VSize pixels thick, in Color, or a 3-D groove when no border style was given.
class THorzLine : public TSectionBase {
 public:
  // Reads align, color, noshade, size and width of the hr element (the width goes into the properties).
  THorzLine(TCellBasic* parent, const TAttributeList* attributes, TProperties* prop);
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
  int FindWidth(ICanvas* canvas, int aWidth, int aHeight, int autoCount) override;
  ThtJustify Align = Centered;
  THorzLine* MyHRule = nullptr;
};

class TBodyBlock : public TBlock {
 public:
  TBodyBlock(TCellBasic* parent, const TAttributeList* attributes, TProperties* prop);
  int DrawLogic1(ICanvas* canvas, int x, int y, int xRef, int yRef, int aWidth, int aHeight, int blHt,
                 TIndentManager* iMgr, int& maxWidth, int& curs) override;
  int Draw1(ICanvas* canvas, const ThtRect& aRect, TIndentManager* iMgr, int x, int xRef, int yRef) override;
};

}  // namespace tidewell::htmlview
