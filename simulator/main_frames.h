#pragma once

// The main window's own value frames: one table row per frame (component name, caption, widget kind, quantity
// kind, display unit, slider limits in SI units, start value as the window shows it) and the cells built from it.
// The LinkID of a frame is its component name without "DataSource"; LinkIDs are an interface: "ControlData.txt",
// the settings and the user's rows name frames by them.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/data_types.h"
#include "simulator/simulator_value_frame.h"

namespace tidewell {

enum class TMainFrameWidget { Value, Slider, DropDown, CheckBox };

struct TMainFrameRow {
  const char* Component;  // "DataSourceTrueHeading"
  const char* Caption;
  TMainFrameWidget Widget;
  TDataTypes DataType;
  const char* Unit;     // display unit, "" for the kind's own
  double Min, Max;      // slider limits (SI); Min == Max: the kind's default range
  const char* Start;    // start value in the display unit, comma decimals as the window writes them
  const char* Choices;  // drop-down items, "" for none
  const char* Page;     // the equipment page it sits on ("TabSheetGPS"), "" for the main area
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
