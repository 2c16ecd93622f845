#include "simulator/ui/program.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <QApplication>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "console/console_library.h"
#include "console/doc_viewer_html_view.h"
#include "console/form_add_edit_pgn.h"
#include "console/form_progress.h"
#include "console/message_info_window.h"
#include "console/small_dialogs.h"
#include "definitions/alert_enum_tables.h"
#include "definitions/n2k_enum_tables.h"
#include "definitions/n2k_message_definition.h"
#include "definitions/nmea0183_definitions.h"
#include "definitions/pgn_table.h"
#include "foundation/data_types.h"
#include "foundation/geodesy.h"
#include "foundation/ini_read_order.h"
#include "foundation/settings.h"
#include "foundation/ui/accessible_windows.h"
#include "foundation/ui/yes_no_form.h"
#include "graphics/gdiplus/gdiplus_binding.h"
#include "graphics/gdiplus/static_gdiplus.h"
#include "graphics/graphics_init.h"
#include "graphics/pictures/ui/platform_helpers_ui.h"
#include "htmlview/control/ui/doc_viewer.h"
#include "htmlview/htmlview_library.h"
#include "htmlview/ui/qt_font_provider.h"
#include "matrix/matrix_library.h"
#include "messages/data_source_registry.h"
#include "messages/message_clock.h"
#include "messages/message_logs.h"
#include "messages/n2k_message.h"
#include "messages/nmea0183_msg.h"
#include "node/ebl_log.h"
#include "node/option_set.h"
#include "node/receive_dispatcher.h"
#include "node/ui/form_alert.h"
#include "node/ui/ui_services.h"
#include "simulator/process_tables.h"
#include "simulator/program_options.h"
#include "simulator/satellites.h"
#include "simulator/simulator_value_frame.h"
#include "simulator/track_readers.h"
#include "simulator/ui/form_alarm_edit.h"
#include "simulator/ui/form_create_alert.h"
#include "simulator/ui/form_load_track_progress.h"
#include "simulator/ui/form_main.h"
#include "simulator/ui/frame_unit_string_selection.h"
#include "simulator/ui/simulator_value_frame_widget.h"
#include "simulator/ui/slider_value_frame.h"
#include "simulator/ui/tool_windows.h"
#include "version_info.h"

