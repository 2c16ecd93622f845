/*
 * Builds the port threads with their protocol handlers, hands outgoing messages to those threads
 * and records messages for the consoles. Received bytes go from a port thread's callback into its
 * handler set; outgoing messages are sorted by type and end in a thread's AddItem. Other threads
 * find the wiring through one atomic pointer, which is null before CreateProtocolHandlers and
 * after FreeProtocolHandlers. The caption text, the low memory test and the names of the user
 * definitions file and its log stand apart from this.
 */
#include "node/io_wiring.h"

#include "definitions/user_definitions.h"
#include "foundation/date_time.h"
#include "messages/n2k_message.h"
#include "messages/nmea0183_msg.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <stdexcept>

namespace tidewell {

// While set, both send paths return at once, so a message held back is neither handed to a port
// nor recorded.
std::atomic<bool> SendingDisabled{false};
std::atomic<bool> RunActive{false};
std::atomic<bool> RecordSentN2k{false};
std::atomic<bool> RecordSentNMEA0183{false};
std::atomic<bool> SimulatorBoxPresent{false};

// Not owned here. RecordMessage loads each pointer once, so its null check and its use see the
// same object; that object must outlive any call still running.
std::atomic<TRawMessages*> RawMessages{nullptr};
std::atomic<TListMessages*> ListMessages{nullptr};
std::atomic<IMessageConsole*> MessageConsole{nullptr};
std::atomic<IMessageConsole*> MessageListConsole{nullptr};

void RecordMessage(const IRawMessagePtr& Msg) {
  TRawMessages* store = RawMessages.load();
  if (!store) return;
  const int64_t index = store->AddMessage(Msg);
  if (IMessageConsole* console = MessageConsole.load()) console->NewMessage(index);
  TListMessages* list = ListMessages.load();
  IMessageConsole* listConsole = MessageListConsole.load();
  if (list && listConsole) {
    // The list console is told the list's own position of the entry (added or replaced), not the position
    // in the plain store: it rewrites that row in place.
    listConsole->NewMessage(list->AddMessage(Msg));
  }
}

std::string CaptionOptionsFile;
std::string CaptionVersion;
std::string CaptionBoxInfo;

namespace {

std::atomic<TProtocolWiring*> Wiring{nullptr};

// Owner of the wiring; the pointer above is what other threads read.
std::unique_ptr<TProtocolWiring>& WiringOwner() {
  static std::unique_ptr<TProtocolWiring> owner;
  return owner;
}

// The callback holds Handlers by reference, so the handler set must outlive the thread;
// FreeProtocolHandlers ends the threads before the sets are destroyed.
std::unique_ptr<TComSendThread> MakePortThread(const char* Source, TProtocolHandlers& Handlers) {
  auto thread = std::make_unique<TComSendThread>();
  thread->SetSource(Source);
  thread->SetOnReceive([&Handlers](std::span<const uint8_t> buffer, uint32_t n, int32_t& count) {
    Handlers.HandleData(buffer, n, count);
  });
  return thread;
}

void RecordSentMessage(const IRawMessagePtr& Msg) {
  RecordMessage(Msg);
}

class TN2kPortSender final : public IN2kMessageSender {
 public:
  void SendN2kMessage(const IRawMessagePtr& Msg) override {
    if (SendingDisabled.load() || !Msg) return;
    TProtocolWiring* wiring = Wiring.load();
    if (!wiring || !wiring->N2kComThread) return;
    const auto* n2k = dynamic_cast<const TN2kMessage*>(Msg.get());
    if (!n2k) return;
    const TDateTime t = UtcNow();
    // One time serves both the handler and the message, and the stamp is set before recording so
    // that the stored entry carries it. It is the caller's own message that is stamped.
    if (wiring->N2kPortN2kHandler) wiring->N2kPortN2kHandler->SetLastMessageSentTime(t);
    Msg->SetTimeStamp(t);
    wiring->N2kComThread->AddItem(n2k->GetAsActisense());
    if (RecordSentN2k.load()) RecordSentMessage(Msg);
  }
};

TN2kPortSender& PortSender() {
  // The sender keeps no state and looks up the wiring on each call, so the same one serves again
  // after the wiring is freed and rebuilt.
  static TN2kPortSender sender;
  return sender;
}

// Guards the two names below, which are returned by reference: call DefinitionsFile and
// DefinitionsLogFile only with this lock held.
std::mutex& DefinitionsLogLock() {
  static std::mutex lock;
  return lock;
}
std::string& DefinitionsFile() {
  static std::string name = "UserDefinitions.json";
  return name;
}
std::string& DefinitionsLogFile() {
  static std::string name;
  return name;
}

}  // namespace

TProtocolWiring* ProtocolWiring() {
  return Wiring.load();
}

void CreateProtocolHandlers(TUDPProtocolHandlers::TExecutor UdpExecutor) {
  if (WiringOwner()) return;
  auto w = std::make_unique<TProtocolWiring>();

  w->TestCommandHandler = std::make_unique<TCommandHandler>();
  w->TestPortHandlers = std::make_unique<TProtocolHandlers>(true);
  w->TestPortHandlers->AddHandler(MakeProtocolHandler(*w->TestCommandHandler));
  w->TestComThread = MakePortThread("Test", *w->TestPortHandlers);

  w->N2kPortNMEA0183Handler = std::make_unique<TNMEA0183Handler>("N2k");
  w->N2kPortN2kHandler = std::make_unique<TNMEA2000Handler>("N2k", false);
  w->BoxCommandHandler = std::make_unique<TCommandHandler>();
  w->N2kPortHandlers = std::make_unique<TProtocolHandlers>(true);
  w->N2kPortNMEA0183Protocol = w->N2kPortHandlers->AddHandler(MakeProtocolHandler(*w->N2kPortNMEA0183Handler));
  w->N2kPortN2kProtocol = w->N2kPortHandlers->AddHandler(MakeProtocolHandler(*w->N2kPortN2kHandler));
  w->N2kPortHandlers->AddHandler(MakeProtocolHandler(*w->BoxCommandHandler));
  w->N2kComThread = MakePortThread("N2k", *w->N2kPortHandlers);

  w->NMEA0183PortNMEA0183Handler = std::make_unique<TNMEA0183Handler>("NMEA0183");
  w->NMEA0183PortN2kHandler = std::make_unique<TNMEA2000Handler>("NMEA0183", true);
  w->NMEA0183PortHandlers = std::make_unique<TProtocolHandlers>(true);
  w->NMEA0183PortHandlers->AddHandler(MakeProtocolHandler(*w->NMEA0183PortNMEA0183Handler));
  w->NMEA0183PortHandlers->AddHandler(MakeProtocolHandler(*w->NMEA0183PortN2kHandler));

  w->UDPNMEA0183Handler = std::make_unique<TNMEA0183Handler>("UDP");
  w->UDPN2kHandler = std::make_unique<TNMEA2000Handler>("UDP", true);
  w->UDPN2kHandler->SetReceivedMessageHandlingEnabled(false);
  w->UDPPortHandlers = std::make_unique<TUDPProtocolHandlers>(false, std::move(UdpExecutor));
  w->UDPNMEA0183Protocol = w->UDPPortHandlers->AddHandler(MakeProtocolHandler(*w->UDPNMEA0183Handler));
  w->UDPN2kProtocol = w->UDPPortHandlers->AddHandler(MakeProtocolHandler(*w->UDPN2kHandler));

  w->NMEA0183ComThread = MakePortThread("NMEA0183", *w->NMEA0183PortHandlers);
  w->NMEA0183SendThread = w->NMEA0183ComThread.get();

  // Published only when complete, since other threads read it without a lock. Moving the
  // unique_ptr does not move the object, so the pointer stays valid.
  Wiring = w.get();
  WiringOwner() = std::move(w);
  SetN2kMessageSender(&PortSender());
}

void FreeProtocolHandlers() {
  SetN2kMessageSender(nullptr);
  // w keeps the objects alive to the end of this function, so the threads can be stopped while the
  // handlers still exist, though new callers soon get null.
  std::unique_ptr<TProtocolWiring> w = std::move(WiringOwner());
  Wiring = nullptr;
  if (!w) return;
  // The port threads first: they feed the handler sets.
  for (TComSendThread* t : {w->NMEA0183ComThread.get(), w->N2kComThread.get(), w->TestComThread.get()}) {
    t->Release();
    t->TerminateAndWaitEnd();
  }
  w->UDPPortHandlers->SetEnabled(false);
}

void SendNMEA0183Message(const IRawMessagePtr& Msg) {
  if (SendingDisabled.load() || !Msg) return;
  const auto* sentence = dynamic_cast<const TNMEA0183Msg*>(Msg.get());
  if (!sentence) return;
  if (TProtocolWiring* wiring = Wiring.load())
    if (TComSendThread* thread = wiring->NMEA0183SendThread.load()) thread->AddItem(sentence->GetSendData());
  if (RecordSentNMEA0183.load()) RecordSentMessage(Msg);
}

void SendRawMessage(const IRawMessagePtr& Msg) {
  // dynamic_cast of a null pointer gives null, so a null message is ignored, as is one of another
  // type.
  if (dynamic_cast<const TN2kMessage*>(Msg.get()))
    SendN2kMessage(Msg);
  else if (dynamic_cast<const TNMEA0183Msg*>(Msg.get()))
    SendNMEA0183Message(Msg);
}

std::string MakeCaption(const std::string& Text) {
  return Text + CaptionOptionsFile + CaptionVersion + CaptionBoxInfo;
}

// True when less than 200000000 bytes are left. With a limit of 1000000000 and 200000 pages of
// 4096 bytes in use, 819200000 are taken and 180800000 left, so memory is low; 195000 pages leave
// 201280000, which is not.
bool IsMemoryLow() {
  // The user address space of the process: its limit when one is set, else what the machine gives a 64-bit
  // process (47 address bits) above the lowest mappable page.
  int64_t addressSpace = int64_t{0x7FFFFFFFF000} - int64_t{0x10000};
  rlimit limit{};
  const bool limited = getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
  if (limited) addressSpace = static_cast<int64_t>(limit.rlim_cur);
  long pages = 0, resident = 0;
  // statm gives pages, not bytes: first the whole address space in use, then the resident part.
  FILE* statm = std::fopen("/proc/self/statm", "r");
  const bool read = statm && std::fscanf(statm, "%ld %ld", &pages, &resident) == 2;
  if (statm) std::fclose(statm);
  if (!read) throw std::runtime_error("Cannot read the working set size of the process");
  // Under a limit every reserved page counts against it, touched or not: what is left is the limit minus the
  // address space in use. Without one, the working set is what the machine has to find room for.
  const int64_t used = static_cast<int64_t>(limited ? pages : resident) * sysconf(_SC_PAGESIZE);
  return addressSpace - used < 200000000;
}

void SetUserDefinitionsFile(std::string FileName) {
  std::lock_guard lock(DefinitionsLogLock());
  // A log name already chosen is not touched: lines go on to the earlier log until
  // ResetUserDefinitionsLog is called.
  DefinitionsFile() = std::move(FileName);
}

std::string UserDefinitionsFile() {
  std::lock_guard lock(DefinitionsLogLock());
  return DefinitionsFile();
}

std::string UserDefinitionsLogFile() {
  std::lock_guard lock(DefinitionsLogLock());
  return DefinitionsLogFile();
}

void AppendDefinitionsLog(const std::string& Text) {
  std::lock_guard lock(DefinitionsLogLock());
  std::string& log = DefinitionsLogFile();
  // The log is named at the first line and then kept, so later lines reach the same file.
  if (log.empty()) log = DefinitionsLogFileName(DefinitionsFile()).string();
  AppendDefinitionsLogLine(log, Text);
}

void ResetUserDefinitionsLog() {
  std::lock_guard lock(DefinitionsLogLock());
  // Only the name is forgotten; the file stays, and the next line takes a name from the
  // definitions file set at that time.
  DefinitionsLogFile().clear();
}

}  // namespace tidewell
