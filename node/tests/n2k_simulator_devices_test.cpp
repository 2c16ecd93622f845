// The simulated device set: addresses and moves with the rows following their device, look-ups, the XML form,
// the simulator-box configuration on a real pseudo-terminal, and the answers to network-management traffic
// (requests, conflicting claims, commanded addresses) as the receive dispatcher hands it over.

#include "node/n2k_simulator_devices.h"

#include "node/n2k_message_sender.h"
#include "node/tests/sim_test_support.h"
#include "testsupport/node_harness.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <atomic>
#include <thread>

namespace tidewell {
namespace {

using simtest::OfPGN;
using simtest::Received;
using simtest::ReceivedClaim;
using simtest::ReceivedRequest;

// Each test gets a fresh device set and row list, joined as the program joins them. The tests hand
// received messages straight to the set and read what it sent from the recording sender. Take
// empties that record, so a call to Take before a step makes the next count belong to that step
// alone.
class SimulatedDeviceSet : public simtest::SimFixture {
 protected:
  void SetUp() override {
    SimFixture::SetUp();
    InstallN2kSimulatorDevices(&set);
    SetN2kPGNOptionsList(&rows);
    // The callback captures this fixture, so TearDown must clear it. Members are destroyed in
    // reverse order, so sourceChanges is gone before the set and the rows, and a late callback
    // would count into a dead object.
    rows.SetOnSourceChanged([this] { ++sourceChanges; });
  }
  void TearDown() override {
    rows.SetOnSourceChanged(nullptr);
    SimFixture::TearDown();
  }
  // Devices at the addresses given, unique numbers 1, 2, ...
  void AddDevices(std::initializer_list<int> sources) {
    // The counter runs on across calls, so devices added by separate calls still differ in unique
    // number, and with it in NAME. Adding 100 and then 101 gives them the numbers 1 and 2.
    for (int s : sources) set.AddDevice(MakeDevice(static_cast<uint8_t>(s), ++unique));
  }
  // The program's own row, or one the user added (which may be removed again).
  TFramePGNOptions* AddRow(uint8_t source, uint32_t pgn, bool ticked = true, bool user = false) {
    TFramePGNOptions* row = simtest::AddOneByteRow(rows, "Row " + std::to_string(pgn), source, pgn, 1.0, 0x42, user);
    row->SetPGNEnabled(ticked);
    return row;
  }

