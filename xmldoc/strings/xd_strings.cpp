#include "xmldoc/strings/xd_strings.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/utf8.h"
#include "xmldoc/strings/byte_strings.h"
#include "xmldoc/strings/streams.h"

namespace tidewell {

bool TXdStringsEnumerator::MoveNext() {
  if (FIndex < FStrings.Count()) ++FIndex;
  return FIndex < FStrings.Count();
}

std::string TXdStringsEnumerator::Current() const {
  return FStrings.Get(FIndex);
}

namespace {

inline bool Blank(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 1 && u <= 32;
}

// Wide text as bytes of the default 8-bit code page; characters it cannot hold become "?".
std::string WideToBytes(std::u16string_view w) {
  return FromUtf8(Utf16ToUtf8(w), 0);
}

char WideCharToByte(char16_t c) {
  const std::string b = WideToBytes(std::u16string_view(&c, 1));
  return b.size() == 1 ? b[0] : '?';
}

// Bytes of the default 8-bit code page as wide text.
std::u16string BytesToWide(std::string_view bytes) {
  const std::string utf8 = ToUtf8(bytes, 0);
  std::u16string out;
  out.reserve(utf8.size());
  size_t pos = 0;
  while (pos < utf8.size()) {
    char32_t cp = 0;
    if (!NextUtf8CodePoint(utf8, pos, cp)) cp = 0xFFFD;
    if (cp >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

char16_t ByteToWideChar(char c) {
  const std::u16string w = BytesToWide(std::string_view(&c, 1));
  return w.size() == 1 ? w[0] : u'\uFFFD';
}

}  // namespace

void TXdStrings::SetText(const char* buffer) {
  ParseText(buffer == nullptr ? std::string_view() : buffer);
}

std::string TXdStrings::GetName(int index) const {
  const std::string line = Get(index);
  const size_t sep = line.find(FNameValueSeparator);
  return sep == std::string::npos ? line : line.substr(0, sep);
}

std::string TXdStrings::GetStrictName(int index) const {
  const std::string line = Get(index);
  const size_t sep = line.find(FNameValueSeparator);
  return sep == std::string::npos ? std::string() : line.substr(0, sep);
}

std::string TXdStrings::GetValue(std::string_view name) const {
  const int i = IndexOfName(name);
  if (i < 0) return {};
  const std::string line = Get(i);
  return line.size() > name.size() + 1 ? line.substr(name.size() + 1) : std::string();
}

void TXdStrings::SetValue(std::string_view name, std::string_view value) {
  const int i = IndexOfName(name);
  if (value.empty()) {
    if (i >= 0) Delete(i);
    return;
  }
  SetPersistentValue(name, value);
}

void TXdStrings::SetPersistentValue(std::string_view name, std::string_view value) {
  std::string line(name);
  line += FNameValueSeparator;
  line += value;
  const int i = IndexOfName(name);
  if (i < 0)
    Add(line);
  else
    Put(i, line);
}

std::string TXdStrings::GetValueFromIndex(int index) const {
  if (index < 0) return {};
  const std::string line = Get(index);
  const size_t sep = line.find(FNameValueSeparator);
  return sep == std::string::npos ? std::string() : line.substr(sep + 1);
}

void TXdStrings::SetValueFromIndex(int index, std::string_view value) {
  if (value.empty()) {
    if (index >= 0) Delete(index);
    return;
  }
  SetPersistentValueFromIndex(index, value);
}

void TXdStrings::SetPersistentValueFromIndex(int index, std::string_view value) {
  std::string tail(1, FNameValueSeparator);
  tail += value;
  if (index < 0)
    Add(tail);
  else
    Put(index, GetName(index) + tail);
}

std::string TXdStrings::ComposeText() const {
  std::string out;
  const int n = GetCount();
  for (int i = 0; i < n; ++i) {
    out += Get(i);
    out += FLineBreak;
  }
  return out;
}

void TXdStrings::ParseText(std::string_view text) {
  InUpdate([&] {
    Clear();
    if (text.empty()) return;
    if (FLineBreak.empty()) {
      Add(text);
      return;
    }
    if (FLineBreak != "\r\n") {
      size_t start = 0;
      for (;;) {
        const size_t at = text.find(FLineBreak, start);
        if (at == std::string_view::npos) {
          if (start < text.size()) Add(text.substr(start));
          return;
        }
        Add(text.substr(start, at - start));
        start = at + FLineBreak.size();
      }
    }
    size_t p = 0;
    const size_t n = text.size();
    while (p < n) {
      const size_t start = p;
      while (p < n && text[p] != '\r' && text[p] != '\n') ++p;
      Add(text.substr(start, p - start));
      if (p < n && text[p] == '\r') ++p;
      if (p < n && text[p] == '\n') ++p;
    }
  });
}

int TXdStrings::CompareItems(std::string_view a, std::string_view b) const {
  return CompareBytesFolded(a, b);
}

int TXdStrings::Add(std::string_view s) {
  const int index = GetCount();
  Insert(index, s);
  return index;
}

int TXdStrings::AddObject(std::string_view s, TXdObject* obj) {
  const int index = Add(s);
  PutObject(index, obj);
  return index;
}

int TXdStrings::AddNameValue(std::string_view name, std::string_view value) {
  std::string line(name);
  line += FNameValueSeparator;
  line += value;
  return Add(line);
}

int TXdStrings::AddNameValueObject(std::string_view name, std::string_view value, TXdObject* obj) {
  std::string line(name);
  line += FNameValueSeparator;
  line += value;
  return AddObject(line, obj);
}

void TXdStrings::AddStrings(const TXdStrings& strings) {
  InUpdate([&] {
    const int n = strings.Count();
    for (int i = 0; i < n; ++i) AddObject(strings.Get(i), strings.GetObject(i));
  });
}

void TXdStrings::AddStrings(const std::vector<std::string>& strings) {
  for (const std::string& s : strings) Add(s);
}

void TXdStrings::AddStrings(const std::vector<std::string>& strings, const std::vector<TXdObject*>& objects) {
  if (strings.size() != objects.size())
    throw EArgumentOutOfRangeException("Length of Strings and Objects arrays must be equal");
  for (size_t i = 0; i < strings.size(); ++i) AddObject(strings[i], objects[i]);
}

void TXdStrings::Exchange(int index1, int index2) {
  InUpdate([&] {
    const std::string s1 = Get(index1);
    TXdObject* o1 = GetObject(index1);
    Put(index1, Get(index2));
    PutObject(index1, GetObject(index2));
    Put(index2, s1);
    PutObject(index2, o1);
  });
}

std::unique_ptr<char[]> TXdStrings::GetText() const {
  const std::string text = Text();
  auto out = std::make_unique<char[]>(text.size() + 1);
  std::memcpy(out.get(), text.c_str(), text.size() + 1);
  return out;
}

int TXdStrings::IndexOf(std::string_view s) const {
  const int n = GetCount();
  for (int i = 0; i < n; ++i)
    if (CompareItems(Get(i), s) == 0) return i;
  return -1;
}

int TXdStrings::IndexOfName(std::string_view name) const {
  const int n = GetCount();
  for (int i = 0; i < n; ++i) {
    const std::string line = Get(i);
    const size_t sep = line.find(FNameValueSeparator);
    const std::string_view lineName = std::string_view(line).substr(0, sep);
    if (CompareItems(lineName, name) == 0) return i;
  }
  return -1;
}

int TXdStrings::IndexOfObject(const TXdObject* obj) const {
  const int n = GetCount();
  for (int i = 0; i < n; ++i)
    if (GetObject(i) == obj) return i;
  return -1;
}

void TXdStrings::InsertObject(int index, std::string_view s, TXdObject* obj) {
  Insert(index, s);
  PutObject(index, obj);
}

void TXdStrings::InsertNameValue(int index, std::string_view name, std::string_view value) {
  std::string line(name);
  line += FNameValueSeparator;
  line += value;
  Insert(index, line);
}

void TXdStrings::InsertNameValueObject(int index, std::string_view name, std::string_view value, TXdObject* obj) {
  std::string line(name);
  line += FNameValueSeparator;
  line += value;
  InsertObject(index, line, obj);
}

void TXdStrings::LoadFromFile(const std::string& fileName) {
  TXdFileStream stream(fileName, TXdFileStream::fmOpenRead);
  LoadFromStream(stream);
}

void TXdStrings::LoadFromFile(const std::u16string& fileName) {
  LoadFromFile(Utf16ToUtf8(fileName));
}

void TXdStrings::LoadFromStream(TXdStream& stream) {
  InUpdate([&] {
    const int64_t size = stream.Size() - stream.Position();
    std::string bytes(static_cast<size_t>(size > 0 ? size : 0), '\0');
    const int64_t got = bytes.empty() ? 0 : stream.Read(bytes.data(), static_cast<int64_t>(bytes.size()));
    bytes.resize(static_cast<size_t>(got));
    SetText(std::string_view(bytes));
  });
}

void TXdStrings::Move(int curIndex, int newIndex) {
  if (curIndex == newIndex) return;
  InUpdate([&] {
    const std::string s = Get(curIndex);
    TXdObject* obj = GetObject(curIndex);
    Delete(curIndex);
    InsertObject(newIndex, s, obj);
  });
}

void TXdStrings::SaveToFile(const std::string& fileName) const {
  if (!FProtectedSave) {
    TXdFileStream stream(fileName, TXdFileStream::fmCreate);
    SaveToStream(stream);
    return;
  }
  // The target is replaced by one rename once the new content is safely on disk, so a reader or a crash
  // sees either the old file or the new one, never none.
  const std::string tmp = fileName + ".~tmp";
  try {
    TXdFileStream stream(tmp, TXdFileStream::fmCreate);
    SaveToStream(stream);
    stream.FlushToDisk();
  } catch (...) {
    std::error_code ec;
    std::filesystem::remove(tmp, ec);
    throw;
  }
  if (std::rename(tmp.c_str(), fileName.c_str()) != 0) {
    const int err = errno;
    std::error_code ec;
    std::filesystem::remove(tmp, ec);
    throw EXdFileError(
        XdFormat("Cannot rename \"%s\" to \"%s\": %s", tmp.c_str(), fileName.c_str(), std::strerror(err)));
  }
}

void TXdStrings::SaveToFile(const std::u16string& fileName) const {
  SaveToFile(Utf16ToUtf8(fileName));
}

void TXdStrings::SaveToStream(TXdStream& stream) const {
  const std::string text = Text();
  stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

std::string TXdStrings::DelimitedText() const {
  return ComposeDelimited(FDelimiter, FQuoteChar);
}

void TXdStrings::SetDelimitedText(std::string_view value) {
  ParseDelimited(value, FDelimiter, FQuoteChar);
}

std::string TXdStrings::CommaText() const {
  return ComposeDelimited(',', '"');
}

void TXdStrings::SetCommaText(std::string_view value) {
  ParseDelimited(value, ',', '"');
}

std::string TXdStrings::ComposeDelimited(char delimiter, char quoteChar) const {
  const int n = GetCount();
  if (n == 1 && Get(0).empty()) return std::string(2, quoteChar);
  std::string out;
  for (int i = 0; i < n; ++i) {
    const std::string line = Get(i);
    bool quote = false;
    for (char c : line) {
      if (c == quoteChar || c == delimiter || (!FStrictDelimiter && Blank(c))) {
        quote = true;
        break;
      }
    }
    out += quote ? QuotedText(line, quoteChar) : line;
    if (i + 1 < n) out += delimiter;
  }
  return out;
}

void TXdStrings::ParseDelimited(std::string_view value, char delimiter, char quoteChar) {
  // Unless strict, a field stops at a zero byte but only bytes 1 to 32 are skipped after it, so a zero byte
  // would give empty fields for ever: there it ends the text, as it ends a text handed over as a zero-terminated
  // buffer. A strict field runs up to the delimiter and holds a zero byte as any other.
  if (!FStrictDelimiter) {
    const size_t nul = value.find('\0');
    if (nul != std::string_view::npos) value = value.substr(0, nul);
  }
  InUpdate([&] {
    Clear();
    const size_t n = value.size();
    size_t p = 0;
    auto skipBlanks = [&] {
      if (!FStrictDelimiter)
        while (p < n && Blank(value[p])) ++p;
    };
    skipBlanks();
    while (p < n) {
      if (value[p] == quoteChar) {
        int pos = static_cast<int>(p) + 1;
        const std::string field = UnquotedText(value, pos, quoteChar);
        p = static_cast<size_t>(pos) - 1;
        Add(field);
      } else {
        const size_t start = p;
        while (p < n && value[p] != delimiter && (FStrictDelimiter || !Blank(value[p]))) ++p;
        Add(value.substr(start, p - start));
      }
      skipBlanks();
      if (p < n && value[p] == delimiter) {
        if (p + 1 == n) Add("");
        ++p;
        skipBlanks();
      }
    }
  });
}

void TXdStrings::Assign(const TFrameworkPersistent& source) {
  if (&source == this) return;
  if (const auto* strings = dynamic_cast<const TXdStrings*>(&source)) {
    InUpdate([&] {
      Clear();
      FNameValueSeparator = strings->FNameValueSeparator;
      FQuoteChar = strings->FQuoteChar;
      FDelimiter = strings->FDelimiter;
      FLineBreak = strings->FLineBreak;
      FStrictDelimiter = strings->FStrictDelimiter;
      AddStrings(*strings);
    });
    return;
  }
  if (const auto* wide = dynamic_cast<const TWideStringList*>(&source)) {
    std::vector<TXdObject*> objects;
    const std::vector<std::string> lines = TakeWideLines(*wide, objects);
    InUpdate([&] {
      Clear();
      FNameValueSeparator = WideCharToByte(wide->NameValueSeparator());
      FQuoteChar = WideCharToByte(wide->QuoteChar());
      FDelimiter = WideCharToByte(wide->Delimiter());
      FLineBreak = WideToBytes(wide->LineBreak());
      FStrictDelimiter = wide->StrictDelimiter();
      for (size_t i = 0; i < lines.size(); ++i) AddObject(lines[i], objects[i]);
    });
    return;
  }
  TFrameworkPersistent::Assign(source);
}

void TXdStrings::AssignTo(TFrameworkPersistent& dest) const {
  auto* wide = dynamic_cast<TWideStringList*>(&dest);
  if (wide == nullptr) {
    TFrameworkPersistent::AssignTo(dest);
    return;
  }
  // Filled apart and put in place whole: a line the wide list refuses leaves it as it was.
  TWideStringList filled(*wide);
  filled.Clear();
  filled.SetNameValueSeparator(ByteToWideChar(FNameValueSeparator));
  filled.SetQuoteChar(ByteToWideChar(FQuoteChar));
  filled.SetDelimiter(ByteToWideChar(FDelimiter));
  filled.SetLineBreak(BytesToWide(FLineBreak));
  filled.SetStrictDelimiter(FStrictDelimiter);
  const int n = GetCount();
  for (int i = 0; i < n; ++i) filled.AddObject(BytesToWide(Get(i)), GetObject(i));
  *wide = std::move(filled);
}

std::vector<std::string> TXdStrings::TakeWideLines(const TWideStringList& source,
                                                   std::vector<TXdObject*>& objects) const {
  std::vector<std::string> lines;
  const int n = source.Count();
  lines.reserve(static_cast<size_t>(n));
  objects.clear();
  objects.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    TFrameworkObject* obj = source.Objects(i);
    auto* own = dynamic_cast<TXdObject*>(obj);
    // A list of this library may own and free its objects: it takes none it does not know.
    if (obj != nullptr && own == nullptr)
      throw EAssignError("Cannot assign a " + source.ClassName() + " to a " + ClassName());
    lines.push_back(WideToBytes(source.Strings(i)));
    objects.push_back(own);
  }
  return lines;
}

void TXdStrings::BeginUpdate() {
  if (FUpdateCount == 0) UpdateStateChanged(true);
  ++FUpdateCount;
}

void TXdStrings::EndUpdate() {
  if (FUpdateCount <= 0) return;
  --FUpdateCount;
  if (FUpdateCount == 0) UpdateStateChanged(false);
}

bool TXdStrings::Equals(const TXdStrings& strings) const {
  const int n = GetCount();
  if (n != strings.GetCount()) return false;
  for (int i = 0; i < n; ++i)
    if (Get(i) != strings.Get(i)) return false;
  return true;
}

std::vector<std::string> TXdStrings::ToStringArray() const {
  std::vector<std::string> out;
  const int n = GetCount();
  out.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) out.push_back(Get(i));
  return out;
}

std::vector<TXdObject*> TXdStrings::ToObjectArray() const {
  std::vector<TXdObject*> out;
  const int n = GetCount();
  out.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) out.push_back(GetObject(i));
  return out;
}

}  // namespace tidewell
