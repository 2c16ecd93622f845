// SIGTERM, the system's close request (a logout, a service manager, kill), closes the program as File, Exit
// does, whatever box or dialog is open: the box is answered as its Cancel or "No", Run stops, the settings are
// saved once, the ports and threads close and the exit status is 0. The program runs in the test's process as
// main runs it (its own message loop), and once as the real program in a process of its own.

#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "console/small_dialogs.h"
#include "foundation/ui/option_button.h"
#include "foundation/ui/yes_no_form.h"
#include "node/ui/form_options.h"
#include "platform/ini_file.h"
#include "simulator/tests/ui/program_under_test.h"
#include "simulator/ui/tool_windows.h"
#include "testsupport/build_paths.h"
#include "testsupport/child_peer.h"
#include "testsupport/scoped_env.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace program_close_request_test {

using Clock = std::chrono::steady_clock;

using test::UdpPortHeld;

// A settings file with a damaged line (a box tells it at start) that runs on the UDP listener from start on:
// Run starts by itself, the box still open.
std::string DamagedSettingsRunningOnUdp(uint16_t port) {
  return "[FormOptions-Params\r\n"
         "NetworkPorts=<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?><Ports><UDP><Listen Port=\"" +
         std::to_string(port) +
         "\" NMEA0183=\"1\" NMEA2000=\"1\"/></UDP></Ports>\r\n"
         "RunStartDelay=100\r\n"
         "SendHDG=maybe\r\n";
}

// How often a file of a folder is written in place (the settings store replaces a file whole, by renaming).
class FileWrites {
 public:
  explicit FileWrites(const std::filesystem::path& file) : FName(file.filename().string()) {
    FFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    inotify_add_watch(FFd, file.parent_path().c_str(), IN_MOVED_TO | IN_CLOSE_WRITE);
  }
  ~FileWrites() { close(FFd); }
  // The writes since the last call.
  int Take() {
    int n = 0;
    alignas(inotify_event) char buf[16384];
    for (ssize_t len; (len = read(FFd, buf, sizeof buf)) > 0;)
      for (char* p = buf; p < buf + len;) {
        const auto* e = reinterpret_cast<const inotify_event*>(p);
        if (e->len > 0 && FName == e->name) ++n;
        p += sizeof(inotify_event) + e->len;
      }
    return n;
  }

 private:
  std::string FName;
  int FFd = -1;
};

// What two settings files hold differently: a section or item one of them lacks, or an option of the options
// window ([FormOptions-Params]) with another value. The values of the simulation (position, satellites) move
// with the time a run took.
std::vector<std::string> Differences(const std::string& a, const std::string& b) {
  const auto items = [](const std::string& text) {
    std::map<std::string, std::string> v;
    std::istringstream in(text);
    std::string section;
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty() && line[0] == '[') {
        section = line;
        v[section] = "";
      } else if (const size_t eq = line.find('='); eq != std::string::npos) {
        v[section + " " + line.substr(0, eq)] = section == "[FormOptions-Params]" ? line.substr(eq + 1) : "";
      }
    }
    return v;
  };
  const std::map<std::string, std::string> ia = items(a), ib = items(b);
  std::vector<std::string> differ;
  for (const auto& [key, value] : ia)
    if (!ib.count(key) || ib.at(key) != value) differ.push_back(key + "=" + value);
  for (const auto& [key, value] : ib)
    if (!ia.count(key)) differ.push_back(key + "=" + value);
  return differ;
}

class CloseRequest : public test::QtTestCase {
 protected:
  // A folder of the run's own, with its settings file and its user settings folder.
  struct Run {
    explicit Run(const test::TempDir& dir, const std::string& name, const std::string& settings)
        : Settings(dir.Write(name + "/settings.ini", settings)),
          ConfigHome("XDG_CONFIG_HOME", (dir / name / "config").string()) {}
    std::filesystem::path Settings;
    test::ScopedEnv ConfigHome;
  };

  test::TempDir dir;
  test::ProgramUnderTest program;
};

