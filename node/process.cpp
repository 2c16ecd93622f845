/*
 * Runs another program and talks to it through pipes, on top of SpawnChild, ReapChild and
 * StopChild. TProcess turns its settings into an argument list, starts the child and, with
 * poUsePipes, wraps the pipe ends in stream objects that then own them. FRunning and FExitCode
 * hold what is known of the child and are refreshed when Running reaps it, which is why Terminate
 * and ExitCode ask Running first. RunCommand and RunCommandCapture take a TProcess to its end,
 * emptying its output while it runs so that it does not block on a full pipe.
 */
#include "node/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace tidewell {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

// ---- pipe streams

bool CreatePipeHandles(int& ReadHandle, int& WriteHandle, int BufferSize) {
  int fds[2];
  if (pipe(fds) != 0) {
    ReadHandle = WriteHandle = -1;
    return false;
  }
  ReadHandle = fds[0];
  WriteHandle = fds[1];
#ifdef F_SETPIPE_SZ
  // A pipe holds a page at least; a larger wish is granted up to the system's limit.
  if (BufferSize > 0 && fcntl(WriteHandle, F_GETPIPE_SZ) < BufferSize) fcntl(WriteHandle, F_SETPIPE_SZ, BufferSize);
#else
  (void)BufferSize;
#endif
  return true;
}

TInputPipeStream::~TInputPipeStream() {
  if (FHandle >= 0) close(FHandle);
}

// A result of 0 has two meanings: nothing is waiting on a non-blocking handle, or the stream has
// ended. Callers tell them apart by Eof.
int64_t TInputPipeStream::Read(void* buffer, int64_t count) {
  if (count <= 0 || FHandle < 0) return 0;
  for (;;) {
    const ssize_t n = read(FHandle, buffer, static_cast<size_t>(count));
    if (n > 0) {
      FPos += n;
      return n;
    }
    if (n == 0) {
      FEof = true;
      return 0;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    // A read error other than these counts as the end, so loops that run until Eof finish instead
    // of retrying for good.
    FEof = true;
    return 0;
  }
}

int64_t TInputPipeStream::Write(const void*, int64_t) {
  throw EPipeError("Cannot write to this stream, not implemented");
}

// A pipe can only go forward, so seeking reads and drops bytes: from position 100, soBeginning
// with 150 drops 50. A target behind the position throws, and if the stream ends early the
// position reached is returned.
int64_t TInputPipeStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t distance = 0;
  if (origin == TSeekOrigin::soBeginning)
    distance = offset - FPos;
  else if (origin == TSeekOrigin::soCurrent)
    distance = offset;
  else
    throw EPipeSeek("Cannot seek on pipes");
  if (distance < 0) throw EPipeSeek("Cannot seek on pipes");
  char buf[32768];
  while (distance > 0 && !FEof) {
    const int64_t chunk = std::min<int64_t>(distance, sizeof buf);
    const int64_t n = Read(buf, chunk);
    if (n == 0 && !FEof) {
      // Nothing has arrived yet: sleep until data or a hang-up comes rather than spin on empty
      // reads.
      pollfd p{FHandle, POLLIN, 0};
      (void)poll(&p, 1, -1);
      continue;
    }
    distance -= n;
  }
  return FPos;
}

int64_t TInputPipeStream::NumBytesAvailable() const {
  int n = 0;
  if (FHandle < 0 || ioctl(FHandle, FIONREAD, &n) != 0) return 0;
  return n;
}

TOutputPipeStream::~TOutputPipeStream() {
  if (FHandle >= 0) close(FHandle);
}

int64_t TOutputPipeStream::Read(void*, int64_t) {
  throw EPipeError("Cannot read from this stream, not implemented");
}

// All or nothing for the caller: the full count is returned or EPipeError is thrown, so there is
// no short write to handle.
int64_t TOutputPipeStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  if (!WriteToPipe(FHandle, buffer, static_cast<size_t>(count))) throw EPipeError("Cannot write to pipe");
  return count;
}

int64_t TOutputPipeStream::Seek(int64_t, TSeekOrigin) {
  throw EPipeError("Invalid seek in TProcess");
}

// ---- command lines

