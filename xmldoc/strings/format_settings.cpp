/*
 * Fills TXdFormatSettings from an installed POSIX locale. A locale identifier is first mapped to a
 * name. The name overload then opens the locale, queries it through nl_langinfo_l, translates its
 * strftime formats into pattern letters, collects its eras and frees it. The process locale is
 * never switched. Separately, InitFormatSettings builds one shared US-English instance, which
 * DefaultFormatSettings hands out until FinalizeFormatSettings drops it.
 */
#include "xmldoc/strings/format_settings.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <memory>

namespace tidewell {

namespace {

// Owns the shared settings. A pointer obtained from DefaultFormatSettings dangles once this is
// reset or replaced, so callers must not keep it past finalisation.
std::unique_ptr<TXdFormatSettings> gDefault;

// strftime conversions as date/time pattern letters.
std::string PatternOf(std::string_view fmt, bool dropTime) {
  // Literal bytes are copied and conversions replaced: "%d.%m.%Y" gives "dd.MM.yyyy". With
  // dropTime, "%a %e %b %Y %T" first gives "ddd d MMM yyyy " and then loses its trailing space.
  std::string out;
  for (size_t i = 0; i < fmt.size(); ++i) {
    if (fmt[i] != '%' || i + 1 >= fmt.size()) {
      out += fmt[i];
      continue;
    }
    char c = fmt[++i];
    // E and O are strftime modifiers asking for era-based years or alternative digits. They are
    // skipped and the letter after them decides, so "%Ey" is treated as "%y".
    if (c == 'E' || c == 'O') {
      if (i + 1 >= fmt.size()) break;
      c = fmt[++i];
    }
    const bool timePart = c == 'H' || c == 'I' || c == 'M' || c == 'S' || c == 'p' || c == 'T' || c == 'R' ||
                          c == 'r' || c == 'Z' || c == 'z';
    if (dropTime && timePart) continue;
    switch (c) {
      case 'd':
        out += "dd";
        break;
      case 'e':
        out += "d";
        break;
      case 'm':
        // Case carries meaning in these patterns: "MM" is the month and "mm" the minute, the
        // reverse of strftime's %m and %M.
        out += "MM";
        break;
      case 'y':
        out += "yy";
        break;
      case 'Y':
        out += "yyyy";
        break;
      case 'b':
      case 'h':
        out += "MMM";
        break;
      case 'B':
        out += "MMMM";
        break;
      case 'a':
        out += "ddd";
        break;
      case 'A':
        out += "dddd";
        break;
      case 'H':
        out += "HH";
        break;
      case 'I':
        out += "hh";
        break;
      case 'M':
        out += "mm";
        break;
      case 'S':
        out += "ss";
        break;
      case 'p':
        out += "AMPM";
        break;
      case 'T':
        out += "HH:mm:ss";
        break;
      case 'R':
        out += "HH:mm";
        break;
      case 'D':
        out += "MM/dd/yy";
        break;
      case 'F':
        out += "yyyy-MM-dd";
        break;
      case '%':
        out += '%';
        break;
      default:
        break;
    }
  }
  if (dropTime) {
    // Separators left hanging where the time stood.
    while (!out.empty() && (out.back() == ' ' || out.back() == ':')) out.pop_back();
    // A time removed from the middle leaves the spaces on both sides of it: "%e %T %Y" gives "d
    // yyyy". Erasing one space per pass shrinks a run of any length to a single one.
    size_t pos;
    while ((pos = out.find("  ")) != std::string::npos) out.erase(pos, 1);
  }
  return out;
}

// Steps over each "%" together with the byte after it and returns the first other byte that is not
// a space: "%d.%m.%Y" gives ".". A format with nothing between its conversions, such as "%T",
// gives the fallback.
char SeparatorOf(std::string_view fmt, char fallback) {
  for (size_t i = 0; i < fmt.size(); ++i) {
    if (fmt[i] == '%') {
      ++i;
      continue;
    }
    if (fmt[i] != ' ') return fmt[i];
  }
  return fallback;
}

// The settings store separators as one char, so a multi-byte one, such as a no-break space in
// UTF-8, cannot be held and the fallback is used. Null and empty strings take the same path.
char SingleByte(const char* s, char fallback) {
  return (s != nullptr && s[0] != 0 && s[1] == 0) ? s[0] : fallback;
}

// These locale items hold the number as a raw byte, not as digit text. CHAR_MAX is the C library's
// mark for a value the locale leaves unspecified.
int SmallNumber(const char* s, int fallback) {
  if (s == nullptr) return fallback;
  const int v = static_cast<unsigned char>(s[0]);
  return (v == CHAR_MAX || v == 0xFF) ? fallback : v;
}

// "HH:mm:ss" becomes "HH:mm" and "hh:mm:ss AMPM" becomes "hh:mm AMPM". A pattern without ":ss"
// comes back unchanged.
std::string WithoutSeconds(std::string pattern) {
  const size_t at = pattern.find(":ss");
  if (at != std::string::npos) pattern.erase(at, 3);
  return pattern;
}

struct LocaleIdName {
  TXdLocaleID id;
  const char* name;
};

// Windows locale identifiers and the locales they name.
constexpr LocaleIdName kLocaleIds[] = {
    {0x0401, "ar_SA"}, {0x0402, "bg_BG"}, {0x0403, "ca_ES"}, {0x0404, "zh_TW"}, {0x0405, "cs_CZ"}, {0x0406, "da_DK"},
    {0x0407, "de_DE"}, {0x0408, "el_GR"}, {0x0409, "en_US"}, {0x040A, "es_ES"}, {0x040B, "fi_FI"}, {0x040C, "fr_FR"},
    {0x040D, "he_IL"}, {0x040E, "hu_HU"}, {0x040F, "is_IS"}, {0x0410, "it_IT"}, {0x0411, "ja_JP"}, {0x0412, "ko_KR"},
    {0x0413, "nl_NL"}, {0x0414, "nb_NO"}, {0x0415, "pl_PL"}, {0x0416, "pt_BR"}, {0x0418, "ro_RO"}, {0x0419, "ru_RU"},
    {0x041A, "hr_HR"}, {0x041B, "sk_SK"}, {0x041D, "sv_SE"}, {0x041E, "th_TH"}, {0x041F, "tr_TR"}, {0x0421, "id_ID"},
    {0x0422, "uk_UA"}, {0x0424, "sl_SI"}, {0x0425, "et_EE"}, {0x0426, "lv_LV"}, {0x0427, "lt_LT"}, {0x042A, "vi_VN"},
    {0x0439, "hi_IN"}, {0x0804, "zh_CN"}, {0x0807, "de_CH"}, {0x0809, "en_GB"}, {0x080A, "es_MX"}, {0x080C, "fr_BE"},
    {0x0810, "it_CH"}, {0x0813, "nl_BE"}, {0x0814, "nn_NO"}, {0x0816, "pt_PT"}, {0x081D, "sv_FI"}, {0x0C07, "de_AT"},
    {0x0C09, "en_AU"}, {0x0C0A, "es_ES"}, {0x0C0C, "fr_CA"}, {0x1007, "de_LU"}, {0x1009, "en_CA"}, {0x100C, "fr_CH"},
    {0x1409, "en_NZ"}, {0x1809, "en_IE"}, {0x1C09, "en_ZA"}, {0x2C0A, "es_AR"}, {0x4009, "en_IN"},
};

// The locale a name stands for: as given, else with "-" read as "_" and UTF-8 preferred; null when none is
// installed.
locale_t OpenLocale(const std::string& name) {
  // The caller owns the returned handle and must pass it to freelocale. An empty name selects the
  // locale from the environment; if that fails, null is returned at once, as there is no spelling
  // to vary.
  locale_t loc = newlocale(LC_ALL_MASK, name.c_str(), static_cast<locale_t>(nullptr));
  if (loc != static_cast<locale_t>(nullptr) || name.empty()) return loc;
  std::string posix = name;
  for (char& c : posix)
    if (c == '-') c = '_';
  const bool hasCodeset = posix.find('.') != std::string::npos;
  // "de-DE" is tried as "de_DE.UTF-8", "de_DE.utf8" and then "de_DE". A name that already has a
  // codeset skips the first two, which would append a second one.
  for (const char* codeset : {".UTF-8", ".utf8", ""}) {
    if (hasCodeset && *codeset != 0) continue;
    loc = newlocale(LC_ALL_MASK, (posix + codeset).c_str(), static_cast<locale_t>(nullptr));
    if (loc != static_cast<locale_t>(nullptr)) return loc;
  }
  return static_cast<locale_t>(nullptr);
}

// A date of an era description ("2019/05/01", a year may be negative) as a day count from 1899-12-30.
bool EraDate(std::string_view text, double& days, int& year) {
  // Requires exactly three numbers separated by "/". "2019/05/01" fills parts with 2019, 5 and 1
  // and yields 43586 days.
  int parts[3] = {0, 0, 0};
  int part = 0;
  bool negative = false;
  size_t i = 0;
  if (i < text.size() && text[i] == '-') {
    negative = true;
    ++i;
  }
  bool digits = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      parts[part] = parts[part] * 10 + (c - '0');
      digits = true;
      // Checked after each digit, so the multiplication above cannot overflow an int however long
      // the input is.
      if (parts[part] > 99999) return false;
    } else if (c == '/' && digits && part < 2) {
      ++part;
      digits = false;
    } else {
      return false;
    }
  }
  if (part != 2 || !digits) return false;
  year = negative ? -parts[0] : parts[0];
  const std::chrono::year_month_day date{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(parts[1])},
                                         std::chrono::day{static_cast<unsigned>(parts[2])}};
  // Rejects dates that do not exist, such as 2019/02/30. `year` has already been written by then,
  // so callers may use it only after a true result.
  if (!date.ok()) return false;
  using std::chrono::sys_days;
  constexpr std::chrono::year_month_day kDayZero{std::chrono::year{1899}, std::chrono::December, std::chrono::day{30}};
  days = static_cast<double>((sys_days(date) - sys_days(kDayZero)).count());
  return true;
}

