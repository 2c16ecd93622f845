/*
 * Exercises the serial send thread and its queue: first TDataBuffer alone, then TComSendThread on
 * a pseudo-terminal whose master side plays the far end. Outgoing bytes go from AddItem into the
 * queue, and the port thread writes them to the line, where the test reads them back. Incoming
 * bytes written to the master reach the receive callback. SetPortSettings comes before Initialize,
 * since a thread that has never started only stores the settings. The port thread works on its own
 * time, so the tests wait for its effects with WaitUntil or a timed read.
 */
#include "node/com_send_thread.h"

#include "testsupport/fake_clock.h"
#include "testsupport/node_harness.h"
#include "testsupport/pty_pair.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

namespace tidewell {
namespace {

using namespace std::chrono_literals;
using test::GatewayPeer;
using test::PtyPair;
using test::WaitUntil;

// Builds a recognisable item: Numbered(7, 8) gives "#7;.....". The resize also cuts, so size must
// be at least the number of digits plus 2 or the ';' that ends the number is lost.
std::string Numbered(int i, size_t size) {
  std::string s(1, '#');
  s += std::to_string(i);
  s += ';';
  s.resize(size, '.');
  return s;
}

// ---------------------------------------------------------------------------------------------------------
// The queue

TEST(DataBuffer, HoldsAtMost501AndDropsOneOfThe166OldestAtRandom) {
  TDataBuffer buffer;
  for (int i = 0; i < 501; ++i) buffer.Add(Numbered(i, 8));
  // Above 500 only from the 502nd on.
  ASSERT_EQ(buffer.Count(), 501);
  for (int i = 0; i < 501; ++i)
    ASSERT_EQ(std::string_view(reinterpret_cast<const char*>(buffer.At(i).Ptr()), 8), Numbered(i, 8));

  // Positions in the full queue, 0 being the oldest, from which an item was dropped in some round.
  std::set<int> droppedPositions;
  int next = 501;
  // The number of rounds makes missing an end practically impossible: with 166 equal choices each
  // position is expected about 18 times in 3000 rounds. The numbers run up to 3500, which still
  // fits the 8 bytes of an item.
  for (int round = 0; round < 3000; ++round) {
    // A copy of the queue before the Add, the only way to tell afterwards which item went.
    std::vector<std::string> before;
    for (int i = 0; i < buffer.Count(); ++i)
      before.emplace_back(reinterpret_cast<const char*>(buffer.At(i).Ptr()), buffer.At(i).Size());
    const std::string newest = Numbered(next++, 8);
    buffer.Add(newest);
    ASSERT_EQ(buffer.Count(), 501);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.At(500).Ptr()), 8), newest);
    // Exactly one item is gone, and it was one of the 166 oldest.
    int dropped = -1;
    // Walks the old copy with i and the new queue with j. If item 7 was dropped, before[7] differs
    // from At(7), which now holds the former item 8, so j stays at 7 and the rest match again one
    // place lower. This needs every text to be different, which the running number ensures. The
    // limit of 500 keeps j off the newest item, which the old copy cannot contain.
    for (int i = 0, j = 0; i < 501; ++i) {
      if (j < 500 && before[static_cast<size_t>(i)] ==
                         std::string(reinterpret_cast<const char*>(buffer.At(j).Ptr()), buffer.At(j).Size())) {
        ++j;
      } else {
        ASSERT_EQ(dropped, -1) << "two items dropped";
        dropped = i;
      }
    }
    ASSERT_GE(dropped, 0);
    ASSERT_LT(dropped, 166);
    droppedPositions.insert(dropped);
  }
  // Uniform over the 166: both ends are reached.
  EXPECT_EQ(*droppedPositions.begin(), 0);
  EXPECT_EQ(*droppedPositions.rbegin(), 165);
}

