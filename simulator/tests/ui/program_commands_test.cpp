// Every command a user can reach, in the running program. The whole program, started as main starts it, its
// NMEA 0183 and NMEA 2000 ports on pseudo-terminals (a recorded mix of traffic arriving on both), Run on. The
// walk runs every entry of every menu (menu bars, the context menu of every row, list row, tab and control, the
// shortcut-only actions) and clicks every button (check boxes twice, so that they come back) of every window the
// program opens, on every page of its tabs. Each box or dialog a command raises is walked in its turn and answered
// with each of its closing buttons, one per opening (the command that opened it runs again until all were
// taken); file, colour, font and print dialogs are cancelled. A window a command opens beside the main window is
// walked, then closed.
//
// The walk is generic: it finds the commands in the windows as they are, so a new one is covered without a line
// here. Only what ends the program or starts something outside it is left out (kLeftOut, each with its reason).
//
// A crash, a sanitizer report or a hang fails the run; each names the command that was running (and the ones
// before it: the program's timers may meet the fault a moment after the command that caused it). The run takes
// one program start; in the sanitizer build this file is the whole test executable of the windows. With
// TW_WALK_LIST=<file> the walk writes every command it ran to that file.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <cxxabi.h>
#include <unistd.h>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>

// The font matches Qt's font database takes from fontconfig are held until the process ends, and now and then one
// is still held when the leak check runs: fontconfig's, not the program's.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
#endif

#include "console/form_add_edit_pgn.h"
#include "console/form_progress.h"
#include "foundation/ui/edit_double_ini.h"
#include "foundation/ui/ini_controls.h"
#include "node/tests/alert_test_support.h"
#include "node/ui/form_options.h"
#include "node/ui/frame_pgn_options_view.h"
#include "simulator/tests/ui/program_under_test.h"
#include "testsupport/gateway_frames.h"
#include "testsupport/pty_pair.h"
#include "testsupport/qt/qt_app.h"
#include "testsupport/receive_mix.h"
#include "testsupport/scoped_env.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace program_commands_test {
namespace {

using namespace std::chrono_literals;

// Commands the walk leaves out, by the object name of their action or button, and why.
struct TLeftOut {
  const char* ObjectName;
  const char* Why;
};
constexpr TLeftOut kLeftOut[] = {
    {"ActionExit", "ends the program"},
};

// How long one command may run (its own work and the walk of what it opened) before the walk calls it hung.
constexpr auto kHangLimit = 120s;

// ---- What the walk is doing, for a report from a crash, a sanitizer or the hang watch

// Written on the GUI thread, read by a signal handler or the sanitizer's death callback: plain character arrays.
struct TWalkTrace {
  static constexpr size_t kRecent = 32, kLength = 1024;
  char Running[kLength * 4] = {};
  char Recent[kRecent][kLength] = {};
  int64_t StartedMs[kRecent] = {};
  std::atomic<size_t> Next{0};
};
TWalkTrace gTrace;

int64_t MonotonicMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);  // async-signal-safe
  return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void WriteErr(const char* text) {
  if (const size_t n = std::strlen(text)) (void)!::write(2, text, n);
}
void WriteErrNumber(int64_t n) {
  char digits[24];
  size_t i = sizeof digits;
  digits[--i] = 0;
  do {
    digits[--i] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0 && i > 0);
  WriteErr(digits + i);
}

// The command running now and those before it, to stderr: async-signal-safe. The program's timers may meet a
// fault a moment after the command that made it (the sentences go out once a second): the commands of the last
// seconds are listed with their age.
void ReportWalkTrace() {
  WriteErr("\n==== command walk: the command running: ");
  WriteErr(gTrace.Running[0] ? gTrace.Running : "(none: between commands)");
  WriteErr("\n==== the commands started before the fault, oldest first (ms before it):\n");
  const int64_t now = MonotonicMs();
  const size_t next = gTrace.Next.load();
  for (size_t i = 0; i < TWalkTrace::kRecent; ++i) {
    const size_t slot = (next + i) % TWalkTrace::kRecent;
    if (!gTrace.Recent[slot][0]) continue;
    WriteErr("  ");
    WriteErrNumber(now - gTrace.StartedMs[slot]);
    WriteErr("  ");
    WriteErr(gTrace.Recent[slot]);
    WriteErr("\n");
  }
}

// On a fault the trace is written, then the fault takes its course (the sanitizer's report, or the default action
// of the signal: the process ends and the test run fails).
class ScopedCrashReport {
 public:
  ScopedCrashReport() {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizers catch the faults themselves and report them; their death callback adds the trace.
    __sanitizer_set_death_callback(ReportWalkTrace);
#else
    struct sigaction sa {};
    sa.sa_handler = [](int sig) {
      ReportWalkTrace();
      std::signal(sig, SIG_DFL);
      std::raise(sig);
    };
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND | SA_NODEFER;
    for (size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &sa, &FFormer[i]);
#endif
  }
  ~ScopedCrashReport() {
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_set_death_callback(nullptr);
#else
    for (size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &FFormer[i], nullptr);
#endif
  }
  ScopedCrashReport(const ScopedCrashReport&) = delete;
  ScopedCrashReport& operator=(const ScopedCrashReport&) = delete;

