#pragma once

// The document object: the root cell of the tree, the owner of every list of the page (names, links, tab
// stops, positions, inline borders), the parser's property stack and the style sheet.
//
// Images, animation, forms, maps and embedded panels of the document belong to the layers that bring those
// objects; this object holds what the tree and the text need.

#include <algorithm>
#include <climits>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "htmlview/css/style_list.h"
#include "htmlview/document/floating_obj.h"
#include "htmlview/document/font_obj.h"
#include "htmlview/document/html_node.h"
#include "htmlview/images/ht_image.h"

namespace tidewell::htmlview {

class ThtDocument;
class TSection;
class THtmlTable;
struct TTablePartRec;
class TImageObj;
class TMapItem;
class TDocumentForms;

// The document's animation timer (the viewer makes a window-thread timer for it).
class ThtDocumentTimer {
 public:
  virtual ~ThtDocumentTimer() = default;
  virtual void SetEnabled(bool value) = 0;
  virtual bool Enabled() const = 0;
  virtual void SetInterval(int milliseconds) = 0;
  virtual int Interval() const = 0;
};

// What a host hands back from the image events to say "later" or "never" (compared by identity).
ThtPixmap* PendingBitmap();
ThtPixmap* FailedBitmap();
const std::vector<uint8_t>* PendingStream();
const std::vector<uint8_t>* FailedStream();

class THtmlPropStack : public TPropStack {
 public:
  explicit THtmlPropStack(ThtDocument* document) : Document(document) {}
  void PushNewProp(uint8_t sym, TProperties* properties, TAttributeList* attributes, std::u16string_view pseudo);
  void PopProp();
  void PopAProp(uint8_t sym);

  ThtDocument* Document;
  int SIndex = 0;
};

class THtmlStyleList : public TStyleList {
 public:
  THtmlStyleList(ThtDocument* document, bool quirks) : TStyleList(quirks), Document(document) {}
  void SetLinksActive(bool value) override;
  ThtDocument* Document;
};

// One inline element with borders: its first character and the position after its last, as the parser
// recorded them (source positions) and as the laid-out document numbers them (display positions).
struct ThtInlineRec {
  int StartB = 0, EndB = 0;
  int IDB = 0;
  int StartBDoc = 0;
  int EndBDoc = INT_MAX;  // never closed: it runs to the end of the document
  // The record frames one object (a picture, control, panel, frame, bar or meter): it covers exactly the
  // object's own character, whose source position is StartBDoc.
  bool ObjectB = false;
  ThtMarginArray MargArray;
};

// The document's inline elements with borders, in the order the parser met them. Their display positions
// are made from the source positions once per layout (a layout may number the characters anew), in one walk
// over the document's text sections, and each line that is painted asks only for the elements it overlaps:
// a page of many bordered elements costs what the page costs, not its lines times its elements.
class TInlineList {
 public:
  explicit TInlineList(ThtDocument* owner) : Owner(owner) {}
  // Empties the list; the next question converts again.
  void Clear();
  void Add(const ThtInlineRec& r) {
    FItems.push_back(r);
    NeedsConverting = true;
  }
  int Count() const { return static_cast<int>(FItems.size()); }
  bool empty() const { return FItems.empty(); }
  ThtInlineRec& operator[](int i) { return FItems[static_cast<size_t>(i)]; }
  const ThtInlineRec& operator[](int i) const { return FItems[static_cast<size_t>(i)]; }
  std::vector<ThtInlineRec>::iterator begin() { return FItems.begin(); }
  std::vector<ThtInlineRec>::iterator end() { return FItems.end(); }
  // StartB or EndB of record i, converted through Owner first when needed; 99999999 outside the list.
  int GetStartB(int i);
  int GetEndB(int i);
  // Makes StartB and EndB from the source positions with `doc`'s laid-out tree (a print copy shares the list
  // of the document it was copied from, and converts with its own tree: the two number their characters
  // alike). StartB is FindDocPos(StartBDoc, false), EndB FindDocPos(EndBDoc, false); an element whose two
  // positions meet is widened back by one character. An object's record ends after its own character.
  void Convert(ThtDocument& doc);
  // Calls f(record) for every converted record whose [StartB, EndB) meets [start, end), by StartB (in list
  // order among equals).
  template <class F>
  void ForEachOverlapping(int start, int end, F&& f) {
    // By StartB, every record whose range reaches past `start` lies at or after the first one whose running
    // maximum of EndB does; the walk stops at the first record that starts at or after `end`.
    auto it = std::upper_bound(FMaxEnd.begin(), FMaxEnd.end(), start);
    for (size_t k = static_cast<size_t>(it - FMaxEnd.begin()); k < FOrder.size(); ++k) {
      ThtInlineRec& r = FItems[FOrder[k]];
      if (r.StartB >= end) break;
      if (r.EndB > start) f(r);
    }
  }

