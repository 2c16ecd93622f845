/*
 * Keeps objects in one vector sorted by key, so finding a key is a binary search and each
 * insertion must land at its ordered place. Lifetime rests on two counters inside each object: one
 * for current users and one for loads survived, which BumpAndCheck raises. An object is dropped by
 * age only when it has no users. Insertions and removals shift positions, so an index holds only
 * until the next change.
 */
#include "htmlview/input/object_cache.h"

#include <algorithm>

namespace tidewell::htmlview {

namespace {

// Keys compare exactly: file names on this system differ by letter case, and so does the Base64 text of a
// data: URL, so two names that differ only in case are two different pictures.
bool LessKey(std::u16string_view a, std::u16string_view b) {
  return a < b;
}

}  // namespace

int ThtCache::IndexOf(std::u16string_view key) const {
  auto it = std::lower_bound(FItems.begin(), FItems.end(), key,
                             [](const auto& item, std::u16string_view k) { return LessKey(item.first, k); });
  if (it == FItems.end() || LessKey(key, it->first)) return -1;
  return static_cast<int>(it - FItems.begin());
}

int ThtCache::AddObject(std::u16string_view key, std::unique_ptr<ThtCachable> object) {
  // The object already stored gains no use here; a caller that wants one counted calls IncUsage.
  if (const int found = IndexOf(key); found >= 0) return found;
  auto it = std::lower_bound(FItems.begin(), FItems.end(), key,
                             [](const auto& item, std::u16string_view k) { return LessKey(item.first, k); });
  object->BeginUse();
  it = FItems.insert(it, {std::u16string(key), std::move(object)});
  return static_cast<int>(it - FItems.begin());
}

int ThtCache::InsertObject(int index, std::u16string_view key, std::unique_ptr<ThtCachable> object) {
  if (const int found = IndexOf(key); found >= 0) return found;
  // The index is accepted only if both neighbours stay in strict order. With keys "a" and "c", "b"
  // fits at 1; asked for at 0 it fails against "a", and the binary search gives 1.
  const auto fits = [&](int i) {
    return i >= 0 && i <= Count() && (i == 0 || LessKey(FItems[static_cast<size_t>(i - 1)].first, key)) &&
           (i == Count() || LessKey(key, FItems[static_cast<size_t>(i)].first));
  };
  if (!fits(index)) {
    index = static_cast<int>(
        std::lower_bound(FItems.begin(), FItems.end(), key,
                         [](const auto& item, std::u16string_view k) { return LessKey(item.first, k); }) -
        FItems.begin());
  }
  FItems.insert(FItems.begin() + index, {std::u16string(key), std::move(object)});
  return index;
}

void ThtCache::IncUsage(std::u16string_view key) {
  if (const int i = IndexOf(key); i >= 0) Object(i)->BeginUse();
}

void ThtCache::DecUsage(std::u16string_view key) {
  if (const int i = IndexOf(key); i >= 0) Object(i)->EndUse();
}

void ThtCache::BumpAndCheck() {
  // Going backwards, an erase moves only entries already visited. With a limit of 2, an unused
  // object starting at 0 survives two calls and goes on the third, when 3 > 2.
  for (size_t i = FItems.size(); i-- > 0;) {
    ThtCachable* o = FItems[i].second.get();
    ++o->AccessCount;
    if (o->AccessCount > FMaxCache && o->UsageCount <= 0) FItems.erase(FItems.begin() + static_cast<ptrdiff_t>(i));
  }
}

void ThtCache::PurgeCache() {
  for (size_t i = FItems.size(); i-- > 0;) {
    if (FItems[i].second->UsageCount <= 0) FItems.erase(FItems.begin() + static_cast<ptrdiff_t>(i));
  }
}

// Applies the new limit at once, without ageing anything.
void ThtCache::SetCacheCount(int n) {
  for (size_t i = FItems.size(); i-- > 0;) {
    const ThtCachable* o = FItems[i].second.get();
    if (o->AccessCount > n && o->UsageCount <= 0) FItems.erase(FItems.begin() + static_cast<ptrdiff_t>(i));
  }
  FMaxCache = n;
}

void ThtCache::Clear() {
  // Frees objects still in use as well, so pointers from Object end here.
  FItems.clear();
}

}  // namespace tidewell::htmlview
