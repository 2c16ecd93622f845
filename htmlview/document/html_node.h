#pragma once

// The document tree: every laid-out piece is a section; cells hold vertical runs of sections; the document is
// the root cell. Layout (DrawLogic1, DoLogic) gives each section its place and height; hit tests and the
// position queries of the viewer ask the tree which section lies under a point or holds a character.
//
// Character positions: source positions index the text the parser read; display positions count the
// characters of the laid-out document (each section records StartCurs and Len).

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "htmlview/css/css_keywords.h"
#include "htmlview/css/css_properties.h"
#include "htmlview/css/css_value.h"
#include "htmlview/document/compact_list.h"
#include "htmlview/document/font_obj.h"
#include "htmlview/document/indent_manager.h"
#include "htmlview/document/node_pool.h"
#include "htmlview/parser/vocabulary.h"
#include "platform/canvas.h"

namespace tidewell::htmlview {

using tidewell::ICanvas;

class ThtDocument;
class TBlockBase;
class TCellBasic;

inline constexpr int kNotLaidOut = 999999999;

struct ThtRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool operator==(const ThtRect&) const = default;
};

class TIDObject {
 public:
  virtual ~TIDObject() = default;
  // The document Y to scroll to when the id is a link's target.
  virtual int GetYPosition() const = 0;
  virtual bool OwnedByIdList() const { return false; }
  const std::u16string& GetId() const { return FHtmlId; }

  std::u16string FHtmlId;
  int FGlobalId = 0;
};

// Name -> object; a repeated name replaces the earlier entry (freeing it when the list owns it).
class TIDObjectList {
 public:
  ~TIDObjectList() { Clear(); }
  // Returns the entry's index in name order.
  int AddObject(const std::u16string& s, TIDObject* obj);
  void Clear();
  TIDObject* Find(const std::u16string& s) const;
  // The object of the entry at `index` in name order (none outside the list).
  TIDObject* GetObject(int index) const;
  // Removes the entry that holds this object (whatever its name).
  void RemoveObject(const TIDObject* obj);
  int Count() const { return static_cast<int>(FItems.size()); }

 private:
  std::map<std::u16string, TIDObject*> FItems;
};

// A named character position (an id or anchor name met by the parser before any node carried it).
class TChPosObj : public TIDObject {
 public:
  TChPosObj(ThtDocument* document, int chPos) : FDocument(document), FChPos(chPos) {}
  int GetYPosition() const override;
  bool OwnedByIdList() const override { return true; }
  ThtDocument* FDocument;
  int FChPos;
};

// Where a node's id comes from. The node made for an element (a block, a table, a picture, a line break) takes
// the element's id from its properties and names itself at once. A text section is only a piece of the
// element's content: it takes an id only from the attributes it was opened with (the first piece of the
// element), and names itself only once its cell keeps it, so an empty piece that is dropped takes no name with
// it; and only when no node of the element holds the id already (a block's top lies above its first text by
// its padding and border), so only the text of an element without a node of its own is named by its text. A
// node made with an enclosing element's properties (a page break) is no element of its own: no id.
enum class TNodeIdSource : uint8_t { Properties, AttributesWhenKept, None };

class THtmlNode : public TIDObject, public TNodePoolObject {
 public:
  // A node that reads its style only while it is being made can borrow the caller's properties for that time
  // instead of copying them (it must clear FProperties before its constructor returns).
  THtmlNode(TCellBasic* parent, const TAttributeList* attributes, TProperties* properties,
            bool borrowProperties = false, TNodeIdSource idSource = TNodeIdSource::Properties);
  THtmlNode(TCellBasic* parent, const THtmlNode& source);  // CreateCopy: shares attributes and properties
  ~THtmlNode() override;
  THtmlNode(const THtmlNode&) = delete;
  THtmlNode& operator=(const THtmlNode&) = delete;

