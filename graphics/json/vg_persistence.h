#pragma once

// JSON persistence of objects through their published properties: no class writes its own serialisation.
// An object is written as {"$type":"<class>", <properties sorted without regard to case>}; containers
// (generic lists and dictionaries, lists, collections, string lists, pictures) as arrays or strings. The
// reader accepts exactly that shape, skips members it has no property for and builds new objects through
// their registered classes.
//
// Settings: one process-wide set, of which every save and load takes a private copy at entry. Changes a
// save or load makes for its duration (the JSON routines empty TypeNameMember, set IOReference, ...) are
// made on that copy only, so they never show in the process-wide set nor tear another thread's load. The
// one exception is the exclusion list of a save: the writer reads the process-wide list at every property,
// so a list set while a writer exists (by hand, or by a write hook in the middle of a save) holds from the
// next property on; a save or writer given settings of its own puts their list in place for its duration
// and the previous one back at its end. Saves therefore must not run beside other saves. Setting
// IOReference, RootObject or ExcludeProperties on a writer or reader by hand sets the process-wide value as
// well, so the saves and loads that follow use it too.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/json/json_reader.h"
#include "graphics/json/json_writer.h"
#include "graphics/json/oziverav.h"
#include "graphics/json/vg_classes.h"
#include "graphics/json/vg_errors.h"
#include "graphics/json/vg_rtti.h"

namespace tidewell {

class EVgReaderException : public EVgException {
 public:
  using EVgException::EVgException;
};

// A file that cannot be opened, read or replaced.
class EVgFileError : public EVgException {
 public:
  using EVgException::EVgException;
};

// A file whose text could not be read into the object: names the file and the line and column (in
// characters) where reading stopped, beside the message of the error that stopped it. That error itself is
// nested (std::rethrow_if_nested).
class EVgFileReadError : public EVgException {
 public:
  EVgFileReadError(const std::filesystem::path& AFileName, size_t ALine, size_t AColumn, const std::string& AReason);
  const std::filesystem::path& FileName() const { return FFileName; }
  size_t Line() const { return FLine; }
  size_t Column() const { return FColumn; }
  // The message of the error that stopped the read.
  const std::string& Reason() const { return FReason; }

