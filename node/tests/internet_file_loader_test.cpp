/*
 * Runs a loader on files on disk and on HTTPS peers that the fixture starts, and checks the order
 * of its events, the bytes that reached memory or the destination, and the error text. A test
 * attaches a Recorder, replaces the pause between steps where it needs to look inside a load,
 * starts the load and waits for the end event before it reads results. The event handlers share
 * state with the waiting test, so mutexes and condition variables carry the hand-over. Each
 * failing load must also leave an empty destination folder.
 */
#include "node/internet_file_loader.h"

#include "testsupport/fake_clock.h"
#include "testsupport/peer_skip.h"
#include "testsupport/scoped_env.h"
#include "testsupport/temp_dir.h"
#include "testsupport/tls_peer.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>

#include <gtest/gtest.h>

#include <atomic>

namespace fs = std::filesystem;

namespace tidewell {
namespace {

// What the loader's events said, in order, with a way to wait for the end.
struct Recorder {
  // Guards log, result and ends. Tests read result and ends without it, but only once WaitEnd has
  // seen the end event or the loader has been destroyed.
  std::mutex m;
  std::condition_variable cv;
  std::vector<std::string> log;
  // Empty until the end event, so that "not ended yet" differs from "ended with false".
  std::optional<bool> result;
  // Counted apart from result, which would look the same after a second end event.
  int ends = 0;

  // The handlers keep a pointer to this Recorder, so it must outlive the load. Attaching a new
  // Recorder to a reused loader sends the next load's events there.
  void Attach(TInternetFileLoader& l) {
    l.SetOnStartUpload([this](int64_t n) { Add("start " + std::to_string(n)); });
    l.SetOnUpload([this](int64_t n) { Add("work " + std::to_string(n)); });
    l.SetOnEndUpload([this](const std::string& msg, bool ok) {
      std::lock_guard lock(m);
      log.push_back("end '" + msg + "' " + (ok ? "true" : "false"));
      result = ok;
      ++ends;
      // Notified with the lock held: the waiter cannot return from WaitEnd and destroy the
      // Recorder while notify_all still uses cv.
      cv.notify_all();
    });
  }
  void Add(const std::string& s) {
    std::lock_guard lock(m);
    log.push_back(s);
  }
  bool WaitEnd(std::chrono::seconds deadline = std::chrono::seconds(20)) {
    std::unique_lock lock(m);
    // The predicate is tested before the first wait, so an end event that came earlier is not
    // missed. After the deadline this gives false instead of hanging the test.
    return cv.wait_for(lock, deadline, [&] { return result.has_value(); });
  }
  std::vector<std::string> Log() {
    std::lock_guard lock(m);
    return log;
  }
};

// Sorted because directory_iterator promises no order. It throws for a missing folder, so an empty
// result also shows that the folder exists.
std::vector<std::string> FilesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(InternetFileLoader, LocalFileStepsOnTheInjectedClock) {
  test::TempDir dir;
  std::string content(2500000, 0);
  // The pattern repeats every 256 bytes, and 1000000 % 256 is 64, so a million-byte piece that is
  // lost, doubled or misplaced does not line up with the original.
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
  const fs::path src = dir.Write("src.bin", content);

  test::FakeClock clock;
  Recorder rec;
  auto loader = std::make_unique<TInternetFileLoader>();
  rec.Attach(*loader);
  // Both start with the opposite of what is expected below, so the checks fail if the pause never
  // runs.
  std::vector<uint8_t> duringLoad = {1};
  bool secondStart = true;
  loader->SetPause([&](int ms) {
    rec.Add("pause " + std::to_string(ms) + " at " + std::to_string(clock.Counter() / 1000000) + " ms");
    duringLoad = loader->GetFileData();
    secondStart = loader->StartLoadFile(src.string(), "");
    // Moves the fake clock by the pause instead of sleeping: 500 / 1000.0 is half a second, which
    // is why the second pause is logged at 500 ms.
    clock.Advance(ms / 1000.0);
  });
  ASSERT_TRUE(loader->StartLoadFile(src.string(), ""));
  ASSERT_TRUE(rec.WaitEnd());
  EXPECT_EQ(rec.Log(), (std::vector<std::string>{"start 2500000", "work 1000000", "pause 500 at 0 ms", "work 2000000",
                                                 "pause 500 at 500 ms", "end '' true"}));
  EXPECT_TRUE(duringLoad.empty());
  EXPECT_FALSE(secondStart);
  // Read straight after the end event, so the data and the idle state must be in place by the time
  // the event fires.
  const std::vector<uint8_t> data = loader->GetFileData();
  EXPECT_EQ(std::string(data.begin(), data.end()), content);
  EXPECT_FALSE(loader->IsLoading());
  EXPECT_EQ(loader->BytesToTransfer(), 2500000);
  // The count stays at the last "work" step: the remaining 500000 bytes are in the data but raise
  // no step of their own.
  EXPECT_EQ(loader->BytesToTransfered(), 2000000);
}

// A file of whole millions of bytes takes a step for every million below its size: the last million is the end,
// not one more step and pause.
TEST(InternetFileLoader, LocalFileOfWholeMillionsStepsBelowItsSizeOnly) {
  test::TempDir dir;
  const fs::path src = dir.Write("src.bin", std::string(2000000, 'x'));
  test::FakeClock clock;
  Recorder rec;
  TInternetFileLoader loader;
  rec.Attach(loader);
  loader.SetPause([&](int ms) {
    rec.Add("pause " + std::to_string(ms));
    clock.Advance(ms / 1000.0);
  });
  ASSERT_TRUE(loader.StartLoadFile(src.string(), ""));
  ASSERT_TRUE(rec.WaitEnd());
  EXPECT_EQ(rec.Log(), (std::vector<std::string>{"start 2000000", "work 1000000", "pause 500", "end '' true"}));
  EXPECT_EQ(loader.GetFileData().size(), 2000000u);
}

TEST(InternetFileLoader, SecondStartFromAnotherThreadWhileLoading) {
  test::TempDir dir;
  // One step fits below 1500000 bytes, so the pause that holds the load runs once.
  const fs::path src = dir.Write("src.bin", std::string(1500000, 'x'));
  TInternetFileLoader loader;
  Recorder rec;
  rec.Attach(loader);
  std::mutex m;
  std::condition_variable cv;
  // A two-way hand-over under m: the pause sets paused to show the load is held, and the test sets
  // release to let it go on.
  bool paused = false, release = false;
  loader.SetPause([&](int) {
    std::unique_lock lock(m);
    paused = true;
    cv.notify_all();
    // The time limit lets the load continue even if release is never set.
    cv.wait_for(lock, std::chrono::seconds(10), [&] { return release; });
  });
  ASSERT_TRUE(loader.StartLoadFile(src.string(), ""));
  {
    std::unique_lock lock(m);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return paused; }));
  }
  EXPECT_TRUE(loader.IsLoading());
  EXPECT_FALSE(loader.StartLoadFile(src.string(), ""));
  EXPECT_TRUE(loader.GetFileData().empty());
  {
    std::lock_guard lock(m);
    release = true;
  }
  cv.notify_all();
  ASSERT_TRUE(rec.WaitEnd());
  EXPECT_EQ(rec.result, true);
  EXPECT_EQ(loader.GetFileData().size(), 1500000u);
}