  virtual TBlockBase* GetContainingBlock() const;
  virtual bool ReadClearing(ThtClearStyle& clr);
  virtual ThtDisplayStyle GetDisplayOuter() const;
  virtual ThtDisplayStyle GetDisplayInner() const;
  virtual bool IsCopy() const;
  virtual int IndexOf(const THtmlNode*) const { return -1; }

  bool IsInFlow() const;
  // Gives up the node's id: its entry in the document's id list goes (when it is still the node's) and the
  // node has none. For a node made from an element whose id names another node.
  void ForgetId();
  // Enters the node's id in the document's id list unless it is there already (a cell calls it when it keeps
  // the node).
  void NameInDocument();
  std::u16string GetAttribute(std::u16string_view name) const;
  bool FindAttribute(std::u16string_view name, const TAttribute*& attr) const;
  TPropValue GetProperty(int propIndex) const;
  uint8_t GetSymbol() const { return FSymbol; }
  int GetClearAddon(const TIndentManager* iMgr, int y) const;
  // The rectangle the node is positioned in: the padding box of its containing block (GetContainingBlock),
  // without one the document's view (the page area while printing).
  void GetContainingRect(ThtRect& rect) const;
  ThtDocument* Document() const { return FDocument; }
  TProperties* Properties() const { return FProperties; }
  const TAttributeList* Attributes() const { return FAttributes; }
  // Called by the constructor of the most derived class that reads clearing itself.
  void InitClearing() { ReadClearing(FClearing); }

  ThtDocument* FDocument = nullptr;
  TBlockBase* FOwnerBlock = nullptr;
  TCellBasic* FOwnerCell = nullptr;
  TAttributeList* FAttributes = nullptr;
  TProperties* FProperties = nullptr;
  uint8_t FSymbol = 0;  // the element's symbol, also when the node keeps no properties
  ThtDisplayStyle FDisplay = pdUnassigned;
  int FEmSize = 0, FExSize = 0;
  ThtBoxPositionStyle FPositioning = posStatic;
  int FPositions[4] = {AutoValue, AutoValue, AutoValue, AutoValue};  // left, top, right, bottom
  ThtAlignmentStyle FFloating = aNone;
  ThtClearStyle FClearing = clrNone;
  int FIndent = 0;

 private:
  bool FOwnsData = true;
  bool FOwnsProperties = true;  // false while a constructor borrows them
  bool FRegisteredId = false;
  bool FIdOfTextPiece = false;  // made with TNodeIdSource::AttributesWhenKept
};

class TSectionBase;

// What lies under a point of the page (the link hit test): a link (its target record, a copy the caller keeps),
// an image input of a form, a title to show as a hint.
enum ThtguResult : unsigned { guUrl = 1, guControl = 2, guTitle = 4 };
using ThtguResultType = unsigned;  // a set of ThtguResult bits
struct ThtUrlHit {
  ThtguResultType Result = 0;
  TUrlTarget UrlTarg;
  TSectionBase* FormControl = nullptr;
  std::u16string Title;
};

class TSectionBase : public THtmlNode {
 public:
  TSectionBase(TCellBasic* parent, const TAttributeList* attributes, TProperties* prop, bool borrowProperties = false,
               TNodeIdSource idSource = TNodeIdSource::Properties);
  TSectionBase(TCellBasic* parent, const TSectionBase& source);

