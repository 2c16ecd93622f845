// Every sender that sends from a row's source, in the main window's engine: the rows on their schedule (bound
// to cells, or built by the window), the rows' answers to requests (and the group-function replies that send a
// row's message from its device's address), a row sent at once, and the switch banks' commands and requests. While a
// row's source is no sender's address (254 when its device could not claim one, 255) none of them sends from it; with
// the devices at their addresses each of them does send.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "messages/n2k_message.h"
#include "node/frame_pgn_options.h"
#include "node/io_wiring.h"
#include "node/n2k_message_sender.h"
#include "node/n2k_simulator_device.h"
#include "node/n2k_simulator_devices.h"
#include "simulator/binary_bank.h"
#include "simulator/tests/capturing_sender.h"
#include "simulator/tests/engine_on_ptys.h"
#include "testsupport/fake_clock.h"

namespace tidewell {
namespace row_source_senders_test {
namespace {

class RowSourceSenders : public test::EngineOnPtysTest {
 protected:
  void TearDown() override { RunActive = false; }
  test::FakeClock clock;
  test::ScopedProcessClock useClock{clock};
};

// A message as another device on the bus sends it.
TN2kMessagePtr FromTheBus(uint32_t pgn, uint8_t destination, const std::vector<uint8_t>& data) {
  auto m = std::make_shared<TN2kMessage>("N2k");
  m->StartMsg(35, destination, 3, static_cast<int32_t>(pgn));
  for (uint8_t b : data) m->AddByte(b);
  m->EndMsg();
  return m;
}

TEST_F(RowSourceSenders, NoneSendsFromARowWhoseSourceIsNoSendersAddress) {
  TSimulatorMain m(options, {}, dir.Path(), true);
  m.SettingsLoaded();
  for (TFramePGNOptions* row : m.Rows()) row->SetPGNEnabled(true);
  // Devices that need no claim: they may send as soon as the program runs.
  for (uint8_t i = 0; i < m.Devices().DeviceCount(); ++i) m.Devices().Device(i)->SetUseAddressClaiming(false);
  test::CapturingSender sent;
  RunActive = true;
  TFrameBinaryBank& control = m.BinaryBank1;
  control.EditDestination.SetValue(60);
  control.EditBankStatusRequestPeriod.SetValue(1);
  control.EditMode.SetValue(bbm_ControlAll);
  control.SetActive(true);
  TFrameBinaryBank& relay = m.BinaryBank2;
  relay.DataSourceInstance.SetValue(2);
  relay.EditMode.SetValue(bbm_Relay);
  relay.SetActive(true);
  TNMEA2000MessageSender sender(false, [] { return true; });
  sender.SetSendPaused(false);

  struct Sender {
    std::string Name;
    std::function<void()> Drive;
  };
  const std::vector<Sender> senders = {
      {"the rows on their schedule",
       [&] {
         for (int pass = 0; pass < 260; ++pass) {
           sender.Pass();
           clock.Advance(0.05);
         }
       }},
      {"the rows answering ISO requests",
       [&] {
         for (TFramePGNOptions* row : m.Rows()) {
           const auto pgn = static_cast<uint32_t>(row->GetPGN());
           m.Devices().HandleIsoRequest(*FromTheBus(59904, 255, {uint8_t(pgn), uint8_t(pgn >> 8), uint8_t(pgn >> 16)}));
         }
       }},
      {"the rows' messages answering group-function requests (sent from their device's address)",
       [&] {
         for (TFramePGNOptions* row : m.Rows()) {
           const auto pgn = static_cast<uint32_t>(row->GetPGN());
           // Request, the PGN, interval and offset left as they are, no pairs.
           m.Devices().HandleGroupFunction(*FromTheBus(
               126208, 255,
               {0, uint8_t(pgn), uint8_t(pgn >> 8), uint8_t(pgn >> 16), 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0}));
         }
       }},
      {"a bank's row sent at once (a relay channel switched by hand)",
       [&] { relay.Channels[1].SetValue(relay.Channels[1].GetValue() == 0 ? 1 : 0); }},
      {"a relay bank's row after a command from the bus",
       [&] {
         const uint8_t channel1 = relay.Channels[0].GetValue() == 0 ? 0xFD : 0xFC;
         relay.HandleMessage(FromTheBus(127502, 255, {2, channel1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
         sender.Pass();
       }},
      {"a control bank's 127502",
       [&] {
         control.EditCommandPGN.SetValue(0);
         control.Channels[1].SetValue(1);
         control.Channels[1].SetValue(0);
       }},
      {"a control bank's 126208",
       [&] {
         control.EditCommandPGN.SetValue(1);
         control.Channels[2].SetValue(1);
         control.Channels[2].SetValue(0);
       }},
      {"a control bank's 59904",
       [&] {
         clock.Advance(1.5);
         control.TimerCommandTimeoutTimer();
       }},
  };

  // Every device at its address: each sender sends, and from a row's address.
  sender.Pass();  // the schedule starts
  sent.Take();
  for (const Sender& s : senders) {
    s.Drive();
    const auto messages = sent.Take();
    EXPECT_FALSE(messages.empty()) << s.Name << " sent nothing";
    for (const auto& msg : messages) EXPECT_LE(msg->Source(), 253) << s.Name << ", PGN " << msg->PGN();
  }

  // Every device could not claim an address (its rows with it), and the relay bank's row is at the global
  // address.
  for (uint8_t i = 0; i < m.Devices().DeviceCount(); ++i) m.Devices().MoveDevice(m.Devices().Device(i).get(), 254);
  relay.PGN()->SetSourceNoLink(255);
  for (TFramePGNOptions* row : m.Rows()) ASSERT_GE(row->Source(), 254) << row->GetDescription();
  sent.Take();
  for (const Sender& s : senders) {
    s.Drive();
    for (const auto& msg : sent.Take())
      EXPECT_LE(msg->Source(), 253) << s.Name << " sent PGN " << msg->PGN() << " from " << int{msg->Source()};
  }
}

}  // namespace
}  // namespace row_source_senders_test
}  // namespace tidewell
