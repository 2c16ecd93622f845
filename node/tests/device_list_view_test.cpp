// The device list window's decisions without a window, on the fake clock: rows, scroll range, selection,
// the queue of notices from receive threads, row colours and the highlight rules with their XML; the field
// value edit dialog's rules; the group function commands the device page sends.

#include "node/device_list_view.h"

#include "node/field_value_request.h"
#include "node/n2k_device_commands.h"
#include "node/tests/n2k_node_test_support.h"
#include "node/ui/contrast_text_color.h"
#include "testsupport/node_harness.h"
#include "testsupport/peer_skip.h"
#include "testsupport/python_peer.h"
#include "testsupport/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <thread>

namespace tidewell {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Puts claims and messages into a bus list and reads back what the list view makes of them. The
// view takes the list over in TimerTick or RefreshView, so the tests call one of these before they
// look at rows, totals or the selection, and time moves by the fake clock's Advance. The later
// tests need no view: they check the highlight rules and their XML, the text colour for a
// background, the rows of the edit dialog and the bytes of two commands. Test devices take this
// NAME plus a small number, which keeps their NAMEs distinct.
constexpr uint64_t BaseName = 0x8012345600000000ULL;

class DeviceListViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::InitN2kTables();
    devices.SetRequestSource(255);  // no requests: only the list matters here
    devices.SetRunning(true);
    clock.Advance(1.6);
    // Source 200 claims no address in these tests and gets no row: after five claims the total
    // reads "5", not "6".
    devices.Update(*test::AnyMessage(200));
    // Ten lines is also the page size, and it sets the last scroll position: 100 - 10 + 1 = 91.
    view.SetVisibleLines(10);
  }
  // Claims n devices at sources 10.. and lets each send one message (so each was heard now).
  void AddDevices(int n) {
    // List position, source and NAME run in step: device 3 sits at position 3 with source 13 and
    // NAME BaseName + 3. The tests rely on this when they compare row r with GetDevice(r).
    for (int i = 0; i < n; ++i) {
      const auto src = static_cast<uint8_t>(10 + i);
      devices.Update(*test::AddressClaim(src, BaseName + static_cast<uint64_t>(i)));
      devices.Update(*test::AnyMessage(src));
    }
  }
  // Local time, the clock of a device's last-message time.
  TDateTime Now() const { return LocalTimeNow(); }

  // Held by reference, so Advance moves the clock that MessageTestClock hands out and not a
  // private copy of it.
  test::FakeClock& clock = test::MessageTestClock();
  test::RecordingSender sender;
  TN2kDevices devices;
  // Declared after devices because it is built from that list: members are constructed in this
  // order and destroyed in reverse, so the list outlives the view.
  TDeviceListView view{devices};
};

// The end of the range is the larger of 100 and the device count: 5 devices give 100, and 5 + 115
// give 120. The added devices use sources 20 to 134 and NAMEs from BaseName + 100, clear of the
// first five, so none of them replaces an earlier device.
TEST_F(DeviceListViewTest, FiveDevicesFillFiveRowsUnderAScrollRangeOfAtLeast100) {
  AddDevices(5);
  view.TimerTick();
  EXPECT_EQ(view.SBMin(), 0);
  EXPECT_EQ(view.SBMax(), 100);
  EXPECT_EQ(view.SBPageSize(), 10);
  EXPECT_EQ(view.TotalText(), "5");
  ASSERT_EQ(view.ViewDevices().size(), 5u);
  for (int r = 0; r < 5; ++r) {
    const auto row = view.RowTexts(r);
    EXPECT_EQ(row[ColSource], std::to_string(10 + r));
    EXPECT_EQ(row[ColUniqueNumber], std::to_string(devices.GetDevice(r)->UniqueNumber()));
    EXPECT_EQ(row[ColManufacturer], devices.GetDevice(r)->GetManufacturerName());
    EXPECT_EQ(row[ColTimeStamp].size(), 12u) << row[ColTimeStamp];  // hh:nn:ss.zzz
  }
  // Rows 5 to 9 are visible but have no device behind them. RowTexts must still answer for them,
  // with six empty cells.
  for (int r = 5; r < 10; ++r) EXPECT_EQ(view.RowTexts(r), (std::array<std::string, 6>{})) << r;

  // 120 devices: the range follows the list.
  for (int i = 0; i < 115; ++i) devices.Update(*test::AddressClaim(static_cast<uint8_t>(20 + i), BaseName + 100 + i));
  view.TimerTick();
  EXPECT_EQ(view.SBMax(), 120);
  EXPECT_EQ(view.TotalText(), "120");
}

