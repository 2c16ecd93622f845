#pragma once

// The run-time list of published properties and methods that the JSON persistence is driven by, and the
// class registry that finds a class by name and builds it through its own constructor.
//
// Every persistent class derives from TObject, declares TW_VG_CLASS() in its body and is registered once by
// an init function (never by a static initialiser):
//
//   RegisterVgClass<TFont>("TFont", "TPersistent")
//       .String("Name", &TFont::Name, &TFont::SetName)
//       .Ordinal("Size", tkInteger, "Integer", &TFont::Size, &TFont::SetSize);
//
// A class's name is the one its streams carry ("TFont", "TList<System.string>"); class tests go by these
// names and the parent chain given at registration, never by C++ types.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

namespace tidewell {

enum TTypeKind : uint8_t {
  tkUnknown,
  tkInteger,
  tkChar,
  tkEnumeration,
  tkFloat,
  tkString,
  tkSet,
  tkClass,
  tkMethod,
  tkWChar,
  tkLString,
  tkWString,
  tkVariant,
  tkArray,
  tkRecord,
  tkInterface,
  tkInt64,
  tkDynArray,
  tkUString,
  tkClassRef,
  tkPointer,
  tkProcedure,
  tkMRecord
};

class TObject;
class TVgClassInfo;

// A published method, called on the object it is bound to: a handler that takes the sender (Invoke), or one
// that takes further arguments after it (TypedInvoke, a std::function<void(TObject&, TObject*, Args...)>, with
// Invoke empty). Signature is the handler's type after the object: void(TObject*, Args...).
struct TVgMethodInfo {
  std::string Name;
  std::function<void(TObject& Self, TObject* Sender)> Invoke;
  std::shared_ptr<const void> TypedInvoke;
  const std::type_info* Signature = &typeid(void(TObject*));

  // Whether the method takes exactly these arguments after the sender.
  template <class... Args>
  bool Takes() const {
    return *Signature == typeid(void(TObject*, Args...));
  }
  // The handler taking these arguments after the sender; nullptr when the method takes others.
  template <class... Args>
  const std::function<void(TObject&, TObject*, Args...)>* Typed() const {
    if (sizeof...(Args) == 0 || !Takes<Args...>() || !TypedInvoke) return nullptr;
    return static_cast<const std::function<void(TObject&, TObject*, Args...)>*>(TypedInvoke.get());
  }
};

// An event handler: a published method bound to an object (Code, Data), or a plain handler that is no
// published method and so has no name to be saved under.
struct TVgMethod {
  const TVgMethodInfo* Code = nullptr;
  TObject* Data = nullptr;
  std::function<void(TObject* Sender)> Handler;

  bool Assigned() const { return (Code != nullptr && Data != nullptr) || static_cast<bool>(Handler); }
  explicit operator bool() const { return Assigned(); }
  // A plain handler in place of whatever was set.
  template <class F>
  requires(!std::is_same_v<std::remove_cvref_t<F>, TVgMethod> && std::is_invocable_v<F&, TObject*>) TVgMethod&
  operator=(F AHandler) {
    Code = nullptr;
    Data = nullptr;
    Handler = std::move(AHandler);
    return *this;
  }
  TVgMethod& operator=(std::nullptr_t) {
    Code = nullptr;
    Data = nullptr;
    Handler = nullptr;
    return *this;
  }
  // A method that takes more than the sender does nothing here.
  void operator()(TObject* Sender) const {
    if (Code != nullptr && Data != nullptr) {
      if (Code->Invoke) Code->Invoke(*Data, Sender);
    } else if (Handler) {
      Handler(Sender);
    }
  }
};
using TNotifyEvent = TVgMethod;

// An event whose handler takes arguments after the sender (a value, or a variable it may change): a published
// method of those arguments bound to an object, or a plain handler. The persistence sees it as a TVgMethod; a
// method that takes other arguments is not bound.
template <class... Args>
struct TVgEvent {
  const TVgMethodInfo* Code = nullptr;
  TObject* Data = nullptr;
  std::function<void(TObject* Sender, Args...)> Handler;

