/*
 * Implements the object model that the JSON persistence reads and fills: copying between
 * persistent objects, component ownership with removal notices, owning collections, string lists,
 * a string-keyed dictionary and a font. Copying goes through Assign, which by default walks the
 * registered properties and is overridden where a class holds contents of its own. Collections,
 * string lists and fonts report through Changed after the new state is in place, so an OnChange
 * handler reads current values. RegisterFrameworkClasses enters the classes under the names and
 * parents by which the persistence recognises them.
 */
#include "graphics/json/vg_classes.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "graphics/json/vg_errors.h"
#include "platform/ascii_case.h"

namespace tidewell {

// --- TPersistent ---

void TPersistent::Assign(const TPersistent& Source) {
  if (&Source == this) return;
  // The exact dynamic types must match, so even a descendant is refused. The property accessors of
  // this class then fit both objects.
  if (typeid(Source) != typeid(*this)) AssignError(Source);
  const TVgClassInfo* cls = ClassType();
  if (cls == nullptr) return;
  for (const TVgPropInfo* p : cls->Properties()) {
    if (!p->HasGetter()) continue;
    switch (p->Kind) {
      // With a setter the property is handed the source's own object pointer. Without one the
      // existing sub-object stays and is filled by its own Assign; nothing happens when either
      // side is null or not persistent.
      case tkClass: {
        if (!p->GetObj) break;
        TObject* from = p->GetObj(Source);
        if (p->SetObj) {
          p->SetObj(*this, from);
        } else if (auto* to = dynamic_cast<TPersistent*>(p->GetObj(*this))) {
          if (auto* src = dynamic_cast<TPersistent*>(from)) to->Assign(*src);
        }
        break;
      }
      case tkFloat:
        if (p->SetFloat) p->SetFloat(*this, p->GetFloat(Source));
        break;
      case tkMethod:
        if (p->SetMethod) p->SetMethod(*this, p->GetMethod(Source));
        break;
      default:
        // Text accessors are tried first, then the ordinal ones, which serve integers, sets and
        // enumerations alike. A property without a setter is passed over.
        if (p->GetStr && p->SetStr)
          p->SetStr(*this, p->GetStr(Source));
        else if (p->GetOrd && p->SetOrd)
          p->SetOrd(*this, p->GetOrd(Source));
        break;
    }
  }
}

void TPersistent::AssignError(const TPersistent& Source) const {
  auto nameOf = [](const TObject& o) {
    const TVgClassInfo* c = o.ClassType();
    return c != nullptr ? c->ClassName() : std::string("TObject");
  };
  throw EVgConvertError("Cannot assign a " + nameOf(Source) + " to a " + nameOf(*this));
}

// --- TComponent ---

TComponent::TComponent(TComponent* AOwner) {
  // This runs in the base constructor, so siblings that hear opInsert see a component without its
  // name or its derived parts.
  if (AOwner != nullptr) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  // Everyone that asked hears of the removal first, then the owned components go.
  const std::vector<TComponent*> notifies = std::move(FFreeNotifies);
  // The list was moved out first, so a handler that calls RemoveFreeNotification for this
  // component edits the emptied member and not the list being walked.
  for (TComponent* c : notifies) {
    // The link is held on both sides; dropping it here keeps c from notifying this component when
    // c itself is destroyed later.
    std::erase(c->FFreeNotifies, this);
    c->Notification(this, opRemove);
  }
  // Newest first. Each child is unlinked from both sides before the delete, so its destructor
  // finds no owner and does not call back into RemoveComponent.
  while (!FComponents.empty()) {
    TComponent* c = FComponents.back();
    FComponents.pop_back();
    c->FOwner = nullptr;
    delete c;
  }
  if (FOwner != nullptr) FOwner->RemoveComponent(this);
}

TComponent* TComponent::FindComponent(std::string_view AName) const {
  // Unnamed components have an empty name, so an empty search text would otherwise match the first
  // of them.
  if (AName.empty()) return nullptr;
  for (TComponent* c : FComponents)
    if (SameTextAscii(c->FName, AName)) return c;
  return nullptr;
}

void TComponent::InsertComponent(TComponent* AComponent) {
  // A component has at most one owner. The old owner's side hears opRemove before the new siblings
  // hear opInsert.
  if (AComponent->FOwner != nullptr) AComponent->FOwner->RemoveComponent(AComponent);
  FComponents.push_back(AComponent);
  AComponent->FOwner = this;
  for (TComponent* c : FComponents)
    if (c != AComponent) c->Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
  // A component not owned here changes nothing and causes no notices.
  if (std::erase(FComponents, AComponent) == 0) return;
  AComponent->FOwner = nullptr;
  for (TComponent* c : FComponents) c->Notification(AComponent, opRemove);
  Notification(AComponent, opRemove);
}

// Registers the pair in both lists, each at most once. Whichever of the two is destroyed first can
// then tell the other and remove itself from the other's list.
void TComponent::FreeNotification(TComponent* AComponent) {
  if (AComponent == nullptr || AComponent == this) return;
  if (std::find(AComponent->FFreeNotifies.begin(), AComponent->FFreeNotifies.end(), this) ==
      AComponent->FFreeNotifies.end())
    AComponent->FFreeNotifies.push_back(this);
  if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end())
    FFreeNotifies.push_back(AComponent);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
  if (AComponent == nullptr) return;
  std::erase(AComponent->FFreeNotifies, this);
  std::erase(FFreeNotifies, AComponent);
}

