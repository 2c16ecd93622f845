#include "simulator/ui/device_watch.h"

#include <QSocketNotifier>

namespace tidewell {

TJoystickInput::TJoystickInput(TFrameSimulatorSliderValue& Rudder, TJoystickThrottleTarget Throttle, QObject* Parent)
    : QObject(Parent), FSteering(Rudder, std::move(Throttle)) {}

TJoystickInput::~TJoystickInput() = default;

bool TJoystickInput::InitJoystick(const std::string& Prefix) {
  delete FNotifier;
  FNotifier = nullptr;
  const bool found = FSteering.InitJoystick(Prefix);
  Watch();
  return found;
}

void TJoystickInput::InitJoystickFd(int Fd) {
  delete FNotifier;
  FNotifier = nullptr;
  FSteering.InitJoystickFd(Fd);
  Watch();
}

void TJoystickInput::Watch() {
  const int fd = FSteering.Joystick().Fd();
  if (fd < 0) return;
  FNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
  connect(FNotifier, &QSocketNotifier::activated, this, [this] {
    FSteering.ReadJoystick();
    // A device that went away (unplugged) is closed: it stays quiet until Run starts again.
    if (!FSteering.Joystick().IsOpen() && FNotifier) {
      FNotifier->setEnabled(false);
      FNotifier->deleteLater();
      FNotifier = nullptr;
    }
  });
}

TPortRemovalWatch::TPortRemovalWatch(std::function<bool()> RunOn, std::function<void(const TPortRemovalAction&)> Apply,
                                     QObject* Parent)
    : QObject(Parent), FRunOn(std::move(RunOn)), FApply(std::move(Apply)) {}

TPortRemovalWatch::~TPortRemovalWatch() { Stop(); }

bool TPortRemovalWatch::Start(std::string& Error) {
  if (!FSubscription)
    FSubscription = FMonitor.Subscribe(
        [this](TTtyChange kind, const std::string& name, const std::string& path) { TtyChange(kind, name, path); });
  return FMonitor.Start(Error);
}

void TPortRemovalWatch::Stop() {
  if (FSubscription) FMonitor.Unsubscribe(FSubscription);
  FSubscription = 0;
  FMonitor.Stop();
}

void TPortRemovalWatch::SetPorts(const std::string& N2kPort, const std::string& N0183Port) {
  FRemoval.SetPorts(N2kPort, N0183Port);
}

void TPortRemovalWatch::TtyChange(TTtyChange Kind, const std::string& Name, const std::string& DevPath) {
  (void)Name;
  // The decision needs Run's state and the window: both belong to the GUI thread. The monitor is stopped before
  // this object goes, and a queued call dies with its object.
  QMetaObject::invokeMethod(
      this,
      [this, Kind, DevPath] {
        const TPortRemovalAction action = FRemoval.Change(Kind, DevPath, FRunOn && FRunOn());
        if (FApply) FApply(action);
      },
      Qt::QueuedConnection);
}

}  // namespace tidewell
