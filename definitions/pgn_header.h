#pragma once

// One NMEA 2000 PGN definition (TPGNHeader) and one message's bytes with the positions of its fields
// (TN2kMsgData).
//
// A definition lists its fields with their bit positions; it may have one repeating group of fields (its
// repetition count read from a count field, or filling the rest of the message), trailing fields after the
// group, variable-length texts that move every later field, an instance field and up to two identity fields.
// Given a message and a 1-based field number the definition finds the field object and the field's bit
// position in that message and reads the value through it.
//
// Sharing: database definitions are built once at start-up and only read afterwards, from every thread.
// Field objects are shared between definitions (copies share their source's objects, several definitions share
// the proprietary header fields) and are held by shared ownership, so no definition frees an object another
// still lists. A per-message copy (Clone) belongs to one message and may receive fields of its own.
//
// A message's position cache is filled lazily by whichever thread reads the message first: the filling runs
// under the message data's own lock and is published with a ready flag, so a message may be read from several
// threads at once; once ready, reads take no lock.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "definitions/pgn_field.h"
#include "foundation/block_pool.h"
#include "foundation/number_text.h"
#include "messages/data_source.h"
#include "messages/raw_message.h"

namespace tidewell {

// Raised while a definition is built wrongly (a field index that differs from its place).
class EPGNDefinitionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// While on, AddField checks that every field's index equals the place it is added at. The compiled-in table
// switches it on while it is built.
void SetFieldIndexCheck(bool On);
bool FieldIndexCheck();

// 0 for no bits; Value unchanged for 32 bits or more; else its low BitCount bits.
constexpr uint32_t MaskUIntBits(uint32_t Value, uint16_t BitCount) {
  if (BitCount == 0) return 0;
  if (BitCount >= 32) return Value;
  return Value & ((uint32_t{1} << BitCount) - 1);
}

// How a parsed line writes its field's value, chosen when the entry is made from the field's kind and class.
enum TParsedValueWay : uint8_t {
  ParsedValueGeneral = 0,  // by the kind's general way (AppendParsedValue)
  ParsedValueNumber,       // a scaled number through the value formatting of its quantity
  ParsedValueScaled,       // the same read by the plain scaled class (its value without a call through it)
  ParsedValueEnumCode,     // an enumeration read as its plain code: "<code>) <row>"
  ParsedValueEnum,         // an enumeration of another class: its value rounded to the code
  ParsedValueOwnText,      // the field's own text (plain numbers, instances, sequence identifiers)
  ParsedValueCodeText,     // the same of the plain unsigned class (its text without a call through it)
};

// One entry of a definition's field list.
struct TN2kPGNFieldInfo {
  std::shared_ptr<const TN2kPGNField> Field;
  // Bit position from the start of the message data, fixed when the field is added: the true position of
  // every field before the repeating group and up to the first variable-length field.
  uint32_t BitOffset = 0;
  // The field object was created for this definition alone (the parameter fields of a per-message copy).
  bool LocalField = false;
  // The HTML view names the field by its Description rather than its friendly name.
  bool UseSimpleDescription = false;
  // The field's IsNumeric, kept for the text views (a property of its class).
  bool Numeric = false;
  // HasParsedHead: ParsedHead holds the parsed line's text before the value. Worked out once when the entry
  // is made, since it depends on the field and the place alone and neither changes afterwards; false when the
  // name takes something from the message (an identity placeholder and the like) and is expanded for each
  // message.
  bool HasParsedHead = false;
  // The caption's length in ParsedHead (after its line break).
  uint8_t ParsedCaptionLength = 0;
  // A TParsedValueWay.
  uint8_t ParsedWay = ParsedValueGeneral;
  // A line break (which ends the line before when the lines of a message are written one after another), the
  // caption of the entry's own place ("\tField  3:\t"), then the field's name and what follows it.
  std::string ParsedHead;

  // ParsedHead without the line break and the caption (a field of a repeating group has a caption of its own
  // in a message).
  std::string_view ParsedName() const { return std::string_view(ParsedHead).substr(1u + ParsedCaptionLength); }
};

// One message's bytes and the lazily resolved bit positions of its fields.
class TN2kMsgData {
 public:
  static constexpr uint32_t FieldCountUnknown = 0xFFFFFFFF;
  static constexpr uint16_t PositionUnknown = 0xFFFF;

