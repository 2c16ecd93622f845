#include "xmldoc/strings/format_settings.h"

#include <langinfo.h>
#include <locale.h>

#include <climits>
#include <memory>

namespace tidewell {

namespace {

std::unique_ptr<TXdFormatSettings> gDefault;

// strftime conversions as date/time pattern letters.
std::string PatternOf(std::string_view fmt, bool dropTime) {
  std::string out;
  for (size_t i = 0; i < fmt.size(); ++i) {
    if (fmt[i] != '%' || i + 1 >= fmt.size()) {
      out += fmt[i];
      continue;
    }
    char c = fmt[++i];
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
    size_t pos;
    while ((pos = out.find("  ")) != std::string::npos) out.erase(pos, 1);
  }
  return out;
}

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

char SingleByte(const char* s, char fallback) {
  return (s != nullptr && s[0] != 0 && s[1] == 0) ? s[0] : fallback;
}

int SmallNumber(const char* s, int fallback) {
  if (s == nullptr) return fallback;
  const int v = static_cast<unsigned char>(s[0]);
  return (v == CHAR_MAX || v == 0xFF) ? fallback : v;
}

std::string WithoutSeconds(std::string pattern) {
  const size_t at = pattern.find(":ss");
  if (at != std::string::npos) pattern.erase(at, 3);
  return pattern;
}

}  // namespace

TXdFormatSettings TXdFormatSettings::Create() {
  return Create(std::string_view());
}

TXdFormatSettings TXdFormatSettings::Create(std::string_view localeName) {
  const std::string name(localeName);
  locale_t loc = newlocale(LC_ALL_MASK, name.c_str(), static_cast<locale_t>(nullptr));
  if (loc == static_cast<locale_t>(nullptr)) loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  TXdFormatSettings fs;
  if (loc == static_cast<locale_t>(nullptr)) return fs;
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
  fs.DecimalSeparator = SingleByte(nl_langinfo_l(RADIXCHAR, loc), '.');
  fs.ThousandSeparator = SingleByte(nl_langinfo_l(THOUSEP, loc), fs.DecimalSeparator == ',' ? '.' : ',');
  fs.ListSeparator = fs.DecimalSeparator == ',' ? ';' : ',';
  const std::string currency = info(CRNCYSTR);
  const bool symbolFirst = currency.empty() || currency[0] != '+';
  fs.CurrencyString = currency.size() > 1 ? currency.substr(1) : std::string();
  const bool spaced = SmallNumber(nl_langinfo_l(__P_SEP_BY_SPACE, loc), 0) != 0;
  fs.CurrencyFormat = static_cast<uint8_t>((symbolFirst ? 0 : 1) + (spaced ? 2 : 0));
  fs.NegCurrFormat = symbolFirst ? 1 : 5;
  fs.CurrencyDecimals = static_cast<uint8_t>(SmallNumber(nl_langinfo_l(__FRAC_DIGITS, loc), 2));
  const std::string dateFmt = info(D_FMT);
  const std::string timeFmt = info(T_FMT);
  fs.DateSeparator = SeparatorOf(dateFmt, '/');
  fs.TimeSeparator = SeparatorOf(timeFmt, ':');
  fs.ShortDateFormat = PatternOf(dateFmt, false);
  fs.LongDateFormat = PatternOf(info(D_T_FMT), true);
  fs.LongTimeFormat = PatternOf(timeFmt, false);
  fs.ShortTimeFormat = WithoutSeconds(fs.LongTimeFormat);
  freelocale(loc);
  return fs;
}

int TXdFormatSettings::GetEraYearOffset(std::string_view name) const {
  for (const TEraInfo& era : EraInfo) {
    if (era.EraName.empty()) break;
    if (name.find(era.EraName) != std::string_view::npos) return era.EraOffset;
  }
  return 0;
}

const TXdFormatSettings* DefaultFormatSettings() {
  return gDefault.get();
}

namespace xd_detail {

void InitFormatSettings() {
  auto fs = std::make_unique<TXdFormatSettings>(TXdFormatSettings::Create("en_US.UTF-8"));
  fs->CurrencyString.assign(1, '$');
  fs->CurrencyFormat = 0;
  fs->CurrencyDecimals = 2;
  fs->DateSeparator = '/';
  fs->TimeSeparator = ':';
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
