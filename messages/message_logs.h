#pragma once

// Message log files: a message store written as native text lines, as CSV (',' and '.') or as CSV with the
// locale's separators; native lines and tagged lines read back into a store; the loader of a file chosen by its
// extension.
//
// Native line: the message's GetRawString, "Source;    2024-05-01T12:00:00.000Z; payload". CSV: the header
// Interface,"Timestamp (UTC)",Source,Destination,Priority,Message,Description,"Field 1",...,"Field 5", then one
// row per message of its GetFieldsData entries, the time stamp as a UTC day count. Files are UTF-8 without a
// byte-order mark (unless the first line begins with the bytes of one: a UTF-8 mark then keeps them text), every
// line ending in CR LF.
//
// Saving takes the store's lock only to pick up one chunk of 500 messages at a time, so producers keep adding
// while a large store is saved. A failed save raises EMessageLogError. A load skips the lines it cannot read
// (also those with an unreadable time stamp), counts them and says how many in its last progress message and
// in its report.
//
// TRawMessages::SaveMessages is the saving entry point. Format tmsf_Excel writes the CSV as "<name>.txt", turns
// it into the workbook "<name>.xlsx" and deletes the ".txt" file; a conversion that fails raises
// EMessageLogError, removes what it had written of the workbook and leaves the ".txt" file.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/date_time.h"
#include "foundation/number_text.h"
#include "messages/progress.h"
#include "messages/raw_message.h"
#include "messages/raw_messages.h"

namespace tidewell {

class TTextFileReader;

enum TSaveMessagesFormat : int {
  tmsf_Simulator,  // native text lines
  tmsf_CSV,        // CSV with ',' and '.'
  tmsf_CSVLocale,  // CSV with the locale's list and decimal separators
  tmsf_Excel,      // spreadsheet workbook (".xlsx") made from the CSV
};

// Raised when a log cannot be written: the old file cannot be removed, or the new one cannot be created or
// written. The text names the file and the reason.
class EMessageLogError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Raised by ParseLogTimeStamp for a text that is no time stamp.
class ELogTimeStampError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// ---- Savers: created for one file, fed messages, flushed, then Save; the file is complete when Save returns.

// Messages a store's save hands to its saver between two flushes.
inline constexpr int64_t MessageSaveChunk = 500;

class TMessageSaver {
 public:
  // AUserFmt is the user's locale, whose separators the locale CSV uses.
  TMessageSaver(std::string AFileName, const TFormatSettings& AUserFmt);
  virtual ~TMessageSaver();
  TMessageSaver(const TMessageSaver&) = delete;
  TMessageSaver& operator=(const TMessageSaver&) = delete;

  virtual void AddMessage(const IRawMessagePtr& Msg) = 0;
  // Writes what is buffered.
  virtual void Flush();
  // Completes and closes the file.
  virtual void Save() = 0;

  const std::string& GetFileName() const { return FileName; }

 protected:
  std::string FileName;
  const TFormatSettings UserFmt;
  TFormatSettings Fmt;
};

// Native text lines.
class TMessageStreamSaver : public TMessageSaver {
 public:
  // Creates or truncates the file; raises EMessageLogError when it cannot.
  TMessageStreamSaver(std::string AFileName, const TFormatSettings& AUserFmt = UserFormatSettings());
  ~TMessageStreamSaver() override;

  void AddMessage(const IRawMessagePtr& Msg) override;
  void Flush() override;
  void Save() override;

 protected:
  // Buffers one line.
  void AddLine(std::string_view Line);
  // The buffered text, to write a line into in place; the line is complete with EndLine.
  std::string& LineText();
  void EndLine() { FOut += "\r\n"; }
  // Runs BeforeFirstLine once, before the first line is buffered or the file is completed.
  void EnsureStarted();
  virtual void BeforeFirstLine() {}

 private:
  void WriteAll(const char* Data, size_t Size);

  int FFile = -1;
  // The lines buffered since the last flush, each ending in CR LF.
  std::string FOut;
  bool FStarted = false;
  // Text has gone to the file (the first flush with lines decides whether a byte-order mark goes first).
  bool FWroteText = false;
};

// CSV with ',' between entries and '.' in numbers.
class TMessageStreamFieldSaver : public TMessageStreamSaver {
 public:
  TMessageStreamFieldSaver(std::string AFileName, const TFormatSettings& AUserFmt = UserFormatSettings());

  void AddMessage(const IRawMessagePtr& Msg) override;
  char GetDelimiter() const { return Delimiter; }

 protected:
  // Delimiter ',' and decimal separator '.'.
  virtual void SetSeparators();
  // Sets the separators and buffers the header row (the first time a line or the end is written, so that a
  // derived class's separators are in force).
  void BeforeFirstLine() override;

  std::vector<std::string> FieldsStrings;
  char Delimiter = ',';
};

// CSV with the user's locale list separator between entries and its decimal separator in numbers.
class TMessageStreamCSVSaver : public TMessageStreamFieldSaver {
 public:
  using TMessageStreamFieldSaver::TMessageStreamFieldSaver;

