#include "node/nmea2000_handler.h"

#include "foundation/block_pool.h"
#include "messages/actisense_message.h"
#include "messages/n2k_pgn_kinds.h"
#include "node/receive_dispatch.h"
#include "platform/thread_priority.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace tidewell {

namespace {

constexpr uint8_t DLE = 0x10;
constexpr uint8_t STX = 0x02;
constexpr uint8_t ETX = 0x03;
constexpr int WaitTimeoutMs = 100;
// Frames decoded under one taking of DataLock (see HandleData).
constexpr uint32_t FramesPerLock = 32;

std::atomic<uint32_t> NextHandlerNumber{1};

// A CAN frame carries at most 8 data bytes; a fast packet at most 6 + 31 * 7 bytes.
constexpr int32_t MaxCanFrameData = 8;
constexpr uint8_t MaxFastPacketLen = 223;

// A raw CAN frame no bus can carry: more than 8 data bytes, or the first frame of a fast packet announcing
// more bytes than its 32 frames hold. Joined, such frames would make a body longer than the gateway framing's
// one length byte can state.
bool OversizeRawFrame(std::span<const uint8_t> Data, bool Raw, bool FastPacket) {
  if (!Raw) return false;
  if (Data.size() > MaxCanFrameData) return true;
  return FastPacket && Data.size() >= 2 && (Data[0] & 0x1F) == 0 && Data[1] > MaxFastPacketLen;
}

}  // namespace

TNMEA2000Handler::TNMEA2000Handler(std::string ASource, bool AListenOnly)
    : MsgInBuf(MsgBufLen),
      FSource(std::move(ASource)),
      FListenOnly(AListenOnly),
      FSourceText(FSource + " in"),
      FQueueFullPolicy(FSource == "EBL" ? TQueueFullPolicy::BlockFeeder : TQueueFullPolicy::DropNewest),
      FMaxQueuedMessages(FSource == "EBL" ? DefaultMaxFileQueuedMessages : DefaultMaxQueuedMessages),
      NewItemEvent("Event_New_N2kMsg" + std::to_string(NextHandlerNumber++)) {}

TNMEA2000Handler::~TNMEA2000Handler() {
  FTerminated = true;
  {
    // A feeder waiting for room gives up.
    std::lock_guard lock(DataLock);
  }
  RoomMade.notify_all();
  NewItemEvent.Set();
  if (FThread.joinable()) FThread.join();
}

// ---------------------------------------------------------------------------------------------------------
// Decoding

void TNMEA2000Handler::ClearFrame() {
  MsgIsComing = false;
  StartOfTextReceived = false;
  EscapeReceived = false;
  MsgInPos = 0;
}

void TNMEA2000Handler::OpenFrame() {
  // The body begins right after DLE STX and is decoded from its first byte on like every other byte, so a
  // first byte of 0x02 or an escaped DLE is data, never framing.
  ClearFrame();
  MsgIsComing = true;
  StartOfTextReceived = true;
  StartTimeStamp = FInRead ? FReadTime : UtcNow();
}

void TNMEA2000Handler::Reset() {
  ClearFrame();
}

void TNMEA2000Handler::ResetAll() {
  ClearFrame();
  FastPackets.clear();
  FLastFastPacket = nullptr;
  std::lock_guard lock(DataLock);
  FSourceTimeOffset = TSourceTimeOffset{};
}