TEST_F(DeviceListViewTest, ColumnsInTheirOrderWithNamesWhereNoCaption) {
  std::vector<std::string> headers;
  for (const auto& c : DeviceListColumns()) headers.push_back(c.GetCaption() + ":" + std::to_string(c.Width));
  // ElementsAre fixes number and order too, so an added or moved column fails here even when its
  // caption and width are right.
  EXPECT_THAT(headers, ElementsAre("Last message time:101", "Source:50", "Uniq. nro:60", "Model ID:200",
                                   "Mfg. code:50", "Manufacturer:140"));
}

// Five devices keep the range at 100, so with 10 visible lines the last position is 91. From 85 a
// step of 8 would reach 93 and is held at 91; from 0 a step of -8 stays at 0. The limit comes from
// the range and not from the device count, which is why the view can stand below the last device.
TEST_F(DeviceListViewTest, WheelScrollsWithinTheFirstDeviceAndTheLastPage) {
  AddDevices(5);
  view.TimerTick();
  struct Case {
    int64_t from, n, to;
  } cases[] = {
      {0, -8, 0},    // never above the first device
      {0, 8, 8},     // one notch down (-(-120 / 14))
      {50, -8, 42},  // one notch up
      {85, 8, 91},   // never past maximum - visible lines + 1
      {91, 8, 91},
  };
  for (const Case& c : cases) {
    view.ScrollTo(c.from);
    // An assertion that stops the test, because a step from a wrong starting position would prove
    // nothing.
    ASSERT_EQ(view.Position(), c.from);
    view.ExtScroll(c.n);
    EXPECT_EQ(view.Position(), c.to) << c.from << " " << c.n;
  }
  view.ScrollTo(8);
  EXPECT_TRUE(view.ViewDevices().empty());  // below the last device: empty rows
  EXPECT_EQ(view.RowTexts(0)[ColSource], "");
}

// A row's background is decided in steps: a device heard less than 62 whole seconds ago shows its
// highlight colour, or white without one, and an older device is silver whatever its rule says. At
// 61.9 s the age counts as 61 and the row is white; 0.1 s later it is silver.
TEST_F(DeviceListViewTest, AgeColouringWhiteUntil62WholeSecondsThenSilverWithoutHighlight) {
  AddDevices(2);
  view.TimerTick();
  view.Highlights().Add(devices.GetDevice(0), MakeColor(0xFF, 0xFF, 0xC0));  // light yellow
  view.Highlights().Add(devices.GetDevice(1), MakeColor(0x00, 0x00, 0x80));  // dark blue
  // Taken before the clock moves, so the IsRecent checks below measure from a fixed moment: 61,999
  // ms is 61 whole seconds and recent, 62,000 ms is not.
  const TDateTime heard = devices.GetDevice(0)->LastMessageTime();
  EXPECT_EQ(view.RowColors(0, Now()).Background, MakeColor(0xFF, 0xFF, 0xC0));
  EXPECT_EQ(view.RowColors(0, Now()).Text, clBlack);
  EXPECT_EQ(view.RowColors(1, Now()).Background, MakeColor(0x00, 0x00, 0x80));
  EXPECT_EQ(view.RowColors(1, Now()).Text, clWhite);
  view.Highlights().Clear();

  clock.Advance(61.9);
  EXPECT_EQ(view.RowColors(0, Now()).Background, clDeviceRowWhite);
  clock.Advance(0.1);
  EXPECT_EQ(view.RowColors(0, Now()).Background, clDeviceRowSilver);
  view.Highlights().Add(devices.GetDevice(0), MakeColor(0xFF, 0xFF, 0xC0));
  EXPECT_EQ(view.RowColors(0, Now()).Background, clDeviceRowSilver);  // a silent device shows no highlight
  EXPECT_EQ(view.RowColors(0, Now()).Text, 0);
  // Either direction counts: a clock set back.
  EXPECT_TRUE(TDeviceListView::IsRecent(heard, heard - MillisecondsToDays(61999)));
  EXPECT_FALSE(TDeviceListView::IsRecent(heard, heard - MillisecondsToDays(62000)));
  EXPECT_EQ(view.RowColors(7, Now()).Background, clDeviceRowWhite);  // a row beyond the devices
}

