#pragma once

// ROziVerav: the class-level toolbox of the graphics library (no instances). Text is UTF-8; where an
// operation reports or takes a position, it counts 1-based 16-bit units, as the markup and caption code does.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/json/vg_errors.h"

namespace tidewell {

// A small set of characters kept as an array: membership by linear search, order and duplicates preserved.
using ROziVeravCharSet = std::u16string;

// The number and date settings the conversions and the filter conditions use. The caller passes them; nothing
// here reads or changes process-wide state.
struct TVgFormatSettings {
  char DecimalSeparator = '.';
  char ThousandSeparator = ',';
  std::string ShortDateFormat = "dd/mm/yyyy";
  char DateSeparator = '/';
  char TimeSeparator = ':';
};

class ROziVerav {
 public:
  ROziVerav() = delete;

  // --- character sets ---
  static ROziVeravCharSet CreateCharSet(std::string_view AValue);
  static ROziVeravCharSet NumericCharSet();
  static ROziVeravCharSet AlphaCharSet();
  static ROziVeravCharSet AddCharSet(const ROziVeravCharSet& ACharSet1, const ROziVeravCharSet& ACharSet2);
  static ROziVeravCharSet SubCharSet(const ROziVeravCharSet& ACharSet1, const ROziVeravCharSet& ACharSet2);
  static bool CharInSet(char16_t ch, const ROziVeravCharSet& ACharSet);
  static bool IsLetterOrDigit(char16_t AChar);
  // The 16-bit unit at the 1-based Index; 0 when Index < 1 or beyond the end.
  static char16_t CharInStr(std::string_view s, int Index);

  // --- search and replace (positions 1-based, 0 when absent) ---
  static int IPos(std::string_view su, std::string_view s);
  static int VarPos(std::string_view ASubValue, std::string_view AValue, int& AResult);
  static int VarPosNoCase(std::string_view ASubValue, std::string_view AValue, int& AResult);
  static bool TagReplaceString(std::string_view Srch, std::string_view Repl, std::string& Dest);
  static std::string AddBackslash(std::string_view AValue);
  static std::string AddForwardslash(std::string_view AValue);
  static void Split(char ADelimiter, std::string_view AInput, bool ARemoveEmpty, std::vector<std::string>& AList);
  // The candidate delimiter that splits both lines into the same number of fields; the settings give the
  // decimal separator, which is never a candidate.
  static char GetBestDelimiter(std::string_view ALine1, std::string_view Aline2,
                               const TVgFormatSettings& AFormat = TVgFormatSettings());
  // 0-based index of the first entry equal to AText without regard to ASCII letter case; -1 when none.
  static int IndexOfTextInArray(std::string_view AText, const std::vector<std::string>& AValues);

  // --- JSON string escapes ---
  // Every code point from U+0080 and every control character becomes \uXXXX (upper-case hex, code points
  // above U+FFFF as their surrogate pair); the result is ASCII.
  static std::string EscapeString(std::string_view AValue);
  // Decodes \\ \/ \" \b \f \n \r \t \uXXXX; a surrogate pair becomes one code point; a lone surrogate, and
  // a byte that is not part of valid UTF-8, becomes U+FFFD. Raises EVgException "Unexpected end of string"
  // or "Invalid code at position %d".
  static std::string UnescapeString(std::string_view AValue);
  // Appends the escaped text to out (the JSON writer's path, no temporary string).
  static void AppendEscaped(std::string& out, std::string_view AValue);

  // --- markup (HTML entities) ---
  static std::string FixMarkup(std::string_view su, bool SpecialChars = true);
  static std::string UnFixMarkup(std::string_view su, bool SpecialChars = true, bool SpecialCharsOnly = false);
  static int GetMarkupIndex(std::string_view Markup);
  static std::string GetSpecialChar(int Value);
  static std::string HTMLStrip(std::string_view AHTML);
  static bool IsHTML(std::string_view AValue);
  static bool IsHTMLUnicode(std::string_view AValue) { return IsHTML(AValue); }