  // Sections answer the Y where their layout started (anchors and Position rely on it).
  int GetYPosition() const override { return YDraw; }
  virtual std::unique_ptr<TSectionBase> CreateCopy(TCellBasic* parent) const;
  virtual bool CursorToXY(ICanvas* canvas, int cursor, int& x, int& y) const;
  virtual int DrawLogic1(ICanvas* canvas, int x, int y, int xRef, int yRef, int aWidth, int aHeight, int blHt,
                         TIndentManager* iMgr, int& maxWidth, int& curs);
  virtual int Draw1(ICanvas* canvas, const ThtRect& aRect, TIndentManager* iMgr, int x, int xRef, int yRef);
  virtual int FindCursor(ICanvas* canvas, int x, int y, int& xr, int& yr, int& caretHt, bool& inText) const;
  virtual int FindDocPos(int sourcePos, bool prev) const;
  virtual int FindSourcePos(int docPos) const;
  virtual int FindString(int from, const std::u16string& toFind, bool matchCase) const;
  virtual int FindStringR(int from, const std::u16string& toFind, bool matchCase) const;
  virtual bool GetChAtPos(int pos, char16_t& ch, const TSectionBase*& obj) const;
  virtual bool PtInObject(int x, int y, TSectionBase*& obj, int& ix, int& iy);
  // The text section whose floating picture or control is under the point, the float painted last first:
  // floats are painted over the blocks that follow their line, so a point on one is on it, not on those.
  virtual TSection* FloatSectionAt(int x, int y);
  // The link, image input and title under the document point (x, y); the hit is cleared first. Returns its
  // Result bits (0: nothing there).
  virtual ThtguResultType GetURL(ICanvas* canvas, int x, int y, ThtUrlHit& hit);
  virtual bool PtInDrawRect(int x, int y, int& ix, int& iy) const;
  virtual void AddSectionsToList();
  virtual void CopySelectedText() {}
  virtual void MinMaxWidth(ICanvas* canvas, int& min, int& max, int availableWidth, int availableHeight);
  virtual bool IsTextSection() const { return false; }
  virtual bool HideOverflow() const { return false; }
  void SetDocument(ThtDocument* doc) { FDocument = doc; }

  int StartCurs = 0;
  int Len = 0;
  int ZIndex = 0;
  int YDraw = 0;
  int DrawTop = 0;
  int ContentTop = kNotLaidOut;
  int ContentBot = 0;
  int DrawBot = 0;
  int SectionHeight = 0;
  int DrawHeight = 0;
  ThtRect DrawRect{kNotLaidOut, kNotLaidOut, 0, 0};
  std::u16string TagClass;
};

class TBlockBase : public TSectionBase {
 public:
  TBlockBase(TCellBasic* parent, int position, const TAttributeList* attributes, TProperties* prop,
             bool borrowProperties = false);
  TBlockBase(TCellBasic* parent, const TBlockBase& source) : TSectionBase(parent, source) {}
};

class TLineBreak : public TSectionBase {
 public:
  TLineBreak(TCellBasic* parent, const TAttributeList* attributes, TProperties* prop);
  TLineBreak(TCellBasic* parent, const TLineBreak& source) : TSectionBase(parent, source) {}
  bool ReadClearing(ThtClearStyle& clr) override;
  std::unique_ptr<TSectionBase> CreateCopy(TCellBasic* parent) const override;
};

// Reads the clear attribute of a line break or text section ("all" is "both").
bool ReadClearAttribute(const TAttributeList* attributes, ThtClearStyle& clr);

class TPage : public TSectionBase {
 public:
  TPage(TCellBasic* parent, const TAttributeList* attributes, TProperties* prop);
  TPage(TCellBasic* parent, const TPage& source) : TSectionBase(parent, source) {}
  std::unique_ptr<TSectionBase> CreateCopy(TCellBasic* parent) const override;
  // While printing: a break that lies on the page being printed ends the page there.
  int Draw1(ICanvas* canvas, const ThtRect& aRect, TIndentManager* iMgr, int x, int xRef, int yRef) override;
};

// A vertical run of sections; owning or not.
class TSectionBaseList {
 public:
  explicit TSectionBaseList(bool owns = true) : FOwns(owns) {}
  virtual ~TSectionBaseList() { ClearSections(); }
  TSectionBaseList(const TSectionBaseList&) = delete;
  TSectionBaseList& operator=(const TSectionBaseList&) = delete;

  virtual bool CursorToXY(ICanvas* canvas, int cursor, int& x, int& y) const;
  virtual int FindDocPos(int sourcePos, bool prev) const;
  bool PtInObject(int x, int y, TSectionBase*& obj, int& ix, int& iy);
  TSection* FloatSectionAt(int x, int y);