// The arguments of MouseDown are the row, whether it is the left button, and whether Shift is
// held. It answers true for the plain left click that gives the page a new device, and false for
// the Shift and right clicks, which leave the page's device alone.
TEST_F(DeviceListViewTest, ClicksSelectShiftPaintsARangeAndRightClickOnlySetsTheClickedDevice) {
  AddDevices(5);
  view.TimerTick();
  EXPECT_TRUE(view.MouseDown(1, true, false));
  EXPECT_EQ(view.SelIndex(), 1);
  EXPECT_EQ(view.SelectedDevice(), devices.GetDevice(1));
  EXPECT_EQ(view.RowColors(1, Now()).Background, clHighlight);
  EXPECT_EQ(view.RowColors(1, Now()).Text, clHighlightText);

  EXPECT_FALSE(view.MouseDown(3, true, true));  // Shift: range 1..3, the page stays on device 1
  EXPECT_EQ(view.SelStart(), 1);
  EXPECT_EQ(view.SelEnd(), 3);
  EXPECT_EQ(view.SelectedDevice(), devices.GetDevice(1));
  for (int r : {1, 2, 3}) EXPECT_EQ(view.RowColors(r, Now()).Background, clHighlight) << r;
  for (int r : {0, 4}) EXPECT_EQ(view.RowColors(r, Now()).Background, clDeviceRowWhite) << r;
  // The range is measured from the row of the plain click, not from the end of the previous range:
  // row 1 stays the anchor, so 1..3 becomes 0..1. SelStart remains the smaller index when the
  // click lies above the anchor.
  view.MouseDown(0, true, true);  // the other direction
  EXPECT_EQ(view.SelStart(), 0);
  EXPECT_EQ(view.SelEnd(), 1);

  EXPECT_FALSE(view.MouseDown(4, false, false));  // right button
  EXPECT_EQ(view.ClickedDevice(), devices.GetDevice(4));
  EXPECT_EQ(view.SelIndex(), 1);
  EXPECT_EQ(view.SelectedDevice(), devices.GetDevice(1));
  view.MouseDown(8, false, false);  // an empty row: nothing clicked
  EXPECT_EQ(view.ClickedDevice(), nullptr);
  // Row -1 has no device, and the selection must survive it instead of being cleared.
  view.MouseDown(-1, true, false);  // the header
  EXPECT_EQ(view.SelIndex(), 1);
}

TEST_F(DeviceListViewTest, ClearEmptiesRowsSelectionAndTheBusList) {
  AddDevices(3);
  view.TimerTick();
  view.MouseDown(0, true, false);
  // A shared pointer taken before Clear, so that the device has an owner besides the bus list and
  // the view.
  TN2kBusDevicePtr held = view.SelectedDevice();
  view.Clear();
  EXPECT_EQ(devices.GetDeviceCount(0, 100), 0);
  EXPECT_TRUE(view.ViewDevices().empty());
  EXPECT_EQ(view.SelIndex(), -1);
  EXPECT_EQ(view.SelectedDevice(), nullptr);
  EXPECT_EQ(view.TotalText(), "0");
  EXPECT_EQ(view.SBMax(), 100);
  EXPECT_EQ(view.Position(), 0);
  EXPECT_EQ(view.RowTexts(0)[ColSource], "");
  EXPECT_EQ(held->Source(), 10);  // a device someone still holds stays valid after the list forgot it
}

