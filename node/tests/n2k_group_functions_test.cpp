// Group functions of the simulated devices, byte by byte: requests for network-management PGNs and for the
// PGNs the rows send, commands on the NAME instances, the configuration texts and row fields, and the
// acknowledgements with their error codes.

#include "node/n2k_group_functions.h"

#include "definitions/n2k_message_out.h"
#include "messages/data_source.h"
#include "messages/data_sources.h"
#include "node/n2k_simulator_devices.h"
#include "node/tests/n2k_node_test_support.h"
#include "node/tests/sim_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <initializer_list>
#include <memory>
#include <string>

namespace tidewell {
namespace {

using simtest::OfPGN;
using simtest::Received;

// A field value the bus may change: writable, with an optional range.
class TWritableSource : public TDataSource {
 public:
  TWritableSource(double v, double lo, double hi) : FValue(v), FLo(lo), FHi(hi) {}
  double GetValue() const override { return FValue.load(); }
  bool IsWritable() const override { return true; }
  bool GetRange(double& Min, double& Max) const override {
    Min = FLo;
    Max = FHi;
    return true;
  }
  bool CheckSetValue(double val) override {
    FValue = val;
    return true;
  }
  TDataTypes DataType() const override { return DT_Number; }

 private:
  std::atomic<double> FValue;
  double FLo, FHi;
};

class TFixedSource : public TDataSource {
 public:
  explicit TFixedSource(double v) : FValue(v) {}
  double GetValue() const override { return FValue; }
  TDataTypes DataType() const override { return DT_Number; }

 private:
  double FValue;
};

class GroupFunctions : public simtest::SimFixture {
 protected:
  static void SetUpTestSuite() { test::InitN2kTables(); }
  void SetUp() override {
    SimFixture::SetUp();
    InstallN2kSimulatorDevices(&set);
    SetN2kPGNOptionsList(&rows);
    for (int s : {100, 101, 102}) set.AddDevice(MakeDevice(static_cast<uint8_t>(s), 1000 + s));
    set.DeviceBySource(102)->ProductCode = 666;
    Settle();
    sender.Take();
  }

  // A ticked row of device Source sending PGN with a message description whose fields come from Sources.
  TFramePGNOptions* AddRow(uint8_t source, uint32_t pgn, std::initializer_list<std::pair<uint16_t, IDataSourcePtr>> fields,
                           double period = 1.0) {
    TFramePGNOptions* row = rows.AddN2kPGNOptions("Row " + std::to_string(pgn), source, 2, pgn, period, nullptr);
    auto out = TN2kMessageOut::Create2(pgn);
    for (const auto& [field, src] : fields) out->SetDataSource(field, src);
    row->SetMessageOut(std::move(out));
    row->SetPGNEnabled(true);
    return row;
  }

  // The group function from 35 to Destination.
  void Handle(uint8_t destination, std::initializer_list<uint8_t> data) {
    set.HandleGroupFunction(*Received(35, destination, 126208, data, 3));
  }

  TN2kPGNOptionsList rows;
  TN2kSimulatorDevices set;
};

TEST_F(GroupFunctions, ProductInformationRequests) {
  // Pair: field 2 (product code) = 666, interval and offset left as they are.
  Handle(102, {0x00, 0x14, 0xF0, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x02, 0x9A, 0x02});
  auto s = sender.Take();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].PGN, 126996u);
  EXPECT_EQ(s[0].Source, 102);
  EXPECT_EQ(s[0].Destination, 35);

  const struct {
    const char* what;
    std::initializer_list<uint8_t> request;
    const char* ack;
  } cases[] = {
      {"wrong product code",
       {0x00, 0x14, 0xF0, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x02, 0x9B, 0x02},
       "02 14 F0 01 00 01 F3"},
      {"an interval",
       {0x00, 0x14, 0xF0, 0x01, 0xE8, 0x03, 0x00, 0x00, 0xFF, 0xFF, 0x01, 0x02, 0x9A, 0x02},
       "02 14 F0 01 10 01 F0"},
      {"an offset, the interval kept",
       {0x00, 0x14, 0xF0, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x01, 0x02, 0x9A, 0x02},
       "02 14 F0 01 10 01 F0"},
      {"unknown field ends parsing",
       {0x00, 0x14, 0xF0, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0x09, 0x00, 0x02, 0x9A},
       "02 14 F0 01 00 02 21"},
  };
  for (const auto& c : cases) {
    set.HandleGroupFunction(*Received(35, 102, 126208, c.request, 3));
    s = sender.Take();
    ASSERT_EQ(s.size(), 1u) << c.what;
    EXPECT_EQ(s[0].PGN, 126208u) << c.what;
    EXPECT_EQ(s[0].Priority, 3) << c.what;
    EXPECT_EQ(s[0].Destination, 35) << c.what;
    EXPECT_EQ(s[0].Data, c.ack) << c.what;
  }

