#pragma once

// NMEA 2000 messages and the PGN database: the database's side of a message's definition lookup, the
// definition a message resolved, and building a message's data from data sources through a definition.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "definitions/pgn_database.h"
#include "definitions/pgn_header.h"
#include "messages/data_source.h"
#include "messages/n2k_message.h"
#include "messages/n2k_msg_definition.h"

namespace tidewell {

// A database definition (or a per-message copy of one) bound to one message's bytes.
class TN2kMessageDefinition final : public IN2kMsgDefinition {
 public:
  TN2kMessageDefinition(TPGNHeaderPtr AHeader, const std::vector<uint8_t>& Body, uint32_t HeaderLen, uint32_t MsgLen);
  // The same definition and field positions over the bytes of a copied message.
  TN2kMessageDefinition(const TN2kMessageDefinition& Other, const std::vector<uint8_t>& Body);

  const TPGNHeader& Header() const { return *FHeader; }
  const TN2kMsgData& MsgData() const { return FMsgData; }

  const std::string& GetDescription() const override;
  uint8_t GetSourceIdentifierField1() const override;
  uint32_t GetFieldCount() const override;
  double GetFieldValue(uint32_t iField) const override;
  uint32_t GetFieldAsUint(uint32_t iField) const override;
  uint32_t GetFieldAsMaskedUint(uint32_t iField) const override;
  uint64_t GetFieldAsUint64(uint32_t iField) const override;
  uint8_t GetFieldByteLen(uint32_t iField) const override;
  std::vector<uint8_t> GetFieldRawData(uint32_t iField) const override;
  std::string GetFieldAsStr(uint32_t iField) const override;
  std::string GetAsValueStr(uint32_t iField, const TFormatSettings& Fmt) const override;
  uint32_t GetSourceIdentifier1Value() const override;
  std::string GetFriendlyName() const override;
  void AppendFriendlyName(std::string& Out) const override;
  std::string GetFieldParsedData(uint32_t iField, const std::string& NewLine,
                                 bool UseDefFieldFriendlyName) const override;
  void AppendFieldParsedData(uint32_t iField, std::string& Out, std::string_view NewLine,
                             bool UseDefFieldFriendlyName) const override;
  void AppendParsedFieldLines(TParsedLines& Out) const override;
  std::string GetFieldAsHtml(uint32_t iField, bool UseDefFieldFriendlyName) const override;
  std::unique_ptr<IN2kMsgDefinition> CopyFor(const std::vector<uint8_t>& Body) const override;
  IN2kMsgDefinition* CopyInto(const std::vector<uint8_t>& Body, void* Place, size_t PlaceSize) const override;

 private:
  friend IN2kMsgDefinition* PlaceN2kMessageDefinition(const TN2kDefinitionRequest& Request, void* Place,
                                                      size_t PlaceSize);

  TPGNHeaderPtr FHeader;
  TN2kMsgData FMsgData;
};

// The definition of a message: the database's definition of its PGN and manufacturer (the generic proprietary
// one for an unknown proprietary PGN); for PGN 60416 the form chosen by its control byte, for PGN 126208 (not
// as a raw CAN frame) the form chosen by its function code. Built in Place (a message's definition slot, at
// least sizeof(TN2kMessageDefinition) bytes); null, with nothing built, when there is none.
IN2kMsgDefinition* PlaceN2kMessageDefinition(const TN2kDefinitionRequest& Request, void* Place, size_t PlaceSize);

// Installs PlaceN2kMessageDefinition as the messages' definition lookup. Called once while the program starts,
// after the PGN database is built.
void InitN2kMessageDefinitions();

// The definition and field data a message resolved; null without one.
const TPGNHeader* MessagePGNHeader(const TN2kMessage& Msg);
const TN2kMsgData* MessageFieldData(const TN2kMessage& Msg);

// Rebuilds the message's data from data sources, field i + 1 from FieldData[i] (a missing or disabled source
// writes not available): with the definition the message resolved (a proprietary PGN's for its manufacturer),
// else the database's definition of the message's PGN (nothing changes without one); or with the definition
// and field list given. The lengths are left to EndMsg.
void SetMsgData(TN2kMessage& Msg, std::span<const IDataSourcePtr> FieldData);
void SetMsgData(TN2kMessage& Msg, const TPGNHeader* PGNHeader, std::span<const TN2kPGNFieldInfo> Fields,
                std::span<const IDataSourcePtr> FieldData);
// Writes one field through the field object at the message's MsgBitLen and moves MsgBitLen past it: a numeric
// field the source's value (not available without an enabled source), a field shown only as text its
// not-available form, so the fields after it stay in place.
void AddFieldData(TN2kMessage& Msg, const TN2kPGNField& Field, const IDataSource* DS);

}  // namespace tidewell