  TN2kPGNOptionsList rows;  // made before the set, so it outlives the set's links
  TN2kSimulatorDevices set;
  uint32_t unique = 0;
  // Atomic because the last test moves devices on a second thread, and the callback may run there.
  std::atomic<int> sourceChanges{0};
};

TEST_F(SimulatedDeviceSet, NextFreeSourceWalksUpAndWrapsOnlyFromTheTop) {
  AddDevices({100, 101, 102, 103, 104, 105});
  // The walk starts just above the device's own address: 101 to 105 are taken, so 106 comes back.
  // The free addresses below 100 are not considered.
  EXPECT_EQ(set.GetNextFreeSource(*set.DeviceBySource(100)), 106);
  EXPECT_EQ(set.GetNextFreeSource(*set.DeviceBySource(103)), 106);

  TN2kSimulatorDevices full;
  // Fills 0 to 251, which is 252 devices. The unique number is the address plus one, so the device
  // at 0 gets 1.
  for (int s = 0; s <= 251; ++s) full.AddDevice(MakeDevice(static_cast<uint8_t>(s), static_cast<uint32_t>(s + 1)));
  EXPECT_EQ(full.GetNextFreeSource(*full.DeviceBySource(251)), 251) << "from the top the walk stops at itself";
  // From 10 the walk passes 11 to 251, all taken, and gives 254 instead of wrapping to 0. Only a
  // device at 251 or 254 goes on from the bottom.
  EXPECT_EQ(full.GetNextFreeSource(*full.DeviceBySource(10)), 254) << "nothing free above 10";

  auto lost = MakeDevice(254, 999);
  set.AddDevice(lost);
  AddDevices({0, 1});
  EXPECT_EQ(set.GetNextFreeSource(*lost), 2) << "from 254 the lowest free address";
}

TEST_F(SimulatedDeviceSet, MovesKeepTheTableAndTheRowsInStep) {
  AddDevices({100, 101});
  auto d = set.DeviceBySource(100);
  TFramePGNOptions* own = AddRow(100, 127250);
  // No device is at 120 yet, so this row stays without one until the move to 120 below picks it
  // up.
  TFramePGNOptions* waiting = AddRow(120, 127245);
  TFramePGNOptions* other = AddRow(101, 130306);
  EXPECT_EQ(own->Device(), d.get());
  EXPECT_EQ(waiting->Device(), nullptr);

  set.MoveDevice(d.get(), 101);
  EXPECT_EQ(d->Source(), 100) << "an occupied address changes nothing";
  EXPECT_EQ(set.DeviceBySource(100), d);

  sender.Take();
  set.MoveDevice(d.get(), 120);
  EXPECT_EQ(set.DeviceBySource(100), nullptr);
  EXPECT_EQ(set.DeviceBySource(120), d);
  EXPECT_EQ(own->Source(), 120);
  EXPECT_EQ(waiting->Device(), d.get()) << "rows of the new address attach to the device";
  EXPECT_EQ(other->Device(), set.DeviceBySource(101).get());
  auto claims = OfPGN(sender.Take(), 60928);
  ASSERT_EQ(claims.size(), 1u) << "a moved device claims at once";
  EXPECT_EQ(claims[0].Source, 120);

  set.MoveDevice(d.get(), 121);
  EXPECT_EQ(own->Source(), 121);
  EXPECT_EQ(waiting->Source(), 121) << "attached rows follow their device";
  // The count covers the row that moved along from 100 and the one that was waiting at 120. The
  // row of 101 belongs to the other device.
  EXPECT_EQ(d->PGNHandlerCount(), 2u);

  sender.Take();
  set.MoveDevice(d.get(), 254);
  EXPECT_EQ(set.DeviceBySource(121), nullptr);
  claims = OfPGN(sender.Take(), 60928);
  ASSERT_EQ(claims.size(), 1u);
  EXPECT_EQ(claims[0].Source, 254) << "a forced claim at 254: cannot claim";
}

TEST_F(SimulatedDeviceSet, LookUpsByNameSkipDisabledDevices) {
  AddDevices({100, 101});
  auto d = set.DeviceBySource(101);
  const uint64_t name = d->GetNAME();
  EXPECT_EQ(set.DeviceByName(name), d);
  d->SetEnabled(false);
  EXPECT_EQ(set.DeviceByName(name), nullptr);
  EXPECT_EQ(set.DeviceBySource(101), d) << "by address disabled devices count";
  EXPECT_FALSE(set.IsDeviceEnabled(101));
  EXPECT_TRUE(set.IsDeviceReady(50)) << "an address without a device is ready";
  set.EnableAll();
  EXPECT_TRUE(d->Enabled());
  set.DisableAll();
  EXPECT_FALSE(set.IsDeviceEnabled(100));
  set.EnableAll();
  // A renewed NAME is found at once.
  auto e = set.DeviceBySource(100);
  // The unique number is part of the NAME, so this changes the key of the look-up. The set must
  // not go on using a NAME it noted when the device was added.
  e->SetUniqueNumber(777);
  EXPECT_EQ(set.DeviceByName(e->GetNAME()), e);
  // The message layer sees the same devices.
  EXPECT_EQ(N2kSimulatorDeviceBySource(100).get(), e.get());
  EXPECT_EQ(N2kSimulatorNetwork(), &set);
}

TEST_F(SimulatedDeviceSet, LoadsDevicesAndSkipsComments) {
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(
      "<Devices><!-- two devices --><Device Source=\"10\"/><Device Source=\"11\" Enabled=\"0\"/></Devices>"));
  TN2kSimulatorDevices loaded(doc.first_child());
  ASSERT_EQ(loaded.DeviceCount(), 2);
  EXPECT_EQ(loaded.Device(0)->Source(), 10);
  EXPECT_FALSE(loaded.Device(1)->Enabled());
  // An index past the end gives null, so callers can probe for the end of the list.
  EXPECT_EQ(loaded.Device(2), nullptr);

