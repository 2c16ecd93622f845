/*
 * Checks the serial port list against a sysfs tree built in a temporary folder, and the
 * availability test against a real pseudo-terminal. The fixture builds the tree, reads it once
 * into a list, and its tests look ports up there. Two tests compare the result with pyserial, one
 * on the built tree mounted over /sys and one on the machine's own /sys. Checks that need an
 * outside tool depend on finding it first.
 */
#include "node/com_ports.h"

#include "testsupport/peer_skip.h"
#include "testsupport/pty_pair.h"
#include "testsupport/python_peer.h"
#include "testsupport/temp_dir.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace tidewell {
namespace {

// A sysfs tree as the kernel lays it out: devices under devices/, the terminals' class folder of relative
// links, USB attributes on the USB device, "device", "driver" and "subsystem" links. All links are relative,
// so the tree reads the same wherever it is mounted (the cross-check mounts it over /sys).
class FakeSysfs {
 public:
  // The driver folders are made up front because the links added later point into them; a link can
  // be created without its target, but a reader that resolves it needs the folder.
  explicit FakeSysfs(fs::path root) : root_(std::move(root)) {
    fs::create_directories(root_ / "class" / "tty");
    fs::create_directories(root_ / "bus" / "usb" / "drivers" / "cdc_acm");
    fs::create_directories(root_ / "bus" / "usb" / "drivers" / "ftdi_sio");
    fs::create_directories(root_ / "bus" / "usb-serial" / "drivers" / "ftdi_sio");
    fs::create_directories(root_ / "bus" / "platform" / "drivers" / "serial8250");
  }
  const fs::path& Root() const { return root_; }

  // The defaults describe the Teensy board, and a test changes the fields it needs. An empty
  // serial, manufacturer or product leaves that attribute file out altogether.
  struct Usb {
    std::string vid = "16c0", pid = "0483", rev = "0280", serial = "12345670";
    std::string manufacturer = "Teensyduino", product = "USB Serial";
  };

  // A CDC ACM port (ttyACMn): the terminal hangs off the USB interface.
  void AddAcm(const std::string& tty, const std::string& usbPort, const Usb& u) {
    const fs::path dev = UsbDevice(usbPort, u);
    // The interface folder is named after the port, here configuration 1, interface 0, as in
    // "1-1:1.0". It lies six folders below the root, hence the six steps up in its links.
    const fs::path iface = dev / (usbPort + ":1.0");
    fs::create_directories(iface);
    Link(iface / "driver", "../../../../../../bus/usb/drivers/cdc_acm");
    Link(iface / "subsystem", "../../../../../../bus/usb");
    Write(iface / "interface", "");
    const fs::path t = iface / "tty" / tty;
    fs::create_directories(t);
    // Three steps up from the terminal's folder lead to the USB device, and the name then leads
    // back down to the interface.
    Link(t / "device", "../../../" + usbPort + ":1.0");
    Write(t / "dev", "166:0");
    ClassLink(tty, "../../devices/pci0000:00/0000:00:14.0/usb1/" + usbPort + "/" + usbPort + ":1.0/tty/" + tty);
  }

  // A USB-serial converter port (ttyUSBn): interface, then the converter's port, then the terminal.
  void AddUsbSerial(const std::string& tty, const std::string& usbPort, const Usb& u) {
    const fs::path dev = UsbDevice(usbPort, u);
    const fs::path iface = dev / (usbPort + ":1.0");
    fs::create_directories(iface);
    Link(iface / "driver", "../../../../../../bus/usb/drivers/ftdi_sio");
    Link(iface / "subsystem", "../../../../../../bus/usb");
    // The converter's port adds a folder between interface and terminal, so its links need seven
    // steps up, and the USB attributes lie one level further from the terminal than with an ACM
    // port.
    const fs::path p = iface / tty;
    fs::create_directories(p);
    Link(p / "driver", "../../../../../../../bus/usb-serial/drivers/ftdi_sio");
    Link(p / "subsystem", "../../../../../../../bus/usb-serial");
    const fs::path t = p / "tty" / tty;
    fs::create_directories(t);
    Link(t / "device", "../../../" + tty);
    ClassLink(tty, "../../devices/pci0000:00/0000:00:14.0/usb1/" + usbPort + "/" + usbPort + ":1.0/" + tty +
                       "/tty/" + tty);
  }