 private:
  static constexpr std::array<int, 5> kSignals{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
  std::array<struct sigaction, kSignals.size()> FFormer{};
};

// A thread that ends the process with the trace when no command started or ended for kHangLimit.
class HangWatch {
 public:
  HangWatch() : FThread([this] { Watch(); }) {}
  ~HangWatch() {
    {
      std::lock_guard g(FLock);
      FStop = true;
    }
    FWake.notify_all();
    FThread.join();
  }
  HangWatch(const HangWatch&) = delete;
  HangWatch& operator=(const HangWatch&) = delete;
  void Progress() { FLast = std::chrono::steady_clock::now().time_since_epoch().count(); }

 private:
  void Watch() {
    std::unique_lock g(FLock);
    while (!FWake.wait_for(g, 1s, [this] { return FStop; })) {
      const auto last = std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(FLast.load()));
      if (std::chrono::steady_clock::now() - last < kHangLimit) continue;
      WriteErr("\n==== command walk: no command started or ended for 120 s: the program hangs\n");
      ReportWalkTrace();
      std::abort();
    }
  }
  std::atomic<std::chrono::steady_clock::rep> FLast{std::chrono::steady_clock::now().time_since_epoch().count()};
  std::mutex FLock;
  std::condition_variable FWake;
  bool FStop = false;
  std::thread FThread;
};

// ---- Names

std::string Plain(QString text) {
  return text.remove('&').simplified().toStdString();
}

// The widget's class as the program declared it (also for classes without their own meta-object).
std::string TypeName(const QObject* o) {
  int status = 0;
  const char* mangled = typeid(*o).name();
  char* name = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string s = status == 0 && name ? name : mangled;
  std::free(name);
  return s;
}
bool IsProgramClass(const QObject* o) {
  return TypeName(o).rfind("tidewell::", 0) == 0;
}

// A window by its class and name, a box by its text too.
std::string WindowId(const QWidget* w) {
  std::string id = TypeName(w);
  if (!w->objectName().isEmpty()) id += "#" + w->objectName().toStdString();
  if (auto* box = qobject_cast<const QMessageBox*>(w))
    id += " \"" + Plain(box->text()).substr(0, 80) + "\"";
  else
    id += " \"" + Plain(w->windowTitle()) + "\"";
  return id;
}

// The widget's place in its window: object names, or class and place among its siblings for unnamed ones.
std::string WidgetPath(const QWidget* w) {
  std::vector<std::string> parts;
  for (const QWidget* p = w; p && !p->isWindow(); p = p->parentWidget()) {
    // Qt's own inner parts (a scroll area's viewport, a tab control's stack) add nothing to the place.
    if (p != w && p->objectName().startsWith("qt_")) continue;
    std::string part = p->objectName().toStdString();
    if (part.empty()) {
      int index = 0;
      if (const QObject* parent = p->parent())
        for (const QObject* sibling : parent->children()) {
          if (sibling == p) break;
          if (typeid(*sibling) == typeid(*p)) ++index;
        }
      part = TypeName(p) + "[" + std::to_string(index) + "]";
    }
    parts.push_back(part);
  }
  std::string path;
  for (auto it = parts.rbegin(); it != parts.rend(); ++it) path += (path.empty() ? "" : "/") + *it;
  return path;
}

const char* LeftOutWhy(const QObject* o) {
  for (const TLeftOut& l : kLeftOut)
    if (o->objectName() == l.ObjectName) return l.Why;
  return nullptr;
}

// Dialogs of Qt's own (files, colours, fonts, printers) are not the program's commands: they are cancelled, so
// that no file is chosen, made or printed.
bool IsForeignDialog(const QWidget* w) {
  return qobject_cast<const QFileDialog*>(w) || qobject_cast<const QColorDialog*>(w) ||
         qobject_cast<const QFontDialog*>(w) || TypeName(w).rfind("QPrint", 0) == 0 ||
         TypeName(w).rfind("QPageSetup", 0) == 0;
}

// A control of the program's own that is no QAbstractButton but a screen reader presses as a button (the
// smooth buttons of the program's message box).
bool IsPressable(QWidget* w) {
  if (qobject_cast<QAbstractButton*>(w) || !IsProgramClass(w)) return false;
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
  if (!a || (a->role() != QAccessible::PushButton && a->role() != QAccessible::Button)) return false;
  QAccessibleActionInterface* actions = a->actionInterface();
  return actions && actions->actionNames().contains(QAccessibleActionInterface::pressAction());
}

std::string ButtonText(const QWidget* w) {
  if (auto* b = qobject_cast<const QAbstractButton*>(w)) return Plain(b->text());
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(const_cast<QWidget*>(w));
  return a ? Plain(a->text(QAccessible::Name)) : std::string();
}

