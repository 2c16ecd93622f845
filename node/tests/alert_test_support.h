#pragma once

// Alerts (126983) and alert texts (126985) built from their fields, and a stand-in for the simulated devices'
// side of the alert handler that records what is sent.

#include "node/alert_windows.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tidewell::test {

using Bytes = std::vector<uint8_t>;

struct AlertFields {
  uint8_t type = 2, category = 1, system = 5, subsystem = 6;
  uint16_t id = 0x1234;
  uint64_t name = 0x0102030405060708ull;
  uint8_t instance = 3, index = 4, occurrence = 7;
  uint8_t flags = 0x18;  // bits: silence status, ack status, escalation status, silence support, ack support
  uint64_t ackName = 0xFFFFFFFFFFFFFFFFull;
  uint8_t trigger = 1, threshold = 2, priority = 9, state = 2;
};

inline Bytes AlertData(const AlertFields& f) {
  Bytes d;
  d.push_back(static_cast<uint8_t>((f.type & 0xF) | (f.category << 4)));
  d.push_back(f.system);
  d.push_back(f.subsystem);
  d.push_back(static_cast<uint8_t>(f.id));
  d.push_back(static_cast<uint8_t>(f.id >> 8));
  for (int i = 0; i < 8; ++i) d.push_back(static_cast<uint8_t>(f.name >> (8 * i)));
  d.push_back(f.instance);
  d.push_back(f.index);
  d.push_back(f.occurrence);
  d.push_back(f.flags);
  for (int i = 0; i < 8; ++i) d.push_back(static_cast<uint8_t>(f.ackName >> (8 * i)));
  d.push_back(static_cast<uint8_t>((f.trigger & 0xF) | (f.threshold << 4)));
  d.push_back(f.priority);
  d.push_back(f.state);
  return d;
}

inline TN2kMessagePtr Msg(uint32_t pgn, uint8_t source, const Bytes& data) {
  auto m = std::make_shared<TN2kMessage>("test", 300);
  m->StartMsg(source, 255, 2, static_cast<int32_t>(pgn));
  for (uint8_t b : data) m->AddByte(b);
  m->EndMsg();
  return m;
}

inline TN2kMessagePtr Alert(const AlertFields& f, uint8_t source = 35) { return Msg(N2kPGNAlert, source, AlertData(f)); }

inline TN2kMessagePtr AlertText(const AlertFields& f, const std::string& text, const std::string& location) {
  Bytes d = AlertData(f);
  d.resize(17);    // fields 1 to 9 as in the alert
  d.push_back(0);  // language
  auto m = std::make_shared<TN2kMessage>("test", 300);
  m->StartMsg(35, 255, 2, static_cast<int32_t>(N2kPGNAlertText));
  for (uint8_t b : d) m->AddByte(b);
  m->AddVarStr(text, 100);
  m->AddVarStr(location, 100);
  m->EndMsg();
  return m;
}

inline Bytes DataOf(const TN2kMessagePtr& m) { return Bytes(m->Data().begin(), m->Data().end()); }

class FakeNode : public IAlertHandlerNode {
 public:
  uint8_t handler = 50;
  bool enabled = true;
  bool maySend = true;
  uint64_t name = 0xA0A1A2A3A4A5A6A7ull;
  bool haveDevice = true;
  std::vector<TN2kMessagePtr> sent;

  uint8_t HandlerSource() const override { return handler; }
  bool IsDeviceEnabled(uint8_t) const override { return enabled; }
  uint64_t DeviceName(uint8_t) const override { return haveDevice ? name : ~uint64_t{0}; }
  bool DeviceMaySend(uint8_t) const override { return maySend; }
  void Send(const TN2kMessagePtr& m) override { sent.push_back(m); }
};

}  // namespace tidewell::test
