#include "htmlview/css/css_parser.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "htmlview/control/expand_filename.h"
#include "htmlview/css/css_properties.h"
#include "htmlview/css/css_text.h"
#include "htmlview/css/style_list.h"
#include "htmlview/input/url_helpers.h"

namespace tidewell::htmlview {

using namespace css;

namespace {

bool IsIdentChar(char16_t c) {
  return c == u'-' || (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || c == u'_' || (c >= u'a' && c <= u'z') ||
         c >= 160;
}

bool IsSelectorChar(char16_t c) {
  return c == u' ' || c == u'#' || c == u'.' || c == u':' || c == u'*' || c == u'+' || c == u'-' ||
         (c >= u'0' && c <= u'9') || c == u'>' || (c >= u'A' && c <= u'Z') || c == u'_' || (c >= u'a' && c <= u'z') ||
         c == u'[' || c == u']';
}

bool IsQuote(char16_t c) {
  return c == u'"' || c == u'\'';
}

// White space as the buffer gives it: the reader maps tabs, returns and form feeds only when it reads them.
bool IsRawWhiteSpace(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

bool IsSelectorCombinator(char16_t c) {
  return c == u'>' || c == u'+' || c == u'~';
}

// Letters are lowered up to the first quotation mark or parenthesis that opens a level.
std::u16string LowerCaseOutsideQuotes(const std::u16string& s) {
  if (s.find_first_of(u"\"'(") == std::u16string::npos) return Lower(s);
  std::u16string r = s;
  std::u16string stack;
  for (auto& c : r) {
    if (IsQuote(c)) {
      stack.push_back(c);
    } else if (c == u'(') {
      if (!stack.empty() && stack.back() == u'(')
        stack.pop_back();
      else
        stack.push_back(c);
    } else if (c == u')') {
      if (!stack.empty() && stack.back() == u')') stack.pop_back();
    } else if (stack.empty()) {
      c = LowerCh(c);
    }
  }
  return r;
}

std::u16string StripQuotes(const std::u16string& s) {
  if (s.size() > 1 && IsQuote(s.front()) && s.back() == s.front()) return s.substr(1, s.size() - 2);
  return s;
}

std::vector<std::u16string> SplitShorthandValue(std::u16string text, size_t max) {
  text = Trim(text);
  for (size_t p; (p = text.find(u"  ")) != std::u16string::npos;) text.erase(p, 1);
  for (size_t p; (p = text.find(u", ")) != std::u16string::npos;) text.erase(p + 1, 1);
  std::vector<std::u16string> tokens;
  size_t i = 0;
  while (i < text.size() && tokens.size() < max + 1) {
    size_t j = i;
    // A "/" of the token outside quotes and brackets (size/line-height); one inside url(img/b.png) is the
    // address's own, and the brackets keep a function's text in one token.
    size_t slash = std::u16string::npos;
    while (j < text.size() && text[j] != u' ') {
      if (IsQuote(text[j])) {
        const size_t e = text.find(text[j], j + 1);
        j = e == std::u16string::npos ? text.size() : e + 1;
      } else if (text[j] == u'(') {
        const size_t e = text.find(u')', j + 1);
        j = e == std::u16string::npos ? text.size() : e + 1;
      } else {
        if (text[j] == u'/' && j > i && slash == std::u16string::npos) slash = j - i;
        ++j;
      }
    }
    std::u16string tok = text.substr(i, j - i);
    i = j + 1;
    if (tok.empty()) continue;
    if (slash != std::u16string::npos && !IsQuote(tok.front())) {
      tokens.push_back(tok.substr(0, slash));
      if (tokens.size() < max + 1) tokens.push_back(tok.substr(slash));
    } else {
      tokens.push_back(tok);
    }
  }
  return tokens;
}

// Moves url(...), rgb(...), rgba(...), hsla(...) and hsl(...) out of the text into their own tokens.
std::vector<std::u16string> ExtractFunctionTokens(std::u16string& text, size_t max) {
  std::vector<std::u16string> tokens;
  while (tokens.size() < max + 1) {
    size_t start = std::u16string::npos;
    for (const char16_t* f : {u"url(", u"rgb(", u"rgba(", u"hsla(", u"hsl("}) {
      start = text.find(f);
      if (start != std::u16string::npos) break;
    }
    if (start == std::u16string::npos) break;
    const size_t close = text.find(u')');
    if (close == std::u16string::npos || close < start) break;
    tokens.push_back(text.substr(start, close - start + 1));
    text.erase(start, close - start + 1);
  }
  return tokens;
}

bool IsBorderStyleWord(const std::u16string& t) {
  static constexpr std::u16string_view kWords[] = {u"none",   u"solid", u"dashed", u"dotted", u"double",
                                                   u"groove", u"inset", u"outset", u"ridge"};
  return std::find(std::begin(kWords), std::end(kWords), t) != std::end(kWords);
}

bool IsColorToken(const std::u16string& t) {
  TColor c;
  return ParseColor(t, true, c);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Characters

void THtmlStyleParser::NextStyleChar(bool keepLineEnds, bool inQuote) {
  FCharPos = Doc->Position();
  FReadComment = false;
  char16_t c = Doc->NextChar();
  if (c == u'\t') {
    c = u' ';
  } else if (c == u'\r') {
    if (Doc->PeekChar() == u'\n') Doc->NextChar();
    c = keepLineEnds ? u'\n' : u' ';
  } else if (c == u'\n' || c == u'\f') {
    c = keepLineEnds ? u'\n' : u' ';
  } else if (c == u'/' && !inQuote && FUrlState == kNoUrl && Doc->PeekChar() == u'*') {
    // A "/*" inside a quoted string is text ("a/*b" is a font name), and so is one in an unquoted url(...),
    // which is one token. A comment never closed runs to the end of the sheet or attribute (for a style
    // element, its end tag): what was read before it stays, and the page after the sheet is read as usual.
    Doc->NextChar();
    char16_t prev = u'*';
    for (;;) {
      const int at = Doc->Position();
      const char16_t x = Doc->NextChar();
      if (x == 0) {
        FCharPos = at;
        c = 0;
        break;
      }
      if (x == u'/' && prev == u'*') {
        c = u' ';
        FReadComment = true;
        break;
      }
      if (x == u'<' && FInStyleElement) {
        LCh = x;
        if (AtStyleEndTag()) {
          FCharPos = at;
          c = x;
          break;
        }
      }
      prev = x;
    }
  }
  LCh = c;
  TrackUrl(c, inQuote);
}

// Follows the characters read for an unquoted url(...): after "url(" (a word of its own, any case) and white
// space, an address that does not start with a quotation mark runs to the closing bracket.
void THtmlStyleParser::TrackUrl(char16_t c, bool inQuote) {
  if (FUrlState == kUrlAddress) {
    if (c == u')' || c == 0) FUrlState = kNoUrl;
    return;
  }
  if (FUrlState == kUrlOpened) {
    if (c == u' ' || c == u'\n') return;
    FUrlState = IsQuote(c) || c == u')' || c == 0 ? kNoUrl : kUrlAddress;
    return;
  }
  if (inQuote) {
    FUrlWord = 0;
  } else if (c == u'(' && FUrlWord == 3) {
    FUrlState = kUrlOpened;
    FUrlWord = 0;
  } else if (IsIdentChar(c)) {
    static constexpr char16_t kUrl[] = u"url";
    FUrlWord = FUrlWord >= 0 && FUrlWord < 3 && LowerCh(c) == kUrl[FUrlWord] ? FUrlWord + 1 : -1;
  } else {
    FUrlWord = 0;
  }
}

void THtmlStyleParser::ResetCharState() {
  FUrlState = kNoUrl;
  FUrlWord = 0;
}

// A quoted string in text that is skipped: braces, "/*" and "<" inside it are the string's own, and only a
// quotation mark of its own kind ends it (a backslash escapes one). It also ends at a line end, the end of
// input or the style element's end tag, which are left in LCh.
void THtmlStyleParser::SkipQuotedString() {
  const char16_t q = LCh;
  NextStyleChar(true, true);
  for (;;) {
    if (LCh == 0 || LCh == u'\n' || (LCh == u'<' && AtStyleEndTag())) return;
    if (LCh == q) {
      NextStyleChar();
      return;
    }
    if (LCh == u'\\') {
      NextStyleChar(true, true);
      if (LCh == 0 || LCh == u'\n' || (LCh == u'<' && AtStyleEndTag())) continue;
    }
    NextStyleChar(true, true);
  }
}

bool THtmlStyleParser::AtStyleEndTag() {
  return LCh == u'<' && StyleEndTagFollows();
}

bool THtmlStyleParser::StyleEndTagFollows() {
  if (!FInStyleElement || Doc->PeekChar() != u'/') return false;
  const int save = Doc->Position();
  bool match = true;
  for (const char16_t want : std::u16string_view(u"/style")) {
    if (LowerCh(Doc->NextChar()) != want) {
      match = false;
      break;
    }
  }
  Doc->SetPosition(save);
  return match;
}

char16_t THtmlStyleParser::PeekPastComments(bool& passed) {
  passed = false;
  const int save = Doc->Position();
  char16_t c = Doc->NextChar();
  while (c == u'/' && Doc->PeekChar() == u'*') {
    passed = true;
    Doc->NextChar();
    char16_t prev = u'*';
    for (;;) {
      c = Doc->NextChar();
      if (c == 0 || (c == u'<' && StyleEndTagFollows())) {
        Doc->SetPosition(save);
        return 0;
      }
      if (c == u'/' && prev == u'*') break;
      prev = c;
    }
    c = Doc->NextChar();
  }
  Doc->SetPosition(save);
  return c;
}

bool THtmlStyleParser::NameStartsWithDigit() {
  const int save = Doc->Position();
  char16_t c = Doc->NextChar();
  if (c == u'-') c = Doc->NextChar();
  Doc->SetPosition(save);
  return c >= u'0' && c <= u'9';
}

void THtmlStyleParser::SkipStyleWhiteSpace(bool keepLineEnds) {
  while (LCh == u' ' || LCh == u'\n') NextStyleChar(keepLineEnds);
}

bool THtmlStyleParser::ReadCssIdentifier(std::u16string& id) {
  id.clear();
  if (LCh == u'-') {
    const char16_t n = Doc->PeekChar();
    if (n == u'-' || (n >= u'0' && n <= u'9')) return false;
  } else if ((LCh >= u'0' && LCh <= u'9') || !IsIdentChar(LCh)) {
    return false;
  }
  while (IsIdentChar(LCh)) {
    id.push_back(LCh);
    NextStyleChar();
  }
  return !id.empty();
}

bool THtmlStyleParser::ReadQuotedString(std::u16string& s) {
  if (!IsQuote(LCh)) return false;
  const char16_t q = LCh;
  s.assign(1, q);
  NextStyleChar(true, true);
  while (LCh != q) {
    // An unclosed string ends at a line end and at the style element's end tag: the page after it is not CSS.
    if (LCh == 0 || LCh == u'\n' || AtStyleEndTag()) return false;
    if (LCh == u'\\') {
      s.push_back(LCh);
      NextStyleChar(true, true);
      if (LCh == 0 || AtStyleEndTag()) return false;
    }
    s.push_back(LCh);
    NextStyleChar(true, true);
  }
  s.push_back(q);
  NextStyleChar();
  return true;
}

// ---------------------------------------------------------------------------------------------------------
// Declarations

void THtmlStyleParser::ReadDeclarations(std::u16string_view terminators, std::u16string_view stops,
                                        bool endIsTerminator) {
  auto cls = [&](char16_t c) {
    if (c == 0) return endIsTerminator ? 1 : 2;
    if (terminators.find(c) != std::u16string_view::npos) return 1;
    if (stops.find(c) != std::u16string_view::npos) return 2;
    return 0;
  };
  for (;;) {
    std::u16string closers;  // expected closing characters, innermost last
    int quoteDepth = 0;
    auto inQuote = [&] { return quoteDepth > 0; };
    auto closeQuotes = [&] {
      while (!closers.empty() && quoteDepth > 0) {
        if (IsQuote(closers.back())) --quoteDepth;
        closers.pop_back();
      }
      quoteDepth = 0;
    };
    // The style element's end tag: what follows is the page, not a quoted or bracketed part of a value.
    auto atEndTag = [&](char16_t c) { return c == u'<' && AtStyleEndTag(); };
    NextStyleChar();
    SkipStyleWhiteSpace();
    std::u16string name;
    if (ReadCssIdentifier(name)) {
      SkipStyleWhiteSpace();
      if (LCh == u':' || LCh == u'=') {
        std::u16string value;
        bool bang = false, important = false;
        NextStyleChar(true);
        SkipStyleWhiteSpace(true);
        for (;;) {
          const char16_t c = LCh;
          if (c == 0) break;
          if (c == u';' && closers.empty()) break;
          if (atEndTag(c)) {
            closers.clear();
            quoteDepth = 0;
            break;
          }
          // A terminator or stop inside a quoted string is part of the string.
          if (cls(c) != 0 && !inQuote()) break;
          // A backslash takes the next character as it is: an escaped quotation mark neither opens nor closes a
          // string (else the rest of the sheet would be read as one quoted value).
          if (c == u'\\') {
            value.push_back(c);
            NextStyleChar(true, inQuote());
            if (LCh != 0 && LCh != u'\n' && !atEndTag(LCh)) {
              value.push_back(LCh);
              NextStyleChar(true, inQuote());
            }
            continue;
          }
          if (c == u'\n') {
            if (inQuote()) {
              closeQuotes();
              break;
            }
          } else if (c == u'!' && !inQuote()) {
            bang = true;
            break;
          } else if (IsQuote(c)) {
            // Only a mark of the string's own kind ends it: the apostrophe in "it's" is text.
            if (!closers.empty() && closers.back() == c) {
              closers.pop_back();
              --quoteDepth;
            } else if (!inQuote()) {
              closers.push_back(c);
              ++quoteDepth;
            }
          } else if (c == u'(' && !inQuote()) {
            closers.push_back(u')');
          } else if (!closers.empty() && c == closers.back()) {
            closers.pop_back();
          }
          value.push_back(c);
          NextStyleChar(true, inQuote());
        }
        if (bang) {
          NextStyleChar();
          SkipStyleWhiteSpace();
          std::u16string word;
          if (ReadCssIdentifier(word) && SameText(word, u"important")) important = true;
        }
        ProcessDeclaration(name, value, important);
      }
    }
    // The rest of the declaration.
    for (;;) {
      const char16_t c = LCh;
      if (c == 0 || atEndTag(c)) return;
      if (closers.empty()) {
        if (c == u';') break;
        if (cls(c) != 0) return;
      }
      if (c == u'\n' && inQuote()) {
        closeQuotes();
        break;
      }
      if (c == u'\\') {  // an escaped character opens and closes nothing
        NextStyleChar(true, inQuote());
        if (LCh == 0 || LCh == u'\n' || atEndTag(LCh)) continue;
      } else if (!closers.empty() && c == closers.back()) {
        if (IsQuote(c)) --quoteDepth;
        closers.pop_back();
      } else if (IsQuote(c) && !inQuote()) {
        closers.push_back(c);
        ++quoteDepth;
      } else if (!inQuote() && (c == u'(' || c == u'[' || c == u'{')) {
        closers.push_back(c == u'(' ? u')' : (c == u'[' ? u']' : u'}'));
      }
      NextStyleChar(true, inQuote());
    }
  }
}

std::u16string THtmlStyleParser::ResolveCssUrl(const std::u16string& v) const {
  std::u16string url = ExtractUrl(v);
  std::u16string address;
  if (LinkPath.find(u"://") == std::u16string::npos) {
    const std::u16string scheme = UrlProtocol(url);
    if (HasScheme(url) && !SameText(scheme, u"file")) {
      address = url;
    } else {
      // A local file: a "file:" URL names an absolute path of this machine, used as it is (the DOS form of
      // the path, with backslashes, would be taken as a name relative to the sheet's folder); a relative path
      // is taken from the sheet's folder.
      std::u16string path = StartsWith(Lower(url), u"file:") ? FileUrlToPath(url) : url;
      address = (!path.empty() && path.front() == u'/') || IsAbsoluteDosPath(path) ? path : CombineUrl(LinkPath, path);
    }
  } else {
    address = HasScheme(url) ? url : CombineUrl(LinkPath, url);
  }
  return u"url(\"" + address + u"\")";
}

void THtmlStyleParser::ProcessDeclaration(std::u16string name, std::u16string value, bool isImportant) {
  // A value written over several lines: its line ends part words as spaces do (a shorthand splits at spaces).
  std::replace(value.begin(), value.end(), u'\n', u' ');
  value = Trim(value);
  const std::u16string l = LowerCaseOutsideQuotes(value);
  std::u16string v = StripQuotes(l);
  name = Lower(name);
  const int index = FindPropertyName(name);
  if (index >= MarginX) {
    ExpandShorthand(index, name, isImportant, l, v);
  } else if (name == u"font-family") {
    AddProperty(name, Lower(l), isImportant);
  } else {
    if (!LinkPath.empty() && Contains(v, u"url(")) v = ResolveCssUrl(v);
    AddProperty(name, v, isImportant);
  }
}

void THtmlStyleParser::ExpandShorthand(int index, const std::u16string& name, bool important, const std::u16string& l,
                                       const std::u16string& v) {
  (void)name;
  switch (index) {
    case MarginX:
    case PaddingX:
    case BorderWidthX:
    case BorderColorX:
    case BorderStyleX:
      ExpandFourSides(index, important, l);
      break;
    case BorderX:
    case BorderTX:
    case BorderRX:
    case BorderBX:
    case BorderLX:
      ExpandBorder(index, important, l);
      break;
    case BackgroundX:
      ExpandBackground(important, l);
      break;
    case FontX:
      ExpandFont(important, v);
      break;
    case ListStyleX:
      ExpandListStyle(important, l);
      break;
    case BorderSpacing:
      ExpandBorderSpacing(important, l);
      break;
    default:
      break;
  }
}

void THtmlStyleParser::ExpandFourSides(int index, bool important, const std::u16string& l) {
  const std::vector<std::u16string> t = SplitShorthandValue(l, 4);
  if (t.empty()) return;
  int first = MarginTop;
  switch (index) {
    case MarginX:
      first = MarginTop;
      break;
    case PaddingX:
      first = PaddingTop;
      break;
    case BorderWidthX:
      first = BorderTopWidth;
      break;
    case BorderColorX:
      first = BorderTopColor;
      break;
    default:
      first = BorderTopStyle;
      break;
  }
  std::u16string top = t[0], right = t[0], bottom = t[0], left = t[0];
  if (t.size() == 2) {
    right = left = t[1];
  } else if (t.size() == 3) {
    right = left = t[1];
    bottom = t[2];
  } else if (t.size() >= 4) {
    right = t[1];
    bottom = t[2];
    left = t[3];
  }
  AddProperty(PropertyName(first), top, important);
  AddProperty(PropertyName(first + 1), right, important);
  AddProperty(PropertyName(first + 2), bottom, important);
  AddProperty(PropertyName(first + 3), left, important);
}

void THtmlStyleParser::ExpandBorder(int index, bool important, const std::u16string& l) {
  std::u16string text = l;
  std::u16string width = u"medium", style = u"none", color;
  for (const auto& f : ExtractFunctionTokens(text, 3))
    if (IsColorToken(f)) color = f;
  for (const auto& tok : SplitShorthandValue(text, 3)) {
    // "none" is a style here, though the colour names list it too ("green none" keeps the green).
    if (IsBorderStyleWord(tok))
      style = tok;
    else if (IsColorToken(tok) || tok == u"currentcolor")
      color = tok;
    else
      width = tok;
  }
  auto side = [&](const char16_t* s) {
    const std::u16string base = std::u16string(u"border-") + s;
    if (!color.empty()) AddProperty(base + u"-color", color, important);
    AddProperty(base + u"-width", width, important);
    AddProperty(base + u"-style", style, important);
  };
  switch (index) {
    case BorderTX:
      side(u"top");
      break;
    case BorderRX:
      side(u"right");
      break;
    case BorderBX:
      side(u"bottom");
      break;
    case BorderLX:
      side(u"left");
      break;
    default:
      for (const char16_t* s : {u"top", u"right", u"bottom", u"left"}) side(s);
      break;
  }
}

void THtmlStyleParser::ExpandBackground(bool important, const std::u16string& l) {
  std::u16string text = l;
  std::u16string color = u"transparent", image = u"none", repeat = u"repeat", attachment = u"scroll";
  std::vector<std::u16string> positions;
  for (const auto& f : ExtractFunctionTokens(text, 5)) {
    if (StartsWith(f, u"url(")) {
      image = LinkPath.empty() ? f : ResolveCssUrl(f);
    } else {
      color = f;
    }
  }
  for (const auto& tok : SplitShorthandValue(text, 6)) {
    if (tok == u"none")
      image = tok;
    else if (IsColorToken(tok))
      color = tok;
    else if (Contains(tok, u"repeat"))
      repeat = tok;
    else if (tok == u"fixed" || tok == u"scroll")
      attachment = tok;
    else if (!tok.empty())
      positions.push_back(tok);
  }
  std::u16string position = u"0% 0%";
  if (!positions.empty()) {
    const size_t from = positions.size() > 2 ? positions.size() - 2 : 0;
    position = positions[from];
    if (from + 1 < positions.size()) position += u" " + positions[from + 1];
  }
  AddProperty(u"background-color", color, important);
  AddProperty(u"background-image", image, important);
  AddProperty(u"background-repeat", repeat, important);
  AddProperty(u"background-attachment", attachment, important);
  AddProperty(u"background-position", position, important);
}

namespace {

// A number token with its number part written without an exponent, which the length and weight readers do not
// take ("1e1px" is "10px"); other tokens as they are.
std::u16string PlainNumber(const std::u16string& tok, size_t numberLength) {
  const std::u16string_view number = std::u16string_view(tok).substr(0, numberLength);
  if (number.find_first_of(u"eE") == std::u16string_view::npos) return tok;
  double n = 0;
  if (!TryStrToFloat(number, n) || !std::isfinite(n) || std::abs(n) > 1e9) return tok;
  char text[64];
  const auto r = std::to_chars(text, text + sizeof text, n, std::chars_format::fixed);
  if (r.ec != std::errc()) return tok;
  return Widen(std::string_view(text, static_cast<size_t>(r.ptr - text))) + tok.substr(numberLength);
}

}  // namespace

void THtmlStyleParser::ExpandFont(bool important, const std::u16string& v) {
  // Style, variant and weight words in any order, then the size (required), an optional "/" and line height,
  // and the family: everything after them, so that an unquoted name of several words ("Times New Roman") stays
  // whole. A value without a size or a family, or with a word before the size that is none of those, is
  // dropped: applying it would reset the size the element already has.
  std::u16string style = u"normal", variant = u"normal", weight = u"normal";
  std::u16string size, lineHeight = u"normal", family;
  static constexpr std::u16string_view kSizes[] = {u"larger", u"smaller", u"xx-small", u"x-small", u"small",
                                                   u"medium", u"large",   u"x-large",  u"xx-large"};
  static constexpr std::u16string_view kStretches[] = {u"ultra-condensed", u"extra-condensed", u"condensed",
                                                       u"semi-condensed",  u"semi-expanded",   u"expanded",
                                                       u"extra-expanded",  u"ultra-expanded"};
  const std::vector<std::u16string> tokens = SplitShorthandValue(v, 64);
  // Each of style, variant, weight and stretch may be given once ("normal" stands for any of them): "bold 700"
  // is no font.
  bool styleGiven = false, variantGiven = false, weightGiven = false, stretchGiven = false;
  size_t k = 0;
  for (; k < tokens.size() && size.empty(); ++k) {
    const std::u16string& tok = tokens[k];
    // A number starts with a digit or a point and a digit ("." alone is none) and may have an exponent.
    const size_t numberLength = tok.front() == u'+' || tok.front() == u'-' ? 0 : LeadingNumberLength(tok);
    double number = 0;
    const bool unitless = numberLength == tok.size() && TryStrToFloat(tok, number) && number != 0;
    if (unitless) {
      // A number without a unit is no size (unless it is zero): one from 1 to 1000, fractions too, is a weight
      // ("50", "700", "100.5"); any other makes the value invalid.
      if (weightGiven || !(number >= 1 && number <= 1000)) return;
      weight = PlainNumber(tok, numberLength);
      weightGiven = true;
    } else if (numberLength > 0) {
      size = PlainNumber(tok, numberLength);
    } else if (std::find(std::begin(kSizes), std::end(kSizes), tok) != std::end(kSizes)) {
      size = tok;
    } else if (tok == u"italic" || tok == u"oblique") {
      if (std::exchange(styleGiven, true)) return;
      style = tok;
    } else if (tok == u"bolder" || tok == u"lighter" || tok == u"bold") {
      if (std::exchange(weightGiven, true)) return;
      weight = tok;
    } else if (tok == u"small-caps") {
      if (std::exchange(variantGiven, true)) return;
      variant = tok;
    } else if (std::find(std::begin(kStretches), std::end(kStretches), tok) != std::end(kStretches)) {
      if (std::exchange(stretchGiven, true)) return;
    } else if (tok != u"normal") {
      return;
    }
  }
  if (size.empty()) return;
  if (k < tokens.size() && tokens[k].front() == u'/') {
    if (tokens[k].size() > 1) {
      lineHeight = tokens[k].substr(1);
      ++k;
    } else if (k + 1 < tokens.size()) {  // "12px / 20px"
      lineHeight = tokens[k + 1];
      k += 2;
    } else {
      return;
    }
  }
  for (; k < tokens.size(); ++k) family += (family.empty() ? u"" : u" ") + tokens[k];
  if (family.empty()) return;
  AddProperty(u"font-style", style, important);
  AddProperty(u"font-variant", variant, important);
  AddProperty(u"font-weight", weight, important);
  AddProperty(u"font-size", size, important);
  AddProperty(u"line-height", lineHeight, important);
  AddProperty(u"font-family", family, important);
}

void THtmlStyleParser::ExpandListStyle(bool important, const std::u16string& l) {
  std::u16string type = u"disc", position = FUseQuirksMode ? u"inside" : u"outside", image = u"none";
  const std::vector<std::u16string> tokens = SplitShorthandValue(l, 3);
  for (const auto& tok : tokens)
    if (tok == u"none") type = tok;
  for (const auto& tok : tokens) {
    if (tok == u"none") continue;
    if (Contains(tok, u"url("))
      image = LinkPath.empty() ? tok : ResolveCssUrl(tok);
    else if (tok == u"inside" || tok == u"outside")
      position = tok;
    else if (!tok.empty())
      type = tok;
  }
  AddProperty(u"list-style-type", type, important);
  AddProperty(u"list-style-position", position, important);
  AddProperty(u"list-style-image", image, important);
}

void THtmlStyleParser::ExpandBorderSpacing(bool important, const std::u16string& l) {
  const std::vector<std::u16string> t = SplitShorthandValue(l, 2);
  if (t.size() == 1) {
    AddProperty(u"thv-border-spacing-horz", t[0], important);
    AddProperty(u"thv-border-spacing-vert", t[0], important);
  } else if (t.size() == 2) {
    AddProperty(u"thv-border-spacing-horz", t[0], important);
    AddProperty(u"thv-border-spacing-vert", t[1], important);
  }
}

// ---------------------------------------------------------------------------------------------------------
// Selectors and keys

std::u16string NormalizeCompoundSelector(std::u16string_view s) {
  std::u16string tail;
  while (!s.empty() && s.back() == u'>') {
    tail.push_back(u'>');
    s.remove_suffix(1);
  }
  struct TPart {
    int Weight;
    std::u16string Text;
  };
  std::vector<TPart> parts;
  size_t i = 0;
  while (i < s.size()) {
    size_t j = i + 1;
    while (j < s.size() && (s[j] == u'-' || s[j] == u'_' || (s[j] >= u'0' && s[j] <= u'9') ||
                            (s[j] >= u'a' && s[j] <= u'z') || (s[j] >= u'A' && s[j] <= u'Z') || s[j] >= 160))
      ++j;
    const char16_t c = s[i];
    const int w = c == u'.' ? 1 : (c == u'#' ? 2 : (c == u':' ? 3 : 0));
    parts.push_back({w, std::u16string(s.substr(i, j - i))});
    i = j;
  }
  std::stable_sort(parts.begin(), parts.end(), [](const TPart& a, const TPart& b) {
    if (a.Weight != b.Weight) return a.Weight < b.Weight;
    return CompareText(a.Text, b.Text) < 0;
  });
  std::u16string r;
  for (const auto& p : parts) r += p.Text;
  return r + tail;
}

namespace {

std::u16string BuildRuleKey(std::u16string s, bool normalise, TStyleList& styles) {
  // Child combinators stick to the compound on their left, followed by one space.
  while (!s.empty() && s.front() == u'>') s.erase(0, 1);
  while (!s.empty() && s.back() == u'>') s.pop_back();
  std::u16string t;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == u'>') {
      while (!t.empty() && t.back() == u' ') t.pop_back();
      t += u"> ";
      while (i + 1 < s.size() && s[i + 1] == u' ') ++i;
    } else {
      t.push_back(s[i]);
    }
  }
  s = Trim(t);
  if (s.find(u' ') == std::u16string::npos) return normalise ? NormalizeCompoundSelector(s) : s;
  std::vector<std::u16string> compounds;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == u' ') ++i;
    size_t j = i;
    while (j < s.size() && s[j] != u' ') ++j;
    if (j > i) compounds.push_back(s.substr(i, j - i));
    i = j;
  }
  // The ancestors from the nearest to the farthest, appended (putting each in front would copy the key built
  // so far once per compound).
  std::u16string key;
  const int n = static_cast<int>(compounds.size()) - 1;
  for (size_t k = compounds.size() - 1; k-- > 0;) {
    key += normalise ? NormalizeCompoundSelector(compounds[k]) : compounds[k];
    key += u' ';
  }
  const std::u16string subject = normalise ? NormalizeCompoundSelector(compounds.back()) : compounds.back();
  return subject + u" " + OrderedDigits(n, 1) + styles.GetSeqNo() + key;
}

// Whether the compound after the star at `star` (past spaces and a ">") is the html element.
bool StarIsAboveHtml(std::u16string_view sel, size_t star) {
  size_t i = star + 1;
  while (i < sel.size() && (sel[i] == u' ' || sel[i] == u'>')) ++i;
  size_t j = i;
  while (j < sel.size() && sel[j] != u' ' && sel[j] != u'>' && sel[j] != u'.' && sel[j] != u'#' && sel[j] != u':') ++j;
  return SameText(sel.substr(i, j - i), u"html");
}

}  // namespace

void THtmlStyleTagParser::ReadSelectors() {
  // A member that is empty ("p," or ",p"), starts or ends with a combinator ("> p", "p >") or has two in a row
  // ("div > > p") makes the whole group invalid: the rule styles nothing (keeping the other members would style
  // every p).
  bool invalidGroup = false, anyComma = false;
  for (;;) {
    SkipStyleWhiteSpace();
    std::u16string sel;
    bool any = false;  // the member has characters of its own
    bool unsupported = false, normalise = false;
    // The subject is the universal selector alone ("p *", "div > *"): no key can stand for it, and dropping the
    // star would leave the ancestor as the subject, styling p itself.
    bool bareStar = false;
    int marks = 0;
    int depth = 0;  // open brackets of an unsupported part, which may hold commas
    // The first and last characters the author wrote: a ">" there has nothing on one side. (A star is replaced
    // by a blank in the key, so the key alone cannot tell "* > p" from "> p".)
    char16_t first = 0, last = 0;
    char16_t previous = 0;  // the character read before this one, space included
    int leadingStars = 0;
    size_t firstLeadingStar = 0;
    // What `sel` holds so far, kept up to date rather than searched for at every star (a sheet of many stars
    // would take quadratic time): nothing but stars, spaces and ">"; any character other than a blank.
    bool onlyStars = true, nonBlank = false;
    // Inside a block (an @media rule's) a "}" closes the block, whatever the selector read so far.
    while (LCh != 0 && LCh != u'{' && !AtStyleEndTag() && !(LCh == u',' && depth == 0) &&
           !(FInBlock && LCh == u'}' && depth == 0)) {
      const char16_t c = LCh;
      const bool fromComment = FReadComment;
      if (c != u' ') {
        any = true;
        if (first == 0) first = c;
        // Two combinators in a row ("div > > p", "a + > b") have no compound between them.
        if (depth == 0 && IsSelectorCombinator(c) && IsSelectorCombinator(last)) invalidGroup = true;
        last = c;
      }
      if (c == u'*') {
        // A star that is a compound of its own between two others ("div * p", "div > * > p") stands for one
        // element of any name: it stays in the key. Before a class, id or pseudo-class, or after an element
        // name, it adds nothing; at the start it is dropped (every element has an ancestor).
        // Leading stars with a combinator after them ("* * * p") are kept too: each stands for an ancestor that
        // must exist. A single one ("* p", "* > p") is dropped below, as every element of a page has one.
        // A comment joins what is on either side of it, it does not part them: "*/**/p" is "*p" and "div/**/*"
        // is "div*".
        bool comment = false;
        const char16_t next = PeekPastComments(comment);
        // A name straight before or after the star ("*html p", "div*p", "div*.c", "p*", ".a*") puts the universal
        // selector after a name in one compound, or a second element name: no element matches that, and reading
        // the star as a space would style "html p" or "div .c" instead. A second star in the same compound
        // ("** p", "*/**/* p", "**.c") is the same fault: two type selectors in one compound.
        if (depth == 0 && (IsIdentChar(next) || IsIdentChar(previous) || next == u'*')) invalidGroup = true;
        const bool leading = onlyStars && (IsRawWhiteSpace(next) || next == u'>');
        const bool afterCompound = nonBlank && (sel.back() == u' ' || sel.back() == u'>');
        const bool ownCompound =
            (afterCompound || leading) && next != u'#' && next != u'.' && next != u':' && !IsIdentChar(next);
        if (ownCompound && leading && leadingStars++ == 0) firstLeadingStar = sel.size();
        sel.push_back(ownCompound ? u'*' : u' ');
        if (ownCompound) nonBlank = true;
        marks = 0;
        bareStar = true;
        // A "/" after the star that opens no comment is dropped with it: the stray closer of a comment ("*/").
        if (next == u'/' && !comment) NextStyleChar();
      } else if (c == u'+' || c == u'[' || c == u']' || c == u'(' || c == u')') {
        unsupported = true;
        if (c == u'[' || c == u'(')
          ++depth;
        else if ((c == u']' || c == u')') && depth > 0)
          --depth;
      } else if (IsSelectorChar(c) || c >= 160) {  // names may hold any character beyond ASCII
        // A class or id name cannot start with a digit (nor with "-" and a digit): such a selector matches
        // nothing, and its group with it.
        if ((c == u'.' || c == u'#') && depth == 0 && NameStartsWithDigit()) invalidGroup = true;
        if (c == u' ' || c == u'>') marks = 0;
        if ((c == u'#' || c == u'.' || c == u':') && ++marks >= 2) normalise = true;
        if (c != u' ' && c != u'>') bareStar = false;
        if (c != u' ' && c != u'>') onlyStars = false;
        if (c > u' ') nonBlank = true;
        sel.push_back(c);
      } else {
        // A combinator or character this reader does not take ("~", an escape, a quoted attribute value):
        // the selector cannot be matched, and a shorter one read up to here would match the wrong elements.
        unsupported = true;
        if (IsQuote(c)) {
          std::u16string ignored;
          if (ReadQuotedString(ignored) || AtStyleEndTag()) continue;
        } else if (c == u'\\') {
          NextStyleChar();
          if (LCh == 0 || AtStyleEndTag()) break;
        }
      }
      if (!fromComment) previous = c;
      NextStyleChar();
    }
    if (!any && (anyComma || LCh == u',')) invalidGroup = true;
    // A combinator at either end has nothing on that side, whatever else the member holds.
    if (IsSelectorCombinator(first) || IsSelectorCombinator(last)) invalidGroup = true;
    // A single leading star is dropped, as every element of a page has an ancestor, except html: nothing is
    // above the root, so "* html p" (and "* > html p") matches nothing and the star must stay to say so.
    if (leadingStars == 1 && !StarIsAboveHtml(sel, firstLeadingStar)) sel[firstLeadingStar] = u' ';
    if (!unsupported && !bareStar) {
      sel = Lower(Trim(sel));
      if (!sel.empty()) Selectors.push_back(BuildRuleKey(sel, normalise, *Styles));
    }
    if (LCh == u',') {
      anyComma = true;
      NextStyleChar();
      continue;
    }
    if (invalidGroup) Selectors.clear();
    return;
  }
}

void THtmlStyleTagParser::ReadRuleBody() {
  if (LCh != u'{') return;
  ReadDeclarations(u"}", u"", false);
  if (LCh == u'}') NextStyleChar();
}

void THtmlStyleTagParser::AddProperty(const std::u16string& name, const std::u16string& value, bool isImportant) {
  for (const auto& key : Selectors) Styles->AddModifyProp(key, name, value, isImportant);
}

// ---------------------------------------------------------------------------------------------------------
// Media queries

namespace {

struct TMediaReader {
  std::u16string_view s;
  size_t i = 0;
  int Nesting = 0;  // conditions in parentheses open around the one being read
  char16_t Ch() const { return i < s.size() ? s[i] : 0; }
  void SkipWs() {
    while (i < s.size() && (s[i] == u' ' || s[i] == u'\n' || s[i] == u'\t' || s[i] == u'\r')) ++i;
  }
  std::u16string Ident() {
    size_t j = i;
    while (j < s.size() && IsIdentChar(s[j])) ++j;
    std::u16string r = Lower(s.substr(i, j - i));
    i = j;
    return r;
  }
};

// A condition in disjunctive form: it holds when every expression of one of the lists holds.
using TMediaAlternatives = std::vector<ThtMediaExpressions>;

// More alternatives than this ("(a) or (b)" and-ed many times over) make the query one this reader does not take.
constexpr size_t kMaxMediaAlternatives = 64;
constexpr int kMaxMediaNesting = 32;
// @media blocks inside one another that are read; deeper ones are skipped.
constexpr int kMaxMediaBlockNesting = 32;

// "<", "<=", ">", ">=" or "=" of a range ("width <= 600px").
bool ReadRangeOperator(TMediaReader& r, ThtMediaOperator& op) {
  const char16_t c = r.Ch();
  if (c == u'=') {
    ++r.i;
    op = moEq;
    return true;
  }
  if (c != u'<' && c != u'>') return false;
  ++r.i;
  const bool orEqual = r.Ch() == u'=';
  if (orEqual) ++r.i;
  op = c == u'<' ? (orEqual ? moLe : moLt) : (orEqual ? moGe : moGt);
  return true;
}

// The operator seen from the other side: "100px < width" is "width > 100px".
ThtMediaOperator Reversed(ThtMediaOperator op) {
  switch (op) {
    case moLt:
      return moGt;
    case moLe:
      return moGe;
    case moGt:
      return moLt;
    case moGe:
      return moLe;
    default:
      return op;
  }
}

// Past the string that starts at r (its quotation mark); false when it does not end.
bool SkipMediaString(TMediaReader& r) {
  const char16_t quote = r.Ch();
  for (++r.i; r.Ch() != quote; ++r.i) {
    if (r.Ch() == 0) return false;
    if (r.Ch() == u'\\') ++r.i;
  }
  ++r.i;
  return true;
}

// A value up to the first of the given stops outside brackets and strings (a calc() keeps its own); cut by a
// comma, a brace or the end of the text, or empty, it fails.
bool ReadMediaValue(TMediaReader& r, std::u16string_view stops, std::u16string& value) {
  const size_t start = r.i;
  int depth = 0;
  for (char16_t c = r.Ch();; c = r.Ch()) {
    if (c == 0 || c == u',' || c == u'{') return false;
    if (depth == 0 && stops.find(c) != std::u16string_view::npos) break;
    if (c == u'"' || c == u'\'') {
      if (!SkipMediaString(r)) return false;
      continue;
    }
    if (c == u'(') {
      if (++depth > kMaxMediaNesting) return false;
    } else if (c == u')') {
      --depth;
    }
    ++r.i;
  }
  value = Trim(r.s.substr(start, r.i - start));
  return !value.empty();
}

// The value of a range, up to an operator or ")".
bool ReadRangeValue(TMediaReader& r, std::u16string& value) {
  return ReadMediaValue(r, u"<>=)", value);
}

// Features with values along a scale, which may be compared by a range; the others only name a value.
bool IsRangeFeature(ThtMediaFeature f) {
  switch (f) {
    case mfWidth:
    case mfHeight:
    case mfDeviceWidth:
    case mfDeviceHeight:
    case mfAspectRatio:
    case mfDeviceAspectRatio:
    case mfColor:
    case mfColorIndex:
    case mfMonochrome:
    case mfResolution:
      return true;
    default:
      return false;
  }
}

// The feature of a range by its plain name ("min-width < 1px" is no range); an unknown name gives a feature
// that never matches.
bool RangeFeature(const std::u16string& name, ThtMediaFeature& feature) {
  ThtMediaOperator named = moUnknown;
  if (!KeywordToMediaFeature(name, feature, named)) {
    feature = mfUnknown;
    return !name.empty();
  }
  return named == moEq && IsRangeFeature(feature);
}

bool StartsMediaFeatureName(const TMediaReader& r) {
  const char16_t c = r.Ch();
  if (c == u'-') {
    const char16_t n = r.i + 1 < r.s.size() ? r.s[r.i + 1] : 0;
    return !(n >= u'0' && n <= u'9') && n != u'.';
  }
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c >= 160;
}

// A condition in parentheses or a function ("foo(bar)") starts at r.
bool AtMediaInParens(const TMediaReader& r) {
  if (r.Ch() == u'(') return true;
  if (!StartsMediaFeatureName(r)) return false;
  TMediaReader ahead = r;
  ahead.Ident();
  return ahead.Ch() == u'(';
}

// The word "not" and white space before a condition at r ("not(" is a function name), without moving r.
bool AtMediaNot(const TMediaReader& r) {
  TMediaReader ahead = r;
  if (ahead.Ident() != u"not" || ahead.Ch() == u'(') return false;
  ahead.SkipWs();
  return AtMediaInParens(ahead);
}

// Words that join or qualify conditions; none of them names a medium ("not or" is no query).
bool IsMediaQueryKeyword(std::u16string_view word) {
  return word == u"not" || word == u"only" || word == u"and" || word == u"or";
}

// The expression that holds where e does not. A feature this reader does not know, or a value it cannot read,
// holds neither way.
ThtMediaExpression NegatedMediaExpression(ThtMediaExpression e) {
  switch (e.Oper) {
    case moIs:
      e.Oper = moIsNot;
      break;
    case moIsNot:
      e.Oper = moIs;
      break;
    case moEq:
      e.Oper = moNe;
      break;
    case moNe:
      e.Oper = moEq;
      break;
    case moLe:
      e.Oper = moGt;
      break;
    case moGt:
      e.Oper = moLe;
      break;
    case moGe:
      e.Oper = moLt;
      break;
    case moLt:
      e.Oper = moGe;
      break;
    default:
      break;
  }
  return e;
}

// The negation of a condition, in the same form: each alternative fails when one of its expressions does, so the
// result takes one negated expression from every alternative, in every combination.
bool NegateMediaCondition(const TMediaAlternatives& condition, TMediaAlternatives& out) {
  TMediaAlternatives result(1);
  for (const auto& alternative : condition) {
    TMediaAlternatives next;
    for (const auto& partial : result)
      for (const auto& e : alternative) {
        next.push_back(partial);
        next.back().push_back(NegatedMediaExpression(e));
        if (next.size() > kMaxMediaAlternatives) return false;
      }
    result = std::move(next);
  }
  out = std::move(result);
  return true;
}

bool ParseMediaCondition(TMediaReader& r, bool allowOr, TMediaAlternatives& out);

// A bracket or a function this reader cannot read ("(foo bar)", "(min-width)", "foo(bar)"), r at its "(" or its
// name: a condition that holds neither way. It decides nothing by itself, but the rest of the query may:
// "(min-width: 1px) or (foo bar)" holds on any window, "not ((max-width: 1px) and (foo bar))" too. Its brackets
// (and any strings in it) must close, or the query is not understood.
bool ReadUnknownMediaCondition(TMediaReader& r, TMediaAlternatives& out) {
  if (!AtMediaInParens(r)) return false;
  while (r.Ch() != u'(') ++r.i;
  std::u16string closers;
  for (;;) {
    const char16_t c = r.Ch();
    if (c == 0) return false;
    ++r.i;
    if (c == u'"' || c == u'\'') {
      --r.i;
      if (!SkipMediaString(r)) return false;
    } else if (c == u'(') {
      closers.push_back(u')');
    } else if (c == u'[') {
      closers.push_back(u']');
    } else if (c == u'{') {
      closers.push_back(u'}');
    } else if (c == u')' || c == u']' || c == u'}') {
      if (c != closers.back()) return false;
      closers.pop_back();
      if (closers.empty()) break;
    }
  }
  ThtMediaExpression e;  // feature and operator unknown
  out.assign(1, ThtMediaExpressions{e});
  return true;
}

bool ReadMediaInParens(TMediaReader& r, TMediaAlternatives& out);

// One condition in parentheses or a function, r at its start; one that cannot be read is unknown.
bool ParseMediaInParens(TMediaReader& r, TMediaAlternatives& out) {
  const size_t start = r.i;
  if (r.Ch() == u'(' && ReadMediaInParens(r, out)) return true;
  r.i = start;
  return ReadUnknownMediaCondition(r, out);
}

// One condition in parentheses, r at the "(": a feature ("(color)", "(min-width: 600px)"), a range
// ("(width <= 600px)", "(100px < width <= 600px)") or a condition of its own ("((a) or (b))").
bool ReadMediaInParens(TMediaReader& r, TMediaAlternatives& out) {
  if (r.Ch() != u'(') return false;
  ++r.i;
  r.SkipWs();
  // A condition of its own starts with "(", "not" or a function; "calc(" starts the value of a range instead.
  bool nested = r.Ch() == u'(' || AtMediaNot(r);
  if (!nested && AtMediaInParens(r)) {
    TMediaReader ahead = r;
    nested = ahead.Ident() != u"calc";
  }
  if (nested) {
    // A nested condition. Deeper nesting than any sheet needs is refused before it can exhaust the stack.
    if (r.Nesting >= kMaxMediaNesting) return false;
    ++r.Nesting;
    const bool read = ParseMediaCondition(r, true, out);
    --r.Nesting;
    if (!read) return false;
    r.SkipWs();
    if (r.Ch() != u')') return false;
    ++r.i;
    return true;
  }
  ThtMediaExpression e;
  out.assign(1, ThtMediaExpressions{});
  const size_t nameStart = r.i;
  std::u16string feature;
  if (StartsMediaFeatureName(r)) {
    feature = r.Ident();
    // A function: "calc(" starts the value of a range ("calc(600px) >= width"), any other is not understood.
    if (r.Ch() == u'(') {
      if (feature != u"calc") return false;
      r.i = nameStart;
      feature.clear();
    }
  }
  if (!feature.empty()) {
    r.SkipWs();
    if (r.Ch() == u'(') return false;
    if (r.Ch() == u')' || r.Ch() == u':') {
      if (!KeywordToMediaFeature(feature, e.Feature, e.Oper)) {
        e.Feature = mfUnknown;
        e.Oper = moUnknown;
      }
      if (r.Ch() == u')') {
        // "min-" and "max-" compare with a value; without one ("(max-width)") the query is not understood.
        if (e.Oper == moLe || e.Oper == moGe) return false;
        ++r.i;
        e.Oper = moIs;
        out[0].push_back(e);
        return true;
      }
      ++r.i;
      r.SkipWs();
      if (!ReadMediaValue(r, u")", e.Expression)) return false;
      ++r.i;
      out[0].push_back(e);
      return true;
    }
    // "width <= 600px"
    if (!RangeFeature(feature, e.Feature) || !ReadRangeOperator(r, e.Oper)) return false;
    r.SkipWs();
    if (!ReadRangeValue(r, e.Expression) || r.Ch() != u')') return false;
    ++r.i;
    if (e.Feature == mfUnknown) e.Oper = moUnknown;
    out[0].push_back(e);
    return true;
  }
  // "600px >= width", "100px < width <= 600px"
  std::u16string low;
  ThtMediaOperator first = moUnknown;
  if (!ReadRangeValue(r, low) || !ReadRangeOperator(r, first)) return false;
  r.SkipWs();
  if (!StartsMediaFeatureName(r) || !RangeFeature(r.Ident(), e.Feature)) return false;
  r.SkipWs();
  e.Oper = e.Feature == mfUnknown ? moUnknown : Reversed(first);
  e.Expression = low;
  out[0].push_back(e);
  if (r.Ch() == u')') {
    ++r.i;
    return true;
  }
  ThtMediaOperator second = moUnknown;
  if (!ReadRangeOperator(r, second)) return false;
  // Both bounds point the same way: "a < width <= b" or "a > width >= b".
  const bool up = (first == moLt || first == moLe) && (second == moLt || second == moLe);
  const bool down = (first == moGt || first == moGe) && (second == moGt || second == moGe);
  if (!up && !down) return false;
  r.SkipWs();
  if (!ReadRangeValue(r, e.Expression) || r.Ch() != u')') return false;
  ++r.i;
  e.Oper = e.Feature == mfUnknown ? moUnknown : second;
  out[0].push_back(e);
  return true;
}

// Conditions in parentheses joined all by "and" or, when allowOr, all by "or"; or "not" and one condition in
// parentheses.
bool ParseMediaCondition(TMediaReader& r, bool allowOr, TMediaAlternatives& out) {
  r.SkipWs();
  if (AtMediaNot(r)) {
    r.Ident();
    r.SkipWs();
    TMediaAlternatives inner;
    return ParseMediaInParens(r, inner) && NegateMediaCondition(inner, out);
  }
  if (!ParseMediaInParens(r, out)) return false;
  std::u16string joiner;
  for (;;) {
    const size_t save = r.i;
    r.SkipWs();
    const std::u16string word = r.Ident();
    if (word != u"and" && !(allowOr && word == u"or")) {
      r.i = save;
      return true;
    }
    // "and(" is a function name, not the word and a condition; "and" and "or" mix only in parentheses.
    if (r.Ch() == u'(' || (!joiner.empty() && word != joiner)) return false;
    joiner = word;
    r.SkipWs();
    TMediaAlternatives next;
    if (!ParseMediaInParens(r, next)) return false;
    if (word == u"or") {
      out.insert(out.end(), next.begin(), next.end());
    } else if (next.size() == 1) {
      // The common case, one more condition: appended where it stands. Copying the alternatives for every "and"
      // would take time that grows with the square of a long chain.
      for (auto& a : out) a.insert(a.end(), next[0].begin(), next[0].end());
    } else {
      TMediaAlternatives both;
      for (const auto& a : out)
        for (const auto& b : next) {
          both.push_back(a);
          both.back().insert(both.back().end(), b.begin(), b.end());
        }
      out = std::move(both);
    }
    if (out.size() > kMaxMediaAlternatives) return false;
  }
}

// One query of a list; a condition with "or" in it gives a query for each alternative.
bool ParseMediaQuery(TMediaReader& r, ThtMediaQueries& queries) {
  r.SkipWs();
  const size_t start = r.i;
  std::u16string id = r.Ident();
  // A name straight before "(" is a function, a condition of its own ("foo(bar) or (color)").
  bool conditionOnly = r.Ch() == u'(';
  if (id == u"not" && !conditionOnly) {
    const size_t save = r.i;
    r.SkipWs();
    conditionOnly = AtMediaInParens(r);
    r.i = save;
  }
  ThtMediaQuery q;
  TMediaAlternatives alternatives;
  if (conditionOnly) {
    r.i = start;
    if (!ParseMediaCondition(r, true, alternatives)) return false;
  } else {
    if (id == u"not" || id == u"only") {
      q.Negated = id == u"not";
      r.SkipWs();
      id = r.Ident();
    }
    if (id.empty() || IsMediaQueryKeyword(id)) return false;
    const bool unknownType = !KeywordToMediaType(id, q.MediaType);
    const size_t save = r.i;
    r.SkipWs();
    if (r.Ident() == u"and") {
      // "and(" is a function name, not the word and a condition.
      if (r.Ch() == u'(') return false;
      if (!ParseMediaCondition(r, false, alternatives)) return false;
    } else {
      r.i = save;
    }
    if (unknownType) {
      // A medium nobody has matches nothing, whatever its conditions; "not" before it makes a query that
      // matches every medium ("not" negates the whole query).
      alternatives.clear();
      q.MediaType = mtAll;
      q.Negated = !q.Negated;
    }
  }
  r.SkipWs();
  if (r.Ch() != 0 && r.Ch() != u',') return false;
  if (alternatives.empty()) alternatives.emplace_back();
  if (q.Negated && alternatives.size() > 1) {
    // "not screen and ((a) or (b))" holds on every other medium, and on screen where neither a nor b holds: one
    // negated query cannot say that of several alternatives.
    TMediaAlternatives inverse;
    if (!NegateMediaCondition(alternatives, inverse)) return false;
    queries.push_back(ThtMediaQuery{q.MediaType, true, {}});
    for (auto& a : inverse) queries.push_back(ThtMediaQuery{mtAll, false, std::move(a)});
    return true;
  }
  for (auto& a : alternatives) {
    q.Expressions = std::move(a);
    queries.push_back(q);
  }
  return true;
}

}  // namespace

ThtMediaQueries ParseMediaQueryList(std::u16string_view text) {
  ThtMediaQueries list;
  TMediaReader r{text};
  r.SkipWs();
  if (r.Ch() == 0) {  // no query at all: every medium
    list.push_back(ThtMediaQuery{});
    return list;
  }
  for (;;) {
    const size_t start = r.i;
    const size_t count = list.size();
    if (!ParseMediaQuery(r, list)) {
      // A query that cannot be read ("print foo", "screen and foo", "(max-width: 200px) foo") matches nothing,
      // and the list goes on after its comma; taken as the whole list's failure it would match every medium,
      // showing a print sheet on screen or a narrow window's rules in any window.
      list.resize(count);
      ThtMediaQuery q;
      q.Negated = true;  // "not all"
      list.push_back(q);
      r.i = start;
      int depth = 0;
      while (r.Ch() != 0 && !(r.Ch() == u',' && depth == 0)) {
        if (r.Ch() == u'(') ++depth;
        if (r.Ch() == u')' && depth > 0) --depth;
        ++r.i;
      }
      if (r.Ch() != u',') break;
      ++r.i;
      continue;
    }
    if (r.Ch() != u',') break;
    ++r.i;
  }
  return list;
}

bool MediaQueriesMatch(const ThtMediaQueries& queries, const ThtMediaQueryEvent& match, void* sender) {
  for (const auto& q : queries) {
    bool m = false;
    if (match)
      match(sender, q, m);
    else
      m = (q.MediaType == mtAll || q.MediaType == mtScreen) != q.Negated;
    if (m) return true;
  }
  return false;
}

bool THtmlStyleTagParser::MediaQueriesMatch(const ThtMediaQueries& queries) {
  return htmlview::MediaQueriesMatch(queries, OnMatchMediaQuery, this);
}

// ---------------------------------------------------------------------------------------------------------
// Sheets

void THtmlStyleTagParser::SkipBlock(int depth) {
  for (;;) {
    if (LCh == 0 || AtStyleEndTag()) return;
    if (IsQuote(LCh)) {
      SkipQuotedString();
      continue;
    }
    if (LCh == u'{') {
      ++depth;
    } else if (LCh == u'}') {
      if (depth == 1) {
        NextStyleChar();
        return;
      }
      --depth;
    }
    NextStyleChar();
  }
}

void THtmlStyleTagParser::ProcessAtRule() {
  NextStyleChar();
  std::u16string name;
  ReadCssIdentifier(name);
  name = Lower(name);
  if (name == u"media") {
    // A "(" left open takes in the braces and semicolons after it: an unclosed condition swallows the rules
    // that follow it instead of letting them apply.
    // Inside a block its closing brace ends the rule ("@media screen { @media print } p { ... }") and is left
    // for the block.
    std::u16string list;
    int open = 0;
    while (LCh != 0 && !AtStyleEndTag() && ((LCh != u';' && LCh != u'{' && !(FInBlock && LCh == u'}')) || open > 0)) {
      if (LCh == u'(') ++open;
      if (LCh == u')' && open > 0) --open;
      list.push_back(LCh);
      NextStyleChar();
    }
    if (LCh == u';') {
      NextStyleChar();
      return;
    }
    if (LCh == u'}') return;
    if (LCh == u'{') {
      // A block inside a matched block is read by this same function, so the depth is bounded before the
      // nesting of a sheet can exhaust the stack; a block deeper than that is skipped whole, and the rules
      // after it are read.
      if (FBlockDepth < kMaxMediaBlockNesting && MediaQueriesMatch(ParseMediaQueryList(list))) {
        NextStyleChar();
        ++FBlockDepth;
        for (;;) {
          SkipStyleWhiteSpace();
          if (LCh == u'}') {
            NextStyleChar();
            break;
          }
          if (LCh == 0 || AtStyleEndTag()) break;
          FInBlock = true;
          if (LCh == u'@') {
            // An at-rule in the block (a statement such as @charset, a nested block) is read as an at-rule:
            // read as a selector it would run past its ";" and take the next rule with it.
            ProcessAtRule();
            FInBlock = false;
            continue;
          }
          Selectors.clear();
          ReadSelectors();
          FInBlock = false;
          ReadRuleBody();
        }
        --FBlockDepth;
        return;
      }
      NextStyleChar();
      SkipBlock(1);
      return;
    }
    SkipBlock(0);
  } else if (name == u"import") {
    SkipStyleWhiteSpace();
    std::u16string address;
    bool ok = ReadQuotedString(address);
    if (!ok) {
      std::u16string word;
      if (ReadCssIdentifier(word) && SameText(word, u"url") && LCh == u'(') {
        NextStyleChar();
        SkipStyleWhiteSpace();
        bool read = ReadQuotedString(address);
        if (!read) {  // url(x.css) unquoted: the address runs to the closing bracket or a space
          while (LCh != 0 && LCh != u')' && LCh != u' ' && LCh != u'\n' && LCh != u';' && !AtStyleEndTag() &&
                 !IsQuote(LCh) && LCh != u'(') {
            address.push_back(LCh);
            NextStyleChar();
          }
          read = !address.empty();
        }
        if (read) {
          SkipStyleWhiteSpace();
          if (LCh == u')') {
            NextStyleChar();
            ok = true;
          }
        }
      }
    }
    if (ok) {
      std::u16string list;
      while (LCh != 0 && LCh != u';' && !AtStyleEndTag() && !(FInBlock && LCh == u'}')) {
        list.push_back(LCh);
        NextStyleChar();
      }
      (void)MediaQueriesMatch(ParseMediaQueryList(list));  // the sheet named is not loaded
    }
    // An import the reader did not understand is still a statement: it ends at its ";" like any other at-rule
    // (skipping to a closing brace would take the next rule with it).
    SkipAtRule();
  } else {
    SkipAtRule();
  }
}

// Any other at-rule: a statement ends at ";", a block at its closing brace; neither touches the next rule.
void THtmlStyleTagParser::SkipAtRule() {
  // Inside a block its closing brace ends the at-rule too, and is left for the block.
  while (LCh != 0 && LCh != u';' && LCh != u'{' && !AtStyleEndTag() && !(FInBlock && LCh == u'}')) {
    if (IsQuote(LCh)) {
      std::u16string ignored;
      if (!ReadQuotedString(ignored)) continue;
    } else {
      NextStyleChar();
    }
  }
  if (LCh == u';') {
    NextStyleChar();
  } else if (LCh == u'{') {
    NextStyleChar();
    SkipBlock(1);
  }
}

void THtmlStyleTagParser::DoStyle(TStyleList& styles, char16_t& c, TBuffer& doc, std::u16string_view path,
                                  std::u16string_view media, bool fromLink) {
  struct TReset {
    THtmlStyleTagParser* p;
    ~TReset() {
      p->Doc = nullptr;
      p->Styles = nullptr;
      p->FInBlock = false;
      p->FBlockDepth = 0;
    }
  } reset{this};
  Styles = &styles;
  if (!media.empty() && !MediaQueriesMatch(ParseMediaQueryList(media))) return;
  Doc = &doc;
  LinkPath = std::u16string(path);
  FInStyleElement = !fromLink;
  ResetCharState();
  const int start = doc.Position();
  NextStyleChar();
  SkipStyleWhiteSpace();
  if (LCh == u'<') {
    if (Doc->PeekChar() == u'!') {
      NextStyleChar();
      bool whole = false;
      if (Doc->PeekChar() == u'-') {
        NextStyleChar();
        if (Doc->PeekChar() == u'-') {
          NextStyleChar();
          whole = true;
          NextStyleChar();
        }
      }
      if (!whole) {
        Doc->SetPosition(start);
        LCh = u' ';
      }
    } else if (fromLink) {
      Doc->SetPosition(start);
      LCh = u' ';
    }
  }
  int dashes = 0;  // "-" characters just passed: "-->" closes the sheet's HTML comment
  for (;;) {
    if (LCh == 0) break;
    if (LCh == u'>' && dashes < 2) {
      // A stray ">" starts a rule whose selector begins with a combinator: read and dropped.
      Selectors.clear();
      ReadSelectors();
      ReadRuleBody();
      dashes = 0;
      continue;
    }
    dashes = LCh == u'-' ? dashes + 1 : 0;
    if (LCh == u' ' || LCh == u'-' || LCh == u'>' || LCh == u'\n') {
      NextStyleChar();
    } else if (LCh == u'<' && (AtStyleEndTag() || Doc->PeekChar() == u'!' || Doc->PeekChar() == u'-')) {
      const int ltPos = FCharPos;
      NextStyleChar();
      if (LCh == u'!' || LCh == u'-') {
        char16_t prev = 0;
        for (;;) {
          NextStyleChar();
          if (LCh == 0) break;
          if (LCh == u'>' && prev == u'-') {
            NextStyleChar();
            break;
          }
          prev = LCh;
        }
      } else {  // the style element's end tag
        Doc->SetPosition(ltPos);
        LCh = u'<';
        break;
      }
    } else if (LCh == u'@') {
      ProcessAtRule();
    } else {
      Selectors.clear();
      ReadSelectors();
      ReadRuleBody();
    }
  }
  c = LCh;
}

// ---------------------------------------------------------------------------------------------------------
// Style attributes

void THtmlStyleAttrParser::AddProperty(const std::u16string& name, const std::u16string& value, bool isImportant) {
  Propty->AddPropertyByName(name, value, isImportant);
}

void THtmlStyleAttrParser::ParseProperties(TBuffer& doc, TProperties& propty) {
  struct TReset {
    THtmlStyleAttrParser* p;
    ~TReset() {
      p->Doc = nullptr;
      p->Propty = nullptr;
    }
  } reset{this};
  Doc = &doc;
  Propty = &propty;
  LinkPath.clear();
  ResetCharState();
  ReadDeclarations(u"", u"", true);
}

void ParseStyleAttributeBuffer(TBuffer& doc, TProperties& props) {
  THtmlStyleAttrParser parser(props.UseQuirksMode());
  parser.ParseProperties(doc, props);
}

void ParseStyleAttribute(std::u16string_view text, TProperties& props) {
  auto buffer = TBuffer::CreateFromText(text, 1200, u"");
  ParseStyleAttributeBuffer(*buffer, props);
}

}  // namespace tidewell::htmlview