// The queue is first in, first out, and Get reports an empty queue by returning false. Each
// successful Get puts a new item into the same pointer.
TEST(DataBuffer, HandsOutItemsOldestFirst) {
  TDataBuffer buffer;
  buffer.Add(std::string_view("ab"));
  const uint8_t bytes[] = {1, 2, 3};
  buffer.Add(std::span<const uint8_t>(bytes));
  std::unique_ptr<TSendData> item;
  ASSERT_TRUE(buffer.Get(item));
  EXPECT_EQ(item->Size(), 2u);
  ASSERT_TRUE(buffer.Get(item));
  EXPECT_EQ(item->Size(), 3u);
  EXPECT_EQ(item->Ptr()[2], 3);
  EXPECT_FALSE(buffer.Get(item));

  // Bytes and a length: the first bytes, the whole array for a length of 0 or past its end.
  buffer.Add(std::span<const uint8_t>(bytes), 2);
  buffer.Add(std::span<const uint8_t>(bytes), 0);
  buffer.Add(std::span<const uint8_t>(bytes), 7);
  for (size_t expected : {2u, 3u, 3u}) {
    ASSERT_TRUE(buffer.Get(item));
    EXPECT_EQ(item->Size(), expected);
    EXPECT_EQ(item->Ptr()[0], 1);
  }
}

// Only an exact text from the table counts, and everything else falls back to 4800. That covers a
// leading space, the empty text, a higher rate that is not listed, and "0x2580", which is 9600 in
// hexadecimal.
TEST(ComSendThread, BaudRateFromTextKnowsTheTableOnly) {
  struct Case {
    const char* text;
    int32_t rate;
  } cases[] = {{"1200", 1200},   {"2400", 2400},   {"4800", 4800},     {"9600", 9600},     {"19200", 19200},
               {"38400", 38400}, {"57600", 57600}, {"115200", 115200}, {"230400", 230400}, {"460800", 460800},
               {"921600", 4800}, {"", 4800},       {" 9600", 4800},    {"abc", 4800},      {"0x2580", 4800}};
  for (const auto& c : cases) EXPECT_EQ(BaudRateFromText(c.text), c.rate) << c.text;
  // The options' texts are the port's own table.
  const auto texts = BaudRateTexts();
  const auto port = TSerialPort::BaudRateTexts();
  // The form of std::equal with both ends also compares the lengths, so a rate missing from either
  // table fails the test.
  EXPECT_TRUE(std::equal(texts.begin(), texts.end(), port.begin(), port.end()));
}

// ---------------------------------------------------------------------------------------------------------
// Opening and closing

TEST(ComSendThread, AThreadThatNeverStartedEndsAtOnce) {
  TComSendThread thread;
  // A marker value: without a port name Initialize returns false but leaves the text alone, so a
  // caller cannot rely on the text to detect this case.
  std::string error = "unchanged";
  EXPECT_FALSE(thread.Initialize(error));
  EXPECT_EQ(error, "unchanged");
  EXPECT_FALSE(thread.Started());
  EXPECT_EQ(thread.PortName(), "");
  EXPECT_EQ(thread.BaudRate(), 4800);
  EXPECT_EQ(thread.TerminateAndWaitEnd(), 0);
}

TEST(ComSendThread, AMissingDeviceStartsTheThreadAndReturnsTheSystemText) {
  // The directory is empty, so the device name below cannot exist and opening it gives ENOENT.
  test::TempDir dir;
  TComSendThread thread;
  std::string error;
  // Stored on a closed port without opening it.
  EXPECT_TRUE(thread.SetPortSettings((dir / "ttyUSB9").string(), 115200, error));
  EXPECT_EQ(error, "");
  EXPECT_FALSE(thread.Started());
  EXPECT_FALSE(thread.Initialize(error));
  EXPECT_EQ(error, std::strerror(ENOENT));
  // A failed open does not keep the thread from starting. The reason goes to the caller's error
  // text, while LastError stays empty.
  EXPECT_TRUE(thread.Started());
  EXPECT_FALSE(thread.IsComOpen());
  EXPECT_EQ(thread.LastError(), "");
}

TEST(ComSendThread, RefusedLineSettingsAreReportedAsSuch) {
  test::TempDir dir;
  TComSendThread thread;
  std::string error;
  // An ordinary file can be opened but is no terminal, so the failure comes from the line settings
  // (ENOTTY) and not from the open. The fixed prefix is what separates the two cases for the
  // reader of the message.
  thread.SetPortSettings(dir.Write("notatty", "").string(), 4800, error);
  EXPECT_FALSE(thread.Initialize(error));
  EXPECT_EQ(error, std::string("Failed to set com port state. System reports: ") + std::strerror(ENOTTY));
  EXPECT_FALSE(thread.IsComOpen());
}