// A button that closes its window (answers a box or a dialog): taken last, one per opening.
bool IsClosingButton(const QWidget* b) {
  for (const QWidget* p = b->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
    if (qobject_cast<const QDialogButtonBox*>(p)) return true;
  static const std::set<std::string> closing = {"ok", "cancel", "close", "yes", "no", "abort", "ignore", "done"};
  return closing.count(QString::fromStdString(ButtonText(b)).toLower().toStdString()) > 0;
}
// Among the closing buttons the ones that give up first.
int ClosingRank(const QWidget* b) {
  const QString t = QString::fromStdString(ButtonText(b)).toLower();
  return t == "cancel" || t == "no" || t == "close" || t == "abort" || t == "ignore" ? 0 : 1;
}

// Parts of Qt's own composite controls (spin box arrows, a line edit's clear button, tab scrollers, calendar
// navigation): not commands of the program.
bool IsInsideQtControl(const QWidget* w, const QWidget* window) {
  if (w->objectName().startsWith("qt_")) return true;
  for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
    if (qobject_cast<const QAbstractSpinBox*>(p) || qobject_cast<const QComboBox*>(p) ||
        qobject_cast<const QLineEdit*>(p) || qobject_cast<const QTabBar*>(p) || qobject_cast<const QScrollBar*>(p) ||
        qobject_cast<const QCalendarWidget*>(p))
      return true;
  return false;
}

// Controls of Qt's own whose inside holds nothing of the program's.
bool IsClosedQtControl(const QWidget* w) {
  return qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QComboBox*>(w) ||
         qobject_cast<const QScrollBar*>(w) || qobject_cast<const QCalendarWidget*>(w) ||
         (qobject_cast<const QLineEdit*>(w) && !IsProgramClass(w));
}

// An editor of Qt's own shows Qt's own menu (Cut, Copy, Paste): a right click there is no command of the program.
bool HasQtEditMenu(const QWidget* w) {
  if (w->contextMenuPolicy() != Qt::DefaultContextMenu) return false;
  const QWidget* editor = w;
  // A text editor's page is the viewport inside it.
  if (w->parentWidget() && w->objectName() == "qt_scrollarea_viewport") editor = w->parentWidget();
  if (IsProgramClass(editor)) return false;
  return qobject_cast<const QLineEdit*>(editor) || qobject_cast<const QAbstractSpinBox*>(editor) ||
         editor->inherits("QTextEdit") || editor->inherits("QPlainTextEdit");
}

std::vector<QWidget*> VisibleWindows() {
  std::vector<QWidget*> v;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->windowType() != Qt::Popup && w->windowType() != Qt::ToolTip &&
        w->windowType() != Qt::SplashScreen)
      v.push_back(w);
  return v;
}

// ---- The walk

class CommandWalk {
 public:
  explicit CommandWalk(test::ProgramUnderTest& program) : FProgram(program) {}

  // Walks the main window until a pass runs nothing new (the commands that opened a window not yet walked to its
  // end run again), or `passes` passes.
  // Windows the program shows by itself (an alert that came in) are walked after the main window.
  void WalkProgram(int passes) {
    for (int pass = 0; pass < passes; ++pass) {
      const size_t before = FRun;
      bool complete = WalkWindow(&FProgram.Main());
      for (QWidget* w : VisibleWindows())
        if (w != &FProgram.Main() && w->isVisible()) complete = WalkWindow(w) && complete;
      Passes = pass + 1;
      if (complete || FRun == before) break;
    }
  }

  size_t Commands() const { return FDone.size(); }
  const std::set<std::string>& Done() const { return FDone; }
  size_t Runs() const { return FRun; }
  int Passes = 0;
  // Commands run whose windows were not walked to their end.
  std::vector<std::string> NotDone() const {
    std::vector<std::string> v;
    for (const std::string& k : FDone)
      if (!FComplete.count(k)) v.push_back(k);
    return v;
  }

 private:
  // ---- One command

