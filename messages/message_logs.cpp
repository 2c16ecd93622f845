#include "messages/message_logs.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <system_error>

#include "foundation/text_helpers.h"
#include "messages/message_clock.h"
#include "messages/message_registry.h"
#include "messages/text_file_reader.h"

namespace tidewell {

namespace {

using namespace std::chrono_literals;

constexpr int64_t kSaveChunk = 500;
// References to the messages to save are taken this many at a time under the store's lock.
constexpr int64_t kHeldChunk = 65536;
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

// Removes the file an earlier save left. A folder of that name is not removed: it is an error like any other
// file that cannot be replaced.
void RemoveOldLog(const std::string& FileName) {
  std::error_code ec;
  const auto status = std::filesystem::symlink_status(FileName, ec);
  if (ec || !std::filesystem::exists(status)) return;
  if (std::filesystem::is_directory(status))
    throw EMessageLogError("Cannot replace \"" + FileName + "\": it is a folder");
  if (!std::filesystem::remove(FileName, ec) || ec)
    throw EMessageLogError("Cannot replace \"" + FileName + "\": " + ec.message());
}

std::unique_ptr<TMessageSaver> CreateSaver(TSaveMessagesFormat Format, const std::string& FileName) {
  switch (Format) {
    case tmsf_Simulator:
      return std::make_unique<TMessageStreamSaver>(FileName);
    case tmsf_CSVLocale:
      return std::make_unique<TMessageStreamCSVSaver>(FileName);
    case tmsf_CSV:
    case tmsf_Excel:
      return std::make_unique<TMessageStreamFieldSaver>(FileName);
  }
  throw EMessageLogError("Unknown log format " + std::to_string(static_cast<int>(Format)));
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
  RawStrings.reserve(kSaveChunk + 1);
}

TMessageStreamSaver::~TMessageStreamSaver() {
  if (FFile >= 0) ::close(FFile);
}

void TMessageStreamSaver::EnsureStarted() {
  if (FStarted) return;
  FStarted = true;
  BeforeFirstLine();
}

void TMessageStreamSaver::AddLine(std::string Line, int64_t ID) {
  EnsureStarted();
  RawStrings.push_back({std::move(Line), ID});
}

void TMessageStreamSaver::AddMessage(const IRawMessagePtr& Msg) {
  if (!Msg) return;
  AddLine(Msg->GetRawString(), Msg->GetID());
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
  FOut.clear();
  for (const TRawStringItem& item : RawStrings) {
    FOut += item.Text;
    FOut += "\r\n";
  }
  RawStrings.clear();
  WriteAll(FOut.data(), FOut.size());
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
  AddLine(JoinCsvRow(CsvHeaderEntries(), Delimiter), -1);
}

void TMessageStreamFieldSaver::AddMessage(const IRawMessagePtr& Msg) {
  if (!Msg) return;
  // The separators must be in force before the first row's numbers are written.
  EnsureStarted();
  FieldsStrings.clear();
  Msg->GetFieldsData(&FieldsStrings, Fmt);
  AddLine(JoinCsvRow(FieldsStrings, Delimiter), Msg->GetID());
}

void TMessageStreamCSVSaver::SetSeparators() {
  TMessageStreamFieldSaver::SetSeparators();
  Delimiter = UserFmt.ListSeparator;
  Fmt.DecimalSeparator = UserFmt.DecimalSeparator;
}

std::string JoinCsvRow(const std::vector<std::string>& Entries, char Delimiter) {
  if (Entries.size() == 1 && Entries[0].empty()) return "\"\"";
  std::string row;
  for (size_t i = 0; i < Entries.size(); ++i) {
    if (i > 0) row += Delimiter;
    const std::string& e = Entries[i];
    const bool quote = std::any_of(e.begin(), e.end(), [Delimiter](char c) {
      return static_cast<unsigned char>(c) <= ' ' || c == '"' || c == Delimiter;
    });
    if (!quote) {
      row += e;
      continue;
    }
    row += '"';
    for (char c : e) {
      if (c == '"') row += '"';
      row += c;
    }
    row += '"';
  }
  return row;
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

// ---- Saving

void TRawMessages::SaveMessages(const std::string& FileName, TSaveMessagesFormat SaveMessagesFormat,
                                const std::shared_ptr<IProgress>& Progress, bool SaveOnlyFiltered) {
  RemoveOldLog(FileName);
  std::string target = FileName;
  if (SaveMessagesFormat == tmsf_Excel) target = std::filesystem::path(FileName).replace_extension(".txt").string();
  std::unique_ptr<TMessageSaver> saver = CreateSaver(SaveMessagesFormat, target);

  // The file is the store as it stands when the save starts: messages added meanwhile are not written, so a
  // file never holds more than the store does (a busy store dropping its oldest while the newest come in would
  // otherwise give a file of its capacity plus what arrived during the save). First the references, a batch at
  // a time under the lock (adding threads wait only for pointers to be copied), the end fixed with the first
  // batch; then the lines are formatted and written without the lock, so adding threads never wait for the disk.
  std::vector<IRawMessagePtr> held;
  {
    std::unique_lock lock(DataLock);
    const bool filtered = SaveOnlyFiltered && FFilteredMessages != nullptr;
    const int64_t end = ViewTotalLocked(filtered);
    held.reserve(ViewListLocked(filtered).size());
    for (int64_t position = 0;;) {
      const TMessageList& list = ViewListLocked(filtered);
      int64_t p = ViewIndexToListIndexLocked(filtered, position);
      if (p < 0) {
        position -= p;
        p = 0;
      }
      const int64_t n = std::min({kHeldChunk, static_cast<int64_t>(list.size()) - p, end - position});
      if (n <= 0) break;
      held.insert(held.end(), list.begin() + p, list.begin() + p + n);
      position += n;
      lock.unlock();
      lock.lock();
    }
  }
  const auto count = static_cast<int64_t>(held.size());
  const int64_t total = count + (SaveMessagesFormat == tmsf_Excel ? count / 10 : 0);
  if (Progress) {
    Progress->Start(total);
    Progress->SetMsg("Saving messages", false);
  }
  try {
    for (size_t written = 0; written < held.size();) {
      const size_t n = std::min(held.size() - written, static_cast<size_t>(kSaveChunk));
      for (size_t i = written; i < written + n; ++i) saver->AddMessage(held[i]);
      saver->Flush();
      written += n;
      if (Progress && !Progress->Progress(static_cast<int64_t>(written))) break;
    }
    saver->Save();
    saver.reset();
  } catch (...) {
    saver.reset();
    if (Progress) Progress->EndProgress("Saving failed", 0ms, false);
    throw;
  }

  if (SaveMessagesFormat == tmsf_Excel) {
    if (!Progress) {
      ExportTextToExcel(target);
    } else if (!Progress->IsCancelled()) {
      const double estimate = static_cast<double>(count) * 40 / 480000 + 4;
      Progress->SetMsg("Converting data to Excel.\r\nEstimated time: " + FormatFixed(estimate, 0, 1) + " s. Wait...",
                       true);
      Progress->ShowCancel(false);
      try {
        ExportTextToExcel(target);
      } catch (...) {
        Progress->EndProgress("Saving failed", 0ms, false);
        throw;
      }
    }
  }
  if (Progress) {
    if (Progress->IsCancelled())
      Progress->EndProgress("Saving cancelled", 500ms, false);
    else
      Progress->EndProgress("", 0ms, false);
  }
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

TDateTime ParseLogTimeStamp(const std::string& Text, double& DayOffset) {
  TDateTime t = 0;
  if (DayOffset == 0 && TryISO8601ToDate(Text, t)) return t;
  const TFormatSettings& fs = LogFormatSettings();
  // The day is fixed only by a text that reads: one bad stamp must not change how the rest of the file reads.
  const auto dayOffset = [&] { return DayOffset != 0 ? DayOffset : RoundHalfEven(MessageClockNow()); };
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

bool ParseSemicolonLogLine(const std::string& Line, double& DayOffset, TRawMessages& Messages) {
  const std::string_view s = TrimView(Line);
  const size_t p1 = s.find(';');
  if (p1 == std::string_view::npos) return false;
  const size_t p2 = s.find(';', p1 + 1);
  if (p2 == std::string_view::npos) return false;
  const std::string source(s.substr(0, p1));
  const std::string stamp(TrimView(s.substr(p1 + 1, p2 - p1 - 1)));
  const std::string data(TrimView(s.substr(p2 + 1)));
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
  if (!TryISO8601ToDate(s.substr(timeStart, timeEnd - timeStart), time)) return false;
  const size_t tagEnd = s.find('>', timeEnd + 1);
  if (tagEnd == std::string_view::npos) return false;
  const size_t payloadEnd = s.find('<', tagEnd + 1);
  if (payloadEnd == std::string_view::npos || payloadEnd == tagEnd + 1) return false;
  const auto& creators = MessageCreators();
  const auto it = creators.find(tag);
  if (it == creators.end()) return false;
  IRawMessagePtr msg = it->second("OpenSkipper", time, std::string(s.substr(tagEnd + 1, payloadEnd - tagEnd - 1)));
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
    if (trimmed.front() == '<' && trimmed.back() == '>') {
      if (ParseTaggedLogLine(line, Messages))
        ++report.Added;
      else
        report.Skip();
      ReadTaggedLogLines(reader, Messages, Progress, size, report);
    } else {
      if (ParseSemicolonLogLine(line, dayOffset, Messages))
        ++report.Added;
      else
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