namespace tidewell {

namespace {

// The node windows' message box as a plain Qt dialog (their text prompt and yes/no box are the console's own).
void InstallPlainDialogs() {
  InstallMessageBox([](const std::string& text) {
    QMessageBox(QMessageBox::Information, TW_PRODUCT_NAME, QString::fromStdString(text), QMessageBox::Ok,
                QApplication::activeWindow())
        .exec();
  });
}

// The close signals reach the GUI thread through a pipe: the handler only writes a byte to it (all a handler may
// safely do), the GUI thread reads it whenever it next runs its event loop, whichever loop that is.
int gCloseSignalPipe[2] = {-1, -1};

void OnCloseSignal(int) {
  const int saved = errno;
  const char c = 1;
  [[maybe_unused]] const ssize_t n = ::write(gCloseSignalPipe[1], &c, 1);
  errno = saved;
}

// SIGINT (Ctrl+C in the terminal that started the program) and SIGHUP (that terminal gone) keep the system's
// default: they end the process at once.
constexpr int kCloseSignals[] = {SIGTERM};

}  // namespace

// A close request, carried out a step at a time: each step closes the menu that is open, or answers the modal
// window on top, and only the step after the last of them ends the message loop. One window per step, a timer
// tick apart, so that the caller of a box has its answer back (its own code and loop left) before the window
// under it is answered.
class TProgramWindows::TCloser : public QObject {
 public:
  explicit TCloser(bool closeOnSignals) {
    FTimer.setInterval(25);
    connect(&FTimer, &QTimer::timeout, this, [this] { Step(); });
    if (closeOnSignals && gCloseSignalPipe[0] < 0 && ::pipe2(gCloseSignalPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
      FNotifier = new QSocketNotifier(gCloseSignalPipe[0], QSocketNotifier::Read, this);
      connect(FNotifier, &QSocketNotifier::activated, this, [this] {
        char buf[16];
        while (::read(gCloseSignalPipe[0], buf, sizeof buf) > 0) {
        }
        Request();
      });
      struct sigaction sa {};
      sa.sa_handler = OnCloseSignal;
      sigemptyset(&sa.sa_mask);
      sa.sa_flags = SA_RESTART;
      for (size_t i = 0; i < std::size(kCloseSignals); ++i) sigaction(kCloseSignals[i], &sa, &FFormer[i]);
    }
  }
  ~TCloser() override {
    if (!FNotifier) return;
    for (size_t i = 0; i < std::size(kCloseSignals); ++i) sigaction(kCloseSignals[i], &FFormer[i], nullptr);
    delete FNotifier;
    for (int& fd : gCloseSignalPipe) {
      ::close(fd);
      fd = -1;
    }
  }

  void Request() {
    if (Requested) return;
    Requested = true;
    // What the boxes and windows answered on the way save, and the main window's close, are one pass: each
    // settings file is written once, when the main window has closed.
    BeginFinalSettingsSavePass();
    FTimer.start();
    Step();
  }

  bool Requested = false;
  // Exec's message loop runs.
  bool InExec = false;

 private:
  void Step() {
    // A long load or save stops at its next progress report, as by its Cancel button.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* progress = qobject_cast<TFormProgress*>(w); progress && progress->isVisible())
        progress->Logic().CancelPressed();
    // A menu holds the keyboard and the mouse: it goes first.
    if (QWidget* popup = QApplication::activePopupWidget()) {
      popup->close();
      return;
    }
    if (QWidget* modal = QApplication::activeModalWidget()) {
      // As its close button or Escape answers it: a message box with its escape button ("No", "Cancel"), a
      // dialog with reject (its Cancel). A window that refuses the close event is rejected or hidden.
      if (!modal->close()) {
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
        if (modal->isVisible()) modal->hide();
      }
      return;
    }
    // Nothing open is left: the loops end, and Exec closes the main window from the bottom of the stack.
    if (InExec && !FExitAsked) {
      FExitAsked = true;
      QCoreApplication::exit(0);
    }
  }

  QTimer FTimer;
  QSocketNotifier* FNotifier = nullptr;
  struct sigaction FFormer[std::size(kCloseSignals)] {};
  bool FExitAsked = false;
};

TCommandLine StartProgramProcess(int argc, const char* const* argv) {
  InitProcessTables();
  TCommandLine cl = ParseCommandLine(argc, argv);
  // A name the read order cannot hold is refused by the main window, which tells why: the default settings are
  // read and kept meanwhile, never a file named by a piece of the name.
  SetStartupReadOrders(SettingsFileNameFits(cl.OptionsFileName) ? cl.OptionsFileName : std::string());
  // High priority where allowed; never a failure.
  [[maybe_unused]] int r = setpriority(PRIO_PROCESS, 0, -5);
  return cl;
}

void InitProgramLibraries() {
  QApplication::setApplicationName(TW_PRODUCT_NAME);
  // The libraries' own tables, then what the higher layers put into node/ui/ui_services.h.
  InitMatrixLibrary();
  htmlview::InitHtmlView();
  htmlview::InitHtmlViewUi();  // the viewer measures text with Qt's fonts: after the application exists
  htmlview::InitDocViewer();   // the viewer control: file types, the clipboard's HTML format, the graphics state
  // The message information windows show their pages in the viewer control.
  SetDefaultHtmlViewFactory(MakeDocViewerHtmlView);
  // The graphics library's steps: its tables ("$type"), the drawing layer bound and started, then the second
  // start through the static wrapper set.
  InitGraphicsLibrary();
  InitGraphicsUiLibrary();  // the picture formats and window helpers over Qt
  gdiplus::InitGdiplusBinding(true);
  static_gdiplus::StartStaticGdiplus();
  // Windows read by screen readers as frames named by their captions; drop-downs take a choice made on the
  // accessibility bus.
  InstallAccessibleWindows();
  InstallSimulatorValueFrameFactory();
  InstallUnitChoiceFrames();
  InstallTrackLoadWindow();
  InstallPlainDialogs();
  // A failed settings write asks "... Stop showing errors?" through the program's yes/no window, and a damaged
  // settings file is shown there.
  InstallYesNoMessageBoxHandler();
  InstallSmallDialogs();
  InitConsoleLibrary();  // the consoles' toolbar pictures
  InstallConsoleMessageInfoWindow();
  // The controls a user may add to a control tab, and the options window's column panels by name.
  InstallUserControls();
}

TProgramWindows::TProgramWindows(const TCommandLine& cl, bool closeOnSignals)
    : FCloser(std::make_unique<TCloser>(closeOnSignals)) {
  // The options, read through the settings order the command line set.
  FOptions = std::make_unique<TOptionSet>();
  FOptions->Load();
  FMain = std::make_unique<TFormMain>(*FOptions, cl.OptionsFileName, cl.RunStartDelay);
  TFormMain& form = *FMain;
  SetMainForm(&form);
  // The one yes/no box belongs to the main window.
  CreateFormMessageBox(&form);
  // Every alert heard on the bus gets its window while alert handling is on; the alert button offers them.
  FAlerts = std::make_unique<TAlertWindowsUi>(NodeAlertHandler(), &form);
  FAlerts->Install();
  form.ToolWindows().SetAlerts(FAlerts.get());
  // The options window's "Add PGN" and "Edit PGN".
  InstallAddEditPGNEditor(&form);
  // The program and box firmware updates report to the console's progress window (any thread).
  form.UpdateProgress.Start = [&form](const std::string& msg, const std::string& title, int64_t count,
                                      uint32_t showDelay) {
    StartProgressForm(form.x() + 50, form.y() + 50, msg, title, count, showDelay, false);
  };
  form.UpdateProgress.Progress = [](int64_t count) { return ProgressProgressForm(count); };
  form.UpdateProgress.SetMsg = [](const std::string& msg) { SetProgressFormMsg(msg); };
  form.UpdateProgress.End = [](const std::string& msg, uint32_t delay) { EndProgressForm(msg, delay, false); };
  form.UpdateProgress.EndError = [](const std::string& msg, uint32_t delay) { EndProgressFormError(msg, delay, true); };
  // The start-up's other windows, after the main window and in this order; they stay hidden.
  FCreateAlert = std::make_unique<TFormCreateAlert>();
  FAlarmEdit = std::make_unique<TFormAlarmEdit>();
  CreateFormSliderValueSettings();
  // Then the main window shows and the message loop (the caller's) runs.
  form.show();
}

TProgramWindows::~TProgramWindows() {
  // The alert windows go before the main window does.
  FMain->ToolWindows().SetAlerts(nullptr);
  FAlerts.reset();
  FAlarmEdit.reset();
  FCreateAlert.reset();
  SetMainForm(nullptr);
  FMain.reset();
  FOptions.reset();
}

int TProgramWindows::Exec() {
  FCloser->InExec = true;
  const int status = QApplication::exec();
  FCloser->InExec = false;
  // A close request ended the loop with the main window still open: it closes now, with no box's, menu's or
  // caller's code left on the stack.
  if (!FMain->Closed()) FMain->close();
  return status;
}

void TProgramWindows::RequestClose() { FCloser->Request(); }

bool TProgramWindows::CloseRequested() const { return FCloser->Requested; }

bool FinishProgramLibraries() {
  // What closing still holds of the settings is written while a failure can still be asked about. What could not
  // be saved is told on stderr too: a close the user did not watch (a logout, a service manager) has the question
  // answered for it, and its settings must not be lost without a word.
  const std::vector<std::string> unsaved = EndFinalSettingsSavePass();
  // A folder that takes no file fails every setting of a file in turn: the first of them say it.
  constexpr size_t kShown = 10;
  for (size_t i = 0; i < unsaved.size() && i < kShown; ++i) std::fprintf(stderr, "%s\n", unsaved[i].c_str());
  if (unsaved.size() > kShown)
    std::fprintf(stderr, "(%zu more settings could not be saved)\n", unsaved.size() - kShown);
  std::fflush(stderr);
  UninstallUserControls();
  // Released in reverse.
  static_gdiplus::ShutdownStaticGdiplus();
  gdiplus::DoneGdiplusBinding(true);
  FinalizeGraphicsUiLibrary();
  FinalizeGraphicsLibrary();
  htmlview::FinalizeHtmlViewUi();
  htmlview::FinalizeHtmlView();
  UninstallYesNoMessageBoxHandler();
  FreeGlobalIniReadOrder();
  return unsaved.empty();
}

}  // namespace tidewell
