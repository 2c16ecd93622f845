#include <sys/socket.h>
#include <unistd.h>
#include <QApplication>
#include <QSocketNotifier>
#include <csignal>

#include "simulator/ui/form_main.h"
#include "simulator/ui/program.h"

namespace {

int gTermPipe[2] = {-1, -1};

// SIGTERM is the system's close request: the handler only wakes the GUI thread, which closes the main window.
void OnTerm(int) {
  const char c = 1;
  [[maybe_unused]] ssize_t n = ::write(gTermPipe[1], &c, 1);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tidewell;
  const TCommandLine cl = StartProgramProcess(argc, argv);
  QApplication app(argc, argv);
  InitProgramLibraries();
  int code = 0;
  {
    TProgramWindows windows(cl);
    TFormMain& form = windows.Main();
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, gTermPipe) == 0) {
      auto* notifier = new QSocketNotifier(gTermPipe[0], QSocketNotifier::Read, &form);
      QObject::connect(notifier, &QSocketNotifier::activated, &form, [&form] {
        char c;
        [[maybe_unused]] ssize_t n = ::read(gTermPipe[0], &c, 1);
        form.close();
      });
      struct sigaction sa {};
      sa.sa_handler = OnTerm;
      sigemptyset(&sa.sa_mask);
      sa.sa_flags = SA_RESTART;
      sigaction(SIGTERM, &sa, nullptr);
    }
    code = app.exec();
  }
  FinishProgramLibraries();
  return code;
}
