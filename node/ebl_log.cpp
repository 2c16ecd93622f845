#include "node/ebl_log.h"

#include "messages/message_registry.h"
#include "messages/message_text.h"
#include "messages/n2k_message.h"
#include "messages/nmea0183_handler.h"
#include "node/nmea2000_handler.h"
#include "node/protocol_handlers.h"

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace tidewell {

namespace {

using namespace std::chrono_literals;

// The decoders of log files: made by the first load, kept for the rest of the run.
struct TLogHandlerSet {
  TLogHandlerSet() : N2k("EBL", false), NMEA0183("EBL"), Set(true) {
    // Decoded log messages are only stored: no simulated device answers them and the device list does not
    // learn from them.
    N2k.SetReceivedMessageHandlingEnabled(false);
    Set.AddHandler(MakeProtocolHandler(N2k));
    Set.AddHandler(MakeProtocolHandler(NMEA0183));
  }
  TNMEA2000Handler N2k;
  TNMEA0183Handler NMEA0183;
  TProtocolHandlers Set;
  // One load at a time.
  std::mutex LoadLock;
};

TLogHandlerSet& LogHandlers() {
  static TLogHandlerSet set;
  return set;
}

// Frames rejected and messages dropped for a full queue alike (a file-fed handler waits rather than drops,
// but whatever it lost is reported).
uint64_t DroppedFrames(const TNMEA2000Handler& h) {
  return h.FrameErrors().Total();
}

std::vector<uint8_t> ReadWholeFile(const std::string& FileName) {
  std::ifstream in(FileName, std::ios::binary | std::ios::ate);
  if (!in) throw std::runtime_error("Cannot open file \"" + FileName + "\": " + std::strerror(errno));
  const std::streamoff size = in.tellg();
  std::vector<uint8_t> data(size > 0 ? static_cast<size_t>(size) : 0);
  in.seekg(0);
  if (size < 0 || !in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size())))
    throw std::runtime_error("Cannot read file \"" + FileName + "\": " + std::strerror(errno));
  return data;
}

}  // namespace

std::string SkippedFramesText(int64_t Skipped) {
  return FormatText("%lld frames could not be read and were skipped", static_cast<long long>(Skipped));
}

TLogLoadReport LoadEBL(const std::string& FileName, TRawMessages& AMessages, const IProgressPtr& Progress) {
  TLogHandlerSet& h = LogHandlers();
  std::lock_guard loadLock(h.LoadLock);
  std::vector<uint8_t> data = ReadWholeFile(FileName);
  const int64_t size = static_cast<int64_t>(data.size());

  TLogLoadReport report;
  const int64_t storedBefore = AMessages.Total();
  const uint64_t droppedBefore = DroppedFrames(h.N2k);

  // A new file starts the decoders from scratch: no half frame, half fast packet or device-time offset of
  // the previous file carries over.
  h.Set.SetEnabled(false);
  h.Set.SetEnabled(true);
  // (A half sentence needs nothing: the next file's first '$' or DLE ends it.)
  h.N2k.ResetAll();

  TMessageAdder adder(AMessages);
  // The gateway decoder hands its messages over on its own thread, in order; a marker queued after the last
  // block tells when it has handed over everything before it.
  const IRawMessagePtr marker = std::make_shared<TN2kMessage>("EBL");
  std::mutex doneLock;
  std::condition_variable doneSignal;
  bool done = false;
  h.N2k.SetOnReceiveMsg([&](const IRawMessagePtr& Msg) {
    if (Msg == marker) {
      std::lock_guard g(doneLock);
      done = true;
      doneSignal.notify_all();
      return;
    }
    adder.AddMessage(Msg);
  });
  h.NMEA0183.SetOnReceiveMsg([&](const IRawMessagePtr& Msg) { adder.AddMessage(Msg); });

  auto finish = [&] {
    h.N2k.QueueMessage(marker);
    {
      std::unique_lock g(doneLock);
      doneSignal.wait(g, [&] { return done; });
    }
    h.N2k.SetOnReceiveMsg(nullptr);
    h.NMEA0183.SetOnReceiveMsg(nullptr);
  };

  try {
    if (Progress) {
      Progress->Start(size);
      Progress->SetMsg("Loading messages", false);
    }
    int64_t read = 0;
    for (;;) {
      if (Progress && read > 0 && !Progress->Progress(read)) {
        report.Cancelled = true;
        break;
      }
      const int64_t block = std::min(EBLBlockSize, size - read);
      if (block <= 0) break;
      int32_t newMessages = 0;
      h.Set.HandleData(std::span<const uint8_t>(data.data() + read, static_cast<size_t>(block)),
                       static_cast<uint32_t>(block), newMessages);
      read += block;
    }
  } catch (...) {
    finish();
    if (Progress) Progress->EndProgress("", 0ms, false);
    throw;
  }
  finish();
  data = {};

  report.Added = AMessages.Total() - storedBefore;
  report.Skipped = static_cast<int64_t>(DroppedFrames(h.N2k) - droppedBefore);
  if (Progress) {
    if (report.Skipped > 0 && !report.Cancelled)
      Progress->EndProgress(SkippedFramesText(report.Skipped), 5000ms, true);
    else
      Progress->EndProgress("", 0ms, false);
  }
  return report;
}

void LoadEBLFile(const std::string& FileName, TRawMessages& AMessages, const IProgressPtr& Progress) {
  LoadEBL(FileName, AMessages, Progress);
}

void InitEBLLoader() {
  static std::once_flag registered;
  std::call_once(registered, [] { RegisterMessageLoader(".ebl", LoadEBLFile); });
}

}  // namespace tidewell
