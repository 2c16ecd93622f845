/*
 * Tests the options from raw text up to the ports that use them. The first tests feed the text
 * rules directly, without a store. The later ones write raw values into a sandboxed settings
 * store, load a TOptionSet from it, and compare the texts, typed values and reported problems. A
 * second TOptionSet is often loaded afterwards, because only a fresh one proves that a value
 * reached the store. The baud rate test opens a pseudo-terminal and measures the line speed, while
 * the port tests replace the port list and the probe with callbacks.
 */
#include "node/option_set.h"
#include "node/com_send_thread.h"
#include "node/options_ports.h"

#include "foundation/ini_read_order.h"
#include "foundation/number_text.h"
#include "foundation/settings.h"
#include "foundation/tests/settings_sandbox.h"
#include "testsupport/peer_skip.h"
#include "testsupport/pty_pair.h"
#include "testsupport/python_peer.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <termios.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>

namespace tidewell {
namespace {

using test::SettingsSandbox;

// Declared ahead of the TOptionSet in each test that uses it, so the sandbox is in place before
// the options load and is destroyed after them. The constructor also resets the startup read
// orders to an empty text.
struct OptionsStore : SettingsSandbox {
  OptionsStore() { SetStartupReadOrders(""); }
};

TEST(OptionSetTable, EveryItemIsUniqueWithItsDefaultAndRange) {
  std::set<std::string> seen;
  // A second definition of the same item makes insert() return false in its second member. The
  // prefix checks are case-sensitive, so "CANBusBaudrate" passes although "CB" is refused.
  for (const TOptionDef& d : OptionDefinitions()) {
    EXPECT_TRUE(seen.insert(d.Item).second) << d.Item;
    EXPECT_FALSE(std::string(d.Item).starts_with("Edit")) << d.Item;
    EXPECT_FALSE(std::string(d.Item).starts_with("CB")) << d.Item;
  }
  // The autoSave column separates items written as soon as they change (true) from those written
  // only by SaveSettings (false). The store tests further down rely on this split, for example
  // SendGLL against MaxSavedMessages.
  struct {
    const char* item;
    const char* def;
    bool autoSave;
  } cases[] = {{"SelectedMainPage", "1", true},      {"DeviceListRequestSource", "251", false},
               {"MaxSavedMessages", "10000", false}, {"CANBusBaudrate", "250000", true},
               {"AlertHandlingSource", "255", false}, {"NMEA0183RapidDelay", "1000", false},
               {"NMEA0183BaudRate", "4800", false},   {"NMEA0183Termination", "CR-LF", false},
               {"SendHDG", "1", true},                {"SendMWD", "1", true},
               {"SendGLL", "0", true},                {"SendVWT", "0", true},
               {"NMEA2000BaudRate", "115200", false}, {"ActisenseStartByte", "0x93", false},
               {"Devices", "", true},                 {"NetworkPorts", "", true},
               {"Reverse", "1", false},               {"LastFileFilterIndex", "1", false},
               {"DualEngineSimulation", "1", true},   {"UseListForNMEA2000Port", "1", true},
               {"EngineMaxSpeed", "50", false},       {"MaxAltitude", "30000", false}};
  for (const auto& c : cases) {
    const TOptionDef* d = FindOptionDef(c.item);
    // ASSERT rather than EXPECT: an unknown item gives a null pointer, and the next two lines read
    // through it.
    ASSERT_NE(d, nullptr) << c.item;
    EXPECT_STREQ(d->Default, c.def) << c.item;
    EXPECT_EQ(d->Auto, c.autoSave) << c.item;
  }
  // An item that is not in the table is answered with null, so callers have to check before they
  // dereference.
  EXPECT_EQ(FindOptionDef("EditRunStartDelay"), nullptr);
}

// Leading blanks are skipped and the name ends at the first blank, comma or semicolon after it.
// Dashes, dots and colons belong to the name: the by-path case contains all three and loses only
// its ",x", and the by-id case keeps "-if00" because its description starts after a blank.
TEST(OptionTextRules, PortNameKeepsLinuxPathsWhole) {
  struct {
    const char* text;
    const char* name;
  } cases[] = {
      {"COM12", "COM12"},
      {"  /dev/ttyUSB0 - Some adapter", "/dev/ttyUSB0"},
      {"", ""},
      {"/dev/serial/by-id/usb-Maker_Serial_12345670-if00 - Teensy 4.1 (1234567)",
       "/dev/serial/by-id/usb-Maker_Serial_12345670-if00"},
      {"/dev/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0,x", "/dev/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0"},
      {"COM3;rest", "COM3"},
  };
  for (const auto& c : cases) EXPECT_EQ(PortNameFromText(c.text), c.name) << c.text;
}

// Accepted numbers run from 1 to 254, in decimal or in hex written with 0x, 0X or $. What lies
// outside (0, 255) or is no number falls back to 0x93. This reader is wider than the check made on
// loading, which accepts just 0x93 and 0x94.
TEST(OptionTextRules, StartByteAndTerminator) {
  struct {
    const char* text;
    int value;
  } bytes[] = {{"0x94", 0x94}, {"148", 0x94}, {"0", 0x93}, {"255", 0x93},  {"junk", 0x93},
               {"1", 1},       {"254", 254},  {"", 0x93},  {"0X94", 0x94}, {"$94", 0x94}};
  for (const auto& c : bytes) EXPECT_EQ(ActisenseStartByteFromText(c.text), c.value) << c.text;
  struct {
    const char* text;
    const char* term;
  } terms[] = {{"CR-LF", "\r\n"}, {"CR", "\r"}, {"LF", "\n"}, {"none", ""}, {"junk", ""}, {"cr", ""}};
  // The names are matched exactly, case included, so "cr" is as unknown as "junk". An unknown name
  // gives the same empty terminator as "none".
  for (const auto& c : terms) EXPECT_EQ(NMEA0183MsgTerminationFromText(c.text), c.term) << c.text;
  EXPECT_EQ(CANBusBaudrateFromText("500000"), 500000);
  // A text that is no number gives 250000, the same rate as the item's default in the table.
  EXPECT_EQ(CANBusBaudrateFromText("fast"), 250000);
}

TEST(OptionTextRules, SimulatorSnosLoadOnlyWholePairsFirstValueWins) {
  // Split at the semicolons, "c" has no colon, "d:" no value, ":e" no name and "f:g:h" one colon
  // too many, so these four are dropped. "a:z" repeats the name a and loses to the earlier "a:b".
  // What stays is a:b and i:j, in their original order.
  const TSimulatorSnos snos = SimulatorSnosFromText("a:b;c;d:;:e;f:g:h;i:j;a:z");
  ASSERT_EQ(snos.size(), 2u);
  EXPECT_EQ(snos[0], std::make_pair(std::string("a"), std::string("b")));
  EXPECT_EQ(snos[1], std::make_pair(std::string("i"), std::string("j")));
  // Writing the pairs back gives only those that were kept, so malformed parts and repeats
  // disappear from the text with the next write.
  EXPECT_EQ(SimulatorSnosText(snos), "a:b;i:j");
  EXPECT_TRUE(SimulatorSnosFromText("").empty());
}

// A missing Listen element, an empty text and a document that breaks off all give port 25000 with
// both protocols off. An attribute that is absent counts as off, as NMEA2000 does in the first
// case.
TEST(OptionTextRules, NetworkPortsDocuments) {
  struct {
    const char* text;
    TUdpListenSettings expected;
  } cases[] = {
      {"<?xml version=\"1.0\"?><Ports><UDP><Listen Port=\"10110\" NMEA0183=\"1\"/></UDP></Ports>", {10110, true, false}},
      {"<Ports><UDP/></Ports>", {25000, false, false}},
      {"", {25000, false, false}},
      {"<Ports><UDP><Listen", {25000, false, false}},
      {"<Ports><UDP><Listen Port=\"2000\" NMEA0183=\"0\" NMEA2000=\"1\"/></UDP></Ports>", {2000, false, true}},
  };
  for (const auto& c : cases) EXPECT_EQ(UdpListenSettingsFromXml(c.text), c.expected) << c.text;
  const std::string saved = UdpListenSettingsXml({10110, true, false});
  // Compared character by character: the declaration, the attribute order and the explicit "0" are
  // part of the stored form.
  EXPECT_EQ(saved,
            "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?><Ports><UDP><Listen Port=\"10110\" "
            "NMEA0183=\"1\" NMEA2000=\"0\"/></UDP></Ports>");
  // The extra parentheses are required, since the preprocessor would otherwise split the macro's
  // arguments at the commas inside the braces.
  EXPECT_EQ(UdpListenSettingsFromXml(saved), (TUdpListenSettings{10110, true, false}));
}

TEST(OptionTextRules, UserTabsJson) {
  // An element that is not a string is skipped and the rest of the array is kept. An object, or an
  // array that is not closed, gives no tabs at all.
  EXPECT_EQ(UserPGNTabsFromJson("[\"A\",\"B\",3]"), (std::vector<std::string>{"A", "B"}));
  EXPECT_TRUE(UserPGNTabsFromJson("{\"A\":1}").empty());
  EXPECT_TRUE(UserPGNTabsFromJson("[\"A\"").empty());
  EXPECT_EQ(UserPGNTabsJson({"Fuel (aft)", "V\xC3\xA4""der"}), "[\"Fuel (aft)\",\"V\xC3\xA4""der\"]");
}

TEST(OptionSet, AutoItemsAreWrittenOnChangeTheRestOnSave) {
  OptionsStore box;
  TOptionSet options;
  options.Load();
  options.SetBool("SendGLL", true);             // auto
  options.SetText("MaxSavedMessages", "20000");  // written at save
  // The fallback "x" stands for "not in the store". SendGLL is already there as "1", while
  // MaxSavedMessages still answers "x" until SaveSettings runs.
  EXPECT_EQ(ReadSetting("", OptionsSection, "SendGLL", "x"), "1");
  EXPECT_EQ(ReadSetting("", OptionsSection, "MaxSavedMessages", "x"), "x");
  options.SaveSettings();
  EXPECT_EQ(ReadSetting("", OptionsSection, "MaxSavedMessages", "x"), "20000");

  // A second set has nothing in memory from the first, so what it returns must come from the
  // store.
  TOptionSet again;
  again.Load();
  EXPECT_TRUE(again.Bool("SendGLL"));
  EXPECT_EQ(again.Int("MaxSavedMessages"), 20000);
  // SendHDG was never changed, so this is its table default of 1 surviving a save and a load.
  EXPECT_TRUE(again.Bool("SendHDG"));
}

TEST(OptionSet, TypedReadersClampAndFallBack) {
  OptionsStore box;
  // These values go straight into the store and meet the checks only in Load(), as hand-edited
  // settings would.
  WriteSetting("", OptionsSection, "RunStartDelay", "abc");
  WriteSetting("", OptionsSection, "NMEA2000Port", "  /dev/ttyUSB1 - Actisense NGT-1 (1234)");
  WriteSetting("", OptionsSection, "NMEA0183BaudRate", "38400");
  WriteSetting("", OptionsSection, "DeviceListRequestSource", "200");
  TOptionSet options;
  options.Load();
  options.SetText("MaxSavedMessages", "5");  // a text set while running is held to the range by the reader
  // A text set at run time is limited to the nearest bound, so 5 becomes 1000. A stored 5 is
  // treated differently: loading replaces it with the default 10000, as a later test shows.
  EXPECT_EQ(options.Int("MaxSavedMessages"), 1000);
  EXPECT_EQ(options.Int("RunStartDelay"), 0);
  EXPECT_EQ(options.NMEA2000Port(), "/dev/ttyUSB1");
  // The port name ends at the first blank and says nothing about the maker. The full text with its
  // description is therefore still needed after the name has been taken out of it.
  EXPECT_TRUE(options.IsActisenseN2kPort());
  EXPECT_EQ(options.NMEA0183BaudRate(), 38400);
  EXPECT_EQ(options.NMEA2000BaudRate(), 115200);
  EXPECT_EQ(options.ActisenseStartByte(), 0x93);
  EXPECT_EQ(options.NMEA0183MsgTermination(), "\r\n");
  // While DeviceListActive is off the reader answers 255 and ignores the stored 200, which comes
  // into effect once the switch is turned on below.
  EXPECT_EQ(options.DeviceListRequestSource(), 255);  // "Active" off
  options.SetBool("DeviceListActive", true);
  EXPECT_EQ(options.DeviceListRequestSource(), 200);
  EXPECT_DOUBLE_EQ(options.Double("AltitudeChangeRate"), 0.005);

  // The port in use changes only when taken (OK), not while it is typed.
  options.SetText("NMEA2000Port", "/dev/ttyACM0");
  // TakePortNames() is the step that moves the edited text into use. Until it is called the reader
  // returns the earlier port, even though the option's text has already changed.
  EXPECT_EQ(options.NMEA2000Port(), "/dev/ttyUSB1");
  options.TakePortNames();
  EXPECT_EQ(options.NMEA2000Port(), "/dev/ttyACM0");
}

// Number options whose stored text is no number are told (where, which value) and take their defaults; texts are
// the user's own and never judged.
TEST(OptionSet, AStoredTextThatIsNoNumberIsReportedAndTheDefaultUsed) {
  OptionsStore box;
  std::vector<std::string> shown;
  // The handler holds a reference to the local vector, so it has to be removed before the test
  // returns; otherwise a later report would write into a destroyed object.
  SetSettingsProblemHandler([&](const std::string& text) { shown.push_back(text); });
  // A null "why" marks a value that must be accepted silently. An empty RunStartDelay is present
  // but no number, so it is reported, unlike an item that is absent. "1e999" is too large for a
  // double. " 1 " is a valid switch and keeps its blanks, and the TrackName byte F6 passes
  // unchanged although it is not UTF-8.
  const struct {
    const char* item;
    const char* stored;
    const char* used;
    const char* why;
  } cases[] = {{"MaxSavedMessages", "lots", "10000", "is not a number"},
               {"RunStartDelay", "", "0", "is not a number"},
               {"EngineMaxSpeed", "1e999", "50", "is not a number"},
               {"SendHDG", "maybe", "1", "is not 0 or 1"},
               {"NMEA0183RapidDelay", "250", "250", nullptr},
               {"SendGLL", " 1 ", " 1 ", nullptr},
               {"TrackName", "l\xF6ts", "l\xF6ts", nullptr}};
  for (const auto& c : cases) WriteSetting("", OptionsSection, c.item, c.stored);
  TOptionSet options;
  options.Load();
  // The messages are joined so that each case can be searched for without depending on the order
  // in which the items are checked.
  std::string all;
  for (const std::string& t : shown) all += t + "\n";
  size_t reported = 0;
  for (const auto& c : cases) {
    EXPECT_EQ(options.Text(c.item), c.used) << c.item;
    if (!c.why) continue;
    ++reported;
    EXPECT_NE(all.find(std::string(", value ") + c.item + ": the value \"" + c.stored + "\" " + c.why), std::string::npos)
        << c.item << ":\n" << all;
  }
  // The search above proves that the expected reports exist; the count proves that there are no
  // others.
  EXPECT_EQ(shown.size(), reported);
  EXPECT_TRUE(options.Bool("SendHDG"));
  // Loaded again, nothing more is told.
  options.Load();
  EXPECT_EQ(shown.size(), reported);
  SetSettingsProblemHandler(nullptr);
}

// Every kind of option against its range: a whole number within its limits, 0 or 1, one of a set of texts. A
// stored value outside it is told (where, the value, what it should be), the option takes its default, and the
// next save writes the default, also for an option that is otherwise written only when it changes.
TEST(OptionSet, AStoredValueOutsideItsRangeIsReportedAndTheNextSaveWritesTheDefault) {
  OptionsStore box;
  std::vector<std::string> shown;
  SetSettingsProblemHandler([&](const std::string& text) { shown.push_back(text); });
  // Some rows fail on more than plain size. "123456789012345678901" does not fit 64 bits and is
  // still reported as a range problem, "2.5" is in range but not whole, and "1e3" is read as 1000
  // and exceeds 100. The numbers in "why" are the limits themselves, so changing a range in the
  // option table means changing its row here.
  const struct {
    const char* item;
    const char* stored;
    const char* used;
    const char* why;
  } cases[] = {
      {"NMEA0183RapidDelay", "-12e9", "1000", "is not a whole number in the range 50..2000"},
      {"MaxSavedMessages", "5", "10000", "is not a whole number in the range 1000..7000000"},
      {"DeviceListRequestSource", "123456789012345678901", "251", "is not a whole number in the range 0..251"},
      {"AlertHandlingSource", "256", "255", "is not a whole number in the range 0..255"},
      {"RunStartDelay", "2.5", "0", "is not a whole number in the range 0..600000"},
      {"FirstTrackPoint", "-1", "0", "is not a whole number in the range 0..2147483647"},
      {"LastFileFilterIndex", "1e3", "1", "is not a whole number in the range 0..100"},
      {"SelectedMainPage", "21", "1", "is not a whole number in the range 0..20"},  // written on change
      {"NMEA0183BaudRate", "fast", "4800",
       "is not one of 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400, 460800"},
      {"NMEA2000BaudRate", "921600", "115200",
       "is not one of 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400, 460800"},
      {"CANBusBaudrate", "fast", "250000", "is not one of 125000, 250000, 500000, 1000000"},  // written on change
      {"ActisenseStartByte", "0x95", "0x93", "is not one of 0x93, 0x94"},
      {"NMEA0183Termination", "cr", "CR-LF", "is not one of CR-LF, CR, LF, none"},
      {"SendHDG", "2", "1", "is not 0 or 1"},  // written on change
      {"Reverse", "0.5", "1", "is not 0 or 1"},
  };
  // All bad values are stored before a single Load(), which shows that one refused item does not
  // stop the others from being checked.
  for (const auto& c : cases) WriteSetting("", OptionsSection, c.item, c.stored);
  TOptionSet options;
  options.Load();
  std::string all;
  for (const std::string& t : shown) all += t + "\n";
  for (const auto& c : cases) {
    EXPECT_EQ(options.Text(c.item), c.used) << c.item;
    EXPECT_NE(all.find(std::string(", value ") + c.item + ": the value \"" + c.stored + "\" " + c.why +
                       "; the default is used"),
              std::string::npos)
        << c.item << ":\n"
        << all;
  }
  // One message per row, so a value that breaks several rules at once is still told only once.
  EXPECT_EQ(shown.size(), std::size(cases));
  // What the program uses is the default.
  EXPECT_EQ(options.Int("NMEA0183RapidDelay"), 1000);
  EXPECT_EQ(options.Int("MaxSavedMessages"), 10000);
  EXPECT_EQ(options.NMEA2000BaudRate(), 115200);
  EXPECT_EQ(options.ActisenseStartByte(), 0x93);
  EXPECT_EQ(options.NMEA0183MsgTermination(), "\r\n");
  // Without this switch DeviceListRequestSource() would answer 255 whatever is stored, and the
  // default 251 could not be seen.
  options.SetBool("DeviceListActive", true);
  EXPECT_EQ(options.DeviceListRequestSource(), 251);

  options.SaveSettings();
  // "absent" would appear for an item the save left out. SelectedMainPage, CANBusBaudrate and
  // SendHDG are the interesting rows: they are normally written on change, and here the save has
  // to write them too.
  for (const auto& c : cases) EXPECT_EQ(ReadSetting("", OptionsSection, c.item, "absent"), c.used) << c.item;
  // The handler is still installed, so a bad value left behind by the save would raise the count
  // above one per row.
  TOptionSet again;
  again.Load();
  EXPECT_EQ(shown.size(), std::size(cases)) << "the saved file holds nothing more to tell";
  SetSettingsProblemHandler(nullptr);
}

// Values within their range are taken exactly as written, boundaries included, and not told.
TEST(OptionSet, AStoredValueWithinItsRangeIsKeptAsWritten) {
  OptionsStore box;
  std::vector<std::string> shown;
  SetSettingsProblemHandler([&](const std::string& text) { shown.push_back(text); });
  // Most rows sit on a limit: 50, 600000, 0, 255, 20 and 2147483647. Others test the spelling:
  // "1e3" is a whole number equal to the lower limit 1000, "1.0" counts as a switch that is on,
  // and "148" is 0x94 in decimal. EngineMaxSpeed takes -5 without a report.
  const struct {
    const char* item;
    const char* stored;
  } cases[] = {{"NMEA0183RapidDelay", "50"},
               {"RunStartDelay", "600000"},
               {"MaxSavedMessages", "1e3"},
               {"DeviceListRequestSource", "0"},
               {"AlertHandlingSource", "255"},
               {"SelectedMainPage", "20"},
               {"LastTrackPoint", "2147483647"},
               {"NMEA0183BaudRate", "230400"},
               {"NMEA2000BaudRate", "460800"},
               {"CANBusBaudrate", "1000000"},
               {"ActisenseStartByte", "148"},
               {"NMEA0183Termination", "none"},
               {"SendGLL", "1.0"},
               {"EngineMaxSpeed", "-5"},
               {"TrackName", "300"}};
  for (const auto& c : cases) WriteSetting("", OptionsSection, c.item, c.stored);
  TOptionSet options;
  options.Load();
  for (const auto& c : cases) EXPECT_EQ(options.Text(c.item), c.stored) << c.item;
  EXPECT_TRUE(shown.empty()) << (shown.empty() ? "" : shown.front());
  EXPECT_EQ(options.Int("MaxSavedMessages"), 1000);
  EXPECT_EQ(options.ActisenseStartByte(), 0x94);
  // Here the empty terminator is the user's choice "none" and not a fallback, since the default
  // CR-LF would give "\r\n".
  EXPECT_EQ(options.NMEA0183MsgTermination(), "");
  EXPECT_TRUE(options.Bool("SendGLL"));
  options.SaveSettings();
  // Saving does not normalise accepted values: MaxSavedMessages is written back as "1e3", not as
  // 1000.
  for (const auto& c : cases) EXPECT_EQ(ReadSetting("", OptionsSection, c.item, "absent"), c.stored) << c.item;
  SetSettingsProblemHandler(nullptr);
}

// The start byte is one of the gateway's two layouts, 0x93 and 0x94, spelled in any way the start-byte reader takes
// it; any other byte (or no number) is told and the default taken. What is accepted stays as the user wrote it.
TEST(OptionSet, TheStartByteIsTheGatewaysInEverySpellingItsReaderTakes) {
  // Text without 0x or $ is decimal, so "94" is refused, and "0148" is 148 because a leading zero
  // does not mean octal. A fraction is refused even when it is whole in value ("148.0"), unlike
  // the "1.0" that a switch accepts.
  const struct {
    const char* stored;
    int used;  // 0: refused
  } cases[] = {{"0x93", 0x93}, {"0x94", 0x94}, {"0X94", 0x94}, {"$94", 0x94},   {"$93", 0x93},   {"147", 0x93},
               {"148", 0x94},  {"0148", 0x94}, {"+148", 0x94}, {"0x094", 0x94}, {"$0093", 0x93}, {" 0X93 ", 0x93},
               {"0x95", 0},    {"149", 0},     {"94", 0},      {"$95", 0},      {"0", 0},        {"255", 0},
               {"-148", 0},    {"0x94x", 0},   {"148.0", 0},   {"$", 0},        {"0x", 0},       {"abc", 0}};
  for (const auto& c : cases) {
    // Each spelling gets its own store and its own message list, so a report can only belong to
    // the case being tested.
    OptionsStore box;
    std::vector<std::string> shown;
    SetSettingsProblemHandler([&](const std::string& text) { shown.push_back(text); });
    WriteSetting("", OptionsSection, "ActisenseStartByte", c.stored);
    // The expected text is read back from the store instead of taken from the table, which keeps
    // the check independent of how the store treats the blanks in " 0X93 ".
    const std::string stored = ReadSetting("", OptionsSection, "ActisenseStartByte", "");
    TOptionSet options;
    options.Load();
    // Removed before the checks, because a failing ASSERT leaves the test at once and would leave
    // the handler pointing at a destroyed vector.
    SetSettingsProblemHandler(nullptr);
    if (c.used) {
      EXPECT_TRUE(shown.empty()) << c.stored << ": " << (shown.empty() ? "" : shown[0]);
      EXPECT_EQ(options.Text("ActisenseStartByte"), stored) << c.stored << ": kept as the user wrote it";
      EXPECT_EQ(options.ActisenseStartByte(), c.used) << c.stored;
    } else {
      // Makes sure a message exists before shown[0] is read below.
      ASSERT_EQ(shown.size(), 1u) << c.stored;
      EXPECT_NE(shown[0].find("is not one of 0x93, 0x94; the default is used"), std::string::npos) << shown[0];
      EXPECT_EQ(options.ActisenseStartByte(), 0x93) << c.stored;
    }
  }
}

// The speed a pseudo-terminal line runs at once the port opened it for the option's text.
int32_t LineSpeedFor(const char* Item, const std::string& Text) {
  // cfgetospeed() returns a speed code, not necessarily the number of bits per second, so the
  // codes have to be translated. 921600 is listed too, so a line really running at it would be
  // recognised.
  const std::map<speed_t, int32_t> speeds = {{B1200, 1200},     {B2400, 2400},     {B4800, 4800},    {B9600, 9600},
                                             {B19200, 19200},   {B38400, 38400},   {B57600, 57600},  {B115200, 115200},
                                             {B230400, 230400}, {B460800, 460800}, {B921600, 921600}};
  test::PtyPair pty;
  if (!pty.Ok()) return -1;
  TOptionSet options;
  options.SetText(Item, Text);
  const int32_t baud =
      std::string(Item) == "NMEA0183BaudRate" ? options.NMEA0183BaudRate() : options.NMEA2000BaudRate();
  TComSendThread thread;
  std::string error;
  if (!thread.SetPortSettings(pty.SlavePath(), baud, error) || !thread.Initialize(error)) return -1;
  // The speed is a property of the terminal and not of one descriptor, so the pair's own slave
  // descriptor shows what the port thread has set. It is read before the thread is stopped.
  termios tio{};
  const int32_t speed =
      tcgetattr(pty.SlaveFd(), &tio) == 0 && speeds.count(cfgetospeed(&tio)) ? speeds.at(cfgetospeed(&tio)) : -1;
  thread.TerminateAndWaitEnd();
  return speed;
}

// A baud rate is taken, typed or chosen, exactly when the port runs the line at that rate: every choice of the
// drop-downs runs at its number, and what a user may type is taken when the line then runs at the number typed
// (a gateway at 9600, an old talker at 2400 or 1200, an adapter at 57600) and refused when it would run at
// another (921600, or a number written with blanks, runs at 4800). What is taken is read back at the next start
// without a report.
TEST(OptionSet, ABaudRateIsTakenExactlyWhenThePortRunsTheLineAtIt) {
  OptionsStore box;
  const std::vector<std::string> typed = {"1200",  "2400",   "4800",   "9600",   "19200",  "38400",
                                          "57600", "115200", "230400", "460800", "921600", " 9600",
                                          "9600 ", "09600",  "fast",   "",       "0x2580"};
  for (const char* item : {"NMEA0183BaudRate", "NMEA2000BaudRate"}) {
    const TOptionDef& def = *FindOptionDef(item);
    const std::vector<std::string> choices = OptionChoices(def);
    // An empty list would let the loop below pass without testing anything.
    ASSERT_FALSE(choices.empty()) << item;
    for (const std::string& choice : choices) {
      EXPECT_EQ(LineSpeedFor(item, choice), std::stoi(choice)) << item << ": the drop-down's " << choice;
      EXPECT_EQ(OptionTextProblem(def, choice), "") << item << "=" << choice;
    }
    for (const std::string& text : typed) {
      int64_t number = -1;
      // The number is parsed first, so "fast" and "" never open a port. For "921600" the number is
      // 921600 but the line runs at 4800, so runs is false. The -1 of a failed port matches none
      // of the typed numbers.
      const bool runs = TryStrToInt64(text, number) && LineSpeedFor(item, text) == number;
      // Checks both directions at once: a rate that works must not be refused, and a rate that
      // does not work must not be accepted.
      EXPECT_EQ(OptionTextProblem(def, text).empty(), runs) << item << "=\"" << text << "\"";
      if (!runs) continue;
      std::vector<std::string> shown;
      SetSettingsProblemHandler([&](const std::string& t) { shown.push_back(t); });
      WriteSetting("", OptionsSection, item, text);
      TOptionSet options;
      options.Load();
      // The vector lives for just one pass of the loop, so the handler has to go before the pass
      // ends.
      SetSettingsProblemHandler(nullptr);
      EXPECT_TRUE(shown.empty()) << item << "=" << text << ": " << (shown.empty() ? "" : shown[0]);
      EXPECT_EQ(options.Text(item), text);
    }
    // Every standard rate from 1200 to 460800 is one the port runs at.
    for (const char* standard : {"1200", "57600", "460800"}) {
      EXPECT_EQ(OptionTextProblem(def, standard), "") << item << "=" << standard;
      EXPECT_EQ(LineSpeedFor(item, standard), std::stoi(standard)) << item << "=" << standard;
    }
  }
}

TEST(OptionSet, SimulatorSnosLiveInCommonAndAreSavedWhenAdded) {
  OptionsStore box;
  WriteSetting("F", "Common", "SimulatorSnos", "111:A1;222:B2");
  TOptionSet options;
  options.Load();
  EXPECT_EQ(options.SimulatorSnos().size(), 2u);
  // 111 already has the value A1 and the first value wins, the same rule the text reader follows.
  // The empty value on the next line is refused because only whole pairs are kept.
  EXPECT_FALSE(options.AddSimulatorSno("111", "other"));
  EXPECT_FALSE(options.AddSimulatorSno("333", ""));
  EXPECT_TRUE(options.AddSimulatorSno("333", "C3"));
  // No SaveSettings() came before this: adding a pair writes the list at once. The two refused
  // calls left no trace in it.
  EXPECT_EQ(ReadSetting("F", "Common", "SimulatorSnos", ""), "111:A1;222:B2;333:C3");
}

TEST(OptionSet, NetworkPortsRoundTripThroughTheStore) {
  OptionsStore box;
  TOptionSet options;
  options.Load();
  EXPECT_EQ(options.UdpListenSettings(), TUdpListenSettings{});
  options.SetUdpListenSettings({10110, true, true});  // auto item
  // Loaded without a save in between, which works only because NetworkPorts is written when it
  // changes.
  TOptionSet again;
  again.Load();
  EXPECT_EQ(again.UdpListenSettings(), (TUdpListenSettings{10110, true, true}));
}

// ---- ports

TComPortEntry Board(const std::string& name, const std::string& model, const std::string& sno, bool available) {
  auto p = std::make_unique<TComPort>();
  p->PortName = name;
  p->Model = model;
  p->Sno = sno;
  p->Available = available;
  p->FriendlyName = model + " (" + sno + ")";
  return {ComPortListText(*p), std::move(p)};
}

// Member order matters: ports keeps working with options, so options is declared first and
// destroyed later, and box surrounds both.
struct PortsFixture : ::testing::Test {
  OptionsStore box;
  TOptionSet options;
  TOptionsPorts ports{options};
  std::vector<std::string> probed;
  bool answer = false;

