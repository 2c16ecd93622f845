#include "foundation/date_time_input.h"

#include "platform/unicode_chars.h"

#include <algorithm>
#include <vector>

namespace tidewell {

namespace {

bool IsDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

TFormatSettings WithTimeSeparator(const TFormatSettings& fs) {
  TFormatSettings t = fs;
  t.TimeSeparator = TimeEditSeparator;
  return t;
}

// Where the first date separator stands in the short date format ('/' is the placeholder for it).
size_t FirstSeparatorInFormat(const TFormatSettings& fs) {
  return fs.ShortDateFormat.find_first_of(std::string{'/', fs.DateSeparator});
}

char UpperLetter(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool StartsWithLetters(std::string_view s, size_t pos, std::string_view what) {
  if (s.size() - pos < what.size()) return false;
  for (size_t i = 0; i < what.size(); ++i)
    if (UpperLetter(s[pos + i]) != UpperLetter(what[i])) return false;
  return true;
}

// The runs of pattern letters in a layout, with what stands between them (quoted text, other characters) left
// out: the edits write only what they read back, numbers with the separators between them.
struct TLayoutRun {
  char Letter;  // upper case; 'N' for minutes written "m" after an hour; 'A' for a half of the day
  size_t Count;
  std::string Text;  // as written in the layout
};

std::vector<TLayoutRun> LayoutRuns(std::string_view layout) {
  std::vector<TLayoutRun> runs;
  char last = 0;
  for (size_t i = 0; i < layout.size();) {
    const char c = layout[i];
    if (c == '\'' || c == '"') {
      const size_t close = layout.find(c, i + 1);
      i = close == std::string_view::npos ? layout.size() : close + 1;
      continue;
    }
    const char letter = UpperLetter(c);
    if (letter == 'A') {
      size_t length = 1;  // an 'a' that starts no half of the day is no pattern letter
      for (std::string_view half : {"ampm", "am/pm", "a/p"}) {
        if (StartsWithLetters(layout, i, half)) {
          runs.push_back({'A', 1, std::string(layout.substr(i, half.size()))});
          length = half.size();
          break;
        }
      }
      i += length;
      continue;
    }
    if (letter < 'A' || letter > 'Z') {
      ++i;
      continue;
    }
    size_t n = 1;
    while (i + n < layout.size() && UpperLetter(layout[i + n]) == letter) ++n;
    char kind = letter;
    if (kind == 'M' && last == 'H') kind = 'N';
    last = kind;
    runs.push_back({kind, n, std::string(layout.substr(i, n))});
    i += n;
  }
  return runs;
}

// The short date layout as the edit writes it: its day, month and year in their order, each as a number,
// with the date separator between them ("yyyy年mm月dd日" gives "yyyy/mm/dd", written 2024-01-31). The year has
// all its digits even where the locale writes two ("dd/mm/yy"): two digits read back within a window of a
// hundred years, so a date outside it would move to another century once the edit rewrote it.
std::string DateEditLayout(const TFormatSettings& fs) {
  std::string out;
  for (const TLayoutRun& r : LayoutRuns(fs.ShortDateFormat)) {
    std::string field;
    if (r.Letter == 'Y') {
      field = "yyyy";
    } else if (r.Letter == 'M' || r.Letter == 'N') {
      field = r.Count <= 2 ? r.Text : "mm";  // a month name reads back as no date
    } else if (r.Letter == 'D' && r.Count <= 2) {
      field = r.Text;  // a day name is left out
    }
    if (field.empty()) continue;
    if (!out.empty()) out += '/';
    out += field;
  }
  return out.empty() ? std::string("yyyy/mm/dd") : out;
}

// The long time layout as the edit writes it: hours, minutes and seconds with ':' between them and the half of
// the day after one blank (or before, where the layout puts it first), in words the edit reads back. The
// minutes and seconds are written also where the locale's layout leaves them out ("kl. %H.%M"): the edit
// shows what was typed, and rewriting 10:15:30 as 10:15 would lose the seconds.
std::string TimeEditLayout(const TFormatSettings& fs) {
  std::string out, half;
  bool halfFirst = false, minutes = false, seconds = false;
  for (const TLayoutRun& r : LayoutRuns(fs.LongTimeFormat)) {
    if (r.Letter == 'A') {
      // A single letter for the half of the day does not read back: the whole word does.
      half = StartsWithLetters(r.Text, 0, "a/p") ? std::string("am/pm") : r.Text;
      halfFirst = out.empty();
      continue;
    }
    if (r.Letter != 'H' && r.Letter != 'N' && r.Letter != 'S') continue;
    if (!out.empty()) out += ':';
    out += r.Letter == 'N' ? (r.Count >= 2 ? "nn" : "n") : r.Text;
    minutes = minutes || r.Letter == 'N';
    seconds = seconds || r.Letter == 'S';
  }
  if (out.empty()) {
    out = "hh:nn:ss";
  } else {
    if (!minutes) out += ":nn";
    if (!seconds) out += ":ss";
  }
  if (!half.empty()) out = halfFirst ? half + " " + out : out + " " + half;
  return out;
}

bool ParsesAsDate(const std::string& text, const TFormatSettings& fs) {
  TDateTime d;
  return TryStrToDate(text, d, fs);
}

}  // namespace

std::string NormalizeTimeText(std::string_view text, std::string_view amWord, std::string_view pmWord) {
  std::string t(TrimUnicodeSpaces(text));
  std::string suffix;
  size_t blank = t.find(' ');
  if (blank != std::string::npos) {
    const std::string_view tail = TrimUnicodeSpaces(std::string_view(t).substr(blank));
    if (!amWord.empty() && MatchFoldedPrefix(tail, 0, amWord) != std::string_view::npos) {
      suffix = amWord;
    } else if (!pmWord.empty() && MatchFoldedPrefix(tail, 0, pmWord) != std::string_view::npos) {
      suffix = pmWord;
    } else {
      return t;
    }
    t = std::string(TrimUnicodeSpaces(std::string_view(t).substr(0, blank)));
  }
  if (t.find(TimeEditSeparator) != std::string::npos) {
    if (t.back() == TimeEditSeparator) t.pop_back();
  } else {
    if (!IsDigits(t)) return t;
    // Fewer digits stay one number, read as the hours ("12" is noon, "1234" no time of day).
    if (t.size() >= 5) {
      t.insert(4, 1, TimeEditSeparator);
      t.insert(2, 1, TimeEditSeparator);
    }
  }
  if (!suffix.empty()) t += " " + suffix;
  return t;
}

bool NormalizeDateText(std::string_view text, const TFormatSettings& fs, std::string& normalized) {
  const char sep = fs.DateSeparator;
  std::string t(TrimUnicodeSpaces(text));
  normalized = t;
  const size_t formatSep = FirstSeparatorInFormat(fs);
  const bool yearFirst = formatSep != std::string::npos && formatSep > 3;
  size_t first = t.find(sep);
  if (first == std::string::npos) {
    if (!IsDigits(t)) return true;
    size_t n = t.size();
    if (n <= 3 || n == 5 || n == 7) return false;
    if (n == 4) {
      t.insert(2, 1, sep);
    } else if (n == 6) {
      t.insert(4, 1, sep);
      t.insert(2, 1, sep);
    } else {
      size_t p = formatSep == std::string::npos ? 2 : std::min(formatSep, n);
      t.insert(p, 1, sep);
      t.insert(std::min(p + 3, t.size()), 1, sep);
    }
    normalized = t;
    if (n <= 6 && yearFirst) return ParsesAsDate(t, fs);
    return true;
  }
  if (t.back() == sep) {
    if (first == t.size() - 1) return false;
    if (yearFirst) {
      t += "01";
    } else {
      t.pop_back();
    }
    normalized = t;
    return true;
  }
  if (yearFirst) {
    size_t second = t.find(sep, first + 1);
    if (second != std::string::npos) {
      if (second + 2 == t.size() && t.back() == '0') t += "1";
    } else if (!ParsesAsDate(t, fs)) {
      return false;
    }
  } else if (first + 2 == t.size() && t.back() == '0') {
    t += "1";
  }
  normalized = t;
  return true;
}

bool IsBlankInput(std::string_view text) {
  return TrimUnicodeSpaces(text).empty();
}

TInputCheck CheckTimeText(std::string_view text, const TFormatSettings& fs, TDateTime& time) {
  if (IsBlankInput(text)) return TInputCheck::Empty;
  TDateTime t;
  if (!TryStrToTime(NormalizeTimeText(text, fs.TimeAMString, fs.TimePMString), t, WithTimeSeparator(fs)))
    return TInputCheck::Invalid;
  time = t;
  return TInputCheck::Valid;
}

TInputCheck CheckDateText(std::string_view text, const TFormatSettings& fs, TDateTime minDate, TDateTime maxDate,
                          TDateTime& date) {
  if (IsBlankInput(text)) return TInputCheck::Empty;
  // Digits typed alone get their separators where the edit writes them: in the numbers-only form of the
  // locale's layout, which for a layout with words between the numbers ("yyyy年mm月dd日") is the only one.
  TFormatSettings layout = fs;
  layout.ShortDateFormat = DateEditLayout(fs);
  std::string normalized;
  if (!NormalizeDateText(text, layout, normalized)) return TInputCheck::Rejected;
  TDateTime d;
  if (!TryStrToDate(normalized, d, layout)) return TInputCheck::Invalid;
  // Day and month alone (the current year) are not held to the limits.
  if (normalized.size() > 5 && ((minDate != 0 && d < minDate) || (maxDate != 0 && d > maxDate)))
    return TInputCheck::Invalid;
  date = d;
  return TInputCheck::Valid;
}

std::string TimeToEditText(TDateTime time, const TFormatSettings& fs) {
  // Whatever stands between the numbers in the locale's layout ("hh.nn.ss", "hh時nn分ss秒"), the edit writes ':'.
  return FormatDateTime(TimeEditLayout(fs), time, WithTimeSeparator(fs));
}

std::string DateToEditText(TDateTime date, const TFormatSettings& fs) {
  return FormatDateTime(DateEditLayout(fs), date, fs);
}

std::string DateEditFormat(const TFormatSettings& fs) {
  std::string layout = DateEditLayout(fs);
  std::replace(layout.begin(), layout.end(), '/', fs.DateSeparator);
  return layout;
}

}  // namespace tidewell