// The eras of the locale's calendar, oldest first: each named era once, with the offset that turns its
// years into years of the common era (an era whose first year is 2019 has the offset 2018).
std::vector<TXdFormatSettings::TEraInfo> ErasOf(locale_t loc) {
  std::vector<TXdFormatSettings::TEraInfo> eras;
  const char* list = nl_langinfo_l(ERA, loc);
  // Segments "direction:offset:start:end:name:format", one per string, the list ending with an empty one
  // (a list may also separate them with ";").
  for (const char* p = list; p != nullptr && *p != 0; p += std::strlen(p) + 1) {
    std::string_view entries(p);
    while (!entries.empty()) {
      const size_t semi = entries.find(';');
      // When no ";" is found, substr with npos takes the whole remainder, so a string holding a
      // single entry needs no separate case. The colon split below relies on the same behaviour.
      const std::string_view entry = entries.substr(0, semi);
      entries = semi == std::string_view::npos ? std::string_view() : entries.substr(semi + 1);
      std::string_view field[5];
      std::string_view rest = entry;
      int n = 0;
      for (; n < 5 && !rest.empty(); ++n) {
        const size_t colon = rest.find(':');
        field[n] = rest.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
      }
      // Eras counted backwards (the years before the common era) have no offset to add.
      if (n < 5 || field[0] != "+" || field[4].empty()) continue;
      int offset = 0;
      for (char c : field[1]) {
        // -1 marks an offset that is not a plain number or is too large, and the segment is then
        // skipped below.
        if (c < '0' || c > '9' || offset > 99999) {
          offset = -1;
          break;
        }
        offset = offset * 10 + (c - '0');
      }
      double start = 0;
      double end = 0;
      int startYear = 0;
      int endYear = 0;
      if (offset < 0 || !EraDate(field[2], start, startYear)) continue;
      // "+*" stands for an era with no end yet and is replaced by the last day of the year 9999.
      // Any other end that is not a valid date drops the segment.
      if (field[3] == "+*")
        EraDate("9999/12/31", end, endYear);
      else if (!EraDate(field[3], end, endYear))
        continue;
      // Copied because the views point into the locale's data, which Create frees after this
      // function returns.
      const std::string name(field[4]);
      auto same = std::find_if(eras.begin(), eras.end(), [&](const auto& e) { return e.EraName == name; });
      if (same == eras.end()) {
        // The segment's own offset is the era year at its start. With start 2020/01/01 and offset
        // 2, the result is 2020 - 2 = 2018, so era year 5 is 2023.
        eras.push_back({name, startYear - offset, start, end});
      } else {
        // An era may be split into segments, for instance when its first year has a special
        // format. Offset 1 at 2019 and offset 2 at 2020 both give 2018, so the stored offset stays
        // and just the date range grows.
        same->EraStart = std::min(same->EraStart, start);
        same->EraEnd = std::max(same->EraEnd, end);
      }
    }
  }
  std::stable_sort(eras.begin(), eras.end(), [](const auto& a, const auto& b) { return a.EraStart < b.EraStart; });
  return eras;
}

}  // namespace

