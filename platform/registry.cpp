#include "platform/registry.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <vector>

#include "platform/ascii_case.h"
#include "platform/file_replace.h"
#include "platform/utf8.h"

namespace tidewell {

namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

constexpr const char* kStoreFile = "registry.json";
// The member of a value stored as its bytes in hexadecimal (a value that is not UTF-8 text).
constexpr const char* kHexMember = "hex";

struct TKeyPlace {
  fs::path base;                     // the root's folder
  std::vector<std::string> folders;  // folder elements below it (company, program)
  std::string inFile;                // the key path inside the folder's file ("" = the folder's own key)
};

std::string EnvOr(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return (v && *v) ? std::string(v) : fallback;
}

std::optional<fs::path> RootFolder(TRegistryRoot root) {
  switch (root) {
    case TRegistryRoot::CurrentUser: {
      const char* home = std::getenv("HOME");
      return fs::path(EnvOr("XDG_CONFIG_HOME", std::string(home ? home : "") + "/.config"));
    }
    case TRegistryRoot::LocalMachine: {
      std::string dirs = EnvOr("XDG_CONFIG_DIRS", "/etc/xdg");
      return fs::path(dirs.substr(0, dirs.find(':')));
    }
    default:
      return std::nullopt;
  }
}

std::vector<std::string> SplitKeyPath(std::string_view path) {
  std::vector<std::string> parts;
  while (!path.empty()) {
    size_t sep = path.find('\\');
    std::string_view part = path.substr(0, sep);
    if (!part.empty()) parts.emplace_back(part);
    path.remove_prefix(sep == std::string_view::npos ? path.size() : sep + 1);
  }
  return parts;
}

bool SafeFolderName(const std::string& name) {
  return name != "." && name != ".." && name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

std::optional<TKeyPlace> PlaceOf(TRegistryRoot root, std::string_view keyPath, std::string* error) {
  auto base = RootFolder(root);
  if (!base) {
    if (error) *error = std::string(RegistryRootName(root)) + " is not available on this system";
    return std::nullopt;
  }
  std::vector<std::string> parts = SplitKeyPath(keyPath);
  size_t first = (parts.size() > 1 && SameTextAscii(parts[0], "software")) ? 1 : 0;
  TKeyPlace place;
  place.base = *base;
  size_t i = first;
  for (; i < parts.size() && i < first + 2; ++i) {
    if (!SafeFolderName(parts[i])) {
      if (error) *error = "Not a valid registry key name: " + std::string(keyPath);
      return std::nullopt;
    }
    place.folders.push_back(parts[i]);
  }
  for (; i < parts.size(); ++i) place.inFile += (place.inFile.empty() ? "" : "\\") + parts[i];
  return place;
}

// The folder for the key's place, matching existing folder names without regard to case; `exists` tells whether
// all of it is there.
fs::path ResolveFolder(const TKeyPlace& place, bool& exists) {
  fs::path folder = place.base;
  exists = fs::is_directory(folder);
  for (const std::string& name : place.folders) {
    fs::path next = folder / name;
    if (exists && !fs::exists(next)) {
      std::error_code ec;
      for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (SameTextAscii(entry.path().filename().string(), name)) {
          next = entry.path();
          break;
        }
      }
    }
    folder = next;
    exists = exists && fs::is_directory(folder);
  }
  return folder;
}

struct TStoreFile {
  TFileStamp stamp;
  bool damaged = false;
  std::shared_ptr<const json> data;  // never null once loaded
};

std::mutex& StoreCacheLock() {
  static std::mutex lock;
  return lock;
}

std::map<std::string, TStoreFile>& StoreCache() {
  static std::map<std::string, TStoreFile> cache;
  return cache;
}

TStoreFile ParseStore(const fs::path& file, const TFileStamp& stamp) {
  TStoreFile store;
  store.stamp = stamp;
  std::string bytes;
  json data = json::object();
  if (stamp.exists) {
    if (!ReadWholeFile(file, bytes)) {
      store.damaged = true;
    } else {
      // JSON text never holds a raw NUL; the parser would stop there and take what follows for nothing.
      data = bytes.find('\0') == std::string::npos ? json::parse(bytes, nullptr, false) : json();
      if (!data.is_object()) {
        store.damaged = true;
        data = json::object();
      }
    }
  }
  store.data = std::make_shared<const json>(std::move(data));
  return store;
}

TStoreFile LoadStore(const fs::path& file) {
  TFileStamp stamp = StampOf(file);
  std::lock_guard<std::mutex> guard(StoreCacheLock());
  auto& cache = StoreCache();
  auto it = cache.find(file.string());
  if (it != cache.end() && it->second.stamp == stamp) return it->second;
  TStoreFile store = ParseStore(file, stamp);
  cache[file.string()] = store;
  return store;
}

// A value as the file keeps it: UTF-8 text as a JSON string (as it always was), any other bytes as an object
// holding them in hexadecimal, so that every value, a file path in another encoding included, reads back byte for
// byte.
json StoredValue(std::string_view value) {
  if (IsValidUtf8(value)) return std::string(value);
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  hex.reserve(value.size() * 2);
  for (unsigned char b : value) {
    hex += kDigits[b >> 4];
    hex += kDigits[b & 0x0F];
  }
  return json{{kHexMember, hex}};
}

int RegistryHexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The bytes of a stored value; nothing for a member that is neither form.
std::optional<std::string> ValueBytes(const json& stored) {
  if (stored.is_string()) return stored.get<std::string>();
  if (!stored.is_object() || stored.size() != 1 || !stored.contains(kHexMember)) return std::nullopt;
  const json& hex = stored[kHexMember];
  if (!hex.is_string()) return std::nullopt;
  const std::string& digits = hex.get_ref<const std::string&>();
  if (digits.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  bytes.reserve(digits.size() / 2);
  for (size_t i = 0; i < digits.size(); i += 2) {
    const int hi = RegistryHexDigit(digits[i]), lo = RegistryHexDigit(digits[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes += static_cast<char>(hi * 16 + lo);
  }
  return bytes;
}

// The key object's member name in the file, matched without regard to case.
const std::string* FindKey(const json& data, std::string_view inFile) {
  for (auto it = data.begin(); it != data.end(); ++it)
    if (SameTextAscii(it.key(), inFile)) return &it.key();
  return nullptr;
}

// Whether `key` is the key `inFile` or one of its sub-keys.
bool IsKeyOrSubKey(std::string_view key, std::string_view inFile) {
  if (SameTextAscii(key, inFile)) return true;
  return key.size() > inFile.size() && key[inFile.size()] == '\\' && StartsWithTextAscii(key, inFile);
}

bool HasKeyOrSubKey(const json& data, std::string_view inFile) {
  for (auto it = data.begin(); it != data.end(); ++it)
    if (IsKeyOrSubKey(it.key(), inFile)) return true;
  return false;
}

std::string CannotSave(const fs::path& file) {
  return "Cannot save the settings in " + file.string() + ": ";
}

// A damaged file is never overwritten: what it holds may still be mended by hand.
std::string DamagedFileError(const fs::path& file) {
  return CannotSave(file) + "the file is damaged (not a JSON object); it is left as it is";
}

// What writes ask of one file: keys to create and values to set, each in the order first written, names matched
// without regard to case (the first spelling is kept).
class TFileChanges {
 public:
  struct TKey {
    std::string Name;
    std::vector<std::pair<std::string, json>> Values;
    std::map<std::string, size_t, TLessTextAscii> Index;
  };

  // Creates the key, and sets one value when `name` is given.
  void Set(const std::string& inFile, const std::string* name, json stored) {
    auto [at, added] = FIndex.try_emplace(inFile, FKeys.size());
    if (added) FKeys.push_back(TKey{inFile, {}, {}});
    if (!name) return;
    TKey& key = FKeys[at->second];
    auto [v, fresh] = key.Index.try_emplace(*name, key.Values.size());
    if (fresh)
      key.Values.emplace_back(*name, std::move(stored));
    else
      key.Values[v->second].second = std::move(stored);
  }

  // The value as written, if one was.
  const json* Find(std::string_view inFile, std::string_view name) const {
    auto k = FIndex.find(inFile);
    if (k == FIndex.end()) return nullptr;
    const TKey& key = FKeys[k->second];
    auto v = key.Index.find(name);
    return v == key.Index.end() ? nullptr : &key.Values[v->second].second;
  }

  bool HasKeyOrSubKey(std::string_view inFile) const {
    for (const TKey& key : FKeys)
      if (IsKeyOrSubKey(key.Name, inFile)) return true;
    return false;
  }

  // Sets the changes on the file's data, matching the names it already has without regard to case; true when
  // the data changed.
  bool ApplyTo(json& data) const {
    bool changed = false;
    for (const TKey& change : FKeys) {
      const std::string* existing = FindKey(data, change.Name);
      const std::string keyName = existing ? *existing : change.Name;
      json& key = data[keyName];
      if (!key.is_object()) key = json::object();
      changed = changed || !existing;
      if (change.Values.empty()) continue;
      // The value names the key has, the last spelling of a name winning as a lookup in order would.
      std::map<std::string, std::string, TLessTextAscii> names;
      for (auto it = key.begin(); it != key.end(); ++it) names.insert_or_assign(it.key(), it.key());
      for (const auto& [name, stored] : change.Values) {
        auto found = names.find(name);
        const std::string valueName = found != names.end() ? found->second : name;
        if (found == names.end()) names.emplace(name, name);
        auto member = key.find(valueName);
        if (member == key.end() || *member != stored) {
          key[valueName] = stored;
          changed = true;
        }
      }
    }
    return changed;
  }

 private:
  std::vector<TKey> FKeys;
  std::map<std::string, size_t, TLessTextAscii> FIndex;
};

// The writes of the open batches, by file, and how deeply batches are nested. One lock serialises every write,
// commit and batch lookup of this process; the folder lock keeps other processes out while a file is rewritten.
struct TBatch {
  int Depth = 0;
  std::map<std::string, TFileChanges> Files;
};

std::mutex& BatchLock() {
  static std::mutex lock;
  return lock;
}

TBatch& Batch() {
  static TBatch batch;
  return batch;
}

// One locked read-modify-write: the file as it is now (another process may have written it since it was read),
// the changes set on it, and the file replaced atomically when that changed anything.
bool CommitFile(const fs::path& file, const TFileChanges& changes, std::string& error) {
  TFolderLock lock(file.parent_path());
  TStoreFile store = ParseStore(file, StampOf(file));
  if (store.damaged) {
    error = DamagedFileError(file);
    return false;
  }
  json data = *store.data;
  if (!changes.ApplyTo(data)) return true;
  std::string reason;
  const bool written = ReplaceFileContents(file, data.dump(2) + "\n", error, &reason);
  if (!written) error = CannotSave(file) + reason;
  std::lock_guard<std::mutex> guard(StoreCacheLock());
  StoreCache().erase(file.string());
  return written;
}

// Writes every file the batch holds; the failures, one text per file. Called under BatchLock.
std::vector<std::string> CommitBatchFiles() {
  std::map<std::string, TFileChanges> files;
  files.swap(Batch().Files);
  std::vector<std::string> errors;
  for (const auto& [file, changes] : files) {
    std::string error;
    try {
      if (!CommitFile(file, changes, error)) errors.push_back(error);
    } catch (const std::exception& e) {
      errors.push_back(CannotSave(file) + e.what());
    } catch (...) {
      errors.push_back(CannotSave(file) + "the file could not be written");
    }
  }
  return errors;
}

// Creates the key (and sets one value when `name` is given): checked at once, then kept in the open batch or,
// without one, written in one locked read-modify-write.
bool UpdateStore(TRegistryRoot root, std::string_view keyPath, const std::string* name, std::string_view value,
                 std::string& error) {
  if (!RegistryRootWritable(root)) {
    error = std::string(RegistryRootName(root)) + " is read-only: cannot write " + std::string(keyPath);
    return false;
  }
  auto place = PlaceOf(root, keyPath, &error);
  if (!place) return false;
  bool exists = false;
  fs::path folder = ResolveFolder(*place, exists);
  const fs::path file = folder / kStoreFile;
  // The names become member names of the file: JSON text, so they must be UTF-8 (the program's own names are).
  if (!IsValidUtf8(place->inFile) || (name && !IsValidUtf8(*name))) {
    error = CannotSave(file) + "a key or value name is not UTF-8 text (" + PrintableBytes(place->inFile) +
            (name ? ", " + PrintableBytes(*name) : std::string()) + ")";
    return false;
  }
  if (!exists) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
      error = CannotSave(file) + "its folder cannot be created: " + ec.message();
      return false;
    }
  }
  if (place->inFile.empty() && !name) return true;  // the folder is the key

  json stored = name ? StoredValue(value) : json();
  std::lock_guard<std::mutex> guard(BatchLock());
  TBatch& batch = Batch();
  if (batch.Depth == 0) {
    TFileChanges change;
    change.Set(place->inFile, name, std::move(stored));
    return CommitFile(file, change, error);
  }
  // Refused now, as the commit would refuse it.
  if (LoadStore(file).damaged) {
    error = DamagedFileError(file);
    return false;
  }
  batch.Files[file.string()].Set(place->inFile, name, std::move(stored));
  return true;
}

// UpdateStore, with whatever a library raises turned into a failed write: a write never ends the program.
bool Update(TRegistryRoot root, std::string_view keyPath, const std::string* name, std::string_view value,
            std::string& error) {
  try {
    return UpdateStore(root, keyPath, name, value, error);
  } catch (const std::exception& e) {
    error = "Cannot save the setting " + PrintableBytes(keyPath) + "\\" + (name ? PrintableBytes(*name) : "") +
            ": " + e.what();
  } catch (...) {
    error = "Cannot save the setting " + PrintableBytes(keyPath) + "\\" + (name ? PrintableBytes(*name) : "");
  }
  return false;
}

}  // namespace

const char* RegistryRootName(TRegistryRoot root) {
  switch (root) {
    case TRegistryRoot::ClassesRoot:
      return "HKEY_CLASSES_ROOT";
    case TRegistryRoot::CurrentUser:
      return "HKEY_CURRENT_USER";
    case TRegistryRoot::LocalMachine:
      return "HKEY_LOCAL_MACHINE";
    case TRegistryRoot::Users:
      return "HKEY_USERS";
    case TRegistryRoot::CurrentConfig:
      return "HKEY_CURRENT_CONFIG";
    case TRegistryRoot::DynData:
      return "HKEY_DYN_DATA";
  }
  return "";
}

bool RegistryRootWritable(TRegistryRoot root) {
  return root == TRegistryRoot::CurrentUser;
}

std::optional<fs::path> RegistryStoreFile(TRegistryRoot root, std::string_view keyPath) {
  auto place = PlaceOf(root, keyPath, nullptr);
  if (!place) return std::nullopt;
  bool exists = false;
  return ResolveFolder(*place, exists) / kStoreFile;
}

bool RegistryKeyExists(TRegistryRoot root, std::string_view keyPath) {
  auto place = PlaceOf(root, keyPath, nullptr);
  if (!place) return false;
  bool exists = false;
  fs::path folder = ResolveFolder(*place, exists);
  if (!exists) return false;
  if (place->inFile.empty()) return true;
  const fs::path file = folder / kStoreFile;
  std::lock_guard<std::mutex> guard(BatchLock());
  auto pending = Batch().Files.find(file.string());
  if (pending != Batch().Files.end() && pending->second.HasKeyOrSubKey(place->inFile)) return true;
  TStoreFile store = LoadStore(file);
  return HasKeyOrSubKey(*store.data, place->inFile);
}

bool RegistryCreateKey(TRegistryRoot root, std::string_view keyPath, std::string& error) {
  return Update(root, keyPath, nullptr, {}, error);
}

std::optional<std::string> RegistryReadString(TRegistryRoot root, std::string_view keyPath, std::string_view name) {
  auto place = PlaceOf(root, keyPath, nullptr);
  if (!place) return std::nullopt;
  bool exists = false;
  fs::path folder = ResolveFolder(*place, exists);
  if (!exists) return std::nullopt;
  const fs::path file = folder / kStoreFile;
  std::lock_guard<std::mutex> guard(BatchLock());
  auto pending = Batch().Files.find(file.string());
  if (pending != Batch().Files.end())
    if (const json* written = pending->second.Find(place->inFile, name)) return ValueBytes(*written);
  TStoreFile store = LoadStore(file);
  const std::string* key = FindKey(*store.data, place->inFile);
  if (!key) return std::nullopt;
  const json& values = (*store.data)[*key];
  if (!values.is_object()) return std::nullopt;
  for (auto it = values.begin(); it != values.end(); ++it)
    if (SameTextAscii(it.key(), name)) return ValueBytes(it.value());
  return std::nullopt;
}

bool RegistryWriteString(TRegistryRoot root, std::string_view keyPath, std::string_view name, std::string_view value,
                         std::string& error) {
  const std::string valueName(name);
  return Update(root, keyPath, &valueName, value, error);
}

void RegistryBeginBatch() {
  std::lock_guard<std::mutex> guard(BatchLock());
  ++Batch().Depth;
}

std::vector<std::string> RegistryEndBatch() {
  std::lock_guard<std::mutex> guard(BatchLock());
  TBatch& batch = Batch();
  if (batch.Depth == 0 || --batch.Depth > 0) return {};
  return CommitBatchFiles();
}

std::vector<std::string> RegistryCommitBatch() {
  std::lock_guard<std::mutex> guard(BatchLock());
  return CommitBatchFiles();
}

}  // namespace tidewell
