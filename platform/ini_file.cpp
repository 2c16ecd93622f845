#include "platform/ini_file.h"

#include <map>
#include <memory>
#include <mutex>

#include "platform/ascii_case.h"
#include "platform/file_replace.h"
#include "platform/utf8.h"

namespace tidewell {

namespace {

enum class TLineKind { Other, Section, Key };

struct TIniLine {
  TLineKind kind = TLineKind::Other;
  std::string name;     // section or key name, trimmed
  std::string value;    // key value as read back
  std::string raw;      // the line as in the file, without its line break
  std::string problem;  // what is wrong with the line; empty for a sound one
  bool dropped = false;  // bytes no setting can hold (binary garbage): left out when the file is written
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

// Valid UTF-8 without control bytes (a tab, and a carriage return where `cr` allows it, excepted): a line a
// person wrote, even when it is not a setting.
bool IsPlainText(std::string_view s, bool cr) {
  for (unsigned char c : s)
    if ((c < 0x20 && c != '\t' && !(cr && c == '\r')) || c == 0x7F) return false;
  return IsValidUtf8(s);
}

constexpr const char* kNotRead = ": the line is not read";
constexpr const char* kLeftOut = ", and it is left out when the file is next written";

TIniLine ParseLine(std::string raw) {
  TIniLine line;
  std::string_view t = Trim(raw);
  const size_t bad = t.find_first_of(std::string_view("\0\r", 2));
  if (bad != std::string_view::npos) {
    // A NUL or a carriage return inside a line is nothing a setting may hold (the writer refuses both): binary
    // bytes, or a file with other line ends. Not read; binary garbage is not written back either.
    line.dropped = t.find('\0') != std::string_view::npos || !IsPlainText(t, true);
    line.problem = "holds " + ByteName(static_cast<unsigned char>(t[bad])) + kNotRead + (line.dropped ? kLeftOut : "");
  } else if (!t.empty() && t.front() == '[') {
    line.kind = TLineKind::Section;
    t.remove_prefix(1);
    size_t close = t.find(']');
    line.name = std::string(Trim(t.substr(0, close)));
    if (close == std::string_view::npos)
      line.problem = "the section header has no closing ']' (it is read as [" + PrintableBytes(line.name) + "])";
  } else if (!t.empty() && t.front() != ';') {
    size_t eq = t.find('=');
    const std::string_view name = eq == std::string_view::npos ? t : Trim(t.substr(0, eq));
    if (eq == std::string_view::npos) {
      line.dropped = !IsPlainText(t, false);
      line.problem = std::string("is not a setting (name=value), a section header or a comment") + kNotRead +
                     (line.dropped ? kLeftOut : "");
    } else if (name.empty()) {
      line.problem = std::string("has no name before its '='") + kNotRead;
    } else if (!IsPlainText(name, false)) {
      line.dropped = true;
      line.problem = std::string("its name is not text") + kNotRead + kLeftOut;
    } else {
      line.kind = TLineKind::Key;
      line.name = std::string(name);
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
  bool inSection = false;
  while (!bytes.empty()) {
    size_t nl = bytes.find('\n');
    std::string_view line = bytes.substr(0, nl);
    bytes.remove_prefix(nl == std::string_view::npos ? bytes.size() : nl + 1);
    if (!line.empty() && line.back() == '\r') {
      content.crlf = true;
      line.remove_suffix(1);
    }
    TIniLine parsed = ParseLine(std::string(line));
    inSection = inSection || parsed.kind == TLineKind::Section;
    if (parsed.kind == TLineKind::Key && !inSection)
      parsed.problem = std::string("stands before the first section header") + kNotRead;
    content.lines.push_back(std::move(parsed));
  }
  return content;
}

std::string Serialize(const TIniContent& content) {
  std::string out = content.bom ? "\xEF\xBB\xBF" : "";
  const char* eol = content.crlf ? "\r\n" : "\n";
  for (const TIniLine& line : content.lines) {
    if (line.dropped) continue;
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

// What the part of a setting holds that no line can: "" when nothing.
std::string Unwritable(std::string_view s) {
  const size_t bad = s.find_first_of(std::string_view("\r\n\0", 3));
  return bad == s.npos ? std::string() : ByteName(static_cast<unsigned char>(s[bad]));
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

std::vector<TIniProblem> IniFileProblems(const std::filesystem::path& file) {
  std::vector<TIniProblem> problems;
  auto content = Load(file);
  if (!content) return problems;
  for (size_t i = 0; i < content->lines.size(); ++i) {
    const TIniLine& line = content->lines[i];
    if (line.problem.empty()) continue;
    problems.push_back({static_cast<int>(i) + 1, PrintableBytes(line.raw, 40), line.problem, line.dropped});
  }
  return problems;
}

int IniKeyLine(const std::filesystem::path& file, std::string_view section, std::string_view key) {
  auto content = Load(file);
  if (!content) return 0;
  size_t header = FindSection(*content, Trim(section));
  if (header == std::string::npos) return 0;
  size_t end = SectionEnd(*content, header);
  for (size_t i = header + 1; i < end; ++i) {
    const TIniLine& line = content->lines[i];
    if (line.kind == TLineKind::Key && SameTextAscii(line.name, Trim(key))) return static_cast<int>(i) + 1;
  }
  return 0;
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
  for (const auto& [part, text] : {std::pair{"section name", section}, {"key name", key}, {"value", value}}) {
    if (const std::string bad = Unwritable(text); !bad.empty()) {
      error = std::string("An ini file cannot hold this setting: its ") + part + " holds " + bad + where;
      return false;
    }
  }
  // A key name that is not text would read back as a damaged line, and be left out when the file is next written.
  if (!IsPlainText(key, false)) {
    error = "An ini file cannot hold this setting: its key name is not text" + where;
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
    // A header without its closing bracket is made whole, now that the section is written.
    if (!content.lines[header].problem.empty())
      content.lines[header] = ParseLine("[" + content.lines[header].name + "]");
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
