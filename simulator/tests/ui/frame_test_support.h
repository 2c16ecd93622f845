#pragma once

// Shared by the frame tests: data types and settings set up (the display units put back after each test), the
// unit choice frames for a while, a stand-in for the main window's target of message 1130, the stored text of a
// setting, and PNG grabs of a window for looking at.

#include <QObject>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "foundation/data_types.h"
#include "foundation/tests/scoped_data_type_units.h"
#include "foundation/tests/settings_sandbox.h"
#include "node/io_wiring.h"
#include "node/send_schedule.h"
#include "node/ui/ui_services.h"
#include "platform/registry.h"
#include "platform/ui/posted_message.h"
#include "simulator/simulator_value_frame.h"
#include "simulator/ui/frame_unit_string_selection.h"
#include "simulator/ui/simulator_value_frame_widget.h"
#include "testsupport/qt/qt_app.h"

namespace tidewell::test {

class FrameTestCase : public QtTestCase {
 protected:
  static void SetUpTestSuite() {
    InitDataTypes(DotFormatSettings());
    InitValueFrames();
    // The node windows (the options window's limits) make their value frames through it, as at start-up.
    InstallSimulatorValueFrameFactory();
  }
  // A simulator box a test's window found is forgotten with the test, as the display units it chose.
  ~FrameTestCase() override {
    SimulatorBoxPresent = FBoxPresent;
    CaptionBoxInfo = FCaptionBoxInfo;
    // The next window's rows and devices are staggered from 0 again, as in a program of its own.
    ResetSendOffsetCounter();
  }
  SettingsSandbox box;
  ScopedDataTypeUnits units;

 private:
  const bool FBoxPresent = SimulatorBoxPresent;
  const std::string FCaptionBoxInfo = CaptionBoxInfo;
};

// The options window's unit choice frames, installed as main installs them, for the life of the object.
class ScopedUnitChoiceFrames {
 public:
  ScopedUnitChoiceFrames() { InstallUnitChoiceFrames(); }
  ~ScopedUnitChoiceFrames() {
    InstallUnitChoiceFrameFactory({});
    InstallUnitChoiceSettings({});
  }
  ScopedUnitChoiceFrames(const ScopedUnitChoiceFrames&) = delete;
  ScopedUnitChoiceFrames& operator=(const ScopedUnitChoiceFrames&) = delete;
};

// Receives message 1130 as the main window does and drains the queue when asked (its display pass).
class ValueUpdateTarget : public QObject {
 public:
  ValueUpdateTarget() { SetValueUpdateTarget(this, WM_VALUEUPDATE); }
  ~ValueUpdateTarget() override {
    SetValueUpdateTarget(static_cast<QObject*>(nullptr));
    ProcessValueUpdates();
  }
  int Messages() const { return FMessages; }
  void Drain() { ProcessValueUpdates(); }

 protected:
  bool event(QEvent* e) override {
    if (e->type() == TPostedMessageEvent::EventType() && static_cast<TPostedMessageEvent*>(e)->Msg == WM_VALUEUPDATE) {
      ++FMessages;  // only wakes the loop; the display pass drains
      return true;
    }
    return QObject::event(e);
  }

 private:
  int FMessages = 0;
};

inline std::string StoredSetting(const std::string& section, const std::string& item) {
  return RegistryReadString(TRegistryRoot::CurrentUser, "software\\Morrow\\Tidewell\\" + section, item)
      .value_or("<missing>");
}

// Writes the window to $TW_GRAB_DIR (default: the system temp folder)/<name>.png.
inline std::filesystem::path Grab(QWidget* window, const std::string& name) {
  const char* dir = std::getenv("TW_GRAB_DIR");
  const std::filesystem::path path =
      (dir ? std::filesystem::path(dir) : std::filesystem::temp_directory_path()) / (name + ".png");
  window->grab().save(QString::fromStdString(path.string()));
  return path;
}

}  // namespace tidewell::test
