/*
 * Holds pictures as encoded raster bytes or SVG, steps through the frames of GIF data, and keeps
 * named pictures in a container that asks its controls to repaint. File, stream and resource loads
 * meet in TakeData, which chooses the kind, then has UpdateImageInfo count the frames and measure;
 * Step relies on that count. Items and containers create their picture or collection on first use,
 * through virtual methods a derived class can replace. Containers and their clients list each
 * other, so that either may be destroyed first.
 */
#include "graphics/pictures/ui/html_picture.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "graphics/pictures/image_headers.h"
#include "graphics/pictures/ui/picture_draw.h"
#include "platform/ascii_case.h"
#include "platform/resources.h"

namespace tidewell {

namespace {

// Reads a 16-bit number stored low byte first: bytes 2C 01 give 0x2C + 0x100 = 300. If either byte
// lies outside the data the result is 0, so callers need no range check for truncated files.
uint16_t Word(const std::string& d, int64_t at) {
  if (at < 0 || at + 1 >= static_cast<int64_t>(d.size())) return 0;
  return static_cast<uint16_t>(static_cast<uint8_t>(d[at]) | (static_cast<uint8_t>(d[at + 1]) << 8));
}

}  // namespace

THTMLPicture::THTMLPicture() {
  // Makes Draw choose the transparent mode unless a user of the picture turns it off.
  SetTransparent(true);
}

bool THTMLPicture::Empty() const {
  return HasSVG() ? TVgSVGBitmap::Empty() : FIsEmpty;
}
int THTMLPicture::Width() const {
  return HasSVG() ? TVgSVGBitmap::Width() : FWidth;
}
int THTMLPicture::Height() const {
  return HasSVG() ? TVgSVGBitmap::Height() : FHeight;
}

// The four letters are common to both GIF versions, GIF87a and GIF89a.
bool THTMLPicture::IsGIF() const {
  return FDatastream.size() >= 5 && FDatastream.compare(0, 4, "GIF8") == 0;
}

// Finds the n-th frame, counted from 1, by its graphic control extension: 21 F9 04, a packed byte,
// two delay bytes, the transparent index, a zero, then 2C, which opens the image descriptor. A
// frame without that extension directly before its descriptor is not counted. The result is the
// offset of the 21, or -1.
int64_t THTMLPicture::FrameMarker(int n) const {
  if (!IsGIF() || n < 1) return -1;
  const auto size = static_cast<int64_t>(FDatastream.size());
  const auto* d = reinterpret_cast<const uint8_t*>(FDatastream.data());
  int found = 0;
  for (int64_t p = 0; p + 9 < size; ++p) {
    if (d[p] == 0x21 && d[p + 1] == 0xF9 && d[p + 2] == 0x04 && d[p + 8] == 0x2C) {
      if (++found == n) return p;
    }
  }
  return -1;
}

// Each FrameMarker call scans from the start, so the count is kept; TakeData and MakeEmpty set it
// back to -1 for new content. With three markers the search for the fourth fails and the count is
// 3. GIF data without markers gives 0, other data -1.
int THTMLPicture::FrameCount() {
  if (FFrameCount == -1 && IsGIF()) {
    int n = 0;
    while (FrameMarker(n + 1) >= 0) ++n;
    FFrameCount = n;
  }
  return IsGIF() ? FFrameCount : -1;
}

// Answers the frame's delay in hundredths of a second, or -1 for a frame that is not there, and
// notes how the frame is to be drawn. A packed byte of 09 gives transparency 1 and disposal (9 >>
// 2) & 7 = 2.
int THTMLPicture::GetFrameTime(int n) {
  const int64_t p = FrameMarker(n);
  if (p < 0) return -1;
  const auto packed = static_cast<uint8_t>(FDatastream[p + 3]);
  FFrameTransp = packed & 1;
  FFrameDisposal = (packed >> 2) & 7;
  return Word(FDatastream, p + 4);
}

void THTMLPicture::UpdateImageInfo() {
  if (HasSVG() || FDatastream.empty()) return;
  // Zeroed first, so that data that cannot be decoded reports 0 by 0 and not the size of an
  // earlier picture.
  FWidth = FHeight = 0;
  if (IsGIF() && FrameCount() >= 1) {
    // Offsets 6 and 8 of a GIF hold the size of the whole animation area; the frame's own
    // rectangle follows its descriptor byte at p + 8.
    FAnimMaxX = Word(FDatastream, 6);
    FAnimMaxY = Word(FDatastream, 8);
    const int64_t p = FrameMarker(FFrame);
    // For a frame number without a marker the four frame fields keep their values.
    if (p >= 0) {
      FFrameXPos = Word(FDatastream, p + 9);
      FFrameYPos = Word(FDatastream, p + 11);
      FFrameXSize = Word(FDatastream, p + 13);
      FFrameYSize = Word(FDatastream, p + 15);
    }
  }
  const TDecodedImageInfo info = DecodeImageInfo(FDatastream);
  if (!info.Ok) return;
  FWidth = info.Width;
  FHeight = info.Height;
}

// Puts the animation back to its start but does not drop the bytes; Assign and AssignNil deal with
// those afterwards.
void THTMLPicture::Reset() {
  FIsEmpty = true;
  FFrameCount = -1;
  FNextCount = -1;
  FTimerCount = -1;
  SetFrame(1);
}

// The number is stored without a range check. With no data yet it is just remembered, and the next
// load measures that frame. The information is updated before OnFrameChange, so the handler sees
// the new frame's values.
void THTMLPicture::SetFrame(int AValue) {
  FFrame = AValue;
  if (!FDatastream.empty()) {
    UpdateImageInfo();
    if (OnFrameChange) OnFrameChange(this);
  }
}

void THTMLPicture::FrameNext() {
  const int n = FrameCount();
  // Past the last frame it starts again: with 3 frames, 3 is followed by 1. Data that is not GIF
  // has a count of -1 and so ends up at frame 1.
  SetFrame(FFrame + 1 > n ? 1 : FFrame + 1);
}

void THTMLPicture::FramePrev() {
  const int n = FrameCount();
  // Going back from frame 1 leads to the last one; max keeps the number at 1 when there are no
  // frames to count.
  SetFrame(FFrame - 1 < 1 ? std::max(n, 1) : FFrame - 1);
}

// Meant to be called at a steady rate: each call counts as 10 hundredths of a second. With both
// counters at -1 and delays of 20, the first three calls raise FTimerCount to 2, the fourth
// changes the frame and moves FNextCount to 40, and from then on every second call changes it.
// True means that the frame changed.
bool THTMLPicture::Step() {
  if (FIsEmpty || FFrameCount < 2) return false;
  if (FNextCount == -1) FNextCount = GetFrameTime(FFrame);
  if (FTimerCount * 10 < FNextCount) {
    ++FTimerCount;
    return false;
  }
  FrameNext();
  UpdateImageInfo();
  // The delay is added to the previous due time, not to the current one, so a late change does not
  // push back those that follow.
  FNextCount += GetFrameTime(FFrame);
  ++FTimerCount;
  return true;
}

// The loaders differ in how the base reads SVG, so each passes its own reader. Changed is left to
// the caller.
void THTMLPicture::TakeData(std::string Bytes, const std::function<void(std::istream&)>& ReadSVG) {
  FFrameCount = -1;
  if (IsRasterImageData(Bytes)) {
    // HasSVG is asked first everywhere, so an old document would hide the new raster bytes.
    if (FSVG) FSVG->Clear();
    FStream.clear();
    FDatastream = std::move(Bytes);
  } else {
    FDatastream.clear();
    FWidth = FHeight = 0;
    std::istringstream in(std::move(Bytes));
    ReadSVG(in);
  }
  // Text that is neither a known raster format nor a readable SVG document leaves nothing to show.
  FIsEmpty = FDatastream.empty() && !HasSVG();
  UpdateImageInfo();
}

void THTMLPicture::MakeEmpty() {
  // Worked out before anything is cleared; a picture that held nothing sends no notice.
  const bool held = HasSVG() || !FDatastream.empty() || !FStream.empty();
  FDatastream.clear();
  FWidth = FHeight = 0;
  FFrameCount = -1;
  FIsEmpty = true;
  // Clear also tells the picture's users, so that nothing goes on showing what was held.
  if (held) TVgSVGBitmap::Clear();
}

void THTMLPicture::LoadFromFile(const std::filesystem::path& FileName) {
  try {
    std::ifstream f(FileName, std::ios::binary);
    // Thrown to reach the handler below, which empties the picture; the caller gets no exception.
    if (!f) throw EVgException("Cannot open file \"" + FileName.string() + "\"");
    // An SVG document is read from the file itself, so that pictures beside it are found.
    TakeData(ReadWholeStream(f), [this, &FileName](std::istream&) { TVgSVGBitmap::LoadFromFile(FileName); });
    Changed();
  } catch (...) {
    // The previous picture goes too: a failed load must not leave it on show.
    MakeEmpty();
  }
}

void THTMLPicture::LoadFromStream(std::istream& Stream) {
  TakeData(ReadWholeStream(Stream), [this](std::istream& in) { TVgSVGBitmap::LoadFromStream(in); });
  Changed();
}

void THTMLPicture::ReadData(std::istream& Stream) {
  // Unlike LoadFromStream, this does not call Changed itself.
  TakeData(ReadWholeStream(Stream), [this](std::istream& in) { TVgSVGBitmap::ReadData(in); });
}

void THTMLPicture::SaveToStream(std::ostream& Stream) const {
  if (HasSVG())
    TVgSVGBitmap::SaveToStream(Stream);
  else
    Stream.write(FDatastream.data(), static_cast<std::streamsize>(FDatastream.size()));
}

// The raster bytes have no length before them, so ReadData, which takes its whole stream, must be
// given one that ends with this picture.
void THTMLPicture::WriteData(std::ostream& Stream) const {
  if (HasSVG())
    TVgSVGBitmap::WriteData(Stream);
  else
    Stream.write(FDatastream.data(), static_cast<std::streamsize>(FDatastream.size()));
}

// A missing name is ignored and the picture stays as it is, whereas LoadFromResourceID raises for
// a missing number.
void THTMLPicture::LoadFromResourceName(std::string_view Name) {
  const auto r = FindResource(Name);
  if (!r) return;
  std::istringstream in(std::string(reinterpret_cast<const char*>(r->data()), r->size()));
  LoadFromStream(in);
}

void THTMLPicture::LoadFromResourceID(int ID) {
  const auto r = FindResource(std::to_string(ID));
  if (!r) throw EVgException("Resource " + std::to_string(ID) + " not found");
  std::istringstream in(std::string(reinterpret_cast<const char*>(r->data()), r->size()));
  LoadFromStream(in);
}

void THTMLPicture::LoadFromURL(const std::string& url) {
  if (StartsWithTextAscii(url, "RES://")) {
    FID = url;
    LoadFromResourceName(url.substr(6));
  } else if (StartsWithTextAscii(url, "FILE://")) {
    FID = url;
    LoadFromFile(url.substr(7));
  } else if (!FAsynch) {
    // Without FAsynch any other address is just recorded; the picture's content is not touched.
    FURL = url;
    FID = url;
  } else if (!FThreadBusy) {
    // A download is marked as started; nothing fetches it, so the picture stays as it is and Busy stays set.
    FURL = url;
    FThreadBusy = true;
    TDownLoadThread::Start(this);
  }
}

void TDownLoadThread::Start(THTMLPicture* APicture) {
  // The body does nothing, so it runs to its end at once; the worker goes with it.
  std::unique_ptr<TDownLoadThread> worker(new TDownLoadThread(APicture));
  worker->Execute();
}

void THTMLPicture::Assign(const TPersistent& Source) {
  if (&Source == this) return;  // resetting first would lose the picture being copied
  Reset();
  if (auto* src = dynamic_cast<const THTMLPicture*>(&Source)) {
    FStretched = src->FStretched;
    FID = src->FID;
    if (src->HasSVG()) {
      FDatastream.clear();
      TVgSVGBitmap::Assign(*src);
    } else {
      if (FSVG) FSVG->Clear();
      FStream.clear();
      FDatastream = src->FDatastream;
    }
    // Comes after the content is in place, because it measures whatever FDatastream holds at that
    // moment.
    SetFrame(src->FFrame);
    // A copy is as empty as its source: an empty picture copied must not pass for one that holds an image (a
    // container hands out copies, and an empty entry would otherwise hide the fallbacks behind it).
    FIsEmpty = src->FIsEmpty;
    UpdateImageInfo();
    Changed();
  } else if (auto* pic = dynamic_cast<const TPicture*>(&Source)) {
    // A foreign graphic is saved to memory and loaded like a file, so its bytes go through the
    // same choice between raster and SVG.
    std::stringstream s;
    pic->SaveToStream(s);
    LoadFromStream(s);
  } else if (auto* g = dynamic_cast<const TGraphic*>(&Source)) {
    std::stringstream s;
    g->SaveToStream(s);
    LoadFromStream(s);
  }
}

void THTMLPicture::AssignNil() {
  Reset();
  FDatastream.clear();
}

void THTMLPicture::Draw(ICanvas& ACanvas, const TRect& Rect) {
  if (HasSVG()) {
    TVgSVGBitmap::Draw(ACanvas, Rect);
    return;
  }
  if (FIsEmpty || FDatastream.empty()) return;
  CanvasDrawBytes(ACanvas, FDatastream, Rect.Left, Rect.Top, Rect.Right, Rect.Bottom,
                  Transparent() ? TBmpDrawMode::BmpStretchedAutoTransparent : TBmpDrawMode::Stretched);
}

void THTMLPicture::DrawSVG(ICanvas& ACanvas, float X, float Y, float W, float H) {
  // The size becomes edges: X = 5 and W = 20 give a right edge of 25. Raster content draws nothing
  // here.
  if (HasSVG()) FSVG->Draw(ACanvas, TRectF{X, Y, X + W, Y + H}, true);
}

// --- the container ---

namespace picture_container {

// No picture yet: a virtual call here would reach this class's CreatePicture, never a derived one's.
TPictureItem::TPictureItem() = default;
TPictureItem::~TPictureItem() = default;

// Made on the first request, when the virtual CreatePicture reaches a derived class. A null result
// raises, so callers can use the pointer without a test.
THTMLPicture* TPictureItem::Picture() const {
  if (!FPicture) {
    FPicture = const_cast<TPictureItem*>(this)->CreatePicture();
    if (!FPicture) throw EVgException("CreatePicture made no picture");
  }
  return FPicture.get();
}

void TPictureItem::SetPicture(const THTMLPicture* AValue) {
  if (AValue == nullptr)
    Picture()->AssignNil();
  else
    Picture()->Assign(*AValue);
}

void TPictureItem::Assign(const TPersistent& Source) {
  auto* s = dynamic_cast<const TPictureItem*>(&Source);
  // A source of another class is ignored without an error, unlike in the GDI+ container's item.
  if (s == nullptr || s == this) return;
  FName = s->FName;
  FTag = s->FTag;
  Picture()->Assign(*s->Picture());
}

// Null for an item that stands alone or sits in some other kind of collection.
TPictureContainer* TPictureItem::Container() const {
  auto* c = dynamic_cast<TPictureCollection*>(Collection());
  return c != nullptr ? c->GetOwner() : nullptr;
}

// The container owns the result, so an item without one has nothing to answer but null.
TPicture* TPictureItem::Bitmap() {
  TPictureContainer* c = Container();
  return c != nullptr ? c->KeepCopy(*Picture()) : nullptr;
}

TPictureCollection::TPictureCollection(TPictureContainer* AOwner)
    : TCollection(TPictureItem::StaticClassInfo), FOwner(AOwner) {
  // RegisterHTMLPictureClasses must run before the first collection is made, since TCollection
  // builds its items from this class information.
  if (TPictureItem::StaticClassInfo == nullptr) throw EVgException("TPictureItem is not registered");
}

TPictureItem* TPictureCollection::Add() {
  return static_cast<TPictureItem*>(TCollection::Add());
}

// Each item is stepped even after one has changed, because Step also counts the time; stopping
// early would hold back the animations behind it.
bool TPictureCollection::Animate() {
  bool any = false;
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->Picture()->Step()) any = true;
  return any;
}

// No collection yet: a virtual call here would reach this class's CreateItems, never a derived one's.
TPictureContainer::TPictureContainer(TComponent* AOwner) : TComponent(AOwner) {}

TPictureContainer::~TPictureContainer() {
  // Takes this container off its clients' lists, so that a client destroyed later does not call
  // into it. Clients still listed are alive, as their destructor unregisters them.
  for (IPictureContainerClient* c : FControls) std::erase(c->FContainers, this);
}

IPictureContainerClient::~IPictureContainerClient() {
  // Unregistering edits this list, so take it first.
  const std::vector<TPictureContainer*> containers = std::move(FContainers);
  for (TPictureContainer* box : containers) box->UnregisterControl(this);
}

std::unique_ptr<TPictureCollection> TPictureContainer::CreateItems() {
  return std::make_unique<TPictureCollection>(this);
}

// Made on first use. The owner is set here as well, so a CreateItems override need not do it.
// After SetItems(nullptr) the next call makes a new, empty collection.
TPictureCollection* TPictureContainer::Items() const {
  if (!FItems) {
    FItems = const_cast<TPictureContainer*>(this)->CreateItems();
    if (!FItems) throw EVgException("CreateItems made no collection");
    FItems->FOwner = const_cast<TPictureContainer*>(this);
  }
  return FItems.get();
}

void TPictureContainer::SetItems(TPictureCollection* AValue) {
  // Resetting to the pointer already held would free the collection and keep a dangling pointer.
  if (AValue == FItems.get()) return;
  FItems.reset(AValue);
  if (FItems) FItems->FOwner = this;
}

// Answers the item's own picture, not a copy, so changes to it show in the container. The first
// matching name wins.
TGraphic* TPictureContainer::FindPicture(std::string_view Name) const {
  TPictureCollection* items = Items();
  for (int i = 0; i < items->Count(); ++i)
    if (SameTextAscii(items->Items(i)->Name(), Name)) return items->Items(i)->Picture();
  return nullptr;
}

// There is one slot for the whole container: the next Bitmap or FindBitmap call frees this result,
// so callers must not hold on to it.
TPicture* TPictureContainer::KeepCopy(const THTMLPicture& APicture) {
  FPicture = std::make_unique<TPicture>();
  FPicture->SetGraphic(&APicture);
  return FPicture.get();
}

TPicture* TPictureContainer::FindBitmap(std::string_view Name) {
  // The slot is emptied before the search, so a name that is not found also ends the life of the
  // previous result.
  FPicture.reset();
  TPictureCollection* items = Items();
  for (int i = 0; i < items->Count(); ++i)
    if (SameTextAscii(items->Items(i)->Name(), Name)) return KeepCopy(*items->Items(i)->Picture());
  return nullptr;
}

// Registering twice makes two entries in FControls, and the control is then asked to repaint
// twice, but the control lists the container once.
void TPictureContainer::RegisterControl(IPictureContainerClient* AControl) {
  if (AControl == nullptr) return;
  FControls.push_back(AControl);
  if (std::find(AControl->FContainers.begin(), AControl->FContainers.end(), this) == AControl->FContainers.end())
    AControl->FContainers.push_back(this);
}

// Removes every entry of the control. Going from the end keeps the indexes still to be visited
// valid after an erase.
void TPictureContainer::UnregisterControl(IPictureContainerClient* AControl) {
  if (AControl == nullptr) return;
  for (size_t i = FControls.size(); i-- > 0;)
    if (FControls[i] == AControl) {
      // With the place at 2, erasing entry 0 moves it to 1, where the entry due next now lies;
      // erasing entry 3 leaves it at 2.
      FControls.erase(FControls.begin() + static_cast<std::ptrdiff_t>(i));
      // An entry that leaves before the place of a walk in Changed moves that place back with the entries.
      for (size_t* next : FWalks)
        if (i < *next) --*next;
    }
  std::erase(AControl->FContainers, this);
}

void TPictureContainer::Changed() {
  // A control's repaint may free controls (itself, one before it or one after it), which leave the list while
  // it is walked: the walk's place follows the entries, so every entry still listed is asked once.
  size_t next = 0;
  // UnregisterControl adjusts the place through this pointer. A repaint that calls Changed again
  // adds a second place, so nested walks are all kept right.
  FWalks.push_back(&next);
  // Takes the pointer off even when Invalidate throws; otherwise FWalks would keep the address of
  // a local that is gone.
  struct TWalkEnd {
    std::vector<size_t*>& Walks;
    ~TWalkEnd() { Walks.pop_back(); }
  } walkEnd{FWalks};
  while (next < FControls.size()) FControls[next++]->Invalidate();
  if (OnChangeEvent) OnChangeEvent(this);
}

}  // namespace picture_container