bool TNMEA2000Handler::HandleData(std::span<const uint8_t> ReadBuffer, uint32_t nRead, int32_t& iData,
                                  int32_t& nNewMsgs, int StartByte) {
  const int64_t end = std::min<int64_t>(nRead, static_cast<int64_t>(ReadBuffer.size()));
  if (iData < 0) iData = 0;
  if (FHasReturned.load(std::memory_order_relaxed)) FreeReturned();
  auto open = [&] { return MsgIsComing || StartOfTextReceived || EscapeReceived; };
  // DataLock is taken by the first frame that needs it and kept for the next few frames of the read, then
  // let go: taking it for every frame cost more than the frame's own checks, and the handler's thread, which
  // takes it to empty the queue, never waits for more than a few frames.
  std::unique_lock<std::mutex> lock(DataLock, std::defer_lock);
  uint32_t framesLocked = 0;
  auto locked = [&]() -> std::unique_lock<std::mutex>& {
    if (!lock.owns_lock()) lock.lock();
    return lock;
  };
  auto badFraming = [&] {
    locked();
    ++FErrors.BadFraming;
  };
  // One byte at a time while bytes remain and a frame is under way; the first byte is the one that
  // brought this decoder in. Between frames, a DLE the set would give this decoder again starts the next
  // round at once.
  bool first = true;
  while (iData < end) {
    uint8_t b = ReadBuffer[static_cast<size_t>(iData)];
    if (!first && !open()) {
      if (StartByte != DLE || b != DLE) break;
      if (FHasReturned.load(std::memory_order_relaxed)) {
        if (lock.owns_lock()) lock.unlock();
        FreeReturned();
      }
    }
    first = false;
    if (!MsgIsComing) {
      // Between frames only DLE STX matters; any run of DLEs may come before the STX.
      if (b == DLE) {
        // A DLE STX wholly in this read opens the frame at once.
        if (iData + 1 < end && ReadBuffer[static_cast<size_t>(iData + 1)] == STX) {
          iData += 2;
          OpenFrame();
          continue;
        }
        EscapeReceived = true;
        ++iData;
        continue;
      }
      if (b == STX && EscapeReceived) {
        ++iData;
        OpenFrame();
        continue;
      }
      // Not ours (a stray STX, or a DLE followed by anything else).
      EscapeReceived = false;
      return open();
    }
    // Inside a body every byte is consumed; a run of plain bytes up to the next DLE is copied at once.
    if (!EscapeReceived && MsgInPos < MsgBufLen) {
      const uint8_t* from = ReadBuffer.data() + iData;
      const size_t left = static_cast<size_t>(end - iData);
      const void* dle = std::memchr(from, DLE, left);
      const size_t run = std::min<size_t>(dle ? static_cast<size_t>(static_cast<const uint8_t*>(dle) - from) : left,
                                          static_cast<size_t>(MsgBufLen - MsgInPos));
      if (run > 0) {
        std::memcpy(MsgInBuf.data() + MsgInPos, from, run);
        MsgInPos += static_cast<int32_t>(run);
        iData += static_cast<int32_t>(run);
        StartOfTextReceived = false;
        continue;
      }
    }
    ++iData;
    // A DLE whose next byte is in this read: the pair is decoded at once.
    if (b == DLE && !EscapeReceived && iData < end) {
      EscapeReceived = true;
      b = ReadBuffer[static_cast<size_t>(iData++)];
    }
    if (EscapeReceived) {
      EscapeReceived = false;
      if (b == STX) {
        // The next frame begins before this one ended: this one is lost, and counted like any broken frame.
        badFraming();
        OpenFrame();
      } else if (b == ETX) {
        EndOfFrame(nNewMsgs, locked());
        ClearFrame();
        if (++framesLocked % FramesPerLock == 0) lock.unlock();
      } else if (b == DLE) {
        if (MsgInPos >= MsgBufLen) {
          badFraming();
          ClearFrame();
        } else {
          MsgInBuf[static_cast<size_t>(MsgInPos++)] = DLE;
          StartOfTextReceived = false;
        }
      } else {
        badFraming();
        ClearFrame();
      }
    } else if (b == DLE) {
      EscapeReceived = true;
    } else if (MsgInPos >= MsgBufLen) {
      badFraming();
      ClearFrame();
    } else {
      MsgInBuf[static_cast<size_t>(MsgInPos++)] = b;
      StartOfTextReceived = false;
    }
  }
  return open();
}

