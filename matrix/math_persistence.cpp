/*
 * Drives a save by letting object and writer call each other: the writer attaches itself to the
 * object, the object's WriteProperties calls the Store methods, and these forward each value to
 * the attached writer. The static entry points make a writer from a factory for a single save.
 * Loading runs the other way, through the Load hooks, whose defaults here ignore what they get. A
 * process-wide registry behind one mutex maps identifiers to factories for empty objects.
 */
#include "matrix/math_persistence.h"

#include <fstream>
#include <map>
#include <mutex>
#include <stdexcept>

#include "matrix/matrix_errors.h"
#include "platform/ascii_case.h"

namespace tidewell {

void TBaseMathPersistence::LoadDoubleProperty(const std::string&, double) {}
void TBaseMathPersistence::LoadStringProperty(const std::string&, const std::string&) {}
void TBaseMathPersistence::LoadIntProperty(const std::string&, std::int32_t) {}
bool TBaseMathPersistence::LoadObjectProperty(const std::string&, const IMathPersistence&) {
  return false;
}
void TBaseMathPersistence::LoadDoubleArrProperty(const std::string&, std::span<const double>) {}
int TBaseMathPersistence::PropertyKindOf(const std::string&) const {
  return pkNone;
}

void TBaseMathPersistence::SaveToFile(const std::string& FileName, const TMathPersistenceIOFactory& WriterClass) {
  TCustomMathPersistenceIO::StaticSaveToFile(WriterClass, *this, FileName);
}

void TBaseMathPersistence::SaveToStream(std::ostream& Stream, const TMathPersistenceIOFactory& WriterClass) {
  TCustomMathPersistenceIO::StaticSaveToStream(WriterClass, *this, Stream);
}

void TBaseMathPersistence::StoreDoubleArr(const std::string& Name, std::span<const double> Values) {
  // fWriter is set only while WriteObjectProperties runs, so a Store call outside a save throws
  // EMatrixAssertionFailed.
  TW_MATRIX_ASSERT(fWriter != nullptr, "No writer assigned");
  fWriter->WriteDoubleArr(Name, Values);
}

void TBaseMathPersistence::StoreObject(const std::string& Name, TBaseMathPersistence& Value) {
  TW_MATRIX_ASSERT(fWriter != nullptr, "No writer assigned");
  fWriter->WriteObject(Name, Value);
}

void TBaseMathPersistence::StoreHeader(const std::string&, const std::string& Identifier) {
  TW_MATRIX_ASSERT(fWriter != nullptr, "No writer assigned");
  // Every header is an object header, whatever the caller names it.
  fWriter->WriteHeader("obj", Identifier);
}

void TBaseMathPersistence::StoreString(const std::string& Name, const std::string& Value) {
  TW_MATRIX_ASSERT(fWriter != nullptr, "No writer assigned");
  fWriter->WriteString(Name, Value);
}

void TBaseMathPersistence::StoreDouble(const std::string& Name, double Value) {
  TW_MATRIX_ASSERT(fWriter != nullptr, "No writer assigned");
  fWriter->WriteDouble(Name, Value);
}

void TBaseMathPersistence::StoreInt(const std::string& Name, std::int32_t Value) {
  TW_MATRIX_ASSERT(fWriter != nullptr, "No writer assigned");
  fWriter->WriteInt(Name, Value);
}

// Serves the root object and, when a writer's WriteObject calls it, nested ones: the child gets
// the same writer while the parent stays attached to it.
void TCustomMathPersistenceIO::WriteObjectProperties(TBaseMathPersistence& Obj) {
  // Remembered instead of assumed null: an object met again inside its own save gets the outer
  // writer back, so its remaining Store calls still work.
  TCustomMathPersistenceIO* const previous = Obj.fWriter;
  Obj.fInList = false;
  Obj.fWriter = this;
  try {
    Obj.StoreHeader("", Obj.PersistenceId());
    Obj.WriteProperties();
  } catch (...) {
    Obj.fWriter = previous;
    throw;
  }
  Obj.fWriter = previous;
}

void TCustomMathPersistenceIO::SaveToStream(TBaseMathPersistence& Obj, std::ostream& Stream) {
  // Set before BeginWrite so that the writer's overrides can reach the target through Stream().
  // Cleared on both exits, because the stream belongs to the caller and may not outlive this call.
  fStream = &Stream;
  try {
    BeginWrite();
    WriteObjectProperties(Obj);
    EndWrite();
  } catch (...) {
    fStream = nullptr;
    throw;
  }
  fStream = nullptr;
}

void TCustomMathPersistenceIO::SaveToFile(TBaseMathPersistence& Obj, const std::string& FileName) {
  // An existing file is emptied here, before the first property is written. A failed open throws
  // before the object is touched.
  std::ofstream file(FileName, std::ios::binary | std::ios::trunc);
  if (!file) throw std::runtime_error("Cannot create file \"" + FileName + "\"");
  SaveToStream(Obj, file);
}

void TCustomMathPersistenceIO::StaticSaveToStream(const TMathPersistenceIOFactory& WriterClass,
                                                  TBaseMathPersistence& Obj, std::ostream& Stream) {
  const std::unique_ptr<TCustomMathPersistenceIO> writer = WriterClass();
  writer->SaveToStream(Obj, Stream);
}

void TCustomMathPersistenceIO::StaticSaveToFile(const TMathPersistenceIOFactory& WriterClass,
                                                TBaseMathPersistence& Obj, const std::string& FileName) {
  const std::unique_ptr<TCustomMathPersistenceIO> writer = WriterClass();
  writer->SaveToFile(Obj, FileName);
}

IMathPersistence TCustomMathPersistenceIO::LoadFromFile(const std::string& FileName) {
  std::ifstream file(FileName, std::ios::binary);
  if (!file) throw std::runtime_error("Cannot open file \"" + FileName + "\"");
  return LoadFromStream(file);
}

namespace {

struct TClassRegistry {
  std::mutex lock;
  std::map<std::string, TMathPersistenceFactory, TLessTextAscii> classes;
};

TClassRegistry& Registry() {
  // Built on the first call, so a registration made during static initialisation finds a
  // constructed map whatever the order of the source files.
  static TClassRegistry registry;
  return registry;
}

}  // namespace

void RegisterMathPersistenceClass(const std::string& Identifier, TMathPersistenceFactory Factory) {
  std::lock_guard guard(Registry().lock);
  // Registering an identifier again replaces its factory.
  Registry().classes[Identifier] = std::move(Factory);
}

IMathPersistence CreateMathPersistenceObject(const std::string& Identifier) {
  // Copied under the lock but called after its release: a factory may then use the registry itself
  // without deadlocking on the non-recursive mutex, and a concurrent clear cannot destroy it while
  // it runs.
  TMathPersistenceFactory factory;
  {
    std::lock_guard guard(Registry().lock);
    auto it = Registry().classes.find(Identifier);
    if (it == Registry().classes.end()) return nullptr;
    factory = it->second;
  }
  return factory();
}

void ClearMathPersistenceClasses() {
  std::lock_guard guard(Registry().lock);
  Registry().classes.clear();
}

}  // namespace tidewell