// UpdateDevice only puts a position into a queue, so receive threads can call it while the rows
// wait for TimerTick. Repeated positions are not merged: 4 threads with 250 notices each leave
// 1000 entries. One tick empties the queue and refreshes the page once, not once per notice.
TEST_F(DeviceListViewTest, NoticesFromReceiveThreadsAreQueuedAndDrainedByOneTick) {
  AddDevices(4);
  view.TimerTick();
  int refreshes = 0;
  view.OnRefreshPage = [&] { ++refreshes; };
  std::vector<std::thread> threads;
  // Each thread gets its own copy of t. By reference it would read the loop variable while the
  // loop changes it, and might notify about the wrong device.
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 250; ++i) view.UpdateDevice(static_cast<uint32_t>(t));
    });
  // All threads must have ended before the count is read, or it could fall short of 1000.
  for (auto& t : threads) t.join();
  EXPECT_EQ(view.QueuedCount(), 1000u);
  devices.GetDevice(2)->SetLastMessageTime(0);  // a change the next tick shows
  view.TimerTick();
  EXPECT_EQ(view.QueuedCount(), 0u);
  EXPECT_EQ(view.RowTexts(2)[ColTimeStamp], "00:00:00.000");
  EXPECT_EQ(refreshes, 1);  // the tick itself; no device is selected
}

// The selection is tied to the NAME, not to the row or the device object. Source 11 was at
// position 1 and comes back at position 2 as a new object; a selection kept by index would now
// point to source 10.
TEST_F(DeviceListViewTest, TheSelectionFollowsTheNameToANewPosition) {
  AddDevices(3);
  view.TimerTick();
  view.MouseDown(1, true, false);
  // Saved before the list is cleared, because afterwards SelectedDevice may return another object.
  const uint64_t name = view.SelectedDevice()->GetNAME();
  // The bus list forgets its devices (elsewhere) and they come back in another order.
  devices.Clear();
  devices.Update(*test::AddressClaim(12, BaseName + 2));
  devices.Update(*test::AddressClaim(10, BaseName + 0));
  devices.Update(*test::AddressClaim(11, BaseName + 1));  // the selected NAME, now at position 2
  devices.Update(*test::AnyMessage(11));
  int refreshes = 0;
  view.OnRefreshPage = [&] { ++refreshes; };
  ASSERT_TRUE(view.UpdateDevice(2));
  view.RefreshView(view.Position(), false);
  EXPECT_EQ(view.SelIndex(), 2);
  // The view must hand out the object now in the list, not the one it held before; the NAME check
  // alone would pass with the old one.
  EXPECT_EQ(view.SelectedDevice(), devices.GetDevice(2));
  EXPECT_EQ(view.SelectedDevice()->GetNAME(), name);
  EXPECT_EQ(refreshes, 1);
}

// ---- highlight rules

class HighlightRulesTest : public DeviceListViewTest {};

// Rules are keyed by NAME. A second Add for device 0 replaces its colour, so three calls leave two
// rules.
TEST_F(HighlightRulesTest, RulesSurviveTheirXmlWithTheName) {
  AddDevices(3);
  TDeviceHighlights h;
  h.Add(devices.GetDevice(0), 0x80FFFF);
  h.Add(devices.GetDevice(2), 0x800000);
  h.Add(devices.GetDevice(0), 0x00FFFF);  // replaces the first rule
  ASSERT_EQ(h.Count(), 2);
  const std::string text = h.SaveText();
  // Searching backwards from position 0 can match only at the start, so this tests that the text
  // begins with the declaration and the root element.
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?><Highlights>", 0), 0u)
      << text;
  TDeviceHighlights back;
  ASSERT_TRUE(back.LoadText(text));
  ASSERT_EQ(back.Count(), 2);
  // The second argument is what comes back when no rule matches. -5 is none of the stored colours,
  // so a lost rule cannot pass unnoticed.
  EXPECT_EQ(back.GetColor(devices.GetDevice(0), -5), 0x00FFFF);
  EXPECT_EQ(back.GetColor(devices.GetDevice(2), -5), 0x800000);
  EXPECT_FALSE(back.IsHighlighted(devices.GetDevice(1)));
  EXPECT_EQ(back.GetColor(nullptr, 7), 7);
  back.Remove(devices.GetDevice(2));
  EXPECT_EQ(back.Count(), 1);
}

