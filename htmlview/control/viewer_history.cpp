/*
 * Entries live in a vector that owns them, so erasing one destroys it together with its form data.
 * Insert and Delete shift the entries but leave the current index alone; the caller follows up
 * with SetIndex, whose value is not range-checked.
 */
#include "htmlview/control/viewer_history.h"

#include <stdexcept>

namespace tidewell::htmlview {

void ThvHistory::Clear() {
  FIndex = 0;
  FHistory.clear();
}

void ThvHistory::Delete(int index) {
  if (index < 0 || index >= Count()) throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
  FHistory.erase(FHistory.begin() + index);
}

void ThvHistory::Insert(int index, std::unique_ptr<ThvHistoryItem> item) {
  if (index < 0 || index > Count()) throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
  FHistory.insert(FHistory.begin() + index, std::move(item));
}

ThvHistoryItem* ThvHistory::GetItem(int index) const {
  if (FHistory.empty()) return nullptr;
  if (index < 0 || index >= Count()) throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
  return FHistory[static_cast<size_t>(index)].get();
}

// An index equal to Count() is accepted and starts the comparison at the oldest entry.
int ThvHistory::FindFirstOfUrl(const std::u16string& url, int index) const {
  while (index - 1 >= 0 && index - 1 < Count() && FHistory[static_cast<size_t>(index - 1)]->Url == url) --index;
  return index;
}

}  // namespace tidewell::htmlview
