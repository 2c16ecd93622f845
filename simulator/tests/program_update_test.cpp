// Checking for and installing a newer program: the weekly schedule, the answer to the version description,
// the package installed into a program folder (made with zip, compared with unzip's list and cmp), and the whole
// road against openssl s_server serving an update folder over TLS.

#include "simulator/program_update.h"

#include "foundation/settings.h"
#include "foundation/tests/settings_sandbox.h"
#include "foundation/tests/shell.h"
#include "testsupport/peer_skip.h"
#include "testsupport/scoped_env.h"
#include "testsupport/silent_tcp_server.h"
#include "testsupport/temp_dir.h"
#include "testsupport/tls_peer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tidewell {
namespace {

namespace fs = std::filesystem;
using test::Quoted;
using test::RunTool;
using test::TempDir;

// ---- where the package goes

// The user's own folders as a desktop keeps them: HOME, the user-dirs file (under XDG_CONFIG_HOME or ~/.config)
// and the folders it names, made for each case in a folder of its own.
TEST(ProgramUpdate, ThePackageGoesToTheDownloadsFolderTheDesktopNames) {
  // One desktop layout. Paths are relative to the case's own temp folder, so the real home folder
  // of whoever runs the test plays no part.
  struct Case {
    const char* what;
    std::vector<const char*> folders;  // made under the case's folder
    const char* userDirsFile;          // under the case's folder; "" = none
    const char* userDirs;              // its text; "@" stands for the case's folder
    const char* configHome;            // XDG_CONFIG_HOME under the case's folder; nullptr = unset
    const char* exported;              // XDG_DOWNLOAD_DIR under the case's folder; nullptr = unset
    const char* expected;              // under the case's folder
  };
  // The cases fix the order of the sources: an exported folder, then the user-dirs file, then
  // ~/Downloads, then the data folder. Where a source must lose, its folder is usually created as
  // well, so that a wrong choice is not hidden by a missing folder. $HOMEsick checks that $HOME is
  // replaced just as a whole name. In the text with \xA4 the hex escape ends at the m, which is no
  // hex digit; a following letter from a to f would be swallowed.
  const Case cases[] = {
      {"the desktop's folder, $HOME in quotes",
       {"home/H\xC3\xA4mtningar", "home/Downloads"},
       "home/.config/user-dirs.dirs",
       "# written by "
       "xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOWNLOAD_DIR=\"$HOME/H\xC3\xA4mtningar\"\n",
       nullptr,
       nullptr,
       "home/H\xC3\xA4mtningar"},
      {"an absolute folder with a space and an escaped quote, under XDG_CONFIG_HOME",
       {"disk/my \"dl\"", "home/Downloads"},
       "cfg/user-dirs.dirs",
       "  XDG_DOWNLOAD_DIR=\"@/disk/my \\\"dl\\\"\"\r\n",
       "cfg",
       nullptr,
       "disk/my \"dl\""},
      {"${HOME} and a bare word, the last line counts",
       {"home/First", "home/Second"},
       "home/.config/user-dirs.dirs",
       "XDG_DOWNLOAD_DIR=\"$HOME/First\"\nXDG_DOWNLOAD_DIR=${HOME}/Second\n",
       nullptr,
       nullptr,
       "home/Second"},
      {"a commented line and a relative path are no setting",
       {"home/Downloads", "home/Elsewhere"},
       "home/.config/user-dirs.dirs",
       "#XDG_DOWNLOAD_DIR=\"$HOME/Elsewhere\"\nXDG_DOWNLOAD_DIR=\"Elsewhere\"\nXDG_DOWNLOAD_DIR=\"$HOMEsick\"\n",
       nullptr,
       nullptr,
       "home/Downloads"},
      {"a folder that is not there: ~/Downloads",
       {"home/Downloads"},
       "home/.config/user-dirs.dirs",
       "XDG_DOWNLOAD_DIR=\"$HOME/Gone\"\n",
       nullptr,
       nullptr,
       "home/Downloads"},
      {"no file: ~/Downloads", {"home/Downloads"}, "", "", nullptr, nullptr, "home/Downloads"},
      {"a relative XDG_CONFIG_HOME counts as unset",
       {"home/Mine", "relative"},
       "home/.config/user-dirs.dirs",
       "XDG_DOWNLOAD_DIR=\"$HOME/Mine\"\n",
       "relative",
       nullptr,
       "home/Mine"},
      {"an exported folder comes first",
       {"home/Mine", "session"},
       "home/.config/user-dirs.dirs",
       "XDG_DOWNLOAD_DIR=\"$HOME/Mine\"\n",
       nullptr,
       "session",
       "session"},
      {"nothing there: the per-user data folder", {"home"}, "", "", nullptr, nullptr, "data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TempDir dir;
    const std::string root = dir.Path().string();
    // The last case creates just home, so the data folder is expected as the answer although it
    // does not exist.
    for (const char* folder : c.folders) fs::create_directories(dir / folder);
    if (*c.userDirsFile) {
      std::string text = c.userDirs;
      // The search starts again from the beginning after each replacement, so the temp folder's
      // own path must hold no '@', or the loop would not end.
      for (size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, root);
      dir.Write(c.userDirsFile, text);
    }
    // XDG_CONFIG_HOME "relative" is given as it stands, not under the case's folder.
    const test::ScopedEnv home("HOME", root + "/home");
    const test::ScopedEnv data("XDG_DATA_HOME", root + "/data");
    // An empty optional removes the variable, so that a value from the environment the tests run
    // in cannot decide a case.
    const test::ScopedEnv config(
        "XDG_CONFIG_HOME",
        c.configHome ? std::optional<std::string>(std::string(c.configHome) == "relative" ? std::string("relative")
                                                                                          : root + "/" + c.configHome)
                     : std::nullopt);
    const test::ScopedEnv exported("XDG_DOWNLOAD_DIR",
                                   c.exported ? std::optional<std::string>(root + "/" + c.exported) : std::nullopt);
    EXPECT_EQ(UpdateDownloadsFolder(), dir / c.expected);
  }
}

// ---- schedule and answer

TEST(ProgramUpdate, WeeklySchedule) {
  test::SettingsSandbox box;
  // The value counts days, so .25 is six in the morning and a week later is 46007.25.
  const TDateTime now = 46000.25;
  auto stored = [] { return ReadSetting("F", "Common", "NextUpdateCheckTime", "<none>"); };
  // First start: now + 7 days written, no check.
  EXPECT_FALSE(IsUpdateCheckDue(now));
  EXPECT_EQ(stored(), "46007.25");
  // One day on, 46001.25 is still before the stored 46007.25; eight days on, 46008.25 is past it.
  EXPECT_FALSE(IsUpdateCheckDue(now + 1));
  EXPECT_TRUE(IsUpdateCheckDue(now + 8));
  // Zero is handled like a missing value: a new time one week ahead is written and no check is
  // made, although 0 lies before any current date.
  WriteSetting("F", "Common", "NextUpdateCheckTime", "0");
  EXPECT_FALSE(IsUpdateCheckDue(now));
  EXPECT_EQ(stored(), "46007.25");
  // -1: never, and nothing written.
  WriteSetting("F", "Common", "NextUpdateCheckTime", "-1");
  EXPECT_FALSE(IsUpdateCheckDue(now + 1000));
  EXPECT_EQ(stored(), "-1");
}

TEST(ProgramUpdate, AnswerToTheDescription) {
  const TVersion own("1.4.2.10");
  const struct {
    const char* what;
    bool loaded;
    std::string json;
    int result;
  } cases[] = {
      {"same", true, R"({"SimulatorVersion":"1.4.2.10"})", ucUpToDate},
      {"older", true, R"({"SimulatorVersion":"1.4.1.99"})", ucUpToDate},
      {"newer build", true, R"({"SimulatorVersion":"1.4.2.11","Other":1})", ucNewerAvailable},
      {"newer minor", true, R"({"SimulatorVersion":"1.10.0.0"})", ucNewerAvailable},
      {"missing member", true, R"({"Version":"9.0.0.0"})", ucCheckFailed},
      {"empty member", true, R"({"SimulatorVersion":""})", ucCheckFailed},
      {"not a text", true, R"({"SimulatorVersion":2})", ucCheckFailed},
      {"not JSON", true, "<html>", ucCheckFailed},
      {"not loaded", false, "", ucCheckFailed},
  };
  for (const auto& c : cases) {
    TVersion update;
    std::string why;
    EXPECT_EQ(UpdateCheckResultOf(c.loaded, std::vector<uint8_t>(c.json.begin(), c.json.end()), own, update, &why),
              c.result)
        << c.what;
    // A reason is given exactly when the check failed, so a caller may take an empty reason as
    // success.
    EXPECT_EQ(why.empty(), c.result != ucCheckFailed) << c.what << ": " << why;
  }
  const TVersion v("2.0.1.0");
  // The last flag tells whether the user asked for the check. A newer version is shown even
  // without that, and as a question, while the other two results are shown just to a user who
  // asked.
  const TUpdateAnswer newer = UpdateCheckAnswer(ucNewerAvailable, v, false);
  EXPECT_EQ(newer.Text, "Newer Tidewell version 2.0.1.0 is available\n\rDo you want to download and install it now?");
  EXPECT_TRUE(newer.YesNo);
  EXPECT_TRUE(newer.Show);
  // At start-up only a newer version is shown.
  EXPECT_FALSE(UpdateCheckAnswer(ucUpToDate, v, false).Show);
  EXPECT_FALSE(UpdateCheckAnswer(ucCheckFailed, v, false).Show);
  EXPECT_EQ(UpdateCheckAnswer(ucUpToDate, v, true).Text, "Tidewell is up to date");
  EXPECT_EQ(UpdateCheckAnswer(ucCheckFailed, v, true).Text, "Tidewell update could not be checked");
  EXPECT_EQ(UpdateCheckAnswer(ucCheckFailed, v, true, "The reason.").Text,
            "Tidewell update could not be checked\nThe reason.");
  EXPECT_TRUE(UpdateCheckAnswer(ucCheckFailed, v, true).Show);
}

// ---- installation

class Install : public ::testing::Test {
 protected:
  // The program folder lies one level below the temp folder, so an entry that climbs out of it
  // with ../ lands where the tests can look for it. The second file stands for the user's own
  // data, which an update must neither replace nor remove.
  void SetUp() override {
    if (!test::HaveTool("zip") || !test::HaveTool("unzip")) TW_PEER_MISSING() << "zip and unzip are not installed";
    program = dir / "program";
    fs::create_directories(program);
    dir.Write("program/tidewell", "old program");
    fs::permissions(program / "tidewell", fs::perms::owner_all);
    dir.Write("program/keep.txt", "not in the package");
  }
  // A package made by zip from files name -> content.
  fs::path Package(const std::string& name, const std::vector<std::pair<std::string, std::string>>& files,
                   const std::string& options = "") {
    // The source folder carries the package's name, so two packages made in one test do not mix
    // their files.
    const fs::path src = dir / ("src-" + name);
    std::string names;
    for (const auto& [f, content] : files) {
      dir.Write("src-" + name + "/" + f, content);
      // The names keep the order given, and zip writes its entries in that order. The damaged
      // package relies on this to have its good entry first.
      names += " " + Quoted(f);
    }
    const fs::path zip = dir / (name + ".zip");
    // Zip runs inside the source folder so that the entries get relative names, and -X leaves out
    // extra file attributes such as owner ids.
    RunTool("cd " + Quoted(src.string()) + " && zip -q -X " + options + " " + Quoted(zip.string()) + names);
    return zip;
  }
  // Every regular file under the folder, relative.
  static std::set<std::string> Files(const fs::path& folder) {
    // Links are asked for separately because is_regular_file follows them, and a link to a missing
    // target would otherwise go unseen. Folders are not listed, so an empty one has to be checked
    // for by itself.
    std::set<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(folder))
      if (e.is_regular_file() || e.is_symlink()) out.insert(fs::relative(e.path(), folder).string());
    return out;
  }
  // The whole set of names is compared, so a leftover staging file or a tidewell_old fails the
  // test just as a replaced program does.
  void ExpectUnchanged() {
    EXPECT_EQ(Files(program), (std::set<std::string>{"keep.txt", "tidewell"}));
    EXPECT_EQ(TempDir::Read(program / "tidewell"), "old program");
  }

  TempDir dir;
  fs::path program;
};

TEST_F(Install, EveryEntryInPlaceAndTheProgramReplaced) {
  // The names cover a file beside the program and one in a subfolder that the program folder does
  // not have yet. The long run of one byte makes an entry whose packed size differs greatly from
  // its real size.
  const std::vector<std::pair<std::string, std::string>> files = {
      {"tidewell", "new program 1"}, {"readme.txt", "read me"}, {"data/tables.bin", std::string(100000, '\7')}};
  const fs::path zip = Package("one", files);
  std::string why;
  ASSERT_TRUE(InstallUpdateFromZip(zip, program, "tidewell", &why)) << why;
  // Exactly what unzip lists, byte-equal, plus the old program and the file that was there.
  std::set<std::string> listed;
  // The -Z1 form prints one entry name to a line. Folder entries end in a slash and are dropped,
  // since the comparison is between files.
  std::istringstream list(RunTool("unzip -Z1 " + Quoted(zip.string())));
  for (std::string line; std::getline(list, line);)
    if (!line.empty() && line.back() != '/') listed.insert(line);
  std::set<std::string> expected = listed;
  expected.insert("tidewell_old");
  expected.insert("keep.txt");
  EXPECT_EQ(Files(program), expected);
  const fs::path unpacked = dir / "unpacked";
  // unzip unpacks the same package beside the program folder, so the installed bytes are compared
  // with another tool's result instead of with the strings the test wrote. cmp -s prints nothing
  // and exits with 0 when two files are equal.
  RunTool("unzip -q " + Quoted(zip.string()) + " -d " + Quoted(unpacked.string()));
  for (const std::string& f : listed)
    EXPECT_EQ(std::system(("cmp -s " + Quoted((unpacked / f).string()) + " " + Quoted((program / f).string())).c_str()), 0)
        << f;
  EXPECT_EQ(TempDir::Read(program / "tidewell_old"), "old program");
  // Nothing in the test makes the packaged program executable on purpose, so the check shows that
  // the installed one can be started.
  EXPECT_EQ(access((program / "tidewell").c_str(), X_OK), 0);

  // A second update replaces the old program kept by the first.
  const fs::path zip2 = Package("two", {{"tidewell", "new program 2"}});
  ASSERT_TRUE(InstallUpdateFromZip(zip2, program, "tidewell", &why)) << why;
  EXPECT_EQ(TempDir::Read(program / "tidewell"), "new program 2");
  // One older program is kept at a time: after the second update the backup is the first update's
  // program, and the text "old program" is gone.
  EXPECT_EQ(TempDir::Read(program / "tidewell_old"), "new program 1");
  // Nothing of the staging is left.
  for (const auto& e : fs::directory_iterator(program))
    EXPECT_EQ(e.path().filename().string().find(".tidewell-update"), std::string::npos);
}

// A missing program does not roll the rest back, so the unchanged check of the other failure tests
// would not fit here: readme.txt is new while the program stays as it was. The reason has to name
// the missing file.
TEST_F(Install, WithoutTheProgramTheOtherFilesAreInPlaceAndItFails) {
  std::string why;
  EXPECT_FALSE(InstallUpdateFromZip(Package("noprog", {{"readme.txt", "read me"}}), program, "tidewell", &why));
  EXPECT_NE(why.find("tidewell"), std::string::npos);
  EXPECT_EQ(TempDir::Read(program / "readme.txt"), "read me");
  EXPECT_EQ(TempDir::Read(program / "tidewell"), "old program");
}

// A folder of the package is made in the program folder, also when it holds nothing (a folder the new program
// writes into).
TEST_F(Install, EveryFolderOfThePackageIsMadeAnEmptyOneToo) {
  dir.Write("src-folders/tidewell", "new program");
  dir.Write("src-folders/data/tables.bin", "t");
  fs::create_directories(dir / "src-folders/logs/old");
  const fs::path zip = dir / "folders.zip";
  // The folders are named with a trailing slash and without -r, so zip writes an entry for the
  // folder itself. That entry is the one trace of logs/old in the package, as no file lies below
  // it.
  RunTool("cd " + Quoted((dir / "src-folders").string()) + " && zip -q -X " + Quoted(zip.string()) +
          " tidewell data/ data/tables.bin logs/ logs/old/");
  // Makes sure the package really holds the empty folder, so that a failure further down speaks
  // about the installer and not about how zip was called.
  ASSERT_NE(RunTool("unzip -Z1 " + Quoted(zip.string())).find("logs/old/"), std::string::npos);
  std::string why;
  ASSERT_TRUE(InstallUpdateFromZip(zip, program, "tidewell", &why)) << why;
  EXPECT_TRUE(fs::is_directory(program / "logs/old"));
  EXPECT_TRUE(fs::is_empty(program / "logs/old"));
  EXPECT_EQ(TempDir::Read(program / "data/tables.bin"), "t");
  EXPECT_EQ(TempDir::Read(program / "tidewell"), "new program");
}

// Most of these packages put a good file before the bad entry. An installer that wrote each file
// as it came to it would leave that one behind, so the whole package has to be checked before the
// program folder is touched.
TEST_F(Install, BadPackagesInstallNothing) {
  // One byte changed inside the second entry's stored data: its CRC no longer matches.
  const fs::path damaged = Package("damaged", {{"readme.txt", "read me"}, {"tidewell", std::string(5000, 'p')}}, "-0");
  {
    std::string bytes = TempDir::Read(damaged);
    // With -0 the content lies unpacked in the archive, so it can be found as plain text. A run of
    // 100 is long enough not to match a name or a header, and changing the byte 50 further on
    // stays inside the 5000, which leaves sizes and offsets correct.
    const size_t at = bytes.find(std::string(100, 'p'));
    ASSERT_NE(at, std::string::npos);
    bytes[at + 50] = 'q';
    std::ofstream(damaged, std::ios::binary | std::ios::trunc) << bytes;
  }
  // Names that leave the folder, written by Python's zipfile (the zip tool cleans them).
  const auto pythonZip = [&](const std::string& name, const std::string& entry) {
    const fs::path zip = dir / (name + ".zip");
    // The entry name is passed as an argument and not pasted into the script. Each archive holds a
    // harmless file, the entry under test and then a program, so it is refused for its name and
    // not for lack of a program.
    RunTool("/usr/bin/python3 -c " +
            Quoted("import sys,zipfile\nz=zipfile.ZipFile(sys.argv[1],'w')\nz.writestr('readme.txt','x')\n"
                   "z.writestr(sys.argv[2],'evil')\nz.writestr('tidewell','new')\nz.close()") +
            " " + Quoted(zip.string()) + " " + Quoted(entry));
    return zip;
  };
  fs::create_directories(dir / "src-link");
  dir.Write("src-link/real.txt", "real");
  fs::create_symlink("/etc/passwd", dir / "src-link/link.txt");
  const fs::path link = dir / "link.zip";
  // With -y zip stores the link itself; without it the package would hold a copy of the file the
  // link points to, and the case would test nothing.
  RunTool("cd " + Quoted((dir / "src-link").string()) + " && zip -q -y " + Quoted(link.string()) +
          " real.txt link.txt");
  const struct {
    const char* what;
    fs::path zip;
  } cases[] = {
      {"damaged entry", damaged},
      {"parent folder", pythonZip("slip", "../evil.txt")},
      {"parent inside", pythonZip("slip2", "data/../../evil.txt")},
      {"absolute", pythonZip("abs", "/tmp/tidewell-evil.txt")},
      {"link", link},
      {"not a zip", dir.Write("plain.zip", "this is not an archive")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string why;
    EXPECT_FALSE(InstallUpdateFromZip(c.zip, program, "tidewell", &why));
    EXPECT_FALSE(why.empty());
    ExpectUnchanged();
    // Seen from the program folder, both ../evil.txt and data/../../evil.txt end up here: the
    // second goes down into data, then up twice.
    EXPECT_FALSE(fs::exists(dir / "evil.txt"));
    EXPECT_FALSE(fs::exists("/tmp/tidewell-evil.txt"));
  }
}

// Installs as a user who may not write a folder that only its permissions protect. Root writes any folder,
// so as root (the way CI runs) the install runs in a child process that has become the unprivileged user
// "nobody"; its result and reason come back through a pipe. False with a reason starting "cannot run" when the
// child could not give up root.
bool InstallAsAPlainUser(const fs::path& zip, const fs::path& folder, std::string& why) {
  // Without root the permissions already apply to this process, so no child is needed.
  if (geteuid() != 0) return InstallUpdateFromZip(zip, folder, "tidewell", &why);
  int fds[2];
  if (pipe(fds) != 0) {
    why = "cannot run: no pipe";
    return false;
  }
  const pid_t child = fork();
  if (child == 0) {
    // The child keeps just the writing end, through which it sends the reason; whether it worked
    // is told by its exit code.
    close(fds[0]);
    constexpr uid_t kNobody = 65534;
    // The order matters: groups are dropped first and the user last, because once the user id has
    // changed the process may no longer change its groups. The effective id is read back to be
    // sure.
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0 || geteuid() != kNobody) {
      const char text[] = "cannot run as the user nobody";
      (void)!write(fds[1], text, sizeof text - 1);
      // Code 3 is kept apart from 0 and 1, which report the install itself. _exit leaves at once,
      // without the exit handlers and static destructors copied from the parent, and no local
      // object of the test is destroyed in the child.
      _exit(3);
    }
    std::string reason;
    const bool ok = InstallUpdateFromZip(zip, folder, "tidewell", &reason);
    (void)!write(fds[1], reason.data(), reason.size());
    _exit(ok ? 0 : 1);
  }
  // The parent has to close its copy of the writing end, or the read below would never see the end
  // of the data. It also reads before it waits, so a child with a long reason cannot block on a
  // full pipe.
  close(fds[1]);
  why.clear();
  char buf[512];
  // Zero means the child has closed its end. A read broken off by a signal is tried again, and any
  // other error ends the loop with what has arrived so far.
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) != 0;) {
    if (n > 0) why.append(buf, static_cast<size_t>(n));
    else if (errno != EINTR) break;
  }
  close(fds[0]);
  int status = 0;
  // A failed fork is tested first, since waitpid with -1 would wait for any child at all. A child
  // that died from a signal or left with a code above 1 never gave an install result; its own
  // reason is kept if it sent one.
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) > 1) {
    if (why.empty()) why = "cannot run: the installing process failed";
    return false;
  }
  return WEXITSTATUS(status) == 0;
}