// With the start box open, SIGTERM answers it and closes the program; its settings file ends as after the box
// was answered and File, Exit chosen: the same values, the box's answer and the close written in one go.
TEST_F(CloseRequest, TheStartBoxIsAnsweredAndTheProgramClosesAsFileExitCloses) {
  const uint16_t port = test::FreeUdpPort();
  const std::string settings = DamagedSettingsRunningOnUdp(port);
  struct Outcome {
    int status = -1;
    int writesAtClose = 0;
    std::string file;
    bool boxSeen = false, runningUnderTheBox = false;
  };
  const auto close = [&](const std::string& name, bool bySignal) {
    SCOPED_TRACE(bySignal ? "SIGTERM with the box open" : "the box answered, then File, Exit");
    Outcome o;
    Run run(dir, name, settings);
    program.Launch({"-options", run.Settings.string()}, true);
    FileWrites writes(run.Settings);
    test::WhenReady box([] { return test::ModalOnTop<TFormYesNo>() != nullptr; }, [&] {
      TFormYesNo* form = test::ModalOnTop<TFormYesNo>();
      o.boxSeen = form->MemoMessage->toPlainText().contains("holds what cannot be used as written");
      // Run started by itself under the box: the listener holds the port.
      o.runningUnderTheBox = test::WaitUntil([&] { return UdpPortHeld(port); });
      writes.Take();
      if (bySignal) {
        kill(getpid(), SIGTERM);
      } else {
        form->ButtonOK->click();
        QTimer::singleShot(0, [&] { test::ChooseByKeys(program.Main(), "File", "Exit"); });
      }
    });
    o.status = program.Exec();
    EXPECT_TRUE(box.Done()) << "no box at start";
    EXPECT_TRUE(program.Main().Closed());
    EXPECT_FALSE(program.Main().isVisible());
    for (QWidget* w : QApplication::topLevelWidgets())
      EXPECT_FALSE(w->isVisible()) << "still showing: " << w->metaObject()->className() << " \""
                                   << w->windowTitle().toStdString() << "\"";
    o.writesAtClose = writes.Take();
    program.Stop();
    EXPECT_FALSE(UdpPortHeld(port)) << "the UDP listener was left open";
    o.file = test::TempDir::Read(run.Settings);
    return o;
  };
  const Outcome answered = close("answered", false);
  const Outcome signalled = close("signalled", true);
  for (const Outcome* o : {&answered, &signalled}) {
    EXPECT_EQ(o->status, 0);
    EXPECT_TRUE(o->boxSeen);
    EXPECT_TRUE(o->runningUnderTheBox);
  }
  EXPECT_GT(answered.writesAtClose, 0) << "the close saved nothing";
  EXPECT_EQ(signalled.writesAtClose, 1) << "the settings file was written that often";
  EXPECT_TRUE(Differences(signalled.file, answered.file).empty()) << Differences(signalled.file, answered.file)[0];
  // Saved: the damage repaired, the main window's values written.
  EXPECT_NE(signalled.file.find("[FormOptions-Params]\r\n"), std::string::npos) << signalled.file;
  EXPECT_NE(signalled.file.find("[Controls]"), std::string::npos) << signalled.file;
  EXPECT_EQ(signalled.file.find("=maybe"), std::string::npos);
}

