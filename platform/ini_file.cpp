#include "platform/ini_file.h"

#include <algorithm>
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
  std::string name;      // section or key name, trimmed
  std::string value;     // key value as read back
  std::string raw;       // the line as in the file, without its line break
  std::string eol;       // its line break as in the file ("\r\n", "\n"; empty for a last line without one)
  std::string problem;   // what is wrong with the line; empty for a sound one
  bool unread = false;   // the line holds something meant as a setting that is not read
  bool dropped = false;  // binary bytes no person wrote: left out when the file is written
};

struct TIniContent {
  std::vector<TIniLine> lines;
  std::string eol = "\n";  // the file's line break (its first one), for the lines the program adds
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

// A byte no text holds: a control byte other than the tab (a carriage return counts only where `cr` says so).
bool IsControlByte(unsigned char c, bool cr) {
  return (c < 0x20 && c != '\t' && (cr || c != '\r')) || c == 0x7F;
}

// The position of the first control byte, or npos. Text in any encoding (Latin-1 included) has none.
size_t FirstControlByte(std::string_view s, bool cr) {
  for (size_t i = 0; i < s.size(); ++i)
    if (IsControlByte(static_cast<unsigned char>(s[i]), cr)) return i;
  return std::string_view::npos;
}

constexpr const char* kNotRead = ": the line is not read";
constexpr const char* kLeftOut = ", and it is left out when the file is next written";

// Binary bytes: nothing a person writes in a text file, so nothing a rewrite needs to keep.
void MarkBinary(TIniLine& line, unsigned char byte) {
  line.kind = TLineKind::Other;
  line.dropped = true;
  line.unread = true;
  line.problem = "holds " + ByteName(byte) + kNotRead + kLeftOut;
}

// Reads one line the way the profile functions do. Comments (';' or '#'), blank lines, free text and a '=' without
// a name are no settings and are kept as they stand; so is a key before the first section, which no section
// reads. Bytes in another encoding than UTF-8 are read as they are, in names as in values.
TIniLine ParseLine(std::string raw, std::string eol) {
  TIniLine line;
  std::string_view t = Trim(raw);
  if (const size_t nul = t.find('\0'); nul != std::string_view::npos) {
    MarkBinary(line, 0);
  } else if (const size_t cr = t.find('\r'); cr != std::string_view::npos) {
    // A carriage return inside a line: a file with other line ends, or binary bytes. Not read (its lines run
    // into each other); kept unless it holds other control bytes too, and told when it was meant as a setting
    // or a header.
    const bool comment = t.front() == ';' || t.front() == '#';
    if (const size_t bad = FirstControlByte(t, false); bad != std::string_view::npos) {
      MarkBinary(line, static_cast<unsigned char>(t[bad]));
    } else if (!comment && (t.front() == '[' || t.find('=') != std::string_view::npos)) {
      line.unread = true;
      line.problem = "holds " + ByteName('\r') + kNotRead;
    }
  } else if (!t.empty() && t.front() == '[') {
    if (const size_t bad = FirstControlByte(t, true); bad != std::string_view::npos) {
      MarkBinary(line, static_cast<unsigned char>(t[bad]));
    } else {
      line.kind = TLineKind::Section;
      t.remove_prefix(1);
      const size_t close = t.find(']');
      line.name = std::string(Trim(t.substr(0, close)));
      if (close == std::string_view::npos)
        line.problem = "the section header has no closing ']': it is read as [" + PrintableBytes(line.name) +
                       "], and written whole when the file is next written";
    }
  } else {
    const bool comment = !t.empty() && (t.front() == ';' || t.front() == '#');
    const size_t eq = comment ? std::string_view::npos : t.find('=');
    const std::string_view name = eq == std::string_view::npos ? std::string_view() : Trim(t.substr(0, eq));
    if (!name.empty()) {
      if (const size_t bad = FirstControlByte(name, true); bad != std::string_view::npos) {
        MarkBinary(line, static_cast<unsigned char>(name[bad]));
      } else {
        line.kind = TLineKind::Key;
        line.name = std::string(name);
        line.value = ValueAsRead(t.substr(eq + 1));  // a value may hold any byte but NUL and the line breaks
      }
    } else if (const size_t bad = FirstControlByte(t, true); bad != std::string_view::npos) {
      MarkBinary(line, static_cast<unsigned char>(t[bad]));
    }
  }
  line.raw = std::move(raw);
  line.eol = std::move(eol);
  return line;
}

TIniContent Parse(std::string_view bytes) {
  TIniContent content;
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    content.bom = true;
    bytes.remove_prefix(3);
  }
  bool firstBreak = true;
  while (!bytes.empty()) {
    const size_t nl = bytes.find('\n');
    std::string_view line = bytes.substr(0, nl);
    std::string eol;
    if (nl != std::string_view::npos) {
      eol = "\n";
      if (!line.empty() && line.back() == '\r') {
        eol = "\r\n";
        line.remove_suffix(1);
      }
      if (firstBreak) content.eol = eol;
      firstBreak = false;
    }
    bytes.remove_prefix(nl == std::string_view::npos ? bytes.size() : nl + 1);
    content.lines.push_back(ParseLine(std::string(line), std::move(eol)));
  }
  return content;
}

