/*
 * Checks the value cell TFrameSimulatorValue: range checks, text in display units, the persisted
 * form, and how changes reach its listeners and its view. A view that records its callbacks reads
 * the cell back inside each one, so a test sees the state a redraw would use. A set on a worker
 * thread changes the value at once but only queues the redraw and wakes a registered target;
 * ProcessValueUpdates on the GUI thread then calls the view. The queue, its target and the unit
 * selected for a kind of data outlive a single cell, so the fixture drains the queue and resets
 * the target between tests.
 */
#include "simulator/simulator_value_frame.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "foundation/data_types.h"
#include "messages/data_sources.h"
#include "testsupport/peer_skip.h"
#include "testsupport/python_peer.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace {

// NaN is unequal even to itself, so results that may be NaN are checked with std::isnan and not
// with EXPECT_EQ.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A view that records what the cell asked of it.
class TRecordingView : public IValueFrameView {
 public:
  // Keeps only a reference, so the cell has to be alive whenever a callback runs. Tests whose view
  // dies before the cell detach it with SetView(nullptr) first.
  explicit TRecordingView(TFrameSimulatorValue& cell) : FCell(cell) {}
  // Reads the value at the time of the call, not of the set that caused it. That is how one redraw
  // after 1000 queued sets can record 1000.
  void ShowValue() override {
    ++Shown;
    LastShown = FCell.GetValue();
    std::string unit;
    LastText = FCell.FormatValue(unit);
    LastUnit = unit;
  }
  void UpdateEnabled() override {
    ++EnabledUpdates;
    LastEnabledExt = FCell.GetEnabledExt();
  }
  void ItemChanged() override { ++ItemChanges; }
  // Plain members are enough here: the view is called on the thread that drains or sets directly,
  // not on the workers, and the tests read them on that same thread.
  int Shown = 0;
  double LastShown = 0;
  std::string LastText, LastUnit;
  int EnabledUpdates = 0;
  bool LastEnabledExt = true;
  int ItemChanges = 0;

 private:
  TFrameSimulatorValue& FCell;
};

class ValueFrameTest : public ::testing::Test {
 protected:
  // Runs once, before the first cell of the suite exists. The dot format is what the expected
  // texts such as "10.0" rely on.
  static void SetUpTestSuite() {
    InitDataTypes(DotFormatSettings());
    InitValueFrames();
  }
  // Starts each test without a target, so updates from workers are dropped until CountWakeUps
  // registers one.
  void SetUp() override { SetValueUpdateTarget(nullptr, 0); }
  // Entries left by the test are drained before the target goes, so they cannot change the next
  // test's counts. The target has to go as well, because the lambda from CountWakeUps captures
  // this fixture.
  void TearDown() override {
    ProcessValueUpdates();
    SetValueUpdateTarget(nullptr, 0);
  }
  // Registers a target that counts the wake-ups it gets.
  void CountWakeUps() {
    // The target is called on the thread that posts the update, which may be a worker, so it does
    // no more than check its arguments and count.
    SetValueUpdateTarget(
        [this](unsigned msg, intptr_t w, intptr_t l) {
          EXPECT_EQ(msg, WM_VALUEUPDATE);
          EXPECT_EQ(w, 0);
          EXPECT_EQ(l, 0);
          ++wakeUps;
        },
        WM_VALUEUPDATE);
  }
  // Atomic because workers raise it through the target while the test thread may read it.
  std::atomic<int> wakeUps{0};
};

