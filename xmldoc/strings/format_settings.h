#pragma once

// An 8-bit copy of a locale's format settings (currency, dates, times, names, separators), read from the
// platform's locale data without touching the process locale, and the library's fixed US-English default.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tidewell {

// A Windows locale identifier: language in the low 10 bits, sub-language above.
using TXdLocaleID = uint32_t;

struct TXdFormatSettings {
  struct TEraInfo {
    std::string EraName;
    int EraOffset = 0;
    double EraStart = 0;  // dates as day counts from 1899-12-30; an era still running ends at 9999-12-31
    double EraEnd = 0;
  };

  std::string CurrencyString;
  uint8_t CurrencyFormat = 0;
  uint8_t CurrencyDecimals = 0;
  char DateSeparator = '/';
  char TimeSeparator = ':';
  char ListSeparator = ',';
  std::string ShortDateFormat;
  std::string LongDateFormat;
  std::string TimeAMString;
  std::string TimePMString;
  std::string ShortTimeFormat;
  std::string LongTimeFormat;
  std::array<std::string, 12> ShortMonthNames;
  std::array<std::string, 12> LongMonthNames;
  std::array<std::string, 7> ShortDayNames;  // Sunday first
  std::array<std::string, 7> LongDayNames;
  std::vector<TEraInfo> EraInfo;
  char ThousandSeparator = ',';
  char DecimalSeparator = '.';
  int16_t TwoDigitYearCenturyWindow = 50;
  uint8_t NegCurrFormat = 0;

  // The user's default locale (from the environment).
  static TXdFormatSettings Create();
  // A Windows locale identifier (0x0409 for US English, 0x0407 for German...): the matching installed
  // locale; the user and system defaults (0x0400, 0x0800, and 0) give the default locale; an identifier we
  // do not know, or whose locale is not installed, gives the "C" locale.
  static TXdFormatSettings Create(TXdLocaleID locale);
  // A named locale, "de_DE.UTF-8" or "de-DE" ("de_DE" with UTF-8 preferred); an empty name means the
  // default; an unknown one gives the "C" locale. The eras of a locale that counts years in eras come in
  // EraInfo, oldest first.
  static TXdFormatSettings Create(std::string_view localeName);

  // EraOffset of the first era whose name occurs in `name`; 0 when none.
  int GetEraYearOffset(std::string_view name) const;
};

// US-English settings ("$", "M/d/yyyy", "h:mm AMPM", "." and ","...). Null before library initialisation.
const TXdFormatSettings* DefaultFormatSettings();

namespace xd_detail {
void InitFormatSettings();
void FinalizeFormatSettings();
}  // namespace xd_detail

}  // namespace tidewell
