#pragma once

// What an NMEA 2000 message asks of its PGN definition, and how it finds one.
//
// The definitions live in the PGN database (definitions/), a layer above the messages. The database installs
// its lookup here while the program starts; a message then finds its definition on first need and keeps it,
// bound to the message's own bytes, for the rest of its life.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/number_text.h"

namespace tidewell {

class TParsedLines;

// A PGN definition bound to the bytes of one message. Field numbers count from 1, repeating groups expanded.
// Safe to read from several threads at once.
class IN2kMsgDefinition {
 public:
  virtual ~IN2kMsgDefinition() = default;

  // The definition's Description.
  virtual const std::string& GetDescription() const = 0;
  // The number of the definition's first identity field; 0xFF without one.
  virtual uint8_t GetSourceIdentifierField1() const = 0;
  virtual uint32_t GetFieldCount() const = 0;
  virtual double GetFieldValue(uint32_t iField) const = 0;
  virtual uint32_t GetFieldAsUint(uint32_t iField) const = 0;
  virtual uint32_t GetFieldAsMaskedUint(uint32_t iField) const = 0;
  virtual uint64_t GetFieldAsUint64(uint32_t iField) const = 0;
  virtual uint8_t GetFieldByteLen(uint32_t iField) const = 0;
  virtual std::vector<uint8_t> GetFieldRawData(uint32_t iField) const = 0;
  virtual std::string GetFieldAsStr(uint32_t iField) const = 0;
  // The plain value text of the CSV export.
  virtual std::string GetAsValueStr(uint32_t iField, const TFormatSettings& Fmt) const = 0;
  // The value of the first identity field, 0xFFFFFFFF without one.
  virtual uint32_t GetSourceIdentifier1Value() const = 0;
  // The message's name from the definition's name template.
  virtual std::string GetFriendlyName() const = 0;
  // GetFriendlyName appended to Out.
  virtual void AppendFriendlyName(std::string& Out) const { Out += GetFriendlyName(); }
  // One line of the parsed view (continuation lines separated by NewLine).
  virtual std::string GetFieldParsedData(uint32_t iField, const std::string& NewLine,
                                         bool UseDefFieldFriendlyName) const = 0;
  // GetFieldParsedData appended to Out: the text views write every field into one buffer.
  virtual void AppendFieldParsedData(uint32_t iField, std::string& Out, std::string_view NewLine,
                                     bool UseDefFieldFriendlyName) const {
    Out += GetFieldParsedData(iField, std::string(NewLine), UseDefFieldFriendlyName);
  }
  // The parsed view's lines of every field appended to Out: per field its caption ("\tField %2u:\t"), the text
  // of AppendFieldParsedData with "\r\t\t  " before each continuation line, and a line end. A field that
  // cannot be read raises, with the lines of the fields before it complete.
  virtual void AppendParsedFieldLines(TParsedLines& Out) const;
  // The cells of one row of the HTML field table.
  virtual std::string GetFieldAsHtml(uint32_t iField, bool UseDefFieldFriendlyName) const = 0;

  // The same definition bound to a copy of the message's bytes (Body, which outlives the result).
  virtual std::unique_ptr<IN2kMsgDefinition> CopyFor(const std::vector<uint8_t>& Body) const = 0;
  // CopyFor built in Place (PlaceSize bytes, aligned for any scalar) and returned; null when this kind of
  // definition is not built in place (CopyFor then makes the copy). The caller destroys the result by its
  // destructor and never frees it.
  virtual IN2kMsgDefinition* CopyInto(const std::vector<uint8_t>& Body, void* Place, size_t PlaceSize) const {
    (void)Body;
    (void)Place;
    (void)PlaceSize;
    return nullptr;
  }
};

// What a lookup is given: the message's bytes (kept alive by the message for as long as the result lives),
// where its data starts and ends, and its identity.
struct TN2kDefinitionRequest {
  const std::vector<uint8_t>* Body = nullptr;
  uint32_t HeaderLen = 0;
  uint32_t MsgLen = 0;
  uint32_t PGN = 0;
  uint16_t ProprietaryID = 0;
  bool RawCAN = false;
};

// The definition of a message, null when the database has none.
using TN2kDefinitionFinder = std::unique_ptr<IN2kMsgDefinition> (*)(const TN2kDefinitionRequest& Request);
// The same, built in Place (PlaceSize bytes, aligned for any scalar) rather than allocated: the definition
// constructed there, or null when the database has none (nothing constructed).
using TN2kDefinitionPlacer = IN2kMsgDefinition* (*)(const TN2kDefinitionRequest& Request, void* Place,
                                                    size_t PlaceSize);

// Installed once while the program starts, before messages are read; null removes it. Installing one kind
// of lookup removes the other.
void SetN2kDefinitionFinder(TN2kDefinitionFinder Finder);
void SetN2kDefinitionPlacer(TN2kDefinitionPlacer Placer);

// Bytes a message keeps for its definition: the database's definitions are built there.
inline constexpr size_t N2kDefinitionPlaceSize = 144;

// A message's definition: built inside the slot when the installed lookup builds in place (every message read
// is resolved once and its definition lives exactly as long as the message, so it needs no allocation of its
// own), else owned on the heap. Not safe for concurrent use: its message guards it.
class TN2kDefinitionSlot {
 public:
  TN2kDefinitionSlot() = default;
  ~TN2kDefinitionSlot() { Reset(); }
  TN2kDefinitionSlot(const TN2kDefinitionSlot&) = delete;
  TN2kDefinitionSlot& operator=(const TN2kDefinitionSlot&) = delete;

  const IN2kMsgDefinition* Get() const { return FDefinition; }
  // Drops the definition.
  void Reset() noexcept;
  // The definition of Request through the installed lookup, either kind (the slot is emptied first); empty
  // without lookup or definition. A lookup that raises leaves the slot empty.
  void Find(const TN2kDefinitionRequest& Request);
  // Source bound to Body (the slot is emptied first).
  void CopyFrom(const IN2kMsgDefinition& Source, const std::vector<uint8_t>& Body);

 private:
  IN2kMsgDefinition* FDefinition = nullptr;
  bool FInPlace = false;
  alignas(std::max_align_t) unsigned char FPlace[N2kDefinitionPlaceSize];
};

}  // namespace tidewell
