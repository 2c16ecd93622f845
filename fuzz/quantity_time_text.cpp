// Typed text of any kind of quantity (in each kind's selected unit) and date/time text in every form the
// program reads.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/data_types.h"
#include "foundation/date_time.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace tidewell;
  static const bool initialised = [] {
    InitDataTypes();
    return true;
  }();
  (void)initialised;
  if (Size < 1) return 0;
  // The first byte picks the kind; the rest is the text.
  const auto kind = static_cast<TDataTypes>(Data[0] % DT_Dummy);
  const std::string_view text(reinterpret_cast<const char*>(Data + 1), Size - 1);
  if (TDataTypeDefinition* def = GetDataTypeDefinition(kind)) {
    double value = 0;
    if (def->ViewStrToValue(text, value)) (void)def->ValueToViewStr(value, 0.001, 3);
  }
  TDateTime t = 0;
  if (TryISO8601ToDate(text, t)) (void)DateToISO8601(t);
  (void)TryStrToDate(text, t);
  (void)TryStrToTime(text, t);
  (void)TryStrToDateTime(text, t);
  return 0;
}