void TNMEA2000Handler::EndOfFrame(int32_t& nNewMsgs, std::unique_lock<std::mutex>& lock) {
  // The last stored byte is the checksum: body and checksum add up to 0 modulo 256.
  uint8_t sum = 0;
  for (int32_t i = 0; i < MsgInPos; ++i) sum = static_cast<uint8_t>(sum + MsgInBuf[static_cast<size_t>(i)]);
  if (MsgInPos < 2 || sum != 0) {
    ++FErrors.BadChecksum;
    return;
  }
  const int32_t bodyLen = MsgInPos - 1;
  const std::span<const uint8_t> body(MsgInBuf.data(), static_cast<size_t>(bodyLen));
  const uint8_t command = body[0];
  const bool lengthByteOk = bodyLen >= 2 && body[1] == bodyLen - 2;

  if (command == ActisenseN2kMsgReceived || command == ActisenseN2kMsgSend) {
    // Both lengths the body declares must agree with its size, or fields would be read from the wrong place.
    const int32_t header = command == ActisenseN2kMsgReceived ? 13 : 8;
    if (bodyLen < header || !lengthByteOk || body[static_cast<size_t>(header - 1)] != bodyLen - header) {
      ++FErrors.BadLength;
      return;
    }
    TN2kMessagePtr msg = CreateReceivedN2kMessage(SourceTextLocked(), FSourceTimeOffset, StartTimeStamp, body, bodyLen);
    if (!msg) {
      ++FErrors.BadLength;
      return;
    }
    // The header is read here, once, from the body the message was made of (what the message's own
    // accessors answer).
    TRawFrame frame;
    frame.Data = body.subspan(static_cast<size_t>(header));
    const bool raw = (body[2] & 0x20) != 0;
    if (raw) {
      const uint32_t canId =
          uint32_t{body[3]} | uint32_t{body[4]} << 8 | uint32_t{body[5]} << 16 | uint32_t{body[6]} << 24;
      uint8_t source;
      DecodeCANId(canId, frame.Priority, frame.PGN, frame.Destination, source);
      frame.Source = command == ActisenseN2kMsgReceived ? source : 0xFF;
    }
    const bool fastPacket = raw && IsFastPacketPGN(frame.PGN);
    // A header no log line or frame of this program can carry (a PGN over 18 bits, flags it never combines)
    // would be saved as one message and read back as another.
    if (OversizeRawFrame(frame.Data, raw, fastPacket) ||
        !IsWrittenN2kHeader(body[2], int64_t{body[3]} | int64_t{body[4]} << 8 | int64_t{body[5]} << 16)) {
      ++FErrors.BadLength;
      return;
    }
    ++nNewMsgs;
    TFastPacketOut out;
    if (fastPacket)
      HandleFastPacket(std::move(msg), frame, out);
    else
      out.Add(std::move(msg));
    for (int i = 0; i < out.Count; ++i) QueueLocked(lock, std::move(out.Items[i]));
    return;
  }
  if (command == ActisenseNGTDataCmd || command == ActisenseNGTCommandCmd) {
    if (!FRecordNGT1Messages.load()) return;
    if (bodyLen < 3 || !lengthByteOk) {
      ++FErrors.BadLength;
      return;
    }
    if (auto msg = CreateActisenseMessage(SourceTextLocked(), StartTimeStamp, body, bodyLen))
      QueueLocked(lock, std::move(msg));
    else
      ++FErrors.BadLength;
  }
  // Any other command byte: not a frame this program reads.
}

TN2kMessagePtr TNMEA2000Handler::MakeReceived(uint8_t Priority, uint32_t PGN, uint8_t Destination, uint8_t Source,
                                              int64_t DeviceMs, TDateTime TimeStamp,
                                              std::span<const uint8_t> Data) const {
  // Built on the stack: a joined packet holds at most 255 bytes (its byte count is one byte), a gap report 7.
  std::array<uint8_t, 13 + 255> body;
  const size_t n = std::min<size_t>(Data.size(), 255);
  body[0] = ActisenseN2kMsgReceived;
  body[1] = static_cast<uint8_t>(11 + n);
  body[2] = Priority;
  body[3] = static_cast<uint8_t>(PGN);
  body[4] = static_cast<uint8_t>(PGN >> 8);
  body[5] = static_cast<uint8_t>(PGN >> 16);
  body[6] = Destination;
  body[7] = Source;
  for (int i = 0; i < 4; ++i) body[static_cast<size_t>(8 + i)] = static_cast<uint8_t>(static_cast<uint64_t>(DeviceMs) >> (8 * i));
  body[12] = static_cast<uint8_t>(n);
  std::copy_n(Data.begin(), n, body.begin() + 13);
  // A fresh offset dates the message at TimeStamp, as given, and leaves the port's offset alone.
  TSourceTimeOffset fresh;
  return std::allocate_shared<TN2kMessage>(TBlockPoolAllocator<TN2kMessage>(), SourceTextLocked(), fresh, TimeStamp,
                                           std::span<const uint8_t>(body.data(), 13 + n), static_cast<int32_t>(13 + n));
}

