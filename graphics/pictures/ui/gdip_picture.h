#pragma once

// The pictures drawn through the static wrapper set: TVgGDIPPicture (the gradient fill's pictures and the
// picture container's), TGDIPPicture (the hint picture), and TGDIPPictureContainer, a named list of
// TVgGDIPPicture from which a button picks a picture by name. Both pictures hold a raster image as its
// encoded file bytes, decoded each time it is measured or drawn, or an SVG document through their base.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>

#include "graphics/controls/gdip_button.h"
#include "graphics/gdiplus/gdiplus_types.h"
#include "graphics/pictures/image_headers.h"
#include "graphics/pictures/platform_helpers.h"
#include "graphics/pictures/svg_picture.h"

namespace tidewell {

namespace static_gdiplus {
class TGPGraphics;
class TGPGraphicsPath;
}  // namespace static_gdiplus

struct TDecodedImageInfo;

enum TTransparentMode : uint8_t { tmAuto, tmFixed };

// What the two GDI+ pictures share: the encoded raster bytes beside the SVG content of the base, the choice
// between the two when loading, the sizes, saving, and loading from resources and picture addresses.
class TGDIPPictureBase : public TVgSVGGraphic {
 public:
  // Reads the whole file: raster bytes are kept (SVG content cleared), anything else is loaded as SVG. Then
  // not empty, FileLoaded, OnChange. A file that cannot be read leaves the picture empty, without an error.
  void LoadFromFile(const std::filesystem::path& FileName) override;
  void SaveToStream(std::ostream& Stream) const override;
  void WriteData(std::ostream& Stream) const override;
  // Nothing when the program has no such resource.
  void LoadFromResourceName(std::string_view ResName);
  // Resources are found by name here; a number is looked up as its decimal text. Raises for an unknown one.
  void LoadFromResourceID(int ResID);
  // "RES://name" (any case) loads that resource, "FILE://path" that file; anything else does nothing.
  void LoadFromURL(const std::string& url);
  // True when SVG is held; else decodes the bytes for their size (false when there are none or they fail).
  bool GetImageSizes();
  virtual void DrawSVG(static_gdiplus::TGPGraphics* Graphics, float X, float Y, float W, float H);

  bool Empty() const override;
  int Width() const override;
  int Height() const override;
  void SetWidth(int) override {}
  void SetHeight(int) override {}

  // The encoded raster image.
  const std::string& Data() const { return FDatastream; }
  bool DoubleBuffered() const { return FDoubleBuffered; }
  void SetDoubleBuffered(bool v) { FDoubleBuffered = v; }
  std::function<void(TObject*)> OnClear;

 protected:
  // The class's own step after a file's bytes are in, before OnChange.
  virtual void FileLoaded(const std::filesystem::path& FileName) = 0;
  // Raster bytes replace any SVG content; other (non-empty) bytes go to the SVG loading of the base.
  void TakeBytes(const std::string& bytes);
  // ReadData's common part: raster bytes of some length are kept (not empty; true), anything else is read
  // as the base's SVG data (false).
  bool ReadRasterData(std::istream& Stream);
  void ClearSVG();
  void FireClear() {
    if (OnClear) OnClear(this);
  }

  std::string FDatastream;
  bool FIsEmpty = true;
  int32_t FWidth = 0, FHeight = 0;
  bool FDoubleBuffered = false;
};

class TVgGDIPPicture : public TGDIPPictureBase {
  TW_VG_CLASS()
 public:
  TVgGDIPPicture();

  void Assign(const TPersistent& Source) override;
  // Assigning nil: the data goes, OnChange and OnClear fire, the picture is empty.
  void AssignNil();
  // Nothing for no bytes; else not empty, sizes measured, OnChange.
  void LoadFromStream(std::istream& Stream) override;
  void ReadData(std::istream& Stream) override;
  // The clipboard is not used: both do nothing (a derived picture may do more).
  virtual void LoadFromClipboardFormat() {}
  virtual void SaveToClipboardFormat() {}

