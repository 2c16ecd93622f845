#pragma once

// The help file: carried in the program as the resource "HelpChm", written out to a per-user folder when it is
// missing there or older than the program, and opened at a topic by the windows' help buttons
// (ShowHelpContext in foundation/ui/help_viewer.h).

#include <filesystem>

namespace tidewell {

// The per-user data folder: $XDG_DATA_HOME, else ~/.local/share.
std::filesystem::path UserAppDataFolder();

// <data folder>/Morrow/<program>/<program>.chm, <program> being the executable's name without extension.
std::filesystem::path HelpFilePath();

// Writes the help resource to HelpFilePath (creating its folders) and gives it the date passed; false when
// there is no help resource or the file cannot be written.
bool ExtractHelpFile(std::filesystem::file_time_type fileDate);

// Makes sure the help file is there and current; the answer of the first call is kept for the rest of the
// run, so a failure is not retried.
bool PrepareHelpFile();

// The help file's path once PrepareHelpFile succeeded, else empty.
std::filesystem::path ReadyHelpFile();

// Forgets the path and the answer (as at program start).
void ResetHelpFile();

}  // namespace tidewell