  // --- URL, Base64, hexadecimal ---
  static std::string URLEncode(std::string_view AURL);
  static std::string URLDecode(std::string_view AURL, bool ATrim = false);
  static std::string EnDeCrypt(std::string_view AValue);
  static std::string SaveStreamToBase64(std::istream& AStream, bool AURL = false);
  static std::string EncodeBytesToBase64(std::string_view ABytes, bool AURL = false);
  static std::string Decode64ToBytes(std::string_view AText, bool AURL = false);
  static void LoadStreamFromBase64(std::string_view ABase64, std::ostream& AStream, bool AURL = false);
  static std::string SaveStreamToHexStr(std::istream& AStream);
  // Raises EVgConvertError on odd length or a non-hexadecimal pair.
  static std::string HexStrToBytes(std::string_view AText);
  static void LoadStreamFromHexStr(std::string_view AHexStr, std::ostream& AStream);

  // --- numbers ('.' as decimal separator whatever the locale; no global state is touched) ---
  static bool TryStrToFloatDot(std::string_view AValue, double& AResult);
  static double StrToFloatDot(std::string_view AValue);  // EVgConvertError on bad input
  static std::string FloatToStrDot(double AValue);       // general format, 15 significant digits
  static int MulDivInt(int nNumber, int nNumerator, int nDenominator);
  static float MulDivSingle(float nNumber, float nNumerator, float nDenominator);
  static std::string FormatBytesAsString(int64_t ASize);
  // Seconds since 1970-01-01 00:00 (a 32-bit integer in text) as a date-time value (days since 1899-12-30).
  static double EpochToDateTime(std::string_view AEpoch);
  // Version numbers packed into words: the high and the low 16 bits of a 32-bit value, two bytes as a word
  // (the first low), two words as a 32-bit value (the first low).
  static constexpr uint16_t HiWord(uint32_t AValue) { return static_cast<uint16_t>(AValue >> 16); }
  static constexpr uint16_t LoWord(uint32_t AValue) { return static_cast<uint16_t>(AValue & 0xFFFF); }
  static constexpr uint16_t MakeWord(uint8_t ALow, uint8_t AHigh) { return static_cast<uint16_t>(ALow | AHigh << 8); }
  static constexpr uint32_t MakeLong(uint16_t ALow, uint16_t AHigh) {
    return ALow | static_cast<uint32_t>(AHigh) << 16;
  }

  // --- filter conditions ---
  static bool MatchStrEx(std::string_view AValue1, std::string_view AValue2, bool ACaseSensitive,
                         const TVgFormatSettings& AFormat = TVgFormatSettings());
  static bool MatchStr(std::string_view AValue1, std::string_view AValue2, bool ACaseSensitive,
                       const TVgFormatSettings& AFormat = TVgFormatSettings());
  static bool Matches(std::string_view s0a, std::string_view s1a,
                      const TVgFormatSettings& AFormat = TVgFormatSettings());
  static bool IsDate(std::string_view AValue, double& ADate, const TVgFormatSettings& AFormat = TVgFormatSettings());
  // The first character of AValue in ACharset outside double quotes; spos its 0-based byte offset, -1 and 0
  // when there is none.
  static char FirstChar(std::string_view ACharset, std::string_view AValue, int& spos);
  static std::string StripLogicSpaces(std::string_view AValue);
  // 1-based position of the ")" that closes the first "("; 0 when there is none.
  static int ClosingParenthesis(std::string_view s1);
  static std::string StripThousandSep(std::string_view ps, const TVgFormatSettings& AFormat = TVgFormatSettings());
};

// Formatting shared by the writer and FloatToStrDot.
namespace vg_detail {
// General format with '.' and up to `precision` significant digits, trailing zeros dropped, exponent as
// "E" with a sign only when negative (1.5, 1E20, 1.5E-10).
std::string FormatGeneralDot(double v, int precision = 15);
// The shortest such text that reads back to exactly v: the 15-digit text when it does, else up to 17 digits.
std::string FormatRoundTripDot(double v);
void AppendRoundTripDot(std::string& out, double v);
// Strict reading of a whole text as a double ('.', optional '-', exponent; nan/inf words accepted).
bool ParseDouble(std::string_view text, double& out);
// UTF-8 helpers.
char32_t DecodeUtf8(std::string_view s, size_t& i);  // invalid byte: U+FFFD, one byte consumed
// Number of 16-bit units the UTF-8 text takes.
int Utf16Length(std::string_view s);
}  // namespace vg_detail

}  // namespace tidewell
