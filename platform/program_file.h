#pragma once

#include <filesystem>

namespace tidewell {

// The running executable's full path (from /proc/self/exe). Settings locations beside the program and the
// program's name in settings keys derive from it.
std::filesystem::path ProgramFile();

// Makes ProgramFile() answer `file` from now on (an empty path goes back to the real executable). Tests use it
// to put "the program folder" into a temp folder.
void SetProgramFile(const std::filesystem::path& file);

}  // namespace tidewell
