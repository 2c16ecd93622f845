// Field values as text, the parsed view, the HTML rows and the name templates of a definition.

#include <algorithm>
#include <cstring>
#include <string>
#include <typeinfo>

#include "definitions/alert_enum_tables.h"
#include "definitions/pgn_database.h"
#include "definitions/pgn_header.h"
#include "foundation/data_type_text.h"
#include "messages/message_text.h"

namespace tidewell {

namespace {

constexpr std::string_view NotAvailableText = "NA";
constexpr std::string_view OutOfRangeText = "Out of range/Error";

// A template can reach itself through %PGNFriendlyName%, %PGNDesc% or %Name% (a user's friendly name can hold
// any of them). Nested expansions are limited in depth and in number, so that neither a loop nor a template
// that doubles at each level can run away; past the limit the placeholder stays as written.
constexpr int MaxTemplateDepth = 4;
constexpr int MaxTemplateExpansions = 32;

// "(%u) %s".
std::string NumberedText(uint32_t number, const std::string& text) {
  std::string out = "(";
  out += std::to_string(number);
  out += ") ";
  out += text;
  return out;
}

std::string LabelCells(const std::string& label) {
  return "<td>" + HtmlText(label) + "</td><td>&nbsp;=&nbsp;</td>";
}

// A template whose only placeholders are %Name% (standing for Name, which holds none itself) and %% (a
// percent sign), appended as ExpandInto would write it, without its general machinery: most field names
// are of this kind ("vessel %Name%"). False, with Out as it was, for any other template. At is the place of
// the template's first '%'.
bool AppendWithFieldName(std::string& Out, const std::string& Template, size_t At, const std::string& Name) {
  if (Name.find('%') != std::string::npos) return false;
  const size_t start = Out.size();
  Out.append(Template, 0, At);
  while (At != std::string::npos) {
    if (Template.compare(At, 6, "%Name%") == 0) {
      Out += Name;
      At += 6;
    } else if (At + 1 < Template.size() && Template[At + 1] == '%') {
      Out += '%';
      At += 2;
    } else {
      Out.resize(start);
      return false;
    }
    const size_t next = Template.find('%', At);
    Out.append(Template, At, next == std::string::npos ? std::string::npos : next - At);
    At = next;
  }
  return true;
}

// The text of a numeric field's value v read from the message (a scaled or plain number), as the quantity's
// formatting writes it, else in the general format of the definitions (FormatSettings). Written in place
// wherever it is used: it is on the path of nearly every value of every message. (The texts of known length,
// too, are appended as such rather than as plain character strings, which the compiler may leave to a call
// that measures them each time.)
[[gnu::always_inline]] inline void AppendScaledText(const TN2kPGNField& Field, double v, std::string& Out) {
  if (IsN2kDoubleNA(v)) {
    Out += NotAvailableText;
    return;
  }
  if (IsN2kDoubleOutOfRange(v)) {
    Out += OutOfRangeText;
    return;
  }
  const size_t before = Out.size();
  AppendDataTypeValueText(Out, Field.RawDataType, Field.PreferredUnit, v);
  if (Out.size() == before) AppendGeneral(Out, v, DotFormatSettings());
}

// The row of an enumeration field's table for the value v read from the message.
void AppendEnumText(const TN2kPGNField& field, double v, std::string& Out) {
  const uint64_t key = v >= 0 && v < 4294967295.0 ? static_cast<uint64_t>(RoundHalfEven(v)) : 4294967295u;
  Out += field.ExtData.Enum->DescriptionView(key);
}

// The parsed line's text after the head of an enumeration field that shows numbers: its number, ") " and its
// row ("NA" without a table).
void AppendEnumCode(const TN2kPGNField& field, uint32_t number, std::string& Out) {
  const std::string_view row = field.ExtData.Enum ? field.ExtData.Enum->DescriptionView(number) : NotAvailableText;
  // Put together first and appended at once, unless the row is long.
  char text[96];
  char* end = WriteUInt(text, number);
  *end++ = ')';
  *end++ = ' ';
  if (row.size() <= static_cast<size_t>(text + sizeof text - end)) {
    std::memcpy(end, row.data(), row.size());
    Out.append(text, static_cast<size_t>(end - text) + row.size());
  } else {
    Out.append(text, static_cast<size_t>(end - text));
    Out += row;
  }
}

// The same for the value v read from the message: the number is the row's key as AppendEnumText works it out
// (rounded within 0 .. 4294967295, else 4294967295, which is also the number of a value not available), so it
// is rounded once.
void AppendEnumValue(const TN2kPGNField& field, double v, std::string& Out) {
  AppendEnumCode(field, N2kValueAsUInt(v), Out);
}

// Field number FieldIndex + delta counted from a field's own number; 0 (no field) below 1.
uint32_t RelativeField(const TN2kPGNField& field, int delta) {
  const int64_t n = int64_t{field.FieldIndex} + delta;
  return n < 1 ? 0 : static_cast<uint32_t>(n);
}

// A field-number field of the parameter pairs of a group-function message (the field after it is a copy of
// the target's field of that number).
bool IsParameterNumber(const TN2kPGNFieldInfo& Entry) {
  return Entry.LocalField && Entry.Field && Entry.Field->iResolution == N2kKindFieldRef;
}

// The message field that holds field FieldIndex + delta of the resolved field's own definition: the field of
// that number, except in a group-function message, where a parameter's value is a copy of the target's field
// and its companions are the other parameters of the same message (found by their field numbers), not the
// group function's fields that happen to bear those numbers. 0 (no field) when the message names no such
// parameter.
uint32_t CompanionField(const TPGNHeader& Header, const TN2kMsgData* N2kMsgData, const TResolvedField& Resolved,
                        int delta) {
  const uint32_t wanted = RelativeField(Resolved.Field(), delta);
  const std::vector<TN2kPGNFieldInfo>& fields = Header.Fields();
  const TN2kPGNFieldInfo* const first = fields.data();
  if (Resolved.Entry <= first || Resolved.Entry >= first + fields.size() || !IsParameterNumber(Resolved.Entry[-1]))
    return wanted;
  if (wanted == 0) return 0;
  for (size_t i = 0; i + 1 < fields.size(); ++i)
    if (IsParameterNumber(fields[i]) && Header.GetAsUInt(N2kMsgData, static_cast<uint32_t>(i + 1)) == wanted)
      return static_cast<uint32_t>(i + 2);
  return 0;
}

}  // namespace

struct TPGNHeader::TExpandBudget {
  int Depth = 0;
  int Expansions = 0;
  // The place in the message of the field whose name is expanded (0 when not known).
  uint32_t FieldNumber = 0;