TEST(InternetFileLoader, FileDestinationAndFailures) {
  test::TempDir dir;
  const fs::path src = dir.Write("src.bin", "small file");
  TInternetFileLoader loader;
  loader.SetPause([](int) {});

  // Into a folder that does not exist yet, over an older file.
  const fs::path dest = dir / "sub" / "deeper" / "copy.bin";
  dir.Write("sub/deeper/copy.bin", "old");
  {
    Recorder rec;
    rec.Attach(loader);
    ASSERT_TRUE(loader.StartLoadFile(src.string(), dest.string()));
    ASSERT_TRUE(rec.WaitEnd());
    EXPECT_EQ(rec.result, true);
    EXPECT_EQ(loader.LastError(), "");
    EXPECT_EQ(test::TempDir::Read(dest), "small file");
    // The exact listing also shows that no temporary file stays beside the copy.
    EXPECT_EQ(FilesIn(dest.parent_path()), (std::vector<std::string>{"copy.bin"}));
    // Only a memory destination gives data.
    EXPECT_TRUE(loader.GetFileData().empty());
  }
  // A missing source: false, and the older destination is gone (it was deleted at the start), no partial file.
  {
    Recorder rec;
    rec.Attach(loader);
    // A missing source is not refused by the call: it returns true, and the failure arrives as an
    // end event with no start event before it.
    ASSERT_TRUE(loader.StartLoadFile((dir / "missing.bin").string(), dest.string()));
    ASSERT_TRUE(rec.WaitEnd());
    EXPECT_EQ(rec.Log(), (std::vector<std::string>{"end '' false"}));
    EXPECT_TRUE(FilesIn(dest.parent_path()).empty());
    EXPECT_EQ(loader.LastError(), (dir / "missing.bin").string() + ": No such file or directory");
  }
  // A destination that cannot be deleted (here a folder with something in it).
  dir.Write("blocked/inside.txt", "x");
  // Here the refusal comes from the call itself, so there is no end event to wait for.
  EXPECT_FALSE(loader.StartLoadFile(src.string(), (dir / "blocked").string()));
  EXPECT_FALSE(loader.IsLoading());
  // An empty destination means memory, but an empty source is refused.
  EXPECT_FALSE(loader.StartLoadFile("", ""));
}

