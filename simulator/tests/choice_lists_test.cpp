// The choice lists whose choice goes into an enumerated field, found through what the output rows send: every
// choice, put into its row's message, reads back (through the decoder's table of that field) as the text the list
// shows, and every code of that table is offered; values stored by the earlier choice lists keep the meaning the
// user gave them.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "definitions/n2k_message_definition.h"
#include "definitions/n2k_message_out.h"
#include "definitions/pgn_field.h"
#include "definitions/pgn_header.h"
#include "messages/data_source_registry.h"
#include "messages/data_sources.h"
#include "messages/n2k_message.h"
#include "node/frame_pgn_options.h"
#include "node/io_wiring.h"
#include "node/n2k_simulator_device.h"
#include "node/n2k_simulator_devices.h"
#include "simulator/equipment_frames.h"
#include "simulator/main_frames.h"
#include "simulator/tests/capturing_sender.h"
#include "simulator/tests/engine_on_ptys.h"

namespace tidewell {
namespace choice_lists_test {
namespace {

using ChoiceLists = test::EngineOnPtysTest;

// Every drop-down and radio-button cell the program registers (a set of check boxes holds a bit set, not a code).
std::vector<TFrameSimulatorChoiceValue*> ChoiceCells() {
  TDataSourceList sources;
  ListDataSources(&sources, DT_Undefined);
  std::vector<TFrameSimulatorChoiceValue*> cells;
  for (const auto& [link, source] : sources) {
    const auto* cell = dynamic_cast<const TSimulatorValueDataSource*>(source.get());
    auto* choice = cell ? dynamic_cast<TFrameSimulatorChoiceValue*>(cell->SimulatorValue()) : nullptr;
    if (choice && !dynamic_cast<TFrameSimulatorMultiCheckBoxValue*>(choice)) cells.push_back(choice);
  }
  std::sort(cells.begin(), cells.end(), [](auto* a, auto* b) { return a->GetItem() < b->GetItem(); });
  return cells;
}

// A field of a row's message: the row and the field's number.
struct RowField {
  TFramePGNOptions* Row;
  uint32_t Field;
};

// What the rows send, caught on its way to the port: every row ticked, every device ready without a claim.
class RowSends {
 public:
  explicit RowSends(TSimulatorMain& m) {
    for (TFramePGNOptions* row : m.Rows()) row->SetPGNEnabled(true);
    for (uint8_t i = 0; i < m.Devices().DeviceCount(); ++i) m.Devices().Device(i)->SetUseAddressClaiming(false);
    FWasActive = RunActive.exchange(true);
  }
  ~RowSends() { RunActive = FWasActive; }
  // The message the row sends at once now (its immediate send, as a request to it has it sent).
  std::shared_ptr<TN2kMessage> Now(TFramePGNOptions& row) {
    FSent.Take();
    row.SendMessage(uint8_t{255});
    auto sent = FSent.Take();
    return sent.empty() ? nullptr : sent.back();
  }

