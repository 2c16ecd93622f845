#pragma once

// Saving library objects (matrices, statistical tests) as a sequence of named, typed properties through an
// exchangeable writer, and rebuilding them by feeding the named properties back into the object's hooks. No
// concrete stream format ships with the library: a writer class supplies one.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace tidewell {

class TCustomMathPersistenceIO;
class TBaseMathPersistence;
using IMathPersistence = std::shared_ptr<TBaseMathPersistence>;

// What a property is, as PropertyKindOf reports it.
enum TMathPropertyKind : int { pkNone = 0, pkDoubleArr = 1, pkInteger = 2, pkString = 3 };

using TMathPersistenceIOFactory = std::function<std::unique_ptr<TCustomMathPersistenceIO>()>;

class TBaseMathPersistence {
 public:
  virtual ~TBaseMathPersistence() = default;

  // Reading: a reader creates the object empty and passes the saved properties in their saved order. Names
  // are compared without regard to case. The defaults ignore the property.
  virtual void LoadDoubleProperty(const std::string& Name, double Value);
  virtual void LoadStringProperty(const std::string& Name, const std::string& Value);
  virtual void LoadIntProperty(const std::string& Name, std::int32_t Value);
  // True when the object took the property.
  virtual bool LoadObjectProperty(const std::string& Name, const IMathPersistence& Value);
  virtual void LoadDoubleArrProperty(const std::string& Name, std::span<const double> Values);

  // The identifier written in the header.
  virtual std::string PersistenceId() const = 0;
  virtual int PropertyKindOf(const std::string& Name) const;

  void SaveToFile(const std::string& FileName, const TMathPersistenceIOFactory& WriterClass);
  void SaveToStream(std::ostream& Stream, const TMathPersistenceIOFactory& WriterClass);

 protected:
  virtual void WriteProperties() = 0;

  void StoreDoubleArr(const std::string& Name, std::span<const double> Values);
  void StoreObject(const std::string& Name, TBaseMathPersistence& Value);
  void StoreHeader(const std::string& Name, const std::string& Identifier);
  void StoreString(const std::string& Name, const std::string& Value);
  void StoreDouble(const std::string& Name, double Value);
  void StoreInt(const std::string& Name, std::int32_t Value);

 private:
  friend class TCustomMathPersistenceIO;
  TCustomMathPersistenceIO* fWriter = nullptr;
  bool fInList = false;
};

// The writer and reader of one stream format.
class TCustomMathPersistenceIO {
 public:
  virtual ~TCustomMathPersistenceIO() = default;

  virtual void BeginWrite() = 0;
  virtual void EndWrite() = 0;
  virtual void WriteHeader(const std::string& Name, const std::string& Identifier) = 0;
  virtual void WriteDouble(const std::string& Name, double Value) = 0;
  virtual void WriteString(const std::string& Name, const std::string& Value) = 0;
  virtual void WriteInt(const std::string& Name, std::int32_t Value) = 0;
  virtual void WriteDoubleArr(const std::string& Name, std::span<const double> Values) = 0;
  // Writes a nested object (its header and properties) as the value of Name.
  virtual void WriteObject(const std::string& Name, TBaseMathPersistence& Value) = 0;
  virtual IMathPersistence LoadFromStream(std::istream& Stream) = 0;

  // Writes Obj's header and properties between BeginWrite and EndWrite; the writer is detached from Obj on
  // every way out.
  void SaveToStream(TBaseMathPersistence& Obj, std::ostream& Stream);
  void SaveToFile(TBaseMathPersistence& Obj, const std::string& FileName);
  IMathPersistence LoadFromFile(const std::string& FileName);

  // Class-level saves: a writer of WriterClass is made for this one save and freed afterwards, also when the
  // save fails.
  static void StaticSaveToStream(const TMathPersistenceIOFactory& WriterClass, TBaseMathPersistence& Obj,
                                 std::ostream& Stream);
  static void StaticSaveToFile(const TMathPersistenceIOFactory& WriterClass, TBaseMathPersistence& Obj,
                               const std::string& FileName);

 protected:
  // Runs Obj's header and properties through this writer (for nested objects of WriteObject).
  void WriteObjectProperties(TBaseMathPersistence& Obj);
  std::ostream* Stream() const { return fStream; }

 private:
  std::ostream* fStream = nullptr;
};

// The classes a reader can rebuild, by persistence identifier: each factory creates an empty object.
using TMathPersistenceFactory = std::function<IMathPersistence()>;
void RegisterMathPersistenceClass(const std::string& Identifier, TMathPersistenceFactory Factory);
// An empty object of that class, or null for an unknown identifier.
IMathPersistence CreateMathPersistenceObject(const std::string& Identifier);
// Empties the registry (start-up and shutdown of the library).
void ClearMathPersistenceClasses();

}  // namespace tidewell