// NAMEs are read as hexadecimal, with or without 0x, and colours as decimal. One bad rule drops
// only itself: of the four in the second text, the first and second remain. A text that parses but
// yields no rule still counts as loaded.
TEST_F(HighlightRulesTest, ReadingTable) {
  struct Case {
    const char* text;
    std::vector<std::pair<uint64_t, TColor>> rules;  // NAME, colour
  } cases[] = {
      // Written the old way: no NAME, every rule dropped, as before.
      {"<?xml version=\"1.0\"?><Highlights><Highlight Color=\"65535\"><DeviceMatch/></Highlight></Highlights>", {}},
      {"<Highlights><Highlight Color=\"65535\"><DeviceMatch>80123456789ABCDE</DeviceMatch></Highlight>"
       "<!-- note --><Highlight><DeviceMatch>0x10</DeviceMatch></Highlight>"
       "<Highlight Color=\"x\"><DeviceMatch>11</DeviceMatch></Highlight>"
       "<Highlight Color=\"1\"><DeviceMatch>zz</DeviceMatch></Highlight></Highlights>",
       {{0x80123456789ABCDEULL, 65535}, {0x10, 255}}},  // no colour: 255; bad colour or NAME: skipped
      {"<Highlights/>", {}},
  };
  for (const Case& c : cases) {
    TDeviceHighlights h;
    ASSERT_TRUE(h.LoadText(c.text)) << c.text;
    std::vector<std::pair<uint64_t, TColor>> got;
    for (const auto& r : h.Rules()) got.emplace_back(r.NAME, r.Color);
    EXPECT_EQ(got, c.rules) << c.text;
  }
  // Starts with one rule, to show that blank or broken text returns false and leaves the existing
  // rules in place.
  TDeviceHighlights h;
  h.Add(TDeviceHighlight{5, 1});
  EXPECT_FALSE(h.LoadText("  \n"));
  EXPECT_FALSE(h.LoadText("<Highlights><Highlight"));  // does not parse: unchanged
  EXPECT_EQ(h.Count(), 1);
}

// Rules are tried in the order they were added, and two count by default. The third is stored but
// ignored until SetMaxMatch(3), when device 2 gets its colour 100 + 2 = 102.
TEST_F(HighlightRulesTest, OnlyTheFirstMaxMatchRulesCount) {
  AddDevices(3);
  TDeviceHighlights h;
  for (int i = 0; i < 3; ++i) h.Add(devices.GetDevice(i), 100 + i);
  EXPECT_TRUE(h.IsHighlighted(devices.GetDevice(1)));
  EXPECT_FALSE(h.IsHighlighted(devices.GetDevice(2)));
  h.SetMaxMatch(3);
  EXPECT_EQ(h.GetColor(devices.GetDevice(2), 0), 102);
}

// Python's XML parser reads what the rules write: declaration, root, colours and NAMEs.
TEST_F(HighlightRulesTest, PythonReadsTheRules) {
  const std::string python = test::PythonWith("xml.dom.minidom");
  if (python.empty()) TW_PEER_MISSING() << "no python3 with xml.dom.minidom";
  TDeviceHighlights h;
  h.Add(TDeviceHighlight{0x80123456789ABCDEULL, 0xC0FFFF});
  h.Add(TDeviceHighlight{0x0000000000000042ULL, 0x800000});
  test::TempDir dir;
  const auto file = dir.Write("rules.xml", h.SaveText());
  const auto script = dir.Write("read.py", R"PY(
import sys, xml.dom.minidom
doc = xml.dom.minidom.parse(sys.argv[1])
print(doc.encoding, doc.standalone, doc.documentElement.tagName)
for e in doc.getElementsByTagName('Highlight'):
    m = e.getElementsByTagName('DeviceMatch')[0]
    print(int(e.getAttribute('Color')), int(m.firstChild.data, 16))
)PY");
  // Error output is merged into the pipe so that a Python traceback ends up in the failure
  // message.
  const std::string cmd = python + " " + script.string() + " " + file.string() + " 2>&1";
  FILE* f = popen(cmd.c_str(), "r");
  ASSERT_NE(f, nullptr);
  std::string out;
  char buf[512];
  while (size_t n = fread(buf, 1, sizeof buf, f)) out.append(buf, n);
  // Called once the output is read to its end; a result of 0 means that the script ran through
  // without an error.
  ASSERT_EQ(pclose(f), 0) << out;
  // Colours are written in decimal: 0xC0FFFF is 12648447 and 0x800000 is 8388608. NAMEs are
  // written in hexadecimal, which the script converts, so 0x42 prints as 66.
  EXPECT_EQ(out, "ISO-8859-1 True Highlights\n12648447 " + std::to_string(0x80123456789ABCDEULL) + "\n8388608 66\n");
}