  bool GetImageSizesFromFileName(const std::filesystem::path& FileName);

  void Draw(ICanvas& ACanvas, const TRect& Rect) override;
  void GDIPDraw(static_gdiplus::TGPGraphics* Graphics, const TRect& Rect);
  void GDIPDraw(static_gdiplus::TGPGraphics* Graphics, const gdiplus::TGPRectF& Rect);
  void FillPath(static_gdiplus::TGPGraphics* Graphics, static_gdiplus::TGPGraphicsPath* Path);
  void FillRect(static_gdiplus::TGPGraphics* Graphics, const gdiplus::TGPRectF& R);

  TTransparentMode TransparentMode() const { return FBitmapTransparentMode; }
  void SetTransparentMode(TTransparentMode v) { FBitmapTransparentMode = v; }
  uint32_t TransparentColor() const { return FBitmapTransparentColor; }
  void SetTransparentColor(uint32_t v) { FBitmapTransparentColor = v; }
  const std::string& ID() const { return FID; }
  void SetID(const std::string& v) { FID = v; }
  int PixelDepth() const { return FPixelDepth; }
  bool HasAlpha() const { return FHasAlpha; }
  bool HasPalette() const { return FHasPalette; }
  int PixelFormat() const { return FPixelFormat; }

 protected:
  // OnClear, then the size from the file's header.
  void FileLoaded(const std::filesystem::path& FileName) override;

 private:
  // The last draw's pixel information and size.
  void KeepDrawn(const TDecodedImageInfo& info);
  bool FDrawing = false;
  TTransparentMode FBitmapTransparentMode = tmAuto;
  uint32_t FBitmapTransparentColor = 0xFFFFFF;
  std::string FID;
  int32_t FPixelDepth = 0;
  bool FHasAlpha = false, FHasPalette = false;
  int32_t FPixelFormat = 0;
};

class TGDIPPicture : public TGDIPPictureBase {
  TW_VG_CLASS()
 public:
  TGDIPPicture();

  void Assign(const TPersistent& Source) override;
  void AssignNil();
  // No size check: no bytes leave the picture marked not empty.
  void LoadFromStream(std::istream& Stream) override;
  // Does not measure.
  void ReadData(std::istream& Stream) override;

  void Draw(ICanvas& ACanvas, const TRect& Rect) override;
  void DrawImage(static_gdiplus::TGPGraphics* Graphics, int X, int Y);
  void DrawImageRect(static_gdiplus::TGPGraphics* Graphics, int X, int Y, int W, int H);

  TPictureFormat PictureFormat() const { return PictureFormatOf(FDatastream); }
  // The picture itself, as the graphic it holds.
  TGDIPPicture* Graphic() { return this; }
  const std::string& FileName() const { return FFileName; }
  uint32_t BackgroundColor() const { return FBackgroundColor; }
  void SetBackgroundColor(uint32_t v) { FBackgroundColor = v; }
  bool TransparentBitmap() const { return FTransparentBitmap; }
  void SetTransparentBitmap(bool v) { FTransparentBitmap = v; }
  int Angle() const { return FAngle; }
  void SetAngle(int v) { FAngle = v; }

 protected:
  // Keeps the file name, OnClear, then the size by decoding.
  void FileLoaded(const std::filesystem::path& FileName) override;

 private:
  std::string FFileName;
  uint32_t FBackgroundColor = 0xFFFFFF;
  bool FTransparentBitmap = true;
  int32_t FAngle = 0;
};

// The container of named TVgGDIPPicture (the button's picture source). Its item and collection classes are
// registered with the persistence as "TGDIPPictureItem" and "TGDIPPictureCollection", so that they stand
// apart from the HTML picture container's "TPictureItem" and "TPictureCollection".
namespace gdip_picture_container {

class TGDIPPictureContainer;

class TPictureItem : public TCollectionItem, public TVgJSONFamily {
  TW_VG_CLASS()
 protected:
  TObject* Self() override { return this; }

