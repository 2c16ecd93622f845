#pragma once

// The message interface every message of every protocol implements, and the base class that holds what
// all messages have in common (source, store sequence number, UTC time stamp, period estimate, raw bytes).

#include "foundation/date_time.h"
#include "foundation/number_text.h"

#include <atomic>
#include <cstring>
#include <cstdint>
#include <exception>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tidewell {

class IRawMessage;
class IRawMessageFind;
class IRawMessageMatch;
class TMessageFilters;
class TRawMessage;

using IRawMessagePtr = std::shared_ptr<IRawMessage>;
using IRawMessageFindPtr = std::shared_ptr<IRawMessageFind>;
using IRawMessageMatchPtr = std::shared_ptr<IRawMessageMatch>;

// The parsed lines of one or many messages, written one after another into one text that the caller keeps
// and reuses (no string per line). Every line is followed by '\n' and its end is recorded, so a line that
// holds a '\n' of its own (a text field read from the wire) is still told apart from the next.
class TParsedLines {
 public:
  // The lines, each followed by '\n'; writers append the line being written here.
  std::string Text;

  void Clear() {
    Text.clear();
    FEnds.clear();
  }
  // Ends the line being written (possibly empty).
  void EndLine() {
    FEnds.push_back(Text.size());
    Text += '\n';
  }
  // Records a line end at byte At of Text, where the caller has written the '\n' (with the text after it).
  void MarkLineEnd(size_t At) { FEnds.push_back(At); }
  // Lines written in place, for the fixed lines of every message: Room makes room for at most Max more bytes
  // at the end of Text and returns where they start; the caller writes there, ends each line with EndLineAt
  // and gives the end of what it wrote to FinishAt, which drops the room not used. Text must not be changed
  // in between.
  char* Room(size_t Max) {
    const size_t at = Text.size();
    Text.resize(at + Max);
    return Text.data() + at;
  }
  char* EndLineAt(char* p) {
    FEnds.push_back(static_cast<size_t>(p - Text.data()));
    *p = '\n';
    return p + 1;
  }
  void FinishAt(const char* End) { Text.resize(static_cast<size_t>(End - Text.data())); }
  // Copies Part to p (in room from Room); returns the end.
  static char* Put(char* p, std::string_view Part) {
    std::memcpy(p, Part.data(), Part.size());
    return p + Part.size();
  }
  // Turns every Separator in Text from byte From up to byte To into a line end, among the line ends already
  // recorded from line FirstLine on (so lines written one after another are split in one search at the end).
  void SplitAt(size_t From, size_t To, size_t FirstLine, char Separator);
  size_t Count() const { return FEnds.size(); }
  std::string_view Line(size_t i) const;
  // Drops what was written after the last line end since byte From (line FirstLine) and splits the lines
  // kept there at '\r'.
  void KeepFinishedLines(size_t From, size_t FirstLine);
  // Goes back to an earlier state: Size bytes of text, Lines lines.
  void Truncate(size_t Size, size_t Lines) {
    Text.resize(Size);
    FEnds.resize(Lines);
  }
  // Every line from line From on as a string of its own.
  void AppendTo(std::vector<std::string>& Lines, size_t From = 0) const;
  // Runs Write, which appends a message's field lines (continuation lines of a field separated by '\r'),
  // then makes each continuation line a line of its own. If Write throws, the lines it finished (up to the
  // last line end) stay and the one it was writing is replaced by a tab and ErrorText(the exception).
  template <class TWrite, class TErrorText>
  void WriteFieldLines(TWrite&& Write, TErrorText&& ErrorText) {
    const size_t start = Text.size(), firstLine = Count();
    try {
      Write();
      SplitAt(start, Text.size(), firstLine, '\r');
    } catch (const std::exception& e) {
      KeepFinishedLines(start, firstLine);
      Text += '\t';
      Text += ErrorText(e);
      EndLine();
    }
  }

 private:
  std::vector<size_t> FEnds;
};

// One message, shared by reference between threads (a receive thread hands it to the stores and the
// consoles). Only the sequence number and the period change after it is handed on; both are atomic.
//
// HTML pages are appended to a std::string; parsed lines and CSV row entries to a vector of strings. A null
// target means "nothing wanted" and is ignored.
class IRawMessage {
 public:
  virtual ~IRawMessage() = default;

  virtual std::string GetMsgType() const = 0;
  // Sequence number given by the store that took the message; -1 until then.
  virtual int64_t GetID() const = 0;
  // Identity of this kind of message from this sender; the list store keys on it.
  virtual std::string GetMsgID() const = 0;
  virtual const std::string& GetSource() const = 0;
  // Local time of the message, with the offset in force at its instant (UtcToLocal).
  virtual TDateTime GetTimeStamp() const = 0;
  virtual TDateTime GetUTCTimeStamp() const = 0;
  // Takes a UTC time.
  virtual void SetTimeStamp(TDateTime val) = 0;
  virtual double GetPeriod() const = 0;
  virtual void SetPeriod(double val) = 0;
  virtual std::string GetSender() const = 0;
  virtual std::string GetDestination() const = 0;
  virtual std::string GetPriority() const = 0;
  virtual std::string GetMessage() const = 0;
  virtual std::string GetDescription() const = 0;
  virtual std::string GetData() const = 0;
  virtual std::string GetRawString() const = 0;
  virtual void GetParsedData(std::vector<std::string>* ParsedData) const = 0;
  // The lines of GetParsedData appended to Out.
  virtual void AppendParsedLines(TParsedLines& Out) const = 0;
  virtual void GetFieldsData(std::vector<std::string>* FieldsData, const TFormatSettings& Fmt) const = 0;
  virtual void GetAsHtml(std::string* ParsedData) const = 0;
  virtual std::string GetLocalTimeString() const = 0;
  virtual std::string GetUTCTimeString() const = 0;
  virtual bool IsSameTypeFromSameSender(const IRawMessage& msg) const = 0;
  virtual bool IsSameTypeFromSameSender(const IRawMessageMatch& msgMatch) const = 0;
  virtual bool Match(const IRawMessageFind& FindData) const = 0;
  // ForNil when Filters is null; else whether the set accepts this message (TMessageFilters::Test).
  bool Match(const TMessageFilters* Filters, bool ForNil) const;
  // A new, unnumbered copy; null when the class makes no copies or copying failed.
  virtual IRawMessagePtr CopyMessage() const = 0;
  virtual IRawMessageMatchPtr GetMatch() const = 0;

