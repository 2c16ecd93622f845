#pragma once

// Ini files read and written with the behaviour of the Windows private-profile functions that the settings store
// relies on:
// - "[Section]" lines open sections, "key=value" lines hold values, lines starting with ';' or '#' are comments
//   (a commented-out setting such as "#Port=/dev/ttyS0" included);
// - section and key names are compared without regard to case (ASCII letters) and trimmed of blanks;
// - a value is trimmed of blanks, and a value enclosed in a matching pair of double quotes or apostrophes loses
//   them; the first section and the first key of a name win;
// - a line that is no setting (free text, a '=' without a name) is ignored;
// - a write replaces the key's line in place (a line that already reads as the value stays as it is written),
//   adds a missing key at the end of its section and a missing section at the end of the file; every other line,
//   comment and blank is kept byte for byte, with its own line break (lines the program adds take the file's
//   first one; a byte-order mark stays).
// Lines end in LF or CR-LF; a file whose line breaks are mostly a lone CR (an old Mac's text file) is read as its
// lines too, and written back with CR line ends.
// Unlike the Windows functions, values are not cut at 32,767 characters, a value that would not read back as it
// was written (outer blanks, or enclosed in quotes) is written in double quotes so that it does, a name or value
// holding a line break or a NUL byte, and a name holding a control byte, are refused (naming the byte) instead of
// breaking the file's structure, and the file is replaced atomically. Files are read once and kept until the file
// changes on disk.
//
// Writes are read-modify-write under a lock of the file's folder (another process writing the same file loses
// nothing) and replace the file atomically: a crash leaves the old file or the new one.
//
// Batches: a save pass writes hundreds of values, and rewriting the whole file for each of them made closing the
// program take seconds. While a batch is open (IniBeginBatch ... IniEndBatch, nested as deep as the callers like)
// a write is checked at once, with the same refusals and texts as a write on its own (the names and the value, a
// file that cannot be read, a folder that takes no file), and kept in memory; IniReadString and IniReadKeys see
// it. When the outermost batch ends (or at IniCommitBatch) each file is written once, by the same locked
// read-modify-write: the file is read again under the lock and the batch's values are set on what it holds then,
// in the order first written, so that values another process wrote meanwhile stay. A write made while a batch is
// open, from any thread, joins it.
//
// Text in any encoding is text: a name or a value in Latin-1 reads as the bytes it is. What cannot be read as
// meant is listed by IniFileProblems, and the next write settles it, so that the file then reads as it was told:
// - a line holding a NUL byte or a carriage return inside it (in a file whose lines end otherwise), and a line
//   that is not read (no setting, or a key whose name) holding another control byte (the tab excepted), are
//   binary bytes: not read, and left out when the file is next written;
// - a section header without its closing ']' is read all the same and written whole;
// - a setting above the first section header is in no section and not read: it is made a comment (';' before it).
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
// 40 characters), what is wrong with it and what becomes of it, whether it is binary bytes that the next write
// leaves out, and whether it is left unread (a header without ']' is read).
struct TIniProblem {
  int Line;
  std::string Excerpt;
  std::string Text;
  bool Binary;
  bool NotRead;
  bool operator==(const TIniProblem&) const = default;
};
// The lines of the file that are not sound, in file order; none for a missing file.
std::vector<TIniProblem> IniFileProblems(const std::filesystem::path& file);

// The 1-based line that IniReadString reads the key from; 0 when the key is not there.
int IniKeyLine(const std::filesystem::path& file, std::string_view section, std::string_view key);

// Writes one value, creating the file (not its folder), the section and the key as needed. False with a reason in
// `error` ("Cannot save the setting [Section] Key in <file>: <why>") when the names or the value cannot be stored
// or the file cannot be written.
bool IniWriteString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                    std::string_view value, std::string& error);

// Opens a batch (see above).
void IniBeginBatch();
// Ends a batch; ending the outermost one writes what the batch holds. The failures of that write, one text per
// file that could not be written, naming the file and the reason, and the setting when the batch held only one
// for that file (as a write on its own names it; "Cannot save the settings in <file>: <why>" otherwise); the
// values of such a file are dropped, as a failed write on its own drops its value.
std::vector<std::string> IniEndBatch();
// Writes what the open batch holds now; the batch stays open. The failures as IniEndBatch gives them.
std::vector<std::string> IniCommitBatch();

}  // namespace tidewell
