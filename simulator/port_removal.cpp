#include "simulator/port_removal.h"

#include <filesystem>
#include <system_error>

namespace tidewell {

std::string ResolvedDevicePath(const std::string& Port) {
  if (Port.empty()) return {};
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::canonical(Port, ec);
  return ec ? std::string() : p.string();
}

void TPortRemoval::SetPorts(const std::string& N2kPort, const std::string& N0183Port) {
  if (FN2k.Name != N2kPort) FN2k = TPort{N2kPort, {}};
  if (FN0183.Name != N0183Port) FN0183 = TPort{N0183Port, {}};
  Refresh(FN2k);
  Refresh(FN0183);
}

void TPortRemoval::Refresh(TPort& Port) const {
  // A port that cannot be found now keeps the device it was last found at.
  const std::string device = ResolvedDevicePath(Port.Name);
  if (!device.empty()) Port.Device = device;
}

bool TPortRemoval::Matches(const TPort& Port, const std::string& DevPath) const {
  if (Port.Name.empty() || DevPath.empty()) return false;
  if (Port.Name == DevPath || Port.Device == DevPath) return true;
  // The monitor's path may itself be a link (a test's pseudo-terminal, a renamed device node).
  const std::string device = ResolvedDevicePath(DevPath);
  return !device.empty() && device == Port.Device;
}

TPortRemovalAction TPortRemoval::Change(TTtyChange Kind, const std::string& DevPath, bool RunOn) {
  TPortRemovalAction action;
  action.PortsChanged = true;
  if (Kind == TTtyChange::Removed && RunOn && (Matches(FN2k, DevPath) || Matches(FN0183, DevPath))) {
    action.StopRun = true;
    action.Message = "Run stopped since port " + DevPath + " has been removed.";
  }
  // A port that arrived may be one of ours again, perhaps under another kernel name; a removed one is found no
  // more and keeps its last device.
  Refresh(FN2k);
  Refresh(FN0183);
  return action;
}

}  // namespace tidewell