  // Reads AData, which the caller (the message that owns both) keeps alive for the life of this object.
  // AOffset is the header length (where the field data starts), ALength the bytes in use, header included.
  TN2kMsgData(const std::vector<uint8_t>& AData, uint32_t AOffset, uint32_t ALength);
  // A deep copy: bytes, positions, counts and cache.
  TN2kMsgData(const TN2kMsgData& Other);
  // Other's positions, counts and cache over AData (a copied message that carries the same field data).
  TN2kMsgData(const TN2kMsgData& Other, const std::vector<uint8_t>& AData);
  TN2kMsgData& operator=(const TN2kMsgData&) = delete;

  // The bytes in use (header included), never more than the array holds.
  TN2kConstBytes Bytes() const;
  uint32_t Offset() const { return FOffset; }
  uint32_t Length() const { return FLength; }
  // The bit index of the data start in the bytes.
  uint32_t BitOffset() const { return FOffset * 8; }
  // Offset <= AOffset < Length (an absolute byte index).
  bool IsInData(uint32_t AOffset) const { return FOffset <= AOffset && AOffset < FLength; }
  // Bytes from an absolute byte index to the end of the message; 0 outside the data.
  uint32_t LengthAfter(uint32_t AOffset) const { return IsInData(AOffset) ? FLength - AOffset : 0; }

  // The field count as last computed, FieldCountUnknown when not known.
  uint32_t FieldCount() const { return FFieldCount.load(std::memory_order_acquire); }
  // Sets the count from outside (after fields were added to this message's own definition): the next access
  // prepares the position cache and the repetition count again. Only while the message is not yet shared
  // between threads.
  void SetFieldCount(uint32_t AFieldCount);
  // Repetitions of the repeating group, -1 while not known.
  int32_t RepeatingCount() const { return FRepeatingCount.load(std::memory_order_acquire); }
  bool FieldDataOffsetsReady() const { return FReady.load(std::memory_order_acquire); }
  // A copy of the position cache (bit positions from the data start, PositionUnknown where not resolved).
  std::vector<uint16_t> FieldDataOffsets() const;

 private:
  friend class TPGNHeader;

  const std::vector<uint8_t>* FData;
  std::vector<uint8_t> FOwnData;  // the bytes of a deep copy
  uint32_t FOffset;
  uint32_t FLength;

  // The lazily filled part. Written only under FLock; FFieldDataOffsets is read without the lock once FReady
  // is set (release/acquire), and while not ready only under the lock.
  mutable std::mutex FLock;
  mutable std::atomic<uint32_t> FFieldCount{FieldCountUnknown};
  mutable std::atomic<int32_t> FRepeatingCount{-1};
  mutable std::atomic<bool> FReady{false};
  // From the block pool: one per message read.
  mutable std::vector<uint16_t, TBlockPoolAllocator<uint16_t>> FFieldDataOffsets;
};

// A field of a message found by its number: the entry that describes it and its bit position from the data
// start.
struct TResolvedField {
  const TN2kPGNFieldInfo* Entry = nullptr;
  uint32_t Position = 0;

  const TN2kPGNField& Field() const { return *Entry->Field; }
};

class TPGNHeader {
 public:
  static constexpr uint16_t NoField = 0xFFFF;
  static constexpr uint8_t NoSourceIdentifier = 0xFF;

  // AFieldCount is the initial capacity of the field list; ADefaultPeriod N2kUInt32NA means none.
  TPGNHeader(uint32_t APGN, std::string ADescription, std::string AFriendlyName, std::string ADefFieldFriendlyName,
             uint8_t APriority, uint32_t ADefaultPeriod, uint16_t ADataLength, uint16_t AFieldCount,
             uint16_t AProprietaryFilter);
  virtual ~TPGNHeader() = default;

  TPGNHeader(const TPGNHeader&) = delete;
  TPGNHeader& operator=(const TPGNHeader&) = delete;

  // ---- Building

  // Appends a field. AFieldIndex 0xFFFF expects the field's own FieldIndex (checked against the place while
  // FieldIndexCheck is on: "Invalid field index 4 for PGN 130306"). The field starts at the previous field's
  // position plus AStepBits, or plus the previous field's BitLength when AStepBits is 0xFFFF; with AByteAlign
  // the step is rounded up to whole bytes. An instance field becomes InstanceField, an identity field (with
  // ARegisterSourceId) SourceIdentifier1 or else SourceIdentifier2, the first variable-length field
  // FirstVarLenField.
  void AddField(std::shared_ptr<const TN2kPGNField> AField, bool ALocalField = false,
                bool AUseSimpleDescription = false, uint16_t AFieldIndex = NoField, bool ARegisterSourceId = true,
                bool AByteAlign = false, uint16_t AStepBits = NoField);

  // Fixes RepeatedFieldCount and ExtraFieldCount from the group settings (both 0 without a group), once every
  // field is added, while the definition is built. Reads never store them: for a definition whose sizes are
  // still open they work the sizes out into locals (GroupLayout), so a shared definition is never written.
  void DeriveGroupSizes();

