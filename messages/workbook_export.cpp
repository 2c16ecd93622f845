// The spreadsheet export: the ".txt" CSV the field saver wrote becomes an Open XML workbook.
//
// The workbook is written directly (libxlsxwriter) instead of through a spreadsheet application: what reaches
// the workbook is the same -- one sheet named as the template's sheet, the CSV's cells read as a spreadsheet's
// text import reads comma-separated text with '.' decimals, and the template's column widths, number formats
// and header font. The template is the table below, the "ExcelExportTemplate" resource of the program.

#include <xlsxwriter.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "messages/message_logs.h"

namespace tidewell {

namespace {

// ---- The template ("ExcelExportTemplate"): the sheet name, the header row that counts the columns, each
// column's width (characters; 0 keeps the sheet's default) and number format (empty: general), and the header
// cells' font style.

struct TTemplateColumn {
  const char* Header;
  double Width;
  const char* NumberFormat;
  bool BoldHeader;
};

constexpr const char* kTemplateSheetName = "Messages";
constexpr TTemplateColumn kTemplateColumns[] = {
    {"Interface", 11.33203125, "", true},
    {"Timestamp (UTC)", 23.77734375, "yyyy\\-mm\\-dd\\ hh:mm:ss.000", true},
    {"Source", 6.6640625, "", true},
    {"Dest.", 6.6640625, "", true},
    {"Pri", 5, "", true},
    {"Message", 0, "", true},
    {"Description", 27.77734375, "", true},
    {"Field 1", 0, "", true},
    {"Field 2", 0, "", true},
    {"Field 3", 0, "", true},
    {"Field 4", 0, "", true},
    {"Field 5", 0, "", true},
};

// A sheet's limits: rows beyond them cannot be imported, and a cell holds at most this many characters.
constexpr int64_t kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;
constexpr size_t kMaxCellText = 32767;

// ---- Reading the CSV: ',' between entries, '"' around entries that hold blanks, control characters, quotes
// or commas (quotes inside doubled); a quoted entry may span lines. Lines end in CR LF or LF.
//
// The file is read in blocks of 64 KiB and each record is taken apart in one pass into one reused text buffer (each
// entry ends in a NUL there, as the writer's calls want it), so a row costs no allocation once the buffers have
// grown to the longest record.

class TCsvReader {
 public:
  // One entry of the record last read: Size bytes at Text, followed by a NUL. Valid until the next Next.
  struct TEntry {
    const char* Text;
    size_t Size;
    std::string_view View() const { return {Text, Size}; }
  };

  explicit TCsvReader(std::FILE* F) : FFile(F), FBlock(kBlockSize) {}

  // Reads one record into Entries; false at the end of the file.
  bool Next(std::vector<TEntry>& Entries) {
    Entries.clear();
    FText.clear();
    FEnds.clear();
    if (!Available()) return false;
    for (;;) {
      const bool more = ReadEntry();
      FEnds.push_back(FText.size());
      FText.push_back('\0');
      if (!more) break;
    }
    size_t begin = 0;
    for (const size_t end : FEnds) {
      Entries.push_back({FText.data() + begin, end - begin});
      begin = end + 1;
    }
    return true;
  }

  // True when reading stopped on an error of the file rather than at its end; Error is then the reason.
  bool Failed() const { return FError != 0; }
  int Error() const { return FError; }

 private:
  static constexpr size_t kBlockSize = size_t{1} << 16;

  // True when a byte is there to read (the next block read when this one is used up).
  bool Available() {
    if (FPos < FEnd) return true;
    if (FEof) return false;
    FEnd = std::fread(FBlock.data(), 1, FBlock.size(), FFile);
    FPos = 0;
    if (FEnd < FBlock.size()) {
      FEof = true;
      if (std::ferror(FFile)) FError = errno ? errno : EIO;
    }
    return FEnd > 0;
  }

  // Appends bytes up to (not including) the first ',', CR or LF, across blocks.
  void CopyPlain() {
    while (Available()) {
      const char* p = FBlock.data() + FPos;
      const char* e = FBlock.data() + FEnd;
      const char* q = p;
      while (q < e && *q != ',' && *q != '\r' && *q != '\n') ++q;
      FText.append(p, static_cast<size_t>(q - p));
      FPos += static_cast<size_t>(q - p);
      if (q < e) return;
    }
  }

