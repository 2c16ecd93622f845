// The drop-downs whose choice goes into an enumerated field, found through the output rows that send them: every
// choice, put into its row's message, reads back (through the decoder's table of that field) as the text the
// drop-down shows; and values stored by the earlier choice lists keep the meaning the user gave them.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "definitions/n2k_message_out.h"
#include "messages/data_sources.h"
#include "messages/n2k_message.h"
#include "node/frame_pgn_options.h"
#include "simulator/equipment_frames.h"
#include "simulator/main_frames.h"
#include "simulator/tests/engine_on_ptys.h"

namespace tidewell {
namespace choice_lists_test {
namespace {

using ChoiceLists = test::EngineOnPtysTest;

// The drop-down a bound source reads, if any.
TFrameSimulatorDropDownValue* DropDownOf(const IDataSourcePtr& source) {
  const auto* cell = dynamic_cast<const TSimulatorValueDataSource*>(source.get());
  return cell ? dynamic_cast<TFrameSimulatorDropDownValue*>(cell->SimulatorValue()) : nullptr;
}

TEST_F(ChoiceLists, EveryDropDownOfAnEnumeratedFieldOffersThatFieldsCodesWithItsTexts) {
  TSimulatorMain m(options, {}, dir.Path(), true);
  std::set<std::string> found;
  for (TFramePGNOptions* row : m.Rows()) {
    TN2kMessageOut* out = row->GetMessageOut();
    if (!out) continue;
    for (int32_t f = 1; f <= out->FieldCount(); ++f) {
      TFrameSimulatorDropDownValue* drop = DropDownOf(out->GetDataSource(static_cast<uint16_t>(f)));
      const TN2kPGNField* field = out->GetField(static_cast<uint8_t>(f));
      if (!drop || !field || field->iResolution != N2kKindEnum) continue;
      const std::string where = row->GetDescription() + ", field " + std::to_string(f) + " \"" + field->Description +
                                "\", drop-down " + drop->GetItem();
      found.insert(drop->GetItem());
      ASSERT_FALSE(drop->Items().empty()) << where;
      const double start = drop->GetValue();
      for (const TChoiceItem& item : drop->Items()) {
        EXPECT_LT(item.Value, int64_t{1} << field->BitLength)
            << where << ": " << item.Text << " does not fit the field";
        drop->SetValue(static_cast<double>(item.Value));
        const auto msg = std::dynamic_pointer_cast<TN2kMessage>(out->GetMessage(100, 255, row->Priority()));
        ASSERT_NE(msg, nullptr) << where;
        EXPECT_EQ(msg->GetFieldAsStr(static_cast<uint32_t>(f)), item.Text)
            << where << ": the choice " << item.Value << " reads otherwise on the wire";
      }
      drop->SetValue(start);
    }
  }
  // The test finds them through the rows; these at least must be among them.
  for (const char* item :
       {"ExtTemperature1Source", "ExtTemperature2Source", "GPSSystemType", "GNSSMethod", "Thruster1DirectionControl",
        "Thruster1Type", "DC1.Type", "Charger1.OperatingState", "Charger1.ChargeMode", "Tank1.Type", "Tank8.Type"})
    EXPECT_TRUE(found.count(item)) << item << " was not found behind an enumerated field";
}

TEST_F(ChoiceLists, TheExternalTemperaturesStartAsHeatingSystemAndFreezer) {
  TSimulatorMain m(options, {}, dir.Path(), true);
  for (const auto& [item, source] : std::map<std::string, std::string>{{"ExtTemperature1Source", "heating system"},
                                                                       {"ExtTemperature2Source", "freezer"}}) {
    const auto& drop = dynamic_cast<const TFrameSimulatorDropDownValue&>(m.Frames[item]);
    const int index = drop.IndexForValue(drop.GetValue());
    ASSERT_GE(index, 0) << item;
    EXPECT_EQ(drop.Items()[static_cast<size_t>(index)].Text, source) << item;
  }
}

// What a user saved before keeps its meaning; what is saved now reads back as it was saved.
TEST_F(ChoiceLists, StoredChoicesOfTheEarlierListsKeepTheirMeaning) {
  TSimulatorMain m(options, {}, dir.Path(), true);
  auto& temperature = dynamic_cast<TEnumDropDownValue&>(m.Frames["ExtTemperature1Source"]);
  TEnumDropDownValue& fluid = m.Tanks[0].DataSourceType;
  struct Case {
    TEnumDropDownValue* cell;
    std::string stored;
    double value;
    bool enabled;
  };
  const Case cases[] = {
      // The earlier temperature list: heating system .. exhaust gas stored as 6 .. 12.
      {&temperature, "6", 8, true},
      {&temperature, "7", 9, true},
      {&temperature, "11", 13, true},
      {&temperature, "12", 14, true},
      {&temperature, R"({"Value":11,"EnabledExt":false})", 13, false},
      // A value the earlier list did not offer went out as it was: it stays.
      {&temperature, "3", 3, true},
      // What is saved now carries the choice it stands for.
      {&temperature, R"({"Value":8.0,"Choice":"heating system"})", 8, true},
      {&temperature, R"({"Value":6,"Choice":"bait well","EnabledExt":false})", 6, false},
      // The earlier fluid list stored error and not available as 254 and 255.
      {&fluid, "254", 14, true},
      {&fluid, "255", 15, true},
      {&fluid, "7", 7, true},
  };
  for (const Case& c : cases) {
    c.cell->SetEnabledExt(true);
    c.cell->StoreEnabledExtDefault();
    c.cell->SetValue(0);
    c.cell->SetAsString(c.stored);
    EXPECT_EQ(c.cell->GetValue(), c.value) << c.cell->GetItem() << " stored as " << c.stored;
    EXPECT_EQ(c.cell->GetEnabledExt(), c.enabled) << c.cell->GetItem() << " stored as " << c.stored;
    // Saved and read again (as the next start reads it), the cell holds the same.
    const std::string saved = c.cell->AsString();
    c.cell->SetValue(0);
    c.cell->SetEnabledExt(true);
    c.cell->SetAsString(saved);
    EXPECT_EQ(c.cell->GetValue(), c.value) << c.cell->GetItem() << " saved as " << saved;
    EXPECT_EQ(c.cell->GetEnabledExt(), c.enabled) << c.cell->GetItem() << " saved as " << saved;
  }
  // Only where the earlier and today's codes overlap does the stored text name the choice.
  temperature.SetEnabledExt(true);
  temperature.SetValue(13);
  EXPECT_EQ(temperature.AsString(), R"({"Value":13.0,"Choice":"freezer"})");
  fluid.SetValue(14);
  EXPECT_EQ(fluid.AsString(), "14");
}

}  // namespace
}  // namespace choice_lists_test
}  // namespace tidewell
