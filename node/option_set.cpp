/*
 * Keeps the user options as texts and turns them into numbers, flags, port names and small
 * documents on request. One static table gives each option its kind, default, range and choices,
 * and drives filling, checking, loading and saving. Load replaces a stored text the option cannot
 * hold by the default, then reads the simulator pairs, then takes the port names. One
 * non-recursive mutex guards all this state, so a method holding it must not call Text; the typed
 * readers convert their own copy after the lock is released. The typed setters end in SetText,
 * which writes Auto options when their text changes.
 */
#include "node/option_set.h"

#include "foundation/json_values.h"

#include <nlohmann/json.hpp>
#include "foundation/number_text.h"
#include "foundation/settings.h"
#include "foundation/text_helpers.h"
#include "foundation/xml_values.h"
#include "node/com_send_thread.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <sstream>

namespace tidewell {

namespace {

constexpr TOptionKind I = TOptionKind::Integer;
constexpr TOptionKind B = TOptionKind::Boolean;
constexpr TOptionKind T = TOptionKind::Text;
constexpr TOptionKind V = TOptionKind::Value;
// A double because Min and Max are doubles; the largest int32_t is exact in that type, so neither
// the range check nor the clamp in Int loses anything.
constexpr double MaxInt = std::numeric_limits<int32_t>::max();

// Value frames keep SI units: 3000 RPM is 50 Hz, 40 degrees 0.698... rad, 20 kn 10.288... m/s.
constexpr std::array Options{
    TOptionDef{"SelectedMainPage", I, "1", 0, 20, true},
    TOptionDef{"RunStartDelay", I, "0", 0, 600000, false},
    TOptionDef{"OpenMessageListAtStart", B, "0", 0, 0, false},
    TOptionDef{"OpenMessageConsoleAtStart", B, "0", 0, 0, false},
    TOptionDef{"OpenDeviceListAtStart", B, "0", 0, 0, false},
    TOptionDef{"DeviceListActive", B, "0", 0, 0, false},
    TOptionDef{"DeviceListRequestSource", I, "251", 0, 251, false},
    TOptionDef{"RecordSentNMEA0183", B, "0", 0, 0, false},
    TOptionDef{"RecordSentNMEA2000", B, "0", 0, 0, false},
    TOptionDef{"RecordReceivedNMEA0183", B, "0", 0, 0, false},
    TOptionDef{"RecordReceivedNMEA2000", B, "0", 0, 0, false},
    TOptionDef{"MaxSavedMessages", I, "10000", 1000, 7000000, false},
    TOptionDef{"NetworkPorts", T, "", 0, 0, true},
    TOptionDef{"RawCAN", B, "0", 0, 0, false},
    TOptionDef{"CANBusBaudrate", T, "250000", 0, 0, true, "125000|250000|500000|1000000"},
    TOptionDef{"AlertHandlingActive", B, "0", 0, 0, false},
    TOptionDef{"AlertHandlingSource", I, "255", 0, 255, false},
    TOptionDef{"NMEA0183Port", T, "", 0, 0, false},
    TOptionDef{"UseListForNMEA0183Port", B, "1", 0, 0, true},
    TOptionDef{"NMEA0183RapidDelay", I, "1000", 50, 2000, false},
    TOptionDef{"NMEA0183BaudRate", T, "4800", 0, 0, false, "4800|9600|19200|38400|115200|230400", BaudRateTexts},
    TOptionDef{"NMEA0183Termination", T, "CR-LF", 0, 0, false, "CR-LF|CR|LF|none"},
    TOptionDef{"SendHDG", B, "1", 0, 0, true},
    TOptionDef{"SendRMC", B, "1", 0, 0, true},
    TOptionDef{"SendVHW", B, "1", 0, 0, true},
    TOptionDef{"SendRPM", B, "1", 0, 0, true},
    TOptionDef{"SendMWVR", B, "1", 0, 0, true},
    TOptionDef{"SendMWV", B, "1", 0, 0, true},
    TOptionDef{"SendMWD", B, "1", 0, 0, true},
    TOptionDef{"SendGLL", B, "0", 0, 0, true},
    TOptionDef{"SendGGA", B, "0", 0, 0, true},
    TOptionDef{"SendZDA", B, "0", 0, 0, true},
    TOptionDef{"SendHDT", B, "0", 0, 0, true},
    TOptionDef{"SendVTG", B, "0", 0, 0, true},
    TOptionDef{"SendBWR", B, "0", 0, 0, true},
    TOptionDef{"SendRSA", B, "0", 0, 0, true},
    TOptionDef{"SendMTW", B, "0", 0, 0, true},
    TOptionDef{"SendDPT", B, "0", 0, 0, true},
    TOptionDef{"SendROT", B, "0", 0, 0, true},
    TOptionDef{"SendVWR", B, "0", 0, 0, true},
    TOptionDef{"SendVWT", B, "0", 0, 0, true},
    TOptionDef{"NMEA2000Port", T, "", 0, 0, false},
    TOptionDef{"UseListForNMEA2000Port", B, "1", 0, 0, true},
    TOptionDef{"NMEA2000BaudRate", T, "115200", 0, 0, false, "115200|230400|460800", BaudRateTexts},
    // The two layouts the gateway knows, in any spelling of their bytes the start-byte reader takes.
    TOptionDef{"ActisenseStartByte", T, "0x93", 0, 0, false, "0x93|0x94", nullptr, TryActisenseStartByteFromText},
    TOptionDef{"ShowActisenseNGT1Messages", B, "0", 0, 0, true},
    // Tabs 0 to 20; a tab that is not there shows the first.
    TOptionDef{"SelectedPGNPage", I, "0", 0, 20, true},
    TOptionDef{"Devices", T, "", 0, 0, true},
    TOptionDef{"TrackName", T, "", 0, 0, false},
    TOptionDef{"TrackPath", T, "", 0, 0, false},
    TOptionDef{"FirstTrackPoint", I, "0", 0, MaxInt, false},
    TOptionDef{"LastTrackPoint", I, "0", 0, MaxInt, false},
    TOptionDef{"Reverse", B, "1", 0, 0, false},
    TOptionDef{"LastFileFilterIndex", I, "1", 0, 100, false},
    TOptionDef{"DualEngineSimulation", B, "1", 0, 0, true},
    TOptionDef{"EngineMaxSpeed", V, "50", 0, 0, false},
    TOptionDef{"GeneratorMaxSpeed", V, "50", 0, 0, false},
    TOptionDef{"DriftCoefficient", V, "0", 0, 0, false},
    TOptionDef{"RudderMaxAngle", V, "0.698131700797732", 0, 0, false},
    TOptionDef{"VesselMaxSpeed", V, "10.2888888888889", 0, 0, false},
    TOptionDef{"MaxAltitude", V, "30000", 0, 0, false},
    TOptionDef{"ElevatorMaxAngle", V, "0.349065850398866", 0, 0, false},
    TOptionDef{"AltitudeChangeRate", V, "0.005", 0, 0, false},
};

// Put before the saved body by hand, as the body is written without a declaration. The bytes that
// follow are UTF-8 whatever encoding is named here, so a reader has to force UTF-8 the way
// UdpListenSettingsFromXml does.
const char* const PortsDocumentHead = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>";

}  // namespace

// The extern declaration in the header gives this const external linkage. Its values equal the
// member defaults of TUdpListenSettings (port 25000, both protocols off), so a broken document and
// one without a Listen element read the same.
const char* const DefaultNetworkPortsXml =
    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?><Ports><UDP>  <Listen Port=\"25000\" "
    "NMEA0183=\"0\" NMEA2000=\"0\"/></UDP></Ports>";

std::span<const TOptionDef> OptionDefinitions() {
  return Options;
}

// Compares characters, not pointers. The result points into the static table, so callers may keep
// it for the whole run and never own it.
const TOptionDef* FindOptionDef(std::string_view Item) {
  for (const TOptionDef& d : Options)
    if (Item == d.Item) return &d;
  return nullptr;
}

// ---- Text rules

std::string NumberRangeProblem(double Value, double Min, double Max, bool Whole) {
  // NaN fails both comparisons and so falls through to the message. With Whole, 2.5 in 0..20 is
  // refused because its floor is 2.
  if (Value >= Min && Value <= Max && (!Whole || Value == std::floor(Value))) return {};
  const std::string range = FormatGeneral(Min) + ".." + FormatGeneral(Max);
  return Whole ? "is not a whole number in the range " + range : "is not in the range " + range;
}

std::vector<std::string> OptionChoices(const TOptionDef& Def) {
  std::vector<std::string> choices;
  if (!Def.Choices) return choices;
  const std::string_view all = Def.Choices;
  // When no '|' is left, end is cut to the size and start moves past it, which ends the loop.
  // "0x93|0x94" has 9 characters: the pieces run 0 to 4 and 5 to 9, then start is 10.
  for (size_t start = 0; start <= all.size();) {
    const size_t end = std::min(all.find('|', start), all.size());
    choices.emplace_back(all.substr(start, end - start));
    start = end + 1;
  }
  return choices;
}

int OptionChoiceIndex(const TOptionDef& Def, std::string_view Text) {
  const std::vector<std::string> choices = OptionChoices(Def);
  // The exact spelling is tried first, so the Reader is only asked about texts that equal no
  // choice.
  for (size_t i = 0; i < choices.size(); ++i)
    if (choices[i] == Text) return static_cast<int>(i);
  int64_t value = 0, choice = 0;
  if (!Def.Reader || !Def.Reader(Text, value)) return -1;
  int found = -1;
  // There is no early exit, so the last choice with the same number wins. "$94" equals no listed
  // spelling but reads as 148, as "0x94" does, which gives index 1 of "0x93|0x94".
  for (size_t i = 0; i < choices.size(); ++i)
    if (Def.Reader(choices[i], choice) && choice == value) found = static_cast<int>(i);
  return found;
}

std::string OptionTextProblem(const TOptionDef& Def, std::string_view Text) {
  double v = 0;
  switch (Def.Kind) {
    case TOptionKind::Integer:
      // Parsed as a floating number so that 2.5 reaches the range check and is answered with the
      // range, not called "not a number".
      if (!TryStrToFloat(Text, v)) return "is not a number";
      return NumberRangeProblem(v, Def.Min, Def.Max, true);
    case TOptionKind::Boolean:
      return TryStrToFloat(Text, v) && (v == 0 || v == 1) ? std::string() : "is not 0 or 1";
    case TOptionKind::Value:
      return TryStrToFloat(Text, v) ? std::string() : "is not a number";
    case TOptionKind::Text:
      break;
  }
  // A free text ends here without a problem, as does a text that stands for a choice by spelling
  // or through the Reader.
  if (!Def.Choices || OptionChoiceIndex(Def, Text) >= 0) return {};
  std::vector<std::string> listed = OptionChoices(Def);
  if (Def.Typed) {
    // The Typed texts replace the Choices in both the comparison and the message. Begin and end
    // come from two separate calls, so Typed has to return a span over the same storage each time.
    listed.assign(Def.Typed().begin(), Def.Typed().end());
    if (std::find(listed.begin(), listed.end(), Text) != listed.end()) return {};
  }
  std::string text = "is not one of ";
  for (size_t i = 0; i < listed.size(); ++i) text += (i ? ", " : "") + listed[i];
  return text;
}

std::string PortNameFromText(std::string_view Text) {
  const std::string trimmed = TrimText(Text);
  // With no separator, end is npos and substr keeps the whole text. A text that starts with ',' or
  // ';' gives an empty name, because the cut is then at 0.
  const size_t end = trimmed.find_first_of(" \t,;");
  return trimmed.substr(0, end);
}

bool TryActisenseStartByteFromText(std::string_view Text, int64_t& Value) {
  int64_t v = 0;
  // Value is assigned only on success, so a caller's variable keeps its content when the text is
  // refused.
  if (!TryStrToInt64(TrimText(Text), v) || v < 1 || v > 254) return false;
  Value = v;
  return true;
}

uint8_t ActisenseStartByteFromText(std::string_view Text) {
  int64_t v = 0;
  // The accepted range 1..254 fits in a byte, so the cast drops nothing.
  return TryActisenseStartByteFromText(Text, v) ? static_cast<uint8_t>(v) : 0x93;
}

std::string NMEA0183MsgTerminationFromText(std::string_view Text) {
  // Nothing is trimmed here, so "CR" with a blank beside it ends up as the empty termination, just
  // like "none".
  if (Text == "CR-LF") return "\r\n";
  if (Text == "CR") return "\r";
  if (Text == "LF") return "\n";
  return "";
}

int32_t CANBusBaudrateFromText(std::string_view Text) {
  int v = 0;
  // Takes whatever integer the text holds; the limit to the listed rates comes from
  // OptionTextProblem when the option is loaded.
  return TryStrToInt(TrimText(Text), v) ? v : 250000;
}

TSimulatorSnos SimulatorSnosFromText(std::string_view Text) {
  TSimulatorSnos result;
  size_t start = 0;
  while (start <= Text.size()) {
    size_t end = Text.find(';', start);
    if (end == std::string_view::npos) end = Text.size();
    const std::string_view piece = Text.substr(start, end - start);
    const size_t colon = piece.find(':');
    // A second ':' disqualifies the piece. "A:1;B;C:2:3;A:4" gives only the pair A and 1: B has no
    // colon, C has two, and the second A is refused as a known key.
    if (colon != std::string_view::npos && piece.find(':', colon + 1) == std::string_view::npos)
      AddSimulatorSno(result, std::string(piece.substr(0, colon)), std::string(piece.substr(colon + 1)));
    start = end + 1;
  }
  return result;
}

// The inverse of SimulatorSnosFromText, in the same order, as long as no key or value contains ':'
// or ';'.
std::string SimulatorSnosText(const TSimulatorSnos& Snos) {
  std::string text;
  for (const auto& [key, value] : Snos) {
    if (!text.empty()) text += ';';
    text += key + ":" + value;
  }
  return text;
}

bool AddSimulatorSno(TSimulatorSnos& Snos, const std::string& Key, const std::string& Value) {
  if (Key.empty() || Value.empty() || FindSimulatorSno(Snos, Key)) return false;
  Snos.emplace_back(Key, Value);
  return true;
}

const std::string* FindSimulatorSno(const TSimulatorSnos& Snos, std::string_view Key) {
  // Binding by reference matters: the address returned is that of the stored value, not of a copy.
  // It is valid only until the vector changes.
  for (const auto& [key, value] : Snos)
    if (key == Key) return &value;
  return nullptr;
}

TUdpListenSettings UdpListenSettingsFromXml(std::string_view Text) {
  pugi::xml_document doc;
  // The item is UTF-8 text whatever its declaration names, so the declaration is not honoured.
  if (Text.empty() || !doc.load_buffer(Text.data(), Text.size(), pugi::parse_default, pugi::encoding_utf8) ||
      !doc.document_element())
    doc.load_string(DefaultNetworkPortsXml);
  TUdpListenSettings s;
  // An absent child gives a null node, on which child can be called again, so one test after the
  // chain covers each missing level. The root's own name is not checked.
  TXMLNode listen = doc.document_element().child("UDP").child("Listen");
  if (!listen) return s;
  s.Port = GetXMLAttrInt(listen, "Port", 25000);
  // Only the number 1 switches a protocol on; 2 counts as off.
  s.NMEA0183 = GetXMLAttrInt(listen, "NMEA0183", 0) == 1;
  s.NMEA2000 = GetXMLAttrInt(listen, "NMEA2000", 0) == 1;
  return s;
}

std::string UdpListenSettingsXml(const TUdpListenSettings& Settings) {
  pugi::xml_document doc;
  TXMLNode listen = doc.append_child("Ports").append_child("UDP").append_child("Listen");
  SetXMLAttrInt(Settings.Port, listen, "Port");
  SetXMLAttrInt(Settings.NMEA0183 ? 1 : 0, listen, "NMEA0183");
  SetXMLAttrInt(Settings.NMEA2000 ? 1 : 0, listen, "NMEA2000");
  std::ostringstream out;
  // Without format_no_declaration pugixml would add a declaration of its own after the one put in
  // front below.
  doc.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  return PortsDocumentHead + out.str();
}

std::vector<std::string> UserPGNTabsFromJson(std::string_view Text) {
  std::vector<std::string> tabs;
  // The false argument turns off exceptions: broken JSON comes back as a discarded value, tested
  // next.
  const TJSONValue json = TJSONValue::parse(Text, nullptr, false);
  if (json.is_discarded() || !json.is_array()) return tabs;
  for (const auto& e : json)
    if (e.is_string()) tabs.push_back(e.get<std::string>());
  return tabs;
}

std::string UserPGNTabsJson(const std::vector<std::string>& Captions) {
  // Starting from an array makes an empty list "[]"; a default-made value would be dumped as
  // "null".
  TJSONValue json = TJSONValue::array();
  for (const auto& c : Captions) json.push_back(c);
  return json.dump();
}

// ---- TOptionSet

TOptionSet::TOptionSet() {
  // Gives each table item its key. ReadItems and SetText only use table items too, so the save
  // methods can use the result of find without testing it.
  for (const TOptionDef& d : Options) FValues.emplace(d.Item, d.Default);
  FNMEA0183Port = PortNameFromText(Text("NMEA0183Port"));
  FNMEA2000Port = PortNameFromText(Text("NMEA2000Port"));
}

void TOptionSet::ReadItems(std::span<const TOptionDef* const> Defs) {
  // Problems are collected here and reported after the lock is gone: a report that led to reading
  // an option would otherwise wait for this same mutex forever.
  std::vector<std::pair<const TOptionDef*, std::string>> bad;
  {
    std::lock_guard g(FLock);
    for (const TOptionDef* d : Defs) {
      std::string text = ReadSetting("", OptionsSection, d->Item, d->Default);
      std::string why = OptionTextProblem(*d, text);
      if (!why.empty()) {
        bad.emplace_back(d, std::move(why));
        text = d->Default;
      }
      FValues[d->Item] = std::move(text);
    }
  }
  for (const auto& [d, why] : bad) ReportBadSetting("", OptionsSection, d->Item, why);
}

void TOptionSet::Load() {
  std::vector<const TOptionDef*> all;
  for (const TOptionDef& d : Options) all.push_back(&d);
  // Must come before TakePortNames, which derives the names from the texts read here. The options
  // and the pairs are filled under two separate locks, so another thread can see new options
  // beside old pairs.
  ReadItems(all);
  {
    std::lock_guard g(FLock);
    FSimulatorSnos =
        SimulatorSnosFromText(ReadSetting(SimulatorSnosOrder, SimulatorSnosSection, SimulatorSnosItem, ""));
  }
  TakePortNames();
}

void TOptionSet::SaveSettings() const {
  // Held across the loop, so the texts saved belong to one state. The simulator pairs are not
  // saved here; AddSimulatorSno writes them itself.
  std::lock_guard g(FLock);
  for (const TOptionDef& d : Options)
    if (!d.Auto) WriteSetting("", OptionsSection, d.Item, FValues.find(d.Item)->second);
}

void TOptionSet::SaveSettingsTo(const std::string& Order) const {
  std::lock_guard g(FLock);
  // Auto options are included because their writes on change go through the empty order, not
  // through Order.
  for (const TOptionDef& d : Options) WriteSetting(Order, OptionsSection, d.Item, FValues.find(d.Item)->second);
}

void TOptionSet::WriteItem(const TOptionDef& Def, const std::string& Value) const {
  WriteSetting("", OptionsSection, Def.Item, Value);
}

std::string TOptionSet::Text(std::string_view Item) const {
  std::lock_guard g(FLock);
  // The map's std::less<> allows the search by string_view without building a string. A copy is
  // returned, so a later change cannot touch it.
  auto it = FValues.find(Item);
  return it == FValues.end() ? std::string() : it->second;
}

// Stores the text without asking OptionTextProblem; a caller that wants it checked does so first.
void TOptionSet::SetText(std::string_view Item, const std::string& Value) {
  const TOptionDef* d = FindOptionDef(Item);
  if (!d) return;
  bool changed;
  {
    std::lock_guard g(FLock);
    std::string& v = FValues[d->Item];
    changed = v != Value;
    v = Value;
  }
  // Written after the lock is released, so the store is not reached with the mutex held. The order
  // of two writes then rests on a single thread setting options.
  if (changed && d->Auto) WriteItem(*d, Value);
}

int32_t TOptionSet::Int(std::string_view Item) const {
  const TOptionDef* d = FindOptionDef(Item);
  if (!d) return 0;
  double v;
  // The fallback is the option's default, or 0 where that default is no number either.
  if (!TryStrToFloat(TrimText(Text(Item)), v)) v = StrToFloatDef(d->Default, 0);
  v = std::round(v);
  // Only Integer options carry a real range; the others have 0 and 0 in the table, and clamping
  // would turn each value into 0. For SelectedMainPage a text of 25 reads as 20.
  if (d->Kind == TOptionKind::Integer) v = std::clamp(v, d->Min, d->Max);
  // Converting a double outside int32_t is undefined, so options without a range are limited here
  // before the cast.
  return static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}

bool TOptionSet::Bool(std::string_view Item) const {
  double v = 0;
  // An unknown item or unreadable text is false, even for an option whose default is 1.
  return TryStrToFloat(TrimText(Text(Item)), v) && v != 0;
}

double TOptionSet::Double(std::string_view Item) const {
  const TOptionDef* d = FindOptionDef(Item);
  if (!d) return 0;
  double v;
  if (TryStrToFloat(TrimText(Text(Item)), v)) return v;
  return StrToFloatDef(d->Default, 0);
}

void TOptionSet::SetInt(std::string_view Item, int64_t Value) {
  // Not limited here: the text keeps the number given, and Int applies the range on reading.
  SetText(Item, FormatInt(Value));
}
void TOptionSet::SetBool(std::string_view Item, bool Value) {
  SetText(Item, Value ? "1" : "0");
}
void TOptionSet::SetDouble(std::string_view Item, double Value) {
  SetText(Item, FormatGeneral(Value));
}

std::string TOptionSet::NMEA0183Port() const {
  std::lock_guard g(FLock);
  return FNMEA0183Port;
}
std::string TOptionSet::NMEA2000Port() const {
  std::lock_guard g(FLock);
  return FNMEA2000Port;
}
void TOptionSet::TakePortNames() {
  // Both names are worked out before locking, because Text takes the same mutex.
  const std::string p0183 = PortNameFromText(Text("NMEA0183Port"));
  const std::string p2000 = PortNameFromText(Text("NMEA2000Port"));
  std::lock_guard g(FLock);
  FNMEA0183Port = p0183;
  FNMEA2000Port = p2000;
}

int32_t TOptionSet::NMEA0183BaudRate() const {
  // Unlike the port names, this is read from the current text on each call, so a SetText shows at
  // once.
  return BaudRateFromText(Text("NMEA0183BaudRate"));
}
int32_t TOptionSet::NMEA2000BaudRate() const {
  return BaudRateFromText(Text("NMEA2000BaudRate"));
}
uint8_t TOptionSet::ActisenseStartByte() const {
  return ActisenseStartByteFromText(Text("ActisenseStartByte"));
}
std::string TOptionSet::NMEA0183MsgTermination() const {
  return NMEA0183MsgTerminationFromText(Text("NMEA0183Termination"));
}
bool TOptionSet::IsActisenseN2kPort() const {
  // Searches the full option text, not the name in use: PortNameFromText cuts at the first blank,
  // and the phrase sought contains one.
  return Text("NMEA2000Port").find("Actisense NGT") != std::string::npos;
}
uint8_t TOptionSet::DeviceListRequestSource() const {
  // Int keeps the value within 0..251, so the cast fits and 255 cannot be mistaken for a chosen
  // source.
  return Bool("DeviceListActive") ? static_cast<uint8_t>(Int("DeviceListRequestSource")) : 255;
}
int32_t TOptionSet::CANBusBaudrate() const {
  return CANBusBaudrateFromText(Text("CANBusBaudrate"));
}
TUdpListenSettings TOptionSet::UdpListenSettings() const {
  return UdpListenSettingsFromXml(Text("NetworkPorts"));
}
void TOptionSet::SetUdpListenSettings(const TUdpListenSettings& Settings) {
  // NetworkPorts is an Auto option, so changed settings reach the store at once and equal text is
  // not written again.
  SetText("NetworkPorts", UdpListenSettingsXml(Settings));
}

TSimulatorSnos TOptionSet::SimulatorSnos() const {
  std::lock_guard g(FLock);
  return FSimulatorSnos;
}

bool TOptionSet::AddSimulatorSno(const std::string& Key, const std::string& Value) {
  std::string text;
  {
    std::lock_guard g(FLock);
    // The qualification is needed: inside the class the plain name finds this member, which hides
    // the free function.
    if (!tidewell::AddSimulatorSno(FSimulatorSnos, Key, Value)) return false;
    text = SimulatorSnosText(FSimulatorSnos);
  }
  // The text was built under the lock and is written after it, to the same order, section and item
  // Load reads.
  WriteSetting(SimulatorSnosOrder, SimulatorSnosSection, SimulatorSnosItem, text);
  return true;
}

}  // namespace tidewell