TEST_F(Install, AFolderTheUserCannotWriteIsLeftAlone) {
  // The package is made before the permissions change, while the folders can still be written.
  const fs::path zip = Package("ro", {{"tidewell", "new"}});
  // Everyone may read the package and the folder; nobody may write the folder (as root: the user the install
  // runs as neither owns it nor may write it).
  fs::permissions(dir.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(program, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  std::string why;
  EXPECT_FALSE(InstallAsAPlainUser(zip, program, why));
  // Write permission comes back before the first ASSERT, which may leave the test at once, so that
  // the temp folder can still be removed.
  fs::permissions(program, fs::perms::owner_all);
  // A reason that begins with "cannot run" means that the install was never tried, and its false
  // result would otherwise pass for the expected refusal.
  ASSERT_EQ(why.find("cannot run"), std::string::npos) << why;
  EXPECT_NE(why.find("cannot be written"), std::string::npos) << why;
  ExpectUnchanged();
}

// ---- the road over TLS

class Host : public IProgramUpdateHost {
 public:
  // The result is stored under the lock before the waiting test is woken, so the test finds it
  // when it looks again.
  void PostCheckResult(int Result) override {
    std::lock_guard g(lock);
    results.push_back(Result);
    cv.notify_all();
  }
  void PostUpdateInstalled(bool Installed) override {
    std::lock_guard g(lock);
    installed.push_back(Installed);
    cv.notify_all();
  }
  // Progress calls are kept as lines of text, with the number at the end, so that a test can
  // compare message and number in one go.
  void StartProgress(const std::string& Msg, const std::string&, int64_t Count) override {
    std::lock_guard g(lock);
    log.push_back("start " + Msg + " " + std::to_string(Count));
  }
  // The return value tells the download whether to go on, so a test that sets cancel beforehand
  // stops it at the first call.
  bool Progress(int64_t) override {
    std::lock_guard g(lock);
    ++progress;
    return !cancel;
  }
  void SetProgressMsg(const std::string& Msg) override {
    std::lock_guard g(lock);
    log.push_back("msg " + Msg);
  }
  void EndProgressError(const std::string& Msg, uint32_t Delay) override {
    std::lock_guard g(lock);
    log.push_back("error " + Msg + " " + std::to_string(Delay));
  }
  // The condition is tested with the lock held, so it may read the lists but must not call back
  // into this host, which would lock the same mutex twice. It is tested before the first wait too,
  // so a result posted earlier is not missed. False means that 20 seconds passed without it.
  template <typename F>
  bool Wait(F done) {
    std::unique_lock g(lock);
    return cv.wait_for(g, std::chrono::seconds(20), done);
  }

  std::mutex lock;
  std::condition_variable cv;
  std::vector<int> results;
  std::vector<bool> installed;
  std::vector<std::string> log;
  int progress = 0;
  bool cancel = false;
};

class UpdateRoad : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The servers and their certificates are started once and shared by the suite. An ASSERT here
    // could not skip the tests one by one, so the error is kept and looked at in SetUp.
    peers_ = new test::HttpsPeers;
    error_ = peers_->Start(missing_);
  }
  static void TearDownTestSuite() {
    delete peers_;
    peers_ = nullptr;
  }
  void SetUp() override {
    // A missing tool goes down the peer-missing path, while a tool that is there but did not start
    // is a failure.
    if (missing_ && !error_.empty()) TW_PEER_MISSING() << error_;
    ASSERT_TRUE(error_.empty()) << error_;
    if (!test::HaveTool("zip")) TW_PEER_MISSING() << "zip is not installed";
    // OpenSSL reads its trusted certificates from the file this variable names, so the test
    // servers are accepted without touching the system's own store.
    trust_ = std::make_unique<test::ScopedEnv>("SSL_CERT_FILE", peers_->pki.CaCert.string());
    program_ = dir_ / "prog";
    fs::create_directories(program_);
    dir_.Write("prog/tidewell", "old program");
    fs::create_directories(peers_->docRoot / "Apps/Tidewell");
  }
  // Puts a version description and a package where the client looks for them. The served folder
  // outlives a single test, so a test that needs a certain version has to call this first.
  void Serve(const std::string& version, const std::vector<std::pair<std::string, std::string>>& package) {
    std::ofstream(peers_->docRoot / "Apps/Tidewell/VersionInfo.json", std::ios::trunc)
        << R"({"SimulatorVersion":")" << version << R"("})";
    const fs::path src = dir_ / "pkg";
    fs::remove_all(src);
    std::string names;
    for (const auto& [f, content] : package) {
      dir_.Write("pkg/" + f, content);
      names += " " + Quoted(f);
    }
    const fs::path dat = peers_->docRoot / "Apps/Tidewell/Tidewell.dat";
    // Zip adds to an archive that already exists, so without this the package would keep entries
    // from an earlier test, perhaps even the program that the test of a package without one must
    // not find.
    fs::remove(dat);
    // With -0 the package is as large as its content. Packed, the long runs of one letter would
    // shrink to almost nothing and the download would be over at once.
    RunTool("cd " + Quoted(src.string()) + " && zip -q -0 -X " + Quoted(dat.string()) + names);
  }
  std::unique_ptr<TProgramUpdate> Update(Host& host, const std::string& folder) {
    return std::make_unique<TProgramUpdate>(host, folder, TVersion("1.0.0.0"), program_ / "tidewell",
                                            dir_ / "Downloads");
  }
  std::string Folder() const { return peers_->WwwUrl("/Apps/Tidewell/"); }

  static test::HttpsPeers* peers_;
  static std::string error_;
  static bool missing_;
  std::unique_ptr<test::ScopedEnv> trust_;
  test::SettingsSandbox box_;
  TempDir dir_;
  fs::path program_;
};
test::HttpsPeers* UpdateRoad::peers_ = nullptr;
std::string UpdateRoad::error_;
bool UpdateRoad::missing_ = false;

