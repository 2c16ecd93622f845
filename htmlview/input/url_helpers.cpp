/*
 * Cuts, joins and decodes URLs and DOS paths as plain text, without touching the network or the
 * disk. A relative reference is resolved in two steps: UrlBase cuts a page's URL down to its
 * folder, then CombineUrl appends the reference and folds the dot segments. Scheme tests rest on
 * ScanScheme, which ParseUrl falls back on for schemes it does not name itself. UrlToDosPath and
 * SplitResourceName first pass their input through DecodeUrl, whose helpers report a malformed
 * escape by an exception that it catches. Positions are 0-based except in ScanScheme,
 * PosOccurrence and the server position inside CombineUrl, which are 1-based.
 */
#include "htmlview/input/url_helpers.h"

#include <stdexcept>
#include <string>

namespace tidewell::htmlview {

namespace {

constexpr size_t npos = std::u16string::npos;

// Strips control characters as well as spaces, since everything up to U+0020 counts as blank.
std::u16string Trim(std::u16string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && s[b] <= ' ') ++b;
  while (e > b && s[e - 1] <= ' ') --e;
  return std::u16string(s.substr(b, e - b));
}

// Folds ASCII letters only; other characters pass unchanged, so the comparisons built on it do not
// depend on the locale.
char16_t Lower(char16_t c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char16_t>(c - 'A' + 'a') : c;
}

std::u16string LowerText(std::u16string_view s) {
  std::u16string r(s);
  for (auto& c : r) c = Lower(c);
  return r;
}

bool StartsWithNoCase(std::u16string_view s, std::u16string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (Lower(s[i]) != Lower(prefix[i])) return false;
  }
  return true;
}

// A malformed escape: DecodeUrl keeps it in the text.
struct EConvertError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Makes a character printable for an error text; anything outside printable ASCII shows as "?".
std::string Narrow(char16_t c) {
  return c >= 0x20 && c < 0x7F ? std::string(1, static_cast<char>(c)) : std::string("?");
}

int HexDigitValue(char16_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  throw EConvertError("Invalid escape character: '" + Narrow(c) + "'");
}

// One "%XX" at p (0-based); p moves past it.
unsigned DecodeEscape(std::u16string_view s, size_t& p) {
  // The subtraction is unsigned, so p must not lie beyond the end. That holds because p only
  // advances past three characters already checked here.
  if (s.size() - p < 3) {
    throw EConvertError("Invalid escape sequence: 3 digits expected, but " + std::to_string(s.size() - p) + " found");
  }
  if (s[p] != '%') {
    throw EConvertError("Invalid escape sequence: '%' expected, but '" + Narrow(s[p]) + "' (#" +
                        std::to_string(static_cast<unsigned>(s[p])) + ") found");
  }
  const unsigned b = static_cast<unsigned>(HexDigitValue(s[p + 1]) * 16 + HexDigitValue(s[p + 2]));
  // p moves only after both digits proved valid. DecodeUrl relies on this: after a failure, p
  // tells how many whole escapes were read.
  p += 3;
  return b;
}

// Reads one escape that must be a UTF-8 continuation byte (10xxxxxx). p has already passed the
// escape when the bit test fails.
unsigned Continuation(std::u16string_view s, size_t& p) {
  const unsigned b = DecodeEscape(s, p);
  if ((b & 0xC0) != 0x80) throw EConvertError("Invalid UTF sequence.");
  return b;
}

// Builds one UTF-16 unit from one to four escapes, the lead byte deciding how many. "%C3%A9" gives
// 3 shifted left by 6, plus 0x29, which is U+00E9; "%E2%82%AC" gives U+20AC.
char16_t DecodeUtf8Escapes(std::u16string_view s, size_t& p) {
  const unsigned b1 = DecodeEscape(s, p);
  if (b1 < 0x80) return static_cast<char16_t>(b1);
  // A continuation byte cannot lead a sequence, and lead bytes from 0xF8 up are not UTF-8.
  if (b1 < 0xC0 || b1 >= 0xF8) throw EConvertError("Invalid UTF sequence.");
  if (b1 >= 0xF0) {
    // Four bytes: a character beyond 16 bits, which has no single unit.
    Continuation(s, p);
    Continuation(s, p);
    Continuation(s, p);
    return u'\uFFFD';
  }
  unsigned value;
  if (b1 & 0x20) {
    const unsigned b2 = DecodeEscape(s, p);
    if ((b2 & 0xC0) != 0x80) throw EConvertError("Invalid 3 octet UTF sequence.");
    value = ((b1 & 0x0F) << 6) | (b2 & 0x3F);
  } else {
    value = b1 & 0x1F;
  }
  value = (value << 6) | (Continuation(s, p) & 0x3F);
  return static_cast<char16_t>(value);
}

}  // namespace