// Darkness is 1 - (0.299 R + 0.587 G + 0.114 B) / 255, and white text starts above one half. Pure
// red gives 1 - 0.299 = 0.701 and white text, pure green 0.413 and black. The two greys lie one
// step apart on either side of the limit.
TEST(ContrastTextColor, Table) {
  struct Case {
    TColor background, text;
  } cases[] = {
      {0xFFFFFF, clBlack},         {0, clWhite},
      {clHighlight, clWhite},      // a system colour (top bit set)
      {MakeColor(0xFF, 0xFF, 0xC0), clBlack},  // light yellow
      {MakeColor(0x00, 0x00, 0x80), clWhite},  // dark blue
      {MakeColor(0xFF, 0, 0), clWhite},        // red: darkness 0.701
      {MakeColor(0, 0xFF, 0), clBlack},        // green: darkness 0.413
      {0x808080, clBlack},                     // darkness 0.498
      {0x7F7F7F, clWhite},                     // darkness 0.502
  };
  for (const Case& c : cases) EXPECT_EQ(ContrastTextColor(c.background), c.text) << std::hex << c.background;
}

// ---- field value edit dialog rules

TEST(FieldValueRequest, ChangedSelectedValidRowsComeBackAscending) {
  // Row creates a row on first use, here in the order 8, 3, 4, while the result must be ascending.
  // Each value goes from 1 to 2, inside 0..31, and the hidden check box counts as selected.
  TFieldValueRequest d;
  for (uint32_t f : {8u, 3u, 4u}) d.Row(f).EditValueField(f, "f", 1, 0, 31, 0, false, true, false);
  for (uint32_t f : {8u, 3u, 4u}) d.Row(f).ValueEdited(2);
  EXPECT_THAT(d.GetChangedSelectedFields(), ElementsAre(3u, 4u, 8u));
  d.Init();
  EXPECT_EQ(d.Count(), 0u);
  EXPECT_TRUE(d.GetChangedSelectedFields().empty());
}

