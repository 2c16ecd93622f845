/*
 * Keeps one picture per display scale in a collection and loads pictures from resources, files and
 * web addresses. A change travels upward: the item's setters and its bitmap's OnChange reach
 * ItemChanged, which finds the collection and calls its Update, and that raises OnChangeEvent. The
 * methods that add a picture or a name build on Add, which creates the item first and fills it
 * afterwards, so listeners can hear of an item before its picture is there. Lookups return
 * pointers to objects the collection still owns.
 */
#include "graphics/pictures/scaled_bitmaps.h"

#include "graphics/pictures/platform_helpers.h"
#include "platform/ascii_case.h"

namespace tidewell {

// --- TVgScaledBitmap ---

TVgScaledBitmap::TVgScaledBitmap() : FBitmap(std::make_unique<TVgBitmap>()) {
  // The handler captures a plain this pointer, which holds because the item owns the bitmap
  // through FBitmap.
  FBitmap->OnChange = [this](TObject*) { ItemChanged(); };
}

TVgScaledBitmap::~TVgScaledBitmap() = default;

// An item outside a TVgScaledBitmaps fails the cast and changes without notifying anyone.
void TVgScaledBitmap::ItemChanged() {
  if (auto* c = dynamic_cast<TVgScaledBitmaps*>(Collection())) c->Update(this);
}

// Null empties the bitmap by setting no graphic. The owned TVgBitmap object itself stays in place,
// so pointers obtained from Bitmap() remain valid.
void TVgScaledBitmap::SetBitmap(TVgBitmap* AValue) {
  if (AValue == FBitmap.get()) return;
  if (AValue != nullptr)
    FBitmap->Assign(*AValue);
  else
    FBitmap->SetGraphic(static_cast<const TGraphic*>(nullptr));
}

void TVgScaledBitmap::SetScale(float AValue) {
  if (AValue == FScale) return;
  FScale = AValue;
  ItemChanged();
}

void TVgScaledBitmap::SetBitmapName(const std::string& AValue) {
  if (AValue == FBitmapName) return;
  FBitmapName = AValue;
  ItemChanged();
}

// A source of another class, or the item itself, is ignored. The closing ItemChanged follows all
// three copies, so listeners called by it see picture, name and scale together.
void TVgScaledBitmap::Assign(const TPersistent& Source) {
  auto* s = dynamic_cast<const TVgScaledBitmap*>(&Source);
  if (s == nullptr || s == this) return;
  FBitmap->Assign(*s->FBitmap);
  FBitmapName = s->FBitmapName;
  FScale = s->FScale;
  ItemChanged();
}

// --- TVgScaledBitmaps ---

TVgScaledBitmaps::TVgScaledBitmaps() : TCollection(TVgScaledBitmap::StaticClassInfo) {}
TVgScaledBitmaps::TVgScaledBitmaps(TObject* AOwner) : TCollection(TVgScaledBitmap::StaticClassInfo), FOwner(AOwner) {}

TVgScaledBitmap* TVgScaledBitmaps::Add(float AScale) {
  auto* item = dynamic_cast<TVgScaledBitmap*>(TCollection::Add());
  if (item == nullptr) throw EVgException("TVgScaledBitmap is not registered");
  item->SetScale(AScale);
  // A new item already has scale 1, so SetScale(1) returns early and reports nothing; this call
  // makes sure listeners hear of that item too.
  Update(item);
  return item;
}

TVgScaledBitmap* TVgScaledBitmaps::Insert(int Index, float AScale) {
  auto* item = dynamic_cast<TVgScaledBitmap*>(TCollection::Insert(Index));
  if (item == nullptr) throw EVgException("TVgScaledBitmap is not registered");
  item->SetScale(AScale);
  Update(item);
  return item;
}

TVgScaledBitmap* TVgScaledBitmaps::AddBitmap(const TVgBitmap& ABitmap, float AScale) {
  TVgScaledBitmap* item = Add(AScale);
  item->Bitmap()->Assign(ABitmap);
  return item;
}

TVgScaledBitmap* TVgScaledBitmaps::AddDrawBitmap(const TGraphic& ABitmap, float AScale) {
  TVgScaledBitmap* item = Add(AScale);
  item->Bitmap()->SetGraphic(&ABitmap);
  return item;
}

TVgScaledBitmap* TVgScaledBitmaps::AddBitmapFromFile(const std::filesystem::path& AFileName, float AScale) {
  TVgScaledBitmap* item = Add(AScale);
  item->Bitmap()->LoadFromFile(AFileName);
  return item;
}

// When the resource does not exist, the item is still added and returned, with nothing loaded into
// its bitmap.
TVgScaledBitmap* TVgScaledBitmaps::AddBitmapFromResource(std::string_view AResourceName, float AScale) {
  TVgScaledBitmap* item = Add(AScale);
  LoadBitmapFromResource(*item->Bitmap(), AResourceName);
  return item;
}

TVgScaledBitmap* TVgScaledBitmaps::AddBitmapName(const std::string& ABitmapName, float AScale) {
  TVgScaledBitmap* item = Add(AScale);
  item->SetBitmapName(ABitmapName);
  return item;
}

TVgScaledBitmap* TVgScaledBitmaps::GetItemByScale(float AScale) const {
  TVgScaledBitmap* largest = nullptr;
  for (int i = 0; i < Count(); ++i) {
    TVgScaledBitmap* item = Item(i);
    if (item->Scale() == AScale) return item;
    // Remembers the fallback during the search for an exact match. With scales 1, 1.5 and 2, a
    // request for 1.25 returns the item of scale 2. The strict comparison keeps the first of equal
    // scales.
    if (item->Scale() > 0 && (largest == nullptr || item->Scale() > largest->Scale())) largest = item;
  }
  return largest;
}

TVgBitmap* TVgScaledBitmaps::GetBitmapByScale(float AScale) const {
  TVgScaledBitmap* item = GetItemByScale(AScale);
  return item != nullptr ? item->Bitmap() : nullptr;
}

void TVgScaledBitmaps::SetBitmap(float AScale, TVgBitmap* AValue) {
  TVgScaledBitmap* item = GetItemByScale(AScale);
  if (item == nullptr) item = Add(AScale);
  item->SetBitmap(AValue);
}

// The item argument is unused: listeners get the collection as sender and are not told which item
// changed.
void TVgScaledBitmaps::Update(TCollectionItem*) {
  Changed();
  if (OnChangeEvent) OnChangeEvent(this);
}

// --- picture loading helpers ---

bool IsBitmapEmpty(const TPicture* APicture) {
  return APicture == nullptr || APicture->Graphic() == nullptr || APicture->Graphic()->Empty();
}

TGraphic* GetPictureGraphic(const TPicture* APicture) {
  return APicture ? APicture->Graphic() : nullptr;
}

std::unique_ptr<TVgBitmap> BitmapFromResource(std::string_view AName) {
  auto b = std::make_unique<TVgBitmap>();
  LoadBitmapFromResource(*b, AName);
  return b;
}

void LoadBitmapFromResource(TPicture& ABitmap, std::string_view AName) {
  std::unique_ptr<std::istream> s = GetResourceStream(AName);
  if (s) ABitmap.LoadFromStream(*s);
}

void LoadBitmapFromFileOrURL(TPicture& ABitmap, const std::string& AName) {
  if (StartsWithTextAscii(AName, "HTTP")) {
    std::unique_ptr<std::stringstream> s;
    // Only the download is guarded; an exception from LoadFromStream or LoadFromFile below goes on
    // to the caller.
    try {
      s = DownloadImage(AName);
    } catch (const EVgException&) {
      return;  // a failed download leaves the picture as it was
    }
    // An empty stream (a response that is no picture) loads nothing either.
    if (s && s->tellp() > 0) {
      s->seekg(0);
      ABitmap.LoadFromStream(*s);
    }
    return;
  }
  ABitmap.LoadFromFile(AName);
}

// An object of another class given for "Bitmap" becomes null in the setter's cast, which empties
// the bitmap.
void RegisterScaledBitmapClasses() {
  RegisterVgClass<TVgScaledBitmap>("TVgScaledBitmap", "TCollectionItem")
      .Object(
          "Bitmap", "TVgBitmap", [](const TVgScaledBitmap& s) -> TObject* { return s.Bitmap(); },
          [](TVgScaledBitmap& s, TObject* v) { s.SetBitmap(dynamic_cast<TVgBitmap*>(v)); })
      .String("BitmapName", &TVgScaledBitmap::BitmapName, &TVgScaledBitmap::SetBitmapName)
      .Float("Scale", "Single", &TVgScaledBitmap::Scale, &TVgScaledBitmap::SetScale);
  RegisterVgClass<TVgScaledBitmaps>("TVgScaledBitmaps", "TCollection");
}

}  // namespace tidewell
