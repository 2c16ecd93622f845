/*
 * One thread polls two descriptors: the udev monitor's socket and an eventfd that tells it to end.
 * Start opens both before the thread exists, and Stop joins the thread before releasing them, so
 * Run works on descriptors that stay open. Subscribers live in a map guarded by FLock, which Run
 * holds only while copying them.
 */
#include "platform/tty_hotplug.h"

#include <libudev.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <vector>

namespace tidewell {

// Destroying a std::thread that is still joinable terminates the program, so the thread is joined
// here first.
TTtyHotplugMonitor::~TTtyHotplugMonitor() {
  Stop();
}

bool TTtyHotplugMonitor::Start(std::string& error) {
  if (FThread.joinable()) return true;
  udev* u = udev_new();
  if (!u) {
    error = "libudev could not be started";
    return false;
  }
  // The udev daemon re-broadcasts events once a device is ready; without it only the kernel speaks.
  std::error_code ec;
  // With an error code passed, exists does not throw; a failed check counts as no daemon and
  // selects the kernel.
  FKernelSource = !std::filesystem::exists("/run/udev/control", ec);
  udev_monitor* m = udev_monitor_new_from_netlink(u, FKernelSource ? "kernel" : "udev");
  // The filter goes in before receiving is enabled, so events of other subsystems are not queued.
  // The null devtype accepts any tty device.
  if (!m || udev_monitor_filter_add_match_subsystem_devtype(m, "tty", nullptr) < 0 ||
      udev_monitor_enable_receiving(m) < 0) {
    error = std::string("cannot listen to device events: ") + std::strerror(errno);
    if (m) udev_monitor_unref(m);
    udev_unref(u);
    return false;
  }
  FStopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  FUdev = u;
  FMonitor = m;
  FThread = std::thread([this, m] { Run(m); });
  return true;
}

// Not to be called from a subscriber: that runs on the very thread joined here.
void TTtyHotplugMonitor::Stop() {
  if (!FThread.joinable()) return;
  const uint64_t one = 1;
  (void)!write(FStopFd, &one, sizeof one);
  FThread.join();
  close(FStopFd);
  FStopFd = -1;
  udev_monitor_unref(static_cast<udev_monitor*>(FMonitor));
  udev_unref(static_cast<udev*>(FUdev));
  FMonitor = nullptr;
  FUdev = nullptr;
}

int TTtyHotplugMonitor::Subscribe(TSubscriber subscriber) {
  std::lock_guard lock(FLock);
  // Numbers count up and are not reused, so a late Unsubscribe cannot remove somebody else.
  const int id = FNextId++;
  FSubscribers.emplace(id, std::move(subscriber));
  return id;
}

void TTtyHotplugMonitor::Unsubscribe(int id) {
  std::lock_guard lock(FLock);
  FSubscribers.erase(id);
}

void TTtyHotplugMonitor::Run(void* monitor) {
  auto* m = static_cast<udev_monitor*>(monitor);
  pollfd fds[2] = {{FStopFd, POLLIN, 0}, {udev_monitor_get_fd(m), POLLIN, 0}};
  for (;;) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Stopping comes first; device events still queued are dropped.
    if (fds[0].revents != 0) return;
    if (fds[1].revents == 0) continue;
    udev_device* d = udev_monitor_receive_device(m);
    if (!d) continue;
    const char* action = udev_device_get_action(d);
    const char* sysname = udev_device_get_sysname(d);
    const char* node = udev_device_get_devnode(d);
    if (action && sysname) {
      const std::string a = action;
      if (a == "add" || a == "remove") {
        const TTtyChange change = a == "add" ? TTtyChange::Added : TTtyChange::Removed;
        const std::string name = sysname;
        // The kernel's own events carry no device node; the name gives it.
        const std::string path = node ? node : "/dev/" + name;
        // Calls go to copies made under the lock, so a subscriber may itself subscribe or
        // unsubscribe without deadlock. One removed after the copy can still receive this event.
        std::vector<TSubscriber> calls;
        {
          std::lock_guard lock(FLock);
          for (const auto& [id, s] : FSubscribers) calls.push_back(s);
        }
        for (const TSubscriber& s : calls) s(change, name, path);
      }
    }
    udev_device_unref(d);
  }
}

}  // namespace tidewell
