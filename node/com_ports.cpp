#include "node/com_ports.h"

#include "foundation/text_helpers.h"
#include "platform/serial_port.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace tidewell {

namespace {

constexpr std::string_view kTeensyPrefix = "USB\\VID_16C0&PID_0483";

struct TTeensyModel {
  std::string_view Code;
  std::string_view Model;
};
constexpr TTeensyModel kTeensyModels[] = {
    {"REV_0275", "Teensy 3.2"}, {"REV_0276", "Teensy 3.5"}, {"REV_0277", "Teensy 3.6"},
    {"REV_0279", "Teensy 4.0"}, {"REV_0280", "Teensy 4.1"},
};

// The first line of a sysfs attribute without its line end; empty when it cannot be read.
std::string ReadAttribute(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  if (!in || !std::getline(in, line)) return {};
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// "ttyACM2" before "ttyACM10": runs of digits compare by value.
bool NaturalLess(const std::string& a, const std::string& b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const bool da = std::isdigit(static_cast<unsigned char>(a[i])) != 0;
    const bool db = std::isdigit(static_cast<unsigned char>(b[j])) != 0;
    if (da && db) {
      size_t ei = i, ej = j;
      while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei]))) ++ei;
      while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej]))) ++ej;
      std::string_view na(a.data() + i, ei - i), nb(b.data() + j, ej - j);
      while (na.size() > 1 && na.front() == '0') na.remove_prefix(1);
      while (nb.size() > 1 && nb.front() == '0') nb.remove_prefix(1);
      if (na.size() != nb.size()) return na.size() < nb.size();
      if (na != nb) return na < nb;
      i = ei;
      j = ej;
    } else {
      if (a[i] != b[j]) return a[i] < b[j];
      ++i;
      ++j;
    }
  }
  return a.size() - i < b.size() - j;
}

fs::path TtyClassDir(const std::string& sysRoot) {
  return fs::path(sysRoot) / "class" / "tty";
}

// The real folder of the device behind a terminal, empty when there is none (virtual consoles, ptys).
fs::path DeviceDir(const fs::path& ttyDir) {
  std::error_code ec;
  const fs::path link = ttyDir / "device";
  if (!fs::exists(link, ec)) return {};
  fs::path dev = fs::canonical(link, ec);
  if (ec) return {};
  return dev;
}

// The USB device a port belongs to: the first folder at or above the port's device that carries idVendor
// (a CDC port's device is the USB interface, a USB-serial converter's port sits one level further down).
fs::path UsbDeviceDir(const fs::path& deviceDir) {
  std::error_code ec;
  fs::path dir = deviceDir;
  for (int level = 0; level < 4 && !dir.empty() && dir != dir.root_path(); ++level) {
    if (fs::exists(dir / "idVendor", ec) && fs::exists(dir / "idProduct", ec)) return dir;
    dir = dir.parent_path();
  }
  return {};
}

// A port over a Bluetooth link (an rfcomm terminal): its device is a connection of a Bluetooth controller,
// whose subsystem is "bluetooth". Such a port is described as one, so that the Bluetooth rule leaves it out.
bool OnBluetoothLink(const fs::path& deviceDir) {
  std::error_code ec;
  fs::path dir = deviceDir;
  // The connection, then its controller.
  for (int level = 0; level < 2 && !dir.empty() && dir != dir.root_path(); ++level, dir = dir.parent_path()) {
    const fs::path subsystem = fs::canonical(dir / "subsystem", ec);
    if (!ec && subsystem.filename() == "bluetooth") return true;
  }
  return false;
}

void RebuildText(TComPortEntry& entry) {
  entry.Text = ComPortListText(*entry.Port);
}

