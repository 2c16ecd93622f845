#pragma once

// One NMEA 2000 device the program simulates: its identity (from TN2kDevice), its settings (enabled,
// answering requests, address claiming, periodic information), its XML form in the settings, the messages it
// sends about itself (address claim, product and configuration information, PGN lists, heartbeat, ISO
// acknowledgement) and the periodic schedule of those, and the sendable rows that send under its address.
//
// Every flag and time the sender thread or a receive handler reads is atomic. Address, enabled state and row
// links change under SimulatorDevicesLock.

#include "foundation/xml_values.h"
#include "node/n2k_device.h"
#include "platform/clock.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tidewell {

class TFramePGNOptions;
class TN2kMessage;

// The PGNs every simulated device sends and receives for network management.
inline constexpr uint32_t N2kPGNIsoAcknowledgement = 59392;
inline constexpr uint32_t N2kPGNIsoRequest = 59904;
inline constexpr uint32_t N2kPGNIsoAddressClaim = 60928;
inline constexpr uint32_t N2kPGNCommandedAddress = 65240;
inline constexpr uint32_t N2kPGNGroupFunction = 126208;
inline constexpr uint32_t N2kPGNPGNList = 126464;
inline constexpr uint32_t N2kPGNHeartbeat = 126993;
inline constexpr uint32_t N2kPGNProductInformation = 126996;
inline constexpr uint32_t N2kPGNConfigurationInformation = 126998;

// Seconds a claiming device waits after its claim before it may send.
inline constexpr double N2kAddressClaimSettleTime = 0.26;
// At most this many PGNs go in one PGN-list message, so its data stays within 223 bytes.
inline constexpr size_t N2kMaxPGNsInList = 74;
// Room for the three texts of configuration information, their header bytes included.
inline constexpr size_t N2kConfigurationInfoMaxLen = 223;

class TN2kSimulatorDevice : public TN2kDevice {
 public:
  // The defaults, then the settings of DeviceNode when given (missing items keep their defaults).
  explicit TN2kSimulatorDevice(TXMLNode DeviceNode = {});
  ~TN2kSimulatorDevice() override;

  // Writes every setting into DeviceNode, adding the child elements that are missing.
  void GetDeviceXml(TXMLNode DeviceNode) const;
  TN2kSimulatorDevice* GetObject() { return this; }

  // ---- Settings
  bool Enabled() const { return FEnabled.load(); }
  // A change clears ReadyToSend; enabling a claiming device starts its claim.
  void SetEnabled(bool val);
  bool RespondToRequests() const { return FRespondToRequests.load(); }
  void SetRespondToRequests(bool val) { FRespondToRequests = val; }
  bool SendDeviceInfo() const { return FSendDeviceInfo.load(); }
  void SetSendDeviceInfo(bool val) { FSendDeviceInfo = val; }
  bool SendConfigurationInfo() const { return FSendConfigurationInfo.load(); }
  void SetSendConfigurationInfo(bool val) { FSendConfigurationInfo = val; }
  bool SendHeartbeat() const { return FSendHeartbeat.load(); }
  void SetSendHeartbeat(bool val) { FSendHeartbeat = val; }
  double SendDeviceInfoPeriod() const { return FSendDeviceInfoPeriod.load(); }
  void SetSendDeviceInfoPeriod(double val) { FSendDeviceInfoPeriod = val; }
  double SendHeartbeatPeriod() const { return FSendHeartbeatPeriod.load(); }
  void SetSendHeartbeatPeriod(double val) { FSendHeartbeatPeriod = val; }
  double SendHeartbeatOffset() const { return FSendHeartbeatOffset.load(); }
  void SetSendHeartbeatOffset(double val) { FSendHeartbeatOffset = val; }
  double NextHeartbeatSend() const { return FNextHeartbeatSend.load(); }
  double SendProductionInfoOffset() const { return FSendProductionInfoOffset; }
  double SendISOAddressClaimOffset() const { return FSendISOAddressClaimOffset; }
  double SendConfigurationInfoOffset() const { return FSendConfigurationInfoOffset; }
  uint8_t DefaultPriority() const { return FDefaultPriority.load(); }
  void SetDefaultPriority(uint8_t val) { FDefaultPriority = val; }
  bool UseAddressClaiming() const { return FUseAddressClaiming.load(); }
  void SetUseAddressClaiming(bool val) { FUseAddressClaiming = val; }
  uint8_t ClaimStartAddress() const { return FClaimStartAddress.load(); }
  void SetClaimStartAddress(uint8_t val) { FClaimStartAddress = val; }
  uint8_t HeartbeatSequence() const { return FHeartbeatSequence.load(); }

