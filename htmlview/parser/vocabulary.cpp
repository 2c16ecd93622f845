/*
 * Finds tag words, attribute names and entities by text, maps symbols to names and to their start
 * or end partners, and stores the attributes of a tag. InitVocabulary builds sorted row pointers
 * and arrays indexed by symbol in one heap object, then publishes it through an atomic pointer.
 * Searches by name are binary, while questions about a symbol are answered by array index. Until
 * that pointer is set, and again after FinalizeVocabulary, they report nothing found. The
 * attribute lists don't use these tables and work without them.
 */
#include "htmlview/parser/vocabulary.h"

#include <algorithm>
#include <array>
#include <atomic>

namespace tidewell::htmlview {

namespace {

// Compares an ASCII table name with UTF-16 text, ordinal.
int CompareName(const char* a, std::u16string_view b) {
  // The result must order names just as the string_view comparison in SortedRows does, or the
  // binary search would miss rows.
  size_t i = 0;
  for (; a[i] != 0 && i < b.size(); ++i) {
    // Going through unsigned char keeps a byte above 127 from turning into a large, sign-extended
    // code unit.
    const char16_t x = static_cast<unsigned char>(a[i]);
    if (x != b[i]) return x < b[i] ? -1 : 1;
  }
  // When one text is a prefix of the other, the shorter sorts first: "TD" against "TDX" gives -1,
  // "TDX" against "TD" gives 1.
  if (a[i] == 0) return i == b.size() ? 0 : -1;
  return 1;
}

std::u16string Widen(const char* s) {
  std::u16string r;
  for (; *s; ++s) r.push_back(static_cast<unsigned char>(*s));
  return r;
}

char16_t LowerChar(char16_t c) {
  // Only A to Z change, whatever the locale; accented letters stay as they are.
  return c >= 'A' && c <= 'Z' ? static_cast<char16_t>(c - 'A' + 'a') : c;
}

std::u16string LowerVocabularyText(std::u16string_view s) {
  std::u16string r(s);
  for (auto& c : r) c = LowerChar(c);
  return r;
}

bool IsSpace16(char16_t c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

// Cuts every code unit up to U+0020 from both ends, control characters included; a no-break space
// (160) stays.
std::u16string TrimVocabularyText(std::u16string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && s[b] <= ' ') ++b;
  while (e > b && s[e - 1] <= ' ') --e;
  return std::u16string(s.substr(b, e - b));
}

// The row pointers refer to the constant tables, so a row returned by a look-up outlives this
// object. The name strings belong to it and don't.
struct TVocabulary {
  std::vector<const TEntity*> entities;
  std::vector<const TSymbolRec*> attrNames;
  std::vector<const TResWord*> words;
  std::array<int, kElemSymbCount> elemToIndex{};
  std::array<std::u16string, kElemSymbCount> elemNames;
  std::array<std::u16string, kAttrSymbCount> attrNamesBySymbol;
};

std::atomic<TVocabulary*> gVocabulary{nullptr};
// Missing names are returned by reference, so the empty string needs static storage.
const std::u16string kEmpty;

template <typename Row>
std::vector<const Row*> SortedRows(const Row* rows, int count) {
  std::vector<const Row*> v;
  v.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) v.push_back(&rows[i]);
  // Sorts pointers rather than rows, so the tables keep their own order and the row addresses stay
  // valid.
  std::sort(v.begin(), v.end(), [](const Row* a, const Row* b) { return std::string_view(a->Name) < b->Name; });
  return v;
}

template <typename Row>
const Row* FindRow(const std::vector<const Row*>& rows, std::u16string_view name) {
  // lower_bound gives the first row not below the name. For an absent name that is its next
  // neighbour or the end, hence the equality test that follows.
  auto it = std::lower_bound(rows.begin(), rows.end(), name,
                             [](const Row* row, std::u16string_view n) { return CompareName(row->Name, n) < 0; });
  return it != rows.end() && CompareName((*it)->Name, name) == 0 ? *it : nullptr;
}

}  // namespace

void InitVocabulary() {
  // A repeated call keeps the existing tables, so references already handed out stay valid.
  if (gVocabulary.load()) return;
  auto* v = new TVocabulary;
  v->entities = SortedRows(kEntities, kEntityCount);
  v->attrNames = SortedRows(kAttrNames, kAttrNameCount);
  for (const auto& row : kAttrNames) v->attrNamesBySymbol[row.Value] = LowerVocabularyText(Widen(row.Name));
  v->words = SortedRows(kResWords, kResWordCount);
  // Index 0 is a real word, so the zeros the array starts with can't mean "none".
  v->elemToIndex.fill(-1);
  for (size_t i = 0; i < v->words.size(); ++i) {
    const TResWord* row = v->words[i];
    // The index is a position in the sorted list, so words must be sorted before this loop and not
    // reordered later.
    v->elemToIndex[row->Symbol] = static_cast<int>(i);
    v->elemNames[row->Symbol] = LowerVocabularyText(Widen(row->Name));
    // Without this test, each word lacking an end tag would claim the slot of CommandSy, and
    // StartSymbolOf(CommandSy) would return the last of them.
    if (row->EndSym != CommandSy) {
      v->elemToIndex[row->EndSym] = static_cast<int>(i);
      v->elemNames[row->EndSym] = v->elemNames[row->Symbol];
    }
  }
  // Stored last, so a thread that sees the pointer also sees finished tables.
  gVocabulary.store(v);
}

// Swapping in null first makes a second call harmless and lets InitVocabulary build again. No
// look-up may be running, and references from ElemSymbNames or AttrSymbNames end here.
void FinalizeVocabulary() {
  delete gVocabulary.exchange(nullptr);
}