  // Runs `act` as the command `key`: everything it opens (a modal window, a menu, a window beside the main one)
  // is walked as it opens, from inside the loop that shows it. True when all that was walked to its end.
  bool Run(const std::string& key, const std::function<void()>& act) {
    FDone.insert(key);
    ++FTimes[key];
    ++FRun;
    FStack.push_back(key);
    TraceStart();
    Trace();
    FWatch.Progress();
    const std::vector<QWidget*> before = VisibleWindows();
    QPointer<QWidget> outerPopup = QApplication::activePopupWidget();
    std::vector<QPointer<QWidget>> handled;
    bool complete = true;
    // Windows open before the command (those it runs inside) are not its.
    const auto isNew = [&](QWidget* w) {
      if (!w || !w->isVisible() || w == outerPopup) return false;
      if (std::find(before.begin(), before.end(), w) != before.end()) return false;
      for (const auto& h : handled)
        if (h == w) return false;
      return true;
    };
    const auto handle = [&](QWidget* w) {
      handled.emplace_back(w);
      if (FStack.size() > 16) {
        // A window that opens itself again and again: closed, not walked once more.
        ADD_FAILURE() << "windows open inside each other without end: " << WindowId(w) << " at " << key;
        CloseWindow(w);
        return;
      }
      if (auto* menu = qobject_cast<QMenu*>(w))
        complete = HandleMenu(menu, key) && complete;
      else if (w->windowType() == Qt::Popup)
        w->close();  // a drop-down of a control: nothing to choose
      else
        complete = WalkWindow(w) && complete;
    };
    const auto opened = [&]() -> QWidget* {
      if (QWidget* w = QApplication::activePopupWidget(); isNew(w)) return w;
      if (QWidget* w = QApplication::activeModalWidget(); isNew(w)) return w;
      return nullptr;
    };
    // A modal window or a menu that opens while the command runs (in a loop of its own) is walked from that loop.
    // Only the innermost command's watch answers: the others wait in loops further down.
    const size_t depth = FStack.size();
    QTimer watcher;
    watcher.setInterval(5);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
      if (FStack.size() != depth) return;
      if (QWidget* w = opened()) handle(w);
    });
    watcher.start();
    act();
    // Menus shown without a loop of their own, boxes opened without waiting for them, and windows shown beside.
    for (int guard = 0; guard < 20; ++guard) {
      QWidget* w = opened();
      if (!w)
        for (QWidget* top : VisibleWindows())
          if (isNew(top)) w = top;
      if (!w) break;
      handle(w);
    }
    watcher.stop();
    // A menu the command left open goes.
    for (int guard = 0; guard < 10; ++guard) {
      QWidget* popup = QApplication::activePopupWidget();
      if (!popup || popup == outerPopup) break;
      popup->close();
    }
    QApplication::processEvents();
    FStack.pop_back();
    Trace();
    FWatch.Progress();
    if (FStack.empty()) {
      // What the program freed on the way goes now; Run stays on for the next command.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      QCheckBox* run = FProgram.Main().CBRun();
      if (!run->isChecked()) QTest::mouseClick(run, Qt::LeftButton, {}, QPoint(8, run->height() / 2));
    }
    if (complete) FComplete.insert(key);
    return complete;
  }

  void Trace() {
    std::string s;
    for (auto k = FStack.rbegin(); k != FStack.rend(); ++k) s += (s.empty() ? "" : "\n       within ") + *k;
    std::snprintf(gTrace.Running, sizeof gTrace.Running, "%s", s.c_str());
  }
  // A command starts: it joins the recent ones.
  void TraceStart() {
    const size_t slot = gTrace.Next.load() % TWalkTrace::kRecent;
    gTrace.StartedMs[slot] = MonotonicMs();
    std::snprintf(gTrace.Recent[slot], TWalkTrace::kLength, "%s", FStack.back().c_str());
    gTrace.Next.fetch_add(1);
  }

  // A command of the window walked now: counted for its end, run unless done.
  // A command run kRetries times is not run again, walked to its end or not (what it opens closes early each time).
  // A command that opens a menu (a right click, a menu of the bar) opens it once for each entry: no such limit.
  bool Seen(const std::string& key, bool opensMenu = false) {
    if (FRound) FRound->Seen.push_back(key);
    return FComplete.count(key) > 0 || (!opensMenu && Exhausted(key));
  }
  bool Exhausted(const std::string& key) const {
    const auto it = FTimes.find(key);
    return it != FTimes.end() && it->second >= kRetries;
  }
  static constexpr int kRetries = 4;

  // ---- Menus

  // One entry of the open menu, the first not yet walked to its end, is chosen (through its submenus); the menu
  // closes when none is left. True when no entry is left after this one.
  bool HandleMenu(QMenu* menu, const std::string& context) {
    // Qt's own edit menus (a line edit's Cut, Copy, Paste) are not the program's.
    if (menu->objectName().startsWith("qt_")) {
      menu->close();
      return true;
    }
    QPointer<QMenu> m(menu);
    const std::string ctx =
        context + "  >  " + (menu->objectName().isEmpty() ? std::string("menu") : menu->objectName().toStdString());
    std::vector<std::pair<QPointer<QAction>, std::string>> entries;
    for (QAction* a : menu->actions())
      if (a->isVisible() && !a->isSeparator() && a->isEnabled() && !LeftOutWhy(a))
        entries.emplace_back(a, ctx + "  >  " + Plain(a->text()));
    const auto nothingLeft = [&] {
      for (const auto& e : entries)
        if (!FComplete.count(e.second) && !Exhausted(e.second)) return false;
      return true;
    };
    for (const auto& [a, key] : entries) {
      if (FComplete.count(key) || Exhausted(key) || !a) continue;
      if (QMenu* sub = a->menu()) {
        QPointer<QMenu> s(sub);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
        if (!test::WaitUntil([&] { return !s || s->isVisible(); }, 2000) && s && m)
          s->popup(m->mapToGlobal(m->actionGeometry(a).topRight()));
        FDone.insert(key);
        if (s && HandleMenu(s, key)) FComplete.insert(key);
      } else {
        QPointer<QAction> action(a);
        Run(key, [&] {
          if (m && action) QTest::mouseClick(m, Qt::LeftButton, {}, m->actionGeometry(action).center());
        });
      }
      if (m && m->isVisible()) m->close();
      return nothingLeft();
    }
    if (m) m->close();
    return true;
  }

  // ---- Windows

  // What one round over a window found.
  struct TRound {
    std::vector<std::string> Seen;  // every command found
    std::vector<std::pair<QPointer<QWidget>, std::string>> Closing;
    bool Ran = false;
  };

  // Walks the window's commands: on every page, every button (those that close it last, one per opening), the
  // context menus of its controls, rows and tabs, its menu bar and its shortcut-only actions. Closes it when it
  // is still open (not the main window). True when every command found was walked to its end.
  bool WalkWindow(QWidget* window) {
    QPointer<QWidget> w(window);
    if (IsForeignDialog(window)) {
      CloseWindow(window);
      return true;
    }
    // A progress window's Cancel stops what it shows (a long load or save), as the user would.
    if (auto* progress = qobject_cast<TFormProgress*>(window)) progress->Logic().CancelPressed();
    const std::string id = WindowId(window);
    const bool main = window == &FProgram.Main();
    TRound* outer = FRound;
    TRound round;
    // The window closed by a command before all of it was seen: the command that opens it runs again.
    bool closedEarly = false;
    for (int pass = 0; pass < 40 && w && w->isVisible(); ++pass) {
      round = TRound{};
      FRound = &round;
      WalkChildren(window, window, id);
      if (w && w->isVisible()) WalkMenuBar(window, id);
      if (w && w->isVisible()) WalkShortcutActions(window, id);
      if (!w || !w->isVisible()) {
        closedEarly = true;
        break;
      }
      if (round.Ran) continue;
      // Nothing else is left: one button that closes the window, those that give up first.
      std::stable_sort(round.Closing.begin(), round.Closing.end(), [](const auto& a, const auto& b) {
        return a.first && b.first && ClosingRank(a.first) < ClosingRank(b.first);
      });
      bool clicked = false;
      for (auto& [button, key] : round.Closing)
        if (button && !FComplete.count(key) && !Exhausted(key)) {
          ClickButton(button, key);
          clicked = true;
          break;
        }
      if (!clicked) break;
    }
    FRound = outer;
    bool complete = !closedEarly;
    for (const std::string& k : round.Seen) complete = complete && FComplete.count(k) > 0;
    if (w && w->isVisible() && !main) CloseWindow(w);
    return complete;
  }

  void CloseWindow(QWidget* window) {
    QPointer<QWidget> w(window);
    if (!w->close() && w) {
      if (auto* dialog = qobject_cast<QDialog*>(w.data())) dialog->reject();
      if (w && w->isVisible()) w->hide();
    }
    QApplication::processEvents();
  }

  // The commands inside `parent`, in the order they show, page by page.
  void WalkChildren(QWidget* parent, QWidget* window, const std::string& id) {
    QPointer<QWidget> guard(window);
    std::vector<QPointer<QWidget>> widgets;
    for (QObject* o : parent->children())
      if (auto* c = qobject_cast<QWidget*>(o); c && !c->isWindow()) widgets.emplace_back(c);
    for (const QPointer<QWidget>& c : widgets) {
      if (!guard || !guard->isVisible()) return;
      if (c && c->isVisibleTo(window)) WalkWidget(c, window, id);
    }
  }

  void WalkWidget(QWidget* c, QWidget* window, const std::string& id) {
    QPointer<QWidget> guard(c);
    if (c->contextMenuPolicy() == Qt::CustomContextMenu)
      RightClick(c, c->rect().center(), id + " | " + WidgetPath(c), window);
    if (!guard) return;
    if (auto* tabs = qobject_cast<QTabWidget*>(c)) {
      WalkTabs(tabs, window, id);
      return;
    }
    if (auto* stack = qobject_cast<QStackedWidget*>(c)) {
      // Every page in turn (a page control of the program's own switches them with its buttons, walked before);
      // the page shown before comes back.
      const int shown = stack->currentIndex();
      QPointer<QStackedWidget> s(stack);
      for (int i = 0; s && i < s->count(); ++i) {
        s->setCurrentIndex(i);
        WalkChildren(s->widget(i), window, id);
      }
      if (s && shown >= 0 && shown < s->count()) s->setCurrentIndex(shown);
      return;
    }
    if (auto* bar = qobject_cast<QTabBar*>(c)) {
      RightClickTabs(bar, window, id);
      return;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(c)) {
      WalkButton(button, window, id);
      return;
    }
    if (auto* view = qobject_cast<QAbstractItemView*>(c)) {
      RightClickRows(view, window, id);
      return;
    }
    if (IsClosedQtControl(c)) return;
    if (IsPressable(c)) {
      WalkButton(c, window, id);
      return;
    }
    bool leaf = true;
    for (QObject* o : c->children())
      if (auto* child = qobject_cast<QWidget*>(o); child && !child->isWindow() && child->isVisibleTo(window))
        leaf = false;
    if (leaf)
      RightClickLeaf(c, window, id);
    else
      WalkChildren(c, window, id);
  }

  // Every page of a tab control: its tab clicked, then what the page holds; the page shown before comes back.
  void WalkTabs(QTabWidget* tabs, QWidget* window, const std::string& id) {
    const int shown = tabs->currentIndex();
    QPointer<QTabWidget> t(tabs);
    for (int i = 0; t && i < t->count(); ++i) {
      if (!t->isTabEnabled(i) || !t->isTabVisible(i)) continue;
      const std::string key = id + " | " + WidgetPath(t) + " | tab " + Plain(t->tabText(i));
      if (!Seen(key)) {
        QPointer<QTabBar> bar(t->tabBar());
        Run(key, [&] {
          if (bar) QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
        });
      }
      // Walked once: the page is only shown.
      if (t && t->currentIndex() != i) t->setCurrentIndex(i);
      if (t) WalkChildren(t->widget(i), window, id);
    }
    if (!t) return;
    RightClickTabs(t->tabBar(), window, id);
    if (t && shown >= 0 && shown < t->count()) t->setCurrentIndex(shown);
  }

  // A button: Qt's own, or a control of the program's that a screen reader presses as one.
  void WalkButton(QWidget* button, QWidget* window, const std::string& id) {
    if (!button->isEnabled() || LeftOutWhy(button) || IsInsideQtControl(button, window)) return;
    const std::string key = id + " | " + WidgetPath(button) + " \"" + ButtonText(button) + "\"";
    if (IsClosingButton(button) && window != &FProgram.Main()) {
      FRound->Closing.emplace_back(button, key);
      Seen(key);
      return;
    }
    if (!Seen(key)) {
      ClickButton(button, key);
      FRound->Ran = true;
    }
    if (button && button->isVisibleTo(window)) RightClickLeaf(button, window, id);
  }

  // A click as a user makes it; a check box twice, so that it comes back.
  void ClickButton(QWidget* button, const std::string& key) {
    QPointer<QWidget> b(button);
    const bool box = qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button);
    const bool twice = qobject_cast<QCheckBox*>(button) != nullptr;
    Run(key, [&] {
      if (!b) return;
      const QPoint at = box ? QPoint(std::min(8, b->width() / 2), b->height() / 2) : b->rect().center();
      QTest::mouseClick(b, Qt::LeftButton, {}, at);
      if (twice && b && b->isVisible() && b->isEnabled()) QTest::mouseClick(b, Qt::LeftButton, {}, at);
    });
  }

  // ---- Context menus

  // A right click in the middle of a control that has no controls inside it. What the menu acts on is the
  // control itself or the nearest of the program's own controls around it (a row, a value frame): the controls
  // of one row share its menu.
  void RightClickLeaf(QWidget* leaf, QWidget* window, const std::string& id) {
    if (HasQtEditMenu(leaf)) return;
    const QWidget* target = leaf;
    while (target && target != window && !IsProgramClass(target)) target = target->parentWidget();
    RightClick(leaf, leaf->rect().center(), id + " | " + WidgetPath(target && target != window ? target : leaf),
               window);
  }

  void RightClickTabs(QTabBar* bar, QWidget* window, const std::string& id) {
    QPointer<QTabBar> b(bar);
    for (int i = 0; b && i < b->count(); ++i)
      if (b->isTabVisible(i) && b->isTabEnabled(i))
        RightClick(b, b->tabRect(i).center(), id + " | " + WidgetPath(b) + " tab " + Plain(b->tabText(i)), window);
  }

  // Every row of a list or grid: the right button pressed on it (which selects it), then its menu.
  void RightClickRows(QAbstractItemView* view, QWidget* window, const std::string& id) {
    QPointer<QAbstractItemView> v(view);
    for (int row = 0; v && v->model() && row < v->model()->rowCount(v->rootIndex()); ++row) {
      const QModelIndex index = v->model()->index(row, 0, v->rootIndex());
      v->scrollTo(index);
      const QRect r = v->visualRect(index);
      if (!r.isValid()) continue;
      const QPoint at(r.left() + std::min(10, r.width() / 2), r.center().y());
      const std::string target = id + " | " + WidgetPath(v) + " row " + std::to_string(row);
      if (Seen(target + " | right click", true)) continue;
      RightClick(v->viewport(), at, target, window);
    }
  }

  // The menu a right click at `at` opens, one entry per opening, until each entry of it was walked. Controls that
  // open the same menu for the same target run it once.
  void RightClick(QWidget* widget, QPoint at, const std::string& target, QWidget* window) {
    QPointer<QWidget> w(widget), win(window);
    const std::string key = target + " | right click";
    for (int opening = 0; opening < 50 && w && win && win->isVisible() && w->isVisibleTo(win); ++opening) {
      if (Seen(key, true)) return;
      const size_t runs = FRun;
      Run(key, [&] {
        // As the window system reports a right click: the button goes down (some controls open their menu on
        // that), the context menu event, the button goes up.
        QPointer<QWidget> popupBefore = QApplication::activePopupWidget();
        QTest::mousePress(w, Qt::RightButton, {}, at);
        if (w && QApplication::activePopupWidget() == popupBefore) {
          QContextMenuEvent e(QContextMenuEvent::Mouse, at, w->mapToGlobal(at));
          QApplication::sendEvent(w, &e);
        }
        if (w && QApplication::activePopupWidget() == popupBefore) QTest::mouseRelease(w, Qt::RightButton, {}, at);
      });
      if (FRun == runs + 1) return;  // no menu, or none with an entry left
      FRound->Ran = true;
    }
  }

  // ---- Menu bars and shortcuts

  void WalkMenuBar(QWidget* window, const std::string& id) {
    auto* main = qobject_cast<QMainWindow*>(window);
    QMenuBar* bar = main ? main->menuBar() : window->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly);
    if (!bar || !bar->isVisible()) return;
    QPointer<QMenuBar> b(bar);
    QPointer<QWidget> win(window);
    for (QAction* a : bar->actions()) {
      if (!a->isVisible() || !a->isEnabled() || !a->menu()) continue;
      QPointer<QAction> menu(a);
      const std::string key = id + " | menu " + Plain(a->text());
      for (int opening = 0; opening < 50 && b && menu && win && win->isVisible(); ++opening) {
        if (Seen(key, true)) break;
        const size_t runs = FRun;
        Run(key, [&] { QTest::mouseClick(b, Qt::LeftButton, {}, b->actionGeometry(menu).center()); });
        if (FRun == runs + 1) break;
        FRound->Ran = true;
      }
    }
  }

  // Actions of the window that no menu, menu bar or button shows (keyboard shortcuts), triggered as their keys do.
  void WalkShortcutActions(QWidget* window, const std::string& id) {
    QPointer<QWidget> win(window);
    std::vector<QPointer<QAction>> actions;
    for (QAction* a : window->findChildren<QAction*>()) actions.emplace_back(a);
    for (const QPointer<QAction>& a : actions) {
      if (!win || !win->isVisible()) return;
      if (!a || !a->isEnabled() || a->isSeparator() || a->menu() || LeftOutWhy(a) || a->shortcut().isEmpty()) continue;
      bool shown = false;
      for (QObject* o : a->associatedObjects())
        if (qobject_cast<QMenu*>(o) || qobject_cast<QMenuBar*>(o) || qobject_cast<QAbstractButton*>(o)) shown = true;
      if (shown) continue;
      const std::string key = id + " | shortcut " + a->shortcut().toString().toStdString() + " " + Plain(a->text()) +
                              " (" + a->objectName().toStdString() + ")";
      if (Seen(key)) continue;
      Run(key, [&] {
        if (a) a->trigger();
      });
      FRound->Ran = true;
    }
  }

  test::ProgramUnderTest& FProgram;
  HangWatch FWatch;
  std::set<std::string> FDone, FComplete;
  std::map<std::string, int> FTimes;
  std::vector<std::string> FStack;
  size_t FRun = 0;
  TRound* FRound = nullptr;
};

