/*
 * Turns registered objects into JSON and back by walking their published properties. Saving goes
 * through TVgWriter: WriteValue picks the form for containers, pictures and references, and
 * WriteObject and WriteProperty handle the rest and call back into WriteValue for sub-objects.
 * Loading mirrors this in TVgReader with ReadInto, ReadContainer, ReadMembers and ReadProperty,
 * which must consume exactly one value for each member name they read. Process-wide settings sit
 * behind one mutex, and writers and readers work from a copy of them. InitPersistence registers
 * the classes and sets the class-name member before any of this is used.
 */
#include "graphics/json/vg_persistence.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <exception>
#include <istream>
#include <mutex>
#include <ostream>
#include <sstream>
#include <typeinfo>
#include <utility>

#include "graphics/json/oziverav.h"
#include "platform/ascii_case.h"
#include "platform/file_replace.h"

namespace tidewell {

namespace {

// The mutex and the settings are function-local statics, built at first use, so code that runs
// during static initialisation can already reach them.
std::mutex& SettingsLock() {
  static std::mutex m;
  return m;
}
TVgPersistenceSettings& GlobalSettings() {
  static TVgPersistenceSettings s;
  return s;
}
// Kept apart from the settings: SetSettings does not change it, and WriteColor reads it without
// taking the settings lock.
std::atomic<TVgPersistence::TVgSystemColorResolver> gColorResolver{nullptr};

// Runs f on the shared settings under the lock. The plain auto return type makes the result a
// copy, so no reference to the settings leaves the lock. The mutex is not recursive: f must not
// call another settings function, or the thread would wait for itself.
template <class F>
auto WithSettings(F f) {
  std::lock_guard guard(SettingsLock());
  return f(GlobalSettings());
}

// The nearest generic list class for c, or nullptr. The flag test comes first, so the search by
// name is made only for classes with a generic list among their ancestors. Callers climb further
// by passing the parent of the class they got.
const TVgClassInfo* GenericListClass(const TVgClassInfo* c) {
  return c != nullptr && c->HasAncestor(afGenericList) ? c->FirstWithPrefix({"TList<", "TObjectList<"}) : nullptr;
}
const TVgClassInfo* GenericDictionaryClass(const TVgClassInfo* c) {
  return c != nullptr && c->HasAncestor(afGenericDictionary)
             ? c->FirstWithPrefix({"TDictionary<", "TObjectDictionary<"})
             : nullptr;
}
bool Has(const TVgClassInfo* c, uint32_t flags) {
  return c != nullptr && c->HasAncestor(flags);
}

// The class named by a generic argument ("System.string", "Vcl.Graphics.TFont"): the whole dotted name, then
// without its first part, and so on.
const TVgClassInfo* FindDottedClass(std::string_view name) {
  // For "Vcl.Graphics.TFont" the tries are the whole name, "Graphics.TFont" and "TFont". A name
  // ending in a dot runs empty and gives nullptr.
  while (!name.empty()) {
    if (const TVgClassInfo* c = FindVgClass(name)) return c;
    const size_t dot = name.find('.');
    if (dot == std::string_view::npos) break;
    name.remove_prefix(dot + 1);
  }
  return nullptr;
}

[[noreturn]] void NotSupported(const TVgClassInfo* c) {
  throw EVgReaderException("Type \"" + (c != nullptr ? c->ClassName() : std::string("TObject")) + "\" not supported");
}

// The class tests go by registered class information while the code works on C++ types. This cast
// checks that the two agree and raises "not supported" when they do not. The object must not be
// null, since the error asks it for its class.
template <class T>
T* As(TObject* o) {
  auto* r = dynamic_cast<T*>(o);
  if (r == nullptr) NotSupported(o->ClassType());
  return r;
}

// The object's hook interface I, or nullptr. Whether a class implements I depends on its dynamic type
// alone, so the answer is remembered for the last few types met and the (slow) cross cast is made only for
// objects that do implement it.
template <class I>
I* QueryHook(TObject* o) {
  if (o == nullptr) return nullptr;
  struct Entry {
    const std::type_info* type = nullptr;
    bool has = false;
  };
  thread_local std::array<Entry, 4> cache;
  thread_local size_t next = 0;
  const std::type_info* t = &typeid(*o);
  for (const Entry& e : cache)
    if (e.type == t) return e.has ? dynamic_cast<I*>(o) : nullptr;
  I* found = dynamic_cast<I*>(o);
  cache[next] = Entry{t, found != nullptr};
  next = (next + 1) % cache.size();
  return found;
}

enum class TScalarList { None, String, Integer, Double };

// The cast keeps the low 32 bits, so a sign-extended colour and an unsigned one with the same
// pattern are treated alike.
bool HasSystemColorBits(int64_t v) {
  return (static_cast<uint32_t>(v) & 0xFF000000u) == 0xFF000000u;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// "#RRGGBB" in either letter case; a missing pair counts 0. False for any other text.
bool ParseColor(std::string_view s, int64_t& out) {
  // Writes out only on success. Red comes first in the text and goes into the low byte: "#FF8000"
  // gives 0x0080FF. A shortened text such as "#F" is accepted, with the lone digit as the low one,
  // so red is 15.
  if (s.empty() || s[0] != '#' || s.size() > 7) return false;
  int64_t value = 0;
  for (size_t pair = 0; pair < 3; ++pair) {
    int byte = 0;
    for (size_t k = 1 + pair * 2; k < 3 + pair * 2 && k < s.size(); ++k) {
      const int d = HexDigit(s[k]);
      if (d < 0) return false;
      byte = byte * 16 + d;
    }
    value |= static_cast<int64_t>(byte) << (8 * pair);
  }
  out = value;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// settings

TVgPersistenceSettings TVgPersistence::Settings() {
  // Returns a copy, so later changes to the shared settings do not reach a caller that is already
  // working with them.
  return WithSettings([](TVgPersistenceSettings& s) { return s; });
}
void TVgPersistence::SetSettings(TVgPersistenceSettings ASettings) {
  WithSettings([&](TVgPersistenceSettings& s) { s = std::move(ASettings); });
}
std::string TVgPersistence::TypeNameMember() {
  return WithSettings([](TVgPersistenceSettings& s) { return s.TypeNameMember; });
}
void TVgPersistence::SetTypeNameMember(std::string AValue) {
  WithSettings([&](TVgPersistenceSettings& s) { s.TypeNameMember = std::move(AValue); });
}
bool TVgPersistence::IgnoreUnknownClasses() {
  return WithSettings([](TVgPersistenceSettings& s) { return s.IgnoreUnknownClasses; });
}
void TVgPersistence::SetIgnoreUnknownClasses(bool AValue) {
  WithSettings([&](TVgPersistenceSettings& s) { s.IgnoreUnknownClasses = AValue; });
}
TObject* TVgPersistence::RootObject() {
  return WithSettings([](TVgPersistenceSettings& s) { return s.RootObject; });
}
void TVgPersistence::SetRootObject(TObject* AValue) {
  WithSettings([&](TVgPersistenceSettings& s) { s.RootObject = AValue; });
}
TVgExcludePropertyListArray TVgPersistence::ExcludeProperties() {
  return WithSettings([](TVgPersistenceSettings& s) { return s.ExcludeProperties; });
}
void TVgPersistence::SetExcludeProperties(TVgExcludePropertyListArray AValue) {
  WithSettings([&](TVgPersistenceSettings& s) { s.ExcludeProperties = std::move(AValue); });
}
TObject* TVgPersistence::IOReference() {
  return WithSettings([](TVgPersistenceSettings& s) { return s.IOReference; });
}
void TVgPersistence::SetIOReference(TObject* AValue) {
  WithSettings([&](TVgPersistenceSettings& s) { s.IOReference = AValue; });
}
TVgWriterCustomWritePropertyEvent TVgPersistence::OnCustomWriteProperty() {
  // The hook is copied out and so can be called after the lock is released; a hook may then use
  // the settings functions itself.
  return WithSettings([](TVgPersistenceSettings& s) { return s.OnCustomWriteProperty; });
}
TVgReaderCustomReadPropertyEvent TVgPersistence::OnCustomReadProperty() {
  return WithSettings([](TVgPersistenceSettings& s) { return s.OnCustomReadProperty; });
}
void TVgPersistence::SetOnCustomWriteProperty(TVgWriterCustomWritePropertyEvent AValue) {
  WithSettings([&](TVgPersistenceSettings& s) { s.OnCustomWriteProperty = std::move(AValue); });
}
void TVgPersistence::SetOnCustomReadProperty(TVgReaderCustomReadPropertyEvent AValue) {
  WithSettings([&](TVgPersistenceSettings& s) { s.OnCustomReadProperty = std::move(AValue); });
}
void TVgPersistence::SetSystemColorResolver(TVgSystemColorResolver AResolver) {
  gColorResolver = AResolver;
}

// ---------------------------------------------------------------------------------------------------------
// property descriptions and class tests

bool TVgPersistence::IsAssignableProperty(const TObject* AObject, const TVgPropInfo* APropInfo) {
  // Assignable means written as a component's name and not as a nested object. A null value counts
  // as assignable too, since there is no object whose class could decide.
  if (APropInfo->Kind != tkClass) return false;
  const TObject* v = (AObject != nullptr && APropInfo->GetObj) ? APropInfo->GetObj(*AObject) : nullptr;
  return v == nullptr || IsComponent(v->ClassType());
}

bool TVgPersistence::IsColor(std::string_view ATypeName) {
  return ATypeName == "TAlphaColor" || ATypeName == "TColor" || ATypeName == "TGraphicsColor";
}

std::string TVgPersistence::GetEnumName(const TVgPropInfo* APropInfo, int AValue) {
  // An ordinal outside the listed names gives an empty text, not an error.
  if (AValue < 0 || AValue >= static_cast<int>(APropInfo->EnumNames.size())) return {};
  return APropInfo->EnumNames[AValue];
}

void TVgPersistence::GetEnumValues(TStrings& AValues, const TVgPropInfo* APropInfo) {
  // Appends to AValues; what the list already holds stays.
  for (const std::string& n : APropInfo->EnumNames) AValues.Add(n);
}

// Takes the item class from the name: "TObjectList<TFont>" gives the class registered as TFont.
// When the argument names no registered class, the search goes on with the next generic list
// ancestor, and TObject is the answer when none is left.
const TVgClassInfo* TVgPersistence::GetGenericListType(const TVgClassInfo* AClass) {
  for (const TVgClassInfo* c = GenericListClass(AClass); c != nullptr; c = GenericListClass(c->ClassParent())) {
    const std::string& n = c->ClassName();
    const size_t lt = n.find('<'), gt = n.find('>');
    if (gt != std::string::npos && gt > lt)
      if (const TVgClassInfo* found = FindDottedClass(std::string_view(n).substr(lt + 1, gt - lt - 1))) return found;
  }
  return TObject::StaticClassInfo;
}

// Works like GetGenericListType but takes the part after the comma:
// "TObjectDictionary<System.string,TFont>" gives TFont.
const TVgClassInfo* TVgPersistence::GetGenericDictionaryValueType(const TVgClassInfo* AClass) {
  for (const TVgClassInfo* c = GenericDictionaryClass(AClass); c != nullptr;
       c = GenericDictionaryClass(c->ClassParent())) {
    const std::string& n = c->ClassName();
    const size_t lt = n.find('<'), comma = n.find(',', lt), gt = n.find('>');
    if (comma != std::string::npos && gt != std::string::npos && gt > comma)
      if (const TVgClassInfo* found = FindDottedClass(std::string_view(n).substr(comma + 1, gt - comma - 1)))
        return found;
  }
  return TObject::StaticClassInfo;
}

bool TVgPersistence::IsGenericList(const TVgClassInfo* AClass, std::string_view AType) {
  // An empty AType accepts any generic list. Otherwise the text may stand anywhere in the name
  // without regard to case, so "String" finds "TList<System.string>". Generic ancestors are tried
  // as well.
  for (const TVgClassInfo* c = GenericListClass(AClass); c != nullptr; c = GenericListClass(c->ClassParent()))
    if (AType.empty() || LowerAscii(c->ClassName()).find(LowerAscii(AType)) != std::string::npos) return true;
  return false;
}

bool TVgPersistence::IsGenericDictionary(const TVgClassInfo* AClass) {
  return Has(AClass, afGenericDictionary);
}
bool TVgPersistence::IsCollection(const TVgClassInfo* AClass) {
  return Has(AClass, afCollection);
}
bool TVgPersistence::IsComponent(const TVgClassInfo* AClass) {
  return Has(AClass, afComponent);
}
bool TVgPersistence::IsControl(const TVgClassInfo* AClass) {
  return Has(AClass, afControl);
}
bool TVgPersistence::IsList(const TVgClassInfo* AClass) {
  return Has(AClass, afList);
}
bool TVgPersistence::IsBitmap(const TVgClassInfo* AClass) {
  return Has(AClass, afBitmap);
}
bool TVgPersistence::IsStrings(const TVgClassInfo* AClass) {
  return Has(AClass, afStrings);
}

bool TVgPersistence::IsDescendingClass(const TVgClassInfo* AClass, const std::vector<std::string>& AClassParentList) {
  // The class itself counts, and names are compared with regard to case.
  for (const TVgClassInfo* c = AClass; c != nullptr; c = c->ClassParent())
    for (const std::string& n : AClassParentList)
      if (c->ClassName() == n) return true;
  return false;
}

namespace {

// Tells which plain element type a generic list holds, or None for a list of objects. The writer
// asks for Integer before Double and the reader the other way round; this makes a difference only
// for a class that matches both words.
TScalarList ScalarListKind(const TVgClassInfo* c, bool doubleFirst) {
  if (TVgPersistence::IsGenericList(c, "String")) return TScalarList::String;
  if (doubleFirst) {
    if (TVgPersistence::IsGenericList(c, "Double")) return TScalarList::Double;
    if (TVgPersistence::IsGenericList(c, "Integer")) return TScalarList::Integer;
  } else {
    if (TVgPersistence::IsGenericList(c, "Integer")) return TScalarList::Integer;
    if (TVgPersistence::IsGenericList(c, "Double")) return TScalarList::Double;
  }
  return TScalarList::None;
}

// A picture held as its file's bytes, written as their hexadecimal text: a picture object (TBitmap, TPicture,
// TVgBitmap) and also a graphic by itself (the named pictures of the picture containers, a fill's picture).
// Written as an object of its few published settings, a graphic would leave its image out of the text.
bool IsPictureValue(const TVgClassInfo* c) {
  return Has(c, afBitmap | afGraphic);
}

// Whether a class is one of the containers read and written as arrays (or, for pictures, as text).
bool IsContainerClass(const TVgClassInfo* c) {
  // Must cover the kinds that ReadContainer handles, because ReadObjectProperty uses this test to
  // decide whether to go there at all.
  return Has(c, afGenericList | afGenericDictionary | afList | afCollection | afBitmap | afGraphic | afStrings);
}

}  // namespace

std::unique_ptr<TObject> TVgPersistence::CreateObject(const std::string& AClassName, const TVgClassInfo* ABaseClass,
                                                      bool AIgnoreUnknownClasses) {
  // Items mostly name their list's own item class: no look-up then.
  const TVgClassInfo* cls =
      (ABaseClass != nullptr && ABaseClass->ClassName() == AClassName) ? ABaseClass : FindVgClass(AClassName);
  // Ignoring unknown classes covers a name that is not found and, below, a class outside the base.
  // A class that is found but cannot be created raises either way. With a null base class the
  // descent is not tested.
  if (cls == nullptr) {
    if (AIgnoreUnknownClasses) return nullptr;
    throw EVgReaderException("Type \"" + AClassName + "\" not found");
  }
  if (ABaseClass != nullptr && !cls->InheritsFrom(ABaseClass)) {
    // An object of another class would end up where the caller expects the base class: an ignored class.
    if (AIgnoreUnknownClasses) return nullptr;
    throw EVgReaderException("Type \"" + AClassName + "\" does not inherit from " + ABaseClass->ClassName());
  }
  // Every kind is built by its own constructor, so owned sub-objects exist from the start.
  if (cls->HasAncestor(afCustomControl | afComponent | afCollectionItem | afPersistent) && cls->CanCreate())
    return cls->Create();
  throw EVgReaderException("Type \"" + AClassName + "\" not supported");
}

// ---------------------------------------------------------------------------------------------------------
// entry points

void TVgPersistence::SaveSettingsToStream(TObject* AObject, std::ostream& AStream) {
  // The writer's destructor still moves partial text into the stream when an error passes.
  TVgWriter writer(AStream);
  // The process-wide hook as it is at each property: a hook set during the save takes over from there.
  writer.OnCustomWriteProperty = [](TObject* o, const std::string& name, TTypeKind kind, TVgJSONWriter& w,
                                    bool& canWrite) {
    if (const TVgWriterCustomWritePropertyEvent hook = OnCustomWriteProperty()) hook(o, name, kind, w, canWrite);
  };
  writer.Write(AObject);
  writer.Flush();
}

void TVgPersistence::SaveSettingsToStream(TObject* AObject, std::ostream& AStream,
                                          const TVgPersistenceSettings& ASettings) {
  // For as long as this writer lives, its exclude list replaces the process-wide one; the
  // destructor puts the earlier list back.
  TVgWriter writer(AStream, ASettings);
  writer.OnCustomWriteProperty = ASettings.OnCustomWriteProperty;
  writer.Write(AObject);
  writer.Flush();
}

namespace {
// Raises EVgFileError with the reason when the file cannot be replaced.
void SaveTextToFile(const std::filesystem::path& AFileName, const std::string& AText) {
  std::string error;
  if (!ReplaceFileContents(AFileName, AText, error)) throw EVgFileError(error);
}
}  // namespace

void TVgPersistence::SaveSettingsToFile(TObject* AObject, const std::filesystem::path& AFileName) {
  // The whole text is built in memory first, so an error while writing the object leaves an
  // existing file untouched.
  std::ostringstream text;
  SaveSettingsToStream(AObject, text);
  SaveTextToFile(AFileName, text.str());
}

void TVgPersistence::SaveSettingsToFile(TObject* AObject, const std::filesystem::path& AFileName,
                                        const TVgPersistenceSettings& ASettings) {
  std::ostringstream text;
  SaveSettingsToStream(AObject, text, ASettings);
  SaveTextToFile(AFileName, text.str());
}

void TVgPersistence::LoadSettingsFromStream(TObject* AObject, std::istream& AStream) {
  // The settings, including the read hook, are copied once here. A hook set during the load is not
  // noticed, whereas the save without explicit settings asks for its hook at each property.
  LoadSettingsFromStream(AObject, AStream, Settings());
}

void TVgPersistence::LoadSettingsFromStream(TObject* AObject, std::istream& AStream,
                                            const TVgPersistenceSettings& ASettings) {
  // The error state must be cleared first, because seeking does nothing on a failed stream.
  // Reading starts at the beginning, wherever the stream stood.
  AStream.clear();
  AStream.seekg(0);
  TVgReader reader(AStream, ASettings);
  reader.OnCustomReadProperty = ASettings.OnCustomReadProperty;
  reader.Read(AObject);
}

void TVgPersistence::LoadSettingsFromFile(TObject* AObject, const std::filesystem::path& AFileName) {
  LoadSettingsFromFile(AObject, AFileName, Settings());
}

void TVgPersistence::LoadSettingsFromFile(TObject* AObject, const std::filesystem::path& AFileName,
                                          const TVgPersistenceSettings& ASettings) {
  std::string bytes;
  // The reason goes with the file's name (a folder opens as a file here, and reads as nothing).
  std::error_code ec;
  // The error code form does not raise; a path that cannot be examined counts as no folder and
  // fails in the read below.
  const bool folder = std::filesystem::is_directory(AFileName, ec);
  // Reset so that a value left from an earlier call is not reported as the reason for this
  // failure.
  errno = 0;
  if (folder || !ReadWholeFile(AFileName, bytes)) {
    const int err = folder ? EISDIR : errno;
    throw EVgFileError("Cannot open file \"" + AFileName.string() + "\"" +
                       (err != 0 ? std::string(": ") + std::strerror(err) : std::string()));
  }
  TVgReader reader(std::move(bytes), ASettings);
  reader.OnCustomReadProperty = ASettings.OnCustomReadProperty;
  try {
    reader.Read(AObject);
  } catch (const EVgException& e) {
    // A long file with a fault somewhere: say where.
    const TVgJSONTextPosition at = reader.JSONReader().StopPosition();
    // The original error travels nested inside the new one, so a caller can still get at it. Only
    // errors derived from EVgException are wrapped; others pass through unchanged.
    std::throw_with_nested(EVgFileReadError(AFileName, at.Line, at.Column, e.what()));
  }
}

EVgFileReadError::EVgFileReadError(const std::filesystem::path& AFileName, size_t ALine, size_t AColumn,
                                   const std::string& AReason)
    : EVgException("JSON file \"" + AFileName.string() + "\", line " + std::to_string(ALine) + ", column " +
                   std::to_string(AColumn) + ": " + AReason),
      FFileName(AFileName),
      FLine(ALine),
      FColumn(AColumn),
      FReason(AReason) {}

// ---------------------------------------------------------------------------------------------------------
// TVgWriter

TVgWriter::TVgWriter(std::ostream& AStream) : FSettings(TVgPersistence::Settings()), FWriter(AStream) {}

// Exchanges the process-wide exclude list under the lock and remembers the old one. Writers made
// this way must end in the reverse order of their creation, or an older list would be restored
// over a newer one.
TVgWriter::TVgWriter(std::ostream& AStream, const TVgPersistenceSettings& ASettings)
    : FSettings(ASettings), FWriter(AStream) {
  WithSettings([&](TVgPersistenceSettings& s) {
    FPreviousExcludes = std::exchange(s.ExcludeProperties, ASettings.ExcludeProperties);
  });
  FRestoreExcludes = true;
}

TVgWriter::~TVgWriter() {
  if (FRestoreExcludes)
    WithSettings([&](TVgPersistenceSettings& s) { s.ExcludeProperties = std::move(FPreviousExcludes); });
}

bool TVgWriter::IsExcluded(const std::string& AName) {
  // Looks at the process-wide list and not at FSettings, so a change made during the save counts
  // from the next property on.
  return WithSettings([&](const TVgPersistenceSettings& s) {
    return !s.ExcludeProperties.empty() && ROziVerav::IndexOfTextInArray(AName, s.ExcludeProperties) >= 0;
  });
}

void TVgWriter::Write(TObject* AObject) {
  WriteValue(AObject);
}

// Writes an object with one member, AName, holding the array; ReadArray looks for that member by
// name. Null items are written as null and dropped on reading, so later items move up.
void TVgWriter::WriteArray(const std::string& AName, const std::vector<TObject*>& AArray) {
  FWriter.WriteBeginObject();
  FWriter.WriteName(AName);
  FWriter.WriteBeginArray();
  for (TObject* o : AArray) WriteObject(o);
  FWriter.WriteEndArray();
  FWriter.WriteEndObject();
}

// The order of the tests decides the form: generic lists and dictionaries, plain lists,
// collections, pictures, string lists, then references, and last an ordinary object. A container
// is therefore written with its contents even when a reference resolver is set. Containers carry
// no class name of their own.
void TVgWriter::WriteValue(TObject* AValue) {
  if (AValue == nullptr) {
    FWriter.WriteNull();
    return;
  }
  const TVgClassInfo* cls = AValue->ClassType();
  if (GenericListClass(cls) != nullptr) {
    switch (ScalarListKind(cls, false)) {
      case TScalarList::String:
        FWriter.WriteBeginArray();
        for (const std::string& s : As<TGenericList<std::string>>(AValue)->Items) FWriter.WriteString(s);
        FWriter.WriteEndArray();
        return;
      case TScalarList::Integer:
        FWriter.WriteBeginArray();
        for (int32_t i : As<TGenericList<int32_t>>(AValue)->Items) FWriter.WriteInteger(i);
        FWriter.WriteEndArray();
        return;
      case TScalarList::Double:
        FWriter.WriteBeginArray();
        for (double d : As<TGenericList<double>>(AValue)->Items) FWriter.WriteDouble(d);
        FWriter.WriteEndArray();
        return;
      case TScalarList::None: {
        auto* list = As<TGenericObjectListBase>(AValue);
        FWriter.WriteBeginArray();
        for (int i = 0; i < list->Count(); ++i) WriteObject(list->Items(i));
        FWriter.WriteEndArray();
        return;
      }
    }
  }
  if (GenericDictionaryClass(cls) != nullptr) {
    auto* dict = As<TGenericDictionaryBase>(AValue);
    // An array of one-member objects, such as [{"a":{...}},{"b":{...}}], which keeps the order of
    // the keys.
    FWriter.WriteBeginArray();
    for (int i = 0; i < dict->Count(); ++i) {
      FWriter.WriteBeginObject();
      FWriter.WriteName(dict->Key(i));
      WriteObject(dict->Value(i));
      FWriter.WriteEndObject();
    }
    FWriter.WriteEndArray();
    return;
  }
  if (TVgPersistence::IsList(cls)) {
    auto* list = As<TList>(AValue);
    FWriter.WriteBeginArray();
    for (int i = 0; i < list->Count(); ++i) WriteObject(list->Items(i));
    FWriter.WriteEndArray();
    return;
  }
  if (TVgPersistence::IsCollection(cls)) {
    auto* col = As<TCollection>(AValue);
    FWriter.WriteBeginArray();
    for (int i = 0; i < col->Count(); ++i) WriteObject(col->Items(i));
    FWriter.WriteEndArray();
    return;
  }
  if (IsPictureValue(cls)) {
    auto* pic = As<IVgStreamablePicture>(AValue);
    // An empty picture becomes an empty text, for which the reader loads nothing.
    if (pic->IsEmptyPicture()) {
      FWriter.WriteString("");
    } else {
      std::stringstream bytes;
      pic->SavePictureToStream(bytes);
      FWriter.WriteString(ROziVerav::SaveStreamToHexStr(bytes));
    }
    return;
  }
  if (TVgPersistence::IsStrings(cls)) {
    auto* strings = As<TStrings>(AValue);
    FWriter.WriteBeginArray();
    for (int i = 0; i < strings->Count(); ++i) FWriter.WriteString(strings->Get(i));
    FWriter.WriteEndArray();
    return;
  }
  // The resolver is found on the IOReference object; without one, the object is written out in
  // full.
  if (auto* resolver = QueryHook<IVgObjectReferenceResolver>(FSettings.IOReference)) {
    if (resolver->NeedsReference(cls)) {
      FWriter.WriteString(resolver->GetReference(AValue));
      return;
    }
  }
  WriteObject(AValue);
}

void TVgWriter::WriteObject(TObject* AObject) {
  // A nil item of a list is written as null, which the reader skips.
  if (AObject == nullptr) {
    FWriter.WriteNull();
    return;
  }
  const TVgClassInfo* cls = AObject->ClassType();
  FWriter.WriteBeginObject();
  // The class name must be the first member, since ReadTypeMember accepts it nowhere else. An
  // empty member name in the settings leaves it out, and the reader must then have the same
  // setting.
  if (!FSettings.TypeNameMember.empty()) {
    FWriter.WriteName(FSettings.TypeNameMember);
    FWriter.WriteString(AObject->ClassName());
  }
  if (cls != nullptr) {
    auto* filter = QueryHook<IVgPropertyFilter>(AObject);
    const bool isFont = cls->HasAncestor(afFont);
    for (const TVgPropInfo* p : cls->Properties()) {
      // An object with its own filter decides alone; the exclude list is not consulted for it.
      if (filter != nullptr ? !filter->CanSaveProperty(AObject, p->Name, p->Kind) : IsExcluded(p->Name)) continue;
      bool canWrite = true;
      // The hook runs before the name is written. It can clear canWrite to drop the property or
      // after writing a name and value of its own.
      if (OnCustomWriteProperty) OnCustomWriteProperty(AObject, p->Name, p->Kind, FWriter, canWrite);
      if (!canWrite) continue;
      FWriter.WriteName(p->Name);
      WriteProperty(AObject, p);
      // The mark must follow Size directly, because the reader looks for it only there. False says
      // that the size is already in points.
      if (isFont && p->Name == "Size") {
        FWriter.WriteName("IsFMX");
        FWriter.WriteBoolean(false);
      }
    }
  }
  FWriter.WriteEndObject();
}

void TVgWriter::WriteColor(int64_t AValue) {
  // No colour has its own word, since the six digits cannot express it; the reader turns it back
  // into -1.
  if (AValue == -1) {
    FWriter.WriteString("gcNull");
    return;
  }
  uint32_t c = static_cast<uint32_t>(AValue);
  // Without a resolver the low three bytes are written as they are: 0xFF000008 becomes "#080000".
  if (HasSystemColorBits(AValue))
    if (auto resolve = gColorResolver.load()) c = resolve(c);
  static constexpr char kHex[] = "0123456789ABCDEF";
  char text[7] = {'#'};
  for (int i = 0; i < 3; ++i) {
    // The low byte is red and is written first, so 0x000000FF becomes "#FF0000". The buffer has no
    // terminating zero, hence the explicit length below.
    const unsigned byte = (c >> (8 * i)) & 0xFF;
    text[1 + 2 * i] = kHex[byte >> 4];
    text[2 + 2 * i] = kHex[byte & 15];
  }
  FWriter.WriteString(std::string_view(text, 7));
}

// The name is already in the text when this is called, so exactly one value must follow. Cases
// without a usable getter leave the switch and end in the null at the bottom.
void TVgWriter::WriteProperty(TObject* AObject, const TVgPropInfo* p) {
  if (!p->HasGetter()) {
    FWriter.WriteNull();
    return;
  }
  switch (p->Kind) {
    case tkInteger:
      if (!p->GetOrd) break;
      if (p->IsColorType)
        WriteColor(p->GetOrd(*AObject));
      else
        FWriter.WriteInteger(p->GetOrd(*AObject));
      return;
    // Sets go out as their bit mask: bold and underline in a font is 1 + 4 = 5.
    case tkSet:
    case tkInt64:
      if (!p->GetOrd) break;
      FWriter.WriteInteger(p->GetOrd(*AObject));
      return;
    case tkEnumeration:
      if (!p->GetOrd) break;
      if (p->IsBooleanType)
        FWriter.WriteBoolean(p->GetOrd(*AObject) != 0);
      else
        FWriter.WriteInteger(p->GetOrd(*AObject));
      return;
    case tkFloat:
      if (!p->GetFloat) break;
      FWriter.WriteDouble(p->GetFloat(*AObject));
      return;
    case tkChar:
    case tkWChar:
    case tkString:
    case tkLString:
    case tkUString:
      if (!p->GetStr) break;
      FWriter.WriteString(p->GetStr(*AObject));
      return;
    case tkMethod: {
      if (!p->GetMethod) break;
      // A handler is stored as its method's name in the root object's class. A handler that the
      // class does not list gives an empty text; with no handler or no root object, null is
      // written.
      const TVgMethod m = p->GetMethod(*AObject);
      TObject* root = FSettings.RootObject;
      if (m.Assigned() && root != nullptr && root->ClassType() != nullptr) {
        const TVgMethodInfo* info = root->ClassType()->FindMethodByCode(m.Code);
        FWriter.WriteString(info != nullptr ? info->Name : std::string());
      } else {
        FWriter.WriteNull();
      }
      return;
    }
    case tkClass: {
      if (!p->GetObj) break;
      TObject* v = p->GetObj(*AObject);
      // A component is stored by name only and null as an empty text. The hook may overrule this,
      // after which the object is written in full.
      bool assignable = v == nullptr || TVgPersistence::IsComponent(v->ClassType());
      if (OnCustomIsAssignableProperty) OnCustomIsAssignableProperty(AObject, p->Name, assignable);
      if (assignable) {
        auto* component = dynamic_cast<TComponent*>(v);
        FWriter.WriteString(component != nullptr ? component->Name() : std::string());
      } else {
        WriteValue(v);
      }
      return;
    }
    default:
      break;
  }
  FWriter.WriteNull();
}

// ---------------------------------------------------------------------------------------------------------
// TVgReader

namespace {
// How many reads are under way on this thread (a read may start another inside it).
thread_local int gReadsUnderWay = 0;
// Raises the count for as long as it lives, so a read that ends in an exception lowers it again.
struct TReadUnderWay {
  TReadUnderWay() { ++gReadsUnderWay; }
  ~TReadUnderWay() { --gReadsUnderWay; }
  TReadUnderWay(const TReadUnderWay&) = delete;
  TReadUnderWay& operator=(const TReadUnderWay&) = delete;
};
}  // namespace

bool TVgPersistence::Reading() {
  // Tells about the calling thread only; a read on another thread does not show here.
  return gReadsUnderWay > 0;
}

TVgReader::TVgReader(std::istream& AStream) : TVgReader(AStream, TVgPersistence::Settings()) {}

TVgReader::TVgReader(std::istream& AStream, const TVgPersistenceSettings& ASettings)
    : FSettings(ASettings), FReader(AStream) {}

TVgReader::TVgReader(std::string AText, const TVgPersistenceSettings& ASettings)
    : FSettings(ASettings), FReader(std::move(AText)) {}

void TVgReader::Read(TObject* AObject) {
  const TReadUnderWay reading;
  ReadInto(AObject);
}

std::unique_ptr<TObject> TVgReader::Read(const TVgClassInfo* AClass) {
  // The result can be null when unknown classes are ignored.
  const TReadUnderWay reading;
  return ReadNewObject(AClass);
}

TVgObjectArray TVgReader::ReadArray(const std::string& AName) {
  const TReadUnderWay reading;
  TVgObjectArray result;
  FReader.ReadBeginObject();
  while (FReader.HasNext()) {
    // Members with other names are passed over, so the array need not come first.
    if (FReader.ReadName() != AName) {
      FReader.SkipValue();
      continue;
    }
    FReader.ReadBeginArray();
    while (FReader.HasNext()) {
      if (FReader.IsNull()) {
        FReader.SkipValue();
        continue;
      }
      if (auto o = ReadNewObject(TObject::StaticClassInfo)) result.push_back(std::move(o));
    }
    FReader.ReadEndArray();
  }
  return result;
}

// Read only collects references, because an object referred to may come later in the text. Whoever
// holds the reader calls this afterwards, while the objects read still exist, since the entries
// point to them.
void TVgReader::SolveReferences() {
  auto* resolver = QueryHook<IVgObjectReferenceResolver>(FSettings.IOReference);
  if (resolver == nullptr) return;
  for (const TVgObjectReference& r : FReferences) {
    TObject* found = resolver->FindReference(r.Id);
    if (!r.Prop->SetObj) continue;
    // A reference that is not found clears the property. An object of the wrong class leaves it
    // unchanged, as the setter expects the declared class.
    if (found == nullptr || r.Prop->PropClass == nullptr || found->InheritsFrom(r.Prop->PropClass))
      r.Prop->SetObj(*r.Instance, found);
  }
}

void TVgReader::ReadInto(TObject* ATarget) {
  // With no object to fill, the only value accepted is null.
  if (ATarget == nullptr) {
    FReader.ReadNull();
    return;
  }
  if (ReadContainer(ATarget, ATarget->ClassType())) return;
  FReader.ReadBeginObject();
  // The class name is read past but not compared: the members go into the existing object whatever
  // class the text names.
  ReadTypeMember(nullptr);
  ReadMembers(ATarget);
  FReader.ReadEndObject();
}

void TVgReader::ReadTypeMember(std::string* AClassName) {
  const std::string& member = FSettings.TypeNameMember;
  if (member.empty()) return;
  // The name is consumed before it is checked: a wrong one ends the read anyway.
  if (!FReader.HasNext() || FReader.ReadName() != member)
    throw EVgReaderException("\"" + member + "\" property not found in Object descriptor.");
  std::string name = FReader.ReadString();
  if (AClassName != nullptr) *AClassName = std::move(name);
}

// Reads the value when cls is a container and returns true. On false nothing has been consumed,
// which ReadInto and ReadObjectProperty rely on when they go on with the same value.
bool TVgReader::ReadContainer(TObject* ATarget, const TVgClassInfo* cls) {
  if (GenericListClass(cls) != nullptr) {
    const TScalarList kind = ScalarListKind(cls, true);
    if (kind == TScalarList::None) {
      const TVgClassInfo* itemClass = nullptr;
      // An item class given by the list itself goes before the one derived from its registered
      // name.
      if (auto* provider = QueryHook<IVgItemClassProvider>(ATarget)) itemClass = provider->GetItemClass();
      if (itemClass == nullptr) itemClass = TVgPersistence::GetGenericListType(cls);
      ReadObjectList(ATarget, itemClass);
      return true;
    }
    auto readAll = [&](auto& items, auto read) {
      FReader.ReadBeginArray();
      // Emptied only once the start of the array has been read. Null elements are skipped, so
      // [1,null,3] gives two items.
      items.clear();
      while (FReader.HasNext()) {
        if (FReader.IsNull())
          FReader.SkipValue();
        else
          items.push_back(read());
      }
      FReader.ReadEndArray();
    };
    switch (kind) {
      case TScalarList::String:
        readAll(As<TGenericList<std::string>>(ATarget)->Items, [&] { return FReader.ReadString(); });
        break;
      case TScalarList::Double:
        readAll(As<TGenericList<double>>(ATarget)->Items, [&] { return FReader.ReadDouble(); });
        break;
      default:
        readAll(As<TGenericList<int32_t>>(ATarget)->Items, [&] { return FReader.ReadInteger(); });
        break;
    }
    return true;
  }
  if (GenericDictionaryClass(cls) != nullptr) {
    const TVgClassInfo* valueClass = nullptr;
    if (auto* provider = QueryHook<IVgItemClassProvider>(ATarget)) valueClass = provider->GetItemClass();
    if (valueClass == nullptr) valueClass = TVgPersistence::GetGenericDictionaryValueType(cls);
    ReadDictionary(As<TGenericDictionaryBase>(ATarget), valueClass);
    return true;
  }
  if (TVgPersistence::IsList(cls)) {
    const TVgClassInfo* itemClass = nullptr;
    if (auto* provider = QueryHook<IVgItemClassProvider>(ATarget)) itemClass = provider->GetItemClass();
    ReadObjectList(ATarget, itemClass != nullptr ? itemClass : TObject::StaticClassInfo);
    return true;
  }
  if (TVgPersistence::IsCollection(cls)) {
    ReadCollection(As<TCollection>(ATarget));
    return true;
  }
  if (IsPictureValue(cls)) {
    auto* pic = As<IVgStreamablePicture>(ATarget);
    if (FReader.IsNull()) {
      FReader.SkipValue();
      return true;
    }
    const std::string hex = FReader.ReadString();
    // An empty text loads nothing, so the picture keeps what it holds.
    if (!hex.empty()) {
      std::stringstream bytes;
      ROziVerav::LoadStreamFromHexStr(hex, bytes);
      // The bytes were just written to this stream; the picture must read them from the start.
      bytes.seekg(0);
      pic->LoadPictureFromStream(bytes);
    }
    return true;
  }
  if (TVgPersistence::IsStrings(cls)) {
    auto* strings = As<TStrings>(ATarget);
    FReader.ReadBeginArray();
    strings->Clear();
    while (FReader.HasNext()) {
      if (FReader.IsNull())
        FReader.SkipValue();
      else
        strings->Add(FReader.ReadString());
    }
    FReader.ReadEndArray();
    return true;
  }
  return false;
}

void TVgReader::ReadObjectList(TObject* AList, const TVgClassInfo* AItemClass) {
  auto* generic = dynamic_cast<TGenericObjectListBase*>(AList);
  auto* plain = generic == nullptr ? As<TList>(AList) : nullptr;
  auto* resolver = QueryHook<IVgObjectReferenceResolver>(FSettings.IOReference);
  FReader.ReadBeginArray();
  // The old items stay until the first new one has been read completely. An empty array clears the
  // list, while an array of only nulls or ignored classes leaves it as it was.
  bool anyElement = false, emptied = false;
  while (FReader.HasNext()) {
    anyElement = true;
    if (FReader.IsNull()) {
      FReader.SkipValue();
      continue;
    }
    std::unique_ptr<TObject> item = ReadNewObject(AItemClass);
    if (!item) continue;
    if (!emptied) {
      generic != nullptr ? generic->Clear() : plain->Clear();
      emptied = true;
    }
    // Called before the list takes the item over, while the local pointer still owns it.
    if (resolver != nullptr) resolver->FixOwner(item.get(), AList);
    generic != nullptr ? generic->Add(std::move(item)) : plain->Add(std::move(item));
  }
  FReader.ReadEndArray();
  if (!anyElement) generic != nullptr ? generic->Clear() : plain->Clear();
}

void TVgReader::ReadCollection(TCollection* ACollection) {
  const TVgClassInfo* itemClass = nullptr;
  if (auto* provider = QueryHook<IVgItemClassProvider>(ACollection)) itemClass = provider->GetItemClass();
  if (itemClass == nullptr) itemClass = ACollection->ItemClass();
  auto* factory = QueryHook<IVgCollectionItemFactory>(ACollection);
  FReader.ReadBeginArray();
  bool anyElement = false, emptied = false;
  while (FReader.HasNext()) {
    anyElement = true;
    if (FReader.IsNull()) {
      FReader.SkipValue();
      continue;
    }
    // The collection creates its own items, so each element is first read into a temporary object
    // and then copied over with Assign. As in ReadObjectList, the old items go only when the first
    // new one is there.
    std::unique_ptr<TObject> loaded = ReadNewObject(itemClass);
    if (!loaded) continue;
    if (!emptied) {
      ACollection->Clear();
      emptied = true;
    }
    if (auto* source = dynamic_cast<TPersistent*>(loaded.get())) {
      TCollectionItem* item = factory != nullptr ? factory->AddItem(loaded.get()) : ACollection->Add();
      // The factory may return null, and the values read are then dropped.
      if (item != nullptr) item->Assign(*source);
    }
  }
  FReader.ReadEndArray();
  if (!anyElement) ACollection->Clear();
}

void TVgReader::ReadDictionary(TGenericDictionaryBase* ADictionary, const TVgClassInfo* AValueClass) {
  FReader.ReadBeginArray();
  // Unlike the lists, a dictionary is emptied at once, even when no element turns out usable.
  ADictionary->Clear();
  while (FReader.HasNext()) {
    if (FReader.IsNull()) {
      FReader.SkipValue();
      continue;
    }
    FReader.ReadBeginObject();
    std::string key = FReader.ReadName();
    // A null value drops the key. A key that comes twice keeps its first place and takes the last
    // value.
    if (FReader.IsNull()) {
      FReader.SkipValue();
    } else if (auto value = ReadNewObject(AValueClass)) {
      ADictionary->AddOrSetValue(key, std::move(value));
    }
    FReader.ReadEndObject();
  }
  FReader.ReadEndArray();
}

std::unique_ptr<TObject> TVgReader::ReadNewObject(const TVgClassInfo* ABase) {
  FReader.ReadBeginObject();
  std::string name;
  ReadTypeMember(&name);
  // Without a class name in the text, the object is made as the expected base class.
  if (name.empty()) name = ABase != nullptr ? ABase->ClassName() : std::string("TObject");
  std::unique_ptr<TObject> object;
  // The IOReference object is asked first, as a factory and then as a resolver; the registry is
  // used only when both give nothing.
  if (auto* factory = QueryHook<IVgObjectFactory>(FSettings.IOReference)) object = factory->CreateObject(name, ABase);
  if (!object)
    if (auto* resolver = QueryHook<IVgObjectReferenceResolver>(FSettings.IOReference))
      object = resolver->CreateObject(name, ABase);
  if (!object) object = TVgPersistence::CreateObject(name, ABase, FSettings.IgnoreUnknownClasses);
  // For an ignored class the object is null, and ReadMembers then skips each member, so the reader
  // still ends up behind the whole object.
  ReadMembers(object.get());
  FReader.ReadEndObject();
  return object;
}

void TVgReader::ReadMembers(TObject* ATarget) {
  const TVgClassInfo* cls = ATarget != nullptr ? ATarget->ClassType() : nullptr;
  auto* filter = QueryHook<IVgPropertyFilter>(ATarget);
  const bool isFont = Has(cls, afFont);
  size_t hint = 0;  // members written by this library come in the order of the property list
  while (FReader.HasNext()) {
    const std::string name = FReader.ReadName();
    const TVgPropInfo* p = cls != nullptr ? cls->FindProperty(name, hint) : nullptr;
    // Unknown, filtered and excluded members are skipped with their value, so a text with extra
    // members still loads.
    if (p == nullptr ||
        (filter != nullptr ? !filter->CanLoadProperty(ATarget, p->Name, p->Kind) : IsExcluded(p->Name))) {
      FReader.SkipValue();
      continue;
    }
    bool canRead = true;
    if (OnCustomReadProperty) OnCustomReadProperty(ATarget, p->Name, p->Kind, FReader, canRead);
    // There is no skip here: a hook that clears canRead must have consumed the value itself, or
    // the next name would be read from the wrong place.
    if (!canRead) continue;
    ReadProperty(ATarget, p);
    // A size given in pixels at 96 per inch becomes points.
    if (isFont && p->Name == "Size" && FReader.HasNext() && FReader.PeekName() == "IsFMX") {
      FReader.ReadName();
      // The size was stored as read and is now converted: 12 pixels become 12 / 96 * 72 = 9
      // points.
      if (FReader.ReadBoolean() && p->GetOrd && p->SetOrd)
        p->SetOrd(*ATarget,
                  static_cast<int64_t>(std::nearbyint(static_cast<double>(p->GetOrd(*ATarget)) / 96.0 * 72.0)));
    }
  }
}

void TVgReader::ReadProperty(TObject* ATarget, const TVgPropInfo* p) {
  if (p->Kind == tkClass) {
    ReadObjectProperty(ATarget, p);
    return;
  }
  // Null leaves a plain value as it was and clears an event handler. A property without a getter
  // accepts nothing but null, which is what the writer puts there.
  if (!p->HasGetter() || FReader.IsNull()) {
    FReader.ReadNull();
    if (p->Kind == tkMethod && p->HasGetter() && p->SetMethod) p->SetMethod(*ATarget, TVgMethod{});
    return;
  }
  // In each case the value is read before the setter is tested, because it must be consumed even
  // when it cannot be stored.
  switch (p->Kind) {
    case tkInteger:
      if (p->IsColorType) {
        const std::string text = FReader.ReadString();
        // For "gcNull" the parser is not called, so this starting value of -1 is what gets stored.
        int64_t value = -1;
        // A text that is no colour leaves the property as it was.
        if ((text == "gcNull" || ParseColor(text, value)) && p->SetOrd) p->SetOrd(*ATarget, value);
      } else {
        const int64_t v = FReader.ReadInteger();
        if (p->SetOrd) p->SetOrd(*ATarget, v);
      }
      return;
    case tkSet: {
      const int64_t v = FReader.ReadInteger();
      if (p->SetOrd) p->SetOrd(*ATarget, v);
      return;
    }
    case tkEnumeration: {
      const int64_t v = p->IsBooleanType ? (FReader.ReadBoolean() ? 1 : 0) : FReader.ReadInteger();
      if (p->SetOrd) p->SetOrd(*ATarget, v);
      return;
    }
    case tkFloat: {
      const double v = FReader.ReadDouble();
      if (p->SetFloat) p->SetFloat(*ATarget, v);
      return;
    }
    case tkInt64: {
      const int64_t v = FReader.ReadInt64();
      if (p->SetOrd) p->SetOrd(*ATarget, v);
      return;
    }
    case tkChar:
    case tkWChar:
    case tkString:
    case tkLString:
    case tkUString: {
      const std::string v = FReader.ReadString();
      if (p->SetStr) p->SetStr(*ATarget, v);
      return;
    }
    case tkMethod: {
      TObject* root = FSettings.RootObject;
      if (root == nullptr || root->ClassType() == nullptr) {
        FReader.ReadNull();  // only null without a root object to find handlers on
        return;
      }
      const std::string name = FReader.ReadString();
      const TVgMethodInfo* m = root->ClassType()->FindMethod(name);
      // A name that the root's class does not know clears the handler; a known one is bound to the
      // root object.
      if (p->SetMethod) p->SetMethod(*ATarget, m != nullptr ? TVgMethod{m, root, {}} : TVgMethod{});
      return;
    }
    default:
      FReader.ReadNull();
      return;
  }
}

void TVgReader::ReadObjectProperty(TObject* ATarget, const TVgPropInfo* p) {
  const TVgClassInfo* declared = p->PropClass;
  TObject* current = p->GetObj ? p->GetObj(*ATarget) : nullptr;
  // The declared class decides that this is a container, and the existing object's own class
  // decides how it is read.
  if (IsContainerClass(declared)) {
    // A container that does not exist has nowhere to put the value.
    if (current == nullptr || !ReadContainer(current, current->ClassType())) FReader.SkipValue();
    return;
  }
  if (auto* resolver = QueryHook<IVgObjectReferenceResolver>(FSettings.IOReference)) {
    if (resolver->NeedsReference(declared)) {
      if (FReader.IsNull()) {
        FReader.ReadNull();
        if (p->SetObj) p->SetObj(*ATarget, nullptr);
      } else {
        // Only the text is kept with the owner and the property; SolveReferences sets the object
        // later. Null needs no look-up and is stored at once.
        FReferences.emplace_back(ATarget, FReader.ReadString(), p);
      }
      return;
    }
  }
  bool assignable = current == nullptr || TVgPersistence::IsComponent(current->ClassType());
  if (OnCustomIsAssignableProperty) OnCustomIsAssignableProperty(ATarget, p->Name, assignable);
  if (assignable) {
    std::string name;
    if (FReader.IsNull())
      FReader.ReadNull();
    else
      name = FReader.ReadString();
    auto* root = dynamic_cast<TComponent*>(FSettings.RootObject);
    if (root == nullptr || !p->SetObj) return;
    // Only components owned directly by the root object are found. An empty or unknown name sets
    // the property to null, and a component of the wrong class leaves it unchanged. Without a root
    // the name is read and dropped.
    TComponent* found = root->FindComponent(name);
    if (found == nullptr)
      p->SetObj(*ATarget, nullptr);
    else if (declared == nullptr || found->InheritsFrom(declared))
      p->SetObj(*ATarget, found);
    return;
  }
  // The existing sub-object is filled in place, not replaced, so pointers to it stay valid.
  ReadInto(current);
}

// ---------------------------------------------------------------------------------------------------------

void InitPersistence() {
  // Comes first because the classes below name TObject as their parent, which is registered here.
  RegisterFrameworkClasses();
  // The reader, writers and reference carry the JSON family: registered so that they have a class name (no
  // published properties, so each is written as its class member alone).
  RegisterVgClass<TVgJSONStreamReader>("TVgJSONStreamReader", "TObject");
  RegisterVgClass<TVgJSONReader>("TVgJSONReader", "TObject");
  RegisterVgClass<TVgJSONStreamWriter>("TVgJSONStreamWriter", "TObject");
  RegisterVgClass<TVgJSONWriter>("TVgJSONWriter", "TObject");
  RegisterVgClass<TVgWriter>("TVgWriter", "TObject");
  RegisterVgClass<TVgReader>("TVgReader", "TObject");
  RegisterVgClass<TVgObjectReference>("TVgObjectReference", "TObject");
  TVgPersistence::SetTypeNameMember("$type");
}

void FinalizePersistence() {
  // The defaults take the place of hooks and object pointers left in the settings before the
  // registry is emptied. InitPersistence must run again before further use.
  TVgPersistence::SetSettings(TVgPersistenceSettings());
  TVgClassRegistry::Instance().Clear();
}

}  // namespace tidewell