void TComponent::Notification(TComponent*, TOperation) {}

// --- collections ---

int TCollectionItem::Index() const {
  // The position is searched for on each call and not stored, so it stays right after inserts and
  // deletes.
  return FCollection != nullptr ? FCollection->IndexOf(this) : -1;
}

TCollection::TCollection(const TVgClassInfo* AItemClass)
    : FItemClass(AItemClass != nullptr ? AItemClass : TCollectionItem::StaticClassInfo) {}

TCollection::~TCollection() = default;

int TCollection::IndexOf(const TCollectionItem* AItem) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].get() == AItem) return static_cast<int>(i);
  return -1;
}

TCollectionItem* TCollection::Add() {
  return Insert(Count());
}

std::unique_ptr<TCollectionItem> TCollection::NewItem() const {
  const TVgClassInfo* itemClass = ItemClass();
  std::unique_ptr<TObject> made = itemClass != nullptr ? itemClass->Create() : nullptr;
  auto* item = dynamic_cast<TCollectionItem*>(made.get());
  if (item == nullptr)
    throw EVgException("Cannot create an item of class \"" +
                       (itemClass != nullptr ? itemClass->ClassName() : std::string("?")) + "\"");
  // Ownership passes over only after the cast has succeeded; if the check above raises, made still
  // destroys the object.
  made.release();
  return std::unique_ptr<TCollectionItem>(item);
}

TCollectionItem* TCollection::Insert(int Index) {
  if (Index < 0 || Index > Count()) throw EVgException("List index out of bounds (" + std::to_string(Index) + ")");
  // The item is made before the list is touched, so a failed creation leaves the collection as it
  // was.
  std::unique_ptr<TCollectionItem> made = NewItem();
  TCollectionItem* item = made.get();
  item->FCollection = this;
  FItems.insert(FItems.begin() + Index, std::move(made));
  Changed();
  return item;
}

void TCollection::Delete(int Index) {
  // Index must be within 0 ... Count() - 1.
  FItems.erase(FItems.begin() + Index);
  Changed();
}

void TCollection::Clear() {
  if (FItems.empty()) return;
  FItems.clear();
  Changed();
}

void TCollection::Assign(const TPersistent& Source) {
  const auto* src = dynamic_cast<const TCollection*>(&Source);
  if (src == nullptr) {
    TPersistent::Assign(Source);  // the assignment error for anything but a collection
    return;
  }
  if (src == this) return;
  // Emptied directly, without a notice of its own. Each Add reports a still unfilled item, so the
  // closing Changed is the one that comes after all values are copied.
  FItems.clear();
  for (const auto& item : src->FItems) Add()->Assign(*item);
  Changed();
}

// --- string lists ---

void TStrings::Assign(const TPersistent& Source) {
  const auto* src = dynamic_cast<const TStrings*>(&Source);
  // A source that is not a string list is ignored here, where a collection raises the assignment
  // error.
  if (src == nullptr || src == this) return;
  Clear();
  for (int i = 0; i < src->Count(); ++i) Add(src->Get(i));
}

int TStringList::Add(const std::string& S) {
  FItems.push_back(S);
  Changed();
  return static_cast<int>(FItems.size()) - 1;
}

void TStringList::Delete(int Index) {
  FItems.erase(FItems.begin() + Index);
  Changed();
}

void TStringList::Clear() {
  if (FItems.empty()) return;
  FItems.clear();
  Changed();
}

// --- dictionary ---

TObject* TGenericDictionaryBase::Find(std::string_view AKey) const {
  // Keys are compared exactly, with regard to case, in the order they were added.
  for (const auto& [k, v] : FItems)
    if (k == AKey) return v.get();
  return nullptr;
}

