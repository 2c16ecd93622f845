#include "messages/nmea0183_handler.h"

#include <algorithm>
#include <memory>

#include "foundation/block_pool.h"
#include "messages/nmea0183_msg.h"

namespace tidewell {

TNMEA0183Handler::TNMEA0183Handler(std::string ASource) : FSource(std::move(ASource)) {}

void TNMEA0183Handler::Reset() {
  MsgInStarted = false;
  MsgInPos = 0;
  MsgCheckSumStartPos = MsgBufLen;
}

bool TNMEA0183Handler::HandleData(std::span<const uint8_t> ReadBuffer, uint32_t nRead, int& iData, int& nNewMsgs) {
  const int64_t end = std::min<int64_t>(nRead, static_cast<int64_t>(ReadBuffer.size()));
  if (iData < 0) return MsgInStarted;
  bool firstPass = true;
  while (iData < end && (firstPass || MsgInStarted)) {
    firstPass = false;
    const uint8_t b = ReadBuffer[static_cast<size_t>(iData)];
    if (IsDataStart(b)) {
      // A new sentence; whatever was being collected is dropped.
      Reset();
      MsgInStarted = true;
      StartTimeStamp = UtcNow();
      MsgInBuf[0] = b;
      MsgInPos = 1;
      ++iData;
      continue;
    }
    if (!MsgInStarted) break;
    if (b < 0x20 || b > 0x7F || MsgInPos >= MaxSentenceLength) {
      Reset();
      break;
    }
    MsgInBuf[static_cast<size_t>(MsgInPos)] = b;
    if (b == '*') MsgCheckSumStartPos = MsgInPos;
    ++MsgInPos;
    ++iData;
    if (MsgCheckSumStartPos != MsgBufLen && MsgInPos == MsgCheckSumStartPos + 3) {
      // The splitter is ready for the next sentence before the callback runs, even if the callback throws.
      std::shared_ptr<TNMEA0183Msg> msg;
      if (FOnReceiveMsg)
        msg = std::allocate_shared<TNMEA0183Msg>(
            TBlockPoolAllocator<TNMEA0183Msg>(), FSource + " in" + FSourceExt, StartTimeStamp,
            std::span<const uint8_t>(MsgInBuf.data(), static_cast<size_t>(MsgInPos)), MsgInPos);
      Reset();
      ++nNewMsgs;
      if (msg) FOnReceiveMsg(msg);
    }
  }
  return MsgInStarted;
}

}  // namespace tidewell
