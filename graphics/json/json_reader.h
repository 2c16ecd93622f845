#pragma once

// A streaming pull reader of JSON text: the caller asks what the next token is (Peek, HasNext, IsNull) and
// consumes it with typed calls. Only the token looked at is held. Input is UTF-8; the top-level value must
// be an object or an array, and true/false/null are recognised in any letter case.

#include <array>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

#include "graphics/json/vg_errors.h"
#include "graphics/json/vg_json_family.h"

namespace tidewell {

// A place in a JSON text: line and column from 1, the column counted in characters (UTF-8 sequences, not
// bytes); a line ends at LF, CR LF or CR.
struct TVgJSONTextPosition {
  size_t Line = 1;
  size_t Column = 1;
};

// The character source: a private copy of the whole input and a position in it.
class TVgJSONStreamReader : public TObject, public TVgJSONFamily {
  TW_VG_CLASS()
 protected:
  TObject* Self() override { return this; }

 public:
  class EEndOfInputReached : public EVgException {
   public:
    EEndOfInputReached() : EVgException("End of JSON input reached.") {}
  };

  // Copies the stream from its current position to its end.
  explicit TVgJSONStreamReader(std::istream& aStream);
  explicit TVgJSONStreamReader(std::string aText);

  // The byte at the position, advancing; -1 (without advancing) at the end.
  int ReadChar() { return FPos < FText.size() ? static_cast<unsigned char>(FText[FPos++]) : -1; }
  int PeekChar() const { return FPos < FText.size() ? static_cast<unsigned char>(FText[FPos]) : -1; }
  // ReadChar that raises EEndOfInputReached at the end.
  int NextChar() {
    if (FPos >= FText.size()) throw EEndOfInputReached();
    return static_cast<unsigned char>(FText[FPos++]);
  }
  void MoveNext(size_t Count) { FPos += Count; }
  // One character back (never before the start); the character read last is not needed.
  void Backup() {
    if (FPos > 0) --FPos;
  }
  void Backup(int /*AChar*/) { Backup(); }
  bool Eof() const { return FPos >= FText.size(); }

  size_t Position() const { return FPos; }
  void SetPosition(size_t APos) { FPos = APos; }
  const std::string& Text() const { return FText; }
  // The line and column of the character at APos (the end of the text: just after its last character).
  TVgJSONTextPosition TextPosition(size_t APos) const;

 private:
  std::string FText;
  size_t FPos = 0;
};

class TVgJSONReader : public TObject, public TVgJSONFamily {
  TW_VG_CLASS()
 protected:
  TObject* Self() override { return this; }

 public:
  // The kind of the pending token; the ordinal is what EInvalidStateException reports.
  enum TVgJSONState : uint8_t {
    jstNone,
    jstBeginObject,
    jstEndObject,
    jstBeginArray,
    jstEndArray,
    jstTrue,
    jstFalse,
    jstNull,
    jstDoubleQuoted,
    jstBuffered,
    jstDoubleQuotedName,
    jstInt64,
    jstNumber,
    jstEOF
  };
  enum TVgJSONToken : uint8_t {
    jstoBeginObject,
    jstoEndObject,
    jstoBeginArray,
    jstoEndArray,
    jstoName,
    jstoBoolean,
    jstoNull,
    jstoText,
    jstoNumber,
    jstoEOF
  };

  class EInvalidStateException : public EVgException {
   public:
    explicit EInvalidStateException(TVgJSONState expected);
    TVgJSONState Expected() const { return FExpected; }