 protected:
  void SetSeparators() override;
};

// Entries joined with Delimiter; an entry holding a blank, a control character, a double quote or the delimiter
// is enclosed in double quotes with its quotes doubled. A row of one empty entry is written as "".
std::string JoinCsvRow(const std::vector<std::string>& Entries, char Delimiter);
// The same row appended to Out.
void AppendCsvRow(std::string& Out, const std::vector<std::string>& Entries, char Delimiter);
// The twelve header entries of both CSV forms.
const std::vector<std::string>& CsvHeaderEntries();

// Format settings made from the user's locale with ':' between time parts and '.' before fractions of a second;
// used to read time stamps that are not ISO 8601.
const TFormatSettings& LogFormatSettings();

// Registers the ".xml" loader (tagged lines); later calls do nothing. Part of the start-up order.
void InitMessageLogs();

// True when workbooks can be written (the consoles then offer the spreadsheet export).
bool IsExcelAvailable();
// Converts a ".txt" CSV file (',' and '.') to the workbook of the same name with the extension ".xlsx": one sheet
// "Messages", numbers as numbers, TRUE/FALSE as truth values, everything else as text, the template's column
// widths, number formats and bold header row. The ".txt" file is deleted afterwards. On any error
// EMessageLogError names the file and the reason, no workbook is left and the ".txt" file stays.
void ExportTextToExcel(const std::string& FileName);

// ---- Loading

// What a load did: messages added and non-blank lines skipped because they could not be read.
struct TLogLoadReport {
  int64_t Added = 0;
  int64_t Skipped = 0;
  // The load ended on the user's request.
  bool Cancelled = false;
  // Lines read so far, blank ones included: the numbering of SkippedLines.
  int64_t Lines = 0;
  // The numbers (from 1) of the skipped lines, the first MaxSkippedLineNumbers of them.
  std::vector<int64_t> SkippedLines;
  static constexpr size_t MaxSkippedLineNumbers = 1000;

  // The line just read (number Lines) could not be read.
  void Skip() {
    ++Skipped;
    if (SkippedLines.size() < MaxSkippedLineNumbers) SkippedLines.push_back(Lines);
  }
};

// The loader registered for the file's extension (lower case, with the dot), or LoadTextLog. When filtering is
// in effect the filtered view is rebuilt afterwards. A loader registered by another module reports through the
// progress interface by itself; the report returned for it is empty.
TLogLoadReport LoadMessageFile(const std::string& FileName, TRawMessages& Messages, const IProgressPtr& Progress);
// The ".xml" loader: the whole file as tagged lines; a file longer than the store's capacity is read in
// several passes, so the store keeps the last messages.
void LoadXmlLogFile(const std::string& FileName, TRawMessages& Messages, const IProgressPtr& Progress);
TLogLoadReport LoadXmlLog(const std::string& FileName, TRawMessages& Messages, const IProgressPtr& Progress);
// Native or tagged lines, chosen by the first non-blank line of each pass: tagged when that line begins with '<'
// and ends with '>' and does not read as a native line; a file longer than the store's capacity is read in
// several passes, so the store keeps the last messages.
TLogLoadReport LoadTextLog(const std::string& FileName, TRawMessages& Messages, const IProgressPtr& Progress);

// The most characters a log line's payload holds: a native line's data (after the second ';') and a tagged line's
// payload are read without the blanks and control characters around them and cut to this many characters.
inline constexpr size_t LogLineDataMaxChars = 1000;

// One tagged line ("<N2kMsg TimeStamp=\"2024-05-01T12:00:00.000Z\">payload</N2kMsg>") into the store, with the
// source "OpenSkipper"; false when the line is not usable (also for an unreadable time, or one outside the years
// 1 to 9999, or a payload of nothing but blanks).
bool ParseTaggedLogLine(const std::string& Line, TRawMessages& Messages);
// One native line into the store; false when the line is not usable (also for an unreadable time stamp).
bool ParseSemicolonLogLine(const std::string& Line, double& DayOffset, TRawMessages& Messages);
// While DayOffset is 0 the text is read as ISO 8601 (UTC). Otherwise, or when that fails, it is read with
// LogFormatSettings; a time without a date then lands on the day DayOffset holds (set, when it is 0, to today's
// UTC day count of the message clock, and kept for the rest of the pass). Raises ELogTimeStampError for a text
// that reads in neither way, or gives a time outside the years 1 to 9999 (to the millisecond), which no log line
// can hold; DayOffset is left as it was then.
TDateTime ParseLogTimeStamp(const std::string& Text, double& DayOffset);

// Reading passes over an open file (after its first line was parsed by the caller): lines until the end of the
// file, the store's capacity or cancellation. Report accumulates across passes.
void ReadTaggedLogLines(TTextFileReader& Reader, TRawMessages& Messages, const IProgressPtr& Progress, int64_t Size,
                        TLogLoadReport& Report);
// The native pass reads its time stamps with DayOffset (see ParseLogTimeStamp), the same for the whole load.
void ReadSemicolonLogLines(TTextFileReader& Reader, TRawMessages& Messages, const IProgressPtr& Progress, int64_t Size,
                           double& DayOffset, TLogLoadReport& Report);

// Size in bytes of the file, -1 when it is not found.
int64_t GetLogFileSize(const std::string& FileName);

// The progress message of a load that skipped lines: "3 lines could not be read and were skipped".
std::string SkippedLinesText(int64_t Skipped);
// What a load that read more messages than the store holds tells the user: how many were read and how many
// (the newest) were kept, followed by the skipped lines when there were any.
std::string LoadKeptText(int64_t Read, int64_t Kept, int64_t Skipped);

}  // namespace tidewell
