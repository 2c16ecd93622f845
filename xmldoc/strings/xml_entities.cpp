/*
 * Turns the five XML markup characters into references, turns references back into characters, and
 * holds a separate list of named HTML entities. Decoding runs through one template, DecodeWith,
 * which finds each candidate reference, lets ReferenceValue interpret it and hands numeric
 * characters to a functor, so the UTF-8 and code page variants differ only in how they write a
 * character. The HTML list takes no part in decoding: "&eacute;" stays as written. That list is
 * the only mutable shared state; InitEntityTable builds it, FinalizeEntityTable drops it, and
 * HtmlEntities returns null outside that span.
 */
#include "xmldoc/strings/xml_entities.h"

#include <memory>

#include "platform/utf8.h"
#include "xmldoc/strings/byte_strings.h"
#include "xmldoc/strings/string_list.h"

namespace tidewell {

namespace {

struct EntityDef {
  const char* name;
  uint32_t codePoint;
};

// The character entity references of HTML 4.01 (Latin-1, symbols and special characters).
constexpr EntityDef kHtmlEntities[] = {
    {"AElig", 198},   {"Aacute", 193},   {"Acirc", 194},   {"Agrave", 192},  {"Alpha", 913},    {"Aring", 197},
    {"Atilde", 195},  {"Auml", 196},     {"Beta", 914},    {"Ccedil", 199},  {"Chi", 935},      {"Dagger", 8225},
    {"Delta", 916},   {"ETH", 208},      {"Eacute", 201},  {"Ecirc", 202},   {"Egrave", 200},   {"Epsilon", 917},
    {"Eta", 919},     {"Euml", 203},     {"Gamma", 915},   {"Iacute", 205},  {"Icirc", 206},    {"Igrave", 204},
    {"Iota", 921},    {"Iuml", 207},     {"Kappa", 922},   {"Lambda", 923},  {"Mu", 924},       {"Ntilde", 209},
    {"Nu", 925},      {"OElig", 338},    {"Oacute", 211},  {"Ocirc", 212},   {"Ograve", 210},   {"Omega", 937},
    {"Omicron", 927}, {"Oslash", 216},   {"Otilde", 213},  {"Ouml", 214},    {"Phi", 934},      {"Pi", 928},
    {"Prime", 8243},  {"Psi", 936},      {"Rho", 929},     {"Scaron", 352},  {"Sigma", 931},    {"THORN", 222},
    {"Tau", 932},     {"Theta", 920},    {"Uacute", 218},  {"Ucirc", 219},   {"Ugrave", 217},   {"Upsilon", 933},
    {"Uuml", 220},    {"Xi", 926},       {"Yacute", 221},  {"Yuml", 376},    {"Zeta", 918},     {"aacute", 225},
    {"acirc", 226},   {"acute", 180},    {"aelig", 230},   {"agrave", 224},  {"alefsym", 8501}, {"alpha", 945},
    {"amp", 38},      {"and", 8743},     {"ang", 8736},    {"aring", 229},   {"asymp", 8776},   {"atilde", 227},
    {"auml", 228},    {"bdquo", 8222},   {"beta", 946},    {"brvbar", 166},  {"bull", 8226},    {"cap", 8745},
    {"ccedil", 231},  {"cedil", 184},    {"cent", 162},    {"chi", 967},     {"circ", 710},     {"clubs", 9827},
    {"cong", 8773},   {"copy", 169},     {"crarr", 8629},  {"cup", 8746},    {"curren", 164},   {"dArr", 8659},
    {"dagger", 8224}, {"darr", 8595},    {"deg", 176},     {"delta", 948},   {"diams", 9830},   {"divide", 247},
    {"eacute", 233},  {"ecirc", 234},    {"egrave", 232},  {"empty", 8709},  {"emsp", 8195},    {"ensp", 8194},
    {"epsilon", 949}, {"equiv", 8801},   {"eta", 951},     {"eth", 240},     {"euml", 235},     {"euro", 8364},
    {"exist", 8707},  {"fnof", 402},     {"forall", 8704}, {"frac12", 189},  {"frac14", 188},   {"frac34", 190},
    {"frasl", 8260},  {"gamma", 947},    {"ge", 8805},     {"gt", 62},       {"hArr", 8660},    {"harr", 8596},
    {"hearts", 9829}, {"hellip", 8230},  {"iacute", 237},  {"icirc", 238},   {"iexcl", 161},    {"igrave", 236},
    {"image", 8465},  {"infin", 8734},   {"int", 8747},    {"iota", 953},    {"iquest", 191},   {"isin", 8712},
    {"iuml", 239},    {"kappa", 954},    {"lArr", 8656},   {"lambda", 955},  {"lang", 9001},    {"laquo", 171},
    {"larr", 8592},   {"lceil", 8968},   {"ldquo", 8220},  {"le", 8804},     {"lfloor", 8970},  {"lowast", 8727},
    {"loz", 9674},    {"lrm", 8206},     {"lsaquo", 8249}, {"lsquo", 8216},  {"lt", 60},        {"macr", 175},
    {"mdash", 8212},  {"micro", 181},    {"middot", 183},  {"minus", 8722},  {"mu", 956},       {"nabla", 8711},
    {"nbsp", 160},    {"ndash", 8211},   {"ne", 8800},     {"ni", 8715},     {"not", 172},      {"notin", 8713},
    {"nsub", 8836},   {"ntilde", 241},   {"nu", 957},      {"oacute", 243},  {"ocirc", 244},    {"oelig", 339},
    {"ograve", 242},  {"oline", 8254},   {"omega", 969},   {"omicron", 959}, {"oplus", 8853},   {"or", 8744},
    {"ordf", 170},    {"ordm", 186},     {"oslash", 248},  {"otilde", 245},  {"otimes", 8855},  {"ouml", 246},
    {"para", 182},    {"part", 8706},    {"permil", 8240}, {"perp", 8869},   {"phi", 966},      {"pi", 960},
    {"piv", 982},     {"plusmn", 177},   {"pound", 163},   {"prime", 8242},  {"prod", 8719},    {"prop", 8733},
    {"psi", 968},     {"quot", 34},      {"rArr", 8658},   {"radic", 8730},  {"rang", 9002},    {"raquo", 187},
    {"rarr", 8594},   {"rceil", 8969},   {"rdquo", 8221},  {"real", 8476},   {"reg", 174},      {"rfloor", 8971},
    {"rho", 961},     {"rlm", 8207},     {"rsaquo", 8250}, {"rsquo", 8217},  {"sbquo", 8218},   {"scaron", 353},
    {"sdot", 8901},   {"sect", 167},     {"shy", 173},     {"sigma", 963},   {"sigmaf", 962},   {"sim", 8764},
    {"spades", 9824}, {"sub", 8834},     {"sube", 8838},   {"sum", 8721},    {"sup", 8835},     {"sup1", 185},
    {"sup2", 178},    {"sup3", 179},     {"supe", 8839},   {"szlig", 223},   {"tau", 964},      {"there4", 8756},
    {"theta", 952},   {"thetasym", 977}, {"thinsp", 8201}, {"thorn", 254},   {"tilde", 732},    {"times", 215},
    {"trade", 8482},  {"uArr", 8657},    {"uacute", 250},  {"uarr", 8593},   {"ucirc", 251},    {"ugrave", 249},
    {"uml", 168},     {"upsih", 978},    {"upsilon", 965}, {"uuml", 252},    {"weierp", 8472},  {"xi", 958},
    {"yacute", 253},  {"yen", 165},      {"yuml", 255},    {"zeta", 950},    {"zwj", 8205},     {"zwnj", 8204},
};

// Owns the list that HtmlEntities hands out as a plain pointer, so such a pointer must not be used
// after FinalizeEntityTable or a second InitEntityTable.
std::unique_ptr<TXdStringList> gEntities;

// The Char production of XML 1.0. TAB, LF and CR must be accepted before the test below 0x20
// rejects the other control characters.
bool IsXmlChar(uint32_t cp) {
  if (cp == 0x9 || cp == 0xA || cp == 0xD) return true;
  if (cp < 0x20) return false;
  if (cp >= 0xD800 && cp <= 0xDFFF) return false;
  if (cp == 0xFFFE || cp == 0xFFFF) return false;
  return cp <= 0x10FFFF;
}

// Returns -1 for a byte that is no digit in the given base, which callers test as "below zero".
// Letters count only in base 16, so "A" gives 10 there and -1 in base 10.
int DigitValue(char c, int base) {
  int v = -1;
  if (c >= '0' && c <= '9') v = c - '0';
  if (base == 16 && c >= 'A' && c <= 'F') v = c - 'A' + 10;
  if (base == 16 && c >= 'a' && c <= 'f') v = c - 'a' + 10;
  return v;
}

// The character a reference body (the bytes between "&" and ";") stands for; false when it is none of
// the recognised forms.
bool ReferenceValue(std::string_view body, uint32_t& cp, bool& isChar) {
  // Tells the caller how to write cp: false for the five names, whose values are single ASCII
  // bytes, true for a numeric reference, which may need several bytes.
  isChar = false;
  if (body.empty()) return false;
  if (body[0] != '#') {
    // The comparison is exact, so "AMP" is not recognised and its reference stays in the text.
    if (body == "quot")
      cp = '"';
    else if (body == "apos")
      cp = '\'';
    else if (body == "amp")
      cp = '&';
    else if (body == "lt")
      cp = '<';
    else if (body == "gt")
      cp = '>';
    else
      return false;
    return true;
  }
  int base = 10;
  size_t i = 1;
  // Only a lower-case "x" selects hexadecimal. In "#X41" the "X" is read as a decimal digit,
  // fails, and the whole reference is left as written.
  if (body.size() > 1 && body[1] == 'x') {
    base = 16;
    i = 2;
  }
  // Rejects "#" and "#x" without digits, which would otherwise decode as the value 0.
  if (i >= body.size()) return false;
  uint64_t value = 0;
  for (; i < body.size(); ++i) {
    const int d = DigitValue(body[i], base);
    if (d < 0) return false;
    value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);  // at most 8 digits: no overflow
  }
  // Values beyond Unicode are replaced by 0x110000, the first one IsXmlChar refuses, before the
  // narrowing to 32 bits. A well-formed number naming a forbidden character still counts as
  // recognised: "#0" yields U+FFFD and true, so the reference is replaced rather than kept.
  cp = IsXmlChar(static_cast<uint32_t>(value > 0x10FFFF ? 0x110000 : value)) ? static_cast<uint32_t>(value) : 0xFFFD;
  isChar = true;
  return true;
}

// Makes a single pass over the input into a new string and never rescans what it has written, so
// "&amp;lt;" becomes "&lt;" and not "<". The functor receives the output string and the code point
// of each numeric reference.
template <typename Emit>
void DecodeWith(std::string& text, Emit emit) {
  size_t amp = text.find('&');
  // Text without "&" is left untouched, without allocating a second string.
  if (amp == std::string::npos) return;
  std::string out;
  out.reserve(text.size());
  out.append(text, 0, amp);
  size_t i = amp;
  const size_t n = text.size();
  while (i < n) {
    const char c = text[i];
    if (c != '&') {
      out += c;
      ++i;
      continue;
    }
    // The ";" must come within the next ten bytes: a body of at most nine.
    size_t semi = std::string::npos;
    // The search stops at the first ";", at the end of the text or after ten bytes, so a stray "&"
    // costs a bounded look-ahead however long the text is.
    for (size_t k = i + 1; k < n && k <= i + 10; ++k) {
      if (text[k] == ';') {
        semi = k;
        break;
      }
    }
    uint32_t cp = 0;
    bool isChar = false;
    if (semi != std::string::npos && ReferenceValue(std::string_view(text).substr(i + 1, semi - i - 1), cp, isChar)) {
      if (isChar)
        emit(out, cp);
      else
        out += static_cast<char>(cp);
      i = semi + 1;
    } else {
      // Only the "&" itself is passed over, because a real reference may begin inside the rejected
      // stretch. In "&&amp;" the first body is "&amp", which is refused; the scan then resumes at
      // the second "&" and the result is "&&".
      out += '&';
      ++i;
    }
  }
  text = std::move(out);
}

}  // namespace