 private:
  std::filesystem::path FFileName;
  size_t FLine, FColumn;
  std::string FReason;
};

using TVgObjectArray = std::vector<std::unique_ptr<TObject>>;
using TVgExcludePropertyListArray = std::vector<std::string>;
using TVgObjectExcludePropertyListArray = std::vector<std::string>;

using TVgWriterCustomWritePropertyEvent =
    std::function<void(TObject* AObject, const std::string& APropertyName, TTypeKind APropertyKind,
                       TVgJSONWriter& AWriter, bool& ACanWrite)>;
using TVgWriterCustomIsAssignablePropertyEvent =
    std::function<void(TObject* AObject, const std::string& APropertyName, bool& AIsAssignable)>;
using TVgReaderCustomReadPropertyEvent =
    std::function<void(TObject* AObject, const std::string& APropertyName, TTypeKind APropertyKind,
                       TVgJSONReader& AReader, bool& ACanRead)>;

// --- hooks an object may implement (no class of the library does) ---

// Asked on IOReference: creates objects and turns object references into texts and back.
class IVgObjectReferenceResolver {
 public:
  virtual ~IVgObjectReferenceResolver() = default;
  virtual std::unique_ptr<TObject> CreateObject(const std::string& AClassName, const TVgClassInfo* ABaseClass) = 0;
  virtual bool NeedsReference(const TVgClassInfo* AClass) = 0;
  virtual std::string GetReference(TObject* AObject) = 0;
  virtual TObject* FindReference(const std::string& AReference) = 0;
  virtual void FixOwner(TObject* AItem, TObject* AList) = 0;
};

// Asked on IOReference, before the resolver: creates objects by class name.
class IVgObjectFactory {
 public:
  virtual ~IVgObjectFactory() = default;
  virtual std::unique_ptr<TObject> CreateObject(const std::string& AClassName, const TVgClassInfo* ABaseClass) = 0;
};

// Asked on the object being saved or loaded; when present it alone decides which properties go.
class IVgPropertyFilter {
 public:
  virtual ~IVgPropertyFilter() = default;
  virtual bool CanSaveProperty(TObject* AObject, const std::string& APropertyName, TTypeKind AKind) = 0;
  virtual bool CanLoadProperty(TObject* AObject, const std::string& APropertyName, TTypeKind AKind) = 0;
};

// Asked on a list, dictionary or collection: the class of its items.
class IVgItemClassProvider {
 public:
  virtual ~IVgItemClassProvider() = default;
  virtual const TVgClassInfo* GetItemClass() = 0;
};

// Asked on a collection: makes the new item for a loaded object.
class IVgCollectionItemFactory {
 public:
  virtual ~IVgCollectionItemFactory() = default;
  virtual TCollectionItem* AddItem(TObject* AObject) = 0;
};

struct TVgPersistenceSettings {
  std::string TypeNameMember;  // "$type" once the graphics library is initialised
  bool IgnoreUnknownClasses = false;
  TObject* RootObject = nullptr;
  TVgExcludePropertyListArray ExcludeProperties;
  TObject* IOReference = nullptr;
  TVgWriterCustomWritePropertyEvent OnCustomWriteProperty;
  TVgReaderCustomReadPropertyEvent OnCustomReadProperty;
};

// Class operations only.
class TVgPersistence {
 public:
  TVgPersistence() = delete;

  // --- the process-wide settings (thread-safe) ---
  static TVgPersistenceSettings Settings();
  static void SetSettings(TVgPersistenceSettings ASettings);
  static std::string TypeNameMember();
  static void SetTypeNameMember(std::string AValue);
  static bool IgnoreUnknownClasses();
  static void SetIgnoreUnknownClasses(bool AValue);
  static TObject* RootObject();
  static void SetRootObject(TObject* AValue);
  static TVgExcludePropertyListArray ExcludeProperties();
  static void SetExcludeProperties(TVgExcludePropertyListArray AValue);
  static TObject* IOReference();
  static void SetIOReference(TObject* AValue);
  static TVgWriterCustomWritePropertyEvent OnCustomWriteProperty();
  static void SetOnCustomWriteProperty(TVgWriterCustomWritePropertyEvent AValue);
  static TVgReaderCustomReadPropertyEvent OnCustomReadProperty();
  static void SetOnCustomReadProperty(TVgReaderCustomReadPropertyEvent AValue);
  // True while a reader on this thread is reading a description into objects: a setter can tell a value read
  // from a save from one the program writes.
  static bool Reading();
  // Turns a system colour (0xFF in the top byte) into its current RGB for writing. Installed by the owner of
  // the system-colour table; until then a system colour is written from its low three bytes.
  using TVgSystemColorResolver = TVgColor32 (*)(TVgColor32 AColor);
  static void SetSystemColorResolver(TVgSystemColorResolver AResolver);

