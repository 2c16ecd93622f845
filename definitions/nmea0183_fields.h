#pragma once

// NMEA 0183 field definitions: where a comma field of a sentence sits and how it reads as text, as HTML and
// as a plain value for export, and the letter-code tables the code fields look up.
//
// Every operation takes the whole sentence text as received or built (address field, comma fields, '*' and
// the checksum) and finds its field by comma position: position 1 is the first field after the address.
// Nothing here raises: a field that does not read gives "NA" (or "unknown" for a code).

#include <array>
#include <shared_mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

#include "foundation/data_types.h"
#include "foundation/number_text.h"
#include "messages/nmea0183_text.h"

namespace tidewell {

// Raised by TNMEA0183EnumDescriptions::Add and by the sentence table for a key it holds already.
class ENMEA0183Duplicate : public std::runtime_error {
 public:
  ENMEA0183Duplicate() : std::runtime_error("Duplicates not allowed") {}
};

// The text of a code that has no row.
inline constexpr std::string_view NMEA0183EnumUnknownText = "unknown";

// Codes of one field kind ("A", "E", "N" ...) with their texts; keys are case-sensitive.
// No operation calls another virtual one (Description reads through DescriptionView), so a derived table may
// guard each with its own lock. Codes are only ever added, never changed or removed, so a view of a code's
// text stays valid for the life of the table.
class TNMEA0183EnumDescriptions {
 public:
  TNMEA0183EnumDescriptions() = default;
  virtual ~TNMEA0183EnumDescriptions() = default;
  TNMEA0183EnumDescriptions(const TNMEA0183EnumDescriptions&) = delete;
  TNMEA0183EnumDescriptions& operator=(const TNMEA0183EnumDescriptions&) = delete;

  // Adds a code; a code added twice raises ENMEA0183Duplicate.
  virtual void Add(const std::string& AEnumValue, const std::string& ADescription);
  // Adds the code unless it is present; true when it was added.
  virtual bool AddIfMissing(const std::string& AEnumValue, const std::string& ADescription);
  // The code's text, "unknown" when absent; valid as long as the table.
  virtual std::string_view DescriptionView(std::string_view AEnumKey) const;
  // The same as a string of its own.
  std::string Description(std::string_view AEnumKey) const { return std::string(DescriptionView(AEnumKey)); }
  virtual bool HasKey(std::string_view AEnumKey) const;
  virtual size_t Count() const;

 private:
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, std::string, Hash, std::equal_to<>> Descriptions;
  // The text of each one-character code, nullptr for none: nearly every code of a sentence is one letter or
  // digit, looked up here without hashing. Points into Descriptions, whose nodes never move.
  std::array<const std::string*, 256> FOneCharacter{};
  // A row just added, entered in FOneCharacter when its code is one character.
  void NoteOneCharacter(const std::string& AEnumValue, const std::string& ADescription);
};

// The satellite names by PRN text: the satellite thread adds rows while receive threads read them, so every
// access takes the table's lock.
class TNMEA0183SatellitePRNDescriptions final : public TNMEA0183EnumDescriptions {
 public:
  void Add(const std::string& AEnumValue, const std::string& ADescription) override;
  bool AddIfMissing(const std::string& AEnumValue, const std::string& ADescription) override;
  std::string_view DescriptionView(std::string_view AEnumKey) const override;
  bool HasKey(std::string_view AEnumKey) const override;
  size_t Count() const override;

 private:
  mutable std::shared_mutex FLock;
};

// '.' as decimal separator, dates "ddMMyy", times "hhmmss" and "hhmmss.zz": how numbers in sentence fields
// are read.
const TFormatSettings& NMEA0183FieldFormatSettings();

// The text of the field at comma position AIndex: the sentence is cut at every ',' and '*'; part 0 is the
// address field and the part after the last '*' is the checksum, never a field. "NA" when the sentence has
// no such field. A sentence without '*' (a sentence not yet ended) has no checksum part: its last part is a
// field.
std::string GetNMEA0183FieldStr(std::string_view Data, int AIndex);
namespace detail {
std::string_view CutNMEA0183FieldView(std::string_view Data, int AIndex);
}
// The same as a view into Data (or of "NA"). Inside a TNMEA0183PartsScope of Data it reads the parts cut
// there; else it cuts Data itself (and keeps the parts of the text it cut last, per thread).
inline std::string_view NMEA0183FieldView(std::string_view Data, int AIndex) {
  if (const TNMEA0183SentenceParts* parts = CurrentNMEA0183Parts(); parts && parts->IsOf(Data))
    return parts->Field(AIndex, "NA");
  return detail::CutNMEA0183FieldView(Data, AIndex);
}
// The same text as one HTML cell spanning two columns, markup characters escaped.
std::string GetNMEA0183FieldHtml(std::string_view Data, int AIndex);

// One field of a sentence definition.
class TNMEA0183Field {
 public:
  TNMEA0183Field(int AIndex, std::string ADescription) : FIndex(AIndex), FDescription(std::move(ADescription)) {}
  virtual ~TNMEA0183Field() = default;
  TNMEA0183Field(const TNMEA0183Field&) = delete;
  TNMEA0183Field& operator=(const TNMEA0183Field&) = delete;