// Works byte by byte, which leaves UTF-8 sequences intact since their bytes are all above 127. An
// "&" is escaped even if it already begins a reference, so "&lt;" becomes "&amp;lt;"; XmlDecode
// then restores exactly the original text, from either form of reference.
std::string XmlEncode(std::string_view text, bool useNumericReferences) {
  std::string out;
  if (text.empty()) return out;
  // Room for some growth, one eighth of the length; text with many references simply makes the
  // string grow further.
  out.reserve(text.size() + text.size() / 8);
  for (char c : text) {
    switch (c) {
      case '"':
        out += useNumericReferences ? "&#34;" : "&quot;";
        break;
      case '&':
        out += useNumericReferences ? "&#38;" : "&amp;";
        break;
      case '\'':
        out += useNumericReferences ? "&#39;" : "&apos;";
        break;
      case '<':
        out += useNumericReferences ? "&#60;" : "&lt;";
        break;
      case '>':
        out += useNumericReferences ? "&#62;" : "&gt;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

void XmlDecode(std::string& text) {
  DecodeWith(text, [](std::string& out, uint32_t cp) { AppendUtf8(out, cp); });
}

std::string XmlDecoded(std::string_view text) {
  std::string s(text);
  XmlDecode(s);
  return s;
}

// Only the decoded references are converted to the code page. The other bytes are copied, so the
// text must already be in that code page for the result to be consistent.
void XmlDecode(std::string& text, int codePage) {
  if (codePage == kCodePageUtf8) {
    XmlDecode(text);
    return;
  }
  DecodeWith(text, [codePage](std::string& out, uint32_t cp) {
    // ASCII is written as one byte without the detour through UTF-8 that other characters take. In
    // code page 28591, "&#65;" takes this path, while "&#233;" becomes C3 A9 and then the single
    // byte E9.
    if (cp < 0x80) {
      out += static_cast<char>(cp);
      return;
    }
    std::string utf8;
    AppendUtf8(utf8, cp);
    out += FromUtf8(utf8, codePage);
  });
}

// Meant to be called once per digit, from the most significant on: starting at 0, "1" gives 1 and
// "F" then gives 1 * 16 + 15 = 31.
int HexDigitValue(int accumulator, char digit) {
  const int d = DigitValue(digit, 16);
  if (d < 0) throw EXdException("Wrong HEX-character found");
  return accumulator * 16 + d;
}

const TXdStringList* HtmlEntities() {
  return gEntities.get();
}

namespace xd_detail {

// Fills a local list and moves it into gEntities as the last step, so HtmlEntities never returns a
// half-built table, even if an allocation throws.
void InitEntityTable() {
  auto list = std::make_unique<TXdStringList>(true);
  list->SetNameValueOptimization(false);
  for (const EntityDef& e : kHtmlEntities) list->AddObject(e.name, new TXdCodePoint(e.codePoint));
  // Case sensitivity is set before sorting because names such as "Dagger" (8225) and "dagger"
  // (8224) differ only in case and are separate entities.
  list->SetCaseSensitive(true);
  list->SetDuplicates(TDuplicates::dupAccept);
  list->SetSorted(true);
  gEntities = std::move(list);
}

void FinalizeEntityTable() {
  gEntities.reset();
}

}  // namespace xd_detail

}  // namespace tidewell