std::vector<std::string> SplitCommandLine(const std::string& s) {
  // Blanks separate words except inside quotes, and there is no escape character. The line: run "a
  // b" --x="c d" gives the words run, a b and --x="c d"; the last keeps its quotes because they do
  // not enclose the whole word. An unclosed quote runs to the end of the line.
  std::vector<std::string> words;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && IsBlank(s[i])) ++i;
    if (i >= s.size()) break;
    std::string word;
    char quote = 0;
    while (i < s.size() && (quote != 0 || !IsBlank(s[i]))) {
      const char c = s[i];
      if (quote == 0 && (c == '"' || c == '\''))
        quote = c;
      else if (quote != 0 && c == quote)
        quote = 0;
      word += c;
      ++i;
    }
    if (word.size() >= 2 && (word.front() == '"' || word.front() == '\'') && word.back() == word.front())
      word = word.substr(1, word.size() - 2);
    // A pair of quotes with nothing between them is empty after stripping and is dropped, so an
    // empty argument cannot be given this way.
    if (!word.empty()) words.push_back(word);
  }
  return words;
}

// ---- process

TProcess::~TProcess() {
  // A process object that goes away takes its program with it rather than leaving it orphaned on pipes
  // nobody reads.
  if (FRunning) Terminate(0);
  FInputStream.reset();
  FOutputStream.reset();
  FStderrStream.reset();
  CloseChildDescriptors(FChild);
}

void TProcess::SetOptions(TProcessOptions value) {
  // The second option of each pair gives way. Waiting for a program that was stopped right after
  // its start would not return.
  if ((value & poNewConsole) != 0) value &= ~poNoConsole;
  if ((value & poRunSuspended) != 0) value &= ~poWaitOnExit;
  FProcessOptions = value;
}

void TProcess::SetCommandLine(const std::string& s) {
  // Setting the same text again leaves FExecutable and FParameters as they are, with any change
  // made to them since.
  if (s == FCommandLine) return;
  FCommandLine = s;
  FParameters = SplitCommandLine(s);
  if (!FParameters.empty()) {
    FExecutable = FParameters.front();
    FParameters.erase(FParameters.begin());
  } else {
    FExecutable.clear();
  }
}

// The first setting present wins: application name, then command line, then executable with
// parameters. So edits to the parameters have no effect while a command line is set. Application
// name /bin/ls with command line "ls -l" gives /bin/ls and -l.
std::vector<std::string> TProcess::BuildArgv() const {
  std::vector<std::string> argv;
  if (!FApplicationName.empty()) {
    argv.push_back(FApplicationName);
    std::vector<std::string> words = SplitCommandLine(FCommandLine);
    // The command line conventionally repeats the program as its first word.
    if (!words.empty()) words.erase(words.begin());
    argv.insert(argv.end(), words.begin(), words.end());
  } else if (!FCommandLine.empty()) {
    argv = SplitCommandLine(FCommandLine);
  } else {
    argv.push_back(FExecutable);
    argv.insert(argv.end(), FParameters.begin(), FParameters.end());
  }
  return argv;
}

std::string TProcess::DisplayCommandLine() const {
  if (!FApplicationName.empty()) return FApplicationName + (FCommandLine.empty() ? "" : " " + FCommandLine);
  if (!FCommandLine.empty()) return FCommandLine;
  std::string line;
  auto add = [&line](const std::string& word) {
    if (!line.empty()) line += ' ';
    // Quotes are for the reader of the message only; a word that already holds a double quote is
    // shown as it is.
    if (word.find(' ') != std::string::npos && word.find('"') == std::string::npos)
      line += '"' + word + '"';
    else
      line += word;
  };
  add(FExecutable);
  for (const std::string& p : FParameters) add(p);
  return line;
}

