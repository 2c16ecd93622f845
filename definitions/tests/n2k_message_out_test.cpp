/*
 * Checks how an outgoing message binds data sources to its numbered field slots. A message built
 * from a PGN takes its slots from the registered definition, and rebinding the count field grows
 * or shrinks the repeated group while other threads may be reading. Set and get calls go through
 * the slot to the bound source, and range checks ask that source before the field. The fixture
 * registers three small definitions before the first test constructs a message and unregisters
 * them after the last, so all tests share them and each test owns its messages.
 */
#include "definitions/n2k_message_out.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

#include "definitions/n2k_enum_tables.h"
#include "definitions/pgn_rows.h"
#include "definitions/tests/stand_in_definitions.h"
#include "foundation/data_types.h"
#include "messages/data_sources.h"
#include "messages/n2k_field_coding.h"

namespace tidewell {
namespace {

using FC = TN2kFieldClass;
using CD = TN2kCodec;

// Hand-made definitions stand for the program's table (unless a suite before built that).
constexpr TPGNFieldRow HeadingRows[] = {
    PGNField(1, "SID", FC::UInt, 8, CD::UInt8, N2kKindSID, DT_Number, "---"),
    PGNField(2, "heading", FC::Double, 16, CD::DoubleUInt16, N2kKindScaled, DT_Angle, "V-M").Res(0.0001),
    PGNField(3, "deviation", FC::Double, 16, CD::DoubleInt16, N2kKindScaled, DT_Angle, "V--").Res(0.0001).Signed(),
    PGNField(4, "variation", FC::Double, 16, CD::DoubleInt16, N2kKindScaled, DT_Angle, "V--").Res(0.0001).Signed(),
    PGNField(5, "reference", FC::Enum, 2, CD::Enum8, N2kKindEnum, DT_Number, "VC-").Table("DirectionReferences"),
    PGNField(6, "reserved", FC::UInt, 6, CD::UInt8, N2kKindReserved, DT_Undefined, "---"),
};

// Four fields, the group being fields 3 and 4 with its count in field 2; field 4 is reserved.
constexpr TPGNFieldRow GroupRows[] = {
    PGNField(1, "SID", FC::UInt, 8, CD::UInt8, N2kKindSID, DT_Number, "---"),
    PGNField(2, "count", FC::UInt, 8, CD::UInt8, N2kKindNumber, DT_Number, "V--"),
    PGNField(3, "value", FC::UInt, 8, CD::UInt8, N2kKindNumber, DT_Number, "V--"),
    PGNField(4, "reserved", FC::UInt, 8, CD::UInt8, N2kKindReserved, DT_Undefined, "---"),
};

// RangeChecks uses this definition without binding a source to it, so the refusals expected there
// cannot come from a source's range.
constexpr TPGNFieldRow BankRows[] = {
    PGNField(1, "instance", FC::UInt, 8, CD::UInt8, N2kKindInstance, DT_Number, "VCM").Id(),
    PGNField(2, "status 1", FC::UInt, 2, CD::UInt8, N2kKindNumber, DT_Number, "V--"),
};

class MessageOut : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // A suite's set-up can run again in the same process, for instance when the tests are
    // repeated. The flag keeps the type and enum tables to one initialisation, while the
    // definitions are registered anew to pair with each Unregister.
    static std::once_flag once;
    std::call_once(once, [] {
      InitDataTypes(DotFormatSettings());
      FillEnumDescriptions();
    });
    // The priority and period given here come back through the getters: 2 and 100 for PGN 127250
    // are expected as priority 2 and 0.1, so the period is given in milliseconds and read in
    // seconds.
    standIns.Register({PGNRow(127250, "Vessel Heading", 2, 100, 8, HeadingRows),
                       PGNRow(130990, "Grouped", 3, 1500, 8, GroupRows).Group(2, 3),
                       PGNRow(127501, "Binary Switch Bank Status", 3, N2kUInt32NA, 8, BankRows)});
  }
  static void TearDownTestSuite() { standIns.Unregister(); }
  static inline test::StandInDefinitions standIns;
};