  // Broadcast with a pair nobody matches: no answer at all.
  Handle(255, {0x00, 0x14, 0xF0, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x02, 0x9B, 0x02});
  EXPECT_EQ(sender.Count(), 0u);
  // Broadcast without pairs: every answering device sends to everyone.
  Handle(255, {0x00, 0x14, 0xF0, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00});
  s = OfPGN(sender.Take(), 126996);
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0].Destination, 255);
}

TEST_F(GroupFunctions, ClaimAndPGNListRequests) {
  const auto d = set.DeviceBySource(101);
  // Field 1: unique number 1101 (3 bytes) matches, so the claim goes out to everyone.
  Handle(101, {0x00, 0x00, 0xEE, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x01, 0x4D, 0x04, 0x00});
  auto s = sender.Take();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].PGN, 60928u);
  EXPECT_EQ(s[0].Destination, 255);
  // The receive list only.
  Handle(101, {0x00, 0x00, 0xEE, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x01, 0x01});
  s = sender.Take();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].PGN, 126464u);
  EXPECT_EQ(s[0].Data.substr(0, 2), "01");
  // A selector out of range.
  Handle(101, {0x00, 0x00, 0xEE, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x01, 0x07});
  s = sender.Take();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].Data, "02 00 EE 01 00 01 F3");
}

TEST_F(GroupFunctions, AckParameterCodesPackTwoToAByte) {
  TGroupFunctionAck ack = StartGroupFunctionAck(100, 35, 3, 0, 0, 127250);
  SetGroupFunctionParamError(ack, 1, 3);
  auto m = std::dynamic_pointer_cast<TN2kMessage>(BuildGroupFunctionAck(ack));
  ASSERT_TRUE(m);
  EXPECT_EQ(simtest::HexOf(m->Data()), "02 12 F1 01 00 03 30 F0");
}

TEST_F(GroupFunctions, IntervalAndOffsetChecks) {
  const struct {
    uint32_t interval;
    uint16_t offset;
    bool allowed;
    bool error;
  } cases[] = {{0, 0, false, false},          {0xFFFFFFFF, 0xFFFF, false, false}, {0xFFFFFFFE, 0, false, false},
               {500, 0xFFFF, true, false},     {500, 0xFFFF, false, true},         {20, 0xFFFF, true, true},
               {60001, 0xFFFF, true, true},    {1000, 6000, true, false},          {1000, 6001, true, true}};
  for (const auto& c : cases)
    EXPECT_EQ(CheckTransmissionIntervalAndOffset(c.interval, c.offset, c.allowed, 50, 60000, c.allowed, 6000), c.error)
        << c.interval << " " << c.offset;
}

TEST_F(GroupFunctions, RequestsForARowsPGN) {
  TFramePGNOptions* row = AddRow(100, 127250, {{2, std::make_shared<TFixedSource>(1.0)}});
  sender.Take();
  // Interval 500 ms, no pairs: the period becomes 0.5 s and the PGN goes out at once to the requester.
  Handle(100, {0x00, 0x12, 0xF1, 0x01, 0xF4, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0x00});
  auto s = sender.Take();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].PGN, 127250u);
  EXPECT_EQ(s[0].Destination, 35);
  EXPECT_DOUBLE_EQ(row->SendDelay(), 0.5);

  // Interval 20 ms is too short: interval error, nothing changes.
  Handle(100, {0x00, 0x12, 0xF1, 0x01, 0x14, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x00});
  s = sender.Take();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].Data, "02 12 F1 01 10 00");
  EXPECT_DOUBLE_EQ(row->SendDelay(), 0.5);

  // A PGN device 101 does not send: PGN error 1.
  Handle(101, {0x00, 0x12, 0xF1, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00});
  s = sender.Take();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].Data, "02 12 F1 01 01 00");
  // The same as a broadcast: nobody answers.
  Handle(255, {0x00, 0x12, 0xF0, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00});
  EXPECT_EQ(sender.Count(), 0u);

  // Back to the default period.
  Handle(100, {0x00, 0x12, 0xF1, 0x01, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00});
  EXPECT_DOUBLE_EQ(row->SendDelay(), row->DefSendDelay());
}

