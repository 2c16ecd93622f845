#include "node/udp_protocol_handlers.h"

#include <vector>

namespace tidewell {

TUDPProtocolHandlers::TUDPProtocolHandlers(bool AEnabled, TExecutor AExecutor)
    : TProtocolHandlers(false),
      FExecutor(std::move(AExecutor)),
      FLink(std::make_shared<TLink>()),
      UDPServer([this](std::span<const uint8_t> d) { OnDatagram(d); }) {
  FLink->Owner = this;
  // The inherited flag only: the listener is not started by creation.
  TProtocolHandlers::SetEnabled(AEnabled);
}

TUDPProtocolHandlers::~TUDPProtocolHandlers() {
  {
    std::lock_guard lock(FLink->Lock);
    FLink->Owner = nullptr;
  }
  StopListener();
}

void TUDPProtocolHandlers::StopListener() {
  {
    std::lock_guard lock(FLink->DeliveryLock);
    FLink->Stopping = true;
  }
  FLink->DeliveryDone.notify_all();
  UDPServer.Stop();
  std::lock_guard lock(FLink->DeliveryLock);
  FLink->Stopping = false;
}

void TUDPProtocolHandlers::SetEnabled(bool Value) {
  TProtocolHandlers::SetEnabled(Value);
  StopListener();
  FListenerError.clear();
  // A listener that cannot start leaves the set switched as asked, hearing nothing; ListenerError keeps the
  // reason for the owner to tell (Run does).
  if (Value) UDPServer.Start(FPort, true, FListenerError);
}

void TUDPProtocolHandlers::SetPort(uint16_t Value) {
  if (Value == FPort) return;
  const bool was = Enabled();
  SetEnabled(false);
  FPort = Value;
  SetEnabled(was);
}

void TUDPProtocolHandlers::OnDatagram(std::span<const uint8_t> Datagram) {
  if (!FExecutor) {
    int32_t count = 0;
    HandleData(Datagram, static_cast<uint32_t>(Datagram.size()), count);
    return;
  }
  // The task may run after this call gave up waiting (the listener stopping), so it owns its bytes and
  // reaches the set through the link.
  struct TDelivery {
    std::vector<uint8_t> Bytes;
    bool Done = false;
  };
  auto delivery = std::make_shared<TDelivery>();
  delivery->Bytes.assign(Datagram.begin(), Datagram.end());
  std::shared_ptr<TLink> link = FLink;
  FExecutor([link, delivery] {
    {
      std::lock_guard lock(link->Lock);
      if (link->Owner) {
        int32_t count = 0;
        link->Owner->HandleData(delivery->Bytes, static_cast<uint32_t>(delivery->Bytes.size()), count);
      }
    }
    {
      std::lock_guard lock(link->DeliveryLock);
      delivery->Done = true;
    }
    link->DeliveryDone.notify_all();
  });
  std::unique_lock lock(link->DeliveryLock);
  link->DeliveryDone.wait(lock, [&] { return delivery->Done || link->Stopping; });
}

}  // namespace tidewell
