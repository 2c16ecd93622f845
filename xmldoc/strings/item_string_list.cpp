#include "xmldoc/strings/item_string_list.h"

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

void TXdCustomStringList::Assign(const TXdStrings& source) {
  if (&source == this) return;
  if (const auto* list = dynamic_cast<const TXdCustomStringList*>(&source)) {
    Clear();
    FCaseSensitive = list->FCaseSensitive;
    FDuplicates = list->FDuplicates;
    FSorted = list->FSorted;
  }
  TXdStrings::Assign(source);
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
