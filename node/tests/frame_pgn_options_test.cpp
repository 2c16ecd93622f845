// A sendable PGN row: its schedule on whole microseconds, preparing and sending, immediate sends, edits and
// option changes, and the row list that queues changes for the owner's thread.

#include "node/frame_pgn_options.h"

#include "messages/data_sources.h"
#include "node/tests/sim_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace tidewell {
namespace {

class SendableRow : public simtest::SimFixture {
 protected:
  // A row whose message counts its builds in its data byte.
  std::unique_ptr<TFramePGNOptions> MakeRow(double period, double offset, uint8_t source = 100) {
    auto row = TFramePGNOptions::Create2(
        "Heading rapid (HDG)", source, 2, 127250, period,
        [this](TFramePGNOptions&, uint8_t src, IRawMessagePtr& msg, PGN64 pgn, uint8_t pri, uint8_t dst) {
          auto m = std::make_shared<TN2kMessage>();
          m->StartMsg(src, dst, pri, static_cast<int32_t>(pgn));
          m->AddByte(static_cast<uint8_t>(++builds));
          m->EndMsg();
          msg = m;
        },
        [this](TFramePGNOptions&, TPGNOptionChange c) { changes.push_back(c); });
    row->Edits.SendOffset = offset;
    row->ApplyEdits();
    row->SetPGNEnabled(true);
    return row;
  }
  // One sender pass over the row at time t: what it sends and its next time.
  double Pass(TFramePGNOptions& row, double t) {
    row.BuildMessageToSend(t);
    return row.SendBuildedMessage(t);
  }
  int builds = 0;
  std::vector<TPGNOptionChange> changes;
};

TEST_F(SendableRow, KeepsItsPhaseAndRealignsWhenItFallsBehind) {
  auto row = MakeRow(0.1, 0.005);
  EXPECT_DOUBLE_EQ(row->InitNextSend(10.0234), 10.105);
  EXPECT_DOUBLE_EQ(Pass(*row, 10.05), 10.105);
  EXPECT_EQ(sender.Count(), 0u);
  EXPECT_DOUBLE_EQ(Pass(*row, 10.105), 10.205);
  EXPECT_DOUBLE_EQ(Pass(*row, 10.2051), 10.305);
  EXPECT_EQ(sender.Count(), 2u);
  EXPECT_DOUBLE_EQ(Pass(*row, 10.63), 10.705) << "late: one send, then the next slot";
  auto s = sender.Take();
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[2].Destination, 255);
  EXPECT_EQ(s[2].Source, 100);
  EXPECT_EQ(s[2].Data, "03") << "built once per due time";

  // Exact multiples: the next whole period after 10.0 is 10.1, however 10.0 / 0.1 rounds in doubles.
  auto exact = MakeRow(0.1, 0);
  EXPECT_DOUBLE_EQ(exact->InitNextSend(10.0), 10.1);
  EXPECT_DOUBLE_EQ(exact->InitNextSend(0.3), 0.4);
  EXPECT_DOUBLE_EQ(exact->SetNextSend(true, 0.7), 0.8);
  auto slow = MakeRow(1.0, 0.003);
  EXPECT_DOUBLE_EQ(slow->InitNextSend(12.9999), 13.003);
  auto off = MakeRow(0, 0);
  EXPECT_DOUBLE_EQ(off->InitNextSend(5), 1005);
}

TEST_F(SendableRow, UntickingDropsThePreparedMessage) {
  auto row = MakeRow(0.1, 0.005);
  row->InitNextSend(10.0);
  row->BuildMessageToSend(10.105);
  EXPECT_TRUE(row->HasPreparedMessage());
  row->SetPGNEnabled(false);
  Pass(*row, 10.205);
  EXPECT_FALSE(row->HasPreparedMessage());
  Pass(*row, 10.305);
  EXPECT_EQ(sender.Count(), 0u);
  row->SetPGNEnabled(true);
  Pass(*row, 10.405);
  EXPECT_EQ(sender.Count(), 1u);
}

