#include "messages/raw_message.h"

#include "foundation/block_pool.h"
#include "messages/message_clock.h"
#include "messages/message_filters.h"
#include "messages/message_find.h"

#include <algorithm>
#include <cstring>

namespace tidewell {

namespace {

// Characters of a UTF-8 text (continuation bytes are not counted), so a source with accented letters is
// padded like one without.
size_t Utf8Length(const std::string& s) {
  return static_cast<size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// Removes blanks and control characters at both ends, as the CSV row entries want them; in place, so that a text
// kept whole (nearly every one) is not copied again.
std::string TrimControls(std::string s) {
  auto isBlank = [](unsigned char c) { return c <= ' '; };
  size_t b = 0;
  while (b < s.size() && isBlank(static_cast<unsigned char>(s[b]))) ++b;
  size_t e = s.size();
  while (e > b && isBlank(static_cast<unsigned char>(s[e - 1]))) --e;
  if (b == 0 && e == s.size()) return s;
  s.resize(e);
  s.erase(0, b);
  return s;
}

std::string TimeOfDayText(TDateTime t) {
  return FormatDateTime("hh:nn:ss.zzz", t, DotFormatSettings());
}
std::string DateText(TDateTime t) {
  return FormatDateTime("yyyy-mm-dd", t, DotFormatSettings());
}

}  // namespace

bool IRawMessage::Match(const TMessageFilters* Filters, bool ForNil) const {
  if (!Filters) return ForNil;
  return Filters->Test([this](const IRawMessageFind& f) { return Match(f); }, ForNil);
}

// (The source is taken as a view: received messages are made by the hundred thousand from one source text,
// which is copied once into the message rather than copied and then moved down the constructors.)
TRawMessage::TRawMessage(std::string_view ASource, TDateTime ATimeStamp, std::span<const uint8_t> AData,
                         int32_t ADataLen)
    // Received messages come and go by the hundred thousand: their bytes live in recycled vectors.
    : FTimeStamp(ATimeStamp), FData(TakeByteBuffer()), FSource(ASource) {
  // A length larger than the bytes given would read past them: take what is there.
  const size_t n = std::min(static_cast<size_t>(std::max(ADataLen, 0)), AData.size());
  FData.assign(AData.begin(), AData.begin() + static_cast<std::ptrdiff_t>(n));
  MsgLen = static_cast<int32_t>(n);
}

TRawMessage::TRawMessage(std::string ASource, int32_t ADataLen)
    : FTimeStamp(MessageClockNow()),
      FData(static_cast<size_t>(std::max(ADataLen, 0)), 0),
      FSource(std::move(ASource)) {}

TRawMessage::~TRawMessage() {
  RecycleByteBuffer(std::move(FData));
}

void TRawMessage::CopyTo(std::shared_ptr<TRawMessage>& Target) const {
  if (!Target) return;
  Target->FID = -1;
  // A copy is a new message: it carries the time it was made, not the original's.
  Target->FTimeStamp = MessageClockNow();
  Target->FPeriod = 0;
  Target->MsgLen = MsgLen;
  Target->DataOffset = DataOffset;
  Target->FSource = FSource;
  Target->FData = FData;
}

IRawMessagePtr TRawMessage::CopyMessage() const {
  try {
    std::shared_ptr<TRawMessage> target;
    CopyTo(target);
    return target;
  } catch (...) {
    return nullptr;
  }
}

TDateTime TRawMessage::GetTimeStamp() const {
  // The offset in force at the message's own instant, not today's: a summer message keeps its summer time in
  // winter, and agrees with every other local time shown for that instant (rules, find rows, the device list).
  return UtcToLocal(GetUTCTimeStamp());
}

std::string TRawMessage::GetLocalTimeString() const {
  return TimeOfDayText(GetTimeStamp());
}

std::string TRawMessage::GetUTCTimeString() const {
  return DateToISO8601(GetUTCTimeStamp());
}

std::string TRawMessage::GetLogPrefix() const {
  std::string s = FSource + ";";
  const size_t len = Utf8Length(s);
  if (len < 14) s.append(14 - len, ' ');
  return s + GetUTCTimeString();
}

void TRawMessage::WriteHtmlRow(std::string* Stream, const std::string& Caption, const std::string& Separator,
                               const std::string& Value) const {
  if (!Stream) return;
  *Stream += "<tr><td class=\"b\">";
  *Stream += Caption;
  *Stream += Separator;
  *Stream += Value;
  *Stream += "</td></tr>";
}

void WriteHtmlSpanRow(std::string* Stream, const std::string& Text) {
  if (!Stream) return;
  *Stream += "<tr><td  colspan=\"2\">";
  *Stream += Text;
  *Stream += "</td></tr>";
}

void TRawMessage::WriteHtmlHead(std::string* Stream) const {
  if (!Stream) return;
  *Stream +=
      "<!DOCTYPE HTML><html lang=\"en\"><head><title>Message info</title><style>body { font-size : 80%; }"
      ".hex { font-family: \"Courier New\", Courier, monospace;}.rt {text-align: right;}.rl {text-align: left;}"
      ".pr20 {padding-right:20px;}.pl20 {padding-left:20px;}.csAll {column-span: all;}"
      ".vmt {vertical-align: middle;}.b {font-weight: bold;}td {vertical-align: text-top;}</style></head><body>";
  *Stream += "<h2>";
  *Stream += GetTitle();
  *Stream += "</h2>";
  *Stream += "<table>";
  const TDateTime local = GetTimeStamp();
  WriteHtmlRow(Stream, "Source interface:", "</td><td>", FSource);
  WriteHtmlRow(Stream, "Message Date:", "</td><td>", DateText(local));
  WriteHtmlRow(Stream, "Message Time:", "</td><td>", TimeOfDayText(local));
}

void TRawMessage::WriteHtmlTail(std::string* Stream) const {
  if (!Stream) return;
  *Stream += "</table></body></html>";
}

void TRawMessage::GetAsHtml(std::string* ParsedData) const {
  if (!ParsedData) return;
  WriteHtmlHead(ParsedData);
  WriteHtmlTail(ParsedData);
}

namespace {

// Messages read together share their time stamp: this thread keeps the date and time lines it wrote last
// (a date field of a message, written between two messages, does not displace them).
struct TStampLines {
  TDateTime Utc = 0;
  bool Valid = false;
  std::string Date, Time;
};

const TStampLines& StampLines(TDateTime Utc) {
  thread_local TStampLines last;
  if (!last.Valid || last.Utc != Utc) {
    last.Valid = false;
    last.Date.assign("\tMessage Date:\t");
    last.Time.assign("\tMessage Time:\t");
    AppendDateAndTimeOfDay(last.Date, last.Time, Utc, DotFormatSettings());
    last.Utc = Utc;
    last.Valid = true;
  }
  return last;
}

constexpr std::string_view SourceInterfaceHead = "\tSource interface:\t";

}  // namespace

char* TRawMessage::WriteParsedHead(TParsedLines& Out, std::string_view Title, size_t Extra) const {
  const TStampLines& stamp = StampLines(GetUTCTimeStamp());
  char* p = Out.Room(Title.size() + SourceInterfaceHead.size() + FSource.size() + stamp.Date.size() +
                     stamp.Time.size() + 4 + Extra);
  if (!Title.empty()) p = Out.EndLineAt(TParsedLines::Put(p, Title));
  p = TParsedLines::Put(p, SourceInterfaceHead);
  p = Out.EndLineAt(TParsedLines::Put(p, FSource));
  p = Out.EndLineAt(TParsedLines::Put(p, stamp.Date));
  return Out.EndLineAt(TParsedLines::Put(p, stamp.Time));
}

void TRawMessage::AppendCommonParsedLines(TParsedLines& Out) const {
  Out.FinishAt(WriteParsedHead(Out, {}, 0));
}

void TRawMessage::GetParsedData(std::vector<std::string>* ParsedData) const {
  if (!ParsedData) return;
  TParsedLines lines;
  AppendCommonParsedLines(lines);
  lines.AppendTo(*ParsedData);
}

void TRawMessage::AppendParsedLines(TParsedLines& Out) const {
  std::vector<std::string> lines;
  GetParsedData(&lines);
  for (const std::string& line : lines) {
    Out.Text += line;
    Out.EndLine();
  }
}

void TParsedLines::KeepFinishedLines(size_t From, size_t FirstLine) {
  size_t size = From;
  const size_t count = Count();
  if (count > FirstLine) {
    const std::string_view last = Line(count - 1);
    size = static_cast<size_t>(last.data() - Text.data()) + last.size() + 1;
  }
  Truncate(size, count);
  SplitAt(From, size, FirstLine, '\r');
}

void TParsedLines::SplitAt(size_t From, size_t To, size_t FirstLine, char Separator) {
  To = std::min(To, Text.size());
  if (From >= To) return;
  char* const text = Text.data();
  const void* hit = std::memchr(text + From, Separator, To - From);
  if (!hit) return;  // the usual case: one search over all the lines, nothing to split
  // Each separator is found by a search of its own rather than byte by byte (a text read from the wire may hold
  // a few among long runs of other bytes): counted forwards, then visited again from the back.
  const char* const first = static_cast<const char*>(hit);
  const char* const end = text + To;
  size_t found = 0;
  for (const char* at = first; at; at = static_cast<const char*>(std::memchr(at + 1, Separator, end - at - 1)))
    ++found;
  // Merged into the recorded ends from the back, in place: the ends after a separator move up to make room.
  FirstLine = std::min(FirstLine, FEnds.size());
  size_t kept = FEnds.size();
  FEnds.resize(kept + found);
  size_t write = FEnds.size();
  const char* below = end;
  for (size_t left = found; left > 0; --left) {
    below = static_cast<const char*>(memrchr(first, Separator, static_cast<size_t>(below - first)));
    const size_t at = static_cast<size_t>(below - text);
    while (kept > FirstLine && FEnds[kept - 1] > at) FEnds[--write] = FEnds[--kept];
    FEnds[--write] = at;
    text[at] = '\n';
  }
}

std::string_view TParsedLines::Line(size_t i) const {
  const size_t start = i == 0 ? 0 : FEnds[i - 1] + 1;
  return std::string_view(Text).substr(start, FEnds[i] - start);
}

void TParsedLines::AppendTo(std::vector<std::string>& Lines, size_t From) const {
  Lines.reserve(Lines.size() + (FEnds.size() - std::min(From, FEnds.size())));
  for (size_t i = From; i < FEnds.size(); ++i) Lines.emplace_back(Line(i));
}

void TRawMessage::GetFieldsData(std::vector<std::string>* FieldsData, const TFormatSettings& Fmt) const {
  if (!FieldsData) return;
  FieldsData->push_back(FSource);
  FieldsData->push_back(FormatGeneral(GetUTCTimeStamp(), Fmt, 15));
  FieldsData->push_back(TrimControls(GetSender()));
  FieldsData->push_back(TrimControls(GetDestination()));
  FieldsData->push_back(TrimControls(GetPriority()));
  FieldsData->push_back(TrimControls(GetMessage()));
  FieldsData->push_back(TrimControls(GetDescription()));
}

bool TRawMessage::IsSameTypeFromSameSender(const IRawMessage& msg) const {
  return GetMsgID() == msg.GetMsgID();
}

bool TRawMessage::IsSameTypeFromSameSender(const IRawMessageMatch& msgMatch) const {
  return GetMsgID() == msgMatch.GetMsgID();
}

bool TRawMessage::Match(const IRawMessageFind& FindData) const {
  if (!FindData.GetEnabled()) return false;
  const TDateTime t = GetUTCTimeStamp();
  if (FindData.GetUseStartTime() && t < FindData.GetStartTime()) return false;
  if (FindData.GetUseEndTime() && t > FindData.GetEndTime()) return false;
  const std::vector<uint8_t>& pattern = FindData.FindData();
  if (!pattern.empty()) return FindBytePattern(pattern, FData, DataOffset, MsgLen) >= 0;
  return true;
}

IRawMessageMatchPtr TRawMessage::GetMatch() const {
  return std::make_shared<TRawMessageMatch>(FSource, GetMsgID());
}

int64_t FindBytePattern(std::span<const uint8_t> Pattern, std::span<const uint8_t> Data, int64_t Start, int64_t End) {
  End = std::min<int64_t>(End, static_cast<int64_t>(Data.size()));
  // A negative start would read before the data; nothing lies there.
  Start = std::max<int64_t>(Start, 0);
  const auto len = static_cast<int64_t>(Pattern.size());
  if (End <= 0 || len == 0 || End - Start < len) return -1;
  const uint8_t first = Pattern[0];
  for (int64_t k = Start; k + len <= End;) {
    const void* hit = std::memchr(Data.data() + k, first, static_cast<size_t>(End - len + 1 - k));
    if (!hit) return -1;
    k = static_cast<const uint8_t*>(hit) - Data.data();
    if (std::memcmp(Data.data() + k, Pattern.data(), static_cast<size_t>(len)) == 0) return k;
    ++k;
  }
  return -1;
}

}  // namespace tidewell