void TProcess::Execute() {
  if (FApplicationName.empty() && FCommandLine.empty() && FExecutable.empty())
    throw EProcess("Cannot execute empty command-line");
  TChildSpawn spawn;
  spawn.Argv = BuildArgv();
  spawn.Environment = FEnvironment;
  spawn.CurrentDirectory = FCurrentDirectory;
  spawn.UsePipes = (FProcessOptions & poUsePipes) != 0;
  spawn.StderrToOutput = (FProcessOptions & poStderrToOutPut) != 0;
  // What is left of an earlier run is closed before SpawnChild fills FChild anew, or those
  // descriptors would be lost.
  FInputStream.reset();
  FOutputStream.reset();
  FStderrStream.reset();
  CloseChildDescriptors(FChild);
  const int err = SpawnChild(spawn, FChild);
  if (err != 0) throw EProcess("Failed to execute " + DisplayCommandLine() + " : " + std::to_string(err));
  FProcessID = FChild.Pid;
  FRunning = true;
  FExitCode = 0;
  switch (FProcessPriority) {
    case TProcessPriority::ppIdle:
      (void)setpriority(PRIO_PROCESS, static_cast<id_t>(FChild.Pid), 19);
      break;
    case TProcessPriority::ppHigh:
    case TProcessPriority::ppRealTime:
      // Best effort: only a privileged user may raise a priority.
      (void)setpriority(PRIO_PROCESS, static_cast<id_t>(FChild.Pid), -10);
      break;
    case TProcessPriority::ppNormal:
      break;
  }
  if (spawn.UsePipes) {
    // 65536 bytes is the usual Linux pipe capacity, so only a larger wish needs a call; a refusal
    // leaves the pipe at its size.
    if (FPipeBufferSize > 65536) {
      (void)fcntl(FChild.StdoutFd, F_SETPIPE_SZ, FPipeBufferSize);
      if (FChild.StderrFd >= 0) (void)fcntl(FChild.StderrFd, F_SETPIPE_SZ, FPipeBufferSize);
    }
    // The names follow the child's side: its input is the stream written here, its output the one
    // read here.
    FInputStream = std::make_unique<TOutputPipeStream>(FChild.StdinFd);
    FOutputStream = std::make_unique<TInputPipeStream>(FChild.StdoutFd);
    if (FChild.StderrFd >= 0) FStderrStream = std::make_unique<TInputPipeStream>(FChild.StderrFd);
    // The streams own the pipe ends now.
    FChild.StdinFd = FChild.StdoutFd = FChild.StderrFd = -1;
  }
  if ((FProcessOptions & poRunSuspended) != 0) Suspend();
  if ((FProcessOptions & poWaitOnExit) != 0 && (FProcessOptions & poRunSuspended) == 0) WaitOnExit();
}

// Blocks until the child ends and does not read the pipes. A child that fills its output pipe
// would wait for a reader and this call for the child, so output has to be read elsewhere.
bool TProcess::WaitOnExit() {
  if (!FRunning) return true;
  int status = 0;
  ReapChild(FChild.Pid, true, status);
  FExitCode = status;
  FRunning = false;
  return true;
}

bool TProcess::Running() {
  if (FRunning) {
    int status = 0;
    // A child can be reaped only once, so the status is kept here and later calls answer from the
    // fields.
    if (ReapChild(FChild.Pid, false, status)) {
      FExitCode = status;
      FRunning = false;
    }
  }
  return FRunning;
}

void TProcess::SetRunning(bool value) {
  if (value == Running()) return;
  if (value)
    Execute();
  else
    Terminate(0);
}

int TProcess::ExitStatus() {
  Running();
  return FExitCode;
}

int TProcess::ExitCode() {
  // 0 is also the answer while the program still runs, so it means success only once Running is
  // false.
  return Running() ? 0 : ExitStatus();
}

bool TProcess::Terminate(int AExitCode) {
  if (!Running()) return false;
  int status = 0;
  StopChild(FChild.Pid, FTerminateGraceMs, status);
  FRunning = false;
  // The caller's code replaces the status StopChild reports. A program that had already ended
  // keeps its own, because the call returned false above.
  FExitCode = AExitCode;
  return true;
}

bool TProcess::Suspend() {
  // A negative process id signals the whole group, so the child's own children stop too. This
  // needs the child to lead a group of its own.
  return Running() && kill(-FChild.Pid, SIGSTOP) == 0;
}

bool TProcess::Resume() {
  return Running() && kill(-FChild.Pid, SIGCONT) == 0;
}

void TProcess::CloseInput() {
  FInputStream.reset();
}
void TProcess::CloseOutput() {
  FOutputStream.reset();
}
void TProcess::CloseStderr() {
  FStderrStream.reset();
}

// ---- running to the end

