#pragma once

// One sendable PGN row of the NMEA 2000 output table: the PGN the program sends periodically with its enable
// box, source address, priority, period, phase offset and optional value, and the message it prepares and
// sends. This is the row's state and behaviour; a widget (node/ui) shows it and edits the values in Edits.
//
// Threads: the sender thread prepares and sends under the row list's PGNsLock; a receive handler thread makes
// the row answer a request at once; the GUI thread edits. Everything the sender or a handler reads is atomic,
// and the prepared message is guarded by PGNFrameLock.

#include "definitions/n2k_message_out.h"
#include "definitions/pgn_database.h"
#include "messages/data_source_hosts.h"
#include "messages/raw_message.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tidewell {

class TN2kSimulatorDevice;
class TFramePGNOptions;

enum class TPGNOptionChange { PGNoc_Source, PGNoc_Priority, PGNoc_SendPeriod, PGNoc_SendOffset };

// Builds the row's message when it has no MessageOut: (row, source, message to fill, PGN key, priority,
// destination).
using TFramePGNBuildMessage = std::function<void(TFramePGNOptions& Sender, uint8_t Source, IRawMessagePtr& Msg,
                                                 PGN64 PGN, uint8_t Priority, uint8_t Destination)>;
// Tells the owner that a field now differs from what its edit shows; called from any thread.
using TFramePGNOptionChanged = std::function<void(TFramePGNOptions& Sender, TPGNOptionChange Change)>;

// Guards every row's prepared message; held briefly, never while sending.
std::mutex& PGNFrameLock();

// What a row's edits may hold. A source is a whole number 0..253: 254 (no address) and 255 (the global address)
// are never a sender's. The period and the offset are seconds.
inline constexpr double PGNRowMaxSource = 253;
inline constexpr double PGNRowMaxPriority = 7;
inline constexpr double PGNRowMaxSendDelay = 253;
inline constexpr double PGNRowMinSendOffset = -1;
inline constexpr double PGNRowMaxSendOffset = 253;

// The values the row's edits show. Written on the GUI thread; the row compares its fields with them from any
// thread to tell the owner that an edit is out of date. Optional is also written by SetOptionalValue, from any
// thread: a value the bus wrote is the edit's value from then on, whatever the widget still shows.
struct TPGNRowEdits {
  std::atomic<double> Source{0};       // whole, 0 .. 253
  std::atomic<double> Priority{0};     // whole, 0 .. 7
  std::atomic<double> SendDelay{0};    // seconds, 0 .. 253, 2 decimals
  std::atomic<double> SendOffset{-1};  // seconds, -1 .. 253, 3 decimals; negative: keep the current offset
  std::atomic<double> Optional{0};
};

// The optional value's edit, once UseOptional showed it.
struct TPGNRowOptionalEdit {
  bool Used = false;
  std::string Name;  // "Edit" + the safe name
  std::string Hint;
  double Min = 0;
  double Max = 0;
  int32_t Desim = 0;
};

class TFramePGNOptions : public IPGNRowOptions {
 public:
  // The defaults: PGN 0, default priority 7, default period 1 s, the offset from the send-offset counter.
  TFramePGNOptions();
  ~TFramePGNOptions() override;
  TFramePGNOptions(const TFramePGNOptions&) = delete;
  TFramePGNOptions& operator=(const TFramePGNOptions&) = delete;

  // A row as the output table makes it: default priority and period from the arguments, the edits showing
  // source, priority and period, then ApplyEdits (which links the row to the device at its source).
  static std::unique_ptr<TFramePGNOptions> Create2(const std::string& ADescription, uint8_t ASource, uint8_t APriority,
                                                   PGN64 APGN, double ASendDelay, TFramePGNBuildMessage AOnBuildMessage,
                                                   TFramePGNOptionChanged AFramePGNOptionChanged);

  // The component name: "Frame_" and the description up to its first "(", trimmed and made safe.
  const std::string& Name() const { return FName; }
  // A row made again under the name it was first made with (a user's row renamed since): its stored settings
  // keep that name. Before the row joins a row list.
  void SetName(std::string val) { FName = std::move(val); }

  // ---- GUI thread
  TPGNRowEdits Edits;
  // Copies the edits into the row's fields. An edit outside its range (see TPGNRowEdits) is not taken: the
  // field keeps its value, and the owner is told that the edit is out of date so that it shows the value in use.
  // The optional value is not taken while a value the bus wrote waits to be shown (see SetOptionalValue): the
  // widget may still hold, or have read again from the settings, the value before it.
  void ApplyEdits();
  // Copies one field back into its edit, then OnOptionApplied (the widget shows and saves it).
  void ApplyOption(TPGNOptionChange Change);
  std::function<void(TPGNOptionChange)> OnOptionApplied;
  void ResetPriorityAndDelay();
  void UseOptional(const std::string& AName, const std::string& AHint, double val, double min, double max,
                   int32_t desim);
  const TPGNRowOptionalEdit& OptionalEdit() const { return FOptionalEdit; }
  void SetDescription(std::string val) { FDescription = std::move(val); }
  // The text the row's enable box shows: the description unless the creator gave another (the description
  // also names the row's stored settings, so a misspelt one stays while the user reads the right words).
  const std::string& Caption() const { return FCaption.empty() ? FDescription : FCaption; }
  void SetCaption(std::string val) { FCaption = std::move(val); }
  void SetPGN(PGN64 val) { FPGN64 = val; }
  std::string PGNText() const { return PGNKeyToStr(FPGN64); }
  void AddLinkObject(void* AObject) { FLinkObjects.push_back(AObject); }
  void* LinkObject(int32_t Index) const;
  // Tells rows of one PGN apart (0 true heading, 1 magnetic heading); -1 for a row that needs none.
  int FixedOption() const { return FFixedOption; }
  void SetFixedOption(int val) { FFixedOption = val; }