// The peers are started once for the whole suite, while the trust setting and the temporary folder
// are made anew for each test.
class InternetFileLoaderHttps : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_ = new test::HttpsPeers;
    // The error is kept rather than asserted here, so that SetUp can decide for each test: with
    // missing_ set it goes to TW_PEER_MISSING, otherwise the test fails with the text.
    error_ = s_->Start(missing_);
  }
  static void TearDownTestSuite() {
    delete s_;
    s_ = nullptr;
  }
  void SetUp() override {
    if (missing_ && !error_.empty()) {
      TW_PEER_MISSING() << error_;
    }
    ASSERT_TRUE(error_.empty()) << error_;
    // OpenSSL takes its default CA file from this variable, so the peers' certificates can be
    // verified. Held by pointer because the path is known only once the peers exist.
    env_ = std::make_unique<test::ScopedEnv>("SSL_CERT_FILE", s_->pki.CaCert.string());
  }

  // Loads url into dest (empty: memory) and waits for the end.
  bool Load(TInternetFileLoader& loader, const std::string& url, const std::string& dest, Recorder& rec) {
    // Replaces all three event handlers, so a test that needs its own OnUpload during the load
    // sets it after Attach and starts the load itself. False covers a refused start, a wait that
    // ran out and a failed load alike; the log tells them apart.
    rec.Attach(loader);
    if (!loader.StartLoadFile(url, dest)) return false;
    if (!rec.WaitEnd()) return false;
    return *rec.result;
  }

  static test::HttpsPeers* s_;
  static std::string error_;
  static bool missing_;
  std::unique_ptr<test::ScopedEnv> env_;
  test::TempDir dir_;
};
test::HttpsPeers* InternetFileLoaderHttps::s_ = nullptr;
std::string InternetFileLoaderHttps::error_;
bool InternetFileLoaderHttps::missing_ = false;

TEST_F(InternetFileLoaderHttps, WholeBodyToMemoryAndFile) {
  {
    TInternetFileLoader loader;
    Recorder rec;
    ASSERT_TRUE(Load(loader, s_->WwwUrl("/file.bin"), "", rec));
    const std::vector<uint8_t> data = loader.GetFileData();
    EXPECT_EQ(std::string(data.begin(), data.end()), s_->file);
    // -1 stands for a size not known at the start; the transferred count still reaches the full
    // 300000.
    EXPECT_EQ(rec.Log().front(), "start -1");
    EXPECT_EQ(loader.BytesToTransfer(), -1);
    EXPECT_EQ(loader.BytesToTransfered(), 300000);
  }
  {
    TInternetFileLoader loader;
    Recorder rec;
    const fs::path dest = dir_ / "dl" / "chunked.bin";
    ASSERT_TRUE(Load(loader, s_->PyUrl("/chunked/777777"), dest.string(), rec));
    EXPECT_EQ(fs::file_size(dest), 777777u);
    EXPECT_EQ(rec.Log().back(), "end '' true");
  }
  {
    TInternetFileLoader loader;
    Recorder rec;
    // Three redirects are followed, and the first event already carries the final body's size. Six
    // are too many, as FailuresKeepNothing checks.
    ASSERT_TRUE(Load(loader, s_->PyUrl("/redirect/3"), "", rec));
    EXPECT_EQ(loader.GetFileData().size(), 1000u);
    EXPECT_EQ(rec.Log().front(), "start 1000");
  }
}