  // A new address clears ReadyToSend; leaving 254 ends a series of lost claims.
  void SetSource(uint8_t val) override;

  // ---- Network management
  // The device may send: Run is on and its claim (if it claims) has settled. With DismissAddressClaimTime a
  // claim just sent does not hold it back, and address 254 (cannot claim) counts.
  bool GetForceReadyToSend(bool DismissAddressClaimTime);
  bool ReadyToSend() { return GetForceReadyToSend(false); }
  // Only clears the flag.
  void SetReadyToSend(bool val);
  void StartAddressClaim(bool Force);
  void SendIsoAddressClaim(bool Force);
  void InitIsoAddressClaimMsg(TN2kMessage& Msg) const;
  void InitProductInformationMsg(TN2kMessage& Msg, uint8_t Destination, bool UseTP) const;
  void InitConfigurationInformationMsg(TN2kMessage& Msg, uint8_t Destination, bool UseTP) const;
  void SendProductInformation(uint8_t Destination, bool UseTP);
  void SendConfigurationInformation(uint8_t Destination, bool UseTP);
  void SendISOAcknowledgment(uint8_t Destination, uint8_t ControlByte, uint32_t PGN);
  void SendIsoRequestFrom(uint8_t ASource, uint8_t ADest, uint32_t PGN);
  // ListSelect 0: transmit list, 1: receive list, 255: both (transmit first).
  void SendPGNList(uint8_t Destination, uint8_t ListSelect, bool UseTP);
  void SendHeartbeatMessage(uint8_t Destination);
  // The PGNs of the lists, ascending and each once.
  std::vector<uint32_t> TransmitPGNs() const;
  static std::vector<uint32_t> ReceivePGNs();

  // ---- Periodic schedule (seconds on the sender's clock)
  double InitPeriodicDeviceInfo(double Elapsed);
  double SendPeriodicDeviceInfo(double Elapsed);

  // ---- Rows sending under this device's address (SimulatorDevicesLock taken inside)
  void AddPGNHandler(TFramePGNOptions* AHandler);
  void RemovePGNHandler(TFramePGNOptions* AHandler);
  // From Index on, the first linked row with that PGN key; Index ends after it.
  TFramePGNOptions* GetPGNHandler(uint64_t PGN, size_t& Index) const;
  bool IsTxPGN(uint64_t PGN) const;
  size_t PGNHandlerCount() const;
  // Every linked row loses its link to this device (the device leaves the set).
  void UnlinkAllPGNHandlers();

 private:
  double ClaimElapsed() const;
  IRawMessagePtr NewMessage() const;
  void SendMsg(const std::shared_ptr<TN2kMessage>& Msg);

  std::atomic<bool> FEnabled{true};
  std::atomic<bool> FReadyToSend{false};
  std::atomic<uint8_t> FClaimStartAddress{255};
  std::atomic<bool> FRespondToRequests{false};
  std::atomic<bool> FSendDeviceInfo{true};
  std::atomic<bool> FSendConfigurationInfo{false};
  std::atomic<bool> FSendHeartbeat{false};
  std::atomic<double> FSendDeviceInfoPeriod{2.0};
  double FSendProductionInfoOffset;
  double FSendISOAddressClaimOffset;
  double FSendConfigurationInfoOffset;
  std::atomic<double> FNextProductionInfoSend{0.05};
  std::atomic<double> FNextConfigurationInfoSend{0.01};
  std::atomic<double> FNextISOAddressClaimSend{0};
  std::atomic<double> FSendHeartbeatPeriod{60.0};
  std::atomic<double> FSendHeartbeatOffset;
  std::atomic<double> FNextHeartbeatSend{60.015};
  std::atomic<uint8_t> FHeartbeatSequence{0};
  std::atomic<uint8_t> FDefaultPriority{6};
  std::atomic<bool> FUseAddressClaiming{false};
  // The claim's start on the clock the device was made under (counter reading).
  const IClock* FClock;
  std::atomic<int64_t> FClaimStart;
  std::vector<TFramePGNOptions*> FPGNHandlers;  // under SimulatorDevicesLock
};

using TN2kSimulatorDevicePtr = std::shared_ptr<TN2kSimulatorDevice>;

}  // namespace tidewell