// The settings a shell sees on the line, read with stty on the device.
std::string SttyOf(const PtyPair& pty) {
  // Standard error is merged in, so that a complaint from stty itself appears in the text a failed
  // check prints.
  const std::string command = "stty -a -F " + pty.SlavePath() + " 2>&1";
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof(buffer), p)) out.append(buffer, n);
    pclose(p);
  }
  return out;
}

// Finds a whole word, bounded by the text's ends, a space, a line break or ';'. A plain search for
// "icanon" would also hit "-icanon", which means the opposite.
bool HasWord(const std::string& text, const std::string& word) {
  size_t at = 0;
  while ((at = text.find(word, at)) != std::string::npos) {
    const bool startOk = at == 0 || text[at - 1] == ' ' || text[at - 1] == '\n' || text[at - 1] == ';';
    const size_t end = at + word.size();
    const bool endOk = end == text.size() || text[end] == ' ' || text[end] == '\n' || text[end] == ';';
    if (startOk && endOk) return true;
    // This hit was part of a longer word; go on behind it, which also guarantees that the loop
    // advances.
    at = end;
  }
  return false;
}

TEST(ComSendThread, OpensACookedLineRaw8N1AsSttyShows) {
  if (geteuid() != 0) GTEST_SKIP() << "stty cannot open a line held exclusively unless run as root";
  PtyPair pty;
  ASSERT_TRUE(pty.Ok()) << pty.Error();
  termios tio{};
  ASSERT_EQ(tcgetattr(pty.SlaveFd(), &tio), 0);
  // Puts the line into the opposite of the wanted state, with echo, line editing, output
  // translation, parity and two stop bits. Otherwise the checks below could pass without
  // Initialize having set anything.
  tio.c_lflag |= ECHO | ICANON;
  tio.c_oflag |= OPOST | ONLCR;
  tio.c_cflag |= PARENB | CSTOPB;
  ASSERT_EQ(tcsetattr(pty.SlaveFd(), TCSANOW, &tio), 0);
  ASSERT_TRUE(HasWord(SttyOf(pty), "icanon"));

  TComSendThread thread;
  std::string error;
  ASSERT_TRUE(thread.SetPortSettings(pty.SlavePath(), 460800, error));
  ASSERT_TRUE(thread.Initialize(error)) << error;
  const std::string stty = SttyOf(pty);
  for (const char* word :
       {"speed 460800 baud", "-icanon", "-echo", "-opost", "cs8", "-parenb", "-cstopb", "-crtscts", "-ixon", "-icrnl"})
    EXPECT_NE(stty.find(word), std::string::npos) << word << " in\n" << stty;
  // The switched-off flags above carry their '-' and can be found by plain search; the absence of
  // the bare word needs HasWord.
  EXPECT_FALSE(HasWord(stty, "icanon")) << stty;
}

TEST(ComSendThread, ASecondPortOnTheSameDeviceIsRefusedUntilTheFirstCloses) {
  PtyPair pty;
  ASSERT_TRUE(pty.Ok()) << pty.Error();
  TComSendThread first, second;
  std::string error;
  first.SetPortSettings(pty.SlavePath(), 4800, error);
  // Storing the same device in two threads is no conflict; the line is claimed only when it is
  // opened.
  second.SetPortSettings(pty.SlavePath(), 4800, error);
  ASSERT_TRUE(first.Initialize(error)) << error;
  EXPECT_FALSE(second.Initialize(error));
  // The first thread holds the line exclusively, and the system's own text for that reaches the
  // caller without a prefix.
  EXPECT_EQ(error, std::strerror(EBUSY));
  first.Release();
  EXPECT_FALSE(first.IsComOpen());
  EXPECT_TRUE(second.Initialize(error)) << error;
  // And the first can open again after the second let go.
  second.Release();
  EXPECT_TRUE(first.Initialize(error)) << error;
}