// A listener is identified by owner and name together. The second "A" of &a is ignored and the
// first one stays, while "A" of &b is a separate entry. The primary handler from SetOnChange is
// not part of OnChangeCount, hence 2.
TEST_F(ValueFrameTest, ListenersRunOncePerChangeAndAlwaysForNaN) {
  TFrameSimulatorValue f;
  std::vector<std::string> calls;
  std::vector<double> olds;
  f.SetOnChange([&](TFrameSimulatorValue* s, double old) {
    EXPECT_EQ(s, &f);
    calls.push_back("primary");
    olds.push_back(old);
  });
  int a = 0, b = 0;
  f.AddOnChange(&a, "A", [&](TFrameSimulatorValue*, double) { calls.push_back("a"); });
  f.AddOnChange(&a, "A", [&](TFrameSimulatorValue*, double) { calls.push_back("a twice"); });
  f.AddOnChange(&b, "A", [&](TFrameSimulatorValue*, double) { calls.push_back("b"); });
  EXPECT_EQ(f.OnChangeCount(), 2u);

  // The second set stores the same 3 and calls nobody, so each listener is heard once, with the
  // old value 0.
  f.SetValue(3);
  f.SetValue(3);
  EXPECT_EQ(calls, (std::vector<std::string>{"primary", "a", "b"}));
  EXPECT_EQ(olds, (std::vector<double>{0}));

  // Two sets times three listeners give 6 calls. The second NaN counts as a change too, since the
  // stored NaN does not compare equal to it.
  calls.clear();
  f.SetValue(kNaN);
  f.SetValue(kNaN);
  EXPECT_EQ(calls.size(), 6u) << "every NaN is a change";
  EXPECT_EQ(olds[1], 3);
  EXPECT_TRUE(std::isnan(olds[2]));

  // Removal needs the same owner and name, so the entry of &b survives although it is also called
  // "A".
  f.RemoveOnChange(&a, "A");
  calls.clear();
  f.SetValue(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"primary", "b"}));
}

TEST_F(ValueFrameTest, CheckSetValueKeepsToTheRangeAndCallsNoListener) {
  struct Case {
    double min, max, value;
    bool accepted;
  };
  // Both limits belong to the range, and NaN is refused while a range is set. Min equal to Max
  // switches the check off whatever the number is: with 5..5 even 1e300 is accepted, and with 0..0
  // NaN is too.
  const Case cases[] = {
      {0, 100, 100.5, false}, {0, 100, -0.1, false}, {0, 100, 0, true},    {0, 100, 100, true},
      {0, 100, 50, true},     {0, 100, kNaN, false}, {0, 0, -1e12, true}, {0, 0, kNaN, true},
      {5, 5, 1e300, true},
  };
  for (const Case& c : cases) {
    TFrameSimulatorValue f;
    f.SetValue(7);
    f.SetRange(c.min, c.max);
    // The listener is added after the initial 7 is set, so whatever it counts could only come from
    // CheckSetValue.
    int calls = 0;
    f.AddOnChange(&calls, "count", [&](TFrameSimulatorValue*, double) { ++calls; });
    EXPECT_EQ(f.CheckSetValue(c.value), c.accepted) << c.min << ".." << c.max << " value " << c.value;
    if (c.accepted) {
      if (std::isnan(c.value))
        EXPECT_TRUE(std::isnan(f.GetValue()));
      else
        EXPECT_EQ(f.GetValue(), c.value);
    } else {
      EXPECT_EQ(f.GetValue(), 7);
    }
    EXPECT_EQ(calls, 0);
  }
  // The range as one object: assigned whole, copied by Assign, read back.
  TFrameSimulatorValue ranged;
  TValueRangeProperties range;
  range.Assign({-1, 10});
  ranged.SetValueRangeProperties(range);
  double mn, mx;
  EXPECT_TRUE(ranged.GetRange(mn, mx));
  EXPECT_EQ(mn, -1);
  EXPECT_EQ(mx, 10);
  EXPECT_FALSE(ranged.CheckSetValue(11));
  EXPECT_EQ(ranged.ValueRangeProperties().Max, 10);
  ranged.SetValueRangeProperties({});
  EXPECT_FALSE(ranged.GetRange(mn, mx)) << "Min equal to Max: no range";
  TFrameSimulatorValue locked;
  // The lock applies to both checked setters, even though 1 would be acceptable without a range.
  locked.SetWritable(false);
  EXPECT_FALSE(locked.CheckSetValue(1));
  EXPECT_FALSE(locked.CheckSetStrValue("1"));
  EXPECT_EQ(locked.GetValue(), 0);
}

