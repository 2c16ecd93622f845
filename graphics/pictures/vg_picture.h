#pragma once

// The picture model the graphics library's images are built on: a graphic (one image of some format that
// draws itself into a canvas rectangle, knows its size and loads and saves itself), a picture that holds one
// graphic and picks its format by file extension or by probing a stream, and the process-wide list of
// picture formats (filled by init functions).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/json/vg_classes.h"
#include "graphics/json/vg_errors.h"
#include "graphics/pictures/platform_helpers.h"
#include "graphics/pictures/vg_rect.h"

namespace tidewell {

// The canvas (platform/canvas.h) is only passed through here: its header and the persistence classes name
// font-style constants alike, so no file includes both.
class ICanvas;

// Bytes that no picture format can read, or a file extension no format is registered for.
class EInvalidGraphic : public EVgException {
 public:
  using EVgException::EVgException;
};

class TGraphic : public TPersistent, public IVgStreamablePicture, public TVgJSONFamily {
  TW_VG_CLASS()
 protected:
  TObject* Self() override { return this; }

 public:
  TGraphic() = default;
  ~TGraphic() override = default;

  virtual void Draw(ICanvas& ACanvas, const TRect& Rect) = 0;
  virtual bool Empty() const = 0;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual void SetWidth(int) {}
  virtual void SetHeight(int) {}
  virtual bool Transparent() const { return FTransparent; }
  virtual void SetTransparent(bool AValue);

  virtual void LoadFromStream(std::istream& AStream) = 0;
  virtual void SaveToStream(std::ostream& AStream) const = 0;
  virtual void LoadFromFile(const std::filesystem::path& AFileName);
  virtual void SaveToFile(const std::filesystem::path& AFileName) const;
  // The content of the streamed binary property "Data" (by default the graphic's own stream form).
  virtual void ReadData(std::istream& AStream) { LoadFromStream(AStream); }
  virtual void WriteData(std::ostream& AStream) const { SaveToStream(AStream); }

  // Signals a change (OnChange).
  void Changed() { TPersistent::Changed(); }

  // The persistence writes a graphic of a picture class as the hexadecimal text of its stream.
  bool IsEmptyPicture() const override { return Empty(); }
  void SavePictureToStream(std::ostream& AStream) const override { SaveToStream(AStream); }
  void LoadPictureFromStream(std::istream& AStream) override { LoadFromStream(AStream); }

 private:
  bool FTransparent = false;
};

// One registered picture format.
struct TGraphicFormat {
  std::string Extension;    // without the dot, as registered ("png", "SVG")
  std::string Description;  // "Portable Network Graphics"
  std::string ClassName;    // the graphic class ("TPngImage")
  std::function<std::unique_ptr<TGraphic>()> Create;
  // For formats that no signature names (SVG): whether the stream is theirs; the position is kept.
  std::function<bool(std::istream&)> CanLoadFromStream;
};

// Registers (or replaces, by extension) a format; for init functions.
void RegisterFileFormat(TGraphicFormat AFormat);
// Removes every format of that class.
void UnregisterGraphicClass(std::string_view AClassName);
// The format for an extension (with or without the dot, any letter case); nullptr when none.
const TGraphicFormat* FindFormatByExtension(std::string_view AExtension);
// The first format registered for the class; nullptr when none.
const TGraphicFormat* FindFormatByClassName(std::string_view AClassName);
// A new graphic of the named class; nullptr when no format has it.
std::unique_ptr<TGraphic> CreateGraphicOfClass(std::string_view AClassName);
std::vector<TGraphicFormat> GraphicFormats();

// A holder of one graphic (or none).
class TPicture : public TPersistent, public IVgStreamablePicture, public TVgJSONFamily {
  TW_VG_CLASS()
 protected:
  TObject* Self() override { return this; }

 public:
  TPicture() = default;
  ~TPicture() override;
  TPicture(const TPicture&) = delete;
  TPicture& operator=(const TPicture&) = delete;

  TGraphic* Graphic() const { return FGraphic.get(); }
  // A copy of AGraphic (nil clears).
  void SetGraphic(const TGraphic* AGraphic);
  // Takes the graphic itself.
  void SetGraphic(std::unique_ptr<TGraphic> AGraphic);
  int Width() const { return FGraphic ? FGraphic->Width() : 0; }
  int Height() const { return FGraphic ? FGraphic->Height() : 0; }

  // Reads the whole stream from its position; the format comes from the bytes' signature, else from the
  // formats that probe streams. EInvalidGraphic when none reads them.
  virtual void LoadFromStream(std::istream& AStream);
  void SaveToStream(std::ostream& AStream) const;
  // The format from the file's extension; EInvalidGraphic for an unknown one.
  virtual void LoadFromFile(const std::filesystem::path& AFileName);
  void SaveToFile(const std::filesystem::path& AFileName) const;
  void Assign(const TPersistent& Source) override;

  bool IsEmptyPicture() const override { return FGraphic == nullptr || FGraphic->Empty(); }
  void SavePictureToStream(std::ostream& AStream) const override { SaveToStream(AStream); }
  void LoadPictureFromStream(std::istream& AStream) override { LoadFromStream(AStream); }

 protected:
  void Adopt(std::unique_ptr<TGraphic> AGraphic);

 private:
  std::unique_ptr<TGraphic> FGraphic;
};

// Registers TGraphic and TPicture with the persistence (the graphics library's init).
void RegisterPictureClasses();
// Forgets every picture format (the library's finaliser).
void ClearGraphicFormats();

}  // namespace tidewell
