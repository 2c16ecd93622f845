// The texts, parsed lines, CSV fields and HTML page of an NMEA 2000 message, and matching it against find
// rules.

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <typeinfo>

#include "foundation/number_text.h"
#include "messages/message_text.h"
#include "messages/n2k_message.h"
#include "messages/n2k_message_find.h"
#include "messages/n2k_node_services.h"
#include "messages/n2k_pgn_kinds.h"

namespace tidewell {

namespace {

const char* const NoDefinitionText = "field information has not yet been added to application database";

std::string FieldErrorText(const std::exception& e) {
  return std::string("error \"") + e.what() + "\" on parsing field data.";
}

// The two upper-case hexadecimal digits of every byte value.
constexpr auto HexPairs = [] {
  constexpr char Hex[] = "0123456789ABCDEF";
  std::array<char, 512> t{};
  for (size_t b = 0; b < 256; ++b) {
    t[2 * b] = Hex[b >> 4];
    t[2 * b + 1] = Hex[b & 0xF];
  }
  return t;
}();

std::string FieldCaption(uint32_t FieldNo) {
  std::string caption;
  AppendFieldCaption(caption, FieldNo);
  return caption;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Column texts

std::string TN2kMessage::GetMsgType() const {
  return IsRawCAN() ? "CAN" : "NMEA2000";
}

std::string TN2kMessage::GetMsgID() const {
  if (IsRawCAN()) return FSource + FormatText("0x%.2X%.6X", unsigned{Priority()}, PGN());
  const IN2kMsgDefinition* d = ResolvePGNHeader();
  const uint32_t si = d ? d->GetSourceIdentifier1Value() : 0;
  return FSource + FormatText("%.5X%.2X%.2X%.4X", PGN(), unsigned{Source()}, unsigned{Destination()}, si);
}

std::string TN2kMessage::GetSender() const {
  return FProtocol == ActisenseNGTCommandCmd ? std::string{} : FormatText("%3u", unsigned{Source()});
}

std::string TN2kMessage::GetDestination() const {
  return FProtocol == ActisenseNGTCommandCmd ? std::string{} : FormatText("%3u", unsigned{Destination()});
}

std::string TN2kMessage::GetPriority() const {
  return FProtocol == ActisenseNGTCommandCmd ? std::string{} : std::to_string(Priority());
}

std::string TN2kMessage::GetMessage() const {
  if (FProtocol == ActisenseNGTCommandCmd) return "BEM";
  // A raw frame shows its CAN id in lower-case hexadecimal; nothing reads this text back.
  if (IsRawCAN()) return FormatText("0x%.8x", CANId());
  return FormatText("%6u", PGN());
}

std::string TN2kMessage::GetDescription() const {
  const IN2kMsgDefinition* d = ResolvePGNHeader();
  return d ? d->GetDescription() : std::string{};
}

std::string TN2kMessage::GetData() const {
  const size_t size = FData.size();
  const size_t lenAt = static_cast<size_t>(std::max(FDataLenOffset, 0));
  const size_t count = lenAt < size ? FData[lenAt] : 255;
  const size_t first = lenAt + 1;
  // As many bytes as the data-length byte says, but never past the bytes the message holds.
  const size_t last = first < size ? std::min(first + count, size) : first;
  std::string text(2 * (last - first), '\0');
  for (size_t i = first; i < last; ++i) std::memcpy(text.data() + 2 * (i - first), HexPairs.data() + 2 * FData[i], 2);
  return text;
}

std::string TN2kMessage::GetTitle() const {
  return IsRawCAN() ? "CAN message" : "NMEA2000 message";
}

// ---------------------------------------------------------------------------------------------------------
// Parsed lines and CSV fields

void TN2kMessage::GetParsedData(std::vector<std::string>* ParsedData) const {
  if (!ParsedData) return;
  if (!HasOwnParsedParts()) {
    // One buffer per thread: a view that shows many messages reuses it.
    thread_local TParsedLines lines;
    lines.Clear();
    AppendParsedLines(lines);
    lines.AppendTo(*ParsedData);
    return;
  }
  // A subclass may write the description and the field lines its own way: they go to the list itself, after
  // the lines before them. A buffer of its own, as an override may ask another message for its lines.
  TParsedLines lines;
  AppendParsedHeadLines(lines);
  lines.AppendTo(*ParsedData);
  AddParsedDescription(*ParsedData);
  lines.Clear();
  AppendParsedDataLines(lines);
  lines.AppendTo(*ParsedData);
  AddParsedFields(*ParsedData);
}

bool TN2kMessage::HasOwnParsedParts() const {
  // Only a subclass can replace AddParsedDescription or AddParsedFields; a plain message writes them straight
  // into the views' buffer, which costs no string per line.
  return typeid(*this) != typeid(TN2kMessage);
}

namespace {

// Writes the hexadecimal digits of Bytes, a blank before the ninth, at p; returns the end.
char* WriteHexRow(char* p, const uint8_t* Bytes, size_t Count) {
  for (size_t i = 0; i < Count; ++i) {
    if (i == 8) *p++ = ' ';
    std::memcpy(p, HexPairs.data() + 2 * Bytes[i], 2);
    p += 2;
  }
  return p;
}

}  // namespace

void TN2kMessage::AppendParsedLines(TParsedLines& Out) const {
  const bool own = HasOwnParsedParts();
  // The lines a subclass gives as strings, each a line of Out.
  const auto append = [&Out](const std::vector<std::string>& Lines) {
    for (const std::string& line : Lines) {
      Out.Text += line;
      Out.EndLine();
    }
  };
  AppendParsedHeadLines(Out);
  if (own) {
    std::vector<std::string> lines;
    AddParsedDescription(lines);
    append(lines);
  } else {
    AppendParsedDescription(Out);
  }
  AppendParsedDataLines(Out);
  if (own) {
    std::vector<std::string> lines;
    AddParsedFields(lines);
    append(lines);
  } else {
    AppendParsedFields(Out);
  }
}

// The fixed lines are written in place, in two runs around the description (which the definition appends):
// the most each run takes is known before it starts.
void TN2kMessage::AppendParsedHeadLines(TParsedLines& Out) const {
  using P = TParsedLines;
  // "\tPGN:\t<decimal> (0x<5 hex digits or more>)"
  const uint32_t pgn = PGN();
  int digits = 5;
  while (digits < 8 && (pgn >> (4 * digits)) != 0) ++digits;
  char* p = WriteParsedHead(Out, "NMEA2000 message", 6 + 20 + 4 + 8 + 2);
  p = WriteUInt(P::Put(p, "\tPGN:\t"), pgn);
  p = P::Put(p, " (0x");
  for (int i = digits - 1; i >= 0; --i) *p++ = "0123456789ABCDEF"[(pgn >> (4 * i)) & 0xF];
  *p++ = ')';
  Out.FinishAt(Out.EndLineAt(p));
  // The description finds the definition: with the PGN read here.
  ResolveDefinition(&pgn);
}

void TN2kMessage::AppendParsedDataLines(TParsedLines& Out) const {
  // The hexadecimal dump of HexDumpRows, 16 bytes a row; the blank that separates every eighth byte stands
  // before the line break.
  const std::span<const uint8_t> data = Data();
  const size_t rows = (data.size() + 15) / 16;
  using P = TParsedLines;
  char* p = Out.Room(9 + 20 + 14 + 20 + 14 + 21 + 7 + 2 * data.size() + 5 * rows + 5);
  p = Out.EndLineAt(WriteUInt(P::Put(p, "\tSource:\t"), Source()));
  p = Out.EndLineAt(WriteUInt(P::Put(p, "\tDestination:\t"), Destination()));
  p = Out.EndLineAt(p);
  const int32_t length = MsgDataLen();
  p = P::Put(p, "\tData length:\t");
  if (length < 0) *p++ = '-';
  p = Out.EndLineAt(WriteUInt(p, length < 0 ? 0 - static_cast<uint64_t>(length) : static_cast<uint64_t>(length)));
  p = P::Put(p, "\tData:\t");
  for (size_t row = 0; row < data.size(); row += 16) {
    if (row > 0) p = P::Put(Out.EndLineAt(P::Put(p, " ")), "\t\t");
    p = WriteHexRow(p, data.data() + row, std::min<size_t>(data.size() - row, 16));
  }
  Out.FinishAt(Out.EndLineAt(p));
}

void TN2kMessage::AppendParsedDescription(TParsedLines& Out) const {
  if (const IN2kMsgDefinition* d = ResolvePGNHeader()) {
    Out.Text += "\tDescription:\t";
    d->AppendFriendlyName(Out.Text);
    Out.EndLine();
  }
}

void TN2kMessage::AddParsedDescription(std::vector<std::string>& Strings) const {
  TParsedLines lines;
  AppendParsedDescription(lines);
  lines.AppendTo(Strings);
}

void TN2kMessage::AddFieldLine(const std::string& Text, uint32_t FieldNo, std::vector<std::string>& Strings,
                               bool Continuation) const {
  std::string line = Continuation ? std::string("\t\t  ") : FieldCaption(FieldNo);
  line += Text;
  Strings.push_back(std::move(line));
}

void IN2kMsgDefinition::AppendParsedFieldLines(TParsedLines& Out) const {
  const uint32_t fields = GetFieldCount();
  for (uint32_t i = 1; i <= fields; ++i) {
    AppendFieldCaption(Out.Text, i);
    AppendFieldParsedData(i, Out.Text, "\r\t\t  ", false);
    Out.EndLine();
  }
}

void TN2kMessage::AppendParsedFields(TParsedLines& Out) const {
  Out.EndLine();
  std::string& text = Out.Text;
  const IN2kMsgDefinition* d = ResolvePGNHeader();
  if (!d) {
    text += '\t';
    text += NoDefinitionText;
    Out.EndLine();
    return;
  }
  Out.WriteFieldLines([&] { d->AppendParsedFieldLines(Out); },
                      [](const std::exception& e) { return FieldErrorText(e); });
}

void TN2kMessage::AddParsedFields(std::vector<std::string>& Strings) const {
  TParsedLines lines;
  AppendParsedFields(lines);
  lines.AppendTo(Strings);
}

void TN2kMessage::GetFieldsData(std::vector<std::string>* FieldsData, const TFormatSettings& Fmt) const {
  if (!FieldsData) return;
  TRawMessage::GetFieldsData(FieldsData, Fmt);
  const IN2kMsgDefinition* d = ResolvePGNHeader();
  if (!d) return;
  try {
    const uint32_t count = d->GetFieldCount();
    for (uint32_t i = 1; i <= count; ++i) FieldsData->push_back(d->GetAsValueStr(i, Fmt));
  } catch (const std::exception&) {
    // The columns read so far stay; a field that cannot be read ends the row.
  }
}

// ---------------------------------------------------------------------------------------------------------
// HTML page

void TN2kMessage::WriteHtmlHead(std::string* Stream) const {
  if (!Stream) return;
  TRawMessage::WriteHtmlHead(Stream);
  const char* const cells = "</td><td>";
  const uint32_t pgn = PGN();
  if (IsRawCAN()) WriteHtmlRow(Stream, "CAN id:", cells, FormatText(" (0x%.8X)", CANId()));
  WriteHtmlRow(Stream, "PGN:", cells, std::to_string(pgn) + FormatText(" (0x%.5X)", pgn));
  std::string type;
  if (IsTPMsg())
    type = "transport protocol (TP)";
  else if (!IsFastPacketPGN(pgn))
    type = "single frame";
  else
    type = IsRawCAN() ? "fastpacket frame" : "fastpacket";
  WriteHtmlRow(Stream, "Type:", cells, type);
  WriteHtmlDescription(Stream);
  const uint8_t source = Source();
  std::string sourceText = std::to_string(source);
  if (FSimulatorMessage) {
    if (const IN2kDevicePtr device = N2kSimulatorDeviceBySource(source))
      sourceText += " (simulator: " + HtmlText(device->GetManufacturerName()) + ")";
  } else if (const IN2kDevicePtr device = N2kDeviceBySource(source)) {
    sourceText += " (" + HtmlText(device->GetManufacturerName()) + ")";
  }
  WriteHtmlRow(Stream, "Source:", cells, sourceText);
  WriteHtmlRow(Stream, "Destination:", cells, std::to_string(Destination()));
  WriteHtmlRow(Stream, "Priority:", cells, std::to_string(Priority()));
  WriteHtmlRow(Stream, "Data length:", cells, std::to_string(MsgDataLen()));
  const std::vector<std::string> rows = HexDumpRows(Data());
  for (size_t i = 0; i < rows.size(); ++i) WriteHtmlRow(Stream, i == 0 ? "Data" : "", "<td class=\"hex\">", rows[i]);
  WriteHtmlFields(Stream);
}

void TN2kMessage::WriteHtmlDescription(std::string* Stream) const {
  if (const IN2kMsgDefinition* d = ResolvePGNHeader())
    WriteHtmlRow(Stream, "Description:", "</td><td>", HtmlText(d->GetFriendlyName()));
}

void TN2kMessage::WriteHtmlFields(std::string* Stream) const {
  if (!Stream) return;
  const IN2kMsgDefinition* d = ResolvePGNHeader();
  if (!d) {
    WriteHtmlSpanRow(Stream, NoDefinitionText);
    return;
  }
  if (IsRawCAN() && IsFastPacketPGN(PGN())) {
    // One frame of a fast packet: only its frame byte can be told.
    const uint8_t frame = GetByte(0);
    *Stream += "<tr><td class=\"b\">Frame info:</td><td><table>";
    *Stream += "<tr><td>packet sequence:</td><td>" + std::to_string(frame >> 5) + "</td><td></td></tr>";
    *Stream += "<tr><td>frame index:</td><td>" + std::to_string(frame & 0x1F) + "</td><td></td></tr>";
    if ((frame & 0x1F) == 0)
      *Stream += "<tr><td>data length:</td><td>" + std::to_string(GetByte(1)) + "</td><td>bytes</td></tr>";
    *Stream += "</table>";
    WriteHtmlSpanRow(Stream, "  Fast packet frame can not be parsed alone!");
    return;
  }
  *Stream += "<tr><td class=\"b\">Fields:</td><td>";
  WriteHtmlFieldTable(Stream, *d);
}

void TN2kMessage::WriteHtmlFieldTable(std::string* Stream, const IN2kMsgDefinition& Definition) const {
  const size_t start = Stream->size();
  try {
    *Stream += "<table>";
    const uint32_t count = Definition.GetFieldCount();
    for (uint32_t i = 1; i <= count; ++i) {
      *Stream += "<tr><td class=\"rt b\">" + std::to_string(i) + ":</td>";
      *Stream += Definition.GetFieldAsHtml(i, false);
      *Stream += "</tr>";
    }
    *Stream += "</table>";
  } catch (const std::exception& e) {
    Stream->resize(start);
    WriteHtmlSpanRow(Stream, FieldErrorText(e));
  }
}

// ---------------------------------------------------------------------------------------------------------
// Identity and find rules

bool TN2kMessage::IsSameTypeFromSameSender(const IRawMessage& msg) const {
  const auto* other = dynamic_cast<const TN2kMessage*>(&msg);
  if (!other || other->Source() != Source() || other->PGN() != PGN()) return false;
  const IN2kMsgDefinition* mine = ResolvePGNHeader();
  const IN2kMsgDefinition* theirs = other->ResolvePGNHeader();
  if (mine && theirs) return mine->GetSourceIdentifier1Value() == theirs->GetSourceIdentifier1Value();
  return GetProprietaryID() == other->GetProprietaryID();
}

bool TN2kMessage::Match(const IRawMessageFind& FindData) const {
  const auto* find = dynamic_cast<const TN2kMessageFind*>(&FindData);
  if (!find || !TRawMessage::Match(FindData)) return false;
  if (find->GetUseSource() && Source() != find->GetSource()) return false;
  if (find->GetUseDestination() && Destination() != find->GetDestination()) return false;
  if (!find->GetUsePGN()) return true;
  if (PGN() != static_cast<uint32_t>(find->GetPGN())) return false;
  if (find->GetMfgCode() != 0) {
    const IN2kMsgDefinition* d = ResolvePGNHeader();
    if (!d || d->GetFieldAsUint(1) != static_cast<uint32_t>(find->GetMfgCode())) return false;
  }
  if (find->GetUseInstance()) {
    const IN2kMsgDefinition* d = ResolvePGNHeader();
    if (!d || d->GetSourceIdentifier1Value() != static_cast<uint32_t>(find->GetInstance())) return false;
  }
  return true;
}

}  // namespace tidewell