// A device with an engine row per engine: a request for their PGN reaches every row, not the first alone.
TEST_F(GroupFunctions, ARequestReachesEveryRowOfThePGN) {
  TFramePGNOptions* port = AddRow(100, 127488, {{1, std::make_shared<TFixedSource>(0)}});
  TFramePGNOptions* stbd = AddRow(100, 127488, {{1, std::make_shared<TFixedSource>(1)}});
  sender.Take();
  // Request 127488, interval 500 ms, offset kept, no pairs.
  Handle(100, {0x00, 0x00, 0xF2, 0x01, 0xF4, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0x00});
  auto s = sender.Take();
  ASSERT_EQ(s.size(), 2u);
  for (const auto& m : s) {
    EXPECT_EQ(m.PGN, 127488u);
    EXPECT_EQ(m.Source, 100);
    EXPECT_EQ(m.Destination, 35);
  }
  // Each engine answers with its own instance (the first data byte).
  EXPECT_EQ(s[0].Data.substr(0, 2), "00");
  EXPECT_EQ(s[1].Data.substr(0, 2), "01");
  EXPECT_DOUBLE_EQ(port->SendDelay(), 0.5);
  EXPECT_DOUBLE_EQ(stbd->SendDelay(), 0.5);

  // An offset of 1 s with the interval kept: both rows move.
  Handle(100, {0x00, 0x00, 0xF2, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x64, 0x00, 0x00});
  EXPECT_EQ(OfPGN(sender.Take(), 127488).size(), 2u);
  EXPECT_DOUBLE_EQ(port->SendOffset(), 1.0);
  EXPECT_DOUBLE_EQ(stbd->SendOffset(), 1.0);

  // A pair that picks the second engine (field 1, instance 1): that row alone answers and is re-timed.
  Handle(100, {0x00, 0x00, 0xF2, 0x01, 0xE8, 0x03, 0x00, 0x00, 0xFF, 0xFF, 0x01, 0x01, 0x01});
  s = sender.Take();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].PGN, 127488u);
  EXPECT_EQ(s[0].Data.substr(0, 2), "01");
  EXPECT_DOUBLE_EQ(port->SendDelay(), 0.5);
  EXPECT_DOUBLE_EQ(stbd->SendDelay(), 1.0);

  // An interval too short: every row answers with its acknowledgement and keeps its period.
  Handle(100, {0x00, 0x00, 0xF2, 0x01, 0x14, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x00});
  s = sender.Take();
  ASSERT_EQ(s.size(), 2u);
  for (const auto& m : s) EXPECT_EQ(m.Data, "02 00 F2 01 10 00");
  EXPECT_DOUBLE_EQ(port->SendDelay(), 0.5);
  EXPECT_DOUBLE_EQ(stbd->SendDelay(), 1.0);

  // No engine matches the pair: the last acknowledgement built, once.
  Handle(100, {0x00, 0x00, 0xF2, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x01, 0x02});
  s = sender.Take();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].Data, "02 00 F2 01 00 01 F3");
}

TEST_F(GroupFunctions, ScaledPairValuesMatchAtTheFieldsResolution) {
  // A heading of 0.12345678 rad goes on the wire as 1235 (0.0001 rad), which reads back as 0.1235: the pair
  // the requester copies from the wire must still match the row.
  AddRow(100, 127250, {{2, std::make_shared<TFixedSource>(0.12345678)}});
  sender.Take();
  Handle(100, {0x00, 0x12, 0xF1, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x02, 0xD3, 0x04});
  auto s = sender.Take();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].PGN, 127250u) << s[0].Data;
  // One step off is a different value.
  Handle(100, {0x00, 0x12, 0xF1, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x02, 0xD4, 0x04});
  s = sender.Take();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].Data, "02 12 F1 01 00 01 F3");
}

TEST_F(GroupFunctions, CommandOnTheNameInstances) {
  // Field 3 (device instance lower) := 2.
  Handle(100, {0x01, 0x00, 0xEE, 0x00, 0xF8, 0x01, 0x03, 0x02});
  auto s = sender.Take();
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].PGN, 126208u);
  EXPECT_EQ(s[0].Data, "02 00 EE 00 00 01 F0");
  EXPECT_EQ(s[1].PGN, 60928u);
  EXPECT_EQ(s[1].Data.substr(12, 2), "02") << s[1].Data;
  EXPECT_EQ(set.DeviceBySource(100)->DeviceInstanceLower(), 2);
  // The kept NAME follows, so claims and look-ups by NAME agree.
  EXPECT_EQ(set.DeviceByName(set.DeviceBySource(100)->GetNAME()), set.DeviceBySource(100));

  // Unique number refused with 5, then an unknown field: it and every later pair 1.
  Handle(100, {0x01, 0x00, 0xEE, 0x00, 0xF8, 0x03, 0x01, 0x01, 0x02, 0x03, 0x0C, 0x00, 0x08, 0x01});
  s = sender.Take();
  ASSERT_GE(s.size(), 1u);
  EXPECT_EQ(s[0].Data, "02 00 EE 00 00 03 15 F1");
  // A command broadcast is not a command to anyone.
  Handle(255, {0x01, 0x00, 0xEE, 0x00, 0xF8, 0x01, 0x03, 0x02});
  EXPECT_EQ(sender.Count(), 0u);
}

