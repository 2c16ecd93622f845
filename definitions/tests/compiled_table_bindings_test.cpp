// The output binding and the user definitions over the program's compiled-in PGN table.

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "definitions/n2k_enum_tables.h"
#include "definitions/n2k_message_definition.h"
#include "definitions/n2k_message_out.h"
#include "definitions/pgn_database.h"
#include "definitions/pgn_table.h"
#include "definitions/user_definitions.h"
#include "foundation/data_types.h"
#include "messages/data_sources.h"
#include "messages/n2k_field_coding.h"
#include "messages/n2k_message.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace {

using Bytes = std::vector<uint8_t>;

class CompiledTable : public ::testing::Test {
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
};

// A source whose value and enabled flag the test changes.
class Variable : public TDataSource {
 public:
  explicit Variable(double v) : Value(v) {}
  double GetValue() const override { return Value.load(); }
  bool GetEnabledExt() const override { return Enabled.load(); }
  std::atomic<double> Value;
  std::atomic<bool> Enabled{true};
};

Bytes DataOf(const IRawMessagePtr& msg) {
  const auto n2k = std::dynamic_pointer_cast<TN2kMessage>(msg);
  if (!n2k) return {};
  const auto data = n2k->Data();
  return Bytes(data.begin(), data.end());
}

TEST_F(CompiledTable, HeadingBindingBuildsItsMessage) {
  TN2kMessageOut out(127250, 0);
  ASSERT_EQ(out.FieldCount(), 6);
  for (uint16_t i = 1; i <= 5; ++i) EXPECT_EQ(out.GetDataSource(i), nullptr) << i;
  EXPECT_EQ(out.GetDataSource(6)->GetRefDescription(), "Constant: NA");

  auto heading = std::make_shared<Variable>(1.0);
  out.SetDataSource(2, heading);
  out.SetDataSource(5, std::make_shared<TConstDataSource>(0, DT_Number));
  const IRawMessagePtr first = out.GetMessage(10, 255, 2);
  EXPECT_EQ(DataOf(first), (Bytes{0xFF, 0x10, 0x27, 0xFF, 0x7F, 0xFF, 0x7F, 0xFC}));
  const auto n2k = std::dynamic_pointer_cast<TN2kMessage>(first);
  EXPECT_EQ(n2k->PGN(), 127250u);
  EXPECT_EQ(n2k->Source(), 10);
  EXPECT_EQ(n2k->Priority(), 2);
  EXPECT_EQ(n2k->GetSource(), "N2k out");

  heading->Value = 0.5;
  const IRawMessagePtr second = out.GetMessage(10, 255, 2);
  EXPECT_NE(first, second);
  EXPECT_EQ(DataOf(first)[1], 0x10) << "a message is not changed once built";
  EXPECT_EQ(DataOf(second)[1], 0x88);  // 5000 = 0x1388

  heading->Enabled = false;
  EXPECT_EQ(DataOf(out.GetMessage(10, 255, 2)), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0x7F, 0xFC}))
      << "a disabled source goes out as not available";
}

TEST_F(CompiledTable, MessagesAreBuiltWhileTheSlotsChange) {
  TN2kMessageOut out(127250, 0);
  auto heading = std::make_shared<Variable>(1.0);
  std::atomic<bool> stop{false};
  std::thread sender([&] {
    while (!stop) {
      const Bytes data = DataOf(out.GetMessage(1, 255, 2));
      ASSERT_EQ(data.size(), 8u);
      EXPECT_TRUE(data[1] == 0x10 || data[1] == 0xFF) << int(data[1]);
    }
  });
  for (int i = 0; i < 5000; ++i) {
    out.SetDataSource(2, i % 2 ? heading : nullptr);
    if (i % 50 == 0) out.ClearFields();
  }
  stop = true;
  sender.join();
}

