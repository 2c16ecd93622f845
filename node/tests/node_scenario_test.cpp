// The node's roads end to end, through real pseudo-terminals and UDP on 127.0.0.1: what a gateway, a
// simulator box or an NMEA 0183 talker puts on the line comes out as messages, and what the program sends
// arrives at the far end as the exact bytes of the wire format.

#include "messages/actisense_message.h"
#include "messages/n2k_message.h"
#include "messages/nmea0183_msg.h"
#include "messages/nmea0183_text.h"
#include "node/io_wiring.h"
#include "node/receive_dispatch.h"
#include "testsupport/node_harness.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace tidewell {
namespace node_scenario_test {
namespace {

using namespace std::chrono_literals;
using test::FastPacketFrames;
using test::FrameGatewayBody;
using test::FromHex;
using test::GatewayBody93;
using test::GatewayPeer;
using test::PtyPair;
using test::ToHex;
using test::WaitUntil;

std::string Text(std::span<const uint8_t> b) {
  return {reinterpret_cast<const char*>(b.data()), b.size()};
}

struct Console : IMessageConsole {
  void NewMessage(int64_t Index) override {
    std::lock_guard g(lock);
    indexes.push_back(Index);
  }
  std::mutex lock;
  std::vector<int64_t> indexes;
};

class NodeScenario : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateProtocolHandlers(owner.Executor());
    w = ProtocolWiring();
    SetNMEA0183MsgTermination("\r\n");
    RawMessages = &store;
    auto record = [this](const IRawMessagePtr& m) { store.AddMessage(m); };
    for (TNMEA2000Handler* h : {w->N2kPortN2kHandler.get(), w->NMEA0183PortN2kHandler.get(), w->UDPN2kHandler.get()})
      h->SetOnReceiveMsg(record);
    for (TNMEA0183Handler* h :
         {w->N2kPortNMEA0183Handler.get(), w->NMEA0183PortNMEA0183Handler.get(), w->UDPNMEA0183Handler.get()})
      h->SetOnReceiveMsg(record);
    w->BoxCommandHandler->SetCommandResponseHandler([this](const std::string&) { ++replies; });
    SetReceivedN2kMessageDispatcher([this](const IRawMessagePtr& m, bool listenOnly) {
      std::lock_guard g(lock);
      dispatched.push_back(m->GetSource() + (listenOnly ? " listen" : " answer"));
    });
  }
  void TearDown() override {
    FreeProtocolHandlers();
    SetReceivedN2kMessageDispatcher(nullptr);
    RawMessages = nullptr;
    ListMessages = nullptr;
    MessageConsole = nullptr;
    MessageListConsole = nullptr;
    SendingDisabled = false;
    RecordSentN2k = false;
    RecordSentNMEA0183 = false;
    N2kMsgCommandByte = ActisenseN2kMsgReceived;
  }

  void Open(TComSendThread& port, const PtyPair& pty, int32_t baud = 115200) {
    std::string error;
    ASSERT_TRUE(pty.Ok()) << pty.Error();
    ASSERT_TRUE(port.SetPortSettings(pty.SlavePath(), baud, error)) << error;
    ASSERT_TRUE(port.Initialize(error)) << error;
  }
  bool WaitStored(int64_t n) {
    return WaitUntil([&] { return store.Count() >= n; });
  }
  std::vector<IRawMessagePtr> Stored() {
    std::vector<IRawMessagePtr> out;
    for (int64_t i = 0; i < store.Total(); ++i)
      if (auto m = store.GetMessage(i)) out.push_back(m);
    return out;
  }
  // The stored messages of a kind, by a text of each.
  template <typename T, typename F>
  std::vector<std::string> StoredAs(F text) {
    std::vector<std::string> out;
    for (auto& m : Stored())
      if (auto p = std::dynamic_pointer_cast<T>(m)) out.push_back(text(*p));
    return out;
  }

  test::OwnerThreadQueue owner;
  TProtocolWiring* w = nullptr;
  TRawMessages store{10000};
  std::atomic<int> replies{0};
  std::mutex lock;
  std::vector<std::string> dispatched;
};

const std::string HeadingBody = GatewayBody93(2, 127250, 255, 35, 1000, FromHex("01 39 30 FF 7F 0C FE FC"));