  // A new definition with this one's fields and settings and the given texts; APGN 0 keeps the PGN and
  // AProprietaryFilter 0 the filter.
  std::unique_ptr<TPGNHeader> CopyAs(std::string ADescription, std::string AFriendlyName, uint32_t APGN = 0,
                                     uint16_t AProprietaryFilter = 0) const;
  std::unique_ptr<TPGNHeader> CopyAsPGN(uint32_t APGN, std::string ADescription, std::string AFriendlyName,
                                        uint16_t AProprietaryFilter = 0) const;
  // A per-message copy (StaticObject false) that one message owns.
  std::unique_ptr<TPGNHeader> Clone() const;

  // ---- The definition

  const std::string& RawDescription() const { return Description; }
  uint16_t GetFixedFieldCount() const { return FFixedFieldCount; }
  const std::vector<TN2kPGNFieldInfo>& Fields() const { return FFields; }
  // Entry n (1-based) of the list, nullptr for 0, a number past FixedFieldCount or an empty entry.
  const TN2kPGNFieldInfo* FieldEntry(uint32_t n) const;
  bool StaticObject() const { return FStaticObject; }
  const TFormatSettings& FormatSettings() const { return DotFormatSettings(); }
  uint16_t GetInstanceField() const { return InstanceField; }
  bool HasSourceIdentifier1() const { return SourceIdentifier1 != NoSourceIdentifier; }
  bool HasVarLenFields() const { return FirstVarLenField != NoField; }
  // The group's first field, fields per repetition and trailing fields, worked out from the settings
  // (P is NoField and the sizes 0 without a group).
  void GroupLayout(uint16_t& P, uint16_t& C, uint16_t& E) const;

  // The field in the layout messages are built with: numbers up to FixedFieldCount are entries, a number
  // past them is a field of the repeating group; nullptr for 0 and past the list without a group.
  const TN2kPGNField* GetFieldObject(uint32_t FieldIndex) const;
  // The entry GetFieldObject takes its field from.
  const TN2kPGNFieldInfo* GetFieldObjectEntry(uint32_t FieldIndex) const;
  // Description of entry FieldIndex, "unknown" outside 1 to FixedFieldCount.
  std::string GetFieldDescription(uint32_t FieldIndex) const;
  // A numeric field's own range and result; otherwise Min = Max = 0 and false.
  bool GetFieldRange(uint32_t FieldIndex, double& Min, double& Max) const;

  // ---- A message's fields (numbers from 1, repeating groups expanded)

  // Number of fields of that message: (P - 1) + R x C + E with a group, FixedFieldCount without. The count
  // field and the group start are read where this message puts them (after any variable text before them),
  // and a count is bounded by the repetitions the data can hold. 0 without data.
  virtual uint16_t GetFieldCount(const TN2kMsgData* N2kMsgData) const;
  // Finds the entry and position of field FieldIndex; false when it does not resolve.
  bool ResolveField(const TN2kMsgData* N2kMsgData, uint32_t FieldIndex, TResolvedField& Resolved) const;
  // Completes the message's position cache.
  void ResolveAllFieldDataOffsets(const TN2kMsgData* N2kMsgData) const;

  // N2kDoubleNA when the field does not resolve.
  double GetValue(const TN2kMsgData* N2kMsgData, uint32_t FieldIndex) const;
  // The value rounded half to even when available and within 0 .. 4294967295, else 0xFFFFFFFF.
  uint32_t GetAsUInt(const TN2kMsgData* N2kMsgData, uint32_t FieldIndex) const;
  // GetAsUInt cut to the field's bit length; 0xFFFFFFFF when the field does not resolve.
  uint32_t GetAsMaskedUInt(const TN2kMsgData* N2kMsgData, uint32_t FieldIndex) const;
  uint64_t GetAsUInt64(const TN2kMsgData* N2kMsgData, uint32_t FieldIndex) const;
  // The field's byte length in this message (low 8 bits), 0 when it does not resolve.
  uint8_t GetFieldByteLen(const TN2kMsgData* N2kMsgData, uint32_t FieldIndex) const;
  // The field's bytes: from the message for a field on a byte boundary, else the low bytes of its rounded
  // value (at most 4).
  std::vector<uint8_t> GetFieldRawData(const TN2kMsgData* N2kMsgData, uint32_t FieldIndex) const;
  // Plain value text for export: a text field's own text; empty for reserved fields, not-available and
  // out-of-range values and fields that do not resolve; else the general format with Fmt.
  std::string GetAsValueStr(const TN2kMsgData* N2kMsgData, uint32_t FieldIndex, const TFormatSettings& Fmt) const;
  // GetAsUInt of the first identity field, 0xFFFFFFFF without one.
  uint32_t GetSourceIdentifier1Value(const TN2kMsgData* N2kMsgData) const;

