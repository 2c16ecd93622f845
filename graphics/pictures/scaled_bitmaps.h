#pragma once

// One image per display scale, and the small helpers that load pictures from resources, files and web
// addresses.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "graphics/json/vg_classes.h"
#include "graphics/pictures/platform_helpers.h"
#include "graphics/pictures/svg_picture.h"

namespace tidewell {

class TVgScaledBitmap : public TCollectionItem, public TVgJSONFamily {
  TW_VG_CLASS()
 protected:
  TObject* Self() override { return this; }

 public:
  TVgScaledBitmap();
  ~TVgScaledBitmap() override;

  TVgBitmap* Bitmap() const { return FBitmap.get(); }
  // Copies the content of AValue (a different object) into the owned bitmap.
  void SetBitmap(TVgBitmap* AValue);
  float Scale() const { return FScale; }
  void SetScale(float AValue);
  const std::string& BitmapName() const { return FBitmapName; }
  void SetBitmapName(const std::string& AValue);
  void Assign(const TPersistent& Source) override;

 private:
  void ItemChanged();
  std::unique_ptr<TVgBitmap> FBitmap;
  float FScale = 1.0f;
  std::string FBitmapName;
};

class TVgScaledBitmaps : public TCollection, public TVgJSONFamily {
  TW_VG_CLASS()
 protected:
  TObject* Self() override { return this; }

 public:
  TVgScaledBitmaps();
  explicit TVgScaledBitmaps(TObject* AOwner);

  TObject* Owner() const { return FOwner; }
  TVgScaledBitmap* Add(float AScale);
  // A new item at Index (0 ... Count) with scale AScale (1 when not given).
  TVgScaledBitmap* Insert(int Index, float AScale = 1.0f);
  TVgScaledBitmap* AddBitmap(const TVgBitmap& ABitmap, float AScale);
  TVgScaledBitmap* AddDrawBitmap(const TGraphic& ABitmap, float AScale);
  TVgScaledBitmap* AddBitmapFromFile(const std::filesystem::path& AFileName, float AScale);
  TVgScaledBitmap* AddBitmapFromResource(std::string_view AResourceName, float AScale);
  TVgScaledBitmap* AddBitmapName(const std::string& ABitmapName, float AScale);
  TVgScaledBitmap* Item(int Index) const { return static_cast<TVgScaledBitmap*>(Items(Index)); }
  void SetItem(int Index, const TVgScaledBitmap& AValue) { Item(Index)->Assign(AValue); }

  // The first item of exactly that scale, else the first of the largest scale above 0; nil when none.
  TVgScaledBitmap* GetItemByScale(float AScale) const;
  TVgBitmap* GetBitmapByScale(float AScale) const;
  TVgBitmap* GetBitmap(float AScale) const { return GetBitmapByScale(AScale); }
  void SetBitmap(float AScale, TVgBitmap* AValue);

  // Called when an item changed; raises OnChange.
  void Update(TCollectionItem* AItem);
  std::function<void(TObject* Sender)> OnChangeEvent;

 private:
  TObject* FOwner = nullptr;
};

bool IsBitmapEmpty(const TPicture* APicture);
TGraphic* GetPictureGraphic(const TPicture* APicture);
// A new picture from the named resource (empty when there is none).
std::unique_ptr<TVgBitmap> BitmapFromResource(std::string_view AName);
// Nothing when the resource does not exist.
void LoadBitmapFromResource(TPicture& ABitmap, std::string_view AName);
// A name starting "HTTP" (any case) is downloaded, anything else loaded as a file. A failed download, or one
// that is no picture, leaves the picture unchanged.
void LoadBitmapFromFileOrURL(TPicture& ABitmap, const std::string& AName);

// Registers the classes above with the persistence.
void RegisterScaledBitmapClasses();

}  // namespace tidewell