  pugi::xml_document out;
  pugi::xml_node root = out.append_child("Devices");
  // Writing the loaded set out and reading it back must keep the order, the addresses and the
  // NAME, although the first text gave nothing but Source and Enabled.
  loaded.AddDeviceDescriptions(root);
  TN2kSimulatorDevices again(root);
  ASSERT_EQ(again.DeviceCount(), 2);
  EXPECT_EQ(again.Device(1)->Source(), 11);
  EXPECT_EQ(again.Device(1)->GetNAME(), loaded.Device(1)->GetNAME());
}

TEST_F(SimulatedDeviceSet, RequestsAreAnsweredToTheRequester) {
  AddDevices({100, 101, 102});
  set.DeviceBySource(101)->SetRespondToRequests(false);
  Settle();
  AddRow(100, 127250, false);
  AddRow(102, 127245, true);

  // The request comes from 35 and goes to everyone (255). Of the three devices 101 is told not to
  // respond, which leaves 100 and 102. Each answers to 35 alone, with the 134 bytes of product
  // information.
  set.HandleIsoRequest(*ReceivedRequest(35, 255, 126996));
  auto s = sender.Take();
  ASSERT_EQ(s.size(), 2u);
  for (const auto& m : s) {
    EXPECT_EQ(m.PGN, 126996u);
    EXPECT_EQ(m.Destination, 35);
    EXPECT_EQ(m.Len, 134u);
  }
  EXPECT_EQ(s[0].Source, 100);
  EXPECT_EQ(s[1].Source, 102);

  set.HandleIsoRequest(*ReceivedRequest(35, 100, 127250));
  s = sender.Take();
  ASSERT_EQ(s.size(), 1u) << "the row for 127250 is not ticked";
  EXPECT_EQ(s[0].PGN, 59392u);
  EXPECT_EQ(s[0].Source, 100);
  EXPECT_EQ(s[0].Destination, 35);
  // An ISO acknowledgement: control byte 01 means refused, and the last three bytes repeat the
  // requested PGN, low byte first. 127250 is 0x1F112, hence 12 F1 01.
  EXPECT_EQ(s[0].Data, "01 FF FF FF FF 12 F1 01");

  set.HandleIsoRequest(*ReceivedRequest(35, 255, 127250));
  EXPECT_EQ(sender.Count(), 0u) << "a broadcast request is not refused";

  set.HandleIsoRequest(*ReceivedRequest(35, 102, 127245));
  s = sender.Take();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].PGN, 127245u);
  EXPECT_EQ(s[0].Destination, 35);

  set.HandleIsoRequest(*ReceivedRequest(35, 101, 126996));
  set.HandleIsoRequest(*ReceivedRequest(35, 77, 126996));
  EXPECT_EQ(sender.Count(), 0u) << "a device that does not answer, and an address without a device";

  // Both requests are made before the sends are taken, so the order counts: first the claim, then
  // the two PGN lists. The first data byte tells the lists apart, 00 for transmitted PGNs and 01
  // for received ones.
  set.HandleIsoRequest(*ReceivedRequest(35, 102, 60928));
  set.HandleIsoRequest(*ReceivedRequest(35, 102, 126464));
  s = sender.Take();
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0].PGN, 60928u);
  EXPECT_EQ(s[1].PGN, 126464u);
  EXPECT_EQ(s[1].Destination, 35);
  EXPECT_EQ(s[2].Data.substr(0, 2), "01");
  // 126993 is on the transmit list, yet its request is refused: no row sends it.
  set.HandleIsoRequest(*ReceivedRequest(35, 102, 126993));
  s = sender.Take();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].PGN, 59392u);
}

TEST_F(SimulatedDeviceSet, ClaimConflictsAreWonOrLostByName) {
  AddDevices({100, 101});
  set.StartAddressClaim(true);
  Settle();
  auto d = set.DeviceBySource(100);
  TFramePGNOptions* row = AddRow(100, 127250);
  sender.Take();

  set.HandleIsoAddressClaim(*ReceivedClaim(100, d->GetNAME()));
  EXPECT_EQ(sender.Count(), 0u) << "our own claim seen again";

  // In an address claim the lower number wins. One above our NAME loses, so the device repeats its
  // claim and stays. One below it, further down, drives the device off 100.
  set.HandleIsoAddressClaim(*ReceivedClaim(100, d->GetNAME() + 1));
  auto s = sender.Take();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].PGN, 60928u);
  EXPECT_EQ(s[0].Source, 100) << "the lower NAME keeps its address";
  EXPECT_EQ(sourceChanges, 0);

  set.HandleIsoAddressClaim(*ReceivedClaim(100, d->GetNAME() - 1));
  EXPECT_EQ(d->Source(), 102) << "101 is taken";
  EXPECT_EQ(row->Source(), 102);
  s = OfPGN(sender.Take(), 60928);
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].Source, 102);
  EXPECT_EQ(sourceChanges, 1);
  // The device remembers where its series of lost claims began. That is how it can tell when it
  // has tried a whole round.
  EXPECT_EQ(d->ClaimStartAddress(), 100);
}