  // Writes a numeric field from the source (N2kDoubleNA when the source is missing or disabled) at BitOffset
  // and moves BitOffset past it. A field shown only as text (text, hexadecimal, NAME) takes no value from a
  // source but still takes its room, written in its not-available form; a missing field writes nothing and
  // leaves BitOffset.
  void SetFieldData(const TN2kPGNField* Field, IDataSource* Data, TN2kBytes Bytes, uint16_t& BitOffset) const;
  void SetFieldData(uint32_t FieldIndex, IDataSource* Data, TN2kBytes Bytes, uint16_t& BitOffset) const;

  // ---- Texts (field values, parsed lines, HTML rows and name templates)

  // "NA" when the field does not resolve, else FormatFieldValue.
  std::string GetAsStr(const TN2kMsgData* N2kMsgData, uint32_t FieldIndex) const;
  // The same appended to Out.
  void AppendAsStr(const TN2kMsgData* N2kMsgData, uint32_t FieldIndex, std::string& Out) const;
  // One line of the parsed view; "Unknown field" when the field does not resolve.
  std::string GetFieldParsedData(const TN2kMsgData* N2kMsgData, uint32_t FieldIndex, const std::string& NewLine,
                                 bool UseDefFieldFriendlyName) const;
  // The same appended to Out.
  virtual void AppendFieldParsedData(const TN2kMsgData* N2kMsgData, uint32_t FieldIndex, std::string& Out,
                                     std::string_view NewLine, bool UseDefFieldFriendlyName) const;
  // The parsed view's lines of every field of the message: per field its caption ("\tField %2u:\t"), the
  // text of AppendFieldParsedData with "\r\t\t  " before each continuation line, and a line end. A field whose
  // value cannot be read raises, with the lines of the fields before it complete.
  void AppendParsedFieldLines(const TN2kMsgData* N2kMsgData, TParsedLines& Out) const;
  // The cells of one HTML row; a cell "Unknown field" spanning four columns when the field does not resolve.
  virtual std::string GetFieldAsHtml(const TN2kMsgData* N2kMsgData, uint32_t FieldIndex,
                                     bool UseDefFieldFriendlyName) const;
  // The message's name: FriendlyName (or Description) expanded without a field.
  std::string GetFriendlyName(const TN2kMsgData* N2kMsgData) const;
  void AppendFriendlyName(const TN2kMsgData* N2kMsgData, std::string& Out) const;
  // Replaces the placeholders %%, %ID1%, %ID1Num%, %ID1Hex%, %ID2...%, %Name%, %PGNFriendlyName%, %PGNDesc%
  // and %Field:n%. A template that reaches itself again (a friendly name holding %PGNFriendlyName%) is cut
  // short: past a few nested expansions the placeholder stays as written.
  std::string ExpandTemplate(const std::string& Template, const TN2kMsgData* N2kMsgData,
                             const TN2kPGNField* Field) const;
  // Value text of a resolved field by its kind.
  std::string FormatFieldValue(const TN2kMsgData* N2kMsgData, const TResolvedField& Resolved) const;
  // The same appended to Out.
  void AppendFieldValue(const TN2kMsgData* N2kMsgData, const TResolvedField& Resolved, std::string& Out) const;
  // HTML value cells of a resolved scaled field.
  std::string FormatFieldValueHtml(const TN2kMsgData* N2kMsgData, const TResolvedField& Resolved) const;
  std::string GetDeviceFunctionText(const TN2kMsgData* N2kMsgData, const TResolvedField& Resolved) const;
  std::string GetAlertSubSystemText(const TN2kMsgData* N2kMsgData, const TResolvedField& Resolved) const;
  std::string GetAlertIDText(const TN2kMsgData* N2kMsgData, const TResolvedField& Resolved) const;

  // ---- Data (assigned while the definition is built; read-only once it is shared)

  uint32_t PGN;
  std::string Description;
  std::string FriendlyName;
  std::string DefFieldFriendlyName;
  uint8_t Priority;
  uint32_t DefaultPeriod;
  uint16_t DataLength;
  uint16_t InstanceField = NoField;
  uint16_t RepeatingCountField = NoField;
  uint16_t FirstRepeatingField = NoField;
  uint16_t RepeatedFieldCount = NoField;
  uint16_t ExtraFieldCount = NoField;
  uint32_t RepeatedFieldsLen = 0;
  uint16_t FirstVarLenField = NoField;
  uint16_t ProprietaryFilter;
  uint8_t SourceIdentifier1 = NoSourceIdentifier;
  uint8_t SourceIdentifier2 = NoSourceIdentifier;
  bool HideFromList = false;

