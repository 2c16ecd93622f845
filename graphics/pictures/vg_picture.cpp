/*
 * Keeps one process-wide list of graphic formats behind a mutex, and uses it to create the graphic
 * that a picture owns. A file picks its format by extension; a stream picks it by its leading
 * bytes, then by asking each format in turn; a copy picks it by class name. Formats therefore have
 * to be registered before pictures are loaded. A new graphic is filled completely before the
 * picture adopts it, so a failed load or copy throws and leaves the old one in place.
 */
#include "graphics/pictures/vg_picture.h"

#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>

#include "graphics/pictures/image_headers.h"
#include "platform/ascii_case.h"

namespace tidewell {

namespace {

struct Formats {
  std::mutex lock;
  std::vector<TGraphicFormat> list;
};
Formats& TheFormats() {
  static Formats f;  // built empty on first use; filled by init functions only
  return f;
}

// Drops one leading dot, so ".png" and "png" find the same entry.
std::string Bare(std::string_view ext) {
  if (!ext.empty() && ext.front() == '.') ext.remove_prefix(1);
  return std::string(ext);
}

}  // namespace

// --- TGraphic ---

void TGraphic::SetTransparent(bool AValue) {
  if (FTransparent == AValue) return;
  FTransparent = AValue;
  Changed();
}

void TGraphic::LoadFromFile(const std::filesystem::path& AFileName) {
  std::ifstream f(AFileName, std::ios::binary);
  if (!f) throw EVgException("Cannot open file \"" + AFileName.string() + "\"");
  LoadFromStream(f);
}

void TGraphic::SaveToFile(const std::filesystem::path& AFileName) const {
  std::ofstream f(AFileName, std::ios::binary | std::ios::trunc);
  if (!f) throw EVgException("Cannot create file \"" + AFileName.string() + "\"");
  SaveToStream(f);
  // Pushes out buffered bytes so that a full disk shows in the check below; the destructor would
  // swallow that error.
  f.flush();
  if (!f) throw EVgException("Cannot write file \"" + AFileName.string() + "\"");
}

// --- format list ---

void RegisterFileFormat(TGraphicFormat AFormat) {
  Formats& f = TheFormats();
  std::lock_guard g(f.lock);
  AFormat.Extension = Bare(AFormat.Extension);
  for (auto& e : f.list)
    if (SameTextAscii(e.Extension, AFormat.Extension)) {
      // The newer format takes over the place of the old one, so "JPG" replaces ".jpg" and the
      // probing order of the others stays.
      e = std::move(AFormat);
      return;
    }
  f.list.push_back(std::move(AFormat));
}

void UnregisterGraphicClass(std::string_view AClassName) {
  Formats& f = TheFormats();
  std::lock_guard g(f.lock);
  // A class may be listed under several extensions; all its entries go. Class names are compared
  // with case, unlike extensions.
  std::erase_if(f.list, [&](const TGraphicFormat& e) { return e.ClassName == AClassName; });
}

void ClearGraphicFormats() {
  Formats& f = TheFormats();
  std::lock_guard g(f.lock);
  f.list.clear();
}

// The pointer leads into the list itself, so it holds only until the list next changes.
const TGraphicFormat* FindFormatByExtension(std::string_view AExtension) {
  Formats& f = TheFormats();
  std::lock_guard g(f.lock);
  const std::string ext = Bare(AExtension);
  for (const auto& e : f.list)
    if (SameTextAscii(e.Extension, ext)) return &e;
  return nullptr;
}

const TGraphicFormat* FindFormatByClassName(std::string_view AClassName) {
  Formats& f = TheFormats();
  std::lock_guard g(f.lock);
  for (const auto& e : f.list)
    if (e.ClassName == AClassName) return &e;
  return nullptr;
}

std::unique_ptr<TGraphic> CreateGraphicOfClass(std::string_view AClassName) {
  const TGraphicFormat* f = FindFormatByClassName(AClassName);
  // Create runs after the lock is released, so it may use the format list itself. An unknown class
  // or an entry without Create gives null.
  return f != nullptr && f->Create ? f->Create() : nullptr;
}

std::vector<TGraphicFormat> GraphicFormats() {
  Formats& f = TheFormats();
  std::lock_guard g(f.lock);
  return f.list;
}

// --- TPicture ---

TPicture::~TPicture() = default;

// Takes ownership and passes the graphic's changes on as the picture's own, replacing any handler
// it had. Null empties the picture; either way one change is reported.
void TPicture::Adopt(std::unique_ptr<TGraphic> AGraphic) {
  FGraphic = std::move(AGraphic);
  if (FGraphic) FGraphic->OnChange = [this](TObject*) { Changed(); };
  Changed();
}

void TPicture::SetGraphic(std::unique_ptr<TGraphic> AGraphic) {
  Adopt(std::move(AGraphic));
}

void TPicture::SetGraphic(const TGraphic* AGraphic) {
  if (AGraphic == nullptr) {
    Adopt(nullptr);
    return;
  }
  std::unique_ptr<TGraphic> copy;
  if (const TVgClassInfo* cls = AGraphic->ClassType()) {
    copy = CreateGraphicOfClass(cls->ClassName());
    if (!copy) {
      std::unique_ptr<TObject> o = cls->Create();
      // Ownership moves only once the cast has succeeded; an object of another kind is still freed
      // by its first owner.
      if (auto* g = dynamic_cast<TGraphic*>(o.get())) {
        o.release();
        copy.reset(g);
      }
    }
  }
  if (!copy) throw EInvalidGraphic("Cannot copy a graphic of this class");
  // Filled before it is adopted, so the picture reports one change, and its own current graphic
  // may be the source.
  copy->Assign(*AGraphic);
  Adopt(std::move(copy));
}

void TPicture::LoadFromStream(std::istream& AStream) {
  const std::string bytes((std::istreambuf_iterator<char>(AStream)), std::istreambuf_iterator<char>());
  std::string cls;
  std::unique_ptr<TGraphic> g;
  if (FindGraphicClass(bytes.data(), static_cast<int64_t>(bytes.size()), cls)) g = CreateGraphicOfClass(cls);
  if (!g) {
    std::istringstream probe(bytes);
    for (const TGraphicFormat& f : GraphicFormats()) {
      if (!f.CanLoadFromStream || !f.Create) continue;
      // A format that read to the end leaves the stream failed, and seekg would then do nothing;
      // the flags have to be cleared first.
      probe.clear();
      probe.seekg(0);
      if (f.CanLoadFromStream(probe)) {
        g = f.Create();
        break;
      }
    }
  }
  if (!g) throw EInvalidGraphic("Unsupported stream format");
  std::istringstream in(bytes);
  g->LoadFromStream(in);
  Adopt(std::move(g));
}

void TPicture::SaveToStream(std::ostream& AStream) const {
  if (FGraphic) FGraphic->SaveToStream(AStream);
}

void TPicture::LoadFromFile(const std::filesystem::path& AFileName) {
  const std::string ext = AFileName.extension().string();
  // The extension alone decides; the content is not looked at.
  const TGraphicFormat* f = FindFormatByExtension(ext);
  if (f == nullptr || !f->Create) throw EInvalidGraphic("Unknown picture file extension (" + ext + ")");
  std::unique_ptr<TGraphic> g = f->Create();
  g->LoadFromFile(AFileName);
  Adopt(std::move(g));
}

void TPicture::SaveToFile(const std::filesystem::path& AFileName) const {
  // An empty picture creates no file and leaves an existing one untouched.
  if (FGraphic) FGraphic->SaveToFile(AFileName);
}

void TPicture::Assign(const TPersistent& Source) {
  if (auto* p = dynamic_cast<const TPicture*>(&Source)) {
    // A source picture without a graphic empties this one. Sources that are neither picture nor
    // graphic are ignored.
    if (p != this) SetGraphic(p->Graphic());
  } else if (auto* g = dynamic_cast<const TGraphic*>(&Source)) {
    SetGraphic(g);
  }
}

void RegisterPictureClasses() {
  RegisterVgClass<TGraphic>("TGraphic", "TPersistent");
  RegisterVgClass<TPicture>("TPicture", "TPersistent");
}

}  // namespace tidewell
