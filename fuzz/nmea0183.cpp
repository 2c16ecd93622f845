// NMEA 0183 bytes through the sentence decoder, each sentence shown as the program shows it, and any text as
// a logged sentence.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "messages/nmea0183_handler.h"
#include "messages/nmea0183_msg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace tidewell;
  // A fresh decoder per input: nothing carries over.
  TNMEA0183Handler handler("NMEA0183");
  handler.SetOnReceiveMsg([](const IRawMessagePtr& m) {
    (void)m->GetRawString();
    (void)m->GetDescription();
    (void)m->GetData();
    std::vector<std::string> fields;
    m->GetFieldsData(&fields, DotFormatSettings());
  });
  int iData = 0, count = 0;
  while (iData < static_cast<int>(Size)) {
    const int before = iData;
    if (handler.IsDataStart(Data[iData]) || before > 0)
      handler.HandleData(std::span(Data, Size), static_cast<uint32_t>(Size), iData, count);
    if (iData == before) ++iData;  // a byte no decoder takes
  }
  const std::string text(reinterpret_cast<const char*>(Data), Size);
  if (IRawMessagePtr m = ParseN0183Line("NMEA0183 in", 0, text)) (void)m->GetRawString();
  return 0;
}