const TResWord* FindReservedWord(std::u16string_view name) {
  const TVocabulary* v = gVocabulary.load();
  return v ? FindRow(v->words, name) : nullptr;
}

const TSymbolRec* FindAttributeName(std::u16string_view name) {
  const TVocabulary* v = gVocabulary.load();
  return v ? FindRow(v->attrNames, name) : nullptr;
}

const TEntity* FindEntity(std::u16string_view name) {
  const TVocabulary* v = gVocabulary.load();
  return v ? FindRow(v->entities, name) : nullptr;
}

int ElemSymbToIndex(TElemSymb sy) {
  const TVocabulary* v = gVocabulary.load();
  // The enum is a byte wide and can hold values up to 255, beyond the 196 slots, so the bound is
  // checked before indexing.
  return v && sy < kElemSymbCount ? v->elemToIndex[sy] : -1;
}

TElemSymb StartSymbolOf(TElemSymb sy) {
  const TVocabulary* v = gVocabulary.load();
  const int i = ElemSymbToIndex(sy);
  // A non-negative index means the vocabulary was there, so v needs no null test of its own as
  // long as nothing finalizes it in between.
  return i < 0 ? CommandSy : v->words[static_cast<size_t>(i)]->Symbol;
}

TElemSymb EndSymbolOf(TElemSymb sy) {
  const TVocabulary* v = gVocabulary.load();
  const int i = ElemSymbToIndex(sy);
  return i < 0 ? CommandSy : v->words[static_cast<size_t>(i)]->EndSym;
}

const std::u16string& ElemSymbNames(TElemSymb sy) {
  const TVocabulary* v = gVocabulary.load();
  return v && sy < kElemSymbCount ? v->elemNames[sy] : kEmpty;
}

const std::u16string& AttrSymbNames(TAttrSymb sy) {
  const TVocabulary* v = gVocabulary.load();
  return v && sy < kAttrSymbCount ? v->attrNamesBySymbol[sy] : kEmpty;
}

// ---- attributes

TAttribute::TAttribute(TAttrSymb sym, double value, std::u16string nameStr, std::u16string valueStr, int codePage)
    : Which(sym),
      WhichName(std::move(nameStr)),
      Value(static_cast<int32_t>(value)),
      DblValue(value),
      Name(std::move(valueStr)),
      CodePage(codePage) {}

TAttributeList::TAttributeList(const TAttributeList& source) {
  *this = source;
}

TAttributeList& TAttributeList::operator=(const TAttributeList& source) {
  // Without this, clearing FItems would destroy the very items about to be copied.
  if (this == &source) return *this;
  FItems.clear();
  for (const auto& item : source.FItems) FItems.push_back(std::make_unique<TAttribute>(*item));
  // The cached id travels with the items, so a copy answers TheID as its source does.
  SaveID = source.SaveID;
  return *this;
}

std::unique_ptr<TAttributeList> TAttributeList::Clone() const {
  return std::make_unique<TAttributeList>(*this);
}

void TAttributeList::Clear() {
  FItems.clear();
  SaveID.clear();
}

// The list keeps ownership of the item found. The pointer survives later Adds, since items live on
// the heap, but not Clear or assignment.
bool TAttributeList::Find(std::u16string_view name, const TAttribute*& found) const {
  for (const auto& item : FItems) {
    if (item->WhichName == name) {
      found = item.get();
      return true;
    }
  }
  return false;
}

bool TAttributeList::Find(TAttrSymb sym, const TAttribute*& found) const {
  for (const auto& item : FItems) {
    if (item->Which == sym) {
      found = item.get();
      return true;
    }
  }
  return false;
}

std::vector<std::u16string> TAttributeList::CreateStringList() const {
  std::vector<std::u16string> lines;
  lines.reserve(FItems.size());
  for (const auto& item : FItems) lines.push_back(item->WhichName + u"=" + item->Name);
  return lines;
}

std::u16string TAttributeList::TheClass() const {
  const TAttribute* a = nullptr;
  if (!Find(ClassSy, a)) return {};
  const std::u16string value = LowerVocabularyText(TrimVocabularyText(a->Name));
  if (value.find(u' ') == std::u16string::npos) return value;
  // Split at runs of white space and put the names in the canonical order of compound selectors (by their
  // text, letter case ignored: they are lower case already).
  std::vector<std::u16string> names;
  size_t i = 0;
  while (i < value.size()) {
    while (i < value.size() && IsSpace16(value[i])) ++i;
    size_t j = i;
    while (j < value.size() && !IsSpace16(value[j])) ++j;
    if (j > i) names.push_back(value.substr(i, j - i));
    i = j;
  }
  // Sorting makes the result independent of the written order: "topic b" gives "topic", "b", then
  // "b", "topic", and so "b.topic". Repeated names are kept.
  std::sort(names.begin(), names.end());
  std::u16string result;
  for (const auto& n : names) {
    if (!result.empty()) result.push_back(u'.');
    result += n;
  }
  return result;
}

std::u16string TAttributeList::TheID() {
  // An empty SaveID means "not found yet", so a list without an id searches again on each call and
  // notices one added later.
  if (!SaveID.empty()) return SaveID;
  const TAttribute* a = nullptr;
  if (Find(IDSy, a)) SaveID = LowerVocabularyText(a->Name);
  return SaveID;
}

std::u16string TAttributeList::TheTitle() const {
  const TAttribute* a = nullptr;
  // The title is text to show, so unlike the class and the id it keeps its letter case.
  return Find(TitleSy, a) ? a->Name : std::u16string();
}

}  // namespace tidewell::htmlview