  // Reads one entry into FText and what ends it; true when another entry of the same record follows.
  bool ReadEntry() {
    if (Available() && FBlock[FPos] == '"') {
      ++FPos;
      // Inside the quotes up to the closing quote; a doubled quote stands for one. An unterminated quote runs to
      // the end of the file.
      for (;;) {
        if (!Available()) return false;
        const char* p = FBlock.data() + FPos;
        const char* e = FBlock.data() + FEnd;
        const char* q = static_cast<const char*>(std::memchr(p, '"', static_cast<size_t>(e - p)));
        if (!q) {
          FText.append(p, static_cast<size_t>(e - p));
          FPos = FEnd;
          continue;
        }
        FText.append(p, static_cast<size_t>(q - p));
        FPos += static_cast<size_t>(q - p) + 1;
        if (Available() && FBlock[FPos] == '"') {
          FText.push_back('"');
          ++FPos;
          continue;
        }
        break;
      }
    }
    // Unquoted text, or what follows a closing quote: taken as it stands (quotes included) up to the delimiter.
    CopyPlain();
    if (!Available()) return false;
    const char c = FBlock[FPos++];
    if (c == ',') return true;
    if (c == '\r' && Available() && FBlock[FPos] == '\n') ++FPos;
    return false;
  }

  std::FILE* FFile;
  std::vector<char> FBlock;
  size_t FPos = 0;
  size_t FEnd = 0;
  bool FEof = false;
  int FError = 0;
  std::string FText;           // the record's entries, each followed by a NUL
  std::vector<size_t> FEnds;   // where each entry ends in FText
};

// ---- How the text import reads an entry: a number as a number, TRUE/FALSE as a truth value, everything
// else (formulas included: a log's text is never evaluated) as text.

enum class TCellKind { Empty, Number, Boolean, Text };

struct TCell {
  TCellKind Kind = TCellKind::Empty;
  double Number = 0;
  bool Boolean = false;
};

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// A decimal number with an optional sign, fraction and exponent, blanks around it allowed; nothing else (no
// hexadecimal, no "inf" or "nan", no thousands separators).
bool ReadNumber(std::string_view s, double& Value) {
  size_t b = 0, e = s.size();
  while (b < e && s[b] == ' ') ++b;
  while (e > b && s[e - 1] == ' ') --e;
  s = s.substr(b, e - b);
  if (s.empty()) return false;
  size_t i = 0;
  if (s[i] == '+' || s[i] == '-') ++i;
  size_t digits = 0;
  while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t exp = 0;
    while (i < s.size() && IsDigit(s[i])) ++i, ++exp;
    if (exp == 0) return false;
  }
  if (i != s.size()) return false;
  if (s[0] == '+') s.remove_prefix(1);
  double v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec == std::errc::result_out_of_range) {
    // Too large (no number, text) or too small (read as the nearest value there is, as the text import does).
    const std::string text(s);
    v = std::strtod(text.c_str(), nullptr);
  } else if (ec != std::errc() || end != s.data() + s.size()) {
    return false;
  }
  if (!std::isfinite(v)) return false;
  Value = v == 0 ? 0.0 : v;  // a sheet has no negative zero
  return true;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

TCell ReadCell(std::string_view Entry) {
  TCell cell;
  if (Entry.empty()) return cell;
  if (ReadNumber(Entry, cell.Number)) {
    cell.Kind = TCellKind::Number;
  } else if (EqualsNoCase(Entry, "TRUE") || EqualsNoCase(Entry, "FALSE")) {
    cell.Kind = TCellKind::Boolean;
    cell.Boolean = EqualsNoCase(Entry, "TRUE");
  } else {
    cell.Kind = TCellKind::Text;
  }
  return cell;
}

// ---- Writing

// Frees a workbook that is abandoned on an error without writing it (closing it would write the file).
struct TWorkbookFree {
  void operator()(lxw_workbook* w) const {
    if (w) lxw_workbook_free(w);
  }
};

struct TFileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};

[[noreturn]] void Fail(const std::string& TxtName, const std::string& Why) {
  throw EMessageLogError("Cannot convert \"" + TxtName + "\" to a workbook: " + Why);
}

void Check(lxw_error err, const std::string& TxtName) {
  if (err != LXW_NO_ERROR) Fail(TxtName, lxw_strerror(err));
}

