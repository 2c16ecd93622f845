// Character-set names, code page numbers and conversions to and from UTF-8 (through iconv).

#include <iconv.h>

#include <cerrno>
#include <string>

#include "xmldoc/strings/byte_strings.h"

namespace tidewell {

namespace {

// CodePageOf lowercases its argument and compares it exactly with `name`, so an entry containing a
// capital letter would never match.
struct CharsetEntry {
  const char* name;  // lower case
  int codePage;
};

// The names a document's encoding declaration is likely to carry, with their Windows code page numbers.
constexpr CharsetEntry kCharsets[] = {
    {"utf-8", 65001},       {"utf8", 65001},        {"us-ascii", 20127},     {"ascii", 20127},
    {"iso-8859-1", 28591},  {"iso_8859-1", 28591},  {"latin1", 28591},       {"l1", 28591},
    {"iso-8859-2", 28592},  {"latin2", 28592},      {"iso-8859-3", 28593},   {"iso-8859-4", 28594},
    {"iso-8859-5", 28595},  {"iso-8859-6", 28596},  {"iso-8859-7", 28597},   {"iso-8859-8", 28598},
    {"iso-8859-9", 28599},  {"latin5", 28599},      {"iso-8859-13", 28603},  {"iso-8859-15", 28605},
    {"latin-9", 28605},     {"windows-1250", 1250}, {"windows-1251", 1251},  {"windows-1252", 1252},
    {"windows-1253", 1253}, {"windows-1254", 1254}, {"windows-1255", 1255},  {"windows-1256", 1256},
    {"windows-1257", 1257}, {"windows-1258", 1258}, {"cp1250", 1250},        {"cp1251", 1251},
    {"cp1252", 1252},       {"cp1253", 1253},       {"cp1254", 1254},        {"cp1257", 1257},
    {"utf-16", 1200},       {"utf-16le", 1200},     {"unicode", 1200},       {"utf-16be", 1201},
    {"koi8-r", 20866},      {"koi8-u", 21866},      {"ibm437", 437},         {"cp437", 437},
    {"ibm850", 850},        {"cp850", 850},         {"ibm866", 866},         {"cp866", 866},
    {"shift_jis", 932},     {"shift-jis", 932},     {"sjis", 932},           {"gb2312", 936},
    {"gbk", 936},           {"big5", 950},          {"ks_c_5601-1987", 949}, {"euc-kr", 51949},
    {"euc-jp", 51932},      {"gb18030", 54936},
};

// The iconv name of a code page; empty when iconv has no matching set.
std::string IconvName(int codePage) {
  if (codePage == 0) codePage = kDefaultAnsiCodePage;
  // The part number is the distance from 28590: 28592 gives "ISO-8859-2" and 28605 gives
  // "ISO-8859-15". If iconv lacks a set in this range, iconv_open fails and the callers return
  // their input unchanged.
  if (codePage >= 28591 && codePage <= 28605) return "ISO-8859-" + std::to_string(codePage - 28590);
  if (codePage >= 1250 && codePage <= 1258) return "CP" + std::to_string(codePage);
  switch (codePage) {
    case 65001:
      return "UTF-8";
    case 20127:
      return "ASCII";
    case 1200:
      return "UTF-16LE";
    case 1201:
      return "UTF-16BE";
    case 20866:
      return "KOI8-R";
    case 21866:
      return "KOI8-U";
    case 437:
      return "CP437";
    case 850:
      return "CP850";
    case 866:
      return "CP866";
    case 932:
      return "CP932";
    case 936:
      return "CP936";
    case 950:
      return "CP950";
    case 949:
      return "CP949";
    case 51949:
      return "EUC-KR";
    case 51932:
      return "EUC-JP";
    case 54936:
      return "GB18030";
    default:
      return {};
  }
}

// Judges by the lead byte alone and does not check the bytes that follow. A stray continuation
// byte (0x80 to 0xBF) counts as 1, so the result is never 0 and the skipping in Convert always
// advances.
size_t Utf8SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// Converts with iconv; an unconvertible input sequence is replaced by `replacement` and skipped (one byte,
// or one UTF-8 sequence when reading UTF-8). Returns false when iconv does not know the pair.
bool Convert(const std::string& from, const std::string& to, std::string_view in, std::string_view replacement,
             std::string& out) {
  // iconv_open takes the target first and the source second, the reverse of this function's
  // parameters.
  iconv_t cd = iconv_open(to.c_str(), from.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  const bool fromUtf8 = from == "UTF-8";
  out.clear();
  out.reserve(in.size() * 2 + 8);
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char chunk[1024];
  while (srcLeft > 0) {
    char* dst = chunk;
    size_t dstLeft = sizeof chunk;
    // iconv moves src and dst and lowers both counts even when it stops with an error, so the
    // bytes converted so far are appended before the result is examined.
    const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    out.append(chunk, static_cast<size_t>(dst - chunk));
    if (r == static_cast<size_t>(-1)) {
      // The chunk was full, not the input bad. It has just been emptied into `out`, so the loop
      // resumes at the same source position.
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL (truncated at the end): replace and skip.
      size_t skip = fromUtf8 ? Utf8SequenceLength(static_cast<unsigned char>(*src)) : 1;
      // A sequence cut off at the end may announce more bytes than remain: E2 82 asks for 3 with 2
      // left. Without the clamp srcLeft would wrap around and the loop would read past the input.
      if (skip > srcLeft) skip = srcLeft;
      src += skip;
      srcLeft -= skip;
      out.append(replacement);
      // Null arguments return the converter to its initial state, so the input after the skipped
      // bytes is converted afresh.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  char* dst = chunk;
  size_t dstLeft = sizeof chunk;
  // A null source asks iconv to write out anything it still holds, such as a closing shift
  // sequence in a stateful encoding. This has to happen before iconv_close.
  iconv(cd, nullptr, nullptr, &dst, &dstLeft);
  out.append(chunk, static_cast<size_t>(dst - chunk));
  iconv_close(cd);
  return true;
}

}  // namespace

int CodePageOf(std::string_view charsetName) {
  if (charsetName.empty()) return 0;
  std::string lower(charsetName);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  for (const CharsetEntry& e : kCharsets)
    if (lower == e.name) return e.codePage;
  return 0;
}

std::string ToUtf8(std::string_view s, int codePage) {
  // UTF-8 input is copied as it stands, without validation, so malformed sequences pass through.
  if (codePage == kCodePageUtf8 || s.empty()) return std::string(s);
  const std::string name = IconvName(codePage);
  std::string out;
  // An unknown code page is not reported: the caller gets the original bytes back. Code page 0
  // does not end here, since IconvName maps it to the default.
  if (name.empty() || !Convert(name, "UTF-8", s, "\xEF\xBF\xBD", out)) return std::string(s);
  return out;
}

std::string FromUtf8(std::string_view s, int codePage) {
  if (codePage == kCodePageUtf8 || s.empty()) return std::string(s);
  const std::string name = IconvName(codePage);
  std::string out;
  // Convert skips a whole UTF-8 sequence at a time, so a two-byte character that code page 1252
  // lacks becomes one "?", not two.
  if (name.empty() || !Convert("UTF-8", name, s, "?", out)) return std::string(s);
  return out;
}

}  // namespace tidewell
