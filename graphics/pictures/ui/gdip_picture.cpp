/*
 * Holds a picture as encoded raster bytes or as an SVG document and draws whichever it has, then
 * offers such pictures by name from a container. Loading tests the bytes: recognised raster data
 * goes to FDatastream, other data to the SVG base. The sizes, the saving and the draw methods ask
 * HasSVG first, so the SVG content hides any raster bytes. Raster sizes are stored when the
 * picture is measured or drawn, and OnClear and OnChange report new content. The container finds
 * an item by name and answers its picture or the fill-picture view of it; the classes must be
 * registered before a container is built.
 */
#include "graphics/pictures/ui/gdip_picture.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include "graphics/pictures/platform_helpers.h"
#include "graphics/pictures/ui/gdip_fill_picture.h"
#include "graphics/pictures/ui/picture_draw.h"
#include "platform/ascii_case.h"
#include "platform/color.h"
#include "platform/resources.h"

namespace tidewell {

namespace {

// An absent resource and one of zero length both give an empty string; found tells them apart. The
// explicit size keeps zero bytes inside the data.
std::string ResourceBytes(std::string_view name, bool& found) {
  const auto r = FindResource(name);
  found = r.has_value();
  return found ? std::string(reinterpret_cast<const char*>(r->data()), r->size()) : std::string();
}

// The prefix of a picture address, compared without regard to case; the rest in ARest.
bool HasPrefix(const std::string& url, std::string_view prefix, std::string& rest) {
  // On a mismatch rest stays untouched, so the caller can try the next prefix with the same
  // variable.
  if (!StartsWithTextAscii(url, prefix)) return false;
  rest = url.substr(prefix.size());
  return true;
}

}  // namespace

// --- what both share ---

bool TGDIPPictureBase::Empty() const {
  return HasSVG() ? TVgSVGBitmap::Empty() : FIsEmpty;
}
// For a raster picture this is the stored size, not a fresh decode; it is 0 until a measurement or
// a draw has filled it in.
int TGDIPPictureBase::Width() const {
  return HasSVG() ? TVgSVGBitmap::Width() : FWidth;
}
int TGDIPPictureBase::Height() const {
  return HasSVG() ? TVgSVGBitmap::Height() : FHeight;
}

// FSVG may still be null when no document was ever needed. An existing one is emptied, not freed.
void TGDIPPictureBase::ClearSVG() {
  if (FSVG) FSVG->Clear();
  FStream.clear();
}

void TGDIPPictureBase::TakeBytes(const std::string& bytes) {
  if (IsRasterImageData(bytes)) {
    // The old document must go before the raster bytes count, because the draw methods ask HasSVG
    // first and would go on showing it. The callers set FIsEmpty and call Changed.
    ClearSVG();
    FDatastream = bytes;
  } else {
    std::istringstream in(bytes);
    TVgSVGBitmap::LoadFromStream(in);
  }
}

void TGDIPPictureBase::LoadFromFile(const std::filesystem::path& FileName) {
  try {
    std::ifstream f(FileName, std::ios::binary);
    // This lands in the handler below, so the caller gets no exception. The same handler covers
    // FileLoaded, and with it whatever an OnClear handler throws.
    if (!f) throw EVgException("Cannot open file \"" + FileName.string() + "\"");
    FDatastream = ReadWholeStream(f);
    if (IsRasterImageData(FDatastream)) {
      ClearSVG();
    } else {
      // The bytes were read into FDatastream to be tested. They are not raster data, so they must
      // not stay there beside the document that the base now loads by file name.
      FDatastream.clear();
      TVgSVGBitmap::LoadFromFile(FileName);
    }
    // This has to precede FileLoaded: both measuring methods return at once while FIsEmpty is set,
    // and the size would not be updated.
    FIsEmpty = false;
    FileLoaded(FileName);
    Changed();
  } catch (...) {
    FIsEmpty = true;
  }
}

// The result tells the caller whether there are raster bytes to measure: TVgGDIPPicture::ReadData
// acts on it, TGDIPPicture::ReadData ignores it.
bool TGDIPPictureBase::ReadRasterData(std::istream& Stream) {
  const std::string bytes = ReadWholeStream(Stream);
  if (!bytes.empty() && IsRasterImageData(bytes)) {
    FDatastream = bytes;
    FIsEmpty = false;
    return true;
  }
  // ReadWholeStream has used up the original stream, so the base reads from a copy in memory.
  std::istringstream in(bytes);
  TVgSVGBitmap::ReadData(in);
  return false;
}

// Raster bytes go out bare, with no length before them. ReadRasterData therefore takes its whole
// stream, which must end where this picture's data ends.
void TGDIPPictureBase::WriteData(std::ostream& Stream) const {
  if (HasSVG())
    TVgSVGBitmap::WriteData(Stream);
  else
    Stream.write(FDatastream.data(), static_cast<std::streamsize>(FDatastream.size()));
}

void TGDIPPictureBase::SaveToStream(std::ostream& Stream) const {
  if (HasSVG())
    TVgSVGBitmap::SaveToStream(Stream);
  else
    Stream.write(FDatastream.data(), static_cast<std::streamsize>(FDatastream.size()));
}

void TGDIPPictureBase::LoadFromResourceName(std::string_view ResName) {
  bool found;
  const std::string bytes = ResourceBytes(ResName, found);
  if (!found) return;
  std::istringstream in(bytes);
  // The virtual LoadFromStream decides what a resource of zero length does: TVgGDIPPicture ignores
  // it, TGDIPPicture drops its raster bytes.
  LoadFromStream(in);
}

void TGDIPPictureBase::LoadFromResourceID(int ResID) {
  bool found;
  const std::string bytes = ResourceBytes(std::to_string(ResID), found);
  if (!found) throw EVgException("Resource " + std::to_string(ResID) + " not found");
  std::istringstream in(bytes);
  LoadFromStream(in);
}

void TGDIPPictureBase::LoadFromURL(const std::string& url) {
  std::string rest;
  if (HasPrefix(url, "RES://", rest)) {
    if (!rest.empty()) LoadFromResourceName(rest);
  } else if (HasPrefix(url, "FILE://", rest)) {
    if (!rest.empty()) LoadFromFile(rest);
  }
}

// When the result is false, FWidth and FHeight keep their earlier values.
bool TGDIPPictureBase::GetImageSizes() {
  if (HasSVG()) return true;
  if (FIsEmpty || FDatastream.empty()) return false;
  const TDecodedImageInfo info = DecodeImageInfo(FDatastream);
  if (!info.Ok) return false;
  FWidth = info.Width;
  FHeight = info.Height;
  return true;
}

void TGDIPPictureBase::DrawSVG(static_gdiplus::TGPGraphics* Graphics, float X, float Y, float W, float H) {
  if (!HasSVG()) return;
  // Position and size become edges: X = 10 and W = 30 give a right edge of 40.
  WithGraphicsCanvas(Graphics, [&](ICanvas& c) { FSVG->Draw(c, TRectF{X, Y, X + W, Y + H}, true); });
}

// --- TVgGDIPPicture ---

TVgGDIPPicture::TVgGDIPPicture() = default;

void TVgGDIPPicture::FileLoaded(const std::filesystem::path& FileName) {
  FireClear();
  GetImageSizesFromFileName(FileName);
}

void TVgGDIPPicture::LoadFromStream(std::istream& Stream) {
  const std::string bytes = ReadWholeStream(Stream);
  // No bytes means no change at all: the held picture stays and OnChange does not fire.
  if (bytes.empty()) return;
  TakeBytes(bytes);
  FIsEmpty = false;
  // Measured before Changed, so that an OnChange handler already reads the new size.
  GetImageSizes();
  Changed();
}

void TVgGDIPPicture::ReadData(std::istream& Stream) {
  if (ReadRasterData(Stream)) GetImageSizes();
}

// The flag starts as empty and each branch that takes content sets it again, so a source of an
// unsupported class leaves the picture marked empty.
void TVgGDIPPicture::Assign(const TPersistent& Source) {
  FIsEmpty = true;
  if (auto* src = dynamic_cast<const TVgGDIPPicture*>(&Source)) {
    if (src == this) {
      // The first line has already overwritten the flag, so it is worked out again from what is
      // held.
      FIsEmpty = FDatastream.empty() && !HasSVG();
      return;
    }
    if (src->HasSVG()) {
      FDatastream.clear();
      TVgSVGBitmap::Assign(*src);
      FIsEmpty = false;
    } else {
      ClearSVG();
      FDatastream = src->FDatastream;
      FIsEmpty = FDatastream.empty();
    }
    Changed();
  } else if (auto* pic = dynamic_cast<const TPicture*>(&Source)) {
    std::ostringstream out;
    pic->SaveToStream(out);
    FDatastream = out.str();
    FIsEmpty = false;
    Changed();
  } else if (auto* g = dynamic_cast<const TGraphic*>(&Source)) {
    std::ostringstream out;
    g->SaveToStream(out);
    FDatastream = out.str();
    FIsEmpty = false;
    Changed();
  }
  GetImageSizes();
}

void TVgGDIPPicture::AssignNil() {
  FIsEmpty = true;
  FDatastream.clear();
  Changed();
  FireClear();
  GetImageSizes();
}

bool TVgGDIPPicture::GetImageSizesFromFileName(const std::filesystem::path& FileName) {
  if (HasSVG()) return true;
  if (FIsEmpty || FDatastream.empty()) return false;
  int32_t w = 0, h = 0;
  // The size comes from the file on disk, not from FDatastream, so FileName must name the file
  // those bytes were read from.
  GetImageSizeFromFileName(FileName, w, h);
  FWidth = w;
  FHeight = h;
  return false;
}

void TVgGDIPPicture::Draw(ICanvas& ACanvas, const TRect& Rect) {
  if (HasSVG()) {
    TVgSVGBitmap::Draw(ACanvas, Rect);
    return;
  }
  if (FIsEmpty || FDatastream.empty()) return;
  const TDecodedImageInfo info = CanvasDrawBytes(ACanvas, FDatastream, Rect.Left, Rect.Top, Rect.Right, Rect.Bottom,
                                                 TBmpDrawMode::BmpUnscaledAutoTransparent);
  // Drawing refreshes the stored size, except for BMP data, which keeps the size it had.
  if (info.Ok && !info.IsBMP) {
    FWidth = info.Width;
    FHeight = info.Height;
  }
}

// This is the one place that fills the pixel depth, format, alpha and palette fields. They hold
// their defaults until a GDIPDraw succeeds, and a failed decode leaves them as they were.
void TVgGDIPPicture::KeepDrawn(const TDecodedImageInfo& info) {
  if (!info.Ok) return;
  FHasAlpha = info.HasAlpha;
  FHasPalette = info.HasPalette;
  FPixelDepth = static_cast<int32_t>(info.PixelDepth);
  FPixelFormat = info.PixelFormat;
  FWidth = info.Width;
  FHeight = info.Height;
}

void TVgGDIPPicture::GDIPDraw(static_gdiplus::TGPGraphics* Graphics, const TRect& Rect) {
  if (HasSVG()) {
    DrawSVG(Graphics, static_cast<float>(Rect.Left), static_cast<float>(Rect.Top), static_cast<float>(Rect.Width()),
            static_cast<float>(Rect.Height()));
    return;
  }
  if (FIsEmpty || FDatastream.empty()) return;
  const gdiplus::TGPRectF r{static_cast<float>(Rect.Left), static_cast<float>(Rect.Top),
                            static_cast<float>(Rect.Width()), static_cast<float>(Rect.Height())};
  KeepDrawn(GdipDrawBytes(Graphics, FDatastream, r, Transparent(), FBitmapTransparentMode == tmAuto,
                          static_gdiplus::ColorToOpaqueARGB(static_cast<TColor>(FBitmapTransparentColor))));
}

void TVgGDIPPicture::GDIPDraw(static_gdiplus::TGPGraphics* Graphics, const gdiplus::TGPRectF& Rect) {
  // A call that arrives while this overload is still drawing the same picture returns without
  // drawing. The integer overload has no such guard.
  if (FDrawing) return;
  FDrawing = true;
  // The destructor clears the flag on each way out, early returns and exceptions included; a flag
  // left set would stop this overload from drawing again.
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{FDrawing};
  if (HasSVG()) {
    DrawSVG(Graphics, Rect.X, Rect.Y, Rect.Width, Rect.Height);
    return;
  }
  if (FIsEmpty || FDatastream.empty()) return;
  KeepDrawn(GdipDrawBytes(Graphics, FDatastream, Rect, Transparent(), FBitmapTransparentMode == tmAuto,
                          static_gdiplus::ColorToOpaqueARGB(static_cast<TColor>(FBitmapTransparentColor))));
}

// Filling works from the raster bytes alone, so a picture that holds just an SVG document leaves
// the path unfilled.
void TVgGDIPPicture::FillPath(static_gdiplus::TGPGraphics* Graphics, static_gdiplus::TGPGraphicsPath* Path) {
  if (!FDatastream.empty()) GdipFillPathWithBytes(Graphics, FDatastream, Path);
}

void TVgGDIPPicture::FillRect(static_gdiplus::TGPGraphics* Graphics, const gdiplus::TGPRectF& R) {
  if (!FDatastream.empty()) GdipFillRectWithBytes(Graphics, FDatastream, R);
}

// --- TGDIPPicture ---

TGDIPPicture::TGDIPPicture() = default;

void TGDIPPicture::FileLoaded(const std::filesystem::path& FileName) {
  // No other method writes FFileName: after a stream load or an Assign it still names the last
  // file loaded.
  FFileName = FileName.string();
  FireClear();
  GetImageSizes();
}

void TGDIPPicture::LoadFromStream(std::istream& Stream) {
  const std::string bytes = ReadWholeStream(Stream);
  if (bytes.empty())
    FDatastream.clear();
  else
    TakeBytes(bytes);
  // The flag alone does not prove that there are bytes, which is why the draw methods test
  // FDatastream too.
  FIsEmpty = false;
  Changed();
}

void TGDIPPicture::ReadData(std::istream& Stream) {
  ReadRasterData(Stream);
}

void TGDIPPicture::Assign(const TPersistent& Source) {
  FIsEmpty = true;
  if (auto* src = dynamic_cast<const TGDIPPicture*>(&Source)) {
    if (src == this) return;
    ClearSVG();
    if (src->HasSVG()) {
      FDatastream.clear();
      TVgSVGBitmap::Assign(*src);
      FIsEmpty = false;
    } else {
      FDatastream = src->FDatastream;
      FIsEmpty = FDatastream.empty();
    }
  } else if (auto* pic = dynamic_cast<const TPicture*>(&Source)) {
    std::ostringstream out;
    pic->SaveToStream(out);
    FDatastream = out.str();
    FIsEmpty = false;
  } else if (auto* g = dynamic_cast<const TGraphic*>(&Source)) {
    std::ostringstream out;
    g->SaveToStream(out);
    FDatastream = out.str();
    // A bitmap that saves no bytes counts as empty; other graphics count as filled whatever they
    // wrote.
    FIsEmpty = g->ClassName() == "TBitmap" ? FDatastream.empty() : false;
  } else {
    // Nothing is raised and OnChange does not fire for an unsupported class; the flag set at the
    // top is the whole effect.
    GetImageSizes();
    return;
  }
  Changed();
  GetImageSizes();
}

void TGDIPPicture::AssignNil() {
  FIsEmpty = true;
  FDatastream.clear();
  // The document has to go as well as the bytes, before the events fire, or Draw would still find
  // it through HasSVG.
  ClearSVG();
  Changed();
  FireClear();
  GetImageSizes();
}

void TGDIPPicture::Draw(ICanvas& ACanvas, const TRect& Rect) {
  if (HasSVG()) {
    TVgSVGBitmap::Draw(ACanvas, Rect);
    return;
  }
  if (FIsEmpty || FDatastream.empty()) return;
  // The angle and the transparency choice apply to raster data; the SVG branch has returned before
  // they are used.
  CanvasDrawBytes(ACanvas, FDatastream, Rect.Left, Rect.Top, Rect.Right, Rect.Bottom,
                  FTransparentBitmap ? TBmpDrawMode::BmpStretchedAutoTransparent : TBmpDrawMode::Stretched,
                  static_cast<float>(FAngle));
}

void TGDIPPicture::DrawImage(static_gdiplus::TGPGraphics* Graphics, int X, int Y) {
  if (HasSVG()) {
    DrawSVG(Graphics, static_cast<float>(X), static_cast<float>(Y), static_cast<float>(Width()),
            static_cast<float>(Height()));
    return;
  }
  if (!FDatastream.empty()) GdipDrawBytesAt(Graphics, FDatastream, X, Y);
}

void TGDIPPicture::DrawImageRect(static_gdiplus::TGPGraphics* Graphics, int X, int Y, int W, int H) {
  if (HasSVG()) {
    DrawSVG(Graphics, static_cast<float>(X), static_cast<float>(Y), static_cast<float>(W), static_cast<float>(H));
    return;
  }
  // The false stands where GDIPDraw passes Transparent(), so FTransparentBitmap has no effect
  // here. The decoded size is not kept either.
  if (!FDatastream.empty())
    GdipDrawBytes(
        Graphics, FDatastream,
        gdiplus::TGPRectF{static_cast<float>(X), static_cast<float>(Y), static_cast<float>(W), static_cast<float>(H)},
        false, true, 0);
}

// --- the container ---

namespace gdip_picture_container {

// The view refers to the picture, so FPicture must stay declared before FFillPicture: members are
// built in that order and destroyed in reverse.
TPictureItem::TPictureItem()
    : FPicture(std::make_unique<TVgGDIPPicture>()), FFillPicture(NewGDIPFillPictureView(*FPicture)) {}
TPictureItem::~TPictureItem() = default;

// The content is assigned into the existing picture and the pointer is not replaced, because
// FFillPicture refers to that object. The caller keeps AValue.
void TPictureItem::SetPicture(const TVgGDIPPicture* AValue) {
  if (AValue == nullptr)
    FPicture->AssignNil();
  else
    FPicture->Assign(*AValue);
}

void TPictureItem::Assign(const TPersistent& Source) {
  auto* s = dynamic_cast<const TPictureItem*>(&Source);
  if (s == nullptr) throw EVgException("Invalid class typecast");
  if (s == this) return;
  FName = s->FName;
  FTag = s->FTag;
  FPicture->Assign(*s->FPicture);
}

// TCollection makes its items from this class information, so RegisterGDIPPictureClasses must have
// run before the first container, whose constructor builds a collection.
TPictureCollection::TPictureCollection(TGDIPPictureContainer* AOwner)
    : TCollection(TPictureItem::StaticClassInfo), FOwner(AOwner) {
  if (TPictureItem::StaticClassInfo == nullptr) throw EVgException("TGDIPPictureItem is not registered");
}

TGDIPPictureContainer::TGDIPPictureContainer(TComponent* AOwner)
    : TComponent(AOwner), FItems(std::make_unique<TPictureCollection>(this)) {}

TGDIPPictureContainer::~TGDIPPictureContainer() = default;

void TGDIPPictureContainer::SetItems(TPictureCollection* AValue) {
  // Without this test, reset would free the very collection it is given. Any other value frees the
  // old collection, and pointers to its items' pictures go with it.
  if (AValue == FItems.get()) return;
  FItems.reset(AValue);
  if (FItems) FItems->FOwner = this;
}

// Both lookups come through here, so the picture and the fill face found under a name belong to
// the same item. A later item with the same name stays hidden.
TPictureItem* TGDIPPictureContainer::FindItem(std::string_view s) const {
  for (int i = 0; i < FItems->Count(); ++i)
    if (SameTextAscii(FItems->Items(i)->Name(), s)) return FItems->Items(i);
  return nullptr;
}

TVgGDIPPicture* TGDIPPictureContainer::FindPicture(std::string_view s) const {
  TPictureItem* item = FindItem(s);
  return item != nullptr ? item->Picture() : nullptr;
}

IGDIPFillPicture* TGDIPPictureContainer::FindFillPicture(std::string_view AName) const {
  TPictureItem* item = FindItem(AName);
  return item != nullptr ? item->FillPicture() : nullptr;
}

// The item is added first, so a missing resource still leaves a named item, with an empty picture.
void TGDIPPictureContainer::AddFromResource(std::string_view ResourceName, const std::string& PictureName) {
  TPictureItem* item = FItems->Add();
  item->Picture()->LoadFromResourceName(ResourceName);
  item->SetName(PictureName);
}

}  // namespace gdip_picture_container

void RegisterGDIPPictureClasses() {
  using namespace gdip_picture_container;
  RegisterVgClass<TVgGDIPPicture>("TVgGDIPPicture", "TVgSVGGraphic");
  RegisterVgClass<TGDIPPicture>("TGDIPPicture", "TVgSVGGraphic");
  // An object of another class casts to null here, and SetPicture then clears the item's picture.
  RegisterVgClass<TPictureItem>("TGDIPPictureItem", "TCollectionItem")
      .Object(
          "Picture", "TVgGDIPPicture", [](const TPictureItem& i) -> TObject* { return i.Picture(); },
          [](TPictureItem& i, TObject* v) { i.SetPicture(dynamic_cast<TVgGDIPPicture*>(v)); })
      .Ordinal("Tag", tkInteger, "Integer", &TPictureItem::Tag, &TPictureItem::SetTag)
      .String("Name", &TPictureItem::Name, &TPictureItem::SetName);
  RegisterVgClass<TPictureCollection>("TGDIPPictureCollection", "TCollection");
  // Items is read and written in place (its own Assign copies another collection's items).
  RegisterVgClass<TGDIPPictureContainer>("TGDIPPictureContainer", "TComponent")
      .Object(
          "Items", "TGDIPPictureCollection", [](const TGDIPPictureContainer& c) -> TObject* { return c.Items(); },
          nullptr)
      .String("Version", &TGDIPPictureContainer::Version, &TGDIPPictureContainer::SetVersion);
}

}  // namespace tidewell
