#pragma once

// The serial ports of this computer, as the options window offers them: every terminal with hardware behind
// it, with what the kernel knows of the device (a USB board's vendor, product, revision and serial number),
// the simulator box recognised by its Teensy identifiers, Bluetooth ports left out.
//
// The ports are read from sysfs (/sys/class/tty and the USB attributes above each port). The root is a
// parameter so that tests can read a tree they made. The identifiers of a USB port are written as the rest
// of the program expects them ("USB\VID_16C0&PID_0483&REV_0280", "USB\VID_16C0&PID_0483\12345670"), so one
// board rule serves every platform. Fields the kernel cannot give stay empty.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tidewell {

class TComPort {
 public:
  std::string PortName;        // device path, such as /dev/ttyACM0
  std::string DeviceAddress;   // kernel name of the port, such as ttyACM0
  std::string FriendlyName;    // "manufacturer product"; for a Teensy board "model (serial)"
  std::string Description;     // the product; for a Teensy board the same text as FriendlyName
  std::string Location;        // where the device sits on its bus, such as 1-1:1.0
  std::string Manufacturer;
  std::string HardwareID;      // USB\VID_xxxx&PID_xxxx&REV_xxxx
  std::string CompatibleID;
  std::string ClassName;
  std::string ClassGuid;
  std::string Driver;          // kernel driver, such as cdc_acm
  std::string EnumeratorName;  // "USB" for USB devices
  std::string VidPid;          // never filled
  std::string Sno;             // serial number of a Teensy board
  std::string Model;           // Teensy model
  std::string InstanceID;      // USB\VID_xxxx&PID_xxxx\<serial>, USB devices only
  bool Available = false;      // the port could be opened at the last test
};

// One line of a port list: its text and the port it stands for.
struct TComPortEntry {
  std::string Text;
  std::unique_ptr<TComPort> Port;
};
using TComPortList = std::vector<TComPortEntry>;

// "PortName", "PortName - FriendlyName" or "PortName - Description", as the list shows a port.
std::string ComPortListText(const TComPort& port);

// Rebuilds the list from the terminals under <sysRoot>/class/tty that have a device behind them (virtual
// consoles and pseudo-terminals have none; a serial port whose "type" is 0 has no UART and is left out), in
// natural name order, with their device properties; ports whose description contains "Bluetooth" are dropped
// (a port over a Bluetooth link, such as a connected rfcomm terminal, is described so).
// A missing folder gives an empty list.
void ReadComPortsFromRegistry(TComPortList& list, const std::string& sysRoot = "/sys");
// Adds the device properties (from sysfs under sysRoot) to every port of the list and rebuilds the texts.
void FillComPortDeviceInfo(TComPortList& list, const std::string& sysRoot = "/sys");
// Sno, Model, FriendlyName and Description of a Teensy board from its identifiers.
void SetTeensyModelAndSerial(TComPort& port);

// Whether the port can be opened for exclusive use now (false for an empty name, a missing device and a
// port another program holds). The port is let go at once.
bool IsComPortAvailable(const std::string& name);
void UpdateComPortsAvailability(TComPortList& list);

// The first port whose PortName equals name exactly (case matters) and its index; nullptr and -1 when none.
TComPort* FindComPortByName(const TComPortList& list, std::string_view name, int& index);

}  // namespace tidewell
