#pragma once

// The viewer's navigation history and the form data kept with its entries. Index 0 is the newest entry; the
// history's Index is the entry showing the current document.

#include <memory>
#include <string>
#include <vector>

#include "htmlview/forms/forms.h"
#include "htmlview/input/url_helpers.h"

namespace tidewell::htmlview {

class THistoryItem {
 public:
  virtual ~THistoryItem() = default;
  std::u16string Url;
  std::u16string Title;
  int Position = 0;
  ThtDocType FileType = HTMLType;
};

// A history entry that owns the form data of its page (kept while another page is shown).
class ThvHistoryItem : public THistoryItem {
 public:
  std::unique_ptr<TFormData> FormData;
};

class ThvHistory {
 public:
  int Count() const { return static_cast<int>(FHistory.size()); }
  int Index() const { return FIndex; }
  void SetIndex(int value) { FIndex = value; }
  void Clear();
  void Delete(int index);
  void Insert(int index, std::unique_ptr<ThvHistoryItem> item);
  // Null when the history is empty; an index out of range throws std::out_of_range (the list's range error).
  ThvHistoryItem* GetItem(int index) const;
  // From `index` towards the newer entries while they name exactly `url`: the newest entry of that run.
  int FindFirstOfUrl(const std::u16string& url, int index) const;

 private:
  std::vector<std::unique_ptr<ThvHistoryItem>> FHistory;
  int FIndex = 0;
};

}  // namespace tidewell::htmlview
