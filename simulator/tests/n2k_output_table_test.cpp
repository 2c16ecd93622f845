/*
 * Checks the table that describes the simulator's outgoing NMEA 2000 messages and the rows built
 * from it. N2kOutputRows gives the plain descriptions; SetupN2kMessages turns them into rows of a
 * list, with sources looked up by link through the finder it is handed, and each row's message
 * then builds its bytes on request. The fixture's map of variables stands behind that finder, so a
 * test fills the map before it sets up a table. Other tests cover device addresses, the shared
 * date and time sources, the local offset, and two messages built directly.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <numbers>
#include <string>
#include <vector>

#include "definitions/n2k_enum_tables.h"
#include "definitions/n2k_message_definition.h"
#include "definitions/n2k_message_out.h"
#include "definitions/pgn_database.h"
#include "definitions/pgn_table.h"
#include "foundation/data_types.h"
#include "messages/data_sources.h"
#include "messages/n2k_message.h"
#include "node/frame_pgn_options.h"
#include "node/n2k_pgn_options_list.h"
#include "messages/data_source_registry.h"
#include "simulator/n2k_output_table.h"
#include "simulator/tests/capturing_sender.h"
#include "testsupport/fake_clock.h"
#include "testsupport/scoped_env.h"

namespace tidewell {
namespace n2k_output_table_test {
namespace {

using Bytes = std::vector<uint8_t>;

// A data source whose value and enabled state a test sets by hand. Both are atomic, so they can be
// changed while another thread reads them.
class Variable : public TDataSource {
 public:
  explicit Variable(double v) : Value(v) {}
  double GetValue() const override { return Value.load(); }
  bool GetEnabledExt() const override { return Enabled.load(); }
  std::atomic<double> Value;
  std::atomic<bool> Enabled{true};
};

using test::DataOf;

class N2kOutputTableTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static std::once_flag once;
    std::call_once(once, [] {
      InitDataTypes(DotFormatSettings());
      FillEnumDescriptions();
      BuildPGNDatabase();
      InitN2kMessageDefinitions();
    });
  }
  // Registers a variable under its link and hands it back, so that a test can change it later.
  // Using a link a second time replaces the earlier entry.
  std::shared_ptr<Variable> Var(const std::string& link, double v) {
    auto s = std::make_shared<Variable>(v);
    vars[link] = s;
    return s;
  }
  // A link that is not in the map gives null, and the table must cope: several tests set it up
  // with an empty map and still expect their rows. The finder refers to the fixture and must not
  // outlive it.
  TFindSource Find() {
    return [this](const std::string& link) -> IDataSourcePtr {
      auto it = vars.find(link);
      return it == vars.end() ? nullptr : it->second;
    };
  }
  // Finds a row by its description, which is the stored name from the table. The first match wins,
  // and null means that there is none.
  TFramePGNOptions* RowNamed(const std::vector<TFramePGNOptions*>& rows, const std::string& name) {
    for (auto* r : rows)
      if (r->GetDescription() == name) return r;
    return nullptr;
  }
  // The local offset field (minutes, signed) of the "Date/time" row's message, from a table set up now.
  int DateTimeOffsetField() {
    TN2kPGNOptionsList list;
    const auto rows = SetupN2kMessages(list, false, 0, Find(), {});
    TFramePGNOptions* r = RowNamed(rows, "Date/time");
    EXPECT_NE(r, nullptr);
    // The function returns a value, where gtest's ASSERT macros cannot be used, so the check above
    // only records the failure and this line avoids the null pointer.
    if (!r) return 0;
    const Bytes b = DataOf(r->GetMessageOut()->GetMessage(100, 255, 3));
    EXPECT_EQ(b.size(), 8u);
    // The two bytes are joined first and then read as signed: 0xFF2E becomes -210. A message of
    // the wrong length gives 0 after the failure has been recorded.
    return b.size() == 8 ? static_cast<int16_t>(b[6] | (b[7] << 8)) : 0;
  }
  std::map<std::string, IDataSourcePtr> vars;
};

TEST_F(N2kOutputTableTest, SeventySevenRowsInOrderWithTheirDefaults) {
  const auto rows = N2kOutputRows();
  // An ASSERT, because the loop below indexes the rows without further checks.
  ASSERT_EQ(rows.size(), 77u);
  // Every row: its stored name, page, PGN, period, priority and source slot.
  struct Expect {
    int index;
    const char* name;
    const char* page;
    uint32_t pgn;
    double period;
    int prio;
    int slot;
  } cases[] = {
      {0, "System date/time", "ColumnPanelNavigation", 126992, 1, 3, 1},
      {1, "Heading rapid", "ColumnPanelNavigationRight", 127250, 0.1, 2, 1},
      {2, "Heading rapid magnetig", "ColumnPanelNavigationRight", 127250, 0.1, 2, 1},
      {3, "Variation", "ColumnPanelNavigationRight", 127258, 1, 2, 1},
      {4, "Lat/Lon rapid", "ColumnPanelNavigation", 129025, 0.1, 2, 1},
      {5, "COG/SOG rapid", "ColumnPanelNavigation", 129026, 0.25, 2, 1},
      {6, "Lat/Lon delta rapid", "ColumnPanelNavigation", 129027, 0.1, 2, 1},
      {7, "GNSS position data", "ColumnPanelNavigation", 129029, 1, 3, 1},
      {8, "Date/time", "ColumnPanelNavigation", 129033, 2, 3, 1},
      {9, "Navigation info", "ColumnPanelNavigation", 129284, 1, 3, 1},
      {10, "Set & Drift", "ColumnPanelNavigation", 129291, 0.1, 2, 1},
      {11, "GNSS DOPs", "ColumnPanelNavigation", 129539, 1, 6, 1},
      {12, "GNSS sats in view", "ColumnPanelNavigation", 129540, 1, 6, 1},
      {13, "Rate of turn", "ColumnPanelNavigationRight", 127251, 0.1, 2, 1},
      {14, "Heave", "ColumnPanelNavigationRight", 127252, 0.1, 3, 1},
      {15, "Attitude", "ColumnPanelNavigationRight", 127257, 1, 3, 1},
      {16, "Speed", "ColumnPanelNavigationRight", 128259, 1, 2, 2},
      {17, "Depth", "ColumnPanelNavigationRight", 128267, 1, 3, 2},
      {18, "True wind", "ColumnPanelWindTemp", 130306, 0.1, 2, 3},
      {19, "Apparent wind", "ColumnPanelWindTemp", 130306, 0.1, 2, 3},
      {20, "Env. parameters (1,2,4)", "ColumnPanelWindTemp", 130310, 0.5, 5, 4},
      {21, "Outside env. (2,3,4)", "ColumnPanelWindTemp", 130311, 0.5, 5, 3},
      {22, "Water temp. env. (1,3,4)", "ColumnPanelWindTemp", 130311, 0.5, 5, 4},
      {23, "Water temp. (1)", "ColumnPanelWindTemp", 130312, 2, 5, 4},
      {24, "Cabin temp. (5)", "ColumnPanelWindTemp", 130312, 2, 5, 4},
      {25, "Humidity (3)", "ColumnPanelWindTemp", 130313, 2, 5, 4},
      {26, "Atm. press. (4)", "ColumnPanelWindTemp", 130314, 2, 5, 4},
      {27, "Water temp. ext. (1)", "ColumnPanelWindTempRight", 130316, 2, 5, 4},
      {28, "Ext temp. 1 (6)", "ColumnPanelWindTempRight", 130316, 2, 5, 4},
      {29, "Ext temp. 2 (7)", "ColumnPanelWindTempRight", 130316, 2, 5, 4},
      {30, "Main/port engine rapid", "ColumnPanelEngine", 127488, 0.1, 2, 5},
      {31, "Main/port engine dynamic", "ColumnPanelEngine", 127489, 0.5, 2, 5},
      {32, "Main/port transm. param.", "ColumnPanelEngine", 127493, 0.1, 2, 5},
      {33, "Stbd rapid", "ColumnPanelEngine", 127488, 0.1, 2, 5},
      {34, "Stbd dynamic", "ColumnPanelEngine", 127489, 0.5, 2, 5},
      {35, "Stbd transm. param.", "ColumnPanelEngine", 127493, 0.1, 2, 5},
      {36, "Generator 1 rapid", "ColumnPanelEngine", 127488, 0.1, 2, 5},
      {37, "Generator 1 dynamic", "ColumnPanelEngine", 127489, 0.5, 2, 5},
      {38, "Generator 2 rapid", "ColumnPanelEngine", 127488, 0.1, 2, 5},
      {39, "Generator 2 dynamic", "ColumnPanelEngine", 127489, 0.5, 2, 5},
      {40, "Eng. room temp.", "ColumnPanelEngineRight", 130312, 2, 5, 5},
      {41, "Eng. room temp ext.", "ColumnPanelEngineRight", 130316, 2, 5, 5},
      {42, "Rudder.", "ColumnPanelEngineRight", 127245, 0.1, 2, 5},
      {43, "DC status", "ColumnPanelBattery", 127506, 1.5, 6, 6},
      {44, "Charger status", "ColumnPanelBattery", 127507, 1, 6, 6},
      {45, "Main battery", "ColumnPanelBattery", 127508, 1.5, 6, 6},
      {46, "Start battery", "ColumnPanelBattery", 127508, 1.5, 6, 6},
      {47, "Battery 3", "ColumnPanelBattery", 127508, 1.5, 6, 6},
      {48, "Battery 4", "ColumnPanelBattery", 127508, 1.5, 6, 6},
      {49, "Battery 5", "ColumnPanelBattery", 127508, 1.5, 6, 6},
      {50, "Battery 6", "ColumnPanelBattery", 127508, 1.5, 6, 6},
      {51, "Battery 7", "ColumnPanelBattery", 127508, 1.5, 6, 6},
      {52, "Battery 8", "ColumnPanelBattery", 127508, 1.5, 6, 6},
      {53, "Diesel left", "ColumnPanelTanks", 127505, 2.5, 6, 6},
      {54, "Diesel right", "ColumnPanelTanks", 127505, 2.5, 6, 6},
      {55, "Water left", "ColumnPanelTanks", 127505, 2.5, 6, 6},
      {56, "Water right", "ColumnPanelTanks", 127505, 2.5, 6, 6},
      {57, "Tank 5", "ColumnPanelTanks", 127505, 2.5, 6, 6},
      {58, "Tank 6", "ColumnPanelTanks", 127505, 2.5, 6, 6},
      {59, "Tank 7", "ColumnPanelTanks", 127505, 2.5, 6, 6},
      {60, "Tank 8", "ColumnPanelTanks", 127505, 2.5, 6, 6},
      {61, "AC Phase A power", "ColumnPanelElectricDistribution", 127744, 1.5, 6, 4},
      {62, "AC Phase B power", "ColumnPanelElectricDistribution", 127745, 1.5, 6, 4},
      {63, "AC Phase C power", "ColumnPanelElectricDistribution", 127746, 1.5, 6, 4},
      {64, "AC Phase A voltage", "ColumnPanelElectricDistribution", 127747, 1.5, 6, 4},
      {65, "AC Phase B voltage", "ColumnPanelElectricDistribution", 127748, 1.5, 6, 4},
      {66, "AC Phase C voltage", "ColumnPanelElectricDistribution", 127749, 1.5, 6, 4},
      {67, "AC input status", "ColumnPanelElectricDistribution", 127503, 1.5, 6, 4},
      {68, "Binary bank 1", "ColumnPanelMisc", 127501, 1, 3, 4},
      {69, "Binary bank 2", "ColumnPanelMisc", 127501, 1, 3, 4},
      {70, "Trim tab", "ColumnPanelMisc", 130576, 0.2, 2, 4},
      {71, "Windlass control status", "ColumnPanelMisc", 128776, 5, 4, 4},
      {72, "Windlass operating status", "ColumnPanelMisc", 128777, 5, 4, 4},
      {73, "Windlass monitoring status", "ColumnPanelMisc", 128778, 5, 4, 4},
      {74, "Thruster 1 control status", "ColumnPanelEngineRight", 128006, 5, 2, 5},
      {75, "Thruster 1 information", "ColumnPanelEngineRight", 128007, 10, 7, 5},
      {76, "Thruster 1 motor status", "ColumnPanelEngineRight", 128008, 5, 2, 5},
  };
  // The index is part of the check: a row that moves fails here even if its contents stay the
  // same.
  for (const auto& c : cases) {
    const auto& r = rows[c.index];
    EXPECT_EQ(r.Name, c.name) << c.index;
    EXPECT_EQ(r.Page, c.page) << c.name;
    EXPECT_EQ(r.PGN, c.pgn) << c.name;
    EXPECT_DOUBLE_EQ(r.Period, c.period) << c.name;
    EXPECT_EQ(r.Priority, c.prio) << c.name;
    EXPECT_EQ(r.SourceSlot, c.slot) << c.name;
  }
  // The caption differs from the stored name in the table above, odd spelling included, so the two
  // must be kept apart and a better caption is no reason to touch the name.
  EXPECT_EQ(rows[2].Caption, "Heading rapid, magnetic");
  // Rows 1 and 2 send the same PGN at the same rate; the fixed option is what sets the magnetic
  // heading apart.
  EXPECT_EQ(rows[2].FixedOption, 1);
  // Only the main transmission row was stored under another name before.
  EXPECT_EQ(rows[32].FormerName, "Main/port engine transm. param.");
  // An unexpected former name on another row would claim settings stored under that name.
  for (size_t i = 0; i < rows.size(); ++i) {
    if (i == 32) continue;
    EXPECT_EQ(rows[i].FormerName, "") << rows[i].Name;
  }
}

// The engine rapid rows carry their engine's instance as a hidden optional value, taken from the row's own
// constant field while the row is rebuilt.
TEST_F(N2kOutputTableTest, EngineRapidRowsCarryTheirInstanceAsHiddenOption) {
  const auto rows = N2kOutputRows();
  const struct {
    int index;
    const char* name;
    double instance;
  } cases[] = {{30, "Main/port engine rapid", 0}, {33, "Stbd rapid", 1}, {36, "Generator 1 rapid", 2},
               {38, "Generator 2 rapid", 3}};
  for (const auto& c : cases) {
    const auto& r = rows[c.index];
    EXPECT_EQ(r.Name, c.name);
    // Guards the access to the first binding below, which has to be the instance constant of the
    // row.
    ASSERT_FALSE(r.Bindings.empty()) << c.name;
    EXPECT_EQ(r.Bindings[0].Value, c.instance) << c.name;
    EXPECT_TRUE(r.HasOptional) << c.name;
    EXPECT_EQ(r.Optional.Name, "Instance") << c.name;
    // The option starts from the same number as the constant field. If the two drifted apart, a
    // row could carry one engine's instance in its option and another's in its message.
    EXPECT_EQ(r.Optional.Initial, c.instance) << c.name;
    EXPECT_FALSE(r.Optional.Shown) << c.name;
  }
}

TEST_F(N2kOutputTableTest, SourcesMoveWhenTheFirstDeviceIsNotAtOneHundred) {
  // The function fills six entries, one for each source slot, so the array must not be shorter.
  int s[6];
  N2kOutputSources(true, 100, s);
  EXPECT_EQ(std::vector<int>(s, s + 6), (std::vector<int>{100, 101, 102, 103, 104, 105}));
  // With the flag off the given first address is ignored and numbering starts from 100.
  N2kOutputSources(false, 13, s);
  EXPECT_EQ(s[0], 100);
  N2kOutputSources(true, 13, s);
  // Away from 100 the addresses are not consecutive: after 14 comes 16, so from the third slot on
  // each is the first address plus the slot number. Slot 3 gives 13 + 3 = 16 and slot 6 gives 19.
  EXPECT_EQ(std::vector<int>(s, s + 6), (std::vector<int>{13, 14, 16, 17, 18, 19}));

  TN2kPGNOptionsList list;
  const auto rows = SetupN2kMessages(list, true, 13, Find(), {});
  ASSERT_EQ(rows.size(), 77u);
  // One row for each slot, from 1 to 6, so the addresses computed above are seen to reach the
  // rows.
  EXPECT_EQ(RowNamed(rows, "Heading rapid")->Source(), 13);
  EXPECT_EQ(RowNamed(rows, "Speed")->Source(), 14);
  EXPECT_EQ(RowNamed(rows, "True wind")->Source(), 16);
  EXPECT_EQ(RowNamed(rows, "Trim tab")->Source(), 17);
  EXPECT_EQ(RowNamed(rows, "Rudder.")->Source(), 18);
  EXPECT_EQ(RowNamed(rows, "Main battery")->Source(), 19);
}

TEST_F(N2kOutputTableTest, BoundRowsBuildTheirBytes) {
  // The variables go in before the table is set up, under the links by which the rows ask for
  // them.
  Var("TrueHeading", 1.0);
  Var("COG", 1.0);
  Var("SOG", 5.0);
  Var("Depth", 10.0);
  TN2kPGNOptionsList list;
  const auto rows = SetupN2kMessages(list, false, 0, Find(), {});
  auto bytes = [&](const char* name) {
    TFramePGNOptions* r = RowNamed(rows, name);
    EXPECT_NE(r, nullptr) << name;
    // An empty result makes the byte comparison fail with a readable message where a null pointer
    // would have crashed.
    if (!r || !r->GetMessageOut()) return Bytes{};
    return DataOf(r->GetMessageOut()->GetMessage(r->Source(), 255, r->Priority()));
  };
  // 1.0 rad in steps of 0.0001 is 10000 = 0x2710, low byte first. The two fields without a source
  // are signed and hold 0x7FFF, and the last byte has the reference 0 in its low two bits with the
  // unused bits set.
  EXPECT_EQ(bytes("Heading rapid"), (Bytes{0xFF, 0x10, 0x27, 0xFF, 0x7F, 0xFF, 0x7F, 0xFC}));
  // A speed of 5.0 in steps of 0.01 is 500 = 0x01F4, behind the same 10000 for the course.
  EXPECT_EQ(bytes("COG/SOG rapid"), (Bytes{0xFF, 0xFC, 0x10, 0x27, 0xF4, 0x01, 0xFF, 0xFF}));
  // The depth of 10 m is split: 0x0456 is 1110 cm, and 0xFBB4 as a signed number is -1100 mm.
  // Together, 11.1 - 1.1 gives the 10 m back.
  EXPECT_EQ(bytes("Depth"), (Bytes{0xFF, 0x56, 0x04, 0x00, 0x00, 0xB4, 0xFB, 0x0C}));
}

// The system date and time are named sources of the registry: the rows that send them share the registered
// ones, and the PGN field dialog finds them among the sources of their kind.
TEST_F(N2kOutputTableTest, TheSystemDateAndTimeAreRegisteredSources) {
  TN2kPGNOptionsList list;
  const auto rows = SetupN2kMessages(list, false, 0, Find(), {});
  // Looked up after the set-up and through the registry itself, not through the fixture's finder,
  // whose map is empty here.
  const IDataSourcePtr date = FindDataSource("SystemDate1970");
  const IDataSourcePtr time = FindDataSource("SystemTimeUTC");
  ASSERT_NE(date, nullptr);
  ASSERT_NE(time, nullptr);
  EXPECT_EQ(date->DataType(), DT_Date);
  EXPECT_EQ(time->DataType(), DT_Time);
  const std::time_t now = std::time(nullptr);
  // The date counts whole days since 1970 and the time counts seconds since midnight UTC. The
  // margin of one day covers a midnight that falls between the two readings.
  EXPECT_NEAR(date->GetValue(), static_cast<double>(now / 86400), 1);
  EXPECT_NEAR(time->GetValue(), static_cast<double>(now % 86400), 2);

  TFramePGNOptions* r = RowNamed(rows, "System date/time");
  ASSERT_NE(r, nullptr);
  // The pointers are compared, not the values: the row has to use the registered object and not a
  // copy of its own.
  EXPECT_EQ(r->GetMessageOut()->GetDataSource(4), date);
  EXPECT_EQ(r->GetMessageOut()->GetDataSource(5), time);
  // A second table (the options window's rows are rebuilt) shares the same sources.
  TN2kPGNOptionsList again;
  const auto rows2 = SetupN2kMessages(again, false, 0, Find(), {});
  // Setting up another table must not put a new object in the registry, or the two tables would
  // hold different sources under one name.
  EXPECT_EQ(RowNamed(rows2, "System date/time")->GetMessageOut()->GetDataSource(4), date);

  // Looks for a link among the sources listed for a data type, the way a field dialog would, and
  // gives null when it is not there. The undefined type has to list sources of other kinds too,
  // while a definite type leaves out the rest.
  const auto listed = [](TDataTypes type, const std::string& link) {
    TDataSourceList l;
    ListDataSources(&l, type);
    for (const auto& [name, source] : l)
      if (name == link) return source;
    return IDataSourcePtr();
  };
  EXPECT_EQ(listed(DT_Date, "SystemDate1970"), date);
  EXPECT_EQ(listed(DT_Time, "SystemTimeUTC"), time);
  EXPECT_EQ(listed(DT_Undefined, "SystemTimeUTC"), time);
  EXPECT_EQ(listed(DT_Date, "SystemTimeUTC"), nullptr);
}

TEST_F(N2kOutputTableTest, DateTimeCarriesTheLocalOffset) {
  test::ScopedEnv tz("TZ", "Asia/Kolkata");
  // The C library keeps the zone it read earlier, so it has to be told to look at TZ again.
  tzset();
  // India is 5 h 30 min ahead of UTC: 5 * 60 + 30 = 330.
  EXPECT_EQ(DateTimeOffsetField(), 330);
}

// The offset sent is the one in force at the process clock's date: St. John's is 3 h 30 min behind UTC in
// winter and 2 h 30 min in summer.
TEST_F(N2kOutputTableTest, DateTimeLocalOffsetFollowsTheSeasonInStJohns) {
  test::ScopedTimeZone zone("America/St_Johns");
  const struct {
    int64_t utcSeconds;
    int minutes;
  } cases[] = {{1706704496, -210}, {1719835200, -150}};  // 2024-01-31, 2024-07-01
  for (const auto& c : cases) {
    test::FakeClock clock;
    // The time is set before the clock is put in place of the process clock, so nothing reads an
    // unset time. The clock counts microseconds, hence the factor.
    clock.SetUtcMicroseconds(c.utcSeconds * 1000000);
    test::ScopedProcessClock scoped(clock);
    // Sets up a new table while the fake clock is in force. Winter is -(3 * 60 + 30) = -210 and
    // summer -(2 * 60 + 30) = -150, so an offset taken from today's date would fail one of the
    // two.
    EXPECT_EQ(DateTimeOffsetField(), c.minutes) << c.utcSeconds;
  }
}

TEST_F(N2kOutputTableTest, ApparentWindUsesReferenceTwoWithReservedBits) {
  // After the sequence byte 0, the speed 15 is 1500 = 0x05DC and the angle 0.5 rad is 5000 =
  // 0x1388. The reference 2 sits in the low three bits with the other five set, 0xF8 | 2 = 0xFA.
  EXPECT_EQ(DataOf(BuildApparentWindMsg(102, 2, 255, 15, true, 0.5, true)),
            (Bytes{0x00, 0xDC, 0x05, 0x88, 0x13, 0xFA, 0xFF, 0xFF}));
  // A negative angle is sent wrapped; a disabled speed is not available.
  const Bytes b = DataOf(BuildApparentWindMsg(102, 2, 255, 15, false, -0.5, true));
  EXPECT_EQ(b[1], 0xFF);
  EXPECT_EQ(b[2], 0xFF);
  // The angle field is unsigned, so -0.5 rad is sent as 5.7832 rad.
  EXPECT_EQ(b[3] | (b[4] << 8), 57832);  // (2 pi - 0.5) / 0.0001
}

TEST_F(N2kOutputTableTest, ACInputStatusPowerUsesThePowerFactor) {
  TACLineValues lines[3];
  lines[0] = {true, 0, 230, 10, 50, 16};
  lines[2] = {true, 2, 230, 10, 50, 16};
  const Bytes b = DataOf(BuildACInputStatusMsg(103, 6, 255, 1, lines));
  // Two bytes at the front, the instance and the line count, and then 18 bytes for each enabled
  // line.
  ASSERT_EQ(b.size(), 2u + 2 * 18);
  EXPECT_EQ(b[0], 1);
  EXPECT_EQ(b[1], 2);  // two enabled lines
  auto u32 = [&](size_t i) { return b[i] | (b[i + 1] << 8) | (b[i + 2] << 16) | (uint32_t(b[i + 3]) << 24); };
  EXPECT_EQ(b[2], 0xFC);
  // The offsets count from the line's block, which begins at byte 2. The real power is at 9, the
  // reactive power at 13 and the power factor, in hundredths, at 17.
  EXPECT_EQ(u32(2 + 9), 2070u);   // real power 2300 W * 0.9
  EXPECT_EQ(u32(2 + 13), 1003u);  // reactive 2300 * sin(acos 0.9)
  EXPECT_EQ(b[2 + 17], 90);
  // Byte 2 + 18, where the second block begins.
  EXPECT_EQ(b[20], 0xFE);  // the third line's number
}

// The sequence byte runs from 0 to 252 and then starts again, so a cycle has 253 values.
TEST(WindlassSequenceTest, WrapsBeforeTheReservedCodes) {
  TWindlassSequence s;
  int top = 0;
  // 600 steps are more than two full cycles, so a counter that ran past 252 in either of them
  // would raise the maximum.
  for (int i = 0; i < 600; ++i) {
    top = std::max<int>(top, s.Current());
    s.Advance();
  }
  EXPECT_EQ(top, 252);
  TWindlassSequence t;
  // 252 steps reach the top value and one more has to bring back 0.
  for (int i = 0; i < 253; ++i) t.Advance();
  EXPECT_EQ(t.Current(), 0);
}

}  // namespace
}  // namespace n2k_output_table_test
}  // namespace tidewell
