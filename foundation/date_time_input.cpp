#include "foundation/date_time_input.h"

#include <algorithm>

namespace tidewell {

namespace {

std::string_view TrimInputBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string Upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return u;
}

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

bool ParsesAsDate(const std::string& text, const TFormatSettings& fs) {
  TDateTime d;
  return TryStrToDate(text, d, fs);
}

}  // namespace

std::string NormalizeTimeText(std::string_view text, std::string_view amWord, std::string_view pmWord) {
  std::string t(TrimInputBlanks(text));
  std::string suffix;
  size_t blank = t.find(' ');
  if (blank != std::string::npos) {
    std::string tail = Upper(TrimInputBlanks(std::string_view(t).substr(blank)));
    if (!amWord.empty() && tail.starts_with(Upper(amWord))) {
      suffix = amWord;
    } else if (!pmWord.empty() && tail.starts_with(Upper(pmWord))) {
      suffix = pmWord;
    } else {
      return t;
    }
    t = std::string(TrimInputBlanks(std::string_view(t).substr(0, blank)));
  }
  if (t.find(TimeEditSeparator) != std::string::npos) {
    if (t.back() == TimeEditSeparator) t.pop_back();
  } else {
    if (!IsDigits(t)) return t;
    if (t.size() >= 5) t.insert(4, 1, TimeEditSeparator);
    if (t.size() >= 3) t.insert(2, 1, TimeEditSeparator);
  }
  if (!suffix.empty()) t += " " + suffix;
  return t;
}

bool NormalizeDateText(std::string_view text, const TFormatSettings& fs, std::string& normalized) {
  const char sep = fs.DateSeparator;
  std::string t(TrimInputBlanks(text));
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

TInputCheck CheckTimeText(std::string_view text, const TFormatSettings& fs, TDateTime& time) {
  if (TrimInputBlanks(text).empty()) return TInputCheck::Empty;
  TDateTime t;
  if (!TryStrToTime(NormalizeTimeText(text), t, WithTimeSeparator(fs))) return TInputCheck::Invalid;
  time = t;
  return TInputCheck::Valid;
}

TInputCheck CheckDateText(std::string_view text, const TFormatSettings& fs, TDateTime minDate, TDateTime maxDate,
                          TDateTime& date) {
  if (TrimInputBlanks(text).empty()) return TInputCheck::Empty;
  std::string normalized;
  if (!NormalizeDateText(text, fs, normalized)) return TInputCheck::Rejected;
  TDateTime d;
  if (!TryStrToDate(normalized, d, fs)) return TInputCheck::Invalid;
  // Day and month alone (the current year) are not held to the limits.
  if (normalized.size() > 5 && ((minDate != 0 && d < minDate) || (maxDate != 0 && d > maxDate)))
    return TInputCheck::Invalid;
  date = d;
  return TInputCheck::Valid;
}

std::string TimeToEditText(TDateTime time, const TFormatSettings& fs) {
  // The locale's layout writes its separator as a literal ("hh.nn.ss"): the edit writes ':' in its place.
  std::string pattern = fs.LongTimeFormat;
  if (fs.TimeSeparator != TimeEditSeparator)
    std::replace(pattern.begin(), pattern.end(), fs.TimeSeparator, TimeEditSeparator);
  return FormatDateTime(pattern, time, WithTimeSeparator(fs));
}

std::string DateToEditText(TDateTime date, const TFormatSettings& fs) {
  return FormatDateTime(fs.ShortDateFormat, date, fs);
}

}  // namespace tidewell
