#pragma once

// The NMEA 2000 receive handler: its decoding half sits in a handler set (start byte DLE) on whatever thread
// feeds the set and turns the gateway's framed byte stream into messages; its delivering half is a thread of
// its own that hands each message, once, to the receive callback and then to the receive dispatcher.
//
// Decoding removes the framing (DLE STX, body with doubled DLEs, checksum, DLE ETX) into a 2000-byte buffer,
// checks the checksum and the lengths the body declares, builds NMEA 2000 messages from 0x93 and 0x94 bodies
// and gateway command messages from 0xA0 and 0xA1 bodies (when those are shown), and joins fast packets that
// arrive as single raw CAN frames. Frames that fail a check are dropped and counted.

#include "foundation/date_time.h"
#include "messages/n2k_message.h"
#include "messages/n2k_pgn_kinds.h"
#include "messages/raw_message.h"
#include "platform/event.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace tidewell {

// The receive callback; runs on the handler's thread.
using TOnReceiveN2KMsg = std::function<void(const IRawMessagePtr& NewMsg)>;

// Frames dropped by one handler, by reason.
struct TN2kFrameErrors {
  uint64_t BadChecksum = 0;
  // A body shorter than its header, or one whose length bytes disagree with its size; a raw CAN frame with
  // more than 8 data bytes, or a fast packet's first frame announcing more than 223 bytes; a header whose PGN
  // or priority flags no log line can carry (see IsWrittenN2kHeader).
  uint64_t BadLength = 0;
  // A DLE followed by something else than ETX or DLE inside a frame, a frame cut off by the start of the
  // next one (DLE STX inside a body), or a body over 2000 bytes.
  uint64_t BadFraming = 0;
  // Messages a wire-fed handler dropped because its queue was full (see TQueueFullPolicy).
  uint64_t DroppedMessages = 0;

  // Everything the handler lost, by any reason: what the user is told as frames skipped.
  uint64_t Total() const { return BadChecksum + BadLength + BadFraming + DroppedMessages; }
};

// What a handler does with a new message while its queue holds MaxQueuedMessages.
enum class TQueueFullPolicy {
  // The feeding thread waits until the handler's thread made room: nothing is lost. For a file, which can
  // be read as slowly as it is delivered.
  BlockFeeder,
  // The new message is dropped and counted (DroppedMessages); the messages already queued keep their order.
  // For a wire (serial port, UDP), whose reading must never stop.
  DropNewest,
};

class TNMEA2000Handler {
 public:
  static constexpr int32_t MsgBufLen = 2000;
  // The most messages waiting for the handler's thread; bounds the memory a flood can take.
  static constexpr size_t DefaultMaxQueuedMessages = 65536;
  // The bound of a handler fed from files: its feeder waits rather than loses, so a deep queue would only
  // hold memory (and touch fresh memory for every message in it) without keeping anything that would
  // otherwise be lost.
  static constexpr size_t DefaultMaxFileQueuedMessages = 4096;

  // ASource: "N2k", "NMEA0183", "UDP" or "EBL". A listen-only handler's messages are dispatched with
  // ListenOnly (nothing is answered). The thread starts with the first message queued. The "EBL" handler
  // (fed from files) blocks its feeder when its queue is full (DefaultMaxFileQueuedMessages); the others (fed
  // from wires) drop (DefaultMaxQueuedMessages).
  TNMEA2000Handler(std::string ASource, bool AListenOnly);
  ~TNMEA2000Handler();
  TNMEA2000Handler(const TNMEA2000Handler&) = delete;
  TNMEA2000Handler& operator=(const TNMEA2000Handler&) = delete;

  bool IsDataStart(uint8_t ch) const { return ch == 0x10; }
  // The decoder of a handler set: true while a frame is open. With StartByte DLE (the set gives this handler
  // the frames that start with DLE), the frames that follow in the read are decoded in the same call.
  bool HandleData(std::span<const uint8_t> ReadBuffer, uint32_t nRead, int32_t& iData, int32_t& nNewMsgs,
                  int StartByte = -1);
  // Drops an unfinished frame.
  void Reset();
  // A handler set brackets every read with these: the handler's thread is woken once for all the messages
  // of the read, when the read is done (or before the feeder waits for room), not once for each.
  void BeginRead();
  void EndRead();
  // Starts a new stream from scratch (each log file): drops an unfinished frame, the fast packets being
  // joined and the device-time offset. Called by the feeding thread while it does not feed.
  void ResetAll();

