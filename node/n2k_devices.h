#pragma once

// The list of the NMEA 2000 devices heard on the bus, learnt from received traffic alone: a device enters
// with its address claim (60928), is followed by its ISO NAME when it moves to another address, and is asked
// for its product information, PGN lists and configuration information by ISO requests sent from one
// configurable source address. A message from an address that never claimed brings a request for its claim.
//
// Devices are shared: the list, the address table and every reader (the device list window, the alert
// window, a receive thread in the middle of an update) hold references, so Clear never frees a device that
// is still in use. Every field of a device is read and written whole under the device's own lock, so a
// reader sees a text or a PGN list either before or after a change, never in between.
//
// Request pacing runs on the process clock's monotonic counter: a jump of the wall clock changes nothing.

#include "foundation/date_time.h"
#include "messages/n2k_message.h"
#include "messages/n2k_node_services.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace tidewell {

// Milliseconds on the process clock's monotonic counter.
int64_t MonotonicMilliseconds();

// One piece of information still to be asked of a device.
struct TN2kInfoRequest {
  uint32_t PGN = 0;
  // Monotonic milliseconds of the last request; none before the first, so the first is due at once.
  std::optional<int64_t> LastRequest;
  uint8_t TryCount = 1;
};

// A device seen on the bus: its identity (address, NAME, product and configuration information) and what the
// list keeps of it.
class TN2kBusDevice : public IN2kDevice {
 public:
  TN2kBusDevice() = default;

  // ---- Identity
  uint8_t Source() const;
  void SetSource(uint8_t ASource);
  // The NAME: the one claimed, or, for a device whose NAME is 0, the NAME built from the fields (with the
  // arbitrary-address bit).
  uint64_t GetNAME() const;
  // The NAME exactly as the device claimed it (0 possible).
  uint64_t ClaimedNAME() const;
  // Stores the NAME and sets the nine NAME fields from it.
  void SetNAME(uint64_t val);

  std::string ModelSerialCode() const;
  uint32_t ProductCode() const;
  std::string ModelID() const;
  std::string SWCode() const;
  std::string ModelVersion() const;
  uint32_t LoadEquivalency() const;
  uint32_t N2kVersion() const;
  uint32_t CertificationLevel() const;
  uint32_t UniqueNumber() const;
  uint32_t DeviceFunction() const;
  uint32_t DeviceClass() const;
  uint32_t DeviceInstanceUpper() const;
  uint32_t DeviceInstanceLower() const;
  uint32_t SystemInstance() const;
  uint32_t ManufacturerCode() const;
  uint32_t IndustryGroup() const;
  std::string ManufacturerInformation() const;
  std::string InstallationDescription1() const;
  std::string InstallationDescription2() const;

  // ---- What the list keeps
  // Local time stamp of the last message other than a claim; 0 until one arrives.
  TDateTime LastMessageTime() const;
  void SetLastMessageTime(TDateTime t);
  std::vector<uint32_t> TransmitMessages() const;
  std::vector<uint32_t> ReceiveMessages() const;
  // "hh:nn:ss.zzz" of LastMessageTime.
  std::string GetLocalTimeString() const;
  // The text of the manufacturer code, "unknown" when the code is not listed.
  std::string GetManufacturerName() const override;
  // Appends the device's page.
  void GetAsHtml(std::string& Stream) const;

  // ---- Asking for information
  // The requests: 126996, 126464, 126998, in this order.
  void InitInfoRequests();
  // Drops the first request for PGN; the list goes away when it becomes empty.
  void RemoveInfoRequest(uint32_t PGN);
  // Sends the request due first (from RequestSource to the device), at most 10 times per PGN, at least
  // 3000 ms apart; nothing for a RequestSource above 253.
  void SendNextInfoRequest(uint8_t RequestSource);
  // The PGNs still to be asked, in asking order (none: no list).
  std::optional<std::vector<uint32_t>> PendingInfoRequests() const;

  // ---- Answers (each ignores a message of another PGN)
  void HandleProductInformation(const TN2kMessage& Msg);
  void HandlePGNList(const TN2kMessage& Msg);
  void HandleConfigurationInformation(const TN2kMessage& Msg);
  void HandleIsoAcknowledgement(const TN2kMessage& Msg);

  // Position in the list that made the device.
  uint32_t ListIndex() const { return FListIndex; }

 private:
  friend class TN2kDevices;

  mutable std::mutex FLock;
  uint8_t FSource = 255;
  TDateTime FLastMessageTime = 0;
  uint64_t FBusName = 0;
  std::string FModelSerialCode;
  uint32_t FProductCode = 0;
  // Product information has been answered: until then its numbers are not known (not 0).
  bool FHasProductInformation = false;
  std::string FModelID, FSWCode, FModelVersion;
  uint32_t FLoadEquivalency = 0;
  uint32_t FN2kVersion = 0;
  uint32_t FCertificationLevel = 0;
  uint32_t FUniqueNumber = 0;
  uint32_t FDeviceFunction = 0;
  uint32_t FDeviceClass = 0;
  uint32_t FDeviceInstanceUpper = 0;
  uint32_t FDeviceInstanceLower = 0;
  uint32_t FSystemInstance = 0;
  uint32_t FManufacturerCode = 0;
  uint32_t FIndustryGroup = 0;
  std::string FManufacturerInformation, FInstallationDescription1, FInstallationDescription2;
  std::vector<uint32_t> FTransmitMessages;
  std::vector<uint32_t> FReceiveMessages;
  std::optional<std::vector<TN2kInfoRequest>> FInfoRequestList;
  uint32_t FListIndex = 0;
};