  bool Assigned() const { return (Code != nullptr && Data != nullptr) || static_cast<bool>(Handler); }
  explicit operator bool() const { return Assigned(); }
  template <class F>
  requires(!std::is_same_v<std::remove_cvref_t<F>, TVgEvent> && !std::is_null_pointer_v<F> &&
           std::is_invocable_v<F&, TObject*, Args...>) TVgEvent&
  operator=(F AHandler) {
    Code = nullptr;
    Data = nullptr;
    Handler = std::move(AHandler);
    return *this;
  }
  TVgEvent& operator=(std::nullptr_t) {
    Code = nullptr;
    Data = nullptr;
    Handler = nullptr;
    return *this;
  }
  // A published method bound to an object (see SetMethod).
  TVgEvent& operator=(const TVgMethod& M) {
    SetMethod(M);
    return *this;
  }
  void operator()(TObject* Sender, Args... AArgs) const {
    if (Code != nullptr && Data != nullptr) {
      if (const auto* f = Code->template Typed<Args...>()) (*f)(*Data, Sender, std::forward<Args>(AArgs)...);
    } else if (Handler) {
      Handler(Sender, std::forward<Args>(AArgs)...);
    }
  }
  // As the persistence writes it: the bound method (a plain handler has none).
  TVgMethod Method() const { return TVgMethod{Code, Data, {}}; }
  // As the persistence reads it: bound when the method takes these arguments, else unassigned.
  void SetMethod(const TVgMethod& M) {
    *this = nullptr;
    if (M.Code != nullptr && M.Data != nullptr && M.Code->template Takes<Args...>()) {
      Code = M.Code;
      Data = M.Data;
    }
  }
};

// One published property. Accessors are typed by the kind's storage: ordinals (integers, characters as
// codes, enumerations, sets, colours) as int64, Int64 as int64, floats as double, texts as UTF-8, objects as
// pointers, events as TVgMethod. A missing getter or setter is an empty function.
struct TVgPropInfo {
  std::string Name;
  TTypeKind Kind = tkUnknown;
  std::string TypeName;                     // "Integer", "TColor", "TVgGraphicsStrokeKind", "TDate", "string" ...
  std::string BaseTypeName;                 // of an enumeration: "Boolean" for the Boolean types, else TypeName
  std::vector<std::string> EnumNames;       // enumeration members, or a set's element members, by ordinal
  const TVgClassInfo* PropClass = nullptr;  // declared class of a tkClass property
  // Set on registration from the names above, so that readers and writers need not compare them.
  bool IsColorType = false;    // tkInteger of type "TColor", "TAlphaColor" or "TGraphicsColor"
  bool IsBooleanType = false;  // tkEnumeration whose base type is "Boolean"

  std::function<int64_t(const TObject&)> GetOrd;
  std::function<void(TObject&, int64_t)> SetOrd;
  std::function<double(const TObject&)> GetFloat;
  std::function<void(TObject&, double)> SetFloat;
  std::function<std::string(const TObject&)> GetStr;
  std::function<void(TObject&, const std::string&)> SetStr;
  std::function<TObject*(const TObject&)> GetObj;
  std::function<void(TObject&, TObject*)> SetObj;
  std::function<TVgMethod(const TObject&)> GetMethod;
  std::function<void(TObject&, const TVgMethod&)> SetMethod;

