/*
 * Exercises the sources that compute or forward a value: times and day counts from the clock,
 * constants, differences and products, value frames and row options, and then the registry that
 * finds them by LinkID. TestSource, FakeFrame and FakeRow take the place of real inputs and keep
 * what was written to them, so a test can follow a write through the source under test. Time tests
 * put a FakeClock in place of the process clock for their own duration. The registry outlives a
 * single test, so its tests use LinkIDs of their own and allow for entries left by others.
 */
#include "messages/data_sources.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/data_type_text.h"
#include "foundation/data_types.h"
#include "messages/data_source_registry.h"
#include "messages/n2k_field_coding.h"
#include "testsupport/fake_clock.h"

namespace tidewell {
namespace {

using test::FakeClock;
using test::ScopedProcessClock;

// A source whose value, enabled flag and writability the test sets, and which records what it was given.
class TestSource : public TDataSource {
 public:
  explicit TestSource(double value, std::string linkID = {}, TDataTypes kind = DT_Number)
      : TDataSource(std::move(linkID)), Value(value), Kind(kind) {}

  // Returns what the test put in Value. Writes are recorded elsewhere and never change it, so a
  // read after a write still shows the original input.
  double GetValue() const override {
    ++Reads;
    return Value;
  }
  // Counting the questions lets a test prove that a source was not asked at all, which the answer
  // alone cannot show.
  bool GetEnabledExt() const override {
    ++EnabledAsked;
    return Enabled;
  }
  TDataTypes DataType() const override { return Kind; }
  bool IsWritable() const override { return Writable; }
  void SetValue(double val) override { Set.push_back(val); }
  // The value is recorded before the answer is given, so a refused write can be told from one that
  // never arrived.
  bool CheckSetValue(double val) override {
    Checked.push_back(val);
    return Writable;
  }
  bool CheckSetStrValue(const std::string& val) override {
    CheckedText.push_back(val);
    return Writable;
  }
  // A fixed range of 0 to 10, different from the limits a source reports when it has no range,
  // shows that a call was forwarded here.
  bool GetRange(double& Min, double& Max) const override {
    Min = 0;
    Max = 10;
    return true;
  }

  double Value;
  TDataTypes Kind;
  bool Enabled = true;
  bool Writable = true;
  // Mutable because the const getters count their calls.
  mutable int Reads = 0;
  mutable int EnabledAsked = 0;
  std::vector<double> Set;
  std::vector<double> Checked;
  std::vector<std::string> CheckedText;
};

// A frame whose properties the test can change at any moment, to see whether a source over it
// reads them live or keeps a copy.
class FakeFrame : public IValueFrame {
 public:
  std::string GetItem() const override { return Item; }
  double GetValue() const override { return Value; }
  TDataTypes GetDataType() const override { return Kind; }
  bool GetEnabledExt() const override { return Enabled; }
  bool GetWritable() const override { return Writable; }
  bool GetRange(double& Min, double& Max) const override {
    Min = -1;
    Max = 1;
    return true;
  }
  // Accepts what GetRange announces, -1 to 1, and leaves the value alone when it refuses. SetValue
  // below stores without either check.
  bool CheckSetValue(double val) override {
    if (!Writable || val < -1 || val > 1) return false;
    Value = val;
    return true;
  }
  bool CheckSetStrValue(const std::string& val) override {
    Texts.push_back(val);
    return Writable;
  }
  void SetValue(double val) override { Value = val; }

  std::string Item = "Frame";
  double Value = 0.5;
  TDataTypes Kind = DT_Angle;
  bool Enabled = true;
  bool Writable = true;
  std::vector<std::string> Texts;
};

// A PGN row reduced to what the option source uses: a key, a description and one value that can be
// read and written.
class FakeRow : public IPGNRowOptions {
 public:
  uint64_t GetPGN() const override { return Key; }
  std::string GetDescription() const override { return "Heading rapid"; }
  double GetOptionalValue() const override { return Value; }
  void SetOptionalValue(double val) override { Value = val; }

  uint64_t Key = 127250;
  double Value = 3;
};

class DataSources : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite. The display texts expected below, such as
  // "28.65" with its decimal point, are made with these settings.
  static void SetUpTestSuite() { InitDataTypes(DotFormatSettings()); }
};

// The result counts days since 1899-12-30 with the time of day as the fraction, so noon adds 0.5.
TDateTime Utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  return EncodeDateTime(y, mo, d, h, mi, s, ms);
}

