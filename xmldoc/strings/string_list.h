#pragma once

// TXdStringList: the array-backed list of byte strings, optionally sorted under a duplicates policy.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "xmldoc/strings/item_string_list.h"

namespace tidewell {

struct TXdStringItem {
  std::string FString;
  TXdObject* FObject = nullptr;
};

class TXdStringList : public TXdItemStringList<TXdStringItem> {
 public:
  using TXdStringListSortCompare = std::function<int(TXdStringList& list, int index1, int index2)>;

  explicit TXdStringList(bool ownsObjects = false) : TXdItemStringList(ownsObjects) {}

  // With the optimisation on, comparisons order "name=value" lines right after the bare name and before
  // any longer name, and name look-ups on a sorted list use the binary search.
  bool NameValueOptimization() const { return FNameValueOptimization; }
  void SetNameValueOptimization(bool value) { FNameValueOptimization = value; }

  std::string Get(int index) const override;
  // On a sorted list the line moves to its sorted place (and loses its object).
  void Put(int index, std::string_view s) override;
  int CompareItems(std::string_view a, std::string_view b) const override;
  int Add(std::string_view s) override;
  int AddObject(std::string_view s, TXdObject* obj) override;
  int IndexOf(std::string_view s) const override;
  int IndexOfName(std::string_view name) const override;
  void Insert(int index, std::string_view s) override;
  void InsertObject(int index, std::string_view s, TXdObject* obj) override;
  void Move(int curIndex, int newIndex) override;

  // Binary search on a sorted list: true when found; `index` is the first equal line with dupAccept, the
  // equal line met otherwise, or the insertion position when not found.
  bool Find(std::string_view s, int& index) const;
  // Binary search on the name parts: true when found, `index` then the last line of that name.
  bool FindName(std::string_view s, int& index) const;
  // Sorts with `compare` (only a list not flagged sorted with more than one line).
  void CustomSort(const TXdStringListSortCompare& compare);

 protected:
  int CompareAt(int index1, int index2) const override;
  std::unique_ptr<TXdCustomStringList> NewEmptyLike() const override {
    auto list = std::make_unique<TXdStringList>();
    list->FNameValueOptimization = FNameValueOptimization;
    return list;
  }

 private:
  std::string_view NamePart(int index) const;
  bool FNameValueOptimization = true;
};

}  // namespace tidewell
