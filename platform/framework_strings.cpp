/*
 * Holds the default copy hand-over between persistent objects, and the ordering, searching and
 * inserting of the wide-string list. Assign turns a copy round to the source's AssignTo, which by
 * default only throws, so a pair of classes must override one side to copy anything. In the list,
 * CompareStrings is the one ordering, used by Sort, Find and the linear search in IndexOf. While
 * FSorted is set the items must stay in that order, because Find halves the range and could miss
 * lines otherwise.
 */
#include "platform/framework_strings.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace tidewell {

void TFrameworkPersistent::Assign(const TFrameworkPersistent& source) {
  source.AssignTo(*this);
}

void TFrameworkPersistent::AssignTo(TFrameworkPersistent& dest) const {
  throw EAssignError("Cannot assign a " + ClassName() + " to a " + dest.ClassName());
}

std::string TFrameworkPersistent::ClassName() const {
  const char* mangled = typeid(*this).name();
  int status = 0;
  const std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                         std::free);
  std::string name = status == 0 && demangled ? demangled.get() : mangled;
  // Keeps what follows the last scope mark, so tidewell::TExample gives TExample.
  const size_t colon = name.rfind("::");
  return colon == std::string::npos ? name : name.substr(colon + 2);
}

namespace {

char16_t FoldAscii(char16_t c) {
  return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - (u'a' - u'A')) : c;
}

[[noreturn]] void WideIndexError(int index) {
  throw EWideStringListError("List index out of bounds (" + std::to_string(index) + ")");
}

}  // namespace

void TWideStringList::SetSorted(bool value) {
  if (value == FSorted) return;
  if (value) Sort();
  FSorted = value;
}

void TWideStringList::SetCaseSensitive(bool value) {
  if (value == FCaseSensitive) return;
  FCaseSensitive = value;
  if (FSorted) Sort();
}

const std::u16string& TWideStringList::Strings(int index) const {
  if (index < 0 || index >= Count()) WideIndexError(index);
  return FItems[static_cast<size_t>(index)].FString;
}

TFrameworkObject* TWideStringList::Objects(int index) const {
  if (index < 0 || index >= Count()) WideIndexError(index);
  return FItems[static_cast<size_t>(index)].FObject;
}

int TWideStringList::AddObject(std::u16string_view s, TFrameworkObject* obj) {
  // The end is the place in an unsorted list. In a sorted one Find overwrites it even when it
  // finds nothing; under dupAccept it gives the place before the first equal line, so a new
  // duplicate lands ahead of the older ones.
  int index = Count();
  if (FSorted && Find(s, index)) {
    if (FDuplicates == TDuplicates::dupIgnore) return index;
    if (FDuplicates == TDuplicates::dupError) throw EWideStringListError("String list does not allow duplicates");
  }
  FItems.insert(FItems.begin() + index, Item{std::u16string(s), obj});
  return index;
}

int TWideStringList::IndexOf(std::u16string_view s) const {
  if (FSorted) {
    int index = 0;
    return Find(s, index) ? index : -1;
  }
  for (int i = 0; i < Count(); ++i)
    if (CompareStrings(FItems[static_cast<size_t>(i)].FString, s) == 0) return i;
  return -1;
}

int TWideStringList::CompareStrings(std::u16string_view a, std::u16string_view b) const {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const char16_t ca = FCaseSensitive ? a[i] : FoldAscii(a[i]);
    const char16_t cb = FCaseSensitive ? b[i] : FoldAscii(b[i]);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  // With a common prefix the shorter line sorts first: ab against abc gives -1.
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool TWideStringList::Find(std::u16string_view s, int& index) const {
  return SortedListFind(Count(), FDuplicates != TDuplicates::dupAccept,
                        [&](int i) { return CompareStrings(FItems[static_cast<size_t>(i)].FString, s); }, index);
}

void TWideStringList::Sort() {
  std::stable_sort(FItems.begin(), FItems.end(),
                   [this](const Item& a, const Item& b) { return CompareStrings(a.FString, b.FString) < 0; });
}

}  // namespace tidewell