// A dialog opened from a menu is answered as its Cancel: what was changed in it is not kept, the program closes
// with its settings saved.
TEST_F(CloseRequest, ADialogOpenedFromAMenuIsAnsweredAsItsCancel) {
  const struct Case {
    const char* name;
    const char* menu;
    const char* entry;
    // True once the dialog is open (and, for some, something changed in it) and SIGTERM may come.
    std::function<bool()> ready;
    // Checks of the settings file after the close.
    std::function<void(const std::string& file)> check;
  } cases[] = {
      {"options", "Tools", "Options ...",
       [] {
         auto* options = test::ModalOnTop<TFormOptions>();
         if (!options) return false;
         // Changed in the dialog, never confirmed.
         auto* port = options->findChild<QSpinBox*>("EditUDPPort");
         if (!port) return ADD_FAILURE() << "no \"UDP listen port\"", true;
         port->setValue(25123);
         return true;
       },
       [](const std::string& file) {
         EXPECT_NE(file.find("Port=\"25000\""), std::string::npos) << file;
         EXPECT_EQ(file.find("25123"), std::string::npos) << "the cancelled change was kept";
       }},
      {"remove device", "Tools", "Options ...",
       [] {
         // In the options, the first simulated device's "Remove": its "Warning" box on top of the options.
         if (test::ModalOnTop<TFormMessageBox>()) return true;
         auto* options = test::ModalOnTop<TFormOptions>();
         if (!options || options->property("remove-asked").toBool()) return false;
         options->setProperty("remove-asked", true);
         QTimer::singleShot(0, options, [options] {
           options->SGDevices->selectRow(1);
           options->DevicesPopupMenu()->findChild<QAction*>("ActionDeviceRemove")->trigger();
         });
         return false;
       },
       [](const std::string& file) {
         // The box answered "No": every device is still listed.
         const std::regex device("<Device ");
         EXPECT_EQ(std::distance(std::sregex_iterator(file.begin(), file.end(), device), std::sregex_iterator()), 6)
             << file;
       }},
      {"about", "Help", "About", [] { return test::ModalOnTop<TAboutBoxQuayline>() != nullptr; }, {}},
      {"open settings", "File", "Open settings ...", [] { return test::ModalOnTop<QFileDialog>() != nullptr; }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Run run(dir, c.name, "[FormOptions-Params]\r\nDualEngineSimulation=0\r\n");
    program.Launch({"-options", run.Settings.string()}, true);
    std::vector<std::string> restarts;
    program.Main().Starter = [&](const std::vector<std::string>& args) { restarts.push_back(args.back()); return true; };
    test::WhenReady signal(c.ready, [] { kill(getpid(), SIGTERM); });
    const int status = program.Exec([&] { test::ChooseByKeys(program.Main(), c.menu, c.entry); });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(signal.Done()) << "the dialog did not open";
    EXPECT_TRUE(program.Main().Closed());
    for (QWidget* w : QApplication::topLevelWidgets())
      EXPECT_FALSE(w->isVisible()) << "still showing: " << w->metaObject()->className() << " \""
                                   << w->windowTitle().toStdString() << "\"";
    EXPECT_TRUE(restarts.empty()) << "the program restarts with " << restarts[0];
    program.Stop();
    const std::string file = test::TempDir::Read(run.Settings);
    EXPECT_NE(file.find("[Controls]"), std::string::npos) << "the settings were not saved:\n" << file;
    if (c.check) c.check(file);
  }
}

// The real program in a process of its own, offscreen, with the start box open and Run on: SIGTERM ends it
// within seconds, with exit status 0 and its settings saved.
TEST_F(CloseRequest, TheProgramEndsOnSigtermWithItsStartBoxOpen) {
  const std::filesystem::path exe = test::BinaryDir() / "simulator/tidewell";
  ASSERT_TRUE(std::filesystem::exists(exe)) << exe << " is not built";
  const uint16_t port = test::FreeUdpPort();
  const std::filesystem::path settings = dir.Write("settings.ini", DamagedSettingsRunningOnUdp(port));
  test::ChildPeer app;
  // Ended with the test process too: a crashed test leaves no program holding the port.
  ASSERT_TRUE(app.Start(test::EndsWithThisProcess({exe.string(), "-options", settings.string()}), dir.Path().string(),
                        {"QT_QPA_PLATFORM=offscreen", "XDG_CONFIG_HOME=" + (dir / "config").string()}));
  // Run starts 100 ms after the window shows, the box about the damaged line already open.
  const auto said = [&] {
    std::string text;
    for (const std::string& line : app.ReadLines(std::chrono::milliseconds(200))) text += line + "\n";
    return text;
  };
  ASSERT_TRUE(test::WaitUntil([&] { return UdpPortHeld(port) || app.Ended(); }, 60000))
      << "Run did not start; the program said:\n" << said();
  ASSERT_FALSE(app.Ended()) << "the program ended by itself, status " << app.status << "; it said:\n" << said();
  const auto signalled = Clock::now();
  kill(app.c.Pid, SIGTERM);
  const bool ended = test::WaitUntil([&] { return app.Ended(); }, 30000);
  const auto seconds = std::chrono::duration<double>(Clock::now() - signalled).count();
  ASSERT_TRUE(ended) << "still running 30 s after SIGTERM";
  RecordProperty("SecondsToExit", std::to_string(seconds));
  EXPECT_EQ(app.status, 0);
  EXPECT_FALSE(UdpPortHeld(port));
  const std::string file = test::TempDir::Read(settings);
  EXPECT_NE(file.find("[Controls]"), std::string::npos) << file;
  EXPECT_TRUE(IniFileProblems(settings).empty()) << "the damage was not repaired:\n" << file;
}

}  // namespace program_close_request_test
}  // namespace tidewell
