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
// holding a line break or a NUL byte, and a key name that is not text, are refused (naming the byte) instead of
// breaking the file's structure, and the file is replaced atomically. Files are read once and kept until the file changes on disk.
//
// Damaged files: a line holding a NUL byte or a carriage return inside it, a key name that is not text (control
// bytes, invalid UTF-8), a line that is neither a setting, a section header nor a comment, a key without a name
// and a key before the first section are not read, and IniFileProblems lists them with a section header that
// has no closing ']' (read all the same, and made whole when its section is next written). Lines of binary bytes
// (a NUL, or a line that is not a setting and not text) are left out when the file is next written; every other
// line is kept. Values may hold any other bytes, text in another encoding included.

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

// One line of a file that is not sound: its 1-based number, its start as printable text (PrintableBytes, at most
// 40 characters), what is wrong with it and what becomes of it, and whether it is binary bytes that the next
// write leaves out.
struct TIniProblem {
  int Line;
  std::string Excerpt;
  std::string Text;
  bool Binary;
  bool operator==(const TIniProblem&) const = default;
};
// The lines of the file that are not sound, in file order; none for a missing file.
std::vector<TIniProblem> IniFileProblems(const std::filesystem::path& file);

// The 1-based line that IniReadString reads the key from; 0 when the key is not there.
int IniKeyLine(const std::filesystem::path& file, std::string_view section, std::string_view key);

// Writes one value, creating the file (not its folder), the section and the key as needed. False with a reason in
// `error` when the names or the value cannot be stored or the file cannot be written.
bool IniWriteString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                    std::string_view value, std::string& error);

}  // namespace tidewell