  // --- property descriptions ---
  // These and the class tests below are class-wide helpers: static, since a C++ class has no virtual class
  // functions, and nothing derives from this class to replace them (the writer and the reader call them
  // directly).
  static TTypeKind GetPropInfoType(const TVgPropInfo* APropInfo) { return APropInfo->Kind; }
  static const std::string& GetPropInfoName(const TVgPropInfo* APropInfo) { return APropInfo->Name; }
  static const std::string& GetPropInfoTypeName(const TVgPropInfo* APropInfo) { return APropInfo->TypeName; }
  // The base type of an enumeration ("Boolean" for the Boolean types).
  static const std::string& GetPropInfoDataTypeInfo(const TVgPropInfo* APropInfo) { return APropInfo->BaseTypeName; }
  static const TVgClassInfo* GetPropInfoDataTypeInfoClassType(const TVgPropInfo* APropInfo) {
    return APropInfo->PropClass;
  }
  static bool IsWriteOnly(const TVgPropInfo* APropInfo) { return !APropInfo->HasGetter(); }
  static bool IsReadOnly(const TVgPropInfo* APropInfo) { return !APropInfo->HasSetter(); }
  // A tkClass property whose value is nil or a component.
  static bool IsAssignableProperty(const TObject* AObject, const TVgPropInfo* APropInfo);
  // These take a type name and compare it whole, exactly.
  static bool IsColor(std::string_view ATypeName);
  static bool IsStrokeKind(std::string_view ATypeName) { return ATypeName == "TVgGraphicsStrokeKind"; }
  static bool IsFillKind(std::string_view ATypeName) { return ATypeName == "TVgGraphicsFillKind"; }
  static bool IsDate(std::string_view ATypeName) { return ATypeName == "TDate"; }
  static bool IsDateTime(std::string_view ATypeName) { return ATypeName == "TDateTime"; }
  static bool IsTime(std::string_view ATypeName) { return ATypeName == "TTime"; }
  // The member name of an enumeration value ("" when out of range).
  static std::string GetEnumName(const TVgPropInfo* APropInfo, int AValue);
  // Appends the member names of the property's enumeration (of a set: its element enumeration).
  static void GetEnumValues(TStrings& AValues, const TVgPropInfo* APropInfo);

  // --- class tests, by registered name through the ancestors ---
  static const TVgClassInfo* GetGenericListType(const TVgClassInfo* AClass);
  static const TVgClassInfo* GetGenericDictionaryValueType(const TVgClassInfo* AClass);
  static bool IsGenericList(const TVgClassInfo* AClass, std::string_view AType = {});
  static bool IsGenericDictionary(const TVgClassInfo* AClass);
  static bool IsCollection(const TVgClassInfo* AClass);
  static bool IsComponent(const TVgClassInfo* AClass);
  static bool IsControl(const TVgClassInfo* AClass);
  static bool IsList(const TVgClassInfo* AClass);
  static bool IsDescendingClass(const TVgClassInfo* AClass, const std::vector<std::string>& AClassParentList);
  static bool IsBitmap(const TVgClassInfo* AClass);
  static bool IsStrings(const TVgClassInfo* AClass);

  // A new object of the named class through its own constructor; see the reader for the rules. nullptr
  // for an unknown class (or one of another base) when IgnoreUnknownClasses is set.
  static std::unique_ptr<TObject> CreateObject(const std::string& AClassName, const TVgClassInfo* ABaseClass,
                                               bool AIgnoreUnknownClasses);
  static std::unique_ptr<TObject> CreateObject(const std::string& AClassName, const TVgClassInfo* ABaseClass) {
    return CreateObject(AClassName, ABaseClass, IgnoreUnknownClasses());
  }

  // --- entry points (each works on a copy of the settings: the process-wide ones, or those given) ---
  // Raises the writer's errors; a stream that does not take the text raises TVgJSONStreamWriter::EWriteFailed.
  static void SaveSettingsToStream(TObject* AObject, std::ostream& AStream);
  static void SaveSettingsToStream(TObject* AObject, std::ostream& AStream, const TVgPersistenceSettings& ASettings);
  // Replaces the file as a whole (a temporary file renamed over it): a failed save leaves the old file.
  static void SaveSettingsToFile(TObject* AObject, const std::filesystem::path& AFileName);
  static void SaveSettingsToFile(TObject* AObject, const std::filesystem::path& AFileName,
                                 const TVgPersistenceSettings& ASettings);
  // Reads from the stream's start. References recorded while loading are not solved.
  static void LoadSettingsFromStream(TObject* AObject, std::istream& AStream);
  static void LoadSettingsFromStream(TObject* AObject, std::istream& AStream, const TVgPersistenceSettings& ASettings);
  static void LoadSettingsFromFile(TObject* AObject, const std::filesystem::path& AFileName);
  static void LoadSettingsFromFile(TObject* AObject, const std::filesystem::path& AFileName,
                                   const TVgPersistenceSettings& ASettings);
};

// Writes objects as JSON (compact) into a stream. The text reaches the stream on Flush, or at the latest
// when the writer is destroyed.
class TVgWriter : public TObject, public TVgJSONFamily {
  TW_VG_CLASS()
 protected:
  TObject* Self() override { return this; }

