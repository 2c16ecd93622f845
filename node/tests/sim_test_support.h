#pragma once

// What the tests of the simulated devices, rows and sender share: a send road that records what would go to
// the wire, received messages built by hand, and a fixture on the fake clock with Run on.

#include "messages/n2k_message.h"
#include "messages/n2k_node_services.h"
#include "node/io_wiring.h"
#include "node/n2k_pgn_options_list.h"
#include "node/n2k_simulator_devices.h"
#include "node/send_schedule.h"
#include "testsupport/fake_clock.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tidewell::simtest {

// One message that went out, with the clock reading at the moment it was sent.
struct Sent {
  uint32_t PGN;
  uint8_t Source;
  uint8_t Destination;
  uint8_t Priority;
  std::string Data;  // "23 7A A8 ..."
  size_t Len;
  double At;
};

inline std::string HexOf(std::span<const uint8_t> bytes) {
  std::string out;
  char b[4];
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(b, sizeof b, i ? " %02X" : "%02X", bytes[i]);
    out += b;
  }
  return out;
}

class RecordingSender : public IN2kMessageSender {
 public:
  explicit RecordingSender(const test::FakeClock* clock = nullptr) : clock_(clock) {}
  void SendN2kMessage(const IRawMessagePtr& Msg) override {
    auto m = std::dynamic_pointer_cast<const TN2kMessage>(Msg);
    if (!m) return;
    std::lock_guard g(lock_);
    sent_.push_back({m->PGN(), m->Source(), m->Destination(), m->Priority(), HexOf(m->Data()),
                     static_cast<size_t>(m->MsgDataLen()),
                     clock_ ? static_cast<double>(clock_->Counter()) / test::FakeClock::kFrequency : 0.0});
  }
  std::vector<Sent> Take() {
    std::lock_guard g(lock_);
    return std::exchange(sent_, {});
  }
  std::vector<Sent> Peek() {
    std::lock_guard g(lock_);
    return sent_;
  }
  size_t Count() {
    std::lock_guard g(lock_);
    return sent_.size();
  }

 private:
  const test::FakeClock* clock_;
  std::mutex lock_;
  std::vector<Sent> sent_;
};

// A message as it would arrive from the bus (the 0x93 layout the gateway delivers).
inline TN2kMessagePtr Received(uint8_t source, uint8_t destination, uint32_t pgn, std::initializer_list<uint8_t> data,
                               uint8_t priority = 6) {
  auto m = std::make_shared<TN2kMessage>("N2k in", TN2kMessage::DefaultCapacity);
  m->StartMsg(source, destination, priority, pgn);
  for (uint8_t b : data) m->AddByte(b);
  m->EndMsg();
  return m;
}

inline TN2kMessagePtr ReceivedRequest(uint8_t source, uint8_t destination, uint32_t pgn) {
  return Received(source, destination, 59904,
                  {static_cast<uint8_t>(pgn), static_cast<uint8_t>(pgn >> 8), static_cast<uint8_t>(pgn >> 16)});
}

inline TN2kMessagePtr ReceivedClaim(uint8_t source, uint64_t name) {
  auto m = std::make_shared<TN2kMessage>("N2k in", TN2kMessage::DefaultCapacity);
  m->StartMsg(source, 255, 6, 60928);
  m->Add8ByteUInt(name);
  m->EndMsg();
  return m;
}

// A row of the program's own, or with `user` one the user added (which may be removed again), whose message is
// the one byte `data`.
inline TFramePGNOptions* AddOneByteRow(TN2kPGNOptionsList& rows, const std::string& name, uint8_t source, uint32_t pgn,
                                       double period, uint8_t data, bool user = false) {
  TFramePGNBuildMessage build = [data](TFramePGNOptions&, uint8_t src, IRawMessagePtr& msg, PGN64 p, uint8_t pri,
                                       uint8_t dst) {
    auto m = std::make_shared<TN2kMessage>();
    m->StartMsg(src, dst, pri, static_cast<int32_t>(p));
    m->AddByte(data);
    m->EndMsg();
    msg = m;
  };
  return user ? rows.AppendN2kPGNOptions(TFramePGNOptions::Create2(name, source, 2, pgn, period, build, nullptr))
              : rows.AddN2kPGNOptions(name, source, 2, pgn, period, build);
}

inline std::vector<Sent> OfPGN(const std::vector<Sent>& all, uint32_t pgn) {
  std::vector<Sent> out;
  for (const auto& s : all)
    if (s.PGN == pgn) out.push_back(s);
  return out;
}

// Fake clock installed, Run on, sends recorded; devices and rows installed by the test are removed again.
class SimFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSendOffsetCounter();
    SetN2kMessageSender(&sender);
    RunActive = true;
  }
  void TearDown() override {
    InstallN2kSimulatorDevices(nullptr);
    SetN2kPGNOptionsList(nullptr);
    SetN2kMessageSender(nullptr);
    RunActive = false;
    SendingDisabled = false;
    SimulatorBoxPresent = false;
  }
  // A device as the built-in list has them: answering, claiming, heartbeat, no periodic information.
  static TN2kSimulatorDevicePtr MakeDevice(uint8_t source, uint32_t unique) {
    auto d = std::make_shared<TN2kSimulatorDevice>();
    d->SetSource(source);
    d->SetUniqueNumber(unique);
    d->SetRespondToRequests(true);
    d->SetUseAddressClaiming(true);
    d->SetSendDeviceInfo(false);
    return d;
  }
  void Settle() { clock.Advance(0.3); }

  test::FakeClock clock;
  test::ScopedProcessClock scoped{clock};
  RecordingSender sender{&clock};
};

}  // namespace tidewell::simtest