TEST_F(SendableRow, APeriodChangeSkipsOnePassAndRealigns) {
  auto row = MakeRow(0.1, 0.005);
  row->InitNextSend(10.0);
  Pass(*row, 10.105);
  sender.Take();
  row->Edits.SendDelay = 0.5;
  row->ApplyEdits();
  EXPECT_EQ(row->NextSend(), -1);
  EXPECT_DOUBLE_EQ(Pass(*row, 10.21), 10.505);
  EXPECT_EQ(sender.Count(), 0u);
  EXPECT_DOUBLE_EQ(Pass(*row, 10.505), 11.005);
  EXPECT_EQ(sender.Count(), 1u);
}

TEST_F(SendableRow, ANegativeOffsetEditKeepsTheCurrentOffset) {
  ResetSendOffsetCounter();
  auto first = MakeRow(1, -1);
  auto row = MakeRow(1, -1);
  EXPECT_DOUBLE_EQ(first->SendOffset(), 0.0);
  EXPECT_DOUBLE_EQ(row->SendOffset(), 0.001) << "offsets come 1 ms apart in creation order";
  EXPECT_DOUBLE_EQ(row->Edits.SendOffset, 0.001) << "the edit shows the offset kept";
  row->Edits.SendOffset = 0.25;
  row->ApplyEdits();
  EXPECT_DOUBLE_EQ(row->SendOffset(), 0.25);
  row->Edits.SendOffset = -1;
  row->ApplyEdits();
  EXPECT_DOUBLE_EQ(row->SendOffset(), 0.25);
  EXPECT_DOUBLE_EQ(row->Edits.SendOffset, 0.25);
}

TEST_F(SendableRow, ImmediateSendsLeaveTheSchedule) {
  auto row = MakeRow(1, 0.003);
  row->InitNextSend(20.5);
  EXPECT_DOUBLE_EQ(row->SendMessage(true, 20.6), 21.003);
  auto s = sender.Take();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].Destination, 255);
  EXPECT_DOUBLE_EQ(row->SendMessage(false, 20.7), 21.003);
  EXPECT_EQ(sender.Count(), 0u);
  EXPECT_DOUBLE_EQ(row->SendMessage(false, 21.1), 22.003);
  EXPECT_EQ(sender.Take().size(), 1u);
  row->SendMessage(uint8_t{35});
  s = sender.Take();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].Destination, 35);
  row->SetPGNEnabled(false);
  row->SendMessage(uint8_t{35});
  EXPECT_EQ(sender.Count(), 0u);
}

TEST_F(SendableRow, ARowOfADisabledDeviceStaysQuiet) {
  TN2kSimulatorDevices set;
  InstallN2kSimulatorDevices(&set);
  auto d = MakeDevice(100, 1);
  set.AddDevice(d);
  auto row = MakeRow(0.1, 0);
  ASSERT_EQ(row->Device(), d.get());
  d->StartAddressClaim(true);
  sender.Take();
  row->InitNextSend(1.0);
  Pass(*row, 1.1);
  EXPECT_EQ(sender.Count(), 0u) << "the device's claim has not settled";
  Settle();
  Pass(*row, 1.2);
  EXPECT_EQ(sender.Take().size(), 1u);
  d->SetEnabled(false);
  Pass(*row, 1.3);
  row->SendMessage(uint8_t{35});
  EXPECT_EQ(sender.Count(), 0u);
  set.RemoveDevice(d);
  EXPECT_EQ(row->Device(), nullptr);
}

