#pragma once

// The raster picture formats over Qt's image readers, registered under the framework's class names: TBitmap
// (BMP), TPngImage, TJPEGImage, TGIFImage, TWICImage (TIFF), TIcon and TMetafile. A graphic keeps the file's
// bytes as loaded (saving writes them back unchanged) and decodes them when drawn or measured; the decoded
// image is kept beside the bytes until they change. Metafiles go through the platform's metafile decoder and
// are drawn as vectors at the size asked.

#include <QImage>
#include <memory>
#include <string>

#include "graphics/pictures/vg_picture.h"

namespace tidewell {

class TRasterGraphic : public TGraphic {
  TW_VG_CLASS()
 public:
  void Draw(ICanvas& ACanvas, const TRect& Rect) override;
  bool Empty() const override { return FBytes.empty(); }
  int Width() const override { return Image().width(); }
  int Height() const override { return Image().height(); }
  void LoadFromStream(std::istream& AStream) override;
  void SaveToStream(std::ostream& AStream) const override;
  void Assign(const TPersistent& Source) override;

  // The file bytes as loaded (or as encoded from SetImage).
  const std::string& Bytes() const { return FBytes; }
  // The decoded picture; null when the bytes do not decode.
  const QImage& Image() const;
  // Replaces the content by the image, encoded in this class's format.
  void SetImage(const QImage& AImage, int AQuality = -1);
  // The Qt format name this class writes ("BMP", "PNG", ...).
  virtual const char* QtFormat() const = 0;

 protected:
  std::string FBytes;
  mutable QImage FImage;
  mutable bool FDecoded = false;
};

class TBitmap : public TRasterGraphic {
  TW_VG_CLASS()
 public:
  const char* QtFormat() const override { return "BMP"; }
  // Drawn with Transparent set, the colour of the bottom-left pixel is left out.
  void Draw(ICanvas& ACanvas, const TRect& Rect) override;
};
class TPngImage : public TRasterGraphic {
  TW_VG_CLASS()
 public:
  const char* QtFormat() const override { return "PNG"; }
};
class TJPEGImage : public TRasterGraphic {
  TW_VG_CLASS()
 public:
  const char* QtFormat() const override { return "JPEG"; }
};
class TGIFImage : public TRasterGraphic {
  TW_VG_CLASS()
 public:
  const char* QtFormat() const override { return "PNG"; }  // Qt writes no GIF; a GIF is kept as loaded
};
class TWICImage : public TRasterGraphic {
  TW_VG_CLASS()
 public:
  const char* QtFormat() const override { return "TIFF"; }
};
class TIcon : public TRasterGraphic {
  TW_VG_CLASS()
 public:
  const char* QtFormat() const override { return "ICO"; }
};
class TMetafilePicture;
class TMetafile : public TRasterGraphic {
  TW_VG_CLASS()
 public:
  TMetafile();
  ~TMetafile() override;
  const char* QtFormat() const override { return "PNG"; }
  void Draw(ICanvas& ACanvas, const TRect& Rect) override;
  int Width() const override;
  int Height() const override;
  void LoadFromStream(std::istream& AStream) override;

 private:
  const TMetafilePicture& Picture() const;
  mutable std::unique_ptr<TMetafilePicture> FPicture;
  mutable std::string FPictureBytes;  // what FPicture was made from
};

// Registers the classes with the persistence and their formats by extension.
void RegisterRasterGraphicFormats();
void UnregisterRasterGraphicFormats();

}  // namespace tidewell
