// The program's exit, offscreen, as main runs it: the main window closed, the windows destroyed and the libraries
// finished, timed from the close to the end. A first exit (a fresh, empty settings folder: every value of every
// window is written) and a second one (the same folder: nothing changed) per round, each with the number of times
// the settings file was put in place and the bytes it holds.
// Target: a first exit under 0.5 s, writing the settings file at most a few times.
//
//   build/release/bench/bench_settings_first_exit [rounds, default 3]

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "foundation/help_file.h"
#include "foundation/tests/settings_sandbox.h"
#include "node/send_schedule.h"
#include "simulator/ui/form_main.h"
#include "simulator/ui/program.h"
#include "testsupport/file_events.h"
#include "testsupport/scoped_env.h"

namespace {

using namespace tidewell;
using Clock = std::chrono::steady_clock;

struct TExit {
  double Ms = 0;
  int Renames = 0;
  long long Bytes = 0;
};

// Starts the program on the sandbox's settings, lets it settle, then times its exit.
TExit StartAndExit(const test::SettingsSandbox& box) {
  const char* argv[] = {"Tidewell", nullptr};
  const TCommandLine cl = StartProgramProcess(1, argv);
  InitProgramLibraries();
  auto windows = std::make_unique<TProgramWindows>(cl);
  // Shown, and its start-up timers run once.
  QElapsedTimer settle;
  settle.start();
  while (settle.elapsed() < 500) QApplication::processEvents(QEventLoop::AllEvents, 50);
  // The first start has written when the update check is due: the settings folder exists.
  const std::filesystem::path file = box.UserKeyFile();
  test::FolderEvents events(file.parent_path());
  const auto start = Clock::now();
  windows->Main().close();
  windows.reset();
  FinishProgramLibraries();
  TExit exit;
  exit.Ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  exit.Renames = events.RenamedOnto(file.filename().string());
  std::error_code ec;
  exit.Bytes = static_cast<long long>(std::filesystem::file_size(file, ec));
  ResetHelpFile();
  ResetSendOffsetCounter();
  return exit;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  std::printf("%-6s %-7s %10s %8s %10s\n", "round", "exit", "ms", "renames", "bytes");
  double worstFirst = 0;
  for (int r = 1; r <= rounds; ++r) {
    // A fresh settings folder of its own each round; nothing of the user's is read or written.
    test::SettingsSandbox box(false);
    test::ScopedEnv noCache("XDG_DATA_HOME", (box.dir / "data").string());
    test::ScopedEnv noServer("TW_GPS_ELEMENTS_SERVER", "");
    const TExit first = StartAndExit(box);
    const TExit second = StartAndExit(box);
    worstFirst = std::max(worstFirst, first.Ms);
    std::printf("%-6d %-7s %10.1f %8d %10lld\n", r, "first", first.Ms, first.Renames, first.Bytes);
    std::printf("%-6d %-7s %10.1f %8d %10lld\n", r, "second", second.Ms, second.Renames, second.Bytes);
  }
  std::printf("slowest first exit: %.1f ms (target under 500 ms)\n", worstFirst);
  return 0;
}