  bool NeedsConverting = true;
  ThtDocument* Owner;

 private:
  // An object's record: from the first to past the last mark its tag put into the text.
  static void SpanObjectMarks(ThtInlineRec& r, const TSection* text);

  std::vector<ThtInlineRec> FItems;
  std::vector<size_t> FOrder;  // the records by StartB (list order among equals)
  std::vector<int> FMaxEnd;    // the largest EndB of FOrder[0..k]
};

// The three parts of the viewer whose colours may follow the application's visual style: text, the page and
// box backgrounds (client), and borders.
enum ThtStyleElement { htseFont, htseClient, htseBorder };
enum TStyleElement : unsigned { seFont = 1, seClient = 2, seBorder = 4 };
using TStyleElements = unsigned;  // a set of TStyleElement bits
inline constexpr TStyleElements AllStyleElements = seFont | seClient | seBorder;

class ThtDocument : public TCell {
 public:
  ThtDocument();
  explicit ThtDocument(const ThtDocument& source, bool copy);  // CreateCopy (print copy)
  ~ThtDocument() override;
  // A copy of the laid-out tree for printing or for drawing into a foreign canvas without touching this
  // document: every section copied, attributes and properties shared with this document (which must outlive
  // the copy). The copy has no style sheet, name, link or position lists of its own; lay it out with DoLogic
  // before drawing. Table cell backgrounds are copied only when PrintTableBackground is set.
  std::unique_ptr<ThtDocument> CreateCopy() const;

  virtual void Clear();
  // Forgets the form controls and embedded panels of the page (not the forms): they went with what held them.
  void ClearLists();
  void SetFonts(std::u16string_view name, std::u16string_view preName, double aSize, TColor aColor, TColor aHotSpot,
                TColor aVisitedColor, TColor aActiveColor, TColor aBackground, bool lnksActive, bool linkUnderline,
                int aCodePage, uint8_t aCharSet, int marginHeight, int marginWidth);
  void SetBackground(TColor aBackground);

  // Colours and the visual style. StyleColor answers, for a system colour, the colour the application's
  // custom visual style gives it, and nothing when no custom style is active (or the style has no colour for
  // that index); the viewer sets it, a bare document has none. ThemedColor uses it for a system colour when
  // the element is among the style elements, and gives the colour as written otherwise; ThemedColorToRGB
  // then resolves what is left (system colours from the fixed scheme), NoColor passing unchanged.
  TColor ThemedColor(TColor aColor, ThtStyleElement element) const;
  TColor ThemedColorToRGB(TColor aColor, ThtStyleElement element) const;
  TStyleElements StyleElements() const { return FStyleElements; }
  // When different: stored and handed to the form controls' windows (ApplyStyleElements).
  void SetStyleElements(TStyleElements value);
  virtual void ApplyStyleElements();
  std::function<std::optional<TColor>(TColor)> StyleColor;
  // Told of the style elements by ApplyStyleElements, for each form control's window (set by the viewer).
  std::function<void(TStyleElements)> OnApplyStyleElements;