void TGenericDictionaryBase::AddOrSetValue(const std::string& AKey, std::unique_ptr<TObject> AValue) {
  for (auto& [k, v] : FItems)
    if (k == AKey) {
      // The old object is destroyed and the key keeps its place in the order.
      v = std::move(AValue);
      return;
    }
  FItems.emplace_back(AKey, std::move(AValue));
}

// --- TFont ---

void TFont::SetName(const std::string& AValue) {
  if (AValue == FName) return;
  FName = AValue;
  Changed();
}

// Points from the character height in pixels, rounded to the nearest (halves to even).
int TFont::Size() const {
  // A height of -12 at 96 per inch gives 12 * 72 / 96 = 9 points; -14 gives 10.5, which rounds to
  // 10.
  return static_cast<int>(-std::nearbyint(static_cast<double>(FHeight) * 72.0 / FPixelsPerInch));
}

void TFont::SetSize(int AValue) {
  // 10 points at 96 per inch is 13.33, so the height becomes -13. Going through SetHeight means no
  // notice when the pixel height comes out the same.
  SetHeight(static_cast<int>(-std::nearbyint(static_cast<double>(AValue) * FPixelsPerInch / 72.0)));
}

void TFont::SetHeight(int AValue) {
  if (AValue == FHeight) return;
  FHeight = AValue;
  Changed();
}

void TFont::SetColor(TVgColor32 AValue) {
  if (AValue == FColor) return;
  FColor = AValue;
  Changed();
}

void TFont::SetStyle(TFontStyles AValue) {
  if (AValue == FStyle) return;
  FStyle = AValue;
  Changed();
}

// The size in points stays; the height follows the new resolution.
void TFont::SetPixelsPerInch(int AValue) {
  if (AValue <= 0 || AValue == FPixelsPerInch) return;
  // Must be taken before the resolution changes. From 96 to 144 per inch, height -12 is 9 points
  // and becomes -18; computed afterwards it would count as 6 points.
  const int size = Size();
  FPixelsPerInch = AValue;
  FHeight = static_cast<int>(-std::nearbyint(static_cast<double>(size) * FPixelsPerInch / 72.0));
  Changed();
}

void TFont::Assign(const TPersistent& Source) {
  const auto* src = dynamic_cast<const TFont*>(&Source);
  if (src == nullptr || src == this) return;
  // The fields are written directly so that one Changed covers them all. This font keeps its own
  // resolution and takes over the size in points, not the pixel height.
  FName = src->FName;
  FColor = src->FColor;
  FStyle = src->FStyle;
  FHeight = static_cast<int>(-std::nearbyint(static_cast<double>(src->Size()) * FPixelsPerInch / 72.0));
  Changed();
}

// --- registration ---

void RegisterFrameworkClasses() {
  RegisterVgClass<TObject>("TObject", "", "System");
  RegisterVgClass<TPersistent>("TPersistent", "TObject", "System.Classes");
  RegisterVgClass<TComponent>("TComponent", "TPersistent", "System.Classes")
      .String("Name", &TComponent::Name, &TComponent::SetName)
      .Int64("Tag", &TComponent::Tag, &TComponent::SetTag);
  RegisterVgClass<TCollectionItem>("TCollectionItem", "TPersistent", "System.Classes");
  RegisterVgClass<TCollection>("TCollection", "TPersistent", "System.Classes");
  RegisterVgClass<TStrings>("TStrings", "TPersistent", "System.Classes");
  RegisterVgClass<TStringList>("TStringList", "TStrings", "System.Classes");
  RegisterVgClass<TList>("TList", "TObject", "System.Classes");
  // The element type in the name matters: the persistence picks the text, integer or
  // floating-point form by looking for "String", "Integer" or "Double" in it.
  RegisterVgClass<TGenericList<std::string>>("TList<System.string>", "TObject", "System.Generics.Collections");
  RegisterVgClass<TGenericList<int32_t>>("TList<System.Integer>", "TObject", "System.Generics.Collections");
  RegisterVgClass<TGenericList<double>>("TList<System.Double>", "TObject", "System.Generics.Collections");
  RegisterVgClass<TFont>("TFont", "TPersistent", "Vcl.Graphics")
      .Color("Color", "TColor", &TFont::Color, &TFont::SetColor)
      .Ordinal("Height", tkInteger, "Integer", &TFont::Height, &TFont::SetHeight)
      .String("Name", &TFont::Name, &TFont::SetName)
      .Ordinal("Size", tkInteger, "Integer", &TFont::Size, &TFont::SetSize)
      .Set("Style", "TFontStyles", {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"}, &TFont::Style,
           &TFont::SetStyle);
}

}  // namespace tidewell