  // Written only by the store that takes the message, under that store's lock.
  virtual void SetID(int64_t val) = 0;
};

// The base of every message class. Protocol classes supply the abstract operations and extend the others.
// A class that overrides Match(const IRawMessageFind&) adds `using TRawMessage::Match;` so that the
// filter-set form stays visible.
class TRawMessage : public IRawMessage {
 public:
  // A received message: the first ADataLen bytes of AData (never more than AData holds).
  TRawMessage(std::string_view ASource, TDateTime ATimeStamp, std::span<const uint8_t> AData, int32_t ADataLen);
  // A message to build: ADataLen zero bytes of capacity, time stamp from the message clock.
  TRawMessage(std::string ASource, int32_t ADataLen);
  TRawMessage(const TRawMessage&) = delete;
  TRawMessage& operator=(const TRawMessage&) = delete;
  // Gives the bytes' vector back for reuse.
  ~TRawMessage() override;

  // Copies the base fields into Target when it is set. A subclass makes Target of its own class when it is
  // null, calls this, then copies its own fields.
  virtual void CopyTo(std::shared_ptr<TRawMessage>& Target) const;
  virtual std::string GetTitle() const = 0;
  virtual void WriteHtmlHead(std::string* Stream) const;
  virtual void WriteHtmlTail(std::string* Stream) const;

  std::string GetDescription() const override { return {}; }
  void GetParsedData(std::vector<std::string>* ParsedData) const override;
  // Through GetParsedData; the protocol classes write their lines directly.
  void AppendParsedLines(TParsedLines& Out) const override;
  void GetFieldsData(std::vector<std::string>* FieldsData, const TFormatSettings& Fmt) const override;
  void GetAsHtml(std::string* ParsedData) const override;
  bool IsSameTypeFromSameSender(const IRawMessage& msg) const override;
  bool IsSameTypeFromSameSender(const IRawMessageMatch& msgMatch) const override;
  using IRawMessage::Match;
  bool Match(const IRawMessageFind& FindData) const override;
  IRawMessageMatchPtr GetMatch() const override;

  int64_t GetID() const final { return FID.load(std::memory_order_relaxed); }
  void SetID(int64_t val) final { FID.store(val, std::memory_order_relaxed); }
  const std::string& GetSource() const final { return FSource; }
  TDateTime GetTimeStamp() const final;
  void SetTimeStamp(TDateTime val) final { FTimeStamp.store(val, std::memory_order_relaxed); }
  TDateTime GetUTCTimeStamp() const final { return FTimeStamp.load(std::memory_order_relaxed); }
  double GetPeriod() const final { return FPeriod.load(std::memory_order_relaxed); }
  void SetPeriod(double val) final { FPeriod.store(val, std::memory_order_relaxed); }
  // "hh:nn:ss.zzz" of the local time.
  std::string GetLocalTimeString() const final;
  // "yyyy-mm-ddThh:nn:ss.zzzZ" of the UTC time.
  std::string GetUTCTimeString() const final;
  IRawMessagePtr CopyMessage() const final;

  int32_t GetMsgLen() const { return MsgLen; }
  int32_t GetDataOffset() const { return DataOffset; }
  // The raw bytes, the whole capacity.
  const std::vector<uint8_t>& GetRawData() const { return FData; }

 protected:
  // The source and ";" padded with blanks to 14 characters, then the UTC time: the head of a log line.
  std::string GetLogPrefix() const;
  // The lines every message's parsed view has: source interface, date and time of the UTC time stamp.
  void AppendCommonParsedLines(TParsedLines& Out) const;
  // The head of a parsed view written in place: makes room in Out for a first line (Title, none when empty),
  // the common lines and Extra more bytes, writes the lines and returns where they end, for the caller's own
  // lines (written with TParsedLines::EndLineAt and closed with FinishAt).
  char* WriteParsedHead(TParsedLines& Out, std::string_view Title, size_t Extra) const;
  void WriteHtmlRow(std::string* Stream, const std::string& Caption, const std::string& Separator,
                    const std::string& Value) const;

  std::atomic<int64_t> FID{-1};
  std::atomic<TDateTime> FTimeStamp{0};
  std::atomic<double> FPeriod{0};
  int32_t MsgLen = 0;
  int32_t DataOffset = 0;
  std::vector<uint8_t> FData;
  std::string FSource;
};

// A table row spanning both columns, for error and notice rows of the HTML pages.
void WriteHtmlSpanRow(std::string* Stream, const std::string& Text);

// First index k >= Start where Pattern occurs in Data and ends at or before End (End clipped to the data);
// -1 when there is none, the pattern is empty or the window is shorter than the pattern.
int64_t FindBytePattern(std::span<const uint8_t> Pattern, std::span<const uint8_t> Data, int64_t Start, int64_t End);

}  // namespace tidewell