  void SetUp() override {
    options.Load();
    // Four boards that differ in model and availability, so each reason for skipping one occurs:
    // ttyACM0 is available but has another model, and ttyACM1 has a fitting model but is
    // unavailable.
    ports.ReadPorts = [](TComPortList& list) {
      list.push_back(Board("/dev/ttyACM0", "Teensy 3.5", "100", true));
      list.push_back(Board("/dev/ttyACM1", "Teensy 3.2", "101", false));
      list.push_back(Board("/dev/ttyACM2", "Teensy 4.0", "102", true));
      list.push_back(Board("/dev/ttyACM3", "Teensy 3.2", "103", true));
    };
    // Does nothing, so the availability given by Board() stays as it is.
    ports.UpdateAvailability = [](TComPortList&) {};
    // Records the order of the probes. The answer is read when a probe runs, so a test can still
    // change it after SetUp().
    ports.SetCommTestCB([this](const std::string& port) {
      probed.push_back(port);
      return answer;
    });
  }
};

TEST_F(PortsFixture, ProbingVisitsOnlyAvailableBoxModelsAndEndsQuietly) {
  ports.EnumCommPorts();
  // Every probe answers false: all candidates are tried once, then nothing more happens.
  EXPECT_EQ(probed, (std::vector<std::string>{"/dev/ttyACM2", "/dev/ttyACM3"}));
  // Entry 0 is the "(null)" choice, so the boards start at index 1 and ttyACM2 is found at index
  // 3.
  EXPECT_EQ(ports.ComPorts()[0].Text, "(null)");
  EXPECT_FALSE(ports.PortsChanged());
  // With no candidate left, one more negative answer must not start a second round.
  ports.SetPortIsNotSimulator("/dev/ttyACM3");
  EXPECT_EQ(probed.size(), 2u);
}

TEST_F(PortsFixture, AFoundBoxIsMarkedAndSavedAndOKEndsProbing) {
  answer = true;
  int refills = 0;
  ports.OnPortsRefill = [&] { ++refills; };
  ports.EnumCommPorts();
  // An answer of true means the probe is under way, so the search waits at ttyACM2 until its
  // result is delivered by SetPortSimulatorSno().
  ASSERT_EQ(probed, (std::vector<std::string>{"/dev/ttyACM2"}));
  ports.SetPortSimulatorSno("/dev/ttyACM2", "SIM-7");
  EXPECT_EQ(refills, 1);
  EXPECT_EQ(ports.ComPorts()[3].Text, "/dev/ttyACM2 - Tidewell, sno:SIM-7");
  // The pair joins the board's own number 102 to the reported SIM-7. It is stored at once, so the
  // box can be recognised later without being asked.
  EXPECT_EQ(ReadSetting("F", "Common", "SimulatorSnos", ""), "102:SIM-7");
  EXPECT_TRUE(ports.IsSimulatorPort("/dev/ttyACM2"));
  EXPECT_EQ(probed.back(), "/dev/ttyACM3");  // probing went on
  ports.EndProbing();
  ports.SetPortIsNotSimulator("/dev/ttyACM3");
  // The result for ttyACM3 arrives after EndProbing() and must not lead to another probe.
  EXPECT_EQ(probed.size(), 2u);

  // A later read of the list marks the known box at once.
  ports.SetPortsChanged(true);
  ports.EnumCommPorts();
  EXPECT_EQ(ports.ComPorts()[3].Text, "/dev/ttyACM2 - Tidewell, sno:SIM-7");
  EXPECT_EQ(ports.ComPorts()[3].Port->Description, "Tidewell, sno:SIM-7");
}

TEST_F(PortsFixture, DropDownsOfferAvailablePortsAndSelectTheLastMatch) {
  ports.EnumCommPorts();
  const auto entries = ports.DropDownEntries();
  ASSERT_EQ(entries.size(), 4u);  // "(null)" and three available boards
  EXPECT_EQ(TOptionsPorts::DropDownIndexOf(entries, ""), 0);
  // Index 2 here but 3 in the full list, because the unavailable ttyACM1 is left out. Indexes of
  // the two lists must not be mixed.
  EXPECT_EQ(TOptionsPorts::DropDownIndexOf(entries, "/dev/ttyACM2"), 2);
  EXPECT_EQ(TOptionsPorts::DropDownIndexOf(entries, "/dev/ttyACM1"), -1);  // unavailable: not listed
}

TEST(OptionsPortChoice, BoxAndGatewayPortsChooseTheStartByte) {
  OptionsStore box;
  TOptionSet options;
  options.Load();
  // The result is true only for the gateway's text. The box gets the start byte 0x93 and the
  // gateway 0x94, so choosing a port also changes ActisenseStartByte.
  EXPECT_FALSE(ChooseNMEA2000Port(options, "/dev/ttyACM2 - Tidewell, sno:SIM-7", "230400"));
  EXPECT_EQ(options.Text("ActisenseStartByte"), "0x93");
  EXPECT_EQ(options.Text("NMEA2000BaudRate"), "230400");
  EXPECT_TRUE(ChooseNMEA2000Port(options, "/dev/ttyUSB0 - Actisense NGT-1 (4711)", "115200"));
  EXPECT_EQ(options.Text("ActisenseStartByte"), "0x94");
  EXPECT_EQ(options.ActisenseStartByte(), 0x94);
  EXPECT_FALSE(ChooseNMEA2000Port(options, "(null)", "115200"));
  // "(null)" is only the label of the empty choice and is stored as an empty text.
  EXPECT_EQ(options.Text("NMEA2000Port"), "");
  ChooseNMEA0183Port(options, "/dev/ttyS1", "9600");
  EXPECT_EQ(options.Text("NMEA0183BaudRate"), "9600");
}

// Python's json reads the stored tabs as the array of captions.
TEST(OptionTextRules, PythonReadsTheStoredTabs) {
  const std::string py = test::PythonWith("json");
  if (py.empty()) TW_PEER_MISSING() << "no python3 with json";
  test::TempDir dir;
  const auto file = dir.Write("tabs.json", UserPGNTabsJson({"Fuel (aft)", "V\xC3\xA4""der"}));
  const std::string cmd = py + " -c 'import json,sys; t=json.load(open(sys.argv[1], encoding=\"utf-8\")); "
                               "print(len(t), t[0], t[1] == \"V\\u00e4der\")' " + file.string();
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buf[256] = {};
  // One byte less than the buffer is read. The string is built from the count returned, so it does
  // not depend on a terminating zero.
  const size_t n = fread(buf, 1, sizeof buf - 1, p);
  pclose(p);
  EXPECT_EQ(std::string(buf, n), "2 Fuel (aft) True\n");
}

}  // namespace
}  // namespace tidewell
