// Received values written back into the controls under bus load: a receive thread feeds 1,000 matching 127488 a
// second (two listening engine speed cells) and 100 bank status messages (127501, 28 channels, every channel
// changing) a second to a bank in control mode, while this thread, standing for the GUI thread, applies the
// pending values every 25 ms and drains the value frames' queue every 250 ms.
//   build/release/bench/bench_writeback [seconds, default 30]
// Reports the receive thread's calls (the handlers' and the bank's lock is held within them, so their wall
// time bounds the hold time; the bank's call once more without views, where nothing but decoding and the
// locked switching is left), the apply per 25 ms tick, and the queue length at each drain beside the frames
// that changed. Targets: receive-thread hold time p99 under 10 us, apply per tick under 1 ms, queue length at a
// drain no longer than the number of frames touched.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "definitions/n2k_enum_tables.h"
#include "definitions/n2k_message_definition.h"
#include "definitions/pgn_table.h"
#include "foundation/data_types.h"
#include "messages/data_source_registry.h"
#include "messages/message_clock.h"
#include "messages/n2k_message.h"
#include "simulator/binary_bank.h"
#include "simulator/engine_frame.h"
#include "simulator/n2k_message_handlers.h"

namespace {

using namespace tidewell;
using Clock = std::chrono::steady_clock;

void Report(const char* what, std::vector<double> v, const char* unit) {
  if (v.empty()) return;
  std::sort(v.begin(), v.end());
  auto at = [&](double q) { return v[std::min(v.size() - 1, static_cast<size_t>(q * (v.size() - 1)))]; };
  std::printf("%-34s n=%-7zu p50=%9.3f p99=%9.3f max=%9.3f %s\n", what, v.size(), at(0.5), at(0.99), v.back(), unit);
}

// A view that only counts (the drain's own cost is measured by bench_value_frames).
class TCountingView : public IValueFrameView {
 public:
  explicit TCountingView(std::set<const TFrameSimulatorValue*>& Touched, const TFrameSimulatorValue& Frame)
      : FTouched(Touched), FFrame(Frame) {}
  void ShowValue() override { FTouched.insert(&FFrame); }
  void UpdateEnabled() override { FTouched.insert(&FFrame); }

 private:
  std::set<const TFrameSimulatorValue*>& FTouched;
  const TFrameSimulatorValue& FFrame;
};

std::shared_ptr<TN2kMessage> EngineSpeed(uint8_t instance, double rpm) {
  auto m = std::make_shared<TN2kMessage>("N2k");
  m->StartMsg(30, 255, 2, 127488);
  m->AddByte(instance);
  m->Add2ByteUDouble(rpm, 0.25);
  m->Add2ByteUInt(0xFFFF);
  m->AddByte(0x7F);
  m->Add2ByteUInt(0xFFFF);
  m->EndMsg();
  return m;
}

std::shared_ptr<TN2kMessage> BankStatus(uint8_t instance, int phase) {
  auto m = std::make_shared<TN2kMessage>("N2k");
  m->StartMsg(60, 255, 3, 127501);
  m->AddByte(instance);
  // Every channel Off and On in turn: all 28 change with every message.
  for (int i = 0; i < 7; ++i) m->AddByte(phase & 1 ? 0x55 : 0x00);
  m->EndMsg();
  return m;
}

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string line;
  std::getline(in, line);
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 30.0;
  InitDataTypes(DotFormatSettings());
  InitMessageClock();
  FillEnumDescriptions();
  BuildPGNDatabase();
  InitN2kMessageDefinitions();
  InitN2kMessages();
  InitDataSources();
  InitValueFrames();
  std::atomic<int> wakeUps{0};
  SetValueUpdateTarget([&](unsigned, intptr_t, intptr_t) { ++wakeUps; }, WM_VALUEUPDATE);

