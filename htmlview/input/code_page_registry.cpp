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
  std::vector<const TBuffCodePageName*> names;  // sorted without regard to letter case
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

void InitCodePageRegistry() {
  if (gRegistry.load()) return;
  auto* r = new TRegistry;
  r->names.reserve(kBuffCodePageNameCount);
  for (const auto& row : kBuffCodePageNameRows) r->names.push_back(&row);
  std::sort(r->names.begin(), r->names.end(),
            [](const TBuffCodePageName* a, const TBuffCodePageName* b) { return CompareNoCase(a->Name, b->Name) < 0; });
  gRegistry.store(r);
}

void FinalizeCodePageRegistry() {
  delete gRegistry.exchange(nullptr);
}

bool CodePageRegistryReady() {
  return gRegistry.load() != nullptr;
}

const TBuffConvInfo* FindBuffConvInfo(int codePage) {
  if (!CodePageRegistryReady()) return nullptr;
  const TBuffConvInfo* first = kBuffConvInfoRows;
  const TBuffConvInfo* last = kBuffConvInfoRows + kBuffConvInfoCount;
  const TBuffConvInfo* it =
      std::lower_bound(first, last, codePage, [](const TBuffConvInfo& row, int cp) { return row.CodePage < cp; });
  return it != last && it->CodePage == codePage ? it : nullptr;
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
  return &TBuffConverter::Create;
}

TBuffConverterClass ConverterClassOf(int codePage) {
  if (!CodePageRegistryReady()) return nullptr;
  const TBuffConvInfo* row = FindBuffConvInfo(codePage);
  if (!row) row = FindBuffConvInfo(-1);
  return ConverterClassOf(row->Converter);
}

const TBuffCodePageName* FindCodePageName(std::string_view name) {
  TRegistry* r = gRegistry.load();
  if (!r) return nullptr;
  auto it = std::lower_bound(
      r->names.begin(), r->names.end(), name,
      [](const TBuffCodePageName* row, std::string_view n) { return CompareNoCase(row->Name, n) < 0; });
  if (it != r->names.end() && CompareNoCase((*it)->Name, name) == 0) return *it;
  // A longer value (a whole content type, say) that contains an alias: the last such alias in table order.
  std::string lower(name);
  for (char& c : lower) c = LowerAscii(c);
  for (auto rit = r->names.rbegin(); rit != r->names.rend(); ++rit) {
    if (lower.find((*rit)->Name) != std::string::npos) return *rit;
  }
  return nullptr;
}

const TBuffCodePageName* FindCodePageName(std::u16string_view name) {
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