TEST_F(InternetFileLoaderHttps, FailuresKeepNothing) {
  // Each failure says why, in words a user can act on.
  struct Case {
    std::string name, url, why;
  };
  const Case cases[] = {
      {"stall", s_->PyUrl("/stall"), "timed out"},
      {"above the cap", s_->PyUrl("/chunked/3000000"), "larger than the cap"},
      {"not found", s_->PyUrl("/nothing"), "the server answered with HTTP status 404"},
      {"six redirects", s_->PyUrl("/redirect/6"), "too many redirects"},
      {"no server", "https://127.0.0.1:" + std::to_string(test::FreeTcpPort()) + "/x", "Connection refused"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TInternetFileLoader loader;
    // Only the stalled server needs the short time-out; on a busy machine another server's pause must not read as
    // a stall.
    loader.SetReadTimeoutMs(c.why == "timed out" ? 300 : 20000);
    // Lies below the 3000000 bytes of the "above the cap" case, so that body must be cut off.
    loader.SetMaxBodyBytes(2000000);
    Recorder rec;
    // A folder for each case, so a file left by one cannot be taken for another's.
    const fs::path dest = dir_ / c.name / "out.bin";
    EXPECT_FALSE(Load(loader, c.url, dest.string(), rec));
    EXPECT_EQ(rec.Log().back(), "end '' false");
    EXPECT_EQ(rec.ends, 1);
    EXPECT_TRUE(FilesIn(dest.parent_path()).empty());
    EXPECT_TRUE(loader.GetFileData().empty());
    EXPECT_NE(loader.LastError().find(c.why), std::string::npos) << loader.LastError();
  }
  // A server the trust store does not vouch for.
  {
    // Overrides the fixture's CA file within this block, so the peer's certificate has no trusted
    // issuer.
    test::ScopedEnv other("SSL_CERT_FILE", s_->otherCa.CaCert.string());
    TInternetFileLoader loader;
    Recorder rec;
    EXPECT_FALSE(Load(loader, s_->PyUrl("/len/100"), "", rec));
    // No start event: the load fails before a response is accepted.
    EXPECT_EQ(rec.Log(), (std::vector<std::string>{"end '' false"}));
    EXPECT_TRUE(loader.GetFileData().empty());
    EXPECT_NE(loader.LastError().find("certificate"), std::string::npos) << loader.LastError();
  }
}

TEST_F(InternetFileLoaderHttps, FreeingMidDownloadAbortsAndReportsFirst) {
  const fs::path dest = dir_ / "slow" / "big.bin";
  Recorder rec;
  std::mutex m;
  std::condition_variable cv;
  bool started = false;
  // Declared after everything its handlers use, so if an ASSERT leaves the test early the loader
  // is destroyed first and its handlers still find live objects.
  auto loader = std::make_unique<TInternetFileLoader>();
  rec.Attach(*loader);
  // Takes the place of the Recorder's progress handler; the start and end events still go to rec.
  loader->SetOnUpload([&](int64_t) {
    std::lock_guard lock(m);
    started = true;
    cv.notify_all();
  });
  ASSERT_TRUE(loader->StartLoadFile(s_->PyUrl("/slow/50000000"), dest.string()));
  {
    std::unique_lock lock(m);
    // Waiting for the first progress event makes sure the loader is freed in the middle of the
    // body, not before the download began.
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return started; }));
  }
  // The whole body takes the server over half a minute: a destructor that waited for the download would report
  // success and leave the file.
  loader.reset();
  // Reported before the thread ended (the destructor waited for it).
  EXPECT_EQ(rec.result, false);
  // Aborting from the destructor must not report the end twice.
  EXPECT_EQ(rec.ends, 1);
  EXPECT_TRUE(FilesIn(dest.parent_path()).empty());
}

TEST_F(InternetFileLoaderHttps, CancelFromItsOwnProgressEventEndsTheLoadOnly) {
  const fs::path dest = dir_ / "cancel" / "big.bin";
  TInternetFileLoader loader;
  Recorder rec;
  rec.Attach(loader);
  std::atomic<int> steps{0};
  loader.SetOnUpload([&](int64_t) {
    // Runs inside the load's own event, so a Cancel that waited for the load to finish would wait
    // for itself. Later progress events do not cancel again.
    if (++steps == 1) loader.Cancel();
  });
  ASSERT_TRUE(loader.StartLoadFile(s_->PyUrl("/slow/50000000"), dest.string()));
  ASSERT_TRUE(rec.WaitEnd());
  // An empty optional does not equal false, so this needs a reported failure, not just a missing
  // success.
  EXPECT_EQ(rec.result, false);
  EXPECT_TRUE(FilesIn(dest.parent_path()).empty());
  EXPECT_EQ(loader.LastError(), "cancelled");
  // The next load runs as usual.
  loader.SetOnUpload({});
  Recorder again;
  ASSERT_TRUE(Load(loader, s_->WwwUrl("/file.bin"), "", again));
  EXPECT_EQ(loader.GetFileData().size(), s_->file.size());
  // The "cancelled" text of the earlier load must not survive a successful one.
  EXPECT_EQ(loader.LastError(), "");
}

}  // namespace
}  // namespace tidewell