  // A legacy serial port; type 0 means the kernel found no UART there.
  void AddLegacy(const std::string& tty, int type) {
    const fs::path plat = root_ / "devices" / "platform" / "serial8250";
    fs::create_directories(plat);
    // The legacy ports share this folder, so the link is made once; creating it again would throw.
    // exists follows the link, so the check works because the constructor has made the driver
    // folder it points to.
    if (!fs::exists(plat / "driver", ec_)) Link(plat / "driver", "../../../bus/platform/drivers/serial8250");
    const fs::path t = plat / "tty" / tty;
    fs::create_directories(t);
    Link(t / "device", "../../../serial8250");
    // Tells ttyS0 (type 4), which is listed, from ttyS1 (type 0), which is left out.
    Write(t / "type", std::to_string(type));
    ClassLink(tty, "../../devices/platform/serial8250/tty/" + tty);
  }

  // A serial port over a Bluetooth link (rfcomm): once connected, the terminal hangs off the connection of
  // a Bluetooth controller that sits on a USB interface.
  void AddRfcomm(const std::string& tty, const std::string& usbPort) {
    // The adapter's names do not contain "Bluetooth", so the port can be recognised by its
    // connection but not by its product text.
    Usb adapter;
    adapter.vid = "8087";
    adapter.pid = "0026";
    adapter.manufacturer = "Acme";
    adapter.product = "Wireless Adapter";
    const fs::path dev = UsbDevice(usbPort, adapter);
    fs::create_directories(root_ / "class" / "bluetooth");
    const fs::path hci = dev / (usbPort + ":1.0") / "bluetooth" / "hci0";
    const fs::path conn = hci / "hci0:256";
    fs::create_directories(conn);
    // Controller and connection both have a subsystem link ending in "bluetooth". The connection
    // lies one folder deeper and so takes nine steps up instead of eight.
    Link(hci / "subsystem", "../../../../../../../../class/bluetooth");
    Link(conn / "subsystem", "../../../../../../../../../class/bluetooth");
    const fs::path t = conn / "tty" / tty;
    fs::create_directories(t);
    Link(t / "device", "../../../hci0:256");
    ClassLink(tty, "../../devices/pci0000:00/0000:00:14.0/usb1/" + usbPort + "/" + usbPort +
                       ":1.0/bluetooth/hci0/hci0:256/tty/" + tty);
  }

  // A virtual console or pseudo-terminal master: nothing behind it.
  void AddVirtual(const std::string& tty) {
    // No "device" link is made, so nothing leads from the terminal to any hardware.
    fs::create_directories(root_ / "devices" / "virtual" / "tty" / tty);
    ClassLink(tty, "../../devices/virtual/tty/" + tty);
  }

 private:
  // Creates the USB device folder with its attribute files and returns it, so that the caller can
  // hang the interface below it.
  fs::path UsbDevice(const std::string& usbPort, const Usb& u) {
    const fs::path dev = root_ / "devices" / "pci0000:00" / "0000:00:14.0" / "usb1" / usbPort;
    fs::create_directories(dev);
    Write(dev / "idVendor", u.vid);
    Write(dev / "idProduct", u.pid);
    Write(dev / "bcdDevice", u.rev);
    // The leading blank is there because the kernel pads this number to two places.
    Write(dev / "bNumInterfaces", " 2");
    if (!u.serial.empty()) Write(dev / "serial", u.serial);
    if (!u.manufacturer.empty()) Write(dev / "manufacturer", u.manufacturer);
    if (!u.product.empty()) Write(dev / "product", u.product);
    return dev;
  }
  void ClassLink(const std::string& tty, const std::string& target) { Link(root_ / "class" / "tty" / tty, target); }
  // Takes the place of the link first and its target second, the reverse of create_symlink. A link
  // that already exists makes it throw.
  static void Link(const fs::path& at, const std::string& target) { fs::create_symlink(target, at); }
  // Ends the text with a newline, as sysfs attributes do, so the reader has to strip it. A file
  // that cannot be opened is recorded as a test failure, and just this function returns.
  static void Write(const fs::path& file, const std::string& text) {
    FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr) << file;
    std::fprintf(f, "%s\n", text.c_str());
    std::fclose(f);
  }