// Makes a new object on each call, so comparing pointers tells whether a slot still holds the very
// source bound to it.
IDataSourcePtr Const(double v) {
  return std::make_shared<TConstDataSource>(v, DT_Number);
}

// A writable source with a range of its own.
class RangedSource : public TDataSource {
 public:
  RangedSource(double lo, double hi, bool hasRange) : Lo(lo), Hi(hi), HasRange(hasRange) {}
  double GetValue() const override { return Value.load(); }
  bool IsWritable() const override { return true; }
  bool CheckSetValue(double val) override {
    Value = val;
    return true;
  }
  // With HasRange false the base class answers instead, which lets a test reach the fallback to
  // the field's own range.
  bool GetRange(double& Min, double& Max) const override {
    if (!HasRange) return TDataSource::GetRange(Min, Max);
    Min = Lo;
    Max = Hi;
    return true;
  }
  // Atomic, so setting and reading may happen on different threads; the limits below need no such
  // care as they are set only on construction.
  std::atomic<double> Value{0};
  double Lo, Hi;
  bool HasRange;
};

TEST_F(MessageOut, ReservedFieldsAreBoundAtOnceToNotAvailable) {
  TN2kMessageOut out(127250, 0);
  ASSERT_NE(out.PGNHeader(), nullptr);
  EXPECT_EQ(out.FieldCount(), 6);
  for (uint16_t i = 1; i <= 5; ++i) EXPECT_EQ(out.GetDataSource(i), nullptr) << i;
  ASSERT_NE(out.GetDataSource(6), nullptr);
  EXPECT_EQ(out.GetDataSource(6)->GetRefDescription(), "Constant: NA");
  EXPECT_EQ(out.GetField(2)->Description, "heading");
  // Field numbers start at 1, so 0 and 7 are the nearest numbers outside the six slots.
  EXPECT_EQ(out.GetField(0), nullptr);
  EXPECT_EQ(out.GetField(7), nullptr);
  EXPECT_EQ(out.GetDefPriority(), 2);
  EXPECT_EQ(out.GetDefPeriod(), 0.1);
}

TEST_F(MessageOut, FieldNumbersOutsideTheSlotsAnswerNothing) {
  TN2kMessageOut out(127250, 0);
  out.SetDataSource(2, std::make_shared<RangedSource>(0, 1, true));
  for (uint8_t i : {uint8_t{0}, uint8_t{7}, uint8_t{255}}) {
    // Starts at 0 so that finding N2kDoubleNA afterwards proves a failed read still writes its
    // output.
    double v = 0;
    EXPECT_FALSE(out.GetFieldValue(i, v)) << int(i);
    EXPECT_EQ(v, N2kDoubleNA);
    EXPECT_FALSE(out.SetFieldValue(i, 1)) << int(i);
    EXPECT_FALSE(out.IsWritableField(i)) << int(i);
    EXPECT_EQ(out.GetDataSource(i), nullptr);
  }
  // Binding outside the slots must be ignored rather than add a slot, hence the count is checked
  // again.
  out.SetDataSource(0, Const(1));
  out.SetDataSource(7, Const(1));
  EXPECT_EQ(out.FieldCount(), 6);
  double v = 0;
  EXPECT_FALSE(out.GetFieldValue(3, v)) << "unbound";
  EXPECT_TRUE(out.SetFieldValue(2, 0.5));
  EXPECT_TRUE(out.GetFieldValue(2, v));
  EXPECT_EQ(v, 0.5);
  EXPECT_TRUE(out.IsWritableField(2));
  EXPECT_FALSE(out.IsWritableField(6)) << "the reserved constant";
}

