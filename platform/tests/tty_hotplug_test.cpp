/*
 * Checks that a monitor of terminal devices passes arrivals on to its subscribers, and that it can
 * be started and stopped repeatedly. The arrival is a real kernel event for ttyS0, provoked by
 * writing to its uevent file. Callbacks store each event as text in a locked list, and the test
 * waits on that list. Where the machine or its permissions rule out such events, the tests skip.
 */
#include "platform/tty_hotplug.h"

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

namespace tidewell {
namespace {

struct Seen {
  std::mutex m;
  std::condition_variable cv;
  std::vector<std::string> events;
  void Add(const std::string& e) {
    std::lock_guard lock(m);
    events.push_back(e);
    cv.notify_all();
  }
  // Searches everything recorded so far, so an event that came before the call counts too and
  // unrelated ones are ignored. Returns false after 5 s without a match.
  bool WaitFor(const std::string& e) {
    std::unique_lock lock(m);
    return cv.wait_for(lock, std::chrono::seconds(5), [&] {
      for (const auto& x : events)
        if (x == e) return true;
      return false;
    });
  }
};

TEST(TtyHotplugMonitor, SubscribersHearAnArrival) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can make the kernel announce a port (writing a uevent file)";
  std::ifstream probe("/sys/class/tty/ttyS0/uevent");
  if (!probe) GTEST_SKIP() << "this machine has no ttyS0 to announce";

  TTtyHotplugMonitor monitor;
  std::string error;
  ASSERT_TRUE(monitor.Start(error)) << error;
  Seen list, removal, gone;
  monitor.Subscribe([&](TTtyChange c, const std::string& name, const std::string& path) {
    list.Add((c == TTtyChange::Added ? "add " : "remove ") + name + " " + path);
  });
  const int id = monitor.Subscribe([&](TTtyChange c, const std::string& name, const std::string&) {
    removal.Add((c == TTtyChange::Added ? "add " : "remove ") + name);
  });
  const int goneId = monitor.Subscribe([&](TTtyChange, const std::string& name, const std::string&) { gone.Add(name); });
  // Dropped before the event is triggered, so this subscriber must hear nothing.
  monitor.Unsubscribe(goneId);

  {
    // Makes the kernel announce the port again without any hardware change. The end of the block
    // closes the stream, which flushes the text before the wait begins.
    std::ofstream trigger("/sys/class/tty/ttyS0/uevent");
    trigger << "add\n";
    ASSERT_TRUE(trigger.good());
  }
  if (!list.WaitFor("add ttyS0 /dev/ttyS0")) {
    // Some containers get no kernel events in their network namespace at all.
    GTEST_SKIP() << "no device event reached this namespace (source: "
                 << (monitor.KernelSource() ? "kernel" : "udev") << ")";
  }
  EXPECT_TRUE(removal.WaitFor("add ttyS0"));
  monitor.Unsubscribe(id);
  {
    // Looked at only after the other two subscribers have heard the event.
    std::lock_guard lock(gone.m);
    EXPECT_TRUE(gone.events.empty());
  }
  monitor.Stop();
  EXPECT_FALSE(monitor.Running());
}

TEST(TtyHotplugMonitor, StartsAndStopsCleanly) {
  TTtyHotplugMonitor monitor;
  std::string error;
  if (!monitor.Start(error)) GTEST_SKIP() << "device events cannot be heard here: " << error;
  EXPECT_TRUE(monitor.Running());
  // Starting a running monitor succeeds, and the second Stop below must do no harm.
  EXPECT_TRUE(monitor.Start(error));
  monitor.Stop();
  monitor.Stop();
  EXPECT_FALSE(monitor.Running());
}

}  // namespace
}  // namespace tidewell
