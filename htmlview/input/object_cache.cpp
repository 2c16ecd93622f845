#include "htmlview/input/object_cache.h"

#include <algorithm>

namespace tidewell::htmlview {

namespace {

char16_t LowerCacheChar(char16_t c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char16_t>(c - 'A' + 'a') : c;
}

bool LessNoCase(std::u16string_view a, std::u16string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char16_t x, char16_t y) { return LowerCacheChar(x) < LowerCacheChar(y); });
}

}  // namespace

int ThtCache::IndexOf(std::u16string_view key) const {
  auto it = std::lower_bound(FItems.begin(), FItems.end(), key,
                             [](const auto& item, std::u16string_view k) { return LessNoCase(item.first, k); });
  if (it == FItems.end() || LessNoCase(key, it->first)) return -1;
  return static_cast<int>(it - FItems.begin());
}

int ThtCache::AddObject(std::u16string_view key, std::unique_ptr<ThtCachable> object) {
  if (const int found = IndexOf(key); found >= 0) return found;
  auto it = std::lower_bound(FItems.begin(), FItems.end(), key,
                             [](const auto& item, std::u16string_view k) { return LessNoCase(item.first, k); });
  object->BeginUse();
  it = FItems.insert(it, {std::u16string(key), std::move(object)});
  return static_cast<int>(it - FItems.begin());
}

int ThtCache::InsertObject(int index, std::u16string_view key, std::unique_ptr<ThtCachable> object) {
  if (const int found = IndexOf(key); found >= 0) return found;
  const auto fits = [&](int i) {
    return i >= 0 && i <= Count() && (i == 0 || LessNoCase(FItems[static_cast<size_t>(i - 1)].first, key)) &&
           (i == Count() || LessNoCase(key, FItems[static_cast<size_t>(i)].first));
  };
  if (!fits(index)) {
    index = static_cast<int>(
        std::lower_bound(FItems.begin(), FItems.end(), key,
                         [](const auto& item, std::u16string_view k) { return LessNoCase(item.first, k); }) -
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

void ThtCache::SetCacheCount(int n) {
  for (size_t i = FItems.size(); i-- > 0;) {
    const ThtCachable* o = FItems[i].second.get();
    if (o->AccessCount > n && o->UsageCount <= 0) FItems.erase(FItems.begin() + static_cast<ptrdiff_t>(i));
  }
  FMaxCache = n;
}

void ThtCache::Clear() {
  FItems.clear();
}

}  // namespace tidewell::htmlview