// Every failed check says why: the build's missing update folder, the network's error, or the server's answer
// (an error status, or a file that is no version description), naming the address asked.
TEST_F(UpdateRoad, UpToDateAndFailedChecks) {
  Serve("1.0.0.0", {{"tidewell", "x"}});
  fs::create_directories(peers_->docRoot / "Html");
  std::ofstream(peers_->docRoot / "Html/VersionInfo.json", std::ios::trunc) << "<html>maintenance</html>";
  // Nothing listens on a port that was just found free, so the connection is refused at once
  // instead of running into a timeout.
  const std::string noServer = "https://127.0.0.1:" + std::to_string(test::FreeTcpPort()) + "/Apps/Tidewell/";
  // The two kinds of test server differ for a missing file: one answers with status 404, the other
  // sends an error text with status 200. The second is noticed just because its content is no
  // version description.
  const struct {
    const char* what;
    std::string folder;
    int result;
    std::vector<std::string> why;  // parts of the reason
  } cases[] = {
      {"up to date", Folder(), ucUpToDate, {}},
      {"no such folder",
       peers_->PyUrl("/Nothing/"),
       ucCheckFailed,
       {peers_->PyUrl("/Nothing/VersionInfo.json"), "server answered with HTTP status 404"}},
      {"an error page with status 200",
       peers_->WwwUrl("/Nothing/"),
       ucCheckFailed,
       {peers_->WwwUrl("/Nothing/VersionInfo.json"), "no version description", "it begins \"Error opening"}},
      {"no server", noServer, ucCheckFailed, {noServer + "VersionInfo.json", "Connection refused"}},
      {"not a description",
       peers_->WwwUrl("/Html/"),
       ucCheckFailed,
       {peers_->WwwUrl("/Html/VersionInfo.json"), "no version description", "not a JSON object",
        "it begins \"<html>maintenance</html>\""}},
      {"no folder set", "", ucCheckFailed, {"no update folder"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Host host;
    auto u = Update(host, c.folder);
    u->StartUpdateCheck(true);
    ASSERT_TRUE(host.Wait([&] { return !host.results.empty(); }));
    EXPECT_EQ(host.results[0], c.result);
    // The parts are looked for one by one, so the wording between them may change while the
    // address and the cause must stay.
    for (const std::string& part : c.why)
      EXPECT_NE(u->CheckFailure().find(part), std::string::npos) << u->CheckFailure();
    const std::string shown = UpdateCheckAnswer(host.results[0], u->UpdateVersion(), true, u->CheckFailure()).Text;
    // An empty list of reasons marks the one case that succeeds.
    if (c.why.empty()) {
      EXPECT_EQ(u->CheckFailure(), "");
      EXPECT_EQ(shown, "Tidewell is up to date");
    } else {
      EXPECT_EQ(shown, "Tidewell update could not be checked\n" + u->CheckFailure());
    }
    // Asked from the menu: no run-start delay to arm.
    EXPECT_FALSE(u->CheckAnswered(host.results[0], false, 46000));
    EXPECT_FALSE(u->Busy());
  }
  // A server the trust store does not vouch for.
  test::ScopedEnv other("SSL_CERT_FILE", peers_->otherCa.CaCert.string());
  Host host;
  auto u = Update(host, Folder());
  u->StartUpdateCheck(false);
  ASSERT_TRUE(host.Wait([&] { return !host.results.empty(); }));
  EXPECT_EQ(host.results[0], ucCheckFailed);
  EXPECT_NE(u->CheckFailure().find("certificate"), std::string::npos) << u->CheckFailure();
  // From the start-up schedule: the run-start delay is armed now.
  EXPECT_TRUE(u->CheckAnswered(host.results[0], false, 46000));
  // The next check is set a week ahead, 46000 + 7, although this one failed, so an unreachable
  // server is not asked again at every start.
  EXPECT_EQ(ReadSetting("F", "Common", "NextUpdateCheckTime", ""), "46007");
}

// "Check is update available" chosen while the start-up schedule's check still waits for the server: that check's
// answer is the user's and is shown; the run-start delay the start-up check held back is still armed.
TEST(ProgramUpdate, AUserCheckWhileTheStartUpCheckWaitsGetsItsAnswer) {
  test::SettingsSandbox box;
  TempDir dir;
  // A server that takes the connection and never answers, until it goes away.
  test::SilentTcpServer server;
  ASSERT_TRUE(server.Listening());
  const std::string folder = "https://127.0.0.1:" + std::to_string(server.Port()) + "/Apps/Tidewell/";

  Host host;
  TProgramUpdate u(host, folder, TVersion("1.0.0.0"), dir / "prog/tidewell", dir / "Downloads");
  // The first check starts as the schedule's own, and the second call comes while it is still
  // waiting. What changes is the mark that the user asked, which later decides whether the answer
  // is shown.
  u.StartUpdateCheck(false);
  ASSERT_TRUE(u.Busy());
  EXPECT_FALSE(u.UserUpdateCheckRequest());
  u.StartUpdateCheck(true);
  EXPECT_TRUE(u.UserUpdateCheckRequest());
  // Closing the server ends the wait. The failure arrives now and not earlier, which keeps the two
  // start calls above in a known order before the answer.
  server.Close();
  ASSERT_TRUE(host.Wait([&] { return !host.results.empty(); }));
  EXPECT_EQ(host.results[0], ucCheckFailed);
  const TUpdateAnswer answer =
      UpdateCheckAnswer(host.results[0], u.UpdateVersion(), u.UserUpdateCheckRequest(), u.CheckFailure());
  EXPECT_TRUE(answer.Show);
  // A search backwards from position 0 can match just at the start, so this asks whether the text
  // begins with the message; the reason after it is left open.
  EXPECT_EQ(answer.Text.rfind("Tidewell update could not be checked", 0), 0u) << answer.Text;
  // True although the user asked in the meantime: the start-up check had held the run-start delay
  // back, and taking the answer over must not lose it.
  EXPECT_TRUE(u.CheckAnswered(host.results[0], false, 46000));
  EXPECT_FALSE(u.Busy());
  EXPECT_FALSE(u.UserUpdateCheckRequest());
}

TEST_F(UpdateRoad, ACertificateForAnotherNameIsRefused) {
  // The served version is newer, so a client that accepted the certificate would report a newer
  // version and the test would notice.
  Serve("2.0.0.0", {{"tidewell", "x"}});
  test::ServerProcess wrong;
  std::string error;
  ASSERT_TRUE(test::StartOpensslWww(wrong, peers_->wrongName, peers_->docRoot, error)) << error;
  Host host;
  auto u = Update(host, "https://127.0.0.1:" + std::to_string(wrong.Port()) + "/Apps/Tidewell/");
  u->StartUpdateCheck(true);
  ASSERT_TRUE(host.Wait([&] { return !host.results.empty(); }));
  EXPECT_EQ(host.results[0], ucCheckFailed);
  EXPECT_NE(u->CheckFailure().find("certificate"), std::string::npos) << u->CheckFailure();
}

TEST_F(UpdateRoad, NewerVersionDownloadedAndInstalled) {
  Serve("1.2.0.0", {{"tidewell", "new program"}, {"readme.txt", std::string(3000000, 'r')}});
  Host host;
  auto u = Update(host, Folder());
  u->StartUpdateCheck(false);
  ASSERT_TRUE(host.Wait([&] { return !host.results.empty(); }));
  ASSERT_EQ(host.results[0], ucNewerAvailable);
  EXPECT_EQ(u->UpdateVersion().GetAsString(), "1.2.0.0");
  // The second argument is the user's yes, which starts the download. False comes back even though
  // this was the start-up check, so the run-start delay is not armed while an update is being
  // installed.
  EXPECT_FALSE(u->CheckAnswered(ucNewerAvailable, true, 46000));
  ASSERT_TRUE(host.Wait([&] { return !host.installed.empty(); }));
  EXPECT_TRUE(host.installed[0]) << ::testing::PrintToString(host.log);
  EXPECT_TRUE(u->UpdateInstalled(host.installed[0]));
  EXPECT_EQ(TempDir::Read(program_ / "tidewell"), "new program");
  EXPECT_EQ(TempDir::Read(program_ / "tidewell_old"), "old program");
  EXPECT_EQ(fs::file_size(program_ / "readme.txt"), 3000000u);
  // The package is served as Tidewell.dat but kept as Tidewell.zip, the name that the manual
  // install message gives the user. The .part file must be gone once the download is complete.
  EXPECT_TRUE(fs::exists(dir_ / "Downloads/Tidewell.zip"));
  EXPECT_FALSE(fs::exists(dir_ / "Downloads/Tidewell.part"));
  ASSERT_GE(host.log.size(), 2u);
  // The count announced is 5000000 while the package is a little over 3000000 bytes, so it is not
  // the size of this package.
  EXPECT_EQ(host.log.front(), "start Uploading Tidewell update 5000000");
  EXPECT_NE(std::find(host.log.begin(), host.log.end(),
                      "msg Tidewell update uploaded succesfully.\n\rInstalling update."),
            host.log.end());
}

TEST_F(UpdateRoad, APackageWithoutTheProgramAsksForAManualInstall) {
  Serve("1.2.0.0", {{"readme.txt", "r"}});
  Host host;
  auto u = Update(host, Folder());
  u->StartUpdateCheck(true);
  ASSERT_TRUE(host.Wait([&] { return !host.results.empty(); }));
  u->CheckAnswered(host.results[0], true, 46000);
  ASSERT_TRUE(host.Wait([&] { return !host.installed.empty(); }));
  EXPECT_FALSE(host.installed[0]);
  // The last log line can be read here because the error is reported before the installed callback
  // that the test waited for. The number at its end is the delay passed along with the message.
  EXPECT_EQ(host.log.back(),
            "error Could not install Tidewell update.\n\rInstall it manually from Tidewell.zip on Downloads. 15000");
  EXPECT_FALSE(u->UpdateInstalled(false));
  EXPECT_EQ(TempDir::Read(program_ / "tidewell"), "old program");
}

TEST_F(UpdateRoad, CancelDuringTheDownloadKeepsNothing) {
  // Stored unpacked, 20 million bytes arrive in many pieces, so progress is reported, and can be
  // refused, well before the download is complete.
  Serve("1.2.0.0", {{"tidewell", "new"}, {"big.bin", std::string(20000000, 'b')}});
  Host host;
  host.cancel = true;
  auto u = Update(host, Folder());
  u->StartUpdateCheck(true);
  ASSERT_TRUE(host.Wait([&] { return !host.results.empty(); }));
  u->CheckAnswered(host.results[0], true, 46000);
  ASSERT_TRUE(host.Wait([&] { return !host.installed.empty(); }));
  EXPECT_FALSE(host.installed[0]);
  EXPECT_GE(host.progress, 1);
  EXPECT_EQ(host.log.back(), "error Tidewell update failed! 10000");
  // Neither the partial file nor a finished package may remain, so that a broken download cannot
  // be taken for one to install by hand.
  EXPECT_FALSE(fs::exists(dir_ / "Downloads/Tidewell.part"));
  EXPECT_FALSE(fs::exists(dir_ / "Downloads/Tidewell.zip"));
  EXPECT_EQ(TempDir::Read(program_ / "tidewell"), "old program");
}

}  // namespace
}  // namespace tidewell