TEST_F(SendableRow, RowsAndDevicesNeverKeepLinksToWhatIsGone) {
  TN2kSimulatorDevices set;
  InstallN2kSimulatorDevices(&set);
  auto d = MakeDevice(100, 1);
  set.AddDevice(d);
  auto a = MakeRow(1, 0);
  auto b = MakeRow(1, 0);
  EXPECT_EQ(d->PGNHandlerCount(), 2u);
  a.reset();
  EXPECT_EQ(d->PGNHandlerCount(), 1u);
  set.RemoveDevice(d);
  d.reset();
  EXPECT_EQ(b->Device(), nullptr);
  auto e = std::make_shared<TN2kSimulatorDevice>();
  set.LinkPGNHandlerToDevice(e.get(), b.get());
  e.reset();  // a device freed outside the set
  EXPECT_EQ(b->Device(), nullptr);
}

// A value the bus writes into the optional value (a group-function command, on a receive thread) is never
// overwritten by what the widget held before it: until the widget has shown each value written, applying the edits
// keeps the row's value, whatever the edit was set to meanwhile (the widget reading its stored text again); once
// shown, the edit is applied as usual. A widget that goes leaves no notice waiting.
TEST_F(SendableRow, AnOptionalValueTheBusWroteOutlivesTheEditUntilShown) {
  auto row = MakeRow(1, -1);
  row->UseOptional("Reference", "", -1.1, -10, 10, 1);
  std::vector<std::thread::id> told;
  row->SetOnOptionalValueSet([&] { told.push_back(std::this_thread::get_id()); });
  std::thread::id bus;
  std::thread receive([&] {
    bus = std::this_thread::get_id();
    row->SetOptionalValue(0.4);
    row->SetOptionalValue(0.6);
  });
  receive.join();
  EXPECT_EQ(told, (std::vector<std::thread::id>{bus, bus})) << "told on the writing thread, once a value";
  EXPECT_EQ(row->GetOptionalValue(), 0.6);
  row->Edits.Optional = -1.1;  // what the settings held before
  row->ApplyEdits();
  EXPECT_EQ(row->GetOptionalValue(), 0.6);
  row->OptionalValueShown();
  row->ApplyEdits();
  EXPECT_EQ(row->GetOptionalValue(), 0.6) << "the second value is not shown yet";
  row->Edits.Optional = 0.6;  // the widget shows it
  row->OptionalValueShown();
  row->Edits.Optional = 2.5;  // and the user types another
  row->ApplyEdits();
  EXPECT_EQ(row->GetOptionalValue(), 2.5);

  row->SetOptionalValue(3);
  row->SetOnOptionalValueSet(nullptr);
  row->Edits.Optional = 4;
  row->ApplyEdits();
  EXPECT_EQ(row->GetOptionalValue(), 4) << "no widget: the edit is applied";
}

// What the bus may write into a row's optional value, through its data source: a number its edit holds, kept to
// the last digit; one outside the edit's range, not whole where the edit shows no decimals, or not a number is
// refused and the row keeps its value. The source's range is the edit's, so that a group-function command hears
// "out of range".
TEST_F(SendableRow, TheOptionalValueTakesWhatItsEditHolds) {
  auto reference = MakeRow(1, -1);
  reference->UseOptional("Reference", "", -1.1, -10, 10, 1);
  auto instance = MakeRow(1, -1);
  instance->UseOptional("Instance", "", 0, 0, 10, 0);
  auto free = MakeRow(1, -1);  // no edit: any number
  const struct {
    TFramePGNOptions* row;
    double value;
    bool taken;
  } cases[] = {
      {reference.get(), 0.45, true},   {reference.get(), -10, true},  {reference.get(), 12, false},
      {reference.get(), -10.5, false}, {reference.get(), NAN, false}, {instance.get(), 3, true},
      {instance.get(), 1.5, false},    {instance.get(), 11, false},   {free.get(), 1e6, true},
      {free.get(), INFINITY, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.value));
    TFramePGNOptionsOptionalValueDataSource source(c.row);
    const double before = c.row->GetOptionalValue();
    EXPECT_EQ(source.CheckSetValue(c.value), c.taken);
    EXPECT_EQ(c.row->GetOptionalValue(), c.taken ? c.value : before);
  }
  double min = 0, max = 0;
  EXPECT_TRUE(TFramePGNOptionsOptionalValueDataSource(reference.get()).GetRange(min, max));
  EXPECT_EQ(min, -10);
  EXPECT_EQ(max, 10);
  EXPECT_FALSE(TFramePGNOptionsOptionalValueDataSource(free.get()).GetRange(min, max));
}

