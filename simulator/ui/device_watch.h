#pragma once

// The main window's watch over devices outside the program: the joystick's events read when its descriptor
// has some, and serial ports coming and going, handed from the hot-plug monitor's thread to the GUI thread.

#include <QObject>
#include <functional>
#include <memory>
#include <string>

#include "platform/tty_hotplug.h"
#include "simulator/joystick.h"
#include "simulator/port_removal.h"

class QSocketNotifier;

namespace tidewell {

class TJoystickInput : public QObject {
  Q_OBJECT
 public:
  TJoystickInput(TFrameSimulatorSliderValue& Rudder, TJoystickThrottleTarget Throttle, QObject* Parent = nullptr);
  ~TJoystickInput() override;

  // At each start of Run: the first joystick (Prefix0 ... Prefix15) is opened again and watched.
  bool InitJoystick(const std::string& Prefix = "/dev/input/js");
  // The same over an open descriptor (taken over).
  void InitJoystickFd(int Fd);
  TJoystickSteering& Steering() { return FSteering; }

 private:
  void Watch();

  TJoystickSteering FSteering;
  QSocketNotifier* FNotifier = nullptr;
};

class TPortRemovalWatch : public QObject {
  Q_OBJECT
 public:
  // RunOn: whether Run is on; Apply: what a change asks of the window (GUI thread).
  TPortRemovalWatch(std::function<bool()> RunOn, std::function<void(const TPortRemovalAction&)> Apply,
                    QObject* Parent = nullptr);
  ~TPortRemovalWatch() override;

  // Starts the hot-plug monitor; false (with the reason) when it cannot listen.
  bool Start(std::string& Error);
  void Stop();
  // The options' ports, looked up now (at each start of Run and after the options changed).
  void SetPorts(const std::string& N2kPort, const std::string& N0183Port);
  // Any thread: a port arrived or went (the monitor's subscriber; tests call it directly).
  void TtyChange(TTtyChange Kind, const std::string& Name, const std::string& DevPath);

 private:
  std::function<bool()> FRunOn;
  std::function<void(const TPortRemovalAction&)> FApply;
  TPortRemoval FRemoval;
  TTtyHotplugMonitor FMonitor;
  int FSubscription = 0;
};

}  // namespace tidewell
