#pragma once

// The framework classes the graphics library's objects are built from, registered under the framework's
// names so that the persistence's class tests ("descends from TComponent", "TCollection", "TStrings",
// "TList", ...) find them: a persistent base, components with owners and names, collections, string lists,
// an owning object list, generic list and dictionary holders and a font value.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/json/vg_rtti.h"
#include "platform/canvas.h"

namespace tidewell {

// A colour as the persistence sees it: 32 bits, red in the low byte, 0xFFFFFFFF (-1) for no colour, system
// colours with 0xFF in the top byte. (The drawing layer's TColor is the same pattern.)
using TVgColor32 = uint32_t;

// Persistent objects: settings that can be copied from another object of the same class and that report
// their changes.
class TPersistent : public TObject {
  TW_VG_CLASS()
 public:
  // Copies the published properties of a source of the same class; a source of any other class raises
  // EVgConvertError "Cannot assign a <source class> to a <this class>". A read-only object property is copied
  // into by its own Assign.
  virtual void Assign(const TPersistent& Source);
  // Called by setters after a value changed.
  std::function<void(TObject* Sender)> OnChange;

 protected:
  void Changed() {
    if (OnChange) OnChange(this);
  }
  // The framework's assignment error for a source this object cannot take.
  [[noreturn]] void AssignError(const TPersistent& Source) const;
};

enum TOperation : uint8_t { opInsert, opRemove };

// Components have a name and an owner that destroys them; objects referring to a component hear of its
// removal through Notification when they asked for it with FreeNotification (or are owned by the same owner).
class TComponent : public TPersistent {
  TW_VG_CLASS()
 public:
  explicit TComponent(TComponent* AOwner = nullptr);
  ~TComponent() override;

  const std::string& Name() const { return FName; }
  void SetName(const std::string& AValue) { FName = AValue; }
  int64_t Tag() const { return FTag; }
  void SetTag(int64_t AValue) { FTag = AValue; }

  TComponent* Owner() const { return FOwner; }
  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  TComponent* Components(int Index) const { return FComponents.at(Index); }
  // The owned component of that name, compared without regard to case; nullptr when none or empty.
  TComponent* FindComponent(std::string_view AName) const;
  void InsertComponent(TComponent* AComponent);
  void RemoveComponent(TComponent* AComponent);
  // AComponent will tell this component when it is destroyed.
  void FreeNotification(TComponent* AComponent);
  void RemoveFreeNotification(TComponent* AComponent);

 protected:
  virtual void Notification(TComponent* AComponent, TOperation Operation);

 private:
  std::string FName;
  int64_t FTag = 0;
  TComponent* FOwner = nullptr;
  std::vector<TComponent*> FComponents;    // owned
  std::vector<TComponent*> FFreeNotifies;  // told when this one goes
};

class TCollection;

class TCollectionItem : public TPersistent {
  TW_VG_CLASS()
 public:
  TCollectionItem() = default;
  TCollection* Collection() const { return FCollection; }
  int Index() const;

 private:
  friend class TCollection;
  TCollection* FCollection = nullptr;
};

// An owning, ordered set of items of one item class.
class TCollection : public TPersistent {
  TW_VG_CLASS()
 public:
  // AItemClass: the registered class of the items (TCollectionItem or a descendant); nullptr means
  // TCollectionItem.
  explicit TCollection(const TVgClassInfo* AItemClass = nullptr);
  ~TCollection() override;

  virtual const TVgClassInfo* ItemClass() const { return FItemClass; }
  int Count() const { return static_cast<int>(FItems.size()); }
  TCollectionItem* Items(int Index) const { return FItems.at(Index).get(); }
  int IndexOf(const TCollectionItem* AItem) const;
  // A new item of the item class at the end.
  TCollectionItem* Add();
  // A new item of the item class at Index (0 ... Count); raises "List index out of bounds (n)" otherwise.
  TCollectionItem* Insert(int Index);
  void Delete(int Index);
  void Clear();
  void Assign(const TPersistent& Source) override;

 protected:
  // A new item for Add and Insert: one of the item class (raises when it cannot be made).
  virtual std::unique_ptr<TCollectionItem> NewItem() const;

 private:
  const TVgClassInfo* FItemClass;
  std::vector<std::unique_ptr<TCollectionItem>> FItems;
};

// A list of strings.
class TStrings : public TPersistent {
  TW_VG_CLASS()
 public:
  virtual int Count() const = 0;
  virtual const std::string& Get(int Index) const = 0;
  virtual int Add(const std::string& S) = 0;
  virtual void Delete(int Index) = 0;
  virtual void Clear() = 0;
  const std::string& operator[](int Index) const { return Get(Index); }
  void Assign(const TPersistent& Source) override;
};

class TStringList : public TStrings {
  TW_VG_CLASS()
 public:
  TStringList() = default;
  TStringList(std::initializer_list<std::string> AItems) : FItems(AItems) {}
  int Count() const override { return static_cast<int>(FItems.size()); }
  const std::string& Get(int Index) const override { return FItems.at(Index); }
  int Add(const std::string& S) override;
  void Delete(int Index) override;
  void Clear() override;