TXdFormatSettings TXdFormatSettings::Create() {
  return Create(std::string_view());
}

TXdFormatSettings TXdFormatSettings::Create(TXdLocaleID locale) {
  // The neutral locale and the user's and the system's defaults.
  if (locale == 0 || locale == 0x0400 || locale == 0x0800) return Create(std::string_view());
  for (const LocaleIdName& e : kLocaleIds)
    if (e.id == locale) return Create(std::string_view(e.name));
  return Create(std::string_view("C"));
}

// Opens the locale, copies what it needs and frees it. TwoDigitYearCenturyWindow is not read from
// the locale and keeps its initial 50.
TXdFormatSettings TXdFormatSettings::Create(std::string_view localeName) {
  locale_t loc = OpenLocale(std::string(localeName));
  if (loc == static_cast<locale_t>(nullptr)) loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  TXdFormatSettings fs;
  // Not even "C" could be opened, so the caller gets the member defaults, with empty names and
  // patterns.
  if (loc == static_cast<locale_t>(nullptr)) return fs;
  // Returns a copy because the text belongs to the locale and must outlive freelocale.
  auto info = [loc](nl_item item) -> std::string {
    const char* s = nl_langinfo_l(item, loc);
    return s == nullptr ? std::string() : std::string(s);
  };
  for (int m = 0; m < 12; ++m) {
    fs.ShortMonthNames[static_cast<size_t>(m)] = info(ABMON_1 + m);
    fs.LongMonthNames[static_cast<size_t>(m)] = info(MON_1 + m);
  }
  for (int d = 0; d < 7; ++d) {
    fs.ShortDayNames[static_cast<size_t>(d)] = info(ABDAY_1 + d);
    fs.LongDayNames[static_cast<size_t>(d)] = info(DAY_1 + d);
  }
  fs.TimeAMString = info(AM_STR);
  fs.TimePMString = info(PM_STR);
  // Has to be set first, because the next two lines depend on it: with "," as decimal separator,
  // the thousand fallback becomes "." and the list separator ";", so neither clashes with it.
  fs.DecimalSeparator = SingleByte(nl_langinfo_l(RADIXCHAR, loc), '.');
  fs.ThousandSeparator = SingleByte(nl_langinfo_l(THOUSEP, loc), fs.DecimalSeparator == ',' ? '.' : ',');
  fs.ListSeparator = fs.DecimalSeparator == ',' ? ';' : ',';
  const std::string currency = info(CRNCYSTR);
  // The first byte of CRNCYSTR gives the symbol's position, "+" meaning after the amount, and the
  // rest is the symbol itself. "-$" therefore gives "$" placed first.
  const bool symbolFirst = currency.empty() || currency[0] != '+';
  fs.CurrencyString = currency.size() > 1 ? currency.substr(1) : std::string();
  const bool spaced = SmallNumber(nl_langinfo_l(__P_SEP_BY_SPACE, loc), 0) != 0;
  // Bit 0 puts the symbol after the amount and bit 1 adds a space, so a trailing symbol with a
  // space gives 1 + 2 = 3.
  fs.CurrencyFormat = static_cast<uint8_t>((symbolFirst ? 0 : 1) + (spaced ? 2 : 0));
  fs.NegCurrFormat = symbolFirst ? 1 : 5;
  fs.CurrencyDecimals = static_cast<uint8_t>(SmallNumber(nl_langinfo_l(__FRAC_DIGITS, loc), 2));
  const std::string dateFmt = info(D_FMT);
  const std::string timeFmt = info(T_FMT);
  fs.DateSeparator = SeparatorOf(dateFmt, '/');
  fs.TimeSeparator = SeparatorOf(timeFmt, ':');
  fs.ShortDateFormat = PatternOf(dateFmt, false);
  // The long date is derived from the combined date-and-time format by dropping the time
  // conversions.
  fs.LongDateFormat = PatternOf(info(D_T_FMT), true);
  fs.LongTimeFormat = PatternOf(timeFmt, false);
  fs.ShortTimeFormat = WithoutSeconds(fs.LongTimeFormat);
  fs.EraInfo = ErasOf(loc);
  // Must stay after ErasOf and the last `info` call, since all of them read through this handle.
  freelocale(loc);
  return fs;
}