namespace {

// Reads what waits in the stream (up to a few MiB, so that the callback keeps its pace) straight onto the end
// of text; fresh, when given, gets a copy. False at the stream's end.
bool Drain(TInputPipeStream* s, std::string& text, std::string* fresh) {
  if (s == nullptr || s->Eof()) return false;
  constexpr size_t kChunk = 64 * 1024;
  const size_t first = text.size();
  // At most 64 chunks of 64 KiB, 4 MiB, are taken in one call, give or take a chunk. The handle
  // has to be non-blocking, or the read after the last waiting byte would hold up the caller.
  for (size_t total = 0; total < 64 * kChunk;) {
    const size_t old = text.size();
    int64_t n = 0;
    if (text.capacity() - old >= 4096) {
      // Straight into the room the text already has (a caller's reserve is used to the last byte).
      const size_t want = std::min(kChunk, text.capacity() - old);
      // With 2000 bytes in a capacity of 10000, the text grows to 10000 without reallocating; if
      // 500 bytes arrive, the second resize cuts it to 2500.
      text.resize(old + want);
      n = s->Read(text.data() + old, static_cast<int64_t>(want));
      text.resize(old + static_cast<size_t>(std::max<int64_t>(n, 0)));
    } else {
      // Full: the text grows only when there is more to keep.
      char local[kChunk];
      n = s->Read(local, static_cast<int64_t>(sizeof local));
      if (n > 0) text.append(local, static_cast<size_t>(n));
    }
    if (n <= 0) break;
    total += static_cast<size_t>(n);
  }
  if (fresh) fresh->append(text, first, std::string::npos);
  return !s->Eof();
}

}  // namespace

// Returns 0 when the program was run and 1 when something threw, the callback included; ExitStatus
// is set only in the first case. The process object is owned here, so after an exception its
// destructor ends a child still running.
int RunCommandCapture(std::unique_ptr<TProcess> Process, std::string& Output, std::string& Stderr,
                      const TOnOutput& OnOutput, int& ExitStatus) {
  try {
    Process->SetOptions(Process->Options() | poUsePipes);
    Process->Execute();
    // The program reads nothing from us: its input ends now rather than hanging a program that reads it.
    Process->CloseInput();
    TInputPipeStream* out = Process->Output();
    TInputPipeStream* err = Process->Stderr() != out ? Process->Stderr() : nullptr;
    bool outOpen = out != nullptr, errOpen = err != nullptr;
    while (Process->Running()) {
      // Wake for output, error output or the end, or after 100 ms for the callback.
      pollfd fds[3];
      nfds_t n = 0;
      int outIx = -1, errIx = -1;
      // An ended stream is left out of the set: its hang-up would wake poll at once on every pass.
      if (outOpen) {
        outIx = static_cast<int>(n);
        fds[n++] = {out->Handle(), POLLIN, 0};
      }
      if (errOpen) {
        errIx = static_cast<int>(n);
        fds[n++] = {err->Handle(), POLLIN, 0};
      }
      if (Process->ExitHandle() >= 0) fds[n++] = {Process->ExitHandle(), POLLIN, 0};
      const int ready = poll(fds, n, 100);
      std::string fresh;
      if (ready > 0) {
        // Any event counts, not only POLLIN, because a hang-up without data is how the end of the
        // stream shows.
        if (outIx >= 0 && fds[outIx].revents != 0) outOpen = Drain(out, Output, OnOutput ? &fresh : nullptr);
        if (errIx >= 0 && fds[errIx].revents != 0) errOpen = Drain(err, Stderr, nullptr);
      }
      // Called on every pass, also with no new output, so the callback can stop a silent program.
      // It gets only the new output but all error output so far.
      if (OnOutput && OnOutput(fresh, Stderr)) {
        // The -1 becomes the exit status, so RunCommand reports a stopped program as failed.
        Process->Terminate(-1);
        break;
      }
    }
    // What the program wrote before it ended. Not waiting for the pipes' end: something it started may
    // hold them open.
    while (outOpen && Drain(out, Output, nullptr) && out->NumBytesAvailable() > 0) {
    }
    // These last reads go to the texts only, not to the callback.
    while (errOpen && Drain(err, Stderr, nullptr) && err->NumBytesAvailable() > 0) {
    }
    ExitStatus = Process->ExitStatus();
    return 0;
  } catch (...) {
    return 1;
  }
}

bool RunCommand(const std::string& Exe, const std::vector<std::string>& Args, std::string& Output,
                std::string& Stderr, TProcessOptions Options, const TOnOutput& OnOutput) {
  Output.clear();
  Stderr.clear();
  auto p = std::make_unique<TProcess>();
  // Both options would block the run: a suspended program does not end, and waiting inside Execute
  // would come before anyone reads the pipes.
  p->SetOptions(Options & ~(poRunSuspended | poWaitOnExit));
  p->SetExecutable(Exe);
  for (const std::string& a : Args) p->Parameters().push_back(a);
  int status = -1;
  // True needs both a run without an exception and a program that ended with status 0.
  return RunCommandCapture(std::move(p), Output, Stderr, OnOutput, status) == 0 && status == 0;
}

}  // namespace tidewell
