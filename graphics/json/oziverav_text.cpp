// Text and encoding utilities of ROziVerav: character sets, search and replace, JSON string escapes,
// markup entities, URL, Base64 and hexadecimal encodings, and number text with '.' whatever the locale.

#include <openssl/evp.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <istream>
#include <iterator>
#include <limits>
#include <ostream>

#include "graphics/json/oziverav.h"
#include "platform/ascii_case.h"
#include "platform/utf8.h"

namespace tidewell {

// ---------------------------------------------------------------------------------------------------------
// UTF-8 and number text helpers

namespace vg_detail {

char32_t DecodeUtf8(std::string_view s, size_t& i) {
  // A byte that starts no valid sequence reads as U+FFFD and is passed over alone.
  const size_t start = i;
  char32_t cp = 0;
  if (NextUtf8CodePoint(s, i, cp)) return cp;
  i = start + 1;
  return 0xFFFD;
}

int Utf16Length(std::string_view s) {
  int n = 0;
  for (size_t i = 0; i < s.size();) n += DecodeUtf8(s, i) >= 0x10000 ? 2 : 1;
  return n;
}

namespace {

// Lays out significant digits (no trailing zeros) with the decimal exponent of the first one.
void LayOut(std::string& out, bool negative, std::string_view digits, int exp) {
  if (negative) out += '-';
  if (exp < -5 || exp >= 15) {
    out += digits[0];
    if (digits.size() > 1) {
      out += '.';
      out.append(digits.substr(1));
    }
    out += 'E';
    if (exp < 0) out += '-';
    char buf[8];
    auto r = std::to_chars(buf, buf + sizeof buf, std::abs(exp));
    out.append(buf, r.ptr);
  } else if (exp < 0) {
    out += "0.";
    out.append(static_cast<size_t>(-exp - 1), '0');
    out.append(digits);
  } else {
    const size_t intLen = static_cast<size_t>(exp) + 1;
    if (digits.size() <= intLen) {
      out.append(digits);
      out.append(intLen - digits.size(), '0');
    } else {
      out.append(digits.substr(0, intLen));
      out += '.';
      out.append(digits.substr(intLen));
    }
  }
}

// Splits scientific to_chars output ("d.ddde-XX") into trimmed digits (written to `digits`, which needs room
// for 17) and the exponent; returns the digit count.
size_t SplitScientific(const char* begin, const char* end, char* digits, int& exp) {
  size_t n = 0;
  const char* p = begin;
  for (; p != end && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9' && n < 17) digits[n++] = *p;
  exp = 0;
  if (p != end) {
    ++p;
    if (*p == '+') ++p;
    std::from_chars(p, end, exp);
  }
  while (n > 1 && digits[n - 1] == '0') --n;
  return n;
}

}  // namespace

std::string FormatGeneralDot(double v, int precision) {
  // Spelled as the program's other number texts spell it (value fields, edits), so one value reads the same
  // everywhere; the JSON writer keeps its own token.
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
  if (v == 0) return "0";
  precision = std::clamp(precision, 1, 17);
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, precision - 1);
  char digits[17];
  int exp;
  const size_t n = SplitScientific(buf, r.ptr, digits, exp);
  std::string out;
  LayOut(out, v < 0, std::string_view(digits, n), exp);
  return out;
}

void AppendRoundTripDot(std::string& out, double v) {
  if (v == 0) {
    out += std::signbit(v) ? "-0.0" : "0";  // "-0" would read back as the integer 0
    return;
  }
  if (!std::isfinite(v)) {
    out += FormatGeneralDot(v);
    return;
  }
  char buf[64];
  const double a = std::fabs(v);
  std::to_chars_result r;
  if (a < std::numeric_limits<double>::min()) {
    // Below the normal range the 15-digit text can read back exactly without being the shortest; it is the
    // text to keep when it does.
    r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, 14);
    double back;
    std::from_chars(buf, r.ptr, back);
    if (back != a) r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific);
  } else {
    // For normal doubles the shortest text that reads back is the 15-digit text whenever that one reads back
    // (15-digit decimals lie further apart than doubles do), and up to 17 digits otherwise.
    r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific);
  }
  char digits[17];
  int exp;
  const size_t n = SplitScientific(buf, r.ptr, digits, exp);
  LayOut(out, v < 0, std::string_view(digits, n), exp);
}

