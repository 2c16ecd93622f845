#pragma once

// Arrival and removal of serial ports, for everything that must notice a port come or go (the port list,
// the handling of a removed port). One monitor thread listens to the device events of the "tty" subsystem
// and calls every subscriber on that thread.
//
// Events come from the udev daemon once it has set a device up (its permissions and links are then in
// place); where no udev daemon runs (containers: no /run/udev), straight from the kernel.

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace tidewell {

enum class TTtyChange { Added, Removed };

class TTtyHotplugMonitor {
 public:
  // Change, kernel name ("ttyACM0"), device path ("/dev/ttyACM0").
  using TSubscriber = std::function<void(TTtyChange change, const std::string& name, const std::string& devPath)>;

  TTtyHotplugMonitor() = default;
  ~TTtyHotplugMonitor();
  TTtyHotplugMonitor(const TTtyHotplugMonitor&) = delete;
  TTtyHotplugMonitor& operator=(const TTtyHotplugMonitor&) = delete;

  // Starts listening; false with a reason when the event source cannot be opened. Starting twice is harmless.
  bool Start(std::string& error);
  void Stop();
  bool Running() const { return FThread.joinable(); }
  // True when the kernel is the source (no udev daemon).
  bool KernelSource() const { return FKernelSource; }

  // Subscribers may come and go at any time, also from inside a call; the number identifies one.
  int Subscribe(TSubscriber subscriber);
  void Unsubscribe(int id);

 private:
  void Run(void* monitor);

  std::mutex FLock;
  std::map<int, TSubscriber> FSubscribers;
  int FNextId = 1;
  bool FKernelSource = false;
  int FStopFd = -1;
  void* FUdev = nullptr;
  void* FMonitor = nullptr;
  std::thread FThread;
};

}  // namespace tidewell
