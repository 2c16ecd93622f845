// The native log line of an NMEA 2000 message, the creators that rebuild messages from log lines, the ISO
// request and the registrations of the unit.

#include <limits>
#include <string_view>

#include "foundation/number_text.h"
#include "messages/message_registry.h"
#include "messages/message_text.h"
#include "messages/n2k_message.h"
#include "messages/n2k_message_find.h"
#include "messages/n2k_node_services.h"
#include "messages/n2k_pgn_kinds.h"

namespace tidewell {

namespace {

// The value of a hexadecimal digit of either case; -1 for any other character.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The hexadecimal number of the text; 0 when a character is no hexadecimal digit.
uint32_t HexValue(std::string_view text) {
  uint32_t v = 0;
  for (const char c : text) {
    const int d = HexDigit(c);
    if (d < 0) return 0;
    v = (v << 4) | static_cast<uint32_t>(d);
  }
  return v;
}

// Appends the bytes of the hexadecimal pairs from character Start on; a pair that does not read gives 0.
void AddHexPairs(TN2kMessage& Msg, const std::string& HexText, size_t Start) {
  if (Start > HexText.size()) return;
  const size_t pairs = (HexText.size() - Start) / 2;
  for (size_t i = 0; i < pairs; ++i)
    Msg.AddByte(static_cast<uint8_t>(HexValue(std::string_view(HexText).substr(Start + 2 * i, 2))));
}

// A decimal number with blanks before (and after) it; Default when it does not read. "$10" and "0x10" do not
// read: the writer writes every number in decimal.
int64_t DecimalOrDefault(std::string_view text, int64_t Default) {
  const size_t b = text.find_first_not_of(' ');
  if (b == std::string_view::npos) return Default;
  const size_t e = text.find_last_not_of(' ');
  int v;
  return TryStrToDecimalInt(text.substr(b, e - b + 1), v) ? v : Default;
}

// A header the log writer can have written, with addresses of one byte each.
bool WrittenHeader(int64_t Priority, int64_t PGN, int64_t Source, int64_t Destination) {
  if (Source < 0 || Source > 255 || Destination < 0 || Destination > 255) return false;
  return IsWrittenN2kHeader(Priority, PGN);
}

}  // namespace

bool IsWrittenN2kHeader(int64_t PriorityByte, int64_t PGN) {
  constexpr int64_t RawCANFlag = 0x20;
  if (PriorityByte < 0 || PriorityByte > 255) return false;
  if ((PriorityByte & RawCANFlag) != 0 && (PriorityByte & 0xC0) != 0) return false;
  if (PGN <= 0) return false;
  if ((PriorityByte & RawCANFlag) != 0) return PGN <= 0xFFFFFF;
  return PGN <= MaxBusPGN || IsInternalPGN(static_cast<uint32_t>(PGN));
}

std::string TN2kMessage::GetRawString() const {
  if (FProtocol != ActisenseN2kMsgReceived && FProtocol != ActisenseN2kMsgSend) return {};
  // Every item of the header reads its default where the bytes end.
  const size_t size = FData.size();
  const auto at = [&](size_t i, uint8_t def) { return i < size ? FData[i] : def; };
  const unsigned priority = at(2, 255);
  const unsigned pgn = size >= 6 ? FData[3] | (FData[4] << 8) | (FData[5] << 16) : 0;
  const unsigned destination = at(6, 255);
  unsigned source = 255;
  size_t pos = 7;
  if (FProtocol == ActisenseN2kMsgReceived) {
    source = at(7, 255);
    pos = 12;
  }
  const unsigned count = at(pos, 255);
  const size_t first = pos + 1;
  const size_t last = first < size ? std::min(first + count, size) : first;
  std::string line = GetLogPrefix() + FormatText("; Pri:%u; PGN:%6u; Source:%3u; Dest: %3u; Len:%3u; Data:", priority,
                                                 pgn, source, destination, count);
  for (size_t i = first; i < last; ++i) line += FormatText("%.2X", unsigned{FData[i]});
  return line;
}

TN2kMessagePtr BuildN2kMessageFromHex(const std::string& Source, uint32_t PGN, int32_t Priority, size_t Start,
                                      const std::string& HexText, int32_t Dest, int32_t Src, TDateTime TimeStamp) {
  auto msg = std::make_shared<TN2kMessage>("N2k out", TN2kMessage::DefaultCapacity);
  msg->StartMsg(Src, Dest, Priority, static_cast<int32_t>(PGN));
  AddHexPairs(*msg, HexText, Start);
  msg->EndMsg();
  msg->SetTimeStamp(TimeStamp);
  msg->FSource = Source;
  return msg;
}

IRawMessagePtr ParseN2kMsgLine(const std::string& Source, TDateTime TimeStamp, const std::string& MsgData) {
  if (MsgData.size() < 8) return nullptr;
  const uint32_t id = HexValue(std::string_view(MsgData).substr(0, 8));
  if (id == 0) return nullptr;
  uint8_t priority, destination, source;
  uint32_t pgn;
  DecodeCANId(id, priority, pgn, destination, source);
  // A header no native line can carry (PGN 0) would load here and be lost once the log is saved and loaded again.
  if (!WrittenHeader(priority, pgn, source, destination)) return nullptr;
  return BuildN2kMessageFromHex(Source, pgn, priority, 8, MsgData, destination, source, TimeStamp);
}

IRawMessagePtr ParseN2kLine(const std::string& Source, TDateTime TimeStamp, const std::string& MsgData) {
  if (MsgData.rfind("Pri", 0) != 0) return nullptr;
  const std::string_view text(MsgData);
  const size_t colon = text.find(':');
  const size_t semicolon = colon == std::string_view::npos ? std::string_view::npos : text.find(';', colon + 1);
  const std::string_view priorityText =
      colon == std::string_view::npos
          ? std::string_view{}
          : text.substr(colon + 1,
                        semicolon == std::string_view::npos ? std::string_view::npos : semicolon - colon - 1);
  const int64_t priority = DecimalOrDefault(priorityText, 7);
  int64_t pgn = 0;
  int64_t source = 255;
  int64_t destination = 255;
  // A number that does not read keeps its default.
  auto number = [](std::string_view value, int64_t Default) { return DecimalOrDefault(value, Default); };
  std::string data;
  size_t pos = semicolon == std::string_view::npos ? text.size() : semicolon + 1;
  while (pos < text.size()) {
    while (pos < text.size() && text[pos] == ' ') ++pos;
    const size_t keyEnd = text.find(':', pos);
    if (keyEnd == std::string_view::npos) break;
    const std::string_view key = text.substr(pos, keyEnd - pos);
    const size_t valueEnd = std::min(text.find(';', keyEnd + 1), text.size());
    const std::string_view value = text.substr(keyEnd + 1, valueEnd - keyEnd - 1);
    if (key.rfind("PGN", 0) == 0)
      pgn = number(value, 0);
    else if (key.rfind("Source", 0) == 0)
      source = number(value, 255);
    else if (key.rfind("Dest", 0) == 0)
      destination = number(value, 255);
    else if (key.rfind("Data", 0) == 0)
      data = std::string(value);
    pos = valueEnd + 1;
  }
  // A line the writer never writes would load as some other message than the one it shows (a PGN cut to
  // its low bytes, an address cut to one byte, a priority that turns it into a raw CAN frame): it is
  // unreadable instead.
  if (!WrittenHeader(priority, pgn, source, destination)) return nullptr;
  const int64_t dataBytes = static_cast<int64_t>(data.size() / 2);
  // Len: is not read: the writer writes the body's data-length byte there, which can differ from the data it
  // holds, and the data alone makes the message.
  if (dataBytes > TN2kMessage::MaxBodyLen - 13) return nullptr;
  return BuildN2kMessageFromHex(Source, static_cast<uint32_t>(pgn), static_cast<int32_t>(priority), 0, data,
                                static_cast<int32_t>(destination), static_cast<int32_t>(source), TimeStamp);
}

void SendISORequest(uint8_t ASource, uint8_t ADest, uint32_t PGN) {
  auto msg = std::make_shared<TN2kMessage>("N2k out", TN2kMessage::DefaultCapacity);
  msg->StartMsg(ASource, ADest, 6, 59904);
  msg->Add3ByteUInt(PGN);
  msg->EndMsg();
  SendN2kMessage(msg);
}

void InitN2kMessages() {
  // Registering twice would raise: the first call does it all.
  if (MessageCreators().count("N2kMsg")) return;
  RegisterMessageCreator("N2kMsg", ParseN2kMsgLine);
  RegisterTextMessageCreator("N2k", ParseN2kLine);
  RegisterMessageFilterCreator(CreateN2kFindFromXml);
  RegisterMessageFilterJSONCreator(CreateN2kFindFromJSON);
}

}  // namespace tidewell