TEST_F(NodeScenario, WhatTheGatewayPortCarriesComesOutAsMessages) {
  PtyPair pty;
  Open(*w->N2kComThread, pty);
  GatewayPeer peer(pty);
  std::string payload;
  for (int i = 0; i < 20; ++i) payload.push_back(static_cast<char>(i * 11));
  const auto frames = FastPacketFrames(5, payload);
  std::string stream = "$GPHDT,123.4,T*3A\r\n" + FrameGatewayBody(HeadingBody) +
                       "{\"cmdr\":\"GetInfo\",\"Serial\":{\"Type\":24,\"Sno\":17}}\r\n" +
                       FrameGatewayBody(FromHex("A0 03 11 02 00"));
  for (const auto& f : frames) stream += FrameGatewayBody(test::RawCanBody(test::CanId(3, 129029, 40), 2000, f));
  ASSERT_TRUE(peer.SendRaw(stream));

  ASSERT_TRUE(WaitStored(6)) << store.Count();
  EXPECT_EQ(StoredAs<TNMEA0183Msg>([](const TNMEA0183Msg& m) { return m.GetSource() + " " + m.GetMsg(); }),
            std::vector<std::string>{"N2k in $GPHDT,123.4,T*3A"});
  const auto n2k = StoredAs<TN2kMessage>([](const TN2kMessage& m) {
    return m.GetSource() + " " + std::to_string(m.PGN()) + " " + std::to_string(m.Source()) +
           (m.IsRawCAN() ? " raw" : "");
  });
  EXPECT_EQ(n2k, (std::vector<std::string>{"N2k in 127250 35", "N2k in 129029 40 raw", "N2k in 129029 40 raw",
                                           "N2k in 129029 40 raw", "N2k in 129029 40"}));
  auto joined = std::dynamic_pointer_cast<TN2kMessage>(Stored().back());
  ASSERT_TRUE(joined);
  EXPECT_EQ(Text(joined->Data()), payload);
  EXPECT_TRUE(WaitUntil([&] { return replies == 1; }));
  std::string reply;
  ASSERT_TRUE(w->BoxCommandHandler->GetResponse(reply));
  EXPECT_EQ(reply, "{\"cmdr\":\"GetInfo\",\"Serial\":{\"Type\":24,\"Sno\":17}}");
  // The gateway's own frame is not shown, and every bus message reached the dispatcher as answerable.
  ASSERT_TRUE(WaitUntil([&] {
    std::lock_guard g(lock);
    return dispatched.size() == 5;
  }));
  std::lock_guard g(lock);
  for (const auto& d : dispatched) EXPECT_EQ(d, "N2k in answer");
}

TEST_F(NodeScenario, SentencesOnTheNmea0183PortAreRecordedAndFramesOnlyListenedTo) {
  PtyPair pty;
  Open(*w->NMEA0183ComThread, pty, 4800);
  GatewayPeer talker(pty);
  ASSERT_TRUE(
      talker.SendRaw("garbage$IIMWV,045.0,R,10.5,N,A*3B\r\n!AIVDM,1,1,,A,13aEOK?P00PD2wVMdLDRhgvL289?,0*26\r\n" +
                     FrameGatewayBody(HeadingBody)));
  ASSERT_TRUE(WaitStored(3));
  EXPECT_EQ(
      StoredAs<TNMEA0183Msg>([](const TNMEA0183Msg& m) { return m.GetMsg(); }),
      (std::vector<std::string>{"$IIMWV,045.0,R,10.5,N,A*3B", "!AIVDM,1,1,,A,13aEOK?P00PD2wVMdLDRhgvL289?,0*26"}));
  ASSERT_TRUE(WaitUntil([&] {
    std::lock_guard g(lock);
    return dispatched.size() == 1;
  }));
  std::lock_guard g(lock);
  EXPECT_EQ(dispatched[0], "NMEA0183 in listen");
}

// A heading message built the way the output table builds it.
TN2kMessagePtr HeadingMessage() {
  auto m = std::make_shared<TN2kMessage>("N2k out", TN2kMessage::DefaultCapacity);
  m->StartMsg(100, 255, 2, 127250);
  m->AddByte(1);
  m->Add2ByteUDouble(1.2345, 0.0001);
  m->Add2ByteDouble(0, 0.0001, false);
  m->Add2ByteDouble(-0.05, 0.0001);
  m->AddByte(0xFC);
  m->EndMsg();
  return m;
}

