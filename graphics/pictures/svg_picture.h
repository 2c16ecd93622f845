#pragma once

// SVG as a picture format: the importer interface the SVG pictures hold (the real importer comes with the
// SVG renderer and is installed through SetSVGImportFactory), the SVG graphic that keeps the document's bytes
// exactly as loaded, its registered format class, and TVgBitmap, the picture every control and the drawing
// code use for images.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

#include "graphics/pictures/vg_picture.h"
#include "graphics/pictures/vg_rect.h"

namespace tidewell {

class TVgBitmap;
class TVgGraphics;

// Reads an SVG document into elements and draws them. Abstract; the picture classes know only this.
class TVgSVGImport : public TPersistent, public TVgJSONFamily {
  TW_VG_CLASS()
 protected:
  TObject* Self() override { return this; }

 public:
  TVgSVGImport() = default;
  ~TVgSVGImport() override = default;

  virtual bool HasElements() const = 0;
  virtual int ElementCount() const = 0;
  // A new picture of the document drawn at that size; the caller owns it.
  virtual std::unique_ptr<TVgBitmap> GenerateBitmap(float AWidth, float AHeight) = 0;
  virtual void Clear() = 0;
  // Into a new drawing object on the canvas (native as ANative); the target's origin is taken in whole
  // picture units, rounded down.
  virtual void Draw(ICanvas& ACanvas, const TRectF& ARect, bool ANative) = 0;
  // Into a drawing object: AGraphics itself, or with ARecreateGraphics a new object on its canvas (native as
  // ANative) that keeps AGraphics' clip and, when native, its transform on top of the picture's.
  virtual void Draw(TVgGraphics& AGraphics, const TRectF& ARect, bool ANative, bool ARecreateGraphics) = 0;
  virtual void LoadFromText(const std::string& AText) = 0;
  virtual void LoadFromFile(const std::filesystem::path& AFile) = 0;
  virtual void LoadFromStream(std::istream& AStream) = 0;
  virtual void SaveToStream(std::ostream& AStream) = 0;
  virtual void SaveToFile(const std::filesystem::path& AFile) = 0;

  float RotationAngle() const { return FRotationAngle; }
  void SetRotationAngle(float AValue) { FRotationAngle = AValue; }
  const TRectF& ViewRect() const { return FViewRect; }
  void SetViewRect(const TRectF& AValue) { FViewRect = AValue; }
  bool GrayScale() const { return FGrayScale; }
  void SetGrayScale(bool AValue) { FGrayScale = AValue; }
  int32_t CustomFillColor() const { return FCustomFillColor; }
  void SetCustomFillColor(int32_t AValue) { FCustomFillColor = AValue; }
  int32_t CustomStrokeColor() const { return FCustomStrokeColor; }
  void SetCustomStrokeColor(int32_t AValue) { FCustomStrokeColor = AValue; }
  int32_t TintColor() const { return FTintColor; }
  void SetTintColor(int32_t AValue) { FTintColor = AValue; }
  float CustomOpacity() const { return FCustomOpacity; }
  void SetCustomOpacity(float AValue) { FCustomOpacity = AValue; }
  // The folder whose files the document's images may name (a load from a file sets it to the file's
  // folder); empty: images come from data: addresses only.
  const std::filesystem::path& BaseFolder() const { return FBaseFolder; }
  void SetBaseFolder(const std::filesystem::path& AValue) { FBaseFolder = AValue; }

 private:
  float FRotationAngle = 0;
  TRectF FViewRect;
  bool FGrayScale = false;
  int32_t FCustomFillColor = -1;
  int32_t FCustomStrokeColor = -1;
  int32_t FTintColor = -1;
  float FCustomOpacity = -1;
  std::filesystem::path FBaseFolder;
};

// Makes the importer every new SVG graphic holds; none installed means the graphics hold no importer (and
// stay empty). Installed once at start-up by the SVG renderer, by tests with a fake.
using TVgSVGImportFactory = std::function<std::unique_ptr<TVgSVGImport>()>;
void SetSVGImportFactory(TVgSVGImportFactory AFactory);

// The SVG-capable graphic: an importer and the document's bytes as loaded.
class TVgSVGBitmap : public TGraphic {
  TW_VG_CLASS()
 public:
  TVgSVGBitmap();
  ~TVgSVGBitmap() override;

  TVgSVGImport* SVG() const { return FSVG.get(); }
  const std::string& FileName() const { return FFileName; }
  void SetFileName(const std::string& AValue);
  // The document's bytes exactly as loaded.
  const std::string& Bytes() const { return FStream; }

  virtual bool HasSVG() const;
  void Clear();

  void Assign(const TPersistent& Source) override;
  // Into another SVG graphic (its Assign from this one); any other destination is left alone.
  void AssignTo(TPersistent& Dest) const;
  void Draw(ICanvas& ACanvas, const TRect& Rect) override;
  bool Empty() const override;
  int Width() const override;
  int Height() const override;
  void LoadFromStream(std::istream& AStream) override;
  void SaveToStream(std::ostream& AStream) const override;
  void LoadFromFile(const std::filesystem::path& AFileName) override;
  void SaveToFile(const std::filesystem::path& AFileName) const override;
  // "Data": a 32-bit little-endian byte count, then the document. A count beyond what the stream holds raises
  // EVgException before anything is allocated; a count of 0 empties the picture.
  void ReadData(std::istream& AStream) override;
  void WriteData(std::ostream& AStream) const override;
  // Whether a stream is offered to SVG: when no raster signature is recognised in it.
  static bool CanLoadFromStream(std::istream& AStream);

 protected:
  std::unique_ptr<TVgSVGImport> FSVG;
  std::string FStream;
  std::string FFileName;
};

// The class registered for the "SVG" picture format; the drawing code and TVgBitmap test for it.
class TVgSVGGraphic : public TVgSVGBitmap {
  TW_VG_CLASS()
};

// The picture of the controls and the drawing code: any registered format, SVG included.
class TVgBitmap : public TPicture {
  TW_VG_CLASS()
 public:
  virtual bool HasSVG() const;
  // The SVG graphic's importer when HasSVG, else nil.
  TVgSVGImport* SVG() const;
};

// Registers the classes above with the persistence and the format "SVG" / "Scalable Vector Graphics" (the
// graphics library's init); the finaliser removes the format.
void RegisterSVGPictureFormat();
void UnregisterSVGPictureFormat();

}  // namespace tidewell