TEST_F(MessageOut, TheCountFieldSetsTheNumberOfGroupCopies) {
  TN2kMessageOut out(130990, 0);
  EXPECT_EQ(out.FieldCount(), 4);
  const IDataSourcePtr sid = Const(7), value = Const(9);
  out.SetDataSource(1, sid);
  out.SetDataSource(3, value);
  struct Step {
    double count;
    int32_t slots;
  };
  // Slots are the two leading fields plus two per copy, with at least one copy: a count of 3 gives
  // 2 + 2 * 3 = 8, while 0 and -5 give 4. The fraction 2.5 counts as two copies, giving 6. Going
  // up and down in turn shows that the first copy's sources survive both.
  const Step steps[] = {{3, 8}, {1, 4}, {0, 4}, {3, 8}, {-5, 4}, {2.5, 6}};
  for (const Step& s : steps) {
    out.SetDataSource(2, Const(s.count));
    EXPECT_EQ(out.FieldCount(), s.slots) << s.count;
    EXPECT_EQ(out.GetDataSource(1), sid) << "existing slots keep their sources";
    EXPECT_EQ(out.GetDataSource(3), value);
  }
  // The last step left six slots; three copies are needed again before slots 7 and 8 can be looked
  // at.
  out.SetDataSource(2, Const(3));
  // The copies' reserved fields are bound, their other fields are not.
  EXPECT_EQ(out.GetDataSource(5), nullptr);
  EXPECT_EQ(out.GetDataSource(8)->GetRefDescription(), "Constant: NA");
  // Slot 7 opens the third copy, so it maps back to field 3 of the definition.
  EXPECT_EQ(out.GetField(7)->Description, "value");
  out.SetDataSource(7, value);
  out.SetDataSource(2, nullptr);
  EXPECT_EQ(out.FieldCount(), 4) << "an unbound count leaves the one copy the definition holds";
  EXPECT_EQ(out.RepeatingCount(), 0);
}

// Converting 1e12, NaN or -1e300 straight to a 32-bit integer is undefined in C++, so the count
// has to be bounded while it is still a double.
TEST_F(MessageOut, CountsThatNoMessageCouldHoldAreBounded) {
  TN2kMessageOut out(130990, 0);
  out.SetDataSource(2, Const(1e12));
  // Two bytes a copy: at most 1785 bytes a message.
  EXPECT_EQ(out.FieldCount(), 2 + 2 * (1785 / 2));
  out.SetDataSource(2, Const(std::numeric_limits<double>::quiet_NaN()));
  EXPECT_EQ(out.FieldCount(), 4);
  out.SetDataSource(2, Const(-1e300));
  EXPECT_EQ(out.FieldCount(), 4);
}

TEST_F(MessageOut, ClearingUnbindsAllButTheReservedFields) {
  TN2kMessageOut out(130990, 0);
  out.SetDataSource(2, Const(2));
  out.SetDataSource(1, Const(1));
  out.SetDataSource(5, Const(1));
  // This also unbinds the count in slot 2, yet the six slots remain, unlike SetDataSource(2,
  // nullptr), which falls back to four.
  out.ClearFields();
  EXPECT_EQ(out.FieldCount(), 6) << "the number of copies stays";
  for (uint16_t i : {1, 2, 3, 5}) EXPECT_EQ(out.GetDataSource(i), nullptr) << i;
  EXPECT_NE(out.GetDataSource(4), nullptr);
  EXPECT_NE(out.GetDataSource(6), nullptr);
}