TEST_F(SendableRow, NamesOptionsAndOptionChanges) {
  struct {
    const char* description;
    const char* name;
  } names[] = {{"Heading rapid (HDG)", "Frame_Headingrapid"},
               {"  Wind data ", "Frame_Winddata"},
               {"Engine: rapid (1) (x)", "Frame_Enginerapid"},
               {"Battery status", "Frame_Batterystatus"}};
  for (const auto& n : names) EXPECT_EQ(MakePGNFrameName(n.description), n.name) << n.description;

  auto row = MakeRow(1, -1);
  EXPECT_EQ(row->Name(), "Frame_Headingrapid");
  EXPECT_EQ(row->PGNText(), "127250");
  row->UseOptional("Heading offset", "Offset\\nin degrees", 5, 0, 360, 1);
  EXPECT_EQ(row->OptionalEdit().Name, "EditHeading_offset");
  TFramePGNOptionsOptionalValueDataSource source(row.get());
  std::thread other([&] { row->SetOptionalValue(42.5); });
  other.join();
  EXPECT_EQ(source.GetValue(), 42.5);
  EXPECT_EQ(row->Edits.Optional, 42.5) << "a value the bus wrote is the edit's";
  row->ApplyEdits();
  EXPECT_EQ(row->GetOptionalValue(), 42.5) << "applying the edits kept it";

  changes.clear();
  row->SetSendDelay(-3);
  EXPECT_EQ(row->SendDelay(), 1.0) << "a negative period is the default";
  EXPECT_TRUE(changes.empty());
  row->SetSendDelay(2);
  row->SetSource(7);
  EXPECT_EQ(changes,
            (std::vector<TPGNOptionChange>{TPGNOptionChange::PGNoc_SendPeriod, TPGNOptionChange::PGNoc_Source}));
  row->ApplyOption(TPGNOptionChange::PGNoc_SendPeriod);
  EXPECT_EQ(row->Edits.SendDelay, 2);
  row->Edits.Priority = 5;
  row->Edits.SendDelay = 4;
  row->ResetPriorityAndDelay();
  EXPECT_EQ(row->Priority(), 2);
  EXPECT_EQ(row->SendDelay(), 1);
  EXPECT_EQ(row->Edits.SendDelay, 1);
}

