// The viewer's links: following a link (UrlAction), expanding link names, visited links, the history, the
// expand/collapse links, style sheets the parser asks for, pictures inserted later, and the hover timer.

#include <QApplication>
#include <QCursor>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "htmlview/control/ui/doc_viewer.h"
#include "htmlview/control/ui/form_controls.h"
#include "htmlview/control/ui/print_engine.h"
#include "htmlview/css/css_text.h"
#include "htmlview/document/block.h"
#include "htmlview/images/image_obj.h"
#include "htmlview/input/url_conn.h"
#include "htmlview/input/url_helpers.h"
#include "platform/ui/posted_message.h"

namespace tidewell::htmlview {
namespace {

// Cuts at each line feed and keeps empty lines in between, but a final line feed adds no empty
// line after it: "a\n\nb\n" gives "a", "" and "b", and an empty string gives no lines.
std::vector<std::u16string> SplitLines(const std::u16string& s) {
  std::vector<std::u16string> lines;
  size_t i = 0;
  while (i < s.size()) {
    size_t j = s.find(u'\n', i);
    // The last line may have no line feed. Then j is the size, so i becomes size + 1 and the loop
    // ends.
    if (j == std::u16string::npos) j = s.size();
    lines.emplace_back(s.substr(i, j - i));
    i = j + 1;
  }
  return lines;
}

// The node of kind T registered under an id. Elements keep their ids in lower case; the tokenizer also files
// each id as written as a character position, and anchor names are upper case.
template <typename T>
T* FindId(const ThtDocument& doc, const std::u16string& id) {
  if (!doc.IDNameList) return nullptr;
  // The cast is part of the search: an object of another kind filed under one spelling is passed
  // over, and the next spelling is still tried.
  for (const std::u16string& key : {css::Lower(id), id, UpperAscii(id)})
    if (auto* o = dynamic_cast<T*>(doc.IDNameList->Find(key))) return o;
  return nullptr;
}

// The element an id names: a block's text section carries the block's properties (and so its id); the
// display belongs to the block.
TSectionBase* FindElement(const ThtDocument& doc, const std::u16string& id) {
  // Finds sections of any kind. Callers that change FDisplay need the block here, because a change
  // to its text section alone would not reach the block.
  TSectionBase* s = FindId<TSectionBase>(doc, id);
  if (!s || !s->IsTextSection()) return s;
  auto* owner = dynamic_cast<TSectionBase*>(s->FOwnerBlock);
  // The ids must match: a text section with an id of its own inside a block with another id stands
  // for itself.
  if (owner && owner->GetId() == s->GetId()) return owner;
  return s;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Run-time properties

void TDocViewer::SetBase(std::u16string_view value) {
  // Both bases take the same value here. HtmlExpandFilename reads FBase at each call, so a new
  // base counts from the next expansion on; nothing is reloaded.
  FBase = value;
  FBaseEx = value;
}

// Without a loaded document the viewer's own setting answers.
int TDocViewer::DocumentCodePage() const {
  return FDocument ? FDocument->CodePage() : FCodePage;
}

const std::vector<TFormControlObj*>& TDocViewer::FormControlList() const {
  return FSectionList->Forms->FormControlList;
}

int TDocViewer::PixelsPerInch() const {
  return logicalDpiY();
}

// ---------------------------------------------------------------------------------------------------------
// Hit test and following links

TPointInfo TDocViewer::GetURL(int x, int y) {
  return FPainter->GetURL(*FSectionList, x, y);
}

// Keeps the link's details for handlers to read. The call for the text also sets FLinkStart, so
// the three values belong to the same link.
void TDocViewer::TakeLinkInfo(const TPointInfo& info) {
  FLinkAttributes = SplitLines(info.Link.Attr);
  FLinkText = GetTextByIndices(info.Link.utStart, info.Link.utLast);
}

// Borrows the document's selection to read a range: sets SelB and SelE to the range's display
// positions, lets SelText collect the text, then puts the user's selection back. Nothing is
// repainted in between.
std::u16string TDocViewer::GetTextByIndices(int start, int last) {
  // A negative, empty or reversed range gives no text and leaves FLinkStart as it was.
  if (start < 0 || last < 0 || start >= last) return {};
  ThtDocument& d = *FSectionList;
  const int savedB = d.SelB, savedE = d.SelE;
  d.SelB = FindDisplayPos(start, false);
  d.SelE = FindDisplayPos(last, false);
  std::u16string text = SelText();
  int x = 0, y = 0;
  // Document y less the scroll offset gives the place in the visible area: a link at y 900 with
  // the bar at 700 starts at 200.
  if (d.SelB >= 0 && DisplayPosToXy(d.SelB, x, y)) FLinkStart = QPoint(x, y - FVScrollBar->value());
  d.SelB = savedB;
  d.SelE = savedE;
  return text;
}

// Posted and not called, so that the handler that noticed the click can return before following
// the link replaces the document under it.
void TDocViewer::TriggerUrlAction() {
  PostMessage(this, WM_URL_ACTION);
}

// Follows FURL in a fixed order: expand/collapse links first, then the host's OnHotSpotClick,
// which can stop everything after it, then the viewer's own loading or jump.
void TDocViewer::UrlAction() {
  if (ToggleIDExpand(FURL)) return;
  bool handled = false;
  if (OnHotSpotClick) OnHotSpotClick(this, FURL, handled);
  if (handled) return;
  // Taken before any jump, because BumpHistory needs the place the reader is leaving and reads the
  // new one itself.
  const int p = Position();
  std::u16string s, d;
  SplitFragment(FURL, s, d);
  // An empty file part means a link such as "#top", which can only move within the current page.
  if (!s.empty()) {
    s = HtmlExpandFilename(s);
    const ThtDocType t = GetFileType(s);
    // Plain text and pictures are loaded too, but without an entry in the visited list.
    if (t == TextType || t == ImgType) {
      LoadUrl(s + d, t);
      return;
    }
    // A file of any other type is left alone; a host that wants to open one does so in
    // OnHotSpotClick.
    if (t != HTMLType && t != XHtmlType) return;
    // Compared after expansion, so a relative link to the page already shown only moves within it
    // and does not load it again.
    if (s != FCurrentFile) {
      LoadUrl(s + d, t);
      AddVisitedLink(s + d);
    } else if (PositionTo(d)) {
      // The file stays the same and only the position differs, so no form data is passed: the
      // controls still hold their values. A fragment that is not found adds no history entry.
      BumpHistory(FCurrentFile, FTitle, p, nullptr, FCurrentFileType);
    }
  } else if (PositionTo(d)) {
    BumpHistory(FCurrentFile, FTitle, p, nullptr, FCurrentFileType);
  }
}

// Expands a name against the current file, the server root and the base. OnFilenameExpanded gets
// the result by reference and so has the last word on it.
std::u16string TDocViewer::HtmlExpandFilename(std::u16string_view filename, std::u16string_view currentFilename) {
  TExpandContext c;
  c.CurrentFile = FCurrentFile;
  c.ServerRoot = FServerRoot;
  c.Base = FBase;
  std::u16string result = ExpandHtmlFilename(filename, currentFilename, c);
  if (OnFilenameExpanded) OnFilenameExpanded(this, result);
  return result;
}

// ---------------------------------------------------------------------------------------------------------
// Visited links

std::u16string TDocViewer::LinkFullUrl(const TFontObj& run) {
  const std::u16string& url = run.Url().URL;
  // A fragment-only link is joined to the current file directly, without expansion or its event:
  // "#top" in "a.htm" becomes "a.htm#top".
  if (!url.empty() && url[0] == '#') return FCurrentFile + url;
  return HtmlExpandFilename(url);
}

void TDocViewer::SetVisitedMaxCount(int value) {
  // Negative counts mean 0, and 0 switches visited links off: the list is emptied and the links on
  // the page lose their mark.
  value = std::max(value, 0);
  if (value == FVisitedMaxCount) return;
  FVisitedMaxCount = value;
  if (value > 0) {
    // The newest entries stand first, so cutting the end drops the oldest.
    if (static_cast<int>(FVisited.size()) > value) FVisited.resize(static_cast<size_t>(value));
    return;
  }
  FVisited.clear();
  if (FSectionList->LinkList)
    for (TFontObj* run : *FSectionList->LinkList) run->SetVisited(false);
  FPaintPanel->update();
}

// Keeps the list with the latest visit first. With room for three, adding d to c, b, a gives d, c,
// b; visiting a again in c, b, a gives a, c, b.
void TDocViewer::AddVisitedLink(std::u16string_view s) {
  // A viewer that belongs to a frame owner records nothing here.
  if (FFrameOwner || FVisitedMaxCount <= 0) return;
  int index = -1;
  for (size_t i = 0; i < FVisited.size(); ++i)
    if (css::SameText(FVisited[i], s)) {
      index = static_cast<int>(i);
      break;
    }
  // Already the latest entry, so neither the order nor the marks change.
  if (index == 0) return;
  if (index < 0) {
    // The page on show may hold links to the new address, so they are marked at once; the surface
    // is repainted only if one was found.
    if (FSectionList->LinkList) {
      bool any = false;
      for (TFontObj* run : *FSectionList->LinkList)
        if (LinkFullUrl(*run) == s) {
          run->SetVisited(true);
          any = true;
        }
      if (any) FPaintPanel->update();
    }
    FVisited.insert(FVisited.begin(), std::u16string(s));
  } else {
    // Moved out before the erase, which would destroy the string, and put back at the front.
    std::u16string entry = std::move(FVisited[static_cast<size_t>(index)]);
    FVisited.erase(FVisited.begin() + index);
    FVisited.insert(FVisited.begin(), std::move(entry));
  }
  if (static_cast<int>(FVisited.size()) > FVisitedMaxCount) FVisited.resize(static_cast<size_t>(FVisitedMaxCount));
}

// Marks the links of the loaded page that are in the list. It only sets marks and does not clear
// one, and it leaves the repaint to the caller.
void TDocViewer::CheckVisitedLinks() {
  if (FVisitedMaxCount <= 0 || FVisited.empty() || !FSectionList->LinkList) return;
  for (TFontObj* run : *FSectionList->LinkList) {
    const std::u16string full = LinkFullUrl(*run);
    for (const auto& v : FVisited)
      if (css::SameText(v, full)) {
        run->SetVisited(true);
        break;
      }
  }
}

// ---------------------------------------------------------------------------------------------------------
// History

void TDocViewer::SetHistoryMaxCount(int value) {
  // A lower limit does not trim the history but empties it, and through ClearHistory the current
  // file name as well; a higher one keeps the entries.
  if (value < 0 || value == FHistoryMaxCount) return;
  if (value < FHistoryMaxCount) ClearHistory();
  FHistoryMaxCount = value;
}

void TDocViewer::ClearHistory() {
  // Counted before the clearing, so that hosts hear of a change only when there were entries to
  // lose.
  const bool had = FHistory.Count() > 0;
  FHistory.Clear();
  // With no current file BumpHistory adds nothing, and SetHistoryIndex has no page state to save.
  FCurrentFile.clear();
  if (had && OnHistoryChange) OnHistoryChange(this);
}

// Called after the viewer has moved: the arguments describe the place left, the members the place
// reached. Index 0 is the newest entry. From D, B, A with B current, a move to E updates B, drops
// D and gives E, B, A.
void TDocViewer::BumpHistory(const std::u16string& oldFileName, const std::u16string& oldTitle, int oldPos,
                             std::unique_ptr<TFormData> oldFormData, ThtDocType oldDocType) {
  // Nothing is recorded with the history off, with no file, or when file, type and position are
  // all unchanged.
  if (FHistoryMaxCount <= 0 || FCurrentFile.empty() ||
      (oldFileName == FCurrentFile && oldDocType == FCurrentFileType && oldPos == Position()))
    return;  // the form data goes with the unique_ptr
  const int index = FHistory.Index();
  if (FHistory.Count() > index && !oldFileName.empty()) {
    // The entry the reader was on is brought up to date first, so that going back returns to the
    // place that was left and not to where the entry was made.
    ThvHistoryItem* item = FHistory.GetItem(index);
    const bool fileChanged = item->Url != oldFileName || oldFileName != FCurrentFile;
    item->Url = oldFileName;
    item->Title = oldTitle;
    item->Position = oldPos;
    item->FileType = oldDocType;
    // Form values are kept only when the page changes; after a jump inside one page the live
    // controls still have them.
    item->FormData = fileChanged ? std::move(oldFormData) : nullptr;
    // The entries in front of the current one lay ahead of the reader, and a new move makes them
    // unreachable. Each deletion shifts the rest, so it is always entry 0 that goes. The item
    // pointer is not used after this.
    for (int i = 0; i < index; ++i) FHistory.Delete(0);
  }
  // The updated entry now stands at 0; the new one goes in front of it and is the current one.
  FHistory.SetIndex(0);
  auto entry = std::make_unique<ThvHistoryItem>();
  entry->Url = FCurrentFile;
  entry->Title = FTitle;
  entry->Position = Position();
  entry->FileType = FCurrentFileType;
  FHistory.Insert(0, std::move(entry));
  while (FHistory.Count() > FHistoryMaxCount) FHistory.Delete(FHistory.Count() - 1);
  if (OnHistoryChange) OnHistoryChange(this);
}

void TDocViewer::SetHistoryIndex(int value) {
  // Refused while the viewer is processing, for the index already current, and outside 0 to
  // Count() - 1.
  if (Has(vsProcessing) || value == FHistory.Index() || value < 0 || value >= FHistory.Count()) return;
  if (!FCurrentFile.empty()) {
    // The state of the page being left is stored while the members and controls still describe it;
    // the load below replaces them.
    ThvHistoryItem* item = FHistory.GetItem(FHistory.Index());
    item->Url = FCurrentFile;
    item->Title = FTitle;
    item->Position = Position();
    item->FileType = FCurrentFileType;
    // Form values are stored under the entry FindFirstOfUrl gives, not always the current one. The
    // restore below looks it up the same way, so the entries of one page share one set of values.
    FHistory.GetItem(FHistory.FindFirstOfUrl(FCurrentFile, FHistory.Index()))->FormData = FormData();
  }
  FHistory.SetIndex(value);
  ThvHistoryItem* item = FHistory.GetItem(value);
  // Between two entries of the same file and type only the position changes, without a reload.
  if (item->Url != FCurrentFile || item->FileType != FCurrentFileType) LoadHistoryItem(item);
  SetPosition(item->Position);
  ThvHistoryItem* withForm = FHistory.GetItem(FHistory.FindFirstOfUrl(item->Url, value));
  if (withForm->FormData) {
    SetFormData(withForm->FormData.get());
    // Used once: the controls hold the values now, and leaving the page stores them afresh.
    withForm->FormData.reset();
  }
  if (OnHistoryChange) OnHistoryChange(this);
}

// The host may load the entry itself by setting handled; otherwise a "res" address goes to the
// program's resources and anything else is loaded as a file.
void TDocViewer::LoadHistoryItem(ThvHistoryItem* item) {
  bool handled = false;
  if (OnLoadHistoryItem) OnLoadHistoryItem(this, item, handled);
  if (handled) return;
  std::u16string scheme, rest;
  SplitScheme(item->Url, scheme, rest);
  if (scheme == u"res") {
    std::u16string ext;
    // The extension is split off but not needed, since the entry remembers its document type.
    DoLoadResource(SplitResourceName(item->Url, ext), item->FileType);
  } else {
    DoLoadFile(item->Url, item->FileType);
  }
}

// Null when the page has no forms, which SetFormData accepts and ignores.
std::unique_ptr<TFormData> TDocViewer::FormData() {
  if (!FSectionList->Forms || FSectionList->Forms->HtmlFormList.empty()) return nullptr;
  return std::make_unique<TFormData>(FForms->GetFormData());
}

void TDocViewer::SetFormData(const TFormData* value) {
  if (value) FForms->SetFormData(*value);
}

// ---------------------------------------------------------------------------------------------------------
// Expand/collapse links and element display

bool TDocViewer::ToggleIDExpand(std::u16string_view url) {
  // Swaps the display of two elements: "IDEXPAND_menu" exchanges that of "menuPlus" and
  // "menuMinus", so one shows where the other did. The prefix may be in either case.
  static constexpr std::u16string_view kPrefix = u"IDEXPAND_";
  if (url.size() < kPrefix.size() || UpperAscii(url.substr(0, kPrefix.size())) != kPrefix) return false;
  const std::u16string n(url.substr(kPrefix.size()));
  // Both values are read before either is written; otherwise the second element would get its own
  // value back.
  const ThtDisplayStyle plus = GetIDDisplay(n + u"Plus");
  const ThtDisplayStyle minus = GetIDDisplay(n + u"Minus");
  SetIDDisplay(n + u"Plus", minus);
  SetIDDisplay(n + u"Minus", plus);
  // SetIDDisplay only stores the value, so the page must be laid out again for the swap to show.
  Reformat();
  // True for the prefix alone, even if no such elements exist, so UrlAction does not take the
  // address for a file.
  return true;
}

TSectionBase* TDocViewer::GetIDControl(const std::u16string& id) {
  // A form control wins over a picture with the same id; with neither, the result is null.
  if (auto* control = FindId<TFormControlObj>(*FSectionList, id)) return control;
  return FindId<TImageObj>(*FSectionList, id);
}

// An unknown id reads as pdUnassigned, the same answer as for an element with no display set.
ThtDisplayStyle TDocViewer::GetIDDisplay(const std::u16string& id) {
  auto* node = FindElement(*FSectionList, id);
  return node ? node->FDisplay : pdUnassigned;
}

void TDocViewer::SetIDDisplay(const std::u16string& id, ThtDisplayStyle value) {
  auto* node = FindElement(*FSectionList, id);
  if (!node || node->FDisplay == value) return;
  // Hidden before the change, or a control inside an element that disappears could stay on the
  // surface at its old place. The caller reformats afterwards.
  if (FSectionList->Forms) FSectionList->Forms->HideControls();
  node->FDisplay = value;
}

// ---------------------------------------------------------------------------------------------------------
// A focused link or control into view

void TDocViewer::ScrollIntoView(TFontObj* link) {
  if (!link || NoJump) return;
  const int y = link->FYValue;
  const int pos = FVScrollBar->value();
  const int ch = FPaintPanel->height();
  // A link above the view goes to its top, one below or within 30 pixels of the bottom to its
  // middle. With the bar at 1000 and a height of 600, y 900 scrolls to 900 and y 1580 to 1280; y
  // 1500 does not scroll.
  if (y < pos)
    SetVScrollBarPosition(y);
  else if (y > pos + ch - 30)
    SetVScrollBarPosition(y - ch / 2);
  FPaintPanel->update();
}

void TDocViewer::ScrollIntoView(int drawY, int) {
  const int pos = FVScrollBar->value();
  const int ch = FPaintPanel->height();
  // Unlike the overload for links, this one centres in both directions and keeps 20 pixels free at
  // the bottom.
  if (drawY < pos || drawY > pos + ch - 20) SetVScrollBarPosition(drawY - ch / 2);
  FPaintPanel->update();
}

// ---------------------------------------------------------------------------------------------------------
// Style sheets the parser asks for

std::shared_ptr<std::vector<uint8_t>> TDocViewer::htStreamRequest(std::u16string& url, std::u16string& pathOfUrl) {
  // Gets the bytes from the host or, failing that, from a file or resource. The url is rewritten
  // to its expanded form, and pathOfUrl gets the folder when it is known. Null means there is
  // nothing to load.
  pathOfUrl.clear();
  std::shared_ptr<std::vector<uint8_t>> stream;
  if (OnhtStreamRequest) {
    if (FSectionList->OnExpandName) {
      // Starts as the url itself, so a handler that leaves the result untouched keeps the name as
      // it was.
      std::u16string expanded = url;
      FSectionList->OnExpandName(FSectionList.get(), url, expanded);
      url = expanded;
      pathOfUrl = UrlBase(url);
      // With a name handler set, the host's answer is final, even a null one. Without it, a null
      // answer falls through to the default request.
      OnhtStreamRequest(this, url, stream);
      return stream;
    }
    OnhtStreamRequest(this, url, stream);
    if (stream) return stream;
  }
  // The default request: a file (or a program resource) named by the expanded URL.
  url = HtmlExpandFilename(url);
  std::u16string scheme, rest;
  SplitScheme(url, scheme, rest);
  if (scheme != u"res") {
    const std::u16string path = FileUrlToPath(url);
    const size_t slash = path.rfind(u'/');
    // The slash stays in: "/docs/css/main.css" gives "/docs/css/". A path without a slash, or a
    // resource, gives an empty folder.
    pathOfUrl = slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
    std::error_code ec;
    const std::string name = css::ToUtf8(path);
    // The error code keeps the test from throwing, and it rules out folders, which some platforms
    // let a stream open.
    if (!std::filesystem::is_regular_file(name, ec)) return nullptr;
    std::ifstream in(name, std::ios::binary);
    if (!in) return nullptr;
    stream = std::make_shared<std::vector<uint8_t>>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  } else {
    std::u16string ext;
    const std::u16string name = SplitResourceName(url, ext);
    const auto bytes = ThtResourceConnection::CreateResourceStream(name, DocTypeFromExtension(ext));
    if (!bytes) return nullptr;
    stream = std::make_shared<std::vector<uint8_t>>(bytes->begin(), bytes->end());
  }
  // The viewer keeps its own share of the bytes it read, so they outlive the caller's pointer.
  // Streams supplied by the host are not kept here.
  FObjects.push_back(stream);
  return stream;
}

void TDocViewer::htStreamRequested(const std::u16string& url, const std::shared_ptr<std::vector<uint8_t>>& stream) {
  if (OnhtStreamRequested) OnhtStreamRequested(this, url, stream);
}

// ---------------------------------------------------------------------------------------------------------
// Pictures

void TDocViewer::DoGetImage(const std::u16string& src, const std::vector<uint8_t>*& stream) {
  // A stream already set on the viewer comes before the event; with neither, the caller's pointer
  // stays as it was.
  if (FImageStream)
    stream = FImageStream;
  else if (OnImageRequest)
    OnImageRequest(this, src, stream);
}

// Puts a picture into the document now: one that changes the layout leaves the reformat to the inserted-images
// timer, any other is only repainted.
void TDocViewer::InsertIntoDocument(const std::function<void(bool& reformat)>& insert) {
  bool reformat = false;
  // While this is set, InsertImage puts further pictures in the queue, so an insertion does not
  // start inside another. Both ways out clear it, or the queue would never be emptied.
  SetProcessing(true);
  try {
    insert(reformat);
  } catch (...) {
    SetProcessing(false);
    throw;
  }
  SetProcessing(false);
  if (reformat) {
    // InsertQueuedImages picks this flag up on the timer's tick, so pictures that arrive close
    // together share one layout.
    FImagesReformat = true;
    FImagesInserted->start();
  } else {
    FPaintPanel->update();
  }
}

void TDocViewer::InsertImage(const std::u16string& src, const std::vector<uint8_t>* stream) {
  if (Has(vsProcessing)) {
    TInsertedImage e;
    e.Src = src;
    // The bytes are copied because the caller's buffer may be gone by the timer's tick. The two
    // marker streams are recognised by address and not copied; an entry without bytes is later
    // inserted as FailedStream().
    if (stream && stream != PendingStream() && stream != FailedStream())
      e.Stream = std::make_unique<std::vector<uint8_t>>(*stream);
    FInsertedImages.push_back(std::move(e));
    FImagesInserted->start();
    return;
  }
  InsertIntoDocument([&](bool& reformat) { FSectionList->InsertImage(src, stream, reformat); });
}

void TDocViewer::InsertImage(const std::u16string& src, std::unique_ptr<ThtPixmap> bitmap,
                             ThtImageTransparency transparent, int color) {
  if (Has(vsProcessing)) {
    TInsertedImage e;
    e.Src = src;
    // The queue takes over the bitmap. On the direct path below it is only lent to the document
    // and freed on return.
    e.Bitmap = std::move(bitmap);
    e.Transparent = transparent;
    e.Color = color;
    FInsertedImages.push_back(std::move(e));
    FImagesInserted->start();
    return;
  }
  InsertIntoDocument(
      [&](bool& reformat) { FSectionList->InsertImage(src, bitmap.get(), color, transparent, reformat); });
}

void TDocViewer::InsertedImagesTimer() {
  if (Has(vsProcessing)) return;  // the timer keeps running: the next tick tries again
  FImagesInserted->stop();
  InsertQueuedImages();
  // The layout and the background request can bring in more pictures after the queue was emptied;
  // these wait for another tick.
  if (!FInsertedImages.empty()) FImagesInserted->start();
}

void TDocViewer::KeepPositionAcrossLayout() {
  // Read before the layout and set after it, since a picture that changes size above the reader's
  // place moves all that follows.
  const int pos = Position();
  Layout();
  SetPosition(pos);
}

void TDocViewer::InsertQueuedImages() {
  SetProcessing(true);
  try {
    bool reformat = FImagesReformat;
    // Taken over and cleared at the start, so a layout asked for by InsertIntoDocument is done
    // once, together with the queue's own.
    FImagesReformat = false;
    while (!FInsertedImages.empty()) {
      // Taken out of the queue before the insertion, which may add entries and so move the
      // vector's storage.
      TInsertedImage e = std::move(FInsertedImages.front());
      FInsertedImages.erase(FInsertedImages.begin());
      bool r = false;
      if (e.Bitmap)
        FSectionList->InsertImage(e.Src, e.Bitmap.get(), e.Color, e.Transparent, r);
      else
        FSectionList->InsertImage(e.Src, e.Stream ? e.Stream.get() : FailedStream(), r);
      reformat = reformat || r;
    }
    FSectionList->GetBackgroundImage();
    // One layout for the whole queue, and only if at least one picture asked for it.
    if (reformat && FSectionList->Count() > 0) KeepPositionAcrossLayout();
    FPaintPanel->update();
  } catch (...) {
    SetProcessing(false);
    throw;
  }
  SetProcessing(false);
}

void TDocViewer::ReplaceImage(const std::u16string& nameID, std::span<const uint8_t> newImage) {
  auto* image = FindId<TImageObj>(*FSectionList, nameID);
  if (!image) return;
  image->ReplaceImage(newImage);
  // When the size is already known the new picture fills the same space and a repaint is enough;
  // otherwise the page is laid out again.
  if (!image->ClientSizeKnown && FSectionList->Count() > 0) {
    FSectionList->GetBackgroundImage();
    KeepPositionAcrossLayout();
  }
  FPaintPanel->update();
}

void TDocViewer::SetViewImages(bool value) {
  if (Has(vsProcessing) || value == FSectionList->ShowImages) return;
  const bool cursorChanged = FLoadCursor != crDefault;
  if (cursorChanged) QApplication::setOverrideCursor(CursorShapeOf(FLoadCursor));
  SetProcessing(true);
  // Shared by the normal end and the exception path. Qt keeps override cursors on a stack, so each
  // one set must be restored once.
  const auto finish = [&] {
    if (cursorChanged) QApplication::restoreOverrideCursor();
    SetProcessing(false);
  };
  try {
    FSectionList->ShowImages = value;
    if (FSectionList->Count() > 0) {
      FSectionList->GetBackgroundImage();
      KeepPositionAcrossLayout();
      FPaintPanel->update();
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

void TDocViewer::SetImageCache(ThtImageCache* cache) {
  // The document stores the bare pointer, so the caller's cache must stay alive as long as it is
  // in use here.
  FSectionList->ImageCache = cache;
  Set(vsLocalImageCache, false);
}

// ---------------------------------------------------------------------------------------------------------
// The hover timer: once the mouse has left the surface, link and picture hover states end.

void TDocViewer::HoverTimerTimer() {
  FHTMLTimer->stop();
  // The rectangle alone is not enough: another window or a control may cover the surface at that
  // point, and then widgetAt gives that widget and the hover ends.
  if (FPaintPanel->isVisible() && FPaintPanel->rect().contains(FPaintPanel->mapFromGlobal(QCursor::pos())) &&
      QApplication::widgetAt(QCursor::pos()) == FPaintPanel)
    return;
  FSectionList->CancelActives();
  // The host hears of it only if a link was under the mouse; the empty address tells it that the
  // hover is over.
  if (!FURL.empty()) {
    FURL.clear();
    FTarget.clear();
    if (OnHotSpotCovered) OnHotSpotCovered(this, u"");
  }
}

// ---------------------------------------------------------------------------------------------------------
// Meta elements

void TDocViewer::DoMeta(const std::u16string& httpEq, const std::u16string& name, const std::u16string& content) {
  // OnMeta hears every element passed in; a refresh is worked out only if OnMetaRefresh is set,
  // and is stored here, not carried out. "5; url=next.htm" gives a delay of 5 and the address
  // "next.htm".
  if (OnMeta) OnMeta(this, httpEq, name, content);
  if (!OnMetaRefresh || !css::SameText(httpEq, u"refresh")) return;
  const size_t semi = content.find(u';');
  const std::u16string head = css::Trim(semi == std::u16string::npos ? content : content.substr(0, semi));
  int64_t delay = -1;
  // A head that is not a number counts as -1, and a negative delay drops the refresh and keeps the
  // earlier values.
  if (!css::TryStrToInt(head, delay)) delay = -1;
  if (delay < 0) return;
  // Searched in a lower-case copy but cut from the original, so "URL=" is found and the address
  // keeps its case.
  const size_t u = css::Lower(content).find(u"url=");
  FRefreshURL = u == std::u16string::npos ? std::u16string() : content.substr(u + 4);
  // A delay of 0 becomes 1, and the cap of 1000000 also makes the value fit an int.
  FRefreshDelay = delay == 0 ? 1 : static_cast<int>(std::min<int64_t>(delay, 1000000));
}

void TDocViewer::SetOnDragOver(TDragOverEvent handler) {
  FOnDragOver = std::move(handler);
  // The two drag handlers share one switch: clearing one leaves drops on while the other is set.
  FPaintPanel->setAcceptDrops(FOnDragOver || FOnDragDrop);
}

void TDocViewer::SetOnDragDrop(TDragDropEvent handler) {
  FOnDragDrop = std::move(handler);
  FPaintPanel->setAcceptDrops(FOnDragOver || FOnDragDrop);
}

void TDocViewer::ControlMouseMove(QWidget* control, const std::u16string& controlTitle, QPoint origin,
                                  Qt::KeyboardModifiers shift, int x, int y) {
  if (!control) return;
  PaintPanelMouseMove(Qt::NoButton, shift, x, y);
  // Set after the move was passed on, so the control's own title has the last word; if it has
  // none, the title of the element under it is used.
  FTitleAttr = controlTitle;
  if (FTitleAttr.empty()) {
    const TPointInfo info = GetURL(origin.x() + x, origin.y() + y);
    if (info.Result & guTitle) FTitleAttr = info.Title;
  }
  control->setToolTip(QString::fromUtf16(FTitleAttr.data(), static_cast<qsizetype>(FTitleAttr.size())));
}

void TDocViewer::RepaintAll() {
  if (FSectionList->Forms) FSectionList->Forms->HideControls();
  // Qt's repaint paints at once, where update would wait for the event loop.
  FPaintPanel->repaint();
}

TDocViewer* TDocViewer::CreateCopy(QWidget* owner, const TDocViewer& source) const {
  return CopySettings(new TDocViewer(owner), source);
}

// Copies settings and handlers, not the page, the history entries or the visited list. Setters are
// used where a change has further effects, plain assignment elsewhere. A new setting or event must
// be added here too, or frames made by CreateFrameViewer will lack it.
TDocViewer* TDocViewer::CopySettings(TDocViewer* v, const TDocViewer& source) {
  // TViewerBase: character set, code page, colours, fonts, cursor, selection, server root, margins, print
  // settings, quirks mode, history, cache and visited counts, and every event.
  v->FCharset = source.FCharset;
  v->FCodePage = source.FCodePage;
  v->FBackGround = source.FBackGround;
  v->SetDefFontColor(source.FFontColor);
  v->SetDefFontName(source.FFontName);
  v->SetDefFontSize(source.FFontSize);
  v->SetDefHotSpotColor(source.FHotSpotColor);
  v->SetDefOverLinkColor(source.FOverColor);
  v->SetDefVisitedLinkColor(source.FVisitedColor);
  v->SetDefPreFontName(source.FPreFontName);
  v->FLoadCursor = source.FLoadCursor;
  v->SetNoSelect(source.FNoSelect);
  v->SetServerRoot(source.FServerRoot);
  v->FMarginWidth = source.FMarginWidth;
  v->FMarginHeight = source.FMarginHeight;
  v->FPrintMarginLeft = source.FPrintMarginLeft;
  v->FPrintMarginRight = source.FPrintMarginRight;
  v->FPrintMarginTop = source.FPrintMarginTop;
  v->FPrintMarginBottom = source.FPrintMarginBottom;
  v->FPrintMaxHPages = source.FPrintMaxHPages;
  v->FPrintScale = source.FPrintScale;
  v->FQuirksMode = source.FQuirksMode;
  v->SetHistoryMaxCount(source.FHistoryMaxCount);
  v->SetImageCacheCount(source.FImageCacheCount);
  v->SetVisitedMaxCount(source.FVisitedMaxCount);
  v->setCursor(source.cursor());
  v->FParentColor = source.FParentColor;
  v->FParentFont = source.FParentFont;
  // FBackGround was assigned directly above, so the document has to be told of the colour
  // separately.
  v->FSectionList->SetBackground(v->FBackGround);
  // TDocViewer: base, border, bars, options.
  v->FBase = source.FBase;
  v->FBaseEx = source.FBaseEx;
  v->FBaseTarget = source.FBaseTarget;
  v->SetBorderStyle(source.FBorderStyle);
  v->FScrollBars = source.FScrollBars;
  v->SetHtOptions(source.FOptions);
  // Events.
  v->OnProgress = source.OnProgress;
  v->OnProcessing = source.OnProcessing;
  v->OnParseBegin = source.OnParseBegin;
  v->OnParseEnd = source.OnParseEnd;
  v->OnMouseDown = source.OnMouseDown;
  v->OnMouseUp = source.OnMouseUp;
  v->OnMouseMove = source.OnMouseMove;
  v->OnMouseDouble = source.OnMouseDouble;
  v->OnHotSpotCovered = source.OnHotSpotCovered;
  v->OnHotSpotClick = source.OnHotSpotClick;
  v->OnHistoryChange = source.OnHistoryChange;
  v->OnLoadHistoryItem = source.OnLoadHistoryItem;
  v->OnFilenameExpanded = source.OnFilenameExpanded;
  v->OnhtStreamRequest = source.OnhtStreamRequest;
  v->OnhtStreamRequested = source.OnhtStreamRequested;
  v->OnImageRequest = source.OnImageRequest;
  v->OnSoundRequest = source.OnSoundRequest;
  v->OnMeta = source.OnMeta;
  v->OnMetaRefresh = source.OnMetaRefresh;
  v->OnLink = source.OnLink;
  v->OnInclude = source.OnInclude;
  v->OnScript = source.OnScript;
  v->OnImageClick = source.OnImageClick;
  v->OnImageOver = source.OnImageOver;
  v->OnRightClick = source.OnRightClick;
  v->OnSectionClick = source.OnSectionClick;
  v->OnSectionOver = source.OnSectionOver;
  v->OnKeyDown = source.OnKeyDown;
  v->OnMouseWheel = source.OnMouseWheel;
  v->SetTouchPanOptions(source.TouchPanOptions());
  v->OnEnter = source.OnEnter;
  v->OnExit = source.OnExit;
  v->OnHotSpotTargetClick = source.OnHotSpotTargetClick;
  v->OnHotSpotTargetCovered = source.OnHotSpotTargetCovered;
  // These go through setters because each one installs a callback on the document that captures
  // its viewer; copying the callbacks would leave them calling the source.
  v->SetOnImageRequested(source.FOnImageRequested);
  v->SetOnBitmapRequest(source.FOnBitmapRequest);
  v->SetOnBitmapRequested(source.FOnBitmapRequested);
  v->SetOnDragOver(source.FOnDragOver);
  v->SetOnDragDrop(source.FOnDragDrop);
  // The form and embedded-control events.
  const TViewerForms& from = *source.FForms;
  TViewerForms& to = *v->FForms;
  to.SetOnFormSubmit(from.OnFormSubmit());
  to.OnObjectClick = from.OnObjectClick;
  to.OnObjectFocus = from.OnObjectFocus;
  to.OnObjectBlur = from.OnObjectBlur;
  to.OnObjectChange = from.OnObjectChange;
  to.OnFileBrowse = from.OnFileBrowse;
  to.OnPanelCreate = from.OnPanelCreate;
  to.OnPanelDestroy = from.OnPanelDestroy;
  to.OnPanelPrint = from.OnPanelPrint;
  to.OnObjectTag = from.OnObjectTag;
  to.OnCreateIFrameControl = from.OnCreateIFrameControl;
  // Set on the viewer and not on its forms, because the setter also connects the copy's document
  // to the handler.
  v->SetOnExpandName(from.OnExpandName);
  // The printing events (a viewer that never printed has none).
  if (source.FPrinting) {
    const TViewerPrinting& pf = *source.FPrinting;
    TViewerPrinting& pt = v->Printing();
    pt.OnPrinting = pf.OnPrinting;
    pt.OnPrinted = pf.OnPrinted;
    pt.OnPrintHeader = pf.OnPrintHeader;
    pt.OnPrintFooter = pf.OnPrintFooter;
    pt.OnPrintHTMLHeader = pf.OnPrintHTMLHeader;
    pt.OnPrintHTMLFooter = pf.OnPrintHTMLFooter;
    pt.OnPageEvent = pf.OnPageEvent;
    pt.OnLinkDrawn = pf.OnLinkDrawn;
  }
  return v;
}

// The host may supply the frame's viewer; without a callback, or if it returns null, a copy is
// made with owner as its parent.
IFormsViewer& TDocViewer::CreateFrameViewer(QWidget* owner) {
  TDocViewer* v = FForms->OnCreateIFrameControl ? FForms->OnCreateIFrameControl(this, owner) : nullptr;
  // Without the host's viewer: one of this viewer's class with every setting and handler of this one, the
  // default size of a frame (a host's viewer keeps the size the host gave it).
  if (!v) {
    v = CreateCopy(owner, *this);
    v->resize(300, 150);
  }
  // The depth counts from the frame's place: a host's viewer may come without a parent (the frame puts it on
  // its owner later), and its frames must stop at the same depth as the viewer's own.
  if (v != this) v->Forms().SetFrameLevel(FForms->FrameLevel() + 1);
  return *v;
}

TFormData GetFormData(const TDocViewer& viewer) {
  return viewer.Forms().GetFormData();
}

void SetFormData(TDocViewer& viewer, const TFormData& data) {
  viewer.Forms().SetFormData(data);
}

// The document's callback exists only while a handler is set. It captures this and reads the
// member at each call.
void TDocViewer::SetOnImageRequested(TImageRequestedEvent handler) {
  FOnImageRequested = std::move(handler);
  if (FOnImageRequested)
    FSectionList->GottenImage = [this](ThtDocument*, const std::u16string& src, const std::vector<uint8_t>* stream) {
      FOnImageRequested(this, src, stream);
    };
  else
    FSectionList->GottenImage = nullptr;
}

// The bitmap and its colour come back by reference, so the handler's changes reach the document
// directly.
void TDocViewer::SetOnBitmapRequest(TBitmapRequestEvent handler) {
  FOnBitmapRequest = std::move(handler);
  if (FOnBitmapRequest)
    FSectionList->GetBitmap = [this](ThtDocument*, const std::u16string& src, ThtPixmap*& bitmap, int& color) {
      FOnBitmapRequest(this, src, bitmap, color);
    };
  else
    FSectionList->GetBitmap = nullptr;
}

void TDocViewer::SetOnBitmapRequested(TBitmapRequestedEvent handler) {
  FOnBitmapRequested = std::move(handler);
  if (FOnBitmapRequested)
    FSectionList->GottenBitmap = [this](ThtDocument*, const std::u16string& src, ThtPixmap* bitmap, int color) {
      FOnBitmapRequested(this, src, bitmap, color);
    };
  else
    FSectionList->GottenBitmap = nullptr;
}

void TDocViewer::SetOnExpandName(TExpandNameEvent handler) {
  // The handler is kept in two places, for the forms and for the document. htStreamRequest tests
  // the document's one to choose its path, so an empty handler must clear that too.
  FForms->OnExpandName = handler;
  if (handler)
    FSectionList->OnExpandName = [this, handler](ThtDocument*, const std::u16string& src, std::u16string& result) {
      handler(this, src, result);
    };
  else
    FSectionList->OnExpandName = nullptr;
}

}  // namespace tidewell::htmlview
