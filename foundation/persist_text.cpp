/*
 * Converts stored settings and message texts to values and back, and words the complaint when a
 * text does not fit. The functions share no state and can be called in any order. Memo lines and
 * message escapes come in pairs, one function writing what the other reads, while form positions
 * are written as four comma-separated integers and read back field by field against the present
 * rectangle.
 */
#include "foundation/persist_text.h"

#include "foundation/number_helpers.h"
#include "foundation/text_helpers.h"

namespace tidewell {

namespace {

// The five characters \0x22 stand in for a quote inside an item, so a bare quote in the written
// list only ever delimits.
constexpr std::string_view kQuoteEscape = "\\0x22";

}  // namespace

std::string MemoLinesToText(const std::vector<std::string>& lines) {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) out += ',';
    out += '"' + ReplaceAllText(lines[i], "\"", kQuoteEscape) + '"';
  }
  return out;
}

std::vector<std::string> MemoTextToLines(std::string_view text) {
  std::vector<std::string> lines;
  // No lines and one empty line stay distinct: the first is written as empty text, the second as
  // "".
  if (text.empty()) return lines;
  // Text that does not begin with a quote is wrapped whole, so a,b reads as one line, not two.
  std::string list = text[0] == '"' ? std::string(text) : '"' + std::string(text) + '"';
  size_t i = 0;
  auto skipBlanks = [&] {
    while (i < list.size() && static_cast<unsigned char>(list[i]) <= ' ') ++i;
  };
  while (i < list.size()) {
    std::string item;
    if (list[i] == '"') {
      ++i;
      while (i < list.size()) {
        if (list[i] == '"') {
          if (i + 1 < list.size() && list[i + 1] == '"') {
            item += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        item += list[i++];
      }
    } else {
      size_t comma = list.find(',', i);
      if (comma == std::string::npos) comma = list.size();
      item = TrimText(std::string_view(list).substr(i, comma - i));
      i = comma;
    }
    lines.push_back(ReplaceAllText(std::move(item), kQuoteEscape, "\""));
    skipBlanks();
    if (i < list.size() && list[i] == ',') {
      ++i;
      // A comma at the very end still announces an item, so "a", gives two lines, the second
      // empty.
      if (i == list.size()) lines.emplace_back();
      skipBlanks();
    }
  }
  return lines;
}

int CheckStateFromText(std::string_view text) {
  int state = 0;
  return TryStrToDecimalInt(text, state) ? ClampInt(state, 0, 2) : 0;
}

std::string CheckStateTextProblem(std::string_view text) {
  int v = 0;
  return TryStrToDecimalInt(text, v) ? std::string() : "is not a check box state (0 clear, 1 ticked, 2 greyed)";
}

std::string NumberTextProblem(std::string_view text) {
  std::string dotted(text);
  // Either separator is accepted: 1,5 is tested as 1.5, but 1,234.5 becomes 1.234.5 and is
  // refused.
  for (char& c : dotted)
    if (c == ',') c = '.';
  double v = 0;
  return TryStrToFloat(dotted, v) ? std::string() : "is not a number";
}

std::string FormPositionString(const TFormRect& r) {
  return FormatInt(r.left) + "," + FormatInt(r.top) + "," + FormatInt(r.width) + "," + FormatInt(r.height);
}

TFormRect ApplyFormPositionText(std::string_view text, TFormRect present, bool noPos, bool noSize, int screenWidth,
                                int screenHeight) {
  std::string rest(text);
  // All four fields are cut in order even under noPos or noSize, since each cut moves rest on to
  // the next.
  const int left = CutFieldAsInt(rest, ",", present.left);
  const int top = CutFieldAsInt(rest, ",", present.top);
  const int width = CutFieldAsInt(rest, ",", present.width);
  const int height = CutFieldAsInt(rest, ",", present.height);
  TFormRect r = present;
  if (!noPos) {
    r.left = left;
    r.top = top;
  }
  if (!noSize) {
    r.width = width;
    r.height = height;
  }
  if (r.left >= screenWidth) r.left = 0;
  if (r.top >= screenHeight) r.top = 0;
  // Summed in 64 bits so that extreme values cannot overflow. Left -300 with width 200 gives -100
  // and moves to 0; left -199 gives 1 and stays.
  if (static_cast<long long>(r.left) + r.width < 1) r.left = 0;
  if (static_cast<long long>(r.top) + r.height < 1) r.top = 0;
  return r;
}

std::string UnescapeMessage(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      char next = text[i + 1];
      if (next == 'n' || next == 't' || next == '\\') {
        out += next == 'n' ? "\r\n" : (next == 't' ? "\t" : "\\");
        ++i;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

std::string EscapeMessage(std::string_view text) {
  return ReplaceAllText(std::string(text), "\\", "\\\\");
}

int YesNoAnswerCode(bool yes, int flags) {
  // Higher flags win: 0x201 answers 14, not 6.
  if (yes) return (flags & 0x200) ? 14 : ((flags & 1) ? 6 : 1);
  return (flags & 0x10) ? 3 : ((flags & 8) ? 2 : 7);
}

bool YesNoShowsOnlyOk(int flags) {
  // Compares the whole value, not single bits, so 5 gives false.
  return flags == 4 || flags == 1;
}

}  // namespace tidewell
