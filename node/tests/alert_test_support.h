#pragma once

// Alerts (126983) and alert texts (126985) laid out by the PGN database's field table, and a stand-in for the
// simulated devices' side of the alert handler that records what is sent.

#include "definitions/pgn_database.h"
#include "definitions/pgn_field.h"
#include "definitions/pgn_header.h"
#include "node/alert_windows.h"

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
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

// The data of a message laid out by the PGN database's field table (the layout canboat gives these PGNs as
// well), packed here bit by bit rather than by the program's own writers: every field at the bit offset and
// length its definition gives, a field not in Numbers all ones (not available); a variable text from Texts as
// its length byte (counting itself and the encoding byte), the encoding byte 1 (single bytes) and the text,
// after which the later fields follow it.
inline Bytes DataByDatabaseLayout(uint32_t pgn, const std::map<uint32_t, uint64_t>& Numbers,
                                  const std::map<uint32_t, std::string>& Texts = {}) {
  const TPGNHeader* h = FindPGNHeader(pgn, 0);
  if (!h) throw std::logic_error("no definition of PGN " + std::to_string(pgn));
  Bytes d;
  const auto putBits = [&d](uint32_t at, uint32_t len, uint64_t v) {
    for (uint32_t i = 0; i < len; ++i) {
      const uint32_t bit = at + i;
      if (d.size() <= bit / 8) d.resize(bit / 8 + 1, 0);
      if (i < 64 && ((v >> i) & 1)) d[bit / 8] = static_cast<uint8_t>(d[bit / 8] | (1u << (bit % 8)));
    }
  };
  bool moved = false;  // a variable text came before: later fields follow the data, not the table's offsets
  uint32_t next = 0;
  for (uint32_t n = 1; n <= h->GetFixedFieldCount(); ++n) {
    const TN2kPGNFieldInfo* e = h->FieldEntry(n);
    if (!e) throw std::logic_error("no field " + std::to_string(n) + " in PGN " + std::to_string(pgn));
    const TN2kPGNField& f = *e->Field;
    const uint32_t at = moved ? next : e->BitOffset;
    if (f.IsVariableLength()) {
      const auto t = Texts.find(n);
      const std::string text = t == Texts.end() ? std::string{} : t->second;
      uint32_t byte = (at + 7) / 8;
      d.resize(byte, 0);
      d.push_back(static_cast<uint8_t>(text.size() + 2));
      d.push_back(1);
      d.insert(d.end(), text.begin(), text.end());
      next = static_cast<uint32_t>(d.size()) * 8;
      moved = true;
      continue;
    }
    const uint32_t len = f.BitLength != 0 ? f.BitLength : f.ByteLen * 8u;
    const auto v = Numbers.find(n);
    putBits(at, len, v == Numbers.end() ? ~uint64_t{0} : v->second);
    next = at + len;
  }
  return d;
}

inline std::map<uint32_t, uint64_t> AlertIdentityFields(const AlertFields& f) {
  return {{1, f.type}, {2, f.category}, {3, f.system}, {4, f.subsystem}, {5, f.id},
          {6, f.name}, {7, f.instance}, {8, f.index},  {9, f.occurrence}};
}

inline Bytes AlertData(const AlertFields& f) {
  std::map<uint32_t, uint64_t> v = AlertIdentityFields(f);
  for (uint32_t bit = 0; bit < 6; ++bit) v[10 + bit] = (f.flags >> bit) & 1u;
  v[17] = f.ackName;
  v[18] = f.trigger;
  v[19] = f.threshold;
  v[20] = f.priority;
  v[21] = f.state;
  return DataByDatabaseLayout(N2kPGNAlert, v);
}

inline TN2kMessagePtr Msg(uint32_t pgn, uint8_t source, const Bytes& data) {
  auto m = std::make_shared<TN2kMessage>("test", 300);
  m->StartMsg(source, 255, 2, static_cast<int32_t>(pgn));
  for (uint8_t b : data) m->AddByte(b);
  m->EndMsg();
  return m;
}

inline TN2kMessagePtr Alert(const AlertFields& f, uint8_t source = 35) { return Msg(N2kPGNAlert, source, AlertData(f)); }

// The alert's identity, language 0 (English), the description and the location.
inline Bytes AlertTextData(const AlertFields& f, const std::string& text, const std::string& location) {
  std::map<uint32_t, uint64_t> v = AlertIdentityFields(f);
  v[10] = 0;
  return DataByDatabaseLayout(N2kPGNAlertText, v, {{11, text}, {12, location}});
}

inline TN2kMessagePtr AlertText(const AlertFields& f, const std::string& text, const std::string& location) {
  return Msg(N2kPGNAlertText, 35, AlertTextData(f, text, location));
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
