#pragma once

// An external program run with its standard streams on pipes: the process object, the pipe streams, and
// RunCommand, which runs a program to its end while collecting what it prints and offering the new output
// to a callback about every 100 ms (the firmware tool drives its loader with it).
//
// Arguments travel as an argument vector, never through a shell or a quoted command line, so a folder name
// with a blank or an argument holding a quote arrives unchanged.

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/child_process.h"

namespace tidewell {

class EPipeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
class EPipeSeek : public EPipeError {
 public:
  using EPipeError::EPipeError;
};
class EProcess : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

// The reading end of a pipe (a child's standard output or error). Owns the descriptor.
class TInputPipeStream {
 public:
  explicit TInputPipeStream(int fd) : FHandle(fd) {}
  ~TInputPipeStream();
  TInputPipeStream(const TInputPipeStream&) = delete;
  TInputPipeStream& operator=(const TInputPipeStream&) = delete;

  // What is there, up to count bytes, without waiting: the number read, 0 when nothing waits or at the end
  // (Eof tells them apart).
  int64_t Read(void* buffer, int64_t count);
  int64_t Write(const void* buffer, int64_t count);  // raises EPipeError
  // Forward only, by reading and discarding (waiting for the bytes); backwards or from the end raises EPipeSeek.
  int64_t Seek(int64_t offset, TSeekOrigin origin);
  // Bytes waiting in the pipe; 0 when that cannot be asked.
  int64_t NumBytesAvailable() const;
  int64_t Position() const { return FPos; }
  bool Eof() const { return FEof; }
  int Handle() const { return FHandle; }

 private:
  int FHandle;
  int64_t FPos = 0;
  bool FEof = false;
};

// The writing end of a pipe (a child's standard input). Owns the descriptor.
class TOutputPipeStream {
 public:
  explicit TOutputPipeStream(int fd) : FHandle(fd) {}
  ~TOutputPipeStream();
  TOutputPipeStream(const TOutputPipeStream&) = delete;
  TOutputPipeStream& operator=(const TOutputPipeStream&) = delete;

  int64_t Read(void* buffer, int64_t count);  // raises EPipeError
  // Writes every byte; a child that closed its input raises EPipeError (never SIGPIPE).
  int64_t Write(const void* buffer, int64_t count);
  int64_t Seek(int64_t offset, TSeekOrigin origin);  // raises EPipeError
  int Handle() const { return FHandle; }

 private:
  int FHandle;
};

// An anonymous pipe whose descriptors a child may inherit, with room for at least BufferSize bytes where the
// system lets the size be set; false (both handles -1) when no pipe can be made. The caller owns both ends.
bool CreatePipeHandles(int& ReadHandle, int& WriteHandle, int BufferSize);

enum TProcessOption : uint32_t {
  poRunSuspended = 1u << 0,
  poWaitOnExit = 1u << 1,
  poUsePipes = 1u << 2,
  poStderrToOutPut = 1u << 3,
  poNoConsole = 1u << 4,
  poNewConsole = 1u << 5,
  poDefaultErrorMode = 1u << 6,
  poNewProcessGroup = 1u << 7,
  poDebugProcess = 1u << 8,
  poDebugOnlyThisProcess = 1u << 9,
};
using TProcessOptions = uint32_t;

enum class TProcessPriority { ppHigh, ppIdle, ppNormal, ppRealTime };

// Splits a command line into words: blanks, tabs, CR and LF separate words outside quotes; a single or a
// double quote opens quoting that the same quote closes; a word that starts and ends with the same quote
// loses both; empty words are dropped.
std::vector<std::string> SplitCommandLine(const std::string& s);

class TProcess {
 public:
  TProcess() = default;
  virtual ~TProcess();
  TProcess(const TProcess&) = delete;
  TProcess& operator=(const TProcess&) = delete;