TEST_F(ValueFrameTest, CheckSetStrValueReadsDisplayUnits) {
  TFrameSimulatorValue speed;
  speed.SetDataType(DT_VesselSpeed);
  speed.ViewProperties().SetValueUnit("kn");
  // A comma and a point both work as the decimal sign in typed text. The cell stores metres per
  // second: 10.5 kn * 1852 / 3600 is about 5.40.
  EXPECT_TRUE(speed.CheckSetStrValue("10,5"));
  EXPECT_DOUBLE_EQ(speed.GetValue(), 10.5 * 1852 / 3600);
  EXPECT_TRUE(speed.CheckSetStrValue("4.25"));
  EXPECT_DOUBLE_EQ(speed.GetValue(), 4.25 * 1852 / 3600);
  EXPECT_FALSE(speed.CheckSetStrValue("fast"));
  EXPECT_DOUBLE_EQ(speed.GetValue(), 4.25 * 1852 / 3600);

  TFrameSimulatorValue temperature;
  temperature.SetDataType(DT_Temperature);
  temperature.ViewProperties().SetValueUnit("°C");
  // The range is given in kelvin, the stored unit, and not in the unit of the text. It corresponds
  // to -10 to 120 °C, so typed text is converted before it is checked.
  temperature.SetRange(263.15, 393.15);
  EXPECT_TRUE(temperature.CheckSetStrValue("25,4"));
  EXPECT_NEAR(temperature.GetValue(), 25.4 + 273.15, 1e-9);
  EXPECT_FALSE(temperature.CheckSetStrValue("-20")) << "253.15 K lies below the range";
}

TEST_F(ValueFrameTest, StartValuesUseCommaDecimalsInDisplayUnits) {
  TFrameSimulatorValue volume;
  volume.SetDataType(DT_TankCapacity);
  volume.ViewProperties().SetValueUnit("l");
  // The text is read in the cell's display unit: 2.5 l is stored as 0.0025, in cubic metres.
  volume.SetValueAsText("2,5");
  EXPECT_DOUBLE_EQ(volume.GetValue(), 2.5 * 0.001);

  TFrameSimulatorValue longitude;
  longitude.SetDataType(DT_Longitude);
  // No unit is chosen here; the text itself carries the degree sign and the hemisphere. The result
  // is in radians, about 0.124.
  longitude.SetValueAsText("7,1° E");
  EXPECT_NEAR(longitude.GetValue(), 7.1 * RadiansPerDegree, 1e-12);

  TFrameSimulatorValue loading;
  // While loading, the text is only kept. ApplyValueAsText converts it once loading is over, so
  // the properties it depends on can be set in between.
  loading.SetLoading(true);
  loading.SetValueAsText("3");
  EXPECT_EQ(loading.GetValue(), 0) << "stored only while loading";
  loading.SetLoading(false);
  loading.ApplyValueAsText();
  EXPECT_EQ(loading.GetValue(), 3);

  TFrameSimulatorValue bad;
  bad.SetValue(4);
  // Text that is no number leaves the earlier value in place.
  bad.SetValueAsText("four");
  EXPECT_EQ(bad.GetValue(), 4);
}

