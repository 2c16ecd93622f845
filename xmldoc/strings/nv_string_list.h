#pragma once

// TXdNVStringList: a byte-string list that keeps each line split into name and value, so look-ups and
// value writes need no cutting. Sorted order is by name, then lines without a separator first, then value.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "xmldoc/strings/item_string_list.h"

namespace tidewell {

struct TXdNVStringItem {
  std::string FName;
  std::string FValue;
  bool FNVS = false;  // the line has a name/value separator
  TXdObject* FObject = nullptr;
};

class TXdNVStringList : public TXdItemStringList<TXdNVStringItem> {
 public:
  using TXdNVStringListSortCompare = std::function<int(TXdNVStringList& list, int index1, int index2)>;

  explicit TXdNVStringList(bool ownsObjects = false) : TXdItemStringList(ownsObjects) {}

  // Splits at the first separator: true with both parts, else false with name = s and an empty value.
  bool SplitLine(std::string_view s, std::string& name, std::string& value) const;

  std::string GetName(int index) const override;
  std::string GetStrictName(int index) const override;
  std::string GetValue(std::string_view name) const override;
  void SetValue(std::string_view name, std::string_view value) override;
  std::string GetValueFromIndex(int index) const override;
  void SetValueFromIndex(int index, std::string_view value) override;
  void SetPersistentValue(std::string_view name, std::string_view value) override;
  void SetPersistentValueFromIndex(int index, std::string_view value) override;
  std::string Get(int index) const override;
  void Put(int index, std::string_view s) override;
  int CompareItems(std::string_view a, std::string_view b) const override;
  int Add(std::string_view s) override;
  int AddObject(std::string_view s, TXdObject* obj) override;
  int AddNameValue(std::string_view name, std::string_view value) override;
  int AddNameValueObject(std::string_view name, std::string_view value, TXdObject* obj) override;
  int IndexOf(std::string_view s) const override;
  int IndexOfName(std::string_view name) const override;
  void Insert(int index, std::string_view s) override;
  void InsertObject(int index, std::string_view s, TXdObject* obj) override;
  void InsertNameValue(int index, std::string_view name, std::string_view value) override;
  void InsertNameValueObject(int index, std::string_view name, std::string_view value, TXdObject* obj) override;
  void Move(int curIndex, int newIndex) override;

  // The sorted search matching IndexOf: by name and value for a line with a separator, by name among the
  // lines without one otherwise.
  virtual bool Find(std::string_view s, int& index) const;
  bool FindNameValue(std::string_view name, std::string_view value, int& index) const;
  // The last line of that name (true), or the insertion position (false).
  bool FindName(std::string_view name, int& index) const;
  // As FindName, counting only lines whose separator flag equals `withSeparator` as equal.
  bool FindName(std::string_view name, bool withSeparator, int& index) const;
  virtual void CustomSort(const TXdNVStringListSortCompare& compare);

 protected:
  int CompareAt(int index1, int index2) const override;
  std::unique_ptr<TXdCustomStringList> NewEmptyLike() const override { return std::make_unique<TXdNVStringList>(); }
  // Stores a line at `index` (0..Count), moving the following ones up: split at its first separator, or as a
  // name alone (with or without a separator and an empty value), or as a name and a value.
  using TXdItemStringList::PlaceItem;
  virtual void PlaceItem(int index, std::string_view s, TXdObject* obj);
  virtual void PlaceName(int index, std::string_view name, TXdObject* obj, bool hasSeparator);
  virtual void PlaceNameValue(int index, std::string_view name, TXdObject* obj, std::string_view value);

 private:
  // Where an added line goes: the end of an unsorted list, its sorted place otherwise; false when the
  // duplicates policy ignores it (`index` is then the line already there).
  bool AddPosition(std::string_view name, std::string_view value, bool nvs, int& index) const;
  void StoreValue(int index, std::string_view value);
};

}  // namespace tidewell