   private:
    TVgJSONState FExpected;
  };
#define TW_JSON_READER_ERROR(name, text)              \
  class name : public EVgException {                  \
   public:                                            \
    name() : EVgException(text) {}                    \
  };
  TW_JSON_READER_ERROR(EUnterminatedArray, "Unterminated array")
  TW_JSON_READER_ERROR(EUnterminatedObject, "Unterminated object")
  TW_JSON_READER_ERROR(ENameExpected, "Name expected")
  TW_JSON_READER_ERROR(EColonExpected, "Colon expected")
  TW_JSON_READER_ERROR(EMultipleRootNotAllowed, "Multiple root values not allowed")
  TW_JSON_READER_ERROR(EExpectedValue, "Value expected but invalid character found")
  TW_JSON_READER_ERROR(EObjectOrArrayExpected, "Object or array expected as top-level value")
  TW_JSON_READER_ERROR(ETooManyDepthLevels, "Maximum level of nested structured reached.")
#undef TW_JSON_READER_ERROR

  explicit TVgJSONReader(std::istream& AStream) : FReader(AStream) {}
  explicit TVgJSONReader(std::string AText) : FReader(std::move(AText)) {}
  TVgJSONReader(const TVgJSONReader&) = delete;
  TVgJSONReader& operator=(const TVgJSONReader&) = delete;

  TVgJSONToken Peek();
  // False when the pending token ends an object or array; true otherwise (at the end of input too).
  bool HasNext();
  bool IsNull() { return Peek() == jstoNull; }
  bool Eof() { return Peek() == jstoEOF; }

  void ReadBeginObject();
  void ReadEndObject();
  void ReadBeginArray();
  void ReadEndArray();
  // Member names are decoded like strings.
  std::string ReadName();
  std::string PeekName();
  std::string ReadString();
  bool ReadBoolean();
  void ReadNull();
  double ReadDouble();
  int64_t ReadInt64();
  int32_t ReadInteger();
  void SkipValue();

  // The pending state, for callers that need to tell integers from other numbers.
  TVgJSONState PendingState() const { return FPeeked; }

  // Where reading stopped, for messages that point a user into the text. After a syntax error: the character
  // found in the wrong place (the end of the input when it ended too soon). After a read call that did not
  // fit the pending token, a conversion or escape error, or one nesting level too many: where that token
  // begins. Otherwise the reader's position.
  TVgJSONTextPosition StopPosition() const;

 private:
  enum TScope : uint8_t {
    scEmptyDocument,
    scEmptyArray,
    scEmptyObject,
    scNonEmptyDocument,
    scNonEmptyArray,
    scNonEmptyObject,
    scDanglingName
  };
  static constexpr int kMaxStack = 256;

  // Notes where the fault lies, then raises E.
  template <class E>
  [[noreturn]] void Fail(size_t AAt) {
    FFaultAt = AAt;
    throw E();
  }
  [[noreturn]] void StateError(TVgJSONState AExpected) {
    FFaultAt = FTokenAt;
    throw EInvalidStateException(AExpected);
  }
  TVgJSONState DoPeek();
  TVgJSONState PeekValue(TScope previous);
  TVgJSONState PeekKeyword(int c);
  TVgJSONState PeekNumber();
  int NextSignificant();
  void Consume(bool skipAfter = true);
  void Push(TScope s);
  void Pop() { --FStackSize; }
  TScope& Top() { return FStack[FStackSize - 1]; }
  // The raw text of a quoted string or name whose opening quote has been consumed; consumes the closing quote.
  std::string_view ReadQuotedRaw();
  std::string PeekedNumberText() const;
  std::string Unescaped(std::string_view ARaw);
  // Takes the pending number-like token's raw text for the typed reads.
  std::string TakeNumberText(TVgJSONState required);
  int64_t ReadIntegral(TVgJSONState required, int64_t lo, int64_t hi);

  TVgJSONStreamReader FReader;
  std::array<TScope, kMaxStack> FStack{};
  int FStackSize = 1;
  TVgJSONState FPeeked = jstNone;
  int64_t FPeekedInt64 = 0;
  size_t FPeekedNumberStart = 0;  // the number's text in the input
  size_t FPeekedNumberLength = 0;
  std::string FPeekedString;
  size_t FTokenAt = 0;                  // where the last character looked at for a token stands
  size_t FFaultAt = std::string::npos;  // where the last error lies; npos: none
};

}  // namespace tidewell