  // Appends a message to the queue and wakes the handler's thread (started on first use). When the queue is
  // full, waits or drops as QueueFullPolicy says.
  void QueueMessage(IRawMessagePtr Msg);

  TQueueFullPolicy QueueFullPolicy() const { return FQueueFullPolicy.load(); }
  void SetQueueFullPolicy(TQueueFullPolicy Value) { FQueueFullPolicy = Value; }
  size_t MaxQueuedMessages() const { return FMaxQueuedMessages.load(); }
  // At least 1; set before feeding.
  void SetMaxQueuedMessages(size_t Value) { FMaxQueuedMessages = Value < 1 ? 1 : Value; }
  // Messages queued and not yet handed to the callback.
  size_t QueuedMessages() const { return FOutstanding.load(); }

  // A message was sent on this handler's port at UTC time t: device times received later never place an
  // answer before the request the program sent.
  void SetLastMessageSentTime(TDateTime t);
  TDateTime LastMessageSentTime() const;
  // The simulator box's time reference ("2024-05-01T12:00:00.000Z"); an empty text drops it.
  void SetSourceTimeFixedOffset(const std::string& TimeStamp);
  TSourceTimeOffset SourceTimeOffset() const;

  // Set before the handler receives; runs on the handler's thread.
  void SetOnReceiveMsg(TOnReceiveN2KMsg Handler) { FOnReceiveMsg = std::move(Handler); }
  const TOnReceiveN2KMsg& OnReceiveMsg() const { return FOnReceiveMsg; }
  const std::string& Source() const { return FSource; }
  std::string SourceExt() const;
  // Appended to the source text of every message (" (25000)" for the UDP handlers).
  void SetSourceExt(std::string Ext);
  // Decode gateway command frames (0xA0, 0xA1); off by default.
  bool RecordNGT1Messages() const { return FRecordNGT1Messages.load(); }
  void SetRecordNGT1Messages(bool Value) { FRecordNGT1Messages = Value; }
  bool ListenOnly() const { return FListenOnly; }
  // Run the receive dispatcher after the callback; on by default.
  bool ReceivedMessageHandlingEnabled() const { return FReceivedMessageHandlingEnabled.load(); }
  void SetReceivedMessageHandlingEnabled(bool Value) { FReceivedMessageHandlingEnabled = Value; }

  TN2kFrameErrors FrameErrors() const;
  bool Started() const { return FStarted.load(); }

 private:
  // One fast packet being joined.
  struct TPartialN2kMessage {
    uint8_t SequenceID = 0;
    uint8_t NextFrame = 0;  // 255: no packet in progress
    uint8_t ByteCount = 0;  // payload bytes still missing
    uint8_t Priority = 0;
    uint8_t Destination = 0;
    uint8_t Source = 0;
    uint32_t PGN = 0;
    // The first frame's device time and message time: the joined message is dated by its first frame.
    int64_t DeviceMs = 0;
    TDateTime TimeStamp = 0;
    std::vector<uint8_t> Payload;
  };

