#pragma once

// The simulator's user options as plain data: one text per option item, loaded from and saved to the settings
// store under the options window's section, with typed readers for the rest of the program. The options
// window shows and edits this object; the engine and the main window read it and never the window.
//
// Persistence: every option is one text in section "FormOptions-Params" under its item (the control name
// without "Edit"/"CB"). "Auto" options are written as soon as they change; the others when the program saves
// its settings (SaveSettings). "SimulatorSnos" lives in section "Common" (read order "F"), "NMEA2000Tabs" in
// section "Messages".
//
// Thread use: the GUI thread writes; any thread may read (every access takes a short lock).

#include <cstdint>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tidewell {

inline constexpr const char* OptionsSection = "FormOptions-Params";
inline constexpr const char* SimulatorSnosSection = "Common";
inline constexpr const char* SimulatorSnosOrder = "F";
inline constexpr const char* SimulatorSnosItem = "SimulatorSnos";
inline constexpr const char* UserPGNTabsSection = "Messages";
inline constexpr const char* UserPGNTabsItem = "NMEA2000Tabs";
// The rows the user added in the options window, a JSON array, in OptionsSection.
inline constexpr const char* UserPGNRowsItem = "UserPGNs";

// How the window shows an option; value frames hold the number in SI units (RPM as Hz, angles in radians,
// speeds in m/s, percentages in percent).
enum class TOptionKind { Integer, Boolean, Text, Value };

struct TOptionDef {
  const char* Item;
  TOptionKind Kind;
  const char* Default;
  double Min;  // Integer options: the range; ignored otherwise
  double Max;
  bool Auto;  // written on every change
  // Text options that hold one of a set: the texts the window's drop-down offers, separated by '|' (compared
  // exactly, as the readers compare them); nullptr for a free text.
  const char* Choices = nullptr;
  // Texts the window also takes typed, beside the Choices (a baud rate with "Use list" off): the texts the
  // program runs with, from the reader that runs it (the port's rates). nullptr: only the Choices.
  std::span<const std::string_view> (*Typed)() = nullptr;
  // The program's reader of an option it runs with as a number (the start byte): true when it reads the text.
  // With a reader a text stands for the choice it reads as the same number as, in any spelling the reader
  // takes ("$94" for "0x94").
  bool (*Reader)(std::string_view Text, int64_t& Value) = nullptr;
};

// Every option of the set, in the window's order.
std::span<const TOptionDef> OptionDefinitions();
// The definition of an item (names compared exactly); nullptr when the set has no such option.
const TOptionDef* FindOptionDef(std::string_view Item);

// ---- Text rules

// Why a stored or typed text is nothing the option can hold, for the report of a bad setting and the window's
// typed edits ("is not a number", "is not a whole number in the range 0..251", "is not one of 2400, 4800, ...");
// empty when it can hold it. Integer options take whole numbers within their range, Boolean options 0 or 1,
// Value options any number, Text options with Choices one of them (see OptionChoiceIndex) or one of their Typed
// texts; other texts are the user's own and always fit.
std::string OptionTextProblem(const TOptionDef& Def, std::string_view Text);
// The option's Choices in the drop-down's order; empty for a free text.
std::vector<std::string> OptionChoices(const TOptionDef& Def);
// The index of the choice a text stands for: the choice written so, or with a Reader the last choice it reads as
// the same number as; -1 when none.
int OptionChoiceIndex(const TOptionDef& Def, std::string_view Text);
// Why a number is outside Min..Max (or, with Whole, not a whole number in it); empty when it fits. NaN never
// fits.
std::string NumberRangeProblem(double Value, double Min, double Max, bool Whole);

// An empty text stays empty; otherwise the first piece of the trimmed text split at blanks, ',' and ';'
// ("/dev/ttyUSB0 - Some adapter" gives "/dev/ttyUSB0"; '-' and ':' belong to Linux device paths).
std::string PortNameFromText(std::string_view Text);
// The start byte a text gives: a decimal or hexadecimal ("0x94", "0X94", "$94") whole number, blanks around it
// ignored, in 1..254; false for anything else.
bool TryActisenseStartByteFromText(std::string_view Text, int64_t& Value);
// TryActisenseStartByteFromText, 0x93 for a text it does not read.
uint8_t ActisenseStartByteFromText(std::string_view Text);
// "CR-LF" gives CR LF, "CR" CR, "LF" LF; "none" and anything else the empty text.
std::string NMEA0183MsgTerminationFromText(std::string_view Text);
// The CAN bit rate; a text that is not a number counts as 250000.
int32_t CANBusBaudrateFromText(std::string_view Text);