  // Starts the program. Raises EProcess "Cannot execute empty command-line" with nothing to start and
  // "Failed to execute <command> : <error number>" when it cannot be started.
  virtual void Execute();
  // Waits for the end without limit; true when the wait succeeded.
  bool WaitOnExit();
  // Asks to end: SIGTERM to the program's group, SIGKILL after a grace period; waits for the end. The exit
  // status becomes AExitCode. Only while it runs; true when it was stopped.
  virtual bool Terminate(int AExitCode);
  virtual bool Suspend();
  virtual bool Resume();
  virtual void CloseInput();
  virtual void CloseOutput();
  virtual void CloseStderr();

  bool Running();
  void SetRunning(bool value);
  int ExitStatus();
  int ExitCode();

  TProcessOptions Options() const { return FProcessOptions; }
  void SetOptions(TProcessOptions value);
  const std::string& ApplicationName() const { return FApplicationName; }
  void SetApplicationName(const std::string& v) { FApplicationName = v; }
  const std::string& CommandLine() const { return FCommandLine; }
  // Also splits the line into Parameters and takes the first word as Executable.
  void SetCommandLine(const std::string& s);
  const std::string& CurrentDirectory() const { return FCurrentDirectory; }
  void SetCurrentDirectory(const std::string& v) { FCurrentDirectory = v; }
  std::vector<std::string>& Environment() { return FEnvironment; }
  const std::string& Executable() const { return FExecutable; }
  void SetExecutable(const std::string& v) { FExecutable = v; }
  std::vector<std::string>& Parameters() { return FParameters; }
  TProcessPriority Priority() const { return FProcessPriority; }
  void SetPriority(TProcessPriority v) { FProcessPriority = v; }
  int PipeBufferSize() const { return FPipeBufferSize; }
  void SetPipeBufferSize(int v) { FPipeBufferSize = v; }
  // How long Terminate waits after SIGTERM before it kills.
  int TerminateGraceMs() const { return FTerminateGraceMs; }
  void SetTerminateGraceMs(int v) { FTerminateGraceMs = v; }

  int ProcessID() const { return FProcessID; }
  TOutputPipeStream* Input() { return FInputStream.get(); }
  TInputPipeStream* Output() { return FOutputStream.get(); }
  // The error stream; the output stream when errors go to the output.
  TInputPipeStream* Stderr() { return FStderrStream ? FStderrStream.get() : FOutputStream.get(); }
  // Readable once the program has ended (-1 where the kernel cannot tell), for polling with the pipes.
  int ExitHandle() const { return FChild.ExitFd; }

 private:
  std::vector<std::string> BuildArgv() const;
  std::string DisplayCommandLine() const;

  TProcessOptions FProcessOptions = 0;
  int FProcessID = 0;
  std::string FApplicationName;
  std::string FCommandLine;
  std::string FCurrentDirectory;
  std::vector<std::string> FEnvironment;
  std::string FExecutable;
  std::vector<std::string> FParameters;
  TProcessPriority FProcessPriority = TProcessPriority::ppNormal;
  int FPipeBufferSize = 1024;
  int FTerminateGraceMs = 1000;
  bool FRunning = false;
  int FExitCode = 0;
  TChildProcess FChild;
  std::unique_ptr<TOutputPipeStream> FInputStream;
  std::unique_ptr<TInputPipeStream> FOutputStream;
  std::unique_ptr<TInputPipeStream> FStderrStream;
};

// Called about every 100 ms while the program runs, and whenever it printed, with the output text just read
// (possibly empty) and all of its error output so far; true stops the program.
using TOnOutput = std::function<bool(const std::string& newOutput, const std::string& stderrSoFar)>;

// Runs the (not yet started) process to its end with pipes, appending its output and error output. 0 with
// ExitStatus set when it ran; 1 on any error (Output keeps what was read). The process is consumed.
int RunCommandCapture(std::unique_ptr<TProcess> Process, std::string& Output, std::string& Stderr,
                      const TOnOutput& OnOutput, int& ExitStatus);

// Runs Exe with Args and Options (run suspended and wait on exit taken out); true only when it ran and
// exited with 0. Output and Stderr are cleared first.
bool RunCommand(const std::string& Exe, const std::vector<std::string>& Args, std::string& Output,
                std::string& Stderr, TProcessOptions Options = 0, const TOnOutput& OnOutput = {});

}  // namespace tidewell
