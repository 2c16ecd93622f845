// Any text as the user definitions file, loaded over the compiled-in tables. Every input starts from the
// compiled-in state: what the previous one added is unloaded and manufacturer names go to a fresh copy of the
// compiled-in list.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_set>
#include <vector>

#include <unistd.h>

#include "definitions/n2k_enum_tables.h"
#include "definitions/n2k_message_definition.h"
#include "definitions/pgn_database.h"
#include "definitions/pgn_table.h"
#include "definitions/user_definitions.h"
#include "foundation/data_types.h"
#include "foundation/number_text.h"
#include "messages/message_clock.h"
#include "messages/n2k_enum_descriptions.h"
#include "messages/n2k_message.h"

namespace {

using namespace tidewell;

// A received message of the definition's PGN with Len bytes of Fill, shown the ways a console shows it.
void Show(const TPGNHeader& Definition, size_t Len, uint8_t Fill) {
  std::vector<uint8_t> body = {0x93, static_cast<uint8_t>(11 + Len), 2, static_cast<uint8_t>(Definition.PGN),
                               static_cast<uint8_t>(Definition.PGN >> 8), static_cast<uint8_t>(Definition.PGN >> 16),
                               255, 1, 0, 0, 0, 0, static_cast<uint8_t>(Len)};
  body.insert(body.end(), Len, Fill);
  TSourceTimeOffset offset;
  TN2kMessagePtr m = CreateReceivedN2kMessage("N2k in", offset, 0, body, static_cast<int32_t>(body.size()));
  if (!m) return;
  std::vector<std::string> fields;
  m->GetFieldsData(&fields, DotFormatSettings());
  std::vector<std::string> parsed;
  m->GetParsedData(&parsed);
  std::string html;
  m->GetAsHtml(&html);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace tidewell;
  static TN2kEnumDescriptions* compiledCodes = nullptr;
  static std::unordered_set<PGN64> compiledKeys;
  static const std::string file = [] {
    InitMessageClock();
    InitDataTypes(DotFormatSettings());
    FillEnumDescriptions();
    BuildPGNDatabase();
    InitN2kMessages();
    InitN2kMessageDefinitions();
    compiledCodes = ManufacturerCodes;
    for (const auto& entry : PGNDatabase()) compiledKeys.insert(entry.first);
    return "/tmp/fuzz_user_definitions_" + std::to_string(::getpid()) + ".json";
  }();
  {
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(Data, 1, Size, f);
    std::fclose(f);
  }
  TN2kEnumDescriptions codes;
  for (const uint64_t key : compiledCodes->SortedKeys()) codes.Add(key, compiledCodes->Description(key));
  ManufacturerCodes = &codes;
  LoadUserDefinitions(file, [](const std::string&) {});
  for (const auto& entry : PGNDatabase()) {
    if (compiledKeys.count(entry.first) || entry.first >> 32) continue;
    Show(*entry.second, 8, 0x55);
    Show(*entry.second, 223, 0xFF);
  }
  UnloadUserDefinitions();
  ManufacturerCodes = compiledCodes;
  std::remove(file.c_str());
  return 0;
}
