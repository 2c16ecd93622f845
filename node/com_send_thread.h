#pragma once

// One serial port and the thread that serves it: the port is opened and closed on request, a bounded queue
// of byte items is written to it one item at a time, whatever arrives is handed to a receive callback on the
// port thread, and the traffic is measured per second.
//
// A port that fails while in use (a USB adapter pulled out, the far end of a pseudo-terminal closed) is
// closed and reported through LastError; the thread then tries to open the same device again once a second
// until it works or the port is released.

#include "foundation/perf_stop_watch.h"
#include "platform/event.h"
#include "platform/serial_port.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tidewell {

// Rates of the last closed one-second window.
struct TComStats {
  double BytesSendPerSec = 0;
  double MessagesSendPerSec = 0;
  double BytesReceivedPerSec = 0;
  double MessagesReceivedPerSec = 0;
};

// The receive callback: consumes the first nRead bytes of ReadBuffer before it returns (the buffer is
// reused by the next read) and adds the number of complete messages it found to nNewMsgs.
using TCommOnReceive = std::function<void(std::span<const uint8_t> ReadBuffer, uint32_t nRead, int32_t& nNewMsgs)>;

// One queued item.
class TSendData {
 public:
  // The text's bytes as they are (UTF-8).
  explicit TSendData(std::string_view Text) : DataArray(Text.begin(), Text.end()) {}
  explicit TSendData(std::span<const uint8_t> Bytes) : DataArray(Bytes.begin(), Bytes.end()) {}
  // The first Len bytes (at most the array); a Len of 0 takes the whole array.
  TSendData(std::span<const uint8_t> Bytes, size_t Len)
      : TSendData(Len > 0 && Len < Bytes.size() ? Bytes.first(Len) : Bytes) {}
  explicit TSendData(std::vector<uint8_t>&& Bytes) : DataArray(std::move(Bytes)) {}

  const uint8_t* Ptr() const { return DataArray.data(); }
  size_t Size() const { return DataArray.size(); }
  std::span<const uint8_t> Bytes() const { return DataArray; }

 private:
  std::vector<uint8_t> DataArray;
};

// The send queue, oldest first. When more than MaxCount items wait, adding first drops one of the
// MaxCount / 3 oldest, chosen at random, so the queue never holds more than MaxCount + 1 items and the
// newest items are always kept. Not locked: the port thread guards it.
class TDataBuffer {
 public:
  static constexpr int32_t DefaultMaxCount = 500;

  TDataBuffer();
  void Add(std::string_view Text) { Add(std::make_unique<TSendData>(Text)); }
  void Add(std::span<const uint8_t> Bytes) { Add(std::make_unique<TSendData>(Bytes)); }
  // The first Len bytes; 0: the whole array.
  void Add(std::span<const uint8_t> Bytes, size_t Len) { Add(std::make_unique<TSendData>(Bytes, Len)); }
  void Add(std::unique_ptr<TSendData> Item);
  // Takes the oldest item out; false when empty.
  bool Get(std::unique_ptr<TSendData>& Item);
  int32_t Count() const { return static_cast<int32_t>(DataBuffer.size()); }
  void Clear() { DataBuffer.clear(); }
  // The item at a position, oldest first (for inspection).
  const TSendData& At(int32_t Index) const { return *DataBuffer[static_cast<size_t>(Index)]; }

  int32_t MaxCount = DefaultMaxCount;

 private:
  void DropWhenFull();

  std::deque<std::unique_ptr<TSendData>> DataBuffer;
  std::minstd_rand Random;
};

class TComSendThread {
 public:
  // The port is closed, the name empty, the baud rate 4800; the thread starts with the first Initialize
  // that has a port name.
  TComSendThread();
  ~TComSendThread();
  TComSendThread(const TComSendThread&) = delete;
  TComSendThread& operator=(const TComSendThread&) = delete;

  // Stores a new device path and baud rate. The same name (compared exactly) and rate again: true, nothing
  // happens. Otherwise an open port is closed and opened again with the new settings (the result and
  // ErrorMsg are those of Initialize); a closed port stays closed (true).
  bool SetPortSettings(const std::string& APortName, int32_t ABaudRate, std::string& ErrorMsg);
  // Opens the port with the stored name and baud rate, closing it first when open. An empty name: false,
  // ErrorMsg untouched, thread not started. A failure: false with the system's text (or "Failed to set com
  // port state. System reports: " and the text when the line settings were refused); the thread is started
  // either way.
  bool Initialize(std::string& ErrorMsg);
  // Empties the queue and closes the port.
  void Release();
  bool IsComOpen() const;

