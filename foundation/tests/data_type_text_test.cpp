/*
 * Checks how SI values become shown text and how typed text becomes SI values again, for the
 * kinds, units and layouts of the data type tables. Cases are listed as FormatCase or ParseCase
 * rows, which ExpectFormats and ExpectParses run on a Tables object of their own, so that units
 * selected by one test do not reach another. The angle and time layouts are also compared with
 * PartsOneByOne, a plainer writer that works part by part. The last tests use the process-wide
 * tables instead, which their fixture sets up through InitDataTypes.
 */
#include "foundation/data_type_text.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tidewell {
namespace data_type_text_test {
namespace {

constexpr double kDeg = 0.017453292519943;  // the program's radians per degree
// Zero gives no count of decimals: with it the count is the one asked for, or the default of the
// kind or layout.
constexpr double NoResolution = 0;
// Means two things: in a FormatCase the SI layout without a unit, in a ParseCase the unit the
// definition has selected.
const char* const kAsSelected = nullptr;

TFormatSettings Comma() {
  TFormatSettings fs;
  fs.DecimalSeparator = ',';
  fs.ThousandSeparator = '.';
  return fs;
}

// Private tables with "." as the locale's separator, so that results do not depend on the machine's locale.
struct Tables : TDataTypeTables {
  Tables() : TDataTypeTables(DotFormatSettings(), 19723.5) {}
  TDataTypeDefinition& Def(TDataTypes kind) const { return *GetDataTypeDefinition(kind); }
};

// ------------------------------------------------------------------------------------------------------------
// Decimals

TEST(Decimals, FollowTheResolution) {
  // "in" is the count before the call, "out" the count after it. A count of 4 given beforehand
  // stays. With -1 or -2 the count is the smallest that reaches the resolution's first digit:
  // 0.089 needs 2 decimals, 0.5 needs 1, 746 none. Zero, a negative number and NaN are no
  // resolution and leave -1 in place.
  struct Case {
    double resolution;
    int in, out;
  };
  for (Case c : {Case{0.1, -1, 1}, Case{0.5, -1, 1}, Case{0.001, -1, 3}, Case{0.089, -1, 2}, Case{1, -1, 0},
                 Case{746, -1, 0}, Case{0.0001, -2, 4}, Case{0.1, 4, 4}, Case{0, -1, -1}, Case{-0.1, -1, -1},
                 Case{std::nan(""), -1, -1}, Case{1e-300, -1, 300}})
    EXPECT_EQ(
        [&] {
          int d = c.in;
          DesimFromResolution(c.resolution, d);
          return d;
        }(),
        c.out)
        << c.resolution;
}

// The resolution is given in SI but counted in the unit shown. 1.745e-8 rad alone would need 8
// decimals; as 0.00006 arc minutes it needs 5. Six seconds would need none; as 0.1 minute they
// need 1.
TEST(Decimals, CountInTheUnitsResolutionConversion) {
  Tables t;
  int desim = -1;
  t.SpeedUnits.GetUnitConversion("kn")->CalcDesim(0.001, desim);  // 0.0019 kn
  EXPECT_EQ(desim, 3);
  // The count goes in and out through the same variable, so it is put back to -1 before the next
  // unit.
  desim = -1;
  t.LatitudeUnits.GetUnitConversion("° ';N\\S")->CalcDesim(1.745e-8, desim);  // 0.00006 arc minutes
  EXPECT_EQ(desim, 5);
  desim = -1;
  t.TimeUnits.GetUnitConversion("hh:mm")->CalcDesim(6, desim);  // 0.1 minute
  EXPECT_EQ(desim, 1);
}

// The whole part as it will be shown: decides the carry of minutes and seconds.
TEST(Decimals, RoundedIntPartAgreesWithTheShownText) {
  // The value is rounded to desim decimals first and cut to its whole part after: 59.9996 at 3
  // decimals becomes 60.000, hence 60, while 59.9994 becomes 59.999, hence 59. A count of -1
  // rounds like 0, and a value too large for int64_t gives INT64_MAX.
  struct Case {
    int desim;
    double value;
    int64_t whole;
  };
  for (Case c : {Case{3, 59.9996, 60}, Case{3, 59.9994, 59}, Case{0, 59.6, 60}, Case{0, 59.4, 59}, Case{1, 59.96, 60},
                 Case{-1, 59.5, 60}, Case{5, 23.204, 23}, Case{2, -0.001, 0}, Case{2, 1e15, 1000000000000000},
                 Case{0, 1e300, INT64_MAX}})
    EXPECT_EQ(RoundedIntPart(c.desim, c.value), c.whole) << c.desim << " " << c.value;
}

// ------------------------------------------------------------------------------------------------------------
// Values as text

struct FormatCase {
  TDataTypes kind;
  const char* unit;  // nullptr: the kind's SI layout (no unit)
  double value;      // SI
  double resolution;
  // 0 or more is the exact count. -1 takes it from the resolution, or from the layout's own
  // default when there is none. -2 puts the kind's default resolution in place of a missing one; a
  // kind without such a default gets the general format.
  int desim;
  const char* text;
  const char* unitText;  // what the formatter leaves for the caller to append
  bool comma = false;
};

std::string Format(const Tables& t, const FormatCase& c, std::string& unitText) {
  TDataTypeDefinition& d = t.Def(c.kind);
  const TUnitConversion* unit = c.unit ? d.PossibleUnits()->GetUnitConversion(c.unit) : nullptr;
  // A misspelt unit in a case would otherwise be formatted as SI. ASSERT cannot be used here,
  // because it returns without a value and this function returns a string.
  EXPECT_TRUE(!c.unit || unit) << c.unit;
  unitText.clear();
  std::string text;
  d.ValueToViewStrFunction()(text, c.value, unit, c.comma ? Comma() : DotFormatSettings(), c.resolution, c.desim,
                             unitText);
  return text;
}

void ExpectFormats(std::initializer_list<FormatCase> cases) {
  Tables t;
  for (const FormatCase& c : cases) {
    std::string unitText;
    EXPECT_EQ(Format(t, c, unitText), c.text) << int(c.kind) << " " << (c.unit ? c.unit : "-") << " " << c.value;
    // Text and unit are checked apart: layouts that write their own marks, such as "° '", must
    // leave the unit text empty.
    EXPECT_EQ(unitText, c.unitText) << int(c.kind) << " " << (c.unit ? c.unit : "-") << " " << c.value;
  }
}

// Values are SI: 25 revolutions per second are 1500 RPM, 360000 coulombs are 100 Ah. The decimals
// follow the resolution after conversion: 10 m is 0.01 km, so 1234.5 m shows as 1.23. A change of
// temperature is scaled without the offset of a temperature: 1 K/s is 3600 * 1.8 = 6480 °F/h.
TEST(ValueToText, PlainUnitsOfEverySet) {
  ExpectFormats({
      {DT_Distance, "NM", 4630, NoResolution, -1, "2.5", "NM"},
      {DT_Distance, "km", 1234.5, 10, -1, "1.23", "km"},
      {DT_Depth, "ft", 3.048, 0.1, -1, "10.0", "ft"},
      {DT_Temperature, "°C", 293.15, NoResolution, -2, "20.00", "°C"},  // -2: the default 0.01 K
      {DT_Temperature, "°F", 373.15, NoResolution, -2, "212.00", "°F"},
      {DT_Temperature, kAsSelected, 293.15, NoResolution, -1, "293.15", "K"},
      {DT_TemperatureChange, "°C/h", 1.0 / 3600, NoResolution, 1, "1.0", "°C/h"},
      {DT_TemperatureChange, "°F/h", 1, NoResolution, 0, "6480", "°F/h"},
      {DT_RPM, "RPM", 25, NoResolution, -2, "1500", "RPM"},  // no default resolution: general format
      {DT_AtmosphericPressure, "mBar", 101325, 100, -1, "1013", "mBar"},
      {DT_AtmosphericPressure, "mmHg", 101325, NoResolution, 1, "760.0", "mmHg"},
      {DT_Pressure, "Bar", 250000, 100, -1, "2.500", "Bar"},
      {DT_Pressure, "PSI", 6894.75729, NoResolution, 2, "1.00", "PSI"},
      {DT_EnginePower, "hp", 73549.875, 746, -1, "100", "hp"},
      {DT_ElectricPower, "kW", 1500, NoResolution, -1, "1.5", "kW"},
      {DT_FlowRate, "l/h", 1e-5, 2.7777777777777777e-8, -1, "36.0", "l/h"},
      {DT_FlowRate, "UK gal/h", 0.00454609 / 3600 * 2, NoResolution, 3, "2.000", "UK gal/h"},
      {DT_TankCapacity, "US gal", 0.003785412 * 10, NoResolution, 2, "10.00", "US gal"},
      {DT_TankCapacity, "l", 0.25, 0.001, -1, "250", "l"},
      {DT_Humidity, "%", 55.5, NoResolution, -1, "55.5", "%"},
      {DT_Percentage, "%", 99.96, 0.1, -1, "100.0", "%"},
      {DT_VesselSpeed, "kn", 5.144444, NoResolution, -2, "10.000", "kn"},
      {DT_VesselSpeed, "km/h", 10, NoResolution, -2, "36.000", "km/h"},
      {DT_VesselSpeed, kAsSelected, 3.5, NoResolution, -1, "3.5", "m/s"},
      {DT_WindSpeed, "mph", 0.44704, NoResolution, -2, "1.00", "mph"},  // default 0.01 m/s = 0.022 mph
      {DT_ElectricPotential, "V", 12.6, 0.1, -1, "12.6", "V"},
      {DT_ElectricCurrent, "A", -3.25, 0.01, -1, "-3.25", "A"},
      {DT_ElectricCapacity, "Ah", 360000, 360, -1, "100.0", "Ah"},
      {DT_EApparentPower, "VA", 230, NoResolution, 0, "230", "VA"},
      {DT_EReactivePower, "VAr", 12.25, NoResolution, 1, "12.2", "VAr"},  // half to even
      {DT_Energy, "kWh", 3.6e6 * 1.5, 3600, -1, "1.500", "kWh"},
      {DT_Energy, "Wh", 7200, NoResolution, -1, "2", "Wh"},
      {DT_Frequency, "Hz", 50, 0.1, -1, "50.0", "Hz"},
      {DT_RateOfTurn, "°/s", kDeg, NoResolution, -2, "1.00", "°/s"},  // default 0.001 rad/s = 0.057 °/s
      {DT_RateOfTurn, kAsSelected, 0.5, NoResolution, -2, "0.500", "rad/s"},
      {DT_Number, kAsSelected, 12.5, NoResolution, -1, "12.5", ""},
      {DT_Number, kAsSelected, 12.5, 0.01, -1, "12.50", ""},
      {DT_Number, kAsSelected, 1e-7, NoResolution, -1, "1E-7", ""},
  });
}

TEST(ValueToText, CommaLocale) {
  ExpectFormats({
      {DT_VesselSpeed, "kn", 5.144444, NoResolution, -2, "10,000", "kn", true},
      {DT_Number, kAsSelected, 12.5, NoResolution, -1, "12,5", "", true},
      {DT_Latitude, "° ';N\\S", 1.0539473211904593, 1.745e-8, -1, "60° 23,20400' N", "", true},
      {DT_Longitude, "° ' \";E\\W", -(7 + 6.0 / 60 + 30.25 / 3600) * kDeg, NoResolution, 2, "7° 06' 30,25\" W", "",
       true},
      {DT_Time, "hh:mm:ss", 45296.5, NoResolution, 1, "12:34:56,5", "", true},
  });
}

// Rounding has to carry before the parts are written: 12° 59.99999' at 3 decimals would otherwise
// read 12° 60.000', while 59.9994' stays below the carry. The minus is kept when the whole degrees
// are 0, as in -0° 30'. In layouts with letters, the one before the backslash is for zero and
// positive values, the one after it for negative ones, and no minus is written.
TEST(ValueToText, Angles) {
  ExpectFormats({
      {DT_Angle, "°", std::numbers::pi / 2, NoResolution, -1, "90.00", "°"},  // default 2 decimals
      {DT_Angle, "deg", -std::numbers::pi / 4, NoResolution, -1, "-45.00", "deg"},
      {DT_Angle, "rad", 1, NoResolution, -1, "1.000000", "rad"},
      {DT_Angle, "'", kDeg, NoResolution, -1, "60.000000", "'"},
      {DT_Angle, "\"", kDeg / 60, NoResolution, 1, "60.0", "\""},
      {DT_Angle, kAsSelected, -1.5, NoResolution, -1, "-1.500000", "rad"},
      {DT_Angle, "°", 1, NoResolution, -2, "57.30", "°"},  // -2: default 0.001 rad = 0.057°
      {DT_Angle, "° '", -0.5 * kDeg, NoResolution, -1, "-0° 30.00000'", ""},
      {DT_Angle, "° '", 0.9999999 * kDeg, NoResolution, 4, "1° 00.0000'", ""},
      {DT_Angle, "° '", (12 + 59.99999 / 60) * kDeg, NoResolution, 3, "13° 00.000'", ""},
      {DT_Angle, "° '", (12 + 59.9994 / 60) * kDeg, NoResolution, 3, "12° 59.999'", ""},
      {DT_Angle, "° ' \"", (12 + 30.0 / 60 + 15.5 / 3600) * kDeg, NoResolution, -1, "12° 30' 15.5000\"", ""},
      {DT_Angle, "° ' \"", (12 + 59.0 / 60 + 59.99999 / 3600) * kDeg, NoResolution, 3, "13° 00' 00.000\"", ""},
      {DT_Angle, "° ' \"", (12 + 29.0 / 60 + 59.9996 / 3600) * kDeg, NoResolution, 3, "12° 30' 00.000\"", ""},
      {DT_Angle, "° ' \"", -(1.0 / 3600) * kDeg, NoResolution, 0, "-0° 00' 01\"", ""},
      {DT_Latitude, "° ';N\\S", -33.5 * kDeg, NoResolution, -1, "33° 30.00000' S", ""},
      {DT_Latitude, "° ';N\\S", 0, NoResolution, 1, "0° 00.0' N", ""},
      {DT_Latitude, "°;N\\S", -12.25 * kDeg, NoResolution, -1, "12.25° S", ""},
      {DT_Latitude, "° ' \";N\\S", (60 + 30.0 / 60 + 12.5 / 3600) * kDeg, NoResolution, -1, "60° 30' 12.5000\" N", ""},
      {DT_Latitude, "deg", 0.25 * kDeg, 0.01 * kDeg, -1, "0.25", "deg"},
      {DT_Longitude, "°;E\\W", -7.1 * kDeg, NoResolution, -1, "7.10° W", ""},
      {DT_Longitude, "° ';E\\W", 179.5 * kDeg, 4.848e-9, -1, "179° 30.00000' E", ""},  // 0.0000167' steps
  });
}

// Hours take at least two digits and grow as needed, so 90061 s is 25:01:01 and no day is split
// off. A resolution is counted in the layout's last part: 6 s is 0.1 minute, hence one decimal in
// 01:00.0. The minus goes in front of the whole text, and -0.0001 s at 3 decimals loses it because
// only zeros are shown.
TEST(ValueToText, TimesWithCarries) {
  ExpectFormats({
      {DT_Time, "s", 90, NoResolution, -1, "90", "s"},
      {DT_Time, "min", 90, NoResolution, -1, "1.5", "min"},
      {DT_Time, "h", 5400, 36, -1, "1.50", "h"},
      {DT_Time, "hh:mm:ss", 45296.5, NoResolution, 1, "12:34:56.5", ""},
      {DT_Time, "hh:mm:ss", 3599.9996, NoResolution, 3, "01:00:00.000", ""},
      {DT_Time, "hh:mm:ss", 59.9999, NoResolution, 3, "00:01:00.000", ""},
      {DT_Time, "hh:mm:ss", 119.9998, NoResolution, 3, "00:02:00.000", ""},  // minutes round up first
      {DT_Time, "hh:mm:ss", 119.9994, NoResolution, 3, "00:01:59.999", ""},
      {DT_Time, "hh:mm:ss", 3599.6, 1, -1, "01:00:00", ""},  // whole seconds: 59.6 s reads as the next minute
      {DT_Time, "hh:mm:ss", 3599.4, 1, -1, "00:59:59", ""},
      {DT_Time, "hh:mm:ss", 90061, NoResolution, 0, "25:01:01", ""},
      {DT_Time, "hh:mm:ss", 1e10, NoResolution, 0, "2777777:46:40", ""},              // hours of many digits
      {DT_Time, "hh:mm:ss", 3.6e13 + 61, NoResolution, 0, "10000000000:01:01", ""},  // more than nine
      {DT_Time, "hh:mm", 3.6e13 + 60, NoResolution, 0, "10000000000:01", ""},
      {DT_Time, "hh:mm:ss", 1e-4, NoResolution, -2, "00:00:00.000", ""},  // -2: default 0.001 s
      {DT_Time, "hh:mm:ss", -5400, NoResolution, 0, "-01:30:00", ""},
      {DT_Time, "hh:mm:ss", -1800, NoResolution, 0, "-00:30:00", ""},
      {DT_Time, "hh:mm:ss", -1e-4, NoResolution, 3, "00:00:00.000", ""},
      {DT_Time, "hh:mm", 5400, 60, -1, "01:30", ""},
      {DT_Time, "hh:mm", 3599.9, 6, -1, "01:00.0", ""},
      {DT_Time, "hh:mm", 3576, 60, -1, "01:00", ""},  // 59.6 minutes shown whole
      {DT_Time, "hh:mm", 750, NoResolution, 2, "00:12.50", ""},
  });
}

// Whole seconds over a wide sweep (hours of one to ten digits) against the digits printf writes.
TEST(ValueToText, WholeTimesReadAsTheirParts) {
  Tables t;
  std::vector<double> seconds;
  // 59 shares no factor with 60, so the steps run through every value of seconds and minutes
  // instead of repeating a few.
  for (double v = 0; v < 400000; v += 59) seconds.push_back(v);
  // Growing by 1.37 covers the large counts of hours in some sixty steps. std::floor keeps whole
  // seconds, and below 4e13 a double holds them exactly.
  for (double v = 400000; v < 4e13; v = v * 1.37 + 1) seconds.push_back(std::floor(v));
  for (const double v : seconds) {
    const auto s = static_cast<unsigned long long>(v);
    char hms[48], hm[48];
    std::snprintf(hms, sizeof hms, "%02llu:%02llu:%02llu", s / 3600, s / 60 % 60, s % 60);
    std::string unitText;
    ASSERT_EQ(Format(t, {DT_Time, "hh:mm:ss", v, NoResolution, 0, "", ""}, unitText), hms) << v;
    // With seconds left over, hh:mm may round up while the divisions below cut off, so only whole
    // minutes are compared.
    if (s % 60 != 0) continue;
    std::snprintf(hm, sizeof hm, "%02llu:%02llu", s / 3600, s / 60 % 60);
    ASSERT_EQ(Format(t, {DT_Time, "hh:mm", v, NoResolution, 0, "", ""}, unitText), hm) << v;
  }
}

// The layouts of angles and times as plain compositions of the fixed writer, each part appended on its own and
// its carry read back through RoundedIntPart: what the formatters must write, whichever way they take.
std::string PartsOneByOne(TDataTypes kind, std::string_view layout, double value, int desim, const TFormatSettings& fs) {
  std::string out;
  const bool negative = value < 0;
  const double a = std::fabs(value);
  std::string_view letter;
  // Splits a layout such as "° ';N\S" into the marks "° '" and the letters, N for values from zero
  // up and S below. The letters are taken before layout is cut, and stay valid as views into the
  // caller's text.
  if (const size_t semicolon = layout.find(';'); semicolon != std::string_view::npos) {
    const std::string_view letters = layout.substr(semicolon + 1);
    const size_t backslash = letters.find('\\');
    letter = negative ? letters.substr(backslash + 1) : letters.substr(0, backslash);
    layout = layout.substr(0, semicolon);
  }
  // Runs after the parts are written, because the minus depends on the digits shown: -1e-4 s at 3
  // decimals reads 00:00:00.000 and gets none, -0.5° reads 0° 30.00000' and gets one. A letter is
  // added even when all digits are zero.
  const auto sign = [&] {
    if (!letter.empty()) {
      out += ' ';
      out += letter;
    } else if (negative && out.find_first_of("123456789") != std::string::npos) {
      out.insert(0, 1, '-');
    }
  };
  if (kind == DT_Time) {
    double hours = std::trunc(a / 3600);
    const double rest = a - hours * 3600;
    if (layout == "hh:mm") {
      double minutes = rest / 60;
      // 59.998 minutes at 1 decimal would be written 60.0, so the hour goes up and the minutes
      // start at 0.
      if (RoundedIntPart(desim, minutes) == 60) minutes = 0, hours += 1;
      AppendFixed(out, hours, 0, 2, fs);
      out += ':';
      AppendFixed(out, minutes, desim, 2, fs);
    } else {
      // Minutes are rounded with two decimals more than the seconds, and the seconds are what
      // remains. 119.9998 s at 3 decimals is 1.9999967 minutes, which rounds to 2.00000: two
      // minutes, and a remainder of -0.0002 s that std::max turns into 0. 119.9994 s is 1.99999
      // minutes, which stays 1 and leaves 59.9994 s.
      double minutes = static_cast<double>(RoundedIntPart(std::max(desim, 0) + 2, rest / 60));
      double seconds = 0;
      if (minutes == 60)
        minutes = 0, hours += 1;
      else
        seconds = std::max(0.0, rest - minutes * 60);
      // Rounding the minutes does not catch every carry. 3599.6 s at 0 decimals is 59.9933
      // minutes, 59.99 at two decimals, so 59 minutes and 59.6 s; these round to 60, and the carry
      // runs on through minutes and hours to 01:00:00.
      if (RoundedIntPart(desim, seconds) == 60) {
        seconds = 0, minutes += 1;
        if (minutes == 60) minutes = 0, hours += 1;
      }
      AppendFixed(out, hours, 0, 2, fs);
      out += ':';
      AppendFixed(out, minutes, 0, 2, fs);
      out += ':';
      AppendFixed(out, seconds, desim, 2, fs);
    }
    sign();
    return out;
  }
  // Degrees per radian to fourteen digits. The texts are compared exactly, so a constant with
  // other digits could move a value across a carry or a tie.
  const double deg = a * 57.295779513082;
  double whole = std::trunc(deg);
  // Any layout other than degrees and minutes is taken as degrees, minutes and seconds, so a plain
  // "°" cannot be passed here.
  if (layout == "° '") {
    if (desim < 0) desim = 5;
    double minutes = (deg - whole) * 60;
    if (RoundedIntPart(desim, minutes) == 60) minutes = 0, whole += 1;
    AppendFixed(out, whole, 0, 1, fs);
    out += "° ";
    AppendFixed(out, minutes, desim, 2, fs);
    out += '\'';
  } else {
    if (desim < 0) desim = 4;
    const double allMinutes = (deg - whole) * 60;
    double minutes = std::trunc(allMinutes);
    double seconds = (allMinutes - minutes) * 60;
    // The minutes are cut, not rounded, so a carry starts at the seconds: 12° 59' 59.99999" at 3
    // decimals goes to 13° 00' 00.000".
    if (RoundedIntPart(desim, seconds) == 60) {
      seconds = 0, minutes += 1;
      if (minutes == 60) minutes = 0, whole += 1;
    }
    AppendFixed(out, whole, 0, 1, fs);
    out += "° ";
    AppendFixed(out, minutes, 0, 2, fs);
    out += "' ";
    AppendFixed(out, seconds, desim, 2, fs);
    out += '"';
  }
  sign();
  return out;
}

// Angles and times are written from their smallest part on, in place: the same text as the parts written one
// by one, at carries (x.99999...), ties, either sign, tiny, huge (hundreds of digits) and not finite values,
// every count of decimals, either separator.
TEST(ValueToText, AnglesAndTimesReadAsTheirPartsWrittenOneByOne) {
  Tables t;
  std::vector<double> values = {0,      -0.0,     1e-12,   -1e-12,  59.9999999, 3599.99999, 86399.9995, 1e10 + 0.5,
                                3.6e13, 3.6e15,   1e300,   -1e300,  HUGE_VAL,   -HUGE_VAL,  std::nan(""), 0.5,
                                -0.5,   1.0 / 3,  7.25e-3, 1e-300};
  // A fixed seed repeats the same values in every run. It must not be zero, because the shifts and
  // xors below would then yield nothing but zero.
  uint64_t seed = 0x9E3779B97F4A7C15ull;
  const auto next = [&seed] {
    seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
    return seed;
  };
  for (int i = 0; i < 3000; ++i) {
    const double unit = std::pow(10.0, static_cast<double>(next() % 9) - 3);  // 0.001 .. 100000
    const double v = static_cast<double>(next() % 10000000) * unit / 1000;
    // A value just below a carry of the part shown: whole minutes or seconds less a hair.
    const double carry = std::round(v) - std::pow(10.0, -static_cast<double>(next() % 9) - 1);
    for (const double x : {v, -v, carry, std::nextafter(v, 1e300)}) values.push_back(x);
  }
  const TFormatSettings comma = Comma();
  struct Layout {
    TDataTypes kind;
    const char* unit;
  };
  for (const Layout l : {Layout{DT_Time, "hh:mm:ss"}, Layout{DT_Time, "hh:mm"}, Layout{DT_Angle, "° '"},
                         Layout{DT_Angle, "° ' \""}, Layout{DT_Latitude, "° ';N\\S"},
                         Layout{DT_Longitude, "° ' \";E\\W"}}) {
    TDataTypeDefinition& d = t.Def(l.kind);
    const TUnitConversion* unit = d.PossibleUnits()->GetUnitConversion(l.unit);
    ASSERT_TRUE(unit) << l.unit;
    // About 12000 values, 64 pairs of layout and decimals and two separators make some 1.5 million
    // texts. ASSERT ends the test at the first difference.
    for (const double v : values)
      for (int desim = l.kind == DT_Time ? 0 : -1; desim <= 9; ++desim)
        for (const TFormatSettings* fs : {&DotFormatSettings(), &comma}) {
          // Both strings start filled: the formatter has to append to the text and empty the unit
          // text, since these layouts write their own marks.
          std::string text = "x", unitText = "left";
          d.ValueToViewStrFunction()(text, v, unit, *fs, NoResolution, desim, unitText);
          ASSERT_EQ(text, "x" + PartsOneByOne(l.kind, l.unit, v, desim, *fs))
              << l.unit << " " << std::hexfloat << v << " " << desim;
          ASSERT_EQ(unitText, "");
        }
  }
}

// The definitions write a value with the decimals of its unit worked out once: the text is the formatter's for
// every kind, unit and value, also when the selected unit changes between two values.
TEST(ValueToText, DefinitionTextFollowsTheUnitSelectedAtTheTime) {
  Tables t;
  const std::vector<double> values = {0, 1.5, -2.25, 293.15, 5.144444, 45296.5, 0.9599310885968813, 1e-9, 12345.678};
  for (TDataTypeDefinition* d : t.Definitions()) {
    std::vector<std::string> units;
    d->GetPossibleUnits(&units);
    units.insert(units.begin(), "");  // "": the unit selected
    for (int round = 0; round < 2; ++round)  // the second round finds every unit's decimals worked out
      for (const std::string& selected : units) {
        // The empty name leaves the selection as it was: the initial unit in the first round, the
        // last unit of the list in the second.
        if (!selected.empty()) {
          ASSERT_TRUE(d->SetUnit(selected));
        }
        for (const double v : values) {
          for (const std::string& preferred : units) {
            // The expected text comes from the formatter with the unit looked up here by name, or
            // the selected one for an empty name. AppendValueText has to arrive at the same unit
            // and decimals itself.
            std::string expected, unitText = preferred;
            d->ValueToViewStrFunction()(expected, v,
                                        preferred.empty() ? d->SelectedUnitConversion()
                                                          : d->PossibleUnits()->GetUnitConversion(preferred),
                                        d->FormatSettings(), NoResolution, -2, unitText);
            std::string text = "x";
            d->AppendValueText(text, v, preferred, NoResolution, -2);
            ASSERT_EQ(text, "x" + expected) << d->Name() << " " << selected << " " << preferred << " " << v;
          }
        }
      }
  }
  // Knots, then metres per second, then knots again: each value in the unit selected when it is written.
  TDataTypeDefinition& speed = t.Def(DT_VesselSpeed);
  std::string text;
  ASSERT_TRUE(speed.SetUnit("kn"));
  speed.AppendValueText(text, 5.144444, "", NoResolution, -2);
  ASSERT_TRUE(speed.SetUnit("m/s"));
  text += ' ';
  speed.AppendValueText(text, 5.144444, "", NoResolution, -2);
  ASSERT_TRUE(speed.SetUnit("kn"));
  text += ' ';
  speed.AppendValueText(text, 5.144444, "", NoResolution, -2);
  EXPECT_EQ(text, "10.000 5.144 10.000");
}

// Texts are written on several threads at once while the user picks another unit: each text is whole in one
// unit or the other, never the decimals remembered for one unit written in the other.
TEST(ValueToText, DefinitionTextOnSeveralThreadsWhileTheUnitChanges) {
  Tables t;
  TDataTypeDefinition& angle = t.Def(DT_Angle);
  ASSERT_TRUE(angle.SetUnit("rad"));
  std::atomic<bool> stop{false};
  std::atomic<int> written{0}, mixed{0};
  std::vector<std::thread> writers;
  for (int w = 0; w < 3; ++w)
    writers.emplace_back([&] {
      std::string text;
      while (!stop.load()) {
        text.clear();
        angle.AppendValueText(text, std::numbers::pi, "", NoResolution, -2);
        // With the default resolution of 0.001 rad, pi is 3.142 in radians; 0.001 rad is 3.4 arc
        // minutes, so in that unit it is 10800 without decimals. Decimals of one unit used with
        // the other would give 3 or 10800.000, which count as mixed.
        if (text != "3.142" && text != "10800") mixed.fetch_add(1);
        written.fetch_add(1);
      }
    });
  // The unit changes all the while the writers write: until they have written many texts between the changes.
  for (int i = 0; written.load() < 30000 || i < 2000; ++i) {
    // The loop ends only after both 30000 texts and 2000 changes, so writers that start late still
    // overlap with changes of the unit.
    ASSERT_TRUE(angle.SetUnit(i % 2 ? "'" : "rad"));
    std::this_thread::yield();
  }
  stop = true;
  // Joined before the count is read and before the locals the writers refer to go out of scope.
  for (std::thread& writer : writers) writer.join();
  EXPECT_EQ(mixed.load(), 0);
}

// The day is the floor of the value, not the value cut toward zero: -0.5 falls on the day before
// day 0, and 19723.75 drops its fraction. Day 11016 is 59 days after the start of the year 2000,
// day 10957, and so checks the leap day of a century year divisible by 400. The decimals asked for
// have no effect.
TEST(ValueToText, DatesCountDaysFrom1970) {
  ExpectFormats({
      {DT_Date, kAsSelected, 0, NoResolution, -1, "1970-01-01", ""},
      {DT_Date, kAsSelected, 19723.75, NoResolution, 3, "2024-01-01", ""},
      {DT_Date, kAsSelected, -0.5, NoResolution, -1, "1969-12-31", ""},
      {DT_Date, kAsSelected, 11016, NoResolution, -1, "2000-02-29", ""},
      {DT_Date, kAsSelected, 1e12, NoResolution, -1, "1000000000000", ""},  // no four-digit year: the number
  });
}

TEST(ValueToText, NotAvailableIsNAForEveryKind) {
  Tables t;
  for (int kind = 0; kind < DataTypeCount; ++kind) {
    TDataTypeDefinition& d = t.Def(static_cast<TDataTypes>(kind));
    std::string unitText = "kept";
    // Appended after what the text holds already.
    std::string text = "> ";
    d.ValueToViewStrFunction()(text, DataTypeNAValue, d.SelectedUnitConversion(), DotFormatSettings(), 0.1, -2,
                               unitText);
    EXPECT_EQ(text, "> NA") << kind;
    EXPECT_EQ(unitText, "kept") << kind;
    EXPECT_EQ(d.GetViewValueAsHtml(DataTypeNAValue, 0, ""), "<td colspan=\"2\">NA</td>") << kind;
  }
}

TEST(ValueToText, DefinitionChoosesTheUnit) {
  Tables t;
  TDataTypeDefinition& speed = t.Def(DT_VesselSpeed);
  std::string unitText = "km/h";  // names a unit of the kind: wins over the given one
  // The unit is settled in order: a unit named in unitText, then the unit passed, then the
  // selected one. The name of the unit used is handed back in unitText. 10 m/s is 36 km/h, and
  // 0.44704 m/s is 1 mph.
  EXPECT_EQ(speed.ValueToViewStr(10, unitText, 0, 1, speed.PossibleUnits()->GetUnitConversion("mph")), "36.0");
  EXPECT_EQ(unitText, "km/h");
  unitText = "furlongs";  // names none: cleared, then the given unit
  EXPECT_EQ(speed.ValueToViewStr(0.44704, unitText, 0, 1, speed.PossibleUnits()->GetUnitConversion("mph")), "1.0");
  EXPECT_EQ(unitText, "mph");
  unitText.clear();  // nothing given: the selected unit
  EXPECT_EQ(speed.ValueToViewStr(5.144444, unitText, 0, -2), "10.000");
  EXPECT_EQ(unitText, "kn");

  // This form takes no unit text and appends the unit itself after a space, unless the layout
  // already holds its marks or the kind has no unit.
  EXPECT_EQ(t.Def(DT_ElectricPotential).ValueToViewStr(12.6, 0.1, -1), "12.6 V");
  EXPECT_EQ(t.Def(DT_Latitude).ValueToViewStr(-33.5 * kDeg, 0, -1), "33° 30.00000' S");
  EXPECT_EQ(t.Def(DT_Number).ValueToViewStr(2.5, 0, -1), "2.5");
}

TEST(ValueToText, DefinitionsUseTheLocaleRecordTheyWereBuiltWith) {
  TDataTypeTables comma(Comma(), 0);
  EXPECT_EQ(comma.DataTypeFormatSettings.DecimalSeparator, ',');
  EXPECT_EQ(comma.GetDataTypeDefinition(DT_Latitude)->ValueToViewStr(1.0539473211904593, 1.745e-8, -1),
            "60° 23,20400' N");
  // HTML is always written with ".".
  EXPECT_EQ(comma.GetDataTypeDefinition(DT_Temperature)->GetViewValueAsHtml(293.15, 0, "°C"),
            "<td class=\"rt\">20.0</td><td>°C</td>");
  double value = 0;
  ASSERT_TRUE(comma.GetDataTypeDefinition(DT_VesselSpeed)->ViewStrToValue("12,5", value));
  EXPECT_DOUBLE_EQ(value, 12.5 * 0.51444444444444444443);
}

TEST(ValueToText, HtmlCells) {
  Tables t;
  TDataTypeDefinition& temperature = t.Def(DT_Temperature);
  // A zero resolution becomes the kind's default 0.1 K: one decimal.
  EXPECT_EQ(temperature.GetViewValueAsHtml(293.15, 0, "°C"), "<td class=\"rt\">20.0</td><td>°C</td>");
  // An unknown unit name falls back to the selected unit, and the second cell names that one. The
  // given 0.01 K replaces the default, so there are two decimals.
  EXPECT_EQ(temperature.GetViewValueAsHtml(293.15, 0.01, "no such unit"), "<td class=\"rt\">20.00</td><td>°C</td>");
  EXPECT_EQ(temperature.GetViewValueAsHtml(373.15, 0, "°F"), "<td class=\"rt\">212.0</td><td>°F</td>");
  // Layouts that contain their marks, and kinds without a unit, leave nothing for a second cell,
  // so one cell spans both columns.
  EXPECT_EQ(t.Def(DT_Latitude).GetViewValueAsHtml(-33.5 * kDeg, 0, ""), "<td colspan=\"2\">33° 30.00000' S</td>");
  EXPECT_EQ(t.Def(DT_Number).GetViewValueAsHtml(0.125, 0, ""), "<td colspan=\"2\">0.125</td>");
}

// ------------------------------------------------------------------------------------------------------------
// Text as values

struct ParseCase {
  TDataTypes kind;
  const char* unit;  // the unit the text is read in; nullptr: the selected one
  const char* text;
  std::optional<double> value;  // SI; nullopt: not understood
  bool comma = false;
};

void ExpectParses(std::initializer_list<ParseCase> cases) {
  Tables t;
  for (const ParseCase& c : cases) {
    TDataTypeDefinition& d = t.Def(c.kind);
    const TUnitConversion* unit = c.unit ? d.PossibleUnits()->GetUnitConversion(c.unit) : nullptr;
    EXPECT_TRUE(!c.unit || unit) << c.unit;
    // No case expects this number, so finding it afterwards shows that a refused text left the
    // variable untouched.
    double value = -12345;
    const bool ok = d.ViewStrToValue(c.text, c.comma ? Comma() : DotFormatSettings(), value, unit);
    if (!c.value) {
      EXPECT_FALSE(ok) << c.text << " gave " << value;
      EXPECT_EQ(value, -12345) << c.text;  // the caller's value is left alone
    } else {
      EXPECT_TRUE(ok) << c.text;
      // The tolerance is relative for values above 1 and a fixed 1e-12 below, where a relative one
      // would shrink to nothing at 0.
      EXPECT_NEAR(value, *c.value, std::max(1.0, std::fabs(*c.value)) * 1e-12) << c.text;
    }
  }
}

// Metres per second in a knot: one nautical mile of 1852 m in 3600 s.
constexpr double kKnot = 0.51444444444444444443;

// A unit written in the text wins; a bare number is in the selected unit, so 250 for a tank is
// litres and gives 0.25. Comma and point are both accepted as the decimal mark under either
// setting, but only one mark in a number, which is why 1,000.5 is refused instead of being read as
// a thousand. Unit names have to match in case.
TEST(TextToValue, NumbersWithUnits) {
  ExpectParses({
      {DT_VesselSpeed, kAsSelected, "12.5", 12.5 * kKnot},
      {DT_VesselSpeed, kAsSelected, "12,5 kn", 12.5 * kKnot},
      {DT_VesselSpeed, kAsSelected, "12.5 kn", 12.5 * kKnot},
      {DT_VesselSpeed, kAsSelected, "12,5 kn", 12.5 * kKnot, true},
      {DT_VesselSpeed, kAsSelected, "12.5 kn", 12.5 * kKnot, true},
      {DT_VesselSpeed, "m/s", " \t12.5\r\n", 12.5},
      {DT_VesselSpeed, kAsSelected, "36 km/h", 10},
      {DT_VesselSpeed, kAsSelected, "12.5 knots", std::nullopt},
      {DT_VesselSpeed, kAsSelected, "12.5 KN", std::nullopt},
      {DT_VesselSpeed, kAsSelected, "1.2.3", std::nullopt},
      {DT_VesselSpeed, kAsSelected, "1,2.3", std::nullopt},
      {DT_VesselSpeed, kAsSelected, "1,000.5", std::nullopt},  // no thousands separators
      {DT_VesselSpeed, kAsSelected, "", std::nullopt},
      {DT_VesselSpeed, kAsSelected, "kn", std::nullopt},
      {DT_VesselSpeed, kAsSelected, "-2", -2 * kKnot},
      {DT_Temperature, kAsSelected, "20", 293.15},
      {DT_Temperature, kAsSelected, "68 °F", 293.15},
      {DT_Temperature, kAsSelected, "20 C", 293.15},
      {DT_Temperature, kAsSelected, "20 °c", std::nullopt},
      {DT_Temperature, "K", "1e2", 100},
      {DT_TankCapacity, kAsSelected, "10 US gal", 0.03785412},
      {DT_TankCapacity, kAsSelected, "250", 0.25},
      {DT_RPM, kAsSelected, "1500", 25},
      {DT_AtmosphericPressure, kAsSelected, "1013,25", 101325},
      {DT_Energy, kAsSelected, "2 Wh", 7200},
      {DT_Number, kAsSelected, "0.125", 0.125},
      {DT_Number, kAsSelected, "12 m", std::nullopt},  // no units to name
      {DT_Date, kAsSelected, "19723", 19723},
  });
}

// Two parts are hours and minutes, not minutes and seconds: 1:30 is 5400 s. Only the last part may
// have a fraction, so 0:1.5 is one and a half minutes, 90 s, while 1.5:30 is refused. A minus is
// accepted in front of the whole text and applies to the sum: -1:30 is -(3600 + 1800). An empty
// part or a fourth one is refused.
TEST(TextToValue, Times) {
  ExpectParses({
      {DT_Time, kAsSelected, "1:30", 5400},
      {DT_Time, kAsSelected, "-1:30", -5400},
      {DT_Time, kAsSelected, " - 1:30 ", -5400},
      {DT_Time, kAsSelected, "1:30:15.5", 5415.5},
      {DT_Time, kAsSelected, "1:30:15,5", 5415.5},
      {DT_Time, kAsSelected, "1:30:15,5", 5415.5, true},
      {DT_Time, kAsSelected, "0:1.5", 90},
      {DT_Time, "min", "1:30", 5400},  // the unit takes no part
      {DT_Time, "min", "90", 5400},    // without ":" the number is in the unit
      {DT_Time, kAsSelected, "90", 90},
      {DT_Time, kAsSelected, "2 h", 7200},
      {DT_Time, kAsSelected, "1.5:30", std::nullopt},
      {DT_Time, kAsSelected, "1:30.5:10", std::nullopt},
      {DT_Time, kAsSelected, "1:30:1.5.5", std::nullopt},
      {DT_Time, kAsSelected, "1:2:3:4", std::nullopt},
      {DT_Time, kAsSelected, "1:", std::nullopt},
      {DT_Time, kAsSelected, ":30", std::nullopt},
      {DT_Time, kAsSelected, "1:-30", std::nullopt},
      {DT_Time, kAsSelected, "a:30", std::nullopt},
  });
}

// Only blanks and control characters are trimmed: a character outside ASCII at either end is part of the text
// (a unit the set does not have, or not a number), never dropped.
TEST(TextToValue, CharactersOutsideAsciiAtTheEndsAreNotTrimmed) {
  // UTF-8 bytes outside ASCII are above 0x7F and negative in a signed char, so a trim that
  // compared plain char with a blank would drop them like control characters and read "5€" as 5.
  // Bytes 0x01 and 0x1F are control characters and do go.
  ExpectParses({
      {DT_Temperature, kAsSelected, "20 °", std::nullopt},
      {DT_Temperature, kAsSelected, "20°", std::nullopt},
      {DT_Temperature, kAsSelected, "°20", std::nullopt},
      {DT_Temperature, kAsSelected, " 20 °C\t", 293.15},
      {DT_VesselSpeed, kAsSelected, "€5", std::nullopt},
      {DT_VesselSpeed, kAsSelected, "5€", std::nullopt},
      {DT_VesselSpeed, kAsSelected, "5\xC2\xA0", std::nullopt},  // a no-break space is not a blank here
      {DT_VesselSpeed, kAsSelected, "\x01 5 kn\x1F", 5 * kKnot},
      {DT_Time, kAsSelected, "5 µ", std::nullopt},
      {DT_Time, kAsSelected, "µ5", std::nullopt},
      {DT_Time, kAsSelected, "5 s", 5},
      {DT_Time, kAsSelected, "1:30 µ", std::nullopt},
      {DT_Time, kAsSelected, "µ1:30", std::nullopt},
      {DT_Time, kAsSelected, "1:30:15·", std::nullopt},
      {DT_Time, kAsSelected, "-µ1:30", std::nullopt},
      {DT_Time, kAsSelected, "\t1:30 ", 5400},
  });
}

TEST(TextToValue, LatitudesAndLongitudes) {
  // Without marks the numbers are degrees, minutes and seconds in that order, so 33 30 S is 33.5°
  // south. A marked number alone keeps the meaning of its mark: 30' is 0.5°. S and W turn the sign
  // round, which makes -33 30 S positive. A fraction belongs in the last part only, and marks out
  // of order or a letter of the other axis, such as 60 E for a latitude, are refused.
  const double degMin = 60 + 23.204 / 60;
  // A mark or unit in the text overrides the unit passed: 30° read in rad is still 30 degrees,
  // while a bare 0.5 is 0.5 rad. 3437.7467707849 near the end is the number of arc minutes in a
  // radian.
  ExpectParses({
      {DT_Latitude, kAsSelected, "60° 23,204' N", degMin * kDeg},
      {DT_Latitude, kAsSelected, "60° 23,204' N", degMin * kDeg, true},
      {DT_Latitude, kAsSelected, "60° 23.204' N", degMin * kDeg, true},
      {DT_Latitude, kAsSelected, "60 23.204", degMin * kDeg},
      {DT_Latitude, kAsSelected, "60.38673°", 60.38673 * kDeg},
      {DT_Latitude, kAsSelected, "60.38673 deg", 60.38673 * kDeg},
      {DT_Latitude, kAsSelected, "60.5", 60.5 * kDeg},
      {DT_Latitude, kAsSelected, "-1.2 rad", -1.2},
      {DT_Latitude, kAsSelected, "33 30 S", -33.5 * kDeg},
      {DT_Latitude, kAsSelected, "-33 30 S", 33.5 * kDeg},
      {DT_Latitude, kAsSelected, "60°30'", 60.5 * kDeg},
      {DT_Latitude, kAsSelected, "60 30' N", 60.5 * kDeg},
      {DT_Latitude, kAsSelected, "30'", 0.5 * kDeg},
      {DT_Latitude, kAsSelected, "5'", 5.0 / 60 * kDeg},
      {DT_Latitude, kAsSelected, "15\"", 15.0 / 3600 * kDeg},
      {DT_Latitude, kAsSelected, "60° 30' 15.5\" S", -(60.5 + 15.5 / 3600) * kDeg},
      {DT_Latitude, kAsSelected, "60 30 15.5", (60.5 + 15.5 / 3600) * kDeg},
      {DT_Latitude, kAsSelected, "60 30 15 and more", (60.5 + 15.0 / 3600) * kDeg},
      {DT_Latitude, "rad", "0.5", 0.5},
      {DT_Latitude, "rad", "30 deg", 30 * kDeg},
      {DT_Latitude, "rad", "30°", 30 * kDeg},
      {DT_Latitude, kAsSelected, "'30", std::nullopt},
      {DT_Latitude, kAsSelected, "°30", std::nullopt},
      {DT_Latitude, kAsSelected, "60' 30°", std::nullopt},
      {DT_Latitude, kAsSelected, "60 30 '", std::nullopt},
      {DT_Latitude, kAsSelected, "60 30' 15", std::nullopt},
      {DT_Latitude, kAsSelected, "60 N 30", std::nullopt},
      {DT_Latitude, kAsSelected, "60 30\" 15", std::nullopt},
      {DT_Latitude, kAsSelected, "60.5 30.2", std::nullopt},
      {DT_Latitude, kAsSelected, "60.5 30 15\"", std::nullopt},
      {DT_Latitude, kAsSelected, "60 30 \"", std::nullopt},
      {DT_Latitude, kAsSelected, "60x", std::nullopt},
      {DT_Latitude, kAsSelected, "sixty", std::nullopt},
      {DT_Latitude, kAsSelected, "rad", std::nullopt},
      {DT_Latitude, kAsSelected, "", std::nullopt},
      {DT_Latitude, kAsSelected, "N", std::nullopt},
      {DT_Latitude, kAsSelected, "60 E", std::nullopt},
      {DT_Latitude, kAsSelected, "60\xC2", std::nullopt},  // cut UTF-8
      {DT_Longitude, kAsSelected, "7.1° W", -7.1 * kDeg},
      {DT_Longitude, kAsSelected, "7,1° E", 7.1 * kDeg},
      {DT_Longitude, kAsSelected, "179 30 E", 179.5 * kDeg},
      {DT_Longitude, kAsSelected, "60 N", std::nullopt},
      {DT_Angle, kAsSelected, "270", 270 * kDeg},
      {DT_Angle, kAsSelected, "-1.5 rad", -1.5},
      {DT_Angle, "'", "30", 30 / 3437.7467707849},
      {DT_Angle, "'", "30°", 30 * kDeg},
  });
}

// What is shown with the kind's finest resolution reads back as the value shown.
TEST(TextToValue, ShownTextReadsBack) {
  Tables t;
  struct Case {
    TDataTypes kind;
    const char* unit;
    double value;
    double tolerance;  // half the last shown digit
  };
  const double arcSecond = kDeg / 3600;
  for (Case c :
       {Case{DT_Latitude, "° ';N\\S", -0.6, 1e-5 * arcSecond}, Case{DT_Latitude, "° ' \";N\\S", 1.2, 1e-5 * arcSecond},
        Case{DT_Latitude, "°;N\\S", -1.2, 1e-8 * kDeg}, Case{DT_Longitude, "° ';E\\W", -3.1, 1e-5 * arcSecond},
        Case{DT_Angle, "° '", -0.0001, 0.5 * arcSecond}, Case{DT_Angle, "° ' \"", 6.2, 0.5 * arcSecond},
        Case{DT_Time, "hh:mm:ss", 45296.5, 1e-3}, Case{DT_Time, "hh:mm:ss", -3599.9996, 1e-3},
        Case{DT_Time, "hh:mm", 754.5, 1e-3}, Case{DT_VesselSpeed, "mph", 3.3, 0.003}}) {
    TDataTypeDefinition& d = t.Def(c.kind);
    const TUnitConversion* unit = d.PossibleUnits()->GetUnitConversion(c.unit);
    // With -1 the decimals come from the kind's finest resolution. The text is then read in the
    // same unit, or a bare number would mean another value.
    const std::string text = d.ValueToViewStr(c.value, d.DefMinResolution(), -1, unit);
    double back = 0;
    ASSERT_TRUE(d.ViewStrToValue(text, DotFormatSettings(), back, unit)) << text;
    EXPECT_NEAR(back, c.value, c.tolerance) << text;
  }
}

// ------------------------------------------------------------------------------------------------------------
// Key filters

TEST(KeyFilters, AcceptOnlyCharactersOfTheirKind) {
  struct Case {
    TDataTypes kind;
    bool onlyInteger, onlyPositive;
    char32_t key;
    bool accepted;
  };
  Tables t;
  // Backspace has to pass, or a typed character could not be taken back. onlyInteger bars both
  // decimal marks and onlyPositive the minus. The filter judges single keys, not the text: W
  // passes for a latitude, so the finished text still has to be checked by ViewStrToValue.
  for (Case c : {
           // The last angle rows are look-alikes of accepted keys. U+00C2 is the value of the
           // first UTF-8 byte of °, U+01B0 ends in the byte B0 that is the code of °, and U+2032
           // ends in 32, the code of the digit 2, so a filter that cut a key to one byte would
           // accept the latter two.
           Case{DT_Depth, false, false, U'7', true},
           Case{DT_Depth, false, false, U'\b', true},
           Case{DT_Depth, false, false, U',', true},
           Case{DT_Depth, true, false, U',', false},
           Case{DT_Depth, true, false, U'.', false},
           Case{DT_Depth, false, false, U'-', true},
           Case{DT_Depth, false, true, U'-', false},
           Case{DT_Depth, false, false, U'+', false},
           Case{DT_Depth, false, false, U' ', false},
           Case{DT_Depth, false, false, U'e', false},
           Case{DT_Time, false, false, U':', false},
           Case{DT_Number, false, false, U'5', true},
           Case{DT_Latitude, false, false, U'\u00B0', true},
           Case{DT_Latitude, false, false, U'\'', true},
           Case{DT_Latitude, false, false, U'"', true},
           Case{DT_Latitude, false, false, U' ', true},
           Case{DT_Latitude, false, false, U'S', true},
           Case{DT_Latitude, false, false, U'W', true},
           Case{DT_Longitude, false, false, U'r', true},
           Case{DT_Angle, false, false, U'g', true},
           Case{DT_Angle, false, false, U'x', false},
           Case{DT_Angle, false, false, U'n', false},
           Case{DT_Angle, false, false, U':', false},
           Case{DT_Angle, true, false, U'.', false},
           Case{DT_Angle, false, true, U'-', false},
           Case{DT_Angle, false, false, U'\u00C2', false},
           Case{DT_Angle, false, false, U'\u01B0', false},
           Case{DT_Angle, false, false, U'\u2032', false},
           Case{DT_Temperature, false, false, U'\u00B0', false},
       })
    EXPECT_EQ(t.Def(c.kind).CheckEditKeyPress(c.onlyInteger, c.onlyPositive, c.key), c.accepted)
        << int(c.kind) << " U+" << std::hex << uint32_t(c.key);
}

// ------------------------------------------------------------------------------------------------------------
// Module shortcuts on the process-wide tables

class ProcessTables : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite and fixes the separators, so results do not
  // depend on the machine. The tests below change no selected unit and count on the initial ones,
  // such as knots and °C.
  static void SetUpTestSuite() { InitDataTypes(DotFormatSettings()); }
};

TEST_F(ProcessTables, ValueToStrUsesTheNamedOrSelectedUnitWithoutAppendingIt) {
  EXPECT_EQ(DataTypeValueToStr(DT_VesselSpeed, "kn", 5.144444), "10.000");
  EXPECT_EQ(DataTypeValueToStr(DT_VesselSpeed, "km/h", 10), "36.000");
  EXPECT_EQ(DataTypeValueToStr(DT_VesselSpeed, "", 5.144444), "10.000");
  // An unknown name is treated like an empty one: the selected unit, knots here, is used without
  // an error.
  EXPECT_EQ(DataTypeValueToStr(DT_VesselSpeed, "furlongs", 5.144444), "10.000");
  EXPECT_EQ(DataTypeValueToStr(DT_Temperature, "", 293.15), "20.00");
  EXPECT_EQ(DataTypeValueToStr(DT_Torque, "Nm", 12.5), "12.5");
  EXPECT_EQ(DataTypeValueToStr(DT_Latitude, "", DataTypeNAValue), "NA");
}

TEST_F(ProcessTables, ValueToViewStrHandsBackTheUnit) {
  std::string unitText;
  // The decimals come before the unit text and the resolution after it, unlike in the definition's
  // ValueToViewStr. -2 asks for the default of 0.001 rad, which is 0.057°: two decimals in
  // degrees, three in radians. A resolution of -1 counts as none, as it is not positive.
  EXPECT_EQ(DataTypeValueToViewStr(DT_Angle, std::numbers::pi, -2, unitText, -1), "180.00");
  EXPECT_EQ(unitText, "°");
  unitText = "rad";
  EXPECT_EQ(DataTypeValueToViewStr(DT_Angle, std::numbers::pi, -2, unitText, -1), "3.142");
  EXPECT_EQ(unitText, "rad");
  unitText = "";
  EXPECT_EQ(DataTypeValueToViewStr(DT_Torque, 2.5, -1, unitText, 0), "2.5");
  EXPECT_EQ(unitText, "");
}

TEST_F(ProcessTables, HtmlCells) {
  EXPECT_EQ(DataTypeValueToHtml(DT_Temperature, 293.15, 0, "°C"), "<td class=\"rt\">20.0</td><td>°C</td>");
  EXPECT_EQ(DataTypeValueToHtml(DT_Torque, 1.5, 0, ""), "<td colspan=\"2\">1.5</td>");
  EXPECT_EQ(DataTypeValueToHtml(DT_Time, 45296.5, 0.1, "hh:mm:ss"), "<td colspan=\"2\">12:34:56.5</td>");
  // pi / 6 times the constant in PartsOneByOne falls a hair short of 30, so by that arithmetic the
  // carry from the seconds up to the degrees is what keeps the text from starting with 29° 59'.
  EXPECT_EQ(DataTypeValueToHtml(DT_Latitude, std::numbers::pi / 6, 0, "° ' \";N\\S"),
            "<td colspan=\"2\">30° 00' 00.000\" N</td>");
}

}  // namespace
}  // namespace data_type_text_test
}  // namespace tidewell