  fs::path root_;
  // Lets the exists check in AddLegacy report an error here instead of throwing.
  std::error_code ec_;
};

// Gives each test a fresh tree and the list read from it. The list is read at the end of SetUp, so
// a port added to the tree later would not show up in it.
class ComPortsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sys_ = std::make_unique<FakeSysfs>(dir_ / "sys");
    FakeSysfs::Usb teensy41;  // 0280, "12345670"
    sys_->AddAcm("ttyACM0", "1-1", teensy41);
    FakeSysfs::Usb teensyOther;
    // A Teensy identity with a revision that has no model name, so the serial rule and the model
    // rule can be seen apart.
    teensyOther.rev = "0278";
    teensyOther.serial = "7654321";
    sys_->AddAcm("ttyACM1", "1-2", teensyOther);
    FakeSysfs::Usb ngt;
    ngt.vid = "0403";
    ngt.pid = "d9aa";
    ngt.rev = "0600";
    ngt.serial = "1H0123";
    ngt.manufacturer = "Actisense";
    ngt.product = "NGT-1";
    sys_->AddUsbSerial("ttyUSB0", "1-3", ngt);
    // Recognisable as Bluetooth by its product text alone, since it is otherwise an ordinary ACM
    // port. The copy below spells the word in lower case and must stay in the list.
    FakeSysfs::Usb bt;
    bt.vid = "0a12";
    bt.pid = "0001";
    bt.rev = "0100";
    bt.serial = "";
    bt.manufacturer = "Acme";
    bt.product = "Bluetooth Serial Link";
    sys_->AddAcm("ttyACM2", "1-4", bt);
    FakeSysfs::Usb btLower = bt;
    btLower.product = "bluetooth bridge";
    sys_->AddAcm("ttyACM10", "1-5", btLower);
    sys_->AddRfcomm("rfcomm0", "1-6");
    sys_->AddLegacy("ttyS0", 4);
    sys_->AddLegacy("ttyS1", 0);
    sys_->AddVirtual("tty0");
    sys_->AddVirtual("tty1");
    sys_->AddVirtual("ptmx");
    ReadComPortsFromRegistry(list_, sys_->Root().string());
  }

  // Returns a pointer into list_, or null for a port that was left out; the index is dropped.
  const TComPort* Port(const std::string& name) {
    int index = -1;
    return FindComPortByName(list_, name, index);
  }

  // Declared first and so destroyed last, after the members that refer to files in it.
  test::TempDir dir_;
  std::unique_ptr<FakeSysfs> sys_;
  TComPortList list_;
};

// Five of the eleven terminals remain. The text is the path followed by the friendly name, or the
// path alone for ttyS0, which has no names behind it.
TEST_F(ComPortsTest, ListsPortsWithHardwareInNaturalOrder) {
  std::vector<std::string> texts;
  for (const auto& e : list_) texts.push_back(e.Text);
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "/dev/ttyACM0 - Teensy 4.1 (1234567)",
                       "/dev/ttyACM1 - Teensyduino USB Serial",
                       "/dev/ttyACM10 - Acme bluetooth bridge",
                       "/dev/ttyS0",
                       "/dev/ttyUSB0 - Actisense NGT-1",
                   }));
}