int TXdFormatSettings::GetEraYearOffset(std::string_view name) const {
  for (const TEraInfo& era : EraInfo) {
    // An empty name would be found in any string and end the search with the wrong era. ErasOf
    // never stores one, but EraInfo is public and may be filled by others.
    if (era.EraName.empty()) break;
    if (name.find(era.EraName) != std::string_view::npos) return era.EraOffset;
  }
  return 0;
}

const TXdFormatSettings* DefaultFormatSettings() {
  return gDefault.get();
}

namespace xd_detail {

// Each field except EraInfo is overwritten below, so the defaults do not depend on whether
// en_US.UTF-8 is installed. The object is completed locally and moved into gDefault at the end, so
// a half-filled one is never visible.
void InitFormatSettings() {
  auto fs = std::make_unique<TXdFormatSettings>(TXdFormatSettings::Create("en_US.UTF-8"));
  fs->CurrencyString.assign(1, '$');
  fs->CurrencyFormat = 0;
  fs->CurrencyDecimals = 2;
  fs->DateSeparator = '/';
  fs->TimeSeparator = ':';
  // Differs from what Create derives, which is "," for a locale whose decimal separator is ".".
  fs->ListSeparator = ';';
  fs->ShortDateFormat = "M/d/yyyy";
  fs->LongDateFormat = "dddd, MMMM d, yyyy";
  fs->TimeAMString = "AM";
  fs->TimePMString = "PM";
  fs->ShortTimeFormat = "h:mm AMPM";
  fs->LongTimeFormat = "h:mm:ss AMPM";
  fs->ShortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  fs->LongMonthNames = {"January", "February", "March",     "April",   "May",      "June",
                        "July",    "August",   "September", "October", "November", "December"};
  fs->ShortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  fs->LongDayNames = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  fs->ThousandSeparator = ',';
  fs->DecimalSeparator = '.';
  fs->TwoDigitYearCenturyWindow = 50;
  fs->NegCurrFormat = 0;
  gDefault = std::move(fs);
}

void FinalizeFormatSettings() {
  gDefault.reset();
}

}  // namespace xd_detail

}  // namespace tidewell
