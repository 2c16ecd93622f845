#pragma once

// One NMEA 2000 enumeration: the texts of the values of one lookup field (manufacturer codes, device
// classes, the code list of a PGN field ...), and the process-wide registry of enumerations that were given
// a name (those the user definitions file adds).

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tidewell {

// The text of a value that has no row.
inline constexpr std::string_view N2kEnumUnknownText = "unknown";

// Raised by TN2kEnumDescriptions::Add for a value the enumeration already holds.
class EN2kEnumDuplicate : public std::runtime_error {
 public:
  EN2kEnumDuplicate() : std::runtime_error("Duplicates not allowed") {}
};

class TN2kEnumDescriptions;

// Enumerations by name, compared case-sensitively. It does not own them.
using TN2kEnumDescriptionsMap = std::unordered_map<std::string, TN2kEnumDescriptions*>;

// The registry of named enumerations. It exists from its first use on, so a named enumeration can be
// created at any time. Written only while the program starts (single thread).
TN2kEnumDescriptionsMap& N2kEnumDescriptionsByName();

// No operation calls another virtual operation except AddRange, which adds through Add, and Description,
// which reads through DescriptionView, so a derived class may guard each one with a lock of its own.
//
// Rows are only ever added, never changed or removed, so the text of a row stays where it is for the life of
// the table: DescriptionView hands out a view of it without a copy (the value texts of received messages are
// written from it), even while another thread adds rows.
class TN2kEnumDescriptions {
 public:
  // A non-empty name not yet in N2kEnumDescriptionsByName registers the new object under it; a second
  // enumeration of the same name works on its own but is not registered (the first one wins).
  explicit TN2kEnumDescriptions(std::string_view AEnumName = {});
  // Leaves the registry when the object is the one registered under its name, so that the registry never
  // points to a dead object.
  virtual ~TN2kEnumDescriptions();

  TN2kEnumDescriptions(const TN2kEnumDescriptions&) = delete;
  TN2kEnumDescriptions& operator=(const TN2kEnumDescriptions&) = delete;

  const std::string& EnumName() const { return FEnumName; }

  // Adds a value with its text; a value already present raises EN2kEnumDuplicate.
  virtual void Add(uint64_t AEnumValue, std::string ADescription);
  // Adds the value unless it is present; true when it was added.
  virtual bool AddIfMissing(uint64_t AEnumValue, std::string ADescription);
  // Adds the same text for every value from AEnumStart to AEnumEnd inclusive, in ascending order, each
  // through Add; nothing when AEnumEnd is below AEnumStart. The whole unsigned range is allowed.
  void AddRange(uint64_t AEnumStart, uint64_t AEnumEnd, const std::string& ADescription);

  // The value's text, or "unknown" when the value has none; valid as long as the table.
  virtual std::string_view DescriptionView(uint64_t AEnumKey) const;
  // The same as a string of its own.
  std::string Description(uint64_t AEnumKey) const { return std::string(DescriptionView(AEnumKey)); }
  virtual bool HasKey(uint64_t AEnumKey) const;
  virtual size_t Count() const;

  // The keys in ascending unsigned order.
  virtual std::vector<uint64_t> SortedKeys() const;

  // Appends one line per value to Strings in ascending key order: with AddKey "%5d, %s" (the key as a
  // signed decimal right-aligned in five places, so sign-extended negative user values read as such),
  // else the text alone. Returns the keys in line order so that a caller maps a line index back to its
  // value. Without Strings nothing is added and the result is empty.
  virtual std::vector<uint64_t> GetAsStrings(std::vector<std::string>* Strings, bool AddKey) const;

 protected:
  std::unordered_map<uint64_t, std::string> Descriptions;

 private:
  // Every value below this has its row (or null) in FSmall as well: most values looked up are small codes, read
  // there without hashing. FSmall changes only where Descriptions does (in Add), under the same lock where a
  // derived class keeps one.
  static constexpr uint64_t SmallKeys = 256;
  void Indexed(uint64_t AEnumValue, const std::string& ADescription);

  std::string FEnumName;
  std::vector<const std::string*> FSmall;  // by value; as long as the largest small value added
};

}  // namespace tidewell