TEST(ComSendThread, SameSettingsChangeNothingAndOtherNamesReopen) {
  PtyPair pty;
  ASSERT_TRUE(pty.Ok()) << pty.Error();
  test::TempDir dir;
  // Two names for the same line that differ in letter case only.
  const auto upper = dir / "Port";
  const auto lower = dir / "port";
  std::filesystem::create_symlink(pty.SlavePath(), upper);
  std::filesystem::create_symlink(pty.SlavePath(), lower);

  TComSendThread thread;
  std::string error;
  ASSERT_TRUE(thread.SetPortSettings(upper.string(), 4800, error));
  ASSERT_TRUE(thread.Initialize(error)) << error;
  GatewayPeer peer(pty);
  thread.AddItem("hello");
  ASSERT_EQ(peer.ReadBytes(5), "hello");
  // The peer can have the bytes before the port thread has counted them. The counter must have
  // reached 5 here, or the checks for a reset to 0 would prove nothing.
  ASSERT_TRUE(WaitUntil([&] { return thread.TotalSend() == 5; }));

  // The bytes-written counter starts at 0 at every opening: it shows whether the port was reopened.
  EXPECT_TRUE(thread.SetPortSettings(upper.string(), 4800, error));
  EXPECT_EQ(thread.TotalSend(), 5);
  EXPECT_TRUE(thread.IsComOpen());

  // Port names are compared with regard to letter case, so "port" after "Port" counts as another
  // port and is reopened even though both lead to the same line. The counter falls from 5 to 0.
  EXPECT_TRUE(thread.SetPortSettings(lower.string(), 4800, error)) << error;
  EXPECT_EQ(thread.TotalSend(), 0);
  EXPECT_TRUE(thread.IsComOpen());
  EXPECT_EQ(thread.PortName(), lower.string());

  EXPECT_TRUE(thread.SetPortSettings(lower.string(), 9600, error)) << error;
  EXPECT_EQ(thread.BaudRate(), 9600);
  EXPECT_TRUE(thread.IsComOpen());
  thread.AddItem("again");
  // ReadBytes takes and returns totals: everything the peer has received since it was made, not
  // just what is new.
  EXPECT_EQ(peer.ReadBytes(10), "helloagain");
}

// ---------------------------------------------------------------------------------------------------------
// Writing

TEST(ComSendThread, ItemsAreWrittenWholeAndInOrderAcrossPartialWrites) {
  PtyPair pty;
  ASSERT_TRUE(pty.Ok()) << pty.Error();
  TComSendThread thread;
  std::string error;
  thread.SetPortSettings(pty.SlavePath(), 460800, error);
  ASSERT_TRUE(thread.Initialize(error)) << error;

  // Items far larger than the line's buffer go out in many partial writes; every byte value, LF included,
  // must leave unchanged.
  std::string expected;
  for (int i = 0; i < 60; ++i) {
    // Every tenth item has 40000 bytes, the others from 38 (item 1) to 2184 (item 59). The 60
    // items stay far below the queue's limit, so none may be dropped although nobody reads yet.
    std::string item = Numbered(i, i % 10 == 0 ? 40000 : 1 + static_cast<size_t>(i) * 37);
    // Byte 12 onwards is filled with a pattern, which leaves the number at the front readable. As
    // 7 is odd, any 256 bytes in a row take all 256 values, and adding i shifts the pattern from
    // item to item, so swapped pieces show up.
    for (size_t k = 12; k < item.size(); ++k) item[k] = static_cast<char>((k * 7 + static_cast<size_t>(i)) & 0xFF);
    thread.AddItem(item);
    expected += item;
  }
  thread.AddItem(std::string_view());  // nothing
  GatewayPeer peer(pty);
  const std::string got = peer.ReadBytes(expected.size(), 30s);
  ASSERT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected) << "bytes differ or are out of order";
  EXPECT_TRUE(WaitUntil([&] { return thread.TotalSend() == static_cast<int64_t>(expected.size()); }));
}

TEST(ComSendThread, ItemsAddedWhileClosedAreDropped) {
  PtyPair pty;
  ASSERT_TRUE(pty.Ok()) << pty.Error();
  TComSendThread thread;
  std::string error;
  thread.SetPortSettings(pty.SlavePath(), 4800, error);
  // Having settings is not enough: until the port is open an item is discarded at once and not
  // kept for later.
  thread.AddItem("before");
  EXPECT_EQ(thread.BufferedItems(), 0);
  ASSERT_TRUE(thread.Initialize(error)) << error;
  thread.AddItem("during");
  GatewayPeer peer(pty);
  EXPECT_EQ(peer.ReadBytes(6), "during");
  thread.Release();
  thread.AddItem("after");
  EXPECT_EQ(thread.BufferedItems(), 0);
  // Asks for one byte more than expected, so the read runs into its timeout. Had "after" been
  // sent, a seventh byte would turn up here.
  EXPECT_EQ(peer.ReadBytes(7, 100ms), "during");
}