 private:
  std::vector<std::string> FItems;
};

// A list of objects, owned by the list.
class TList : public TObject {
  TW_VG_CLASS()
 public:
  int Count() const { return static_cast<int>(FItems.size()); }
  TObject* Items(int Index) const { return FItems.at(Index).get(); }
  // Takes ownership; a nullptr item is kept as an empty slot.
  void Add(std::unique_ptr<TObject> AItem) { FItems.push_back(std::move(AItem)); }
  void Clear() { FItems.clear(); }

 private:
  std::vector<std::unique_ptr<TObject>> FItems;
};

// Holders of the generic containers. Their registered names are the instantiated generic names
// ("TList<System.string>", "TObjectList<TFont>", "TObjectDictionary<System.string,TFont>"), which is what
// the persistence recognises them by.
template <class T>
class TGenericList : public TObject {
  TW_VG_CLASS()
 public:
  std::vector<T> Items;
};

class TGenericObjectListBase : public TObject {
 public:
  int Count() const { return static_cast<int>(FItems.size()); }
  TObject* Items(int Index) const { return FItems.at(Index).get(); }
  void Add(std::unique_ptr<TObject> AItem) { FItems.push_back(std::move(AItem)); }
  void Clear() { FItems.clear(); }

 private:
  std::vector<std::unique_ptr<TObject>> FItems;
};

template <class T>
class TGenericObjectList : public TGenericObjectListBase {
  TW_VG_CLASS()
 public:
  T* Item(int Index) const { return static_cast<T*>(Items(Index)); }
};

// String keys in the order they were added; items owned.
class TGenericDictionaryBase : public TObject {
 public:
  int Count() const { return static_cast<int>(FItems.size()); }
  const std::string& Key(int Index) const { return FItems.at(Index).first; }
  TObject* Value(int Index) const { return FItems.at(Index).second.get(); }
  TObject* Find(std::string_view AKey) const;
  // Adds or replaces the item under the key.
  void AddOrSetValue(const std::string& AKey, std::unique_ptr<TObject> AValue);
  void Clear() { FItems.clear(); }

 private:
  std::vector<std::pair<std::string, std::unique_ptr<TObject>>> FItems;
};

template <class V>
class TGenericDictionary : public TGenericDictionaryBase {
  TW_VG_CLASS()
};

// A picture that can stream itself; the persistence writes it as the hexadecimal text of its stream.
// Picture classes register under a name that descends from "TPicture", "TBitmap", "TVgBitmap" or "TGraphic".
class IVgStreamablePicture {
 public:
  virtual ~IVgStreamablePicture() = default;
  // True when the picture holds no graphic or an empty one.
  virtual bool IsEmptyPicture() const = 0;
  virtual void SavePictureToStream(std::ostream& AStream) const = 0;
  // The picture detects the format itself.
  virtual void LoadPictureFromStream(std::istream& AStream) = 0;
};

// Bit mask of the font style bits of the canvas (fsBold 1, fsItalic 2, fsUnderline 4, fsStrikeOut 8: bit n is
// the style of ordinal n), so that a font can be handed to the drawing layer as it is.
using TFontStyles = uint8_t;

// A font: face name, size in points and height in pixels (negative: the character height) at PixelsPerInch,
// colour and style. Setting the size sets the height and the other way round.
class TFont : public TPersistent {
  TW_VG_CLASS()
 public:
  TFont() = default;

  const std::string& Name() const { return FName; }
  void SetName(const std::string& AValue);
  int Size() const;
  void SetSize(int AValue);
  int Height() const { return FHeight; }
  void SetHeight(int AValue);
  TVgColor32 Color() const { return FColor; }
  void SetColor(TVgColor32 AValue);
  TFontStyles Style() const { return FStyle; }
  void SetStyle(TFontStyles AValue);
  int PixelsPerInch() const { return FPixelsPerInch; }
  void SetPixelsPerInch(int AValue);

  void Assign(const TPersistent& Source) override;

 private:
  std::string FName = "Segoe UI";
  int FPixelsPerInch = 96;
  int FHeight = -12;               // 9 points at 96 pixels per inch
  TVgColor32 FColor = 0xFF000008;  // the system's window text colour
  TFontStyles FStyle = 0;
};

// Registers the classes above (called by the graphics library's init function).
void RegisterFrameworkClasses();

}  // namespace tidewell