// A field is reported only when it is changed, selected and valid at once. Changed compares with
// the starting value, so 5, 9, 5 is unchanged. Selected means that the box is hidden or ticked. A
// row that is not selected counts as valid even with 60 in a range of 0..7, so it does not block
// the dialog.
TEST(FieldValueRequest, RowRules) {
  struct Case {
    const char* what;
    bool text, show, checked;
    std::vector<std::string> edits;  // text rows: texts; number rows: values
    bool changed, selected, valid, reported;
  } cases[] = {
      {"text typed back", true, false, false, {"Aft", "Bow"}, false, true, true, false},
      {"text changed", true, false, false, {"Aft"}, true, true, true, true},
      {"number untouched", false, false, false, {}, false, true, true, false},
      {"number outside, hidden box", false, false, false, {"9"}, true, true, false, false},
      {"number back inside", false, false, false, {"9", "6"}, true, true, true, true},
      {"number typed back", false, false, false, {"9", "5"}, false, true, true, false},
      {"visible unticked box", false, true, false, {"6"}, true, false, true, false},
      {"visible unticked, outside", false, true, false, {"60"}, true, false, true, false},
      {"visible ticked", false, true, true, {"6"}, true, true, true, true},
      {"NaN differs", false, false, false, {"nan"}, true, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TFieldValueRequest d;
    TFieldEditRow& r = d.Row(1);
    if (c.text)
      r.EditStringField(1, "Installation description 1", "Bow", 70, c.show, true, c.checked);
    else
      r.EditValueField(1, "Device instance lower", 5, 0, 7, 0, c.show, true, c.checked);
    EXPECT_FALSE(r.IsChanged());
    for (const auto& e : c.edits) {
      if (c.text)
        r.StringEdited(e);
      else
        r.ValueEdited(std::stod(e));
    }
    EXPECT_EQ(r.IsChanged(), c.changed);
    EXPECT_EQ(r.IsSelected(), c.selected);
    EXPECT_EQ(r.IsValid(), c.valid);
    EXPECT_EQ(d.AllValid(), c.valid);
    EXPECT_EQ(d.GetChangedSelectedFields().size(), c.reported ? 1u : 0u);
  }
}

// Asking for the wrong kind of value is no error: a text row gives the "not available" numbers and
// a number row an empty string, just like the unknown field 99. The integer getter rounds and does
// not truncate, so 4.6 becomes 5.
TEST(FieldValueRequest, GettersForKnownAndUnknownFields) {
  TFieldValueRequest d;
  d.Row(1).EditStringField(1, "d1", "Deck", 70, false, true, false);
  d.Row(8).EditValueField(8, "System instance", 4.6, 0, 15, 0, false, true, false);
  EXPECT_EQ(d.GetFieldStringValue(1), "Deck");
  EXPECT_EQ(d.GetFieldValue(1), N2kDoubleNA);
  EXPECT_EQ(d.GetFieldIntValue(1), N2kInt64NA);
  EXPECT_EQ(d.GetFieldStringValue(8), "");
  EXPECT_EQ(d.GetFieldIntValue(8), 5);
  EXPECT_EQ(d.GetFieldStringValue(99), "");
  EXPECT_EQ(d.GetFieldValue(99), N2kDoubleNA);
  EXPECT_EQ(d.GetFieldIntValue(99), N2kInt64NA);
}

// ---- commands

TEST(DeviceCommands, BytesOfTheTwoCommands) {
  test::InitN2kTables();
  auto dataHex = [](const TN2kMessagePtr& m) {
    auto d = m->Data();
    return test::ToHex(std::string_view(reinterpret_cast<const char*>(d.data()), d.size()));
  };
  auto cfg = BuildConfigurationCommand(251, 35, {{1, "Deck"}, {2, "Aft"}});
  EXPECT_EQ(cfg->PGN(), 126208u);
  EXPECT_EQ(cfg->Source(), 251);
  EXPECT_EQ(cfg->Destination(), 35);
  EXPECT_EQ(cfg->Priority(), 6);
  // After the command byte 01 comes the commanded PGN, low byte first: 16 F0 01 is 126998. Later
  // 02 is the number of fields. Each text has its field number, a length that counts itself and
  // the type byte, the type 01 and the characters: "Deck" gives 01, 06, 01 and four bytes.
  EXPECT_EQ(dataHex(cfg), "01 16 F0 01 F8 02 01 06 01 44 65 63 6B 02 05 01 41 66 74");
  auto info = BuildDeviceInformationCommand(1, 238, {{8, 5}});
  // The same layout for PGN 60928 (00 EE 00) with one pair: field 8 and its value 5 in a single
  // byte, without length or type.
  EXPECT_EQ(dataHex(info), "01 00 EE 00 F8 01 08 05");
  // A long description is cut to 70 text bytes.
  auto longCfg = BuildConfigurationCommand(1, 2, {{1, std::string(100, 'x')}});
  // Six bytes up to and including the field count, one for the field number, two for length and
  // type, then 70 of the 100 characters: 79 in all.
  EXPECT_EQ(longCfg->MsgDataLen(), 6 + 1 + 2 + 70);
}

}  // namespace
}  // namespace tidewell