void SetClock(FakeClock& clock, TDateTime utc) {
  // The instant is rounded to whole milliseconds first and then scaled to microseconds, so the
  // clock never holds a finer step than the cases state.
  clock.SetUtcMicroseconds(DateTimeToUnixMilliseconds(utc) * 1000);
}

// ---- Time and date

TEST_F(DataSources, TimeOfDayCountsSecondsOfTheUtcDayToTheMillisecond) {
  FakeClock clock;
  // Declared after the clock on purpose: locals are destroyed in reverse order, so the replacement
  // ends before the clock it refers to.
  ScopedProcessClock scoped(clock);
  TTimeDataSource time("SystemTimeUTC");
  struct Case {
    TDateTime utc;
    double expected;
  };
  // 12:00:00.500 is 12 * 3600 + 0.5 = 43200.5. The 1969 case lies before the Unix epoch, where the
  // millisecond count is negative, yet the time of day must still count up from midnight: 20 *
  // 3600 + 17 * 60 + 40 = 73060.
  const Case cases[] = {
      {Utc(2024, 5, 1, 12, 0, 0, 500), 43200.5},
      {Utc(2024, 5, 1, 0, 0, 0, 0), 0},
      {Utc(2024, 12, 31, 23, 59, 59, 999), 86399.999},
      {Utc(1969, 7, 20, 20, 17, 40, 0), 73060},
  };
  for (const Case& c : cases) {
    SetClock(clock, c.utc);
    EXPECT_DOUBLE_EQ(time.GetValue(), c.expected) << FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", c.utc);
  }
  EXPECT_EQ(time.DataType(), DT_Time);
  EXPECT_EQ(time.GetLinkID(), "SystemTimeUTC");
}

TEST_F(DataSources, DatesCountWholeDaysAsPythonsCalendarDoes) {
  // Instants and offsets as (y, m, d, h, mi, s, ms); Python's datetime gives the whole days between them
  // (absolute, truncated) and the day count since 1899-12-30 of the instant.
  struct Instant {
    int y, mo, d, h, mi, s, ms;
  };
  // The pairs include instants before their offset and gaps just short of a day. 1969-12-31 23:00
  // is one hour before 1970 and gives 0 days, and so does the last pair, which is one millisecond
  // short of 24 hours.
  const std::vector<std::pair<Instant, Instant>> cases = {
      {{2024, 1, 1, 0, 0, 0, 0}, {1970, 1, 1, 0, 0, 0, 0}},
      {{2024, 5, 1, 12, 0, 0, 0}, {1970, 1, 1, 0, 0, 0, 0}},
      {{2000, 2, 29, 23, 59, 59, 999}, {1970, 1, 1, 0, 0, 0, 0}},
      {{1969, 12, 31, 23, 0, 0, 0}, {1970, 1, 1, 0, 0, 0, 0}},
      {{1950, 6, 15, 6, 0, 0, 0}, {1970, 1, 1, 0, 0, 0, 0}},
      {{2100, 3, 1, 0, 0, 0, 1}, {2024, 2, 29, 12, 0, 0, 0}},
      {{2024, 3, 10, 11, 59, 59, 999}, {2024, 3, 9, 12, 0, 0, 0}},
  };
  std::ostringstream script;
  script << "import datetime as d\nE=d.datetime(1899,12,30)\n";
  for (const auto& [at, from] : cases) {
    // Python's datetime takes microseconds as its last argument, hence the factor 1000.
    script << "a=d.datetime(" << at.y << "," << at.mo << "," << at.d << "," << at.h << "," << at.mi << "," << at.s
           << "," << at.ms * 1000 << ")\n";
    script << "b=d.datetime(" << from.y << "," << from.mo << "," << from.d << "," << from.h << "," << from.mi << ","
           << from.s << "," << from.ms * 1000 << ")\n";
    // The absolute value is taken before the floor division, so the division truncates. Without it
    // a gap of minus one hour would come out as -1 day. repr prints enough digits to read the same
    // double back.
    script << "print(abs(a-b)//d.timedelta(days=1), repr((a-E)/d.timedelta(days=1)))\n";
  }
  // The script is passed to the shell inside single quotes, so it must not contain a single quote
  // itself.
  const std::string command = "/usr/bin/python3 -c '" + script.str() + "'";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buf[256];
  while (fgets(buf, sizeof buf, pipe)) out += buf;
  // The output has to be read to its end before pclose, which waits for Python and returns its
  // exit status. A failed script stops the test here with its output in the message.
  ASSERT_EQ(pclose(pipe), 0) << out;

  FakeClock clock;
  ScopedProcessClock scoped(clock);
  std::istringstream lines(out);
  // Python printed one line per case in this same order, so the two are read in step.
  for (const auto& [at, from] : cases) {
    double pyDays = 0, pyCount = 0;
    ASSERT_TRUE(lines >> pyDays >> pyCount);
    const TDateTime instant = Utc(at.y, at.mo, at.d, at.h, at.mi, at.s, at.ms);
    // The tolerance of 1e-9 day is about 0.09 ms, so an error of a single millisecond would still
    // be noticed.
    EXPECT_NEAR(instant, pyCount, 1e-9) << at.y << "-" << at.mo << "-" << at.d;
    SetClock(clock, instant);
    TDateDataSource date("SystemDate", Utc(from.y, from.mo, from.d, from.h, from.mi, from.s, from.ms));
    EXPECT_EQ(date.GetValue(), pyDays) << at.y << "-" << at.mo << "-" << at.d;
  }
}

