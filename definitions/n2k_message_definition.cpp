/*
 * Ties a PGN header to the bytes of one message and answers field queries by handing the header
 * that message's field data. A definition request goes to the installed placer, which finds a
 * header, builds the definition in storage the caller provides, and may then swap the header for
 * one picked by content. Copies over another message's bytes are made on the heap or in provided
 * storage. In the other direction, the free functions at the end write data source values into a
 * message through a header or a single field object.
 */
#include "definitions/n2k_message_definition.h"

#include <new>

namespace tidewell {

// Every message read builds its definition inside itself (see TN2kDefinitionSlot).
static_assert(sizeof(TN2kMessageDefinition) <= N2kDefinitionPlaceSize);
// Placement new does not check alignment, so a member needing stricter alignment than max_align_t
// has to fail here at compile time.
static_assert(alignof(TN2kMessageDefinition) <= alignof(std::max_align_t));

TN2kMessageDefinition::TN2kMessageDefinition(TPGNHeaderPtr AHeader, const std::vector<uint8_t>& Body,
                                             uint32_t HeaderLen, uint32_t MsgLen)
    : FHeader(std::move(AHeader)), FMsgData(Body, HeaderLen, MsgLen) {}

// Other keeps its header: the copy gets its own pointer through AcquirePGNHeader, and a form
// chosen by content is carried over without being selected again.
TN2kMessageDefinition::TN2kMessageDefinition(const TN2kMessageDefinition& Other, const std::vector<uint8_t>& Body)
    : FHeader(AcquirePGNHeader(Other.FHeader.get())), FMsgData(Other.FMsgData, Body) {}

const std::string& TN2kMessageDefinition::GetDescription() const {
  return FHeader->Description;
}

uint8_t TN2kMessageDefinition::GetSourceIdentifierField1() const {
  return FHeader->SourceIdentifier1;
}

uint32_t TN2kMessageDefinition::GetFieldCount() const {
  return FHeader->GetFieldCount(&FMsgData);
}

double TN2kMessageDefinition::GetFieldValue(uint32_t iField) const {
  return FHeader->GetValue(&FMsgData, iField);
}

uint32_t TN2kMessageDefinition::GetFieldAsUint(uint32_t iField) const {
  return FHeader->GetAsUInt(&FMsgData, iField);
}

uint32_t TN2kMessageDefinition::GetFieldAsMaskedUint(uint32_t iField) const {
  return FHeader->GetAsMaskedUInt(&FMsgData, iField);
}

uint64_t TN2kMessageDefinition::GetFieldAsUint64(uint32_t iField) const {
  return FHeader->GetAsUInt64(&FMsgData, iField);
}

uint8_t TN2kMessageDefinition::GetFieldByteLen(uint32_t iField) const {
  return FHeader->GetFieldByteLen(&FMsgData, iField);
}

std::vector<uint8_t> TN2kMessageDefinition::GetFieldRawData(uint32_t iField) const {
  return FHeader->GetFieldRawData(&FMsgData, iField);
}

std::string TN2kMessageDefinition::GetFieldAsStr(uint32_t iField) const {
  return FHeader->GetAsStr(&FMsgData, iField);
}

std::string TN2kMessageDefinition::GetAsValueStr(uint32_t iField, const TFormatSettings& Fmt) const {
  return FHeader->GetAsValueStr(&FMsgData, iField, Fmt);
}

uint32_t TN2kMessageDefinition::GetSourceIdentifier1Value() const {
  return FHeader->GetSourceIdentifier1Value(&FMsgData);
}

std::string TN2kMessageDefinition::GetFriendlyName() const {
  return FHeader->GetFriendlyName(&FMsgData);
}

void TN2kMessageDefinition::AppendFriendlyName(std::string& Out) const {
  FHeader->AppendFriendlyName(&FMsgData, Out);
}

void TN2kMessageDefinition::AppendFieldParsedData(uint32_t iField, std::string& Out, std::string_view NewLine,
                                                  bool UseDefFieldFriendlyName) const {
  FHeader->AppendFieldParsedData(&FMsgData, iField, Out, NewLine, UseDefFieldFriendlyName);
}

std::string TN2kMessageDefinition::GetFieldParsedData(uint32_t iField, const std::string& NewLine,
                                                      bool UseDefFieldFriendlyName) const {
  return FHeader->GetFieldParsedData(&FMsgData, iField, NewLine, UseDefFieldFriendlyName);
}

void TN2kMessageDefinition::AppendParsedFieldLines(TParsedLines& Out) const {
  FHeader->AppendParsedFieldLines(&FMsgData, Out);
}

std::string TN2kMessageDefinition::GetFieldAsHtml(uint32_t iField, bool UseDefFieldFriendlyName) const {
  return FHeader->GetFieldAsHtml(&FMsgData, iField, UseDefFieldFriendlyName);
}

std::unique_ptr<IN2kMsgDefinition> TN2kMessageDefinition::CopyFor(const std::vector<uint8_t>& Body) const {
  return std::make_unique<TN2kMessageDefinition>(*this, Body);
}

IN2kMsgDefinition* TN2kMessageDefinition::CopyInto(const std::vector<uint8_t>& Body, void* Place,
                                                   size_t PlaceSize) const {
  // Refuses before anything is constructed, so on null the storage holds no new object to destroy.
  if (PlaceSize < sizeof(TN2kMessageDefinition)) return nullptr;
  return ::new (Place) TN2kMessageDefinition(*this, Body);
}

IN2kMsgDefinition* PlaceN2kMessageDefinition(const TN2kDefinitionRequest& Request, void* Place, size_t PlaceSize) {
  if (!Request.Body || PlaceSize < sizeof(TN2kMessageDefinition)) return nullptr;
  const TPGNHeader* header = FindPGNHeader(Request.PGN, Request.ProprietaryID);
  // The generic header is used only when ProprietaryID is not 0. An unknown PGN with ProprietaryID
  // 0 ends in null.
  if (!header && Request.ProprietaryID != 0) header = ProprietaryPGNHeader;
  if (!header) return nullptr;
  auto* definition =
      ::new (Place) TN2kMessageDefinition(TPGNHeaderPtr(header), *Request.Body, Request.HeaderLen, Request.MsgLen);
  // The forms chosen by content read the message through its field data, so they are picked once it exists.
  try {
    // Stays null for other PGNs, and then the header found above is kept.
    TPGNHeaderPtr form;
    if (Request.PGN == 60416)
      form = SelectTPConnectionHeader(&definition->FMsgData);
    else if (Request.PGN == 126208 && !Request.RawCAN)
      form = SelectGroupFunctionHeader(&definition->FMsgData);
    if (form) definition->FHeader = std::move(form);
  } catch (...) {
    // Unwinding does not destroy an object made by placement new, and the caller gets no pointer
    // to it when this throws, so its members must be released here.
    definition->~TN2kMessageDefinition();
    throw;
  }
  return definition;
}

void InitN2kMessageDefinitions() {
  SetN2kDefinitionPlacer(PlaceN2kMessageDefinition);
}

const TPGNHeader* MessagePGNHeader(const TN2kMessage& Msg) {
  // dynamic_cast passes null through, so a message without a definition and one with another
  // IN2kMsgDefinition type both give null.
  const auto* d = dynamic_cast<const TN2kMessageDefinition*>(Msg.ResolvePGNHeader());
  return d ? &d->Header() : nullptr;
}

const TN2kMsgData* MessageFieldData(const TN2kMessage& Msg) {
  const auto* d = dynamic_cast<const TN2kMessageDefinition*>(Msg.ResolvePGNHeader());
  return d ? &d->MsgData() : nullptr;
}

void SetMsgData(TN2kMessage& Msg, std::span<const IDataSourcePtr> FieldData) {
  // The message's own definition (a manufacturer's layout of a proprietary PGN, the form its content chose);
  // the database's definition of the PGN only for a message that has none, such as one still being built.
  const TPGNHeader* header = MessagePGNHeader(Msg);
  if (!header) header = FindPGNHeader(Msg.PGN(), 0);
  if (!header) return;
  // One Position is passed along for the whole run, so the sources have to be in field order.
  // Field numbers start at 1: FieldData[0] goes to field 1, FieldData[2] to field 3. A null source
  // is still passed on, not skipped.
  Msg.RewriteData([&](TN2kBytes Body, uint16_t& Position) {
    for (size_t i = 0; i < FieldData.size(); ++i)
      header->SetFieldData(static_cast<uint32_t>(i + 1), FieldData[i].get(), Body, Position);
  });
}

void SetMsgData(TN2kMessage& Msg, const TPGNHeader* PGNHeader, std::span<const TN2kPGNFieldInfo> Fields,
                std::span<const IDataSourcePtr> FieldData) {
  if (!PGNHeader) return;
  Msg.RewriteData([&](TN2kBytes Body, uint16_t& Position) {
    // Stops at the shorter list: with 10 sources and 8 fields, the last 2 sources are not written.
    for (size_t i = 0; i < FieldData.size() && i < Fields.size(); ++i)
      PGNHeader->SetFieldData(Fields[i].Field.get(), FieldData[i].get(), Body, Position);
  });
}

void AddFieldData(TN2kMessage& Msg, const TN2kPGNField& Field, const IDataSource* DS) {
  // The checks are joined before the choice is made, so GetValue is called only on an enabled
  // source of a numeric field.
  const double value = Field.IsNumeric() && DS && DS->GetEnabledExt() ? DS->GetValue() : N2kDoubleNA;
  Msg.AddFieldBits(static_cast<uint16_t>(Field.BuiltBitLength()),
                   [&](TN2kBytes Body, uint16_t Position) { Field.SetValue(value, Body, Position); });
}

}  // namespace tidewell