TEST(ComSendThread, AnItemOfBytesAndALengthSendsTheFirstBytesOfTheArray) {
  PtyPair pty;
  ASSERT_TRUE(pty.Ok()) << pty.Error();
  TComSendThread thread;
  std::string error;
  thread.SetPortSettings(pty.SlavePath(), 4800, error);
  ASSERT_TRUE(thread.Initialize(error)) << error;
  const std::vector<uint8_t> bytes = {'a', 'b', 'c', 'd', 'e', 'f'};
  thread.AddItem(bytes, 3);
  // Differs from TDataBuffer::Add, where a length of 0 stands for the whole array.
  thread.AddItem(bytes, 0);   // nothing
  thread.AddItem(bytes, 99);  // never past the array's end
  thread.AddItem(std::span<const uint8_t>(bytes));
  GatewayPeer peer(pty);
  EXPECT_EQ(peer.ReadBytes(15), "abcabcdefabcdef");
  // One byte beyond the expected 15 again, to show that the item of length 0 added nothing.
  EXPECT_EQ(peer.ReadBytes(16, 100ms), "abcabcdefabcdef");
}

TEST(ComSendThread, AFarEndThatDoesNotReadCapsTheQueueAndKeepsTheNewest) {
  PtyPair pty;
  ASSERT_TRUE(pty.Ok()) << pty.Error();
  TComSendThread thread;
  std::string error;
  thread.SetPortSettings(pty.SlavePath(), 4800, error);
  ASSERT_TRUE(thread.Initialize(error)) << error;
  // Numbers run on through both calls of add, so a higher number always means a later item.
  int items = 0;
  int most = 0;
  const auto add = [&](int n) {
    for (int i = 0; i < n; ++i) {
      thread.AddItem(Numbered(items++, 100));
      // Sampled after each single item, because a queue that grew too long for a moment would not
      // show in the final count.
      most = std::max(most, thread.BufferedItems());
    }
  };
  add(3000);
  // On a loaded machine the port thread may still be moving items into the line's buffer: wait until it
  // is stuck on the full line (the queue stops changing), then fill the queue again.
  int stable = 0;
  // Stuck means 20 samples in a row without change, about 200 ms. The start value -1 matches no
  // count, and the limit on tries ends the wait after roughly 10 seconds.
  for (int previous = -1, tries = 0; stable < 20 && tries < 1000; ++tries) {
    std::this_thread::sleep_for(10ms);
    const int now = thread.BufferedItems();
    stable = now == previous ? stable + 1 : 0;
    previous = now;
  }
  // More than the queue can hold, so it ends up full even if the port thread had emptied it before
  // getting stuck.
  add(1000);
  EXPECT_LE(most, 501);
  EXPECT_EQ(thread.BufferedItems(), 501);

  // Once the far end reads, what went out is in the order it was queued and ends with the newest item.
  GatewayPeer peer(pty);
  // Item 3999, as 4000 were added. Dropping hits only the oldest third of the queue, so the newest
  // item is sure to arrive and can mark the end.
  const std::string last = Numbered(items - 1, 100);
  const std::string got =
      peer.ReadBytes(0, 0ms) + pty.ReadMasterUntil([&](const std::string& g) { return g.ends_with(last); }, 30s);
  ASSERT_TRUE(got.ends_with(last));
  // Items may be missing as a whole but never in part, so the total stays a multiple of 100.
  ASSERT_EQ(got.size() % 100, 0u);
  int previous = -1;
  for (size_t at = 0; at < got.size(); at += 100) {
    // Skips the '#'; for "3999;." the conversion stops at the ';'.
    const int n = std::stoi(got.substr(at + 1, 6));
    // Gaps are allowed, since dropped items leave them, but a number may neither repeat nor go
    // back.
    EXPECT_GT(n, previous) << "item " << n << " after " << previous;
    previous = n;
  }
  EXPECT_LT(got.size() / 100, static_cast<size_t>(items));
}

// ---------------------------------------------------------------------------------------------------------
// Reading

