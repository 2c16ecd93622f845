#pragma once

// The NMEA 0183 sentence table: for each three-letter formatter a description and, for some, the fields
// with their texts; the letter-code tables the fields look up; the satellite names the satellite model adds.
//
// Built once by BuildNMEA0183Definitions while the program starts, read without locks afterwards from the
// GUI and the receive threads. The one table written later, NMEA0183SatellitePRNs, guards itself.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "definitions/nmea0183_fields.h"
#include "messages/nmea0183_msg_header.h"

namespace tidewell {

// "None" for an identity field position.
inline constexpr uint16_t NMEA0183NoIdField = 0xFFFF;

// One sentence definition.
class TNMEA0183MsgHeader final : public INMEA0183MsgHeader {
 public:
  TNMEA0183MsgHeader(std::string AMsg, std::string ADescription);

  const std::string& GetMsgFormatter() const override { return FMsg; }
  const std::string& GetDescription() const override { return FDescription; }

  // Appends a field; with IsId its list position becomes the first identity field, or the second when the
  // first is taken (a third is not recorded).
  void AddField(std::unique_ptr<TNMEA0183Field> Field, bool IsId = false);

  int GetFieldCount(std::string_view AMsg) const override;
  int GetFieldIndex(int FieldIndex) const override;
  std::string GetFieldParsedData(std::string_view AMsg, int FieldIndex, std::string_view NewLine) const override;
  void AppendFieldParsedData(std::string_view AMsg, int FieldIndex, std::string& Out,
                             std::string_view NewLine) const override;
  void AppendFieldLine(std::string_view AMsg, int FieldIndex, std::string& Out,
                       std::string_view NewLine) const override;
  void AppendFieldLines(std::string_view AMsg, TParsedLines& Out, std::string_view NewLine) const override;
  std::string GetFieldParsedAsHtml(std::string_view AMsg, int FieldIndex) const override;
  std::string GetAsValueStr(std::string_view AMsg, int FieldIndex, const TFormatSettings& Fmt) const override;
  std::string GetIdentifierStr(std::string_view AMsg) const override;

  // The field at a list position, nullptr past the list.
  const TNMEA0183Field* Field(int FieldIndex) const;
  uint16_t IdField1() const { return FIdField1; }
  uint16_t IdField2() const { return FIdField2; }

 private:
  std::string FMsg;
  std::string FDescription;
  std::vector<std::unique_ptr<TNMEA0183Field>> Fields;
  // Per field, made once when it is added: the text of its line before the value (the caption, the
  // description, ": " and, for a letter-code field, which is shown with its code, "("), and where the
  // description starts in it.
  struct TLineHead {
    std::string Text;
    size_t DescriptionAt = 0;
    bool ShowsCode = false;
  };
  std::vector<TLineHead> FLineHeads;
  // The field's code (when it shows it) and its text, after its line head.
  void AppendFieldValue(std::string_view AMsg, size_t FieldIndex, std::string& Out) const;
  uint16_t FIdField1 = NMEA0183NoIdField;
  uint16_t FIdField2 = NMEA0183NoIdField;
};

// The letter-code tables (nullptr until the table is built).
extern TNMEA0183EnumDescriptions* NMEA0183Statuses;
extern TNMEA0183EnumDescriptions* NMEA0183RpmSources;
extern TNMEA0183EnumDescriptions* NMEA0183References;
extern TNMEA0183EnumDescriptions* NMEA0183AngleReferences;
extern TNMEA0183EnumDescriptions* NMEA0183SpeedUnits;
extern TNMEA0183EnumDescriptions* NMEA0183DistanceUnits;
extern TNMEA0183EnumDescriptions* NMEA0183DepthUnits;
extern TNMEA0183EnumDescriptions* NMEA0183GPSQualities;
extern TNMEA0183EnumDescriptions* NMEA0183ModeIndicators;
extern TNMEA0183EnumDescriptions* NMEA0183NavigationalStatuses;
extern TNMEA0183EnumDescriptions* NMEA0183TemperatureUnits;
extern TNMEA0183EnumDescriptions* NMEA0183EastWest;
extern TNMEA0183EnumDescriptions* NMEA0183SelectionModes;
extern TNMEA0183EnumDescriptions* NMEA0183FixModes;
extern TNMEA0183EnumDescriptions* NMEA0183ResidualModes;
extern TNMEA0183EnumDescriptions* NMEA0183OffsetNorthSouth;
extern TNMEA0183EnumDescriptions* NMEA0183OffsetEastWest;
extern TNMEA0183EnumDescriptions* NMEA0183LeftRight;
extern TNMEA0183EnumDescriptions* NMEA0183AngleLeftRight;
extern TNMEA0183EnumDescriptions* NMEA0183ArrivalStatuses;
// Satellite names by PRN text, empty until the satellite model adds them (see AddNMEA0183SatellitePRN).
extern TNMEA0183EnumDescriptions* NMEA0183SatellitePRNs;

// The definitions by formatter (empty until the table is built). It owns them.
using TNMEA0183Definitions = std::unordered_map<std::string, std::unique_ptr<TNMEA0183MsgHeader>>;
const TNMEA0183Definitions& NMEA0183Definitions();
// The formatters in the order the table was built.
const std::vector<std::string>& NMEA0183DefinitionOrder();

// Builds the code tables and the sentence table once and installs the lookup sentence messages use; later
// calls do nothing. Called while the program starts, after the quantity kinds.
void BuildNMEA0183Definitions();

// The definition of a formatter (exact match), nullptr when unknown or before the table is built.
const TNMEA0183MsgHeader* FindNMEA0183Header(std::string_view AMsg);

// Adds a satellite's name under its PRN text unless that PRN has a row already, in one locked step (the
// first name stays). True when a row was added; false as well before the table is built.
bool AddNMEA0183SatellitePRN(const std::string& PRN, const std::string& Name);

}  // namespace tidewell