 public:
  // Takes a copy of the process-wide settings, or of those given; the exclusion list is always read from
  // the process-wide setting. Given settings put their exclusion list there until the writer is destroyed,
  // which puts the previous list back (unless SetExcludeProperties chose one on the way).
  explicit TVgWriter(std::ostream& AStream);
  TVgWriter(std::ostream& AStream, const TVgPersistenceSettings& ASettings);
  ~TVgWriter() override;
  TVgWriter(const TVgWriter&) = delete;
  TVgWriter& operator=(const TVgWriter&) = delete;

  TVgJSONWriter& JSONWriter() { return FWriter; }
  TObject* IOReference() const { return FSettings.IOReference; }
  // These three set the process-wide value too.
  void SetIOReference(TObject* AValue) {
    FSettings.IOReference = AValue;
    TVgPersistence::SetIOReference(AValue);
  }
  TObject* RootObject() const { return FSettings.RootObject; }
  void SetRootObject(TObject* AValue) {
    FSettings.RootObject = AValue;
    TVgPersistence::SetRootObject(AValue);
  }
  const TVgExcludePropertyListArray& ExcludeProperties() const { return FSettings.ExcludeProperties; }
  void SetExcludeProperties(TVgExcludePropertyListArray AValue) {
    TVgPersistence::SetExcludeProperties(AValue);
    FSettings.ExcludeProperties = std::move(AValue);
    FRestoreExcludes = false;
  }
  const std::string& TypeNameMember() const { return FSettings.TypeNameMember; }
  void SetTypeNameMember(std::string AValue) { FSettings.TypeNameMember = std::move(AValue); }
  TVgWriterCustomWritePropertyEvent OnCustomWriteProperty;
  TVgWriterCustomIsAssignablePropertyEvent OnCustomIsAssignableProperty;

  // AObject by the value rules (nil gives null).
  void Write(TObject* AObject);
  // {"<AName>":[<object value of each element>]}
  void WriteArray(const std::string& AName, const std::vector<TObject*>& AArray);
  // Moves the text into the stream; raises TVgJSONStreamWriter::EWriteFailed when the stream refuses it.
  void Flush() { FWriter.Flush(); }

 private:
  void WriteValue(TObject* AValue);
  void WriteObject(TObject* AObject);
  void WriteProperty(TObject* AObject, const TVgPropInfo* AProp);
  void WriteColor(int64_t AValue);
  // Asks the process-wide list, so that a list set during the save counts from the next property on.
  static bool IsExcluded(const std::string& AName);

  TVgPersistenceSettings FSettings;
  TVgJSONWriter FWriter;
  // The process-wide list before given settings replaced it, put back by the destructor.
  TVgExcludePropertyListArray FPreviousExcludes;
  bool FRestoreExcludes = false;
};

// A reference read from the JSON, to be solved by SolveReferences.
struct TVgObjectReference : public TObject, public TVgJSONFamily {
  TW_VG_CLASS()
 protected:
  TObject* Self() override { return this; }

