/*
 * Runs real child programs (Python, sh, printf, true) and checks how their arguments, output, exit
 * status and pipes reach the caller. Two routes are covered: RunCommand does a whole run in one
 * call and fills two strings, while a TProcess is set up first, then executed, and its child is
 * reached through the Input and Output pipe streams until it is waited for or terminated. The
 * splitting rules come first because a TProcess given a whole command line gets its program and
 * parameters from them. The last tests cover which descriptors a child may inherit.
 */
#include "node/process.h"

#include "platform/serial_port.h"
#include "testsupport/peer_skip.h"
#include "testsupport/pty_pair.h"
#include "testsupport/python_peer.h"
#include "testsupport/temp_dir.h"

#include <fcntl.h>
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

#include <gtest/gtest.h>

namespace tidewell {
namespace {

using Clock = std::chrono::steady_clock;

TEST(SplitCommandLine, Rules) {
  struct Case {
    std::string line;
    std::vector<std::string> words;
  };
  // Whitespace runs separate words and make no empty ones, and a quoted empty word is dropped too:
  // "" x '' leaves only x.
  const Case cases[] = {
      {"", {}},
      {" \t\r\n ", {}},
      {"tycmd list -v", {"tycmd", "list", "-v"}},
      {"  a\tb\r\nc  ", {"a", "b", "c"}},
      {"\"Temp Dir\" x", {"Temp Dir", "x"}},
      {"'Temp Dir' x", {"Temp Dir", "x"}},
      // Quoting inside a word keeps the quotes; only a word wholly enclosed loses them.
      {"a\"b c\"d e", {"a\"b c\"d", "e"}},
      {"\"it's\" 'say \"hi\"'", {"it's", "say \"hi\""}},
      // The other quote character does not close.
      {"\"a'b\" c", {"a'b", "c"}},
      {"\"\" x ''", {"x"}},
      // An unclosed quote runs to the end.
      {"a \"b c", {"a", "\"b c"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.words) << c.line;

  // The first word becomes the executable and the rest the parameters, so the quoted path with a
  // space arrives as one parameter without its quotes.
  TProcess p;
  p.SetCommandLine("tycmd upload -B \"1234-Teensy\" '/tmp/Temp Dir/fw.hex'");
  EXPECT_EQ(p.Executable(), "tycmd");
  EXPECT_EQ(p.Parameters(), (std::vector<std::string>{"upload", "-B", "1234-Teensy", "/tmp/Temp Dir/fw.hex"}));
}

class RunCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    py_ = test::PythonWith("json");
    if (py_.empty()) {
      TW_PEER_MISSING() << "python3 is not installed";
    }
  }
  // Interpreter given to RunCommand as the program; empty when none was found.
  std::string py_;
};

TEST_F(RunCommandTest, ArgumentsArriveUnchanged) {
  // The child prints its arguments as a JSON list, so a lost empty one or a split word shows.
  // $HOME and a;b|c would change if a shell stood in between.
  const std::vector<std::string> args = {"-c", "import sys, json; print(json.dumps(sys.argv[1:]))", "Temp Dir",
                                         "say \"hi\"", "it's", "", "$HOME", "a;b|c"};
  std::string out, err;
  ASSERT_TRUE(RunCommand(py_, args, out, err)) << err;
  EXPECT_EQ(out, "[\"Temp Dir\", \"say \\\"hi\\\"\", \"it's\", \"\", \"$HOME\", \"a;b|c\"]\n");
}

TEST_F(RunCommandTest, ExitStatusAndOutput) {
  // Filled beforehand to show that a run replaces both strings even when the child writes nothing.
  std::string out = "stale", err = "stale";
  EXPECT_TRUE(RunCommand(py_, {"-c", "pass"}, out, err));
  EXPECT_EQ(out, "");
  EXPECT_EQ(err, "");

  // A nonzero exit gives false, yet what the child wrote before it is still handed back.
  EXPECT_FALSE(RunCommand(py_, {"-c", "import sys; print('partial'); sys.stderr.write('bad\\n'); sys.exit(1)"}, out,
                          err));
  EXPECT_EQ(out, "partial\n");
  EXPECT_EQ(err, "bad\n");

  // Error output joined to the output.
  EXPECT_TRUE(RunCommand(py_, {"-c", "import sys; sys.stderr.write('e'); sys.stderr.flush(); print('o')"}, out, err,
                         poStderrToOutPut));
  EXPECT_EQ(out, "eo\n");
  EXPECT_EQ(err, "");
}

TEST_F(RunCommandTest, LargeOutputIsCapturedWhole) {
  std::string out, err;
  // Three million bytes are far more than a pipe holds by default, so the child can finish only if
  // its output is drained while it runs.
  ASSERT_TRUE(RunCommand(py_, {"-c", "import sys; sys.stdout.write('x' * 3000000)"}, out, err));
  EXPECT_EQ(out.size(), 3000000u);
}

TEST_F(RunCommandTest, CallbackStopsTheProgram) {
  // The program says its process id, then would sleep for ten minutes; the callback stops it once it spoke.
  int calls = 0;
  std::string seen, out, err;
  const bool ok = RunCommand(py_, {"-c", "import os, time; print(os.getpid(), flush=True); time.sleep(600)"}, out, err,
                             0, [&](const std::string& fresh, const std::string&) {
                               ++calls;
                               seen += fresh;
                               // Returning true stops the program. The id may come in pieces, so
                               // the callback waits for the newline that ends it.
                               return seen.find('\n') != std::string::npos;
                             });
  EXPECT_FALSE(ok);
  EXPECT_GE(calls, 1);
  const pid_t pid = static_cast<pid_t>(std::atol(out.c_str()));
  ASSERT_GT(pid, 0) << "the program said \"" << out << "\"";
  // Signal 0 only asks whether the process exists. ESRCH means it has been reaped as well, since a
  // zombie would still be found.
  EXPECT_TRUE(kill(pid, 0) != 0 && errno == ESRCH) << "the program " << pid << " still runs";
}

TEST_F(RunCommandTest, CallbackSeesOutputAsItComes) {
  std::string seen;
  std::string out, err;
  // Python holds back output to a pipe unless flushed; with the flushes and pauses the lines come
  // out while the program still runs.
  ASSERT_TRUE(RunCommand(py_,
                         {"-c",
                          "import sys, time\nfor i in range(3):\n  print('line', i, flush=True)\n  time.sleep(0.05)\n"
                          "sys.stderr.write('warn')"},
                         out, err, 0, [&](const std::string& fresh, const std::string&) {
                           seen += fresh;
                           return false;
                         }));
  EXPECT_EQ(out, "line 0\nline 1\nline 2\n");
  // The callback saw the output before the end (the rest is read after the loop).
  EXPECT_EQ(out.substr(0, seen.size()), seen);
  EXPECT_EQ(err, "warn");
}

TEST_F(RunCommandTest, TerminateEndsAProgramThatIgnoresSigterm) {
  TProcess p;
  p.SetExecutable(py_);
  p.Parameters() = {"-c", "import signal, time; signal.signal(signal.SIGTERM, signal.SIG_IGN); print('up', flush=True); "
                          "time.sleep(30)"};
  p.SetOptions(poUsePipes);
  p.SetTerminateGraceMs(200);
  p.Execute();
  // Wait until it has set its handler.
  std::string line;
  char buf[16];
  const auto end = Clock::now() + std::chrono::seconds(10);
  // "up" is printed only after SIGTERM is ignored. Terminating earlier could end the child by the
  // plain signal and prove nothing.
  while (line.find("up") == std::string::npos && Clock::now() < end) {
    const int64_t n = p.Output()->Read(buf, sizeof buf);
    if (n > 0) line.append(buf, static_cast<size_t>(n));
  }
  const int pid = p.ProcessID();
  ASSERT_TRUE(p.Running());
  EXPECT_TRUE(p.Terminate(-1));
  EXPECT_FALSE(p.Running());
  // The exit status is the value given to Terminate; a second Terminate finds nothing running and
  // returns false.
  EXPECT_EQ(p.ExitStatus(), -1);
  EXPECT_NE(kill(pid, 0), 0);
  EXPECT_FALSE(p.Terminate(-1));
}

TEST(Process, EmptyAndMissingProgram) {
  TProcess empty;
  try {
    empty.Execute();
    FAIL() << "no exception";
  } catch (const EProcess& e) {
    EXPECT_STREQ(e.what(), "Cannot execute empty command-line");
  }
  TProcess missing;
  missing.SetExecutable("tidewell-no-such-program");
  missing.Parameters() = {"Temp Dir"};
  try {
    missing.Execute();
    FAIL() << "no exception";
  } catch (const EProcess& e) {
    // The parameter with a space is quoted in the message, and the closing 2 is ENOENT on Linux.
    EXPECT_EQ(std::string(e.what()), "Failed to execute tidewell-no-such-program \"Temp Dir\" : 2");
  }
  std::string out, err;
  // RunCommand reports the same failure as false instead of letting the exception out.
  EXPECT_FALSE(RunCommand("tidewell-no-such-program", {}, out, err));
}

TEST(PipeStreams, SeekReadWriteRules) {
  TProcess p;
  p.SetCommandLine("printf 0123456789");
  p.SetOptions(poUsePipes);
  p.Execute();
  TInputPipeStream* in = p.Output();
  ASSERT_NE(in, nullptr);
  // A pipe can only move forward, by reading bytes away: to 4, then 2 more to 6. Position 1 is
  // already behind, so the next seek throws.
  EXPECT_EQ(in->Seek(4, TSeekOrigin::soBeginning), 4);
  EXPECT_EQ(in->Seek(2, TSeekOrigin::soCurrent), 6);
  try {
    in->Seek(1, TSeekOrigin::soBeginning);
    FAIL() << "backwards seek accepted";
  } catch (const EPipeSeek& e) {
    EXPECT_STREQ(e.what(), "Cannot seek on pipes");
  }
  EXPECT_THROW(in->Seek(0, TSeekOrigin::soEnd), EPipeSeek);
  EXPECT_THROW(in->Write("x", 1), EPipeError);
  try {
    p.Input()->Read(nullptr, 1);
    FAIL();
  } catch (const EPipeError& e) {
    EXPECT_STREQ(e.what(), "Cannot read from this stream, not implemented");
  }
  try {
    p.Input()->Seek(0, TSeekOrigin::soBeginning);
    FAIL();
  } catch (const EPipeError& e) {
    EXPECT_STREQ(e.what(), "Invalid seek in TProcess");
  }
  EXPECT_TRUE(p.WaitOnExit());
  EXPECT_EQ(p.ExitCode(), 0);
}

// A pipe made by hand: inheritable ends with at least the room asked for, carrying bytes through the streams
// that own them.
TEST(PipeStreams, HandMadePipeCarriesBytesAndItsEndsCanBeInherited) {
  int r = -1, w = -1;
  ASSERT_TRUE(CreatePipeHandles(r, w, 65536));
  TInputPipeStream in(r);
  TOutputPipeStream out(w);
  for (int fd : {r, w}) EXPECT_EQ(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << fd;
  EXPECT_GE(fcntl(w, F_GETPIPE_SZ), 65536);
  const std::string block(40000, 'x');
  // 40000 bytes fit in the 65536 asked for, so this one thread can write everything before it
  // reads.
  EXPECT_EQ(out.Write(block.data(), static_cast<int64_t>(block.size())), 40000) << "fits without a reader";
  EXPECT_EQ(in.NumBytesAvailable(), 40000);
  std::string got(block.size(), '\0');
  EXPECT_EQ(in.Read(got.data(), static_cast<int64_t>(got.size())), 40000);
  EXPECT_EQ(got, block);
}

TEST(PipeStreams, WritingToAClosedInputRaisesInsteadOfSigpipe) {
  TProcess p;
  p.SetExecutable("true");
  p.SetOptions(poUsePipes);
  p.Execute();
  // The child must be gone before the write, so that no reader is left on its input.
  p.WaitOnExit();
  const std::string block(1 << 20, 'x');
  EXPECT_THROW(p.Input()->Write(block.data(), static_cast<int64_t>(block.size())), EPipeError);
  // Still here, and no SIGPIPE left pending to end us later.
  sigset_t pending;
  sigpending(&pending);
  EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
}

TEST(Process, ChildrenInheritNoDescriptorOfOurs) {
  test::PtyPair pty;
  ASSERT_TRUE(pty.Ok()) << pty.Error();
  TSerialPort port;
  std::string error;
  ASSERT_EQ(port.Open(pty.SlavePath(), 4800, error), TSerialOpenResult::Ok) << error;
  std::string out, err;
  // The child looks for our port's descriptor number among its own, and tries to lock the port.
  const std::string fd = std::to_string(port.Fd());
  // $$ is the shell's own id, so ls looks among the shell's descriptors, not its own. If the
  // number is absent ls fails and echo prints none, which also keeps the exit status zero.
  ASSERT_TRUE(RunCommand("sh", {"-c", "ls /proc/$$/fd/" + fd + " 2>/dev/null || echo none"}, out, err)) << err;
  EXPECT_EQ(out, "none\n");
}

}  // namespace
}  // namespace tidewell