void WriteWorkbook(const std::string& TxtName, const std::string& BookName) {
  std::unique_ptr<std::FILE, TFileCloser> in(std::fopen(TxtName.c_str(), "rb"));
  if (!in) Fail(TxtName, std::strerror(errno));
  std::setvbuf(in.get(), nullptr, _IONBF, 0);  // the reader reads in blocks of its own

  // Rows go out one after the other, so the writer keeps only the current row in memory.
  const std::string tmpDir = std::filesystem::temp_directory_path().string();
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;
  options.tmpdir = const_cast<char*>(tmpDir.c_str());
  std::unique_ptr<lxw_workbook, TWorkbookFree> book(workbook_new_opt(BookName.c_str(), &options));
  if (!book) Fail(TxtName, "the workbook \"" + BookName + "\" cannot be created");
  lxw_worksheet* sheet = workbook_add_worksheet(book.get(), kTemplateSheetName);
  if (!sheet) Fail(TxtName, "the sheet cannot be added");

  // The template's columns: each takes its width and number format; its header cell also the header font.
  constexpr int kColumns = static_cast<int>(std::size(kTemplateColumns));
  lxw_format* columnFormat[kColumns] = {};
  lxw_format* headerFormat[kColumns] = {};
  for (int i = 0; i < kColumns; ++i) {
    const TTemplateColumn& t = kTemplateColumns[i];
    if (*t.NumberFormat) {
      columnFormat[i] = workbook_add_format(book.get());
      format_set_num_format(columnFormat[i], t.NumberFormat);
    }
    headerFormat[i] = workbook_add_format(book.get());
    if (*t.NumberFormat) format_set_num_format(headerFormat[i], t.NumberFormat);
    if (t.BoldHeader) format_set_bold(headerFormat[i]);
    if (t.Width <= 0 && !columnFormat[i]) continue;  // the sheet's default width and the general format
    const double width = t.Width > 0 ? t.Width : LXW_DEF_COL_WIDTH;
    Check(worksheet_set_column(sheet, static_cast<lxw_col_t>(i), static_cast<lxw_col_t>(i), width, columnFormat[i]),
          TxtName);
  }

  TCsvReader reader(in.get());
  std::vector<TCsvReader::TEntry> entries;
  int64_t row = 0;
  while (reader.Next(entries)) {
    if (row >= kMaxRows) Fail(TxtName, "it has more rows than a sheet holds (" + std::to_string(kMaxRows) + ")");
    if (entries.size() > static_cast<size_t>(kMaxColumns))
      Fail(TxtName, "row " + std::to_string(row + 1) + " has more columns than a sheet holds");
    const auto r = static_cast<lxw_row_t>(row);
    for (size_t c = 0; c < entries.size(); ++c) {
      const TCsvReader::TEntry& e = entries[c];
      const int col = static_cast<int>(c);
      lxw_format* f = col < kColumns ? (row == 0 ? headerFormat[col] : columnFormat[col]) : nullptr;
      const TCell cell = ReadCell(e.View());
      const auto cc = static_cast<lxw_col_t>(col);
      lxw_error err = LXW_NO_ERROR;
      switch (cell.Kind) {
        case TCellKind::Empty:
          if (f && row == 0) err = worksheet_write_blank(sheet, r, cc, f);
          break;
        case TCellKind::Number:
          err = worksheet_write_number(sheet, r, cc, cell.Number, f);
          break;
        case TCellKind::Boolean:
          err = worksheet_write_boolean(sheet, r, cc, cell.Boolean, f);
          break;
        case TCellKind::Text:
          if (e.Size > kMaxCellText)
            Fail(TxtName, "row " + std::to_string(row + 1) + " holds an entry longer than a cell holds");
          err = worksheet_write_string(sheet, r, cc, e.Text, f);
          break;
      }
      Check(err, TxtName);
    }
    ++row;
  }
  if (reader.Failed()) Fail(TxtName, std::strerror(reader.Error()));
  Check(workbook_close(book.release()), TxtName);
}

}  // namespace

bool IsExcelAvailable() {
  return true;
}

void ExportTextToExcel(const std::string& FileName) {
  const std::string book = std::filesystem::path(FileName).replace_extension(".xlsx").string();
  // Only a file of that name is replaced; anything else there stays as it is.
  std::error_code ec;
  const auto status = std::filesystem::symlink_status(book, ec);
  if (!ec && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
    Fail(FileName, "\"" + book + "\" exists and is not a file");
  try {
    WriteWorkbook(FileName, book);
  } catch (...) {
    // No half-written workbook stays behind; the ".txt" file keeps the data.
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(book, ec))) std::filesystem::remove(book, ec);
    throw;
  }
  std::filesystem::remove(FileName, ec);
}

}  // namespace tidewell
