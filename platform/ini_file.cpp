#include "platform/ini_file.h"

#include <map>
#include <memory>
#include <mutex>

#include "platform/ascii_case.h"
#include "platform/file_replace.h"

namespace tidewell {

namespace {

enum class TLineKind { Other, Section, Key };

struct TIniLine {
  TLineKind kind = TLineKind::Other;
  std::string name;   // section or key name, trimmed
  std::string value;  // key value as read back
  std::string raw;    // the line as in the file, without its line break
};

struct TIniContent {
  std::vector<TIniLine> lines;
  bool crlf = false;
  bool bom = false;
};

struct TCacheEntry {
  TFileStamp stamp;
  std::shared_ptr<const TIniContent> content;
};

std::mutex& CacheLock() {
  static std::mutex lock;
  return lock;
}

std::map<std::string, TCacheEntry>& Cache() {
  static std::map<std::string, TCacheEntry> cache;
  return cache;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

std::string ValueAsRead(std::string_view raw) {
  std::string_view v = Trim(raw);
  if (v.size() >= 2 && v.front() == v.back() && (v.front() == '"' || v.front() == '\'')) v = v.substr(1, v.size() - 2);
  return std::string(v);
}

TIniLine ParseLine(std::string raw) {
  TIniLine line;
  std::string_view t = Trim(raw);
  if (!t.empty() && t.front() == '[') {
    line.kind = TLineKind::Section;
    t.remove_prefix(1);
    size_t close = t.find(']');
    line.name = std::string(Trim(t.substr(0, close)));
  } else if (!t.empty() && t.front() != ';') {
    size_t eq = t.find('=');
    if (eq != std::string_view::npos) {
      line.kind = TLineKind::Key;
      line.name = std::string(Trim(t.substr(0, eq)));
      line.value = ValueAsRead(t.substr(eq + 1));
    }
  }
  line.raw = std::move(raw);
  return line;
}

TIniContent Parse(std::string_view bytes) {
  TIniContent content;
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    content.bom = true;
    bytes.remove_prefix(3);
  }
  while (!bytes.empty()) {
    size_t nl = bytes.find('\n');
    std::string_view line = bytes.substr(0, nl);
    bytes.remove_prefix(nl == std::string_view::npos ? bytes.size() : nl + 1);
    if (!line.empty() && line.back() == '\r') {
      content.crlf = true;
      line.remove_suffix(1);
    }
    content.lines.push_back(ParseLine(std::string(line)));
  }
  return content;
}

std::string Serialize(const TIniContent& content) {
  std::string out = content.bom ? "\xEF\xBB\xBF" : "";
  const char* eol = content.crlf ? "\r\n" : "\n";
  for (const TIniLine& line : content.lines) {
    out += line.raw;
    out += eol;
  }
  return out;
}

std::shared_ptr<const TIniContent> Load(const std::filesystem::path& file) {
  const std::string key = file.string();
  TFileStamp stamp = StampOf(file);
  std::lock_guard<std::mutex> guard(CacheLock());
  auto& cache = Cache();
  auto it = cache.find(key);
  if (!stamp.exists) {
    if (it != cache.end()) cache.erase(it);
    return nullptr;
  }
  if (it != cache.end() && it->second.stamp == stamp) return it->second.content;
  std::string bytes;
  if (!ReadWholeFile(file, bytes)) return nullptr;
  auto content = std::make_shared<const TIniContent>(Parse(bytes));
  cache[key] = TCacheEntry{stamp, content};
  return content;
}

// Index of the first section header with that name, or npos.
size_t FindSection(const TIniContent& c, std::string_view section) {
  for (size_t i = 0; i < c.lines.size(); ++i)
    if (c.lines[i].kind == TLineKind::Section && SameTextAscii(c.lines[i].name, section)) return i;
  return std::string::npos;
}

// One past the last line of the section that starts at `header`.
size_t SectionEnd(const TIniContent& c, size_t header) {
  size_t i = header + 1;
  while (i < c.lines.size() && c.lines[i].kind != TLineKind::Section) ++i;
  return i;
}

bool HasLineBreakOrNul(std::string_view s) {
  return s.find_first_of(std::string_view("\r\n\0", 3)) != s.npos;
}

bool NeedsQuotes(std::string_view v) {
  if (v.empty()) return false;
  if (IsBlank(v.front()) || IsBlank(v.back())) return true;
  return v.size() >= 2 && v.front() == v.back() && (v.front() == '"' || v.front() == '\'');
}

}  // namespace

std::optional<std::string> IniReadString(const std::filesystem::path& file, std::string_view section,
                                         std::string_view key) {
  section = Trim(section);
  key = Trim(key);
  auto content = Load(file);
  if (!content) return std::nullopt;
  size_t header = FindSection(*content, section);
  if (header == std::string::npos) return std::nullopt;
  size_t end = SectionEnd(*content, header);
  for (size_t i = header + 1; i < end; ++i) {
    const TIniLine& line = content->lines[i];
    if (line.kind == TLineKind::Key && SameTextAscii(line.name, key)) return line.value;
  }
  return std::nullopt;
}

std::vector<std::string> IniReadKeys(const std::filesystem::path& file, std::string_view section) {
  std::vector<std::string> keys;
  auto content = Load(file);
  if (!content) return keys;
  size_t header = FindSection(*content, Trim(section));
  if (header == std::string::npos) return keys;
  size_t end = SectionEnd(*content, header);
  for (size_t i = header + 1; i < end; ++i) {
    const TIniLine& line = content->lines[i];
    if (line.kind != TLineKind::Key) continue;
    bool seen = false;
    for (const std::string& k : keys) seen = seen || SameTextAscii(k, line.name);
    if (!seen) keys.push_back(line.name);
  }
  return keys;
}

bool IniWriteString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                    std::string_view value, std::string& error) {
  section = Trim(section);
  key = Trim(key);
  const std::string where = " (" + file.string() + ", [" + std::string(section) + "] " + std::string(key) + ")";
  if (section.empty() || key.empty()) {
    error = "An ini value needs a section and a key name" + where;
    return false;
  }
  if (HasLineBreakOrNul(section) || HasLineBreakOrNul(key) || HasLineBreakOrNul(value)) {
    error = "An ini value or name cannot hold a line break" + where;
    return false;
  }
  if (section.find(']') != section.npos || key.find('=') != key.npos || key.front() == '[' || key.front() == ';') {
    error = "Not a valid ini section or key name" + where;
    return false;
  }

  TFolderLock lock(file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path());
  TIniContent content;
  std::string bytes;
  if (StampOf(file).exists) {
    if (!ReadWholeFile(file, bytes)) {
      error = "Unable to read " + file.string();
      return false;
    }
    content = Parse(bytes);
  }
  std::string line = std::string(key) + "=";
  if (NeedsQuotes(value))
    line += "\"" + std::string(value) + "\"";
  else
    line += value;

  size_t header = FindSection(content, section);
  if (header == std::string::npos) {
    if (!content.lines.empty() && !Trim(content.lines.back().raw).empty()) content.lines.push_back(ParseLine(""));
    content.lines.push_back(ParseLine("[" + std::string(section) + "]"));
    content.lines.push_back(ParseLine(line));
  } else {
    size_t end = SectionEnd(content, header);
    size_t found = std::string::npos, lastKey = header;
    for (size_t i = header + 1; i < end && found == std::string::npos; ++i) {
      if (content.lines[i].kind != TLineKind::Key) continue;
      lastKey = i;
      if (SameTextAscii(content.lines[i].name, key)) found = i;
    }
    if (found != std::string::npos) {
      // Keep the key's spelling as the file has it.
      content.lines[found] = ParseLine(content.lines[found].name + line.substr(key.size()));
    } else {
      content.lines.insert(content.lines.begin() + static_cast<std::ptrdiff_t>(lastKey) + 1, ParseLine(line));
    }
  }
  if (!ReplaceFileContents(file, Serialize(content), error)) return false;
  std::lock_guard<std::mutex> guard(CacheLock());
  Cache().erase(file.string());
  return true;
}

}  // namespace tidewell