// AsString writes a plain number while EnabledExt equals its reference, which is true for a new
// cell, and a JSON object once the two differ.
TEST_F(ValueFrameTest, PersistedTextIsANumberUnlessEnabledExtChanged) {
  TFrameSimulatorValue f;
  f.SetValue(12.5);
  EXPECT_EQ(f.AsString(), "12.5");
  // The sum is 0.30000000000000004 as a double, so a text rounded to 15 digits would read back as
  // 0.3 and fail the exact comparison.
  f.SetValue(0.1 + 0.2);
  double back = 0;
  ASSERT_TRUE(TryStrToFloat(f.AsString(), back));
  EXPECT_EQ(back, 0.1 + 0.2) << f.AsString() << " must read back to the same double";

  f.SetValue(12.5);
  f.SetEnabledExt(false);
  EXPECT_EQ(f.AsString(), R"({"Value":12.5,"EnabledExt":false})");

  TFrameSimulatorValue restored;
  restored.SetAsString(R"({"Value":12.5,"EnabledExt":false})");
  EXPECT_EQ(restored.GetValue(), 12.5);
  EXPECT_FALSE(restored.GetEnabledExt());
  // A plain number carries no EnabledExt, so reading one changes the value and leaves the flag
  // off.
  restored.SetAsString("7.25");
  EXPECT_EQ(restored.GetValue(), 7.25);
  EXPECT_FALSE(restored.GetEnabledExt());

  // A frame loaded with EnabledExt off keeps that as its reference: off persists as a plain number.
  restored.StoreEnabledExtDefault();
  EXPECT_EQ(restored.AsString(), "7.25");
  restored.SetEnabledExt(true);
  EXPECT_EQ(restored.AsString(), R"({"Value":7.25,"EnabledExt":true})");

  // Unusable input changes neither member, even where the JSON is well formed but has the wrong
  // types. "7,5" is refused as well: persisted text takes only a point, unlike typed text.
  for (const char* junk : {"", "abc", "{\"Value\":", "[1,2]", "{\"Value\":\"3\",\"EnabledExt\":1}", "7,5"}) {
    TFrameSimulatorValue g;
    g.SetValue(1);
    g.SetAsString(junk);
    EXPECT_EQ(g.GetValue(), 1) << junk;
    EXPECT_TRUE(g.GetEnabledExt()) << junk;
  }
}

