#pragma once

// A named, usage-counted object cache: objects stay while in use or looked up recently, and those neither in
// use nor looked up for more than MaxCache document loads are freed. The viewer's image cache builds on it.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tidewell::htmlview {

class ThtCachable {
 public:
  virtual ~ThtCachable() = default;
  void BeginUse() { ++UsageCount; }
  void EndUse() { --UsageCount; }

  int AccessCount = 0;  // document loads since the object was last looked up
  int UsageCount = 0;   // current users
};

class ThtCache {
 public:
  ThtCache() = default;
  virtual ~ThtCache() { Clear(); }
  ThtCache(const ThtCache&) = delete;
  ThtCache& operator=(const ThtCache&) = delete;

  // Adds the object under the key (keys compare exactly, letter case included) and counts it as used. When
  // the key is already there, the first object stays and the new one is freed. Returns the index.
  int AddObject(std::u16string_view key, std::unique_ptr<ThtCachable> object);
  // Puts the object in at `index` without touching its counts, or at its own place when the key does not
  // belong there (the list stays sorted). A key already there keeps its object. Returns the index used.
  int InsertObject(int index, std::u16string_view key, std::unique_ptr<ThtCachable> object);
  // The index of a key, -1 when absent; the object at an index.
  int IndexOf(std::u16string_view key) const;
  ThtCachable* Object(int index) const { return FItems[static_cast<size_t>(index)].second.get(); }
  const std::u16string& Key(int index) const { return FItems[static_cast<size_t>(index)].first; }
  int Count() const { return static_cast<int>(FItems.size()); }

  void IncUsage(std::u16string_view key);
  void DecUsage(std::u16string_view key);
  // Once per document load: ages every entry and frees those not in use for more than MaxCache loads.
  void BumpAndCheck();
  // Frees every object not in use.
  void PurgeCache();
  // Frees the objects not in use that have aged beyond `n`, then makes `n` the limit.
  void SetCacheCount(int n);
  void Clear();
  int MaxCache() const { return FMaxCache; }

 private:
  std::vector<std::pair<std::u16string, std::unique_ptr<ThtCachable>>> FItems;  // sorted by key
  int FMaxCache = 100;
};

}  // namespace tidewell::htmlview
