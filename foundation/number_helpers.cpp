/*
 * Reads and writes numbers as text, cuts delimited fields out of a string, and decides what a
 * numeric edit accepts. The readers first strip grouping, then hand the rest to the parsers of
 * number_text, which report failure so that the caller's default is returned. The field cutters
 * consume their input string from the front, so repeated calls walk through a record. The key
 * filter judges one character against the text already present, and the cleaning of whole texts
 * replays it character by character.
 */
#include "foundation/number_helpers.h"

#include <algorithm>

#include "foundation/text_helpers.h"

namespace tidewell {

namespace {

// These are UTF-8 sequences of several bytes, so they must be replaced as strings before the
// single-byte blank removal can catch them.
constexpr std::string_view kNoBreakSpace = "\xC2\xA0";
constexpr std::string_view kNarrowNoBreakSpace = "\xE2\x80\xAF";

std::string RemoveBlanks(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  return text;
}

// Length of the '.'-number at the start of the text: [sign] digits [. digits] [e [sign] digits]; 0 when there is
// none.
size_t DotNumberPrefix(std::string_view s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  bool digits = false;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, digits = true;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, digits = true;
  }
  // A sign or a point alone is no number, while "5." and ".5" both have length 2.
  if (!digits) return 0;
  size_t mantissa = i;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    size_t start = j;
    while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
    // The exponent counts only with a digit behind it: "1e5x" gives 3, but "1e+" falls back to the
    // mantissa and gives 1.
    if (j > start) return j;
  }
  return mantissa;
}

bool IsDecimalKey(char32_t key) {
  return key == ',' || key == '.';
}

}  // namespace

const TFormatSettings& UserNumberFormat() {
  // Initialized on the first call and kept for the life of the program; later changes of the
  // locale variables do not reach this record.
  static const TFormatSettings fs = UserFormatSettings();
  return fs;
}

std::string StripNumberGrouping(std::string_view text, const TFormatSettings& fs) {
  std::string out(text);
  if (fs.ThousandSeparator != ',') out.erase(std::remove(out.begin(), out.end(), fs.ThousandSeparator), out.end());
  out = ReplaceAllText(ReplaceAllText(std::move(out), kNoBreakSpace, " "), kNarrowNoBreakSpace, " ");
  return RemoveBlanks(std::move(out));
}

std::string StripCommaGrouping(std::string_view text) {
  std::string out = ReplaceAllText(std::string(text), kNoBreakSpace, " ");
  std::replace(out.begin(), out.end(), ',', ' ');
  return RemoveBlanks(std::move(out));
}

double StrToFloatLenient(std::string_view text, double def, const TFormatSettings& fs) {
  const std::string s = StripNumberGrouping(text, fs);
  if (fs.DecimalSeparator == ',') return StrToFloatDef(s, def, fs);
  const size_t n = DotNumberPrefix(s);
  double value = 0;
  // A well-formed prefix can still fail: "1e999" overflows and yields the default.
  if (n == 0 || !TryStrToFloat(std::string_view(s).substr(0, n), value, DotFormatSettings())) return def;
  if ((s[0] == 'e' || s[0] == 'E') && value == 0 && def != 0) return def;
  return value;
}

// Commas are dropped wherever they stand, so "1,5" reads 15; the text must use '.' for its
// decimals.
double DotStrToFloatDef(std::string_view text, double def) {
  return StrToFloatDef(StripCommaGrouping(text), def, DotFormatSettings());
}

double StrToFloatDefault(std::string_view text, double def, const TFormatSettings& fs) {
  return StrToFloatDef(text, def, fs);
}

std::string FloatToDigitsStr(double value, int decimals, const TFormatSettings& fs) {
  if (decimals < 0) return FormatGeneral(value, fs);
  const int d = std::min(decimals, 18);
  // The ',' and '.' here are pattern symbols; the formatter puts in the separators of fs. With two
  // decimals 1234.5 becomes "1,234.50" in a '.' locale.
  std::string pattern = "#,##0";
  if (d > 0) {
    pattern += '.';
    pattern.append(static_cast<size_t>(d), '0');
  }
  return FormatFloatPattern(pattern, value, fs);
}

std::string FloatToDotStr(double value, int decimals) {
  if (decimals < 0) return FormatGeneral(value, DotFormatSettings());
  return FormatFixed(value, std::min(decimals, 18), 1, DotFormatSettings());
}

