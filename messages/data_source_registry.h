#pragma once

// The process-wide registry of named data sources (by LinkID, compared exactly) and the control-data lines that
// set their values ("Heading=1.5", Name="text").
//
// A registration ends with what made it: the source over a value frame (DataSourceForValueFrame, or a
// TSimulatorValueDataSource registered) stays while its frame lives; when the frame goes its LinkID is free again,
// so a second simulator made in one process registers its own frames. Other sources (the clock's, a test's) stay
// until the process ends. The registry is guarded by its own lock, so it may be used from any thread, although the
// program uses it from the GUI thread.

#include <string>
#include <utility>
#include <vector>

#include "foundation/number_text.h"
#include "messages/data_source.h"
#include "messages/data_source_hosts.h"

namespace tidewell {

// Creates the registry and the number format of control-data values (both also come into being on first use);
// part of the start-up order.
void InitDataSources();

// The number format control-data values are read with: the user's locale with '.' before decimals.
const TFormatSettings& DataSourceFormatSettings();

// ADest := ADataSource; a source with a LinkID is registered unless that LinkID already is (the first
// registration stays while it lasts, ADest still holds the new source).
void RegisterDataSource(const IDataSourcePtr& ADataSource, IDataSourcePtr& ADest);
// The registered source, nullptr when there is none.
IDataSourcePtr FindDataSource(const std::string& ALinkID);
// The registered source of the frame's item name, or a new TSimulatorValueDataSource over the frame, registered.
IDataSourcePtr DataSourceForValueFrame(IValueFrame* AFrame);

// A list of LinkIDs with their sources.
using TDataSourceList = std::vector<std::pair<std::string, IDataSourcePtr>>;
// Nothing without a list; else the list is cleared and filled with every registered source, or with those of
// the kind ADataType unless it is DT_Undefined. The order is unspecified.
void ListDataSources(TDataSourceList* Strings, TDataTypes ADataType);

// Applies one control-data line "LinkID=value": the text is split at '=' outside double quotes; unless there are
// exactly two parts nothing happens. The LinkID loses its surrounding quotes; a value in double quotes goes to the
// registered source's CheckSetStrValue, a number written with '.' to its CheckSetValue. Anything else, an unknown
// LinkID and a refusal are ignored.
void ApplyDataSourceValue(const std::string& AText);

}  // namespace tidewell