TEST_F(MessageOut, RangeChecks) {
  TN2kMessageOut bank(127501, 0);
  // Slot 2 is unbound here, and still 2 and -1 are refused: for this PGN the limits 0 to 1 hold
  // without a source. NaN passes, as it does for a bound source below.
  for (double v : {0.0, 0.5, 1.0, std::numeric_limits<double>::quiet_NaN()})
    EXPECT_TRUE(bank.IsWithinSetRange(2, v)) << v;
  for (double v : {2.0, -1.0}) EXPECT_FALSE(bank.IsWithinSetRange(2, v)) << v;
  EXPECT_FALSE(bank.IsWithinSetRange(200, 2)) << "whatever the field";

  TN2kMessageOut out(130990, 0);
  EXPECT_TRUE(out.IsWithinSetRange(3, 1e9)) << "an unbound slot accepts everything";
  out.SetDataSource(3, std::make_shared<RangedSource>(0, 10, true));
  EXPECT_FALSE(out.IsWithinSetRange(3, 10.5));
  EXPECT_TRUE(out.IsWithinSetRange(3, 10));
  EXPECT_FALSE(out.IsWithinSetRange(3, -0.1));
  EXPECT_TRUE(out.IsWithinSetRange(3, std::numeric_limits<double>::quiet_NaN()));
  // Without a range of its own the field's range counts (8 bits: 0 to 252).
  out.SetDataSource(3, std::make_shared<RangedSource>(0, 0, false));
  EXPECT_TRUE(out.IsWithinSetRange(3, 252));
  EXPECT_FALSE(out.IsWithinSetRange(3, 300));
}

TEST_F(MessageOut, UnknownPgnsHaveNoSlots) {
  // Without a definition the priority and period fall back to 7 and 1.0, and binding or clearing
  // must cope with having no slots at all.
  TN2kMessageOut out(65000, 0);
  EXPECT_EQ(out.PGNHeader(), nullptr);
  EXPECT_EQ(out.FieldCount(), 0);
  EXPECT_EQ(out.GetDefPriority(), 7);
  EXPECT_EQ(out.GetDefPeriod(), 1.0);
  out.SetDataSource(1, Const(1));
  out.ClearFields();
  EXPECT_TRUE(out.IsWithinSetRange(1, 5));
}

TEST_F(MessageOut, CreatedFromKeysAndJson) {
  EXPECT_EQ(TN2kMessageOut::Create2(MakePGNKey(127250, 0))->FieldCount(), 6);
  // The PGN may be a number or a string of digits. Entries in Fields that are plain numbers must
  // not prevent creation, and an unusable or absent PGN still yields an object, only one without a
  // definition.
  EXPECT_EQ(TN2kMessageOut::CreateByJson(TJSONValue::parse(R"({"PGN": 127250, "Fields": [1, 2]})"))->FieldCount(), 6);
  EXPECT_EQ(TN2kMessageOut::CreateByJson(TJSONValue::parse(R"({"PGN": "130990"})"))->FieldCount(), 4);
  EXPECT_EQ(TN2kMessageOut::CreateByJson(TJSONValue::parse(R"({"PGN": 1.5})"))->PGNHeader(), nullptr);
  EXPECT_EQ(TN2kMessageOut::CreateByJson(TJSONValue::parse("{}"))->PGNHeader(), nullptr);
}

TEST_F(MessageOut, SlotsChangeWhileOtherThreadsReadAndWrite) {
  TN2kMessageOut out(130990, 0);
  auto value = std::make_shared<RangedSource>(0, 10, true);
  std::atomic<bool> stop{false};
  std::thread reader([&] {
    while (!stop) {
      double v = 0;
      out.GetFieldValue(3, v);
      // Slots 5 and 7 come and go with the count, so these calls may find no slot; their results
      // are not checked because either answer is right.
      out.SetFieldValue(5, 1);
      out.IsWithinSetRange(7, 2);
      out.IsWritableField(3);
      const int32_t n = out.FieldCount();
      // The writer cycles the count through 1, 2 and 3 and clearing keeps the number of copies, so
      // any size other than 4, 6 or 8 would be a half-made change.
      EXPECT_TRUE(n == 4 || n == 6 || n == 8) << n;
      for (uint16_t i = 1; i <= 8; ++i) (void)out.GetDataSource(i);
    }
  });
  for (int i = 0; i < 20000; ++i) {
    out.SetDataSource(2, Const(1 + i % 3));
    out.SetDataSource(3, value);
    out.SetDataSource(5, value);
    if (i % 100 == 0) out.ClearFields();
  }
  // Must precede the join, since the reader loops until it sees the flag; joining here also ends
  // its use of the locals before they are destroyed.
  stop = true;
  reader.join();
}

}  // namespace
}  // namespace tidewell
