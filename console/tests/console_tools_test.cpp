/*
 * Checks the console's rules that need no window: highlights, the find rule dialog's fields and
 * times, filter rows and shared filter sets, searching with wrap, file dialog names, and the table
 * that enables actions. A global environment first fills the message and PGN tables that parsing
 * and rule building read. The cases then pass plain values in and compare the result, and the
 * search and filtering cases share a fixture store of twenty sentences. Times are day counts, so a
 * second is 1/86400 and an hour 1/24.
 */
#include "console/console_tools.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "console/tests/console_test_messages.h"
#include "definitions/pgn_table.h"
#include "messages/n2k_message.h"
#include "messages/n2k_message_find.h"
#include "messages/nmea0183_msg.h"
#include "node/io_wiring.h"
#include "node/playback.h"
#include "testsupport/scoped_env.h"
#include "testsupport/fake_clock.h"

namespace tidewell {
namespace {

class Tables : public ::testing::Environment {
 public:
  void SetUp() override {
    InitN2kMessages();
    InitNMEA0183Messages();
    BuildPGNDatabase();
  }
};
// Runs during static initialisation, so the environment is registered before the tests start.
// GoogleTest owns the object from here on and deletes it.
const auto* const kTables = ::testing::AddGlobalTestEnvironment(new Tables);

using ZoneScope = test::ScopedTimeZone;

IRawMessagePtr Sentence(const std::string& text, TDateTime utc) { return ParseN0183MsgLine("NMEA0183 in", utc, text); }

// ---- highlights ----

TEST(Highlights, SameKindAgainReplacesAndMovesToTheEnd) {
  TMessageHighlights h;
  h.SetMaxMatch(100);
  auto a = test::TestMsg("a", "1", "1"), b = test::TestMsg("b", "2", "1");
  h.Add(*a, 0x0000FF);
  h.Add(*b, 0x00FF00);
  // Message ID and sender together make the kind, so this replaces the entry for a. The order
  // becomes b, then the new entry, which is why index 1 holds 0xFF0000 and the older message a now
  // answers with that colour too.
  h.Add(*test::TestMsg("a again", "1", "1"), 0xFF0000);
  ASSERT_EQ(h.Count(), 2);
  EXPECT_EQ(h.Items()[1].bkColor, 0xFF0000);
  EXPECT_EQ(h.GetColor(a.get(), -5), 0xFF0000);
  EXPECT_EQ(h.GetColor(test::TestMsg("other sender", "1", "2").get(), -5), -5);
  EXPECT_EQ(h.GetColor(nullptr, 7), 7);
  h.Remove(b.get());
  EXPECT_EQ(h.Count(), 1);
  h.Remove(nullptr);
  EXPECT_EQ(h.Count(), 1);
}

TEST(Highlights, OnlyTheFirstMaxMatchEntriesColour) {
  TMessageHighlights h;
  auto m1 = test::TestMsg("1", "1"), m2 = test::TestMsg("2", "2"), m3 = test::TestMsg("3", "3");
  h.SetMaxMatch(100);
  for (auto& m : {m1, m2, m3}) h.Add(*m, 0x123456);
  // The limit is lowered after all three are in. What counts is the place in the order at the time
  // of asking, so m3 in third place gets the fallback colour.
  h.SetMaxMatch(2);
  EXPECT_TRUE(h.IsHighlighted(m1.get()));
  EXPECT_TRUE(h.IsHighlighted(m2.get()));
  EXPECT_FALSE(h.IsHighlighted(m3.get()));
  EXPECT_EQ(h.GetColor(m3.get(), 0xFFFFFF), 0xFFFFFF);
}

TEST(Highlights, SettingsTextRoundTripAndMissingColourIsRed) {
  TMessageHighlights h;
  h.SetMaxMatch(10);
  auto m = test::TestMsg("x", "130306", "7");
  h.Add(*m, 0x00FF00);
  const std::string text = h.SaveText();
  // The colour is written in decimal, 0x00FF00 being 65280, and the ID carries the sender after
  // the slash.
  EXPECT_EQ(text, "<Highlights><Highlight Color=\"65280\"><MsgMatch Source=\"N2k in\" MsgID=\"130306/7\"/>"
                  "</Highlight></Highlights>");
  TMessageHighlights back;
  back.SetMaxMatch(10);
  back.LoadText("  " + text + "\n");
  EXPECT_EQ(back.GetColor(m.get(), 0), 0x00FF00);

  // The first entry has no colour and the second has one that is no number: both become 255, which
  // is red because red sits in the low byte. The second has no match element either and still
  // takes a place in the set.
  back.LoadText("<Highlights><!-- c --><Highlight><MsgMatch Source=\"N2k in\" MsgID=\"130306/7\"/></Highlight>"
                "<Highlight Color=\"abc\"/></Highlights>");
  ASSERT_EQ(back.Count(), 2);
  EXPECT_EQ(back.GetColor(m.get(), 0), 255);
  EXPECT_EQ(back.Items()[1].bkColor, 255);
  // Text that does not parse leaves the set; empty text does nothing.
  back.LoadText("<Highlights><Highlight");
  back.LoadText("   ");
  EXPECT_EQ(back.Count(), 2);
}

// ---- find rule dialog ----

TEST(FindRuleFields, HexPattern) {
  EXPECT_EQ(ParseHexPattern("ff dc 01"), (std::vector<uint8_t>{0xFF, 0xDC, 0x01}));
  // An odd number of digits, or a character that is not hex, gives an empty pattern. A blank text
  // gives the same, so the result alone does not tell a typing error from no input.
  EXPECT_TRUE(ParseHexPattern("FFD").empty());
  EXPECT_TRUE(ParseHexPattern("FG").empty());
  // Every blank goes, a tab or one inside a pair too.
  EXPECT_EQ(ParseHexPattern("f F\t0a "), (std::vector<uint8_t>{0xFF, 0x0A}));
  EXPECT_TRUE(ParseHexPattern("  ").empty());
  EXPECT_EQ(HexPatternText({0xFF, 0xDC, 0x01}), "FF DC 01");
}

TEST(FindRuleFields, ProprietaryPGNKeepsItsManufacturerCode) {
  // 65280 is 0xFF00, the start of a proprietary range, where manufacturers share the numbers and
  // the code is needed to tell them apart. For 129025, a standard PGN, the code becomes 0.
  EXPECT_EQ(RuleMfgCode(65280, 137), 137);
  EXPECT_EQ(RuleMfgCode(129025, 137), 0);
  TFindRuleFields f;
  f.PGN = 129025;
  f.UsePGN = true;
  f.MfgCode = 137;
  // The fields still say 137 here. The code is dropped while the rule is built, so one left over
  // from an earlier PGN does not get into the rule.
  auto rule = std::dynamic_pointer_cast<TN2kMessageFind>(MakeFindRule(f));
  ASSERT_TRUE(rule);
  EXPECT_EQ(rule->GetMfgCode(), 0);
  EXPECT_EQ(PGNRowPrefix(65280, 137), " 65280,  137");
  EXPECT_EQ(PGNRowPrefix(129025, 137), "129025");
}

TEST(FindRuleFields, InstanceRowOnlyForDefinitionsWithAnInstanceField) {
  EXPECT_TRUE(PGNHasInstanceField(127488, 0));   // engine parameters, rapid: engine instance
  EXPECT_FALSE(PGNHasInstanceField(129025, 0));  // position, rapid
  EXPECT_FALSE(PGNHasInstanceField(12345, 0));   // no definition
}

TEST(FindRuleFields, EditingAnN2kRuleAndPressingOkGivesAnEqualRule) {
  // A value and its flag travel separately: instance 3 and source 22 are in use, destination 255
  // is not. The trip through the dialog fields has to keep a value even when its flag is off.
  TN2kMessageFind original({0xFF, 0xDC}, 65280, 137, true, 3, true, 22, true, 255, false);
  original.SetStartTime(45000.25);
  original.SetUseStartTime(true);
  original.SetEndTime(45001.5);
  original.SetUseEndTime(false);
  const TFindRuleFields f = FieldsFromRule(&original, TFindRuleFields{});
  auto back = std::dynamic_pointer_cast<TN2kMessageFind>(MakeFindRule(f));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->FindData(), original.FindData());
  EXPECT_EQ(back->GetPGN(), 65280);
  EXPECT_EQ(back->GetMfgCode(), 137);
  EXPECT_EQ(back->GetUsePGN(), true);
  EXPECT_EQ(back->GetInstance(), 3);
  EXPECT_EQ(back->GetUseInstance(), true);
  EXPECT_EQ(back->GetSource(), 22);
  EXPECT_EQ(back->GetUseSource(), true);
  EXPECT_EQ(back->GetDestination(), 255);
  EXPECT_EQ(back->GetUseDestination(), false);
  EXPECT_EQ(back->GetStartTime(), 45000.25);
  EXPECT_TRUE(back->GetUseStartTime());
  EXPECT_FALSE(back->GetUseEndTime());
  EXPECT_EQ(back->GetDescription(), original.GetDescription());