void RegisterHTMLPictureClasses() {
  using namespace picture_container;
  RegisterVgClass<THTMLPicture>("THTMLPicture", "TVgSVGGraphic")
      .Boolean("Stretch", &THTMLPicture::Stretch, &THTMLPicture::SetStretch)
      .Ordinal("Frame", tkInteger, "Integer", &THTMLPicture::Frame, &THTMLPicture::SetFrame)
      .Event(
          "OnFrameChange", "TNotifyEvent", [](const THTMLPicture& p) { return p.OnFrameChange; },
          [](THTMLPicture& p, const TVgMethod& m) { p.OnFrameChange = m; })
      .Event(
          "OnDownLoadError", "TDownloadErrorEvent", [](const THTMLPicture& p) { return p.OnDownLoadError; },
          [](THTMLPicture& p, const TVgMethod& m) { p.OnDownLoadError = m; })
      .Event(
          "OnDownLoadComplete", "TDownloadCompleteEvent", [](const THTMLPicture& p) { return p.OnDownLoadComplete; },
          [](THTMLPicture& p, const TVgMethod& m) { p.OnDownLoadComplete = m; })
      .Event(
          "OnDownLoadCancel", "TDownloadCancelEvent", [](const THTMLPicture& p) { return p.OnDownLoadCancel; },
          [](THTMLPicture& p, const TVgMethod& m) { p.OnDownLoadCancel = m; })
      .Event(
          "OnDownLoadProgress", "TDownloadProgressEvent", [](const THTMLPicture& p) { return p.OnDownLoadProgress; },
          [](THTMLPicture& p, const TVgMethod& m) { p.OnDownLoadProgress = m; });
  // An object that is not a THTMLPicture casts to null, which SetPicture treats as a request to
  // clear.
  RegisterVgClass<TPictureItem>("TPictureItem", "TCollectionItem")
      .Object(
          "Picture", "THTMLPicture", [](const TPictureItem& i) -> TObject* { return i.Picture(); },
          [](TPictureItem& i, TObject* v) { i.SetPicture(dynamic_cast<THTMLPicture*>(v)); })
      .String("Name", &TPictureItem::Name, &TPictureItem::SetName)
      .Ordinal("Tag", tkInteger, "Integer", &TPictureItem::Tag, &TPictureItem::SetTag);
  RegisterVgClass<TPictureCollection>("TPictureCollection", "TCollection");
  // Items is read and written in place (its own Assign copies another collection's items).
  RegisterVgClass<TPictureContainer>("TPictureContainer", "TComponent")
      .Object(
          "Items", "TPictureCollection", [](const TPictureContainer& c) -> TObject* { return c.Items(); }, nullptr)
      .String("Version", &TPictureContainer::Version, &TPictureContainer::SetVersion)
      .Event(
          "OnChange", "TNotifyEvent", [](const TPictureContainer& c) { return c.OnChangeEvent; },
          [](TPictureContainer& c, const TVgMethod& m) { c.OnChangeEvent = m; });
}

}  // namespace tidewell
