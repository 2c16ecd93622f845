#pragma once

// TDocViewer: the HTML viewer's window control. It reads a document from a stream, a string, a file, a
// program resource or a filled input buffer, has it parsed into its document tree, lays the tree out to the
// width of its drawing surface (guessing whether the vertical bar is needed and checking the guess), places
// its two scroll bars, and shows the document through its painting child. Scrolling (bars, keys, wheel, pan
// gestures, auto-scroll while dragging or middle-button scrolling), the Position value that keeps a reader's
// place across reloads, selection by mouse and by the selection API, find, and copying the selection to the
// clipboard as text and as "HTML Format" data. Links (doc_viewer_links.cpp): following them, visited links,
// the history, expand/collapse links, the links' keyboard stops, style sheets and pictures the page asks for.
//
// Painting and the pixel hit tests go through an IDocumentPainter (the document's own drawing by default).
// Work that must not run inside the caller's operation (retext, auto-scroll, a link followed from the
// keyboard) is posted to the control itself as a TPostedMessageEvent with the message numbers WM_RETEXT,
// WM_MOUSE_SCROLL and WM_URL_ACTION (and WM_FORM_SUBMIT, see form_controls.h).

#include <QFrame>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "htmlview/control/document_painter.h"
#include "htmlview/control/expand_filename.h"
#include "htmlview/control/scroll_geometry.h"
#include "htmlview/control/ui/forms_viewer.h"
#include "htmlview/control/viewer_history.h"
#include "htmlview/control/viewer_types.h"
#include "htmlview/document/ht_document.h"
#include "htmlview/images/dither.h"
#include "htmlview/input/buffer.h"

#include <QMenu>
class QIODevice;
class QImage;
class QScrollBar;
class QTimer;

