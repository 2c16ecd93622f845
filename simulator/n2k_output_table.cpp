/*
 * Describes the NMEA 2000 messages the simulator sends and sets them up. N2kOutputRows gives a
 * table of rows, each with a PGN, a period, a priority, a source slot and either field bindings or
 * the name of a builder. SetupN2kMessages registers the clock sources, chooses the source
 * addresses, adds each row to the options list and then turns its bindings into data sources or
 * hooks up the builder callback. The Build functions towards the end write whole payloads from
 * plain values, where the order of the Add calls is the byte layout of the message.
 */
#include "simulator/n2k_output_table.h"

#include <cmath>
#include <numbers>

#include "definitions/n2k_message_out.h"
#include "foundation/date_time.h"
#include "foundation/geodesy.h"
#include "messages/data_source_registry.h"
#include "messages/data_sources.h"
#include "messages/n2k_message.h"
#include "node/frame_pgn_options.h"
#include "node/n2k_pgn_options_list.h"
#include "simulator/equipment_frames.h"
#include "simulator/satellites.h"
#include "simulator/vessel_model.h"

namespace tidewell {

namespace {

using K = TN2kBindKind;

// Shorthands that keep the table readable: L binds field f to a named source, C to a constant, and
// B to any other kind. Fields are numbered from 1 as in the PGN's definition; a field that a row
// leaves out gets no data source.
TN2kFieldBinding L(uint16_t f, std::string link) { return {f, K::Link, std::move(link), 0, {}}; }
TN2kFieldBinding C(uint16_t f, double v) { return {f, K::Const, {}, v, {}}; }
TN2kFieldBinding B(uint16_t f, K kind, std::string link = {}, double v = 0, std::string link2 = {}) {
  return {f, kind, std::move(link), v, std::move(link2)};
}

// A row sent from field bindings. The slot runs from 1 to 6, because SetupN2kMessages reads
// sources[slot - 1] from an array of six. The page is given without its prefix: "Battery" becomes
// "ColumnPanelBattery".
TN2kOutputRowEntry Row(std::string name, std::string page, uint32_t pgn, double period, int prio, int slot,
                      std::vector<TN2kFieldBinding> b = {}) {
  TN2kOutputRowEntry r;
  r.Name = std::move(name);
  r.Page = "ColumnPanel" + page;
  r.PGN = pgn;
  r.Period = period;
  r.Priority = prio;
  r.SourceSlot = slot;
  r.Bindings = std::move(b);
  return r;
}

// A row whose message a builder makes. It has no bindings, and SetupN2kMessages gives it no
// TN2kMessageOut.
TN2kOutputRowEntry Built(std::string name, std::string page, uint32_t pgn, double period, int prio, int slot,
                        TN2kRowBuilder builder) {
  TN2kOutputRowEntry r = Row(std::move(name), std::move(page), pgn, period, prio, slot);
  r.Builder = builder;
  return r;
}

// Adds the row's one adjustable value, which bindings of the kinds Optional and LinkMinusOptional
// read. With shown false only the initial value reaches the row; name, hint, limits and decimals
// are not passed on.
TN2kOutputRowEntry WithOpt(TN2kOutputRowEntry r, std::string name, std::string hint, int decimals, double min,
                          double max, double initial, bool shown = true) {
  r.HasOptional = true;
  r.Optional = {std::move(name), std::move(hint), decimals, min, max, initial, shown};
  return r;
}

TN2kOutputRowEntry InstanceOpt(TN2kOutputRowEntry r, double initial) {
  return WithOpt(std::move(r), "Instance", "Temp. instance", 0, 0, 10, initial);
}

// The engine-dynamic family (127489) of an engine frame's cells.
TN2kOutputRowEntry BindEngineDynamicRow(TN2kOutputRowEntry row, int instance, const std::string& frame) {
  const std::string p = frame + ".";
  // Replaces whatever bindings the row had. Field 10 is reserved in this PGN, hence the step from
  // 9 to 11.
  row.Bindings = {C(1, instance),
                  L(2, p + "OilPressure"),
                  L(3, p + "OilTemperature"),
                  L(4, p + "Temperature"),
                  L(5, p + "AlternatorVoltage"),
                  L(6, p + "FuelRate"),
                  L(7, p + "TotalHours"),
                  L(8, p + "CoolantPressure"),
                  L(9, p + "FuelPressure"),
                  L(11, p + "DiscreteStatus1"),
                  L(12, p + "DiscreteStatus2"),
                  L(13, p + "Load"),
                  L(14, p + "Torque")};
  // Not a data source name: SetupN2kMessages hands it to FindObject and links the object found to
  // the row.
  row.LinkObjects = {frame};
  return row;
}

// Engine rows: name + " rapid", " dynamic" and, with a transmission, transmission (name + " transm. param." unless
// given).
void CreateEngineRows(std::vector<TN2kOutputRowEntry>& rows, const std::string& name, const std::string& frame,
                      int instance, bool transmission, std::string transmissionName = {}) {
  const std::string p = frame + ".";
  // N2kOutputRows relies on two things here: the rapid row is the first one added for an engine,
  // and its first binding is the constant instance, which is read back from Bindings[0].
  TN2kOutputRowEntry rapid = Row(name + " rapid", "Engine", 127488, 0.1, 2, 5,
                                {C(1, instance), L(2, p + "Speed"), L(3, p + "BoostPressure"), L(4, p + "Trim")});
  rapid.LinkObjects = {frame};
  rows.push_back(std::move(rapid));
  rows.push_back(BindEngineDynamicRow(Row(name + " dynamic", "Engine", 127489, 0.5, 2, 5), instance, frame));
  if (transmission) {
    if (transmissionName.empty()) transmissionName = name + " transm. param.";
    // The instance is a constant in this row, and field 3 is reserved. Gear and oil values come
    // from the same frame as the engine's own.
    TN2kOutputRowEntry tr = Row(std::move(transmissionName), "Engine", 127493, 0.1, 2, 5,
                               {C(1, instance), L(2, p + "Gear"), L(4, p + "GearOilPressure"),
                                L(5, p + "GearOilTemperature"), L(6, p + "TransmissionDiscreteStatus")});
    tr.LinkObjects = {frame};
    rows.push_back(std::move(tr));
  }
}

TN2kOutputRowEntry CreateBatteryRow(const std::string& name, const std::string& frame, int instance) {
  const std::string p = frame + ".";
  // Field 1 reads the optional value, so the instance given here is only its start value and can
  // be changed within 0 to 10.
  return WithOpt(Row(name, "Battery", 127508, 1.5, 6, 6,
                     {B(1, K::Optional), L(2, p + "Voltage"), L(3, p + "Current"), L(4, p + "Temperature")}),
                 "Instance", "Battery instance", 0, 0, 10, instance);
}

// The tank family (127505) of a tank frame's cells, its instance the row's optional value.
TN2kOutputRowEntry BindTankRow(TN2kOutputRowEntry row, int instance, const std::string& tank) {
  const std::string p = tank + ".";
  row.Bindings = {B(1, K::Optional), L(2, p + "Type"), L(3, p + "LevelPercentage"), L(4, p + "Capacity")};
  // The upper limit of 15 is what the four-bit instance field of this PGN can hold.
  return WithOpt(std::move(row), "Instance", "Tank instance", 0, 0, 15, instance);
}

// The AC families of one line of the AC bus: power (current, and the real power: voltage times current times the
// power factor, as the AC input status sends it) and voltage (line to neutral, line to line as 1.73 times that,
// frequency).
TN2kOutputRowEntry BindACPowerRow(TN2kOutputRowEntry row, const std::string& instanceSource, int line) {
  const std::string p = "AC1.Line" + std::to_string(line) + ".";
  row.Bindings = {L(2, instanceSource), L(3, p + "Current"),
                  B(4, K::LinkTimesLink2, p + "Voltage", ACPowerFactor, p + "Current")};
  row.LinkObjects = {"Line" + std::to_string(line)};
  return row;
}

TN2kOutputRowEntry BindACVoltageRow(TN2kOutputRowEntry row, const std::string& instanceSource, int line) {
  const std::string p = "AC1.Line" + std::to_string(line) + ".";
  // A cell showing 230 V line to neutral gives 230 * 1.73 = 397.9 V in field 4. The factor is
  // applied by the data source, so the line to line voltage follows the cell.
  row.Bindings = {L(2, instanceSource), L(3, p + "Voltage"), B(4, K::LinkTimes, p + "Voltage", 1.73),
                  L(5, p + "Frequency")};
  row.LinkObjects = {"Line" + std::to_string(line)};
  return row;
}

}  // namespace

// Builds a fresh copy on each call. The order of the rows matters inside this function: the
// engines' rapid rows are picked out by their index further down.
std::vector<TN2kOutputRowEntry> N2kOutputRows() {
  std::vector<TN2kOutputRowEntry> r;
  r.reserve(77);
  // The date sits in a different field in each PGN that carries it, so it is bound to field 0 here
  // and at() makes a copy with the right number: 4 in 126992, 2 in 129029 and 1 in 129033.
  const auto date = B(0, K::Date1970);
  auto at = [](TN2kFieldBinding b, uint16_t f) {
    b.Field = f;
    return b;
  };
  r.push_back(Row("System date/time", "Navigation", 126992, 1, 3, 1,
                  {C(2, 0), at(date, 4), B(5, K::TimeUTC)}));
  {
    TN2kOutputRowEntry h = Row("Heading rapid", "NavigationRight", 127250, 0.1, 2, 1, {L(2, "TrueHeading"), C(5, 0)});
    h.Caption = "Heading rapid, true";
    // Both heading rows send PGN 127250. The fixed option tells them apart and equals the heading
    // reference in field 5: 0 for true, 1 for magnetic.
    h.FixedOption = 0;
    r.push_back(std::move(h));
    TN2kOutputRowEntry m = Row("Heading rapid magnetig", "NavigationRight", 127250, 0.1, 2, 1,
                              {L(2, "CompassHeading"), L(3, "Deviation"), L(4, "Variation"), C(5, 1)});
    m.Caption = "Heading rapid, magnetic";
    m.FixedOption = 1;
    r.push_back(std::move(m));
  }
  // The date cell already counts days from 1970-01-01, as the age of service does.
  r.push_back(Row("Variation", "NavigationRight", 127258, 1, 2, 1,
                  {C(2, 0), L(4, "VariationDate"), L(5, "Variation")}));
  r.push_back(Row("Lat/Lon rapid", "Navigation", 129025, 0.1, 2, 1, {L(1, "Latitude"), L(2, "Longitude")}));
  r.push_back(Row("COG/SOG rapid", "Navigation", 129026, 0.25, 2, 1, {C(2, 0), L(4, "COG"), L(5, "SOG")}));
  r.push_back(Row("Lat/Lon delta rapid", "Navigation", 129027, 0.1, 2, 1,
                  {L(2, "LatLonTimeDelta"), L(3, "LatitudeDelta"), L(4, "LongitudeDelta")}));
  // Field 15 says how many reference stations follow, and each takes three fields: the 2 goes with
  // fields 16 to 18 and 19 to 21. A different count needs as many groups.
  r.push_back(Row("GNSS position data", "Navigation", 129029, 1, 3, 1,
                  {at(date, 2), B(3, K::TimeUTC), L(4, "Latitude"), L(5, "Longitude"), L(6, "Altitude"),
                   L(7, "GPSSystemType"), L(8, "GNSSMethod"), C(9, 0), L(11, "NumberOfSatellites"), L(12, "GPSHDOP"),
                   L(13, "GPSPDOP"), C(14, 15.5), C(15, 2), C(16, 1), C(17, 120), C(18, 1.5), C(19, 2), C(20, 230),
                   C(21, 1.8)}));
  r.push_back(Row("Date/time", "Navigation", 129033, 2, 3, 1,
                  {at(date, 1), B(2, K::TimeUTC), B(3, K::LocalOffsetMinutes)}));
  r.push_back(Built("Navigation info", "Navigation", 129284, 1, 3, 1, TN2kRowBuilder::NavigationInfo));
  r.push_back(Row("Set & Drift", "Navigation", 129291, 0.1, 2, 1,
                  {C(2, 0), L(4, "CurrentDirection"), L(5, "CurrentSpeed")}));
  r.push_back(Row("GNSS DOPs", "Navigation", 129539, 1, 6, 1,
                  {C(2, 3), C(3, 3), L(5, "GPSHDOP"), L(6, "GPSVDOP"), L(7, "GPSTDOP")}));
  r.push_back(Built("GNSS sats in view", "Navigation", 129540, 1, 6, 1, TN2kRowBuilder::SatsInView));
  r.push_back(Row("Rate of turn", "NavigationRight", 127251, 0.1, 2, 1, {L(2, "ROT")}));
  r.push_back(Row("Heave", "NavigationRight", 127252, 0.1, 3, 1, {L(2, "Heave")}));
  r.push_back(Row("Attitude", "NavigationRight", 127257, 1, 3, 1, {L(2, "Yaw"), L(3, "Pitch"), L(4, "Roll")}));
  r.push_back(Row("Speed", "NavigationRight", 128259, 1, 2, 2, {L(2, "SOW"), L(3, "SOG"), C(4, 0), C(5, 0)}));
  // The offset is subtracted in field 2 and sent in field 3, so a receiver that adds the two gets
  // the cell's depth back. With a depth of 10 m and the initial offset -1.1, field 2 carries 11.1
  // and field 3 carries -1.1.
  r.push_back(WithOpt(Row("Depth", "NavigationRight", 128267, 1, 3, 2,
                          {B(2, K::LinkMinusOptional, "Depth"), B(3, K::Optional), C(4, 120)}),
                      "Reference", "Distance between transducer and surface (positive) or keel (negative)", 1, -10,
                      10, -1.1));
  r.push_back(Row("True wind", "WindTemp", 130306, 0.1, 2, 3, {L(2, "WindSpeed"), L(3, "WindDirection"), C(4, 0)}));
  r.push_back(Built("Apparent wind", "WindTemp", 130306, 0.1, 2, 3, TN2kRowBuilder::ApparentWind));
  r.push_back(Row("Env. parameters (1,2,4)", "WindTemp", 130310, 0.5, 5, 4,
                  {L(2, "WaterTemperature"), L(3, "OutsideTemperature"), L(4, "AtmosphericPressure")}));
  r.push_back(Row("Outside env. (2,3,4)", "WindTemp", 130311, 0.5, 5, 3,
                  {C(2, 1), C(3, 1), L(4, "OutsideTemperature"), L(5, "OutsideHumidity"),
                   L(6, "AtmosphericPressure")}));
  // Same PGN as the row before, with source 0 (sea) in field 2 instead of 1 (outside). The source
  // code and the temperature cell in field 4 belong together and must be changed together.
  r.push_back(Row("Water temp. env. (1,3,4)", "WindTemp", 130311, 0.5, 5, 4,
                  {C(2, 0), C(3, 1), L(4, "WaterTemperature"), L(5, "OutsideHumidity"),
                   L(6, "AtmosphericPressure")}));
  r.push_back(InstanceOpt(Row("Water temp. (1)", "WindTemp", 130312, 2, 5, 4,
                              {B(2, K::Optional), C(3, 0), L(4, "WaterTemperature")}),
                          0));
  // Rows that share PGN 130312 start with different pairs of instance and source: water has 0 and
  // 0, this one 1 and 4, the engine room 0 and 3. The pair is how a receiver tells them apart.
  r.push_back(InstanceOpt(Row("Cabin temp. (5)", "WindTemp", 130312, 2, 5, 4,
                              {B(2, K::Optional), C(3, 4), L(4, "CabinTemperature"), L(5, "CabinSetTemperature")}),
                          1));
  r.push_back(WithOpt(Row("Humidity (3)", "WindTemp", 130313, 2, 5, 4,
                          {B(2, K::Optional), C(3, 1), L(4, "OutsideHumidity")}),
                      "Instance", "Humidity instance", 0, 0, 10, 1));
  r.push_back(InstanceOpt(Row("Atm. press. (4)", "WindTemp", 130314, 2, 5, 4,
                              {B(2, K::Optional), C(3, 0), L(4, "AtmosphericPressure")}),
                          0));
  r.push_back(InstanceOpt(Row("Water temp. ext. (1)", "WindTempRight", 130316, 2, 5, 4,
                              {B(2, K::Optional), C(3, 0), L(4, "WaterTemperature")}),
                          0));
  r.push_back(InstanceOpt(Row("Ext temp. 1 (6)", "WindTempRight", 130316, 2, 5, 4,
                              {B(2, K::Optional), L(3, "ExtTemperature1Source"), L(4, "ExtTemperature1")}),
                          1));
  r.push_back(InstanceOpt(Row("Ext temp. 2 (7)", "WindTempRight", 130316, 2, 5, 4,
                              {B(2, K::Optional), L(3, "ExtTemperature2Source"), L(4, "ExtTemperature2")}),
                          2));
  // Rows 31-40: the engines.
  CreateEngineRows(r, "Main/port engine", "Engine1", 0, true, "Main/port transm. param.");
  // Its settings were once stored under the engine's name.
  r.back().FormerName = "Main/port engine transm. param.";
  // No transmission name is given, so the third row is called "Stbd transm. param.".
  CreateEngineRows(r, "Stbd", "Engine2", 1, true);
  CreateEngineRows(r, "Generator 1", "Generator1", 2, false);
  CreateEngineRows(r, "Generator 2", "Generator2", 3, false);
  // Thirty rows come before the engines. The two with a transmission add three rows each and the
  // first generator adds two, which puts the rapid rows, counted from 0, at 30, 33, 36 and 38.
  // Adding or removing a row above this point shifts them, and these indices have to follow.
  for (auto* row : {&r[30], &r[33], &r[36], &r[38]}) {
    // The rapid rows carry the instance as their (hidden) optional value. The instance is read before the
    // row is moved: the order in which arguments are evaluated is unspecified.
    const double instance = row->Bindings[0].Value;
    *row = WithOpt(std::move(*row), "Instance", "Engine instance", 0, 0, 255, instance, false);
  }
  {
    TN2kOutputRowEntry t = WithOpt(Row("Eng. room temp.", "EngineRight", 130312, 2, 5, 5,
                                      {B(2, K::Optional), C(3, 3), L(4, "Engine1.RoomTemperature")}),
                                  "Instance", "Temp. instance", 0, 0, 10, 0, false);
    t.LinkObjects = {"Engine1"};
    // Copied before t is moved into the list, since a moved-from row could have lost its strings
    // and bindings. Fields 2 to 4 have the same meaning in both PGNs, so only name and PGN change.
    TN2kOutputRowEntry e = t;
    e.Name = "Eng. room temp ext.";
    e.PGN = 130316;
    r.push_back(std::move(t));
    r.push_back(std::move(e));
  }
  // Field 4 is the ordered angle; bound to not-available, it makes the row report the rudder's
  // position without an order.
  r.push_back(WithOpt(Row("Rudder.", "EngineRight", 127245, 0.1, 2, 5,
                          {B(1, K::Optional), C(2, 0), B(4, K::ConstNA), L(5, "Rudder")}),
                      "Instance", "Rudder instance", 0, 0, 255, 0));
  r.push_back(Row("DC status", "Battery", 127506, 1.5, 6, 6,
                  {L(2, "DC1.Instance"), L(3, "DC1.Type"), L(4, "DC1.StateOfCharge"), L(5, "DC1.StateOfHealth"),
                   L(6, "DC1.TimeRemaining"), L(7, "DC1.RippleVoltage")}));
  r.push_back(Row("Charger status", "Battery", 127507, 1, 6, 6,
                  {L(1, "Charger1.Instance"), L(2, "Charger1.BatteryInstance"), L(3, "Charger1.OperatingState"),
                   L(4, "Charger1.ChargeMode"), L(5, "Charger1.Enabled"), L(6, "Charger1.EqualizationPending"),
                   L(8, "Charger1.EqualizationTimeRemaining")}));
  r.push_back(CreateBatteryRow("Main battery", "Battery1", 0));
  r.push_back(CreateBatteryRow("Start battery", "Battery2", 1));
  // Names and frames count from 1 and instances from 0: i = 2 gives "Battery 3", read from frame
  // "Battery3", with instance 2.
  for (int i = 2; i < 8; ++i)
    r.push_back(CreateBatteryRow("Battery " + std::to_string(i + 1), "Battery" + std::to_string(i + 1), i));
  // MainTankRoles has to hold at least eight entries, as the index is not checked. The first tank
  // reads "Tank1" and starts with instance 0.
  for (int i = 0; i < 8; ++i)
    r.push_back(BindTankRow(Row(MainTankRoles()[static_cast<size_t>(i)].Title, "Tanks", 127505, 2.5, 6, 6), i,
                            "Tank" + std::to_string(i + 1)));
  const char phases[] = {'A', 'B', 'C'};
  // The phases have consecutive PGNs: A, B and C send power as 127744, 127745 and 127746, and
  // voltage in the next loop as 127747, 127748 and 127749. The line number passed on is i + 1.
  for (int i = 0; i < 3; ++i)
    r.push_back(BindACPowerRow(Row(std::string("AC Phase ") + phases[i] + " power", "ElectricDistribution",
                                   static_cast<uint32_t>(127744 + i), 1.5, 6, 4),
                               "AC1.Instance", i + 1));
  for (int i = 0; i < 3; ++i)
    r.push_back(BindACVoltageRow(Row(std::string("AC Phase ") + phases[i] + " voltage", "ElectricDistribution",
                                     static_cast<uint32_t>(127747 + i), 1.5, 6, 4),
                                 "AC1.Instance", i + 1));
  r.push_back(Built("AC input status", "ElectricDistribution", 127503, 1.5, 6, 4, TN2kRowBuilder::ACInputStatus));
  // One message covers the three lines, so the row is linked to each of them.
  r.back().LinkObjects = {"Line1", "Line2", "Line3"};
  r.push_back(Built("Binary bank 1", "Misc", 127501, 1, 3, 4, TN2kRowBuilder::BinaryBank));
  r.push_back(Built("Binary bank 2", "Misc", 127501, 1, 3, 4, TN2kRowBuilder::BinaryBank));
  r.push_back(Row("Trim tab", "Misc", 130576, 0.2, 2, 4, {L(1, "PortTrimTab"), L(2, "StbdTrimTab")}));
  r.push_back(Built("Windlass control status", "Misc", 128776, 5, 4, 4, TN2kRowBuilder::WindlassControlStatus));
  r.push_back(Built("Windlass operating status", "Misc", 128777, 5, 4, 4, TN2kRowBuilder::WindlassOperatingStatus));
  r.push_back(Built("Windlass monitoring status", "Misc", 128778, 5, 4, 4, TN2kRowBuilder::WindlassMonitoringStatus));
  r.push_back(Row("Thruster 1 control status", "EngineRight", 128006, 5, 2, 5,
                  {L(2, "Thruster1Instance"), L(3, "Thruster1DirectionControl"), L(4, "Thruster1PowerEnable"),
                   C(5, 0), L(6, "Thruster1Speed"), C(7, 1), C(8, 0.5)}));
  r.push_back(Row("Thruster 1 information", "EngineRight", 128007, 10, 7, 5,
                  {L(1, "Thruster1Instance"), L(2, "Thruster1Type"), L(4, "Thruster1Power"), C(5, 438.15),
                   L(6, "Thruster1MaxSpeed")}));
  r.push_back(Row("Thruster 1 motor status", "EngineRight", 128008, 5, 2, 5,
                  {L(2, "Thruster1Instance"), C(3, 0), L(4, "Thruster1Current"), L(5, "Thruster1Temperature"),
                   L(6, "Thruster1RunTime")}));
  return r;
}

// Fills the source address for each of the six slots. The low set is used only when there are
// devices and the first one does not have source 100: slot 6 then sends from 19, otherwise from
// 105. The low set is not consecutive, so an address cannot be worked out from the first one.
void N2kOutputSources(bool HaveDevices, int FirstDeviceSource, int Sources[6]) {
  static constexpr int kDefault[6] = {100, 101, 102, 103, 104, 105};
  static constexpr int kLow[6] = {13, 14, 16, 17, 18, 19};
  const bool low = HaveDevices && FirstDeviceSource != 100;
  for (int i = 0; i < 6; ++i) Sources[i] = low ? kLow[i] : kDefault[i];
}

namespace {

// Makes the data source for one field. Sources of the optional value are given the row's address,
// so they must not outlive the row; SetupN2kMessages meets this by handing the finished message to
// that same row.
IDataSourcePtr MakeSource(const TN2kFieldBinding& b, TFramePGNOptions& row, const TFindSource& Find) {
  switch (b.Kind) {
    case K::Link:
      // Without a Find function the field gets a null source, as it does for a kind the switch
      // does not handle.
      return Find ? Find(b.Link) : nullptr;
    case K::Const:
      return std::make_shared<TConstDataSource>(b.Value, DT_Number);
    case K::ConstNA:
      return std::make_shared<TConstDataSource>(N2kDoubleNA, DT_Number);
    // The system date and time are the registry's own sources (registered before the first row is built).
    case K::Date1970:
      return FindDataSource("SystemDate1970");
    case K::TimeUTC:
      return FindDataSource("SystemTimeUTC");
    case K::Optional:
      return std::make_shared<TFramePGNOptionsOptionalValueDataSource>(&row);
    case K::LinkMinusOptional:
      return std::make_shared<TSubtractDataSource>(Find ? Find(b.Link) : nullptr,
                                                   std::make_shared<TFramePGNOptionsOptionalValueDataSource>(&row), 0);
    case K::LocalOffsetMinutes:
      // The bias is in days and has the opposite sign of the offset: a bias of -2/24 gives 2/24 *
      // 1440 = 120 minutes. Rounding removes the error of the day fraction. The offset is worked
      // out once, when the source is made.
      return std::make_shared<TConstDataSource>(static_cast<double>(std::lround(-TimeZoneBiasDays() * 24 * 60)), DT_Number);
    case K::LinkTimes:
      return std::make_shared<TMultiplicationDataSource>(Find ? Find(b.Link) : nullptr,
                                                         std::make_shared<TConstDataSource>(b.Value, DT_Number));
    case K::LinkTimesLink2:
      // Two nested products: the linked values are multiplied first and the constant is applied to
      // the result. All factors but the constant are read through their sources.
      return std::make_shared<TMultiplicationDataSource>(
          std::make_shared<TMultiplicationDataSource>(Find ? Find(b.Link) : nullptr, Find ? Find(b.Link2) : nullptr),
          std::make_shared<TConstDataSource>(b.Value, DT_Number));
  }
  return nullptr;
}

}  // namespace

void RegisterSystemDateTimeSources() {
  IDataSourcePtr made;
  // The date source is given 1970-01-01 as its base, the day from which NMEA 2000 date fields
  // count. MakeSource later finds both sources by the names used here.
  RegisterDataSource(std::make_shared<TDateDataSource>("SystemDate1970", EncodeDate(1970, 1, 1)), made);
  RegisterDataSource(std::make_shared<TTimeDataSource>("SystemTimeUTC"), made);
}

std::vector<TFramePGNOptions*> SetupN2kMessages(TN2kPGNOptionsList& List, bool HaveDevices, int FirstDeviceSource,
                                                const TFindSource& Find, const TN2kRowBuilders& Builders) {
  RegisterSystemDateTimeSources();
  int sources[6];
  N2kOutputSources(HaveDevices, FirstDeviceSource, sources);
  std::vector<TFramePGNOptions*> rows;
  for (const TN2kOutputRowEntry& rowDef : N2kOutputRows()) {
    TFramePGNBuildMessage build;
    // A binary bank row gets neither this callback nor a TN2kMessageOut below, so its message has
    // to be provided separately.
    if (rowDef.Builder != TN2kRowBuilder::None && rowDef.Builder != TN2kRowBuilder::BinaryBank && Builders.Build) {
      // Copied, because the callback is called after this loop, when the table and with it rowDef
      // no longer exist. The copy of Builders.Build likewise frees the callback from the lifetime
      // of Builders.
      const TN2kRowBuilder which = rowDef.Builder;
      auto fn = Builders.Build;
      build = [fn, which](TFramePGNOptions& Row, uint8_t Source, IRawMessagePtr& Msg, PGN64, uint8_t Priority,
                          uint8_t Destination) { fn(Row, Source, Msg, which, Priority, Destination); };
    }
    TFramePGNOptions* row = List.AddN2kPGNOptions(rowDef.Name, sources[rowDef.SourceSlot - 1], rowDef.Priority, rowDef.PGN,
                                                  rowDef.Period, std::move(build));
    // A row the list did not return is left out of the result, so a position in the returned
    // vector need not be the row's position in the table.
    if (!row) continue;
    if (!rowDef.Caption.empty()) row->SetCaption(rowDef.Caption);
    row->SetFixedOption(rowDef.FixedOption);
    // Names that FindObject does not know are passed over; the row is still set up.
    if (Builders.FindObject)
      for (const std::string& name : rowDef.LinkObjects)
        if (void* object = Builders.FindObject(name)) row->AddLinkObject(object);
    if (rowDef.HasOptional) {
      const auto& o = rowDef.Optional;
      if (o.Shown) row->UseOptional(o.Name, o.Hint, o.Initial, o.Min, o.Max, o.Decimals);
      else row->SetOptional(o.Initial);
    }
    if (rowDef.Builder == TN2kRowBuilder::None) {
      auto out = std::make_unique<TN2kMessageOut>(rowDef.PGN, 0);
      // Sources are made per row, even for equal bindings, because an Optional binding has to
      // refer to this very row.
      for (const TN2kFieldBinding& b : rowDef.Bindings) out->SetDataSource(b.Field, MakeSource(b, *row, Find));
      row->SetMessageOut(std::move(out));
    }
    rows.push_back(row);
  }
  return rows;
}

namespace {

// An instance byte: not available while its cell is disabled.
uint8_t InstanceByte(int Instance, bool Enabled) {
  // 0xFF is the not-available code of an unsigned byte. The cast keeps the low eight bits, so an
  // instance of 300 would go out as 44.
  return Enabled ? static_cast<uint8_t>(Instance) : uint8_t{0xFF};
}

}  // namespace

IRawMessagePtr BuildSatsInViewMsg(uint8_t Source, uint8_t Priority) {
  TN2kMessagePtr m;
  // When no satellite message can be made the caller gets a null pointer instead of an empty
  // message.
  if (!GetSatsInViewMessage(Source, m, Priority)) return nullptr;
  return m;
}

IRawMessagePtr BuildApparentWindMsg(uint8_t Source, uint8_t Priority, uint8_t Destination, double AWS, bool AWSEnabled,
                                    double AWA, bool AWAEnabled) {
  auto m = std::make_shared<TN2kMessage>("N2k out", 300);
  m->StartMsg(Source, Destination, Priority, 130306);
  m->AddByte(0);
  // A switched-off or non-finite speed is passed with a false flag and goes out as not available.
  // The field is still written, so the bytes after it keep their place.
  m->Add2ByteUDouble(AWS, 0.01, AWSEnabled && std::isfinite(AWS));
  // The field is unsigned, so a negative angle has to be brought into one full turn first: -0.5
  // rad becomes about 5.7832 rad, sent as 57832.
  const double a = WrapTo2Pi(AWA);
  m->Add2ByteUDouble(a, 0.0001, AWAEnabled && std::isfinite(a));
  // The low three bits are the wind reference, 2 for apparent; the five reserved bits above them
  // are set. The two 0xFF bytes that follow fill the message up to eight bytes.
  m->AddByte(0xFA);
  m->AddByte(0xFF);
  m->AddByte(0xFF);
  m->EndMsg();
  return m;
}

IRawMessagePtr BuildACInputStatusMsg(uint8_t Source, uint8_t Priority, uint8_t Destination, int Instance,
                                     const TACLineValues Lines[3], bool InstanceEnabled) {
  constexpr double kPF = ACPowerFactor;
  // The sine of the phase angle, whose cosine is the power factor. A factor of 0.8, for instance,
  // would give 0.6.
  const double reactiveFactor = std::sin(std::acos(kPF));
  auto m = std::make_shared<TN2kMessage>("N2k out", 300);
  m->StartMsg(Source, Destination, Priority, 127503);
  m->AddByte(InstanceByte(Instance, InstanceEnabled));
  // The number of lines comes before their data, so it is counted in a pass of its own. It must
  // use the same condition as the loop that writes them, or a receiver would split the groups
  // wrongly.
  uint8_t count = 0;
  for (int i = 0; i < 3; ++i)
    if (Lines[i].LineEnabled) ++count;
  m->AddByte(count);
  for (int i = 0; i < 3; ++i) {
    const TACLineValues& l = Lines[i];
    // A disabled line is left out altogether, whereas a disabled cell of an enabled line is sent
    // as not available.
    if (!l.LineEnabled) continue;
    // Only the low two bits hold the line number; the other six are set. Line number 1 gives 0xFD.
    m->AddByte(static_cast<uint8_t>((l.LineNumber & 0x03) | 0xFC));
    m->Add2ByteUDouble(l.Voltage, 0.01, l.VoltageEnabled);
    m->Add2ByteUDouble(l.Current, 0.1, l.CurrentEnabled);
    m->Add2ByteUDouble(l.Frequency, 0.01, l.FrequencyEnabled);
    m->Add2ByteUDouble(l.BreakerSize, 0.1, l.BreakerSizeEnabled);
    // The powers are derived from both cells, so one of them switched off makes all three power
    // fields not available. With 230 V and 10 A, va is 2300; a factor of 0.8 would give 1840 W
    // real and 1380 var reactive.
    const bool power = l.VoltageEnabled && l.CurrentEnabled;
    const double va = l.Voltage * l.Current;
    m->Add4ByteUDouble(va * kPF, 1, power);
    m->Add4ByteUDouble(va * reactiveFactor, 1, power);
    m->Add1ByteDouble(kPF, 0.01, power);  // signed: its not-available code is 0x7F
  }
  m->EndMsg();
  return m;
}

IRawMessagePtr BuildNavigationInfoMsg(uint8_t Source, uint8_t Priority, uint8_t Destination,
                                      const TNavigationInfoValues& v) {
  constexpr double kRadToDeg = 180 / std::numbers::pi;
  // The waypoint comes in radians and the own position in degrees, so the waypoint is converted
  // before the two are used together. The message fields for the waypoint are in degrees as well.
  const double wpLat = v.WPLatitude * kRadToDeg, wpLon = v.WPLongitude * kRadToDeg;
  const double distance = GreatCircleDistance(v.LatDeg, v.LonDeg, wpLat, wpLon);
  const double bearing = InitialBearing(v.LatDeg, v.LonDeg, wpLat, wpLon);
  auto m = std::make_shared<TN2kMessage>("N2k out", 300);
  m->StartMsg(Source, Destination, Priority, 129284);
  m->AddByte(5);
  m->Add4ByteUDouble(distance, 0.01, std::isfinite(distance));
  m->AddByte(0xFF);                       // reference, perpendicular crossed, arrival circle, calculation type
  // Fields without a value are still written, since a receiver finds each field by its byte
  // offset. The false flag makes them not available, whatever the number passed with it.
  m->Add4ByteUInt(0, false);              // ETA time
  m->Add2ByteUInt(0, false);              // ETA date
  m->Add2ByteUDouble(0, 0.0001, false);   // bearing origin to destination
  m->Add2ByteUDouble(bearing, 0.0001, std::isfinite(bearing));
  m->Add4ByteUInt(0, false);              // origin waypoint number
  m->Add4ByteUInt(0, false);              // destination waypoint number
  // Signed, in steps of 1e-7 degrees: 60.5 degrees is sent as 605000000, and even 180 degrees
  // stays within 32 bits.
  m->Add4ByteDouble(wpLat, 1e-7, v.WPLatitudeEnabled && std::isfinite(wpLat));
  m->Add4ByteDouble(wpLon, 1e-7, v.WPLongitudeEnabled && std::isfinite(wpLon));
  m->Add2ByteDouble(0, 0.01, false);      // waypoint closing velocity
  m->EndMsg();
  return m;
}

namespace {

// Run states other than 1 and 2 count as stopped. A state of 3 therefore becomes 0 and cannot be
// mistaken for 0x03, the not-available code used by WindlassDirectionBits.
uint8_t WindlassMotion(int Run) { return Run == 1 || Run == 2 ? static_cast<uint8_t>(Run) : 0; }

// The direction bits: the run state, or the 2-bit not-available code while the run cell is switched off.
uint8_t WindlassDirectionBits(const TWindlassValues& v) { return v.RunEnabled ? WindlassMotion(v.Run) : 0x03; }

// Writes the two bytes the windlass messages have in common, the sequence number and the instance.
// The caller adds the rest in the PGN's order and has to finish with EndMsg.
std::shared_ptr<TN2kMessage> StartWindlassMsg(uint8_t Source, uint8_t Priority, uint8_t Destination, uint32_t PGN,
                                              uint8_t SID, const TWindlassValues& v) {
  auto m = std::make_shared<TN2kMessage>("N2k out", 300);
  m->StartMsg(Source, Destination, Priority, PGN);
  m->AddByte(SID);
  m->AddByte(InstanceByte(v.Instance, v.InstanceEnabled));
  return m;
}

}  // namespace

IRawMessagePtr BuildWindlassControlStatusMsg(uint8_t Source, uint8_t Priority, uint8_t Destination, uint8_t SID,
                                             const TWindlassValues& v) {
  auto m = StartWindlassMsg(Source, Priority, Destination, 128776, SID, v);
  const uint8_t motion = WindlassMotion(v.Run);
  // The direction is in the low two bits, the four bits above it stay 0 and the top two are set.
  // Run state 1 gives 0xC1, and a switched-off run cell gives 0xC3.
  m->AddByte(static_cast<uint8_t>(WindlassDirectionBits(v) | 0xC0));
  m->AddByte(motion != 0 ? 50 : 0, v.RunEnabled);  // speed control, %
  m->AddByte(1);                     // power enable on; lock, wash and light off
  m->Add1ByteUDouble(0.75, 0.005);   // command timeout
  m->AddByte(0xF0);                  // no control events
  m->EndMsg();
  return m;
}

IRawMessagePtr BuildWindlassOperatingStatusMsg(uint8_t Source, uint8_t Priority, uint8_t Destination, uint8_t SID,
                                               const TWindlassValues& v) {
  auto m = StartWindlassMsg(Source, Priority, Destination, 128777, SID, v);
  const uint8_t motion = WindlassMotion(v.Run);
  // Here the upper four bits are set: run state 2 gives 0xF2, and a switched-off run cell gives
  // 0xF3.
  m->AddByte(static_cast<uint8_t>(WindlassDirectionBits(v) | 0xF0));
  m->Add2ByteUDouble(v.RodeCount, 0.1, v.RodeEnabled && std::isfinite(v.RodeCount));
  // The line speed is a fixed figure for each direction: 1.7 is sent as 170 and 1.35 as 135.
  // Standing still sends 0, which differs from the not-available code of a switched-off run cell.
  m->Add2ByteUDouble(motion == 1 ? 1.7 : motion == 2 ? 1.35 : 0, 0.01, v.RunEnabled);
  uint8_t status = 0;
  // The two tests are independent. With RodeMax 60, a count of 0 sets only 0x01, a count of 60
  // only 0x40, and one in between leaves the status 0. A count that is not a number fails both
  // comparisons and sets neither bit.
  if (v.RodeCount <= 0) status |= 0x01;          // docked
  if (v.RodeCount >= v.RodeMax) status |= 0x40;  // end of rode reached
  m->AddByte(status);
  m->EndMsg();
  return m;
}

IRawMessagePtr BuildWindlassMonitoringStatusMsg(uint8_t Source, uint8_t Priority, uint8_t Destination, uint8_t SID,
                                                const TWindlassValues& v) {
  auto m = StartWindlassMsg(Source, Priority, Destination, 128778, SID, v);
  const uint8_t motion = WindlassMotion(v.Run);
  m->AddByte(0);                       // no monitoring events
  m->Add1ByteUDouble(24, 0.2);         // controller voltage
  m->Add1ByteUDouble(motion == 1 ? 50.5 : motion == 2 ? 93.2 : 0, 1, v.RunEnabled);
  // The resolution of 60 turns seconds into whole minutes: a run time of 3600 s is sent as 60.
  m->Add2ByteUDouble(v.RunTime, 60, std::isfinite(v.RunTime));
  // Reserved byte that brings the message to eight bytes.
  m->AddByte(0xFF);
  m->EndMsg();
  return m;
}

}  // namespace tidewell