std::string FormatRoundTripDot(double v) {
  std::string out;
  AppendRoundTripDot(out, v);
  return out;
}

bool ParseDouble(std::string_view text, double& out) {
  if (text.size() > 1 && text[0] == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, out, std::chars_format::general);
  if (p != end) return false;
  if (ec == std::errc()) return true;
  if (ec != std::errc::result_out_of_range) return false;
  // Beyond the range of a double: an infinity when the magnitude is large, zero when it is tiny.
  const bool negative = text[0] == '-';
  size_t i = negative ? 1 : 0;
  long order = 0;
  bool seen = false;
  bool afterPoint = false;
  for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
    if (text[i] == '.') {
      afterPoint = true;
    } else if (!seen) {
      if (text[i] != '0') {
        seen = true;
        if (afterPoint) ++order;
      } else if (afterPoint) {
        --order;
      }
    } else if (!afterPoint) {
      ++order;
    }
  }
  long e = 0;
  if (i < text.size()) {
    ++i;
    bool eneg = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) eneg = text[i++] == '-';
    for (; i < text.size(); ++i) e = std::min(e * 10 + (text[i] - '0'), 100000L);
    if (eneg) e = -e;
  }
  const double mag = order + e > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  out = negative ? -mag : mag;
  return true;
}

}  // namespace vg_detail

using vg_detail::DecodeUtf8;

namespace {

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string UpperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = UpperAscii(c);
  return out;
}

int PositionOf(std::string_view s, size_t byteOffset) {
  return byteOffset == std::string_view::npos ? 0 : vg_detail::Utf16Length(s.substr(0, byteOffset)) + 1;
}

void AppendHex4(std::string& out, unsigned v) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += "\\u";
  out += kHex[(v >> 12) & 15];
  out += kHex[(v >> 8) & 15];
  out += kHex[(v >> 4) & 15];
  out += kHex[v & 15];
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The markup table: rows 1-4 are the basic entities without their ampersand, rows 5-92 a character and its
// full entity. Repeated characters are repeated as in the table, so row numbers stay as callers know them.
struct MarkupRow {
  const char* ch;
  const char* text;
};
constexpr MarkupRow kMarkup[92] = {
    {"&", "amp;"},          {"<", "lt;"},           {">", "gt;"},           {"\"", "quot;"},
    {" ", "&nbsp;"},        {"é", "&eacute;"},      {"è", "&egrave;"},      {"ë", "&euml;"},
    {"ê", "&ecirc;"},       {"ó", "&oacute;"},      {"ò", "&ograve;"},      {"ö", "&ouml;"},
    {"ô", "&ocirc;"},       {"í", "&iacute;"},      {"ì", "&igrave;"},      {"ï", "&iuml;"},
    {"î", "&icirc;"},       {"ú", "&uacute;"},      {"ù", "&ugrave;"},      {"ü", "&uuml;"},
    {"û", "&ucirc;"},       {"á", "&aacute;"},      {"à", "&agrave;"},      {"ä", "&auml;"},
    {"â", "&acirc;"},       {"É", "&Eacute;"},      {"È", "&Egrave;"},      {"Ë", "&Euml;"},
    {"Ê", "&Ecirc;"},       {"Ó", "&Oacute;"},      {"Ò", "&Ograve;"},      {"Ö", "&Ouml;"},
    {"Ô", "&Ocirc;"},       {"Í", "&Iacute;"},      {"Ì", "&Igrave;"},      {"Ï", "&Iuml;"},
    {"Î", "&Icirc;"},       {"Ú", "&Uacute;"},      {"Ù", "&Ugrave;"},      {"Ü", "&Uuml;"},
    {"Û", "&Ucirc;"},       {"Á", "&Aacute;"},      {"À", "&Agrave;"},      {"Ä", "&Auml;"},
    {"Â", "&Acirc;"},       {"ç", "&ccedil;"},      {"Ç", "&Ccedil;"},      {"ø", "&oslash;"},
    {"Ø", "&Oslash;"},      {"å", "&aring;"},       {"Å", "&Aring;"},       {"©", "&copy;"},
    {"®", "&reg;"},         {"€", "&euro;"},        {"«", "&laquo;"},       {"»", "&raquo;"},
    {"ã", "&atilde;"},      {"Ã", "&Atilde;"},      {"õ", "&otilde;"},      {"Õ", "&Otilde;"},
    {"™", "&trade;"},       {"§", "&sect;"},        {"¶", "&para;"},        {"ß", "&szlig;"},
    {"£", "&pound;"},       {"$", "&#36;"},         {"§", "&sect;"},        {"‰", "&permil;"},
    {"¶", "&para;"},        {"'", "&#39;"},         {"¥", "&yen;"},         {"¤", "&curren;"},
    {"¢", "&cent;"},        {"±", "&plusmn;"},      {"¡", "&iexcl;"},       {"°", "&deg;"},
    {"ý", "&#x00FD;"},      {"Ý", "&#221;"},        {"¼", "&frac14;"},      {"½", "&frac12;"},
    {"¾", "&frac34;"},      {"Æ", "&AElig;"},       {"æ", "&aelig;"},       {"Ñ", "&Ntilde;"},
    {"ñ", "&ntilde;"},      {"Ð", "&ETH;"},         {"´", "&acute;"},       {"µ", "&micro;"},
    {"¶", "&para;"},        {"·", "&middot;"},      {"²", "&sup2;"},        {"³", "&sup3;"},
};