 private:
  test::CapturingSender FSent;
  bool FWasActive = false;
};

// The field's definition in the message.
const TN2kPGNField* FieldOf(const TN2kMessage& msg, uint32_t f) {
  const TPGNHeader* header = MessagePGNHeader(msg);
  if (!header || f == 0 || f > header->Fields().size()) return nullptr;
  return header->Fields()[f - 1].Field.get();
}

// The fields of the rows' messages that carry the cell's code, whatever builds them (a source bound to the cell,
// or a row's own build callback reading it): set to each choice in turn, the field holds that choice's value.
std::vector<RowField> FieldsCarrying(TSimulatorMain& m, RowSends& sends, TFrameSimulatorChoiceValue& cell) {
  std::vector<RowField> carrying;
  const double start = cell.GetValue();
  for (TFramePGNOptions* row : m.Rows()) {
    std::vector<bool> follows;
    for (const TChoiceItem& item : cell.Items()) {
      cell.SetValue(static_cast<double>(item.Value));
      const auto msg = sends.Now(*row);
      if (!msg) break;
      if (follows.empty()) follows.assign(msg->GetFieldCount() + 1, true);
      for (uint32_t f = 1; f < follows.size(); ++f) {
        const TN2kPGNField* field = f <= msg->GetFieldCount() ? FieldOf(*msg, f) : nullptr;
        // The code as the field holds it, its not-available code included.
        follows[f] =
            follows[f] && field && msg->GetFieldAsMaskedUint(f, field->BitLength) == static_cast<uint64_t>(item.Value);
      }
    }
    cell.SetValue(start);
    for (uint32_t f = 1; f < follows.size(); ++f)
      if (follows[f]) carrying.push_back({row, f});
  }
  return carrying;
}

// Some lists keep captions of their own where the field's text would not serve, each caption standing for these
// texts of the tables: "Windlass run" (its state goes into two fields with two tables, the direction control of
// 128776 and the motion status of 128777, and "off, status only/can not command" does not say stop), the gear's
// three radio buttons R, N and F side by side on every engine, and the DC source's, the charger's and the tanks'
// lists, which show the window's own texts.
using Captions = std::map<std::string, std::set<std::string>>;
const Captions kWindlassRunCaptions = {{"Stop", {"off, status only/can not command", "stopped"}},
                                       {"Down", {"down", "deployment"}},
                                       {"Up", {"up", "retrieval"}}};
const Captions kGearCaptions = {{"R", {"reverse"}}, {"N", {"neutral"}}, {"F", {"forward"}}};
const Captions kDCTypeCaptions = {{"Battery", {"battery"}},
                                  {"Alternator", {"alternator"}},
                                  {"Converter", {"converter"}},
                                  {"Solar cell", {"solarCell"}},
                                  {"Wind generator", {"wind generator"}}};
const Captions kChargerStateCaptions = {{"Not charging", {"not charging"}}, {"Bulk", {"bulk"}},
                                        {"Absorption", {"absorption"}},     {"Overcharge", {"overcharge"}},
                                        {"Equalise", {"equalise"}},         {"Float", {"float"}},
                                        {"No Float", {"no float"}},         {"Constant VI", {"constant VI"}},
                                        {"Disabled", {"disabled"}},         {"Fault", {"fault"}}};
const Captions kChargeModeCaptions = {{"Standalone mode", {"standalone mode"}},
                                      {"Primary mode", {"primary mode"}},
                                      {"Secondary mode", {"secondary mode"}},
                                      {"Echo mode", {"echo mode"}}};
const Captions kFluidCaptions = {{"Fuel", {"fuel"}},
                                 {"Water", {"water"}},
                                 {"Gray water", {"gray water"}},
                                 {"Live well", {"live well"}},
                                 {"Oil", {"oil"}},
                                 {"Black water", {"black water"}},
                                 {"Fuel (gasoline)", {"fuel (gasoline)"}},
                                 {"Error", {"error"}},
                                 {"NA", {"NA"}}};
bool IsTankType(const std::string& item) {
  return item.starts_with("Tank") && item.ends_with(".Type");
}
const Captions* OwnCaptions(const std::string& item) {
  if (item == "Windlass1Run") return &kWindlassRunCaptions;
  if (item.ends_with(".Gear")) return &kGearCaptions;
  if (item == "DC1.Type") return &kDCTypeCaptions;
  if (item == "Charger1.OperatingState") return &kChargerStateCaptions;
  if (item == "Charger1.ChargeMode") return &kChargeModeCaptions;
  if (IsTankType(item)) return &kFluidCaptions;
  return nullptr;
}
// The tanks offer the fluids the window has always offered, not the later ones of the table (diesel, the gases,
// hydraulic oil, raw water).
bool OffersPartOfTheTable(const std::string& item) {
  return IsTankType(item);
}

// A table's text that names no choice: codes set aside, and the codes for a fault or for no value.
bool IsNoChoice(std::string_view text) {
  return text == "reserved" || text == "NA" || text == "error" || text == "unsupported";
}

// The cells that feed no field of any message: the switch banks' own settings, and the gear of a generator (it
// has no transmission row).
bool FeedsNoMessage(const std::string& item) {
  return item.ends_with(".Mode") || item.ends_with(".CommandPGN") ||
         (item.starts_with("Generator") && item.ends_with(".Gear"));
}

// Every choice list whose value goes into an enumerated field, found through what the rows send (bound or built by
// a callback): each choice reads back, through the decoder's table of that field, as the text the list shows; and
// every code the table gives a text of its own is offered, so a choice dropped from a list or a list built from
// another table shows here.
TEST_F(ChoiceLists, EveryDropDownOfAnEnumeratedFieldOffersThatFieldsCodesWithItsTexts) {
  // No sender thread: what the rows send here is only what the test asks them to.
  TSimulatorMain m(options, {}, dir.Path(), false);
  RowSends sends(m);
  std::set<std::string> found;
  for (TFrameSimulatorChoiceValue* cell : ChoiceCells()) {
    const std::string item = cell->GetItem();
    ASSERT_FALSE(cell->Items().empty()) << item;
    const std::vector<RowField> fields = FieldsCarrying(m, sends, *cell);
    if (fields.empty()) {
      EXPECT_TRUE(FeedsNoMessage(item)) << item << ": no field of any row carries its choices";
      continue;
    }
    const Captions* own = OwnCaptions(item);
    for (const RowField& rf : fields) {
      const auto sample = sends.Now(*rf.Row);
      const TN2kPGNField* field = sample ? FieldOf(*sample, rf.Field) : nullptr;
      ASSERT_NE(field, nullptr) << item;
      if (field->iResolution != N2kKindEnum) continue;  // an on/off or number field: no table to agree with
      const std::string where = rf.Row->GetDescription() + ", field " + std::to_string(rf.Field) + " \"" +
                                field->Description + "\", list " + item;
      found.insert(item);
      const double start = cell->GetValue();
      for (const TChoiceItem& choice : cell->Items()) {
        cell->SetValue(static_cast<double>(choice.Value));
        const auto msg = sends.Now(*rf.Row);
        ASSERT_NE(msg, nullptr) << where;
        const std::string text = msg->GetFieldAsStr(rf.Field);
        if (own) {
          const auto means = own->find(choice.Text);
          ASSERT_NE(means, own->end()) << where << ": the caption " << choice.Text << " stands for nothing";
          EXPECT_TRUE(means->second.count(text)) << where << ": " << choice.Text << " goes out as " << text;
        } else {
          EXPECT_EQ(text, choice.Text) << where << ": the choice " << choice.Value << " reads otherwise on the wire";
        }
      }
      cell->SetValue(start);
      if (OffersPartOfTheTable(item)) continue;
      const TN2kEnumDescriptions* table = field->ExtData.Enum;
      ASSERT_NE(table, nullptr) << where;
      for (const uint64_t code : table->SortedKeys()) {
        if (IsNoChoice(table->DescriptionView(code)) || code >= (uint64_t{1} << field->BitLength)) continue;
        EXPECT_TRUE(std::any_of(cell->Items().begin(), cell->Items().end(),
                                [&](const TChoiceItem& c) { return c.Value == static_cast<int64_t>(code); }))
            << where << ": the code " << code << " \"" << table->DescriptionView(code) << "\" is not offered";
      }
    }
  }
  // Among them at least these, of every kind of row.
  for (const char* item :
       {"ExtTemperature1Source", "ExtTemperature2Source", "GPSSystemType", "GNSSMethod", "Thruster1DirectionControl",
        "Thruster1Type", "DC1.Type", "Charger1.OperatingState", "Charger1.ChargeMode", "Tank1.Type", "Tank8.Type",
        "Windlass1Run", "Engine1.Gear", "Engine2.Gear"})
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
