#include "xmldoc/strings/item_string_list.h"

#include <algorithm>

#include "xmldoc/strings/byte_strings.h"

namespace tidewell {

void TXdCustomStringList::SetSorted(bool value) {
  if (value == FSorted) return;
  if (value) Sort();
  FSorted = value;
}

void TXdCustomStringList::SetCaseSensitive(bool value) {
  if (value == FCaseSensitive) return;
  FCaseSensitive = value;
  if (FSorted) Resort();
}

void TXdCustomStringList::Assign(const TFrameworkPersistent& source) {
  if (&source == this) return;
  if (const auto* list = dynamic_cast<const TXdCustomStringList*>(&source)) {
    // The lines come in one by one under the source's flags. A sorted list that refuses duplicates may still
    // hold equal lines (they were there before it was sorted), and the second of them would be refused with
    // this list already cleared and its flags changed: an empty list of this kind takes them first, so a
    // refusal comes before anything here changes.
    if (list->FSorted && list->FDuplicates == TDuplicates::dupError) {
      const std::unique_ptr<TXdCustomStringList> trial = NewEmptyLike();
      trial->SetNameValueSeparator(list->NameValueSeparator());
      trial->FCaseSensitive = list->FCaseSensitive;
      trial->FDuplicates = list->FDuplicates;
      trial->FSorted = true;
      const int n = list->Count();
      for (int i = 0; i < n; ++i) trial->Add(list->Get(i));
    }
    Clear();
    FCaseSensitive = list->FCaseSensitive;
    FDuplicates = list->FDuplicates;
    FSorted = list->FSorted;
  } else if (const auto* wide = dynamic_cast<const TWideStringList*>(&source)) {
    // Everything that could refuse the copy is checked before the list changes: a foreign object, and wide
    // lines that become equal as bytes (two characters the code page cannot hold, or a case the wide list
    // tells apart) where equal lines are refused.
    std::vector<TXdObject*> objects;
    std::vector<std::string> lines = TakeWideLines(*wide, objects);
    if (wide->Sorted() && wide->Duplicates() == TDuplicates::dupError) {
      const bool caseSensitive = wide->CaseSensitive();
      std::sort(lines.begin(), lines.end(), [caseSensitive](const std::string& a, const std::string& b) {
        return (caseSensitive ? CompareBytes(a, b) : CompareBytesFolded(a, b)) < 0;
      });
      for (size_t i = 1; i < lines.size(); ++i)
        if (caseSensitive ? SameBytes(lines[i - 1], lines[i]) : SameBytesFolded(lines[i - 1], lines[i]))
          DuplicateError();
    }
    Clear();
    SetCaseSensitive(wide->CaseSensitive());
    SetDuplicates(wide->Duplicates());
    SetSorted(wide->Sorted());
  }
  TXdStrings::Assign(source);
}

void TXdCustomStringList::AssignTo(TFrameworkPersistent& dest) const {
  if (auto* wide = dynamic_cast<TWideStringList*>(&dest)) {
    // Filled apart and put in place whole: a line the flags make it refuse leaves the wide list as it was.
    TWideStringList filled(*wide);
    filled.SetCaseSensitive(FCaseSensitive);
    filled.SetDuplicates(FDuplicates);
    filled.SetSorted(FSorted);
    TXdStrings::AssignTo(filled);
    *wide = std::move(filled);
    return;
  }
  TXdStrings::AssignTo(dest);
}

void TXdCustomStringList::UpdateStateChanged(bool updating) {
  if (updating) {
    if (OnChanging) OnChanging(this);
  } else {
    if (OnChange) OnChange(this);
  }
}

void TXdCustomStringList::FireChange() {
  if (UpdateCount() == 0 && OnChange) OnChange(this);
}

void TXdCustomStringList::FireChanging() {
  if (UpdateCount() == 0 && OnChanging) OnChanging(this);
}

void TXdCustomStringList::IndexError(int index) {
  throw EStringListError(XdFormat("List index out of bounds (%d)", index));
}

void TXdCustomStringList::SortedListError() {
  throw EStringListError("Operation not allowed on sorted list");
}

void TXdCustomStringList::DuplicateError() {
  throw EStringListError("String list does not allow duplicates");
}

}  // namespace tidewell
