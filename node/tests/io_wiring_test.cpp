#include "node/io_wiring.h"

#include "messages/actisense_message.h"
#include "messages/n2k_message.h"
#include "messages/nmea0183_msg.h"
#include "node/tests/user_definitions_sandbox.h"
#include "testsupport/scoped_env.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace tidewell {
namespace {

TEST(IoWiring, BuildsThePortsAndHandlerSetsOnce) {
  ASSERT_EQ(ProtocolWiring(), nullptr);
  CreateProtocolHandlers();
  TProtocolWiring* w = ProtocolWiring();
  ASSERT_NE(w, nullptr);
  CreateProtocolHandlers();
  EXPECT_EQ(ProtocolWiring(), w);

  EXPECT_EQ(w->TestComThread->Source(), "Test");
  EXPECT_EQ(w->N2kComThread->Source(), "N2k");
  EXPECT_EQ(w->NMEA0183ComThread->Source(), "NMEA0183");
  EXPECT_EQ(w->NMEA0183SendThread.load(), w->NMEA0183ComThread.get());
  for (TComSendThread* t : {w->TestComThread.get(), w->N2kComThread.get(), w->NMEA0183ComThread.get()}) {
    EXPECT_FALSE(t->IsComOpen());
    EXPECT_FALSE(t->Started());
    EXPECT_EQ(t->BaudRate(), 4800);
  }
  EXPECT_TRUE(w->TestPortHandlers->Enabled());
  EXPECT_EQ(w->TestPortHandlers->Count(), 1u);
  EXPECT_TRUE(w->N2kPortHandlers->Enabled());
  EXPECT_EQ(w->N2kPortHandlers->Count(), 3u);
  EXPECT_TRUE(w->NMEA0183PortHandlers->Enabled());
  EXPECT_EQ(w->NMEA0183PortHandlers->Count(), 2u);
  EXPECT_FALSE(w->UDPPortHandlers->Enabled());
  EXPECT_FALSE(w->UDPPortHandlers->ListenerActive());
  EXPECT_EQ(w->UDPPortHandlers->Port(), 25000);
  EXPECT_EQ(w->UDPPortHandlers->Count(), 2u);
  for (TProtocolHandler* entry :
       {w->N2kPortNMEA0183Protocol, w->N2kPortN2kProtocol, w->UDPNMEA0183Protocol, w->UDPN2kProtocol}) {
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->Enabled());
  }

  struct Expect {
    TNMEA2000Handler* handler;
    const char* source;
    bool listenOnly;
    bool handling;
  } handlers[] = {{w->N2kPortN2kHandler.get(), "N2k", false, true},
                  {w->NMEA0183PortN2kHandler.get(), "NMEA0183", true, true},
                  {w->UDPN2kHandler.get(), "UDP", true, false}};
  for (const auto& h : handlers) {
    EXPECT_EQ(h.handler->Source(), h.source);
    EXPECT_EQ(h.handler->ListenOnly(), h.listenOnly) << h.source;
    EXPECT_EQ(h.handler->ReceivedMessageHandlingEnabled(), h.handling) << h.source;
    EXPECT_FALSE(h.handler->RecordNGT1Messages());
    EXPECT_FALSE(h.handler->Started());
    EXPECT_FALSE(h.handler->OnReceiveMsg()) << "the main window installs the callbacks";
  }
  EXPECT_EQ(w->N2kPortNMEA0183Handler->Source(), "N2k");
  EXPECT_EQ(w->NMEA0183PortNMEA0183Handler->Source(), "NMEA0183");
  EXPECT_EQ(w->UDPNMEA0183Handler->Source(), "UDP");
  FreeProtocolHandlers();
  EXPECT_EQ(ProtocolWiring(), nullptr);
}

TEST(IoWiring, NothingIsSentOrRecordedWithoutWiringOrForOtherMessages) {
  TRawMessages store(100);
  RawMessages = &store;
  RecordSentN2k = true;
  RecordSentNMEA0183 = true;
  auto n2k = std::make_shared<TN2kMessage>();
  n2k->StartMsg(100, 255, 2, 127250);
  n2k->AddByte(1);
  n2k->EndMsg();
  // Before the wiring exists there is no road for NMEA 2000 messages.
  SendN2kMessage(n2k);
  EXPECT_EQ(store.Count(), 0);
  // A gateway command message is neither kind of message the send roads take.
  const uint8_t body[] = {0xA1, 0x03, 0x11, 0x02, 0x00};
  SendRawMessage(CreateActisenseMessage("N2k out", UtcNow(), body, 5));
  SendRawMessage(nullptr);
  EXPECT_EQ(store.Count(), 0);
  // Without a port the sentence is still recorded.
  auto sentence = std::make_shared<TNMEA0183Msg>("NMEA0183 out");
  sentence->StartMsg("HC", "HDT");
  sentence->AddNMEA0183Data("12.3");
  sentence->AddNMEA0183Data("T");
  sentence->EndMsg();
  SendRawMessage(sentence);
  EXPECT_EQ(store.Count(), 1);
  RecordSentN2k = false;
  RecordSentNMEA0183 = false;
  RawMessages = nullptr;
}