// ---- The test

class CommandWalkTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(n0183.Ok() && n2k.Ok()) << n0183.Error() << n2k.Error(); }
  void TearDown() override {
    FProgram.Stop();
    StopDraining();
  }

  // The far ends read all the time (what the program sends never fills the lines), counting what arrives.
  void StartDraining() {
    FDrain = std::thread([this] {
      while (!FStopDrain) {
        Bytes0183 += n0183.ReadMasterUntil([](const std::string&) { return false; }, 20ms).size();
        BytesN2k += n2k.ReadMasterUntil([](const std::string&) { return false; }, 20ms).size();
      }
    });
  }
  void StopDraining() {
    FStopDrain = true;
    if (FDrain.joinable()) FDrain.join();
  }

  test::TempDir dir;
  test::PtyPair n0183, n2k;
  std::atomic<size_t> Bytes0183{0}, BytesN2k{0};
  test::ProgramUnderTest FProgram;

 private:
  // The program's settings, help file and "ControlData.txt" are looked for in the test's own folders.
  test::ScopedEnv FConfigHome{"XDG_CONFIG_HOME", (dir / "config").string()};
  test::ScopedEnv FDataHome{"XDG_DATA_HOME", (dir / "data").string()};
  test::ScopedCurrentDir FCurrent{dir.Path()};
  std::thread FDrain;
  std::atomic<bool> FStopDrain{false};
};

