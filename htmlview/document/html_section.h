#pragma once

// A text section: one run of inline content (a paragraph, a cell's text) with its font runs, its inline
// objects and, after layout, its lines. The parser feeds it tokens and font changes; ProcessText cleans the
// white space and finishes it; layout breaks it into lines and answers its minimum and maximum widths.

#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "htmlview/document/border_draw.h"
#include "htmlview/document/compact_list.h"
#include "htmlview/document/floating_obj.h"
#include "htmlview/document/font_obj.h"
#include "htmlview/document/html_node.h"
#include "htmlview/document/text_measure.h"
#include "htmlview/text/token_obj.h"

namespace tidewell::htmlview {

inline constexpr char16_t FormControlMark = 2;
inline constexpr char16_t ObjectMark = 4;
inline constexpr char16_t BreakMark = 8;
// A list item's first baseline before a line gave it (a real one may be 0 or above the page's top).
inline constexpr int kNoFirstLine = INT_MIN;

enum ThtTextWrap : uint8_t { twNo, twYes, twSoft, twOptional };
enum ThtJustify { NoJustify, Left, Centered, Right, FullJustify };

struct ThtIndexObj {
  int Pos = 0;
  int Index = 0;
};

struct ThtLineRec {
  int Start = 0;  // the first character's index in the section's text
  int SpaceBefore = 0, SpaceAfter = 0;
  int LineHt = 0, LineImgHt = 0;
  int Ln = 0;
  int Descent = 0;
  int LineIndent = 0;
  int DrawXX = 0, DrawWidth = 0, DrawY = 0;
  int Spaces = 0, Extra = 0;
  bool Shy = false;
  bool Drawn = false;  // painted at least once (hit tests need DrawXX and DrawY)
  // The border boxes of inline elements on this line, found at the line's first paint.
  std::vector<ThtBorderRec> BorderList;
  bool FirstDraw = true;
  int FirstX = 0;
};

class TSection : public TSectionBase {
 public:
  // Preformatted sections (pre elements) start in wsPre.
  TSection(TCellBasic* parent, const TAttributeList* attr, TProperties* prop, const TUrlTarget* anURL, bool firstItem,
           bool preformatted = false);
  TSection(TCellBasic* parent, const TSection& source);
  ~TSection() override;

  std::unique_ptr<TSectionBase> CreateCopy(TCellBasic* parent) const override;
  bool ReadClearing(ThtClearStyle& clr) override;
  bool IsTextSection() const override { return true; }

  // Building.
  void AddTokenObj(const TTokenObj& t);
  void AddChar(char16_t c, int index);
  void AddOpBrk();
  void ChangeFont(TProperties& prop);
  void HRef(bool isHRef, const TUrlTarget& anURL, const TAttributeList* attributes, TProperties& prop);
  // Appends an inline object at the current end with one ObjectMark.
  TFloatingObj* AddObject(std::unique_ptr<TFloatingObj> obj, int index);
  // Appends a form control at the current end with one FormControlMark (no line break after it when asked).
  TFloatingObj* AddFormControlObj(std::unique_ptr<TFloatingObj> obj, int index, bool noBreak);
  void ProcessText(int tagIndex);
  void Allocate(int n);
  void CheckFree();
  void RemoveChar(int i);

  // Positions.
  int FindSourcePos(int docPos) const override;
  int FindDocPos(int sourcePos, bool prev) const override;
  // The source positions of the first and the last character; false for a section without text.
  bool SourceRange(int& first, int& last) const;
  bool GetChAtPos(int pos, char16_t& ch, const TSectionBase*& obj) const override;
  bool CursorToXY(ICanvas* canvas, int cursor, int& x, int& y) const override;
  // The document position under (x, y) (document coordinates, after a paint), -1 when none.
  int FindCursor(ICanvas* canvas, int x, int y, int& xr, int& yr, int& caretHt, bool& inText) const override;
  int FindString(int from, const std::u16string& toFind, bool matchCase) const override;
  int FindStringR(int from, const std::u16string& toFind, bool matchCase) const override;
  void CopySelectedText() override;
  bool PtInObject(int x, int y, TSectionBase*& obj, int& ix, int& iy) override;
  TSection* FloatSectionAt(int x, int y) override;
  // This section's floating picture or control under the point (ix, iy: the point within it), null if none.
  TFloatingObj* FloatAt(int x, int y, int& ix, int& iy) const;
  // An image under the point (its link, map area or image input), else the link and title of the font run
  // of the character under it; sets the document's ActiveLink and ActiveImage.
  unsigned GetURL(ICanvas* canvas, int x, int y, ThtUrlHit& hit) override;

  // Painting: the lines that meet aRect, the selection inverted.
  int Draw1(ICanvas* canvas, const ThtRect& aRect, TIndentManager* iMgr, int x, int xRef, int yRef) override;
  // How many characters from start fit in width pixels of a painted line (justification applied), at most max.
  int FindCountThatFits(const ThtLineRec& line, int width, int start, int max) const;

  // Layout.
  int DrawLogic1(ICanvas* canvas, int x, int y, int xRef, int yRef, int aWidth, int aHeight, int blHt,
                 TIndentManager* iMgr, int& maxWidth, int& curs) override;
  void MinMaxWidth(ICanvas* canvas, int& min, int& max, int availableWidth, int availableHeight) override;
  ThtSize FindTextSize(int start, int n, bool removeSpaces) const;
  // The length of the line [start, start + n) without what ends it and takes no room.
  int TrimmedLineLength(int start, int n) const;
  int FindTextWidthA(int start, int n) const;
  int FindTextWidthB(int start, int n, bool removeSpaces) const;
  const char16_t* Buff() const { return BuffS.c_str(); }