TEST_F(DataSources, TheNmeaDateCountsFromNineteenSeventyToItsDateSourceOrToday) {
  FakeClock clock;
  ScopedProcessClock scoped(clock);
  // The time of 18:00 must not matter: the whole days from 1970-01-01 to 2024-01-01 are 19723.
  SetClock(clock, Utc(2024, 1, 1, 18));
  TN2kDateDataSource today("SystemDate1970", nullptr);
  EXPECT_EQ(today.GetValue(), 19723);
  EXPECT_EQ(today.DataType(), DT_Date);

  // The clock still stands at 1 January, so a result for 1 May shows that the date source was
  // used: 19723 + 31 + 29 + 31 + 30 = 19844. The half day of noon is dropped.
  auto date = std::make_shared<TestSource>(Utc(2024, 5, 1, 12));
  TN2kDateDataSource fromSource("x", date);
  EXPECT_EQ(fromSource.GetValue(), 19844);
  // A date source without a date gives no day count rather than one from a made-up date.
  for (double none : {N2kDoubleNA, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    // The date source is shared, so the change is seen by the source already built over it.
    date->Value = none;
    EXPECT_EQ(fromSource.GetValue(), N2kDoubleNA) << none;
  }
}

// ---- Constants

TEST_F(DataSources, ConstantsDescribeTheirValueOrNA) {
  // NA is an ordinary number used as a marker, so a constant has to compare against it to describe
  // itself as "NA" rather than print its digits.
  TConstDataSource na(N2kDoubleNA, DT_Number);
  EXPECT_EQ(na.GetRefDescription(), "Constant: NA");
  EXPECT_EQ(na.GetValue(), N2kDoubleNA);
  EXPECT_EQ(na.GetLinkID(), "");
  EXPECT_FALSE(na.IsWritable());
  EXPECT_FALSE(na.CheckSetValue(1));

  // Written out: the display text of the value in the kind's unit, a blank, then the unit (none for a number).
  TConstDataSource five(5, DT_Number);
  EXPECT_EQ(five.GetRefDescription(), "Constant: 5 ");
  EXPECT_EQ(five.DataType(), DT_Number);
  TConstDataSource angle(0.5, DT_Angle);
  EXPECT_EQ(angle.DataType(), DT_Angle);
  EXPECT_EQ(angle.GetRefDescription(), "Constant: 28.65 \u00B0");  // 0.5 rad in degrees
}

TEST_F(DataSources, ConstantsAsIntegersNeverLeaveTheIntegerRange) {
  struct Case {
    double value;
    int32_t expected;
  };
  // Ties go to the even neighbour, so -1.5 gives -2. The NA marker is -1000000000 and fits a
  // 32-bit integer, so it passes through unchanged. Infinity and -1e300 stop at the ends of the
  // range, and NaN gives 0.
  const Case cases[] = {
      {2.5, 2},
      {3.5, 4},
      {-1.5, -2},
      {N2kDoubleNA, -1000000000},
      {std::numeric_limits<double>::quiet_NaN(), 0},
      {std::numeric_limits<double>::infinity(), std::numeric_limits<int32_t>::max()},
      {-1e300, std::numeric_limits<int32_t>::min()},
  };
  for (const Case& c : cases) EXPECT_EQ(TConstDataSource(c.value, DT_Number).GetAsInteger(), c.expected) << c.value;
}

TEST_F(DataSources, EnumerationConstantsNameTheirValue) {
  TN2kEnumDescriptions table;
  table.Add(1, "True");
  // The table's keys are unsigned, so -2 is stored as its 64-bit two's complement pattern. Looking
  // up the value -2 has to arrive at that same pattern.
  table.Add(static_cast<uint64_t>(-2), "Minus two");
  struct Case {
    double value;
    const char* expected;
  };
  // A fractional value is brought to an integer before the lookup, so 1.4 finds the entry for 1. A
  // value without an entry, such as 2, is described as unknown.
  const Case cases[] = {
      {1, "Constant: True"},
      {2, "Constant: unknown"},
      {1.4, "Constant: True"},
      {-2, "Constant: Minus two"},
      // Values that are no integer convert without undefined behaviour.
      {std::numeric_limits<double>::quiet_NaN(), "Constant: unknown"},
      {1e300, "Constant: unknown"},
      {-1e300, "Constant: unknown"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TConstEnumDataSource(c.value, &table).GetRefDescription(), c.expected) << c.value;
  // Without a table there are no names to look up. NA is still described as such, and the kind
  // defaults to a plain number.
  TConstEnumDataSource noTable(N2kDoubleNA, nullptr);
  EXPECT_EQ(noTable.GetRefDescription(), "Constant: NA");
  EXPECT_EQ(noTable.DataType(), DT_Number);
}

// ---- Two sources

TEST_F(DataSources, DifferenceAndProductCombineTheirSidesAndPassNA) {
  auto ten = std::make_shared<TestSource>(10, "Ten");
  auto three = std::make_shared<TestSource>(3, "Three");
  auto na = std::make_shared<TestSource>(N2kDoubleNA, "NA");
  // The last argument chooses the side that receives writes and does not change the result.
  EXPECT_EQ(TSubtractDataSource(ten, three, 0).GetValue(), 7);
  // NA has to be recognised before the arithmetic: subtracting 3 from the marker would give
  // -1000000003, which no longer reads as NA. A missing side counts as NA too.
  EXPECT_EQ(TSubtractDataSource(na, three, 0).GetValue(), N2kDoubleNA);
  EXPECT_EQ(TSubtractDataSource(three, na, 0).GetValue(), N2kDoubleNA);
  EXPECT_EQ(TSubtractDataSource(nullptr, three, 0).GetValue(), N2kDoubleNA);
  EXPECT_EQ(TMultiplicationDataSource(ten, three).GetValue(), 30);
  EXPECT_EQ(TMultiplicationDataSource(na, three).GetValue(), N2kDoubleNA);
  EXPECT_EQ(TMultiplicationDataSource(three, nullptr).GetValue(), N2kDoubleNA);
  EXPECT_EQ(TSubtractDataSource(ten, three, 0).GetRefDescription(), "Source: Ten - Source: Three");
  EXPECT_EQ(TMultiplicationDataSource(ten, three).GetRefDescription(), "Source: Ten * Source: Three");
  // One missing side makes the whole description "NA", not just its own half.
  EXPECT_EQ(TSubtractDataSource(ten, nullptr, 0).GetRefDescription(), "NA");
  EXPECT_EQ(TMultiplicationDataSource(nullptr, three).GetRefDescription(), "NA");
  EXPECT_EQ(TMultiplicationDataSource(ten, three).DataType(), DT_Number);
  EXPECT_FALSE(TMultiplicationDataSource(ten, three).IsWritable());
}

TEST_F(DataSources, TwoSidedSourcesAreEnabledOnlyWhenBothSidesAre) {
  auto left = std::make_shared<TestSource>(2);
  auto right = std::make_shared<TestSource>(3);
  TMultiplicationDataSource product(left, right);
  TSubtractDataSource difference(left, right, 0);
  EXPECT_TRUE(product.GetEnabledExt());
  EXPECT_TRUE(difference.GetEnabledExt());
  right->Enabled = false;
  EXPECT_FALSE(product.GetEnabledExt());
  EXPECT_FALSE(difference.GetEnabledExt());
  right->Enabled = true;
  left->Enabled = false;
  // The earlier checks have already asked the right side, so the count restarts here. The zero
  // expected below then covers just the two calls made while the left side is disabled.
  right->EnabledAsked = 0;
  EXPECT_FALSE(product.GetEnabledExt());
  EXPECT_FALSE(difference.GetEnabledExt());
  EXPECT_EQ(right->EnabledAsked, 0) << "the right side is not asked once the left one is disabled";
  EXPECT_FALSE(TMultiplicationDataSource(nullptr, right).GetEnabledExt());
}

TEST_F(DataSources, DifferenceWritesGoUnchangedToTheChosenSide) {
  auto depth = std::make_shared<TestSource>(12, "Depth", DT_Depth);
  auto offset = std::make_shared<TestSource>(2, "Offset", DT_Distance);
  offset->Writable = false;

  // With 0 the left side answers for the difference: its kind, range and writability are reported,
  // and it gets the writes.
  TSubtractDataSource toLeft(depth, offset, 0);
  EXPECT_EQ(toLeft.DataType(), DT_Depth) << "a depth minus an offset stays a depth";
  EXPECT_TRUE(toLeft.IsWritable());
  EXPECT_TRUE(toLeft.CheckSetValue(5));
  toLeft.SetValue(6);
  // The side receives 5 as given, not 5 + 2 = 7, so the offset is not added back on a write.
  EXPECT_EQ(depth->Checked, std::vector<double>{5});
  EXPECT_EQ(depth->Set, std::vector<double>{6});
  double lo = 0, hi = 0;
  EXPECT_TRUE(toLeft.GetRange(lo, hi));
  EXPECT_EQ(hi, 10);

  // With 1 the right side answers instead. It is not writable, yet the value still reaches it, and
  // the refusal comes from that side.
  TSubtractDataSource toRight(depth, offset, 1);
  EXPECT_EQ(toRight.DataType(), DT_Distance);
  EXPECT_FALSE(toRight.IsWritable());
  EXPECT_FALSE(toRight.CheckSetValue(1));
  EXPECT_EQ(offset->Checked, std::vector<double>{1});

  // A number that names neither side makes the difference read-only. The kind then falls back to
  // that of the left side, and the range call fails while setting the upper limit to the largest
  // double.
  TSubtractDataSource neither(depth, offset, 7);
  EXPECT_EQ(neither.DataType(), DT_Depth);
  EXPECT_FALSE(neither.IsWritable());
  EXPECT_FALSE(neither.CheckSetValue(1));
  neither.SetValue(1);
  EXPECT_FALSE(neither.GetRange(lo, hi));
  EXPECT_EQ(hi, std::numeric_limits<double>::max());
  // Still one entry each, from the writes through toLeft: nothing from the other two differences
  // reached the left side.
  EXPECT_EQ(depth->Checked.size(), 1u);
  EXPECT_EQ(depth->Set.size(), 1u);

  // With both sides missing there is no kind to take over, so it is a plain number, and writing
  // must simply do nothing.
  TSubtractDataSource missing(nullptr, nullptr, 0);
  EXPECT_FALSE(missing.IsWritable());
  EXPECT_FALSE(missing.CheckSetValue(1));
  missing.SetValue(1);
  EXPECT_EQ(missing.DataType(), DT_Number);
}

// ---- Value frames and PGN rows

TEST_F(DataSources, ValueFrameSourceFollowsItsFrame) {
  FakeFrame frame;
  frame.Item = "Heading";
  // The source holds a pointer to the frame and forwards to it, so the changes made to the frame
  // below show up without building a new source.
  TSimulatorValueDataSource source(&frame);
  EXPECT_EQ(source.GetLinkID(), "Heading");
  EXPECT_EQ(source.GetRefDescription(), "Source: Heading");
  EXPECT_EQ(source.GetValue(), 0.5);
  EXPECT_EQ(source.DataType(), DT_Angle);
  EXPECT_TRUE(source.IsWritable());
  EXPECT_TRUE(source.CheckSetValue(0.25));
  EXPECT_EQ(frame.Value, 0.25);
  // The frame itself refuses, because 2 is above its upper limit of 1. The source adds no check of
  // its own to get this result.
  EXPECT_FALSE(source.CheckSetValue(2)) << "outside the frame's range";
  EXPECT_TRUE(source.CheckSetStrValue("12"));
  EXPECT_EQ(frame.Texts, std::vector<std::string>{"12"});
  double lo = 0, hi = 0;
  EXPECT_TRUE(source.GetRange(lo, hi));
  EXPECT_EQ(lo, -1);
  frame.Enabled = false;
  EXPECT_FALSE(source.GetEnabledExt());
  frame.Writable = false;
  EXPECT_FALSE(source.IsWritable());
  // A living frame is asked for its name each time, so renaming it changes the LinkID the source
  // reports.
  frame.Item = "Renamed";
  EXPECT_EQ(source.GetLinkID(), "Renamed");

  // Without a frame the reads give NA and the checked writes are refused. The plain write must not
  // reach through the null pointer.
  TSimulatorValueDataSource none(nullptr);
  EXPECT_EQ(none.GetValue(), N2kDoubleNA);
  EXPECT_FALSE(none.CheckSetValue(0));
  EXPECT_FALSE(none.CheckSetStrValue("0"));
  EXPECT_FALSE(none.IsWritable());
  none.SetValue(1);
}

TEST_F(DataSources, RowOptionSourceReadsAndWritesTheRowsOptionalValue) {
  FakeRow row;
  TFramePGNOptionsOptionalValueDataSource source(&row);
  EXPECT_EQ(source.GetRefDescription(), "Source: \"PGN 127250, Heading rapid\" option value");
  // The key carries the PGN in its low 32 bits and a further code in the high ones. Of 295 |
  // 0x9800 only 295 appears in the description: the bits of 0x9800 lie above the low 11 bits and
  // are left out.
  row.Key = 130816 | (uint64_t{295 | 0x9800} << 32);
  EXPECT_EQ(source.GetRefDescription(), "Source: \"PGN 130816/295, Heading rapid\" option value");
  EXPECT_EQ(source.GetValue(), 3);
  EXPECT_TRUE(source.IsWritable());
  // A checked write goes through to the row, as the plain one does below.
  EXPECT_TRUE(source.CheckSetValue(4));
  EXPECT_EQ(row.Value, 4);
  source.SetValue(5);
  EXPECT_EQ(row.Value, 5);
  EXPECT_EQ(source.GetLinkID(), "");

  TFramePGNOptionsOptionalValueDataSource none(nullptr);
  EXPECT_EQ(none.GetValue(), N2kDoubleNA);
  EXPECT_EQ(none.GetRefDescription(), "");
  EXPECT_FALSE(none.CheckSetValue(1));
  none.SetValue(1);
}

// ---- Registry

// The registry lives as long as the process: a test run again in the same process takes fresh LinkIDs.
std::string FreshLinkID(const std::string& base) {
  // The counter is shared by all callers and raised before use, so the first call with
  // "Registry.First" gives "Registry.First.1" and no number comes twice in a process.
  static int runs = 0;
  return base + "." + std::to_string(++runs);
}

// The source registered under the LinkID, registering a new one when there is none.
std::shared_ptr<TestSource> RegisteredTestSource(const std::string& id) {
  IDataSourcePtr dest;
  // In a repeated run the LinkID is already taken, so the new source goes only into dest and the
  // lookup returns the one from the earlier run, with whatever state it was left in. A source of
  // another class under that LinkID would give null.
  RegisterDataSource(std::make_shared<TestSource>(0, id), dest);
  return std::dynamic_pointer_cast<TestSource>(FindDataSource(id));
}

TEST_F(DataSources, TheFirstRegistrationOfALinkIDStays) {
  InitDataSources();
  const std::string id = FreshLinkID("Registry.First");
  IDataSourcePtr dest;
  auto first = std::make_shared<TestSource>(1, id);
  auto second = std::make_shared<TestSource>(2, id);
  // dest receives the source passed in whether or not the registry accepts it, so the registry has
  // to be asked separately to see which one it holds.
  RegisterDataSource(first, dest);
  EXPECT_EQ(dest, first);
  RegisterDataSource(second, dest);
  EXPECT_EQ(dest, second) << "the caller still gets its own source";
  EXPECT_EQ(FindDataSource(id), first);
  EXPECT_EQ(FindDataSource(id + "X"), nullptr);
  EXPECT_EQ(FindDataSource("registry.first.1"), nullptr) << "LinkIDs are compared exactly";

  // A source without a LinkID is handed back to the caller but cannot be found, not even under the
  // empty string.
  auto nameless = std::make_shared<TestSource>(3);
  RegisterDataSource(nameless, dest);
  EXPECT_EQ(dest, nameless);
  EXPECT_EQ(FindDataSource(""), nullptr);
  EXPECT_EQ(FindDataSource("Registry.Missing"), nullptr);
}

TEST_F(DataSources, AValueFrameGetsOneRegisteredSource) {
  FakeFrame frame;
  frame.Item = FreshLinkID("Registry.Frame");
  const IDataSourcePtr a = DataSourceForValueFrame(&frame);
  const IDataSourcePtr b = DataSourceForValueFrame(&frame);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(FindDataSource(frame.Item), a);
  EXPECT_EQ(a->GetValue(), 0.5);
}

// A frame's registration lasts as long as the frame: the first frame of a LinkID wins while it lives, and a frame
// made after it is gone (a second simulator in one process) registers its own, while a source that someone kept
// from the first frame gives no value instead of reading the frame that is gone.
TEST_F(DataSources, AFramesRegistrationEndsWithTheFrame) {
  const std::string id = FreshLinkID("Registry.Owned");
  IDataSourcePtr kept, keptRegistered;
  {
    // Held by pointer so that its end can be placed in the middle of the block, while the second
    // frame with the same LinkID is still alive.
    auto first = std::make_unique<FakeFrame>();
    first->Item = id;
    first->Value = 0.25;
    kept = DataSourceForValueFrame(first.get());
    FakeFrame second;
    second.Item = id;
    second.Value = 0.75;
    EXPECT_EQ(DataSourceForValueFrame(&second), kept) << "the first registration wins while its frame lives";
    EXPECT_EQ(FindDataSource(id)->GetValue(), 0.25);

    // A source over a frame registered by hand ends with its frame too.
    auto third = std::make_unique<FakeFrame>();
    third->Item = id + ".Hand";
    IDataSourcePtr dest;
    // The registration goes through the general call rather than DataSourceForValueFrame, to show
    // that the end of a frame is noticed either way.
    RegisterDataSource(std::make_shared<TSimulatorValueDataSource>(third.get()), dest);
    keptRegistered = FindDataSource(third->Item);
    EXPECT_EQ(keptRegistered, dest);
    third.reset();
    EXPECT_EQ(FindDataSource(id + ".Hand"), nullptr);
    EXPECT_EQ(FindDataSource(id), kept) << "another frame's end leaves this registration alone";

    first.reset();
    // The second frame is still alive here but was never registered, and it does not move up into
    // the free place by itself.
    EXPECT_EQ(FindDataSource(id), nullptr) << "the LinkID is free again";
    TDataSourceList all;
    // DT_Undefined asks for sources of all kinds, so the ended source would show up here if the
    // registry still held it.
    ListDataSources(&all, DT_Undefined);
    for (const auto& [linkID, source] : all) EXPECT_NE(source, kept) << linkID;
  }
  // These two pointers keep the sources alive after their frames are destroyed. Each call has to
  // notice that the frame is gone: reads give NA, checks refuse, and the plain write must not
  // touch the destroyed frame.
  for (const IDataSourcePtr& gone : {kept, keptRegistered}) {
    EXPECT_EQ(gone->GetValue(), N2kDoubleNA);
    EXPECT_FALSE(gone->GetEnabledExt());
    EXPECT_FALSE(gone->IsWritable());
    EXPECT_FALSE(gone->CheckSetValue(0.5));
    EXPECT_FALSE(gone->CheckSetStrValue("0.5"));
    gone->SetValue(0.5);
  }
  EXPECT_EQ(kept->GetLinkID(), id) << "the LinkID it was made with";

  FakeFrame next;
  next.Item = id;
  next.Value = -0.5;
  const IDataSourcePtr own = DataSourceForValueFrame(&next);
  EXPECT_NE(own, kept);
  EXPECT_EQ(FindDataSource(id), own);
  // Starting from -0.5 makes the write visible. The text has to find the new source by LinkID and
  // pass 0.125 on to its frame. That number is exact in binary, so a plain comparison is enough.
  ApplyDataSourceValue(id + "=0.125");
  EXPECT_EQ(next.Value, 0.125) << "control data reaches the frame that is there now";
}

TEST_F(DataSources, ListingChoosesByQuantityKind) {
  IDataSourcePtr dest;
  RegisterDataSource(std::make_shared<TestSource>(1, "List.Angle", DT_Angle), dest);
  RegisterDataSource(std::make_shared<TestSource>(1, "List.Depth", DT_Depth), dest);
  // The list starts with an entry that has no source. If the call appended instead of replacing
  // the content, the null check in the loop would fail on it.
  TDataSourceList list{{"stale", nullptr}};
  ListDataSources(&list, DT_Angle);
  bool sawAngle = false;
  for (const auto& [id, source] : list) {
    ASSERT_NE(source, nullptr) << id;
    EXPECT_EQ(source->DataType(), DT_Angle) << id;
    // The registry may hold further angles from other tests, so the loop looks for this one
    // instead of comparing the whole list.
    sawAngle |= id == "List.Angle";
  }
  EXPECT_TRUE(sawAngle);
  ListDataSources(&list, DT_Undefined);
  // At least the two sources registered above. Other tests in the process may have added more, so
  // an exact count would depend on which ran before.
  EXPECT_GE(list.size(), 2u);
  bool sawDepth = false;
  for (const auto& [id, source] : list) sawDepth |= id == "List.Depth" && source->DataType() == DT_Depth;
  EXPECT_TRUE(sawDepth);
  ListDataSources(nullptr, DT_Undefined);
}

TEST_F(DataSources, ControlDataLinesSetRegisteredSources) {
  auto heading = RegisteredTestSource("Apply.Heading");
  auto name = RegisteredTestSource("Apply.Name");
  auto quoted = RegisteredTestSource("Apply=Quoted");
  // In a repeated run these are the sources of the earlier run: heading was left refusing writes
  // and quoted with a recorded value, so both are reset.
  heading->Writable = true;
  quoted->Checked.clear();

  struct Case {
    const char* line;
    std::vector<double> numbers;
    std::vector<std::string> texts;
  };
  // A line must split at exactly one "=" outside quotes, and blanks around both halves are
  // dropped. An unquoted value has to be a whole number text with a decimal point, so "1,5" and
  // "word" reach no source. A quoted value is delivered as text, with a doubled quote standing for
  // one. Quotes around the LinkID are removed as well.
  const Case cases[] = {
      {"Apply.Heading=1.5", {1.5}, {}},
      {"  Apply.Heading = -2e-3 \t", {-0.002}, {}},
      {"Apply.Heading=1,5", {}, {}},
      {"Apply.Heading=word", {}, {}},
      {"Apply.Heading=", {}, {}},
      {"Apply.Heading=1=2", {}, {}},
      {"a=b=c", {}, {}},
      {"Apply.Heading", {}, {}},
      {"Apply.Unknown=2", {}, {}},
      {"Apply.Name=\"abc\"", {}, {"abc"}},
      {"Apply.Name=\"a=b\"", {}, {"a=b"}},
      {"Apply.Name=\"say \"\"hi\"\"\"", {}, {"say \"hi\""}},
      {"\"Apply.Heading\"=7", {7}, {}},
  };
  for (const Case& c : cases) {
    // The records are emptied for each line, so a line that must have no effect is seen as an
    // empty list rather than as leftovers.
    heading->Checked.clear();
    name->CheckedText.clear();
    heading->CheckedText.clear();
    ApplyDataSourceValue(c.line);
    EXPECT_EQ(heading->Checked, c.numbers) << c.line;
    std::vector<std::string> texts = name->CheckedText;
    // The texts of both sources are compared together, so a text that wrongly reached heading
    // would show up as well.
    texts.insert(texts.end(), heading->CheckedText.begin(), heading->CheckedText.end());
    EXPECT_EQ(texts, c.texts) << c.line;
  }
  ApplyDataSourceValue("\"Apply=Quoted\"=3");
  EXPECT_EQ(quoted->Checked, std::vector<double>{3}) << "'=' inside quotes does not split";
  heading->Writable = false;
  heading->Checked.clear();
  // The source is still asked and records the 4 before it refuses. The call returns normally and
  // does not try again.
  ApplyDataSourceValue("Apply.Heading=4");
  EXPECT_EQ(heading->Checked, std::vector<double>{4}) << "a refusal is simply ignored";
}

}  // namespace
}  // namespace tidewell
