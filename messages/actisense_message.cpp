/*
 * Turns gateway frame bodies into message objects and renders them as text fields and an HTML
 * page. CreateActisenseMessage checks the length byte before it builds a message; the constructor
 * then derives protocol, command code and data length, and the getters choose their wording from
 * these. WriteHtmlHead writes the general rows and a hex dump, then hands over to
 * WriteHtmlCommandData, which passes 0xA0 frames on to WriteResponseRows and its list writers.
 * Those share one mutex-guarded index-to-PGN table across messages, so a list page rendered before
 * its indexes are filled reads "unknown" for them.
 */
#include "messages/actisense_message.h"

#include <algorithm>
#include <mutex>

#include "messages/message_text.h"
#include "messages/n2k_field_coding.h"
#include "messages/n2k_message.h"

namespace tidewell {

namespace {

// The command codes with a fixed name and description; 70, 71 and 76 depend on their flags.
struct TCommandText {
  uint8_t Code;
  // The two response texts serve 0xA0 frames; the two command texts serve every other protocol
  // byte, because the getters test just IsResponse.
  const char* ResponseName;
  const char* ResponseDescription;
  const char* CommandName;
  const char* CommandDescription;
};

// FindCommandText stops at the first match, so a code belongs here once. An entry gives a frame
// its name and description; rows of its own on a response page also need a case in
// WriteResponseRows.
constexpr TCommandText CommandTexts[] = {
    {0x01, "PGN enable lists response", "NGT-1 commit PGN enable lists response", "commit PGN enable lists",
     "commit NGT-1 PGN enable lists"},
    {0x10, "hw info", "NGT-1 hw info", "request hw info", "request NGT-1 hw info"},
    {0x11, "operation mode", "NGT-1 operation mode", "request operation mode", "request NGT-1 operation mode"},
    {0x12, "port baud rate", "NGT-1 port baud rate", "request port baud rate", "request NGT-1 port baud rate"},
    {0x13, "port P-Code", "NGT-1 port P-Code", "request port P-Code", "request NGT-1 port P-Code"},
    {0x16, "hw baud rate", "NGT-1 hw baud rate", "request hw baud rate", "request NGT-1 hw baud rate"},
    {0x40, "supported PGN list", "NGT-1 supported PGN list", "request supported PGN list",
     "request NGT-1 supported PGN list"},
    {0x41, "production info", "NGT-1 production info", "request production info", "request NGT-1 production info"},
    {0x42, "N2k NAME", "NGT-1 N2k NAME", "request N2k NAME", "request NGT-1 N2k NAME"},
    {0x43, "installation description 1", "NGT-1 description 1", "request installation description 1",
     "request NGT-1 description 1"},
    {0x44, "installation description 2", "NGT-1 description 2", "request installation description 2",
     "request NGT-1 description 2"},
    {0x45, "manufacturer information", "NGT-1 manuf. information", "request manufacturer information",
     "request NGT-1 manuf. information"},
    {0x4B, "PGN enable lists response", "NGT-1 activate PGN enable lists response", "activate PGN enable lists",
     "activate NGT-1 PGN enable lists"},
    {0x4D, "list parameters", "NGT-1 list parameters", "request list parameters", "request NGT-1 list parameters"},
    {0x4E, "rx PGN list", "NGT-1 rx PGN list", "request rx PGN list", "request NGT-1 rx PGN list"},
    {0x4F, "tx PGN list", "NGT-1 tx PGN list", "request tx PGN list", "request NGT-1 tx PGN list"},
    {0xF2, "NGT-1 heartbeat", "NGT-1 heartbeat", "NGT-1 heartbeat", "NGT-1 heartbeat"},
};

const TCommandText* FindCommandText(uint8_t Code) {
  for (const TCommandText& t : CommandTexts)
    if (t.Code == Code) return &t;
  return nullptr;
}

// The index-to-PGN table.
struct TPGNIndexTable {
  // Guards Entries. The mutex is not recursive, so code that holds it must not call the other
  // table functions, which lock it themselves.
  std::mutex Lock;
  // 0xFFFFFFFF marks an unknown entry. Converted to int32_t it becomes -1, the same result
  // GetIndexedPGN gives for an index outside the table.
  std::vector<uint32_t> Entries = std::vector<uint32_t>(500, 0xFFFFFFFF);
};

// The static is built on the first call, which the language makes thread-safe, so the table does
// not depend on the order in which other statics are set up.
TPGNIndexTable& IndexTable() {
  static TPGNIndexTable table;
  return table;
}

// Adds the colon after the caption, as BytesRow does, whereas ValueRow expects the caption to
// bring its own.
std::string ByteRow(const std::string& Caption, uint8_t Value) {
  return "<tr><td class=\"rl b\">" + Caption + ":</td><td>(" + FormatText("%.2x ", unsigned{Value}) + ")</td></tr>";
}

std::string BytesRow(const std::string& Caption, std::span<const uint8_t> Bytes) {
  std::string row = "<tr><td class=\"rl b\">" + Caption + ":</td><td>";
  for (const uint8_t b : Bytes) row += FormatText("%.2x ", unsigned{b});
  return row + "</td></tr>";
}

// Value goes into the markup as it stands, so text taken from a body has to pass through HtmlText
// before it gets here.
std::string ValueRow(const std::string& Caption, const std::string& Value) {
  return "<tr><td class=\"rl b\">" + Caption + "</td><td>" + Value + "</td></tr>";
}

// A nonzero flag counts as enabled and its number stays visible: 1 gives "1=enable", 0 gives
// "0=disable".
std::string EnableText(uint8_t Flag) {
  return std::to_string(Flag) + (Flag != 0 ? "=enable" : "=disable");
}

std::string TransmitText(uint8_t Mode) {
  return Mode == 1 ? "normal " : "receive all";
}

// A heading row of a PGN list table: the first column left-aligned, the others right-aligned.
std::string ListHeading(std::initializer_list<const char*> Columns) {
  // Leaves the nested table open: the ListRow rows follow, and ListEnd has to close it, or the
  // rest of the page would land inside the list.
  std::string row = "<tr><td colspan=\"2\"><table><tr class=\"b\">";
  bool first = true;
  for (const char* c : Columns) {
    row += first ? "<td class=\"rl pl20 pr20\">" : "<td class=\"rt pr20\">";
    row += c;
    row += "</td>";
    first = false;
  }
  return row + "</tr>";
}

std::string ListRow(std::initializer_list<std::string> Cells) {
  std::string row = "<tr>";
  bool first = true;
  for (const std::string& c : Cells) {
    row += first ? "<td class=\"rl pl20 pr20\">" : "<td class=\"rt pr20\">";
    row += c;
    row += "</td>";
    first = false;
  }
  return row + "</tr>";
}

// Closes the nested table a list heading opened.
const char* const ListEnd = "</table></td></tr>";

std::string IndexedPGNText(uint8_t Index) {
  // The signed result is compared before it is converted, as -1 would otherwise print as
  // 4294967295.
  const int32_t pgn = GetIndexedPGN(Index);
  return pgn == -1 ? std::string("unknown") : std::to_string(static_cast<uint32_t>(pgn));
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Index table

void EnsurePGNIndexTable(int32_t Size) {
  TPGNIndexTable& t = IndexTable();
  std::lock_guard<std::mutex> lock(t.Lock);
  // Growing only matters: shrinking would drop entries learned from earlier responses and could
  // take away the slot SetIndexedPGN is about to write.
  if (Size > static_cast<int32_t>(t.Entries.size())) t.Entries.resize(static_cast<size_t>(Size), 0xFFFFFFFF);
}

int32_t GetIndexedPGN(int32_t Index) {
  TPGNIndexTable& t = IndexTable();
  std::lock_guard<std::mutex> lock(t.Lock);
  if (Index < 0 || Index >= static_cast<int32_t>(t.Entries.size())) return -1;
  return static_cast<int32_t>(t.Entries[static_cast<size_t>(Index)]);
}

void SetIndexedPGN(int32_t Index, uint32_t Value) {
  if (Index < 0) return;
  // Must run before the lock below, because it locks the same mutex. Another thread may get in
  // between, but the table does not shrink, so Index still fits. Storing at index 500 in the
  // initial table grows it to 510 entries.
  EnsurePGNIndexTable(Index + 10);
  TPGNIndexTable& t = IndexTable();
  std::lock_guard<std::mutex> lock(t.Lock);
  t.Entries[static_cast<size_t>(Index)] = Value;
}

int32_t PGNIndexTableSize() {
  TPGNIndexTable& t = IndexTable();
  std::lock_guard<std::mutex> lock(t.Lock);
  return static_cast<int32_t>(t.Entries.size());
}

// ---------------------------------------------------------------------------------------------------------
// The message

std::shared_ptr<TActisenseMessage> CreateActisenseMessage(std::string ASource, TDateTime ATimeStamp,
                                                          std::span<const uint8_t> AData, int32_t ADataLen) {
  // A negative length is raised to 0 before the cast, which would otherwise turn it into a huge
  // size. A length beyond the span is cut to the span.
  const size_t n = std::min(static_cast<size_t>(std::max(ADataLen, 0)), AData.size());
  // The size test comes first so that AData[1] exists when it is read. The body A0 03 F2 00 is
  // refused, since 2 + 3 exceeds its 4 bytes, while A0 02 F2 00 passes. Extra bytes after the
  // announced ones are accepted.
  if (n < 3 || AData[1] == 0 || size_t{2} + AData[1] > n) {
    CountRejectedGatewayBody();
    return nullptr;
  }
  return std::make_shared<TActisenseMessage>(std::move(ASource), ATimeStamp, AData.first(n), static_cast<int32_t>(n));
}

TActisenseMessage::TActisenseMessage(std::string ASource, TDateTime ATimeStamp, std::span<const uint8_t> AData,
                                     int32_t ADataLen, uint8_t /*crc*/)
    : TRawMessage(std::move(ASource), ATimeStamp, AData, ADataLen) {
  // Kept signed so that size - 2 can go negative for a very short body and be clamped to 0 below.
  // With 10 bytes, a length byte of 5 gives min(5, 8) - 1 = 4 data bytes, and one of 20 gives
  // min(20, 8) - 1 = 7.
  const auto size = static_cast<int32_t>(FData.size());
  if (size > 0) FProtocol = FData[0];
  if (size > 1) FRawDataLen = FData[1];
  if (size > 2) FCmd = FData[2];
  // The data the length byte announces, as far as the body holds it.
  FDataLen = std::clamp(std::min(FRawDataLen, size - 2) - 1, 0, 255);
}

std::span<const uint8_t> TActisenseMessage::DataBytes() const {
  // Past this test the subspan stays in range, because the constructor limits FDataLen to the body
  // size less 3. The span points into FData and must not outlive the message.
  if (FData.size() <= 3) return {};
  return std::span<const uint8_t>(FData).subspan(3, static_cast<size_t>(FDataLen));
}

uint8_t TActisenseMessage::DataByte(size_t k, uint8_t Default) const {
  const std::span<const uint8_t> data = DataBytes();
  return k < data.size() ? data[k] : Default;
}

// The command part starts at data byte 0 in a command and 11 in a response. For 0x46 and 0x47 the
// flag lies four bytes into it, behind the PGN, hence 4 and 15; for 0x4C it comes first, hence 0
// and 11. A missing flag reads as 0.
uint8_t TActisenseMessage::FlagByte() const {
  if (FCmd == 0x4C) return DataByte(IsResponse() ? 11 : 0);
  return DataByte(IsResponse() ? 15 : 4);
}

uint32_t TActisenseMessage::CommandPGN() const {
  // The reader takes its offset in bits: 0 for a command, 11 * 8 = 88 for a response.
  return ReadBufUInt24(static_cast<uint16_t>((IsResponse() ? 11 : 0) * 8), DataBytes(), 24);
}

std::string TActisenseMessage::GetCommandName() const {
  // These codes have no table entry, since their text depends on the frame: 0x46 with flag 1 and
  // PGN 129025 gives "enable rx PGN 129025".
  if (FCmd == 0x46 || FCmd == 0x47) {
    const char* direction = FCmd == 0x46 ? "rx" : "tx";
    return std::string(FlagByte() != 0 ? "enable " : "disable ") + direction + " PGN " + std::to_string(CommandPGN());
  }
  if (FCmd == 0x4C) {
    const char* direction = FlagByte() != 0 ? "tx" : "rx";
    return IsResponse() ? std::string(direction) + " defaults applied"
                        : "command " + std::string(direction) + " defaults";
  }
  const TCommandText* t = FindCommandText(FCmd);
  if (!t) return "??";
  return IsResponse() ? t->ResponseName : t->CommandName;
}

std::string TActisenseMessage::GetDescription() const {
  // Follows the same branches as GetCommandName but leaves the PGN number out, so a change to the
  // flag handling has to be made in both.
  if (FCmd == 0x46 || FCmd == 0x47) {
    const char* action = FlagByte() != 0 ? "enable" : "disable";
    const char* direction = FCmd == 0x46 ? "rx" : "tx";
    if (IsResponse()) return std::string("NGT-1 ") + action + " " + direction + " PGN";
    return std::string(action) + " NGT-1 " + direction + " PGN";
  }
  if (FCmd == 0x4C) {
    const char* direction = FlagByte() != 0 ? "tx" : "rx";
    return IsResponse() ? "NGT-1 " + std::string(direction) + " defaults applied"
                        : "command NGT-1 " + std::string(direction) + " defaults";
  }
  const TCommandText* t = FindCommandText(FCmd);
  if (!t) return IsResponse() ? "NGT-1 ??" : "??";
  return IsResponse() ? t->ResponseDescription : t->CommandDescription;
}

std::string TActisenseMessage::GetTitle() const {
  if (FProtocol == 0xA0) return "Actisense NGT-1 data";
  if (FProtocol == 0xA1) return "Actisense NGT-1 command";
  return "??";
}

std::string TActisenseMessage::GetMsgType() const {
  return "Actisense";
}

// The payload itself is the ID, so two frames with equal command code and data share it, whatever
// their time or protocol byte.
std::string TActisenseMessage::GetMsgID() const {
  return GetData();
}

std::string TActisenseMessage::GetSender() const {
  if (FProtocol == 0xA0) return "NGT-1";
  if (FProtocol == 0xA1) return "sw";
  return "??";
}

// Mirrors GetSender: 0xA0 frames run from the gateway to the program, 0xA1 frames the other way.
std::string TActisenseMessage::GetDestination() const {
  if (FProtocol == 0xA0) return "sw";
  if (FProtocol == 0xA1) return "NGT-1";
  return "??";
}

std::string TActisenseMessage::GetPriority() const {
  return {};
}

std::string TActisenseMessage::GetMessage() const {
  return FormatText("$%.2X", unsigned{FCmd});
}

std::string TActisenseMessage::GetData() const {
  const size_t first = 2;
  // Starts behind the protocol and length bytes and ends after the announced length, so trailing
  // bytes are left out: A1 02 11 01 5C gives "1101". The minimum covers a length byte that claims
  // more than the body holds.
  const size_t last = std::min(first + static_cast<size_t>(FRawDataLen), FData.size());
  std::string text;
  for (size_t i = first; i < last; ++i) text += FormatText("%.2X", unsigned{FData[i]});
  return text;
}

std::string TActisenseMessage::GetRawString() const {
  return GetData();
}

// ---------------------------------------------------------------------------------------------------------
// The page

void TActisenseMessage::WriteHtmlHead(std::string* Stream) const {
  // This test also covers WriteHtmlCommandData, which dereferences Stream without one of its own.
  if (!Stream) return;
  TRawMessage::WriteHtmlHead(Stream);
  if (FProtocol == 0xA0)
    WriteHtmlRow(Stream, "Data type:", "</td><td>", GetCommandName());
  else if (FProtocol == 0xA1)
    WriteHtmlRow(Stream, "Command:", "</td><td>", GetCommandName());
  WriteHtmlRow(Stream, "Data length:", "</td><td>", std::to_string(FDataLen));
  const std::vector<std::string> rows = HexDumpRows(DataBytes());
  for (size_t i = 0; i < rows.size(); ++i) WriteHtmlRow(Stream, i == 0 ? "Data" : "", "<td class=\"hex\">", rows[i]);
  WriteHtmlCommandData(Stream);
}

void TActisenseMessage::WriteHtmlCommandData(std::string* Stream) const {
  std::string rows;
  if (IsResponse()) {
    WriteResponseRows(rows);
  } else if (FProtocol == 0xA1) {
    // The mode is shown when the frame carries one; without the length test, an empty command
    // would show DataByte's default 0 as "receive all".
    if (FCmd == 0x11 && FDataLen > 0) rows += ValueRow("Transmit:", TransmitText(DataByte(0)));
    if (FCmd == 0x46 || FCmd == 0x47) {
      rows += ValueRow("PGN:", std::to_string(CommandPGN()));
      rows += ValueRow("Command:", EnableText(FlagByte()));
    }
  }
  *Stream += "<tr><td class=\"b\"></td><td><table>";
  *Stream += rows;
  *Stream += "</table>";
}

void TActisenseMessage::WriteResponseRows(std::string& Rows) const {
  const std::span<const uint8_t> data = DataBytes();
  // Rows of single bytes and byte runs show only the bytes the body holds.
  const auto byteRow = [&](const char* caption, size_t k) {
    if (k < data.size()) Rows += ByteRow(caption, data[k]);
  };
  // Here last is inclusive, and the run is clipped to the data: bytes 6 to 10 of 8 data bytes give
  // min(11, 8) - 6 = 2 bytes. A run that starts past the end leaves an empty cell.
  const auto bytesRow = [&](const char* caption, size_t first, size_t last) {
    Rows += BytesRow(caption, first < data.size() ? data.subspan(first, std::min(last + 1, data.size()) - first)
                                                  : std::span<const uint8_t>{});
  };
  // Takes a byte position and turns it into the bit offset the readers expect. A width other than
  // 16 or 24 is read as 32 bits.
  const auto uintAt = [&](size_t k, uint16_t bits) -> uint32_t {
    const auto offset = static_cast<uint16_t>(k * 8);
    if (bits == 16) return ReadBufUInt16(offset, data, 16);
    if (bits == 24) return ReadBufUInt24(offset, data, 24);
    return ReadBufUInt32(offset, data, 32);
  };
  const auto byteValue = [&](const char* caption, size_t k) {
    if (k < data.size()) Rows += ValueRow(caption, std::to_string(data[k]));
  };

  byteRow("Data index?", 0);
  bytesRow("Unknown", 1, 2);
  Rows += ValueRow("Sno:", std::to_string(uintAt(3, 24)));
  bytesRow("Padding", 6, 10);
  // Tells which part of a multi-part answer this is; the cases 0x41 and 0x4F choose their layout
  // by it.
  const uint8_t dataIndex = DataByte(0);
  switch (FCmd) {
    case 0x11:
      Rows += ValueRow("Transmit:", TransmitText(DataByte(11)));
      break;
    case 0x40:
      byteRow("SID?", 11);
      bytesRow("Unknown", 12, 18);
      WriteSupportedPGNList(Rows, 19);
      break;
    case 0x41: {
      if (dataIndex == 1) {
        Rows += ValueRow("Database version:", std::to_string(uintAt(11, 16)));
        Rows += ValueRow("Product code:", std::to_string(uintAt(13, 16)));
        byteValue("Certification level:", 15);
        byteValue("Load equivalency:", 16);
        break;
      }
      static const char* const TextCaptions[] = {
          "Model ID:", "Software version code:", "Model version:", "Model serial code:"};
      // The range test keeps the caption lookup inside its four entries: data index 3 picks entry
      // 1, "Software version code:". Other indexes add no rows beyond the prefix.
      if (dataIndex >= 2 && dataIndex <= 5)
        Rows += ValueRow(TextCaptions[dataIndex - 2], HtmlText(ReadBufFixedStr(11 * 8, data, 32)));
      break;
    }
    case 0x42: {
      byteRow("??", 11);
      // One 32-bit value packs two numbers, the unique ID in the low 21 bits and the manufacturer
      // code in the upper 11: 0x00600007 gives ID 7 and code 3.
      const uint32_t name = uintAt(12, 32);
      Rows += ValueRow("Unique ID:", std::to_string(name & 0x1FFFFF));
      Rows += ValueRow("Manufacturer code:", std::to_string(name >> 21));
      byteValue("Device instance:", 16);
      byteValue("Device function:", 17);
      // The class occupies the upper seven bits, so the lowest bit is shifted out: 0x78 gives 60.
      if (data.size() > 18) Rows += ValueRow("Device class:", std::to_string(data[18] >> 1));
      if (data.size() > 19) {
        // One byte holds both fields, the instance in the low four bits and the group in the three
        // above; the top bit is masked off. 0xC0 gives instance 0 and group 4.
        Rows += ValueRow("System instance:", std::to_string(data[19] & 0x0F));
        Rows += ValueRow("Industry group:", std::to_string((data[19] >> 4) & 7));
      }
      byteValue("Source:", 20);
      break;
    }
    case 0x43:
    case 0x44:
    case 0x45: {
      static const char* const Captions[] = {
          "Installation description 1:", "Installation description 2:", "Manufacturer information:"};
      // The subtraction relies on the three case labels being consecutive and in caption order;
      // another label here would need its caption too.
      Rows += ValueRow(Captions[FCmd - 0x43], HtmlText(ReadBufVarStr(11 * 8, data, 0)));
      break;
    }
    case 0x46:
    case 0x47:
      // Reads the same positions as CommandPGN and FlagByte do for a response, so the three must
      // stay in step.
      Rows += ValueRow("PGN:", std::to_string(uintAt(11, 24)));
      Rows += ValueRow("Status:", EnableText(DataByte(15)));
      break;
    case 0x4E:
      byteRow("SID?", 11);
      bytesRow("Unknown", 12, 18);
      WriteReceiveList(Rows, 19);
      break;
    case 0x4F:
      byteRow("SID?", 11);
      bytesRow("Unknown", 12, 18);
      // Only data index 1 is decoded as a transmit list; index 2 gets a placeholder row and other
      // values get none.
      if (dataIndex == 1)
        WriteTransmitList(Rows, 19);
      else if (dataIndex == 2)
        Rows += "<tr><td class=\"rl b\">Unknown:</td><td>...</td></tr>";
      break;
    default:
      break;
  }
}

void TActisenseMessage::WriteSupportedPGNList(std::string& Rows, size_t p) const {
  const std::span<const uint8_t> data = DataBytes();
  const uint8_t start = DataByte(p);
  const uint8_t count = DataByte(p + 1);
  // The sum is computed as int, so two bytes cannot wrap: it reaches 510 at most, just above the
  // initial 500 entries.
  EnsurePGNIndexTable(start + count);
  Rows += ValueRow("PGN start index:", FormatText("(%.2x) %d", unsigned{start}, int{start}));
  Rows += ValueRow("PGN count:", FormatText("(%.2x) %d", unsigned{count}, int{count}));
  Rows += "<tr><td class=\"rl b\">Supported PGNs</td><td></td></tr>";
  Rows += ListHeading({"Raw", "Index", "PGN"});
  // Only the entries the body holds: a count that claims more is not followed past the end.
  for (size_t i = 0; i < count; ++i) {
    // Entries of four bytes follow the start index and the count. With p = 19 the first lies at
    // data bytes 21 to 24.
    const size_t at = p + 2 + 4 * i;
    if (at + 4 > data.size()) break;
    const uint8_t index = data[at];
    // The PGN is stored low byte first: 01 F8 01 gives 0x01F801, which is 129025.
    const uint32_t pgn = data[at + 1] | (data[at + 2] << 8) | (data[at + 3] << 16);
    Rows += ListRow(
        {FormatText("&nbsp;&nbsp;(%.2x, %.6x)", unsigned{index}, pgn), std::to_string(index), std::to_string(pgn)});
    // Rendering thus changes shared state although the method is const. When an index occurs
    // again, the later entry replaces the earlier one.
    SetIndexedPGN(index, pgn);
  }
  Rows += ListEnd;
}

void TActisenseMessage::WriteReceiveList(std::string& Rows, size_t p) const {
  const std::span<const uint8_t> data = DataBytes();
  Rows += "<tr><td class=\"rl b\">Supported PGNs</td><td></td></tr>";
  Rows += ListHeading({"Raw", "Index", "Status", "PGN"});
  // Pairs of index and status run to the end of the data, without a count. An odd last byte is
  // ignored: 24 data bytes with p = 19 give two rows.
  for (size_t at = p; at + 2 <= data.size(); at += 2) {
    const uint8_t index = data[at];
    const uint8_t status = data[at + 1];
    Rows += ListRow({FormatText("(%.2x, %.2x)", unsigned{index}, unsigned{status}), std::to_string(index),
                     std::to_string(status), IndexedPGNText(index)});
  }
  Rows += ListEnd;
}

void TActisenseMessage::WriteTransmitList(std::string& Rows, size_t p) const {
  const std::span<const uint8_t> data = DataBytes();
  // The comparison keeps the unsigned subtraction from wrapping when the data ends before p. The
  // division drops an incomplete last entry: 30 data bytes with p = 19 give 11 / 4 = 2 entries.
  const size_t n = data.size() > p ? (data.size() - p) / 4 : 0;
  Rows += "<tr><td class=\"rl b\">Supported PGNs (" + std::to_string(n) + ")</td><td></td></tr>";
  Rows += ListHeading({"Raw", "Index", "Priority", "Period", "PGN"});
  for (size_t i = 0; i < n; ++i) {
    const size_t at = p + 4 * i;
    const uint8_t index = data[at];
    const uint8_t priority = data[at + 1];
    const uint16_t period = static_cast<uint16_t>(data[at + 2] | (data[at + 3] << 8));
    std::string periodText;
    // The order matters: 0xFFFF means no period and must not be scaled. A raw 100 prints as
    // "1000", but as "100" when the table maps the index to PGN 126993. An index still unknown to
    // the table takes the scaled branch, so the text can depend on which lists were rendered
    // before.
    if (period == 0xFFFF)
      periodText = "NA";
    else if (GetIndexedPGN(index) == 126993)
      periodText = std::to_string(period);
    else
      periodText = std::to_string(uint32_t{period} * 10);
    Rows += ListRow({FormatText("(%.2x, %.2x, %.4x)", unsigned{index}, unsigned{priority}, unsigned{period}),
                     std::to_string(index), std::to_string(priority), periodText, IndexedPGNText(index)});
  }
  Rows += ListEnd;
}

}  // namespace tidewell
