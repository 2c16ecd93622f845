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

bool HasKeyOrSubKey(const json& data, std::string_view inFile) {
  for (auto it = data.begin(); it != data.end(); ++it) {
    const std::string& k = it.key();
    if (SameTextAscii(k, inFile)) return true;
    if (k.size() > inFile.size() && k[inFile.size()] == '\\' && StartsWithTextAscii(k, inFile)) return true;
  }
  return false;
}

// Creates the key (and sets one value when `name` is given) in one locked read-modify-write.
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
  const std::string cannotSave = "Cannot save the settings in " + file.string() + ": ";
  // The names become member names of the file: JSON text, so they must be UTF-8 (the program's own names are).
  if (!IsValidUtf8(place->inFile) || (name && !IsValidUtf8(*name))) {
    error = cannotSave + "a key or value name is not UTF-8 text (" + PrintableBytes(place->inFile) +
            (name ? ", " + PrintableBytes(*name) : std::string()) + ")";
    return false;
  }
  if (!exists) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
      error = cannotSave + "its folder cannot be created: " + ec.message();
      return false;
    }
  }
  if (place->inFile.empty() && !name) return true;  // the folder is the key

  TFolderLock lock(folder);
  TStoreFile store = ParseStore(file, StampOf(file));
  if (store.damaged) {
    error = cannotSave + "the file is damaged (not a JSON object); it is left as it is";
    return false;
  }
  json data = *store.data;
  const std::string* existing = FindKey(data, place->inFile);
  std::string keyName = existing ? *existing : place->inFile;
  json& key = data[keyName];
  if (!key.is_object()) key = json::object();
  bool changed = !existing;
  if (name) {
    std::string valueName = *name;
    for (auto it = key.begin(); it != key.end(); ++it)
      if (SameTextAscii(it.key(), *name)) valueName = it.key();
    json stored = StoredValue(value);
    if (!key.contains(valueName) || key[valueName] != stored) {
      key[valueName] = std::move(stored);
      changed = true;
    }
  }
  if (!changed) return true;
  if (!ReplaceFileContents(file, data.dump(2) + "\n", error)) return false;
  std::lock_guard<std::mutex> guard(StoreCacheLock());
  StoreCache().erase(file.string());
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
  TStoreFile store = LoadStore(folder / kStoreFile);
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
  TStoreFile store = LoadStore(folder / kStoreFile);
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

}  // namespace tidewell
