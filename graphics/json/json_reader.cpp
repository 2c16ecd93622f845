/*
 * Turns JSON text into typed values on demand, one token at a time. Every typed read first makes
 * sure a token is pending in FPeeked, running DoPeek if none is, then checks its kind, takes the
 * value and resets FPeeked to jstNone. DoPeek follows the grammar through a stack of scopes and
 * already consumes punctuation, opening quotes, keywords and numbers, so the reader's position is
 * normally past the start of the pending token. Scopes are pushed and popped by the read calls and
 * by SkipValue, not by peeking. Errors record an offset in FFaultAt, which StopPosition turns into
 * a line and column.
 */
#include "graphics/json/json_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <istream>
#include <iterator>
#include <limits>

#include "graphics/json/oziverav.h"

namespace tidewell {

namespace {

// Form feed is accepted besides the four whitespace characters of the JSON standard.
bool IsWhitespace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// What may follow a keyword or a number (the end of the input too).
bool IsDelimiter(int c) {
  // The set is wider than JSON's own punctuation, and passing here does not make the character
  // valid. In [1;2] the 1 is accepted because ';' delimits it, and the next peek then raises
  // EUnterminatedArray at the ';'.
  switch (c) {
    case -1:
    case '/':
    case '\\':
    case ';':
    case '#':
    case '{':
    case '}':
    case '[':
    case ']':
    case ':':
    case ',':
    case '\'':
    case ' ':
    case '\r':
    case '\n':
    case '\f':
    case '\t':
      return true;
    default:
      return false;
  }
}

// Changes ASCII letters only, so the end marker -1 and UTF-8 bytes pass through as they are.
int Lower(int c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

// A number text as a double the reader can hold. Beyond the range of a double there is no such value: a
// digit string that overflows fails (a tiny one reads as zero), while the words the writer uses for the
// non-finite values ("NaN", "INF", "-INF") read as those values.
bool ParseHeldDouble(std::string_view text, double& out) {
  if (!vg_detail::ParseDouble(text, out)) return false;
  // NaN and finite results leave here; only an infinity needs its spelling checked.
  if (!std::isinf(out)) return true;
  for (const char c : text)
    if (c >= '0' && c <= '9') return false;
  return true;
}

}  // namespace

TVgJSONStreamReader::TVgJSONStreamReader(std::istream& aStream)
    : FText(std::istreambuf_iterator<char>(aStream), std::istreambuf_iterator<char>()) {}

TVgJSONStreamReader::TVgJSONStreamReader(std::string aText) : FText(std::move(aText)) {}

TVgJSONTextPosition TVgJSONStreamReader::TextPosition(size_t APos) const {
  TVgJSONTextPosition at;
  // An offset past the end is clamped, which gives the place just after the last character.
  const size_t end = std::min(APos, FText.size());
  for (size_t i = 0; i < end; ++i) {
    const auto c = static_cast<unsigned char>(FText[i]);
    if (c == '\r' || c == '\n') {
      // CR LF is one line end (when the stop is on its LF, that LF counts as the first character of the line).
      if (c == '\r' && i + 1 < end && FText[i + 1] == '\n') ++i;
      ++at.Line;
      at.Column = 1;
    } else if ((c & 0xC0) != 0x80) {
      ++at.Column;  // continuation bytes belong to the character before them
    }
  }
  return at;
}

// The message carries the ordinal of the state, for example 11 for jstInt64, so reordering
// TVgJSONState changes what users see.
TVgJSONReader::EInvalidStateException::EInvalidStateException(TVgJSONState expected)
    : EVgException("Invalid Json parser state. Expected state: " + std::to_string(static_cast<int>(expected))),
      FExpected(expected) {}

// The first character that is not whitespace, without consuming anything; -1 when none is left. Its place
// is noted as where the token being looked at begins.
int TVgJSONReader::NextSignificant() {
  const std::string& text = FReader.Text();
  size_t pos = FReader.Position();
  while (pos < text.size() && IsWhitespace(static_cast<unsigned char>(text[pos]))) ++pos;
  FTokenAt = pos;
  return pos < text.size() ? static_cast<unsigned char>(text[pos]) : -1;
}

TVgJSONTextPosition TVgJSONReader::StopPosition() const {
  // A recorded fault wins over the current position until the next DoPeek clears it.
  return FReader.TextPosition(FFaultAt != std::string::npos ? FFaultAt : FReader.Position());
}

// Consumes the significant character and the whitespace around it; after an opening quote the whitespace
// that follows belongs to the text and stays.
void TVgJSONReader::Consume(bool skipAfter) {
  const std::string& text = FReader.Text();
  size_t pos = FReader.Position();
  while (pos < text.size() && IsWhitespace(static_cast<unsigned char>(text[pos]))) ++pos;
  // At the end of the input there is nothing to step over, so the position stays at the text's
  // size.
  if (pos < text.size()) ++pos;
  if (skipAfter)
    while (pos < text.size() && IsWhitespace(static_cast<unsigned char>(text[pos]))) ++pos;
  FReader.SetPosition(pos);
}

void TVgJSONReader::Push(TScope s) {
  // The check comes before the write, so the stack array is never overrun. The document itself
  // holds the bottom entry, which leaves room for 255 nested objects and arrays; FTokenAt still
  // marks the opening bracket that was one too many.
  if (FStackSize >= kMaxStack) Fail<ETooManyDepthLevels>(FTokenAt);
  FStack[FStackSize++] = s;
}

// Call this only while FPeeked is jstNone: it advances the scope and consumes input, so a second
// call would lose the pending token. For [1,2] the array scope goes from empty to non-empty at the
// 1, the comma is consumed before the 2, and the ']' then yields jstEndArray.
TVgJSONReader::TVgJSONState TVgJSONReader::DoPeek() {
  FFaultAt = std::string::npos;
  const TScope s = Top();
  switch (s) {
    case scEmptyArray:
      // The scope changes before the value is read, so the next peek demands a comma or ']'.
      // PeekValue still gets the old scope in s, which is how it knows that an immediate ']' is
      // allowed.
      Top() = scNonEmptyArray;
      break;
    case scNonEmptyArray: {
      const int c = NextSignificant();
      if (c == ',') {
        Consume();
      } else if (c == ']') {
        Consume();
        return FPeeked = jstEndArray;
      } else {
        Fail<EUnterminatedArray>(FTokenAt);
      }
      break;
    }
    case scEmptyObject:
    case scNonEmptyObject: {
      // After a name the object waits for its colon. When '}' is found instead, this state does no
      // harm, because ending the object pops the entry.
      Top() = scDanglingName;
      if (s == scNonEmptyObject) {
        const int c = NextSignificant();
        if (c == ',') {
          Consume();
        } else if (c == '}') {
          Consume();
          return FPeeked = jstEndObject;
        } else {
          Fail<EUnterminatedObject>(FTokenAt);
        }
      }
      const int c = NextSignificant();
      if (c == '"') {
        Consume(false);
        return FPeeked = jstDoubleQuotedName;
      }
      // Only an object without members may close here. After a comma s is scNonEmptyObject, so the
      // trailing comma in {"a":1,} raises ENameExpected.
      if (c == '}' && s == scEmptyObject) {
        Consume();
        return FPeeked = jstEndObject;
      }
      Fail<ENameExpected>(FTokenAt);
    }
    case scDanglingName:
      Top() = scNonEmptyObject;
      // The colon is consumed together with the peek at the value, not with the name, so a missing
      // colon surfaces on the call after ReadName.
      if (NextSignificant() != ':') Fail<EColonExpected>(FTokenAt);
      Consume();
      break;
    case scEmptyDocument:
      Top() = scNonEmptyDocument;
      break;
    case scNonEmptyDocument:
      // Once the root value is complete, only whitespace may follow.
      if (NextSignificant() == -1) return FPeeked = jstEOF;
      Fail<EMultipleRootNotAllowed>(FTokenAt);
  }
  return PeekValue(s);
}

// Reads the start of a value; previous is the scope as it was before DoPeek changed it. Brackets
// are consumed here, but the new scope is pushed later by ReadBeginObject, ReadBeginArray or
// SkipValue.
TVgJSONReader::TVgJSONState TVgJSONReader::PeekValue(TScope previous) {
  const int c = NextSignificant();
  switch (c) {
    case '"':
      // A stack size of 1 means no container is open, so this would be the root value, which must
      // be an object or an array.
      if (FStackSize == 1) Fail<EObjectOrArrayExpected>(FTokenAt);
      Consume(false);
      return FPeeked = jstDoubleQuoted;
    case '[':
      Consume();
      return FPeeked = jstBeginArray;
    case '{':
      Consume();
      return FPeeked = jstBeginObject;
    case ']':
      // True only for the first position in an array, so [] is accepted and [1,] is not.
      if (previous == scEmptyArray) {
        Consume();
        return FPeeked = jstEndArray;
      }
      Fail<EExpectedValue>(FTokenAt);
    default:
      break;
  }
  if (FStackSize == 1) Fail<EObjectOrArrayExpected>(FTokenAt);
  // Stand on the significant character.
  const std::string& text = FReader.Text();
  size_t pos = FReader.Position();
  while (pos < text.size() && IsWhitespace(static_cast<unsigned char>(text[pos]))) ++pos;
  // PeekKeyword and PeekNumber look at the character directly and skip no whitespace themselves.
  FReader.SetPosition(pos);
  const TVgJSONState keyword = PeekKeyword(c);
  if (keyword != jstNone) return FPeeked = keyword;
  const TVgJSONState number = PeekNumber();
  if (number != jstNone) return FPeeked = number;
  Fail<EExpectedValue>(FTokenAt);
}

// Returns jstNone without moving when the first letter starts no keyword, so that PeekNumber can
// try the same character. Once the first letter matches, the word must be completed or an error is
// raised.
TVgJSONReader::TVgJSONState TVgJSONReader::PeekKeyword(int c) {
  const char* rest;
  TVgJSONState state;
  switch (Lower(c)) {
    case 't':
      rest = "rue";
      state = jstTrue;
      break;
    case 'f':
      rest = "alse";
      state = jstFalse;
      break;
    case 'n':
      rest = "ull";
      state = jstNull;
      break;
    default:
      return jstNone;
  }
  FReader.MoveNext(1);
  for (const char* p = rest; *p != '\0'; ++p) {
    const int k = FReader.PeekChar();
    if (k == -1) Fail<TVgJSONStreamReader::EEndOfInputReached>(FReader.Position());
    if (Lower(k) != *p) Fail<EExpectedValue>(FReader.Position());
    FReader.MoveNext(1);
  }
  // Rejects a longer word such as "nullx". The delimiter itself is not consumed, since the next
  // peek needs it.
  if (!IsDelimiter(FReader.PeekChar())) Fail<EExpectedValue>(FReader.Position());
  return state;
}

// Runs a small state machine over the number, where last names the part just read and decides what
// may follow. The number is consumed, and either its value is kept in FPeekedInt64 or its place in
// the text is kept for a later conversion.
TVgJSONReader::TVgJSONState TVgJSONReader::PeekNumber() {
  enum Cls { none, sign, digit, point, fraction, expMark, expSign, expDigit };
  const int first = FReader.PeekChar();
  if (first != '-' && !(first >= '0' && first <= '9')) return jstNone;

  constexpr int64_t kMinDiv10 = std::numeric_limits<int64_t>::min() / 10;
  const size_t start = FReader.Position();
  Cls last = none;
  bool negative = false;
  bool fits = true;
  int64_t value = 0;  // accumulated negatively, so that -2^63 fits
  size_t length = 0;
  for (;;) {
    const int c = FReader.PeekChar();
    // A number can only stand inside an object or array, so input that ends here is incomplete.
    if (c == -1) Fail<TVgJSONStreamReader::EEndOfInputReached>(FReader.Position());
    if (c == '-' && last == none) {
      negative = true;
      last = sign;
    } else if (c == '-' && last == expMark) {
      last = expSign;
    } else if (c == '+' && last == expMark) {
      last = expSign;
    } else if (c == '.' && last == digit) {
      last = point;
    } else if ((c == 'e' || c == 'E') && (last == digit || last == fraction)) {
      last = expMark;
    } else if (c >= '0' && c <= '9') {
      const int d = c - '0';
      if (last == none || last == sign) {
        last = digit;
        value = -d;
      } else if (last == digit) {
        // Zero here means the first digit was 0, because value never returns to zero once a
        // non-zero digit is in. So 0 and 0.5 pass, while 01 fails at the 1.
        if (value == 0) Fail<EExpectedValue>(FReader.Position());  // no leading zeros
        if (fits) {
          // Tests before multiplying, so the accumulation cannot overflow. The limit is
          // -922337203685477580: at exactly that value one more digit up to 8 reaches
          // -9223372036854775808, and a 9 would go beyond it.
          if (value > kMinDiv10 || (value == kMinDiv10 && d <= 8)) {
            value = value * 10 - d;
          } else {
            // The remaining digits are still scanned for syntax, but the number is then kept as
            // text instead of an integer.
            fits = false;
          }
        }
      } else if (last == point || last == fraction) {
        last = fraction;
      } else {
        last = expDigit;
      }
    } else {
      if (!IsDelimiter(c)) Fail<EExpectedValue>(FReader.Position());
      break;
    }
    // Counts the character about to be passed, so a number may have at most 254 characters.
    if (++length >= 255) Fail<EExpectedValue>(FReader.Position());
    FReader.MoveNext(1);
  }
  // The accumulated value is negative, and negating -2^63 would overflow. An unsigned
  // 9223372036854775808 therefore falls through to jstNumber.
  if (last == digit && fits && (negative || value != std::numeric_limits<int64_t>::min())) {
    FPeekedInt64 = negative ? value : -value;
    return jstInt64;
  }
  // Other final states are incomplete, so "-", "1." and "1e" end in the error below.
  if (last == digit || last == fraction || last == expDigit) {
    FPeekedNumberStart = start;
    FPeekedNumberLength = length;
    return jstNumber;
  }
  Fail<EExpectedValue>(FReader.Position());
}

TVgJSONReader::TVgJSONToken TVgJSONReader::Peek() {
  const TVgJSONState s = FPeeked == jstNone ? DoPeek() : FPeeked;
  switch (s) {
    case jstBeginObject:
      return jstoBeginObject;
    case jstEndObject:
      return jstoEndObject;
    case jstBeginArray:
      return jstoBeginArray;
    case jstEndArray:
      return jstoEndArray;
    case jstTrue:
    case jstFalse:
      return jstoBoolean;
    case jstNull:
      return jstoNull;
    case jstDoubleQuoted:
    // A number left buffered by a failed conversion is reported as text from then on.
    case jstBuffered:
      return jstoText;
    case jstDoubleQuotedName:
      return jstoName;
    case jstInt64:
    case jstNumber:
      return jstoNumber;
    default:
      return jstoEOF;
  }
}

bool TVgJSONReader::HasNext() {
  const TVgJSONState s = FPeeked == jstNone ? DoPeek() : FPeeked;
  return s != jstEndObject && s != jstEndArray;
}

void TVgJSONReader::ReadBeginObject() {
  if (FPeeked == jstNone) DoPeek();
  if (FPeeked != jstBeginObject) StateError(jstBeginObject);
  // The brace was already consumed by the peek. Push can raise, so FPeeked is cleared only after
  // it has succeeded.
  Push(scEmptyObject);
  FPeeked = jstNone;
}

void TVgJSONReader::ReadEndObject() {
  if (FPeeked == jstNone) DoPeek();
  if (FPeeked != jstEndObject) StateError(jstEndObject);
  // Uncovers the enclosing scope, which was already marked non-empty when this object was peeked,
  // so a comma or an end is expected next.
  Pop();
  FPeeked = jstNone;
}

void TVgJSONReader::ReadBeginArray() {
  if (FPeeked == jstNone) DoPeek();
  if (FPeeked != jstBeginArray) StateError(jstBeginArray);
  Push(scEmptyArray);
  FPeeked = jstNone;
}

void TVgJSONReader::ReadEndArray() {
  if (FPeeked == jstNone) DoPeek();
  if (FPeeked != jstEndArray) StateError(jstEndArray);
  Pop();
  FPeeked = jstNone;
}

std::string_view TVgJSONReader::ReadQuotedRaw() {
  const std::string& text = FReader.Text();
  const size_t start = FReader.Position();
  size_t pos = start;
  const char* data = text.data();
  const size_t size = text.size();
  while (pos < size) {
    const char c = data[pos];
    if (c == '"') {
      FReader.SetPosition(pos + 1);
      return std::string_view(data + start, pos - start);
    }
    // A backslash takes the next byte with it, so an escaped quote does not end the text, while
    // the quote after an escaped backslash does. A backslash as the last byte moves pos beyond
    // size, which is why the code after the loop uses size.
    pos += c == '\\' ? 2 : 1;
  }
  // The input ended first: what was read is the text.
  FReader.SetPosition(size);
  // The view points into the reader's own text and is valid only as long as that text is.
  return std::string_view(data + start, size - start);
}

// The text with its escapes decoded; an escape error points at the string.
std::string TVgJSONReader::Unescaped(std::string_view ARaw) {
  try {
    return ROziVerav::UnescapeString(ARaw);
  } catch (...) {
    FFaultAt = FTokenAt;
    throw;
  }
}

std::string TVgJSONReader::ReadName() {
  if (FPeeked == jstNone) DoPeek();
  if (FPeeked != jstDoubleQuotedName) StateError(jstDoubleQuotedName);
  std::string name = Unescaped(ReadQuotedRaw());
  FPeeked = jstNone;
  return name;
}

std::string TVgJSONReader::PeekName() {
  if (FPeeked == jstNone) DoPeek();
  if (FPeeked != jstDoubleQuotedName) StateError(jstDoubleQuotedName);
  const size_t pos = FReader.Position();
  std::string_view raw = ReadQuotedRaw();
  // Rewinds to just after the opening quote and leaves the name pending, so ReadName can read it
  // again.
  FReader.SetPosition(pos);
  return Unescaped(raw);
}

std::string TVgJSONReader::PeekedNumberText() const {
  return FReader.Text().substr(FPeekedNumberStart, FPeekedNumberLength);
}

// Numbers are accepted as text too: an integer is formatted from its value, and any other number
// keeps its spelling, so 1.50 gives "1.50". Booleans and null raise a state error.
std::string TVgJSONReader::ReadString() {
  if (FPeeked == jstNone) DoPeek();
  std::string result;
  switch (FPeeked) {
    case jstDoubleQuoted:
      result = Unescaped(ReadQuotedRaw());
      break;
    case jstBuffered:
      // The buffer holds raw text, because TakeNumberText does not decode a quoted string; the
      // escapes are resolved here.
      result = Unescaped(FPeekedString);
      break;
    case jstInt64:
      result = std::to_string(FPeekedInt64);
      break;
    case jstNumber:
      result = PeekedNumberText();
      break;
    default:
      StateError(jstDoubleQuoted);
  }
  FPeeked = jstNone;
  return result;
}

bool TVgJSONReader::ReadBoolean() {
  if (FPeeked == jstNone) DoPeek();
  bool result;
  if (FPeeked == jstTrue) {
    result = true;
  } else if (FPeeked == jstFalse) {
    result = false;
  } else {
    // The error names jstTrue as the expected state, whichever boolean the caller hoped for.
    StateError(jstTrue);
  }
  FPeeked = jstNone;
  return result;
}

void TVgJSONReader::ReadNull() {
  if (FPeeked == jstNone) DoPeek();
  if (FPeeked != jstNull) StateError(jstNull);
  FPeeked = jstNone;
}

// The text of a pending jstNumber, jstDoubleQuoted or jstBuffered token (a quoted number is taken raw);
// leaves the token pending as jstBuffered so that a failed conversion keeps it for ReadString.
std::string TVgJSONReader::TakeNumberText(TVgJSONState required) {
  switch (FPeeked) {
    case jstNumber:
      FPeekedString = PeekedNumberText();
      break;
    case jstDoubleQuoted:
      FPeekedString = std::string(ReadQuotedRaw());
      break;
    case jstBuffered:
      break;
    default:
      StateError(required);
  }
  // A quoted text has already been consumed from the input at this point, so the buffer is the
  // only way a later read can still get it.
  FPeeked = jstBuffered;
  return FPeekedString;
}

// Accepts integers, other numbers and quoted numbers. If the conversion fails, the token stays
// pending as text: after an error on 1e999, ReadString still returns "1e999".
double TVgJSONReader::ReadDouble() {
  if (FPeeked == jstNone) DoPeek();
  if (FPeeked == jstInt64) {
    FPeeked = jstNone;
    // Integers beyond 2^53 in magnitude may be rounded, as a double cannot hold them all.
    return static_cast<double>(FPeekedInt64);
  }
  if (FPeeked == jstNumber) {
    // A number token always has JSON number syntax; only the range can fail.
    double v;
    if (ParseHeldDouble(std::string_view(FReader.Text()).substr(FPeekedNumberStart, FPeekedNumberLength), v)) {
      FPeeked = jstNone;
      return v;
    }
  }
  // Reached with a quoted or buffered text, with a number that is out of range, or with another
  // kind of token, which raises a state error here.
  const std::string text = TakeNumberText(jstNumber);
  double v;
  if (!ParseHeldDouble(text, v)) {
    FFaultAt = FTokenAt;
    throw EVgConvertError("'" + text + "' is not a valid floating point value");
  }
  FPeeked = jstNone;
  return v;
}

// Shared by both integer reads; required serves only to fill the state error. The token is given
// up only on success, so when ReadInteger refuses 3000000000, ReadInt64 can still read it.
int64_t TVgJSONReader::ReadIntegral(TVgJSONState required, int64_t lo, int64_t hi) {
  if (FPeeked == jstNone) DoPeek();
  if (FPeeked == jstInt64) {
    if (FPeekedInt64 < lo || FPeekedInt64 > hi) StateError(required);
    FPeeked = jstNone;
    return FPeekedInt64;
  }
  const std::string text = TakeNumberText(required);
  int64_t i;
  const char* end = text.data() + text.size();
  // The whole text must be used up. For "1e3" the parse stops at the 'e', so the double route
  // below takes over and returns 1000.
  auto [p, ec] = std::from_chars(text.data(), end, i);
  if (ec == std::errc() && p == end && !text.empty()) {
    if (i < lo || i > hi) StateError(required);
    FPeeked = jstNone;
    return i;
  }
  double d;
  if (!ParseHeldDouble(text, d)) {
    FFaultAt = FTokenAt;
    throw EVgConvertError("'" + text + "' is not a valid floating point value");
  }
  // The order of the tests below matters: a fraction such as 2.5, or NaN, fails the first one, and
  // the bounds are checked before the cast because converting an out-of-range double is undefined.
  // The upper bound is 2^63 taken from the minimum, which a double holds exactly, while the int64
  // maximum would be rounded up.
  const double r = std::nearbyint(d);
  // Only whole values inside the range are integers; 2^63 itself is not.
  if (!(r == d) || !(d >= static_cast<double>(lo)) || !(d < -static_cast<double>(std::numeric_limits<int64_t>::min())) ||
      static_cast<int64_t>(d) > hi)
    StateError(required);
  FPeeked = jstNone;
  return static_cast<int64_t>(d);
}

int64_t TVgJSONReader::ReadInt64() {
  return ReadIntegral(jstInt64, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
}

int32_t TVgJSONReader::ReadInteger() {
  return static_cast<int32_t>(
      ReadIntegral(jstInt64, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Skips one value with everything nested in it, using depth to find the matching end: for [1,[2]]
// it goes 1, 2, 1, 0. A pending name counts as a unit of its own, so skipping a member takes one
// call for the name and one for the value.
void TVgJSONReader::SkipValue() {
  int depth = 0;
  do {
    if (FPeeked == jstNone) DoPeek();
    switch (FPeeked) {
      case jstBeginObject:
        // The scope must be pushed as the read calls do, since DoPeek depends on it to check the
        // nested content.
        Push(scEmptyObject);
        ++depth;
        break;
      case jstBeginArray:
        Push(scEmptyArray);
        ++depth;
        break;
      case jstEndObject:
      case jstEndArray:
        Pop();
        --depth;
        break;
      case jstDoubleQuoted:
      case jstDoubleQuotedName:
        // Moves past the closing quote without decoding, so escapes in skipped text are not
        // checked.
        ReadQuotedRaw();
        break;
      default:
        // Keywords and numbers were consumed by the peek, so clearing FPeeked is enough.
        break;
    }
    FPeeked = jstNone;
  } while (depth > 0);
}

}  // namespace tidewell