std::u16string UrlBase(std::u16string_view url) {
  const std::u16string u = Trim(url);
  if (u.empty()) return u"/";
  size_t e = u.find(u'?');
  if (e == npos) e = u.size() - 1;
  const size_t slashes = u.find(u"//");
  const size_t d = (slashes == npos || slashes > e) ? 0 : slashes;
  for (size_t k = e + 1; k-- > d;) {
    if (u[k] == '/') {
      // Only the "//" before a host was found: the base is the host followed by "/".
      if (slashes != npos && d == slashes && (k == d || k == d + 1))
        return u.substr(0, e + (u[e] == '?' ? 0 : 1)) + u"/";
      return u.substr(0, k + 1);
    }
  }
  return u + u"/";
}

// Joins a reference to a base, which is taken as a folder even without a final "/". A page's URL
// therefore has to go through UrlBase first, or its file name stays in the result as a folder.
std::u16string CombineUrl(std::u16string_view baseIn, std::u16string_view pathIn) {
  std::u16string base = Trim(baseIn);
  const std::u16string proto = UrlProtocol(base);
  size_t p = 0;  // 1-based position of the "/" that ends the server part; 0 when none
  if (StartsWithNoCase(base, u"file:///")) {
    const size_t k = base.find(u'/', 8);
    p = k == npos ? 8 : k + 1;
  } else if (const size_t i = base.find(u"://"); i != npos) {
    const size_t k = base.find(u'/', i + 3);
    if (k == npos) {
      // A bare host: its path starts with the "/" appended below.
      base += u'/';
      p = base.size();
    } else {
      p = k + 1;
    }
  } else {
    const size_t k = base.find(u'/');
    p = k == npos ? 0 : k + 1;
  }
  if (p == 0) {
    base += u'/';
    p = base.size();
  } else if (base.back() != '/') {
    base += u'/';
  }
  const std::u16string path = Trim(pathIn);
  std::u16string r;
  if (path.substr(0, 2) == u"//") {
    // A protocol-relative reference keeps the base's scheme; from a local file it names a web server.
    r = (proto.empty() || proto == u"file" ? std::u16string(u"http") : proto) + u":" + path;
  } else if (!path.empty() && path[0] == '/') {
    r = base.substr(0, p) + path.substr(1);
  } else {
    r = base + path;
  }
  for (;;) {
    const size_t j = r.find(u"/../");
    if (j == npos) break;
    if (j + 1 > p) {
      const size_t k = j == 0 ? npos : r.rfind(u'/', j - 1);
      if (k == npos || k == 0) break;
      r = r.substr(0, k + 1) + r.substr(j + 4);
    } else {
      r.erase(j + 1, 3);
    }
  }
  // The search resumes at the same slash, because removing one "./" from "/././" leaves another
  // match right there.
  for (size_t j = r.find(u"/./"); j != npos; j = r.find(u"/./", j)) r.erase(j + 1, 2);
  return r;
}

// Puts exactly one backslash at the joint when at most one side brings its own or both do. An
// empty dir still gets the separator, so "" and "a" make "\a".
std::u16string CombineDosPath(std::u16string_view dir, std::u16string_view path) {
  const bool dirSlash = !dir.empty() && dir.back() == '\\';
  const bool pathSlash = !path.empty() && path.front() == '\\';
  if (dirSlash && pathSlash) return std::u16string(dir) + std::u16string(path.substr(1));
  if (dirSlash || pathSlash) return std::u16string(dir) + std::u16string(path);
  return std::u16string(dir) + u"\\" + std::u16string(path);
}