  bool HasGetter() const { return GetOrd || GetFloat || GetStr || GetObj || GetMethod; }
  bool HasSetter() const { return SetOrd || SetFloat || SetStr || SetObj || SetMethod; }
};

// Ancestor names the persistence asks about for every value, kept as flags so that the class tests need
// no walk through the names (the chain is fixed when the class is registered).
enum TVgAncestorFlag : uint32_t {
  afComponent = 1u << 0,           // "TComponent" or "TVgCustomComponent"
  afCollection = 1u << 1,          // "TCollection"
  afCollectionItem = 1u << 2,      // "TCollectionItem"
  afPersistent = 1u << 3,          // "TPersistent"
  afCustomControl = 1u << 4,       // "TCustomControl"
  afControl = 1u << 5,             // "TControl"
  afList = 1u << 6,                // "TList"
  afStrings = 1u << 7,             // "TStrings"
  afBitmap = 1u << 8,              // "TBitmap", "TPicture" or "TVgBitmap"
  afFont = 1u << 9,                // "TFont"
  afGenericList = 1u << 10,        // a name starting "TList<" or "TObjectList<"
  afGenericDictionary = 1u << 11,  // a name starting "TDictionary<" or "TObjectDictionary<"
  afGraphic = 1u << 12,            // "TGraphic"
};

class TVgClassInfo {
 public:
  // The TVgAncestorFlag values of the class and its ancestors.
  bool HasAncestor(uint32_t AFlags) const { return (FAncestry & AFlags) != 0; }
  const std::string& ClassName() const { return FName; }
  // "Unit.Name" when registered with a unit, else the name.
  const std::string& QualifiedClassName() const { return FQualifiedName; }
  const TVgClassInfo* ClassParent() const { return FParent; }
  bool InheritsFrom(const TVgClassInfo* AClass) const;
  // True when the class or an ancestor carries one of the names (exact, case-sensitive).
  bool DescendsFrom(std::string_view AName) const;
  bool DescendsFromAny(std::initializer_list<std::string_view> ANames) const;
  // True when the class or an ancestor has a name starting with one of the prefixes.
  const TVgClassInfo* FirstWithPrefix(std::initializer_list<std::string_view> APrefixes) const;

  bool CanCreate() const { return static_cast<bool>(FFactory); }
  // A new object through the class's own constructor; nullptr when the class has no factory (abstract).
  std::unique_ptr<TObject> Create() const { return FFactory ? FFactory() : nullptr; }

  // Every published property, inherited ones included, sorted by name without regard to case.
  const std::vector<const TVgPropInfo*>& Properties() const { return FSorted; }
  // The property of that name compared without regard to case; nullptr when none.
  const TVgPropInfo* FindProperty(std::string_view AName) const;
  // The same, trying the entry at AHint (an index into Properties()) first; AHint becomes the index after
  // the one found, so that names met in sorted order are found at the first try.
  const TVgPropInfo* FindProperty(std::string_view AName, size_t& AHint) const;
  // The class's own properties, in declaration order.
  const std::vector<std::unique_ptr<TVgPropInfo>>& DeclaredProperties() const { return FOwnProps; }

  // Published methods of the class and its ancestors, by name without regard to case.
  const TVgMethodInfo* FindMethod(std::string_view AName) const;
  // The published method registered at that entry (a handler's code address); nullptr when none.
  const TVgMethodInfo* FindMethodByCode(const TVgMethodInfo* ACode) const;

 private:
  friend class TVgClassRegistry;
  template <class C>
  friend class TVgClassBuilder;

  void AddProperty(std::unique_ptr<TVgPropInfo> AProp);

  std::string FName;
  std::string FQualifiedName;
  const TVgClassInfo* FParent = nullptr;
  std::function<std::unique_ptr<TObject>()> FFactory;
  std::vector<std::unique_ptr<TVgPropInfo>> FOwnProps;
  std::vector<const TVgPropInfo*> FSorted;
  std::vector<std::unique_ptr<TVgMethodInfo>> FMethods;
  const TVgClassInfo** FSlot = nullptr;  // the C++ class's pointer to this entry
  uint32_t FAncestry = 0;
};

// Gives a class its entry in the registry: ClassType() answers it for every object of the class.
#define TW_VG_CLASS()                                                      \
 public:                                                                   \
  static inline const ::tidewell::TVgClassInfo* StaticClassInfo = nullptr; \
  const ::tidewell::TVgClassInfo* ClassType() const override {             \
    return StaticClassInfo;                                                \
  }                                                                        \
                                                                           \
 private:

// Root of every class the registry knows.
class TObject {
 public:
  static inline const TVgClassInfo* StaticClassInfo = nullptr;
  virtual ~TObject() = default;
  // The registered class of the object; that of its nearest registered C++ base when its own class is not.
  virtual const TVgClassInfo* ClassType() const { return StaticClassInfo; }
  const std::string& ClassName() const;
  bool InheritsFrom(const TVgClassInfo* AClass) const;
};

// The process-wide registry. Filled by init functions; lookups may come from any thread.
class TVgClassRegistry {
 public:
  static TVgClassRegistry& Instance();