TEST_F(SimulatedDeviceSet, LosingEverywhereEndsAtCannotClaim) {
  AddDevices({100});
  auto d = set.DeviceBySource(100);
  set.StartAddressClaim(true);
  int rounds = 0;
  while (d->Source() != 254 && rounds < 300) {
    // A NAME of 0 beats the device at whatever address it holds, so each pass costs it one
    // address. From 100 it takes 151 passes to reach 251 and 100 more to get from 0 to 99. The
    // 252nd would lead back to 100, so it goes to 254.
    set.HandleIsoAddressClaim(*ReceivedClaim(d->Source(), 0));
    ++rounds;
  }
  EXPECT_EQ(d->Source(), 254);
  EXPECT_EQ(rounds, 252) << "101 .. 251, 0 .. 99, then back at 100";
  auto claims = OfPGN(sender.Take(), 60928);
  ASSERT_FALSE(claims.empty());
  EXPECT_EQ(claims.back().Source, 254);
  // Cannot claim carries the same data as a normal claim, the device's NAME. Only the source
  // address 254 marks it.
  EXPECT_EQ(claims.back().Data, simtest::HexOf([&] {
              TN2kMessage m;
              d->InitIsoAddressClaimMsg(m);
              return std::vector<uint8_t>(m.Data().begin(), m.Data().end());
            }()));
  // A claim from elsewhere leaves a device at 254 alone; a move away ends the series.
  set.MoveDevice(d.get(), 140);
  // 255 stands for no series under way, so the next conflict sets a new starting point.
  EXPECT_EQ(d->ClaimStartAddress(), 255);
}

// Once a device has settled at the address it moved to, a later conflict series starts from there: it gives up
// only after a whole round, so the address it first left is tried again.
TEST_F(SimulatedDeviceSet, ALaterConflictSeriesStartsFromTheSettledAddress) {
  AddDevices({100});
  set.StartAddressClaim(true);
  set.HandleIsoAddressClaim(*ReceivedClaim(100, 0));
  auto claims = OfPGN(sender.Take(), 60928);
  ASSERT_FALSE(claims.empty());
  ASSERT_EQ(claims.back().Source, 101);

  // Settled at 101: asked on the bus, it states its claim there.
  Settle();
  set.HandleIsoRequest(*ReceivedRequest(35, 101, 60928));
  claims = OfPGN(sender.Take(), 60928);
  ASSERT_EQ(claims.size(), 1u);
  ASSERT_EQ(claims[0].Source, 101);

  // Every claim it makes meets a stronger one at once, until it claims "cannot claim" (254).
  std::vector<int> tried;
  // Follows the device through the claims it sends, as another node on the bus would, and not
  // through its Source.
  uint8_t at = 101;
  for (int guard = 0; at != 254 && guard < 300; ++guard) {
    set.HandleIsoAddressClaim(*ReceivedClaim(at, 0));
    claims = OfPGN(sender.Take(), 60928);
    ASSERT_FALSE(claims.empty());
    at = static_cast<uint8_t>(claims.back().Source);
    tried.push_back(at);
  }
  ASSERT_EQ(at, 254);
  // Guards the index below: with fewer than two entries, size minus 2 would wrap around or miss
  // the last address tried.
  ASSERT_GE(tried.size(), 2u);
  // From 101 the walk runs 102 to 251, then 0 to 100, then 254. Had the series still counted from
  // 100, it would have given up after 99.
  EXPECT_EQ(tried[tried.size() - 2], 100) << "the round ends back at 101, after 100 was tried";
}

TEST_F(SimulatedDeviceSet, OnlyAMultiFrameCommandedAddressMovesADevice) {
  AddDevices({100, 101});
  Settle();
  auto d = set.DeviceBySource(100);
  auto commanded = [&](uint64_t name, uint8_t address, bool nineBytes) {
    std::initializer_list<uint8_t> dummy{};
    (void)dummy;
    auto m = std::make_shared<TN2kMessage>("N2k in", TN2kMessage::DefaultCapacity);
    // The command is broadcast and picks its device by the NAME in the data. NAME and address make
    // nine bytes, one more than a CAN frame holds, so a complete command needs a multi-frame
    // transfer.
    m->StartMsg(35, 255, 6, 65240);
    m->Add8ByteUInt(name);
    if (nineBytes) m->AddByte(address);
    m->EndMsg();
    set.HandleCommandedAddress(*m);
  };
  commanded(d->GetNAME(), 50, false);
  EXPECT_EQ(d->Source(), 100);
  auto s = sender.Take();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].PGN, 60928u) << "without an address the device restates its claim";

  commanded(d->GetNAME(), 50, true);
  EXPECT_EQ(d->Source(), 50) << "nine data bytes came in several frames";
  EXPECT_EQ(sourceChanges, 1);
  // 252 lies above 251, the highest address a device can claim, so the command is ignored.
  commanded(d->GetNAME(), 252, true);
  EXPECT_EQ(d->Source(), 50);
  // A device told not to respond to requests ignores a commanded address too: it neither moves nor
  // restates its claim.
  d->SetRespondToRequests(false);
  sender.Take();
  commanded(d->GetNAME(), 60, true);
  EXPECT_EQ(d->Source(), 50);
  EXPECT_EQ(sender.Count(), 0u);
}