void FillOne(TComPort& port, const fs::path& ttyDir) {
  const fs::path dev = DeviceDir(ttyDir);
  if (dev.empty()) return;
  std::error_code ec;
  if (fs::exists(dev / "driver", ec)) port.Driver = fs::canonical(dev / "driver", ec).filename().string();
  if (ec) port.Driver.clear();
  port.Location = dev.filename().string();
  if (OnBluetoothLink(dev)) {
    port.Description = "Serial port over a Bluetooth link";
    return;
  }
  const fs::path usb = UsbDeviceDir(dev);
  if (usb.empty()) return;
  if (port.Driver.empty()) {
    // A USB-serial port's own folder has no driver link; its interface has.
    const fs::path iface = dev.parent_path();
    if (fs::exists(iface / "driver", ec)) port.Driver = fs::canonical(iface / "driver", ec).filename().string();
    if (ec) port.Driver.clear();
  }
  const std::string vid = Upper(ReadAttribute(usb / "idVendor"));
  const std::string pid = Upper(ReadAttribute(usb / "idProduct"));
  const std::string rev = Upper(ReadAttribute(usb / "bcdDevice"));
  const std::string serial = ReadAttribute(usb / "serial");
  port.EnumeratorName = "USB";
  port.Manufacturer = TrimText(ReadAttribute(usb / "manufacturer"));
  port.Description = TrimText(ReadAttribute(usb / "product"));
  port.FriendlyName = port.Manufacturer;
  if (!port.Description.empty()) {
    if (!port.FriendlyName.empty()) port.FriendlyName += ' ';
    port.FriendlyName += port.Description;
  }
  const std::string ids = "USB\\VID_" + vid + "&PID_" + pid;
  port.HardwareID = ids + "&REV_" + rev;
  port.InstanceID = ids + "\\" + serial;
}

}  // namespace

std::string ComPortListText(const TComPort& port) {
  if (!port.FriendlyName.empty()) return port.PortName + " - " + port.FriendlyName;
  if (!port.Description.empty()) return port.PortName + " - " + port.Description;
  return port.PortName;
}

void ReadComPortsFromRegistry(TComPortList& list, const std::string& sysRoot) {
  list.clear();
  std::error_code ec;
  const fs::path ttys = TtyClassDir(sysRoot);
  std::vector<std::string> names;
  for (fs::directory_iterator it(ttys, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (DeviceDir(it->path()).empty()) continue;
    // An 8250 port the kernel reserved but found no UART for.
    const fs::path type = it->path() / "type";
    if (fs::exists(type, ec) && TrimText(ReadAttribute(type)) == "0") continue;
    names.push_back(name);
  }
  std::sort(names.begin(), names.end(), NaturalLess);
  for (const std::string& name : names) {
    auto port = std::make_unique<TComPort>();
    port->DeviceAddress = name;
    port->PortName = "/dev/" + name;
    list.push_back({port->PortName, std::move(port)});
  }
  FillComPortDeviceInfo(list, sysRoot);
  std::erase_if(list, [](const TComPortEntry& e) { return e.Port->Description.find("Bluetooth") != std::string::npos; });
}

void FillComPortDeviceInfo(TComPortList& list, const std::string& sysRoot) {
  const fs::path ttys = TtyClassDir(sysRoot);
  for (TComPortEntry& entry : list) {
    if (!entry.Port || entry.Port->DeviceAddress.empty()) continue;
    FillOne(*entry.Port, ttys / entry.Port->DeviceAddress);
    SetTeensyModelAndSerial(*entry.Port);
    RebuildText(entry);
  }
}

void SetTeensyModelAndSerial(TComPort& port) {
  const size_t cut = kTeensyPrefix.size() + 1;
  if (port.InstanceID.starts_with(kTeensyPrefix)) {
    // The board reports one digit more than the number printed on it.
    std::string sno = TrimText(port.InstanceID.size() > cut ? port.InstanceID.substr(cut) : std::string());
    if (!sno.empty()) sno.pop_back();
    port.Sno = sno;
  }
  if (port.HardwareID.starts_with(kTeensyPrefix)) {
    const std::string code = port.HardwareID.size() > cut ? port.HardwareID.substr(cut) : std::string();
    for (const TTeensyModel& m : kTeensyModels) {
      if (code == m.Code) port.Model = m.Model;
    }
    if (!port.Model.empty()) {
      port.FriendlyName = port.Model + " (" + port.Sno + ")";
      port.Description = port.FriendlyName;
    }
  }
}

bool IsComPortAvailable(const std::string& name) {
  if (name.empty()) return false;
  return TSerialPort::CanOpenExclusive(name);
}

void UpdateComPortsAvailability(TComPortList& list) {
  for (TComPortEntry& entry : list) {
    if (entry.Port) entry.Port->Available = IsComPortAvailable(entry.Port->PortName);
  }
}

TComPort* FindComPortByName(const TComPortList& list, std::string_view name, int& index) {
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].Port && list[i].Port->PortName == name) {
      index = static_cast<int>(i);
      return list[i].Port.get();
    }
  }
  index = -1;
  return nullptr;
}

}  // namespace tidewell