TEST(IoWiring, CaptionsCarryTheirSuffixesInOrder) {
  EXPECT_EQ(MakeCaption("Tidewell"), "Tidewell");
  CaptionOptionsFile = " (boat.ini)";
  CaptionVersion = ", 1.2.3.4";
  CaptionBoxInfo = ", Box sno:17 fw:1.6.2";
  EXPECT_EQ(MakeCaption("Tidewell"), "Tidewell (boat.ini), 1.2.3.4, Box sno:17 fw:1.6.2");
  CaptionOptionsFile.clear();
  CaptionVersion.clear();
  CaptionBoxInfo.clear();
}

TEST(IoWiring, MemoryIsLowWhenLittleAddressSpaceIsLeft) {
  EXPECT_FALSE(IsMemoryLow());
  // A process allowed 150 MB of address space has less than 200,000,000 bytes left whatever it uses.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    rlimit limit{150000000, 150000000};
    setrlimit(RLIMIT_AS, &limit);
    _exit(IsMemoryLow() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The address space the process has reserved, in bytes (the first field of /proc/self/statm, in pages).
int64_t ReservedBytes() {
  long pages = 0;
  FILE* statm = std::fopen("/proc/self/statm", "r");
  const bool read = statm && std::fscanf(statm, "%ld", &pages) == 1;
  if (statm) std::fclose(statm);
  return read ? static_cast<int64_t>(pages) * sysconf(_SC_PAGESIZE) : -1;
}

// Runs Body in a child process and gives its exit status (-1 when it did not exit).
int InChild(int (*Body)()) {
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) _exit(Body());
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Allowed 1 GB of address space, reserves all but about 100 MB of it without touching it (its working set stays
// small), so that another 200 MB cannot be had. 0 when the guard then calls memory low.
int LowWhenAllButAHundredMegabytesAreReserved() {
  rlimit limit{1000000000, 1000000000};
  if (setrlimit(RLIMIT_AS, &limit) != 0) return 3;
  // Reserve in 16 MB steps until the limit refuses, then give back about 100 MB.
  constexpr size_t kStep = 16u << 20;
  void* last[8] = {};
  int n = 0;
  for (;;) {
    void* p = mmap(nullptr, kStep, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) break;
    last[n++ % 8] = p;
  }
  for (int i = 0; i < 6 && i < n; ++i) munmap(last[i], kStep);
  void* big = mmap(nullptr, 200u << 20, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  const bool bigFailed = big == MAP_FAILED;
  const bool low = IsMemoryLow();
  std::fprintf(stderr, "200 MB more refused: %d, IsMemoryLow: %d\n", int{bigFailed}, int{low});
  return bigFailed && low ? 0 : 1;
}

// Allowed 1 GB more address space than it has reserved. 0 when the guard does not call memory low.
int NotLowWithAGigabyteToSpare() {
  const int64_t reserved = ReservedBytes();
  if (reserved < 0) return 3;
  const auto cap = static_cast<rlim_t>(reserved + 1000000000);
  rlimit limit{cap, cap};
  if (setrlimit(RLIMIT_AS, &limit) != 0) return 4;
  return IsMemoryLow() ? 1 : 0;
}

// Under an address-space limit, reserved memory counts against it, not only what is resident.
TEST(IoWiring, MemoryIsLowWhenTheAddressSpaceIsReservedButNotTouched) {
  EXPECT_EQ(InChild(LowWhenAllButAHundredMegabytesAreReserved), 0);
  EXPECT_EQ(InChild(NotLowWithAGigabyteToSpare), 0);
}

TEST(IoWiring, TheDefinitionsLogIsNamedAfterTheFileAndAppendedTo) {
  test::TempDir dir;
  test::ScopedCurrentDir cwd(dir.Path());
  test::UserDefinitionsSandbox definitions;
  EXPECT_EQ(UserDefinitionsFile(), "UserDefinitions.json");
  EXPECT_EQ(UserDefinitionsLogFile(), "");
  AppendDefinitionsLog("PGN 130000: unknown field type");
  EXPECT_EQ(UserDefinitionsLogFile(), "UserDefinitions_log.txt");
  // The name stays for the rest of the run.
  SetUserDefinitionsFile("Other.json");
  AppendDefinitionsLog("second");
  EXPECT_EQ(test::TempDir::Read(dir / "UserDefinitions_log.txt"), "PGN 130000: unknown field type\r\nsecond\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "Other_log.txt"));
}

// The log cannot be written (its name is taken by a folder): the caller gets an exception that names the log
// and says why; nothing is written elsewhere.
TEST(IoWiring, ADefinitionsLogThatCannotBeWrittenRaisesWithTheFileAndTheReason) {
  test::TempDir dir;
  test::ScopedCurrentDir cwd(dir.Path());
  test::UserDefinitionsSandbox definitions;
  std::filesystem::create_directory(dir / "UserDefinitions_log.txt");
  try {
    AppendDefinitionsLog("PGN 130000: unknown field type");
    ADD_FAILURE() << "no exception";
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code().value(), EISDIR);
    const std::string what = e.what();
    EXPECT_NE(what.find("UserDefinitions_log.txt"), std::string::npos) << what;
    EXPECT_NE(what.find(std::strerror(EISDIR)), std::string::npos) << what;
  }
  EXPECT_EQ(UserDefinitionsLogFile(), "UserDefinitions_log.txt");
  EXPECT_TRUE(std::filesystem::is_empty(dir / "UserDefinitions_log.txt"));
}

}  // namespace
}  // namespace tidewell