  // A new entry, or the existing one when the name is already registered to the same slot (so that
  // registering twice is harmless). The parent must be registered first; an empty parent name means none.
  TVgClassInfo& Register(std::string AName, std::string_view AParentName, std::string_view AUnitName,
                         const TVgClassInfo** ASlot, std::function<std::unique_ptr<TObject>()> AFactory,
                         bool& ACreated);
  // By plain or qualified name, exact; nullptr when unknown.
  const TVgClassInfo* FindClass(std::string_view AName) const;
  // Forgets every class (their C++ classes no longer answer ClassType()).
  void Clear();

 private:
  TVgClassRegistry() = default;
  struct Impl;
  Impl& impl() const;
};

inline const TVgClassInfo* FindVgClass(std::string_view AName) {
  return TVgClassRegistry::Instance().FindClass(AName);
}

// Adds properties and methods to a newly registered class. On a class that was registered before, the
// additions are ignored.
template <class C>
class TVgClassBuilder {
 public:
  TVgClassBuilder(TVgClassInfo& AInfo, bool AActive) : FInfo(AInfo), FActive(AActive) {}
  TVgClassInfo& Info() const { return FInfo; }

  // An ordinal property of any ordinal kind (tkInteger, tkChar, tkWChar, tkSet, tkEnumeration).
  template <class G, class S>
  TVgClassBuilder& Ordinal(std::string AName, TTypeKind AKind, std::string ATypeName, G AGet, S ASet) {
    auto p = NewProp(std::move(AName), AKind, std::move(ATypeName));
    if constexpr (!std::is_null_pointer_v<G>)
      p->GetOrd = [AGet](const TObject& o) { return static_cast<int64_t>(std::invoke(AGet, Self(o))); };
    if constexpr (!std::is_null_pointer_v<S>)
      p->SetOrd = [ASet](TObject& o, int64_t v) { std::invoke(ASet, Self(o), Narrow<S>(v)); };
    return Add(std::move(p));
  }
  // An integer property whose type is a colour ("TColor", "TAlphaColor", "TGraphicsColor"); the value is the
  // 32-bit pattern, -1 for no colour.
  template <class G, class S>
  TVgClassBuilder& Color(std::string AName, std::string ATypeName, G AGet, S ASet) {
    auto p = NewProp(std::move(AName), tkInteger, std::move(ATypeName));
    if constexpr (!std::is_null_pointer_v<G>)
      p->GetOrd = [AGet](const TObject& o) {
        return static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(std::invoke(AGet, Self(o)))));
      };
    if constexpr (!std::is_null_pointer_v<S>)
      p->SetOrd = [ASet](TObject& o, int64_t v) {
        std::invoke(ASet, Self(o), static_cast<uint32_t>(static_cast<int32_t>(v)));
      };
    return Add(std::move(p));
  }
  template <class G, class S>
  TVgClassBuilder& Boolean(std::string AName, G AGet, S ASet) {
    Ordinal(std::move(AName), tkEnumeration, "Boolean", AGet, ASet);
    FLast->BaseTypeName = "Boolean";
    FLast->IsBooleanType = true;
    FLast->EnumNames = {"False", "True"};
    return *this;
  }
  template <class G, class S>
  TVgClassBuilder& Enumeration(std::string AName, std::string ATypeName, std::vector<std::string> ANames, G AGet,
                               S ASet) {
    Ordinal(std::move(AName), tkEnumeration, ATypeName, AGet, ASet);
    FLast->BaseTypeName = ATypeName;
    FLast->IsBooleanType = ATypeName == "Boolean";
    FLast->EnumNames = std::move(ANames);
    return *this;
  }
  // A set as its bit mask; AElementNames are the element enumeration's members (empty when the element
  // type is no enumeration).
  template <class G, class S>
  TVgClassBuilder& Set(std::string AName, std::string ATypeName, std::vector<std::string> AElementNames, G AGet,
                       S ASet) {
    Ordinal(std::move(AName), tkSet, std::move(ATypeName), AGet, ASet);
    FLast->EnumNames = std::move(AElementNames);
    return *this;
  }
  template <class G, class S>
  TVgClassBuilder& Int64(std::string AName, G AGet, S ASet) {
    Ordinal(std::move(AName), tkInt64, "Int64", AGet, ASet);
    return *this;
  }
  template <class G, class S>
  TVgClassBuilder& Float(std::string AName, std::string ATypeName, G AGet, S ASet) {
    auto p = NewProp(std::move(AName), tkFloat, std::move(ATypeName));
    if constexpr (!std::is_null_pointer_v<G>)
      p->GetFloat = [AGet](const TObject& o) { return static_cast<double>(std::invoke(AGet, Self(o))); };
    if constexpr (!std::is_null_pointer_v<S>)
      p->SetFloat = [ASet](TObject& o, double v) { std::invoke(ASet, Self(o), Narrow<S>(v)); };
    return Add(std::move(p));
  }
  // A text property (kind tkUString unless given).
  template <class G, class S>
  TVgClassBuilder& String(std::string AName, G AGet, S ASet, TTypeKind AKind = tkUString) {
    auto p = NewProp(std::move(AName), AKind, AKind == tkUString ? "string" : "Char");
    if constexpr (!std::is_null_pointer_v<G>)
      p->GetStr = [AGet](const TObject& o) { return std::string(std::invoke(AGet, Self(o))); };
    if constexpr (!std::is_null_pointer_v<S>)
      p->SetStr = [ASet](TObject& o, const std::string& v) { std::invoke(ASet, Self(o), v); };
    return Add(std::move(p));
  }
  // An object property of the declared class (registered before).
  template <class G, class S>
  TVgClassBuilder& Object(std::string AName, std::string_view AClassName, G AGet, S ASet) {
    auto p = NewProp(std::move(AName), tkClass, std::string(AClassName));
    p->PropClass = FindVgClass(AClassName);
    if constexpr (!std::is_null_pointer_v<G>)
      p->GetObj = [AGet](const TObject& o) -> TObject* { return std::invoke(AGet, Self(o)); };
    if constexpr (!std::is_null_pointer_v<S>)
      p->SetObj = [ASet](TObject& o, TObject* v) { std::invoke(ASet, Self(o), v); };
    return Add(std::move(p));
  }
  // An event held in a member of the class: a notify event (TVgMethod), or one with arguments after the
  // sender (TVgEvent), bound on reading only to a published method that takes the same arguments.
  template <class K>
  TVgClassBuilder& Event(std::string AName, std::string ATypeName, TVgMethod K::*AField) {
    return Event(
        std::move(AName), std::move(ATypeName), [AField](const C& o) { return o.*AField; },
        [AField](C& o, const TVgMethod& m) {
          if (m.Code != nullptr && !m.Code->Invoke) {
            o.*AField = nullptr;  // a method that takes more than the sender
          } else {
            o.*AField = m;
          }
        });
  }
  template <class K, class... Args>
  TVgClassBuilder& Event(std::string AName, std::string ATypeName, TVgEvent<Args...> K::*AField) {
    return Event(
        std::move(AName), std::move(ATypeName), [AField](const C& o) { return (o.*AField).Method(); },
        [AField](C& o, const TVgMethod& m) { (o.*AField).SetMethod(m); });
  }
  template <class G, class S>
  TVgClassBuilder& Event(std::string AName, std::string ATypeName, G AGet, S ASet) {
    auto p = NewProp(std::move(AName), tkMethod, std::move(ATypeName));
    if constexpr (!std::is_null_pointer_v<G>)
      p->GetMethod = [AGet](const TObject& o) -> TVgMethod { return std::invoke(AGet, Self(o)); };
    if constexpr (!std::is_null_pointer_v<S>)
      p->SetMethod = [ASet](TObject& o, const TVgMethod& v) { std::invoke(ASet, Self(o), v); };
    return Add(std::move(p));
  }
  // A property of a kind the persistence has no value for (variant, record, interface, ...): it is written
  // as null. AHasGetter says whether reading it is possible at all.
  TVgClassBuilder& Other(std::string AName, TTypeKind AKind, std::string ATypeName, bool AHasGetter = true) {
    auto p = NewProp(std::move(AName), AKind, std::move(ATypeName));
    if (AHasGetter) p->GetOrd = [](const TObject&) { return int64_t{0}; };
    return Add(std::move(p));
  }
  // A published method; its entry's address is the code address events bound to it carry. Args are the
  // arguments it takes after the sender (none for a notify event's handler): Method<double>("Moved", &F::Moved).
  template <class... Args, class F>
  TVgClassBuilder& Method(std::string AName, F AHandler) {
    if (!FActive) return *this;
    auto m = std::make_unique<TVgMethodInfo>();
    m->Name = std::move(AName);
    if constexpr (sizeof...(Args) == 0) {
      m->Invoke = [AHandler](TObject& self, TObject* sender) { std::invoke(AHandler, Self(self), sender); };
    } else {
      m->TypedInvoke = std::make_shared<const std::function<void(TObject&, TObject*, Args...)>>(
          [AHandler](TObject& self, TObject* sender, Args... args) {
            std::invoke(AHandler, Self(self), sender, std::forward<Args>(args)...);
          });
      m->Signature = &typeid(void(TObject*, Args...));
    }
    FInfo.FMethods.push_back(std::move(m));
    return *this;
  }

 private:
  static const C& Self(const TObject& o) { return static_cast<const C&>(o); }
  static C& Self(TObject& o) { return static_cast<C&>(o); }

  // The setter's parameter type, so that a value is narrowed to the property's own type.
  template <class S, class V>
  static auto Narrow(V v) {
    if constexpr (std::is_member_function_pointer_v<S>) {
      using Arg = typename SetterArg<S>::type;
      return static_cast<std::remove_cvref_t<Arg>>(v);
    } else {
      return v;
    }
  }
  template <class S>
  struct SetterArg;
  template <class R, class K, class A>
  struct SetterArg<R (K::*)(A)> {
    using type = A;
  };
  template <class R, class K, class A>
  struct SetterArg<R (K::*)(A) noexcept> {
    using type = A;
  };

  std::unique_ptr<TVgPropInfo> NewProp(std::string AName, TTypeKind AKind, std::string ATypeName) {
    auto p = std::make_unique<TVgPropInfo>();
    p->Name = std::move(AName);
    p->Kind = AKind;
    p->TypeName = std::move(ATypeName);
    return p;
  }
  TVgClassBuilder& Add(std::unique_ptr<TVgPropInfo> p) {
    FLast = p.get();
    if (FActive) {
      FInfo.AddProperty(std::move(p));
    } else {
      FDiscard.push_back(std::move(p));
    }
    return *this;
  }

  TVgClassInfo& FInfo;
  bool FActive;
  TVgPropInfo* FLast = nullptr;
  std::vector<std::unique_ptr<TVgPropInfo>> FDiscard;
};

// Registers class C under AName with the registered parent AParentName. C gets a factory when it can be
// constructed without arguments (components with no owner, collection items with no collection).
template <class C>
TVgClassBuilder<C> RegisterVgClass(std::string AName, std::string_view AParentName, std::string_view AUnitName = {}) {
  std::function<std::unique_ptr<TObject>()> factory;
  if constexpr (std::is_default_constructible_v<C> && !std::is_abstract_v<C>)
    factory = [] { return std::unique_ptr<TObject>(std::make_unique<C>()); };
  bool created = false;
  TVgClassInfo& info = TVgClassRegistry::Instance().Register(std::move(AName), AParentName, AUnitName,
                                                             &C::StaticClassInfo, std::move(factory), created);
  return TVgClassBuilder<C>(info, created);
}

}  // namespace tidewell