  TNMEA0183MessageFind text("RMC");
  auto n0183 = std::dynamic_pointer_cast<TNMEA0183MessageFind>(MakeFindRule(FieldsFromRule(&text, {})));
  ASSERT_TRUE(n0183);
  EXPECT_EQ(n0183->FilterStr(), "RMC");
}

TEST(FindRuleFields, PGNAndManufacturerRows) {
  int32_t pgn = 0, mfg = 2045;
  EXPECT_TRUE(ParsePGNRow(" 65280,  137, Furuno: Heave", pgn, mfg));
  EXPECT_EQ(pgn, 65280);
  EXPECT_EQ(mfg, 137);
  // Put back to 2045 so the next row can show that it leaves the variable alone: after its first
  // comma comes a name, not a number.
  mfg = 2045;
  EXPECT_TRUE(ParsePGNRow("129025, Position, Rapid update", pgn, mfg));
  EXPECT_EQ(pgn, 129025);
  EXPECT_EQ(mfg, 2045);
  EXPECT_TRUE(ParseMfgRow("  137, Maretron", mfg));
  EXPECT_EQ(mfg, 137);
  const std::vector<std::string> rows{"127488, Engine", "129025, Position", "129026, COG"};
  EXPECT_EQ(FirstRowStartingWith(rows, PGNRowPrefix(129025, 0)), 1);
  EXPECT_EQ(FirstRowStartingWith(rows, PGNRowPrefix(1, 0)), -1);
}

// Times: local on screen, UTC in the rule, with the offset in force at that date.
TEST(FindRuleTimes, ConvertedWithTheOffsetOfTheirOwnDate) {
  ZoneScope zone("Europe/Helsinki");
  const TDateTime july = EncodeDate(2024, 7, 15), january = EncodeDate(2024, 1, 15);
  const TDateTime noon = EncodeTime(12, 0, 0, 0);
  // Helsinki is three hours ahead of UTC in July and two in January, so local noon is 09:00 and
  // 10:00 UTC. One offset for both dates would put one of them an hour out.
  EXPECT_NEAR(ReadTimeRow(july, true, noon), july + EncodeTime(9, 0, 0, 0), 1e-9);
  EXPECT_NEAR(ReadTimeRow(january, true, noon), january + EncodeTime(10, 0, 0, 0), 1e-9);
  // A cleared time: the midnight after the date.
  EXPECT_NEAR(ReadTimeRow(july, false, 0), july + 1 - 3.0 / 24, 1e-9);
  // The result is 22:00 UTC on 15 January itself, although it stands for the end of that local
  // day.
  EXPECT_NEAR(ReadTimeRow(january, false, 0), january + 1 - 2.0 / 24, 1e-9);
  const TTimeRowText w = WriteTimeRow(july + EncodeTime(9, 0, 0, 0));
  EXPECT_FALSE(w.Empty);
  EXPECT_EQ(w.LocalDate, july);
  EXPECT_NEAR(w.LocalTimeOfDay, noon, 1e-9);
  EXPECT_TRUE(WriteTimeRow(0).Empty);
}

// The time a find or filter row offers for a message is the time the console's column shows for it, in
// either season and whatever the season now.
TEST(FindRuleTimes, AMessagesRowTimeIsTheTimeItsColumnShows) {
  const TDateTime july = EncodeDate(2024, 7, 1) + EncodeTime(12, 0, 0, 0);
  const TDateTime january = EncodeDate(2024, 1, 15) + EncodeTime(12, 0, 0, 0);
  for (const TDateTime now : {july, january}) {
    test::FakeClock clock;
    clock.SetUtcMicroseconds(DateTimeToUnixMilliseconds(now) * 1000);
    // Declared after the clock, so the process stops using the clock before it is destroyed.
    test::ScopedProcessClock useClock(clock);
    // St. John's differs from UTC by whole hours and a half, so an offset rounded to hours would
    // show. Two seasons for the present and two for the message give four combinations in each
    // zone.
    for (const char* zone : {"America/St_Johns", "Europe/Helsinki"}) {
      ZoneScope tz(zone);
      for (const TDateTime utc : {july, january}) {
        SCOPED_TRACE(std::string(zone) + " " + FormatDateTime("yyyy-mm-dd", utc) + " now " +
                     FormatDateTime("yyyy-mm-dd", now));
        const IRawMessagePtr m = test::TestMsg("m", "130306", "1", 0, utc);
        const TTimeRowText row = WriteTimeRow(m->GetUTCTimeStamp());
        EXPECT_NEAR(row.LocalDate + row.LocalTimeOfDay, m->GetTimeStamp(), 1e-9);
        EXPECT_EQ(FormatDateTime("hh:nn:ss.zzz", row.LocalTimeOfDay), m->GetLocalTimeString());
      }
    }
  }
}

// The store spans six hours from noon on 1 May. A start three days earlier becomes the first
// message, an end a day later becomes the last one, and a time inside stays as it is.
TEST(FindRuleTimes, StartOutsideTheStoresRangeTakesItsFirstMessage) {
  const TDateTime first = EncodeDate(2024, 5, 1) + 0.5, last = first + 0.25;
  EXPECT_EQ(DefaultRowTime(first - 3, first, last, true), first);
  EXPECT_EQ(DefaultRowTime(first + 0.1, first, last, true), first + 0.1);
  EXPECT_EQ(DefaultRowTime(last + 1, first, last, false), last);
  EXPECT_EQ(DefaultRowTime(first - 3, 0, 0, true), first - 3);  // unknown range: kept
}

// ---- filters dialog ----

TEST(FilterRows, UncheckedStaysDisabledCancelLeavesTheSetAndEditKeepsTheTick) {
  TMessageFilters set;
  set.Add(std::make_shared<TNMEA0183MessageFind>("RMC"));
  TFilterRows rows;
  rows.Load(set);
  rows.Add(std::make_shared<TNMEA0183MessageFind>("GGA"));
  // Cancel: the console's set is only written on OK.
  EXPECT_EQ(set.Count(), 1);
  // The tick belongs to the row, not to the rule: row 0 is unticked first, then gets another rule,
  // and must stay unticked.
  rows.SetChecked(0, false);
  rows.Replace(0, std::make_shared<TNMEA0183MessageFind>("VTG"));
  EXPECT_FALSE(rows.Items()[0].Checked);
  rows.WriteTo(&set);
  ASSERT_EQ(set.Count(), 2);
  std::vector<std::pair<std::string, bool>> got;
  // The rules come in row order, disabled ones included. If writing dropped them, unticking a
  // filter would delete it.
  set.Enum([&](const IRawMessageFind& f) { got.emplace_back(f.GetDescription(), f.GetEnabled()); });
  EXPECT_FALSE(got[0].second);
  EXPECT_TRUE(got[1].second);
  EXPECT_NE(got[0].first.find("VTG"), std::string::npos);
  // The disabled rule survives the settings text.
  TMessageFilters back;
  back.SetFilters(set.GetFilters());
  EXPECT_EQ(back.Count(), 2);
}

// ---- filter sets ----

TEST(ConsoleFilterSets, CommonConsolesShareOneTextAndAnOwnConsoleKeepsItsOwn) {
  TRawMessages shared(100), list(100), recorded(100);
  TConsoleFilterSets console, messageList, recordedConsole;
  recordedConsole.SetUseCommonFilters(false);
  TMessageFilters& dismiss = console.EnsureDismissFilters();
  dismiss.Add(std::make_shared<TNMEA0183MessageFind>("RMC"));
  EXPECT_EQ(messageList.EnsureDismissFilters().Count(), 1);  // the same set
  EXPECT_EQ(recordedConsole.EnsureDismissFilters().Count(), 0);
  EXPECT_EQ(TConsoleFilterSets::SettingsSection(true, "FormMessageConsoleLoaded"), "FormMessageConsole-Params");
  EXPECT_EQ(TConsoleFilterSets::SettingsSection(false, "FormMessageConsoleLoaded"),
            "FormMessageConsoleLoaded-Params");
  // Loading hands a set with rules to the store without switching filtering on.
  list.AddMessage(Sentence("$GPRMC,1*00", 45000));
  list.AddMessage(Sentence("$GPGGA,1*00", 45000));
  // Rules reach the store as settings text. It holds them at once but applies them when filtering
  // is switched on: of the two sentences RMC is then dismissed and one is left.
  messageList.LoadFilters(dismiss.GetFilters(), "", list);
  EXPECT_FALSE(list.GetFilteringEnabled());
  list.SetFiltering(true);
  EXPECT_EQ(list.Count(), 1);
}

// ---- find again ----

class StoreFixture : public ::testing::Test {
 protected:
  // One RMC at index 3 among nineteen GGA, a second apart. The store has room for 100, so nothing
  // is pushed out and an index equals the order of adding.
  StoreFixture() {
    for (int i = 0; i < 20; ++i)
      store.AddMessage(Sentence(i == 3 ? "$GPRMC,hit*00" : "$GPGGA,x*00", 45000 + i / 86400.0));
  }
  TRawMessages store{100};
};

TEST_F(StoreFixture, FindAgainWrapsOnceAndPutsTheHitOnTheSixthRow) {
  auto rule = std::make_shared<TNMEA0183MessageFind>("RMC");
  // Forward from 10 there is no RMC up to 19, so the search starts again at 0 and stops at 3. The
  // sixth row means five rows above the hit: 3 - 5 = -2, and this negative top is returned as it
  // is, not raised to 0.
  TFindAgainResult r = FindAgain(store, rule, 10, true);  // only before the selection
  ASSERT_TRUE(r.Msg);
  EXPECT_TRUE(r.Wrapped);
  EXPECT_EQ(r.FoundIndex, 3);
  EXPECT_EQ(r.Top, -2);
  r = FindAgain(store, rule, 1, false);  // backward from 1: wraps to the newest and finds 3
  EXPECT_EQ(r.FoundIndex, 3);
  r = FindAgain(store, std::make_shared<TNMEA0183MessageFind>("VTG"), 10, true);
  EXPECT_FALSE(r.Msg);
  EXPECT_EQ(r.FoundIndex, -1);
}

TEST_F(StoreFixture, FilteringKeepsTheTopMessageOrTheNextNewerThatPasses) {
  store.SetDismissFilters([] {
    TMessageFilters f;
    f.Add(std::make_shared<TNMEA0183MessageFind>("RMC"));
    return f.GetFilters();
  }());
  // The message itself is held, not its index, because positions can shift when filtering goes on.
  // The returned position is valid for the filtered view.
  IRawMessagePtr top = store.GetMessage(8);
  int64_t pos = ApplyFilteringKeepingTop(store, true, top);
  ASSERT_GE(pos, 0);
  EXPECT_EQ(store.GetMessage(pos), top);
  // The top message is dismissed: the next newer one stands on top.
  store.SetFiltering(false);
  IRawMessagePtr dismissed = store.GetMessage(3), next = store.GetMessage(4);
  pos = ApplyFilteringKeepingTop(store, true, dismissed);
  ASSERT_GE(pos, 0);
  EXPECT_EQ(store.GetMessage(pos), next);
  // Without a top message there is nothing to keep in place, and the answer is -1.
  EXPECT_EQ(ApplyFilteringKeepingTop(store, false, nullptr), -1);
}

// ---- file dialogs ----

TEST(FileDialogs, FiltersNamesAndIndexes) {
  const auto load = SplitFileFilter(kLoadMessagesFilter);
  ASSERT_EQ(load.size(), 5u);
  EXPECT_EQ(load[0].Description, "Supported formats (*.txt,*.xml,*.ebl)");
  EXPECT_EQ(load[0].Mask, "*.txt;*.xml;*.ebl");
  // Each type names its patterns once, in the blank-separated list the dialog filters by.
  const struct {
    std::string filter;
    std::vector<std::string> shown;
  } dialogs[] = {
      {kLoadMessagesFilter,
       {"Supported formats (*.txt *.xml *.ebl)", "Simulator logs (*.txt)", "OpenSkipper logs (*.xml)",
        "Actisense logs (*.ebl)", "All files (*.*)"}},
      {kSaveMessagesFilter, {"Simulator logs (*.txt)"}},
      {ExportMessagesFilter(true), {"CSV files (locale formatting) (*.csv)", "CSV files (*.csv)", "Excel files (*.xlsx)"}},
      // A description whose parentheses name other patterns keeps them as text.
      {"Logs (daily)|*.log|(*.a,*.b)|*.a;*.b|Pictures (*.png)|*.png;*.jpg", {"Logs (daily) (*.log)", "(*.a *.b)",
                                                                            "Pictures (*.png) (*.png *.jpg)"}},
  };
  for (const auto& d : dialogs) {
    std::vector<std::string> shown;
    for (const TFileFilterPair& p : SplitFileFilter(d.filter)) shown.push_back(DialogFilterText(p));
    EXPECT_EQ(shown, d.shown) << d.filter;
  }
  const auto exp = SplitFileFilter(ExportMessagesFilter(false));
  ASSERT_EQ(exp.size(), 2u);
  EXPECT_EQ(SplitFileFilter(ExportMessagesFilter(true)).size(), 3u);
  // Dialog types count from 1. The whole description has to match: "CSV files" gives 2 though the
  // first type begins with the same words. A description that is not in this shorter list falls
  // back to 1.
  EXPECT_EQ(ExportFilterIndex(exp, ""), 1);
  EXPECT_EQ(ExportFilterIndex(exp, "CSV files"), 2);
  EXPECT_EQ(ExportFilterIndex(exp, "Excel files"), 1);
  EXPECT_EQ(ExportFormatForIndex(1), tmsf_CSVLocale);
  EXPECT_EQ(ExportFormatForIndex(2), tmsf_CSV);
  EXPECT_EQ(ExportFormatForIndex(3), tmsf_Excel);
  EXPECT_EQ(ExportFormatForIndex(7), tmsf_Simulator);
  EXPECT_EQ(DefaultLogFileName(EncodeDateTime(2024, 1, 31, 14, 25, 1, 0), "_Tidewell_export"),
            "20240131_142501_Tidewell_export");
  EXPECT_EQ(FileNameWithExtension("log", "*.txt"), "log.txt");
  // The extension is compared with its case, so .TXT does not count as .txt and a second one is
  // added. The mask *.* names no extension and adds none.
  EXPECT_EQ(FileNameWithExtension("log.TXT", "*.txt"), "log.TXT.txt");
  EXPECT_EQ(FileNameWithExtension("a.txt", "*.txt"), "a.txt");
  EXPECT_EQ(FileNameWithExtension("a", "*.*"), "a");
  EXPECT_EQ(LoadFilterIndexFromText("3"), 3);
  EXPECT_EQ(LoadFilterIndexFromText(""), 1);
  EXPECT_EQ(LoadFilterIndexFromText("101"), 1);
}

// ---- enable rules ----

TEST(ActionStates, TableOfTheEnableRules) {
  TConsoleActionInput idle;
  idle.StoreCount = 10;
  idle.TotalMessages = 10;
  // Equal to the total, so no message is hidden and saving the filtered ones is off. With 4 of 10
  // left, further down, it turns on.
  idle.FilteredMessages = 10;
  idle.OwnsStore = true;
  TConsoleActionStates s = ConsoleActionStates(idle);
  EXPECT_TRUE(s.Load && s.Clear && s.SaveAll && s.Export && s.Play && s.Step && s.FiltersEnabled);
  EXPECT_FALSE(s.SaveFiltered || s.Pause || s.Stop);
  EXPECT_TRUE(s.PlaybackVisible);
  EXPECT_FALSE(s.FollowVisible);

  TConsoleActionInput loading = idle;
  loading.Busy = true;
  s = ConsoleActionStates(loading);
  EXPECT_FALSE(s.Load || s.Clear || s.SaveAll || s.Export);

  TConsoleActionInput playing = idle;
  playing.Playing = true;
  s = ConsoleActionStates(playing);
  EXPECT_FALSE(s.Load || s.Clear || s.Play || s.Step || s.FiltersEnabled);
  EXPECT_TRUE(s.Pause && s.Stop);

  TConsoleActionInput filtered = idle;
  filtered.FilteredMessages = 4;
  EXPECT_TRUE(ConsoleActionStates(filtered).SaveFiltered);

  TConsoleActionInput lowMemory = idle;
  lowMemory.MemoryLow = true;
  EXPECT_FALSE(ConsoleActionStates(lowMemory).Load);

  TConsoleActionInput highlights = idle;
  highlights.RowClicked = true;
  highlights.HighlightCount = 2;
  highlights.MaxHighLights = 2;
  EXPECT_FALSE(ConsoleActionStates(highlights).HighlightThis);
  highlights.HighlightCount = 1;
  EXPECT_TRUE(ConsoleActionStates(highlights).HighlightThis);
}

}  // namespace
}  // namespace tidewell