TEST_F(CommandWalkTest, EveryCommandOfEveryWindowKeepsTheProgramRunning) {
  ScopedCrashReport report;
  // Every sentence, every PGN row ticked, received traffic recorded: the commands meet a program at work.
  std::string ini = "[FormOptions-Params]\r\nNMEA0183Port=" + n0183.SlavePath() +
                    "\r\nNMEA2000Port=" + n2k.SlavePath() + " - Actisense NGT-1\r\nNMEA0183RapidDelay=200\r\n";
  for (const char* s : {"HDG", "RMC", "VHW", "RPM", "MWVR", "MWV", "MWD", "GLL", "GGA", "ZDA", "HDT", "VTG", "BWR",
                        "RSA", "MTW", "DPT", "ROT", "VWR", "VWT"})
    ini += std::string("Send") + s + "=1\r\n";
  for (const char* s : {"RecordSentNMEA0183", "RecordSentNMEA2000", "RecordReceivedNMEA0183", "RecordReceivedNMEA2000",
                        "AlertHandlingActive"})
    ini += std::string(s) + "=1\r\n";
  // Alerts are handled by the first simulated device.
  ini += "AlertHandlingSource=100\r\n";
  ASSERT_TRUE(FProgram.Start(dir.Write("settings.ini", ini)));
  // A row of the user's own beside the program's (made with the PGN row editor as "Add PGN" makes it): its menu
  // edits and removes it while the rows are sent.
  TFormOptions* options = FProgram.Main().FormOptions();
  options->PGNPopupControl = options->findChild<QWidget*>("ColumnPanelMisc");
  {
    test::AnswerModalDialogs editor([](QWidget* dialog) {
      auto* e = qobject_cast<TFormAddEditPGN*>(dialog);
      ASSERT_NE(e, nullptr) << dialog->metaObject()->className();
      e->FramePGNSelector->EditDoublePGN->SetValue(130312);
      e->FramePGNSelector->Selector().Update();
      e->EditDescription->setText("Sea temperature");
      e->ButtonOK->click();
    });
    options->PopupAddPGN();
  }
  ASSERT_NE(options->findChild<TFramePGNOptionsView*>("Frame_Seatemperature"), nullptr);
  // Every row is sent.
  for (TFramePGNOptionsView* row : options->findChildren<TFramePGNOptionsView*>()) row->CBPGNEnabled->setChecked(true);
  StartDraining();
  ASSERT_TRUE(FProgram.ClickRun()) << "Run did not start";
  // What a busy bus and a navigation talker send arrives on both ports.
  const test::ReceiveMix mix = test::MakeReceiveMix(105, 400);
  ASSERT_TRUE(n2k.WriteMaster(mix.Bytes));
  ASSERT_TRUE(n0183.WriteMaster(test::MakeReceiveMix(106, 100, test::ReceiveMixKind::SentencesOnly).Bytes));
  // An alert of a device on the bus: its window opens, and the main window offers to show it again.
  const test::Bytes alert = test::AlertData(test::AlertFields{});
  ASSERT_TRUE(n2k.WriteMaster(test::FrameGatewayBody(test::GatewayBody93(
      2, N2kPGNAlert, 255, 35, 0, std::string_view(reinterpret_cast<const char*>(alert.data()), alert.size())))));
  EXPECT_TRUE(test::WaitUntil([&] {
    auto* button = FProgram.Main().findChild<QWidget*>("BitBtnAlert");
    return button && button->isVisible();
  })) << "the alert did not come in";

  const size_t walkStartN2k = BytesN2k;
  CommandWalk walk(FProgram);
  const auto started = std::chrono::steady_clock::now();
  walk.WalkProgram(8);
  const auto seconds =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count() /
      1000.0;
  std::printf("command walk: %zu commands, %zu runs in %d passes, %.1f s\n", walk.Commands(), walk.Runs(), walk.Passes,
              seconds);
  for (const std::string& k : walk.NotDone()) std::printf("  not walked to its end: %s\n", k.c_str());
  if (const char* list = std::getenv("TW_WALK_LIST")) {
    std::string all;
    for (const std::string& k : walk.Done()) all += k + "\n";
    std::ofstream(list) << all;
  }

  // The program is still there and running; both ports carried its messages during the walk, and the sentences
  // go on (what goes out on NMEA 2000 afterwards is what the walk's last commands left ticked).
  ASSERT_TRUE(FProgram.Main().isVisible());
  EXPECT_TRUE(FProgram.Main().CBRun()->isChecked());
  EXPECT_GT(BytesN2k.load(), walkStartN2k + 1000);
  const size_t sentences = Bytes0183;
  EXPECT_TRUE(test::WaitUntil([&] { return Bytes0183 > sentences + 100; }, 15000))
      << "after the walk the NMEA 0183 port carried " << Bytes0183 - sentences << " bytes";
}

}  // namespace
}  // namespace program_commands_test
}  // namespace tidewell