void TNMEA2000Handler::HandleFastPacket(TN2kMessagePtr m, const TRawFrame& Frame, TFastPacketOut& Out) {
  const std::span<const uint8_t> data = Frame.Data;
  if (data.empty()) {
    Out.Add(std::move(m));
    return;
  }
  const uint32_t PGN = Frame.PGN;
  const uint8_t b = data[0];
  const uint8_t sequence = static_cast<uint8_t>(b >> 5);
  const uint8_t frame = static_cast<uint8_t>(b & 0x1F);
  const uint64_t key = uint64_t{PGN} | (uint64_t{Frame.Source + 256u * Frame.Priority} << 32);
  // The frames of a packet mostly follow each other: the packet of the last frame is tried first.
  bool created = false;
  if (!FLastFastPacket || FLastFastPacketKey != key) {
    auto [it, added] = FastPackets.try_emplace(key);
    created = added;
    FLastFastPacket = &it->second;
    FLastFastPacketKey = key;
  }
  TPartialN2kMessage& p = *FLastFastPacket;

  TN2kMessagePtr error;
  if (created) {
    p.SequenceID = sequence;
    p.NextFrame = 0;
    if (frame != 0) {
      // A packet seen from its middle is not joined.
      p.NextFrame = 255;
      Out.Add(std::move(m));
      return;
    }
  } else if (p.SequenceID != sequence || p.NextFrame != frame) {
    if (p.NextFrame < 255) {
      const uint8_t gap[] = {static_cast<uint8_t>(PGN),       static_cast<uint8_t>(PGN >> 8),
                             static_cast<uint8_t>(PGN >> 16), p.SequenceID,
                             frame == 0 ? uint8_t{255} : sequence, p.NextFrame,
                             frame == 0 ? uint8_t{255} : frame};
      // Dated by the frame that showed the gap, like that frame.
      error = MakeReceived(Frame.Priority, FastPacketErrorPGN, Frame.Destination, Frame.Source, m->SourceTimeStamp(),
                           m->GetUTCTimeStamp(), gap);
      p.NextFrame = 255;
    }
    p.SequenceID = sequence;
    p.Payload.clear();
    if (frame != 0) {
      Out.Add(std::move(m));
      if (error) Out.Add(std::move(error));
      return;
    }
    if (error) Out.Add(std::move(error));
  }

  if (frame == 0) {
    p.SequenceID = sequence;
    p.NextFrame = 0;
    p.ByteCount = data.size() >= 2 ? data[1] : 0xFF;
    p.Payload.clear();
    if (p.ByteCount == 0 || data.size() < 2) {
      p.NextFrame = 255;
      Out.Add(std::move(m));
      return;
    }
    p.Priority = Frame.Priority;
    p.Destination = Frame.Destination;
    p.Source = Frame.Source;
    p.PGN = PGN;
    // The packet began with this frame: the joined message keeps its device time and its time (its arrival,
    // or for the 0x93 layout its device time as the port's record maps it), not those of the frame that
    // completes it, which may come much later.
    p.DeviceMs = m->SourceTimeStamp();
    p.TimeStamp = m->GetUTCTimeStamp();
  }
  const size_t from = frame == 0 ? 2 : 1;
  if (from < data.size()) {
    const size_t take = std::min<size_t>(data.size() - from, p.ByteCount);
    p.Payload.insert(p.Payload.end(), data.begin() + static_cast<std::ptrdiff_t>(from),
                     data.begin() + static_cast<std::ptrdiff_t>(from + take));
    p.ByteCount = static_cast<uint8_t>(p.ByteCount - take);
  }
  ++p.NextFrame;
  Out.Add(std::move(m));
  if (p.ByteCount == 0) {
    p.NextFrame = 255;
    Out.Add(MakeReceived(p.Priority, p.PGN, p.Destination, p.Source, p.DeviceMs, p.TimeStamp, p.Payload));
    p.Payload.clear();
  }
}

