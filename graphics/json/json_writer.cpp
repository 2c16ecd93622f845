/*
 * Turns a sequence of calls into JSON text while a stack of scopes records what may come next.
 * Each value goes through BeforeValue, which writes out a name held back by WriteName, then lets
 * ValueCheck add the comma, colon or line break and move the scope on; the value's own text
 * follows. Begin calls push a scope and end calls pop it through the shared Close. The stream is
 * held by reference and must outlive the writer, whose destructor still flushes to it.
 */
#include "graphics/json/json_writer.h"

#include <charconv>
#include <cmath>
#include <ostream>

#include "graphics/json/oziverav.h"

namespace tidewell {

void TVgJSONStreamWriter::Flush() {
  if (FBuffer.empty()) return;
  FStream.write(FBuffer.data(), static_cast<std::streamsize>(FBuffer.size()));
  FBuffer.clear();
  FStream.flush();
  // The buffer is already empty here, so text the stream refused is not kept for another attempt.
  if (!FStream) throw EWriteFailed();
}

TVgJSONStreamWriter::~TVgJSONStreamWriter() {
  try {
    Flush();
  } catch (...) {
    // A destructor cannot report; Close and Flush are the calls that do.
  }
}

TVgJSONWriter::TVgJSONWriter(std::ostream& AStream) : FWriter(AStream) { Push(scEmptyDocument); }

void TVgJSONWriter::SetIndentLength(int AValue) {
  if (AValue > 0) {
    FIndent.assign(static_cast<size_t>(AValue), ' ');
    FSeparator = ": ";
  } else {
    FIndent.clear();
    FSeparator = ":";
  }
}

void TVgJSONWriter::Push(TScope s) {
  if (FStackSize >= kMaxStack) throw ETooManyDepthLevels();
  FStack[FStackSize++] = s;
}

TVgJSONWriter::TScope& TVgJSONWriter::Top() {
  if (FStackSize == 0) throw EEmptyJson();
  return FStack[FStackSize - 1];
}

void TVgJSONWriter::LineBreak() {
  if (FIndent.empty()) return;
  std::string& out = FWriter.Buffer();
  out += "\r\n";
  // Starts at 1 because the document scope adds no indentation: inside one array the stack size is
  // 2, which gives one FIndent.
  for (int i = 1; i < FStackSize; ++i) out += FIndent;
}

void TVgJSONWriter::WriteQuoted(std::string_view Value) {
  std::string& out = FWriter.Buffer();
  out += '"';
  ROziVerav::AppendEscaped(out, Value);
  out += '"';
}

void TVgJSONWriter::WritePendingName() {
  TScope& top = Top();
  // WriteName does not look at the scope, so a name given in an array or at document level is
  // refused here, when the next value arrives.
  if (top != scEmptyObject && top != scNonEmptyObject) throw ECannotWriteName();
  if (top == scNonEmptyObject) FWriter.Write(',');
  LineBreak();
  top = scDanglingName;
  WriteQuoted(FDeferredName);
  FDeferredName.clear();
  FHasDeferredName = false;
}

void TVgJSONWriter::ValueCheck(bool isOpen) {
  TScope& top = Top();
  switch (top) {
    case scEmptyDocument:
      if (!isOpen) throw EObjectOrArrayExpected();
      top = scNonEmptyDocument;
      break;
    case scEmptyArray:
      top = scNonEmptyArray;
      LineBreak();
      break;
    case scNonEmptyArray:
      FWriter.Write(',');
      LineBreak();
      break;
    case scDanglingName:
      FWriter.Write(FSeparator);
      top = scNonEmptyObject;
      break;
    case scNonEmptyDocument:
      throw EMultipleRootNotAllowed();
    case scEmptyObject:
    case scNonEmptyObject:
      throw EInvalidNesting();
  }
}

TVgJSONWriter& TVgJSONWriter::WriteBeginObject() {
  BeforeValue(true);
  Push(scEmptyObject);
  FWriter.Write('{');
  return *this;
}

TVgJSONWriter& TVgJSONWriter::WriteBeginArray() {
  BeforeValue(true);
  Push(scEmptyArray);
  FWriter.Write('[');
  return *this;
}

TVgJSONWriter& TVgJSONWriter::Close(TScope emptyScope, TScope nonEmptyScope, char bracket) {
  const TScope top = Top();
  if (top != emptyScope && top != nonEmptyScope) {
    // A name given inside an object and never followed by its value.
    if (FHasDeferredName && emptyScope == scEmptyObject && top == scDanglingName) throw EMissingValue();
    throw EInvalidNesting();
  }
  // WriteName leaves the scope unchanged, so an object whose last name got no value passes the
  // test above and is caught here.
  if (FHasDeferredName) throw EMissingValue();
  --FStackSize;
  // The scope is popped first, so the bracket lines up with the parent's level; an empty pair
  // stays together as {} or [].
  if (top == nonEmptyScope) LineBreak();
  FWriter.Write(bracket);
  return *this;
}

TVgJSONWriter& TVgJSONWriter::WriteEndObject() { return Close(scEmptyObject, scNonEmptyObject, '}'); }

TVgJSONWriter& TVgJSONWriter::WriteEndArray() { return Close(scEmptyArray, scNonEmptyArray, ']'); }

TVgJSONWriter& TVgJSONWriter::WriteName(std::string_view Name) {
  if (Name.empty()) throw EEmptyName();
  if (FHasDeferredName) throw EMissingValue();
  if (FStackSize == 0) throw EEmptyJson();
  FDeferredName.assign(Name);
  FHasDeferredName = true;
  return *this;
}

TVgJSONWriter& TVgJSONWriter::WriteString(std::string_view Value) {
  BeforeValue();
  WriteQuoted(Value);
  return *this;
}

// Value goes between the quotes unescaped, so the caller must pass text that is already valid
// inside a JSON string.
TVgJSONWriter& TVgJSONWriter::WriteRawString(std::string_view Value) {
  BeforeValue();
  std::string& out = FWriter.Buffer();
  out += '"';
  out.append(Value);
  out += '"';
  return *this;
}

TVgJSONWriter& TVgJSONWriter::WriteBoolean(bool Value) {
  BeforeValue();
  FWriter.Write(Value ? std::string_view("true") : std::string_view("false"));
  return *this;
}

TVgJSONWriter& TVgJSONWriter::WriteNull() {
  BeforeValue();
  FWriter.Write(std::string_view("null"));
  return *this;
}

TVgJSONWriter& TVgJSONWriter::WriteInteger(int64_t Value) {
  BeforeValue();
  // The longest int64_t text, -9223372036854775808, has 20 characters, so to_chars cannot run out
  // of room and ec needs no test.
  char buf[24];
  auto [p, ec] = std::to_chars(buf, buf + sizeof buf, Value);
  (void)ec;
  FWriter.Write(std::string_view(buf, static_cast<size_t>(p - buf)));
  return *this;
}

TVgJSONWriter& TVgJSONWriter::WriteDouble(double Value) {
  // These cases return before BeforeValue because WriteRawString calls it itself; running it twice
  // would count one value as two.
  if (std::isnan(Value)) return WriteRawString("NaN");
  if (std::isinf(Value)) return WriteRawString(Value > 0 ? "INF" : "-INF");
  BeforeValue();
  vg_detail::AppendRoundTripDot(FWriter.Buffer(), Value);
  return *this;
}

void TVgJSONWriter::Close() {
  if (FStackSize != 1 || FStack[0] != scNonEmptyDocument) throw EInvalidNesting();
}

}  // namespace tidewell
