#include "graphics/json/vg_rtti.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <shared_mutex>
#include <stdexcept>
#include <unordered_map>

#include "graphics/json/vg_errors.h"
#include "platform/ascii_case.h"

namespace tidewell {

// --- TVgClassInfo ---

bool TVgClassInfo::InheritsFrom(const TVgClassInfo* AClass) const {
  for (const TVgClassInfo* c = this; c != nullptr; c = c->FParent)
    if (c == AClass) return true;
  return false;
}

bool TVgClassInfo::DescendsFrom(std::string_view AName) const {
  for (const TVgClassInfo* c = this; c != nullptr; c = c->FParent)
    if (c->FName == AName) return true;
  return false;
}

bool TVgClassInfo::DescendsFromAny(std::initializer_list<std::string_view> ANames) const {
  for (const TVgClassInfo* c = this; c != nullptr; c = c->FParent)
    for (std::string_view n : ANames)
      if (c->FName == n) return true;
  return false;
}

const TVgClassInfo* TVgClassInfo::FirstWithPrefix(std::initializer_list<std::string_view> APrefixes) const {
  for (const TVgClassInfo* c = this; c != nullptr; c = c->FParent)
    for (std::string_view p : APrefixes)
      if (std::string_view(c->FName).starts_with(p)) return c;
  return nullptr;
}

void TVgClassInfo::AddProperty(std::unique_ptr<TVgPropInfo> AProp) {
  const std::string& t = AProp->TypeName;
  AProp->IsColorType = AProp->Kind == tkInteger && (t == "TColor" || t == "TAlphaColor" || t == "TGraphicsColor");
  // A property declared again in a descendant replaces the inherited one of that name.
  std::erase_if(FSorted, [&](const TVgPropInfo* p) { return CompareTextAscii(p->Name, AProp->Name) == 0; });
  const auto at = std::upper_bound(
      FSorted.begin(), FSorted.end(), AProp.get(),
      [](const TVgPropInfo* a, const TVgPropInfo* b) { return CompareTextAscii(a->Name, b->Name) < 0; });
  FSorted.insert(at, AProp.get());
  FOwnProps.push_back(std::move(AProp));
}

const TVgPropInfo* TVgClassInfo::FindProperty(std::string_view AName) const {
  const auto at = std::lower_bound(FSorted.begin(), FSorted.end(), AName, [](const TVgPropInfo* a, std::string_view n) {
    return CompareTextAscii(a->Name, n) < 0;
  });
  return (at != FSorted.end() && CompareTextAscii((*at)->Name, AName) == 0) ? *at : nullptr;
}

const TVgPropInfo* TVgClassInfo::FindProperty(std::string_view AName, size_t& AHint) const {
  if (AHint < FSorted.size() && FSorted[AHint]->Name == AName) return FSorted[AHint++];
  const TVgPropInfo* p = FindProperty(AName);
  if (p != nullptr) AHint = static_cast<size_t>(std::find(FSorted.begin(), FSorted.end(), p) - FSorted.begin()) + 1;
  return p;
}

const TVgMethodInfo* TVgClassInfo::FindMethod(std::string_view AName) const {
  for (const TVgClassInfo* c = this; c != nullptr; c = c->FParent)
    for (const auto& m : c->FMethods)
      if (CompareTextAscii(m->Name, AName) == 0) return m.get();
  return nullptr;
}

const TVgMethodInfo* TVgClassInfo::FindMethodByCode(const TVgMethodInfo* ACode) const {
  if (ACode == nullptr) return nullptr;
  for (const TVgClassInfo* c = this; c != nullptr; c = c->FParent)
    for (const auto& m : c->FMethods)
      if (m.get() == ACode) return m.get();
  return nullptr;
}

namespace {

uint32_t OwnAncestorFlags(std::string_view n) {
  uint32_t f = 0;
  if (n == "TComponent" || n == "TVgCustomComponent") f |= afComponent;
  if (n == "TCollection") f |= afCollection;
  if (n == "TCollectionItem") f |= afCollectionItem;
  if (n == "TPersistent") f |= afPersistent;
  if (n == "TCustomControl") f |= afCustomControl;
  if (n == "TControl") f |= afControl;
  if (n == "TList") f |= afList;
  if (n == "TStrings") f |= afStrings;
  if (n == "TBitmap" || n == "TPicture" || n == "TVgBitmap") f |= afBitmap;
  if (n == "TGraphic") f |= afGraphic;
  if (n == "TFont") f |= afFont;
  if (n.starts_with("TList<") || n.starts_with("TObjectList<")) f |= afGenericList;
  if (n.starts_with("TDictionary<") || n.starts_with("TObjectDictionary<")) f |= afGenericDictionary;
  return f;
}

}  // namespace

// --- TObject ---

const std::string& TObject::ClassName() const {
  static const std::string kUnregistered = "TObject";
  const TVgClassInfo* c = ClassType();
  return c != nullptr ? c->ClassName() : kUnregistered;
}

bool TObject::InheritsFrom(const TVgClassInfo* AClass) const {
  const TVgClassInfo* c = ClassType();
  return c != nullptr && c->InheritsFrom(AClass);
}

// --- TVgClassRegistry ---

struct TVgClassRegistry::Impl {
  mutable std::shared_mutex lock;
  std::deque<TVgClassInfo> classes;  // entries never move
  std::unordered_map<std::string, TVgClassInfo*> byName;
};

TVgClassRegistry& TVgClassRegistry::Instance() {
  static TVgClassRegistry registry;
  return registry;
}

TVgClassRegistry::Impl& TVgClassRegistry::impl() const {
  static Impl impl;
  return impl;
}

TVgClassInfo& TVgClassRegistry::Register(std::string AName, std::string_view AParentName, std::string_view AUnitName,
                                         const TVgClassInfo** ASlot, std::function<std::unique_ptr<TObject>()> AFactory,
                                         bool& ACreated) {
  Impl& r = impl();
  std::unique_lock guard(r.lock);
  ACreated = false;
  if (auto it = r.byName.find(AName); it != r.byName.end()) {
    if (it->second->FSlot != ASlot)
      throw EVgException("Class \"" + AName + "\" is already registered for another class");
    return *it->second;
  }
  TVgClassInfo* parent = nullptr;
  if (!AParentName.empty()) {
    auto it = r.byName.find(std::string(AParentName));
    if (it == r.byName.end())
      throw EVgException("Parent class \"" + std::string(AParentName) + "\" of \"" + AName + "\" is not registered");
    parent = it->second;
  }
  TVgClassInfo& info = r.classes.emplace_back();
  info.FName = std::move(AName);
  info.FQualifiedName = AUnitName.empty() ? info.FName : std::string(AUnitName) + "." + info.FName;
  info.FParent = parent;
  info.FFactory = std::move(AFactory);
  info.FSlot = ASlot;
  info.FAncestry = OwnAncestorFlags(info.FName) | (parent != nullptr ? parent->FAncestry : 0);
  if (parent != nullptr) info.FSorted = parent->FSorted;
  r.byName.emplace(info.FName, &info);
  if (info.FQualifiedName != info.FName) r.byName.emplace(info.FQualifiedName, &info);
  if (ASlot != nullptr) *ASlot = &info;
  ACreated = true;
  return info;
}

const TVgClassInfo* TVgClassRegistry::FindClass(std::string_view AName) const {
  Impl& r = impl();
  std::shared_lock guard(r.lock);
  auto it = r.byName.find(std::string(AName));
  return it == r.byName.end() ? nullptr : it->second;
}

void TVgClassRegistry::Clear() {
  Impl& r = impl();
  std::unique_lock guard(r.lock);
  for (TVgClassInfo& c : r.classes)
    if (c.FSlot != nullptr) *c.FSlot = nullptr;
  r.byName.clear();
  r.classes.clear();
}

}  // namespace tidewell
