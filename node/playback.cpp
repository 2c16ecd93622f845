#include "node/playback.h"

#include "messages/n2k_message.h"
#include "messages/n2k_pgn_kinds.h"
#include "node/io_wiring.h"
#include "platform/clock.h"

#include <cmath>

namespace tidewell {

namespace {

constexpr int IdleWaitMs = 100;
// A message due within half a millisecond is due: waits are whole milliseconds.
constexpr double DueToleranceDays = 0.5 / 86400000.0;

std::atomic<uint32_t> NextPlaybackNumber{1};

// The monotonic counter in days, the unit of message time stamps.
double MonotonicDays() {
  const IClock& clock = ProcessClock();
  return static_cast<double>(clock.Counter()) / static_cast<double>(clock.CounterFrequency()) / 86400.0;
}

// The transport-protocol and single-frame flags of the priority byte; the raw-CAN flag is told by IsRawCAN.
constexpr uint8_t SendFlagsOfPriorityByte = 0xC0;

// A recorded NMEA 2000 message as the program sends one on the NMEA 2000 port now: built in the port's layout
// (N2kMsgCommandByte) from the recorded priority, PGN, source, destination and data, as the program's own sends
// are. The recorded body keeps the layout it arrived or left in (a bus message in the received layout, a send
// to a gateway without its source), which a port of the other kind does not take as a send request. Nothing
// for what never goes on a bus: gateway commands and answers, and the program's own messages numbered outside
// the bus's range (the report of a gap in a fast packet).
TN2kMessagePtr AsSentOnThePort(const TN2kMessage& Msg) {
  const uint8_t layout = Msg.Protocol();
  if (!Msg.Ready() || (layout != ActisenseN2kMsgReceived && layout != ActisenseN2kMsgSend)) return nullptr;
  auto out = std::make_shared<TN2kMessage>("N2k out", TN2kMessage::DefaultCapacity);
  if (Msg.IsRawCAN()) {
    out->StartMsg(static_cast<int32_t>(Msg.CANId()));
  } else {
    if (Msg.PGN() > MaxBusPGN) return nullptr;
    const uint8_t flags = Msg.Body()[2] & SendFlagsOfPriorityByte;
    out->StartMsg(Msg.Source(), Msg.Destination(), Msg.Priority() | flags, static_cast<int32_t>(Msg.PGN()));
  }
  const std::span<const uint8_t> data = Msg.Data();
  for (const uint8_t b : data) out->AddByte(b);
  out->EndMsg();
  // Data too long for the port's header is not sent cut short.
  if (static_cast<size_t>(out->MsgDataLen()) != data.size()) return nullptr;
  return out;
}

}  // namespace

TPlayback::TPlayback(std::chrono::milliseconds MaxWait)
    : Notify("Event_Playback" + std::to_string(NextPlaybackNumber++)), FMaxWait(MaxWait) {}

TPlayback::~TPlayback() {
  {
    std::lock_guard lock(DataLock);
    FTerminated = true;
  }
  Notify.Set();
  if (FThread.joinable()) FThread.join();
}

void TPlayback::StartThreadLocked() {
  if (FStarted) return;
  FStarted = true;
  FThread = std::thread([this] { Execute(); });
}

void TPlayback::SetMessages(TRawMessages* AMessages) {
  std::lock_guard lock(DataLock);
  FPlaying = false;
  FPlayOne = false;
  Messages = AMessages;
}

void TPlayback::Play() {
  std::lock_guard lock(DataLock);
  if (FPlaying) return;
  FPlaying = true;
  Notify.Set();
  StartThreadLocked();
}

void TPlayback::PlayOne() {
  std::lock_guard lock(DataLock);
  if (FPlaying) return;
  FPlayOne = true;
  Notify.Set();
  StartThreadLocked();
}

void TPlayback::Pause() {
  std::lock_guard lock(DataLock);
  if (!FPlaying) return;
  FPlaying = false;
  Notify.Set();
}

void TPlayback::Stop() {
  std::lock_guard lock(DataLock);
  FPlaying = false;
  FNextMessage = -1;
  StartTimeFixed = false;
  StartTime = 0;
}

bool TPlayback::Playing() const {
  std::lock_guard lock(DataLock);
  return FPlaying;
}

int64_t TPlayback::NextMessage() const {
  std::lock_guard lock(DataLock);
  return FNextMessage;
}

IRawMessagePtr TPlayback::CurrentMessageLocked() {
  if (!Messages) return nullptr;
  // Positions are the store's running positions: the first message is the oldest one still held (a full
  // store has dropped those before it), and a position that was dropped meanwhile moves up to it.
  // Both ends in one look: a store that grows meanwhile (a log still loading) would give a first position one off.
  int64_t first = 0, end = 0, held = 0;
  Messages->GetViewMinMax(first, end, held);
  if (FNextMessage < first) FNextMessage = first;
  IRawMessagePtr m = Messages->GetMessage(FNextMessage);
  if (m) return m;
  StartTimeFixed = false;
  StartTime = 0;
  if (FPlayOne || FRepeatPlay.load()) {
    FNextMessage = first;
    return Messages->GetMessage(FNextMessage);
  }
  return nullptr;
}

int TPlayback::DelayToNextLocked() {
  // Taking the current message first: past the end it unfixes the start time (repeat begins afresh).
  IRawMessagePtr m = CurrentMessageLocked();
  if (!m) return IdleWaitMs;
  // The first message again after the last one: due at once, and the spacing starts from it.
  if (!StartTimeFixed) return 0;
  const double d = m->GetUTCTimeStamp() - StartTime - MonotonicDays();
  if (d <= 0) return 0;
  return static_cast<int>(std::llround(d * 86400000.0));
}

void TPlayback::Send(const IRawMessagePtr& Msg) {
  if (const auto* n2k = dynamic_cast<const TN2kMessage*>(Msg.get())) {
    if (TN2kMessagePtr out = AsSentOnThePort(*n2k)) SendN2kMessage(out);
    return;
  }
  if (IRawMessagePtr copy = Msg->CopyMessage()) SendRawMessage(copy);
}

void TPlayback::Execute() {
  int W = IdleWaitMs;
  while (true) {
    const int wait = FMaxWait.count() > 0 ? std::min<int>(W, static_cast<int>(FMaxWait.count())) : W;
    Notify.Wait(wait);
    Notify.Reset();
    if (FTerminated.load()) return;
    std::lock_guard lock(DataLock);
    if (!RunActive.load()) {
      StartTimeFixed = false;
      StartTime = 0;
      W = IdleWaitMs;
      continue;
    }
    try {
      if (FPlayOne) {
        if (IRawMessagePtr m = CurrentMessageLocked()) {
          ++FNextMessage;
          Send(m);
        }
        FPlayOne = false;
      } else if (FPlaying) {
        IRawMessagePtr m = CurrentMessageLocked();
        if (!m) {
          StartTimeFixed = false;
          StartTime = 0;
          FPlaying = false;
          FNextMessage = -1;
          W = IdleWaitMs;
          continue;
        }
        const double now = MonotonicDays();
        if (!StartTimeFixed) {
          StartTime = m->GetUTCTimeStamp() - now;
          StartTimeFixed = true;
        }
        if (m->GetUTCTimeStamp() - StartTime <= now + DueToleranceDays) {
          Send(m);
          ++FNextMessage;
          W = DelayToNextLocked();
        } else {
          // Woken before the message is due: wait for the time left, not for a whole earlier wait again.
          W = std::max(1, DelayToNextLocked());
        }
      } else {
        StartTimeFixed = false;
        StartTime = 0;
        W = IdleWaitMs;
      }
    } catch (...) {
      // A failing send loses that message, not the playback.
    }
  }
}

}  // namespace tidewell
