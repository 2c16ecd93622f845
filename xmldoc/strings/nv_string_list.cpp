/*
 * Keeps each line as a name, a value and a flag telling whether a separator stood between them,
 * and rebuilds the text only when a whole line is read. Added lines get their index from
 * AddPosition, inserted ones from the caller after a check; both then pass through the overridable
 * placing steps down to the base class's PlaceItem, which grows the array and notifies. Look-ups
 * scan an unsorted list and use binary search on a sorted one. Those searches depend on the order
 * CompareAt defines, so the comparisons in the Find methods and CompareAt must change together.
 */
#include "xmldoc/strings/nv_string_list.h"

#include "xmldoc/strings/byte_strings.h"

namespace tidewell {

// With '=' as the separator, "a=b=c" gives "a" and "b=c", and "=x" gives an empty name and "x".
// "a=" and "a" both leave the value empty; only the result tells them apart.
bool TXdNVStringList::SplitLine(std::string_view s, std::string& name, std::string& value) const {
  const size_t sep = s.find(NameValueSeparator());
  if (sep == std::string_view::npos) {
    name = s;
    value.clear();
    return false;
  }
  name = s.substr(0, sep);
  value = s.substr(sep + 1);
  return true;
}

std::string TXdNVStringList::GetName(int index) const {
  CheckIndex(index);
  return At(index).FName;
}

// Unlike GetName, which returns the whole text of a line without a separator, this returns an
// empty string for such a line.
std::string TXdNVStringList::GetStrictName(int index) const {
  CheckIndex(index);
  return At(index).FNVS ? At(index).FName : std::string();
}

// A missing name, a line without a separator and an empty value all give an empty string;
// IndexOfName tells whether the name is there.
std::string TXdNVStringList::GetValue(std::string_view name) const {
  const int i = IndexOfName(name);
  return (i >= 0 && At(i).FNVS) ? At(i).FValue : std::string();
}

std::string TXdNVStringList::GetValueFromIndex(int index) const {
  // A negative index, such as IndexOfName's -1, reads as an empty value, while one past the end
  // throws.
  if (index < 0) return {};
  CheckIndex(index);
  return At(index).FNVS ? At(index).FValue : std::string();
}

void TXdNVStringList::StoreValue(int index, std::string_view value) {
  FireChanging();
  At(index).FValue = value;
  // A line that was a name alone becomes a name with a value, even if that value is empty.
  At(index).FNVS = true;
  FireChange();
}

// An empty value deletes the line found, or does nothing if there is none. SetPersistentValue is
// the variant that keeps a line with an empty value.
void TXdNVStringList::SetValue(std::string_view name, std::string_view value) {
  const int i = IndexOfName(name);
  if (value.empty()) {
    if (i >= 0) Delete(i);
    return;
  }
  if (i >= 0)
    StoreValue(i, value);
  else
    AddNameValue(name, value);
}

void TXdNVStringList::SetPersistentValue(std::string_view name, std::string_view value) {
  const int i = IndexOfName(name);
  if (i >= 0)
    StoreValue(i, value);
  else
    AddNameValue(name, value);
}

void TXdNVStringList::SetValueFromIndex(int index, std::string_view value) {
  if (value.empty()) {
    if (index >= 0) Delete(index);
    return;
  }
  SetPersistentValueFromIndex(index, value);
}

void TXdNVStringList::SetPersistentValueFromIndex(int index, std::string_view value) {
  // A negative index adds a new line with an empty name instead of failing.
  if (index < 0) {
    AddNameValue("", value);
    return;
  }
  CheckIndex(index);
  StoreValue(index, value);
}

// The separator is the current one, not the one the line was split with: changing it alters the
// text returned here but leaves the stored names and values as they are.
std::string TXdNVStringList::Get(int index) const {
  CheckIndex(index);
  const TXdNVStringItem& item = At(index);
  if (!item.FNVS) return item.FName;
  std::string line = item.FName;
  line += NameValueSeparator();
  line += item.FValue;
  return line;
}

void TXdNVStringList::Put(int index, std::string_view s) {
  if (FSorted) {
    // A line the duplicates policy refuses is refused before the old line goes.
    CheckIndex(index);
    if (FDuplicates == TDuplicates::dupError) {
      std::string name, value;
      const bool nvs = SplitLine(s, name, value);
      // A scan rather than a binary search, because a search could stop at the line being
      // replaced. Skipping that line lets it be rewritten as an equal one, for example with only
      // the case changed.
      for (int i = 0; i < FCount; ++i) {
        const TXdNVStringItem& item = At(i);
        if (i != index && item.FNVS == nvs && CompareItems(item.FName, name) == 0 &&
            (!nvs || CompareItems(item.FValue, value) == 0))
          DuplicateError();
      }
    }
    // The new line may land at another index, and it starts without an object: Delete releases the
    // old one if the list owns its objects. The unsorted path below keeps both index and object.
    Delete(index);
    Add(s);
    return;
  }
  CheckIndex(index);
  FireChanging();
  TXdNVStringItem& item = At(index);
  item.FNVS = SplitLine(s, item.FName, item.FValue);
  FireChange();
}

int TXdNVStringList::CompareItems(std::string_view a, std::string_view b) const {
  return FCaseSensitive ? CompareBytes(a, b) : CompareBytesFolded(a, b);
}

// The duplicates policy counts only while the list is sorted; an unsorted list takes equal lines
// under any policy.
bool TXdNVStringList::AddPosition(std::string_view name, std::string_view value, bool nvs, int& index) const {
  index = FCount;
  if (!FSorted) return true;
  const bool found = nvs ? FindNameValue(name, value, index) : FindName(name, false, index);
  if (found) {
    if (FDuplicates == TDuplicates::dupIgnore) return false;
    if (FDuplicates == TDuplicates::dupError) DuplicateError();
  }
  return true;
}

int TXdNVStringList::Add(std::string_view s) {
  return AddObject(s, nullptr);
}

// When an equal line is ignored, the result is the index of the line already there, and `obj` is
// neither stored nor released, so it stays with the caller.
int TXdNVStringList::AddObject(std::string_view s, TXdObject* obj) {
  std::string name;
  std::string value;
  const bool nvs = SplitLine(s, name, value);
  int index = 0;
  // Through the overridable placing steps, so a descendant sees every whole line that comes in, as it does
  // for Insert.
  if (AddPosition(name, value, nvs, index)) PlaceItem(index, s, obj);
  return index;
}

int TXdNVStringList::AddNameValue(std::string_view name, std::string_view value) {
  return AddNameValueObject(name, value, nullptr);
}

// The name is stored as given, without being split, and the line skips the whole-line PlaceItem
// step.
int TXdNVStringList::AddNameValueObject(std::string_view name, std::string_view value, TXdObject* obj) {
  int index = 0;
  if (AddPosition(name, value, true, index)) PlaceNameValue(index, name, obj, value);
  return index;
}

// The separator flag has to match too: searching for "a" does not find "a=".
int TXdNVStringList::IndexOf(std::string_view s) const {
  std::string name;
  std::string value;
  const bool nvs = SplitLine(s, name, value);
  if (FSorted) {
    int index = 0;
    const bool found = nvs ? FindNameValue(name, value, index) : FindName(name, false, index);
    return found ? index : -1;
  }
  for (int i = 0; i < FCount; ++i) {
    const TXdNVStringItem& item = At(i);
    if (item.FNVS != nvs || CompareItems(item.FName, name) != 0) continue;
    if (!nvs || CompareItems(item.FValue, value) == 0) return i;
  }
  return -1;
}

// Where several lines share the name, a sorted list gives the last of them and an unsorted list
// the first.
int TXdNVStringList::IndexOfName(std::string_view name) const {
  if (FSorted) {
    int index = 0;
    return FindName(name, index) ? index : -1;
  }
  for (int i = 0; i < FCount; ++i)
    if (CompareItems(At(i).FName, name) == 0) return i;
  return -1;
}

void TXdNVStringList::Insert(int index, std::string_view s) {
  InsertObject(index, s, nullptr);
}

void TXdNVStringList::InsertObject(int index, std::string_view s, TXdObject* obj) {
  // Throws on a sorted list, where a chosen index could break the order. An index equal to Count
  // is allowed and appends.
  CheckInsertIndex(index);
  PlaceItem(index, s, obj);
}

void TXdNVStringList::PlaceItem(int index, std::string_view s, TXdObject* obj) {
  std::string name;
  std::string value;
  if (SplitLine(s, name, value))
    PlaceNameValue(index, name, obj, value);
  else
    PlaceName(index, name, obj, false);
}

void TXdNVStringList::PlaceName(int index, std::string_view name, TXdObject* obj, bool hasSeparator) {
  // The item argument selects the base class's PlaceItem, which stores it and notifies, not the
  // overload above that splits text. No bounds are checked on this path, so the index must already
  // be valid.
  PlaceItem(index, TXdNVStringItem{std::string(name), std::string(), hasSeparator, obj});
}

void TXdNVStringList::PlaceNameValue(int index, std::string_view name, TXdObject* obj, std::string_view value) {
  PlaceItem(index, TXdNVStringItem{std::string(name), std::string(value), true, obj});
}

void TXdNVStringList::InsertNameValue(int index, std::string_view name, std::string_view value) {
  InsertNameValueObject(index, name, value, nullptr);
}

void TXdNVStringList::InsertNameValueObject(int index, std::string_view name, std::string_view value, TXdObject* obj) {
  CheckInsertIndex(index);
  PlaceNameValue(index, name, obj, value);
}

// `newIndex` is the line's final position, counted after its removal: in a, b, c, Move(0, 2)
// leaves b, c, and inserting at 2 gives b, c, a.
void TXdNVStringList::Move(int curIndex, int newIndex) {
  if (FSorted) SortedListError();
  if (curIndex == newIndex) return;
  CheckIndex(curIndex);
  CheckIndex(newIndex);
  InUpdate([&] {
    TXdNVStringItem item = At(curIndex);
    // Extracting first leaves null in the slot, so Delete cannot release an object that is about
    // to be put back.
    item.FObject = ExtractObject(curIndex);
    Delete(curIndex);
    if (item.FNVS)
      InsertNameValueObject(newIndex, item.FName, item.FValue, item.FObject);
    else
      InsertObject(newIndex, item.FName, item.FObject);
  });
}

bool TXdNVStringList::Find(std::string_view s, int& index) const {
  std::string name;
  std::string value;
  return SplitLine(s, name, value) ? FindNameValue(name, value, index) : FindName(name, false, index);
}

bool TXdNVStringList::FindNameValue(std::string_view name, std::string_view value, int& index) const {
  return SortedListFind(FCount, FDuplicates != TDuplicates::dupAccept,
                        [&](int i) {
                          const TXdNVStringItem& item = At(i);
                          const int c = CompareItems(item.FName, name);
                          // A line without a separator counts as smaller than any value under the
                          // same name, as in CompareAt.
                          return c != 0 ? c : (item.FNVS ? CompareItems(item.FValue, value) : -1);
                        },
                        index);
}

// Needs a sorted list. For b in a, b, b, b, c the search hits index 2 and walks on to 3. When
// nothing matches, `lo` is the first line with a greater name, or Count.
bool TXdNVStringList::FindName(std::string_view name, int& index) const {
  int lo = 0;
  int hi = FCount - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    const int c = CompareItems(At(mid).FName, name);
    if (c < 0) {
      lo = mid + 1;
    } else if (c > 0) {
      hi = mid - 1;
    } else {
      while (mid + 1 < FCount && CompareItems(At(mid + 1).FName, name) == 0) ++mid;
      index = mid;
      return true;
    }
  }
  index = lo;
  return false;
}