using TN2kBusDevicePtr = std::shared_ptr<TN2kBusDevice>;

class TN2kDevices : public IN2kDeviceList {
 public:
  using TRequestSourceReady = std::function<bool(uint8_t Source)>;
  using TOnItemUpdate = std::function<void(const TN2kBusDevicePtr& Device, uint32_t Index)>;

  TN2kDevices();
  TN2kDevices(const TN2kDevices&) = delete;
  TN2kDevices& operator=(const TN2kDevices&) = delete;

  // Forgets every device and every request time; the running state stays. Devices still referenced
  // elsewhere stay valid.
  void Clear();
  // Takes in one received message. Called inside the receive dispatcher, one message at a time.
  void Update(const TN2kMessage& N2kMsg);
  // True: the list starts taking in messages 1500 ms from now. False: it stops, keeping the start time.
  void SetRunning(bool Value);
  bool Running() const { return FRunning.load(); }

  // The device at the address, or null.
  IN2kDevicePtr DeviceBySource(uint8_t Source) const override;
  TN2kBusDevicePtr GetDeviceBySource(uint8_t Source) const;
  // The device with the NAME, or null; NAME 0 always gives null.
  TN2kBusDevicePtr DeviceByName(uint64_t NAME) const;
  // The device at the position, null past the end.
  TN2kBusDevicePtr GetDevice(int64_t Index) const;
  // The smaller of Count and (devices - Start).
  int64_t GetDeviceCount(int64_t Start, int64_t Count) const;
  // Up to Count devices from Start on into Target (emptied first); a negative Start copies from 0 and, with
  // ClampStart, sets Start to 0. Nothing without Target.
  void GetDevices(int64_t& Start, int64_t Count, bool ClampStart, std::vector<TN2kBusDevicePtr>* Target) const;
  void GetViewMinMax(int64_t& Min, int64_t& Max) const;

  // The request source may send: the readiness callback's answer, else the simulated device there's, else
  // true.
  bool ShouldDoRequest() const;
  // An ISO request for PGN from the request source to Destination, when ShouldDoRequest.
  void RequestPGN(uint8_t Destination, uint32_t PGN);
  // A request for the address claim of Destination (255: all), at most once per 3000 ms per address.
  void RequestAddressClaim(uint8_t Destination);
  // Moves the device to Source in the address table.
  void SetDeviceSource(uint8_t Source, const TN2kBusDevicePtr& Device);

  // 251 at creation; 255 sends no requests at all, 254 only claim requests.
  uint8_t RequestSource() const { return FRequestSource.load(); }
  void SetRequestSource(uint8_t Value) { FRequestSource = Value; }
  void SetRequestSourceReady(TRequestSourceReady Callback);
  // Told, on the receive thread and without the list's lock, after a device's message was taken in.
  void SetOnItemUpdate(TOnItemUpdate Callback);

  // Guards the list, the NAME dictionary and the address table.
  std::recursive_mutex& DeviceLock() const { return FDeviceLock; }

 private:
  void HandleAddressClaim(const TN2kMessage& Msg);
  void SetDeviceSourceLocked(uint8_t Source, const TN2kBusDevicePtr& Device);
  bool PositionOf(const TN2kBusDevicePtr& Device, uint32_t& Index) const;

  mutable std::recursive_mutex FDeviceLock;
  std::array<TN2kBusDevicePtr, 256> FDevicesBySource;
  std::array<std::optional<int64_t>, 256> FLastRequestBySource;
  std::vector<TN2kBusDevicePtr> FDevices;
  std::unordered_map<uint64_t, uint32_t> FDeviceIndexes;
  // Devices that claimed with NAME 0 (which has no entry in the dictionary): one per address they claimed.
  std::array<std::optional<uint32_t>, 256> FZeroNameDevices;

  std::atomic<uint8_t> FRequestSource{251};
  std::atomic<int64_t> FStartTime{0};
  std::atomic<bool> FStarted{false};
  std::atomic<bool> FRunning{false};

  mutable std::mutex FCallbackLock;
  TRequestSourceReady FRequestSourceReady;
  TOnItemUpdate FOnItemUpdate;
};

// The process-wide list the receive dispatcher keeps up to date (null until installed). Installing it also
// makes it the list behind N2kDeviceBySource. The object outlives its installation.
void InstallN2kDevices(TN2kDevices* Devices);
TN2kDevices* N2kDevices();

}  // namespace tidewell
