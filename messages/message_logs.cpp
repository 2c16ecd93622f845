#include "messages/message_logs.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <iterator>
#include <mutex>
#include <system_error>

#include "foundation/text_helpers.h"
#include "messages/message_clock.h"
#include "messages/message_registry.h"
#include "messages/text_file_reader.h"
#include "platform/utf8.h"

namespace tidewell {

namespace {

using namespace std::chrono_literals;

// Set once at start-up; read by loads on any thread.
std::atomic<bool> gXmlLoaderRegistered{false};

std::string SystemErrorText(int err) {
  return std::strerror(err);
}

// True for a line of nothing but blanks and control characters.
bool IsBlankLine(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

std::string_view TrimView(std::string_view s) {
  size_t b = 0;
  while (b < s.size() && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  size_t e = s.size();
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

// Characters of a UTF-8 text (continuation bytes not counted).
int64_t Utf8Length(std::string_view s) {
  int64_t n = 0;
  for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// The payload of a log line as a message is made of it: without the blanks and control characters around it, and
// at most LogLineDataMaxChars characters long (a character is not split; what the cut leaves at the end as blanks
// goes too). Characters are counted as the messages read their text: a UTF-8 character is one, and so is each
// byte of a sequence that is not UTF-8. The native and the tagged reader both take it so, so a message read from
// either form writes a native line that reads back as the same message.
std::string_view LogLineData(std::string_view Text) {
  Text = TrimView(Text);
  if (Text.size() <= LogLineDataMaxChars) return Text;  // no more characters than bytes: nothing to cut
  size_t pos = 0;
  for (size_t chars = 0; pos < Text.size(); ++chars) {
    if (chars == LogLineDataMaxChars) return TrimView(Text.substr(0, pos));
    const size_t start = pos;
    char32_t cp = 0;
    if (!NextUtf8CodePoint(Text, pos, cp)) pos = start + 1;  // one character for each byte of a broken sequence
  }
  return Text;
}

// One reading pass: lines until the end of the file, the store's capacity or cancellation.
template <typename TParse>
void ReadLogLines(TTextFileReader& Reader, TRawMessages& Messages, const IProgressPtr& Progress, int64_t Size,
                  TLogLoadReport& Report, TParse Parse) {
  if (Progress) {
    Progress->Start(Size);
    Progress->SetMsg("Loading messages", false);
  }
  const int64_t capacity = Messages.GetMaxMessages();
  int64_t count = 0;
  int64_t position = 0;
  std::string line;
  while (count < capacity && Reader.ReadLine(line)) {
    position += Utf8Length(line);
    ++Report.Lines;
    if (Parse(line)) {
      ++count;
      ++Report.Added;
    } else if (!IsBlankLine(line)) {
      Report.Skip();
    }
    if (Progress && !Progress->Progress(position)) {
      Report.Cancelled = true;
      break;
    }
  }
  if (!Progress) return;
  if (Report.Cancelled || Progress->IsCancelled()) {
    Report.Cancelled = true;
    Progress->EndProgress("Loading cancelled", 1000ms, false);
  } else if (Report.Skipped > 0 && !Reader.HasMore()) {
    // The last pass of the load: the user learns that the store does not hold every line of the file.
    Progress->EndProgress(SkippedLinesText(Report.Skipped), 5000ms, true);
  } else {
    Progress->EndProgress("", 0ms, false);
  }
}

bool StopRequested(const TLogLoadReport& Report, const IProgressPtr& Progress) {
  return Report.Cancelled || (Progress && Progress->IsCancelled());
}

}  // namespace

// ---- Savers

TMessageSaver::TMessageSaver(std::string AFileName, const TFormatSettings& AUserFmt)
    : FileName(std::move(AFileName)), UserFmt(AUserFmt), Fmt(AUserFmt) {}

TMessageSaver::~TMessageSaver() = default;

void TMessageSaver::Flush() {}

TMessageStreamSaver::TMessageStreamSaver(std::string AFileName, const TFormatSettings& AUserFmt)
    : TMessageSaver(std::move(AFileName), AUserFmt) {
  FFile = ::open(FileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (FFile < 0) throw EMessageLogError("Cannot create \"" + FileName + "\": " + SystemErrorText(errno));
  Fmt.TimeSeparator = ':';
  Fmt.DecimalSeparator = '.';
}

TMessageStreamSaver::~TMessageStreamSaver() {
  if (FFile >= 0) ::close(FFile);
}

void TMessageStreamSaver::EnsureStarted() {
  if (FStarted) return;
  FStarted = true;
  BeforeFirstLine();
}

void TMessageStreamSaver::AddLine(std::string_view Line) {
  LineText() += Line;
  EndLine();
}

std::string& TMessageStreamSaver::LineText() {
  EnsureStarted();
  return FOut;
}

void TMessageStreamSaver::AddMessage(const IRawMessagePtr& Msg) {
  if (!Msg) return;
  AddLine(Msg->GetRawString());
}

void TMessageStreamSaver::WriteAll(const char* Data, size_t Size) {
  while (Size > 0) {
    const ssize_t n = ::write(FFile, Data, Size);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw EMessageLogError("Cannot write \"" + FileName + "\": " + SystemErrorText(errno));
    }
    Data += n;
    Size -= static_cast<size_t>(n);
  }
}

void TMessageStreamSaver::Flush() {
  if (FFile < 0) throw EMessageLogError("Cannot write \"" + FileName + "\": the file is closed");
  // The lines are given up whether they could be written or not, as a failed save is not resumed.
  try {
    if (!FWroteText && !FOut.empty()) {
      FWroteText = true;
      // A first source that begins with the bytes of a byte-order mark would be read as one (and dropped, or
      // the whole file taken for UTF-16): a UTF-8 mark in front keeps them text. Other files have no mark.
      size_t mark = 0;
      DetectByteOrderMark(FOut, mark);
      if (mark > 0) WriteAll("\xEF\xBB\xBF", 3);
    }
    WriteAll(FOut.data(), FOut.size());
  } catch (...) {
    FOut.clear();
    throw;
  }
  FOut.clear();
}

void TMessageStreamSaver::Save() {
  EnsureStarted();
  Flush();
  const int fd = FFile;
  FFile = -1;
  if (::close(fd) != 0) throw EMessageLogError("Cannot write \"" + FileName + "\": " + SystemErrorText(errno));
}

TMessageStreamFieldSaver::TMessageStreamFieldSaver(std::string AFileName, const TFormatSettings& AUserFmt)
    : TMessageStreamSaver(std::move(AFileName), AUserFmt) {}

void TMessageStreamFieldSaver::SetSeparators() {
  Delimiter = ',';
  Fmt.DecimalSeparator = '.';
}

void TMessageStreamFieldSaver::BeforeFirstLine() {
  SetSeparators();
  AppendCsvRow(LineText(), CsvHeaderEntries(), Delimiter);
  EndLine();
}

void TMessageStreamFieldSaver::AddMessage(const IRawMessagePtr& Msg) {
  if (!Msg) return;
  // The separators must be in force before the first row's numbers are written.
  EnsureStarted();
  FieldsStrings.clear();
  Msg->GetFieldsData(&FieldsStrings, Fmt);
  AppendCsvRow(LineText(), FieldsStrings, Delimiter);
  EndLine();
}

void TMessageStreamCSVSaver::SetSeparators() {
  TMessageStreamFieldSaver::SetSeparators();
  Delimiter = UserFmt.ListSeparator;
  Fmt.DecimalSeparator = UserFmt.DecimalSeparator;
}

namespace {

// Whether a CSV entry must be quoted: it holds a blank, a control character, a double quote or the delimiter.
// Eight bytes at a time: a byte below 0x21, or equal to '"' or the delimiter, sets the top bit of its lane (a lane
// above one that matched may show a false match through the borrow, which leaves the answer true all the same).
// The bytes are read in words that may overlap, never byte by byte into a word (which stalls the word's read).
bool CsvEntryNeedsQuotes(std::string_view Entry, char Delimiter) {
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  const uint64_t quotes = kOnes * '"', delimiters = kOnes * static_cast<uint8_t>(Delimiter);
  const auto matches = [&](uint64_t x) {
    const uint64_t q = x ^ quotes, d = x ^ delimiters;
    return (((x - kOnes * 0x21) & ~x) | ((q - kOnes) & ~q) | ((d - kOnes) & ~d)) & kHighs;
  };
  const char* const p = Entry.data();
  const size_t n = Entry.size();
  if (n >= 8) {
    uint64_t x;
    for (size_t at = 0; at + 8 <= n; at += 8) {
      std::memcpy(&x, p + at, 8);
      if (matches(x)) return true;
    }
    std::memcpy(&x, p + n - 8, 8);
    return matches(x) != 0;
  }
  if (n >= 4) {
    uint32_t low, high;
    std::memcpy(&low, p, 4);
    std::memcpy(&high, p + n - 4, 4);
    return matches(low | static_cast<uint64_t>(high) << 32) != 0;
  }
  if (n == 0) return false;
  // One to three bytes: the first, middle and last, and letters (which never match) in the other lanes.
  const uint64_t x = (kOnes * 'A' & ~uint64_t{0xFFFFFF}) | static_cast<uint8_t>(p[0]) |
                     static_cast<uint64_t>(static_cast<uint8_t>(p[n / 2])) << 8 |
                     static_cast<uint64_t>(static_cast<uint8_t>(p[n - 1])) << 16;
  return matches(x) != 0;
}

// Copies n bytes to Out: up to sixteen in words that may overlap (the entries of a row are mostly that short, and
// a call of memcpy for each costs more than the copy), longer ones with memcpy.
void CopyEntry(char* Out, const char* From, size_t n) {
  if (n > 16) {
    std::memcpy(Out, From, n);
  } else if (n >= 8) {
    uint64_t head, tail;
    std::memcpy(&head, From, 8);
    std::memcpy(&tail, From + n - 8, 8);
    std::memcpy(Out, &head, 8);
    std::memcpy(Out + n - 8, &tail, 8);
  } else if (n >= 4) {
    uint32_t head, tail;
    std::memcpy(&head, From, 4);
    std::memcpy(&tail, From + n - 4, 4);
    std::memcpy(Out, &head, 4);
    std::memcpy(Out + n - 4, &tail, 4);
  } else if (n > 0) {
    Out[0] = From[0];
    Out[n / 2] = From[n / 2];
    Out[n - 1] = From[n - 1];
  }
}

}  // namespace

std::string JoinCsvRow(const std::vector<std::string>& Entries, char Delimiter) {
  std::string row;
  AppendCsvRow(row, Entries, Delimiter);
  return row;
}

void AppendCsvRow(std::string& Out, const std::vector<std::string>& Entries, char Delimiter) {
  if (Entries.size() == 1 && Entries[0].empty()) {
    Out += "\"\"";
    return;
  }
  // Each entry is looked at once for what makes it quoted (and a quoted one's quotes counted), then the row is
  // written in place at its final size: a row is written for every message of a save.
  struct TShape {
    bool Quoted;
    size_t Quotes;
  };
  TShape inlineShapes[24];  // set entry by entry below
  std::vector<TShape> moreShapes;
  TShape* shapes = inlineShapes;
  if (Entries.size() > std::size(inlineShapes)) {
    moreShapes.resize(Entries.size());
    shapes = moreShapes.data();
  }
  size_t size = Entries.empty() ? 0 : Entries.size() - 1;
  for (size_t i = 0; i < Entries.size(); ++i) {
    const std::string& e = Entries[i];
    TShape& shape = shapes[i];
    shape.Quoted = CsvEntryNeedsQuotes(e, Delimiter);
    shape.Quotes = shape.Quoted ? static_cast<size_t>(std::count(e.begin(), e.end(), '"')) : 0;
    size += e.size() + (shape.Quoted ? 2 + shape.Quotes : 0);
  }
  const size_t start = Out.size();
  Out.resize(start + size);
  char* w = Out.data() + start;
  for (size_t i = 0; i < Entries.size(); ++i) {
    if (i > 0) *w++ = Delimiter;
    const std::string& e = Entries[i];
    if (!shapes[i].Quoted) {
      CopyEntry(w, e.data(), e.size());
      w += e.size();
      continue;
    }
    *w++ = '"';
    if (shapes[i].Quotes == 0) {
      CopyEntry(w, e.data(), e.size());
      w += e.size();
    } else {
      for (const char c : e) {
        if (c == '"') *w++ = '"';
        *w++ = c;
      }
    }
    *w++ = '"';
  }
}

const std::vector<std::string>& CsvHeaderEntries() {
  static const std::vector<std::string> kHeader = {"Interface", "Timestamp (UTC)", "Source",      "Destination",
                                                   "Priority",  "Message",         "Description", "Field 1",
                                                   "Field 2",   "Field 3",         "Field 4",     "Field 5"};
  return kHeader;
}

const TFormatSettings& LogFormatSettings() {
  static const TFormatSettings kSettings = [] {
    TFormatSettings fs = UserFormatSettings();
    fs.TimeSeparator = ':';
    fs.DecimalSeparator = '.';
    return fs;
  }();
  return kSettings;
}

void InitMessageLogs() {
  static std::once_flag once;
  std::call_once(once, [] {
    (void)LogFormatSettings();
    RegisterMessageLoader(".xml", LoadXmlLogFile);
    gXmlLoaderRegistered = true;
  });
}

// ---- Loading

std::string SkippedLinesText(int64_t Skipped) {
  if (Skipped == 1) return "1 line could not be read and was skipped";
  return std::to_string(Skipped) + " lines could not be read and were skipped";
}

std::string LoadKeptText(int64_t Read, int64_t Kept, int64_t Skipped) {
  std::string s =
      std::to_string(Read) + " messages read; the newest " + std::to_string(Kept) + " kept (the most this store holds)";
  if (Skipped > 0) s += "; " + SkippedLinesText(Skipped);
  return s;
}

int64_t GetLogFileSize(const std::string& FileName) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(FileName, ec);
  if (ec) return -1;
  return static_cast<int64_t>(size);
}

namespace {

// A time the native line can write back: years 1 to 9999 once rounded to the millisecond (outside them the
// writer has no date to give, and the line would not load again).
bool IsLoggableTime(TDateTime t) {
  return DecodeDateTime(t).Year != 0;
}

TDateTime ReadLogTimeStamp(const std::string& Text, double& DayOffset) {
  TDateTime t = 0;
  if (DayOffset == 0 && TryISO8601ToDate(Text, t)) return t;
  const TFormatSettings& fs = LogFormatSettings();
  // The day is fixed only by a text that reads: one bad stamp must not change how the rest of the file reads.
  // Today is the whole UTC day the message clock is in (not rounded: an afternoon must not give tomorrow).
  const auto dayOffset = [&] { return DayOffset != 0 ? DayOffset : std::floor(MessageClockNow()); };
  if (TryStrToTime(Text, t, fs)) {
    DayOffset = dayOffset();
    return t + DayOffset;
  }
  // A text with a date of its own keeps it.
  if (TryStrToDateTime(Text, t, fs)) {
    DayOffset = dayOffset();
    return t;
  }
  throw ELogTimeStampError("Invalid time stamp \"" + Text + "\"");
}

}  // namespace

TDateTime ParseLogTimeStamp(const std::string& Text, double& DayOffset) {
  const double dayOffset = DayOffset;
  const TDateTime t = ReadLogTimeStamp(Text, DayOffset);
  if (IsLoggableTime(t)) return t;
  DayOffset = dayOffset;
  throw ELogTimeStampError("Invalid time stamp \"" + Text + "\"");
}

bool ParseSemicolonLogLine(const std::string& Line, double& DayOffset, TRawMessages& Messages) {
  const std::string_view s = TrimView(Line);
  const size_t p1 = s.find(';');
  if (p1 == std::string_view::npos) return false;
  const size_t p2 = s.find(';', p1 + 1);
  if (p2 == std::string_view::npos) return false;
  const std::string source(s.substr(0, p1));
  const std::string stamp(TrimView(s.substr(p1 + 1, p2 - p1 - 1)));
  const std::string data(LogLineData(s.substr(p2 + 1)));
  TDateTime time = 0;
  try {
    time = ParseLogTimeStamp(stamp, DayOffset);
  } catch (const ELogTimeStampError&) {
    return false;
  }
  for (const auto& [type, creator] : TextMessageCreators()) {
    if (IRawMessagePtr msg = creator(source, time, data)) {
      Messages.AddMessage(msg);
      return true;
    }
  }
  return false;
}

bool ParseTaggedLogLine(const std::string& Line, TRawMessages& Messages) {
  std::string_view s = Line;
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  if (s.size() < 2 || s.front() != '<' || s.back() != '>') return false;
  const size_t blank = s.find(' ', 1);
  if (blank == std::string_view::npos) return false;
  const std::string tag(s.substr(1, blank - 1));
  static constexpr std::string_view kStamp = "TimeStamp=\"";
  const size_t stampAt = s.find(kStamp, blank + 1);
  if (stampAt == std::string_view::npos) return false;
  const size_t timeStart = stampAt + kStamp.size();
  const size_t timeEnd = s.find('"', timeStart);
  if (timeEnd == std::string_view::npos) return false;
  TDateTime time = 0;
  if (!TryISO8601ToDate(s.substr(timeStart, timeEnd - timeStart), time) || !IsLoggableTime(time)) return false;
  const size_t tagEnd = s.find('>', timeEnd + 1);
  if (tagEnd == std::string_view::npos) return false;
  const size_t payloadEnd = s.find('<', tagEnd + 1);
  if (payloadEnd == std::string_view::npos) return false;
  const std::string_view payload = LogLineData(s.substr(tagEnd + 1, payloadEnd - tagEnd - 1));
  if (payload.empty()) return false;
  const auto& creators = MessageCreators();
  const auto it = creators.find(tag);
  if (it == creators.end()) return false;
  IRawMessagePtr msg = it->second("OpenSkipper", time, std::string(payload));
  if (!msg) return false;
  Messages.AddMessage(msg);
  return true;
}

void ReadTaggedLogLines(TTextFileReader& Reader, TRawMessages& Messages, const IProgressPtr& Progress, int64_t Size,
                        TLogLoadReport& Report) {
  ReadLogLines(Reader, Messages, Progress, Size, Report,
               [&](const std::string& line) { return ParseTaggedLogLine(line, Messages); });
}

void ReadSemicolonLogLines(TTextFileReader& Reader, TRawMessages& Messages, const IProgressPtr& Progress, int64_t Size,
                           double& DayOffset, TLogLoadReport& Report) {
  ReadLogLines(Reader, Messages, Progress, Size, Report,
               [&](const std::string& line) { return ParseSemicolonLogLine(line, DayOffset, Messages); });
}

TLogLoadReport LoadXmlLog(const std::string& FileName, TRawMessages& Messages, const IProgressPtr& Progress) {
  TLogLoadReport report;
  const int64_t size = GetLogFileSize(FileName);
  TTextFileReader reader(FileName);
  // Like the text logs: a file longer than the store's capacity is read in several passes, so the store
  // keeps the newest messages rather than the first ones.
  do {
    ReadTaggedLogLines(reader, Messages, Progress, size, report);
  } while (reader.HasMore() && !StopRequested(report, Progress));
  return report;
}

void LoadXmlLogFile(const std::string& FileName, TRawMessages& Messages, const IProgressPtr& Progress) {
  (void)LoadXmlLog(FileName, Messages, Progress);
}

TLogLoadReport LoadTextLog(const std::string& FileName, TRawMessages& Messages, const IProgressPtr& Progress) {
  TLogLoadReport report;
  const int64_t size = GetLogFileSize(FileName);
  TTextFileReader reader(FileName);
  double dayOffset = 0;
  std::string line;
  while (!StopRequested(report, Progress)) {
    bool found = false;
    while (reader.ReadLine(line)) {
      ++report.Lines;
      if (!IsBlankLine(line)) {
        found = true;
        break;
      }
    }
    if (!found) break;
    const std::string_view trimmed = TrimView(line);
    // A native line can begin with '<' and end with '>' as well (a source and a sentence of that shape): only
    // a line that does not read as a native line starts a pass of tagged lines.
    if (ParseSemicolonLogLine(line, dayOffset, Messages)) {
      ++report.Added;
      ReadSemicolonLogLines(reader, Messages, Progress, size, dayOffset, report);
    } else if (trimmed.front() == '<' && trimmed.back() == '>') {
      if (ParseTaggedLogLine(line, Messages))
        ++report.Added;
      else
        report.Skip();
      ReadTaggedLogLines(reader, Messages, Progress, size, report);
    } else {
      report.Skip();
      ReadSemicolonLogLines(reader, Messages, Progress, size, dayOffset, report);
    }
  }
  return report;
}

TLogLoadReport LoadMessageFile(const std::string& FileName, TRawMessages& Messages, const IProgressPtr& Progress) {
  std::string ext = std::filesystem::path(FileName).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  TLogLoadReport report;
  const auto& loaders = MessageLoaders();
  const auto it = loaders.find(ext);
  if (it == loaders.end())
    report = LoadTextLog(FileName, Messages, Progress);
  else if (ext == ".xml" && gXmlLoaderRegistered)
    report = LoadXmlLog(FileName, Messages, Progress);
  else
    it->second(FileName, Messages, Progress);
  if (Messages.GetFilteringEnabled()) Messages.Refilter();
  return report;
}

}  // namespace tidewell