TEST(ComSendThread, TheReceiveCallbackRunsOnThePortThreadWithEveryByte) {
  PtyPair pty;
  ASSERT_TRUE(pty.Ok()) << pty.Error();
  TComSendThread thread;
  // Guards got and threads, which the callback fills on the port thread while the test reads them.
  std::mutex lock;
  std::string got;
  std::set<std::thread::id> threads;
  thread.SetOnReceive([&](std::span<const uint8_t> buffer, uint32_t n, int32_t& count) {
    std::lock_guard g(lock);
    got.append(reinterpret_cast<const char*>(buffer.data()), n);
    threads.insert(std::this_thread::get_id());
    ++count;
  });
  std::string error;
  thread.SetPortSettings(pty.SlavePath(), 115200, error);
  ASSERT_TRUE(thread.Initialize(error)) << error;
  // 50 items of 97 bytes, 4850 in all.
  std::string sent;
  for (int i = 0; i < 50; ++i) sent += Numbered(i, 97);
  // More than one read buffer's worth.
  ASSERT_TRUE(pty.WriteMaster(sent));
  ASSERT_TRUE(WaitUntil([&] {
    std::lock_guard g(lock);
    return got.size() >= sent.size();
  }));
  std::lock_guard g(lock);
  EXPECT_TRUE(got == sent);
  EXPECT_EQ(threads.size(), 1u);
  // Together with the count of 1 above, this shows that the callback ran on a single thread and
  // that it was not the test's own.
  EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
  EXPECT_EQ(thread.TotalRead(), static_cast<int64_t>(sent.size()));
}

TEST(ComSendThread, RatesAreCountsOfTheLastSecond) {
  // The fake clock is installed before the thread exists, so the thread's first time window
  // already starts on it. Time then moves only through Advance.
  test::FakeClock clock;
  test::ScopedProcessClock installed(clock);
  PtyPair pty;
  ASSERT_TRUE(pty.Ok()) << pty.Error();
  TComSendThread thread;
  std::atomic<int64_t> readBytes{0};
  thread.SetOnReceive([&](std::span<const uint8_t>, uint32_t n, int32_t& count) {
    // One message per 10 bytes.
    count += static_cast<int32_t>(n / 10);
    readBytes += n;
  });
  std::string error;
  thread.SetPortSettings(pty.SlavePath(), 4800, error);
  ASSERT_TRUE(thread.Initialize(error)) << error;
  TComStats stats;
  thread.GetStatistics(stats);
  // No window has been completed yet, and until then the rate reads 0.
  EXPECT_EQ(stats.BytesSendPerSec, 0);

  for (int i = 0; i < 10; ++i) thread.AddItem(Numbered(i, 20));
  GatewayPeer peer(pty);
  ASSERT_EQ(peer.ReadBytes(200).size(), 200u);
  ASSERT_TRUE(pty.WriteMaster(std::string(50, 'x')));
  ASSERT_TRUE(WaitUntil([&] { return readBytes == 50; }));
  // Exactly one second has not passed yet: the window stays open.
  clock.Advance(1.0);
  clock.Advance(0.001);
  ASSERT_TRUE(WaitUntil([&] {
    thread.GetStatistics(stats);
    return stats.BytesSendPerSec > 0;
  }));
  // The counts are divided by the time that really passed, not by a nominal second: 200 bytes in
  // 1.001 s give 199.80. Dividing by 1 would give 200 and miss the tolerance of 0.01.
  EXPECT_NEAR(stats.BytesSendPerSec, 200 / 1.001, 0.01);
  EXPECT_NEAR(stats.MessagesSendPerSec, 10 / 1.001, 0.01);
  EXPECT_NEAR(stats.BytesReceivedPerSec, 50 / 1.001, 0.01);
  EXPECT_NEAR(stats.MessagesReceivedPerSec, 5 / 1.001, 0.01);

  // A quiet second.
  clock.Advance(1.5);
  ASSERT_TRUE(WaitUntil([&] {
    thread.GetStatistics(stats);
    return stats.BytesSendPerSec == 0;
  }));
  EXPECT_EQ(stats.MessagesSendPerSec, 0);
  EXPECT_EQ(stats.BytesReceivedPerSec, 0);
  EXPECT_EQ(stats.MessagesReceivedPerSec, 0);
}

// ---------------------------------------------------------------------------------------------------------
// A line that fails while in use

