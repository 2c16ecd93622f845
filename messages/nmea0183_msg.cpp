/*
 * Turns one sentence into text, HTML and column views, and builds new sentences field by field.
 * Received bytes are checked once in the constructor and then either serve as the text themselves
 * or are converted into FMsg; a built sentence grows in FMsg through StartMsg, the Add writers and
 * EndMsg, in that order. The views read the text through MsgText or PartView and take field
 * definitions from ResolveHeader, so a sentence with an unknown formatter still shows its general
 * parts, only without fields. The find rule keeps its text beside the wire bytes, and the creators
 * at the end feed log lines through the same constructor as received data.
 */
#include "messages/nmea0183_msg.h"

#include "messages/message_text.h"

#include <algorithm>
#include <exception>
#include <mutex>

#include "messages/message_filters.h"
#include "messages/message_registry.h"
#include "platform/utf8.h"

namespace tidewell {

namespace {

std::vector<uint8_t> WireBytes(std::string_view text) {
  const std::string bytes = NMEA0183TextToWire(text);
  return {bytes.begin(), bytes.end()};
}

// Shared by the text and HTML views so that both report a failed field the same way: what "bad
// value" becomes error "bad value" on parsing field data.
std::string ParsingErrorText(const char* what) {
  return std::string("error \"") + what + "\" on parsing field data.";
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Building

TNMEA0183Msg::TNMEA0183Msg(std::string ASource, TDateTime ATimeStamp, std::span<const uint8_t> AData, int32_t ADataLen)
    : TRawMessage(std::move(ASource), ATimeStamp, AData, ADataLen) {
  // The clamp keeps a negative length from turning into a huge size_t in the cast.
  const std::string_view bytes(reinterpret_cast<const char*>(FData.data()), static_cast<size_t>(std::max(MsgLen, 0)));
  const TNMEA0183BytesSummary summary = SummarizeNMEA0183Bytes(bytes);
  // One pass over the bytes gives both answers. FBytesXor is used by GetChecksumState only while
  // FTextIsData holds, because after conversion or editing the text is no longer the bytes it was
  // taken from.
  FTextIsData = summary.Ascii;
  FBytesXor = summary.Xor;
  if (!FTextIsData) FMsg = NMEA0183TextFromWire(bytes);
}

// Every writer gets its text here. The copy has to come before the flag is cleared: while
// FTextIsData is set, MsgText reads FData, and afterwards it reads FMsg, which would still be
// empty. Views taken from MsgText before this call do not show later edits.
std::string& TNMEA0183Msg::EditableText() {
  if (FTextIsData) {
    FMsg.assign(MsgText());
    FTextIsData = false;
  }
  return FMsg;
}

TNMEA0183Msg::TNMEA0183Msg(std::string ASource) : TRawMessage(std::move(ASource), 100) {}

// Replaces whatever text was there, so it must come before the Add writers, which only append.
// FData and MsgLen keep their former content until EndMsg.
void TNMEA0183Msg::StartMsg(std::string_view SenderAndMsgID) {
  std::string& text = EditableText();
  text.assign(1, '$');
  text += SenderAndMsgID;
}

void TNMEA0183Msg::StartMsg(std::string_view Sender, std::string_view MsgID) {
  std::string& text = EditableText();
  text.assign(1, '$');
  text += Sender;
  text += MsgID;
}

// The comma is written in both cases, so a disabled field stays in place as an empty one and the
// fields after it keep their positions.
void TNMEA0183Msg::AddNMEA0183Data(std::string_view EnabledStr, bool Enabled, std::string_view DisabledStr) {
  std::string& text = EditableText();
  text += ',';
  text += Enabled ? EnabledStr : DisabledStr;
}

// With "1.5" and "M", an enabled pair appends ",1.5,M". A disabled one with the default
// DisabledStr appends ",,", which is also two fields; an empty DisabledStr would leave one and
// shift all that follow.
void TNMEA0183Msg::AddNMEA0183Data2(std::string_view EnabledStr1, std::string_view EnabledStr2, bool Enabled,
                                    std::string_view DisabledStr) {
  std::string& text = EditableText();
  text += ',';
  if (!Enabled) {
    text += DisabledStr;
    return;
  }
  text += EnabledStr1;
  text += ',';
  text += EnabledStr2;
}

// The position is formatted even when Enabled is false; AddNMEA0183Data2 then drops the result and
// writes DisabledStr.
void TNMEA0183Msg::AddLatitude(double Latitude, bool Enabled, std::string_view DisabledStr) {
  std::string text, hemisphere;
  FormatNMEA0183Latitude(NMEA0183FormatSettings(), text, hemisphere, Latitude);
  AddNMEA0183Data2(text, hemisphere, Enabled, DisabledStr);
}

void TNMEA0183Msg::AddLongitude(double Longitude, bool Enabled, std::string_view DisabledStr) {
  std::string text, hemisphere;
  FormatNMEA0183Longitude(NMEA0183FormatSettings(), text, hemisphere, Longitude);
  AddNMEA0183Data2(text, hemisphere, Enabled, DisabledStr);
}

void TNMEA0183Msg::AddAngle(double Angle, bool Enabled, std::string_view DisabledStr) {
  const char* hemisphere = "E";
  // Written as a negated test so that NaN, which fails every comparison, also takes this branch.
  // An angle of -12.5 becomes 12.5 with "W" and is appended as ",012.5,W"; zero counts as east.
  if (!(Angle >= 0)) {
    hemisphere = "W";
    Angle = -Angle;
  }
  AddNMEA0183Data2(FormatFloatPattern("000.0", Angle, NMEA0183FormatSettings()), hemisphere, Enabled, DisabledStr);
}

// The checksum goes into FMsg first, because FData is made from the finished text. Anything
// appended after this call would be missing from FData and MsgLen, and would follow the checksum
// in the text.
void TNMEA0183Msg::EndMsg() {
  AppendNMEA0183Checksum(EditableText());
  FData = WireBytes(FMsg);
  MsgLen = static_cast<int32_t>(FData.size());
}

// Starts from MsgText rather than FData, so it works for received and built sentences alike. The
// terminator is added only to this result; the stored text stays without it.
std::vector<uint8_t> TNMEA0183Msg::GetSendData() const {
  return WireBytes(std::string(MsgText()) + NMEA0183MsgTermination());
}

// Runs the full check even for plain ASCII, because the message needs both the received characters
// and the calculated value, not just the state. The bad case leaves the switch and is worded below
// it.
std::string TNMEA0183Msg::GetChecksumProblem() const {
  std::string received;
  uint8_t calculated = 0;
  switch (CheckNMEA0183Checksum(MsgText(), &received, &calculated)) {
    case TNMEA0183ChecksumState::ncs_Valid:
      return {};
    case TNMEA0183ChecksumState::ncs_Missing:
      return "missing";
    case TNMEA0183ChecksumState::ncs_Bad:
      break;
  }
  return "bad: received " + received + ", calculated " + ByteToHex2(calculated);
}

// ---------------------------------------------------------------------------------------------------------------
// Views

const INMEA0183MsgHeader* TNMEA0183Msg::ResolveHeader() const {
  // No lock is taken: threads that find the pointer still null each do the lookup and store what
  // they found. The acquire load pairs with the release store, so a thread that sees the pointer
  // also sees what was written before it was stored.
  const INMEA0183MsgHeader* header = FHeader.load(std::memory_order_acquire);
  if (header) return header;
  // Skips the start character and the two talker characters: "$HCHDG,..." gives "HDG". In plain
  // ASCII the key is at most three bytes, which LookupNMEA0183Header can answer from its
  // per-thread memory; a longer UTF-8 key goes straight to the finder.
  header = LookupNMEA0183Header(PartView(3, 3));
  if (header) FHeader.store(header, std::memory_order_release);
  return header;
}

std::string TNMEA0183Msg::Part(size_t first, size_t count) const {
  return std::string(PartView(first, count));
}

std::string_view TNMEA0183Msg::PartView(size_t first, size_t count) const {
  // The result points into FData or FMsg, so it must not be kept across an edit of the message. A
  // text that is too short gives a shorter or empty view, not an exception.
  const std::string_view text = MsgText();
  // Plain ASCII is one byte a character; a text with characters beyond it (UTF-8) is counted by the lead
  // bytes, so that no character is cut in two.
  if (FTextIsData) return first >= text.size() ? std::string_view() : text.substr(first, count);
  // Both steps count characters but return byte offsets. A received byte 0xE9 takes two bytes in
  // UTF-8, so three characters that include it make a view of four bytes.
  const size_t start = Utf8Advance(text, 0, first);
  return text.substr(start, Utf8Advance(text, start, count) - start);
}

void TNMEA0183Msg::CopyTo(std::shared_ptr<TRawMessage>& Target) const {
  if (!Target) Target = std::make_shared<TNMEA0183Msg>(std::string());
  TRawMessage::CopyTo(Target);
  // A target of another message type gets only the base part. FMsg and FTextIsData have to travel
  // together, since the flag decides which buffer MsgText reads; copying the cached header spares
  // the copy a lookup.
  if (auto* copy = dynamic_cast<TNMEA0183Msg*>(Target.get())) {
    copy->FMsg = FMsg;
    copy->FTextIsData = FTextIsData;
    copy->FBytesXor = FBytesXor;
    copy->FHeader.store(FHeader.load());
  }
}

// The source text, the first six characters such as "$HCHDG", and for a known formatter a comma
// with the identifier its definition reads from the sentence. Unknown formatters get no comma.
std::string TNMEA0183Msg::GetMsgID() const {
  std::string id = GetSource() + Part(0, 6);
  if (const INMEA0183MsgHeader* header = ResolveHeader()) {
    id += ',';
    id += header->GetIdentifierStr(MsgText());
  }
  return id;
}

// Includes the start character: "$HC" for "$HCHDG".
std::string TNMEA0183Msg::GetSender() const {
  return Part(0, 3);
}

std::string TNMEA0183Msg::GetMessage() const {
  return Part(3, 3);
}

std::string TNMEA0183Msg::GetDescription() const {
  const INMEA0183MsgHeader* header = ResolveHeader();
  return header ? header->GetDescription() : std::string();
}

// Position 6 is the comma after the formatter, so the data starts at 7. Text beyond 200 characters
// from there is cut off, which can only matter for sentences that did not come through the
// splitter with its limit of 101.
std::string TNMEA0183Msg::GetData() const {
  return Part(7, 200);
}

std::string TNMEA0183Msg::GetRawString() const {
  std::string text = GetLogPrefix();
  text += "; ";
  text += MsgText();
  return text;
}

void TNMEA0183Msg::WriteHtmlHead(std::string* Stream) const {
  if (!Stream) return;
  TRawMessage::WriteHtmlHead(Stream);
  const std::string separator = "</td><td>";
  WriteHtmlRow(Stream, "Message:", separator, HtmlText(GetMessage()));
  WriteHtmlRow(Stream, "Description:", separator, HtmlText(GetDescription()));
  WriteHtmlRow(Stream, "Source:", separator, HtmlText(GetSender()));
  WriteHtmlRow(Stream, "Data:", separator, HtmlText(GetData()));
  const std::string problem = GetChecksumProblem();
  if (!problem.empty()) WriteHtmlRow(Stream, "Checksum:", separator, HtmlText(problem));
  WriteHtmlFields(Stream);
}

void TNMEA0183Msg::GetParsedData(std::vector<std::string>* ParsedData) const {
  if (!ParsedData) return;
  // One buffer per thread: a view that shows many messages reuses it.
  thread_local TParsedLines lines;
  // The buffer still holds the lines of the last message formatted on this thread.
  lines.Clear();
  AppendParsedLines(lines);
  lines.AppendTo(*ParsedData);
}

void TNMEA0183Msg::AppendParsedLines(TParsedLines& Out) const {
  // An alias of the buffer inside Out: text appended here becomes a line when Out.EndLine is
  // called.
  std::string& text = Out.Text;
  text += "NMEA0183 message";
  Out.EndLine();
  AppendCommonParsedLines(Out);
  text += "\tMessage:\t";
  text += PartView(3, 3);
  Out.EndLine();
  text += "\tDescription:\t";
  if (const INMEA0183MsgHeader* header = ResolveHeader()) text += header->GetDescription();
  Out.EndLine();
  text += "\tSource:\t";
  text += PartView(0, 3);
  Out.EndLine();
  text += "\tData:\t";
  text += PartView(7, 200);
  Out.EndLine();
  // The state is asked first because for plain ASCII it follows from FBytesXor; the wording, which
  // checks the sentence again and builds strings, is made only when needed.
  if (GetChecksumState() != TNMEA0183ChecksumState::ncs_Valid) {
    const std::string problem = GetChecksumProblem();
    if (!problem.empty()) {
      text += "\tChecksum:\t";
      text += problem;
      Out.EndLine();
    }
  }
  AppendParsedFields(Out);
}

void TNMEA0183Msg::GetFieldsData(std::vector<std::string>* FieldsData, const TFormatSettings& Fmt) const {
  if (!FieldsData) return;
  TRawMessage::GetFieldsData(FieldsData, Fmt);
  const INMEA0183MsgHeader* header = ResolveHeader();
  // The columns of the base class are already in place, so an unknown formatter gives a shorter
  // row, not an empty one.
  if (!header) return;
  const std::string_view msg = MsgText();
  const int count = header->GetFieldCount(msg);
  if (count <= 0) return;
  // Declared before the scope that refers to it, so that it is destroyed after that scope ends.
  const TNMEA0183SentenceParts parts(msg);
  const TNMEA0183PartsScope useParts(parts);
  for (int i = 0; i < count; ++i) FieldsData->push_back(header->GetAsValueStr(msg, i, Fmt));
}

// Compares start character, talker and formatter, then the identifiers from the definitions. When
// either definition is unknown, the six equal characters decide alone. The source is not compared
// here, although GetMsgID includes it.
bool TNMEA0183Msg::IsSameTypeFromSameSender(const IRawMessage& msg) const {
  const auto* other = dynamic_cast<const TNMEA0183Msg*>(&msg);
  if (!other || Part(0, 6) != other->Part(0, 6)) return false;
  const INMEA0183MsgHeader* mine = ResolveHeader();
  const INMEA0183MsgHeader* theirs = other->ResolveHeader();
  if (!mine || !theirs) return true;
  return mine->GetIdentifierStr(MsgText()) == theirs->GetIdentifierStr(other->MsgText());
}

bool TNMEA0183Msg::Match(const IRawMessageFind& FindData) const {
  if (!dynamic_cast<const TNMEA0183MessageFind*>(&FindData)) return false;
  return TRawMessage::Match(FindData);
}

void TNMEA0183Msg::AddParsedFields(std::vector<std::string>* ParsedData) const {
  if (!ParsedData) return;
  TParsedLines lines;
  AppendParsedFields(lines);
  lines.AppendTo(*ParsedData);
}

void TNMEA0183Msg::AppendParsedFields(TParsedLines& Out) const {
  const INMEA0183MsgHeader* header = ResolveHeader();
  if (!header) return;
  const std::string_view msg = MsgText();
  if (header->GetFieldCount(msg) <= 0) return;
  // Sets the fields off from the lines above; it comes after the checks so that a sentence without
  // fields gets no stray line.
  Out.EndLine();
  // The sentence is cut into its parts once for all its fields.
  const TNMEA0183SentenceParts parts(msg);
  const TNMEA0183PartsScope useParts(parts);
  Out.WriteFieldLines([&] { header->AppendFieldLines(msg, Out, "\r\t\t  "); },
                      [](const std::exception& e) { return ParsingErrorText(e.what()); });
}

void TNMEA0183Msg::WriteHtmlFields(std::string* Stream) const {
  if (!Stream) return;
  const INMEA0183MsgHeader* header = ResolveHeader();
  if (!header) return;
  const std::string_view msg = MsgText();
  const int count = header->GetFieldCount(msg);
  if (count <= 0) return;
  // Marks where this row begins, so that a failure halfway can take back everything written since.
  const size_t start = Stream->size();
  const TNMEA0183SentenceParts parts(msg);
  const TNMEA0183PartsScope useParts(parts);
  try {
    *Stream += "<tr><td class=\"b\">Fields:</td><td><table>";
    for (int i = 0; i < count; ++i) {
      *Stream += "<tr><td class=\"rt b\">";
      *Stream += std::to_string(header->GetFieldIndex(i));
      *Stream += ":</td>";
      *Stream += header->GetFieldParsedAsHtml(msg, i);
      *Stream += "</tr>";
    }
    // The cell and the row are closed too, so that the page stays well formed.
    *Stream += "</table></td></tr>";
  } catch (const std::exception& e) {
    // Cuts off the half-written table before the error row is added; otherwise its open tags would
    // swallow the rest of the page.
    Stream->resize(start);
    WriteHtmlSpanRow(Stream, HtmlText(ParsingErrorText(e.what())));
  }
}

// ---------------------------------------------------------------------------------------------------------------
// Find rule

TNMEA0183MessageFind::TNMEA0183MessageFind(std::string AFilterStr)
    : TRawMessageFind(WireBytes(AFilterStr)), FFilterStr(std::move(AFilterStr)) {}

// Works the other way round from the text constructor: the base reads the bytes from the node, and
// the text is derived from them.
TNMEA0183MessageFind::TNMEA0183MessageFind(TXMLNode Node) : TRawMessageFind(Node) {
  FFilterStr =
      NMEA0183TextFromWire(std::string_view(reinterpret_cast<const char*>(FFindData.data()), FFindData.size()));
}

void TNMEA0183MessageFind::CopyTo(std::shared_ptr<TRawMessageFind>& Target) const {
  if (!Target) Target = std::make_shared<TNMEA0183MessageFind>(FFilterStr);
  TRawMessageFind::CopyTo(Target);
  if (auto* copy = dynamic_cast<TNMEA0183MessageFind*>(Target.get())) copy->FFilterStr = FFilterStr;
}

std::string TNMEA0183MessageFind::GetDescription() const {
  return TRawMessageFind::GetDescription() + ", data:" + FFilterStr;
}

// ---------------------------------------------------------------------------------------------------------------
// Creators

IRawMessagePtr ParseN0183MsgLine(const std::string& Source, TDateTime TimeStamp, const std::string& MsgData) {
  // Text without a start character is no sentence: loaded from a tagged line, it would be saved as a native line
  // that no reader takes.
  if (MsgData.empty() || (MsgData.front() != '$' && MsgData.front() != '!')) return nullptr;
  // Back to wire bytes, so that a logged sentence passes the same ASCII check and checksum views
  // as a received one. A wrong checksum does not reject the line.
  const std::vector<uint8_t> bytes = WireBytes(MsgData);
  return std::make_shared<TNMEA0183Msg>(Source, TimeStamp, bytes, static_cast<int32_t>(bytes.size()));
}

IRawMessagePtr ParseN0183Line(const std::string& Source, TDateTime TimeStamp, const std::string& MsgData) {
  return ParseN0183MsgLine(Source, TimeStamp, MsgData);
}

std::shared_ptr<TRawMessageFind> CreateN0183FindFromXml(TXMLNode Node) {
  if (GetFilterNodeType(Node) != "NMEA0183") return nullptr;
  return std::make_shared<TNMEA0183MessageFind>(Node);
}

void InitNMEA0183Messages() {
  static std::once_flag once;
  // Callers arriving during the first run wait until it has finished; if it throws, the next call
  // runs it again.
  std::call_once(once, [] {
    RegisterMessageCreator("N0183Msg", ParseN0183MsgLine);
    RegisterTextMessageCreator("N0183", ParseN0183Line);
    RegisterMessageFilterCreator(CreateN0183FindFromXml);
    NMEA0183FormatSettings();
  });
}

}  // namespace tidewell