// An edit outside its range (a source that is no sender's, a priority above 7, a period or offset beyond 253 s,
// a fraction where a whole number belongs) is not taken: the row keeps the value it sends with and asks the
// owner to show that value again. Values inside, boundaries included, are taken as they are.
TEST_F(SendableRow, EditsOutsideTheirRangeKeepTheValueInUse) {
  using C = TPGNOptionChange;
  const double nan = std::nan("");
  const struct {
    C field;
    double edit;
    bool taken;
  } cases[] = {
      {C::PGNoc_Source, 300, false},       {C::PGNoc_Source, 255, false},     {C::PGNoc_Source, 254, false},
      {C::PGNoc_Source, -1, false},        {C::PGNoc_Source, 12.5, false},    {C::PGNoc_Source, nan, false},
      {C::PGNoc_Source, 253, true},        {C::PGNoc_Source, 0, true},        {C::PGNoc_Priority, -4, false},
      {C::PGNoc_Priority, 8, false},       {C::PGNoc_Priority, 2.5, false},   {C::PGNoc_Priority, 7, true},
      {C::PGNoc_Priority, 0, true},        {C::PGNoc_SendPeriod, 254, false}, {C::PGNoc_SendPeriod, 1e300, false},
      {C::PGNoc_SendPeriod, nan, false},   {C::PGNoc_SendPeriod, 253, true},  {C::PGNoc_SendPeriod, 0.125, true},
      {C::PGNoc_SendOffset, 253.5, false}, {C::PGNoc_SendOffset, nan, false}, {C::PGNoc_SendOffset, 253, true}};
  const auto field = [](const TFramePGNOptions& r, C f) {
    switch (f) {
      case C::PGNoc_Source:
        return static_cast<double>(r.Source());
      case C::PGNoc_Priority:
        return static_cast<double>(r.Priority());
      case C::PGNoc_SendPeriod:
        return r.SendDelay();
      case C::PGNoc_SendOffset:
        return r.SendOffset();
    }
    return 0.0;
  };
  const auto edit = [](TFramePGNOptions& r, C f) -> std::atomic<double>& {
    switch (f) {
      case C::PGNoc_Source:
        return r.Edits.Source;
      case C::PGNoc_Priority:
        return r.Edits.Priority;
      case C::PGNoc_SendPeriod:
        return r.Edits.SendDelay;
      case C::PGNoc_SendOffset:
        break;
    }
    return r.Edits.SendOffset;
  };
  for (const auto& c : cases) {
    auto row = MakeRow(0.1, 0.005);  // source 100, priority 2
    const double before = field(*row, c.field);
    changes.clear();
    edit(*row, c.field) = c.edit;
    row->ApplyEdits();
    const std::string what = "change " + std::to_string(static_cast<int>(c.field)) + ", edit " + std::to_string(c.edit);
    if (c.taken) {
      EXPECT_EQ(field(*row, c.field), c.edit) << what;
      EXPECT_TRUE(changes.empty()) << what;
      continue;
    }
    EXPECT_EQ(field(*row, c.field), before) << what;
    EXPECT_EQ(changes, std::vector<C>{c.field}) << what;
    row->ApplyOption(c.field);
    EXPECT_EQ(edit(*row, c.field), before) << what << ": the edit shows the value in use again";
  }
}

// Whatever put a row's source at 254 or 255 (a device that lost its address takes its rows along), the row
// builds and sends nothing until it has a sender's address again.
TEST_F(SendableRow, ARowWhoseSourceIsNoSendersAddressSendsNothing) {
  auto row = MakeRow(0.1, 0);
  for (uint8_t source : {uint8_t{254}, uint8_t{255}}) {
    row->SetSourceNoLink(source);
    row->InitNextSend(1.0);
    for (double t : {1.15, 1.25, 1.35}) Pass(*row, t);
    EXPECT_FALSE(row->HasPreparedMessage()) << int{source};
    row->SendMessage(uint8_t{35});
    row->SendMessage(true, 1.36);
    EXPECT_EQ(sender.Count(), 0u) << int{source};
  }
  row->SetSourceNoLink(253);
  Pass(*row, 1.45);
  row->SendMessage(uint8_t{35});
  const auto s = sender.Take();
  ASSERT_EQ(s.size(), 2u);
  for (const auto& m : s) EXPECT_EQ(m.Source, 253);
}

// A row that has been sending and then builds nothing (its device lost its address) does not send the
// message it prepared before, from the old address, again.
TEST_F(SendableRow, ABuildThatGivesNothingLeavesNothingToSend) {
  auto row = MakeRow(0.1, 0);
  row->InitNextSend(1.0);
  Pass(*row, 1.1);
  ASSERT_EQ(sender.Count(), 1u);
  sender.Take();
  row->SetSourceNoLink(254);
  for (double t : {1.2, 1.3, 1.4}) Pass(*row, t);
  EXPECT_FALSE(row->HasPreparedMessage());
  const auto s = sender.Take();
  EXPECT_TRUE(s.empty()) << s.size() << " sent, the first from " << int{s.front().Source};
}