 private:
  struct TExpandBudget;

  // The entry describing message field n (repeating groups expanded), nullptr when there is none.
  const TN2kPGNFieldInfo* MessageFieldEntry(const TN2kMsgData& d, uint32_t n) const;
  int32_t RepetitionsOf(const TN2kMsgData& d) const;
  // The repetitions read from the message, -1 when they cannot be told yet.
  int32_t ReadRepetitions(const TN2kMsgData& d) const;
  // The position of entry n of the part before the group in this message (variable texts before it
  // measured); false when a text's length cannot be read.
  bool FixedPartPosition(const TN2kMsgData& d, uint32_t n, uint32_t& Position) const;
  // FixedPartPosition of an entry after a variable text (the walk over the fields before it).
  bool WalkedPartPosition(const TN2kMsgData& d, uint32_t n, const TN2kPGNFieldInfo& Target, uint32_t& Position) const;
  void FillFieldDataOffsets(const TN2kMsgData& d) const;
  bool ReadCachedPosition(const TN2kMsgData& d, uint32_t n, TResolvedField& Resolved) const;
  double ResolvedValue(const TN2kMsgData& d, const TResolvedField& r) const;
  std::string ResolvedOwnText(const TN2kMsgData& d, const TResolvedField& r) const;
  void AppendResolvedOwnText(const TN2kMsgData& d, const TResolvedField& r, std::string& Out) const;
  const std::string& FieldName(const TResolvedField& r, bool UseDefFieldFriendlyName, bool Html) const;
  // The parsed line's text before the field's value.
  // FieldNumber is the field's place in the message (its repetition of the group), 0 when not known.
  void AppendParsedHead(const TN2kMsgData* d, const TResolvedField& r, bool UseDefFieldFriendlyName,
                        uint32_t FieldNumber, std::string& Out) const;
  // Sets the entry's ParsedHead (the caption of place n and AppendParsedHead without a definition's default
  // name) when the name does not depend on the message, else clears it.
  void SetFixedParsedHead(TN2kPGNFieldInfo& Entry, uint32_t n) const;
  // The parsed line's text after its head.
  void AppendParsedValue(const TN2kMsgData* d, const TResolvedField& r, std::string& Out,
                         std::string_view NewLine) const;
  // ExpandTemplate appended to Out; a template without placeholders is copied as it is. FieldNumber is the
  // place in the message of the field being named (0 when not known): inside a repetition of the group,
  // %Field:n% of a field of the repeating set names that field of the same repetition.
  void AppendExpanded(const std::string& Template, const TN2kMsgData* d, const TN2kPGNField* Field,
                      uint32_t FieldNumber, std::string& Out) const;
  // The message field that %Field:n% names in a template of the field at place FieldNumber.
  uint32_t TemplateFieldNumber(const TN2kMsgData* d, uint32_t n, uint32_t FieldNumber) const;
  std::string Expand(const std::string& Template, const TN2kMsgData* d, const TN2kPGNField* Field,
                     TExpandBudget& Budget) const;
  // Expand appended to result.
  void ExpandInto(std::string& result, const std::string& Template, const TN2kMsgData* d, const TN2kPGNField* Field,
                  TExpandBudget& Budget) const;
  std::string FriendlyNameBounded(const TN2kMsgData* d, TExpandBudget& Budget) const;

  uint16_t FFixedFieldCount = 0;
  std::vector<TN2kPGNFieldInfo> FFields;
  bool FStaticObject = true;
};

// Value as Cardinal: v rounded half to even when available and within 0 .. 4294967295, else 0xFFFFFFFF.
uint32_t N2kValueAsUInt(double v);

// Named bits of Value as text: per key 0, 1, 2 ... of the table while it has the key, NewLine, the key's text,
// ": " and "on" or "off".
std::string FormatBitFlags(uint32_t Value, const TN2kEnumDescriptions* Table, const std::string& NewLine);
void AppendBitFlags(std::string& Out, uint32_t Value, const TN2kEnumDescriptions* Table, std::string_view NewLine);
// The same as an HTML table.
std::string FormatBitFlagsHtml(uint32_t Value, const TN2kEnumDescriptions* Table);
// "<td  colspan=\"2\">" + Text + "</td>".
std::string HtmlSpan2Cell(const std::string& Text);

}  // namespace tidewell
