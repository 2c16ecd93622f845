/*
 * Collects services for the picture code: DPI scale and font height, the program's folder and
 * resources, pictures as hex or Base64 text, image download, component cloning, JSON persistence
 * and clipboard format numbers. Pictures pass through in-memory streams, which are encoded after a
 * save or filled with decoded bytes before a load. Cloning and JSON both rest on TVgPersistence; a
 * clone is a save followed by a load into a new object of the same class. The DPI provider and the
 * clipboard table are process-wide and are changed under one lock, so SetDPIScaleProvider and
 * RegisterVgClipboardFormats need to run before their values are wanted.
 */
#include "graphics/pictures/platform_helpers.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <map>
#include <mutex>

#include "graphics/json/oziverav.h"
#include "graphics/json/vg_persistence.h"
#include "graphics/pictures/image_headers.h"
#include "graphics/pictures/svg_picture.h"
#include "graphics/pictures/vg_picture.h"
#include "platform/ascii_case.h"
#include "platform/https_get.h"
#include "platform/resources.h"

namespace tidewell {

namespace {
// Shared by the DPI provider and the clipboard table. It is not recursive, so a function that
// holds it must not call another one here that takes it.
std::mutex gLock;
TDPIScaleProvider& DPIProvider() {
  static TDPIScaleProvider p;
  return p;
}
}  // namespace

// --- DPI and fonts ---

void SetDPIScaleProvider(TDPIScaleProvider AProvider) {
  std::lock_guard g(gLock);
  DPIProvider() = std::move(AProvider);
}

float GetDPIScale(std::nullptr_t, int ADefaultDPI) {
  // The provider is copied under the lock and called after the lock is released, so it may take
  // its time or call SetDPIScaleProvider itself without a deadlock.
  TDPIScaleProvider p;
  {
    std::lock_guard g(gLock);
    p = DPIProvider();
  }
  // With no provider set the scale is 1, which IsHighDPIScale does not count as high.
  return p ? p(ADefaultDPI) : 1.0f;
}

bool IsHighDPIScale(std::nullptr_t, int ADefaultDPI) {
  return GetDPIScale(nullptr, ADefaultDPI) > 1;
}

void SetFontSize(TFont& AFont, int ASize, float AScaleFactor) {
  // ASize is in pixels at 96 DPI and goes through whole points, so some sizes shift: 16 at scale
  // 1.5 gives 12 points, 144 DPI and height -24, but 13 at scale 1 gives 10 points and height -13
  // only after 13.33 is cut to a whole number.
  const int points = static_cast<int>(std::nearbyint(ASize / 96.0 * 72.0));
  const int dpi = static_cast<int>(std::nearbyint(96.0 * AScaleFactor));
  AFont.SetHeight(-ROziVerav::MulDivInt(points, dpi, 72));
}

// --- folders, resources, log ---

std::filesystem::path GetTempPath() {
  return std::filesystem::temp_directory_path();
}

std::string GetAppPath() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  std::string dir = exe.parent_path().string();
  // The result ends in exactly one added slash, so callers can append a file name directly; a
  // program in the root folder keeps its single "/".
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

void* GetHInstance() {
  // The main program's handle stays loaded for the life of the process.
  static void* const handle = dlopen(nullptr, RTLD_LAZY);
  return handle;
}

std::unique_ptr<std::istream> GetResourceStream(std::string_view AResourceName) {
  const auto bytes = FindResource(AResourceName);
  if (!bytes) return nullptr;
  // The stream gets its own copy of the bytes; a resource that is not found gives a null pointer,
  // not an empty stream.
  return std::make_unique<std::istringstream>(std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

std::unique_ptr<std::istream> GetResourceStream(std::string_view AResourceName, const void* AInstance) {
  // Resources are looked up for the main program only: null and its own handle mean the same, and
  // any other handle finds nothing.
  if (AInstance != nullptr && AInstance != GetHInstance()) return nullptr;
  return GetResourceStream(AResourceName);
}

void Log(std::string_view AMessage) {
  std::cerr << AMessage << '\n';
}

// --- pictures as text ---

std::string GetImageType(const TPicture& ABitmap, bool) {
  std::stringstream s;
  ABitmap.SaveToStream(s);
  return GetImageType(s, true);
}

std::string SaveBitmapToHexStr(const TPicture& ABitmap) {
  if (ABitmap.IsEmptyPicture()) return {};
  std::stringstream s;
  ABitmap.SaveToStream(s);
  s.seekg(0);
  return ROziVerav::SaveStreamToHexStr(s);
}

std::string SaveBitmapToBase64(const TPicture& ABitmap, bool AURL) {
  if (ABitmap.IsEmptyPicture()) return {};
  std::stringstream s;
  ABitmap.SaveToStream(s);
  s.seekg(0);
  return ROziVerav::SaveStreamToBase64(s, AURL);
}

void LoadBitmapFromBase64(std::string_view ABase64, TPicture& ABitmap, bool AURL) {
  static constexpr std::string_view kMarker = ";base64,";
  // Drops a data URL's head up to and including the marker, so "data:image/png;base64,iVBO" leaves
  // "iVBO"; text without the marker is decoded whole.
  if (const size_t at = ABase64.find(kMarker); at != std::string_view::npos) ABase64.remove_prefix(at + kMarker.size());
  std::istringstream in(ROziVerav::Decode64ToBytes(ABase64, AURL));
  ABitmap.LoadFromStream(in);
}

void LoadBitmapFromHexStr(std::string_view AHexStr, TPicture& ABitmap) {
  std::string bytes;
  bytes.reserve(AHexStr.size() / 2);
  // Two digits make one byte and an odd last digit is dropped: "FFD8F" gives FF D8.
  for (size_t i = 0; i + 1 < AHexStr.size(); i += 2) {
    auto nib = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      // A character that is no hex digit counts as 0 rather than stopping the load, so "4G"
      // becomes 0x40.
      return 0;
    };
    bytes.push_back(static_cast<char>(nib(AHexStr[i]) * 16 + nib(AHexStr[i + 1])));
  }
  if (bytes.find(";base64,") != std::string::npos) return;
  std::string cls;
  // Bytes of no known format leave ABitmap as it was, without an error.
  if (!FindGraphicClass(bytes.data(), static_cast<int64_t>(bytes.size()), cls)) return;
  std::unique_ptr<TGraphic> g = CreateGraphicOfClass(cls);
  if (!g) return;
  std::istringstream in(bytes);
  g->LoadFromStream(in);
  // Handed over only after the load has succeeded, so an exception from LoadFromStream leaves the
  // old picture in place.
  ABitmap.SetGraphic(std::move(g));
}

// The result is never null: when the text holds no known picture, the newly made bitmap comes back
// as it is.
std::unique_ptr<TVgBitmap> CreateBitmapFromHexStr(std::string_view AHexStr) {
  auto b = std::make_unique<TVgBitmap>();
  LoadBitmapFromHexStr(AHexStr, *b);
  return b;
}

std::unique_ptr<TVgBitmap> CreateBitmapFromBase64(std::string_view ABase64, bool AURL) {
  auto b = std::make_unique<TVgBitmap>();
  LoadBitmapFromBase64(ABase64, *b, AURL);
  return b;
}

// --- download ---

std::unique_ptr<std::stringstream> DownloadImage(const std::string& AURL, int64_t AMaxBytes, int ATimeoutMs) {
  auto out = std::make_unique<std::stringstream>();
  THttpsGetOptions o;
  o.ConnectTimeoutMs = ATimeoutMs;
  o.ReadTimeoutMs = ATimeoutMs;
  o.MaxBodyBytes = AMaxBytes;
  // A picture is fetched fresh from its server every time, never from a cache on the way.
  o.UserAgent = "ROziVerav";
  o.NoCache = true;
  // Only a picture is wanted: any other content type leaves the stream empty, its body unread. The status does
  // not matter: an error reply that is a picture (a "not found" image) is shown, as browsers show it.
  o.AnyStatus = true;
  o.AcceptContentType = [](const std::string& type) { return LowerAscii(type).find("image") != std::string::npos; };
  o.OnData = [&out](const char* data, size_t size) {
    out->write(data, static_cast<std::streamsize>(size));
    // False after a failed write reports to the downloader that the data could not be stored.
    return static_cast<bool>(*out);
  };
  const THttpsGetResult r = HttpsGet(AURL, o);
  if (!r.Ok) throw EVgException("Cannot open URL " + AURL);
  return out;
}

// --- components ---

std::unique_ptr<TComponent> Clone(TComponent& AComponent) {
  const TVgClassInfo* cls = AComponent.ClassType();
  if (cls == nullptr || !cls->CanCreate()) throw EVgException("Cannot clone a component of this class");
  const std::string name = AComponent.Name();
  std::stringstream s;
  // The name is blank while the settings are written, so the copy does not take the source's name;
  // both the normal and the failing path put it back.
  AComponent.SetName({});
  try {
    TVgPersistence::SaveSettingsToStream(&AComponent, s);
  } catch (...) {
    AComponent.SetName(name);
    throw;
  }
  AComponent.SetName(name);
  std::unique_ptr<TObject> o = cls->Create();
  auto* c = dynamic_cast<TComponent*>(o.get());
  if (c == nullptr) throw EVgException("Cannot clone a component of this class");
  s.seekg(0);
  TVgPersistence::LoadSettingsFromStream(c, s);
  // Until here o owns the new object, so a failed cast or load frees it; c points to the same
  // object and takes over.
  o.release();
  return std::unique_ptr<TComponent>(c);
}

// --- JSON persistence of one object ---

std::string ObjectToJSON(TObject* AObject) {
  std::stringstream s;
  TVgPersistence::SaveSettingsToStream(AObject, s);
  return s.str();
}

std::string ObjectToJSON(TObject* AObject, const std::vector<std::string>& AExcludedProperties) {
  // The exclusions stand process-wide for this save only: the previous list is back when it ends.
  TVgPersistenceSettings settings = TVgPersistence::Settings();
  // Replaces the list in the local copy of the settings rather than adding to it, so names
  // excluded by the current settings must be repeated to stay excluded.
  settings.ExcludeProperties = AExcludedProperties;
  std::stringstream s;
  TVgPersistence::SaveSettingsToStream(AObject, s, settings);
  return s.str();
}

void ObjectFromJSON(TObject* AObject, const std::string& AText) {
  // IOReference and the empty class-name member hold for this load only, on its own copy of the settings,
  // so nothing needs restoring when the load raises.
  TVgPersistenceSettings settings = TVgPersistence::Settings();
  settings.IOReference = AObject;
  settings.TypeNameMember.clear();
  std::istringstream s(AText);
  TVgPersistence::LoadSettingsFromStream(AObject, s, settings);
}

void ObjectToJSONStream(TObject* AObject, std::ostream& AStream) {
  TVgPersistence::SaveSettingsToStream(AObject, AStream);
}
void ObjectFromJSONStream(TObject* AObject, std::istream& AStream) {
  // Loads without the IOReference and empty TypeNameMember that ObjectFromJSON sets, so the two
  // are not interchangeable.
  TVgPersistence::LoadSettingsFromStream(AObject, AStream);
}
void ObjectToJSONFile(TObject* AObject, const std::filesystem::path& AFileName) {
  TVgPersistence::SaveSettingsToFile(AObject, AFileName);
}
void ObjectFromJSONFile(TObject* AObject, const std::filesystem::path& AFileName) {
  TVgPersistence::LoadSettingsFromFile(AObject, AFileName);
}
void ObjectLog(TObject* AObject) {
  Log(ObjectToJSON(AObject));
}

// --- clipboard formats ---

namespace {
struct ClipboardTable {
  // The transparent comparison lets a string_view be looked up without building a string; names
  // differing in letter case are separate entries.
  std::map<std::string, uint16_t, std::less<>> numbers;
  uint16_t next = 0xC000;
  TVgClipboardFormats formats;
};
ClipboardTable& Clip() {
  static ClipboardTable t;
  return t;
}
}  // namespace

uint16_t RegisterClipboardFormat(std::string_view AName) {
  std::lock_guard g(gLock);
  ClipboardTable& t = Clip();
  // A known name keeps its number; a new one takes the next, 0xC000 first, then 0xC001.
  if (auto it = t.numbers.find(AName); it != t.numbers.end()) return it->second;
  const uint16_t n = t.next++;
  t.numbers.emplace(std::string(AName), n);
  return n;
}

std::string ClipboardFormatMimeType(std::string_view AName) {
  // The form Qt gives the named formats of the Windows clipboard on every platform.
  return "application/x-qt-windows-mime;value=\"" + std::string(AName) + "\"";
}

const TVgClipboardFormats& VgClipboardFormats() {
  // Refers to the live table, so a kept reference shows later registrations and clearing.
  return Clip().formats;
}

void RegisterVgClipboardFormats(bool AConsoleProgram) {
  if (AConsoleProgram) return;
  // Filled before the lock is taken, because RegisterClipboardFormat takes gLock itself; the
  // finished set is then stored in one step.
  TVgClipboardFormats f;
  f.RichEditorText = RegisterClipboardFormat("RichEditorText");
  f.StreamFormat = RegisterClipboardFormat("TVgClipBoard.StreamFormat");
  f.RichTextFormat = RegisterClipboardFormat("Rich Text Format");
  f.HTMLFormat = RegisterClipboardFormat("HTML Format");
  f.Bitmap = 2;
  std::lock_guard g(gLock);
  Clip().formats = f;
}

void ClearClipboardFormats() {
  std::lock_guard g(gLock);
  // Numbering starts again at 0xC000, so a number kept from before may later belong to another
  // name.
  Clip() = ClipboardTable();
}

}  // namespace tidewell
