/*
 * Starts programs with posix_spawnp and looks after them until they are reaped. SpawnChild fills a
 * TChildProcess; its Pid goes to ReapChild or StopChild, while CloseChildDescriptors only gives up
 * descriptors and reaps nothing. StopChild looks at the child through HasEnded, which leaves it
 * unreaped, so the group can still be signalled by number before ReapChild collects the status.
 */
#include "platform/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

extern char** environ;

namespace tidewell {

namespace {

// Leaves -1 behind, so a second call on the same variable does nothing and cannot close a reused
// number.
void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// Folds a wait status into one number as shells do: exit(3) gives 3, a child killed by SIGKILL (9)
// gives 128 + 9 = 137. An exit code of 137 looks the same.
int StatusOf(int raw) {
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
  return raw;
}

// Gives -1 both when the headers lack the call and when the running kernel refuses it, so callers
// need another way to wait.
int OpenPidFd(pid_t pid) {
#ifdef SYS_pidfd_open
  const long fd = syscall(SYS_pidfd_open, pid, 0);
  if (fd >= 0) {
    (void)fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
    return static_cast<int>(fd);
  }
#else
  (void)pid;
#endif
  return -1;
}

}  // namespace

int SpawnChild(const TChildSpawn& spawn, TChildProcess& child) {
  // Cleared first, so that every failure return leaves Pid and all descriptors at -1.
  child = TChildProcess{};
  if (spawn.Argv.empty() || spawn.Argv[0].empty()) return ENOENT;
  int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
  auto closeAll = [&] {
    for (int* p : {in, out, err}) {
      CloseFd(p[0]);
      CloseFd(p[1]);
    }
  };
  if (spawn.UsePipes) {
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 ||
        (!spawn.StderrToOutput && pipe2(err, O_CLOEXEC) != 0)) {
      // Saved before closeAll, whose close calls may overwrite errno.
      const int e = errno;
      closeAll();
      return e;
    }
  }

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  if (spawn.UsePipes) {
    // dup2 onto 0, 1 and 2 clears close-on-exec there; every other descriptor of ours stays behind.
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, spawn.StderrToOutput ? out[1] : err[1], 2);
  }
  if (!spawn.CurrentDirectory.empty())
    posix_spawn_file_actions_addchdir_np(&actions, spawn.CurrentDirectory.c_str());
  // A group of its own, so that stopping it reaches its children too; default signal handling, whatever
  // this process ignores (SIGPIPE).
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGTERM);
  sigaddset(&defaults, SIGINT);
  sigset_t none;
  // A signal mask survives exec: without an empty one, a SIGTERM blocked on the calling thread
  // would stay blocked in the child and StopChild would have to wait out its grace period.
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &none);
  // Group 0 means a new group numbered like the child's pid, which is why StopChild can address it
  // as -pid.
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<char*> argv;
  for (const std::string& a : spawn.Argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : spawn.Environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  pid_t pid = -1;
  // The error number is the return value here, not errno.
  const int rc = posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(),
                              spawn.Environment.empty() ? environ : envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    closeAll();
    return rc;
  }
  child.Pid = pid;
  child.ExitFd = OpenPidFd(pid);
  if (spawn.UsePipes) {
    // The child's ends must go: while we held out[1], reading StdoutFd would never reach end of
    // file.
    CloseFd(in[0]);
    CloseFd(out[1]);
    CloseFd(err[1]);
    child.StdinFd = in[1];
    child.StdoutFd = out[0];
    child.StderrFd = err[0];
    (void)fcntl(child.StdoutFd, F_SETFL, fcntl(child.StdoutFd, F_GETFL) | O_NONBLOCK);
    if (child.StderrFd >= 0) (void)fcntl(child.StderrFd, F_SETFL, fcntl(child.StderrFd, F_GETFL) | O_NONBLOCK);
  }
  return 0;
}