TEST_F(NodeScenario, ASentMessageArrivesAsTheExactFrame) {
  PtyPair pty;
  Open(*w->N2kComThread, pty);
  GatewayPeer peer(pty);

  // The gateway set-up command, byte for byte.
  auto setup = std::make_shared<TN2kMessage>("N2k out", TN2kMessage::DefaultCapacity);
  setup->StartNGTMsg();
  setup->AddByte(0x11);
  setup->AddByte(0x02);
  setup->AddByte(0x00);
  setup->EndMsg();
  SendN2kMessage(setup);
  EXPECT_EQ(ToHex(peer.ReadBytes(10)), "10 02 A1 03 11 02 00 49 10 03");

  // A gateway port takes the 8-byte header without source and time.
  N2kMsgCommandByte = ActisenseN2kMsgSend;
  SendN2kMessage(HeadingMessage());
  auto bodies = peer.ReadFrames(2);
  ASSERT_EQ(bodies.size(), 2u);
  EXPECT_EQ(ToHex(bodies[1]), "94 0E 02 12 F1 01 FF 08 01 39 30 FF 7F 0C FE FC");

  // A simulator box takes the 13-byte header with the source and the message clock's milliseconds.
  N2kMsgCommandByte = ActisenseN2kMsgReceived;
  SendN2kMessage(HeadingMessage());
  bodies = peer.ReadFrames(3);
  ASSERT_EQ(bodies.size(), 3u);
  ASSERT_EQ(bodies[2].size(), 21u);
  EXPECT_EQ(ToHex(bodies[2].substr(0, 8)), "93 13 02 12 F1 01 FF 64");
  EXPECT_EQ(ToHex(bodies[2].substr(12)), "08 01 39 30 FF 7F 0C FE FC");
  const auto parsed = test::ParseGatewayFrames(peer.Received());
  EXPECT_EQ(parsed.BadChecksums + parsed.FramingErrors, 0);
  // What the port sent is known to its handler: received device times are kept after it.
  EXPECT_GT(w->N2kPortN2kHandler->LastMessageSentTime(), 0);
}

TEST_F(NodeScenario, SentMessagesAreRecordedWithTheirSendTime) {
  PtyPair pty;
  Open(*w->N2kComThread, pty);
  GatewayPeer peer(pty);
  Console console, listConsole;
  TListMessages list(100);
  MessageConsole = &console;
  RecordSentN2k = true;

  auto first = HeadingMessage();
  const TDateTime before = UtcNow();
  SendN2kMessage(first);
  const TDateTime after = UtcNow();
  ASSERT_EQ(store.Count(), 1);
  EXPECT_EQ(store.GetMessage(0), first);
  EXPECT_GE(first->GetUTCTimeStamp(), before);
  EXPECT_LE(first->GetUTCTimeStamp(), after);
  EXPECT_EQ(console.indexes, std::vector<int64_t>{0});
  EXPECT_EQ(list.Count(), 0);  // the list window was never opened

  ListMessages = &list;
  MessageListConsole = &listConsole;
  SendN2kMessage(HeadingMessage());
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(listConsole.indexes, std::vector<int64_t>{0});  // the list's position, not the plain store's
  SendN2kMessage(HeadingMessage());                           // the same kind replaces its entry
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(listConsole.indexes, (std::vector<int64_t>{0, 0}));
  EXPECT_EQ(peer.ReadFrames(3).size(), 3u);

  // A closed port: recorded all the same, nothing queued.
  w->N2kComThread->Release();
  SendN2kMessage(HeadingMessage());
  EXPECT_EQ(store.Count(), 4);
  EXPECT_EQ(w->N2kComThread->BufferedItems(), 0);
}

TEST_F(NodeScenario, DisabledSendingSendsAndRecordsNothing) {
  PtyPair n2kPty, nmeaPty;
  Open(*w->N2kComThread, n2kPty);
  Open(*w->NMEA0183ComThread, nmeaPty, 4800);
  RecordSentN2k = true;
  RecordSentNMEA0183 = true;
  auto sentence = std::make_shared<TNMEA0183Msg>("NMEA0183 out");
  sentence->StartMsg("HC", "HDT");
  sentence->AddNMEA0183Data("123.4");
  sentence->AddNMEA0183Data("T");
  sentence->EndMsg();

  SendingDisabled = true;
  SendN2kMessage(HeadingMessage());
  SendNMEA0183Message(sentence);
  SendRawMessage(sentence);
  EXPECT_EQ(store.Count(), 0);
  SendingDisabled = false;

  // What arrives first at either far end is what was sent after the switch went off.
  auto marker = HeadingMessage();
  SendN2kMessage(marker);
  SendNMEA0183Message(sentence);
  GatewayPeer n2kPeer(n2kPty), nmeaPeer(nmeaPty);
  const auto bodies = n2kPeer.ReadFrames(1);
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_EQ(bodies[0], Text(marker->Body()));
  const std::string line = "$HCHDT,123.4,T*" + sentence->GetMsg().substr(sentence->GetMsg().size() - 2) + "\r\n";
  EXPECT_EQ(nmeaPeer.ReadBytes(line.size()), line);
  EXPECT_EQ(nmeaPeer.ReadBytes(line.size() + 1, 50ms), line);
  EXPECT_EQ(store.Count(), 2);
}