  // What a width query reads, first and together: the layout asks every section of a page for its widths.
  ThtWhiteSpaceStyle WhiteSpaceStyle = wsNormal;
  bool BreakWord = false;
  ThtSize StoredMin, StoredMax;
  TSizeableObjList Images;
  TFloatingObjList FormControls;
  int DrawWidth = 0;
  int FLPercent = 0;
  int LineHeight = -1;
  int SectionNumber = 0;
  int ThisCycle = -1;
  std::u16string BuffS;
  std::vector<ThtTextWrap> Brk;
  // Runs of source positions: from character Pos on, character Pos + j came from source index
  // Index + j * SourceStep. Two-byte text advances by 2 per character, and the closing space follows the last
  // character by 1, so a cell's text is mostly two runs: kept inline.
  TCompactList<ThtIndexObj, 2> SIndexList;
  TCompactList<ThtLineRec> Lines;  // a cell's text is mostly one line: kept inline
  std::vector<int> XP;
  bool AnchorName = false;
  uint8_t SourceStep = 1;  // see SIndexList
  TFontList Fonts;
  ThtJustify Justify = Left;
  int TextWidth = 0;
  int FirstLineIndent = 0;
  // The x the layout was given: a table cell's text is laid out from the cell's left, and painted where the
  // cell stands; the floats move with the text.
  int FLayoutX = 0;

 protected:
  bool FPreformatted = false;

 private:
  struct TLayoutState;
  void Finish();
  void MeasureWhileCached();
  void AppendClosingSpace();
  int LayoutLines(TLayoutState& st);
  void PlaceFloatsOfUnwrappedLine(TLayoutState& st, int p, int n);
  int FitLine(TLayoutState& st, int p, int rest);
  int PlaceFloat(TLayoutState& st, int p, TFloatingObj* obj, int count, int& f, int& w, int& avail);
  // A float at the running float y and beside the bands there (onLine: placed while fitting a line, it goes
  // below that line when it turns out to start inside it).
  void PlaceFloatAt(TLayoutState& st, TFloatingObj* obj, bool onLine);
  // After a line: the floats that found no room beside its content go below it.
  void PlaceDeferredFloats(TLayoutState& st);
  void FinishLine(TLayoutState& st, int p, int n, bool lastLine);
  // After a line: the floats it placed below its top go below it (lineY, lineHeight: the finished line).
  void FloatsBelowLine(TLayoutState& st, int lineY, int lineHeight);
  void SpacerLine(TLayoutState& st, int p, int height);
  void DrawLineText(ICanvas* canvas, ThtLineRec& line, int x, int y, int yOff, const ThtRect& aRect,
                    TIndentManager* iMgr);
  // The inline border boxes of a line whose text bottom is at document y (yOff: the scroll the line is
  // painted with).
  void BuildLineBorders(ThtLineRec& line, int x, int y, int yOff);
  // The floats whose boxes the repainted area reaches, wherever their lines are (x: where the section is
  // painted from). Their pictures and frames are painted after the rest of the page, over the backgrounds of
  // the blocks below their lines.
  void DrawFloats(ICanvas* canvas, int x, int yOff, const ThtRect& aRect);
  // The frame a style gives the object at `pos` that stands out of the line (floated or positioned), and the
  // objects that stand with it, drawn round their boxes (boxOf: document coordinates); with `later`, after the
  // rest of the page.
  void DrawObjectFrame(ICanvas* canvas, int pos, int yOff, const ThtRect& aRect, bool later,
                       const std::function<ThtRect(const TFloatingObj&)>& boxOf);
  // The canvas top at which an object of a line places itself (lineTop and baseline in canvas coordinates).
  int PlacedObjectTop(TFloatingObj& o, int x, int lineTop, int baseline, TFontObj* fo);
  // The thin caret the document draws itself (ShowDummyCaret): one pixel wide over the run's font cell.
  void DrawDummyCaret(ICanvas* canvas, const TFontObj& run, int x, int baseline) const;
  // How far from the line's start the character at pos stands: the text before it (justified) and the
  // pictures and controls in the flow before it.
  int LineOffset(const ThtLineRec& line, int pos, std::vector<int>& adv) const;
  // Per-character advances of [start, start + n) on a line, justification extra included; returns the total.
  int LineAdvances(const ThtLineRec& line, int start, int n, std::vector<int>& out) const;
  void MeasureInlineObjects(TFloatingObjList& list, int availableWidth, int availableHeight, int& min, int& max);
  TFloatingObj* ObjectAt(int pos) const;
  // The object that floats as one box with `obj`, right after it; nullptr when it floats alone.
  TFloatingObj* FloatPartner(const TFloatingObj& obj) const;
  int TextAvail(int p) const;
  // The next mark character at or after p, and the next BreakMark (Len when none).
  int NextMark(int p) const;
  int NextBreak(int p) const;
  // The last answer of a next-mark search, valid while the text keeps its length (RemoveChar resets it).
  struct TMarkCursor {
    int Size = -1, From = 0, At = 0;
    int Next(const std::u16string& text, int p, bool (*isMark)(char16_t));
  };
  mutable TMarkCursor FMarkCursor, FBreakCursor;
  bool HasText() const;
};

class TPreFormated : public TSection {
 public:
  TPreFormated(TCellBasic* parent, const TAttributeList* attr, TProperties* prop, const TUrlTarget* anURL,
               bool firstItem);
  TPreFormated(TCellBasic* parent, const TPreFormated& source) : TSection(parent, source) {}
  std::unique_ptr<TSectionBase> CreateCopy(TCellBasic* parent) const override;
};

}  // namespace tidewell::htmlview