  // Queues the bytes (a text as its UTF-8 bytes) while the port is open; dropped silently while closed.
  // Nothing is queued for zero bytes.
  void AddItem(std::string_view Text);
  void AddItem(std::span<const uint8_t> Bytes);
  // The first Len bytes of the array; a Len past its end queues the array, a Len of 0 nothing.
  void AddItem(std::span<const uint8_t> Bytes, size_t Len);
  int32_t BufferedItems() const;
  // The queue is past its limit, so items are being dropped: the far end does not take the data.
  bool OutputQueueFull() const;
  void GetStatistics(TComStats& AComStats) const;
  // Ends the thread: 0 at once when it never started, else waits for it and returns its exit code (0).
  int32_t TerminateAndWaitEnd();

  std::string PortName() const;
  int32_t BaudRate() const;
  // The port's role, used by others as message source text ("Test", "N2k", "NMEA0183").
  const std::string& Source() const { return FSource; }
  void SetSource(std::string ASource) { FSource = std::move(ASource); }
  // Set before the port is first opened; runs on the port thread.
  void SetOnReceive(TCommOnReceive AOnReceive) { FOnReceive = std::move(AOnReceive); }
  // Bytes written and read since the port was last opened.
  int64_t TotalSend() const { return FTotalSend.load(); }
  int64_t TotalRead() const { return FTotalRead.load(); }
  // What went wrong with the port while it was in use ("Reading from /dev/ttyUSB0 failed: Input/output
  // error"); empty while it works and after Release or a successful open.
  std::string LastError() const;
  bool Started() const { return FStarted.load(); }
  // The process-unique number that names this thread's events.
  uint32_t ThreadNumber() const { return FThreadNumber; }

  // Attempts to reopen a failed port are this far apart.
  static constexpr std::chrono::milliseconds ReopenInterval{1000};

 private:
  using SteadyClock = std::chrono::steady_clock;

  void Execute();
  bool InitializeLocked(std::string& ErrorMsg);
  void ReleaseLocked();
  void StartThreadLocked();
  void ClearQueue();
  std::unique_ptr<TSendData> PopItem();
  void ResetStatistics();
  void UpdateStatistics();
  // One pass of reading until the line is empty; false when the port failed.
  void ReadAvailable(uint64_t Generation, bool HangUpSeen);
  void WriteCurrent(uint64_t Generation);
  void PortFailed(uint64_t Generation, const std::string& Text);
  void TryReopen();

  const uint32_t FThreadNumber;
  TEvent TerminateEvent;
  TEvent NewItemEvent;
  // Set when the queue is cleared or the port opened or closed: the thread looks at the port again.
  TEvent WaitOverlappedEvent;

  mutable std::mutex InitLock;  // the port, its name, rate, state and error text
  TSerialPort FPort;
  std::string FPortName;
  int32_t FBaudRate = 4800;
  uint64_t FGeneration = 0;  // changes at every open and close
  bool FReopenWanted = false;
  SteadyClock::time_point FNextReopen{};
  std::string FLastError;

  mutable std::mutex DataLock;  // the queue, the window counters, the stopwatch and the rates
  TPerfStopWatch Watch;
  int64_t BytesSent = 0;
  int64_t MsgSent = 0;
  int64_t BytesReceived = 0;
  int64_t MsgReceived = 0;
  TDataBuffer DataBuffer;
  TComStats ComStats;

  std::vector<uint8_t> ReadBuffer;
  std::atomic<int64_t> FTotalSend{0};
  std::atomic<int64_t> FTotalRead{0};
  TCommOnReceive FOnReceive;
  std::string FSource;

  // The item being written and how much of it is out; port thread only.
  std::unique_ptr<TSendData> FCurrent;
  size_t FCurrentOffset = 0;

  std::thread FThread;
  std::atomic<bool> FStarted{false};
  std::atomic<bool> FTerminated{false};
};

// The rates the port runs at, as the options keep them: the port's own table ("1200" ... "460800", slowest
// first, TSerialPort::BaudRateTexts).
std::span<const std::string_view> BaudRateTexts();
// One of BaudRateTexts (compared exactly) as its number; any other text gives 4800.
int32_t BaudRateFromText(std::string_view Text);

}  // namespace tidewell