  int DoLogic(ICanvas* canvas, int y, int width, int aHeight, int blHt, int& scrollWidth, int& curs) override;
  // Paints the laid-out document (after DoLogic) onto `canvas`.
  //   aRect:     the area to repaint, in canvas pixels (a widget's update rectangle, or the page area while
  //              printing); what lies wholly outside it is skipped.
  //   clipWidth: the width that unwrapped (nowrap, pre) text may run to before it is clipped; a viewer passes
  //              a large value (100000).
  //   x:         the canvas x of the document's left edge (minus the horizontal scroll position).
  //   y, xRef, yRef: 0 for a whole document.
  // The vertical scroll position is the document's YOff (SetYOffset): document y maps to canvas y - YOff.
  // Page limits: PageBottom starts as YOff + aRect.Bottom and is moved up while printing so that no line or
  // block is cut; the caller starts the next page there. The canvas clip is left as it was found.
  // Returns the document y below the last section drawn.
  int Draw(ICanvas* canvas, const ThtRect& aRect, int clipWidth, int x, int y, int xRef, int yRef) override;
  void SetYOffset(int y);

  TSectionBase* FindSectionAtPosition(int pos, int& topPos, int& index) const;
  int FindDocPos(int sourcePos, bool prev) const override;
  bool CursorToXY(ICanvas* canvas, int cursor, int& x, int& y) const override;
  int GetSelLength();
  // Copies the selection into a zero-terminated buffer of BufSize units; returns the units written with the
  // terminating zero.
  int GetSelTextBuf(char16_t* buffer, int bufSize);
  void AddChPosObjectToIDNameList(const std::u16string& s, int pos);
  void ProcessInlines(int sIndex, TProperties& prop, bool start);
  // The border of an inline object with a border style, recorded at the object's own character (the source
  // position the object was added at): the box frames the object and nothing after it, also where the object
  // ends its paragraph, block or cell.
  void ProcessInlineObject(int objectIndex, TProperties& prop);
  // Drops the hover of the active link and picture (the mouse left the surface).
  void CancelActives();
  // The hit test with link hover: the runs of a newly covered link show their hover (when LinksActive), the
  // picture under the point shows it is covered or pressed (MouseLeftDown).
  ThtguResultType GetURL(ICanvas* canvas, int x, int y, ThtUrlHit& hit) override;
  // The section or object under the document point (x, y) after a paint, ix, iy the point within it: a
  // floating picture or control first, as floats are painted over the blocks below their line.
  bool PtInObject(int x, int y, TSectionBase*& obj, int& ix, int& iy);
  // The left button went down or up over the active picture.
  void LButtonDown(bool down);
  bool MouseLeftDown = false;

  // Selected-text collection while CopySelectedText runs: text goes here.
  struct TSelCollector {
    std::u16string Text;
    void AddText(std::u16string_view s) { Text.append(s); }
  };

