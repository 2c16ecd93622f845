/*
 * Checks once whether a current help file lies in the user's data folder and writes it from the
 * program's own resource if not. PrepareHelpFile does the work and records path, success and
 * reason in one shared state, which ReadyHelpFile and HelpFileProblem merely read. ResetHelpFile
 * empties that state, so the next PrepareHelpFile checks again.
 */
#include "foundation/help_file.h"

#include "foundation/resources.h"
#include "foundation/version.h"

#include <cstdlib>
#include <fstream>
#include <system_error>

namespace tidewell {

namespace {

// The help state of the process; used on the GUI thread only.
struct HelpState {
  std::filesystem::path path;  // empty until the first request
  bool ready = false;
  std::string problem;  // why there is no help, once a request failed
};

HelpState& Help() {
  static HelpState state;
  return state;
}

}  // namespace

// A variable that is set but empty counts as missing; without HOME the result is
// /tmp/.local/share.
std::filesystem::path UserAppDataFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && *data) return data;
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home && *home ? home : "/tmp") / ".local" / "share";
}

std::filesystem::path HelpFilePath() {
  std::string program = ExecutablePath().stem().string();
  return UserAppDataFolder() / "Morrow" / program / (program + ".chm");
}

bool ExtractHelpFile(std::filesystem::file_time_type fileDate, std::string* Why) {
  const auto fail = [Why](std::string reason) {
    if (Why) *Why = std::move(reason);
    return false;
  };
  auto blob = FindResource("HelpChm");
  if (!blob) return fail("this program carries no help to write there");
  std::filesystem::path path = HelpFilePath();
  // Written under a temporary name in the same folder and then renamed, so a half-written file
  // never stands at the final path.
  std::filesystem::path temp = path;
  temp += ".tmp";
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) return fail("its folder cannot be made: " + ec.message());
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(blob->data()), static_cast<std::streamsize>(blob->size()));
    // Closing flushes the buffer, so a full disk shows in the stream state only after this.
    out.close();
    if (!out) {
      std::filesystem::remove(temp, ec);
      return fail("it cannot be written");
    }
  }
  std::filesystem::last_write_time(temp, fileDate, ec);
  if (!ec) std::filesystem::rename(temp, path, ec);
  if (ec) {
    // A second error code keeps the first failure in ec for the message.
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
    return fail("it cannot be written: " + ec.message());
  }
  return true;
}

bool PrepareHelpFile() {
  HelpState& help = Help();
  // A path that is set marks the check as done, even when it failed.
  if (!help.path.empty()) return help.ready;
  std::error_code ec;
  auto programDate = std::filesystem::last_write_time(ExecutablePath(), ec);
  if (ec) programDate = std::filesystem::file_time_type::clock::now();
  help.path = HelpFilePath();
  auto helpDate = std::filesystem::last_write_time(help.path, ec);
  const bool present = !ec;
  // Equal dates count as current because ExtractHelpFile stamps the file with the program's own
  // date.
  bool current = present && programDate <= helpDate;
  std::string why;
  if (!current && !ExtractHelpFile(programDate, &why)) {
    help.problem = std::string(present ? "The help file is older than this program" : "There is no help file") +
                   ", and " + why + ".\nLooked for: " + help.path.string();
    return false;
  }
  help.ready = true;
  return true;
}

std::string HelpFileProblem() {
  return Help().problem;
}

std::filesystem::path ReadyHelpFile() {
  const HelpState& help = Help();
  return help.ready ? help.path : std::filesystem::path();
}

void ResetHelpFile() {
  Help() = HelpState();
}

}  // namespace tidewell