  int Count() const { return static_cast<int>(FItems.size()); }
  TSectionBase* operator[](int i) const { return FItems[static_cast<size_t>(i)]; }
  void Append(TSectionBase* s) { FItems.push_back(s); }
  void Reserve(int n) { FItems.reserve(static_cast<size_t>(n)); }
  // Takes the last section out of the list and hands it to the caller (null when empty).
  std::unique_ptr<TSectionBase> TakeLast() {
    if (FItems.empty()) return nullptr;
    TSectionBase* s = FItems.back();
    FItems.pop_back();
    return std::unique_ptr<TSectionBase>(FOwns ? s : nullptr);
  }
  void ClearSections();
  // Removes and frees (when owning) the first section.
  void RemoveFirst() {
    if (FItems.empty()) return;
    if (FOwns) delete FItems.front();
    FItems.erase(FItems.begin());
  }
  auto begin() const { return FItems.begin(); }
  auto end() const { return FItems.end(); }

 protected:
  TCompactList<TSectionBase*> FItems;  // mostly one section in a table cell: kept inline
  bool FOwns;
};

class TCellBasic : public TSectionBaseList {
 public:
  TCellBasic(ThtDocument* document, TBlockBase* ownerBlock);

  virtual int DoLogic(ICanvas* canvas, int y, int width, int aHeight, int blHt, int& scrollWidth, int& curs);
  virtual int Draw(ICanvas* canvas, const ThtRect& aRect, int clipWidth, int x, int y, int xRef, int yRef);
  virtual void MinMaxWidth(ICanvas* canvas, int& min, int& max, int availableWidth, int availableHeight);

  // Adds a section the parser finished and returns it; a text section left empty is discarded instead
  // (the result is null). Either way the cell has taken the item.
  TSectionBase* Add(std::unique_ptr<TSectionBase>& item, int tagIndex);
  ThtDisplayStyle GetContentDisplay() const;
  // Drops automatic paragraph margins at the cell's ends (the parser calls it when the cell's element
  // closes); true when the last block's bottom margin was dropped.
  bool CheckLastBottomMargin();
  bool IsCopy() const;
  // Appends a copy of every section of `source` (each made by its own CreateCopy for this cell).
  void CopySectionsFrom(const TCellBasic& source);
  int FindCursor(ICanvas* canvas, int x, int y, int& xr, int& yr, int& caretHt, bool& inText) const;
  // The first section's non-empty answer, in order.
  virtual ThtguResultType GetURL(ICanvas* canvas, int x, int y, ThtUrlHit& hit);
  int FindString(int from, const std::u16string& toFind, bool matchCase) const;
  int FindStringR(int from, const std::u16string& toFind, bool matchCase) const;
  int FindSourcePos(int docPos) const;
  bool GetChAtPos(int pos, char16_t& ch, const TSectionBase*& obj) const;
  void AddSectionsToList();
  void CopySelectedText();

  ThtDocument* FDocument;
  TBlockBase* FOwnerBlock;
  int StartCurs = 0;
  int Len = 0;
  TIndentManager* IMgr = nullptr;
  bool BkGnd = false;
  TColor BkColor = NoColor;
  int tcDrawTop = 0, tcContentBot = 0, tcDrawBot = 0;
};

class TCell : public TCellBasic {
 public:
  TCell(ThtDocument* document, TBlockBase* ownerBlock);
  int DoLogic(ICanvas* canvas, int y, int width, int aHeight, int blHt, int& scrollWidth, int& curs) override;
  int Draw(ICanvas* canvas, const ThtRect& aRect, int clipWidth, int x, int y, int xRef, int yRef) override;

  int DrawYY = 0;

 private:
  TIndentManager FOwnIMgr;  // inside the cell: laid out together, and no allocation of its own per cell
};

class TBlockCell : public TCellBasic {
 public:
  using TCellBasic::TCellBasic;
  int LayOutChildren(ICanvas* canvas, int x, int y, int xRef, int yRef, int width, int aHeight, int blHt,
                     int& scrollWidth, int& curs);
  int CellHeight = 0;
  int TextWidth = 0;
};

}  // namespace tidewell::htmlview
