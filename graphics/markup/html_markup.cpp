/*
 * Turns caption text with HTML-like markup into pieces that drawing code can act on. Raw text goes
 * through one of two preparation functions, which decode references and turn carriage returns into
 * "<BR>". CutRun and CutTag then take the next stretch of text or the next tag off the front of
 * what remains, and RecogniseTag reduces a tag to its kind, a closing flag and its attribute text.
 * The last functions read attribute values and apply tags to switches, style bits and a line-end
 * flag passed in by reference, so the only data held here is constant tables.
 */
#include "graphics/markup/html_markup.h"

#include "graphics/json/oziverav.h"
#include "platform/canvas.h"
#include "platform/utf8.h"

#include <array>
#include <utility>

namespace tidewell {

namespace {

// The named references the caption renderer knows, tried in this order.
struct TNamedReference {
  const char* Name;
  char32_t Code;
};
// Names are matched with their case, since "&eacute;" and "&Eacute;" differ. "&lt;", "&gt;" and
// "&nbsp;" are absent on purpose of order: ResolveRunEntities handles them once the text has been
// cut at its tags.
constexpr TNamedReference kNamedReferences[] = {
    {"&eacute;", 0xE9},   {"&egrave;", 0xE8},  {"&euml;", 0xEB},   {"&ecirc;", 0xEA},  {"&oacute;", 0xF3},
    {"&ograve;", 0xF2},   {"&ouml;", 0xF6},    {"&ocirc;", 0xF4},  {"&iacute;", 0xED}, {"&igrave;", 0xEC},
    {"&iuml;", 0xEF},     {"&icirc;", 0xEE},   {"&uacute;", 0xFA}, {"&ugrave;", 0xF9}, {"&uuml;", 0xFC},
    {"&ucirc;", 0xFB},    {"&aacute;", 0xE1},  {"&agrave;", 0xE0}, {"&auml;", 0xE4},   {"&acirc;", 0xE2},
    {"&Eacute;", 0xC9},   {"&Egrave;", 0xC8},  {"&Euml;", 0xCB},   {"&Ecirc;", 0xCA},  {"&Oacute;", 0xD3},
    {"&Ograve;", 0xD2},   {"&Ouml;", 0xD6},    {"&Ocirc;", 0xD4},  {"&Iacute;", 0xCD}, {"&Igrave;", 0xCC},
    {"&Iuml;", 0xCF},     {"&Icirc;", 0xCE},   {"&Uacute;", 0xDA}, {"&Ugrave;", 0xD9}, {"&Uuml;", 0xDC},
    {"&Ucirc;", 0xDB},    {"&Aacute;", 0xC1},  {"&Agrave;", 0xC0}, {"&Auml;", 0xC4},   {"&Acirc;", 0xC2},
    {"&ccedil;", 0xE7},   {"&Ccedil;", 0xC7},  {"&oslash;", 0xF8}, {"&Oslash;", 0xD8}, {"&aring;", 0xE5},
    {"&Aring;", 0xC5},    {"&copy;", 0xA9},    {"&reg;", 0xAE},    {"&euro;", 0x20AC}, {"&laquo;", 0xAB},
    {"&raquo;", 0xBB},    {"&atilde;", 0xE3},  {"&Atilde;", 0xC3}, {"&otilde;", 0xF5}, {"&Otilde;", 0xD5},
    {"&szlig;", 0xDF},    {"&trade;", 0x2122}, {"&pound;", 0xA3},  {"&dollar;", 0x24}, {"&sect;", 0xA7},
    {"&permil;", 0x2030}, {"&para;", 0xB6},    {"&quot;", 0x22},   {"&apos;", 0x27},   {"&yen;", 0xA5},
    {"&curren;", 0xA4},   {"&cent;", 0xA2},    {"&plusmn;", 0xB1}, {"&iexcl;", 0xA1},  {"&laquo;", 0xAB},
    {"&raquo;", 0xBB},    {"&deg;", 0xB0},     {"&ntilde;", 0xF1}, {"&Ntilde;", 0xD1}, {"&frac14;", 0xBC},
    {"&frac12;", 0xBD},   {"&frac34;", 0xBE},
};
// Adding or removing an entry means changing this count too, or the build stops.
static_assert(std::size(kNamedReferences) == 77);

// "&amp;" waits under this mark until the other references are done: U+FFFF, a noncharacter that no text
// carries (any in the input are dropped first).
constexpr std::string_view kAmpMark = "\xEF\xBF\xBF";

// Works in one pass into a new string, so inserted text is not searched again and a replacement
// may contain the pattern. An empty pattern must return early, as the loop would never advance.
void ReplaceAll(std::string& s, std::string_view from, std::string_view to) {
  if (from.empty() || s.find(from) == std::string::npos) return;
  std::string out;
  out.reserve(s.size());
  size_t p = 0, q = 0;
  while ((q = s.find(from, p)) != std::string::npos) {
    out.append(s, p, q - p);
    out.append(to);
    p = q + from.size();
  }
  out.append(s, p, std::string::npos);
  s.swap(out);
}

// Folds ASCII letters and nothing else. Bytes of multi-byte UTF-8 characters pass through
// unchanged and the length stays the same, which GetAttribute relies on.
char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsHex(char c) {
  return IsDigit(c) || (Upper(c) >= 'A' && Upper(c) <= 'F');
}

// Case-insensitive (a-z) search.
size_t FindNoCase(std::string_view s, std::string_view what, size_t from = 0) {
  for (size_t i = from; i + what.size() <= s.size(); ++i) {
    size_t k = 0;
    while (k < what.size() && Upper(s[i + k]) == Upper(what[k])) ++k;
    if (k == what.size()) return i;
  }
  return std::string_view::npos;
}

// The bytes of the character that starts at `at` (one for a stray byte). The text is UTF-8 here, while the
// markup counts its characters as UTF-16 units, so a character above U+FFFF counts two.
size_t MarkupCharBytes(std::string_view s, size_t at) {
  // The lead byte gives the expected length, but only continuation bytes that are really there are
  // counted. A sequence cut short by the end of the text or by another character therefore yields
  // fewer bytes and never runs past the end.
  const auto b = static_cast<unsigned char>(s[at]);
  const size_t n = b < 0xC0 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : b < 0xF8 ? 4 : 1;
  size_t k = 1;
  while (k < n && at + k < s.size() && (static_cast<unsigned char>(s[at + k]) & 0xC0) == 0x80) ++k;
  return k;
}

// The characters (UTF-16 units) from `from` up to `to`, counted up to `limit` + 1.
size_t MarkupUnitsBetween(std::string_view s, size_t from, size_t to, size_t limit) {
  size_t units = 0;
  // Counting stops once the limit is passed, so a distant ";" costs little. Callers may compare
  // the result with the limit but must not take it as the full distance.
  for (size_t p = from; p < to && units <= limit;) {
    const size_t n = MarkupCharBytes(s, p);
    units += n == 4 ? 2 : 1;
    p += n;
  }
  return units;
}

// `AAmpMarks`: the text holds "&amp;" under its mark (the caption renderer's preparation).
void DecodeNumericReferences(std::string& s, bool AAmpMarks) {
  // Search position, moved past each reference whether it was decoded or left alone, so the loop
  // ends. "&#65 b" becomes "Ab": no ";" follows, the digit scan stops at the blank, and the blank
  // is replaced along with the reference.
  size_t from = 0;
  while (true) {
    const size_t i = s.find("&#", from);
    if (i == std::string::npos) return;
    // "&&#" is no reference, and nothing after it is decoded either.
    if (i > 0 && s[i - 1] == '&') return;
    const bool hex = i + 2 < s.size() && (s[i + 2] == 'x' || s[i + 2] == 'X');
    const size_t digitsAt = i + 2 + (hex ? 1 : 0);
    size_t end = std::string::npos;
    // A ";" at most seven characters after the "&" ends it; else the first character after the digits. A
    // waiting "&amp;" counts as the four characters "&xx;" it waits as, its own ";" included; a reference
    // that ";" ends holds no number.
    const size_t semi = s.find(';', i), amp = AAmpMarks ? s.find(kAmpMark, i) : std::string::npos;
    // The 3 is what the waiting "&xx;" adds before its own ";". "&#65&amp;" gives 4 + 3 = 7 and
    // stays as text, while "&#233&amp;" gives 5 + 3 = 8, so it goes on to the digit scan and is
    // decoded.
    if (amp != std::string::npos && (semi == std::string::npos || amp < semi) &&
        MarkupUnitsBetween(s, i, amp, 7) + 3 <= 7) {
      from = i + 2;
      continue;
    }
    // A near ";" wins even when other characters stand before it: in "&#65 b;" it is 6 units away,
    // the text between is "65 b", and that fails to parse, so nothing is decoded.
    if (semi != std::string::npos && (amp == std::string::npos || semi < amp) &&
        MarkupUnitsBetween(s, i, semi, 7) <= 7) {
      end = semi;
    } else {
      size_t k = digitsAt;
      while (k < s.size() && (hex ? IsHex(s[k]) : IsDigit(s[k]))) ++k;
      // Digits that run to the very end of the text leave no end character, so the reference stays
      // as written.
      if (k < s.size()) end = k;
    }
    if (end == std::string::npos) {
      from = i + 2;
      continue;
    }
    const long code = ParseNumericReference(std::string_view(s).substr(i + 2, end - (i + 2)));
    // Surrogates and values above U+10FFFF are not characters that UTF-8 can carry. These, and the
    // -1 for a malformed number, leave the reference in the text.
    if (code < 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      from = i + 2;
      continue;
    }
    // High code points are wrapped in a tag that RecogniseTag reports as Emoji. "&#x1F600;" is
    // 128512, so it becomes "<J ", the character and " >".
    std::string replacement =
        code >= 126980 ? "<J " + Utf8Of(static_cast<char32_t>(code)) + " >" : Utf8Of(static_cast<char32_t>(code));
    // The end character goes with the reference, all of it, whatever its length.
    s.replace(i, end + MarkupCharBytes(s, end) - i, replacement);
    // Continuing after the replacement keeps a decoded "&" from joining what follows: "&#38;#65;"
    // ends as "&#65;", not "A".
    from = i + replacement.size();
  }
}

// Names are in lower case because MarkupColor lowers the value before comparing. Values hold red
// in the lowest byte, so clred is 0x0000FF.
struct TNamedColor {
  const char* Name;
  TColor Value;
};
constexpr TNamedColor kColorNames[] = {
    {"clred", 0x0000FF},
    {"clblack", 0x000000},
    {"clblue", 0xFF0000},
    {"clgreen", 0x008000},
    {"claqua", 0xFFFF00},
    {"clyellow", 0x00FFFF},
    {"clfuchsia", 0xFF00FF},
    {"clwhite", 0xFFFFFF},
    {"cllime", 0x00FF00},
    {"clsilver", 0xC0C0C0},
    {"clgray", 0x808080},
    {"clolive", 0x008080},
    {"clnavy", 0x800000},
    {"clpurple", 0x800080},
    {"clteal", 0x808000},
    {"clmaroon", 0x000080},
    {"clbackground", SystemColor(1)},
    {"clactivecaption", SystemColor(2)},
    {"clinactivecaption", SystemColor(3)},
    {"clmenu", SystemColor(4)},
    {"clwindow", SystemColor(5)},
    {"clwindowframe", SystemColor(6)},
    {"clmenutext", SystemColor(7)},
    {"clwindowtext", SystemColor(8)},
    {"clcaptiontext", SystemColor(9)},
    {"clactiveborder", SystemColor(10)},
    {"clinactiveborder", SystemColor(11)},
    {"clappworkspace", SystemColor(12)},
    {"clhighlight", SystemColor(13)},
    {"clhighlighttext", SystemColor(14)},
    {"clbtnface", SystemColor(15)},
    {"clbtnshadow", SystemColor(16)},
    {"clgraytext", SystemColor(17)},
    {"clbtntext", SystemColor(18)},
    {"clinactivecaptiontext", SystemColor(19)},
    {"clbtnhighlight", SystemColor(20)},
    {"cl3ddkshadow", SystemColor(21)},
    {"cl3dlight", SystemColor(22)},
    {"clinfotext", SystemColor(23)},
    {"clinfobk", SystemColor(24)},
};

}  // namespace

// Takes the part between "&#" and the end character, such as "233" or "xE9", both giving 233.
// Returns -1 for no digits, a wrong digit or more than six digits, a limit that also keeps the sum
// far from overflow. The caller checks the Unicode range.
long ParseNumericReference(std::string_view d) {
  const bool hex = !d.empty() && (d[0] == 'x' || d[0] == 'X');
  if (hex) d.remove_prefix(1);
  if (d.empty() || d.size() > 6) return -1;
  long v = 0;
  for (char c : d) {
    if (hex ? !IsHex(c) : !IsDigit(c)) return -1;
    const int digit = IsDigit(c) ? c - '0' : Upper(c) - 'A' + 10;
    v = v * (hex ? 16 : 10) + digit;
  }
  return v;
}

std::string PrepareHTMLText(std::string_view AText) {
  std::string s(AText);
  // A literal mark in the input has to go first, or the last step would turn it into "&".
  ReplaceAll(s, kAmpMark, "");
  if (s.find('&') != std::string::npos) {
    for (const TNamedReference& r : kNamedReferences) ReplaceAll(s, r.Name, Utf8Of(r.Code));
    // Must follow the named references and precede the numeric ones. "&amp;eacute;" then comes out
    // as the visible text "&eacute;", and "&amp;#65;" as "&#65;", because no "&" stands there
    // while references are being decoded.
    ReplaceAll(s, "&amp;", kAmpMark);
  }
  DecodeNumericReferences(s, true);
  // Unwraps the first "<#...>" and no later one: "<#abc>" becomes "#abc". After the first erase p
  // stands on "#", so the search finds the ">" that follows it.
  if (const size_t p = s.find("<#"); p != std::string::npos) {
    s.erase(p, 1);
    if (const size_t q = s.find('>', p); q != std::string::npos) s.erase(q, 1);
  }
  // Runs after decoding, so "&#13;" also gives a "<BR>". Dropping "\n" next makes a CR LF pair one
  // break; a lone "\n" disappears without one.
  ReplaceAll(s, "\r", "<BR>");
  ReplaceAll(s, "\n", "");
  ReplaceAll(s, kAmpMark, "&");
  return s;
}

// Differs from PrepareHTMLText in that "&amp;" becomes a plain "&" before the numeric references
// are decoded, with no mark to protect it. An "&amp;#65;" still present after UnFixMarkup thus
// ends as "A".
std::string PrepareGraphicsHTMLText(std::string_view AText) {
  std::string s(AText);
  if (s.find('&') != std::string::npos) {
    s = ROziVerav::UnFixMarkup(s, true, true);
    // Each search restarts at the beginning, so nested forms collapse fully: "&amp;amp;" becomes
    // "&amp;" and then "&". Every round removes four bytes, so the loop ends.
    size_t p = 0;
    while ((p = s.find("&amp;")) != std::string::npos) s.erase(p + 1, 4);
  }
  if (const size_t p = s.find("<#"); p != std::string::npos) {
    s.erase(p, 1);
    if (const size_t q = s.find('>', p); q != std::string::npos) s.erase(q, 1);
  }
  DecodeNumericReferences(s, false);
  ReplaceAll(s, "\r", "<BR>");
  ReplaceAll(s, "\n", "");
  return s;
}

// Meant for text already cut at its tags, since "&lt;" decoded earlier would look like the start
// of a tag to CutRun. A late "&nbsp;" likewise keeps "10&nbsp;kg" in one piece under word wrap.
// Letter case is ignored here.
std::string ResolveRunEntities(std::string_view ARun) {
  std::string s(ARun);
  for (auto [from, to] : {std::pair{"&nbsp;", " "}, std::pair{"&lt;", "<"}, std::pair{"&gt;", ">"}}) {
    const std::string_view f(from);
    size_t p = 0;
    while ((p = FindNoCase(s, f, p)) != std::string::npos) {
      s.replace(p, f.size(), to);
      // Each replacement is one byte long, so this steps just past it.
      p += 1;
    }
  }
  return s;
}

// Returns a view into ATail, valid as long as the caller's text. It is empty when ATail starts
// with "<". With word wrap the blank stays with its word: "two words<B>" gives "two ", so the
// pieces add up to the whole text.
std::string_view CutRun(std::string_view ATail, bool AWordWrap) {
  size_t end = ATail.find('<');
  if (end == std::string_view::npos) end = ATail.size();
  std::string_view run = ATail.substr(0, end);
  if (AWordWrap) {
    const size_t blank = run.find(' ');
    if (blank != std::string_view::npos) run = run.substr(0, blank + 1);
  }
  return run;
}

// An empty result means that no complete tag is there. The first ">" ends the tag, even inside a
// quoted attribute value.
std::string_view CutTag(std::string_view ATail) {
  if (ATail.size() <= 2) return {};
  const size_t end = ATail.find('>');
  if (end == std::string_view::npos) return {};
  return ATail.substr(0, end + 1);
}

// Tags are told apart by their first letters, not by whole names, so "<STRONG>" is S and "<PRE>"
// is P. The order of the tests within a letter matters.
TMarkupTagInfo RecogniseTag(std::string_view ATag) {
  TMarkupTagInfo t;
  if (ATag.size() < 2 || ATag[0] != '<') return t;
  size_t at = 1;
  if (ATag[1] == '/') {
    if (ATag.size() <= 3) return t;  // a closing tag needs more than three characters
    t.Closing = true;
    at = 2;
  }
  // Reading past the end gives a zero character, so short tags need no length checks in the
  // switch.
  auto ch = [&](size_t k) { return at + k < ATag.size() ? Upper(ATag[at + k]) : '\0'; };
  const char c0 = ch(0), c1 = ch(1), c2 = ch(2);
  using enum TMarkupTag;
  // Number of name letters to skip before the attribute text; branches with longer names raise it.
  size_t letters = 1;
  switch (c0) {
    case 'B':
      if (c1 == '>')
        t.Tag = B;
      else if (c1 == 'O')
        t.Tag = Body, letters = 4;
      else if (t.Closing)
        t.Tag = Blink;  // any other closing B ("</BLINK>", "</BR>") puts the font colour back
      else if (c1 == 'R')
        t.Tag = BR, letters = 2;
      else if (c1 == 'L')
        t.Tag = Blink, letters = 5;
      break;
    case 'I':
      if (t.Closing)
        t.Tag = I;  // every closing I ("</IMG>" too) ends italic
      else if (c1 == 'M')
        t.Tag = Img, letters = 3;
      else if (c1 == 'N')
        t.Tag = Ind, letters = 3;
      else if (c1 == '>')
        t.Tag = I;
      break;
    case 'U':
      // Only "<U>" is the underline; "<U" followed by anything else is the list.
      if (c1 == '>')
        t.Tag = U;
      else
        t.Tag = UL, letters = 2;
      break;
    case 'S':
      if (c1 == 'U')
        t.Tag = c2 == 'P' ? Sup : Sub, letters = 3;
      else if (c1 == 'H')
        t.Tag = Shad, letters = 4;
      else
        t.Tag = S;
      break;
    case 'L':
      if (c1 == 'I') t.Tag = LI, letters = 2;
      break;
    case 'H':
      if (c1 == 'R')
        t.Tag = HR, letters = 2;
      else if (c1 == 'I')
        t.Tag = Hi, letters = 2;
      break;
    case 'P':
      t.Tag = P;
      break;
    case 'F':
      t.Tag = Font, letters = 4;
      break;
    case 'A':
      t.Tag = A;
      break;
    case 'O':
      t.Tag = Ofs, letters = 3;
      break;
    case 'E':
      t.Tag = E;
      break;
    case 'Z':
      t.Tag = Z;
      break;
    case 'J':
      t.Tag = t.Closing ? None : Emoji;
      break;
    case 'C':
      if (!t.Closing && c1 == 'O') t.Tag = Control, letters = 7;
      break;
    default:
      break;
  }
  // The attribute text: what follows the tag's letters, up to ">".
  size_t from = std::min(at + letters, ATag.size());
  size_t to = ATag.size();
  if (to > from && ATag[to - 1] == '>') --to;
  if (t.Tag == Emoji) from = std::min(at + 1, to);
  t.Text = std::string(ATag.substr(from, to - from));
  t.Upper = MarkupUpper(t.Text);
  return t;
}

// AName must be in upper case, as it is looked up in the upper-cased text. Positions found there
// are used in ATag.Text as well, which works because both have the same length. The result tells
// whether the name occurs; without a quoted value it is still true and AValue is empty. A missing
// closing quote takes the rest of the text.
bool GetAttribute(const TMarkupTagInfo& ATag, std::string_view AName, bool AKeepCase, std::string& AValue) {
  AValue.clear();
  const size_t p = ATag.Upper.find(AName);
  if (p == std::string::npos) return false;
  const size_t q1 = ATag.Upper.find('"', p + AName.size());
  if (q1 == std::string::npos) return true;
  const size_t q2 = ATag.Upper.find('"', q1 + 1);
  const std::string& from = AKeepCase ? ATag.Text : ATag.Upper;
  AValue = from.substr(q1 + 1, q2 == std::string::npos ? std::string::npos : q2 - q1 - 1);
  return true;
}

// Skips leading blanks and stops at the first non-digit: "12px" gives 12, while "-5" and empty
// text give 0. Testing v before each step caps the result at 999999999, which fits a 32-bit int.
int MarkupNumber(std::string_view AValue) {
  size_t i = 0;
  while (i < AValue.size() && AValue[i] == ' ') ++i;
  long v = 0;
  while (i < AValue.size() && IsDigit(AValue[i]) && v < 100000000) v = v * 10 + (AValue[i++] - '0');
  return static_cast<int>(v);
}

// "#RRGGBB" is read pair by pair, the first pair going to the lowest byte: "#FF8000" gives
// 0x0080FF. Missing or invalid digits count as 0. An unknown name gives 0, the same value as
// clblack.
TColor MarkupColor(std::string_view AValue) {
  if (!AValue.empty() && AValue[0] == '#') {
    TColor c = 0;
    for (int pair = 0; pair < 3; ++pair) {
      int byte = 0;
      for (int k = 0; k < 2; ++k) {
        const size_t at = 1 + pair * 2 + k;
        const char ch = at < AValue.size() ? Upper(AValue[at]) : '0';
        byte = byte * 16 + (IsDigit(ch) ? ch - '0' : (ch >= 'A' && ch <= 'F') ? ch - 'A' + 10 : 0);
      }
      c |= byte << (8 * pair);
    }
    return c;
  }
  std::string lower(AValue);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (const TNamedColor& n : kColorNames)
    if (lower == n.Name) return n.Value;
  return 0;
}

std::string MarkupUpper(std::string_view AText) {
  std::string u(AText);
  for (char& c : u) c = Upper(c);
  return u;
}

// Returns false for tags it does not handle, leaving them to the caller. AEndLine is set by an
// opening list and never cleared here.
bool ApplySwitchTag(const TMarkupTagInfo& ATag, TMarkupSwitches& ASwitches, int& AStyle, bool& AEndLine) {
  auto style = [&](int bit) { AStyle = ATag.Closing ? (AStyle & ~bit) : (AStyle | bit); };
  using enum TMarkupTag;
  switch (ATag.Tag) {
    case B:
      style(fsBold);
      return true;
    case I:
      style(fsItalic);
      return true;
    case U:
      style(fsUnderline);
      return true;
    case S:
      style(fsStrikeOut);
      return true;
    case UL:
      if (!ATag.Closing) {
        ++ASwitches.ListLevel;
        AEndLine = true;
      } else if (ASwitches.ListLevel > 0) {
        --ASwitches.ListLevel;
      } else {
        // RecogniseTag reports "</U >" as UL, so a closing list tag outside a list ends the
        // underline instead. The level never drops below zero.
        AStyle &= ~fsUnderline;
      }
      return true;
    case Sub:
    case Sup:
      // Either closing tag ends both positions, so "</SUB>" also ends a superscript.
      if (ATag.Closing)
        ASwitches.Sub = ASwitches.Sup = false;
      else
        (ATag.Tag == Sub ? ASwitches.Sub : ASwitches.Sup) = true;
      return true;
    case Shad:
      ASwitches.Shadow = !ATag.Closing;
      return true;
    case E:
      ASwitches.Error = !ATag.Closing;
      return true;
    case Z:
      ASwitches.Hidden = !ATag.Closing;
      return true;
    default:
      return false;
  }
}

// Attributes that are absent leave the earlier settings as they were. INDENT without a quoted
// value sets the indent to 0.
void ReadParagraphLayout(const TMarkupTagInfo& ATag, TMarkupSwitches& ASwitches) {
  std::string v;
  if (GetAttribute(ATag, "ALIGN", false, v)) {
    if (v.find("RIGHT") != std::string::npos) ASwitches.Align = maRight;
    if (v.find("LEFT") != std::string::npos) ASwitches.Align = maLeft;
    if (v.find("CENTER") != std::string::npos) ASwitches.Align = maCenter;
  }
  if (GetAttribute(ATag, "INDENT", false, v)) ASwitches.Indent = MarkupNumber(v);
}

// Sizes 1 to 5 are steps in the table, so 1 gives 8 and 5 gives 16. Other values, 0 and negatives
// included, are returned unchanged.
int MarkupFontSize(int ASize) {
  static constexpr std::array<int, 5> kSizes = {8, 10, 12, 14, 16};
  return ASize >= 1 && ASize <= 5 ? kSizes[ASize - 1] : ASize;
}

}  // namespace tidewell
