#pragma once

// Routing of a byte stream in which NMEA 0183 sentences, gateway-framed NMEA 2000 messages and
// simulator-box JSON replies follow each other, to the decoder of each message. A set holds one entry per
// decoder; the decoder whose start test accepts a message's first byte takes the bytes until its message
// ends. The set keeps the decoder of an unfinished message across calls, so a message split over reads or
// datagrams is finished by the decoder that began it.
//
// A set is fed by one thread at a time and takes no lock of its own; its decoders lock what they share.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace tidewell {

// True when the byte can begin one of the decoder's messages.
using TIsProtocolStart = std::function<bool(uint8_t ch)>;
// Consumes bytes of ReadBuffer from iData on, advancing iData past what it took and adding completed
// messages to nNewMsgs. True while its message is still open (it then took everything up to nRead); false
// once the message ended (iData then stands after the message, or at the byte it refused).
using TProtocolDataHandler =
    std::function<bool(std::span<const uint8_t> ReadBuffer, uint32_t nRead, int32_t& iData, int32_t& nNewMsgs)>;
// Drops a decoder's unfinished message, so that the next message starts clean.
using TProtocolReset = std::function<void()>;
// Called before and after every read the set routes (for a decoder that works per read rather than per
// message).
using TProtocolReadBracket = std::function<void()>;
// TProtocolDataHandler of a decoder object, called without a std::function. StartByte: the first byte of the
// message when the set has just given it to this decoder (the set's own choice for that byte, by its entries'
// order and switches at that moment), else -1. A decoder may go on with the messages that follow in the same
// read while each starts with StartByte: the set would give them to it as well.
using TProtocolDecoderData = bool (*)(void* Decoder, std::span<const uint8_t> ReadBuffer, uint32_t nRead,
                                      int32_t& iData, int32_t& nNewMsgs, int StartByte);

// One entry of a set.
class TProtocolHandler {
 public:
  template <typename TDecoder>
  friend std::unique_ptr<TProtocolHandler> MakeProtocolHandler(TDecoder& Decoder);

  TProtocolHandler(TIsProtocolStart AIsStart, TProtocolDataHandler ADataHandler, TProtocolReset AReset = {});

  // The main window switches entries from the options while the port thread routes.
  bool Enabled() const { return FEnabled.load(std::memory_order_relaxed); }
  void SetEnabled(bool Value) { FEnabled.store(Value, std::memory_order_relaxed); }

 private:
  friend class TProtocolHandlers;
  TIsProtocolStart FIsStart;
  TProtocolDataHandler FDataHandler;
  TProtocolReset FReset;
  TProtocolReadBracket FBeginRead, FEndRead;
  // Set for an entry of MakeProtocolHandler, which then calls its decoder through it rather than FDataHandler.
  TProtocolDecoderData FDecoderData = nullptr;
  void* FDecoder = nullptr;
  std::atomic<bool> FEnabled{true};
};

// An entry for a decoder object with IsDataStart and HandleData, and Reset when it has a public one; the
// decoder must outlive the entry. A decoder whose HandleData takes a sixth argument, the StartByte of
// TProtocolDecoderData, is given it.
template <typename TDecoder>
std::unique_ptr<TProtocolHandler> MakeProtocolHandler(TDecoder& Decoder) {
  TProtocolDataHandler data = [&Decoder](std::span<const uint8_t> Buffer, uint32_t n, int32_t& i, int32_t& count) {
    int iData = i, nNew = count;
    const bool open = Decoder.HandleData(Buffer, n, iData, nNew);
    i = iData;
    count = nNew;
    return open;
  };
  TProtocolReset reset;
  if constexpr (requires { Decoder.Reset(); }) reset = [&Decoder] { Decoder.Reset(); };
  auto handler = std::make_unique<TProtocolHandler>([&Decoder](uint8_t b) { return Decoder.IsDataStart(b); },
                                                    std::move(data), std::move(reset));
  handler->FDecoder = &Decoder;
  handler->FDecoderData = [](void* d, std::span<const uint8_t> Buffer, uint32_t n, int32_t& i, int32_t& count,
                             int StartByte) {
    auto& decoder = *static_cast<TDecoder*>(d);
    if constexpr (requires { decoder.HandleData(Buffer, n, i, count, StartByte); }) {
      return decoder.HandleData(Buffer, n, i, count, StartByte);
    } else {
      (void)StartByte;
      int iData = i, nNew = count;
      const bool open = decoder.HandleData(Buffer, n, iData, nNew);
      i = iData;
      count = nNew;
      return open;
    }
  };
  if constexpr (requires {
                  Decoder.BeginRead();
                  Decoder.EndRead();
                }) {
    handler->FBeginRead = [&Decoder] { Decoder.BeginRead(); };
    handler->FEndRead = [&Decoder] { Decoder.EndRead(); };
  }
  return handler;
}

class TProtocolHandlers {
 public:
  explicit TProtocolHandlers(bool AEnabled);
  virtual ~TProtocolHandlers() = default;
  TProtocolHandlers(const TProtocolHandlers&) = delete;
  TProtocolHandlers& operator=(const TProtocolHandlers&) = delete;

  // Appends the entry (the set owns it) when its start test and data handler are both assigned; returns it,
  // or nullptr when it was not added.
  TProtocolHandler* AddHandler(std::unique_ptr<TProtocolHandler> AProtocolHandler);

  // Routes the first nRead bytes (the receive callback of a port thread). While the set is disabled the
  // bytes are dropped.
  void HandleData(std::span<const uint8_t> ReadBuffer, uint32_t nRead, int32_t& nNewMsgs);

  bool Enabled() const { return FEnabled.load(); }
  // Switching a disabled set on drops every decoder's unfinished message (before the next bytes are
  // routed), so bytes from before the pause never glue onto new ones.
  virtual void SetEnabled(bool Value);

  size_t Count() const { return ProtocolHandlers.size(); }

 private:
  void ResetDecoders();

  std::vector<std::unique_ptr<TProtocolHandler>> ProtocolHandlers;
  // The entry of the message in progress; nullptr when idle.
  TProtocolHandler* CurrentHandler = nullptr;
  std::atomic<bool> FEnabled;
  std::atomic<bool> FResetPending{false};
};

}  // namespace tidewell
