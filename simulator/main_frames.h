#pragma once

// The main window's own value frames: one table row per frame (component name, caption, widget kind, quantity
// kind, display unit, slider limits in SI units, start value as the window shows it) and the cells built from it.
// The LinkID of a frame is its component name without "DataSource"; LinkIDs are an interface: "ControlData.txt",
// the settings and the user's rows name frames by them.

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/data_types.h"
#include "messages/n2k_enum_descriptions.h"
#include "simulator/simulator_choice_value_frame.h"
#include "simulator/simulator_value_frame.h"

namespace tidewell {

// A value an earlier choice list stored for a choice that the field's table codes otherwise.
struct TFormerChoiceCode {
  int64_t Stored;  // what the earlier list stored
  int64_t Code;    // the table's code of the same choice
};

// The choices of a drop-down whose value goes into an enumerated field, taken from that field's own table:
// the codes First .. Last that have a text of their own there (codes the table calls "reserved" are no
// choice), each with the table's text.
struct TEnumChoices {
  TN2kEnumDescriptions* const* Table = nullptr;  // the table's process-wide variable
  uint32_t First = 0;
  uint32_t Last = 0;
  std::span<const TFormerChoiceCode> FormerCodes = {};
};

// The choices text of those codes ("8=heating system;9=dew point"); empty while the table is not built.
std::string EnumChoicesText(const TEnumChoices& Choices);

// A drop-down over codes of an enumeration table. Its value is the code the field carries.
//
// Stored values of an earlier choice list (FormerCodes) are read as the choice the user picked then. Where a
// former value is also a choice of today's list, the stored text alone cannot tell the two lists apart, so
// the cell stores {"Value":<code>,"Choice":"<text>"} instead of a plain number; a plain number, or an object
// without "Choice", is read as the earlier list wrote it.
class TEnumDropDownValue : public TFrameSimulatorDropDownValue {
 public:
  // Builds the choices (GUI thread, before the cell is shown).
  void SetEnumChoices(const TEnumChoices& Choices);
  // A list of the window's own texts ("0=Battery;1=Alternator") over the field's codes, where the table's texts are
  // not the ones the user is shown; FormerCodes as above.
  void SetOwnChoices(const std::string& Choices, std::span<const TFormerChoiceCode> FormerCodes = {});
  const TEnumChoices& EnumChoices() const { return FEnumChoices; }

  std::string AsString() const override;
  void SetAsString(const std::string& Value) override;
  void SaveToJson(TJSONValue& Obj) const override;
  void LoadFromJson(const TJSONValue& Value) override;

 private:
  // Some former value is also one of today's choices.
  bool FormerCodesAreChoices() const;
  // The code of the choice a stored value of the earlier list stands for.
  double TodaysCode(double Stored) const;

  TEnumChoices FEnumChoices;
};

enum class TMainFrameWidget { Value, Slider, DropDown, CheckBox };

struct TMainFrameRow {
  const char* Component;  // "DataSourceTrueHeading"
  const char* Caption;
  TMainFrameWidget Widget;
  TDataTypes DataType;
  const char* Unit;        // display unit, "" for the kind's own
  double Min, Max;         // slider limits (SI); Min == Max: the kind's default range
  const char* Start;       // start value in the display unit, comma decimals as the window writes them
  const char* Choices;     // drop-down items of a list of the window's own, "" for none
  const char* Page;        // the equipment page it sits on ("TabSheetGPS"), "" for the main area
  TEnumChoices Enum = {};  // a drop-down over an enumerated field: its choices from the field's table
};

// The table, in the window's order (within the main area and within each page).
const std::vector<TMainFrameRow>& MainFrameRows();
// "DataSourceTrueHeading" -> "TrueHeading".
std::string MainFrameLinkID(const char* Component);

// The cells of the table, registered as data sources under their LinkIDs (build after InitDataSources and
// InitValueFrames).
class TMainFrames {
 public:
  TMainFrames();
  // The cell of a LinkID; nullptr for an unknown one.
  // Looked up without building a string: the motion pass asks for cells every 10 ms.
  TFrameSimulatorValue* Find(std::string_view LinkID) const;
  // Same, throwing std::out_of_range for a LinkID the table does not hold (the program's own names).
  TFrameSimulatorValue& operator[](std::string_view LinkID) const;
  const std::vector<std::pair<std::string, TFrameSimulatorValue*>>& Ordered() const { return FOrdered; }

 private:
  std::map<std::string, std::unique_ptr<TFrameSimulatorValue>, std::less<>> FFrames;
  std::vector<std::pair<std::string, TFrameSimulatorValue*>> FOrdered;
};

}  // namespace tidewell