void CloseChildDescriptors(TChildProcess& child) {
  CloseFd(child.StdinFd);
  CloseFd(child.StdoutFd);
  CloseFd(child.StderrFd);
  CloseFd(child.ExitFd);
}

// Status is written only when this call collects the child; for a pid of 0 or less, or one already
// reaped, the answer is true and Status keeps the caller's value.
bool ReapChild(pid_t pid, bool Wait, int& Status) {
  if (pid <= 0) return true;
  int raw = 0;
  for (;;) {
    const pid_t r = waitpid(pid, &raw, Wait ? 0 : WNOHANG);
    if (r == pid) {
      Status = StatusOf(raw);
      return true;
    }
    if (r == 0) return false;
    if (errno == EINTR) continue;
    // Not our child (already reaped): it has ended.
    return true;
  }
}

namespace {

// Ended but not yet reaped: its process-group number cannot have been reused yet.
bool HasEnded(pid_t pid) {
  siginfo_t info{};
  // WNOWAIT leaves the child to be reaped later. With WNOHANG a running child also gives 0, but
  // si_pid stays 0, hence the comparison below.
  if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return true;
  return info.si_pid == pid;
}

}  // namespace

void StopChild(pid_t pid, int GraceMs, int& Status) {
  if (pid <= 0) return;
  // Already ended: the rest of the group is killed before the reap, since reaping frees the
  // number.
  if (HasEnded(pid)) {
    (void)kill(-pid, SIGKILL);
    (void)ReapChild(pid, true, Status);
    return;
  }
  (void)kill(-pid, SIGTERM);
  (void)kill(pid, SIGTERM);
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(GraceMs);
  const int pidfd = OpenPidFd(pid);
  while (std::chrono::steady_clock::now() < end) {
    if (HasEnded(pid)) {
      if (pidfd >= 0) close(pidfd);
      // Whatever it left in its group goes too.
      (void)kill(-pid, SIGKILL);
      (void)ReapChild(pid, true, Status);
      return;
    }
    // The pidfd wakes the poll as soon as the child ends; without one, the loop looks again every
    // 5 ms.
    if (pidfd >= 0) {
      pollfd p{pidfd, POLLIN, 0};
      (void)poll(&p, 1, 10);
    } else {
      timespec ts{0, 5'000'000};
      nanosleep(&ts, nullptr);
    }
  }
  if (pidfd >= 0) close(pidfd);
  (void)kill(-pid, SIGKILL);
  (void)kill(pid, SIGKILL);
  (void)ReapChild(pid, true, Status);
}

bool WriteToPipe(int fd, const void* data, size_t size) {
  // SIGPIPE is held back on this thread for the write, and one it raised is taken off again, so a child
  // that closed its input does not end this process; the write then reports EPIPE.
  sigset_t pipeSet, old;
  sigemptyset(&pipeSet);
  sigaddset(&pipeSet, SIGPIPE);
  sigset_t pending;
  sigemptyset(&pending);
  sigpending(&pending);
  // A SIGPIPE pending before the write is not ours to take off, so it is remembered and left.
  const bool wasPending = sigismember(&pending, SIGPIPE) == 1;
  pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
  const char* p = static_cast<const char*>(data);
  bool ok = true;
  while (size > 0) {
    const ssize_t n = write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd pf{fd, POLLOUT, 0};
        (void)poll(&pf, 1, 100);
        continue;
      }
      ok = false;
      break;
    }
    // A pipe may accept only part: of 100000 bytes, a write taking 65536 leaves 34464 for the next
    // round.
    p += n;
    size -= static_cast<size_t>(n);
  }
  // Has to come before the old mask returns, or the pending SIGPIPE would be delivered at that
  // moment. The zero time-out keeps it from blocking.
  if (!ok && errno == EPIPE && !wasPending) {
    timespec zero{0, 0};
    (void)sigtimedwait(&pipeSet, nullptr, &zero);
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return ok;
}

}  // namespace tidewell
