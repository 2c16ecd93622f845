/*
 * Turns static rows of sentence descriptions into definition objects found by formatter, and
 * renders the fields of a sentence through them as text, HTML or export values. A single guarded
 * build fills the code tables, then makes the sentences, whose fields copy the table pointers, and
 * last installs the lookup for messages. When a sentence is shown, a list position selects a field
 * object, and that object finds its own comma position in the sentence text. Each definition keeps
 * its fields and their ready-made line heads in two vectors that must stay the same length.
 */
#include "definitions/nmea0183_definitions.h"

#include <mutex>

#include "definitions/nmea0183_sentence_rows.h"
#include "messages/message_text.h"
#include "messages/nmea0183_text.h"
#include "messages/raw_message.h"

namespace tidewell {

// The static rows refer to such variables by address: the build stores a table through that
// address, and MakeField reads it back later. Nothing here deletes the tables, and fields keep
// bare pointers to them.
TNMEA0183EnumDescriptions* NMEA0183Statuses = nullptr;
TNMEA0183EnumDescriptions* NMEA0183RpmSources = nullptr;
TNMEA0183EnumDescriptions* NMEA0183References = nullptr;
TNMEA0183EnumDescriptions* NMEA0183AngleReferences = nullptr;
TNMEA0183EnumDescriptions* NMEA0183SpeedUnits = nullptr;
TNMEA0183EnumDescriptions* NMEA0183DistanceUnits = nullptr;
TNMEA0183EnumDescriptions* NMEA0183DepthUnits = nullptr;
TNMEA0183EnumDescriptions* NMEA0183GPSQualities = nullptr;
TNMEA0183EnumDescriptions* NMEA0183ModeIndicators = nullptr;
TNMEA0183EnumDescriptions* NMEA0183NavigationalStatuses = nullptr;
TNMEA0183EnumDescriptions* NMEA0183TemperatureUnits = nullptr;
TNMEA0183EnumDescriptions* NMEA0183EastWest = nullptr;
TNMEA0183EnumDescriptions* NMEA0183SelectionModes = nullptr;
TNMEA0183EnumDescriptions* NMEA0183FixModes = nullptr;
TNMEA0183EnumDescriptions* NMEA0183ResidualModes = nullptr;
TNMEA0183EnumDescriptions* NMEA0183OffsetNorthSouth = nullptr;
TNMEA0183EnumDescriptions* NMEA0183OffsetEastWest = nullptr;
TNMEA0183EnumDescriptions* NMEA0183LeftRight = nullptr;
TNMEA0183EnumDescriptions* NMEA0183AngleLeftRight = nullptr;
TNMEA0183EnumDescriptions* NMEA0183ArrivalStatuses = nullptr;
TNMEA0183EnumDescriptions* NMEA0183SatellitePRNs = nullptr;

namespace {

TNMEA0183Definitions& Definitions() {
  static TNMEA0183Definitions definitions;
  return definitions;
}

std::vector<std::string>& DefinitionOrder() {
  // An unordered_map has no order of its own, so the build order is kept beside it.
  static std::vector<std::string> order;
  return order;
}

// Lookup installed for sentence messages.
const INMEA0183MsgHeader* FindHeaderForMessages(std::string_view AMsg) {
  // FindNMEA0183Header returns the derived class, and function pointers with different return
  // types do not convert, so its address could not be installed directly.
  return FindNMEA0183Header(AMsg);
}

std::unique_ptr<TNMEA0183Field> MakeField(const TNMEA0183FieldRow& row) {
  // The pointer is copied at this moment. A table built later would not reach the field, which
  // would then show "unknown", so the code tables have to come first.
  const TNMEA0183EnumDescriptions* codes = row.Enum ? *row.Enum : nullptr;
  switch (row.Kind) {
    case TNMEA0183FieldKind::Enum:
      return std::make_unique<TNMEA0183EnumField>(row.Index, row.Description, codes);
    case TNMEA0183FieldKind::Unit:
      return std::make_unique<TNMEA0183UnitField>(row.Index, row.Description, codes);
    case TNMEA0183FieldKind::Latitude:
      return std::make_unique<TNMEA0183LatitudeField>(row.Index, row.Description);
    case TNMEA0183FieldKind::Longitude:
      return std::make_unique<TNMEA0183LongitudeField>(row.Index, row.Description);
    case TNMEA0183FieldKind::Time:
      return std::make_unique<TNMEA0183TimeField>(row.Index, row.Description);
    case TNMEA0183FieldKind::Date:
      return std::make_unique<TNMEA0183DateField>(row.Index, row.Description);
    case TNMEA0183FieldKind::Value:
      // A std::string must not be made from a null pointer, so a row without a unit gives an empty
      // one.
      return std::make_unique<TNMEA0183ValueField>(row.Index, row.Description, row.Unit ? row.Unit : "");
    case TNMEA0183FieldKind::Text:
      break;
  }
  return std::make_unique<TNMEA0183Field>(row.Index, row.Description);
}

void BuildNMEA0183Enums() {
  for (const TNMEA0183EnumSource& source : NMEA0183EnumSources()) {
    auto* table = new TNMEA0183EnumDescriptions();
    for (const TNMEA0183EnumRow& row : source.Rows) table->Add(row.Code, row.Text);
    *source.Variable = table;
  }
  // Starts empty and is of the locking class, because its rows arrive after the build, while other
  // threads read.
  NMEA0183SatellitePRNs = new TNMEA0183SatellitePRNDescriptions();
}

void BuildSentences() {
  TNMEA0183Definitions& definitions = Definitions();
  for (const TNMEA0183SentenceRow& row : NMEA0183SentenceRows()) {
    auto header = std::make_unique<TNMEA0183MsgHeader>(row.Msg, row.Description);
    for (const TNMEA0183FieldRow& field : row.Fields) header->AddField(MakeField(field), field.IsId);
    // The map takes ownership only of a new formatter; a second row with the same one stops the
    // build.
    if (!definitions.try_emplace(row.Msg, std::move(header)).second) throw ENMEA0183Duplicate();
    DefinitionOrder().emplace_back(row.Msg);
  }
}

}  // namespace

TNMEA0183MsgHeader::TNMEA0183MsgHeader(std::string AMsg, std::string ADescription)
    : FMsg(std::move(AMsg)), FDescription(std::move(ADescription)) {}

void TNMEA0183MsgHeader::AddField(std::unique_ptr<TNMEA0183Field> Field, bool IsId) {
  if (!Field) return;
  if (IsId) {
    // Taken before the push, so it is the position this field is about to get: with two fields in
    // the list it is 2.
    const auto position = static_cast<uint16_t>(Fields.size());
    if (FIdField1 == NMEA0183NoIdField) {
      FIdField1 = position;
    } else if (FIdField2 == NMEA0183NoIdField) {
      FIdField2 = position;
    }
  }
  TLineHead head;
  head.ShowsCode = dynamic_cast<const TNMEA0183EnumField*>(Field.get()) != nullptr;
  AppendFieldCaption(head.Text, Field->Index());
  // Marks where the caption ends, so that one stored text serves both the full line and the form
  // without caption.
  head.DescriptionAt = head.Text.size();
  head.Text += Field->Description();
  // The bracket opened here is closed by AppendFieldValue. A code field described as "Status" with
  // code A reads "Status: (A) " and then the code's text.
  head.Text += head.ShowsCode ? ": (" : ": ";
  FLineHeads.push_back(std::move(head));
  // Moved last, since the head above still reads the field.
  Fields.push_back(std::move(Field));
}

const TNMEA0183Field* TNMEA0183MsgHeader::Field(int FieldIndex) const {
  // The sign is tested before the cast, which would turn -1 into a huge position.
  if (FieldIndex < 0 || static_cast<size_t>(FieldIndex) >= Fields.size()) return nullptr;
  return Fields[static_cast<size_t>(FieldIndex)].get();
}

int TNMEA0183MsgHeader::GetFieldCount(std::string_view) const {
  // The count comes from the definition, not from the sentence, so a short sentence still gets a
  // line for each defined field.
  return static_cast<int>(Fields.size());
}

int TNMEA0183MsgHeader::GetFieldIndex(int FieldIndex) const {
  const TNMEA0183Field* field = Field(FieldIndex);
  return field ? field->Index() : -1;
}

std::string TNMEA0183MsgHeader::GetFieldParsedData(std::string_view AMsg, int FieldIndex,
                                                   std::string_view NewLine) const {
  std::string text;
  AppendFieldParsedData(AMsg, FieldIndex, text, NewLine);
  return text;
}

void TNMEA0183MsgHeader::AppendFieldValue(std::string_view AMsg, size_t FieldIndex, std::string& Out) const {
  // FieldIndex is not checked here; callers pass only positions inside the list.
  const TNMEA0183Field& field = *Fields[FieldIndex];
  if (FLineHeads[FieldIndex].ShowsCode) {
    if (field.ReadsRawDirectly())
      Out += field.RawView(AMsg);
    else
      Out += field.GetRawStr(AMsg);
    Out += ") ";
  }
  field.AppendAsStr(AMsg, Out);
}

void TNMEA0183MsgHeader::AppendFieldParsedData(std::string_view AMsg, int FieldIndex, std::string& Out,
                                               std::string_view) const {
  if (!Field(FieldIndex)) return;
  const TLineHead& head = FLineHeads[static_cast<size_t>(FieldIndex)];
  // Appends the head from the description to its end, leaving out the caption.
  Out.append(head.Text, head.DescriptionAt);
  AppendFieldValue(AMsg, static_cast<size_t>(FieldIndex), Out);
}

void TNMEA0183MsgHeader::AppendFieldLine(std::string_view AMsg, int FieldIndex, std::string& Out,
                                         std::string_view) const {
  if (!Field(FieldIndex)) {
    // Past the list: the caption of comma position -1 and no text, as for any definition.
    INMEA0183MsgHeader::AppendFieldLine(AMsg, FieldIndex, Out, {});
    return;
  }
  Out += FLineHeads[static_cast<size_t>(FieldIndex)].Text;
  AppendFieldValue(AMsg, static_cast<size_t>(FieldIndex), Out);
}

void TNMEA0183MsgHeader::AppendFieldLines(std::string_view AMsg, TParsedLines& Out, std::string_view) const {
  for (size_t i = 0; i < Fields.size(); ++i) {
    Out.Text += FLineHeads[i].Text;
    AppendFieldValue(AMsg, i, Out.Text);
    Out.EndLine();
  }
}

std::string TNMEA0183MsgHeader::GetFieldParsedAsHtml(std::string_view AMsg, int FieldIndex) const {
  const TNMEA0183Field* field = Field(FieldIndex);
  if (!field) return {};
  // The field's own cells close themselves.
  return "<td>" + HtmlText(field->Description()) + "</td><td>&nbsp;=&nbsp;</td>" + field->GetAsHtml(AMsg);
}

std::string TNMEA0183MsgHeader::GetAsValueStr(std::string_view AMsg, int FieldIndex, const TFormatSettings& Fmt) const {
  const TNMEA0183Field* field = Field(FieldIndex);
  return field ? field->GetAsFmtStr(AMsg, Fmt) : std::string();
}

std::string TNMEA0183MsgHeader::GetIdentifierStr(std::string_view AMsg) const {
  // With no identity field the position is 0xFFFF, which lies past any ordinary list, so Field
  // gives nullptr and the identity is empty.
  const TNMEA0183Field* first = Field(FIdField1);
  if (!first) return {};
  std::string id = first->GetRawStr(AMsg);
  if (const TNMEA0183Field* second = Field(FIdField2)) {
    // Raw texts "3" and "1" give "3;1". The separator stays when a part is empty: "" and "1" give
    // ";1".
    id += ';';
    id += second->GetRawStr(AMsg);
  }
  return id;
}

const TNMEA0183Definitions& NMEA0183Definitions() {
  return Definitions();
}

const std::vector<std::string>& NMEA0183DefinitionOrder() {
  return DefinitionOrder();
}

void BuildNMEA0183Definitions() {
  static std::once_flag once;
  // Callers that arrive during the build wait for it to end. The finder goes in last, so messages
  // do not look into a half-filled table through it.
  std::call_once(once, [] {
    NMEA0183FieldFormatSettings();
    BuildNMEA0183Enums();
    BuildSentences();
    SetNMEA0183HeaderFinder(&FindHeaderForMessages);
  });
}

const TNMEA0183MsgHeader* FindNMEA0183Header(std::string_view AMsg) {
  const TNMEA0183Definitions& definitions = Definitions();
  // The map's default hash takes no string_view, hence the copy. The result points to the object
  // the map owns, so it stays valid while the entry exists.
  const auto it = definitions.find(std::string(AMsg));
  return it == definitions.end() ? nullptr : it->second.get();
}

bool AddNMEA0183SatellitePRN(const std::string& PRN, const std::string& Name) {
  if (NMEA0183SatellitePRNs == nullptr) return false;
  return NMEA0183SatellitePRNs->AddIfMissing(PRN, Name);
}

}  // namespace tidewell
