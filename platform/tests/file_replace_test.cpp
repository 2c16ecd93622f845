// A replaced file survives a power cut: its new bytes are flushed to disk before the rename puts them in place,
// and the folder, which holds the rename, is flushed after it. Seen from outside the code under test: this test
// program defines fsync itself (as a preloaded library would), records what each call flushed and passes it on.

#include "platform/file_replace.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ini_file.h"
#include "platform/registry.h"
#include "testsupport/scoped_env.h"
#include "testsupport/temp_dir.h"

namespace tidewell::file_replace_test {

// One fsync seen: the path of the descriptor flushed and, at that moment, what the watched file held and what the
// descriptor's own file held.
struct TSync {
  std::string Path;
  std::string WatchedHeld;
  std::string FlushedHeld;
};

struct TSyncLog {
  std::mutex Lock;
  bool On = false;
  std::filesystem::path Watched;
  std::vector<TSync> Syncs;
};

TSyncLog& SyncLog() {
  static TSyncLog log;
  return log;
}

// Records the fsync calls of one scope, with the file whose content is to be seen at each.
class TSyncRecorder {
 public:
  explicit TSyncRecorder(const std::filesystem::path& watched) {
    std::lock_guard<std::mutex> guard(SyncLog().Lock);
    SyncLog().On = true;
    SyncLog().Watched = watched;
    SyncLog().Syncs.clear();
  }
  ~TSyncRecorder() {
    std::lock_guard<std::mutex> guard(SyncLog().Lock);
    SyncLog().On = false;
    SyncLog().Syncs.clear();
  }
  std::vector<TSync> Syncs() {
    std::lock_guard<std::mutex> guard(SyncLog().Lock);
    return SyncLog().Syncs;
  }
};

void RecordSync(int fd) {
  std::lock_guard<std::mutex> guard(SyncLog().Lock);
  if (!SyncLog().On) return;
  std::error_code ec;
  const std::filesystem::path link = "/proc/self/fd/" + std::to_string(fd);
  TSync sync;
  sync.Path = std::filesystem::read_symlink(link, ec).string();
  sync.WatchedHeld = test::TempDir::Read(SyncLog().Watched);
  if (!std::filesystem::is_directory(link, ec)) sync.FlushedHeld = test::TempDir::Read(link);
  SyncLog().Syncs.push_back(sync);
}

}  // namespace tidewell::file_replace_test

// Every fsync of this program passes here first.
extern "C" int fsync(int fd) {
  tidewell::file_replace_test::RecordSync(fd);
  return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace tidewell {
namespace {

using namespace file_replace_test;

// Each way the settings replace a file: the temporary file holding the new bytes is flushed while the file still
// holds the old ones (before the rename), then the folder is flushed once the file holds the new ones (after it).
TEST(ReplaceFileContents, FlushesTheNewBytesBeforeTheRenameAndTheFolderAfterIt) {
  struct Case {
    const char* what;
    const char* file;  // below the temp folder
    const char* initial;
    std::function<bool(const std::filesystem::path& file, std::string& error)> write;
    const char* written;  // a part of the new content
  };
  const Case cases[] = {
      {"a file replaced", "data/file.txt", "old\n",
       [](const std::filesystem::path& file, std::string& error) { return ReplaceFileContents(file, "new", error); },
       "new"},
      {"an ini file written", "data/options.ini", "[Opts]\nPort=/dev/ttyS0\n",
       [](const std::filesystem::path& file, std::string& error) {
         return IniWriteString(file, "Opts", "Port", "/dev/ttyUSB0", error);
       },
       "Port=/dev/ttyUSB0"},
      {"a registry key written", "user/Morrow/Tidewell/registry.json", "{\"Opts\": {\"Port\": \"/dev/ttyS0\"}}\n",
       [](const std::filesystem::path&, std::string& error) {
         return RegistryWriteString(TRegistryRoot::CurrentUser, "software\\Morrow\\Tidewell\\Opts", "Port",
                                    "/dev/ttyUSB0", error);
       },
       "/dev/ttyUSB0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    test::ScopedEnv user("XDG_CONFIG_HOME", (dir / "user").string());
    const std::filesystem::path file = dir.Write(c.file, c.initial);
    const std::string folder = std::filesystem::canonical(file.parent_path()).string();
    std::vector<TSync> syncs;
    {
      TSyncRecorder recorder(file);
      std::string error;
      ASSERT_TRUE(c.write(file, error)) << error;
      syncs = recorder.Syncs();
    }
    ASSERT_NE(test::TempDir::Read(file).find(c.written), std::string::npos);

    const std::string tempPrefix = folder + "/." + file.filename().string() + ".";
    int bytesFlushed = -1, folderFlushed = -1;
    for (int i = 0; i < static_cast<int>(syncs.size()); ++i) {
      const TSync& s = syncs[static_cast<size_t>(i)];
      if (s.Path.rfind(tempPrefix, 0) == 0 && s.FlushedHeld.find(c.written) != std::string::npos &&
          s.WatchedHeld == c.initial && bytesFlushed < 0)
        bytesFlushed = i;
      if (s.Path == folder && s.WatchedHeld.find(c.written) != std::string::npos) folderFlushed = i;
    }
    std::string seen;
    for (const TSync& s : syncs) seen += "  " + s.Path + " (the file held \"" + s.WatchedHeld + "\")\n";
    EXPECT_GE(bytesFlushed, 0) << "the new bytes were not flushed before the rename; flushed:\n" << seen;
    EXPECT_GE(folderFlushed, 0) << "the folder was not flushed after the rename; flushed:\n" << seen;
    EXPECT_LT(bytesFlushed, folderFlushed) << seen;
  }
}

}  // namespace
}  // namespace tidewell
