#pragma once

// What TXdStringList and TXdNVStringList share: sorting flags, duplicates policy, case sensitivity,
// change notifications and owned objects (TXdCustomStringList), and the array of items with its growth,
// bounds checks, deletion and sorting (TXdItemStringList).

#include <functional>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "xmldoc/strings/list_support.h"
#include "xmldoc/strings/xd_strings.h"

namespace tidewell {

class TXdCustomStringList : public TXdStrings {
 public:
  using TNotifyEvent = std::function<void(TXdStrings* sender)>;

  explicit TXdCustomStringList(bool ownsObjects) : FOwnsObject(ownsObjects) {}

  bool Sorted() const { return FSorted; }
  // Switching on sorts the lines first; switching off keeps their order.
  void SetSorted(bool value);
  TDuplicates Duplicates() const { return FDuplicates; }
  void SetDuplicates(TDuplicates value) { FDuplicates = value; }
  bool CaseSensitive() const { return FCaseSensitive; }
  // A change on a sorted list sorts it again under the new comparison.
  void SetCaseSensitive(bool value);
  bool OwnsObjects() const { return FOwnsObject; }
  void SetOwnsObjects(bool value) { FOwnsObject = value; }

  // Sorts by the list's own order (only while the list is not flagged sorted).
  virtual void Sort() = 0;

  // From another string list of either kind the three flags come along as they are (no re-sort); from the
  // framework's wide-string list they are taken through the setters (so the lines sort as they come in).
  void Assign(const TFrameworkPersistent& source) override;
  // Into the framework's wide-string list: its three flags from this list, then the lines.
  void AssignTo(TFrameworkPersistent& dest) const override;

  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

 protected:
  void UpdateStateChanged(bool updating) override;
  // Every change of the lines goes between these two, so a descendant that follows changes needs only these.
  virtual void FireChange();
  virtual void FireChanging();
  // Sorts whatever the sorted flag says (used when the comparison changes under a sorted list).
  virtual void Resort() = 0;
  // An empty list of the same kind that compares and adds lines as this one does (its own settings that an
  // Assign keeps come along), with no notifications and no objects of its own.
  virtual std::unique_ptr<TXdCustomStringList> NewEmptyLike() const = 0;
  [[noreturn]] static void IndexError(int index);
  [[noreturn]] static void SortedListError();
  [[noreturn]] static void DuplicateError();

  bool FSorted = false;
  TDuplicates FDuplicates = TDuplicates::dupIgnore;
  bool FCaseSensitive = false;
  bool FOwnsObject = false;
};

// `Item` has a member `TXdObject* FObject`.
template <typename Item>
class TXdItemStringList : public TXdCustomStringList {
 public:
  using TXdCustomStringList::TXdCustomStringList;

  ~TXdItemStringList() override {
    OnChange = nullptr;
    OnChanging = nullptr;
    std::vector<TXdObject*> owned = CollectOwned();
    // (A call from the destructor reaches this class's own InitList.)
    TXdItemStringList::InitList();
    for (TXdObject* obj : owned) XdReleaseObject(obj, false);
  }

  int GetCount() const override { return FCount; }
  int GetCapacity() const override { return FCapacity; }

  void SetCapacity(int newCapacity) override {
    if (newCapacity < FCount) throw EStringListError(XdFormat("List capacity out of bounds (%d)", newCapacity));
    FList.resize(static_cast<size_t>(newCapacity));
    FCapacity = newCapacity;
  }

  TXdObject* GetObject(int index) const override {
    CheckIndex(index);
    return FList[static_cast<size_t>(index)].FObject;
  }

  void PutObject(int index, TXdObject* obj) override {
    CheckIndex(index);
    FireChanging();
    TXdObject* old = FList[static_cast<size_t>(index)].FObject;
    FList[static_cast<size_t>(index)].FObject = obj;
    if (FOwnsObject && old != obj) XdReleaseObject(old, false);
    FireChange();
  }

