// The program's exit, offscreen, as main runs it: the main window closed, the windows destroyed and the libraries
// finished, timed from the close to the end. A first exit (a fresh, empty settings folder: every value of every
// window is written) and a second one (the same folder: nothing changed) per round, each with the number of times
// the settings file was put in place, the bytes the process wrote while it exited and the bytes the file holds.
// Two cases: the settings in the user's own store, and in an options file named on the command line
// ("-options <file>", the first location every setting is written to).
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
#include <fstream>
#include <string>
#include <vector>

#include "foundation/tests/settings_sandbox.h"
#include "simulator/tests/ui/program_under_test.h"
#include "testsupport/file_events.h"
#include "testsupport/scoped_env.h"

namespace {

using namespace tidewell;
using Clock = std::chrono::steady_clock;

struct TExit {
  double Ms = 0;
  int Renames = 0;
  long long Written = 0;  // bytes the process handed to write() while it exited
  long long Bytes = 0;    // bytes the settings file holds afterwards
};

// The bytes this process has handed to write() so far (the kernel's count, whatever the file system).
long long BytesWrittenSoFar() {
  std::ifstream io("/proc/self/io");
  std::string name;
  long long value = 0;
  while (io >> name >> value)
    if (name == "wchar:") return value;
  return 0;
}

// Starts the program on the sandbox's settings (with "-options <file>" when `options` is given), lets it settle,
// then times its exit; `file` is the settings file watched.
TExit StartAndExit(const std::filesystem::path& file, const std::filesystem::path& options) {
  test::ProgramUnderTest program;
  program.Launch(options.empty() ? std::vector<std::string>{} : std::vector<std::string>{"-options", options.string()});
  // Shown, and its start-up timers run once.
  QElapsedTimer settle;
  settle.start();
  while (settle.elapsed() < 500) QApplication::processEvents(QEventLoop::AllEvents, 50);
  // The first start has written when the update check is due: the settings folder exists.
  test::FolderEvents events(file.parent_path());
  const long long writtenBefore = BytesWrittenSoFar();
  const auto start = Clock::now();
  program.Main().close();
  program.Stop();
  TExit exit;
  exit.Ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  exit.Written = BytesWrittenSoFar() - writtenBefore;
  exit.Renames = events.RenamedOnto(file.filename().string());
  std::error_code ec;
  exit.Bytes = static_cast<long long>(std::filesystem::file_size(file, ec));
  return exit;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  std::printf("%-8s %-6s %-7s %10s %8s %12s %10s\n", "case", "round", "exit", "ms", "renames", "written", "bytes");
  double worstFirst = 0;
  for (const bool withOptions : {false, true}) {
    const char* name = withOptions ? "options" : "user";
    for (int r = 1; r <= rounds; ++r) {
      // A fresh settings folder of its own each round; nothing of the user's is read or written.
      test::SettingsSandbox box(false);
      test::ScopedEnv noCache("XDG_DATA_HOME", (box.dir / "data").string());
      test::ScopedEnv noServer("TW_GPS_ELEMENTS_SERVER", "");
      // The options file in a folder of its own, not there yet: the first start creates it.
      const std::filesystem::path options = withOptions ? box.dir / "boat" / "options.ini" : std::filesystem::path();
      if (withOptions) std::filesystem::create_directories(options.parent_path());
      const std::filesystem::path file = withOptions ? options : box.UserKeyFile();
      const TExit first = StartAndExit(file, options);
      const TExit second = StartAndExit(file, options);
      worstFirst = std::max(worstFirst, first.Ms);
      for (const auto& [what, e] : {std::pair{"first", first}, {"second", second}})
        std::printf("%-8s %-6d %-7s %10.1f %8d %12lld %10lld\n", name, r, what, e.Ms, e.Renames, e.Written, e.Bytes);
    }
  }
  std::printf("slowest first exit: %.1f ms (target under 500 ms)\n", worstFirst);
  return 0;
}