std::string CutFieldAny(std::string& text, std::string_view delimiters, char& found, std::string_view def) {
  size_t p = delimiters.empty() ? std::string::npos : text.find_first_of(delimiters);
  std::string field;
  if (p == std::string::npos) {
    field = std::move(text);
    // A moved-from string has unspecified content, so it is emptied explicitly to mark the end of
    // the input.
    text.clear();
    found = 0;
  } else {
    field = text.substr(0, p);
    // Must be read before the erase removes it. For "a;" the text is then empty but found is ';',
    // which tells a trailing delimiter from exhausted input.
    found = text[p];
    text.erase(0, p + 1);
  }
  return field.empty() ? std::string(def) : field;
}

std::string CutField(std::string& text, std::string_view delimiters, std::string_view def) {
  char found = 0;
  return CutFieldAny(text, delimiters, found, def);
}

// The field is cut before commas are dropped as grouping, so a ',' among the delimiters still
// splits. The field is consumed even when the default is returned.
double CutFieldAsFloat(std::string& text, std::string_view delimiters, double def) {
  return DotStrToFloatDef(CutField(text, delimiters, ""), def);
}

// Only decimal notation is read: "$1F" and "0x1F" give the default.
int CutFieldAsInt(std::string& text, std::string_view delimiters, int def) {
  return StrToDecimalIntDef(CutField(text, delimiters, ""), def);
}

// With low above high the result is high: ClampInt(5, 10, 3) goes to 10, then to 3. std::clamp
// would be undefined there.
int ClampInt(int value, int low, int high) {
  if (value < low) value = low;
  if (value > high) value = high;
  return value;
}

TFilteredKey FilterDoubleChar(char32_t key, std::string_view text, int caret, const TFormatSettings& fs) {
  TFilteredKey out;
  const bool control = key == 0x03 || key == 0x08 || key == 0x09 || key == 0x16 || key == 0x18;
  const bool number = (key >= '0' && key <= '9') || key == '-' || key == 'E' || key == 'e' || IsDecimalKey(key);
  if (!control && !number) return out;
  // Keeps the look at the character before the caret, further down, inside the text.
  caret = std::clamp(caret, 0, static_cast<int>(text.size()));
  if (IsDecimalKey(key)) {
    size_t existing = text.find(fs.DecimalSeparator);
    if (existing != std::string_view::npos) {
      // The key stays 0 and the caret jumps just past the existing separator: in "12.5" with '.'
      // it goes to 3.
      out.moveCaretTo = static_cast<int>(existing) + 1;
      return out;
    }
    // Either ',' or '.' enters the separator of fs.
    out.key = static_cast<unsigned char>(fs.DecimalSeparator);
    return out;
  }
  if ((key == 'E' || key == 'e') && text.find_first_of("eE") != std::string_view::npos) return out;
  // A minus may stand only at the start or right after the exponent letter: accepted at caret 2 of
  // "1e", dropped at caret 1 of "12". The test for caret 0 must come first, as it guards the
  // index.
  if (key == '-' && caret != 0 && text[static_cast<size_t>(caret) - 1] != 'e' &&
      text[static_cast<size_t>(caret) - 1] != 'E')
    return out;
  out.key = key;
  return out;
}

std::string CleanDoubleText(std::string_view text, const TFormatSettings& fs) {
  std::string clean;
  for (unsigned char c : text) {
    // Bytes of multi-byte characters are above 127 and never pass the filter.
    TFilteredKey k = FilterDoubleChar(c, clean, static_cast<int>(clean.size()), fs);
    // Dropped keys come back as 0 and control codes lie below 0x20, so neither is appended. A
    // requested caret move is ignored, which turns "1.2.3" into "1.23" in a '.' locale.
    if (k.key >= 0x20 && k.key < 0x80) clean += static_cast<char>(k.key);
  }
  return clean;
}

std::string BuildFloatFormat(int digits, int desim) {
  if (desim < 0 && digits < 0) return "0." + std::string(44, '#');
  // desim can still be negative here; without the clamp the cast would ask for an enormous string.
  const std::string decimals(static_cast<size_t>(std::clamp(desim, 0, 46)), '0');
  if (digits < 0) return "0." + decimals;
  const std::string integers(static_cast<size_t>(std::clamp(digits, 0, 46)), '0');
  // Zero digits would leave an empty pattern, which FormatFloatPattern treats as general form,
  // hence the "0".
  if (desim < 0) return integers.empty() ? "0" : integers;
  return integers + "." + decimals;
}

}  // namespace tidewell