// ---------------------------------------------------------------------------------------------------------
// Queue and delivery

void TNMEA2000Handler::StartThreadLocked() {
  if (FStarted.load() || FTerminated.load()) return;
  FStarted = true;
  FThread = std::thread([this] { Execute(); });
}

void TNMEA2000Handler::QueueLocked(std::unique_lock<std::mutex>& Lock, IRawMessagePtr Msg) {
  StartThreadLocked();
  const size_t max = FMaxQueuedMessages.load();
  if (FOutstanding.load() >= max) {
    if (FQueueFullPolicy.load() == TQueueFullPolicy::DropNewest) {
      ++FErrors.DroppedMessages;
      return;
    }
    // A callback that queues on its own handler would wait for itself: it goes over the bound instead.
    if (std::this_thread::get_id() != FThread.get_id()) {
      // Waiting releases DataLock, which the handler's thread needs to take the queue; the feeder goes on
      // once the thread has worked the queue down to half, so that it does not wake for every message.
      const size_t lowWater = max / 2;
      WakePendingLocked();
      RoomMade.wait(Lock, [&] { return FOutstanding.load() <= lowWater || FTerminated.load(); });
      if (FTerminated.load()) return;
    }
  }
  const bool wasEmpty = NewMessages.empty();
  NewMessages.push_back(std::move(Msg));
  ++FOutstanding;
  // The thread drains the queue until it is empty before it waits again, so only the first message of a
  // batch needs to wake it; while bytes are being decoded, once they are all queued.
  if (wasEmpty) {
    if (FDeferWake)
      FWakePending = true;
    else
      NewItemEvent.Set();
  }
}

void TNMEA2000Handler::BeginRead() {
  // The clock is read once for the read rather than once for every frame in it.
  FReadTime = UtcNow();
  FInRead = true;
  std::lock_guard lock(DataLock);
  FDeferWake = true;
}

void TNMEA2000Handler::EndRead() {
  FInRead = false;
  std::lock_guard lock(DataLock);
  FDeferWake = false;
  WakePendingLocked();
}

void TNMEA2000Handler::WakePendingLocked() {
  if (!FWakePending) return;
  FWakePending = false;
  NewItemEvent.Set();
}

void TNMEA2000Handler::QueueMessage(IRawMessagePtr Msg) {
  if (!Msg) return;
  std::unique_lock lock(DataLock);
  QueueLocked(lock, std::move(Msg));
}

void TNMEA2000Handler::Delivered() {
  const size_t before = FOutstanding.fetch_sub(1);
  // The moment the count reaches the low-water mark, a feeder waiting for room may go on. Taking the lock
  // once makes sure a feeder that found the queue full is already waiting when it is told.
  if (before == FMaxQueuedMessages.load() / 2 + 1) {
    { std::lock_guard lock(DataLock); }
    RoomMade.notify_all();
  }
}

void TNMEA2000Handler::FreeReturned() {
  std::vector<IRawMessagePtr> returned;
  {
    std::lock_guard lock(DataLock);
    returned.swap(FReturned);
    FHasReturned = false;
  }
  // The last references of most of these go here, on the thread that allocated them, outside the lock.
}

void TNMEA2000Handler::ReturnDelivered(std::vector<IRawMessagePtr>& Done) {
  if (Done.empty()) return;
  std::lock_guard lock(DataLock);
  // A feeder that stopped (the end of a file, a quiet port) collects nothing; past this many the messages
  // are freed here after all rather than kept.
  if (FReturned.size() >= FMaxQueuedMessages.load()) return;  // Done is cleared by the caller, here
  if (FReturned.empty()) {
    FReturned.swap(Done);
  } else {
    FReturned.insert(FReturned.end(), std::make_move_iterator(Done.begin()), std::make_move_iterator(Done.end()));
  }
  FHasReturned = true;
}

