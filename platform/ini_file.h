#pragma once

// Ini files read and written with the behaviour of the Windows private-profile functions that the settings store
// relies on:
// - "[Section]" lines open sections, "key=value" lines hold values, lines starting with ';' are comments;
// - section and key names are compared without regard to case (ASCII letters) and trimmed of blanks;
// - a value is trimmed of blanks, and a value enclosed in a matching pair of double quotes or apostrophes loses
//   them; the first section and the first key of a name win;
// - a write replaces the key's line in place, adds a missing key at the end of its section and a missing
//   section at the end of the file; every other line, comment and blank is kept as it was.
// Unlike the Windows functions, values are not cut at 32,767 characters, a value that would not read back as it
// was written (outer blanks, or enclosed in quotes) is written in double quotes so that it does, a name or value
// holding a line break is refused instead of breaking the file's structure, and the file is replaced atomically.
// Files are read once and kept until the file changes on disk.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tidewell {

// The value of `key` in `section`; nothing when the file, the section or the key does not exist.
std::optional<std::string> IniReadString(const std::filesystem::path& file, std::string_view section,
                                         std::string_view key);

// The key names of a section, in file order (first spelling of each name).
std::vector<std::string> IniReadKeys(const std::filesystem::path& file, std::string_view section);

// Writes one value, creating the file (not its folder), the section and the key as needed. False with a reason in
// `error` when the names or the value cannot be stored or the file cannot be written.
bool IniWriteString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                    std::string_view value, std::string& error);

}  // namespace tidewell