TEST_F(SimulatedDeviceSet, TheBoxHearsTheSourcesOnlyWhileRunningWithABox) {
  CreateProtocolHandlers();
  test::PtyPair pty;
  ASSERT_TRUE(pty.Ok()) << pty.Error();
  std::string error;
  TComSendThread& port = *ProtocolWiring()->N2kComThread;
  ASSERT_TRUE(port.SetPortSettings(pty.SlavePath(), 115200, error)) << error;
  ASSERT_TRUE(port.Initialize(error)) << error;
  test::GatewayPeer box(pty);

  AddDevices({100});  // no box yet: nothing
  AddDevices({101});
  set.DeviceBySource(101)->SetEnabled(false);
  SimulatorBoxPresent = true;
  RunActive = false;
  // Nothing is sent while Run is off, although a box is present. The first message the box gets is
  // that of the next call: 100 in its place and 255 for the disabled 101.
  set.ConfigureBoxDevices();
  RunActive = true;
  set.ConfigureBoxDevices();
  SendingDisabled = true;
  // With sending disabled the box gets a list holding just 255, so it has no device address left
  // to send for.
  set.ConfigureBoxDevices();
  SendingDisabled = false;
  // Disabling or enabling them all tells the box at once, as disabling one does; a set already so, not again.
  set.DisableAll();
  set.DisableAll();
  set.EnableAll();
  // The marker is queued last, so a surplus message, such as one from the second DisableAll, would
  // come before it and spoil the comparison.
  port.AddItem(std::string_view("END"));
  const std::string expected =
      "{\"cmd\":\"Configure\", \"Sources\":[255,100,255]}{\"cmd\":\"Configure\", \"Sources\":[255]}"
      "{\"cmd\":\"Configure\", \"Sources\":[255,255,255]}{\"cmd\":\"Configure\", \"Sources\":[255,100,101]}END";
  EXPECT_EQ(box.ReadBytes(expected.size()), expected);
  FreeProtocolHandlers();
}

// Devices move while other threads link, add and remove rows and the sender walks them: every path takes the
// device lock before the row lock (ThreadSanitizer checks the order in its build).
TEST_F(SimulatedDeviceSet, MovesRaceWithRowChangesWithoutDeadlock) {
  AddDevices({100, 101, 102});
  RunActive = true;
  std::atomic<bool> stop{false};
  std::thread mover([&] {
    auto d = set.DeviceBySource(100);
    // Starts at 100 and alternates, 120 for even i and 100 for odd, so each call is a real move.
    // The last one, i = 299, ends at 100. Setting stop afterwards ends the other two loops.
    for (int i = 0; i < 300; ++i) set.MoveDevice(d.get(), static_cast<uint8_t>(i % 2 ? 100 : 120));
    stop = true;
  });
  std::thread linker([&] {
    std::vector<TFramePGNOptions*> mine;
    while (!stop) {
      // Added as a user's row, since the program's own rows may not be removed. It starts at 120
      // and is switched to 100 while the device jumps between the two, so it may or may not find
      // the device at either address.
      mine.push_back(AddRow(120, 127250, true, true));
      mine.back()->SetSource(100);
      rows.LinkRowsOfSource(set.DeviceBySource(101).get());
      rows.ApplyAllEdits();
      // Keeps at most five rows, removing the oldest, so that removal also runs against the moves.
      if (mine.size() > 5) {
        EXPECT_TRUE(rows.RemoveN2kPGNOptions(mine.front()));
        mine.erase(mine.begin());
      }
    }
  });
  TNMEA2000MessageSender senderThread(false, [] { return true; });
  senderThread.SetSendPaused(false);
  while (!stop) {
    // The main thread acts as the sender, walking the rows by calling Pass itself, and answers
    // requests in between.
    senderThread.Pass();
    set.HandleIsoRequest(*ReceivedRequest(35, 255, 127250));
  }
  // Both threads must have ended before the rows are walked by index, because the linker changes
  // the list.
  mover.join();
  linker.join();
  for (int32_t i = 0; TFramePGNOptions* row = rows.N2kPGNOptions(i); ++i) {
    TN2kSimulatorDevice* dev = row->Device();
    // A row may end without a device, if none is at its address. One that has a device must show
    // the same address as the device.
    if (dev) {
      EXPECT_EQ(dev->Source(), row->Source());
    }
  }
}

}  // namespace
}  // namespace tidewell