// In a, a=1, a=2, looking for "a" without a separator tries index 1 first, takes it as too great,
// and finds index 0. If only a=1 and a=2 were there, the insertion position would be 0, ahead of
// both.
bool TXdNVStringList::FindName(std::string_view name, bool withSeparator, int& index) const {
  // Among equal names the lines of the other kind sort before (with a separator) or after (without).
  auto compare = [&](int i) {
    const int c = CompareItems(At(i).FName, name);
    if (c != 0 || At(i).FNVS == withSeparator) return c;
    return withSeparator ? -1 : 1;
  };
  int lo = 0;
  int hi = FCount - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    const int c = compare(mid);
    if (c < 0) {
      lo = mid + 1;
    } else if (c > 0) {
      hi = mid - 1;
    } else {
      while (mid + 1 < FCount && compare(mid + 1) == 0) ++mid;
      index = mid;
      return true;
    }
  }
  index = lo;
  return false;
}

// Does nothing on a sorted list, whose own order must hold. The callback gets positions whose
// items move during the sort, so it must read them afresh on each call and must not add or delete
// lines.
void TXdNVStringList::CustomSort(const TXdNVStringListSortCompare& compare) {
  if (FSorted || FCount <= 1) return;
  SortWith([&](int a, int b) { return compare(*this, a, b); });
}

// Gives "a", then "a=", then "a=1": the flag decides between equal names, and values count only
// when both lines have a separator.
int TXdNVStringList::CompareAt(int index1, int index2) const {
  const TXdNVStringItem& a = At(index1);
  const TXdNVStringItem& b = At(index2);
  const int c = CompareItems(a.FName, b.FName);
  if (c != 0) return c;
  if (a.FNVS != b.FNVS) return a.FNVS ? 1 : -1;
  return a.FNVS ? CompareItems(a.FValue, b.FValue) : 0;
}

}  // namespace tidewell