// The Teensy rule drops the last digit of the serial, 12345670 becoming 1234567, and names the
// model by the revision. The instance identifier keeps the full serial. Vendor and product are put
// in upper case, so "d9aa" in the file is read as PID_D9AA.
TEST_F(ComPortsTest, UsbPropertiesAndTeensyRule) {
  struct Case {
    std::string port, deviceAddress, sno, model, friendly, description, manufacturer, hardwareId, instanceId,
        driver;
  };
  const Case cases[] = {
      {"/dev/ttyACM0", "ttyACM0", "1234567", "Teensy 4.1", "Teensy 4.1 (1234567)", "Teensy 4.1 (1234567)",
       "Teensyduino", "USB\\VID_16C0&PID_0483&REV_0280", "USB\\VID_16C0&PID_0483\\12345670", "cdc_acm"},
      // A revision outside the model table: the serial is still cut, the system's names stay.
      {"/dev/ttyACM1", "ttyACM1", "765432", "", "Teensyduino USB Serial", "USB Serial", "Teensyduino",
       "USB\\VID_16C0&PID_0483&REV_0278", "USB\\VID_16C0&PID_0483\\7654321", "cdc_acm"},
      {"/dev/ttyUSB0", "ttyUSB0", "", "", "Actisense NGT-1", "NGT-1", "Actisense", "USB\\VID_0403&PID_D9AA&REV_0600",
       "USB\\VID_0403&PID_D9AA\\1H0123", "ftdi_sio"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.port);
    const TComPort* p = Port(c.port);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->DeviceAddress, c.deviceAddress);
    EXPECT_EQ(p->Sno, c.sno);
    EXPECT_EQ(p->Model, c.model);
    EXPECT_EQ(p->FriendlyName, c.friendly);
    EXPECT_EQ(p->Description, c.description);
    EXPECT_EQ(p->Manufacturer, c.manufacturer);
    EXPECT_EQ(p->HardwareID, c.hardwareId);
    EXPECT_EQ(p->InstanceID, c.instanceId);
    EXPECT_EQ(p->Driver, c.driver);
    EXPECT_EQ(p->EnumeratorName, "USB");
    EXPECT_TRUE(p->VidPid.empty());
    EXPECT_TRUE(p->ClassGuid.empty());
  }
  // A legacy port has a driver link but no USB device above it, so the driver is known and the USB
  // identifiers stay empty.
  const TComPort* legacy = Port("/dev/ttyS0");
  ASSERT_NE(legacy, nullptr);
  EXPECT_EQ(legacy->EnumeratorName, "");
  EXPECT_EQ(legacy->HardwareID, "");
  EXPECT_EQ(legacy->Driver, "serial8250");
}

TEST_F(ComPortsTest, LeavesOutConsolesPtysUartlessAndBluetooth) {
  // The names stand for different reasons: no device behind the two consoles and ptmx, type 0 for
  // ttyS1, the product text for ttyACM2 and the connection for rfcomm0.
  for (const char* name : {"/dev/tty0", "/dev/tty1", "/dev/ptmx", "/dev/ttyS1", "/dev/ttyACM2", "/dev/rfcomm0"}) {
    EXPECT_EQ(Port(name), nullptr) << name;
  }
  // A Bluetooth link is known as one by its device, whatever its adapter is called.
  TComPortList all;
  // The reader has dropped rfcomm0, so its description cannot be seen in list_. An entry made by
  // hand and filled directly shows what the exclusion goes by.
  all.push_back({"", std::make_unique<TComPort>()});
  all.back().Port->PortName = "/dev/rfcomm0";
  all.back().Port->DeviceAddress = "rfcomm0";
  FillComPortDeviceInfo(all, sys_->Root().string());
  EXPECT_NE(all.back().Port->Description.find("Bluetooth"), std::string::npos) << all.back().Port->Description;
  // Empty although the adapter sits on USB: the terminal belongs to the Bluetooth connection, not
  // to the USB interface.
  EXPECT_EQ(all.back().Port->EnumeratorName, "");
  // The rule is case-sensitive: "bluetooth" stays.
  EXPECT_NE(Port("/dev/ttyACM10"), nullptr);
}

TEST_F(ComPortsTest, FindIsCaseSensitive) {
  int index = -1;
  EXPECT_NE(FindComPortByName(list_, "/dev/ttyUSB0", index), nullptr);
  // ttyUSB0 is the last of the five entries, counted from 0. A failed search sets the index to -1
  // and does not leave the earlier 4 in place.
  EXPECT_EQ(index, 4);
  EXPECT_EQ(FindComPortByName(list_, "/dev/ttyusb0", index), nullptr);
  EXPECT_EQ(index, -1);
}

// The entry put in beforehand shows that the list is cleared even when there is no tree to read.
TEST(ComPortsRead, MissingTreeGivesEmptyList) {
  test::TempDir dir;
  TComPortList list;
  list.push_back({"stale", std::make_unique<TComPort>()});
  ReadComPortsFromRegistry(list, (dir / "nothing").string());
  EXPECT_TRUE(list.empty());
}