TEST_F(NodeScenario, SentencesGoThroughTheGatewayPortWhenBothPortsAreOne) {
  PtyPair pty;
  Open(*w->N2kComThread, pty);
  w->NMEA0183SendThread = w->N2kComThread.get();
  auto sentence = std::make_shared<TNMEA0183Msg>("N2k out");
  sentence->StartMsg("HC", "HDT");
  sentence->AddNMEA0183Data("7.5");
  sentence->AddNMEA0183Data("T");
  sentence->EndMsg();
  SendRawMessage(sentence);
  SendN2kMessage(HeadingMessage());
  GatewayPeer peer(pty);
  const std::string line = sentence->GetMsg() + "\r\n";
  const auto bodies = peer.ReadFrames(1);
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_TRUE(peer.Received().starts_with(line)) << ToHex(peer.Received());
}

TEST_F(NodeScenario, UdpCarriesSentencesAndFramesAlsoSplitOverDatagrams) {
  TUDPProtocolHandlers& udp = *w->UDPPortHandlers;
  uint16_t port = 0;
  for (int attempt = 0; attempt < 20 && port == 0; ++attempt) {
    const uint16_t candidate = test::FreeUdpPort();
    udp.SetPort(candidate);
    udp.SetEnabled(true);
    if (udp.ListenerActive()) port = candidate;
  }
  ASSERT_NE(port, 0);
  const std::string ext = " (" + std::to_string(port) + ")";
  w->UDPN2kHandler->SetSourceExt(ext);
  w->UDPNMEA0183Handler->SetSourceExt(ext);

  const std::string frame = FrameGatewayBody(HeadingBody);
  const size_t cut = frame.size() / 2;
  test::LoopbackUdp sender;
  ASSERT_TRUE(sender.Send(port, "$GPHDT,123.4,T*3A\r\n" + frame.substr(0, cut)));
  ASSERT_TRUE(sender.Send(port, frame.substr(cut) + "$IIMWV,045.0,R,10.5,N,A*3B\r\n"));
  // The datagrams are routed on the owner's thread (this one), the messages delivered by the handler.
  ASSERT_TRUE(owner.RunUntil([&] { return store.Count() >= 3; }));
  EXPECT_EQ(StoredAs<TNMEA0183Msg>([](const TNMEA0183Msg& m) { return m.GetSource() + " " + m.GetMsg(); }),
            (std::vector<std::string>{"UDP in" + ext + " $GPHDT,123.4,T*3A",
                                      "UDP in" + ext + " $IIMWV,045.0,R,10.5,N,A*3B"}));
  const auto n2k = StoredAs<TN2kMessage>([](const TN2kMessage& m) { return m.GetSource() + " " + Text(m.Body()); });
  EXPECT_EQ(n2k, std::vector<std::string>{"UDP in" + ext + " " + HeadingBody});
  // UDP traffic never reaches the dispatcher.
  std::lock_guard g(lock);
  EXPECT_TRUE(dispatched.empty());
}

// Devices that claim their addresses together reach a gateway that sends them on in one datagram: every frame of
// it is a message of its own, in the order sent, none lost or merged.
TEST_F(NodeScenario, SeveralFramesInOneDatagramAreEachAMessage) {
  TUDPProtocolHandlers& udp = *w->UDPPortHandlers;
  uint16_t port = 0;
  for (int attempt = 0; attempt < 20 && port == 0; ++attempt) {
    const uint16_t candidate = test::FreeUdpPort();
    udp.SetPort(candidate);
    udp.SetEnabled(true);
    if (udp.ListenerActive()) port = candidate;
  }
  ASSERT_NE(port, 0);
  std::vector<std::string> bodies;
  std::string datagram;
  for (uint8_t source = 100; source < 104; ++source) {
    // An ISO address claim: the device's NAME (little endian), its unique number the source.
    std::string name = FromHex("00 A0 FF 00 82 32 80 C0");
    name[0] = static_cast<char>(source);
    bodies.push_back(GatewayBody93(6, 60928, 255, source, 0, name));
    datagram += FrameGatewayBody(bodies.back());
  }
  test::LoopbackUdp sender;
  ASSERT_TRUE(sender.Send(port, datagram));
  ASSERT_TRUE(owner.RunUntil([&] { return store.Count() >= 4; }));
  EXPECT_EQ(StoredAs<TN2kMessage>([](const TN2kMessage& m) { return Text(m.Body()); }), bodies);
}

}  // namespace
}  // namespace node_scenario_test
}  // namespace tidewell
