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
  bool outside = false;  // a setting above the first section header: made a comment when the file is written
};

struct TIniContent {
  std::vector<TIniLine> lines;
  std::string eol = "\n";  // the file's line break (its first one), for the lines the program adds
  bool bom = false;
  bool crLines = false;  // the lines end in a lone carriage return (an old Mac's text file)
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

// Reads one line the way the profile functions do. Comments (';' or '#', whatever follows them, a '=' too), blank
// lines, free text and a '=' without a name are no settings and are kept as they stand. Bytes in another encoding
// than UTF-8 are read as they are, in names as in values.
TIniLine ParseLine(std::string raw, std::string eol) {
  TIniLine line;
  std::string_view t = Trim(raw);
  if (const size_t nul = t.find('\0'); nul != std::string_view::npos) {
    MarkBinary(line, 0);
  } else if (t.find('\r') != std::string_view::npos) {
    // A carriage return inside a line of a file whose lines end otherwise: no text editor writes one (each shows
    // it as a line break of its own, or as a stray byte), and no setting can hold it. Binary bytes like the others.
    MarkBinary(line, '\r');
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

// A setting above the first section header belongs to no section, and no read finds it. It is told, and made a
// comment by the next write, so that the file says what the program does with it. One that holds a control byte
// is binary bytes like any other line that is not read.
void MarkOutsideSections(TIniLine& line) {
  if (const size_t bad = FirstControlByte(Trim(line.raw), true); bad != std::string_view::npos) {
    MarkBinary(line, static_cast<unsigned char>(Trim(line.raw)[bad]));
    return;
  }
  line.kind = TLineKind::Other;
  line.name.clear();
  line.value.clear();
  line.unread = true;
  line.outside = true;
  line.problem = std::string("is a setting above the first section header, in no section") + kNotRead +
                 ", and it is made a comment when the file is next written";
}

// The lines of a file. Lines end in a line feed (a carriage return before it belongs to the break), and so does
// the last line when it ends in a lone carriage return (a CR-LF cut short). A file whose breaks are mostly lone
// carriage returns is an old Mac's text file: there every carriage return, line feed and CR-LF ends a line, and
// the file is written back with carriage returns.
TIniContent Parse(std::string_view bytes) {
  TIniContent content;
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    content.bom = true;
    bytes.remove_prefix(3);
  }
  size_t lineFeeds = 0, loneReturns = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n') ++lineFeeds;
    if (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n')) ++loneReturns;
  }
  content.crLines = loneReturns > lineFeeds;
  if (content.crLines) content.eol = "\r";
  bool firstBreak = true, inSection = false;
  while (!bytes.empty()) {
    const size_t end = content.crLines ? bytes.find_first_of("\r\n") : bytes.find('\n');
    std::string line(bytes.substr(0, end));
    std::string eol;
    size_t next = bytes.size();
    if (end != std::string_view::npos && content.crLines) {
      eol = bytes.compare(end, 2, "\r\n") == 0 ? "\r\n" : std::string(1, bytes[end]);
      next = end + eol.size();
    } else if (end != std::string_view::npos) {
      eol = "\n";
      if (!line.empty() && line.back() == '\r') {
        eol = "\r\n";
        line.pop_back();
      }
      if (firstBreak) content.eol = eol;
      firstBreak = false;
      next = end + 1;
    } else if (!line.empty() && line.back() == '\r') {
      eol = "\r";
      line.pop_back();
    }
    bytes.remove_prefix(next);
    TIniLine parsed = ParseLine(std::move(line), std::move(eol));
    if (parsed.kind == TLineKind::Section) inSection = true;
    if (parsed.kind == TLineKind::Key && !inSection) MarkOutsideSections(parsed);
    content.lines.push_back(std::move(parsed));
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
    if (i + 1 == last) {
      out += content.crLines && !line.eol.empty() ? content.eol : line.eol;
    } else if (content.crLines || line.eol.empty() || line.eol == "\r") {
      // A line of an old Mac's file ends as the file's lines end (a stray line feed among them would make it read
      // as another kind of file); a last line without its break, or with the lone carriage return of a CR-LF cut
      // short, that is no longer last gets the file's break.
      out += content.eol;
    } else {
      out += line.eol;
    }
  }
  return out;
}

// The file's lines as last read, read again when the file changed on disk; nullptr for a missing file and for one
// that cannot be read (the system's reason in `reason` when one is given).
std::shared_ptr<const TIniContent> Load(const std::filesystem::path& file, std::string* reason = nullptr) {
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
  if (!ReadWholeFile(file, bytes, reason)) return nullptr;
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

// One value to write, its names trimmed.
struct TIniWrite {
  std::string Section, Key, Value;
};

// Every failure text has one shape: what could not be saved (the setting, or, for a file written with several at
// once, the settings), the file, and why: "Cannot save the setting [Section] Key in <file>: <reason>".
std::string CannotSaveText(const std::vector<TIniWrite>& writes, const std::filesystem::path& file,
                           const std::string& reason) {
  std::string text = writes.size() != 1 ? std::string("Cannot save the settings")
                                        : "Cannot save the setting [" + PrintableBytes(writes[0].Section) + "] " +
                                              PrintableBytes(writes[0].Key);
  return text + " in " + file.string() + ": " + reason;
}

std::string CannotReadText(const std::vector<TIniWrite>& writes, const std::filesystem::path& file,
                           const std::string& reason) {
  return CannotSaveText(writes, file, "the file cannot be read: " + reason);
}

// Why the names and the value cannot be stored in any ini file; "" when they can.
std::string Refusal(std::string_view section, std::string_view key, std::string_view value) {
  if (section.empty() || key.empty()) return "a setting needs a section and a key name";
  for (const auto& [part, text] : {std::pair{"section name", section}, {"key name", key}, {"value", value}}) {
    if (const std::string bad = Unwritable(text); !bad.empty())
      return std::string("its ") + part + " holds " + bad + ", which no line of an ini file can hold";
  }
  // A name holding a control byte would read back as binary bytes, and be left out when the file is next written.
  // Names in any other encoding read back as the bytes they are.
  for (const auto& [part, text] : {std::pair{"section name", section}, {"key name", key}}) {
    if (const size_t bad = FirstControlByte(text, true); bad != std::string_view::npos)
      return std::string("its ") + part + " holds " + ByteName(static_cast<unsigned char>(text[bad])) +
             ", which would make the line read as binary bytes";
  }
  if (section.find(']') != section.npos) return "not a valid ini section name (it holds ']')";
  if (key.find('=') != key.npos || key.front() == '[' || key.front() == ';' || key.front() == '#')
    return "not a valid ini key name (it holds '=' or starts with '[', ';' or '#')";
  return {};
}

// What was told as read one way is written that way, whichever section is written, and not told again: every
// header without its closing bracket is made whole, every setting above the first header a comment, binary lines
// left out. True when that changes the file.
bool SettleProblems(TIniContent& content) {
  bool changed = false;
  for (TIniLine& l : content.lines) {
    changed = changed || l.dropped || !l.problem.empty();
    if (l.kind == TLineKind::Section && !l.problem.empty()) l = ParseLine("[" + l.name + "]", l.eol);
    if (l.outside) l = ParseLine(";" + l.raw, l.eol);
  }
  return changed;
}

// Sets one value on the lines: the key's line replaced in place (a line that already reads as the value stays as
// it is written), a missing key added at the end of its section, a missing section at the end of the file. True
// when the lines changed.
bool SetValue(TIniContent& content, const TIniWrite& write) {
  std::string line = write.Key + "=";
  if (NeedsQuotes(write.Value))
    line += "\"" + write.Value + "\"";
  else
    line += write.Value;

  const size_t header = FindSection(content, write.Section);
  if (header == std::string::npos) {
    const auto lastKept =
        std::find_if(content.lines.rbegin(), content.lines.rend(), [](const TIniLine& l) { return !l.dropped; });
    if (lastKept != content.lines.rend() && !Trim(lastKept->raw).empty())
      content.lines.push_back(ParseLine("", content.eol));
    content.lines.push_back(ParseLine("[" + write.Section + "]", content.eol));
    content.lines.push_back(ParseLine(line, content.eol));
    return true;
  }
  const size_t end = SectionEnd(content, header);
  size_t found = std::string::npos, lastKey = header;
  for (size_t i = header + 1; i < end && found == std::string::npos; ++i) {
    if (content.lines[i].kind != TLineKind::Key) continue;
    lastKey = i;
    if (SameTextAscii(content.lines[i].name, write.Key)) found = i;
  }
  if (found == std::string::npos) {
    content.lines.insert(content.lines.begin() + static_cast<std::ptrdiff_t>(lastKey) + 1,
                         ParseLine(line, content.eol));
    return true;
  }
  // A line that already reads as the value stays as the user wrote it (blanks around '=', quotes); another value
  // replaces it, keeping the key's spelling as the file has it.
  TIniLine& old = content.lines[found];
  if (old.value == write.Value) return false;
  old = ParseLine(old.name + line.substr(write.Key.size()), old.eol);
  return true;
}

// One locked read-modify-write: the file as it is now (another process may have written it since it was read),
// the values set on it in order, and the file replaced atomically when that changed anything. A write that
// changes nothing leaves the file alone (the program saves every setting at close, most of them unchanged).
bool WriteValues(const std::filesystem::path& file, const std::vector<TIniWrite>& writes, std::string& error) {
  TFolderLock lock(file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path());
  TIniContent content;
  bool changed = !StampOf(file).exists;
  if (!changed) {
    std::string bytes, reason;
    if (!ReadWholeFile(file, bytes, &reason)) {
      error = CannotReadText(writes, file, reason);
      return false;
    }
    content = Parse(bytes);
  }
  if (SettleProblems(content)) {
    // The lines are read again as they will stand: what the program adds takes the first line break of the file
    // as it is written (a line left out may have held the first one), whether one value is written or many.
    content = Parse(Serialize(content));
    changed = true;
  }
  for (const TIniWrite& write : writes) changed = SetValue(content, write) || changed;
  if (!changed) return true;
  std::string reason;
  const bool written = ReplaceFileContents(file, Serialize(content), error, &reason);
  if (!written) error = CannotSaveText(writes, file, reason);
  std::lock_guard<std::mutex> guard(CacheLock());
  Cache().erase(file.string());
  return written;
}

// The values a batch holds for one file, each name once (its first spelling, the last value), in the order first
// written.
class TIniPendingFile {
 public:
  void Set(const std::string& section, const std::string& key, std::string_view value) {
    auto [at, added] = FIndex.try_emplace(NameKey(section, key), FWrites.size());
    if (added)
      FWrites.push_back(TIniWrite{section, key, std::string(value)});
    else
      FWrites[at->second].Value = value;
  }
  const std::string* Find(std::string_view section, std::string_view key) const {
    auto it = FIndex.find(NameKey(section, key));
    return it == FIndex.end() ? nullptr : &FWrites[it->second].Value;
  }
  const std::vector<TIniWrite>& Writes() const { return FWrites; }

 private:
  // Names hold no line break: one separates them.
  static std::string NameKey(std::string_view section, std::string_view key) {
    return LowerAscii(section) + '\n' + LowerAscii(key);
  }
  std::vector<TIniWrite> FWrites;
  std::map<std::string, size_t> FIndex;
};

// The writes of the open batches, by file, and how deeply batches are nested. One lock serialises every write,
// commit and batch lookup of this process; the folder lock keeps other processes out while a file is rewritten.
struct TIniBatch {
  int Depth = 0;
  std::map<std::string, TIniPendingFile> Files;
};

std::mutex& IniBatchLock() {
  static std::mutex lock;
  return lock;
}

TIniBatch& IniBatchState() {
  static TIniBatch batch;
  return batch;
}

// The value a batch holds for the key; nullptr when none. Under IniBatchLock.
const std::string* PendingValue(const std::filesystem::path& file, std::string_view section, std::string_view key) {
  const auto& files = IniBatchState().Files;
  auto pending = files.find(file.string());
  return pending == files.end() ? nullptr : pending->second.Find(section, key);
}

// Writes every file the batch holds; the failures, one text per file. Under IniBatchLock.
std::vector<std::string> CommitIniBatch() {
  std::map<std::string, TIniPendingFile> files;
  files.swap(IniBatchState().Files);
  std::vector<std::string> errors;
  for (const auto& [file, pending] : files) {
    std::string error;
    try {
      if (!WriteValues(file, pending.Writes(), error)) errors.push_back(error);
    } catch (const std::exception& e) {
      errors.push_back(CannotSaveText(pending.Writes(), file, e.what()));
    }
  }
  return errors;
}

}  // namespace

std::optional<std::string> IniReadString(const std::filesystem::path& file, std::string_view section,
                                         std::string_view key) {
  section = Trim(section);
  key = Trim(key);
  std::lock_guard<std::mutex> batch(IniBatchLock());
  if (const std::string* pending = PendingValue(file, section, key)) return *pending;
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
  section = Trim(section);
  std::vector<std::string> keys;
  const auto add = [&keys](const std::string& name) {
    bool seen = false;
    for (const std::string& k : keys) seen = seen || SameTextAscii(k, name);
    if (!seen) keys.push_back(name);
  };
  std::lock_guard<std::mutex> batch(IniBatchLock());
  if (auto content = Load(file)) {
    if (size_t header = FindSection(*content, section); header != std::string::npos) {
      size_t end = SectionEnd(*content, header);
      for (size_t i = header + 1; i < end; ++i)
        if (content->lines[i].kind == TLineKind::Key) add(content->lines[i].name);
    }
  }
  // Keys a batch holds come after those of the file, as they will be written.
  if (auto pending = IniBatchState().Files.find(file.string()); pending != IniBatchState().Files.end())
    for (const TIniWrite& write : pending->second.Writes())
      if (SameTextAscii(write.Section, section)) add(write.Key);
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
  const TIniWrite write{std::string(Trim(section)), std::string(Trim(key)), std::string(value)};
  const std::vector<TIniWrite> one = {write};
  // Every failure says what was being saved and where, in words a user can act on.
  if (const std::string refusal = Refusal(write.Section, write.Key, value); !refusal.empty()) {
    error = CannotSaveText(one, file, refusal);
    return false;
  }
  std::lock_guard<std::mutex> guard(IniBatchLock());
  TIniBatch& batch = IniBatchState();
  if (batch.Depth == 0) return WriteValues(file, one, error);
  // Refused now, as the write at the batch's end would refuse it: a file that cannot be read, a folder that
  // takes no file.
  std::string reason;
  if (!Load(file, &reason) && !reason.empty()) {
    error = CannotReadText(one, file, reason);
    return false;
  }
  if (!CanReplaceFile(file, error, &reason)) {
    error = CannotSaveText(one, file, reason);
    return false;
  }
  batch.Files[file.string()].Set(write.Section, write.Key, value);
  return true;
}

void IniBeginBatch() {
  std::lock_guard<std::mutex> guard(IniBatchLock());
  ++IniBatchState().Depth;
}

std::vector<std::string> IniEndBatch() {
  std::lock_guard<std::mutex> guard(IniBatchLock());
  TIniBatch& batch = IniBatchState();
  if (batch.Depth == 0 || --batch.Depth > 0) return {};
  return CommitIniBatch();
}

std::vector<std::string> IniCommitBatch() {
  std::lock_guard<std::mutex> guard(IniBatchLock());
  return CommitIniBatch();
}

}  // namespace tidewell