bool IsSchemeChar(char16_t c) {
  return c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool ScanScheme(std::u16string_view s, int& pos) {
  int i = pos;
  while (i <= static_cast<int>(s.size()) && IsSchemeChar(s[static_cast<size_t>(i - 1)])) ++i;
  // The colon must stand at position 3 or later, which keeps a drive such as "C:" from passing as
  // a scheme. On failure pos keeps its value.
  if (i <= static_cast<int>(s.size()) && s[static_cast<size_t>(i - 1)] == ':' && i >= 3) {
    pos = i;
    return true;
  }
  return false;
}

bool HasScheme(std::u16string_view s) {
  int pos = 1;
  return ScanScheme(s, pos);
}

void SplitScheme(std::u16string_view url, std::u16string& scheme, std::u16string& rest) {
  int pos = 1;
  if (ScanScheme(url, pos)) {
    scheme = url.substr(0, static_cast<size_t>(pos - 1));
    rest = url.substr(static_cast<size_t>(pos));
  } else {
    scheme.clear();
    rest = url;
  }
}

bool IsAbsoluteDosPath(std::u16string_view s) {
  return s.size() >= 2 && (s[1] == ':' || (s[0] == '\\' && s[1] == '\\'));
}

// Fills the six parts, leaving those not found empty. They are cleared before url is read, so url
// must not view any of them. A query is not split off: it stays in whichever part it falls.
void ParseUrl(std::u16string_view url, std::u16string& protocol, std::u16string& user, std::u16string& password,
              std::u16string& host, std::u16string& port, std::u16string& path) {
  protocol.clear();
  user.clear();
  password.clear();
  host.clear();
  port.clear();
  path.clear();
  if (url.empty()) return;
  size_t start;  // where the authority begins
  if (const size_t i = url.find(u"://"); i != npos) {
    protocol = url.substr(0, i);
    start = i + 3;
  } else if (url[0] == '/') {
    protocol = u"http";
    // A single leading slash names a path without a host; two introduce a host.
    if (url.size() < 2 || url[1] != '/') {
      path = url;
      return;
    }
    start = 2;
  } else if (StartsWithNoCase(url, u"http:")) {
    protocol = u"http";
    if (url.size() > 6 && url[6] != '/') {
      path = url.substr(5);
      return;
    }
    start = 5;
  } else if (StartsWithNoCase(url, u"mailto:") || StartsWithNoCase(url, u"data:")) {
    protocol = StartsWithNoCase(url, u"mailto:") ? u"mailto" : u"data";
    start = url.find(u':') + 1;
  } else {
    int pos = 1;
    if (!ScanScheme(url, pos)) return;
    protocol = url.substr(0, static_cast<size_t>(pos - 1));
    start = static_cast<size_t>(pos);
  }
  std::u16string rest(url.substr(start));
  std::u16string authority = rest;
  if (const size_t slash = rest.find(u'/'); slash != npos) {
    path = rest.substr(slash);
    authority = rest.substr(0, slash);
  }
  const size_t c = authority.rfind(u':');
  const size_t a = authority.rfind(u'@');
  if (c == npos && a == npos) {
    host = authority;
    return;
  }
  // A last colon after the last "@" starts the port; one before it belongs to the password. In
  // "user:pw@host:8080" the colon at 12 follows the "@" at 7, giving port "8080" and host "host".
  if (c != npos && (a == npos || a < c)) {
    port = authority.substr(c + 1);
    host = a == npos ? authority.substr(0, c) : authority.substr(a + 1, c - a - 1);
    if (a == npos) return;
  } else {
    host = authority.substr(a + 1);
  }
  const std::u16string userPart = authority.substr(0, a);
  if (const size_t colon = userPart.find(u':'); colon != npos) {
    user = userPart.substr(0, colon);
    password = userPart.substr(colon + 1);
  } else {
    user = userPart;
  }
}

std::u16string UrlProtocol(std::u16string_view url) {
  std::u16string u(url.substr(0, url.find(u'?')));
  std::u16string protocol, user, password, host, port, path;
  ParseUrl(u, protocol, user, password, host, port, path);
  return LowerText(protocol);
}

std::u16string UrlExtension(std::u16string_view url) {
  size_t e = url.find(u'?');  // 0-based end (exclusive)
  if (e == npos) e = url.size();
  if (const size_t h = url.find(u'#'); h != npos && h < e) e = h;
  // Looks back at most six characters including the dot, so an extension has up to five, as in
  // "xhtml". Query and fragment are already excluded.
  for (size_t k = e; k-- > 0 && e - k <= 6;) {
    if (url[k] == '.') return std::u16string(url.substr(k + 1, e - k - 1));
  }
  return {};
}

// The separator stays with the right part: "a.htm#top" becomes "a.htm" and "#top". Without one, s
// is unchanged and right is emptied.
void SplitAtChar(std::u16string& s, char16_t ch, std::u16string& right) {
  const size_t k = s.find(ch);
  if (k == npos) {
    right.clear();
    return;
  }
  right = s.substr(k);
  s.resize(k);
}

void SplitQuery(std::u16string& url, std::u16string& query) {
  SplitAtChar(url, u'?', query);
}
void SplitFragment(std::u16string& url, std::u16string& fragment) {
  SplitAtChar(url, u'#', fragment);
}

void SplitFragment(std::u16string_view url, std::u16string& left, std::u16string& fragment) {
  left = url;
  SplitAtChar(left, u'#', fragment);
}

std::u16string DosPathToUrl(std::u16string_view path) {
  std::u16string s(path);
  const size_t scheme = s.find(u"://");
  for (auto& c : s) {
    if (c == ':')
      c = '|';
    else if (c == '\\')
      c = '/';
  }
  // The loop also turned the scheme's colon into "|". Replacements keep the length, so the
  // position found beforehand still fits.
  if (scheme != npos) s[scheme] = ':';
  return s;
}

std::u16string UrlToDosPath(std::u16string_view url) {
  std::u16string s = DecodeUrl(url);
  if (s.find(u'/') == npos) return s;
  if (const size_t k = LowerText(s).find(u"file:/"); k != npos) {
    size_t n = 6;
    if (s.size() > k + 6 && s[k + 6] == '/') {
      n = 7;
      if (s.size() > k + 7 && s[k + 7] == '/') n = 8;
    }
    s.erase(k, n);
  }
  for (auto& c : s) {
    if (c == '|')
      c = ':';
    else if (c == '/')
      c = '\\';
  }
  return s;
}

// Only a path starting with a single backslash is placed under root: "/img/a.gif" with "D:\web"
// gives "D:\web\img\a.gif". Drive, UNC and relative paths stay as they are.
std::u16string ServerUrlToDosPath(std::u16string_view url, std::u16string_view root) {
  const std::u16string s = Trim(UrlToDosPath(url));
  if (!s.empty() && !root.empty() && !(s.size() >= 2 && s[0] == '\\' && s[1] == '\\') &&
      !(s.size() >= 2 && s[1] == ':') && s[0] == '\\') {
    return std::u16string(root) + s;
  }
  return s;
}

std::u16string DecodeUrl(std::u16string_view s) {
  std::u16string r(s);
  size_t i = r.find(u'%');
  if (i == npos) return r;
  while (i + 2 < r.size()) {
    if (r[i] != '%') {
      ++i;
      continue;
    }
    size_t p = i;
    try {
      const char16_t c = DecodeUtf8Escapes(r, p);
      r[i] = c;
      r.erase(i + 1, p - i - 1);
      // Stepping past the decoded character keeps it from being decoded twice: "%2541" ends as
      // "%41".
      ++i;
    } catch (const EConvertError&) {
      // Escapes already read stay as text and are skipped together, so "%C3%41" remains whole.
      // When not even the first was valid, only its "%" is passed, which guarantees progress.
      i = p > i ? p : i + 1;
    }
  }
  return r;
}

std::u16string SplitResourceName(std::u16string_view url, std::u16string& ext) {
  std::u16string n = DecodeUrl(url);
  size_t skip = 0;
  if (StartsWithNoCase(n, u"res:")) skip = 4;
  while (skip < n.size() && n[skip] == '/') ++skip;
  n.erase(0, skip);
  if (const size_t dot = n.rfind(u'.'); dot != npos) {
    ext = n.substr(dot + 1);
    n.resize(dot);
  } else {
    ext.clear();
  }
  return n;
}

int PosOccurrence(std::u16string_view sub, std::u16string_view s, int count) {
  if (count != -1 || sub.empty()) return 0;
  const size_t k = s.rfind(sub);
  return k == npos ? 0 : static_cast<int>(k) + 1;
}

}  // namespace tidewell::htmlview