// The row (5-92, 0-based 4-91) of a character; -1 when it has none.
int SpecialRowOf(std::string_view ch) {
  for (int r = 4; r < 92; ++r)
    if (ch == kMarkup[r].ch) return r;
  return -1;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Character sets

ROziVeravCharSet ROziVerav::CreateCharSet(std::string_view AValue) {
  ROziVeravCharSet out;
  for (size_t i = 0; i < AValue.size();) {
    const char32_t cp = DecodeUtf8(AValue, i);
    if (cp >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

ROziVeravCharSet ROziVerav::NumericCharSet() { return u"0123456789"; }

ROziVeravCharSet ROziVerav::AlphaCharSet() { return u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"; }

ROziVeravCharSet ROziVerav::AddCharSet(const ROziVeravCharSet& ACharSet1, const ROziVeravCharSet& ACharSet2) {
  return ACharSet1 + ACharSet2;
}

ROziVeravCharSet ROziVerav::SubCharSet(const ROziVeravCharSet& ACharSet1, const ROziVeravCharSet& ACharSet2) {
  ROziVeravCharSet out;
  for (char16_t c : ACharSet1)
    if (!CharInSet(c, ACharSet2)) out += c;
  return out;
}

bool ROziVerav::CharInSet(char16_t ch, const ROziVeravCharSet& ACharSet) {
  return ACharSet.find(ch) != ROziVeravCharSet::npos;
}

bool ROziVerav::IsLetterOrDigit(char16_t AChar) {
  return (AChar >= 'a' && AChar <= 'z') || (AChar >= 'A' && AChar <= 'Z') || (AChar >= '0' && AChar <= '9');
}

char16_t ROziVerav::CharInStr(std::string_view s, int Index) {
  if (Index < 1) return 0;
  const ROziVeravCharSet units = CreateCharSet(s);
  return static_cast<size_t>(Index) <= units.size() ? units[static_cast<size_t>(Index) - 1] : 0;
}

// ---------------------------------------------------------------------------------------------------------
// Search and replace

int ROziVerav::IPos(std::string_view su, std::string_view s) {
  const std::string us = UpperAscii(s);
  return PositionOf(s, us.find(UpperAscii(su)));
}

int ROziVerav::VarPos(std::string_view ASubValue, std::string_view AValue, int& AResult) {
  AResult = PositionOf(AValue, AValue.find(ASubValue));
  return AResult;
}

int ROziVerav::VarPosNoCase(std::string_view ASubValue, std::string_view AValue, int& AResult) {
  AResult = IPos(ASubValue, AValue);
  return AResult;
}

bool ROziVerav::TagReplaceString(std::string_view Srch, std::string_view Repl, std::string& Dest) {
  const size_t at = UpperAscii(Dest).find(UpperAscii(Srch));
  if (at == std::string::npos) return false;
  Dest.replace(at, Srch.size(), Repl);
  return true;
}

std::string ROziVerav::AddBackslash(std::string_view AValue) {
  std::string out(AValue);
  if (!out.empty() && out.back() != '\\') out += '\\';
  return out;
}

std::string ROziVerav::AddForwardslash(std::string_view AValue) {
  std::string out(AValue);
  if (!out.empty() && out.back() != '/') out += '/';
  return out;
}

void ROziVerav::Split(char ADelimiter, std::string_view AInput, bool ARemoveEmpty, std::vector<std::string>& AList) {
  AList.clear();
  if (AInput.empty()) return;
  size_t i = 0;
  for (;;) {
    std::string field;
    if (i < AInput.size() && AInput[i] == '"') {
      // A quoted field: delimiters inside are text, a doubled quote is one quote.
      ++i;
      while (i < AInput.size()) {
        if (AInput[i] == '"') {
          if (i + 1 < AInput.size() && AInput[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field += AInput[i++];
      }
    }
    while (i < AInput.size() && AInput[i] != ADelimiter) field += AInput[i++];
    if (!(ARemoveEmpty && field.empty())) AList.push_back(std::move(field));
    if (i >= AInput.size()) break;
    ++i;  // the delimiter
  }
}

char ROziVerav::GetBestDelimiter(std::string_view ALine1, std::string_view Aline2, const TVgFormatSettings& AFormat) {
  static constexpr char kCandidates[] = {',', ';', '#', '\t', '|', '@', '*', '-', '+', '&'};
  char remembered = 0;
  size_t rememberedCount = 0;
  char fallback = 0;
  size_t fallbackCount = 0;
  std::vector<std::string> fields;
  for (char c : kCandidates) {
    if (c == AFormat.DecimalSeparator) continue;
    Split(c, ALine1, false, fields);
    const size_t n1 = fields.size();
    size_t n2 = n1;
    if (!Aline2.empty()) {
      Split(c, Aline2, false, fields);
      n2 = fields.size();
    }
    if (n1 > 0 && n1 == n2) {
      if (n1 > rememberedCount) {
        remembered = c;
        rememberedCount = n1;
      }
    } else if (n1 > fallbackCount) {
      fallback = c;
      fallbackCount = n1;
    }
  }
  if (remembered != 0) return remembered;
  if (fallback != 0) return fallback;
  return ',';
}

namespace {
// A text holding one of these fragments (as written) is an entity name whose letter case tells two apart
// ("&Aacute;" and "&aacute;"): it matches only exactly.
bool HasLetterCaseFragment(std::string_view AText) {
  static constexpr const char* kCaseFragments[] = {"cute", "grave", "uml", "circ", "tilde", "ring", "cedil"};
  for (const char* f : kCaseFragments)
    if (AText.find(f) != std::string_view::npos) return true;
  return false;
}
}  // namespace

int ROziVerav::IndexOfTextInArray(std::string_view AText, const std::vector<std::string>& AValues) {
  const bool exact = HasLetterCaseFragment(AText);
  for (size_t i = 0; i < AValues.size(); ++i)
    if (exact ? AValues[i] == AText : SameTextAscii(AValues[i], AText)) return static_cast<int>(i);
  return -1;
}

// ---------------------------------------------------------------------------------------------------------
// JSON string escapes

void ROziVerav::AppendEscaped(std::string& out, std::string_view AValue) {
  const char* p = AValue.data();
  const char* const end = p + AValue.size();
  while (p != end) {
    // Copy the run that needs nothing in one go.
    const char* run = p;
    while (p != end) {
      const auto b = static_cast<unsigned char>(*p);
      if (b < 0x20 || b >= 0x80 || b == '"' || b == '\\') break;
      ++p;
    }
    out.append(run, static_cast<size_t>(p - run));
    if (p == end) break;
    const auto b = static_cast<unsigned char>(*p);
    if (b < 0x80) {
      // Every control character is escaped, not only those of the escape table: a raw one is not valid JSON,
      // and the text would not read back.
      AppendHex4(out, b);
      ++p;
      continue;
    }
    size_t i = static_cast<size_t>(p - AValue.data());
    const char32_t cp = DecodeUtf8(AValue, i);
    p = AValue.data() + i;
    if (cp >= 0x10000) {
      AppendHex4(out, 0xD800 + ((cp - 0x10000) >> 10));
      AppendHex4(out, 0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      AppendHex4(out, cp);
    }
  }
}

std::string ROziVerav::EscapeString(std::string_view AValue) {
  std::string out;
  out.reserve(AValue.size() + 8);
  AppendEscaped(out, AValue);
  return out;
}

namespace {

// Appends UTF-8 text, each byte that does not belong to a valid sequence replaced by U+FFFD.
void AppendValidUtf8(std::string& out, std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    size_t run = i;
    while (run < s.size() && static_cast<unsigned char>(s[run]) < 0x80) ++run;
    out.append(s.substr(i, run - i));
    i = run;
    while (i < s.size() && static_cast<unsigned char>(s[i]) >= 0x80) {
      const size_t start = i;
      const char32_t cp = DecodeUtf8(s, i);
      if (cp == 0xFFFD && !(i - start == 3 && s.substr(start, 3) == "\xEF\xBF\xBD")) {
        AppendUtf8(out, 0xFFFD);
      } else {
        out.append(s.substr(start, i - start));
      }
    }
  }
}

bool IsAsciiOrValidUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    const size_t start = i;
    if (DecodeUtf8(s, i) == 0xFFFD && !(i - start == 3 && s.substr(start, 3) == "\xEF\xBF\xBD")) return false;
  }
  return true;
}

}  // namespace

// A lone surrogate escape and a byte that starts no valid UTF-8 sequence become U+FFFD: the result is always
// valid UTF-8, as the string properties it is stored into must be.
std::string ROziVerav::UnescapeString(std::string_view AValue) {
  const size_t first = AValue.find('\\');
  if (first == std::string_view::npos && IsAsciiOrValidUtf8(AValue)) return std::string(AValue);
  std::string out;
  out.reserve(AValue.size());
  if (first == std::string_view::npos) {
    AppendValidUtf8(out, AValue);
    return out;
  }
  AppendValidUtf8(out, AValue.substr(0, first));
  char32_t pendingHigh = 0;  // a high surrogate waiting for its low half
  auto flushHigh = [&] {
    if (pendingHigh != 0) AppendUtf8(out, 0xFFFD);
    pendingHigh = 0;
  };
  for (size_t i = first; i < AValue.size();) {
    const char c = AValue[i];
    if (c != '\\') {
      flushHigh();
      const size_t next = AValue.find('\\', i);
      const size_t stop = next == std::string_view::npos ? AValue.size() : next;
      AppendValidUtf8(out, AValue.substr(i, stop - i));
      i = stop;
      continue;
    }
    if (i + 1 >= AValue.size()) throw EVgException("Unexpected end of string");
    const auto invalid = [&] {
      return EVgException("Invalid code at position " + std::to_string(vg_detail::Utf16Length(AValue.substr(0, i)) + 1));
    };
    const char e = AValue[i + 1];
    if (e == 'u') {
      if (i + 6 > AValue.size()) throw invalid();
      unsigned v = 0;
      for (size_t k = i + 2; k < i + 6; ++k) {
        const int h = HexValue(AValue[k]);
        if (h < 0) throw invalid();
        v = v * 16 + static_cast<unsigned>(h);
      }
      i += 6;
      if (v >= 0xDC00 && v <= 0xDFFF && pendingHigh != 0) {
        AppendUtf8(out, 0x10000 + ((pendingHigh - 0xD800) << 10) + (v - 0xDC00));
        pendingHigh = 0;
      } else {
        flushHigh();
        if (v >= 0xD800 && v <= 0xDBFF) {
          pendingHigh = v;
        } else if (v >= 0xDC00 && v <= 0xDFFF) {
          AppendUtf8(out, 0xFFFD);
        } else {
          AppendUtf8(out, v);
        }
      }
      continue;
    }
    char decoded;
    switch (e) {
      case '\\': decoded = '\\'; break;
      case '/': decoded = '/'; break;
      case '"': decoded = '"'; break;
      case 'b': decoded = '\b'; break;
      case 'f': decoded = '\f'; break;
      case 'n': decoded = '\n'; break;
      case 'r': decoded = '\r'; break;
      case 't': decoded = '\t'; break;
      default: throw invalid();
    }
    flushHigh();
    out += decoded;
    i += 2;
  }
  flushHigh();
  return out;
}

// ---------------------------------------------------------------------------------------------------------
// Markup

std::string ROziVerav::FixMarkup(std::string_view su, bool SpecialChars) {
  std::string out;
  out.reserve(su.size());
  for (size_t i = 0; i < su.size();) {
    const size_t start = i;
    const char32_t cp = DecodeUtf8(su, i);
    // One pass over the text: a "*amp;" the text already holds stays as it is (a placeholder pass for "&"
    // would turn it into "&amp;" as well).
    switch (cp) {
      case '&': out += "&amp;"; continue;
      case '"': out += "&quot;"; continue;
      case '<': out += "&lt;"; continue;
      case '>': out += "&gt;"; continue;
      default: break;
    }
    if (SpecialChars) {
      const int row = SpecialRowOf(su.substr(start, i - start));
      if (row >= 0) {
        out += kMarkup[row].text;
        continue;
      }
      if (cp > 256) {
        out += "&#" + std::to_string(static_cast<unsigned long>(cp)) + ";";
        continue;
      }
    }
    out.append(su.substr(start, i - start));
  }
  return out;
}

// One pass, so that a decoded "&" never starts a second entity ("&amp;quot;" is "&quot;", not a quote). The
// four basic entities are read in any letter case ("&LT;" is "<" as well); the other rows keep their case,
// which tells some of them apart ("&Aacute;" and "&aacute;").
std::string ROziVerav::UnFixMarkup(std::string_view su, bool SpecialChars, bool SpecialCharsOnly) {
  static constexpr MarkupRow kBasic[] = {{"<", "&lt;"}, {">", "&gt;"}, {"&", "&amp;"}, {"\"", "&quot;"}};
  std::string out;
  out.reserve(su.size());
  for (size_t i = 0; i < su.size();) {
    if (su[i] == '&') {
      const std::string_view rest = su.substr(i);
      const char* ch = nullptr;
      size_t len = 0;
      if (!SpecialCharsOnly) {
        for (const MarkupRow& r : kBasic)
          if (const size_t n = std::strlen(r.text); rest.size() >= n && SameTextAscii(rest.substr(0, n), r.text))
            ch = r.ch, len = n;
      }
      if (ch == nullptr && SpecialChars) {
        // Only the whole entity "&quot;" is a quote, also when just the special characters are decoded (it is
        // what FixMarkup writes for one); a bare "quot;" in the text is text.
        if (rest.starts_with("&quot;")) ch = "\"", len = 6;
        for (int r = 4; ch == nullptr && r < 92; ++r)
          if (rest.starts_with(kMarkup[r].text)) ch = kMarkup[r].ch, len = std::strlen(kMarkup[r].text);
      }
      if (ch != nullptr) {
        out += ch;
        i += len;
        continue;
      }
    }
    out += su[i++];
  }
  return out;
}

// Markup names keep their letter case where it tells two entities apart ("&Aacute;" and "&aacute;").
int ROziVerav::GetMarkupIndex(std::string_view Markup) {
  const bool exact = HasLetterCaseFragment(Markup);
  for (int r = 0; r < 92; ++r) {
    if (!SameTextAscii(kMarkup[r].text, Markup)) continue;
    if (exact && Markup != kMarkup[r].text) continue;
    return r;
  }
  return -1;
}

std::string ROziVerav::GetSpecialChar(int Value) {
  if (Value < 1 || Value > 92) return {};
  return kMarkup[Value - 1].ch;
}

std::string ROziVerav::HTMLStrip(std::string_view AHTML) {
  std::string text(AHTML);
  for (const char* tag : {"<BR>", "<HR>"})
    while (TagReplaceString(tag, "\r\n", text)) {
    }
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const size_t lt = text.find('<', i);
    if (lt == std::string::npos) {
      out.append(text, i, std::string::npos);
      break;
    }
    const size_t gt = text.find('>', lt + 1);
    if (gt == std::string::npos) {
      out.append(text, i, std::string::npos);  // an unclosed "<" stays with the rest
      break;
    }
    out.append(text, i, lt - i);
    i = gt + 1;
  }
  return out;
}

bool ROziVerav::IsHTML(std::string_view AValue) {
  return AValue.find("</") != std::string_view::npos || AValue.find("/>") != std::string_view::npos ||
         IPos("<BR>", AValue) > 0;
}

// ---------------------------------------------------------------------------------------------------------
// URL, Base64, hexadecimal

std::string ROziVerav::URLEncode(std::string_view AURL) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(AURL.size() * 3);
  for (char c : AURL) {
    const auto b = static_cast<unsigned char>(c);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_') {
      out += c;
    } else {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

std::string ROziVerav::URLDecode(std::string_view AURL, bool ATrim) {
  std::string bytes;
  bytes.reserve(AURL.size());
  for (size_t i = 0; i < AURL.size(); ++i) {
    if (AURL[i] != '%') {
      bytes += AURL[i];
      continue;
    }
    if (i + 2 >= AURL.size()) continue;  // a "%" within the last two characters is dropped
    // Either letter case: lower-case escapes are common and name the same byte; dropping them loses text.
    const int hi = HexValue(AURL[i + 1]);
    const int lo = HexValue(AURL[i + 2]);
    if (hi >= 0 && lo >= 0) bytes += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  // The bytes are UTF-8; a broken sequence becomes U+FFFD.
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) AppendUtf8(out, DecodeUtf8(bytes, i));
  if (ATrim) {
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (!out.empty() && blank(out.back())) out.pop_back();
    size_t s = 0;
    while (s < out.size() && blank(out[s])) ++s;
    out.erase(0, s);
  }
  return out;
}

std::string ROziVerav::EnDeCrypt(std::string_view AValue) {
  constexpr char kKey = 0x2A;
  std::string out(AValue);
  for (char& c : out) c = static_cast<char>(c ^ kKey);
  return out;
}

std::string ROziVerav::EncodeBytesToBase64(std::string_view ABytes, bool AURL) {
  std::string out(4 * ((ABytes.size() + 2) / 3) + 1, '\0');
  size_t written = 0;
  constexpr size_t kChunk = 3 * 4096;
  for (size_t pos = 0; pos < ABytes.size(); pos += kChunk) {
    const size_t n = std::min(kChunk, ABytes.size() - pos);
    written += static_cast<size_t>(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data() + written),
                                                   reinterpret_cast<const unsigned char*>(ABytes.data() + pos),
                                                   static_cast<int>(n)));
  }
  out.resize(written);
  if (AURL) {
    std::string url;
    url.reserve(out.size());
    for (char c : out) {
      if (c == '=') continue;
      url += c == '+' ? '-' : c == '/' ? '_' : c;
    }
    return url;
  }
  return out;
}

std::string ROziVerav::SaveStreamToBase64(std::istream& AStream, bool AURL) {
  AStream.clear();
  AStream.seekg(0);
  const std::string bytes((std::istreambuf_iterator<char>(AStream)), std::istreambuf_iterator<char>());
  return EncodeBytesToBase64(bytes, AURL);
}

std::string ROziVerav::Decode64ToBytes(std::string_view AText, bool AURL) {
  if (AText.empty()) return {};
  std::string text(AText);
  if (AURL) {
    for (char& c : text) c = c == '-' ? '+' : c == '_' ? '/' : c;
    while (text.size() % 4 != 0) text += '=';
  }
  if (text.size() % 4 != 0) throw EVgConvertError("Invalid Base64 text");
  std::string out(text.size() / 4 * 3, '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (n < 0) throw EVgConvertError("Invalid Base64 text");
  // The decoder counts the padding as zero bytes.
  size_t pad = 0;
  while (pad < 2 && pad < text.size() && text[text.size() - 1 - pad] == '=') ++pad;
  out.resize(static_cast<size_t>(n) - pad);
  return out;
}

void ROziVerav::LoadStreamFromBase64(std::string_view ABase64, std::ostream& AStream, bool AURL) {
  const std::string bytes = Decode64ToBytes(ABase64, AURL);
  AStream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ROziVerav::SaveStreamToHexStr(std::istream& AStream) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  AStream.clear();
  AStream.seekg(0);
  std::string out;
  for (std::istreambuf_iterator<char> it(AStream), end; it != end; ++it) {
    const auto b = static_cast<unsigned char>(*it);
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

namespace {
std::string DecodeHexPairs(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 2);
  for (size_t i = 0; i + 1 < text.size(); i += 2) {
    const int hi = HexValue(text[i]);
    const int lo = HexValue(text[i + 1]);
    if (hi < 0 || lo < 0)
      throw EVgConvertError("'" + std::string(text.substr(i, 2)) + "' is not a valid hexadecimal value");
    out += static_cast<char>(hi * 16 + lo);
  }
  return out;
}
}  // namespace

std::string ROziVerav::HexStrToBytes(std::string_view AText) {
  if (AText.size() % 2 != 0) throw EVgConvertError("Hexadecimal text of odd length");
  return DecodeHexPairs(AText);
}

void ROziVerav::LoadStreamFromHexStr(std::string_view AHexStr, std::ostream& AStream) {
  const std::string bytes = DecodeHexPairs(AHexStr);  // an odd last character is ignored
  AStream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// ---------------------------------------------------------------------------------------------------------
// Numbers

bool ROziVerav::TryStrToFloatDot(std::string_view AValue, double& AResult) {
  while (!AValue.empty() && AValue.front() == ' ') AValue.remove_prefix(1);
  while (!AValue.empty() && AValue.back() == ' ') AValue.remove_suffix(1);
  return vg_detail::ParseDouble(AValue, AResult);
}

double ROziVerav::StrToFloatDot(std::string_view AValue) {
  double v;
  if (!TryStrToFloatDot(AValue, v))
    throw EVgConvertError("'" + std::string(AValue) + "' is not a valid floating point value");
  return v;
}

std::string ROziVerav::FloatToStrDot(double AValue) { return vg_detail::FormatGeneralDot(AValue, 15); }

// Rounds half away from zero (unlike the rest of the library, which rounds half to even).
int ROziVerav::MulDivInt(int nNumber, int nNumerator, int nDenominator) {
  if (nDenominator == 0) return -1;
  const int64_t p = static_cast<int64_t>(nNumber) * nNumerator;
  int64_t q = p / nDenominator;
  const int64_t r = p % nDenominator;
  if (2 * (r < 0 ? -r : r) >= (nDenominator < 0 ? -static_cast<int64_t>(nDenominator) : nDenominator))
    q += ((p < 0) != (nDenominator < 0)) ? -1 : 1;
  return static_cast<int>(q);
}

float ROziVerav::MulDivSingle(float nNumber, float nNumerator, float nDenominator) {
  if (nDenominator == 0) return -1;
  return nNumber * nNumerator / nDenominator;
}

std::string ROziVerav::FormatBytesAsString(int64_t ASize) {
  static constexpr const char* kUnits[] = {"Bytes", "KB", "MB", "GB", "TB"};
  if (ASize <= -1) return {};
  double v = static_cast<double>(ASize);
  int unit = 0;
  // Beyond 1023 TB the number simply grows: there is no larger unit.
  while (v >= 1024 && unit < 4) {
    v /= 1024;
    ++unit;
  }
  std::string number;
  if (unit == 0) {
    number = std::to_string(ASize);
  } else {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
    number.assign(buf, r.ptr);
  }
  return number + " " + kUnits[unit];
}

double ROziVerav::EpochToDateTime(std::string_view AEpoch) {
  int32_t seconds;
  const char* end = AEpoch.data() + AEpoch.size();
  auto [p, ec] = std::from_chars(AEpoch.data(), end, seconds);
  if (ec != std::errc() || p != end || AEpoch.empty())
    throw EVgConvertError("'" + std::string(AEpoch) + "' is not a valid integer value");
  return 25569.0 + seconds / 86400.0;
}

}  // namespace tidewell
