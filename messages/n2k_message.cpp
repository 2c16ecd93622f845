#include "messages/n2k_message.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "foundation/block_pool.h"
#include "foundation/number_text.h"
#include "foundation/text_encoding.h"
#include "messages/message_clock.h"
#include "messages/n2k_pgn_kinds.h"
#include "messages/pgn_key.h"

namespace tidewell {

std::atomic<uint8_t> N2kMsgCommandByte{ActisenseN2kMsgReceived};

namespace {

constexpr uint8_t PriorityRawCAN = 0x20;
constexpr uint8_t PriorityTP = 0x40;
constexpr uint8_t PrioritySingleFrame = 0x80;

std::atomic<uint64_t> RejectedBodies{0};

int32_t HeaderLenOf(uint8_t Command) {
  if (Command == ActisenseN2kMsgReceived) return 13;
  if (Command == ActisenseN2kMsgSend) return 8;
  return 0;
}

// Round(s) when Low <= s <= High, else OutOfRange.
int64_t ScaledOrOutOfRange(double val, double scale, double Low, double High, int64_t OutOfRange) {
  const double s = val / scale;
  if (s >= Low && s <= High) return RoundToInt64(s);
  return OutOfRange;
}

}  // namespace

TDateTime SmoothSourceTime(TSourceTimeOffset& T, TDateTime Arrival, int64_t DeviceMs) {
  const TDateTime candidate = Arrival + MillisecondsToDays(1.0 - static_cast<double>(DeviceMs));
  // A device clock that restarted or wrapped at 2^32 ms leaves the offset hours or weeks off; smoothing a fifth
  // of the way per message would date messages that long before they arrived. Arrival jitter stays well below
  // a second, so a prediction further back than that means the clock jumped.
  bool resync = T.Offset == 0;
  TDateTime smoothed = T.Offset;
  if (!resync) {
    if (!T.FixedOffset) smoothed = 0.2 * candidate + 0.8 * T.Offset;
    resync = smoothed + MillisecondsToDays(static_cast<double>(DeviceMs)) <
             Arrival - MillisecondsToDays(SourceTimeJumpMs);
  }
  TDateTime result;
  if (resync) {
    // Start again from this message; a fixed reference belonged to the clock before the jump.
    T.Offset = candidate;
    T.FixedOffset = false;
    result = Arrival;
  } else {
    T.Offset = smoothed;
    TDateTime predicted = T.Offset + MillisecondsToDays(static_cast<double>(DeviceMs));
    if (T.LastSentTime > predicted) {
      const TDateTime shift = (T.LastSentTime - predicted) + MillisecondsToDays(2);
      T.Offset += shift;
      predicted += shift;
    }
    // Messages of one record keep their order: a device clock set back by less than a restart shows would
    // otherwise date this message before the one received before it. A smoothed offset follows, so the
    // messages after it keep their spacing. A fixed one is the box's own clock: the messages dated from
    // arrivals before the box's reference came ran later than that clock by their arrival delay, and moving
    // it would keep that delay in every time after; the message is held at the last time instead.
    TDateTime held = 0;
    if (T.LastReceiveTime > predicted) {
      if (T.FixedOffset) {
        held = T.LastReceiveTime;
      } else {
        const TDateTime shift = T.LastReceiveTime - predicted;
        T.Offset += shift;
        predicted += shift;
      }
    }
    if (predicted > Arrival) {
      const TDateTime back = predicted - Arrival;
      T.Offset -= back;
      predicted -= back;
    }
    result = std::max(predicted, std::min(held, Arrival));
  }
  T.LastReceiveTime = result;
  return result;
}

void DecodeCANId(uint32_t CANId, uint8_t& Priority, uint32_t& PGN, uint8_t& Destination, uint8_t& Source) {
  Priority = static_cast<uint8_t>((CANId >> 26) & 7);
  const uint32_t pf = (CANId >> 16) & 0xFF;
  if (pf >= 240) {
    Destination = 0xFF;
    PGN = (CANId >> 8) & 0x1FFFF;
  } else {
    Destination = static_cast<uint8_t>((CANId >> 8) & 0xFF);
    PGN = (((CANId >> 24) & 1) << 16) | (pf << 8);
  }
  Source = static_cast<uint8_t>(CANId & 0xFF);
}

uint64_t RejectedGatewayBodies() {
  return RejectedBodies.load(std::memory_order_relaxed);
}

void CountRejectedGatewayBody() {
  RejectedBodies.fetch_add(1, std::memory_order_relaxed);
}

TN2kMessagePtr CreateReceivedN2kMessage(std::string_view ASource, TSourceTimeOffset& SourceTimeOffset, TDateTime ATimeStamp,
                                        std::span<const uint8_t> AData, int32_t ADataLen) {
  const size_t n = std::min(static_cast<size_t>(std::max(ADataLen, 0)), AData.size());
  // A 0x94 body may hold more data than the 0x93 layout can (249 bytes, against 244): a message with that much would
  // be recorded and saved, but its log line would not load again, as a message read from a log line must fit the
  // 0x93 layout. No NMEA 2000 message is that long (a fast packet holds 223 bytes).
  constexpr size_t MaxLoggedData = TN2kMessage::MaxBodyLen - 13;
  if (n == 0 || n < static_cast<size_t>(HeaderLenOf(AData[0])) ||
      (AData[0] == ActisenseN2kMsgSend && n - 8 > MaxLoggedData)) {
    CountRejectedGatewayBody();
    return nullptr;
  }
  // Received messages come in great numbers, made on the reading thread and freed on another: from the block
  // pool (object and its count in one block).
  return std::allocate_shared<TN2kMessage>(TBlockPoolAllocator<TN2kMessage>(), ASource, SourceTimeOffset,
                                           ATimeStamp, AData.first(n), static_cast<int32_t>(n));
}

// ---------------------------------------------------------------------------------------------------------
// Construction

TN2kMessage::TN2kMessage(std::string_view ASource, TSourceTimeOffset& SourceTimeOffset, TDateTime ATimeStamp,
                         std::span<const uint8_t> AData, int32_t ADataLen, uint8_t /*crc*/)
    : TRawMessage(ASource, ATimeStamp, AData, ADataLen) {
  FMaxDataLen = MsgLen;
  FMsgBitLen = static_cast<uint16_t>(std::min(MsgLen, 8191) * 8);
  if (MsgLen == 0) return;
  FProtocol = FData[0];
  const int32_t header = HeaderLenOf(FProtocol);
  // A body shorter than its header has no header to read: it stays bytes only.
  if (header == 0 || MsgLen < header) return;
  FHeaderLen = header;
  FDataLenOffset = header - 1;
  FReady = true;
  if (FProtocol == ActisenseN2kMsgReceived) {
    FSourceTimeStamp = HeaderUInt(8, 4);
    SetTimeStamp(SmoothSourceTime(SourceTimeOffset, ATimeStamp, FSourceTimeStamp));
  }
}

TN2kMessage::TN2kMessage(std::string ASource, int32_t ADataLen)
    : TRawMessage(std::move(ASource), ADataLen), FMaxDataLen(std::max(ADataLen, 0)) {}

TN2kMessage::~TN2kMessage() = default;

// ---------------------------------------------------------------------------------------------------------
// Building

int32_t TN2kMessage::Room() const {
  return std::min(static_cast<int32_t>(FData.size()), MaxBodyLen);
}

TN2kBytes TN2kMessage::WritableRoom() {
  return TN2kBytes(FData.data(), static_cast<size_t>(Room()));
}

bool TN2kMessage::Append(std::span<const uint8_t> Bytes) {
  if (static_cast<int64_t>(MsgLen) + static_cast<int64_t>(Bytes.size()) > Room()) return false;
  std::copy(Bytes.begin(), Bytes.end(), FData.begin() + MsgLen);
  MsgLen += static_cast<int32_t>(Bytes.size());
  FMsgBitLen = static_cast<uint16_t>(MsgLen * 8);
  return true;
}

void TN2kMessage::AppendLE(uint64_t Value, int Bytes) {
  uint8_t b[8];
  for (int i = 0; i < Bytes; ++i) b[i] = static_cast<uint8_t>(Value >> (8 * i));
  Append(std::span<const uint8_t>(b, static_cast<size_t>(Bytes)));
}

void TN2kMessage::SetDataEnd(uint32_t BitPosition) {
  MsgLen = std::clamp(static_cast<int32_t>((BitPosition + 7) / 8), FHeaderLen, Room());
  FMsgBitLen = static_cast<uint16_t>(MsgLen * 8);
}

void TN2kMessage::AdvanceFieldBits(uint16_t Bits) {
  FMsgBitLen = static_cast<uint16_t>(std::min<uint32_t>(uint32_t{FMsgBitLen} + Bits, 0xFFFF));
  // The bits written belong to the data: without this the end of the message would leave them out.
  const int32_t needed = std::min(static_cast<int32_t>((uint32_t{FMsgBitLen} + 7) / 8), Room());
  if (needed > MsgLen) MsgLen = needed;
}

uint8_t TN2kMessage::TakeDefinition() const {
  uint8_t state = FResolveState.load(std::memory_order_relaxed);
  while (true) {
    if (state == DefinitionBusy) {
      // Another thread is finding the definition, which takes microseconds.
      std::this_thread::yield();
      state = FResolveState.load(std::memory_order_relaxed);
    } else if (FResolveState.compare_exchange_weak(state, DefinitionBusy, std::memory_order_acquire,
                                                   std::memory_order_relaxed)) {
      return state;
    }
  }
}

void TN2kMessage::ForgetDefinition() {
  TakeDefinition();
  FDefinition.Reset();
  GiveDefinition(DefinitionUnknown);
}

void TN2kMessage::StartMsg(int32_t ASource, int32_t ADest, int32_t APriority, int32_t APGN,
                           TN2kMsgOptionsSet AOptions) {
  ForgetDefinition();
  MsgLen = 0;
  FHeaderLen = 0;
  FProtocol = N2kMsgCommandByte.load(std::memory_order_relaxed);
  AppendLE(FProtocol, 1);
  FLenOffset = 1;
  AppendLE(0, 1);
  uint8_t priority;
  if (AOptions.Has(TN2kMsgOptions::tN2kmo_RawCAN)) {
    priority = PriorityRawCAN;
    ASource = 0;
    ADest = static_cast<int32_t>(static_cast<uint32_t>(APGN) >> 24);
  } else {
    priority = static_cast<uint8_t>(APriority);
    if (AOptions.Has(TN2kMsgOptions::tN2kmo_ForceSingleFrame) || FForceAsSingleFrame) priority |= PrioritySingleFrame;
    if (AOptions.Has(TN2kMsgOptions::tN2kmo_useTP)) priority |= PriorityTP;
  }
  AppendLE(priority, 1);
  AppendLE(static_cast<uint32_t>(APGN), 3);
  AppendLE(static_cast<uint8_t>(ADest), 1);
  if (FProtocol == ActisenseN2kMsgReceived) {
    AppendLE(static_cast<uint8_t>(ASource), 1);
    FSourceTimeStamp = RoundToInt64(MessageClockElapsed() * 1000.0);
    AppendLE(static_cast<uint64_t>(FSourceTimeStamp), 4);
  }
  FDataLenOffset = MsgLen;
  AppendLE(0, 1);
  FHeaderLen = MsgLen;
  FMsgBitLen = static_cast<uint16_t>(MsgLen * 8);
  FReady = false;
}

void TN2kMessage::StartMsg(int32_t ASource, int32_t ADest, int32_t APriority, int32_t APGN, bool UseTP) {
  StartMsg(ASource, ADest, APriority, APGN,
           UseTP ? TN2kMsgOptionsSet(TN2kMsgOptions::tN2kmo_useTP) : TN2kMsgOptionsSet());
}

void TN2kMessage::StartMsg(int32_t ACANID) {
  StartMsg(0, 0, 0, ACANID, TN2kMsgOptions::tN2kmo_RawCAN);
}

void TN2kMessage::StartNGTMsg() {
  ForgetDefinition();
  MsgLen = 0;
  FHeaderLen = 0;
  FProtocol = ActisenseNGTCommandCmd;
  AppendLE(ActisenseNGTCommandCmd, 1);
  AppendLE(0, 1);
  FLenOffset = 1;
  FDataLenOffset = 1;
  FReady = false;
}

void TN2kMessage::EndMsg() {
  // A message started with StartMsg gets its data length. It is told by the message's own layout, not by the
  // current command byte, which the GUI thread may change while a message is being built.
  const bool hasDataLen = FProtocol != ActisenseNGTCommandCmd && FHeaderLen > 0 && FDataLenOffset != FLenOffset;
  if (hasDataLen && FDataLenOffset < MsgLen)
    FData[static_cast<size_t>(FDataLenOffset)] = static_cast<uint8_t>(MsgLen - FHeaderLen);
  if (MsgLen >= 2 && FLenOffset < MsgLen) FData[static_cast<size_t>(FLenOffset)] = static_cast<uint8_t>(MsgLen - 2);
  FMsgBitLen = static_cast<uint16_t>(MsgLen * 8);
  FReady = true;
  FSimulatorMessage = true;
}

void TN2kMessage::SetSender(uint8_t ASender) {
  if (FProtocol == ActisenseN2kMsgReceived && FData.size() > 7) FData[7] = ASender;
}

void TN2kMessage::AddByte(uint8_t val, bool Available) {
  AppendLE(Available ? val : 0xFF, 1);
}

void TN2kMessage::SetByte(int32_t Index, uint8_t val, bool Available) {
  if (Index < 0 || Index >= MsgDataLen()) return;
  FData[static_cast<size_t>(FHeaderLen + Index)] = Available ? val : 0xFF;
}

void TN2kMessage::Add1ByteInt(int16_t val, bool Available) {
  AppendLE(Available ? static_cast<uint8_t>(val) : 0x7F, 1);
}

void TN2kMessage::Add2ByteInt(int16_t val, bool Available) {
  AppendLE(Available ? static_cast<uint16_t>(val) : 0x7FFF, 2);
}

void TN2kMessage::Add2ByteUInt(uint16_t val, bool Available) {
  AppendLE(Available ? val : 0xFFFF, 2);
}

void TN2kMessage::Add3ByteInt(int32_t val, bool Available) {
  AppendLE(Available ? static_cast<uint32_t>(val) : 0x7FFFFF, 3);
}

void TN2kMessage::Add3ByteUInt(uint32_t val, bool Available) {
  AppendLE(Available ? val : 0xFFFFFF, 3);
}

void TN2kMessage::Add4ByteInt(int32_t val, bool Available) {
  AppendLE(static_cast<uint32_t>(Available ? val : N2kInt32NA), 4);
}

void TN2kMessage::Add4ByteUInt(uint32_t val, bool Available) {
  AppendLE(Available ? val : N2kUInt32NA, 4);
}

void TN2kMessage::Add8ByteUInt(uint64_t val, bool Available) {
  AppendLE(Available ? val : N2kUInt64NA, 8);
}

void TN2kMessage::Add1ByteDouble(double val, double scale, bool Available) {
  const int64_t v = Available ? ScaledOrOutOfRange(val, scale, -128, 126, N2kInt8OutOfRange) : N2kInt8NA;
  AppendLE(static_cast<uint8_t>(v), 1);
}

void TN2kMessage::Add2ByteUDouble(double val, double scale, bool Available) {
  const int64_t v = Available ? ScaledOrOutOfRange(val, scale, 0, 0xFFFE, N2kUInt16OutOfRange) : N2kUInt16NA;
  AppendLE(static_cast<uint16_t>(v), 2);
}

void TN2kMessage::Add3ByteDouble(double val, double scale, bool Available) {
  const int64_t v = Available ? ScaledOrOutOfRange(val, scale, N2kInt24Min, 0x7FFFFE, N2kInt24OutOfRange) : N2kInt24NA;
  AppendLE(static_cast<uint32_t>(v), 3);
}

void TN2kMessage::Add3ByteUDouble(double val, double scale, bool Available) {
  const int64_t v = Available ? ScaledOrOutOfRange(val, scale, 0, 0xFFFFFE, N2kUInt24OutOfRange) : N2kUInt24NA;
  AppendLE(static_cast<uint32_t>(v), 3);
}

void TN2kMessage::Add4ByteDouble(double val, double scale, bool Available) {
  const int64_t v =
      Available ? ScaledOrOutOfRange(val, scale, N2kInt32Min, 0x7FFFFFFE, N2kInt32OutOfRange) : N2kInt32NA;
  AppendLE(static_cast<uint32_t>(v), 4);
}

void TN2kMessage::Add8ByteDouble(double val, double scale, bool Available) {
  int64_t v = N2kInt64NA;
  if (Available) {
    const long double s = static_cast<long double>(val) / static_cast<long double>(scale);
    v = N2kInt64OutOfRange;
    if (s >= static_cast<long double>(N2kInt64Min) && s <= static_cast<long double>(N2kInt64OutOfRange)) {
      // Halves to the even neighbour (the default rounding mode); a result at 2^63 is out of range.
      const long double r = std::nearbyintl(s);
      if (r < 9223372036854775807.0L) v = static_cast<int64_t>(r);
    }
  }
  AppendLE(static_cast<uint64_t>(v), 8);
}

void TN2kMessage::Add1ByteUDouble(double val, double scale, bool Available) {
  uint8_t b[1] = {0};
  WriteBufRawUInt8(Available ? val : N2kDoubleNA, scale, 0, 8, TN2kBytes(b));
  Append(b);
}

void TN2kMessage::Add2ByteDouble(double val, double scale, bool Available) {
  uint8_t b[2] = {0, 0};
  WriteBufRawInt16(Available ? val : N2kDoubleNA, scale, 0, 16, TN2kBytes(b));
  Append(b);
}

void TN2kMessage::Add4ByteUDouble(double val, double scale, bool Available) {
  uint8_t b[4] = {0, 0, 0, 0};
  WriteBufRawUInt32(Available ? val : N2kDoubleNA, scale, 0, 32, TN2kBytes(b));
  Append(b);
}

void TN2kMessage::AddStr(const std::string& val, int32_t MaxLen) {
  if (MaxLen <= 0) return;
  std::vector<uint8_t> bytes;
  bytes.reserve(static_cast<size_t>(MaxLen));
  // Walk the text character by character through its UTF-16 form: a pair of surrogates is one character.
  const std::string units = Utf8ToUtf16LE(val);
  for (size_t i = 0; i + 1 < units.size() && bytes.size() < static_cast<size_t>(MaxLen); i += 2) {
    const uint16_t u =
        static_cast<uint16_t>(static_cast<uint8_t>(units[i]) | (static_cast<uint8_t>(units[i + 1]) << 8));
    if (u >= 0xD800 && u <= 0xDBFF && i + 3 < units.size()) i += 2;  // the low half of the pair goes with it
    bytes.push_back(u <= 0xFF ? static_cast<uint8_t>(u) : static_cast<uint8_t>('?'));
  }
  bytes.resize(static_cast<size_t>(MaxLen), 0xFF);
  Append(bytes);
}

void TN2kMessage::AddVarStr(const std::string& val, int32_t MaxLen) {
  std::string bytes;
  uint8_t encoding;
  int64_t limit;
  if (TryUtf8ToLatin1(val, bytes)) {
    encoding = 1;
    limit = MaxLen;
  } else {
    bytes = Utf8ToUtf16LE(val);
    encoding = 0;
    limit = MaxLen / 2;
  }
  // The length byte counts the text and its two header bytes; a long text is cut to the room the body has left.
  const int64_t room = std::min<int64_t>(Room() - MsgLen - 2, 253);
  int64_t n =
      std::clamp<int64_t>(std::min<int64_t>(limit, static_cast<int64_t>(bytes.size())), 0, std::max<int64_t>(room, 0));
  if (encoding == 0) {
    // Whole UTF-16 code units, and never the first half of a surrogate pair alone.
    n &= ~int64_t{1};
    if (n >= 2) {
      const uint16_t last = static_cast<uint16_t>(static_cast<uint8_t>(bytes[static_cast<size_t>(n - 2)]) |
                                                  (static_cast<uint8_t>(bytes[static_cast<size_t>(n - 1)]) << 8));
      if (last >= 0xD800 && last <= 0xDBFF) n -= 2;
    }
  }
  std::vector<uint8_t> field;
  field.reserve(static_cast<size_t>(n) + 2);
  field.push_back(static_cast<uint8_t>(n + 2));
  field.push_back(encoding);
  field.insert(field.end(), bytes.begin(), bytes.begin() + n);
  Append(field);
}

void TN2kMessage::AddFieldData(TBufDoubleRawWriter Writer, double Scale, uint8_t Len, const IDataSource* DS) {
  if (Writer) {
    const double value = (DS && DS->GetEnabledExt()) ? DS->GetValue() : N2kDoubleNA;
    Writer(value, Scale, FMsgBitLen, Len, WritableRoom());
  }
  AdvanceFieldBits(Len);
}

// ---------------------------------------------------------------------------------------------------------
// Reading

int32_t TN2kMessage::MsgDataLen() const {
  return std::max(MsgLen - FHeaderLen, 0);
}

std::span<const uint8_t> TN2kMessage::Body() const {
  return std::span<const uint8_t>(FData.data(), static_cast<size_t>(std::min<int64_t>(MsgLen, FData.size())));
}

std::span<const uint8_t> TN2kMessage::Data() const {
  return Body().subspan(static_cast<size_t>(std::min<int64_t>(FHeaderLen, Body().size())));
}

bool TN2kMessage::ReadDataLE(int32_t Index, int Bytes, uint64_t& Value) const {
  const std::span<const uint8_t> data = Data();
  if (Index < 0 || static_cast<int64_t>(Index) + Bytes > static_cast<int64_t>(data.size())) return false;
  Value = 0;
  for (int i = Bytes - 1; i >= 0; --i) Value = (Value << 8) | data[static_cast<size_t>(Index + i)];
  return true;
}

uint8_t TN2kMessage::GetByte(int32_t Index) const {
  uint64_t v;
  return ReadDataLE(Index, 1, v) ? static_cast<uint8_t>(v) : 0xFF;
}

uint16_t TN2kMessage::Get2ByteUInt(int32_t Index) const {
  uint64_t v;
  return ReadDataLE(Index, 2, v) ? static_cast<uint16_t>(v) : 0xFFFF;
}

uint32_t TN2kMessage::Get3ByteUInt(int32_t Index) const {
  uint64_t v;
  return ReadDataLE(Index, 3, v) ? static_cast<uint32_t>(v) : 0xFFFFFFFF;
}

uint32_t TN2kMessage::Get4ByteUInt(int32_t Index) const {
  uint64_t v;
  return ReadDataLE(Index, 4, v) ? static_cast<uint32_t>(v) : 0xFFFFFFFF;
}

uint64_t TN2kMessage::GetUInt64(int32_t Index) const {
  uint64_t v;
  return ReadDataLE(Index, 8, v) ? v : N2kUInt64NA;
}

std::string TN2kMessage::GetVarStrInc(int32_t& Index) const {
  std::string text;
  const int64_t byte = static_cast<int64_t>(FHeaderLen) + Index;
  if (Index < 0 || MsgDataLen() - Index < 3 || byte * 8 > 0xFFFF) return text;
  uint16_t bit = static_cast<uint16_t>(byte * 8);
  ReadBufVarStrInc(bit, Body(), text);
  Index = bit / 8 - FHeaderLen;
  return text;
}

std::string TN2kMessage::GetFixedStrInc(int32_t& Index, uint16_t len) const {
  std::string text;
  const int64_t byte = static_cast<int64_t>(FHeaderLen) + Index;
  if (Index >= 0 && byte * 8 <= 0xFFFF) text = ReadBufFixedStr(static_cast<uint16_t>(byte * 8), Body(), len);
  Index += len;
  return text;
}

uint8_t TN2kMessage::HeaderByte(int32_t i, uint8_t Default) const {
  return i >= 0 && i < MsgLen && static_cast<size_t>(i) < FData.size() ? FData[static_cast<size_t>(i)] : Default;
}

uint32_t TN2kMessage::HeaderUInt(int32_t i, int Bytes) const {
  if (i < 0 || i + Bytes > MsgLen || static_cast<size_t>(i + Bytes) > FData.size()) return 0;
  uint32_t v = 0;
  for (int k = Bytes - 1; k >= 0; --k) v = (v << 8) | FData[static_cast<size_t>(i + k)];
  return v;
}

bool TN2kMessage::IsRawCAN() const {
  return FProtocol != ActisenseNGTCommandCmd && (HeaderByte(2, 0) & PriorityRawCAN) != 0;
}

bool TN2kMessage::IsTPMsg() const {
  return FProtocol != ActisenseNGTCommandCmd && (HeaderByte(2, 0) & PriorityTP) != 0;
}

uint32_t TN2kMessage::CANId() const {
  return FProtocol == ActisenseNGTCommandCmd ? 0 : HeaderUInt(3, 4);
}

uint8_t TN2kMessage::Source() const {
  if (FProtocol != ActisenseN2kMsgReceived) return 0xFF;
  if (IsRawCAN()) return static_cast<uint8_t>(CANId() & 0xFF);
  return HeaderByte(7, 0xFF);
}

uint8_t TN2kMessage::Destination() const {
  if (FProtocol != ActisenseN2kMsgReceived && FProtocol != ActisenseN2kMsgSend) return 0xFF;
  if (IsRawCAN()) {
    uint8_t priority, destination, source;
    uint32_t pgn;
    DecodeCANId(CANId(), priority, pgn, destination, source);
    return destination;
  }
  return HeaderByte(6, 0xFF);
}

uint8_t TN2kMessage::Priority() const {
  if (FProtocol == ActisenseNGTCommandCmd) return 0;
  if (IsRawCAN()) return static_cast<uint8_t>((CANId() >> 26) & 7);
  return HeaderByte(2, 0) & 7;
}

uint32_t TN2kMessage::PGN() const {
  if (FProtocol == ActisenseNGTCommandCmd) return 0;
  if (IsRawCAN()) {
    uint8_t priority, destination, source;
    uint32_t pgn;
    DecodeCANId(CANId(), priority, pgn, destination, source);
    return pgn;
  }
  return HeaderUInt(3, 3);
}

bool TN2kMessage::IsProprietaryMessage() const {
  return IsProprietaryPGN(PGN());
}

uint16_t TN2kMessage::ProprietaryIDOf(uint32_t pgn) const { return IsProprietaryPGN(pgn) ? Get2ByteUInt(0) : 0; }
uint16_t TN2kMessage::GetProprietaryID() const { return ProprietaryIDOf(PGN()); }

uint64_t TN2kMessage::GetPGNKey() const {
  // Only the manufacturer code counts: the key of a rule for that manufacturer (which matches the message on
  // the code alone) must find the message whatever its reserved and industry bits say.
  const uint32_t pgn = PGN();
  return MakePGNKey(pgn, static_cast<uint16_t>(ProprietaryIDOf(pgn) & 0x7FF));
}

std::vector<uint8_t> TN2kMessage::GetAsActisense() const {
  const std::span<const uint8_t> body = Body();
  uint8_t sum = 0;
  size_t escapes = 0;
  for (const uint8_t b : body) {
    sum = static_cast<uint8_t>(sum + b);
    escapes += b == 0x10;
  }
  const uint8_t checksum = static_cast<uint8_t>(256 - sum);
  escapes += checksum == 0x10;
  std::vector<uint8_t> frame;
  frame.reserve(body.size() + escapes + 5);
  frame.push_back(0x10);
  frame.push_back(0x02);
  for (const uint8_t b : body) {
    frame.push_back(b);
    if (b == 0x10) frame.push_back(b);
  }
  frame.push_back(checksum);
  if (checksum == 0x10) frame.push_back(checksum);
  frame.push_back(0x10);
  frame.push_back(0x03);
  return frame;
}

// ---------------------------------------------------------------------------------------------------------
// The definition

const IN2kMsgDefinition* TN2kMessage::ResolveDefinition(const uint32_t* KnownPGN) const {
  if (FResolveState.load(std::memory_order_acquire) == DefinitionResolved) return FDefinition.Get();
  const uint8_t state = TakeDefinition();
  if (state == DefinitionResolved) {
    GiveDefinition(state);
    return FDefinition.Get();
  }
  // A message still being built has no fields to read yet; it finds its definition once it is complete.
  if (!FReady) {
    GiveDefinition(DefinitionUnknown);
    return nullptr;
  }
  if (FHeaderLen > 0) {
    TN2kDefinitionRequest request;
    request.Body = &FData;
    request.HeaderLen = static_cast<uint32_t>(FHeaderLen);
    request.MsgLen = static_cast<uint32_t>(Body().size());
    request.PGN = KnownPGN ? *KnownPGN : PGN();
    request.ProprietaryID = ProprietaryIDOf(request.PGN);
    request.RawCAN = IsRawCAN();
    try {
      FDefinition.Find(request);
    } catch (...) {
      // Not resolved: the next reader tries again.
      GiveDefinition(DefinitionUnknown);
      throw;
    }
  }
  GiveDefinition(DefinitionResolved);
  return FDefinition.Get();
}

uint8_t TN2kMessage::GetSourceIdentifierField1() const {
  const IN2kMsgDefinition* d = ResolvePGNHeader();
  return d ? d->GetSourceIdentifierField1() : 0;
}

uint32_t TN2kMessage::GetFieldCount() const {
  const IN2kMsgDefinition* d = ResolvePGNHeader();
  return d ? d->GetFieldCount() : 0;
}

double TN2kMessage::GetFieldValue(uint32_t iField) const {
  const IN2kMsgDefinition* d = ResolvePGNHeader();
  return d ? d->GetFieldValue(iField) : N2kDoubleNA;
}

uint32_t TN2kMessage::GetFieldAsUint(uint32_t iField) const {
  const IN2kMsgDefinition* d = ResolvePGNHeader();
  return d ? d->GetFieldAsUint(iField) : N2kUInt32NA;
}

uint32_t TN2kMessage::GetFieldAsMaskedUint(uint32_t iField, uint16_t DefSize) const {
  const IN2kMsgDefinition* d = ResolvePGNHeader();
  const uint32_t v = d ? d->GetFieldAsMaskedUint(iField) : N2kUInt32NA;
  if (DefSize != 0 && v == N2kUInt32NA && DefSize < 32) return (uint32_t{1} << DefSize) - 1;
  return v;
}

uint64_t TN2kMessage::GetFieldAsUint64(uint32_t iField) const {
  const IN2kMsgDefinition* d = ResolvePGNHeader();
  return d ? d->GetFieldAsUint64(iField) : N2kUInt64NA;
}

uint8_t TN2kMessage::GetFieldByteLen(uint32_t iField) const {
  const IN2kMsgDefinition* d = ResolvePGNHeader();
  return d ? d->GetFieldByteLen(iField) : 0;
}

std::vector<uint8_t> TN2kMessage::GetFieldRawData(uint32_t iField) const {
  const IN2kMsgDefinition* d = ResolvePGNHeader();
  return d ? d->GetFieldRawData(iField) : std::vector<uint8_t>{};
}

std::string TN2kMessage::GetFieldAsStr(uint32_t iField) const {
  const IN2kMsgDefinition* d = ResolvePGNHeader();
  return d ? d->GetFieldAsStr(iField) : std::string{};
}

bool TN2kMessage::CompareField(const TN2kMessage& Other, uint32_t iField, bool AcceptNA) const {
  if (GetFieldRawData(iField) == Other.GetFieldRawData(iField)) return true;
  return AcceptNA && Other.GetFieldValue(iField) == N2kDoubleNA;
}

bool TN2kMessage::RawCompareData(const TN2kMessage& Other, int32_t Start, int32_t Len) const {
  const std::span<const uint8_t> a = Data();
  const std::span<const uint8_t> b = Other.Data();
  if (Start < 0 || Len < 0) return false;
  const auto start = static_cast<size_t>(Start);
  const size_t end = start + static_cast<size_t>(Len);
  if (start >= a.size() || start >= b.size() || end > a.size() || end > b.size()) return false;
  return std::equal(a.begin() + Start, a.begin() + static_cast<std::ptrdiff_t>(end), b.begin() + Start);
}

// ---------------------------------------------------------------------------------------------------------
// Copying

void TN2kMessage::CopyTo(std::shared_ptr<TRawMessage>& Target) const {
  if (!Target) Target = std::make_shared<TN2kMessage>(FSource, FMaxDataLen);
  TRawMessage::CopyTo(Target);
  auto* copy = dynamic_cast<TN2kMessage*>(Target.get());
  if (!copy) return;
  copy->FSimulatorMessage = FSimulatorMessage;
  copy->FReady = FReady;
  copy->FMaxDataLen = FMaxDataLen;
  copy->FProtocol = FProtocol;
  copy->FLenOffset = FLenOffset;
  copy->FDataLenOffset = FDataLenOffset;
  copy->FHeaderLen = FHeaderLen;
  copy->FMsgBitLen = static_cast<uint16_t>(std::min(MsgLen, 8191) * 8);
  copy->FForceAsSingleFrame = FForceAsSingleFrame;
  // The copy carries the same body, and its device time stamp is the one its body holds, so that the field
  // and bytes 8-11 never disagree (a copy of a copy carries the same stamp again).
  copy->FSourceTimeStamp = FProtocol == ActisenseN2kMsgReceived ? copy->HeaderUInt(8, 4) : FSourceTimeStamp;
  copy->TakeDefinition();
  copy->FDefinition.Reset();
  if (FResolveState.load(std::memory_order_acquire) == DefinitionResolved && FDefinition.Get()) {
    try {
      copy->FDefinition.CopyFrom(*FDefinition.Get(), copy->FData);
    } catch (...) {
      copy->GiveDefinition(DefinitionUnknown);
      throw;
    }
    copy->GiveDefinition(DefinitionResolved);
  } else {
    copy->GiveDefinition(DefinitionUnknown);
  }
}

// ---------------------------------------------------------------------------------------------------------
// PGN list

int32_t TPGNList::Add(uint32_t Value) {
  if (Unique && IndexOf(Value) >= 0) return -1;
  FItems.push_back(Value);
  return static_cast<int32_t>(FItems.size()) - 1;
}

int32_t TPGNList::IndexOf(uint32_t Value) const {
  const auto it = std::find(FItems.begin(), FItems.end(), Value);
  return it == FItems.end() ? -1 : static_cast<int32_t>(it - FItems.begin());
}

}  // namespace tidewell
