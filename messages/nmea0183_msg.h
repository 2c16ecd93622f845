#pragma once

// One NMEA 0183 sentence, received or built, behind the message interface; the find rule for sentences;
// the creators that rebuild sentences from log lines.
//
// The sentence text (FMsg) runs from its start character through the checksum, never the terminator. A
// received sentence keeps exactly the bytes it was made from; a built one is written with StartMsg, the
// Add... writers and EndMsg, which appends the checksum.
//
// A received sentence whose checksum is wrong or missing is kept as it came, but its text and HTML views
// say so; the sentence table gives the description and the field views (definitions/nmea0183_definitions.h,
// through messages/nmea0183_msg_header.h).

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "messages/message_find.h"
#include "messages/nmea0183_msg_header.h"
#include "messages/nmea0183_text.h"
#include "messages/raw_message.h"

namespace tidewell {

class TNMEA0183Msg : public TRawMessage {
 public:
  // A received sentence: the first ADataLen bytes of AData (ISO-8859-1).
  TNMEA0183Msg(std::string ASource, TDateTime ATimeStamp, std::span<const uint8_t> AData, int32_t ADataLen);
  // A sentence to build, with room for 100 bytes and the message clock's time.
  explicit TNMEA0183Msg(std::string ASource);

  // "$" and talker with formatter ("HCHDG").
  void StartMsg(std::string_view SenderAndMsgID);
  void StartMsg(std::string_view Sender, std::string_view MsgID);
  // "," + EnabledStr when Enabled, else "," + DisabledStr.
  void AddNMEA0183Data(std::string_view EnabledStr, bool Enabled = true, std::string_view DisabledStr = {});
  // "," + EnabledStr1 + "," + EnabledStr2 when Enabled, else "," + DisabledStr: a disabled pair passes ","
  // so that both fields stay.
  void AddNMEA0183Data2(std::string_view EnabledStr1, std::string_view EnabledStr2, bool Enabled = true,
                        std::string_view DisabledStr = ",");
  // Degrees as ddmm.mmmmm,N|S.
  void AddLatitude(double Latitude, bool Enabled = true, std::string_view DisabledStr = ",");
  // Degrees as dddmm.mmmmm,E|W.
  void AddLongitude(double Longitude, bool Enabled = true, std::string_view DisabledStr = ",");
  // Degrees as 000.0,E|W (west for negative angles, never a minus sign).
  void AddAngle(double Angle, bool Enabled = true, std::string_view DisabledStr = ",");
  // Appends "*" and the checksum and makes the wire bytes.
  void EndMsg();
  // The wire bytes: the sentence and NMEA0183MsgTermination, ISO-8859-1.
  std::vector<uint8_t> GetSendData() const;

  // The sentence text from its start character through the checksum.
  std::string GetMsg() const { return std::string(MsgText()); }
  // The same without a copy, valid as long as the message.
  std::string_view MsgText() const {
    return FTextIsData ? std::string_view(reinterpret_cast<const char*>(FData.data()), static_cast<size_t>(MsgLen))
                       : std::string_view(FMsg);
  }
  // What the checksum at the end of the sentence says.
  TNMEA0183ChecksumState GetChecksumState() const {
    return FTextIsData ? CheckNMEA0183ChecksumOfAscii(MsgText(), FBytesXor) : CheckNMEA0183Checksum(MsgText());
  }
  // "" for a valid checksum, else what is wrong ("missing", "bad: received 99, calculated 31").
  std::string GetChecksumProblem() const;
  // The definition of the formatter, nullptr when unknown.
  const INMEA0183MsgHeader* GetHeader() const { return ResolveHeader(); }

  void CopyTo(std::shared_ptr<TRawMessage>& Target) const override;
  std::string GetTitle() const override { return "NMEA0183 message"; }
  void WriteHtmlHead(std::string* Stream) const override;
  std::string GetMsgType() const override { return "NMEA0183"; }
  std::string GetMsgID() const override;
  std::string GetSender() const override;
  std::string GetDestination() const override { return {}; }
  std::string GetPriority() const override { return {}; }
  std::string GetMessage() const override;
  std::string GetDescription() const override;
  std::string GetData() const override;
  std::string GetRawString() const override;
  void GetParsedData(std::vector<std::string>* ParsedData) const override;
  void AppendParsedLines(TParsedLines& Out) const override;
  void GetFieldsData(std::vector<std::string>* FieldsData, const TFormatSettings& Fmt) const override;
  using TRawMessage::IsSameTypeFromSameSender;
  bool IsSameTypeFromSameSender(const IRawMessage& msg) const override;
  using TRawMessage::Match;
  bool Match(const IRawMessageFind& FindData) const override;

  // The defined fields as text lines (continuation lines start with two tabs and two blanks).
  void AddParsedFields(std::vector<std::string>* ParsedData) const;
  void AppendParsedFields(TParsedLines& Out) const;
  // The defined fields as rows of a nested table.
  void WriteHtmlFields(std::string* Stream) const;

 private:
  const INMEA0183MsgHeader* ResolveHeader() const;
  // Characters [first, first + count) of the text, 0-based.
  std::string Part(size_t first, size_t count) const;
  std::string_view PartView(size_t first, size_t count) const;

  // The text of a built sentence, and of a received one that holds bytes beyond ASCII (ISO-8859-1 read
  // into UTF-8). A received sentence of plain ASCII, nearly every one, is its own bytes: FTextIsData, and
  // FMsg stays empty (no copy of every sentence).
  std::string FMsg;
  bool FTextIsData = false;
  // The XOR of the received bytes, taken while they are checked for ASCII: while FTextIsData, the checksum
  // state follows from it without reading the sentence again.
  uint8_t FBytesXor = 0;
  // The text to build on: a received sentence's text moves into FMsg first.
  std::string& EditableText();
  // Looked up on first use; a sentence of an unknown formatter looks again on every use. Messages are read
  // by several threads at once, so the cached pointer is atomic.
  mutable std::atomic<const INMEA0183MsgHeader*> FHeader{nullptr};
};

// A find rule for sentences: the text looked for in the sentence's bytes.
class TNMEA0183MessageFind : public TRawMessageFind {
 public:
  explicit TNMEA0183MessageFind(std::string AFilterStr);
  explicit TNMEA0183MessageFind(TXMLNode Node);

  const std::string& FilterStr() const { return FFilterStr; }
  void CopyTo(std::shared_ptr<TRawMessageFind>& Target) const override;
  std::string GetFilterType() const override { return "NMEA0183"; }
  std::string GetDescription() const override;

 private:
  std::string FFilterStr;
};

// A received sentence from the text of a tagged log line, with the given source and UTC time; null unless the
// text starts with '$' or '!' (as in a plain line, which must read back what a tagged one loaded).
IRawMessagePtr ParseN0183MsgLine(const std::string& Source, TDateTime TimeStamp, const std::string& MsgData);
// The same for a plain log line.
IRawMessagePtr ParseN0183Line(const std::string& Source, TDateTime TimeStamp, const std::string& MsgData);
// A sentence find rule from an element whose "Type" is "NMEA0183"; null for any other.
std::shared_ptr<TRawMessageFind> CreateN0183FindFromXml(TXMLNode Node);

// Registers the log-line creators ("N0183Msg", "N0183") and the XML find-rule creator, and builds the
// number format of sentences. Called once while the program starts, after the sentence table; later calls
// do nothing.
void InitNMEA0183Messages();

}  // namespace tidewell