// USB serial number of a board -> serial text of the simulator box behind it, in insertion order.
using TSimulatorSnos = std::vector<std::pair<std::string, std::string>>;
// Pieces split at ';', each at ':'; a piece of exactly two non-empty parts adds its pair unless the key exists.
TSimulatorSnos SimulatorSnosFromText(std::string_view Text);
std::string SimulatorSnosText(const TSimulatorSnos& Snos);
// Adds the pair when both are non-empty and the key is new; true when added.
bool AddSimulatorSno(TSimulatorSnos& Snos, const std::string& Key, const std::string& Value);
// The value of a key; nullptr when absent.
const std::string* FindSimulatorSno(const TSimulatorSnos& Snos, std::string_view Key);

// UDP listen settings, the "NetworkPorts" document.
struct TUdpListenSettings {
  int32_t Port = 25000;
  bool NMEA0183 = false;
  bool NMEA2000 = false;
  bool operator==(const TUdpListenSettings&) const = default;
};
extern const char* const DefaultNetworkPortsXml;
// Ports/UDP/Listen; an empty or broken text reads the default document. The text is UTF-8 whatever its
// declaration says.
TUdpListenSettings UdpListenSettingsFromXml(std::string_view Text);
std::string UdpListenSettingsXml(const TUdpListenSettings& Settings);

// "NMEA2000Tabs": a JSON array of tab captions; only its strings count; anything else gives no tab.
std::vector<std::string> UserPGNTabsFromJson(std::string_view Text);
std::string UserPGNTabsJson(const std::vector<std::string>& Captions);

// ---- The option set

class TOptionSet {
 public:
  // Every option at its default; nothing read yet.
  TOptionSet();

  // Reads every option (and SimulatorSnos) from the store; absent items keep their defaults, and so does an
  // option whose stored text it cannot hold (OptionTextProblem): that is reported through ReportBadSetting
  // (file, line, value, what it should be) and the default, which the option now holds, is written by the next
  // SaveSettings even for an option written on change.
  void Load();
  // Writes every option that is not written on change, and those written on change whose stored text was
  // reported since the last save (so that the file holds the value in use).
  void SaveSettings() const;
  // Writes every option, those written on change included, through the read order Order ("Save settings as").
  void SaveSettingsTo(const std::string& Order) const;

  // The option's text; "" for an unknown item.
  std::string Text(std::string_view Item) const;
  // Stores the text; an auto option is written at once. Unknown items are ignored.
  void SetText(std::string_view Item, const std::string& Value);
  // Whole number clamped to the option's range; the default when the text is not a number.
  int32_t Int(std::string_view Item) const;
  // "1" and other non-zero numbers are true.
  bool Bool(std::string_view Item) const;
  double Double(std::string_view Item) const;
  void SetInt(std::string_view Item, int64_t Value);
  void SetBool(std::string_view Item, bool Value);
  void SetDouble(std::string_view Item, double Value);

  // ---- readers the program uses
  // Port names in use, taken from the port texts at load and by TakePortNames (OK) only.
  std::string NMEA0183Port() const;
  std::string NMEA2000Port() const;
  void TakePortNames();
  int32_t NMEA0183BaudRate() const;
  int32_t NMEA2000BaudRate() const;
  uint8_t ActisenseStartByte() const;
  std::string NMEA0183MsgTermination() const;
  // The port text of the NMEA 2000 option contains "Actisense NGT" (case matters).
  bool IsActisenseN2kPort() const;
  // 255 unless "DeviceListActive" is on.
  uint8_t DeviceListRequestSource() const;
  int32_t CANBusBaudrate() const;
  TUdpListenSettings UdpListenSettings() const;
  void SetUdpListenSettings(const TUdpListenSettings& Settings);

  // ---- simulator boxes seen on USB boards
  TSimulatorSnos SimulatorSnos() const;
  // Adds the pair (see AddSimulatorSno) and, when added, saves the whole dictionary; true when added.
  bool AddSimulatorSno(const std::string& Key, const std::string& Value);

 private:
  void WriteItem(const TOptionDef& Def, const std::string& Value) const;

  // Reads the items (under the lock); those it cannot hold take their default and are reported once the lock is
  // released (a report may show a window; the store writes the default in their place at its next write).
  void ReadItems(std::span<const TOptionDef* const> Defs);

  mutable std::mutex FLock;
  std::map<std::string, std::string, std::less<>> FValues;
  std::string FNMEA0183Port, FNMEA2000Port;
  TSimulatorSnos FSimulatorSnos;
};

}  // namespace tidewell
