#pragma once

// The help file: carried in the program as the resource "HelpChm", written out to a per-user folder when it is
// missing there or older than the program, and opened at a topic by the windows' help buttons
// (ShowHelpContext in foundation/ui/help_viewer.h).

#include <filesystem>
#include <string>

namespace tidewell {

// The per-user data folder: $XDG_DATA_HOME, else ~/.local/share.
std::filesystem::path UserAppDataFolder();

// <data folder>/Morrow/<program>/<program>.chm, <program> being the executable's name without extension.
std::filesystem::path HelpFilePath();

// Writes the help resource to HelpFilePath (creating its folders) and gives it the date passed; false when
// there is no help resource or the file cannot be written, with the reason in Why when given.
bool ExtractHelpFile(std::filesystem::file_time_type fileDate, std::string* Why = nullptr);

// Makes sure the help file is there and current; the answer of the first call is kept for the rest of the
// run, so a failure is not retried.
bool PrepareHelpFile();

// The help file's path once PrepareHelpFile succeeded, else empty.
std::filesystem::path ReadyHelpFile();

// Why PrepareHelpFile found no help, for the user: what is missing or failed and the full path of the file looked
// for. Empty while there is help (or before the first request).
std::string HelpFileProblem();

// Forgets the path and the answer (as at program start).
void ResetHelpFile();

}  // namespace tidewell
