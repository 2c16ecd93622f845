#pragma once

// Writes JSON text token by token and enforces the grammar while it does: every call that would produce
// malformed JSON raises instead. Compact by default; IndentLength turns on CR LF line breaks and indentation.
// The text collects in a buffer and reaches the caller's stream when the writer is destroyed (which cannot
// report a failing stream), or earlier on Flush (which does).

#include <array>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

#include "graphics/json/vg_errors.h"
#include "graphics/json/vg_json_family.h"

namespace tidewell {

// The text sink: a buffer copied into the caller's stream.
class TVgJSONStreamWriter : public TObject, public TVgJSONFamily {
  TW_VG_CLASS()
 protected:
  TObject* Self() override { return this; }

 public:
  class EWriteFailed : public EVgException {
   public:
    EWriteFailed() : EVgException("Cannot write the JSON text to its stream") {}
  };

  explicit TVgJSONStreamWriter(std::ostream& AStream) : FStream(AStream) {}
  ~TVgJSONStreamWriter() override;
  TVgJSONStreamWriter(const TVgJSONStreamWriter&) = delete;
  TVgJSONStreamWriter& operator=(const TVgJSONStreamWriter&) = delete;

  void Write(std::string_view Value) { FBuffer.append(Value); }
  void Write(char c) { FBuffer.push_back(c); }
  std::string& Buffer() { return FBuffer; }
  // Moves the buffered text into the stream; raises EWriteFailed when the stream does not take it.
  void Flush();

 private:
  std::ostream& FStream;
  std::string FBuffer;
};

class TVgJSONWriter : public TObject, public TVgJSONFamily {
  TW_VG_CLASS()
 protected:
  TObject* Self() override { return this; }

 public:
#define TW_JSON_WRITER_ERROR(name, text) \
  class name : public EVgException {     \
   public:                               \
    name() : EVgException(text) {}       \
  };
  TW_JSON_WRITER_ERROR(ECannotWriteName, "Cannot write name in current Json scope")
  TW_JSON_WRITER_ERROR(EMultipleRootNotAllowed, "Multiple root values not allowed")
  TW_JSON_WRITER_ERROR(EObjectOrArrayExpected, "Object or array expected as top-level value")
  TW_JSON_WRITER_ERROR(EInvalidNesting, "Invalid nesting. Not all arrays/objects were properly closed.")
  TW_JSON_WRITER_ERROR(EMissingValue, "Json value missing")
  TW_JSON_WRITER_ERROR(ETooManyDepthLevels, "Maximum level of nested structured reached.")
  TW_JSON_WRITER_ERROR(EEmptyJson, "Json is still empty. Cannot perform operation.")
  TW_JSON_WRITER_ERROR(EEmptyName, "Cannot write empty name")
#undef TW_JSON_WRITER_ERROR

  explicit TVgJSONWriter(std::ostream& AStream);
  // Flushes what is left without raising (a failure here cannot be reported; call Close to see it).
  ~TVgJSONWriter() override = default;
  TVgJSONWriter(const TVgJSONWriter&) = delete;
  TVgJSONWriter& operator=(const TVgJSONWriter&) = delete;

  int IndentLength() const { return static_cast<int>(FIndent.size()); }
  void SetIndentLength(int AValue);

  TVgJSONWriter& WriteBeginObject();
  TVgJSONWriter& WriteBeginArray();
  TVgJSONWriter& WriteEndObject();
  TVgJSONWriter& WriteEndArray();
  TVgJSONWriter& WriteName(std::string_view Name);
  TVgJSONWriter& WriteString(std::string_view Value);
  TVgJSONWriter& WriteRawString(std::string_view Value);
  TVgJSONWriter& WriteBoolean(bool Value);
  TVgJSONWriter& WriteNull();
  TVgJSONWriter& WriteInteger(int64_t Value);
  // The shortest text that reads back to the same double (1.5, 0.30000000000000004, 1E20, 1.5E-10);
  // NaN and the infinities have no JSON token and are written as the strings "NaN", "INF" and "-INF".
  TVgJSONWriter& WriteDouble(double Value);

  // Raises EInvalidNesting unless exactly one complete top-level value was written; writes nothing.
  void Close();
  // Moves the text written so far into the stream (EWriteFailed when the stream does not take it).
  void Flush() { FWriter.Flush(); }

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

  void WritePendingName();
  void ValueCheck(bool isOpen);
  void BeforeValue(bool isOpen = false) {
    if (FHasDeferredName) WritePendingName();
    ValueCheck(isOpen);
  }
  void LineBreak();
  void Push(TScope s);
  TScope& Top();
  TVgJSONWriter& Close(TScope emptyScope, TScope nonEmptyScope, char bracket);
  void WriteQuoted(std::string_view Value);

  TVgJSONStreamWriter FWriter;
  std::array<TScope, kMaxStack> FStack{};
  int FStackSize = 0;
  std::string FIndent;
  std::string_view FSeparator = ":";  // always one of two literals
  std::string FDeferredName;
  bool FHasDeferredName = false;
};

}  // namespace tidewell