TEST_F(CompiledTable, UserDefinitionsOnlyAddToTheTable) {
  // What the file adds leaves the process's tables when the test ends, after the messages built from it.
  struct TUnload {
    ~TUnload() { UnloadUserDefinitions(); }
  } unload;
  test::TempDir dir;
  const TPGNHeader* heading = FindPGNHeader(127250, 0);
  ASSERT_NE(heading, nullptr);
  const std::string description = heading->Description;
  std::vector<std::string> log;
  const std::string file = dir.Write("UserDefinitions.json", R"({"PGNs": [
      {"PGN": 127250, "Description": "mine", "Fields": [{"BitLength": 8}]},
      {"PGN": 65300, "MfgCode": 1140, "Description": "user proprietary", "Fields": [
        {"BitLength": 11, "Description": "manufacturer code"}, {"BitLength": 2}, {"BitLength": 3, "Description": "industry code"},
        {"BitLength": 8, "Type": "int", "Description": "level"}]}]})")
                               .string();
  LoadUserDefinitions(file, [&](const std::string& t) { log.push_back(t); });
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(FindPGNHeader(127250, 0), heading) << "a definition for an existing PGN is discarded";
  EXPECT_EQ(heading->Description, description);

  const TPGNHeader* user = FindRegisteredPGNHeader(65300 | (PGN64{40052} << 32));
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(FindPGNHeader(65300, 1140), user);
  EXPECT_NE(FindPGNHeader(65300, 1141), user) << "other manufacturers keep the generic definition";
  EXPECT_EQ(user->GetFieldObject(1)->ExtData.Enum, ManufacturerCodes);

  // A received message of manufacturer 1140 is decoded with the user's definition, and one can be built for it.
  TN2kMessageOut out(65300, 1140);
  ASSERT_EQ(out.PGNHeader(), user);
  out.SetDataSource(1, std::make_shared<TConstDataSource>(1140, DT_Number));
  out.SetDataSource(3, std::make_shared<TConstDataSource>(4, DT_Number));
  out.SetDataSource(4, std::make_shared<TConstDataSource>(42, DT_Number));
  const auto msg = std::dynamic_pointer_cast<TN2kMessage>(out.GetMessage(5, 255, 6));
  EXPECT_EQ(msg->GetPGNKey(), MakePGNKey(65300, 1140));
  EXPECT_EQ(msg->GetFieldValue(4), 42);
  EXPECT_EQ(msg->GetDescription(), "user proprietary");
}

}  // namespace
}  // namespace tidewell

namespace tidewell {
namespace {

// A proprietary PGN is sent only in the layout of its manufacturer. The generic proprietary definition (whose PGN
// is 0) only reads what any manufacturer's message starts with: a binding over it would send PGN 0.
TEST_F(CompiledTable, AProprietaryPGNWithoutItsManufacturersLayoutIsNoBindingAndSendsNoPGN0) {
  struct Case {
    uint32_t pgn;
    uint16_t mfgCode;
    bool layout;  // the table has this manufacturer's layout of the PGN
  };
  for (const Case c : {Case{65280, 1234, false}, Case{130820, 1234, false}, Case{65280, 0, false},
                       Case{65280, 295, true}}) {
    TN2kMessageOut out(c.pgn, c.mfgCode);
    EXPECT_EQ(out.FieldCount() > 0, c.layout) << c.pgn << "/" << c.mfgCode << ": " << out.FieldCount() << " slots";
    EXPECT_EQ(out.PGNHeader() != nullptr, c.layout) << c.pgn << "/" << c.mfgCode;
    const auto msg = std::dynamic_pointer_cast<TN2kMessage>(out.GetMessage(10, 255, 7));
    if (!c.layout) {
      EXPECT_EQ(msg, nullptr) << c.pgn << "/" << c.mfgCode << " has nothing to send";
      if (msg) EXPECT_NE(msg->PGN(), 0u) << c.pgn << "/" << c.mfgCode;
    } else {
      ASSERT_NE(msg, nullptr) << c.pgn << "/" << c.mfgCode;
      EXPECT_EQ(msg->PGN(), c.pgn);
    }
  }
}

TEST_F(CompiledTable, EveryBindingBuildsAMessageOfItsDefinitionsLength) {
  // Messages built from an unbound binding must still lay every field out in its place, text, NAME and
  // reserved fields included, or the fields after them land in the wrong bytes.
  struct Case {
    uint32_t pgn;
    size_t length;
  };
  for (const Case c : {Case{127250, 8}, Case{126996, 134}, Case{126993, 8}, Case{130306, 8}, Case{60928, 8}}) {
    TN2kMessageOut out(c.pgn, 0);
    EXPECT_EQ(DataOf(out.GetMessage(10, 255, 2)).size(), c.length) << c.pgn;
  }
}

}  // namespace
}  // namespace tidewell
