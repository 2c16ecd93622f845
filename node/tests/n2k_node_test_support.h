/*
 * Sets up what tests of received bus messages need and lets them look at the outcome.
 * InitN2kTables comes first, since reading message fields relies on its tables. The builders then
 * make finished messages as they would arrive from the bus, while RecordingSender and
 * NetworkDouble put themselves in the global places for sending and for the simulated devices and
 * note what reaches them. Both keep their records under a mutex, so a test may read them while
 * other threads are still delivering.
 */
#pragma once

// Helpers of the receive-road tests: the definition tables, a sender that records instead of sending, a
// stand-in for the simulated devices, and builders of the network-management messages a bus carries.

#include "definitions/n2k_enum_tables.h"
#include "definitions/n2k_message_definition.h"
#include "definitions/pgn_table.h"
#include "foundation/data_types.h"
#include "messages/n2k_message.h"
#include "messages/n2k_node_services.h"
#include "messages/tests/test_messages.h"
#include "node/n2k_simulator_network.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tidewell::test {

// The tables field reading needs, built once per test program, and the fake clock installed (for the suite).
inline void InitN2kTables() {
  // This runs on every call, while the tables below are built once through the static's
  // initialiser, which C++ runs a single time even when threads compete.
  MessageTestClock();
  static const bool done = [] {
    InitDataTypes();
    BuildPGNDatabase();
    InitN2kMessageDefinitions();
    FillEnumDescriptions();
    return true;
  }();
  (void)done;
}

// Records every message handed to the send road.
class RecordingSender : public IN2kMessageSender {
 public:
  // Constructing the object installs it and destroying it leaves null, not the sender that was
  // there before, so two of them should not overlap in one test.
  RecordingSender() { SetN2kMessageSender(this); }
  ~RecordingSender() override { SetN2kMessageSender(nullptr); }
  void SendN2kMessage(const IRawMessagePtr& Msg) override {
    // A message of another type, or a null pointer, fails the cast and is passed over without
    // being counted.
    if (auto m = std::dynamic_pointer_cast<TN2kMessage>(Msg)) {
      std::lock_guard g(lock);
      sent.push_back(m);
    }
  }
  std::vector<TN2kMessagePtr> Take() {
    std::lock_guard g(lock);
    // The list is handed over and left empty in one step under the lock, so each message turns up
    // in exactly one Take().
    return std::exchange(sent, {});
  }
  size_t Count() {
    std::lock_guard g(lock);
    return sent.size();
  }

 private:
  std::mutex lock;
  std::vector<TN2kMessagePtr> sent;
};

// An ISO request as "source>destination:PGN", for readable comparisons.
inline std::string RequestText(const TN2kMessage& m) {
  // A request from 35 to everyone for product information reads "35>255:126996"; a claim, being no
  // request, reads "PGN 60928".
  if (m.PGN() != 59904) return "PGN " + std::to_string(m.PGN());
  return std::to_string(m.Source()) + ">" + std::to_string(m.Destination()) + ":" + std::to_string(m.Get3ByteUInt(0));
}
inline std::vector<std::string> RequestTexts(const std::vector<TN2kMessagePtr>& ms) {
  std::vector<std::string> out;
  for (const auto& m : ms) out.push_back(RequestText(*m));
  return out;
}

// The simulated devices as the dispatcher sees them: records what reaches them.
class NetworkDouble : public IN2kSimulatorNetwork {
 public:
  NetworkDouble() { SetN2kSimulatorNetwork(this); }
  ~NetworkDouble() override { SetN2kSimulatorNetwork(nullptr); }
  void HandleIsoRequest(const TN2kMessage& Msg) override { Record("request", Msg); }
  void HandleIsoAddressClaim(const TN2kMessage& Msg) override { Record("claim", Msg); }
  void HandleCommandedAddress(const TN2kMessage& Msg) override { Record("commanded", Msg); }
  void HandleGroupFunction(const TN2kMessage& Msg) override { Record("group", Msg); }
  bool IsDeviceReady(uint8_t Source) const override {
    ++readyQuestions;
    // The default of -1 equals no uint8_t address, so every device counts as ready until a test
    // names one.
    return Source != notReady.load();
  }
  std::vector<std::string> Calls() {
    std::lock_guard g(lock);
    return calls;
  }
  std::vector<int> DataLengths() {
    std::lock_guard g(lock);
    return lengths;
  }

  // While set, each reaction takes this long, so overlapping reactions would be seen.
  std::chrono::milliseconds reactionTime{0};
  std::atomic<int> inside{0};
  // The highest number of reactions ever seen at once; 1 means that they ran strictly one after
  // another.
  std::atomic<int> maxInside{0};
  std::atomic<int> notReady{-1};
  mutable std::atomic<int> readyQuestions{0};