TEST_F(SendableRow, TheListAppliesQueuedChangesInOrderOnTheOwnersThread) {
  TN2kPGNOptionsList list;
  int posted = 0;
  list.SetOnOptionChangeQueued([&] { ++posted; });
  // A row the user added, and one of the program's.
  TFramePGNOptions* a = list.AppendN2kPGNOptions(TFramePGNOptions::Create2("A", 100, 2, 127250, 1, nullptr, nullptr));
  TFramePGNOptions* b = list.AddN2kPGNOptions("B", 101, 3, 127245, 0.5, nullptr);
  EXPECT_EQ(list.N2kPGNOptionsCount(), 2);
  EXPECT_EQ(list.N2kPGNOptions(0), a);
  EXPECT_EQ(list.N2kPGNOptions(1), b);
  EXPECT_EQ(list.N2kPGNOptions(2), nullptr);
  EXPECT_EQ(list.N2kPGNOptions(-1), nullptr);
  EXPECT_EQ(b->DefSendDelay(), 0.5);
  std::thread other([&] {
    b->SetSourceNoLink(120);
    list.QueuePGNOptionChange(*b, TPGNOptionChange::PGNoc_Source);
    a->SetSendDelay(3);
  });
  other.join();
  EXPECT_EQ(posted, 2);
  std::vector<std::string> applied;
  a->OnOptionApplied = [&](TPGNOptionChange) { applied.push_back("A"); };
  b->OnOptionApplied = [&](TPGNOptionChange) { applied.push_back("B"); };
  EXPECT_TRUE(list.ApplyNextOptionChange());
  EXPECT_EQ(b->Edits.Source, 120);
  EXPECT_TRUE(list.ApplyNextOptionChange());
  EXPECT_EQ(a->Edits.SendDelay, 3);
  EXPECT_FALSE(list.ApplyNextOptionChange());
  EXPECT_EQ(applied, (std::vector<std::string>{"B", "A"}));
  // The user's row goes; the program's stays (the program keeps pointers to it).
  EXPECT_TRUE(list.IsUserRow(a));
  EXPECT_FALSE(list.IsUserRow(b));
  EXPECT_FALSE(list.RemoveN2kPGNOptions(b));
  EXPECT_TRUE(list.RemoveN2kPGNOptions(a));
  EXPECT_FALSE(list.RemoveN2kPGNOptions(a));
  EXPECT_EQ(list.N2kPGNOptionsCount(), 1);
  EXPECT_EQ(list.N2kPGNOptions(0), b);
}

}  // namespace
// The window clears the list's callbacks as it goes, while a receive thread may be inside one of them: clearing
// waits for the call in progress, so no thread is left posting to a window that is gone.
TEST(N2kPGNOptionsListCallbacks, ClearingACallbackWaitsForACallInProgress) {
  TFramePGNOptions* row = nullptr;
  TN2kPGNOptionsList rows;
  row = rows.AddN2kPGNOptions("A", 100, 2, 127250, 1, nullptr);
  struct Case {
    const char* name;
    std::function<void(std::function<void()>)> set;
    std::function<void()> call;
  };
  const Case cases[] = {
      {"source changed", [&](std::function<void()> f) { rows.SetOnSourceChanged(std::move(f)); },
       [&] { rows.NotifySourceChanged(); }},
      {"option change queued", [&](std::function<void()> f) { rows.SetOnOptionChangeQueued(std::move(f)); },
       [&] { rows.QueuePGNOptionChange(*row, TPGNOptionChange{}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<int> inside{0};
    c.set([&inside] {
      ++inside;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      --inside;
    });
    std::thread receive(c.call);
    while (inside.load() == 0) std::this_thread::yield();
    c.set(nullptr);
    EXPECT_EQ(inside.load(), 0) << "a receive thread is still inside the callback of a window that is gone";
    receive.join();
    c.call();  // cleared: nothing is called
  }
}

}  // namespace tidewell