  TN2kMessageHandlers handlers;
  TFrameEngine port, stbd;
  port.SetEngineSettings("Engine1", 1);
  stbd.SetEngineSettings("Engine2", 1);  // both listen to instance 1
  TFrameBinaryBank bank;
  bank.SetName("BinaryBank1");
  bank.EditMode.SetValue(bbm_ControlAll);
  bank.Init();
  bank.SetActive(true);
  std::set<const TFrameSimulatorValue*> touched;
  std::vector<std::unique_ptr<TCountingView>> views;
  std::vector<TFrameSimulatorValue*> shown{&port.DataSourceSpeed, &stbd.DataSourceSpeed};
  for (auto& c : bank.Channels) shown.push_back(&c);
  for (TFrameSimulatorValue* f : shown) {
    views.push_back(std::make_unique<TCountingView>(touched, *f));
    f->SetView(views.back().get());
  }
  if (!AddFrameMessageHandler(handlers, port.DataSourceSpeed) || !AddFrameMessageHandler(handlers, stbd.DataSourceSpeed)) {
    std::puts("the engine speed cells cannot listen");
    return 1;
  }

  std::atomic<bool> stop{false};
  std::vector<double> handleUs, bankUs;
  handleUs.reserve(static_cast<size_t>(seconds * 1000 + 1000));
  bankUs.reserve(static_cast<size_t>(seconds * 100 + 100));
  std::thread receive([&] {
    // 1,000 engine messages a second; every tenth slot also a bank status.
    auto due = Clock::now();
    for (int n = 0; !stop; ++n) {
      const auto speed = EngineSpeed(1, 600 + n % 2000);
      auto t0 = Clock::now();
      handlers.HandleMsg(speed);
      handleUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
      if (n % 10 == 0) {
        const auto status = BankStatus(1, n / 10);
        t0 = Clock::now();
        bank.HandleMessage(status);
        bankUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
      }
      due += std::chrono::milliseconds(1);
      std::this_thread::sleep_until(due);
    }
  });

  std::vector<double> applyMs, applied;
  std::vector<double> queueAtDrain, touchedAtDrain;
  const auto start = Clock::now();
  auto nextTick = start, nextDrain = start;
  while (Clock::now() - start < std::chrono::duration<double>(seconds)) {
    nextTick += std::chrono::milliseconds(25);
    std::this_thread::sleep_until(nextTick);
    const auto t0 = Clock::now();
    applied.push_back(static_cast<double>(handlers.RunPending()));
    applyMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    if (Clock::now() >= nextDrain) {
      nextDrain += std::chrono::milliseconds(250);
      queueAtDrain.push_back(static_cast<double>(PendingValueUpdateCount()));
      touched.clear();
      ProcessValueUpdates();
      touchedAtDrain.push_back(static_cast<double>(touched.size()));
    }
  }
  stop = true;
  receive.join();
  for (TFrameSimulatorValue* f : shown) f->SetView(nullptr);
  handlers.RemoveMessageHandler(&port.DataSourceSpeed);
  handlers.RemoveMessageHandler(&stbd.DataSourceSpeed);
  // The bank's call without views: decoding and the switching under the bank lock only (the views are shown
  // after the lock), an upper bound of the hold time.
  std::vector<double> holdUs;
  for (int n = 0; n < 5000; ++n) {
    const auto status = BankStatus(1, n);
    const auto t0 = Clock::now();
    bank.HandleMessage(status);
    holdUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    if (n % 10 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  std::printf("%.0f s, load average %s\n", seconds, LoadAverage().c_str());
  Report("127488 HandleMsg (receive thread)", handleUs, "us");
  Report("127501 bank HandleMessage", bankUs, "us");
  Report("127501 bank, decoding + lock held", holdUs, "us");
  Report("apply per 25 ms tick", applyMs, "ms");
  Report("values applied per tick", applied, "");
  Report("queue length at a drain", queueAtDrain, "entries");
  Report("frames shown at a drain", touchedAtDrain, "frames");
  std::printf("wake-ups posted: %d for %zu drains\n", wakeUps.load(), queueAtDrain.size());
  return 0;
}
