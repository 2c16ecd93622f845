/*
 * Keeps two views of the same devices in step: a list that holds them in order and a table that
 * finds them by address below 254. Changes take the set lock, update both views and the row links,
 * then send a simulator box the new address list once the block holding the lock has ended.
 * Received requests, claims and commanded addresses look a device up here and are answered through
 * its own send methods. A lost claim or an accepted command goes through MoveDevice, which keeps
 * table, rows and claim consistent.
 */
#include "node/n2k_simulator_devices.h"
#include "node/n2k_group_functions.h"

#include "messages/n2k_message.h"
#include "node/frame_pgn_options.h"
#include "node/io_wiring.h"
#include "node/n2k_pgn_options_list.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

namespace tidewell {

namespace {

// Does not own the set; atomic because N2kSimulatorDevices reads it without a lock.
std::atomic<TN2kSimulatorDevices*> gDevices{nullptr};

// How long a device waits before it answers a conflicting claim.
constexpr std::chrono::milliseconds ClaimConflictWait{5};

}  // namespace

// Recursive because locked methods call others that lock again, as MoveDevice does with
// LinkPGNHandlerToDevice. The function-local static is built on first use, so it exists however
// early a caller needs it.
std::recursive_mutex& SimulatorDevicesLock() {
  static std::recursive_mutex lock;
  return lock;
}

// Only pointers are stored, so the set must outlive its installation; its destructor removes it if
// it is still the installed one.
void InstallN2kSimulatorDevices(TN2kSimulatorDevices* Devices) {
  gDevices = Devices;
  SetN2kSimulatorDevices(Devices ? &Devices->AsDeviceList() : nullptr);
  SetN2kSimulatorNetwork(Devices);
}

TN2kSimulatorDevices* N2kSimulatorDevices() {
  return gDevices.load();
}

TN2kSimulatorDevices::TN2kSimulatorDevices(TXMLNode DevicesNode) {
  for (TXMLNode child : DevicesNode.children()) {
    if (child.type() != pugi::node_element) continue;
    try {
      AddDevice(std::make_shared<TN2kSimulatorDevice>(child));
    } catch (...) {
      // A device that cannot be made is left out.
    }
  }
}

// The set is uninstalled before its devices are unlinked, so new look-ups no longer find it while
// it is taken apart.
TN2kSimulatorDevices::~TN2kSimulatorDevices() {
  if (gDevices.load() == this) InstallN2kSimulatorDevices(nullptr);
  std::lock_guard g(SimulatorDevicesLock());
  for (auto& device : FDevices) Unlink(*device);
}

void TN2kSimulatorDevices::Unlink(TN2kSimulatorDevice& Device) {
  // The sender reads a row's device under the row-list lock: no row may point here once that is released.
  TN2kPGNOptionsList* list = N2kPGNOptionsList();
  // Declared outside the condition so that the lock lasts to the end of the function; without a
  // row list it stays empty and locks nothing.
  std::unique_lock<std::recursive_mutex> rows;
  if (list) rows = std::unique_lock(list->DataLock());
  Device.UnlinkAllPGNHandlers();
}

void TN2kSimulatorDevices::AddDeviceDescriptions(TXMLNode DevicesNode) const {
  if (!DevicesNode) return;
  std::lock_guard g(SimulatorDevicesLock());
  for (const auto& device : FDevices) device->GetDeviceXml(DevicesNode.append_child("Device"));
}

// The narrowing loses nothing because AddDevice refuses a device once 255 are in the list.
uint8_t TN2kSimulatorDevices::DeviceCount() const {
  std::lock_guard g(SimulatorDevicesLock());
  return static_cast<uint8_t>(FDevices.size());
}

// Returns shared ownership, so the device stays alive for the caller even if it is removed once
// the lock is released. An index past the end gives null.
TN2kSimulatorDevicePtr TN2kSimulatorDevices::Device(size_t i) const {
  std::lock_guard g(SimulatorDevicesLock());
  return i < FDevices.size() ? FDevices[i] : nullptr;
}

// Any uint8_t is a valid index into the 256 entries. Slots 254 and 255 are never filled, so those
// addresses give null.
TN2kSimulatorDevicePtr TN2kSimulatorDevices::DeviceBySource(uint8_t Source) const {
  std::lock_guard g(SimulatorDevicesLock());
  return FDevicesBySource[Source];
}

TN2kSimulatorDevicePtr TN2kSimulatorDevices::DeviceByName(uint64_t ANAME) const {
  std::lock_guard g(SimulatorDevicesLock());
  for (const auto& device : FDevices)
    if (device->Enabled() && device->GetNAME() == ANAME) return device;
  return nullptr;
}

bool TN2kSimulatorDevices::IsDeviceEnabled(uint8_t Source) const {
  auto device = DeviceBySource(Source);
  return device && device->Enabled();
}

// An address with no simulated device counts as ready, since no claim here can hold it back;
// IsDeviceEnabled answers false for the same address.
bool TN2kSimulatorDevices::IsDeviceReady(uint8_t Source) const {
  auto device = DeviceBySource(Source);
  return !device || device->ReadyToSend();
}

void TN2kSimulatorDevices::AddDevice(TN2kSimulatorDevicePtr NewDevice) {
  if (!NewDevice) return;
  {
    std::lock_guard g(SimulatorDevicesLock());
    if (FDevices.size() >= 255) return;
    // A device already at this address loses its table slot but stays in the list, where it can
    // still be found by NAME or moved.
    if (NewDevice->Source() < 254) FDevicesBySource[NewDevice->Source()] = NewDevice;
    FDevices.push_back(NewDevice);
  }
  ConfigureBoxDevices();
}

void TN2kSimulatorDevices::RemoveDevice(const TN2kSimulatorDevicePtr& Device) {
  if (!Device) return;
  {
    std::lock_guard g(SimulatorDevicesLock());
    Unlink(*Device);
    const uint8_t source = Device->Source();
    // The slot is cleared only if it holds this device; with two devices on one address it may
    // belong to the other.
    if (source < 254 && FDevicesBySource[source] == Device) FDevicesBySource[source] = nullptr;
    std::erase(FDevices, Device);
  }
  ConfigureBoxDevices();
}

void TN2kSimulatorDevices::EnableAll() {
  SetAllEnabled(true);
}

void TN2kSimulatorDevices::DisableAll() {
  SetAllEnabled(false);
}

// The box is told once after the loop rather than per device, and not at all when nothing changed.
void TN2kSimulatorDevices::SetAllEnabled(bool Value) {
  bool changed = false;
  {
    std::lock_guard g(SimulatorDevicesLock());
    for (auto& device : FDevices)
      if (device->Enabled() != Value) {
        device->SetEnabled(Value);
        changed = true;
      }
  }
  // A simulator box answers for the enabled devices only: it learns the new list, as when one device changes.
  if (changed) ConfigureBoxDevices();
}

uint8_t TN2kSimulatorDevices::GetNextFreeSource(const TN2kSimulatorDevice& Device) const {
  std::lock_guard g(SimulatorDevicesLock());
  const unsigned own = Device.Source();
  // From 10 the search starts at 11; from 251 or above it starts at 0. It does not wrap on
  // reaching 252, so from 250 with 251 taken the result is 254.
  unsigned address = own + 1 >= 252 ? 0 : own + 1;
  while (address < 252 && address != own && FDevicesBySource[address]) ++address;
  return address < 252 ? static_cast<uint8_t>(address) : 254;
}

void TN2kSimulatorDevices::MoveDevice(TN2kSimulatorDevice* Device, uint8_t NewSource) {
  if (!Device) return;
  {
    std::lock_guard g(SimulatorDevicesLock());
    const uint8_t old = Device->Source();
    if (old == NewSource) return;
    const bool real = NewSource < 254;
    if (real && FDevicesBySource[NewSource]) return;
    TN2kSimulatorDevicePtr self;
    // Emptying the old slot also hands its shared pointer to self, ready for the new slot.
    if (old < 254 && FDevicesBySource[old].get() == Device) self = std::exchange(FDevicesBySource[old], nullptr);
    // A device at 254 or 255, or one displaced from its slot by another, is not in the table, so
    // its shared pointer comes from the list.
    if (!self) {
      auto it = std::find_if(FDevices.begin(), FDevices.end(), [Device](const auto& d) { return d.get() == Device; });
      if (it != FDevices.end()) self = *it;
    }
    Device->SetSource(NewSource);
    if (real && self) FDevicesBySource[NewSource] = self;

    // Moving from 10 to 20, rows linked to the device change to source 20, and other rows already
    // set to 20 are linked to it. On a move to 254 or 255 its own rows still follow, but no others
    // are attached. The loop ends at the first null row.
    if (TN2kPGNOptionsList* list = N2kPGNOptionsList()) {
      std::lock_guard rows(list->DataLock());
      for (int32_t i = 0; TFramePGNOptions* row = list->N2kPGNOptions(i); ++i) {
        if (row->Device() == Device)
          row->SetSourceNoLink(NewSource);
        else if (real && row->Source() == NewSource)
          LinkPGNHandlerToDevice(Device, row);
      }
    }
    // Comes after SetSource, so the claim is made for the new address.
    Device->StartAddressClaim(true);
  }
  ConfigureBoxDevices();
}

void TN2kSimulatorDevices::LinkPGNHandlerToDevice(TN2kSimulatorDevice* Device, TFramePGNOptions* AHandler) {
  if (!AHandler) return;
  std::lock_guard g(SimulatorDevicesLock());
  TN2kSimulatorDevice* old = AHandler->Device();
  // Leaving early when the link already exists keeps the row from being entered twice in the
  // device's list.
  if (old == Device) return;
  if (old) old->RemovePGNHandler(AHandler);
  AHandler->SetDevice(Device);
  if (Device) Device->AddPGNHandler(AHandler);
}

void TN2kSimulatorDevices::LinkPGNHandlerToDeviceBySource(uint8_t Source, TFramePGNOptions* AHandler) {
  std::lock_guard g(SimulatorDevicesLock());
  LinkPGNHandlerToDevice(Source < 254 ? FDevicesBySource[Source].get() : nullptr, AHandler);
}

void TN2kSimulatorDevices::StartAddressClaim(bool Force) {
  std::lock_guard g(SimulatorDevicesLock());
  for (auto& device : FDevices) device->StartAddressClaim(Force);
}

double TN2kSimulatorDevices::InitPeriodicDeviceInfo(double Elapsed) {
  std::lock_guard g(SimulatorDevicesLock());
  if (FDevices.empty()) return Elapsed + 1000;
  double next = Elapsed + 1000;
  for (size_t i = 0; i < FDevices.size(); ++i) {
    const double n = FDevices[i]->InitPeriodicDeviceInfo(Elapsed);
    // The first device's time replaces the 1000-second default, so that default is no upper limit.
    // At 50 s, devices due at 50.8 and 52 give 50.8, while an empty set gives 1050.
    next = i == 0 ? n : std::min(next, n);
  }
  return next;
}

double TN2kSimulatorDevices::SendPeriodicDeviceInfo(double Elapsed) {
  std::lock_guard g(SimulatorDevicesLock());
  if (FDevices.empty()) return Elapsed + 1000;
  double next = Elapsed + 1000;
  for (size_t i = 0; i < FDevices.size(); ++i) {
    const double n = FDevices[i]->SendPeriodicDeviceInfo(Elapsed);
    next = i == 0 ? n : std::min(next, n);
  }
  return next;
}

// A disabled device keeps its position as 255. Devices at 10, 11 (disabled) and 12 give
// [255,10,255,12]; with SendingDisabled set the list is just [255].
std::string TN2kSimulatorDevices::BoxConfigureCommand() const {
  std::string sources = "255";
  if (!SendingDisabled) {
    std::lock_guard g(SimulatorDevicesLock());
    for (const auto& device : FDevices) {
      sources += ',';
      sources += std::to_string(device->Enabled() ? device->Source() : 255);
    }
  }
  return "{\"cmd\":\"Configure\", \"Sources\":[" + sources + "]}";
}

void TN2kSimulatorDevices::ConfigureBoxDevices() const {
  TProtocolWiring* wiring = ProtocolWiring();
  if (!wiring || !wiring->N2kComThread || !wiring->N2kComThread->IsComOpen() || !RunActive || !SimulatorBoxPresent)
    return;
  // Each command carries the whole list, so a later one fully replaces what an earlier one said.
  wiring->N2kComThread->AddItem(BoxConfigureCommand());
}

void TN2kSimulatorDevices::HandleIsoRequest(const TN2kMessage& Msg) {
  const uint8_t requester = Msg.Source();
  const uint8_t destination = Msg.Destination();
  const uint32_t pgn = Msg.Get3ByteUInt(0);
  // Held while answering, so no row or device goes away meanwhile.
  std::lock_guard g(SimulatorDevicesLock());
  std::vector<TN2kSimulatorDevicePtr> answering;
  if (destination == 255) {
    answering = FDevices;
  } else if (destination < 254 && FDevicesBySource[destination]) {
    answering.push_back(FDevicesBySource[destination]);
  } else {
    return;
  }
  for (auto& device : answering) {
    if (!device->RespondToRequests()) continue;
    switch (pgn) {
      case N2kPGNIsoAddressClaim:
        device->SendIsoAddressClaim(false);
        break;
      case N2kPGNPGNList:
        device->SendPGNList(requester, 255, false);
        break;
      case N2kPGNProductInformation:
        device->SendProductInformation(requester, false);
        break;
      case N2kPGNConfigurationInformation:
        device->SendConfigurationInformation(requester, false);
        break;
      default: {
        // A device that may not send yet stays silent; it does not even refuse the request.
        if (!device->ReadyToSend()) break;
        bool answered = false;
        size_t index = 0;
        // GetPGNHandler moves index past the row it returns, so skipping a disabled row still
        // advances the loop.
        while (TFramePGNOptions* row = device->GetPGNHandler(pgn, index)) {
          if (!row->PGNEnabled()) continue;
          row->SendMessage(requester);
          answered = true;
        }
        // Control byte 1 is the negative acknowledgement. It goes out only for a request addressed
        // to this device, since a broadcast would draw a refusal from each device lacking the PGN.
        if (!answered && destination != 255) device->SendISOAcknowledgment(requester, 1, pgn);
      }
    }
  }
}

void TN2kSimulatorDevices::HandleIsoAddressClaim(const TN2kMessage& Msg) {
  TN2kSimulatorDevicePtr device = DeviceBySource(Msg.Source());
  if (!device || !device->Enabled() || !device->UseAddressClaiming()) return;
  const uint64_t theirs = Msg.GetUInt64(0);
  const uint64_t ours = device->GetNAME();
  // Equal NAMEs leave nothing to decide, so the claim is ignored. Otherwise the lower NAME has the
  // higher priority and keeps the address.
  if (ours == theirs) return;
  if (ours < theirs) {
    // We win: keep the address and say so again.
    std::this_thread::sleep_for(ClaimConflictWait);
    device->SendIsoAddressClaim(true);
    return;
  }
  uint8_t next;
  {
    std::lock_guard g(SimulatorDevicesLock());
    next = GetNextFreeSource(*device);
    // The start address marks where a series of lost claims began, with 255 meaning none is
    // running. A device losing 10 with 11 free records 10 and moves to 11; if later losses lead
    // the search back to 10, it gets 254.
    if (next == device->ClaimStartAddress())
      next = 254;  // every address tried: cannot claim
    else if (device->ClaimStartAddress() == 255)
      device->SetClaimStartAddress(device->Source());
  }
  // The wait is outside the set lock so other threads can use the devices meanwhile; MoveDevice
  // checks again that the address is free.
  std::this_thread::sleep_for(ClaimConflictWait);
  MoveDevice(device.get(), next);
  if (TN2kPGNOptionsList* list = N2kPGNOptionsList()) list->NotifySourceChanged();
}

void TN2kSimulatorDevices::HandleCommandedAddress(const TN2kMessage& Msg) {
  TN2kSimulatorDevicePtr device = DeviceByName(Msg.GetUInt64(0));
  if (!device || !device->RespondToRequests()) return;
  // Bytes 0 to 7 hold the NAME of the device addressed, byte 8 its new address.
  const uint8_t newSource = Msg.GetByte(8);
  // Nine data bytes never fit one frame: a received commanded address always came in several frames, whether
  // or not the message carries the program's own transport-protocol flag.
  const bool multiFrame = Msg.IsTPMsg() || Msg.MsgDataLen() >= 9;
  if (multiFrame && newSource != device->Source() && newSource < 252) {
    MoveDevice(device.get(), newSource);
    if (TN2kPGNOptionsList* list = N2kPGNOptionsList()) list->NotifySourceChanged();
  } else {
    // When no move is called for, as when the device already has that address, it answers by
    // claiming its present one.
    device->SendIsoAddressClaim(false);
  }
}

void TN2kSimulatorDevices::HandleGroupFunction(const TN2kMessage& Msg) {
  HandleN2kGroupFunction(*this, Msg);
}

}  // namespace tidewell