TEST(ComSendThread, AFarEndThatGoesAwayIsReportedWithoutSpinningAndTheLineComesBack) {
  test::TempDir dir;
  auto pty = std::make_unique<PtyPair>();
  ASSERT_TRUE(pty->Ok()) << pty->Error();
  // A stable name for a device that comes and goes, like /dev/serial/by-id/... for a USB adapter.
  const auto link = dir / "gateway";
  std::filesystem::create_symlink(pty->SlavePath(), link);

  TComSendThread thread;
  std::atomic<int> reads{0};
  thread.SetOnReceive([&](std::span<const uint8_t>, uint32_t n, int32_t&) { reads += static_cast<int>(n); });
  std::string error;
  thread.SetPortSettings(link.string(), 115200, error);
  ASSERT_TRUE(thread.Initialize(error)) << error;
  ASSERT_TRUE(pty->WriteMaster("ab"));
  // Proves that the line works before it is broken, and fixes the count at 2 for the check at the
  // end.
  ASSERT_TRUE(WaitUntil([&] { return reads == 2; }));

  pty->CloseMaster();
  ASSERT_TRUE(WaitUntil([&] { return !thread.LastError().empty(); })) << "the failure was not reported";
  // The message names the port as it was configured, here the link, and not the device behind it.
  EXPECT_NE(thread.LastError().find(link.string()), std::string::npos) << thread.LastError();
  EXPECT_FALSE(thread.IsComOpen());
  // After a failure the port counts as closed, so items are dropped as they are before Initialize.
  thread.AddItem("lost");
  EXPECT_EQ(thread.BufferedItems(), 0);

  // A thread that spins on a hung-up line burns a core; this one waits. The condition is the fault.
  const double cpu0 = test::ProcessCpuSeconds();
  EXPECT_FALSE(WaitUntil([&] { return test::ProcessCpuSeconds() - cpu0 > 0.2; }, 1000ms))
      << "the port thread keeps the processor busy";

  // The device comes back under the same name: the port opens again by itself.
  pty = std::make_unique<PtyPair>();
  ASSERT_TRUE(pty->Ok()) << pty->Error();
  // A link cannot be created over an existing name, so the old one goes first. For a moment the
  // name does not exist, and an attempt to open it then must not end the retries.
  std::filesystem::remove(link);
  std::filesystem::create_symlink(pty->SlavePath(), link);
  // Wait for the port before adding "back"; an item added while it is still closed would be lost.
  ASSERT_TRUE(WaitUntil([&] { return thread.IsComOpen(); })) << thread.LastError();
  EXPECT_EQ(thread.LastError(), "");
  thread.AddItem("back");
  GatewayPeer peer(*pty);
  EXPECT_EQ(peer.ReadBytes(4), "back");
  ASSERT_TRUE(pty->WriteMaster("cd"));
  // The callback outlives the reopening: 2 bytes from before plus 2 new ones.
  EXPECT_TRUE(WaitUntil([&] { return reads == 4; }));
}

TEST(ComSendThread, AfterAFailureAnotherDeviceCanBeOpened) {
  auto pty = std::make_unique<PtyPair>();
  ASSERT_TRUE(pty->Ok()) << pty->Error();
  TComSendThread thread;
  std::string error;
  thread.SetPortSettings(pty->SlavePath(), 115200, error);
  ASSERT_TRUE(thread.Initialize(error)) << error;
  thread.AddItem("x");
  // The peer is a temporary and is gone at the end of this statement, before the master is closed.
  GatewayPeer(*pty).ReadBytes(1);
  pty->CloseMaster();
  // Writing into the dead line fails as well as reading from it.
  for (int i = 0; i < 3; ++i) thread.AddItem("yy");
  ASSERT_TRUE(WaitUntil([&] { return !thread.LastError().empty(); }));
  EXPECT_FALSE(thread.IsComOpen());

  PtyPair other;
  ASSERT_TRUE(other.Ok()) << other.Error();
  // On a thread that has already been started, new settings open the port within the call, with no
  // further Initialize. This is why the checks below need no waiting, and the old failure text is
  // cleared as well.
  EXPECT_TRUE(thread.SetPortSettings(other.SlavePath(), 115200, error)) << error;
  EXPECT_TRUE(thread.IsComOpen());
  EXPECT_EQ(thread.LastError(), "");
  thread.AddItem("fine");
  EXPECT_EQ(GatewayPeer(other).ReadBytes(4), "fine");
  thread.Release();
  EXPECT_FALSE(thread.IsComOpen());
}

}  // namespace
}  // namespace tidewell