  // ---- Any thread
  uint8_t Source() const { return FSource.load(); }
  // On a change: stores the address and links the row to the simulated device at it (or unlinks it). Takes
  // SimulatorDevicesLock; never call it holding PGNsLock.
  void SetSource(uint8_t val);
  // Only stores the address (a device moving takes its rows along).
  void SetSourceNoLink(uint8_t val) { FSource = val; }
  uint8_t Priority() const { return FPriority.load(); }
  void SetPriority(uint8_t val);
  uint8_t DefPriority() const { return FDefPriority.load(); }
  double SendDelay() const { return FSendDelay.load(); }
  void SetSendDelay(double val);
  double SendOffset() const { return FSendOffset.load(); }
  void SetSendOffset(double val);
  double DefSendDelay() const { return FDefSendDelay; }
  double NextSend() const { return FNextSend.load(); }
  bool PGNEnabled() const { return FPGNEnabled.load(); }
  void SetPGNEnabled(bool val) { FPGNEnabled = val; }
  TN2kSimulatorDevice* Device() const { return FDevice.load(); }
  // Set by the device set under SimulatorDevicesLock.
  void SetDevice(TN2kSimulatorDevice* val) { FDevice = val; }
  void SetMessageOut(std::unique_ptr<TN2kMessageOut> val) { MessageOut = std::move(val); }
  TN2kMessageOut* GetMessageOut() const { return MessageOut.get(); }
  void SetOnBuildMessage(TFramePGNBuildMessage val) { FOnBuildMessage = std::move(val); }
  // Set before the row joins a row list (other threads call it once the row is listed).
  void SetOnOptionChange(TFramePGNOptionChanged val) { FOnOptionChange = std::move(val); }
  bool HasPreparedMessage() const;

  // IPGNRowOptions
  PGN64 GetPGN() const override { return FPGN64; }
  std::string GetDescription() const override { return FDescription; }
  double GetOptionalValue() const override { return FOptional.load(); }
  // Any thread (a group-function command writes it from a receive thread): the value becomes the row's and its
  // edit's, and OnOptionalValueSet, when set, is told so that the widget shows it on its own thread.
  // A value the row does not take (AcceptsOptionalValue) is dropped.
  void SetOptionalValue(double val) override;
  void SetOptional(double val) { SetOptionalValue(val); }
  // The edit's range once UseOptional gave one (Min and Max differ).
  bool GetOptionalRange(double& Min, double& Max) const override;
  // A finite number within the edit's range, whole where the edit shows no decimals; any finite number before
  // UseOptional.
  bool AcceptsOptionalValue(double val) const override;
  // The widget's notice that SetOptionalValue wrote a value; called on the writing thread (the widget queues the
  // showing). Until the widget has called OptionalValueShown once for every notice, ApplyEdits keeps the value
  // written. Setting it (nullptr too, as a widget that goes) forgets the notices not yet answered.
  void SetOnOptionalValueSet(std::function<void()> val);
  // The widget shows, and has saved, the value of one notice.
  void OptionalValueShown();

  // ---- Sender thread (under PGNsLock), times in seconds on the sender's clock
  double InitNextSend(double Elapsed);
  double SetNextSend(bool UseTime, double Elapsed);
  // When due, prepares the message of this due time; a build that gives none leaves none prepared.
  bool BuildMessageToSend(double Elapsed);
  double SendBuildedMessage(double Elapsed);
  // Forced: sends at once to 255 and keeps the schedule; otherwise sends when due.
  double SendMessage(bool Force, double Elapsed);
  // Sends a fresh message to Destination at once when ticked and its device (if any) may send.
  void SendMessage(uint8_t Destination);
  // Nothing is built or sent while the source is no sender's address (254 or 255, as when its device lost its
  // address).
  void SetMessageToSend(IRawMessagePtr msg);

 private:
  IRawMessagePtr BuildMessage(uint8_t Destination) const;
  bool DeviceAllowsSending() const;
  void NotifyChange(TPGNOptionChange Change);

  std::string FName;
  std::string FDescription;
  std::string FCaption;
  PGN64 FPGN64 = 0;
  TFramePGNBuildMessage FOnBuildMessage;
  TFramePGNOptionChanged FOnOptionChange;
  std::atomic<double> FNextSend{0};
  std::atomic<TN2kSimulatorDevice*> FDevice{nullptr};
  std::atomic<uint8_t> FSource{0};
  std::atomic<uint8_t> FPriority{0};
  std::atomic<uint8_t> FDefPriority{7};
  std::atomic<double> FSendDelay{0};
  std::atomic<double> FSendOffset;
  double FDefSendDelay = 1.0;
  double FDefSendOffset;
  std::atomic<double> FOptional{0};
  // Guards FOptional with Edits.Optional as a pair, the notice and the count of notices not yet shown. Held
  // briefly; nothing else is locked inside it.
  std::mutex FOptionalLock;
  std::function<void()> FOnOptionalValueSet;
  int FOptionalUnshown = 0;
  std::atomic<bool> FPGNEnabled{false};
  std::vector<void*> FLinkObjects;
  int FFixedOption = -1;
  IRawMessagePtr FMessageToSend;     // under PGNFrameLock
  bool FUpdateMessageTosend = true;  // under PGNFrameLock
  TPGNRowOptionalEdit FOptionalEdit;
  std::unique_ptr<TN2kMessageOut> MessageOut;
};

// "Frame_" and the safe form of the description before its first "(".
std::string MakePGNFrameName(const std::string& ADescription);

}  // namespace tidewell
