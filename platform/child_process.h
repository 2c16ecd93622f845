#pragma once

// Starting another program with its standard streams on pipes, watching for its end and stopping it.
//
// The program is started from an argument vector (no shell, so no quoting rules to get wrong) in a process
// group of its own, so that stopping it also stops whatever it started. Every descriptor of ours is meant
// to be close-on-exec, and the pipes are made that way: a child must not inherit, say, a serial port's
// descriptor and keep its lock after we closed the port.

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace tidewell {

struct TChildSpawn {
  std::vector<std::string> Argv;         // Argv[0] is the program, looked up on PATH when it has no '/'
  std::vector<std::string> Environment;  // "NAME=value" lines; empty: this process's environment
  std::string CurrentDirectory;          // empty: this process's
  bool UsePipes = false;                 // stdin, stdout and stderr on pipes; otherwise inherited
  bool StderrToOutput = false;           // with pipes: stderr shares the stdout pipe
};

struct TChildProcess {
  pid_t Pid = -1;
  int StdinFd = -1;   // our writing end of the child's stdin
  int StdoutFd = -1;  // our reading end of the child's stdout (non-blocking)
  int StderrFd = -1;  // our reading end of the child's stderr (non-blocking); -1 when it goes to stdout
  int ExitFd = -1;    // readable once the child has ended (a pidfd); -1 where the kernel has none
};

// Starts the child. Returns 0, or the error number (ENOENT for a missing program) with nothing left open.
int SpawnChild(const TChildSpawn& spawn, TChildProcess& child);

// Closes our pipe ends and the exit descriptor (the child, if any, is left alone).
void CloseChildDescriptors(TChildProcess& child);

// Whether the child has ended, reaping it when it has; with Wait, waits for the end. Status is the exit
// code of a normal end and 128 + the signal number of a child killed by a signal. False while it runs.
bool ReapChild(pid_t pid, bool Wait, int& Status);

// SIGTERM to the child's process group, then SIGKILL to the group when the child has not ended after the
// grace period; the child is reaped. Status as ReapChild gives it.
void StopChild(pid_t pid, int GraceMs, int& Status);

// Writes all bytes into a pipe, blocking; a reader that has gone away gives false (EPIPE), without the
// SIGPIPE that would end this process.
bool WriteToPipe(int fd, const void* data, size_t size);

}  // namespace tidewell
