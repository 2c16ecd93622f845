// Any PGN with any payload decoded by the compiled-in PGN table and shown every way the program shows a
// message: title, description, data, fields, parsed data, HTML and log line. The first three input bytes
// are the PGN (little endian), the fourth the priority byte, the fifth the source, the rest the payload.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "definitions/n2k_enum_tables.h"
#include "definitions/n2k_message_definition.h"
#include "definitions/pgn_table.h"
#include "foundation/data_types.h"
#include "foundation/number_text.h"
#include "messages/message_clock.h"
#include "messages/n2k_message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace tidewell;
  static const bool initialised = [] {
    InitMessageClock();
    InitDataTypes(DotFormatSettings());
    FillEnumDescriptions();
    BuildPGNDatabase();
    InitN2kMessages();
    InitN2kMessageDefinitions();
    return true;
  }();
  (void)initialised;
  if (Size < 5) return 0;
  const size_t len = std::min<size_t>(Size - 5, TN2kMessage::MaxBodyLen - 13);
  // A received 0x93 body, as the gateway sends it.
  std::vector<uint8_t> body = {0x93, static_cast<uint8_t>(11 + len), Data[3], Data[0], Data[1], Data[2], 255,
                               Data[4], 0, 0, 0, 0, static_cast<uint8_t>(len)};
  body.insert(body.end(), Data + 5, Data + 5 + len);
  TSourceTimeOffset offset;
  TN2kMessagePtr m = CreateReceivedN2kMessage("N2k in", offset, 0, body, static_cast<int32_t>(body.size()));
  if (!m) return 0;
  (void)m->GetTitle();
  (void)m->GetDescription();
  (void)m->GetData();
  (void)m->GetMessage();
  (void)m->GetRawString();
  std::vector<std::string> fields;
  m->GetFieldsData(&fields, DotFormatSettings());
  std::vector<std::string> parsed;
  m->GetParsedData(&parsed);
  std::string html;
  m->GetAsHtml(&html);
  return 0;
}
