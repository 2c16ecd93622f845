#pragma once

// Cuts NMEA 0183 sentences out of a byte stream (a serial port, UDP datagrams, a log), one splitter per
// input channel. It is one handler of a port's handler set, which offers each byte that no handler owns to
// IsDataStart and then feeds HandleData while it returns true.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "foundation/date_time.h"
#include "messages/raw_message.h"

namespace tidewell {

// Called for each complete sentence, on the thread that feeds the splitter.
using TOnReceiveNMEA0183Msg = std::function<void(const IRawMessagePtr& NewMsg)>;

class TNMEA0183Handler {
 public:
  // ASource names the channel ("N2k", "NMEA0183", "UDP", "EBL"); sentences get the source text
  // ASource + " in" + SourceExt.
  explicit TNMEA0183Handler(std::string ASource);

  // True for the start characters '$' and '!'.
  bool IsDataStart(uint8_t b) const { return b == '$' || b == '!'; }

  // Consumes bytes of ReadBuffer from iData on (up to nRead, never past the buffer): collects a sentence
  // from its start character until two characters after its '*', delivers it through OnReceiveMsg and
  // counts it in nNewMsgs. A '$' or '!' inside a sentence starts a new one; a byte below 0x20 or above 0x7F,
  // or a sentence running past 101 characters, abandons the sentence without consuming that byte. Returns
  // true while a sentence is still being collected; when it returns false, the byte at iData (if any) was
  // not consumed and belongs to the handler set again (the CR LF after a sentence, for example).
  //
  // The checksum is not judged here: the sentence message shows whether it is right.
  bool HandleData(std::span<const uint8_t> ReadBuffer, uint32_t nRead, int& iData, int& nNewMsgs);

  const TOnReceiveNMEA0183Msg& OnReceiveMsg() const { return FOnReceiveMsg; }
  void SetOnReceiveMsg(TOnReceiveNMEA0183Msg Handler) { FOnReceiveMsg = std::move(Handler); }
  const std::string& Source() const { return FSource; }
  const std::string& SourceExt() const { return FSourceExt; }
  void SetSourceExt(std::string Ext);

  // Longest sentence delivered, from its start character through the second checksum character.
  static constexpr int32_t MaxSentenceLength = 101;

 private:
  void Reset();

  static constexpr int32_t MsgBufLen = 200;
  std::array<uint8_t, MsgBufLen> MsgInBuf{};
  bool MsgInStarted = false;
  int32_t MsgInPos = 0;
  // Index of the '*' in MsgInBuf; MsgBufLen while none was seen in the current sentence.
  int32_t MsgCheckSumStartPos = MsgBufLen;
  TDateTime StartTimeStamp = 0;
  TOnReceiveNMEA0183Msg FOnReceiveMsg;
  std::string FSource;
  std::string FSourceExt;
  // FSource + " in" + FSourceExt, the source text of every sentence, made when either changes.
  std::string FMsgSource;
};

}  // namespace tidewell