  void Delete(int index) override {
    CheckIndex(index);
    FireChanging();
    TXdObject* obj = FList[static_cast<size_t>(index)].FObject;
    for (int i = index; i + 1 < FCount; ++i)
      FList[static_cast<size_t>(i)] = std::move(FList[static_cast<size_t>(i) + 1]);
    --FCount;
    FList[static_cast<size_t>(FCount)] = Item{};
    if (FOwnsObject) XdReleaseObject(obj, false);
    FireChange();
  }

  // Takes the object out of its slot (leaving null) without releasing it.
  virtual TXdObject* ExtractObject(int index) {
    CheckIndex(index);
    FireChanging();
    TXdObject* obj = FList[static_cast<size_t>(index)].FObject;
    FList[static_cast<size_t>(index)].FObject = nullptr;
    FireChange();
    return obj;
  }

  void Exchange(int index1, int index2) override {
    CheckIndex(index1);
    CheckIndex(index2);
    FireChanging();
    std::swap(FList[static_cast<size_t>(index1)], FList[static_cast<size_t>(index2)]);
    FireChange();
  }

  void Clear() override {
    if (FCount == 0) return;
    FireChanging();
    std::vector<TXdObject*> owned = CollectOwned();
    InitList();
    for (TXdObject* obj : owned) XdReleaseObject(obj, false);
    FireChange();
  }

  void Sort() override {
    if (FSorted || FCount <= 1) return;
    Resort();
  }

 protected:
  // Compares the items at two positions in the list's own sort order.
  virtual int CompareAt(int index1, int index2) const = 0;

  // Empties the storage (no lines, no capacity) without notifications and without releasing objects: the
  // caller has taken care of those. Clear empties the list through it.
  virtual void InitList() {
    FList.clear();
    FList.shrink_to_fit();
    FCount = FCapacity = 0;
  }

  void Resort() override {
    SortWith([this](int a, int b) { return CompareAt(a, b); });
  }

  // Quicksort between notifications with any comparison of positions.
  template <typename Compare>
  void SortWith(Compare compare) {
    if (FCount <= 1) return;
    FireChanging();
    auto exchange = [this](int a, int b) { std::swap(FList[static_cast<size_t>(a)], FList[static_cast<size_t>(b)]); };
    xd_detail::QuickSort(0, FCount - 1, compare, exchange);
    FireChange();
  }

  void CheckIndex(int index) const {
    if (index < 0 || index >= FCount) IndexError(index);
  }
  void CheckInsertIndex(int index) const {
    if (FSorted) SortedListError();
    if (index < 0 || index > FCount) IndexError(index);
  }

  // Stores `item` at `index` (0..Count), moving the following items up.
  void PlaceItem(int index, Item item) {
    FireChanging();
    if (FCount == FCapacity) {
      int cap = FCapacity;
      while (cap <= FCount) {
        const int next = xd_detail::GrowStringListCapacity(cap);
        if (next <= cap) throw std::bad_alloc();
        cap = next;
      }
      FList.resize(static_cast<size_t>(cap));
      FCapacity = cap;
    }
    for (int i = FCount; i > index; --i) FList[static_cast<size_t>(i)] = std::move(FList[static_cast<size_t>(i) - 1]);
    FList[static_cast<size_t>(index)] = std::move(item);
    ++FCount;
    FireChange();
  }

  Item& At(int index) { return FList[static_cast<size_t>(index)]; }
  const Item& At(int index) const { return FList[static_cast<size_t>(index)]; }

  std::vector<Item> FList;
  int FCount = 0;
  int FCapacity = 0;

 private:
  std::vector<TXdObject*> CollectOwned() const {
    std::vector<TXdObject*> owned;
    if (FOwnsObject)
      for (int i = 0; i < FCount; ++i)
        if (FList[static_cast<size_t>(i)].FObject != nullptr) owned.push_back(FList[static_cast<size_t>(i)].FObject);
    return owned;
  }
};

}  // namespace tidewell