 public:
  TVgObjectReference(TObject* AInstance, std::string AId, const TVgPropInfo* AProp)
      : Instance(AInstance), Prop(AProp), Id(std::move(AId)) {}
  TObject* Instance;
  const TVgPropInfo* Prop;
  std::string Id;
};

class TVgReader : public TObject, public TVgJSONFamily {
  TW_VG_CLASS()
 protected:
  TObject* Self() override { return this; }

 public:
  // Reads the stream from its current position (which should be its start).
  explicit TVgReader(std::istream& AStream);
  TVgReader(std::istream& AStream, const TVgPersistenceSettings& ASettings);
  TVgReader(std::string AText, const TVgPersistenceSettings& ASettings);
  TVgReader(const TVgReader&) = delete;
  TVgReader& operator=(const TVgReader&) = delete;

  TVgJSONReader& JSONReader() { return FReader; }
  TObject* IOReference() const { return FSettings.IOReference; }
  // These three set the process-wide value too.
  void SetIOReference(TObject* AValue) {
    FSettings.IOReference = AValue;
    TVgPersistence::SetIOReference(AValue);
  }
  TObject* RootObject() const { return FSettings.RootObject; }
  void SetRootObject(TObject* AValue) {
    FSettings.RootObject = AValue;
    TVgPersistence::SetRootObject(AValue);
  }
  const TVgExcludePropertyListArray& ExcludeProperties() const { return FSettings.ExcludeProperties; }
  void SetExcludeProperties(TVgExcludePropertyListArray AValue) {
    TVgPersistence::SetExcludeProperties(AValue);
    FSettings.ExcludeProperties = std::move(AValue);
  }
  const std::string& TypeNameMember() const { return FSettings.TypeNameMember; }
  void SetTypeNameMember(std::string AValue) { FSettings.TypeNameMember = std::move(AValue); }
  bool IgnoreUnknownClasses() const { return FSettings.IgnoreUnknownClasses; }
  void SetIgnoreUnknownClasses(bool AValue) { FSettings.IgnoreUnknownClasses = AValue; }
  TVgReaderCustomReadPropertyEvent OnCustomReadProperty;
  TVgWriterCustomIsAssignablePropertyEvent OnCustomIsAssignableProperty;

  // Reads the next value into the existing object.
  void Read(TObject* AObject);
  // Reads a new object whose class the JSON names (AClass when it names none); it must descend from AClass.
  std::unique_ptr<TObject> Read(const TVgClassInfo* AClass);
  // In the next object, the array member AName as new objects; the object's closing brace stays unread.
  TVgObjectArray ReadArray(const std::string& AName);
  void SolveReferences();
  const std::vector<TVgObjectReference>& References() const { return FReferences; }

 private:
  void ReadInto(TObject* ATarget);
  // The container rules; false when the class is no container.
  bool ReadContainer(TObject* ATarget, const TVgClassInfo* AClass);
  std::unique_ptr<TObject> ReadNewObject(const TVgClassInfo* ABase);
  void ReadTypeMember(std::string* AClassName);
  void ReadMembers(TObject* ATarget);
  void ReadProperty(TObject* ATarget, const TVgPropInfo* AProp);
  void ReadObjectProperty(TObject* ATarget, const TVgPropInfo* AProp);
  void ReadObjectList(TObject* AList, const TVgClassInfo* AItemClass);
  void ReadCollection(TCollection* ACollection);
  void ReadDictionary(TGenericDictionaryBase* ADictionary, const TVgClassInfo* AValueClass);
  bool IsExcluded(const std::string& AName) const {
    return !FSettings.ExcludeProperties.empty() &&
           ROziVerav::IndexOfTextInArray(AName, FSettings.ExcludeProperties) >= 0;
  }

  std::vector<TVgObjectReference> FReferences;
  TVgPersistenceSettings FSettings;
  TVgJSONReader FReader;
};

// The graphics library's init step: sets TypeNameMember to "$type" and registers the framework classes.
void InitPersistence();
// Empties the settings and the class registry.
void FinalizePersistence();

}  // namespace tidewell