std::string Serialize(const TIniContent& content) {
  std::string out = content.bom ? "\xEF\xBB\xBF" : "";
  size_t last = content.lines.size();
  while (last > 0 && content.lines[last - 1].dropped) --last;
  for (size_t i = 0; i < last; ++i) {
    const TIniLine& line = content.lines[i];
    if (line.dropped) continue;
    out += line.raw;
    // A last line without a break that is no longer last gets one.
    out += line.eol.empty() && i + 1 < last ? content.eol : line.eol;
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
    problems.push_back(
        {static_cast<int>(i) + 1, PrintableBytes(line.raw, 40), line.problem, line.dropped, line.unread});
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
  // A name holding a control byte would read back as binary bytes, and be left out when the file is next written.
  // Names in any other encoding read back as the bytes they are.
  for (const auto& [part, text] : {std::pair{"section name", section}, {"key name", key}}) {
    if (const size_t bad = FirstControlByte(text, true); bad != std::string_view::npos) {
      error = std::string("An ini file cannot hold this setting: its ") + part + " holds " +
              ByteName(static_cast<unsigned char>(text[bad])) + where;
      return false;
    }
  }
  if (section.find(']') != section.npos || key.find('=') != key.npos || key.front() == '[' || key.front() == ';' ||
      key.front() == '#') {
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
  // Every header without its closing bracket is made whole, whichever section is written: it was told as read
  // that way, and is not told again.
  for (TIniLine& l : content.lines)
    if (l.kind == TLineKind::Section && !l.problem.empty()) l = ParseLine("[" + l.name + "]", l.eol);

  std::string line = std::string(key) + "=";
  if (NeedsQuotes(value))
    line += "\"" + std::string(value) + "\"";
  else
    line += value;

  size_t header = FindSection(content, section);
  if (header == std::string::npos) {
    const auto lastKept =
        std::find_if(content.lines.rbegin(), content.lines.rend(), [](const TIniLine& l) { return !l.dropped; });
    if (lastKept != content.lines.rend() && !Trim(lastKept->raw).empty())
      content.lines.push_back(ParseLine("", content.eol));
    content.lines.push_back(ParseLine("[" + std::string(section) + "]", content.eol));
    content.lines.push_back(ParseLine(line, content.eol));
  } else {
    size_t end = SectionEnd(content, header);
    size_t found = std::string::npos, lastKey = header;
    for (size_t i = header + 1; i < end && found == std::string::npos; ++i) {
      if (content.lines[i].kind != TLineKind::Key) continue;
      lastKey = i;
      if (SameTextAscii(content.lines[i].name, key)) found = i;
    }
    if (found != std::string::npos) {
      // A line that already reads as the value stays as the user wrote it (blanks around '=', quotes); another
      // value replaces it, keeping the key's spelling as the file has it.
      TIniLine& old = content.lines[found];
      if (old.value != value) old = ParseLine(old.name + line.substr(key.size()), old.eol);
    } else {
      content.lines.insert(content.lines.begin() + static_cast<std::ptrdiff_t>(lastKey) + 1,
                           ParseLine(line, content.eol));
    }
  }
  if (!ReplaceFileContents(file, Serialize(content), error)) return false;
  std::lock_guard<std::mutex> guard(CacheLock());
  Cache().erase(file.string());
  return true;
}

}  // namespace tidewell
