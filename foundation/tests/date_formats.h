#pragma once

// Regional settings for the date and time edit tests, independent of the machine's locale.

#include "foundation/number_text.h"

namespace tidewell::test {

// A short date format with its separator, and "hh:nn:ss" for times.
inline TFormatSettings DateFormat(char separator, const char* shortDate) {
  TFormatSettings fs;
  fs.DateSeparator = separator;
  fs.ShortDateFormat = shortDate;
  fs.LongTimeFormat = "hh:nn:ss";
  return fs;
}

}  // namespace tidewell::test
