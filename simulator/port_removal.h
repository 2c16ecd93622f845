#pragma once

// What a serial port coming or going means to the running program: any change marks the options' port list as
// changed (it is read again when next listed); the removal of the NMEA 2000 or NMEA 0183 port while Run is on
// stops Run with a message naming the port.
//
// The hot-plug monitor names a port by its kernel device path ("/dev/ttyUSB0") while the options may hold a
// link to it ("/dev/serial/by-id/usb-..."). Such a link disappears together with its device, so the device
// paths of the two configured ports are looked up while they exist (SetPorts, and on every event) and the
// last ones found are kept for the removal.

#include <string>

#include "platform/tty_hotplug.h"

namespace tidewell {

struct TPortRemovalAction {
  bool PortsChanged = false;
  bool StopRun = false;
  // The message to show once Run is stopped (empty for none).
  std::string Message;
};

// The device a port name stands for (links followed), empty when it does not exist now.
std::string ResolvedDevicePath(const std::string& Port);

class TPortRemoval {
 public:
  // The options' NMEA 2000 and NMEA 0183 ports (empty: none).
  void SetPorts(const std::string& N2kPort, const std::string& N0183Port);
  // A port was added or removed (DevPath as the monitor gives it); RunOn: Run is on.
  TPortRemovalAction Change(TTtyChange Kind, const std::string& DevPath, bool RunOn);

 private:
  struct TPort {
    std::string Name;
    std::string Device;  // the last device path found for Name
  };
  void Refresh(TPort& Port) const;
  bool Matches(const TPort& Port, const std::string& DevPath) const;

  TPort FN2k, FN0183;
};

}  // namespace tidewell