// Works on the two identifiers without any tree. The blanks around the serial are stripped before
// its last digit goes, so " 98765430 " gives 9876543, and revision 0279 stands for the Teensy 4.0.
TEST(ComPortsTeensy, RuleOnIdentifiersAlone) {
  TComPort p;
  p.FriendlyName = "USB Serial Device ";
  p.InstanceID = "USB\\VID_16C0&PID_0483\\ 98765430 ";
  p.HardwareID = "USB\\VID_16C0&PID_0483&REV_0279";
  SetTeensyModelAndSerial(p);
  EXPECT_EQ(p.Sno, "9876543");
  EXPECT_EQ(p.Model, "Teensy 4.0");
  EXPECT_EQ(p.Description, "Teensy 4.0 (9876543)");
  // The prefix is matched with case.
  TComPort q;
  q.InstanceID = "usb\\VID_16C0&PID_0483\\12345670";
  q.HardwareID = "usb\\VID_16C0&PID_0483&REV_0280";
  SetTeensyModelAndSerial(q);
  EXPECT_EQ(q.Sno, "");
  EXPECT_EQ(q.Model, "");
}

// A process holding the device with flock(1), as another program holding the port would.
class FlockHolder {
 public:
  // flock takes the lock and runs sleep while holding it; the 30 seconds limit how long the lock
  // can outlive a test that dies.
  explicit FlockHolder(const std::string& path) {
    pid_ = fork();
    if (pid_ == 0) {
      // Child and parent both set the group, because either may run first and the group must exist
      // before the destructor signals it.
      setpgid(0, 0);
      execlp("flock", "flock", path.c_str(), "sleep", "30", static_cast<char*>(nullptr));
      // _exit ends the child without running the exit handlers or flushing the buffers it copied
      // from the test process.
      _exit(127);
    }
    setpgid(pid_, pid_);
  }
  ~FlockHolder() {
    // The guard matters: after a failed fork pid_ is -1, and kill(-pid_) would then signal process
    // 1.
    if (pid_ > 0) {
      // The signal goes to the whole group, since sleep inherits the locked file and would keep
      // the lock if flock alone were killed.
      kill(-pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  // True once the fork has succeeded, which does not mean that the lock is already held; the
  // caller has to wait for that.
  bool Started() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

// Polls every 10 ms and looks once more after the deadline, so a condition that came true during
// the last pause still counts.
bool Eventually(const std::function<bool()>& cond, std::chrono::seconds deadline = std::chrono::seconds(5)) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (std::chrono::steady_clock::now() < end) {
    if (cond()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return cond();
}

TEST(ComPortAvailability, EmptyMissingHeldAndFree) {
  EXPECT_FALSE(IsComPortAvailable(""));
  EXPECT_FALSE(IsComPortAvailable("/dev/tidewell-no-such-port"));

  test::PtyPair pty;
  ASSERT_TRUE(pty.Ok()) << pty.Error();
  EXPECT_TRUE(IsComPortAvailable(pty.SlavePath()));
  // The test let it go again: a second test still finds it free.
  EXPECT_TRUE(IsComPortAvailable(pty.SlavePath()));

  if (system("command -v flock >/dev/null 2>&1") != 0) {
    TW_PEER_MISSING() << "flock(1) is not installed";
  }
  {
    // The holder lives to the end of this block, and its destructor releases the port.
    FlockHolder holder(pty.SlavePath());
    ASSERT_TRUE(holder.Started());
    EXPECT_TRUE(Eventually([&] { return !IsComPortAvailable(pty.SlavePath()); }));
  }
  // Polled because the destructor waits for flock but not for sleep, which may hold the lock a
  // moment longer.
  EXPECT_TRUE(Eventually([&] { return IsComPortAvailable(pty.SlavePath()); }));

  TComPortList list;
  auto port = std::make_unique<TComPort>();
  port->PortName = pty.SlavePath();
  // The name is copied before the pointer is moved, because a braced list is evaluated from left
  // to right.
  list.push_back({port->PortName, std::move(port)});
  UpdateComPortsAvailability(list);
  EXPECT_TRUE(list[0].Port->Available);
}

// Returns what the command wrote to standard output; standard error is included if the command
// itself redirects it. The status is 0 only when the command exited with 0, and -1 when it could
// not be started.
std::string RunCapture(const std::string& cmd, int& status) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) {
    status = -1;
    return out;
  }
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  status = pclose(p);
  return out;
}

// pyserial's sysfs reader reads the same tree, mounted over /sys in a private mount namespace.
TEST_F(ComPortsTest, PyserialReadsTheSameTree) {
  const std::string py = test::PythonWith("serial.tools.list_ports_linux");
  if (py.empty()) {
    TW_PEER_MISSING() << "python3-serial is not installed";
  }
  int status = 0;
  // Tried on its own first, so that a machine that refuses the namespace skips the test, while a
  // failure of the real command below still fails it.
  RunCapture("unshare --mount true 2>/dev/null", status);
  if (status != 0) {
    GTEST_SKIP() << "unshare --mount is refused here (needs root or user namespaces)";
  }
  const fs::path script = dir_.Write("read.py", R"(import sys
from serial.tools.list_ports_linux import SysFS
for name in sys.argv[1:]:
    p = SysFS('/dev/' + name)
    print('%s|%04X|%04X|%s|%s|%s' % (name, p.vid, p.pid, p.serial_number, p.manufacturer, p.product))
)");
  // USB ports only: the script prints vid and pid with %04X, which fails on the None that a port
  // without a USB device has.
  const std::string ports = "ttyACM0 ttyACM1 ttyACM10 ttyUSB0";
  // The mount is seen only inside the new namespace, so the machine's own /sys stays as it is. cp
  // -a copies the links as links, and being relative they resolve under /sys too. Errors join the
  // output so that the assertion can show them.
  const std::string cmd = "unshare --mount sh -c 'mount -t tmpfs none /sys && cp -a " + sys_->Root().string() +
                          "/. /sys/ && " + py + " " + script.string() + " " + ports + "' 2>&1";
  const std::string out = RunCapture(cmd, status);
  ASSERT_EQ(status, 0) << out;
  std::istringstream lines(out);
  std::string line;
  int seen = 0;
  while (std::getline(lines, line)) {
    std::vector<std::string> f;
    std::stringstream ss(line);
    std::string item;
    while (std::getline(ss, item, '|')) f.push_back(item);
    ASSERT_EQ(f.size(), 6u) << line;
    const TComPort* p = Port("/dev/" + f[0]);
    ASSERT_NE(p, nullptr) << f[0];
    // Python prints None for a missing serial. For ttyACM10 the instance identifier then ends
    // right after its last backslash.
    if (f[3] == "None") f[3].clear();
    EXPECT_EQ("USB\\VID_" + f[1] + "&PID_" + f[2] + "\\" + f[3], p->InstanceID) << line;
    EXPECT_EQ(f[4], p->Manufacturer) << line;
    // Ours is the product, unless the Teensy rule renamed the board.
    if (p->Model.empty()) {
      EXPECT_EQ(f[5], p->Description) << line;
    }
    ++seen;
  }
  // Makes sure that all four ports were compared; with empty output the loop would check nothing.
  EXPECT_EQ(seen, 4);
}

// On this machine's own /sys both readers name the same USB ports (pyserial also keeps legacy ttyS ports
// that have no UART, which we drop).
TEST(ComPortsRealSysfs, PyserialNamesTheSameUsbPorts) {
  const std::string py = test::PythonWith("serial.tools.list_ports");
  if (py.empty()) {
    TW_PEER_MISSING() << "python3-serial is not installed";
  }
  int status = 0;
  const std::string out = RunCapture(
      py + " -c \"from serial.tools import list_ports\nfor p in list_ports.comports():\n"
           "    print(p.device) if p.vid is not None else None\"",
      status);
  ASSERT_EQ(status, 0) << out;
  std::set<std::string> theirs;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    // Resolves links, so that a device is compared by its real path.
    if (!line.empty()) theirs.insert(fs::canonical(line).string());
  }
  TComPortList list;
  // Without a root argument the reader uses the machine's own tree.
  ReadComPortsFromRegistry(list);
  std::set<std::string> ours;
  for (const auto& e : list) {
    // The counterpart of the vid check in the Python line: both sides keep ports with a USB device
    // behind them. As sets, they are compared without regard to order.
    if (e.Port->EnumeratorName == "USB") ours.insert(e.Port->PortName);
  }
  EXPECT_EQ(ours, theirs);
}

}  // namespace
}  // namespace tidewell