  bool FUseQuirksMode = false;
  TStyleElements FStyleElements = AllStyleElements;
  std::unique_ptr<THtmlPropStack> FPropStack;
  // The page area of a print run, in canvas coordinates (empty outside printing).
  ThtRect FPageArea;
  void SetPageArea(const ThtRect& value) { FPageArea = value; }
  // Set by a paint that drew deferred pictures; the printing engine reads and resets it for each page.
  void SetPrinted(bool value) { FPrinted = value; }
  // What a box positioned fixed is placed in, in canvas coordinates: the page area while printing, else the
  // view the last layout was made for (its width and height from the origin).
  ThtRect Viewport() const;
  // The width and height the last layout was given: the view, or the page or picture being printed. A box
  // positioned absolute with no positioned block around it is placed in them from the document's origin.
  int FViewWidth = 0, FViewHeight = 0;
  // The last layout placed something by the view's height (a box in the view, a height taken of the view): a
  // viewer whose horizontal bar then takes the bottom of the view lays the page out again for what is left.
  bool ViewHeightUsed = false;
  // The right edge of the widest of those boxes in the last layout (the page is as wide as it too).
  int PositionedRight = 0;
  // The canvas x of the document's left edge in the paint under way (the x given to Draw): boxes positioned
  // absolute are laid out in document coordinates and move with the page.
  int DrawOriginX = 0;
  // Floating pictures met by the paint under way, painted when the rest of the page has been.
  TDrawList DrawList;
  // The boxes positioned fixed of the last layout (not those inside another). While printing, Draw leaves
  // them out and DrawViewBoxes paints them on each page once its body is done, whole wherever the page was cut.
  std::vector<TSectionBase*> ViewBoxes;
  void DrawViewBoxes(ICanvas* canvas, const ThtRect& aRect, int x);
  bool DrawingViewBoxes = false;
  bool FPrinted = false;
  int FPixelsPerInch = 96;
  TSelCollector* CB = nullptr;
  bool ShowImages = true, Printing = false;
  int YOff = 0;
  bool YOffChange = false, XOffChange = false, NoPartialLine = false;
  int SelB = 0, SelE = 0;
  // Paint a thin caret at SelB when the viewer shows no system caret.
  bool ShowDummyCaret = false;
  // The viewer's answer whether a focused link gets a focus rectangle (none: it does).
  std::function<bool()> ShowFocusRect;
  // Printing: where the current page must be cut (document y), and whether it was moved up by a table.
  int PageBottom = 0;
  bool PageShortened = false;
  bool PrintBackground = false, PrintTableBackground = false, PrintMonoBlack = true;
  // Printing a table with repeated head or foot rows: the table being printed, and the part record the
  // printing engine follows (set by the table when a page cut falls inside it; the engine clears it at the
  // start of every print run).
  THtmlTable* PrintingTable = nullptr;
  TTablePartRec* TablePartRec = nullptr;
  TColor LinkVisitedColor = 0, LinkActiveColor = 0, HotSpotColor = 0;
  TColor BackGround = 0;
  std::u16string PreFontName;
  std::function<void(ThtDocument*)> OnBackgroundChange;
  // The viewer's progress handler (percent); called during layout of long documents.
  std::function<void(int)> OnProgress;
  std::function<void(TFontObj*)> ControlEnterEvent;
  std::function<void(TFontObj*)> OnLinkActivate;  // Enter on a link's stop
  std::unique_ptr<TLinkList> LinkList;
  TFontObj* ActiveLink = nullptr;
  bool LinksActive = false;
  std::unique_ptr<THtmlStyleList> Styles;
  int* FirstLineHtPtr = nullptr;
  // While a list item is laid out: the baseline of a first line of its font at the top of its first section
  // that holds floats alone, for a marker when no line of the item holds text.
  int* FloatLineHtPtr = nullptr;
  std::unique_ptr<TIDObjectList> IDNameList;
  std::unique_ptr<TSectionBaseList> PositionList;
  int SectionCount = 0;
  int CycleNumber = 0;
  int ProgressStart = 0;
  bool IsCopyDoc = false;
  bool NoOutput = false;
  // A copy drawn as an inline frame's picture on the screen (not for paper or a picture the host asked for):
  // a panel whose host fails to paint it is left out of the picture rather than failing the window's paint.
  bool ScreenPicture = false;
  std::unique_ptr<std::multimap<std::string, ThtTabControl*>> TabOrderList;
  // Keyboard stops (links and form controls) made so far: the next one's Sequence.
  int TabStopCount = 0;
  bool FirstPageItem = true, StopTab = false;
  // Shared with the print copies made from this document.
  std::shared_ptr<TInlineList> InlineList;
  int TableNestLevel = 0;
  // The placeholders this document's table grids took from the budget they share, beyond each table's own
  // allowance (see kMaxDocumentGridPlaceholders); a new page (Clear) starts again at 0.
  int64_t TableGridPlaceholders = 0;
  bool InLogic2 = false;
  bool SkipDraw = false;
  bool FNoBreak = false;
  float ScaleX = 1.0f, ScaleY = 1.0f;
  // Paged pictures: the page being drawn, and who hears of every link drawn on it (page, URL, target and the
  // link text's rectangle on the page).
  int LinkPage = 0;
  std::function<void(int, const std::u16string&, const std::u16string&, const ThtRect&)> LinkDrawnEvent;

  // Forms, form controls and embedded controls (htmlview/forms): their lists, widget factory and hooks.
  std::unique_ptr<TDocumentForms> Forms;