  bool Allows() const { return Depth < MaxTemplateDepth && Expansions < MaxTemplateExpansions; }
};

std::string HtmlSpan2Cell(const std::string& Text) {
  return "<td  colspan=\"2\">" + Text + "</td>";
}

void AppendBitFlags(std::string& Out, uint32_t Value, const TN2kEnumDescriptions* Table, std::string_view NewLine) {
  if (!Table) return;
  for (uint32_t k = 0; k < 64 && Table->HasKey(k); ++k) {
    const bool set = k < 32 && ((Value >> k) & 1);
    Out += NewLine;
    Out += Table->DescriptionView(k);
    Out += ": ";
    Out += set ? "on" : "off";
  }
}

std::string FormatBitFlags(uint32_t Value, const TN2kEnumDescriptions* Table, const std::string& NewLine) {
  std::string out;
  AppendBitFlags(out, Value, Table, NewLine);
  return out;
}

std::string FormatBitFlagsHtml(uint32_t Value, const TN2kEnumDescriptions* Table) {
  std::string out = "<tr><td></td><td colspan=\"4\"><table>";
  if (Table) {
    for (uint32_t k = 0; k < 64 && Table->HasKey(k); ++k) {
      const bool set = k < 32 && ((Value >> k) & 1);
      out += std::string("<tr><td>") + (set ? "&#9899;" : "&#9898;") + "</td><td>" + HtmlText(Table->Description(k)) +
             "</td></tr>";
    }
  }
  out += "</table></td>";
  return out;
}

// ---------------------------------------------------------------------------------------------------------
// Value texts

std::string TPGNHeader::GetAsStr(const TN2kMsgData* N2kMsgData, uint32_t FieldIndex) const {
  std::string text;
  AppendAsStr(N2kMsgData, FieldIndex, text);
  return text;
}

void TPGNHeader::AppendAsStr(const TN2kMsgData* N2kMsgData, uint32_t FieldIndex, std::string& Out) const {
  TResolvedField r;
  if (!ResolveField(N2kMsgData, FieldIndex, r)) {
    Out += "NA";
    return;
  }
  AppendFieldValue(N2kMsgData, r, Out);
}

std::string TPGNHeader::GetDeviceFunctionText(const TN2kMsgData* N2kMsgData, const TResolvedField& Resolved) const {
  const uint8_t deviceClass =
      static_cast<uint8_t>(GetAsUInt(N2kMsgData, CompanionField(*this, N2kMsgData, Resolved, 2)));
  const uint8_t function = static_cast<uint8_t>(N2kValueAsUInt(ResolvedValue(*N2kMsgData, Resolved)));
  return GetDeviceFunctionDescription(deviceClass, function, "unknown");
}

std::string TPGNHeader::GetAlertSubSystemText(const TN2kMsgData* N2kMsgData, const TResolvedField& Resolved) const {
  if (!AlertSubsystems) return "unknown";
  const uint64_t system = GetAsUInt(N2kMsgData, CompanionField(*this, N2kMsgData, Resolved, -1)) & 0xFF;
  const uint64_t subsystem = N2kValueAsUInt(ResolvedValue(*N2kMsgData, Resolved)) & 0xFF;
  return AlertSubsystems->Description(system * 256 + subsystem);
}

std::string TPGNHeader::GetAlertIDText(const TN2kMsgData* N2kMsgData, const TResolvedField& Resolved) const {
  if (!AlertIDDescriptions) return "unknown";
  const uint64_t category = GetAsUInt(N2kMsgData, CompanionField(*this, N2kMsgData, Resolved, -3));
  const uint64_t system = GetAsUInt(N2kMsgData, CompanionField(*this, N2kMsgData, Resolved, -2)) & 0xFF;
  const uint64_t subsystem = GetAsUInt(N2kMsgData, CompanionField(*this, N2kMsgData, Resolved, -1)) & 0xFF;
  const uint64_t id = N2kValueAsUInt(ResolvedValue(*N2kMsgData, Resolved)) & 0xFFFF;
  return AlertIDDescriptions->Description((category << 32) + (system << 24) + (subsystem << 16) + id);
}

std::string TPGNHeader::FormatFieldValue(const TN2kMsgData* N2kMsgData, const TResolvedField& Resolved) const {
  std::string text;
  AppendFieldValue(N2kMsgData, Resolved, text);
  return text;
}

void TPGNHeader::AppendFieldValue(const TN2kMsgData* N2kMsgData, const TResolvedField& Resolved,
                                  std::string& Out) const {
  const TN2kPGNField& field = Resolved.Field();
  if (!field.IsNumeric()) {
    AppendResolvedOwnText(*N2kMsgData, Resolved, Out);
    return;
  }
  switch (field.iResolution) {
    case N2kKindEnum:
      if (!field.ExtData.Enum) {
        Out += "NA";
        return;
      }
      AppendEnumText(field, ResolvedValue(*N2kMsgData, Resolved), Out);
      return;
    case N2kKindDeviceFunction:
      Out += GetDeviceFunctionText(N2kMsgData, Resolved);
      return;
    case N2kKindFieldRef:
      if (!field.ExtData.Header) {
        Out += "NA";
        return;
      }
      Out += field.ExtData.Header->GetFieldDescription(N2kValueAsUInt(ResolvedValue(*N2kMsgData, Resolved)));
      return;
    case N2kKindAlertSubsystem:
      Out += GetAlertSubSystemText(N2kMsgData, Resolved);
      return;
    case N2kKindAlertID:
      Out += GetAlertIDText(N2kMsgData, Resolved);
      return;
    case N2kKindReserved:
      Out += field.Description;
      return;
    default:
      break;
  }
  AppendScaledText(field, ResolvedValue(*N2kMsgData, Resolved), Out);
}

std::string TPGNHeader::FormatFieldValueHtml(const TN2kMsgData* N2kMsgData, const TResolvedField& Resolved) const {
  const TN2kPGNField& field = Resolved.Field();
  const double v = ResolvedValue(*N2kMsgData, Resolved);
  if (IsN2kDoubleNA(v)) return HtmlSpan2Cell("NA");
  if (IsN2kDoubleOutOfRange(v)) return HtmlSpan2Cell("Out of range/Error");
  std::string html = DataTypeValueToHtml(field.RawDataType, v, field.GetResolution(), field.PreferredUnit);
  if (html.empty()) html = HtmlSpan2Cell(FormatGeneral(v, FormatSettings()));
  return html;
}

// ---------------------------------------------------------------------------------------------------------
// Parsed lines and HTML rows

const std::string& TPGNHeader::FieldName(const TResolvedField& r, bool UseDefFieldFriendlyName, bool Html) const {
  const TN2kPGNField& field = r.Field();
  const std::string* name = &field.FriendlyName;
  if (Html && r.Entry->UseSimpleDescription) name = &field.Description;
  if (UseDefFieldFriendlyName && name->empty()) name = &DefFieldFriendlyName;
  if (name->empty() || *name == "@") name = &field.Description;
  return *name;
}

void TPGNHeader::AppendExpanded(const std::string& Template, const TN2kMsgData* d, const TN2kPGNField* Field,
                                uint32_t FieldNumber, std::string& Out) const {
  const size_t first = Template.find('%');
  if (first == std::string::npos) {
    Out += Template;
    return;
  }
  if (Field && AppendWithFieldName(Out, Template, first, Field->Description)) return;
  TExpandBudget budget;
  budget.FieldNumber = FieldNumber;
  ExpandInto(Out, Template, d, Field, budget);
}

uint32_t TPGNHeader::TemplateFieldNumber(const TN2kMsgData* d, uint32_t n, uint32_t FieldNumber) const {
  uint16_t P = 0, C = 0, E = 0;
  GroupLayout(P, C, E);
  if (!d || P == NoField || C == 0 || n < P || n >= uint32_t{P} + C || FieldNumber < P) return n;
  const uint32_t repetition = (FieldNumber - P) / C;
  if (repetition >= static_cast<uint32_t>(RepetitionsOf(*d))) return n;
  return n + repetition * C;
}

std::string TPGNHeader::GetFieldParsedData(const TN2kMsgData* N2kMsgData, uint32_t FieldIndex,
                                           const std::string& NewLine, bool UseDefFieldFriendlyName) const {
  std::string text;
  AppendFieldParsedData(N2kMsgData, FieldIndex, text, NewLine, UseDefFieldFriendlyName);
  return text;
}

namespace {

// The kinds whose parsed line names the field by its (possibly templated) friendly name; the others name it
// by its Description.
bool NamedByTemplate(uint8_t Kind) {
  switch (Kind) {
    case N2kKindEnum:
    case N2kKindDeviceFunction:
    case N2kKindFieldRef:
    case N2kKindAlertSubsystem:
    case N2kKindAlertID:
    case N2kKindNumber:
    case N2kKindFixedText:
    case N2kKindVarText:
    case N2kKindInstance:
    case N2kKindSID:
    case N2kKindReserved:
      return false;
    default:
      return true;
  }
}

}  // namespace

void TPGNHeader::AppendParsedHead(const TN2kMsgData* d, const TResolvedField& r, bool UseDefFieldFriendlyName,
                                  uint32_t FieldNumber, std::string& Out) const {
  const TN2kPGNField& field = r.Field();
  switch (field.iResolution) {
    case N2kKindScaled:
    case N2kKindBitField:
      AppendExpanded(FieldName(r, UseDefFieldFriendlyName, false), d, &field, FieldNumber, Out);
      Out += ": ";
      return;
    case N2kKindEnum:
    case N2kKindDeviceFunction:
    case N2kKindFieldRef:
    case N2kKindAlertSubsystem:
    case N2kKindAlertID:
      Out += field.Description;
      Out += ": (";
      return;
    case N2kKindNumber:
    case N2kKindFixedText:
    case N2kKindVarText:
    case N2kKindInstance:
    case N2kKindSID:
      Out += field.Description;
      Out += ": ";
      return;
    case N2kKindReserved:
      Out += field.Description;
      return;
    default:
      AppendExpanded(FieldName(r, UseDefFieldFriendlyName, false), d, &field, FieldNumber, Out);
      Out += ": unknown value description";
      return;
  }
}

namespace {

// The way a parsed line writes the value of a field of this kind and class (TParsedValueWay).
uint8_t ParsedValueWayOf(const TN2kPGNField& Field, bool Numeric) {
  switch (Field.iResolution) {
    case N2kKindScaled:
      if (!Numeric) return ParsedValueGeneral;
      return typeid(Field) == typeid(TN2kPGNDoubleField) ? ParsedValueScaled : ParsedValueNumber;
    case N2kKindEnum:
      if (!Numeric) return ParsedValueGeneral;
      // The classes whose value is their plain code (their GetValue is ReadCode as a number).
      if (typeid(Field) == typeid(TN2kPGNUIntField) || typeid(Field) == typeid(TN2kPGNEnumField))
        return ParsedValueEnumCode;
      return ParsedValueEnum;
    case N2kKindNumber:
    case N2kKindSID:
    case N2kKindInstance:
      return typeid(Field) == typeid(TN2kPGNUIntField) ? ParsedValueCodeText : ParsedValueOwnText;
    default:
      return ParsedValueGeneral;
  }
}

}  // namespace

void TPGNHeader::SetFixedParsedHead(TN2kPGNFieldInfo& Entry, uint32_t n) const {
  Entry.HasParsedHead = false;
  Entry.ParsedHead.clear();
  Entry.ParsedCaptionLength = 0;
  Entry.ParsedWay = ParsedValueGeneral;
  if (!Entry.Field) return;
  Entry.ParsedWay = ParsedValueWayOf(*Entry.Field, Entry.Numeric);
  const TResolvedField r{&Entry, Entry.BitOffset};
  if (NamedByTemplate(Entry.Field->iResolution)) {
    // A template is fixed when it holds nothing but the field's own name (and %%).
    const std::string& name = FieldName(r, false, false);
    const size_t first = name.find('%');
    std::string probe;
    if (first != std::string::npos && !AppendWithFieldName(probe, name, first, Entry.Field->Description)) return;
  }
  std::string head = "\n";
  AppendFieldCaption(head, n);
  Entry.ParsedCaptionLength = static_cast<uint8_t>(head.size() - 1);
  AppendParsedHead(nullptr, r, false, n, head);
  Entry.ParsedHead = std::move(head);
  Entry.HasParsedHead = true;
}

void TPGNHeader::AppendFieldParsedData(const TN2kMsgData* N2kMsgData, uint32_t FieldIndex, std::string& Out,
                                       std::string_view NewLine, bool UseDefFieldFriendlyName) const {
  TResolvedField r;
  if (!ResolveField(N2kMsgData, FieldIndex, r)) {
    Out += "Unknown field";
    return;
  }
  // A value that cannot be read raises before or after its caption is written; the caller puts its own
  // text back as it was then.
  if (!UseDefFieldFriendlyName && r.Entry->HasParsedHead)
    Out += r.Entry->ParsedName();
  else
    AppendParsedHead(N2kMsgData, r, UseDefFieldFriendlyName, FieldIndex, Out);
  AppendParsedValue(N2kMsgData, r, Out, NewLine);
}

void TPGNHeader::AppendParsedValue(const TN2kMsgData* d, const TResolvedField& r, std::string& Out,
                                   std::string_view NewLine) const {
  const TN2kPGNField& field = r.Field();
  switch (field.iResolution) {
    case N2kKindScaled:
      // AppendFieldValue's ways for the two kinds nearly every message has, with the value read once.
      if (r.Entry->Numeric)
        AppendScaledText(field, ResolvedValue(*d, r), Out);
      else
        AppendResolvedOwnText(*d, r, Out);
      return;
    case N2kKindEnum:
      if (r.Entry->Numeric) {
        AppendEnumValue(field, ResolvedValue(*d, r), Out);
        return;
      }
      [[fallthrough]];
    case N2kKindDeviceFunction:
    case N2kKindFieldRef:
    case N2kKindAlertSubsystem:
    case N2kKindAlertID:
      AppendUInt(Out, N2kValueAsUInt(ResolvedValue(*d, r)));
      Out += ") ";
      AppendFieldValue(d, r, Out);
      return;
    case N2kKindNumber:
    case N2kKindFixedText:
    case N2kKindVarText:
    case N2kKindInstance:
    case N2kKindSID:
      AppendResolvedOwnText(*d, r, Out);
      return;
    case N2kKindBitField:
      AppendFieldValue(d, r, Out);
      AppendBitFlags(Out, N2kValueAsUInt(ResolvedValue(*d, r)), field.ExtData.Enum, NewLine);
      return;
    default:
      return;
  }
}

void TPGNHeader::AppendParsedFieldLines(const TN2kMsgData* N2kMsgData, TParsedLines& Out) const {
  static constexpr std::string_view NewLine = "\r\t\t  ";
  std::string& text = Out.Text;
  const uint32_t count = GetFieldCount(N2kMsgData);
  // The fields before the group and up to the first variable text sit where the definition puts them, under
  // the caption of their own place: their heads are written as made when the entry was.
  const uint32_t fixed = std::min({uint32_t{FirstVarLenField}, uint32_t{FFixedFieldCount}, count,
                                   FirstRepeatingField == 0 ? 0u : FirstRepeatingField - 1u});
  const TN2kConstBytes bytes = N2kMsgData ? N2kMsgData->Bytes() : TN2kConstBytes();
  const uint32_t dataBit = N2kMsgData ? N2kMsgData->BitOffset() : 0;
  // The value of a field at Position: the usual kinds straight from the field (AppendParsedValue's way for
  // them), the others through it. Written in place in both loops (the compiler might make a call of it).
  const auto appendValue = [&](const TN2kPGNFieldInfo& entry, uint32_t Position) __attribute__((always_inline)) {
    const TN2kPGNField& field = *entry.Field;
    const uint32_t at = dataBit + Position;
    switch (entry.ParsedWay) {
      case ParsedValueScaled:
        AppendScaledText(field, static_cast<const TN2kPGNDoubleField&>(field).ReadScaled(bytes, at), text);
        return;
      case ParsedValueNumber:
        AppendScaledText(field, field.GetValue(bytes, at), text);
        return;
      case ParsedValueEnumCode:
        AppendEnumCode(field, static_cast<const TN2kPGNUIntField&>(field).ReadCode(bytes, at), text);
        return;
      case ParsedValueEnum:
        AppendEnumValue(field, field.GetValue(bytes, at), text);
        return;
      case ParsedValueCodeText:
        static_cast<const TN2kPGNUIntField&>(field).AppendCodeText(bytes, at, text);
        return;
      case ParsedValueOwnText:
        field.AppendAsStr(bytes, at, text);
        return;
      default:
        AppendParsedValue(N2kMsgData, TResolvedField{&entry, Position}, text, NewLine);
        return;
    }
  };
  // A line is ended when the next one starts (a head made with the entry begins with that line break) or
  // after the last; a field whose value cannot be read leaves every line before its own ended.
  bool open = false;
  const auto startLine = [&] {
    if (open) Out.EndLine();
    open = true;
  };
  const auto appendGeneral = [&](uint32_t i) {
    startLine();
    AppendFieldCaption(text, i);
    AppendFieldParsedData(N2kMsgData, i, text, NewLine, false);
  };
  uint32_t i = 1;
  for (; i <= fixed; ++i) {
    const TN2kPGNFieldInfo& entry = FFields[i - 1];
    // A name taken from the message (or an empty entry): this field the general way.
    if (!entry.HasParsedHead) {
      appendGeneral(i);
      continue;
    }
    const std::string& head = entry.ParsedHead;
    if (open) {
      const size_t end = text.size();
      text.append(head);
      Out.MarkLineEnd(end);
    } else {
      text.append(head.data() + 1, head.size() - 1);
      open = true;
    }
    appendValue(entry, entry.BitOffset);
  }
  // The group's fields and those after a variable text: where this message puts them, under the caption of
  // their place in the message and the name their entry made.
  for (; i <= count; ++i) {
    TResolvedField r;
    if (!ResolveField(N2kMsgData, i, r) || !r.Entry->HasParsedHead) {
      appendGeneral(i);
      continue;
    }
    startLine();
    AppendFieldCaption(text, i);
    text += r.Entry->ParsedName();
    appendValue(*r.Entry, r.Position);
  }
  if (open) Out.EndLine();
}

std::string TPGNHeader::GetFieldAsHtml(const TN2kMsgData* N2kMsgData, uint32_t FieldIndex,
                                       bool UseDefFieldFriendlyName) const {
  TResolvedField r;
  if (!ResolveField(N2kMsgData, FieldIndex, r)) return "<td colspan=\"4\">Unknown field</td>";
  const TN2kPGNField& field = r.Field();
  const auto expandedName = [&] {
    std::string name;
    AppendExpanded(FieldName(r, UseDefFieldFriendlyName, true), N2kMsgData, &field, FieldIndex, name);
    return name;
  };
  const auto masked = [&] { return MaskUIntBits(N2kValueAsUInt(ResolvedValue(*N2kMsgData, r)), field.BitLength); };
  switch (field.iResolution) {
    case N2kKindScaled:
      return LabelCells(expandedName()) + FormatFieldValueHtml(N2kMsgData, r);
    case N2kKindEnum:
    case N2kKindDeviceFunction:
    case N2kKindFieldRef:
    case N2kKindAlertSubsystem:
    case N2kKindAlertID:
      return LabelCells(field.Description) +
             HtmlSpan2Cell(HtmlText(NumberedText(masked(), FormatFieldValue(N2kMsgData, r))));
    case N2kKindNumber:
    case N2kKindFixedText:
    case N2kKindVarText:
    case N2kKindInstance:
    case N2kKindSID:
      return LabelCells(field.Description) + HtmlSpan2Cell(HtmlText(ResolvedOwnText(*N2kMsgData, r)));
    case N2kKindBitField:
      return LabelCells(expandedName()) + HtmlSpan2Cell(HtmlText(FormatFieldValue(N2kMsgData, r))) +
             FormatBitFlagsHtml(N2kValueAsUInt(ResolvedValue(*N2kMsgData, r)), field.ExtData.Enum);
    case N2kKindReserved:
      return "<td  colspan=\"4\">" + HtmlText(field.Description) + "</td>";
    default:
      return LabelCells(field.Description) + "<td colspan=\"2\">unknown value description</td>";
  }
}

// ---------------------------------------------------------------------------------------------------------
// Templates

std::string TPGNHeader::GetFriendlyName(const TN2kMsgData* N2kMsgData) const {
  TExpandBudget budget;
  return FriendlyNameBounded(N2kMsgData, budget);
}

void TPGNHeader::AppendFriendlyName(const TN2kMsgData* N2kMsgData, std::string& Out) const {
  AppendExpanded(FriendlyName.empty() ? Description : FriendlyName, N2kMsgData, nullptr, 0, Out);
}

std::string TPGNHeader::FriendlyNameBounded(const TN2kMsgData* d, TExpandBudget& Budget) const {
  return Expand(FriendlyName.empty() ? Description : FriendlyName, d, nullptr, Budget);
}

std::string TPGNHeader::ExpandTemplate(const std::string& Template, const TN2kMsgData* N2kMsgData,
                                       const TN2kPGNField* Field) const {
  TExpandBudget budget;
  return Expand(Template, N2kMsgData, Field, budget);
}

std::string TPGNHeader::Expand(const std::string& Template, const TN2kMsgData* d, const TN2kPGNField* Field,
                               TExpandBudget& Budget) const {
  std::string result;
  ExpandInto(result, Template, d, Field, Budget);
  return result;
}

void TPGNHeader::ExpandInto(std::string& result, const std::string& Template, const TN2kMsgData* d,
                            const TN2kPGNField* Field, TExpandBudget& Budget) const {
  size_t at = 0;
  while (true) {
    const size_t open = Template.find('%', at);
    if (open == std::string::npos) {
      result.append(Template, at, std::string::npos);
      break;
    }
    result.append(Template, at, open - at);
    const size_t close = Template.find('%', open + 1);
    if (close == std::string::npos) {
      result.append(Template, open, std::string::npos);
      break;
    }
    at = close + 1;
    if (close == open + 1) {
      result += '%';
      continue;
    }
    const std::string_view name = std::string_view(Template).substr(open + 1, close - open - 1);

    // The placeholders that expand another template.
    const auto nested = [&](auto expand) {
      if (!Budget.Allows()) {
        result += '%';
        result += name;
        result += '%';
        return;
      }
      ++Budget.Expansions;
      ++Budget.Depth;
      expand();
      --Budget.Depth;
    };

    // The first letter picks the placeholders worth comparing with.
    const char first = name[0];
    if (first == 'I' && (name == "ID1" || name == "ID1Num" || name == "ID1Hex" || name == "ID2" || name == "ID2Num" ||
                         name == "ID2Hex")) {
      const uint8_t id = name[2] == '1' ? SourceIdentifier1 : SourceIdentifier2;
      if (id == NoSourceIdentifier) continue;
      if (name.size() == 3)
        AppendAsStr(d, id, result);
      else if (name.compare(3, 3, "Num") == 0)
        AppendUInt(result, GetAsUInt(d, id));
      else
        result += FormatHex(GetAsUInt(d, id), 8);
    } else if (first == 'N' && name == "Name") {
      if (!Field) {
        result += "%Name%";
        continue;
      }
      nested([&] { ExpandInto(result, Field->Description, d, nullptr, Budget); });
    } else if (first == 'P' && name == "PGNFriendlyName") {
      nested([&] { ExpandInto(result, FriendlyName.empty() ? Description : FriendlyName, d, nullptr, Budget); });
    } else if (first == 'P' && name == "PGNDesc") {
      nested([&] { ExpandInto(result, Description, d, nullptr, Budget); });
    } else if (first == 'F' && name.substr(0, 6) == "Field:") {
      int n = 0;
      if (Field && TryStrToInt(name.substr(6), n))
        AppendAsStr(d, TemplateFieldNumber(d, n < 0 ? 0u : uint32_t(n), Budget.FieldNumber), result);
    } else {
      result += '%';
      result += name;
      result += '%';
    }
  }
}

}  // namespace tidewell
