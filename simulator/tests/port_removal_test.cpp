// A serial port coming or going: the port list is marked changed, and the removal of a configured port while
// running stops Run. Device nodes and their links are real files in a temp folder.

#include "simulator/port_removal.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testsupport/temp_dir.h"

namespace tidewell {
namespace {

namespace fs = std::filesystem;

class PortRemoval : public ::testing::Test {
 protected:
  void SetUp() override {
    // Device paths as the monitor gives them: without links on the way.
    root = fs::canonical(dir.Path());
    usb0 = Node("ttyUSB0");
    usb1 = Node("ttyUSB1");
    acm0 = Node("ttyACM0");
    fs::create_directories(root / "dev/serial/by-id");
    byId = (root / "dev/serial/by-id/usb-Gateway_123-if00").string();
    fs::create_symlink(usb0, byId);
  }
  std::string Node(const char* name) {
    const fs::path p = root / "dev" / name;
    dir.Write(fs::relative(p, root).string(), "");
    return p.string();
  }
  // What udev does when the adapter is pulled: the node and its links go.
  void Unplug(const std::string& node) {
    fs::remove(node);
    if (fs::is_symlink(byId) && !fs::exists(byId)) fs::remove(byId);
  }
  test::TempDir dir;
  fs::path root;
  std::string usb0, usb1, acm0, byId;
  TPortRemoval removal;
};

TEST_F(PortRemoval, ConfiguredPortRemovedWhileRunningStopsRun) {
  removal.SetPorts(usb0, acm0);
  Unplug(usb0);
  const TPortRemovalAction a = removal.Change(TTtyChange::Removed, usb0, true);
  EXPECT_TRUE(a.PortsChanged);
  EXPECT_TRUE(a.StopRun);
  EXPECT_EQ(a.Message, "Run stopped since port " + usb0 + " has been removed.");
  // The NMEA 0183 port too.
  Unplug(acm0);
  EXPECT_TRUE(removal.Change(TTtyChange::Removed, acm0, true).StopRun);
}

TEST_F(PortRemoval, LinkInTheOptionsIsComparedByItsDevice) {
  // The options hold the by-id link; the monitor names the kernel device, after the link is gone.
  removal.SetPorts(byId, "");
  Unplug(usb0);
  ASSERT_FALSE(fs::exists(byId));
  const TPortRemovalAction a = removal.Change(TTtyChange::Removed, usb0, true);
  EXPECT_TRUE(a.StopRun);
  EXPECT_EQ(a.Message, "Run stopped since port " + usb0 + " has been removed.");
}

TEST_F(PortRemoval, OtherPortsAndArrivalsOnlyMarkTheList) {
  removal.SetPorts(byId, acm0);
  for (const auto& [kind, path] : {std::pair{TTtyChange::Removed, usb1}, std::pair{TTtyChange::Added, usb0},
                                   std::pair{TTtyChange::Added, usb1}, std::pair{TTtyChange::Removed, std::string()}}) {
    const TPortRemovalAction a = removal.Change(kind, path, true);
    EXPECT_TRUE(a.PortsChanged) << path;
    EXPECT_FALSE(a.StopRun) << path;
    EXPECT_TRUE(a.Message.empty()) << path;
  }
  // No ports configured: nothing matches an empty name.
  TPortRemoval none;
  none.SetPorts("", "");
  EXPECT_FALSE(none.Change(TTtyChange::Removed, usb0, true).StopRun);
}

TEST_F(PortRemoval, NothingShownWhenRunIsOff) {
  removal.SetPorts(byId, acm0);
  Unplug(usb0);
  const TPortRemovalAction a = removal.Change(TTtyChange::Removed, usb0, false);
  EXPECT_TRUE(a.PortsChanged);
  EXPECT_FALSE(a.StopRun);
  EXPECT_TRUE(a.Message.empty());
}

TEST_F(PortRemoval, AdapterBackUnderAnotherNameIsFollowed) {
  removal.SetPorts(byId, "");
  // Unplugged while Run was off, back as ttyUSB1: the link now leads there.
  Unplug(usb0);
  EXPECT_FALSE(removal.Change(TTtyChange::Removed, usb0, false).StopRun);
  fs::create_symlink(usb1, byId);
  EXPECT_FALSE(removal.Change(TTtyChange::Added, usb1, true).StopRun);
  // Another device reusing the old name is not ours any more; ours going is.
  usb0 = Node("ttyUSB0");
  EXPECT_FALSE(removal.Change(TTtyChange::Removed, usb0, true).StopRun);
  Unplug(usb1);
  EXPECT_TRUE(removal.Change(TTtyChange::Removed, usb1, true).StopRun);
}

}  // namespace
}  // namespace tidewell