namespace tidewell::htmlview {

class TDocViewer;
class TViewerForms;
class TFormControlObj;
class TImageObj;

// A frame owner: a window control that can reload its frame. A viewer whose parent is one reloads through
// it (F5) and leaves visited links to it.
class THtmlFrameBase : public QWidget {
  Q_OBJECT
 public:
  using QWidget::QWidget;
  virtual void Reload() = 0;
};

// What a right click reports (made for one OnRightClick and freed afterwards).
struct TRightClickParameters {
  std::u16string URL, Target;
  TImageObj* Image = nullptr;
  int ImageX = 0, ImageY = 0;
  std::u16string ClickWord;
};
class TViewerPrinting;

// The drawing surface: paints the document for the update region and hands mouse, wheel and pan gestures
// to its viewer. It keeps no buffer of its own (the window system's backing store is the off-screen bitmap).
class TPaintPanel : public QWidget {
  Q_OBJECT
 public:
  TPaintPanel(TDocViewer* viewer, QWidget* parent);
  TDocViewer* ParentViewer() const { return FViewer; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool event(QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  TDocViewer* FViewer;
  QPointF FPanOffset;
};

// The keyboard stop of one link: an invisible focusable child of the drawing surface, parked outside the
// view. Entering it marks the link active and scrolls it into view; Enter follows the link (posted, so the
// action runs after the key handling).
class TLinkStop : public QWidget {
 public:
  TLinkStop(ThtTabControl* control, QWidget* parent);
  ThtTabControl* Control() const { return FControl; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  ThtTabControl* FControl;
};

enum TDocViewerStateFlag : uint16_t {
  vsBGFixed = 1 << 0,
  vsDontDraw = 1 << 1,
  vsCreating = 1 << 2,
  vsProcessing = 1 << 3,
  vsLocalImageCache = 1 << 4,
  vsHotSpotAction = 1 << 5,
  vsMouseScrolling = 1 << 6,
  vsLeftButtonDown = 1 << 7,
  vsMiddleScrollOn = 1 << 8,
  vsHiliting = 1 << 9,
};
using TDocViewerState = uint16_t;

// One event of a gesture as the pan handler sees it: the gesture's id (the pan gesture is 260), whether it
// begins the gesture, and where the finger is.
inline constexpr int igiPan = 260;
struct TGestureEventInfo {
  int GestureID = 0;
  bool Begin = false;
  QPoint Location;
};
// The directions in which a single finger pans the page (the touch options).
enum TTouchPanOption : unsigned { tpoHorizontal = 1, tpoVertical = 2 };

class TDocViewer : public QWidget, public IFormsViewer {
  Q_OBJECT
 public:
  using TMouseEvent = std::function<void(TDocViewer* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift,
                                         int x, int y)>;
  using TMouseMoveEvent = std::function<void(TDocViewer* sender, Qt::KeyboardModifiers shift, int x, int y)>;
  using TProgressEvent = std::function<void(TDocViewer* sender, ThtProgressStage stage, int percent)>;
  using TProcessingEvent = std::function<void(TDocViewer* sender, bool processing)>;
  using TParseEvent = std::function<void(TDocViewer* sender)>;
  // Before parsing: the handler may replace the input buffer (the control then parses and owns the new one).
  using TParseBeginEvent = std::function<void(TDocViewer* sender, std::unique_ptr<TBuffer>& source)>;
  using THotSpotEvent = std::function<void(TDocViewer* sender, const std::u16string& url)>;
  using THotSpotClickEvent = std::function<void(TDocViewer* sender, const std::u16string& url, bool& handled)>;
  using TNotifyEvent = std::function<void(TDocViewer* sender)>;
  using TLoadHistoryItemEvent = std::function<void(TDocViewer* sender, ThvHistoryItem* item, bool& handled)>;
  using TFilenameExpandedEvent = std::function<void(TDocViewer* sender, std::u16string& filename)>;
  // A linked style sheet: the handler may answer its bytes (the viewer keeps them until Clear).
  using TStreamRequestEvent =
      std::function<void(TDocViewer* sender, const std::u16string& url, std::shared_ptr<std::vector<uint8_t>>& stream)>;
  using TStreamRequestedEvent = std::function<void(TDocViewer* sender, const std::u16string& url,
                                                   const std::shared_ptr<std::vector<uint8_t>>& stream)>;
  // An image: the handler answers bytes it keeps alive until the document asked again or was cleared, or
  // PendingStream() (later, through InsertImage) or FailedStream().
  using TImageRequestEvent =
      std::function<void(TDocViewer* sender, const std::u16string& src, const std::vector<uint8_t>*& stream)>;
  using TImageRequestedEvent =
      std::function<void(TDocViewer* sender, const std::u16string& src, const std::vector<uint8_t>* stream)>;
  using TBitmapRequestEvent = std::function<void(TDocViewer* sender, const std::u16string& src, ThtPixmap*& bitmap,
                                                 int& color)>;
  using TBitmapRequestedEvent =
      std::function<void(TDocViewer* sender, const std::u16string& src, ThtPixmap* bitmap, int color)>;
  using TExpandNameEvent = std::function<void(TDocViewer* sender, const std::u16string& src, std::u16string& result)>;
  using TSoundRequestEvent = std::function<void(TDocViewer* sender, const std::u16string& src, int loop, bool terminate)>;
  using TMetaEvent = std::function<void(TDocViewer* sender, const std::u16string& httpEq, const std::u16string& name,
                                        const std::u16string& content)>;
  using TMetaRefreshEvent = std::function<void(TDocViewer* sender, int delay, const std::u16string& url)>;
  using TLinkEvent = std::function<void(TDocViewer* sender, const std::u16string& rel, const std::u16string& rev,
                                        const std::u16string& href)>;
  using TIncludeEvent = std::function<void(TDocViewer* sender, const std::u16string& command,
                                           const std::vector<std::u16string>& params, std::unique_ptr<TBuffer>& included)>;
  using TScriptEvent = std::function<void(TDocViewer* sender, const std::u16string& name, const std::u16string& contentType,
                                          const std::u16string& src, const std::u16string& script)>;
  using TImageClickEvent = std::function<void(TDocViewer* sender, TImageObj* obj, Qt::MouseButton button,
                                              Qt::KeyboardModifiers shift, int x, int y)>;
  using TImageOverEvent =
      std::function<void(TDocViewer* sender, TImageObj* obj, Qt::KeyboardModifiers shift, int x, int y)>;
  using TRightClickEvent = std::function<void(TDocViewer* sender, const TRightClickParameters& parameters)>;
  using TSectionClickEvent = std::function<void(TDocViewer* sender, TSectionBase* obj, Qt::MouseButton button,
                                                Qt::KeyboardModifiers shift, int x, int y, int ix, int iy)>;
  using TSectionOverEvent = std::function<void(TDocViewer* sender, TSectionBase* obj, Qt::KeyboardModifiers shift,
                                               int x, int y, int ix, int iy)>;
  using TKeyEvent = std::function<void(TDocViewer* sender, int& key, Qt::KeyboardModifiers shift)>;
  using TMouseWheelEvent = std::function<void(TDocViewer* sender, Qt::KeyboardModifiers shift, int wheelDelta,
                                              QPoint mousePos, bool& handled)>;
  using THotSpotTargetClickEvent = std::function<void(TDocViewer* sender, const std::u16string& target,
                                                      const std::u16string& url, bool& handled)>;
  enum TDragState { dsDragEnter, dsDragLeave, dsDragMove };
  // A drag over the drawing surface (source: the drag's source object, none from another program).
  using TDragOverEvent =
      std::function<void(TDocViewer* sender, QObject* source, int x, int y, TDragState state, bool& accept)>;
  using TDragDropEvent = std::function<void(TDocViewer* sender, QObject* source, int x, int y)>;
  using THotSpotTargetEvent =
      std::function<void(TDocViewer* sender, const std::u16string& target, const std::u16string& url)>;

  explicit TDocViewer(QWidget* parent = nullptr);
  ~TDocViewer() override;

  // ----- loading
  // The stream is read from position 0 to its end whatever its position; a null stream does nothing.
  void LoadFromStream(QIODevice* stream, std::u16string_view reference = u"", ThtDocType docType = HTMLType);
  void LoadFromString(std::u16string_view s, std::u16string_view reference = u"", ThtDocType docType = HTMLType);
  // Takes the buffer; while processing it is dropped (freed) and nothing is loaded.
  void LoadFromDocument(std::unique_ptr<TBuffer> document, std::u16string_view reference,
                        ThtDocType docType = HTMLType);
  void LoadFromFile(std::u16string_view fileName, ThtDocType docType = HTMLType);
  void LoadFromResource(std::u16string_view resourceName, ThtDocType docType = HTMLType);
  // "source:" loads the rest as a string, "res:" a program resource, anything else a file.
  void Load(std::u16string_view url);
  void Clear();
  void Reload();
  void Retext(ThtRetextMode mode);
  void Reformat();
  void Relayout();
  // Stops the hover timer and the inserted-pictures timer.
  void StopTimers();

  // ----- properties (defaults and clamps of the control)
  THTMLBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(THTMLBorderStyle value);
  uint8_t CharSet() const { return FCharset; }
  void SetCharSet(uint8_t value) { FCharset = value; }
  int CodePage() const { return FCodePage; }
  void SetCodePage(int value) { FCodePage = value; }
  TColor DefBackground() const { return FBackGround; }
  void SetDefBackground(TColor value);
  // With ParentFont the document's default font (name, size, colour) is the control's own font and text
  // colour as Qt hands them down from the parent; with ParentColor its background is the control's window
  // colour. A change of either (a parent's palette or font, or the screen's scale) lays the page out again.
  bool ParentColor() const { return FParentColor; }
  void SetParentColor(bool value);
  bool ParentFont() const { return FParentFont; }
  void SetParentFont(bool value);
  // Which colours follow the application's visual style (font, client, border; all three by default). When
  // the application runs with a custom palette, a system colour on the page (the default background
  // included) of an element in this set is taken from that palette; otherwise, and on the style's own
  // palette, system colours keep the program's fixed scheme. Handed to the document whenever it changes.
  TStyleElements StyleElements() const;
  void SetStyleElements(TStyleElements value);
  TColor ThemedColor(TColor aColor, ThtStyleElement element) const;
  TColor ThemedColorToRGB(TColor aColor, ThtStyleElement element) const;
  TColor DefFontColor() const { return FFontColor; }
  void SetDefFontColor(TColor value) { FFontColor = value; }
  const std::u16string& DefFontName() const { return FFontName; }
  void SetDefFontName(std::u16string_view value) { FFontName = value; }
  int DefFontSize() const { return FFontSize; }
  void SetDefFontSize(int value) { FFontSize = value; }
  TColor DefHotSpotColor() const { return FHotSpotColor; }
  void SetDefHotSpotColor(TColor value);
  TColor DefOverLinkColor() const { return FOverColor; }
  void SetDefOverLinkColor(TColor value);
  const std::u16string& DefPreFontName() const { return FPreFontName; }
  void SetDefPreFontName(std::u16string_view value);
  TColor DefVisitedLinkColor() const { return FVisitedColor; }
  void SetDefVisitedLinkColor(TColor value);
  int HistoryMaxCount() const { return FHistoryMaxCount; }
  void SetHistoryMaxCount(int value);
  TDocViewerOptions HtOptions() const { return FOptions; }
  void SetHtOptions(TDocViewerOptions value);
  int ImageCacheCount() const { return FImageCacheCount; }
  void SetImageCacheCount(int value);
  int16_t LoadCursor() const { return FLoadCursor; }
  void SetLoadCursor(int16_t value) { FLoadCursor = value; }
  int MarginHeight() const { return FMarginHeight; }
  void SetMarginHeight(int value) { FMarginHeight = value; }
  int MarginWidth() const { return FMarginWidth; }
  void SetMarginWidth(int value) { FMarginWidth = value; }
  bool NoSelect() const { return FNoSelect; }
  void SetNoSelect(bool value);
  double PrintMarginBottom() const { return FPrintMarginBottom; }
  void SetPrintMarginBottom(double value) { FPrintMarginBottom = value; }
  double PrintMarginLeft() const { return FPrintMarginLeft; }
  void SetPrintMarginLeft(double value) { FPrintMarginLeft = value; }
  double PrintMarginRight() const { return FPrintMarginRight; }
  void SetPrintMarginRight(double value) { FPrintMarginRight = value; }
  double PrintMarginTop() const { return FPrintMarginTop; }
  void SetPrintMarginTop(double value) { FPrintMarginTop = value; }
  int PrintMaxHPages() const { return FPrintMaxHPages; }
  void SetPrintMaxHPages(int value) { FPrintMaxHPages = value; }
  double PrintScale() const { return FPrintScale; }
  void SetPrintScale(double value);
  THtQuirksMode QuirksMode() const { return FQuirksMode; }
  void SetQuirksMode(THtQuirksMode value) { FQuirksMode = value; }
  bool UseQuirksMode() const { return FSectionList->FUseQuirksMode; }
  ThtScrollStyle ScrollBars() const { return FScrollBars; }
  void SetScrollBars(ThtScrollStyle value);
  const std::u16string& ServerRoot() const { return FServerRoot; }
  void SetServerRoot(std::u16string_view value);
  // The whole decoded text of the shown document, or the stored value without one.
  std::u16string Text() const;
  void SetText(std::u16string_view value);
  int VisitedMaxCount() const { return FVisitedMaxCount; }
  void SetVisitedMaxCount(int value);
  QMenu* PopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(QMenu* menu) { FPopupMenu = menu; }

  // ----- run-time properties
  const std::u16string& Base() const { return FBase; }
  void SetBase(std::u16string_view value);
  const std::u16string& BaseTarget() const { return FBaseTarget; }
  void SetDocumentTitle(std::u16string_view value) { FTitle = value; }
  // The input buffer's code page (-1 without converter); CodePage without a document.
  int DocumentCodePage() const;
  const TLinkList* LinkList() const { return FSectionList->LinkList.get(); }
  // The page's form controls (document order).
  const std::vector<TFormControlObj*>& FormControlList() const;
  const TIDObjectList* NameList() const { return FSectionList->IDNameList.get(); }
  int PixelsPerInch() const;
  // Whether a media query of the page's style sheets applies (the parser's hook; it only ever sets
  // mediaMatchesQuery): the viewer is a screen of its own window size, the screen's colour depth and size,
  // and the page's default font for lengths in em. Print-only rules therefore never apply, on paper either.
  void MatchMediaQuery(void* sender, const ThtMediaQuery& query, bool& mediaMatchesQuery) const;
  ThtDocument* SectionList() const { return FSectionList.get(); }
  THtmlFrameBase* FrameOwner() const { return FFrameOwner; }
  const std::u16string& URL() const { return FURL; }
  void SetURL(std::u16string_view value) { FURL = value; }
  const std::u16string& Target() const { return FTarget; }
  void SetTarget(std::u16string_view value) { FTarget = value; }
  const std::u16string& TitleAttr() const { return FTitleAttr; }
  const std::u16string& LinkText() const { return FLinkText; }
  void SetLinkText(std::u16string_view value) { FLinkText = value; }
  const std::vector<std::u16string>& LinkAttributes() const { return FLinkAttributes; }
  QPoint LinkStart() const { return FLinkStart; }
  // The links' keyboard stops of the shown document, in tab order.
  const std::vector<TLinkStop*>& LinkStops() const { return FLinkStops; }
  // Streams of style sheets the viewer opened (kept until Clear).
  int OpenedStreamCount() const { return static_cast<int>(FObjects.size()); }

  const std::u16string& CurrentFile() const { return FCurrentFile; }
  ThtDocType CurrentFileType() const { return FCurrentFileType; }
  const std::u16string& DocumentTitle() const { return FTitle; }
  TDocViewerState ViewerState() const { return FViewerState; }
  ThtDocument& Document() const { return *FSectionList; }
  TBuffer* InputBuffer() const { return FDocument.get(); }

  // ----- links, URL actions, visited links, history (doc_viewer_links.cpp)
  // The link, image input and title under a surface point (the document's hit test at y + YOff).
  TPointInfo GetURL(int x, int y);
  // Follows FURL: an IDEXPAND_ link, OnHotSpotClick, an anchor of this page, or another document by kind.
  void UrlAction();
  // Posts WM_URL_ACTION: UrlAction runs after the caller's operation (a link activated by the keyboard).
  void TriggerUrlAction();
  virtual std::u16string HtmlExpandFilename(std::u16string_view filename, std::u16string_view currentFilename = u"");
  void AddVisitedLink(std::u16string_view s);
  void CheckVisitedLinks();
  const std::vector<std::u16string>& Visited() const { return FVisited; }
  ThvHistory& History() { return FHistory; }
  int HistoryIndex() const { return FHistory.Index(); }
  void SetHistoryIndex(int value);
  void HistoryBack() { SetHistoryIndex(HistoryIndex() + 1); }
  void HistoryForward() {
    if (HistoryIndex() > 0) SetHistoryIndex(HistoryIndex() - 1);
  }
  void ClearHistory();
  void BumpHistory(const std::u16string& oldFileName, const std::u16string& oldTitle, int oldPos,
                   std::unique_ptr<TFormData> oldFormData, ThtDocType oldDocType);
  // The values of the page's form controls (none without a form); giving them back.
  std::unique_ptr<TFormData> FormData();
  void SetFormData(const TFormData* value);
  bool ToggleIDExpand(std::u16string_view url);
  // The form control or picture under an id (none for anything else).
  TSectionBase* GetIDControl(const std::u16string& id);
  ThtDisplayStyle GetIDDisplay(const std::u16string& id);
  void SetIDDisplay(const std::u16string& id, ThtDisplayStyle value);
  // Scrolls a focused link (or form control) into view (the document's ControlEnterEvent).
  void ScrollIntoView(TFontObj* link);
  void ScrollIntoView(int drawY, int height);
  // The parser's style-sheet request: the bytes of the sheet (kept until Clear) and the path relative names
  // inside it are taken against.
  std::shared_ptr<std::vector<uint8_t>> htStreamRequest(std::u16string& url, std::u16string& pathOfUrl);
  void htStreamRequested(const std::u16string& url, const std::shared_ptr<std::vector<uint8_t>>& stream);

  // ----- pictures of the page
  // A picture the document waits for (PendingStream). While a load runs it is queued and inserted by a 100 ms
  // timer afterwards.
  void InsertImage(const std::u16string& src, const std::vector<uint8_t>* stream);
  void InsertImage(const std::u16string& src, std::unique_ptr<ThtPixmap> bitmap, ThtImageTransparency transparent,
                   int color);
  void ReplaceImage(const std::u16string& nameID, std::span<const uint8_t> newImage);
  bool ViewImages() const { return FSectionList->ShowImages; }
  void SetViewImages(bool value);
  // The document uses a shared cache (the viewer does not free it).
  void SetImageCache(ThtImageCache* cache);
  // Images still queued for insertion.
  int QueuedImageCount() const { return static_cast<int>(FInsertedImages.size()); }
  // The document's request for a picture: the stream of an image document while it loads, else OnImageRequest.
  void DoGetImage(const std::u16string& src, const std::vector<uint8_t>*& stream);

  // ----- scrolling, position, painting
  int Position() const;
  void SetPosition(int value);
  int VScrollBarPosition() const;
  void SetVScrollBarPosition(int value);
  int HScrollBarPosition() const;
  void SetHScrollBarPosition(int value);
  int VScrollBarRange() const;
  int HScrollBarRange() const;
  int MaxVertical() const { return FMaxVertical; }
  int ScrollWidth() const { return FScrollWidth; }
  void ScrollXY(int dx, int dy);
  void ScrollTo(int y);
  // The palette pictures are reduced to on a screen of 8 bits a pixel (a copy; empty on other screens); writing
  // one replaces it there (an empty one, or one written on another screen, is ignored).
  TPalette Palette() const;
  void SetPalette(const TPalette& value);
  bool PositionTo(std::u16string_view dest);
  // Draws the document laid out at FormatWidth into a foreign canvas from YTop; the shown document is left
  // as it is.
  void Draw(ICanvas& canvas, int yTop, int formatWidth, int width, int height);
  void Draw(QImage& image, int yTop, int formatWidth);
  // A printed page's background: (x, y, width, height) filled with `color` and, when the document shows
  // pictures, its background picture tiled over the rectangle as over a window of that size.
  void DrawPageBackground(ICanvas& canvas, int x, int y, int width, int height, TColor color);
  QSize FullDisplaySize(int formatWidth);
  // Sizing to the content: with AutoSize a load ends by sizing the control to the laid-out document (bars
  // hidden), and the size the control asks of its layout is the content's, with the room of a visible bar.
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool value);
  void UpdateSize();
  QSize sizeHint() const override;
  // The pan gesture's handler (igiPan only); true when handled. It pans only in the directions of the touch
  // options (TTouchPanOption bits; both by default).
  bool PaintPanelGesture(const TGestureEventInfo& info);
  unsigned TouchPanOptions() const { return FTouchPanOptions; }
  void SetTouchPanOptions(unsigned options) { FTouchPanOptions = options; }
  // The wheel: true when handled (the document is taller than the surface).
  bool PaintPanelMouseWheel(QPoint angleDelta, QPoint pixelDelta);

  // ----- mouse, caret, selection
  virtual void PaintPanelMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
  virtual void PaintPanelMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, int x, int y);
  virtual void PaintPanelMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
  void PaintPanelDblClick(Qt::KeyboardModifiers shift, int x, int y);
  virtual void ExtendSelection(int x, int y);
  bool GetWordAt(int x, int y, std::u16string& word, int& first, int& last);
  // The object under a surface point (the document's hit test at y + YOff) and the point inside it.
  bool PtInObject(int x, int y, TSectionBase*& obj, int& ix, int& iy);
  bool PtInObject(int x, int y, TSectionBase*& obj) {
    int ix = 0, iy = 0;
    return PtInObject(x, y, obj, ix, iy);
  }

  int SelStart() const { return FCaretPos; }
  void SetSelStart(int value);
  int SelLength() const;
  void SetSelLength(int value);
  int CaretPos() const { return FCaretPos; }
  void SetCaretPos(int value) {
    if (value >= 0) FCaretPos = value;
  }
  void SelectAll();
  std::u16string SelText();
  int GetSelTextBuf(char16_t* buffer, int bufSize);
  // The selection as "HTML Format" bytes (UTF-8); empty without a selection.
  std::string SelHtml();
  void CopyToClipboard();
  bool Find(std::u16string_view s, bool matchCase) { return FindEx(s, matchCase, false); }
  bool FindEx(std::u16string_view s, bool matchCase, bool reverse);
  int XYToDisplayPos(int x, int y);
  bool DisplayPosToXy(int displayPos, int& x, int& y) const;
  // The character at a display position and, inside text, the font of its run (none where no run starts).
  bool GetCharAtPos(int pos, char16_t& ch, const ThtFont*& font) const;
  int FindSourcePos(int displayPos) const;
  int FindDisplayPos(int sourcePos, bool prev) const;
  // The text between two source positions (empty when either is negative or start >= last); LinkStart takes
  // the surface point where it begins.
  std::u16string GetTextByIndices(int start, int last);

  // The painting and hit tests (the document's own by default); the viewer owns it.
  void SetDocumentPainter(std::unique_ptr<IDocumentPainter> painter);
  IDocumentPainter& DocumentPainter() const { return *FPainter; }
  TPaintPanel* PaintPanel() const { return FPaintPanel; }
  QScrollBar* VScrollBar() const { return FVScrollBar; }
  QScrollBar* HScrollBar() const { return FHScrollBar; }
  int SbWidth() const { return sbWidth; }
  // Layout passes since the control was made (a benchmark counter).
  int LayoutPasses() const { return FLayoutPasses; }
  // The forms and embedded controls of the shown document: their widgets, events and form data.
  TViewerForms& Forms() const { return *FForms; }
  // Printing and print preview of the shown document (made on first use).
  TViewerPrinting& Printing();

  // ----- events
  TProgressEvent OnProgress;
  TProcessingEvent OnProcessing;
  TParseBeginEvent OnParseBegin;
  TParseEvent OnParseEnd;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseDouble;
  THotSpotEvent OnHotSpotCovered;
  THotSpotClickEvent OnHotSpotClick;
  TNotifyEvent OnHistoryChange;
  TLoadHistoryItemEvent OnLoadHistoryItem;
  TFilenameExpandedEvent OnFilenameExpanded;
  TStreamRequestEvent OnhtStreamRequest;
  TStreamRequestedEvent OnhtStreamRequested;
  TImageRequestEvent OnImageRequest;
  TSoundRequestEvent OnSoundRequest;
  TMetaEvent OnMeta;
  TMetaRefreshEvent OnMetaRefresh;
  TLinkEvent OnLink;
  TIncludeEvent OnInclude;
  TScriptEvent OnScript;
  TImageClickEvent OnImageClick;
  TImageOverEvent OnImageOver;
  TRightClickEvent OnRightClick;
  TSectionClickEvent OnSectionClick;
  TSectionOverEvent OnSectionOver;
  TKeyEvent OnKeyDown;
  TMouseWheelEvent OnMouseWheel;
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;
  // Frame-set viewers: stored only.
  THotSpotTargetClickEvent OnHotSpotTargetClick;
  THotSpotTargetEvent OnHotSpotTargetCovered;

  // The drawing surface takes drags and drops only while these are set.
  void SetOnDragOver(TDragOverEvent handler);
  const TDragOverEvent& OnDragOver() const { return FOnDragOver; }
  void SetOnDragDrop(TDragDropEvent handler);
  const TDragDropEvent& OnDragDrop() const { return FOnDragDrop; }

  // A new viewer of this viewer's class with every setting and event handler of `source`: the viewer of each
  // frame of the page. A subclass makes its own class here (`return CopySettings(new TMyViewer(owner),
  // source);`), so that its frames, and frames within them, are of its class and keep its overrides.
  virtual TDocViewer* CreateCopy(QWidget* owner, const TDocViewer& source) const;
  // Gives `copy` every setting and event handler of `source`; returns `copy`.
  static TDocViewer* CopySettings(TDocViewer* copy, const TDocViewer& source);
  // Progress of a load or layout: OnProgress with psRunning (the reading reports up to the document's
  // starting figure, 75 in a load, the layout from there towards 100).
  void htProgress(int percent) {
    if (OnProgress) OnProgress(this, psRunning, percent);
  }
  // Whether the document may draw a focus rectangle around a focused link.
  bool ShowFocusRect() const { return !HasOption(FOptions, htNoFocusRect); }
  // A form control's mouse move (x, y relative to the control at surface point origin): its title, else the
  // title under it, becomes the hint; then the viewer's own mouse-move handling runs.
  void ControlMouseMove(QWidget* control, const std::u16string& controlTitle, QPoint origin,
                        Qt::KeyboardModifiers shift, int x, int y);
  // Hides the page's form controls (painting shows those drawn again), then repaints.
  void RepaintAll();

  // Events written into the document as well (it keeps them across loads).
  void SetOnImageRequested(TImageRequestedEvent handler);
  const TImageRequestedEvent& OnImageRequested() const { return FOnImageRequested; }
  void SetOnBitmapRequest(TBitmapRequestEvent handler);
  const TBitmapRequestEvent& OnBitmapRequest() const { return FOnBitmapRequest; }
  void SetOnBitmapRequested(TBitmapRequestedEvent handler);
  const TBitmapRequestedEvent& OnBitmapRequested() const { return FOnBitmapRequested; }
  // Lives in the document (pictures, style sheets) and goes to the frames' names as well.
  void SetOnExpandName(TExpandNameEvent handler);

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  friend class TPaintPanel;

  // IFormsViewer: what the page's form controls need of the viewer.
  TDocViewer* FormsSender() override { return this; }
  QWidget* FormsWindow() override { return this; }
  QWidget* FormsSurface() const override { return FPaintPanel; }
  ThtDocument& FormsDocument() const override { return *FSectionList; }
  bool FormsProcessing() const override { return Has(vsProcessing); }
  IFormsViewer& CreateFrameViewer(QWidget* owner) override;
  void LoadFrameUrl(std::u16string_view url) override { Load(url); }
  TColor FrameDefBackground() const override { return FBackGround; }
  void DrawFramePage(QImage& image, bool forScreen) override;

  // The second press of a left double click, after its double-click handling: a mouse-down for the host (a
  // mouse-up follows) that leaves the word the double click selected.
  void PaintPanelSecondPress(Qt::KeyboardModifiers shift, int x, int y);
  void LoadHistoryItem(ThvHistoryItem* item);
  void HoverTimerTimer();
  void InsertedImagesTimer();
  void InsertQueuedImages();
  void KeepPositionAcrossLayout();
  std::u16string LinkFullUrl(const TFontObj& run);
  void DoMeta(const std::u16string& httpEq, const std::u16string& name, const std::u16string& content);
  void TakeLinkInfo(const TPointInfo& info);
  // Gives the focus to the keyboard stop of a link (the first run of the link that owns one).
  void FocusLinkStop(int linkId);
  void CreateLinkStops();
  void DestroyLinkStops();
  // Chains the keyboard stops of links and form controls into one Tab order.
  void OrderTabStops();

  void LoadStream(std::u16string_view reference, std::span<const uint8_t> bytes, ThtDocType docType);
  void LoadDocument(std::unique_ptr<TBuffer> buffer, std::u16string_view reference, ThtDocType docType);
  void LoadUrl(std::u16string_view url, ThtDocType docType);
  void DoLoadFile(std::u16string_view fileName, ThtDocType docType);
  void DoLoadResource(std::u16string_view resourceName, ThtDocType docType);
  // Loads inside the history bracket: a changed file or kind leaves a history entry for the old one.
  template <typename F>
  void WithHistory(F&& load);
  void ParseInto(ThtDocument& doc, TBuffer& buffer, ThtDocType docType);
  void InitLoad();
  void ApplyDocumentDefaults(ThtDocument& doc) const;
  // The page's default font size in points: the control's own font with ParentFont, else DefFontSize.
  double DocumentFontSize() const;
  void ParseDone(const std::u16string& title, const std::u16string& base, const std::u16string& baseTarget);
  void Layout();
  void LayoutAt(int width, int height);
  TScrollFrame Frame() const;
  // The border panel's frame as it is drawn now (its width less its client width).
  int ShownBorderSize() const;
  TScrollGeometry Geometry(int contentWidth, int contentHeight) const;
  void DoScrollBars();
  void SetProcessing(bool value);
  void InsertIntoDocument(const std::function<void(bool& reformat)>& insert);
  void UpdateBorder();
  void HandleRetext();
  void StartMouseScroll();
  void MouseScrollStep();
  void EndMiddleScroll();
  void VScrollBarScroll(int value);
  void HScrollBarScroll(int value);
  void PaintDocument(ICanvas& canvas, const ThtRect& r);
  void Paint(QPaintEvent* event);
  std::unique_ptr<ThtDocument> MakeLaidOutCopy(int formatWidth, int height, int blHt, int& scrollWidth, int& maxY);
  // Draw, for the screen (a frame's picture within the outer window's paint) or not. A share in 0..1 takes the
  // place of yTop: the copy is drawn from that share of its own scroll range.
  void DrawCopy(ICanvas& canvas, int yTop, int formatWidth, int width, int height, bool forScreen, double share = -1);
  void SetBarValue(QScrollBar* bar, int value);
  // The screen cursor of a cursor id (LoadCursor).
  static Qt::CursorShape CursorShapeOf(int16_t cursor);
  bool Has(TDocViewerStateFlag f) const { return (FViewerState & f) != 0; }
  void Set(TDocViewerStateFlag f, bool on) {
    FViewerState = static_cast<TDocViewerState>(on ? (FViewerState | f) : (FViewerState & ~f));
  }

  // TViewerBase
  TColor FBackGround, FHotSpotColor, FVisitedColor, FOverColor;
  uint8_t FCharset = 1;
  int FCodePage = 0;
  TColor FFontColor;
  std::u16string FFontName = u"Serif", FPreFontName = u"Monospace";
  int FFontSize = 12, FHistoryMaxCount = 0, FImageCacheCount = 5, FVisitedMaxCount = 50;
  int16_t FLoadCursor = crHourGlass;
  int FMarginWidth = 10, FMarginHeight = 5;
  bool FNoSelect = false;
  double FPrintMarginLeft = 2.0, FPrintMarginRight = 2.0, FPrintMarginTop = 2.0, FPrintMarginBottom = 2.0;
  int FPrintMaxHPages = 2;
  double FPrintScale = 1.0;
  std::u16string FServerRoot;
  THtQuirksMode FQuirksMode = qmStandards;
  bool FParentColor = false, FParentFont = false;
  int FLastDpi = 0;  // the logical resolution the page was last laid out for

  // TDocViewer
  QFrame* FBorderPanel = nullptr;
  TPaintPanel* FPaintPanel = nullptr;
  QScrollBar* FHScrollBar = nullptr;
  QScrollBar* FVScrollBar = nullptr;
  int sbWidth = 0;
  std::u16string FText;
  THTMLBorderStyle FBorderStyle = htFocused;
  ThtScrollStyle FScrollBars = ssBoth;
  TDocViewerOptions FOptions = 0;
  TDocViewerState FViewerState = 0;
  ThtRetextMode FMustRetext = rtmNone;
  std::unique_ptr<ThtDocument> FSectionList;
  std::u16string FCurrentFile;
  ThtDocType FCurrentFileType = HTMLType;
  std::unique_ptr<TBuffer> FDocument;
  std::u16string FTitle;
  int FCaretPos = 0;
  int FMaxVertical = 0;
  int FScrollWidth = 0;
  std::u16string FURL, FTarget, FTitleAttr;
  int MiddleY = 0;
  int Sel1 = -1;
  TGestureEventInfo FLastEventInfo;
  // Each viewer steers its own guess of the vertical bar (positive: a bar was needed lately).
  int FVScrollGuess = 0;
  int FVLargeStep = 16, FHLargeStep = 16;
  int FWheelRemainder = 0;
  unsigned FTouchPanOptions = tpoHorizontal | tpoVertical;
  int FLayoutPasses = 0;
  bool FSettingBar = false;
  int FLastVPos = 0;
  QPoint FMousePos;
  QTimer* FHTMLTimer = nullptr;
  QTimer* FScrollTimer = nullptr;
  QPointer<QMenu> FPopupMenu;
  std::unique_ptr<IDocumentPainter> FPainter;

  // Pictures: the viewer's own image cache (vsLocalImageCache), the stream of a one-image page while it
  // loads, and the widened copy of a thin background picture.
  void WireImages(ThtDocument& doc, bool shown);
  void PaintBackgroundImage(ICanvas& canvas, const ThtRect& r);
  // The document's background picture as it is tiled (a thin one widened), none when there is none to show.
  ThtImage* PageBackgroundPicture();
  void ForgetBackgroundTile();
  std::unique_ptr<ThtImageCache> FImageCache;
  const std::vector<uint8_t>* FImageStream = nullptr;
  std::unique_ptr<ThtImage> FBackgroundTile;
  ThtImage* FBackgroundTileOf = nullptr;
  int FBackgroundTileFrame = 1;  // a GIF's frame the copy shows
  bool FBackgroundTileAcross = false, FBackgroundTileDown = false;

  // Links, history, visited links, base, opened style sheets, images inserted while processing.
  THtmlFrameBase* FFrameOwner = nullptr;
  std::vector<std::u16string> FVisited;
  ThvHistory FHistory;
  std::vector<std::shared_ptr<std::vector<uint8_t>>> FObjects;
  std::u16string FBase, FBaseEx, FBaseTarget;
  std::u16string FLinkText;
  std::vector<std::u16string> FLinkAttributes;
  QPoint FLinkStart;
  int FRefreshDelay = 0;
  std::u16string FRefreshURL;
  bool NoJump = false;
  struct TInsertedImage {
    std::u16string Src;
    std::unique_ptr<std::vector<uint8_t>> Stream;  // none for a missing stream
    std::unique_ptr<ThtPixmap> Bitmap;             // the bitmap form
    ThtImageTransparency Transparent = itrNone;
    int Color = -1;
  };
  std::vector<TInsertedImage> FInsertedImages;
  QTimer* FImagesInserted = nullptr;
  bool FImagesReformat = false;
  TDragOverEvent FOnDragOver;
  TDragDropEvent FOnDragDrop;
  TImageRequestedEvent FOnImageRequested;
  TBitmapRequestEvent FOnBitmapRequest;
  TBitmapRequestedEvent FOnBitmapRequested;
  std::vector<TLinkStop*> FLinkStops;
  bool FAutoSize = false;
  // Freed after the document is cleared and before it goes (the destructor), so the document's controls
  // stop calling back while the document still exists.
  std::unique_ptr<TViewerForms> FForms;
  std::unique_ptr<TViewerPrinting> FPrinting;
};

// The form data of a viewer's document, for history entries.
TFormData GetFormData(const TDocViewer& viewer);
void SetFormData(TDocViewer& viewer, const TFormData& data);

// ----- the viewer's start-up: the file-type list, the "HTML Format" clipboard name, the graphics state, the
// window system's image decoders and the built-in pictures (error picture, placeholder, scrolling cursors).
void InitDocViewer();

}  // namespace tidewell::htmlview