void TNMEA2000Handler::Execute() {
  SetCurrentThreadPriority(TThreadPriority::Higher);
  std::vector<IRawMessagePtr> done;
  constexpr size_t kReturnBatch = 256;
  auto handBack = [&] {
    ReturnDelivered(done);
    done.clear();
  };
  while (!FTerminated.load()) {
    if (!NewItemEvent.Wait(WaitTimeoutMs)) {
      // Idle for a while: what the feeder did not collect after a burst is freed here, not kept for ever.
      if (FHasReturned.load(std::memory_order_relaxed)) {
        std::vector<IRawMessagePtr> stale;
        std::lock_guard lock(DataLock);
        stale.swap(FReturned);
        FHasReturned = false;
      }
      continue;
    }
    // Reset before draining: a message queued while the queue is drained sets the event again.
    NewItemEvent.Reset();
    std::deque<IRawMessagePtr> batch;
    for (;;) {
      // Everything waiting is taken at once, so the feeding thread rarely meets this thread at the lock.
      if (batch.empty()) {
        std::lock_guard lock(DataLock);
        if (NewMessages.empty()) break;
        batch.swap(NewMessages);
      }
      if (FTerminated.load()) return;
      IRawMessagePtr msg = std::move(batch.front());
      batch.pop_front();
      try {
        if (FOnReceiveMsg) FOnReceiveMsg(msg);
        if (FReceivedMessageHandlingEnabled.load()) DispatchReceivedN2kMessage(msg, FListenOnly);
      } catch (...) {
        // A failing callback or reaction loses that message, not the handler.
      }
      done.push_back(std::move(msg));
      if (done.size() >= kReturnBatch) handBack();
      Delivered();
    }
    handBack();
  }
}

// ---------------------------------------------------------------------------------------------------------
// Time offset and settings

void TNMEA2000Handler::SetLastMessageSentTime(TDateTime t) {
  std::lock_guard lock(DataLock);
  FSourceTimeOffset.LastSentTime = t;
  if (FSourceTimeOffset.LastReceiveTime > t) {
    const TDateTime d = (FSourceTimeOffset.LastReceiveTime - t) + MillisecondsToDays(2);
    FSourceTimeOffset.Offset -= d;
    FSourceTimeOffset.LastReceiveTime -= d;
  }
}

TDateTime TNMEA2000Handler::LastMessageSentTime() const {
  std::lock_guard lock(DataLock);
  return FSourceTimeOffset.LastSentTime;
}

void TNMEA2000Handler::SetSourceTimeFixedOffset(const std::string& TimeStamp) {
  std::lock_guard lock(DataLock);
  if (TimeStamp.empty()) {
    FSourceTimeOffset.Offset = 0;
    FSourceTimeOffset.FixedOffset = false;
    return;
  }
  TDateTime t = 0;
  if (!TryISO8601ToDate(TimeStamp, t)) return;
  // An earlier reference than the one held is an old reply arriving late. An offset worked out from arrivals
  // (the counter restarted for this very reference, and its messages came before the reply) runs later than
  // the box's clock by the time messages take to arrive: it holds back only a reference older than any
  // arrival delay could explain.
  TDateTime bound = FSourceTimeOffset.Offset;
  if (!FSourceTimeOffset.FixedOffset) bound -= MillisecondsToDays(SourceTimeJumpMs);
  if (t > bound) {
    FSourceTimeOffset.Offset = t + MillisecondsToDays(5);
    FSourceTimeOffset.FixedOffset = true;
  }
}

TSourceTimeOffset TNMEA2000Handler::SourceTimeOffset() const {
  std::lock_guard lock(DataLock);
  return FSourceTimeOffset;
}

std::string TNMEA2000Handler::SourceExt() const {
  std::lock_guard lock(DataLock);
  return FSourceExt;
}

void TNMEA2000Handler::SetSourceExt(std::string Ext) {
  std::lock_guard lock(DataLock);
  FSourceExt = std::move(Ext);
  FSourceText = FSource + " in" + FSourceExt;
}

TN2kFrameErrors TNMEA2000Handler::FrameErrors() const {
  std::lock_guard lock(DataLock);
  return FErrors;
}

}  // namespace tidewell