  void Execute();
  // One message was handed over (or given up): room in the queue.
  void Delivered();
  // The handler's thread hands a batch of delivered messages back for freeing (see FReturned).
  void ReturnDelivered(std::vector<IRawMessagePtr>& Done);
  // The feeding thread frees what came back.
  void FreeReturned();
  void StartThreadLocked();
  void QueueLocked(std::unique_lock<std::mutex>& Lock, IRawMessagePtr Msg);
  // Wakes the handler's thread for messages queued while the wake was put off (under DataLock).
  void WakePendingLocked();
  void ClearFrame();
  // DLE STX: a new, empty body.
  void OpenFrame();
  // lock holds DataLock.
  void EndOfFrame(int32_t& nNewMsgs, std::unique_lock<std::mutex>& lock);
  // What one received message yields, in order: the message itself and possibly a gap report or a joined
  // packet (both when a frame 0 ends a broken packet and its packet has a single frame).
  struct TFastPacketOut {
    IRawMessagePtr Items[3];
    int Count = 0;
    void Add(IRawMessagePtr m) { Items[Count++] = std::move(m); }
  };
  // What a raw CAN frame's header says (DecodeCANId; the source 255 in the 0x94 layout) and its data bytes.
  struct TRawFrame {
    uint8_t Priority = 0;
    uint8_t Destination = 0;
    uint8_t Source = 0;
    uint32_t PGN = 0;
    std::span<const uint8_t> Data;
  };
  // m is a raw CAN frame of a fast-packet PGN, Frame its header and data, to be joined.
  void HandleFastPacket(TN2kMessagePtr m, const TRawFrame& Frame, TFastPacketOut& Out);
  // A received message in the 0x93 layout (source kept whatever the current command byte) with the device
  // time DeviceMs, dated TimeStamp.
  TN2kMessagePtr MakeReceived(uint8_t Priority, uint32_t PGN, uint8_t Destination, uint8_t Source, int64_t DeviceMs,
                              TDateTime TimeStamp, std::span<const uint8_t> Data) const;
  // "<source> in<extension>": the source interface of every message read.
  const std::string& SourceTextLocked() const { return FSourceText; }

  // Decoding state: the feeding thread's alone.
  std::vector<uint8_t> MsgInBuf;
  bool MsgIsComing = false;
  bool StartOfTextReceived = false;  // DLE STX seen, no body byte stored yet (MsgIsComing is set as well)
  bool EscapeReceived = false;
  int32_t MsgInPos = 0;
  TDateTime StartTimeStamp = 0;
  // The time of the read being decoded (BeginRead to EndRead): every frame that starts in it arrived then.
  // Feeding thread only.
  TDateTime FReadTime = 0;
  bool FInRead = false;
  std::unordered_map<uint64_t, TPartialN2kMessage> FastPackets;
  // The packet the last fast-packet frame belonged to (entries of the map stay where they are until it is
  // cleared), and its key.
  TPartialN2kMessage* FLastFastPacket = nullptr;
  uint64_t FLastFastPacketKey = 0;

  const std::string FSource;
  const bool FListenOnly;
  std::atomic<bool> FRecordNGT1Messages{false};
  std::atomic<bool> FReceivedMessageHandlingEnabled{true};
  TOnReceiveN2KMsg FOnReceiveMsg;

  mutable std::mutex DataLock;  // the queue, the time offset, the source extension and the error counts
  std::string FSourceExt;
  std::string FSourceText;  // kept with FSourceExt
  TSourceTimeOffset FSourceTimeOffset;
  std::deque<IRawMessagePtr> NewMessages;
  // While HandleData decodes, the wake for new messages is put off to its end (FWakePending).
  bool FDeferWake = false;
  bool FWakePending = false;
  TN2kFrameErrors FErrors;

  std::atomic<TQueueFullPolicy> FQueueFullPolicy;
  std::atomic<size_t> FMaxQueuedMessages{DefaultMaxQueuedMessages};
  // Queued and not yet delivered: the queue plus the batch the thread has taken out of it.
  std::atomic<size_t> FOutstanding{0};
  // Signalled (under DataLock) when a delivery made room in a full queue, or on termination.
  std::condition_variable RoomMade;
  // Delivered messages go back to the feeding thread, which made them, to be freed there in bulk: freeing
  // each on the handler's thread would cross the allocator's arenas once per message. Guarded by DataLock.
  std::vector<IRawMessagePtr> FReturned;
  std::atomic<bool> FHasReturned{false};

  TEvent NewItemEvent;
  std::thread FThread;
  std::atomic<bool> FStarted{false};
  std::atomic<bool> FTerminated{false};
};

}  // namespace tidewell
