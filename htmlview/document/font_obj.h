#pragma once

// Font runs of a text section: each run starts at a character of its section and carries the font up to the
// next run and, inside a link, the link's target, its visited and hover state and its keyboard stop. The
// document keeps every link run in document order in its link list.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "htmlview/css/css_keywords.h"
#include "htmlview/document/compact_list.h"
#include "htmlview/document/node_pool.h"
#include "htmlview/text/font_cache.h"

namespace tidewell::htmlview {

class TSection;
class ThtDocument;
class TFontObj;
class TAttributeList;
using TLinkList = std::vector<TFontObj*>;

// The target of a link: what the run follows.
struct TUrlTarget {
  std::u16string URL;
  std::u16string Target;
  int ID = 0;  // the same for every run of one link
  std::u16string Attr;
  int utStart = -1;  // the link text's first and last display positions
  int utLast = -1;
  int TabIndex = 0;
  // The link element itself is visibility:hidden: it takes no keyboard stop, and its hidden words no click
  // (words it shows again still take one). Hidden words in a visible link are the link's room.
  bool NotVisible = false;
  bool operator==(const TUrlTarget&) const = default;
  // A new link: its URL and target, the next link ID (NextLinkID), its start position, and its attributes as
  // one "NAME=value" line each.
  void Assign(std::u16string_view url, std::u16string_view target, const TAttributeList& attributes, int start);
  void Assign(const TUrlTarget& source) { *this = source; }
  void Clear() { *this = TUrlTarget{}; }
  // The link text ends at `last`: here and in the link's runs at the end of the list.
  void SetLast(TLinkList& list, int last);
};

// A link's keyboard stop. The window part (an invisible one-pixel focusable control) belongs to the viewer's
// control layer; here it is the tab order and the handlers bound to the run that owns it.
class ThtTabControl {
 public:
  int TabOrder = -1;
  // The stop's place among the document's link and control stops, in the order they were read: the keyboard
  // order of the stops without a tab index.
  int Sequence = 0;
  TFontObj* Run = nullptr;  // the run the handlers are bound to
  void TabEnter();
  void TabExit();
  // Enter (13) follows the link and clears the key; other keys are left to the viewer.
  void TabKeyDown(int& key);
};

// A run's font, kept inside the run instead of in an allocation of its own (a long page has tens of thousands
// of runs, and the layout reads the font beside the run's metrics); it reads like the owning pointer it was.
class TRunFont {
 public:
  explicit TRunFont(const ThtFont& font) : FFont(font) {}
  ThtFont& operator*() { return FFont; }
  const ThtFont& operator*() const { return FFont; }
  ThtFont* operator->() { return &FFont; }
  const ThtFont* operator->() const { return &FFont; }
  ThtFont* get() { return &FFont; }
  const ThtFont* get() const { return &FFont; }
  explicit operator bool() const { return true; }
  // Takes a font made by the font cache (nothing changes for a null one).
  TRunFont& operator=(std::unique_ptr<ThtFont> font) {
    if (font) FFont = std::move(*font);
    return *this;
  }

 private:
  ThtFont FFont;
};

// A run's link and title (hint). Most runs have neither, so they are kept apart, made on first need.
struct TRunLink {
  TUrlTarget Url;
  std::u16string Title;
};

class TFontObj : public TNodePoolObject {
 public:
  TFontObj(TSection* section, const ThtFont& font, int position);
  static std::unique_ptr<TFontObj> CreateCopy(TSection* section, const TFontObj& source);
  ~TFontObj();
  TFontObj(const TFontObj&) = delete;
  TFontObj& operator=(const TFontObj&) = delete;

  void ReplaceFont(const ThtFont& f);
  void ConvertFont(const ThtFontInfo& fi);
  void FontChanged();
  int GetOverhang() const { return Overhang; }
  int GetHeight(int& desc) const {
    desc = Descent;
    return FontHeight;
  }
  std::u16string GetURL() const { return Url().URL; }
  const TUrlTarget& Url() const { return FLink ? FLink->Url : kNoLink.Url; }
  // The link for writing (made when the run had none).
  TUrlTarget& EditUrl() { return Link().Url; }
  void SetUrl(const TUrlTarget& url) {
    if (FLink || url != kNoLink.Url) Link().Url = url;
  }
  const std::u16string& Title() const { return FLink ? FLink->Title : kNoLink.Title; }
  void SetTitle(const std::u16string& title) {
    if (FLink || !title.empty()) Link().Title = title;
  }
  void EnsureFontInfo();
  void SetVisited(bool value);
  void SetHover(bool value);
  bool Visited() const { return FVisited; }
  bool Hover() const { return FHover; }
  void SetAllHovers(std::vector<TFontObj*>& list, bool value);
  void CreateTabControl(int tabIndex);
  void SetYValue(int value);
  ThtDocument* Document() const;

  // What line breaking reads first, together.
  int Pos = 0;
  int FontHeight = 0, tmHeight = 0, tmMaxCharWidth = 0, Overhang = 0, Descent = 0;
  ThtAlignmentStyle SScript = aNone;
  TRunFont TheFont;
  TSection* FSection = nullptr;
  bool FVisited = false;
  bool FHover = false;
  bool Active = false;
  // visibility:hidden: the text keeps its room but is not drawn; the pointer finds it only as the room of a
  // visible link (the link's own visibility is its URL's NotVisible).
  bool NotVisible = false;
  int FYValue = 0;
  std::unique_ptr<TFontInfoArray> FIArray;
  std::unique_ptr<ThtTabControl> TabControl;

 private:
  TRunLink& Link() {
    if (!FLink) FLink = std::make_unique<TRunLink>();
    return *FLink;
  }
  void ApplyLinkState();
  inline static const TRunLink kNoLink{};
  std::unique_ptr<TRunLink> FLink;
};

// The document's link runs in document order (not owning).
void RemoveFromLinkList(TLinkList& list, const TFontObj* run);
// The next link id: one process-wide counter from 10, never reset (ids are not comparable across documents).
int NextLinkID();
// The link text ends at source position `last`: the runs of link `id` at the end of the list take it.
void SetLinkLast(TLinkList& list, int id, int last);

// A section's runs in Pos order, owning them.
class TFontList {
 public:
  void CreateCopy(TSection* section, const TFontList& source);
  int Count() const { return static_cast<int>(FItems.size()); }
  TFontObj* GetFont(int index) const { return FItems.at(static_cast<size_t>(index)).get(); }
  TFontObj* operator[](int index) const { return GetFont(index); }
  void Add(std::unique_ptr<TFontObj> run) { FItems.push_back(std::move(run)); }
  const ThtFont* GetFontAt(int posn, int& oHang) const;
  TFontObj* GetFontObjAt(int posn) const;
  int GetFontObjAt(int posn, int leng, TFontObj*& obj) const;
  void Decrement(int n, ThtDocument* document);
  // The index of the run at posn (the last that starts at or before it), -1 before the first.
  int IndexAt(int posn) const;
  TFontObj* Last() const { return FItems.empty() ? nullptr : FItems.back().get(); }
  auto begin() const { return FItems.begin(); }
  auto end() const { return FItems.end(); }

 private:
  TCompactList<std::unique_ptr<TFontObj>> FItems;  // mostly one run (a table cell's text): kept inline
};

}  // namespace tidewell::htmlview