  int Index() const { return FIndex; }
  const std::string& Description() const { return FDescription; }

  // The field's text, possibly empty; "NA" past the last field. A field class may read its raw text in its
  // own way: a sentence's identity text and an enumeration's HTML code take it from here.
  virtual std::string GetRawStr(std::string_view Data) const { return std::string(RawView(Data)); }
  // The same as a view into Data.
  std::string_view RawView(std::string_view Data) const;
  // The text as shown: the raw text, "NA" when empty.
  virtual std::string GetAsStr(std::string_view Data) const;
  // The same appended to Out (through GetAsStr unless a field writes it directly).
  virtual void AppendAsStr(std::string_view Data, std::string& Out) const;
  // The raw text read as a decimal number and written back in the general format of Fmt; empty when it is
  // not a number.
  virtual std::string GetAsFmtStr(std::string_view Data, const TFormatSettings& Fmt) const;
  // Two HTML table cells (or one spanning both).
  virtual std::string GetAsHtml(std::string_view Data) const;
  // Whether the raw text may be read as a view (RawView): the field's class reads it as it stands.
  bool ReadsRawDirectly() const;

 protected:
  int FIndex;
  std::string FDescription;
};

// A letter or digit code looked up in a table.
class TNMEA0183EnumField : public TNMEA0183Field {
 public:
  TNMEA0183EnumField(int AIndex, std::string ADescription, const TNMEA0183EnumDescriptions* AEnum)
      : TNMEA0183Field(AIndex, std::move(ADescription)), FEnum(AEnum) {}
  std::string GetAsStr(std::string_view Data) const override;
  void AppendAsStr(std::string_view Data, std::string& Out) const override;
  std::string GetAsHtml(std::string_view Data) const override;

 private:
  const TNMEA0183EnumDescriptions* FEnum;
};

// A value at FIndex and its unit letter at FIndex + 1.
class TNMEA0183UnitField : public TNMEA0183Field {
 public:
  TNMEA0183UnitField(int AIndex, std::string ADescription, const TNMEA0183EnumDescriptions* AEnum)
      : TNMEA0183Field(AIndex, std::move(ADescription)), FEnum(AEnum) {}
  std::string GetAsStr(std::string_view Data) const override;
  void AppendAsStr(std::string_view Data, std::string& Out) const override;
  std::string GetAsHtml(std::string_view Data) const override;

 private:
  const TNMEA0183EnumDescriptions* FEnum;
};

// ddmm.mmm at FIndex, "N" or "S" at FIndex + 1, shown as a latitude.
class TNMEA0183LatitudeField : public TNMEA0183Field {
 public:
  using TNMEA0183Field::TNMEA0183Field;
  std::string GetAsStr(std::string_view Data) const override;
  void AppendAsStr(std::string_view Data, std::string& Out) const override;
  std::string GetAsHtml(std::string_view Data) const override;
  // The angle in radians; false when the field does not read.
  bool GetValue(std::string_view Data, double& Value) const;
};

// dddmm.mmm at FIndex, "E" or "W" at FIndex + 1, shown as a longitude.
class TNMEA0183LongitudeField : public TNMEA0183Field {
 public:
  using TNMEA0183Field::TNMEA0183Field;
  std::string GetAsStr(std::string_view Data) const override;
  void AppendAsStr(std::string_view Data, std::string& Out) const override;
  std::string GetAsHtml(std::string_view Data) const override;
  bool GetValue(std::string_view Data, double& Value) const;
};

// hhmmss with optional decimals of the seconds, shown as a time of day.
class TNMEA0183TimeField : public TNMEA0183Field {
 public:
  using TNMEA0183Field::TNMEA0183Field;
  std::string GetAsStr(std::string_view Data) const override;
  void AppendAsStr(std::string_view Data, std::string& Out) const override;
  std::string GetAsHtml(std::string_view Data) const override;
  // Seconds since midnight; false when the field does not read.
  bool GetValue(std::string_view Data, double& Value) const;
};

// ddmmyy of the years 2000 to 2099, shown as a date.
class TNMEA0183DateField : public TNMEA0183Field {
 public:
  using TNMEA0183Field::TNMEA0183Field;
  std::string GetAsStr(std::string_view Data) const override;
  void AppendAsStr(std::string_view Data, std::string& Out) const override;
  std::string GetAsHtml(std::string_view Data) const override;
  // Days since 1970-01-01; false when the field is not a date that exists.
  bool GetValue(std::string_view Data, double& Value) const;
};

// A value with a fixed unit text.
class TNMEA0183ValueField : public TNMEA0183Field {
 public:
  TNMEA0183ValueField(int AIndex, std::string ADescription, std::string AUnit)
      : TNMEA0183Field(AIndex, std::move(ADescription)), FUnit(std::move(AUnit)) {}
  std::string GetAsStr(std::string_view Data) const override;
  void AppendAsStr(std::string_view Data, std::string& Out) const override;
  std::string GetAsHtml(std::string_view Data) const override;

 private:
  std::string FUnit;
};

}  // namespace tidewell