  // ----- pictures: image requests, late images, the background image and the animation timer
  // The picture for a name: from the cache, an inline data: name, the host's events, a file or a program
  // resource ("res:"), in that order. Delay: the host will deliver it later (InsertImage). The picture is cached,
  // and its use counted, under ImageKey(bmName), which `key` receives when given.
  ThtImage* GetTheImage(const std::u16string& bmName, ThtImageTransparency& transparent, bool& fromCache, bool& delay,
                        std::u16string* key = nullptr);
  // The name the cache files a picture under: the viewer's expansion of the name (a relative name belongs to
  // the page that wrote it, and the cache outlives pages), an inline data: name as it stands, the trimmed name
  // without an expansion.
  std::u16string ImageKey(const std::u16string& name) const;
  // A pending picture arrives (the stream form keeps the name's case, the bitmap form upper-cases it).
  void InsertImage(const std::u16string& src, const std::vector<uint8_t>* stream, bool& reformat);
  void InsertImage(const std::u16string& src, const ThtPixmap* bitmap, int color, ThtImageTransparency transparent,
                   bool& reformat);
  // The same with a bitmap the document takes over (the host no longer owns it; none: the delivery failed).
  void InsertImage(const std::u16string& src, std::unique_ptr<ThtPixmap> bitmap, int color,
                   ThtImageTransparency transparent, bool& reformat);
  void SetBackgroundImage(const std::u16string& name, const PtPositionRec& aPrec);
  void GetBackgroundImage();
  // The animation timer's step.
  void CheckGIFList();
  ThtImageCache* Images();
  // The decoded pictures this document holds (pixels and masks), each counted once however many objects show
  // it. A picture that would take them past kMaxDocumentImageBytes is refused and shows as a failed one: a
  // small page can name many large pictures, each within the cap on one picture. The refusal comes from the
  // picture's header, before it is decoded, so a page past the cap costs no decoding.
  int64_t ImageBytesHeld() const { return FImageBytesHeld; }

  ThtImageCache* ImageCache = nullptr;  // the viewer's; the document's own when none is given
  struct TMissingImage {
    std::u16string Name;
    TImageObj* Image = nullptr;  // none: the document's background
  };
  std::vector<TMissingImage> MissingImages;
  ThtImage* BackgroundImage = nullptr;
  std::u16string BackgroundImageName;
  PtPositionRec BackgroundImagePosition{};
  bool BackgroundImageLoaded = false;
  ThtImageList AniList;
  std::unique_ptr<ThtDocumentTimer> Timer;
  std::vector<std::unique_ptr<TMapItem>> MapList;
  TImageObj* ActiveImage = nullptr;
  // Host events of the image request (a bitmap with a transparent colour or -1; a stream of bytes).
  std::function<void(ThtDocument*, const std::u16string&, ThtPixmap*&, int&)> GetBitmap;
  std::function<void(ThtDocument*, const std::u16string&, ThtPixmap*, int)> GottenBitmap;
  std::function<void(ThtDocument*, const std::u16string&, const std::vector<uint8_t>*&)> GetImage;
  std::function<void(ThtDocument*, const std::u16string&, const std::vector<uint8_t>*)> GottenImage;
  std::function<void(ThtDocument*, const std::u16string&, std::u16string&)> OnExpandName;
  // The viewer's expansion of a name into a file name or URL; the name itself without one.
  std::function<std::u16string(const std::u16string&)> ExpandFilename;
  // Makes the animation timer (the viewer's); invalidates a rectangle of the painting surface (all of it
  // for none).
  std::function<std::unique_ptr<ThtDocumentTimer>()> CreateTimer;
  std::function<void(const CanvasRect*)> InvalidatePanel;

 private:
  // The hit test's link, image input and title, without the hover.
  unsigned HitURL(ICanvas* canvas, int x, int y, ThtUrlHit& hit);
  void ClearImages();
  void AnimationBeforeLayout();
  void AnimationAfterLayout();
  int FindMissing(const std::u16string& name) const;
  void DeliverImage(const std::u16string& name, bool& reformat,
                    const std::function<std::unique_ptr<ThtImage>(TImageObj*)>& make);
  void InsertImageDone(const std::u16string& name, int missing, bool failed, bool& reformat);
  // Counts the picture cached under `name` as held; false (nothing counted) when it would pass the cap.
  bool HoldImage(const std::u16string& name, const ThtImage& image);
  std::unique_ptr<ThtImageCache> FOwnImageCache;
  std::unordered_set<std::u16string> FHeldImages;
  int64_t FImageBytesHeld = 0;
  // The cache key the background image's use was taken under.
  std::u16string FBackgroundImageKey;
};

}  // namespace tidewell::htmlview
