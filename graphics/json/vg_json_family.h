#pragma once

// One object as JSON through the persistence (its published properties), and the JSON family of operations
// that the library's classes carry on top of these routines.

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "graphics/json/vg_rtti.h"

namespace tidewell {

std::string ObjectToJSON(TObject* AObject);
std::string ObjectToJSON(TObject* AObject, const std::vector<std::string>& AExcludedProperties);
// Loads with IOReference = AObject and no class-name member, for this load only (also when it raises).
void ObjectFromJSON(TObject* AObject, const std::string& AText);
void ObjectToJSONStream(TObject* AObject, std::ostream& AStream);
void ObjectFromJSONStream(TObject* AObject, std::istream& AStream);
void ObjectToJSONFile(TObject* AObject, const std::filesystem::path& AFileName);
void ObjectFromJSONFile(TObject* AObject, const std::filesystem::path& AFileName);
void ObjectLog(TObject* AObject);

// The JSON family a class of the library carries, through the routines above.
class TVgJSONFamily {
 public:
  virtual ~TVgJSONFamily() = default;
  std::string ToJSON() { return ObjectToJSON(Self()); }
  std::string ToJSON(const std::vector<std::string>& AExcludedProperties) {
    return ObjectToJSON(Self(), AExcludedProperties);
  }
  void FromJSON(const std::string& AText) { ObjectFromJSON(Self(), AText); }
  std::string JSON() { return ToJSON(); }
  void SetJSON(const std::string& AText) { FromJSON(AText); }
  void Log() { ObjectLog(Self()); }
  void SaveToJSONFile(const std::filesystem::path& AFileName) { ObjectToJSONFile(Self(), AFileName); }
  void LoadFromJSONFile(const std::filesystem::path& AFileName) { ObjectFromJSONFile(Self(), AFileName); }
  void SaveToJSONStream(std::ostream& AStream) { ObjectToJSONStream(Self(), AStream); }
  void LoadFromJSONStream(std::istream& AStream) { ObjectFromJSONStream(Self(), AStream); }

 protected:
  virtual TObject* Self() = 0;
};

}  // namespace tidewell
