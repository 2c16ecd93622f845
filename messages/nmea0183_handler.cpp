#include "messages/nmea0183_handler.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "foundation/block_pool.h"
#include "messages/nmea0183_msg.h"

namespace tidewell {

namespace {

// The bytes a sentence holds that need no decision of their own: everything from 0x20 to 0x7F except the
// start characters and the '*'.
constexpr auto kPlainSentenceByte = [] {
  std::array<bool, 256> plain{};
  for (int b = 0x20; b <= 0x7F; ++b) plain[static_cast<size_t>(b)] = b != '$' && b != '!' && b != '*';
  return plain;
}();

// The first position from At before Stop whose byte is not plain (Stop when there is none).
int64_t PlainRunEnd(const uint8_t* Bytes, int64_t At, int64_t Stop) {
#ifdef __SSE2__
  // Sixteen bytes at a time: as signed bytes, those below 0x20 and those from 0x80 on are all less than 0x20.
  const __m128i space = _mm_set1_epi8(0x20), dollar = _mm_set1_epi8('$'), bang = _mm_set1_epi8('!'),
                star = _mm_set1_epi8('*');
  for (; At + 16 <= Stop; At += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Bytes + At));
    const __m128i stops = _mm_or_si128(_mm_or_si128(_mm_cmplt_epi8(v, space), _mm_cmpeq_epi8(v, dollar)),
                                       _mm_or_si128(_mm_cmpeq_epi8(v, bang), _mm_cmpeq_epi8(v, star)));
    if (const int mask = _mm_movemask_epi8(stops)) return At + __builtin_ctz(static_cast<unsigned>(mask));
  }
#endif
  while (At < Stop && kPlainSentenceByte[Bytes[At]]) ++At;
  return At;
}

}  // namespace

TNMEA0183Handler::TNMEA0183Handler(std::string ASource) : FSource(std::move(ASource)) {
  FMsgSource = FSource + " in";
}

void TNMEA0183Handler::SetSourceExt(std::string Ext) {
  FSourceExt = std::move(Ext);
  FMsgSource = FSource + " in" + FSourceExt;
}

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
    if (MsgCheckSumStartPos == MsgBufLen) {
      // Up to the '*', the plain characters before the next byte that needs a decision are taken in one go.
      const uint8_t* const bytes = ReadBuffer.data();
      const int64_t stop = std::min<int64_t>(end, iData + (MaxSentenceLength - MsgInPos));
      const int64_t run = PlainRunEnd(bytes, iData, stop);
      if (run > iData) {
        std::memcpy(MsgInBuf.data() + MsgInPos, bytes + iData, static_cast<size_t>(run - iData));
        MsgInPos += static_cast<int32_t>(run - iData);
        iData = static_cast<int>(run);
        continue;
      }
    }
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
            TBlockPoolAllocator<TNMEA0183Msg>(), FMsgSource, StartTimeStamp,
            std::span<const uint8_t>(MsgInBuf.data(), static_cast<size_t>(MsgInPos)), MsgInPos);
      Reset();
      ++nNewMsgs;
      if (msg) FOnReceiveMsg(msg);
    }
  }
  return MsgInStarted;
}

}  // namespace tidewell