TEST_F(GroupFunctions, CommandOnTheInstallationDescriptions) {
  Handle(102, {0x01, 0x16, 0xF0, 0x01, 0xF8, 0x02, 0x01, 0x06, 0x01, 0x44, 0x65, 0x63, 0x6B, 0x02, 0x05, 0x01, 0x41,
               0x66, 0x74});
  auto s = sender.Take();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].Data, "02 16 F0 01 00 02 00");
  EXPECT_EQ(set.DeviceBySource(102)->InstallationDescription1, "Deck");
  EXPECT_EQ(set.DeviceBySource(102)->InstallationDescription2, "Aft");
}

TEST_F(GroupFunctions, CommandOnARowsField) {
  // Engine parameters, rapid: instance 0, speed writable within 0..10000.
  auto speed = std::make_shared<TWritableSource>(10.0, 0, 10000);
  TFramePGNOptions* row = AddRow(
      100, 127488, {{1, std::make_shared<TFixedSource>(0)}, {2, speed}, {3, std::make_shared<TFixedSource>(100000)}});
  row->SetNextSend(true, 1000);
  sender.Take();
  // Pairs: field 1 (instance) = 0, field 2 (speed) = 4000 * 0.25 rpm.
  auto command = Received(35, 100, 126208, {0x01, 0x00, 0xF2, 0x01, 0xF8, 0x02, 0x01, 0x00, 0x02, 0xA0, 0x0F}, 3);
  const double requested = command->GetFieldValue(9);
  ASSERT_FALSE(std::isnan(requested));
  set.HandleGroupFunction(*command);
  auto s = sender.Take();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].Data, "02 00 F2 01 00 02 00");
  EXPECT_DOUBLE_EQ(speed->GetValue(), requested);
  EXPECT_LT(row->NextSend(), 1000.0) << "due at the sender's next pass";

  // Another instance: nothing is written, the acknowledgement says the PGN is not there (5).
  Handle(100, {0x01, 0x00, 0xF2, 0x01, 0xF8, 0x02, 0x01, 0x01, 0x02, 0x00, 0x01});
  s = sender.Take();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].Data, "02 00 F2 01 05 02 00");
  EXPECT_DOUBLE_EQ(speed->GetValue(), requested);
  // A priority setting of 12 is refused in the interval/priority half.
  Handle(100, {0x01, 0x00, 0xF2, 0x01, 0xFC, 0x01, 0x01, 0x00});
  s = sender.Take();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].Data, "02 00 F2 01 10 01 F0");
  // A read-only field is refused with 5.
  Handle(100, {0x01, 0x00, 0xF2, 0x01, 0xF8, 0x02, 0x01, 0x00, 0x03, 0x05, 0x00});
  s = sender.Take();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].Data, "02 00 F2 01 00 02 50");
}

// A value within the field's range that its source still refuses (the row's optional value shows no decimals
// and takes whole numbers only) is answered as out of range, not as done; a whole one is taken.
TEST_F(GroupFunctions, ACommandValueTheSourceRefusesIsNotAcknowledgedAsDone) {
  TFramePGNOptions* row = rows.AddN2kPGNOptions("Engine", 100, 2, 127488, 1.0, nullptr);
  row->UseOptional("Speed", "Engine speed", 10, 0, 10000, 0);
  auto out = TN2kMessageOut::Create2(127488);
  out->SetDataSource(1, std::make_shared<TFixedSource>(0));
  out->SetDataSource(2, std::make_shared<TFramePGNOptionsOptionalValueDataSource>(row));
  row->SetMessageOut(std::move(out));
  row->SetPGNEnabled(true);
  // Field 2 (speed, 0.25 rpm a step, read in revolutions a second) = 241 steps: 60.25 rpm, not a whole number.
  Handle(100, {0x01, 0x00, 0xF2, 0x01, 0xF8, 0x02, 0x01, 0x00, 0x02, 0xF1, 0x00});
  auto s = sender.Take();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].Data, "02 00 F2 01 00 02 30");
  EXPECT_EQ(row->GetOptionalValue(), 10);
  // 240 steps: 60 rpm, one a second, taken.
  Handle(100, {0x01, 0x00, 0xF2, 0x01, 0xF8, 0x02, 0x01, 0x00, 0x02, 0xF0, 0x00});
  s = sender.Take();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].Data, "02 00 F2 01 00 02 00");
  EXPECT_EQ(row->GetOptionalValue(), 1);
}

}  // namespace
}  // namespace tidewell