// Python's json reads every JSON form the cell writes, with the members as set.
TEST_F(ValueFrameTest, PythonJsonReadsThePersistedObjects) {
  const std::string py = test::PythonWith("json");
  if (py.empty()) TW_PEER_MISSING() << "no python3 with the json module";
  test::TempDir dir;
  const std::filesystem::path in = dir.Path() / "frames.txt";
  {
    // The stream closes at the end of this block, which flushes every line before Python opens the
    // file.
    std::ofstream out(in);
    for (double v : {12.5, -0.001, 1e-7, 123456789.125, 0.0}) {
      for (bool enabled : {false, true}) {
        TFrameSimulatorValue f;
        f.SetValue(v);
        // The opposite state is stored as the reference first, so the state set afterwards always
        // differs from it and AsString writes the object form for true as well as false.
        f.SetEnabledExt(!enabled);
        f.StoreEnabledExtDefault();
        f.SetEnabledExt(enabled);
        out << f.AsString() << "\n";
      }
    }
  }
  const std::filesystem::path script = dir.Path() / "check.py";
  // The temporary stream is closed at the end of this statement, so the script is complete on disk
  // before it is run.
  std::ofstream(script) << "import json,sys\n"
                           "for line in open(sys.argv[1]):\n"
                           "    o = json.loads(line)\n"
                           "    print(repr(float(o['Value'])), 'true' if o['EnabledExt'] else 'false')\n";
  const std::filesystem::path result = dir.Path() / "out.txt";
  const std::string cmd = py + " " + script.string() + " " + in.string() + " > " + result.string();
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream res(result);
  std::vector<std::string> lines;
  for (std::string line; std::getline(res, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[0], "12.5 false");
  EXPECT_EQ(lines[1], "12.5 true");
  EXPECT_EQ(lines[2], "-0.001 false");
  EXPECT_EQ(lines[4], "1e-07 false");
  EXPECT_EQ(lines[7], "123456789.125 true");
  EXPECT_EQ(lines[8], "0.0 false");
}

TEST_F(ValueFrameTest, WorkerSetsBetweenDrainsPostOneWakeUpAndTheDrainShowsTheLast) {
  CountWakeUps();
  TFrameSimulatorValue f;
  TRecordingView view(f);
  f.SetView(&view);
  std::thread worker([&] {
    for (int i = 1; i <= 1000; ++i) f.SetValue(i);
  });
  worker.join();
  // The first set queues the cell and wakes the target. The other 999 find its entry still waiting
  // and add neither an entry nor a wake-up.
  EXPECT_EQ(wakeUps.load(), 1);
  EXPECT_EQ(PendingValueUpdateCount(), 1u) << "one entry per frame until the drain";
  EXPECT_EQ(view.Shown, 0) << "nothing is shown on the worker";
  EXPECT_EQ(f.GetValue(), 1000);

  // A drain called on another thread has to leave the queue as it is, or the view would be called
  // outside the GUI thread.
  std::thread([] { ProcessValueUpdates(); }).join();
  EXPECT_EQ(PendingValueUpdateCount(), 1u) << "only the GUI thread drains";

  ProcessValueUpdates();
  EXPECT_EQ(view.Shown, 1);
  EXPECT_EQ(view.LastShown, 1000);
  EXPECT_EQ(view.LastText, "1000");
  EXPECT_EQ(PendingValueUpdateCount(), 0u);

  std::thread([&] { f.SetValue(1); }).join();
  EXPECT_EQ(wakeUps.load(), 2) << "the first update after a drain wakes the GUI thread again";
  f.SetView(nullptr);
}

TEST_F(ValueFrameTest, GuiThreadShowsAtOnceUnlessNotifyAndWorkersWithoutTargetAreDropped) {
  TFrameSimulatorValue f;
  TRecordingView view(f);
  f.SetView(&view);
  // With the default update type, a set on the GUI thread calls the view before SetValue returns.
  f.SetValue(2);
  EXPECT_EQ(view.Shown, 1);
  EXPECT_EQ(view.LastShown, 2);

  // Only the redraw is dropped. The value is stored, and the view keeps showing 2 until the next
  // set.
  std::thread([&] { f.SetValue(3); }).join();
  EXPECT_EQ(PendingValueUpdateCount(), 0u) << "no target: dropped";
  EXPECT_EQ(f.GetValue(), 3);
  f.SetValue(4);
  EXPECT_EQ(view.LastShown, 4);

  CountWakeUps();
  // In notify mode even a set on the GUI thread goes through the queue, so the view still has 4
  // until the drain.
  f.SetViewValueUpdateType(tvvuNotify);
  f.SetValue(5);
  EXPECT_EQ(view.LastShown, 4) << "notify frames are redrawn through the queue";
  EXPECT_EQ(wakeUps.load(), 1);
  ProcessValueUpdates();
  EXPECT_EQ(view.LastShown, 5);

  std::thread([&] { f.SetEnabledExt(false); }).join();
  EXPECT_EQ(view.EnabledUpdates, 0);
  ProcessValueUpdates();
  EXPECT_EQ(view.EnabledUpdates, 1);
  EXPECT_FALSE(view.LastEnabledExt);
  f.SetEnabledExt(false);
  EXPECT_EQ(view.EnabledUpdates, 1) << "no change, no update";
  // A change of read-only also reaches the view through UpdateEnabled, and at once: notify mode,
  // still on here, does not delay it.
  f.SetReadOnly(true);
  EXPECT_EQ(view.EnabledUpdates, 2);
  f.SetView(nullptr);
}

TEST_F(ValueFrameTest, ADestroyedFrameLeavesNothingInTheQueue) {
  CountWakeUps();
  auto gone = std::make_unique<TFrameSimulatorValue>();
  TRecordingView goneView(*gone);
  gone->SetView(&goneView);
  TFrameSimulatorValue kept;
  TRecordingView keptView(kept);
  kept.SetView(&keptView);
  // Value and enabled state are queued as separate entries, so two belong to the first cell and
  // one to the other.
  std::thread([&] {
    gone->SetValue(1);
    kept.SetValue(2);
    gone->SetEnabledExt(false);
  }).join();
  EXPECT_EQ(PendingValueUpdateCount(), 3u);
  // The destructor takes both entries of this cell out of the queue. Had one stayed, the drain
  // would call a view whose cell reference is dangling.
  gone.reset();
  EXPECT_EQ(PendingValueUpdateCount(), 1u);
  ProcessValueUpdates();
  EXPECT_EQ(keptView.Shown, 1);
  EXPECT_EQ(goneView.Shown, 0);
  kept.SetView(nullptr);
}

// Values are set from workers while the GUI thread drains and listeners are added and removed; run under
// ThreadSanitizer this shows that value, listener list and queue are shared safely.
TEST_F(ValueFrameTest, WorkersSetValuesWhileTheGuiThreadDrainsAndAddsListeners) {
  CountWakeUps();
  constexpr int kFrames = 8;
  std::vector<std::unique_ptr<TFrameSimulatorValue>> frames;
  std::vector<std::unique_ptr<TRecordingView>> views;
  for (int i = 0; i < kFrames; ++i) {
    frames.push_back(std::make_unique<TFrameSimulatorValue>());
    views.push_back(std::make_unique<TRecordingView>(*frames.back()));
    frames.back()->SetView(views.back().get());
  }
  // Listeners run on the thread that sets the value, so several workers may count at once.
  std::atomic<long> heard{0};
  std::atomic<int> running{3};
  std::atomic<bool> go{false};
  std::vector<std::thread> workers;
  for (int w = 0; w < 3; ++w)
    workers.emplace_back([&, w] {
      while (!go) std::this_thread::yield();
      for (int n = 1; n <= 3000; ++n) {
        // The offset w spreads the workers over the cells: at n = 1 they set cells 1, 2 and 3.
        // Over the run each worker visits all eight, so every cell is shared.
        TFrameSimulatorValue& f = *frames[(n + w) % kFrames];
        f.SetValue(n * 10 + w);
        // Switches the flag off at n = 100, on at 200 and so on, which puts enabled updates into
        // the queue beside the value updates.
        if (n % 100 == 0) f.SetEnabledExt(n % 200 == 0);
        double mn, mx;
        f.GetRange(mn, mx);
        (void)f.GetEnabledExt();
      }
      --running;
    });
  int round = 0;
  while (running > 0) {
    ProcessValueUpdates();
    TFrameSimulatorValue& f = *frames[round % kFrames];
    f.AddOnChange(&heard, "count" + std::to_string(round % 4),
                  [&](TFrameSimulatorValue*, double) { heard.fetch_add(1, std::memory_order_relaxed); });
    if (round % 3 == 0) f.RemoveOnChange(&heard, "count" + std::to_string((round + 1) % 4));
    (void)f.AsString();
    ++round;
    go = true;  // the workers start once the first listener is in
    std::this_thread::yield();
  }
  for (auto& t : workers) t.join();
  // A worker may queue an update after the loop's last drain. Only a drain after the joins is
  // certain to leave the queue empty and each view on the final value.
  ProcessValueUpdates();
  EXPECT_EQ(PendingValueUpdateCount(), 0u);
  for (int i = 0; i < kFrames; ++i) {
    EXPECT_EQ(views[i]->LastShown, frames[i]->GetValue()) << "the last drain shows the value now";
    frames[i]->SetView(nullptr);
  }
  EXPECT_GT(heard.load(), 0);
}

TEST_F(ValueFrameTest, PrefixMakesInnerFramesPersistUnderTheCompositeName) {
  TFrameSimulatorValue level, capacity;
  level.SetItem("Level");
  capacity.SetItem("Capacity");
  TRecordingView view(level);
  level.SetView(&view);
  // The prefix is joined to the item with a dot, and an attached view hears of it through one
  // ItemChanged. A cell without a view, like capacity, is renamed all the same.
  PrefixValueFrameSaveNames({&level, &capacity}, "Tank3");
  EXPECT_EQ(level.GetItem(), "Tank3.Level");
  EXPECT_EQ(capacity.GetItem(), "Tank3.Capacity");
  EXPECT_EQ(view.ItemChanges, 1);
  // "+" selects the default section Controls; another name is used as the section itself.
  EXPECT_EQ(level.GetIniItemPath("+"), "Controls.Tank3.Level");
  EXPECT_EQ(level.GetIniItemPath("Other"), "Other.Tank3.Level");
  level.SetView(nullptr);

  // The cell's item is the LinkID of its data source.
  TSimulatorValueDataSource source(&level);
  EXPECT_EQ(source.GetLinkID(), "Tank3.Level");
  // The data source reads through its pointer to the cell, so values set after it was built are
  // seen as well.
  level.SetValue(0.25);
  level.SetEnabledExt(false);
  EXPECT_EQ(source.GetValue(), 0.25);
  EXPECT_FALSE(source.GetEnabledExt());
}

TEST_F(ValueFrameTest, ShownTextFollowsTheSelectedUnitOfTheKind) {
  TFrameSimulatorValue speed;
  speed.SetDataType(DT_VesselSpeed);
  speed.ViewProperties().SetResolution(0.1);
  TRecordingView view(speed);
  speed.SetView(&view);
  ASSERT_TRUE(SetDataTypeUnit(DT_VesselSpeed, "kn"));
  // 10 kn is stored as about 5.14 m/s, and the resolution of 0.1 gives the text one decimal.
  speed.SetValue(10 * 1852.0 / 3600);
  EXPECT_EQ(view.LastText, "10.0");
  EXPECT_EQ(view.LastUnit, "kn");
  const int before = view.Shown;
  // The unit is changed for the whole kind and no value is set, yet the cell redraws: the same
  // stored number now reads "5.1".
  ASSERT_TRUE(SetDataTypeUnit(DT_VesselSpeed, "m/s"));
  EXPECT_GT(view.Shown, before) << "a new display unit redraws the value";
  char expected[32];
  std::snprintf(expected, sizeof expected, "%.1f", 10 * 1852.0 / 3600);
  EXPECT_EQ(view.LastText, expected);
  EXPECT_EQ(view.LastUnit, "m/s");
  SetDataTypeUnit(DT_VesselSpeed, "kn");

  // Whole view properties assigned: copied, and the value shown with them at once.
  TValueViewProperties fixed;
  // A unit fixed in the view properties wins over the one selected for the kind, which is kn again
  // by now. 10 kn then shows as 18.5 km/h.
  fixed.SetValueUnit("km/h");
  fixed.SetResolution(0.1);
  const int shownBefore = view.Shown;
  speed.SetValueViewProperties(fixed);
  EXPECT_GT(view.Shown, shownBefore);
  EXPECT_EQ(speed.ValueViewProperties().ValueUnit(), "km/h");
  EXPECT_EQ(view.LastUnit, "km/h");
  std::snprintf(expected, sizeof expected, "%.1f", 10 * 1.852);
  EXPECT_EQ(view.LastText, expected);

  // A fixed unit the kind does not know is cleared.
  speed.ViewProperties().SetValueUnit("furlong");
  EXPECT_EQ(speed.ViewProperties().ValueUnit(), "");
  // SelectedUnit is null although the kind has kn selected, so it reports only a unit that the
  // cell itself has fixed.
  EXPECT_EQ(speed.SelectedUnit(), nullptr);
  speed.SetView(nullptr);
}

// A view with a layout of its own overrides Assign and the two separations; whoever holds it as the base class
// reaches its versions, and deleting it through the base ends the derived object too.
class TLaidOutViewProperties : public TValueViewProperties {
 public:
  explicit TLaidOutViewProperties(std::vector<std::string>& calls) : FCalls(calls) {}
  ~TLaidOutViewProperties() override { FCalls.push_back("destroyed"); }
  // The base version copies without going through the virtual separation setters; otherwise the
  // expected call list would hold more than "Assign" for this step.
  void Assign(const TValueViewProperties& source) override {
    FCalls.push_back("Assign");
    TValueViewProperties::Assign(source);
  }
  // Doubles the number so that the getter shows which version ran: 3 reads back as 6, where the
  // base class alone would give 3.
  void SetValueUnitSeparation(int v) override {
    FCalls.push_back("SetValueUnitSeparation " + std::to_string(v));
    TValueViewProperties::SetValueUnitSeparation(2 * v);
  }
  // Adds one for the same purpose, so 4 reads back as 5.
  void SetValueUnitTopSeparation(int v) override {
    FCalls.push_back("SetValueUnitTopSeparation " + std::to_string(v));
    TValueViewProperties::SetValueUnitTopSeparation(v + 1);
  }

 private:
  std::vector<std::string>& FCalls;
};

TEST_F(ValueFrameTest, ViewPropertiesOverridesAreReachedThroughTheBase) {
  std::vector<std::string> calls;
  TValueViewProperties source;
  source.SetValueUnit("km/h");
  {
    std::unique_ptr<TValueViewProperties> props = std::make_unique<TLaidOutViewProperties>(calls);
    TValueViewProperties& base = *props;
    base.Assign(source);
    base.SetValueUnitSeparation(3);
    base.SetValueUnitTopSeparation(4);
    EXPECT_EQ(base.ValueUnit(), "km/h");
    EXPECT_EQ(base.ValueUnitSeparation(), 6);
    EXPECT_EQ(base.ValueUnitTopSeparation(), 5);
  }
  // Compared after the block has ended, because "destroyed" is recorded only when the unique_ptr
  // deletes the object through its base class.
  EXPECT_EQ(calls, (std::vector<std::string>{"Assign", "SetValueUnitSeparation 3", "SetValueUnitTopSeparation 4",
                                             "destroyed"}));
}

TEST_F(ValueFrameTest, OnlyIntegerAndOnlyPositiveRejectTypedText) {
  TFrameSimulatorValue f;
  f.ViewProperties().SetOnlyInteger(true);
  f.ViewProperties().SetOnlyPositive(true);
  double v = 9;
  EXPECT_TRUE(f.ParseViewText("12", v));
  EXPECT_EQ(v, 12);
  // The marker 9 shows that a refused text leaves the output untouched, whether it is a fraction,
  // negative or no number.
  v = 9;
  EXPECT_FALSE(f.ParseViewText("1.5", v));
  EXPECT_FALSE(f.ParseViewText("-3", v));
  EXPECT_FALSE(f.ParseViewText("abc", v));
  EXPECT_EQ(v, 9);

  // A rejected entry through a control leaves the value and reports it.
  f.SetValue(4);
  // Only the address matters: it identifies the control that makes the change.
  const int control = 0;
  // The callback returns false for "x", so the cell keeps 4 and OK turns false. The next accepted
  // entry sets OK again.
  EXPECT_FALSE(f.ControlValueChanged(&control, [&](double& out) { return f.ParseViewText("x", out); }));
  EXPECT_FALSE(f.OK());
  EXPECT_EQ(f.GetValue(), 4);
  EXPECT_TRUE(f.ControlValueChanged(&control, [&](double& out) { return f.ParseViewText("6", out); }));
  EXPECT_TRUE(f.OK());
  EXPECT_EQ(f.GetValue(), 6);
  // The changing control is not remembered after the call; the pointer is null again once
  // ControlValueChanged has returned.
  EXPECT_EQ(f.ChangerControl(), nullptr);
}

}  // namespace
}  // namespace tidewell
