/*
 * Holds an SVG document twice: as the raw bytes that were loaded and as the elements an importer
 * parsed from them. Loading, assigning and reading stored data fill FStream first and then let
 * FSVG parse it; drawing and size come from the importer, while saving writes the bytes back
 * unchanged. The importer comes from a factory that must be installed before a graphic is
 * constructed, or that graphic stays without one. Registration makes SVG a picture format, and
 * TVgBitmap then looks for a TVgSVGGraphic as its graphic.
 */
#include "graphics/pictures/svg_picture.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>

#include "graphics/pictures/image_headers.h"
#include "graphics/pictures/platform_helpers.h"

namespace tidewell {

namespace {
std::mutex gFactoryLock;
// A function-local static is built on first use, so the factory can be set even while other static
// objects are being initialised.
TVgSVGImportFactory& Factory() {
  static TVgSVGImportFactory f;
  return f;
}
}  // namespace

// Affects graphics constructed later; existing ones keep the importer they hold.
void SetSVGImportFactory(TVgSVGImportFactory AFactory) {
  std::lock_guard g(gFactoryLock);
  Factory() = std::move(AFactory);
}

TVgSVGBitmap::TVgSVGBitmap() {
  std::lock_guard g(gFactoryLock);
  // The factory runs with gFactoryLock held. The mutex is not recursive, so a factory must not
  // construct an SVG graphic or call SetSVGImportFactory.
  if (Factory()) FSVG = Factory()();
}

TVgSVGBitmap::~TVgSVGBitmap() = default;

// The name is stored after the load, so an exception leaves the old name in place. Setting the
// current name again does not reread the file; after Clear the name is empty and the same file can
// be loaded again.
void TVgSVGBitmap::SetFileName(const std::string& AValue) {
  if (AValue == FFileName) return;
  LoadFromFile(AValue);
  FFileName = AValue;
}

bool TVgSVGBitmap::HasSVG() const {
  return FSVG != nullptr && FSVG->HasElements();
}

void TVgSVGBitmap::Clear() {
  if (FSVG) FSVG->Clear();
  // The bytes go too: a cleared picture must not come back when it is saved or copied.
  FStream.clear();
  FFileName.clear();
  Changed();
}

bool TVgSVGBitmap::Empty() const {
  return FSVG == nullptr || !FSVG->HasElements();
}

int TVgSVGBitmap::Width() const {
  if (!FSVG) return 0;
  // Under the default rounding mode halves go to the even number: at scale 1.5 a view width of 15
  // gives 22.5 and becomes 22, while 17 gives 25.5 and becomes 26.
  return static_cast<int>(std::nearbyint(GetDPIScale(nullptr, 96) * FSVG->ViewRect().Width()));
}

int TVgSVGBitmap::Height() const {
  if (!FSVG) return 0;
  return static_cast<int>(std::nearbyint(GetDPIScale(nullptr, 96) * FSVG->ViewRect().Height()));
}

void TVgSVGBitmap::Draw(ICanvas& ACanvas, const TRect& Rect) {
  if (Empty()) return;
  FSVG->Draw(ACanvas, RectToRectF(Rect), true);
}

void TVgSVGBitmap::LoadFromStream(std::istream& AStream) {
  if (FSVG) {
    FFileName.clear();
    try {
      // seekg fails on a stream whose fail bit is set, so the flags are reset first. The whole
      // stream is then read from its start, wherever the caller left it.
      AStream.clear();
      AStream.seekg(0);
      FStream.assign(std::istreambuf_iterator<char>(AStream), std::istreambuf_iterator<char>());
      std::istringstream in(FStream);
      FSVG->SetBaseFolder({});
      FSVG->LoadFromStream(in);
    } catch (...) {
      // A document the importer cannot read leaves an empty or partial picture.
    }
  }
  Changed();
}

// Writes the stored bytes, so importer settings such as tint or rotation do not appear in the
// output.
void TVgSVGBitmap::SaveToStream(std::ostream& AStream) const {
  AStream.write(FStream.data(), static_cast<std::streamsize>(FStream.size()));
}

// A file that cannot be opened raises before anything changes, and importer exceptions reach the
// caller, unlike in LoadFromStream. The path is made absolute because a bare "pic.svg" has an
// empty parent path, which the importer would take as no folder at all.
void TVgSVGBitmap::LoadFromFile(const std::filesystem::path& AFileName) {
  std::ifstream f(AFileName, std::ios::binary);
  if (!f) throw EVgException("Cannot open file \"" + AFileName.string() + "\"");
  FStream.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  if (FSVG) {
    std::istringstream in(FStream);
    // Images of the document may come from files beside it.
    FSVG->SetBaseFolder(std::filesystem::absolute(AFileName).parent_path());
    FSVG->LoadFromStream(in);
  }
  Changed();
}

void TVgSVGBitmap::SaveToFile(const std::filesystem::path& AFileName) const {
  if (!FSVG) return;
  std::ofstream f(AFileName, std::ios::binary | std::ios::trunc);
  if (!f) throw EVgException("Cannot create file \"" + AFileName.string() + "\"");
  SaveToStream(f);
}

// The importer is not shared: the copied bytes are parsed again by this object's own one. The
// source's base folder is set before parsing so that images named relative to it can still be
// found.
void TVgSVGBitmap::Assign(const TPersistent& Source) {
  auto* src = dynamic_cast<const TVgSVGBitmap*>(&Source);
  if (src == nullptr || src == this) return;
  if (FSVG) FSVG->Clear();
  FStream = src->FStream;
  if (FSVG) {
    try {
      std::istringstream in(FStream);
      FSVG->SetBaseFolder(src->FSVG ? src->FSVG->BaseFolder() : std::filesystem::path());
      FSVG->LoadFromStream(in);
    } catch (...) {
    }
  }
  Changed();
}

void TVgSVGBitmap::AssignTo(TPersistent& Dest) const {
  if (auto* svg = dynamic_cast<TVgSVGBitmap*>(&Dest)) svg->Assign(*this);
}

void TVgSVGBitmap::ReadData(std::istream& AStream) {
  uint8_t c[4];
  AStream.read(reinterpret_cast<char*>(c), 4);
  if (AStream.gcount() != 4) throw EVgException("SVG data: the byte count is missing");
  // Assembled byte by byte, so the result does not depend on the machine's byte order: 2C 01 00 00
  // gives 44 + 256 = 300.
  const uint32_t count = uint32_t{c[0]} | (uint32_t{c[1]} << 8) | (uint32_t{c[2]} << 16) | (uint32_t{c[3]} << 24);
  FStream.clear();
  // The count is checked against what the stream holds before anything is allocated for it.
  const std::streampos here = AStream.tellg();
  // A stream that cannot report its position skips this check and relies on the short-read test in
  // the loop below.
  if (here != std::streampos(-1)) {
    AStream.seekg(0, std::ios::end);
    const std::streamoff left = AStream.tellg() - here;
    // Measuring moved the stream to its end; the document is read from just after the count.
    AStream.seekg(here);
    if (static_cast<std::streamoff>(count) > left)
      throw EVgException("SVG data: the byte count " + std::to_string(count) + " exceeds the " + std::to_string(left) +
                         " bytes left");
  }
  if (count == 0) {
    // No document: the importer must not go on showing the one loaded before.
    if (FSVG) FSVG->Clear();
    return;
  }
  // Reading in blocks lets the buffer grow only as data arrives, so a false count fails at the
  // first short read. A count of 2500000 takes two blocks of 1048576 bytes and one of 402848.
  constexpr uint32_t kBlock = 1u << 20;
  std::string bytes;
  for (uint32_t done = 0; done < count;) {
    const uint32_t n = std::min(kBlock, count - done);
    const size_t at = bytes.size();
    bytes.resize(at + n);
    AStream.read(bytes.data() + at, n);
    if (static_cast<uint32_t>(AStream.gcount()) != n)
      throw EVgException("SVG data: the byte count " + std::to_string(count) + " exceeds the bytes left");
    done += n;
  }
  FStream = std::move(bytes);
  if (FSVG) {
    std::istringstream in(FStream);
    FSVG->SetBaseFolder({});
    FSVG->LoadFromStream(in);
  }
}

void TVgSVGBitmap::WriteData(std::ostream& AStream) const {
  const auto n = static_cast<uint32_t>(FStream.size());
  const char c[4] = {static_cast<char>(n & 0xFF), static_cast<char>((n >> 8) & 0xFF),
                     static_cast<char>((n >> 16) & 0xFF), static_cast<char>((n >> 24) & 0xFF)};
  AStream.write(c, 4);
  SaveToStream(AStream);
}

// SVG is accepted by elimination, so true does not prove that the stream holds an SVG document.
bool TVgSVGBitmap::CanLoadFromStream(std::istream& AStream) {
  return GetImageType(AStream, true).empty();
}

// The test is for the registered class: a plain TVgSVGBitmap as the graphic gives false, and so
// does no graphic.
bool TVgBitmap::HasSVG() const {
  auto* g = dynamic_cast<const TVgSVGGraphic*>(Graphic());
  return g != nullptr && g->HasSVG();
}

// HasSVG has already proved the type, which is what permits the static_cast. The importer remains
// owned by the graphic, so the pointer must not outlive it.
TVgSVGImport* TVgBitmap::SVG() const {
  return HasSVG() ? static_cast<const TVgSVGGraphic*>(Graphic())->SVG() : nullptr;
}

void RegisterSVGPictureFormat() {
  // Both lookups must succeed to skip the work, so a call made after the format was removed
  // registers it again.
  if (FindVgClass("TVgSVGGraphic") != nullptr && FindFormatByExtension("SVG") != nullptr) return;
  RegisterVgClass<TVgSVGImport>("TVgSVGImport", "TPersistent")
      .Float("RotationAngle", "Single", &TVgSVGImport::RotationAngle, &TVgSVGImport::SetRotationAngle)
      .Boolean("GrayScale", &TVgSVGImport::GrayScale, &TVgSVGImport::SetGrayScale)
      .Color("CustomFillColor", "TColor", &TVgSVGImport::CustomFillColor, &TVgSVGImport::SetCustomFillColor)
      .Color("CustomStrokeColor", "TColor", &TVgSVGImport::CustomStrokeColor, &TVgSVGImport::SetCustomStrokeColor)
      .Color("TintColor", "TColor", &TVgSVGImport::TintColor, &TVgSVGImport::SetTintColor)
      .Float("CustomOpacity", "Single", &TVgSVGImport::CustomOpacity, &TVgSVGImport::SetCustomOpacity);
  RegisterVgClass<TVgSVGBitmap>("TVgSVGBitmap", "TGraphic");
  RegisterVgClass<TVgSVGGraphic>("TVgSVGGraphic", "TVgSVGBitmap");
  RegisterVgClass<TVgBitmap>("TVgBitmap", "TPicture");
  RegisterFileFormat({"SVG", "Scalable Vector Graphics", "TVgSVGGraphic",
                      [] { return std::unique_ptr<TGraphic>(std::make_unique<TVgSVGGraphic>()); },
                      [](std::istream& s) { return TVgSVGBitmap::CanLoadFromStream(s); }});
}

void UnregisterSVGPictureFormat() {
  // The name must match the class name given to RegisterFileFormat above.
  UnregisterGraphicClass("TVgSVGGraphic");
}

}  // namespace tidewell