 private:
  void Record(const char* what, const TN2kMessage& Msg) {
    const int now = ++inside;
    int seen = maxInside.load();
    // Raises the maximum without a lock. A failed exchange reloads `seen`: with now = 2 and
    // another thread having just stored 3, the loop ends and the 3 stays.
    while (now > seen && !maxInside.compare_exchange_weak(seen, now)) {
    }
    // The sleep comes after counting in and before taking the lock, so overlapping reactions are
    // counted together and Calls() is not held up meanwhile.
    if (reactionTime.count() > 0) std::this_thread::sleep_for(reactionTime);
    {
      std::lock_guard g(lock);
      // Entries read like "claim from 35". The data length is added under the same lock, so both
      // lists match index by index.
      calls.push_back(std::string(what) + " from " + std::to_string(Msg.Source()));
      lengths.push_back(Msg.MsgDataLen());
    }
    --inside;
  }
  std::mutex lock;
  std::vector<std::string> calls;
  std::vector<int> lengths;
};

// ---- Messages of the bus (built as the program builds messages: 0x93 layout)

inline TN2kMessagePtr Finish(const std::shared_ptr<TN2kMessage>& m) {
  // Closes the message, so it has to follow the last Add call.
  m->EndMsg();
  return m;
}

inline TN2kMessagePtr AddressClaim(uint8_t source, uint64_t name) {
  auto m = std::make_shared<TN2kMessage>("N2k in");
  m->StartMsg(source, 255, 6, 60928);
  m->Add8ByteUInt(name);
  return Finish(m);
}

inline TN2kMessagePtr IsoRequest(uint8_t source, uint8_t destination, uint32_t pgn) {
  auto m = std::make_shared<TN2kMessage>("N2k in");
  m->StartMsg(source, destination, 6, 59904);
  m->Add3ByteUInt(pgn);
  return Finish(m);
}

inline TN2kMessagePtr AnyMessage(uint8_t source, uint32_t pgn = 127250) {
  auto m = std::make_shared<TN2kMessage>("N2k in");
  m->StartMsg(source, 255, 2, static_cast<int32_t>(pgn));
  // All bits set is the NMEA 2000 mark for "not available", so the message carries no usable
  // values.
  for (int i = 0; i < 8; ++i) m->AddByte(0xFF);
  return Finish(m);
}

struct ProductInfo {
  // The defaults make a complete answer, and a test changes just the members it is about.
  uint16_t version = 2100;
  uint16_t productCode = 666;
  std::string modelID = "Model";
  std::string swCode = "1.0";
  std::string modelVersion = "A";
  std::string serialCode = "123";
  uint8_t certificationLevel = 1;
  uint8_t loadEquivalency = 2;
};

inline TN2kMessagePtr ProductInformation(uint8_t source, const ProductInfo& p) {
  auto m = std::make_shared<TN2kMessage>("N2k in");
  m->StartMsg(source, 255, 6, 126996);
  m->Add2ByteUInt(p.version);
  m->Add2ByteUInt(p.productCode);
  // The four texts have a fixed width of 32 bytes, which gives 2 + 2 + 4 * 32 + 1 + 1 = 134 bytes
  // whatever their contents.
  m->AddStr(p.modelID, 32);
  m->AddStr(p.swCode, 32);
  m->AddStr(p.modelVersion, 32);
  m->AddStr(p.serialCode, 32);
  m->AddByte(p.certificationLevel);
  m->AddByte(p.loadEquivalency);
  return Finish(m);
}

inline TN2kMessagePtr PGNList(uint8_t source, uint8_t code, const std::vector<uint32_t>& pgns) {
  auto m = std::make_shared<TN2kMessage>("N2k in");
  m->StartMsg(source, 255, 6, 126464);
  // Code 0 marks the list of transmitted PGNs, 1 that of received ones. Nothing is split here: n
  // PGNs take 1 + 3n bytes.
  m->AddByte(code);
  for (const uint32_t p : pgns) m->Add3ByteUInt(p);
  return Finish(m);
}

inline TN2kMessagePtr ConfigurationInformation(uint8_t source, const std::string& d1, const std::string& d2,
                                               const std::string& info) {
  auto m = std::make_shared<TN2kMessage>("N2k in");
  m->StartMsg(source, 255, 6, 126998);
  m->AddVarStr(d1, 70);
  m->AddVarStr(d2, 70);
  m->AddVarStr(info, 70);
  return Finish(m);
}

inline TN2kMessagePtr IsoAcknowledgement(uint8_t source, uint8_t destination, uint8_t control, uint8_t groupFunction,
                                         uint32_t pgn) {
  auto m = std::make_shared<TN2kMessage>("N2k in");
  m->StartMsg(source, destination, 6, 59392);
  m->AddByte(control);
  m->AddByte(groupFunction);
  // Three filler bytes put the PGN at offset 5 and bring the message to 8 bytes.
  m->AddByte(0xFF);
  m->AddByte(0xFF);
  m->AddByte(0xFF);
  m->Add3ByteUInt(pgn);
  return Finish(m);
}

}  // namespace tidewell::test
