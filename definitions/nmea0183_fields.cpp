/*
 * Takes single fields out of NMEA 0183 sentence text and turns them into plain text, HTML cells or
 * numbers. A field object gets its raw text by comma position; positions, times and dates are then
 * checked and converted by GetValue, and the data type tables format the number. If that check
 * fails, the output is "NA". Codes and units are looked up in tables filled beforehand, of which
 * the satellite table locks itself. The only other shared state is the last cut sentence, kept
 * separately for each thread.
 */
#include "definitions/nmea0183_fields.h"

#include <mutex>
#include <optional>
#include <string>
#include <typeinfo>

#include "foundation/data_type_text.h"
#include "foundation/date_time.h"
#include "messages/message_text.h"
#include "messages/nmea0183_text.h"

namespace tidewell {

namespace {

constexpr std::string_view kNA = "NA";
// One cell over both columns, so a row without a value stays as wide as one with value and unit.
constexpr std::string_view kNAHtml = "<td colspan=2>NA</td>";

bool AllDigits(std::string_view text) {
  // Empty text must fail here, or callers would go on to read a number from nothing.
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

int DigitsValue(std::string_view text) {
  // Expects digits only and few enough for an int; the callers check first and pass at most three.
  // "042" gives 42.
  int v = 0;
  for (char c : text) v = v * 10 + (c - '0');
  return v;
}

// An unsigned decimal number as sentences write it: digits with at most one '.', no sign, no exponent.
bool ReadUnsignedDecimal(std::string_view text, double& value) {
  // The scan rejects signs, exponents and a second point before the general number reader sees the
  // text: "-5", "1e3" and "1.2.3" all fail, and so does "." because it has no digit.
  bool digit = false, point = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digit && TryStrToFloat(text, value, NMEA0183FieldFormatSettings());
}

// Whole degrees in the first DegreeDigits characters, decimal minutes below 60 after them.
bool ReadDegreesMinutes(std::string_view text, size_t DegreeDigits, double& degrees) {
  // The text must be longer than the degrees alone, so at least one character is left for the
  // minutes.
  if (text.size() <= DegreeDigits || !AllDigits(text.substr(0, DegreeDigits))) return false;
  double minutes = 0;
  if (!ReadUnsignedDecimal(text.substr(DegreeDigits), minutes) || minutes >= 60) return false;
  // With two degree digits "4807.038" is 48 + 7.038 / 60 = 48.1173 degrees.
  degrees = DigitsValue(text.substr(0, DegreeDigits)) + minutes / 60;
  return true;
}

bool ReadPosition(std::string_view Data, int Index, size_t DegreeDigits, char NegativeLetter, double& Value) {
  double degrees = 0;
  if (!ReadDegreesMinutes(NMEA0183FieldView(Data, Index), DegreeDigits, degrees)) return false;
  // The hemisphere letter is a field of its own, right after the angle. "4807.038" followed by "S"
  // becomes -48.1173 degrees, which is stored as -0.8398 radians.
  const std::string_view letter = NMEA0183FieldView(Data, Index + 1);
  if (letter.size() == 1 && letter[0] == NegativeLetter) degrees = -degrees;
  Value = ConvDegToRad(degrees);
  return true;
}

// "<value> <unit>", or "NA" for an empty value.
void AppendValueAndUnit(std::string& Out, std::string_view Value, std::string_view Unit) {
  if (Value.empty()) {
    Out += kNA;
    return;
  }
  Out += Value;
  Out += ' ';
  Out += Unit;
}

// A quantity in the unit the user chose for its kind, to the kind's own resolution as in the HTML view (a
// position read to the whole arc minute would be a mile off); "NA" when the tables cannot show it. With
// PlainText: the kind's ordinary text instead (a time of day to the millisecond, "12:35:19.570", where the
// kind's own resolution would round the received decimals away).
void AppendKindText(std::string& Out, TDataTypes kind, double value, bool PlainText = false) {
  // Remembers the length of the text already in Out, which belongs to the caller and must survive
  // a failure.
  const size_t before = Out.size();
  try {
    TDataTypeDefinition* definition = DataTypeTables().FindDataTypeDefinition(kind);
    if (!definition || PlainText) {
      AppendDataTypeValueText(Out, kind, "", value);
      return;
    }
    const double resolution = definition->DefMinResolution() > 0 ? definition->DefResolution() : 0;
    definition->AppendValueText(Out, value, "", resolution, -2);
  } catch (...) {
    // Drops whatever was written before the exception, so "NA" does not follow half a number.
    Out.resize(before);
    Out += kNA;
  }
}

std::string KindHtml(TDataTypes kind, double value) {
  // Exceptions from the tables end here as an "NA" cell, because the field methods promise not to
  // raise.
  try {
    return DataTypeValueToHtml(kind, value, 0, "");
  } catch (...) {
    return std::string(kNAHtml);
  }
}

// The parts of the sentence cut last on this thread, kept with a copy of its text: a sentence's fields are
// read one after the other, each through its index, so outside a TNMEA0183PartsScope a sentence is still cut
// only once however many of its fields are read.
const TNMEA0183SentenceParts& PartsOf(std::string_view Data) {
  thread_local std::string text;
  thread_local std::optional<TNMEA0183SentenceParts> parts;
  // The whole text is compared, not its address: a caller may reuse one buffer for the next
  // sentence. The reference returned holds until this thread asks for a different sentence.
  if (!parts || text != Data) {
    // The copy is renewed before the cut, since the parts describe the thread's own text and not
    // the caller's buffer.
    text.assign(Data);
    parts.emplace(text);
  }
  return *parts;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Code tables

void TNMEA0183EnumDescriptions::NoteOneCharacter(const std::string& AEnumValue, const std::string& ADescription) {
  // The cast matters where char is signed: a byte above 127 would otherwise be a negative array
  // index. The address of the description is stored, so the string passed in must be the one held
  // by the map.
  if (AEnumValue.size() == 1) FOneCharacter[static_cast<uint8_t>(AEnumValue[0])] = &ADescription;
}

void TNMEA0183EnumDescriptions::Add(const std::string& AEnumValue, const std::string& ADescription) {
  const auto [it, added] = Descriptions.try_emplace(AEnumValue, ADescription);
  if (!added) throw ENMEA0183Duplicate();
  // Passes the map's own strings, not the arguments, which may be gone after the call.
  NoteOneCharacter(it->first, it->second);
}

bool TNMEA0183EnumDescriptions::AddIfMissing(const std::string& AEnumValue, const std::string& ADescription) {
  // An existing row is left as it is, and its one-character entry already points to it.
  const auto [it, added] = Descriptions.try_emplace(AEnumValue, ADescription);
  if (added) NoteOneCharacter(it->first, it->second);
  return added;
}

std::string_view TNMEA0183EnumDescriptions::DescriptionView(std::string_view AEnumKey) const {
  if (AEnumKey.size() == 1) {
    // The array alone decides for one-character codes; an empty slot means unknown and the map is
    // not asked. Each way of adding a row must therefore call NoteOneCharacter.
    const std::string* text = FOneCharacter[static_cast<uint8_t>(AEnumKey[0])];
    return text ? std::string_view(*text) : std::string_view(NMEA0183EnumUnknownText);
  }
  // A node of the map keeps its place when the map grows, so the view stays valid.
  const auto it = Descriptions.find(AEnumKey);
  return it == Descriptions.end() ? std::string_view(NMEA0183EnumUnknownText) : std::string_view(it->second);
}

bool TNMEA0183EnumDescriptions::HasKey(std::string_view AEnumKey) const {
  // Uses the same split as DescriptionView, so the two agree on which codes exist.
  if (AEnumKey.size() == 1) return FOneCharacter[static_cast<uint8_t>(AEnumKey[0])] != nullptr;
  return Descriptions.find(AEnumKey) != Descriptions.end();
}

size_t TNMEA0183EnumDescriptions::Count() const {
  return Descriptions.size();
}

void TNMEA0183SatellitePRNDescriptions::Add(const std::string& AEnumValue, const std::string& ADescription) {
  std::unique_lock lock(FLock);
  // The base method is named explicitly. A virtual call would come back here and take the lock a
  // second time, which std::shared_mutex does not allow.
  TNMEA0183EnumDescriptions::Add(AEnumValue, ADescription);
}

bool TNMEA0183SatellitePRNDescriptions::AddIfMissing(const std::string& AEnumValue, const std::string& ADescription) {
  std::unique_lock lock(FLock);
  return TNMEA0183EnumDescriptions::AddIfMissing(AEnumValue, ADescription);
}

std::string_view TNMEA0183SatellitePRNDescriptions::DescriptionView(std::string_view AEnumKey) const {
  // Readers share the lock. It is released on return while the view is still in use, which works
  // because rows are never changed or removed and map nodes do not move.
  std::shared_lock lock(FLock);
  return TNMEA0183EnumDescriptions::DescriptionView(AEnumKey);
}

bool TNMEA0183SatellitePRNDescriptions::HasKey(std::string_view AEnumKey) const {
  std::shared_lock lock(FLock);
  return TNMEA0183EnumDescriptions::HasKey(AEnumKey);
}

size_t TNMEA0183SatellitePRNDescriptions::Count() const {
  std::shared_lock lock(FLock);
  return TNMEA0183EnumDescriptions::Count();
}

// ---------------------------------------------------------------------------------------------------------------
// Field texts

const TFormatSettings& NMEA0183FieldFormatSettings() {
  static const TFormatSettings settings = [] {
    // Starts from the dot settings and replaces only the date and time patterns. The static is
    // made on first use, and threads that come at the same time wait for it.
    TFormatSettings fs = DotFormatSettings();
    fs.ShortDateFormat = "ddMMyy";
    fs.LongDateFormat = "ddMMyy";
    fs.ShortTimeFormat = "hhmmss";
    fs.LongTimeFormat = "hhmmss.zz";
    return fs;
  }();
  return settings;
}

std::string GetNMEA0183FieldStr(std::string_view Data, int AIndex) {
  // A copy of its own, for callers that keep the text longer than the sentence.
  return std::string(NMEA0183FieldView(Data, AIndex));
}

namespace detail {

std::string_view CutNMEA0183FieldView(std::string_view Data, int AIndex) {
  // The parts are of the thread's copy of Data: the field is taken from Data at the same place.
  size_t start = 0, end = 0;
  // This view points to a constant and not into Data, so a caller may not work out a position in
  // the sentence from it.
  if (!PartsOf(Data).Find(AIndex, start, end)) return kNA;
  return Data.substr(start, end - start);
}

}  // namespace detail

std::string GetNMEA0183FieldHtml(std::string_view Data, int AIndex) {
  return "<td colspan=2>" + HtmlText(GetNMEA0183FieldStr(Data, AIndex)) + "</td>";
}

std::string_view TNMEA0183Field::RawView(std::string_view Data) const {
  // Not virtual, so it does not see a GetRawStr that a derived class overrides. Code that must
  // respect such an override asks ReadsRawDirectly first.
  return NMEA0183FieldView(Data, FIndex);
}

bool TNMEA0183Field::ReadsRawDirectly() const {
  // Only the classes whose raw text is the field's text as it stands: a derived class may read it its own way.
  const std::type_info& kind = typeid(*this);
  // Compares the exact class, so a class derived from the enumeration field does not count. A
  // class not listed here still works, only through the string from GetRawStr.
  return kind == typeid(TNMEA0183Field) || kind == typeid(TNMEA0183EnumField);
}

void TNMEA0183Field::AppendAsStr(std::string_view Data, std::string& Out) const {
  // A class whose GetAsStr calls AppendAsStr must override AppendAsStr too; otherwise the two
  // would call each other without end.
  if (typeid(*this) != typeid(TNMEA0183Field)) {
    // A derived class may show its text its own way (GetAsStr or GetRawStr).
    Out += GetAsStr(Data);
    return;
  }
  const std::string_view raw = RawView(Data);
  Out += raw.empty() ? kNA : raw;
}

std::string TNMEA0183Field::GetAsStr(std::string_view Data) const {
  std::string text = GetRawStr(Data);
  if (text.empty()) text = kNA;
  return text;
}

std::string TNMEA0183Field::GetAsFmtStr(std::string_view Data, const TFormatSettings& Fmt) const {
  // Declared outside the expression because raw may be a view of it and is read until the end of
  // the method.
  std::string own;
  const std::string_view raw = ReadsRawDirectly() ? RawView(Data) : std::string_view(own = GetRawStr(Data));
  std::string text;
  // The number is read with '.' as decimal separator, whatever Fmt uses, and only the output
  // follows Fmt. A missing field leaves the text empty, not "NA", since the result is meant as a
  // plain value.
  if (raw != kNA) AppendGeneralOfNumberText(text, raw, NMEA0183FieldFormatSettings(), Fmt);
  return text;
}

std::string TNMEA0183Field::GetAsHtml(std::string_view Data) const {
  return GetNMEA0183FieldHtml(Data, FIndex);
}

std::string TNMEA0183EnumField::GetAsStr(std::string_view Data) const {
  std::string text;
  AppendAsStr(Data, text);
  return text;
}

void TNMEA0183EnumField::AppendAsStr(std::string_view Data, std::string& Out) const {
  if (!FEnum) {
    Out += NMEA0183EnumUnknownText;
    return;
  }
  // Either branch yields a view of the table's text or of the constant "unknown", not of the key,
  // so the temporary string from GetRawStr may go.
  Out += ReadsRawDirectly() ? FEnum->DescriptionView(RawView(Data)) : FEnum->DescriptionView(GetRawStr(Data));
}

std::string TNMEA0183EnumField::GetAsHtml(std::string_view Data) const {
  // Code and text are both escaped, because the code is whatever the sentence contained.
  return "<td colspan=2>(" + HtmlText(GetRawStr(Data)) + ") " + HtmlText(GetAsStr(Data)) + "</td>";
}

std::string TNMEA0183UnitField::GetAsStr(std::string_view Data) const {
  std::string text;
  AppendAsStr(Data, text);
  return text;
}

void TNMEA0183UnitField::AppendAsStr(std::string_view Data, std::string& Out) const {
  // The unit letter is the next comma field. With "5.2" followed by "N", and a row giving N the
  // text "knots", the result is "5.2 knots".
  AppendValueAndUnit(Out, RawView(Data),
                     FEnum ? FEnum->DescriptionView(NMEA0183FieldView(Data, FIndex + 1)) : NMEA0183EnumUnknownText);
}

std::string TNMEA0183UnitField::GetAsHtml(std::string_view Data) const {
  const std::string v = GetRawStr(Data);
  // Tested before the unit is read: a unit letter without a value is not shown.
  if (v.empty()) return std::string(kNAHtml);
  const std::string unit = GetNMEA0183FieldStr(Data, FIndex + 1);
  return "<td class=\"rt\">" + HtmlText(v) + "</td><td>" +
         HtmlText(FEnum ? FEnum->Description(unit) : std::string(NMEA0183EnumUnknownText)) + "</td>";
}

std::string TNMEA0183ValueField::GetAsStr(std::string_view Data) const {
  std::string text;
  AppendAsStr(Data, text);
  return text;
}

void TNMEA0183ValueField::AppendAsStr(std::string_view Data, std::string& Out) const {
  // The unit comes from the definition, so the sentence field after this one is not touched.
  AppendValueAndUnit(Out, RawView(Data), FUnit);
}

std::string TNMEA0183ValueField::GetAsHtml(std::string_view Data) const {
  const std::string v = GetRawStr(Data);
  if (v.empty()) return std::string(kNAHtml);
  return "<td class=\"rt\">" + HtmlText(v) + "</td><td>" + FUnit + "</td>";
}

bool TNMEA0183LatitudeField::GetValue(std::string_view Data, double& Value) const {
  // Two degree digits, and S makes the angle negative.
  return ReadPosition(Data, FIndex, 2, 'S', Value);
}

std::string TNMEA0183LatitudeField::GetAsStr(std::string_view Data) const {
  std::string text;
  AppendAsStr(Data, text);
  return text;
}

void TNMEA0183LatitudeField::AppendAsStr(std::string_view Data, std::string& Out) const {
  double value = 0;
  // Value is set only when GetValue succeeds, so the zero above is never shown as a position on
  // the equator.
  if (GetValue(Data, value))
    AppendKindText(Out, DT_Latitude, value);
  else
    Out += kNA;
}

std::string TNMEA0183LatitudeField::GetAsHtml(std::string_view Data) const {
  double value = 0;
  return GetValue(Data, value) ? KindHtml(DT_Latitude, value) : std::string(kNAHtml);
}

bool TNMEA0183LongitudeField::GetValue(std::string_view Data, double& Value) const {
  // Three degree digits, so the leading zeros are required: "01131.000" with "W" is -(11 + 31 /
  // 60) = -11.5167 degrees, or -0.2010 radians.
  return ReadPosition(Data, FIndex, 3, 'W', Value);
}

std::string TNMEA0183LongitudeField::GetAsStr(std::string_view Data) const {
  std::string text;
  AppendAsStr(Data, text);
  return text;
}

void TNMEA0183LongitudeField::AppendAsStr(std::string_view Data, std::string& Out) const {
  double value = 0;
  if (GetValue(Data, value))
    AppendKindText(Out, DT_Longitude, value);
  else
    Out += kNA;
}

std::string TNMEA0183LongitudeField::GetAsHtml(std::string_view Data) const {
  double value = 0;
  return GetValue(Data, value) ? KindHtml(DT_Longitude, value) : std::string(kNAHtml);
}

bool TNMEA0183TimeField::GetValue(std::string_view Data, double& Value) const {
  const std::string_view text = RawView(Data);
  // Four digits for hours and minutes and at least one character of seconds; "1235" alone is
  // refused.
  if (text.size() < 5 || !AllDigits(text.substr(0, 4))) return false;
  const int hours = DigitsValue(text.substr(0, 2));
  const int minutes = DigitsValue(text.substr(2, 2));
  double seconds = 0;
  // 60 seconds is a leap second.
  if (!ReadUnsignedDecimal(text.substr(4), seconds) || hours > 23 || minutes > 59 || seconds >= 61) return false;
  // "123519.57" gives 43200 + 2100 + 19.57 = 45319.57. With a leap second "235960" gives 86400, so
  // the result can reach a full day and slightly more.
  Value = hours * 3600.0 + minutes * 60.0 + seconds;
  return true;
}

std::string TNMEA0183TimeField::GetAsStr(std::string_view Data) const {
  std::string text;
  AppendAsStr(Data, text);
  return text;
}

void TNMEA0183TimeField::AppendAsStr(std::string_view Data, std::string& Out) const {
  double value = 0;
  // The last argument asks for the ordinary text, which keeps the received decimals of the
  // seconds.
  if (GetValue(Data, value))
    AppendKindText(Out, DT_Time, value, true);
  else
    Out += kNA;
}

std::string TNMEA0183TimeField::GetAsHtml(std::string_view Data) const {
  double value = 0;
  return GetValue(Data, value) ? KindHtml(DT_Time, value) : std::string(kNAHtml);
}

bool TNMEA0183DateField::GetValue(std::string_view Data, double& Value) const {
  const std::string_view text = RawView(Data);
  // The length must be exactly six, as the digits are taken by position.
  if (text.size() != 6 || !AllDigits(text)) return false;
  TDateTime date = 0;
  // Read from the back as year, month, day: "150624" is 15 June 2024. A day that does not exist,
  // such as "310224", is refused by TryEncodeDate.
  if (!TryEncodeDate(DigitsValue(text.substr(4, 2)) + 2000, DigitsValue(text.substr(2, 2)),
                     DigitsValue(text.substr(0, 2)), date))
    return false;
  // Moves the day count to start at 1970-01-01: "010100" gives 10957.
  Value = date - UnixEpochDateTime;
  return true;
}

std::string TNMEA0183DateField::GetAsStr(std::string_view Data) const {
  std::string text;
  AppendAsStr(Data, text);
  return text;
}

void TNMEA0183DateField::AppendAsStr(std::string_view Data, std::string& Out) const {
  double value = 0;
  if (GetValue(Data, value))
    AppendKindText(Out, DT_Date, value);
  else
    Out += kNA;
}

std::string TNMEA0183DateField::GetAsHtml(std::string_view Data) const {
  double value = 0;
  // A date that fails the check gets the one wide "NA" cell, as the other converted fields do.
  return GetValue(Data, value) ? KindHtml(DT_Date, value) : std::string(kNAHtml);
}

}  // namespace tidewell
