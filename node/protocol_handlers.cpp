#include "node/protocol_handlers.h"

#include <algorithm>

namespace tidewell {

TProtocolHandler::TProtocolHandler(TIsProtocolStart AIsStart, TProtocolDataHandler ADataHandler, TProtocolReset AReset)
    : FIsStart(std::move(AIsStart)), FDataHandler(std::move(ADataHandler)), FReset(std::move(AReset)) {}

TProtocolHandlers::TProtocolHandlers(bool AEnabled) : FEnabled(AEnabled) {}

TProtocolHandler* TProtocolHandlers::AddHandler(std::unique_ptr<TProtocolHandler> AProtocolHandler) {
  if (!AProtocolHandler || !AProtocolHandler->FIsStart || !AProtocolHandler->FDataHandler) return nullptr;
  ProtocolHandlers.push_back(std::move(AProtocolHandler));
  return ProtocolHandlers.back().get();
}

void TProtocolHandlers::SetEnabled(bool Value) {
  const bool was = FEnabled.exchange(Value);
  // The decoders belong to the feeding thread; it drops their state before it routes again.
  if (Value && !was) FResetPending = true;
}

void TProtocolHandlers::ResetDecoders() {
  CurrentHandler = nullptr;
  for (auto& h : ProtocolHandlers)
    if (h->FReset) h->FReset();
}

void TProtocolHandlers::HandleData(std::span<const uint8_t> ReadBuffer, uint32_t nRead, int32_t& nNewMsgs) {
  if (!FEnabled.load()) return;
  if (FResetPending.exchange(false)) ResetDecoders();
  const uint32_t end = static_cast<uint32_t>(std::min<size_t>(nRead, ReadBuffer.size()));
  for (auto& h : ProtocolHandlers)
    if (h->FBeginRead) h->FBeginRead();
  struct TEndRead {
    std::vector<std::unique_ptr<TProtocolHandler>>& Handlers;
    ~TEndRead() {
      for (auto& h : Handlers)
        if (h->FEndRead) h->FEndRead();
    }
  } endRead{ProtocolHandlers};
  int32_t pos = 0;
  while (static_cast<uint32_t>(pos) < end) {
    bool claimedHere = false;
    int startByte = -1;
    if (!CurrentHandler) {
      const uint8_t b = ReadBuffer[static_cast<size_t>(pos)];
      for (auto& h : ProtocolHandlers) {
        if (h->Enabled() && h->FIsStart(b)) {
          CurrentHandler = h.get();
          claimedHere = true;
          startByte = b;
          break;
        }
      }
      if (!CurrentHandler) {
        ++pos;
        continue;
      }
    }
    const int32_t before = pos;
    TProtocolHandler& h = *CurrentHandler;
    const bool open = h.FDecoderData ? h.FDecoderData(h.FDecoder, ReadBuffer, end, pos, nNewMsgs, startByte)
                                     : h.FDataHandler(ReadBuffer, end, pos, nNewMsgs);
    if (open) return;  // the decoder took the rest and keeps its message for the next call
    CurrentHandler = nullptr;
    // A refused byte goes round the entries again, but a decoder that claims a byte and then takes nothing
    // would claim it again for ever: skip that byte.
    if (claimedHere && pos <= before) pos = before + 1;
  }
}

}  // namespace tidewell
