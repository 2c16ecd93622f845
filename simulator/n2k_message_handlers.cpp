/*
 * Carries field values from received NMEA 2000 messages to the controls that listen for them.
 * Handlers are filed by PGN key; a receive thread looks up the message's key, matches the filters
 * and queues the values, and the GUI thread later takes the whole queue and calls the setters.
 * Queued values share ownership of their handler, so one removed in the meantime still exists and
 * is recognised by its cleared FEnabled.
 */
#include "simulator/n2k_message_handlers.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "messages/message_filters.h"
#include "messages/n2k_field_coding.h"
#include "messages/n2k_message.h"
#include "messages/n2k_message_find.h"
#include "simulator/simulator_value_frame.h"

namespace tidewell {

namespace {

// Parsing with false as the last argument reports malformed text by a discarded value instead of
// an exception; that, like an array or a number, comes back as null.
TJSONValue ParseObject(const std::string& Text) {
  TJSONValue j = TJSONValue::parse(Text, nullptr, false);
  return j.is_object() ? j : TJSONValue();
}

bool NotAvailable(double v) {
  return !std::isfinite(v) || v == N2kDoubleNA;
}

}  // namespace

bool TN2kMessageHandlers::AddHandler(const void* Control, TControlSetValue SetValue, IRawMessageFindPtr Find,
                                     uint8_t ValueField) {
  // A null Find also gives null here, so one test covers a missing find and one of another kind.
  auto* n2k = dynamic_cast<TN2kMessageFind*>(Find.get());
  if (!Control || !SetValue || !n2k || ValueField == 0 || ValueField == NoField) return false;
  auto h = std::make_shared<TMessageMatchHandler>(TMessageMatchHandler{Control, std::move(SetValue), Find, ValueField});
  std::unique_lock g(FHandlersLock);
  FPGNHandlers[n2k->GetPGNKey()].push_back(std::move(h));
  return true;
}

void TN2kMessageHandlers::RemoveMessageHandler(const void* Control) {
  std::unique_lock g(FHandlersLock);
  for (auto& [key, list] : FPGNHandlers) {
    auto it = std::find_if(list.begin(), list.end(),
                           [&](const TMessageMatchHandlerPtr& h) { return h->FHandler == Control; });
    if (it == list.end()) continue;
    TMessageMatchHandlerPtr h = *it;
    h->FEnabled = false;  // values already taken for applying are skipped
    {
      // The exclusive handlers lock is still held, so no receive thread can queue another value
      // for this handler between the sweep and its removal from the list.
      std::lock_guard p(FPendingLock);
      std::erase_if(FPending, [&](const TPending& item) { return item.Handler == h; });
    }
    list.erase(it);
  }
}

bool TN2kMessageHandlers::IsMessageHandler(const void* Control) const {
  std::shared_lock g(FHandlersLock);
  for (const auto& [key, list] : FPGNHandlers)
    for (const TMessageMatchHandlerPtr& h : list)
      if (h->FHandler == Control) return true;
  return false;
}

void TN2kMessageHandlers::HandleMsg(const IRawMessagePtr& Msg) {
  const auto* n2k = dynamic_cast<const TN2kMessage*>(Msg.get());
  if (!n2k) return;
  std::shared_lock g(FHandlersLock);
  auto handleList = [&](uint64_t key) {
    auto found = FPGNHandlers.find(key);
    if (found == FPGNHandlers.end()) return;
    for (const TMessageMatchHandlerPtr& h : found->second) {
      if (!h->FEnabled || !n2k->Match(*h->FFind)) continue;
      if (h->FValueField > n2k->GetFieldCount()) continue;  // fields count from 1
      const double v = n2k->GetFieldValue(h->FValueField);
      if (NotAvailable(v)) continue;
      std::lock_guard p(FPendingLock);
      FPending.push_back({h, v});
    }
  };
  // A proprietary message is filed under its manufacturer's key; a rule that names the PGN without a
  // manufacturer is filed under the PGN alone and matches every manufacturer's message of it.
  const uint64_t key = n2k->GetPGNKey();
  handleList(key);
  // With equal keys a second pass would queue each value twice.
  if (key != n2k->PGN()) handleList(n2k->PGN());
}

size_t TN2kMessageHandlers::RunPending() {
  FApplying.clear();
  {
    std::lock_guard p(FPendingLock);
    // The swap keeps the lock short and passes the emptied buffer back, so both vectors keep their
    // capacity.
    FApplying.swap(FPending);
  }
  size_t n = 0;
  for (const TPending& item : FApplying) {
    bool enabled;
    {
      // Asked for each item, since a setter called earlier in this loop may have removed the
      // handler. The lock is released before the setter runs, which may therefore add or remove
      // handlers without a deadlock.
      std::shared_lock g(FHandlersLock);
      enabled = item.Handler->FEnabled;
    }
    if (!enabled) continue;
    item.Handler->FSetValue(item.Value);
    ++n;
  }
  FApplying.clear();
  return n;
}

size_t TN2kMessageHandlers::PendingCount() const {
  std::lock_guard p(FPendingLock);
  return FPending.size();
}

bool AddFrameMessageHandler(TN2kMessageHandlers& Handlers, const void* Control, TControlSetValue SetValue,
                            const TJSONValue& ExtendedData) {
  if (!ExtendedData.is_object()) return false;
  auto in = ExtendedData.find("NMEA2000in");
  if (in == ExtendedData.end() || !in->is_object()) return false;
  auto filter = in->find("Filter");
  if (filter == in->end() || !filter->is_object()) return false;
  const int field = GetJSONInt(&*in, "Field", TN2kMessageHandlers::NoField);
  // Tested as an int, before the cast: 257 would otherwise wrap to field 1. Field 0 passes here
  // and is refused by AddHandler.
  if (field < 0 || field >= TN2kMessageHandlers::NoField) return false;
  return Handlers.AddHandler(Control, std::move(SetValue), CreateFilterFromJSON(*filter, false),
                             static_cast<uint8_t>(field));
}

bool AddFrameMessageHandler(TN2kMessageHandlers& Handlers, TFrameSimulatorValue& Frame) {
  // The setter keeps this bare pointer, so the handler has to be removed before the frame is
  // destroyed.
  TFrameSimulatorValue* f = &Frame;
  return AddFrameMessageHandler(
      Handlers, f, [f](double v) { f->SetValue(v); }, ParseObject(Frame.ExtendedData()));
}

bool HasNMEA2000In(const std::string& ExtendedData) {
  const TJSONValue j = ParseObject(ExtendedData);
  return j.is_object() && j.contains("NMEA2000in");
}

}  // namespace tidewell
