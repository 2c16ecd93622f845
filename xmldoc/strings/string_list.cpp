#include "xmldoc/strings/string_list.h"

#include "xmldoc/strings/byte_strings.h"

namespace tidewell {

std::string TXdStringList::Get(int index) const {
  CheckIndex(index);
  return At(index).FString;
}

void TXdStringList::Put(int index, std::string_view s) {
  if (FSorted) {
    // A line the duplicates policy refuses is refused before the old line goes.
    CheckIndex(index);
    if (FDuplicates == TDuplicates::dupError)
      for (int i = 0; i < FCount; ++i)
        if (i != index && CompareItems(At(i).FString, s) == 0) DuplicateError();
    Delete(index);
    Add(s);
    return;
  }
  CheckIndex(index);
  FireChanging();
  At(index).FString = s;
  FireChange();
}

int TXdStringList::CompareItems(std::string_view a, std::string_view b) const {
  if (!FNameValueOptimization) return FCaseSensitive ? CompareBytes(a, b) : CompareBytesFolded(a, b);
  const char sep = NameValueSeparator();
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const char ca = FCaseSensitive ? a[i] : XdUpCase(a[i]);
    const char cb = FCaseSensitive ? b[i] : XdUpCase(b[i]);
    if (ca == cb) continue;
    if (a[i] == sep) return -1;
    if (b[i] == sep) return 1;
    return static_cast<unsigned char>(ca) - static_cast<unsigned char>(cb);
  }
  return LengthDifference(a.size(), b.size());
}

int TXdStringList::Add(std::string_view s) {
  return AddObject(s, nullptr);
}

int TXdStringList::AddObject(std::string_view s, TXdObject* obj) {
  int index = FCount;
  if (FSorted && Find(s, index)) {
    if (FDuplicates == TDuplicates::dupIgnore) return index;
    if (FDuplicates == TDuplicates::dupError) DuplicateError();
  }
  PlaceItem(index, TXdStringItem{std::string(s), obj});
  return index;
}

int TXdStringList::IndexOf(std::string_view s) const {
  if (!FSorted) return TXdStrings::IndexOf(s);
  int index = 0;
  return Find(s, index) ? index : -1;
}

int TXdStringList::IndexOfName(std::string_view name) const {
  if (!FSorted || !FNameValueOptimization) return TXdStrings::IndexOfName(name);
  int index = 0;
  return FindName(name, index) ? index : -1;
}

void TXdStringList::Insert(int index, std::string_view s) {
  InsertObject(index, s, nullptr);
}

void TXdStringList::InsertObject(int index, std::string_view s, TXdObject* obj) {
  CheckInsertIndex(index);
  PlaceItem(index, TXdStringItem{std::string(s), obj});
}

void TXdStringList::Move(int curIndex, int newIndex) {
  if (FSorted) SortedListError();
  if (curIndex == newIndex) return;
  CheckIndex(curIndex);
  CheckIndex(newIndex);
  InUpdate([&] {
    const std::string s = At(curIndex).FString;
    TXdObject* obj = ExtractObject(curIndex);
    Delete(curIndex);
    InsertObject(newIndex, s, obj);
  });
}

bool TXdStringList::Find(std::string_view s, int& index) const {
  return SortedListFind(FCount, FDuplicates != TDuplicates::dupAccept,
                        [&](int i) { return CompareItems(At(i).FString, s); }, index);
}

std::string_view TXdStringList::NamePart(int index) const {
  const std::string& line = At(index).FString;
  const size_t sep = line.find(NameValueSeparator());
  return std::string_view(line).substr(0, sep);
}

bool TXdStringList::FindName(std::string_view s, int& index) const {
  int lo = 0;
  int hi = FCount - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    const int c = CompareItems(NamePart(mid), s);
    if (c < 0) {
      lo = mid + 1;
    } else if (c > 0) {
      hi = mid - 1;
    } else {
      while (mid + 1 < FCount && CompareItems(NamePart(mid + 1), s) == 0) ++mid;
      index = mid;
      return true;
    }
  }
  index = lo;
  return false;
}

void TXdStringList::CustomSort(const TXdStringListSortCompare& compare) {
  if (FSorted || FCount <= 1) return;
  SortWith([&](int a, int b) { return compare(*this, a, b); });
}

int TXdStringList::CompareAt(int index1, int index2) const {
  return CompareItems(At(index1).FString, At(index2).FString);
}

}  // namespace tidewell
