/*
 * Turns a charset name or a code-page number into a converter factory and a font character set.
 * Two owned lists, one of code pages and one of aliases, are filled and sorted once and then
 * published together through a single atomic pointer, which the look-ups load and test for null. A
 * name goes through the alias list to a number, and the number through the code-page list to a row
 * whose converter kind selects the factory. Row pointers handed out belong to the registry and end
 * with it.
 */
#include "htmlview/input/code_page_registry.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "htmlview/input/code_page_converters.h"

namespace tidewell::htmlview {

namespace {

char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The first character that differs after folding A to Z decides, then the length: "UTF-8" sorts
// after "utf-16" because '8' is above '1', and "utf" before "utf-8". Bytes compare as unsigned, so
// values above 0x7F order the same whether or not plain char is signed.
int CompareNoCase(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const unsigned char x = static_cast<unsigned char>(LowerAscii(a[i]));
    const unsigned char y = static_cast<unsigned char>(LowerAscii(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

struct TRegistry {
  TBuffConvInfoList rows;
  TBuffCodePageNameList names;
};

std::atomic<TRegistry*> gRegistry{nullptr};

std::string Narrow(std::u16string_view name) {
  std::string s;
  s.reserve(name.size());
  // Charset names are ASCII; anything else cannot match and is kept out of the comparison.
  for (char16_t c : name) s.push_back(c < 0x80 ? static_cast<char>(c) : '\x7F');
  return s;
}

}  // namespace

void TBuffConvInfoList::Add(const TBuffConvInfo& row) {
  FRows.push_back(std::make_unique<TBuffConvInfo>(row));
  FSorted = false;
}

void TBuffConvInfoList::Sort() {
  // The sort has to be stable: if a page has several rows, the first one added stays first, and
  // both searches in Find return that one.
  std::stable_sort(FRows.begin(), FRows.end(), [](const auto& a, const auto& b) { return a->CodePage < b->CodePage; });
  FSorted = true;
}

int TBuffConvInfoList::Find(int codePage) const {
  if (!FSorted) {
    for (size_t i = 0; i < FRows.size(); ++i) {
      if (FRows[i]->CodePage == codePage) return static_cast<int>(i);
    }
    return -1;
  }
  auto it = std::lower_bound(FRows.begin(), FRows.end(), codePage,
                             [](const auto& row, int cp) { return row->CodePage < cp; });
  return it != FRows.end() && (*it)->CodePage == codePage ? static_cast<int>(it - FRows.begin()) : -1;
}

void TBuffCodePageNameList::Add(const TBuffCodePageName& row) {
  FRows.push_back(std::make_unique<TBuffCodePageName>(row));
}

void TBuffCodePageNameList::Sort() {
  std::stable_sort(FRows.begin(), FRows.end(),
                   [](const auto& a, const auto& b) { return CompareNoCase(a->Name, b->Name) < 0; });
  FSorted = true;
}

int TBuffCodePageNameList::IndexOf(std::string_view name) const {
  if (FSorted) {
    auto it = std::lower_bound(FRows.begin(), FRows.end(), name,
                               [](const auto& row, std::string_view n) { return CompareNoCase(row->Name, n) < 0; });
    // lower_bound only gives the first alias not below the name, so equality still needs a test. A
    // miss falls through to the substring search.
    if (it != FRows.end() && CompareNoCase((*it)->Name, name) == 0) return static_cast<int>(it - FRows.begin());
  } else {
    for (size_t i = 0; i < FRows.size(); ++i) {
      if (CompareNoCase(FRows[i]->Name, name) == 0) return static_cast<int>(i);
    }
  }
  // A longer value (a whole content type, say) that contains an alias: the last such alias in the list.
  std::string lower(name);
  // find below compares bytes exactly, so this step relies on the table's aliases being lower
  // case.
  for (char& c : lower) c = LowerAscii(c);
  for (size_t i = FRows.size(); i-- > 0;) {
    if (lower.find(FRows[i]->Name) != std::string::npos) return static_cast<int>(i);
  }
  return -1;
}

void InitCodePageRegistry() {
  // A repeated call keeps the registry that is there, so row pointers already handed out stay
  // valid.
  if (gRegistry.load()) return;
  auto* r = new TRegistry;
  for (const auto& row : kBuffConvInfoRows) r->rows.Add(row);
  r->rows.Sort();  // already ascending: the look-ups may then run on any thread
  for (const auto& row : kBuffCodePageNameRows) r->names.Add(row);
  r->names.Sort();
  // Stored last, so a look-up sees either no registry or one that is filled and sorted.
  gRegistry.store(r);
}

void FinalizeCodePageRegistry() {
  // The pointer is taken out before the delete, so later look-ups get null, and a second call
  // deletes null, which does nothing. Rows obtained earlier must no longer be used.
  delete gRegistry.exchange(nullptr);
}

bool CodePageRegistryReady() {
  return gRegistry.load() != nullptr;
}

const TBuffConvInfo* FindBuffConvInfo(int codePage) {
  TRegistry* r = gRegistry.load();
  if (!r) return nullptr;
  const int i = r->rows.Find(codePage);
  return i >= 0 ? &r->rows.GetItem(i) : nullptr;
}

TBuffConverterClass ConverterClassOf(TConverterKind kind) {
  switch (kind) {
    case TConverterKind::BuffConverter:
      return &TBuffConverter::Create;
    case TConverterKind::BuffConvUTF7:
      return &TBuffConvUTF7::Create;
    case TConverterKind::BuffConvUTF8:
      return &TBuffConvUTF8::Create;
    case TConverterKind::BuffConvSingleByteMap:
      return &TBuffConvSingleByteMap::Create;
    case TConverterKind::BuffConvHighMap:
      return &TBuffConvHighMap::Create;
    case TConverterKind::BuffConvIsoMap:
      return &TBuffConvIsoMap::Create;
    case TConverterKind::BuffConvShiftJis932:
      return &TBuffConvShiftJis932::Create;
    case TConverterKind::BuffConvBig5CP950:
      return &TBuffConvBig5CP950::Create;
    case TConverterKind::BuffConvSingleByte:
      return &TBuffConvSingleByte::Create;
    case TConverterKind::BuffConvDoubleByte:
      return &TBuffConvDoubleByte::Create;
    case TConverterKind::BuffConvIBM936:
      return &TBuffConvIBM936::Create;
    case TConverterKind::BuffConvHangeul949:
      return &TBuffConvHangeul949::Create;
    case TConverterKind::BuffConvGB18030:
      return &TBuffConvGB18030::Create;
    case TConverterKind::BuffConvEUC_JP:
      return &TBuffConvEUC_JP::Create;
    case TConverterKind::BuffConvISO2022CN:
      return &TBuffConvISO2022CN::Create;
    case TConverterKind::BuffConvISO2022JP:
      return &TBuffConvISO2022JP::Create;
    case TConverterKind::BuffConvISO2022KR:
      return &TBuffConvISO2022KR::Create;
  }
  // Reached only by a value outside the enumerators; it gets the same factory as BuffConverter.
  return &TBuffConverter::Create;
}

TBuffConverterClass ConverterClassOf(int codePage) {
  if (!CodePageRegistryReady()) return nullptr;
  const TBuffConvInfo* row = FindBuffConvInfo(codePage);
  // A page without a row borrows the -1 row, which the data must therefore contain. An unknown
  // charset name, which CharSetToCodePage turns into -1, ends at the same row.
  if (!row) row = FindBuffConvInfo(-1);
  return ConverterClassOf(row->Converter);
}

const TBuffCodePageName* FindCodePageName(std::string_view name) {
  TRegistry* r = gRegistry.load();
  if (!r) return nullptr;
  const int i = r->names.IndexOf(name);
  return i >= 0 ? &r->names.GetItem(i) : nullptr;
}

const TBuffCodePageName* FindCodePageName(std::u16string_view name) {
  // The narrowed string lives only for this call, but the result points into the registry and not
  // into that string.
  return FindCodePageName(Narrow(name));
}

int CharSetToCodePage(std::string_view name) {
  const TBuffCodePageName* row = FindCodePageName(name);
  return row ? row->CodePage : -1;
}

int CharSetToCodePage(std::u16string_view name) {
  return CharSetToCodePage(Narrow(name));
}

int CodePageToCharSet(int codePage) {
  const TBuffConvInfo* row = FindBuffConvInfo(codePage);
  if (!row || row->CharSet == -1) return 1;
  return row->CharSet;
}

}  // namespace tidewell::htmlview