 public:
  TPictureItem();
  ~TPictureItem() override;
  TVgGDIPPicture* Picture() const { return FPicture.get(); }
  void SetPicture(const TVgGDIPPicture* AValue);
  int32_t Tag() const { return FTag; }
  void SetTag(int32_t v) { FTag = v; }
  const std::string& Name() const { return FName; }
  void SetName(const std::string& v) { FName = v; }
  // The item's picture seen as a fill picture (the face a button or a caption draws); lives as long as the item.
  IGDIPFillPicture* FillPicture() const { return FFillPicture.get(); }
  // From another item: name, tag and picture; any other class raises "Invalid class typecast".
  void Assign(const TPersistent& Source) override;

 private:
  std::unique_ptr<TVgGDIPPicture> FPicture;
  std::unique_ptr<IGDIPFillPicture> FFillPicture;
  int32_t FTag = 0;
  std::string FName;
};

class TPictureCollection : public TCollection, public TVgJSONFamily {
  TW_VG_CLASS()
 protected:
  TObject* Self() override { return this; }

 public:
  explicit TPictureCollection(TGDIPPictureContainer* AOwner = nullptr);
  TGDIPPictureContainer* Owner() const { return FOwner; }
  TPictureItem* Add() { return static_cast<TPictureItem*>(TCollection::Add()); }
  // A new item at Index (0 ... Count).
  TPictureItem* Insert(int Index) { return static_cast<TPictureItem*>(TCollection::Insert(Index)); }
  TPictureItem* Items(int Index) const { return static_cast<TPictureItem*>(TCollection::Items(Index)); }
  void SetItems(int Index, const TPictureItem& AValue) { Items(Index)->Assign(AValue); }

 private:
  friend class TGDIPPictureContainer;
  TGDIPPictureContainer* FOwner;
};

// The container as a button or a caption sees it. The interface's FindPicture is given a second name here so
// that the container's own FindPicture (which answers the picture itself) stays the one callers of the
// container reach.
class TGDIPPictureSource : public IGDIPPictureContainer {
 public:
  IGDIPFillPicture* FindPicture(const std::string& AName) final { return FindFillPicture(AName); }

 protected:
  virtual IGDIPFillPicture* FindFillPicture(std::string_view AName) const = 0;
};

class TGDIPPictureContainer : public TComponent, public TVgJSONFamily, public TGDIPPictureSource {
  TW_VG_CLASS()
 protected:
  TObject* Self() override { return this; }

 public:
  explicit TGDIPPictureContainer(TComponent* AOwner = nullptr);
  ~TGDIPPictureContainer() override;
  TPictureCollection* Items() const { return FItems.get(); }
  // The container takes the collection object itself and frees it when it goes.
  void SetItems(TPictureCollection* AValue);
  std::string Version() const { return "1.0.0.0"; }
  void SetVersion(const std::string&) {}
  // The first item whose name equals s, both upper-cased; nil when none. It hides the interface's FindPicture
  // on purpose (see TGDIPPictureSource), so the compiler is told not to warn about that here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverloaded-virtual"
  virtual TVgGDIPPicture* FindPicture(std::string_view s) const;
#pragma GCC diagnostic pop
  void AddFromResource(std::string_view ResourceName, const std::string& PictureName);

 protected:
  // The same search as FindPicture; the answer is the item's fill-picture face.
  IGDIPFillPicture* FindFillPicture(std::string_view AName) const override;

 private:
  TPictureItem* FindItem(std::string_view s) const;
  std::unique_ptr<TPictureCollection> FItems;
};

}  // namespace gdip_picture_container

using gdip_picture_container::TGDIPPictureContainer;

void RegisterGDIPPictureClasses();

}  // namespace tidewell
