/*
 * Plays one NMEA 2000 device on the bus: it loads and saves its identity as XML, claims an
 * address, and builds and sends its information messages. Sends go through SendMsg, and most are
 * dropped silently until the address claim has settled, a state cached in FReadyToSend and cleared
 * whenever the address, the enabled state or the claim changes. The sender thread first calls
 * InitPeriodicDeviceInfo to set due times and then SendPeriodicDeviceInfo on each pass. The device
 * also lists, without owning them, the rows that send from its address; SimulatorDevicesLock
 * guards that list.
 */
#include "node/n2k_simulator_device.h"

#include "foundation/text_encoding.h"
#include "messages/n2k_message.h"
#include "messages/n2k_node_services.h"
#include "node/frame_pgn_options.h"
#include "node/group_function_commands.h"
#include "node/io_wiring.h"
#include "node/n2k_simulator_devices.h"
#include "node/send_schedule.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace tidewell {

namespace {

constexpr const char* DefaultManufacturerInformation = "Tidewell, simulated NMEA 2000 device";

int ReadValue(TXMLNode parent, const char* name, int def) {
  return GetXMLChildAttrInt(parent, name, "Value", def);
}

std::string ReadText(TXMLNode parent, const char* name, const std::string& def) {
  return GetXMLChildAttr(parent, name, "Value", def);
}

// A byte attribute: a number outside 0..Max does not name one and reads as the default, like text that does not
// parse (a source of 300 would otherwise become 44).
uint8_t ReadByteAttr(TXMLNode node, const char* name, uint8_t def, int max) {
  const int v = GetXMLAttrInt(node, name, def);
  return v >= 0 && v <= max ? static_cast<uint8_t>(v) : def;
}

// Reuses an existing child element, so saving twice into the same node updates it instead of
// adding a second one.
TXMLNode ChildElement(TXMLNode node, const char* name) {
  TXMLNode child = node.child(name);
  return child ? child : node.append_child(name);
}

}  // namespace

// Sets a complete default identity first and then overwrites it with whatever the XML node holds,
// so a null node or a missing attribute leaves the default in place. The claim clock starts at
// construction.
TN2kSimulatorDevice::TN2kSimulatorDevice(TXMLNode DeviceNode)
    : FClock(&ProcessClock()), FClaimStart(FClock->Counter()) {
  // One counter, 1 ms apart, in this order: product information, claim, configuration information, heartbeat.
  FSendProductionInfoOffset = NextSendOffset();
  FSendISOAddressClaimOffset = NextSendOffset();
  FSendConfigurationInfoOffset = NextSendOffset();
  FSendHeartbeatOffset = NextSendOffset();

  FSource = 100;
  ModelSerialCode = "555555";
  ProductCode = 666;
  ModelID = "Tidewell unkown";
  SWCode = "Unknown";
  ModelVersion = "Unknown";
  LoadEquivalency = 1;
  N2kVersion = 1300;
  CertificationLevel = 2;
  TN2kNameFields f;
  f.UniqueNumber = 555555;
  f.DeviceClass = 25;
  f.DeviceFunction = 130;
  f.ManufacturerCode = 2045;
  f.IndustryGroup = 4;
  // The name fields are set here as well as after reading the XML, because a null node returns
  // before the second call.
  SetNameFields(f);
  InstallationDescription1 = "Tidewell device";
  ManufacturerInformation = DefaultManufacturerInformation;

  if (!DeviceNode) return;
  FSource = ReadByteAttr(DeviceNode, "Source", FSource, 255);
  // A priority has three bits: a stored 9 is out of range and keeps the default, while 7 is
  // accepted.
  FDefaultPriority = ReadByteAttr(DeviceNode, "DefaultPriority", FDefaultPriority, 7);
  FEnabled = GetXMLAttrBool(DeviceNode, "Enabled", FEnabled);
  FRespondToRequests = GetXMLAttrBool(DeviceNode, "RespondToRequests", FRespondToRequests);
  FUseAddressClaiming = GetXMLAttrBool(DeviceNode, "UseAddressClaiming", FUseAddressClaiming);
  FSendDeviceInfo = GetXMLAttrBool(DeviceNode, "SendDeviceInfo", FSendDeviceInfo);
  FSendConfigurationInfo = GetXMLAttrBool(DeviceNode, "SendConfigurationInfo", FSendConfigurationInfo);
  FSendHeartbeat = GetXMLAttrBool(DeviceNode, "SendHeartbeat", FSendHeartbeat);
  FSendDeviceInfoPeriod = GetXMLAttrFloat(DeviceNode, "SendDeviceInfoPeriod", FSendDeviceInfoPeriod);

  // Each missing value falls back to what f already holds, so a partial element changes just the
  // fields it names.
  if (TXMLNode info = DeviceNode.child("DeviceInformation")) {
    f.UniqueNumber = static_cast<uint32_t>(ReadValue(info, "UniqueNumber", static_cast<int>(f.UniqueNumber)));
    f.DeviceFunction = static_cast<uint8_t>(ReadValue(info, "DeviceFunction", f.DeviceFunction));
    f.DeviceClass = static_cast<uint8_t>(ReadValue(info, "DeviceClass", f.DeviceClass));
    f.DeviceInstanceLower = static_cast<uint8_t>(ReadValue(info, "DeviceInstanceLower", f.DeviceInstanceLower));
    f.DeviceInstanceUpper = static_cast<uint8_t>(ReadValue(info, "DeviceInstanceUpper", f.DeviceInstanceUpper));
    f.SystemInstance = static_cast<uint8_t>(ReadValue(info, "SystemInstance", f.SystemInstance));
    f.ManufacturerCode = static_cast<uint16_t>(ReadValue(info, "ManufacturerCode", f.ManufacturerCode));
    f.IndustryGroup = static_cast<uint8_t>(ReadValue(info, "IndustryGroup", f.IndustryGroup));
    SetNameFields(f);
    // The unique number serves as the serial code unless ProductInformation, read next, gives its
    // own. This order lets the explicit code win.
    ModelSerialCode = std::to_string(f.UniqueNumber);
  }
  if (TXMLNode product = DeviceNode.child("ProductInformation")) {
    ModelSerialCode = ReadText(product, "ModelSerialCode", ModelSerialCode);
    ProductCode = ReadValue(product, "ProductCode", ProductCode);
    ModelID = ReadText(product, "ModelID", ModelID);
    SWCode = ReadText(product, "SWCode", SWCode);
    ModelVersion = ReadText(product, "ModelVersion", ModelVersion);
    LoadEquivalency = ReadValue(product, "LoadEquivalency", LoadEquivalency);
    N2kVersion = ReadValue(product, "N2kVersion", N2kVersion);
    CertificationLevel = ReadValue(product, "CertificationLevel", CertificationLevel);
  }
  if (TXMLNode config = DeviceNode.child("ConfigurationInformation")) {
    ManufacturerInformation = ReadText(config, "ManufacturerInformation", ManufacturerInformation);
    InstallationDescription1 = ReadText(config, "InstallationDescription1", InstallationDescription1);
    InstallationDescription2 = ReadText(config, "InstallationDescription2", InstallationDescription2);
  }
}

TN2kSimulatorDevice::~TN2kSimulatorDevice() {
  // Rows outlive the device, so their pointers back to it are cleared before it goes.
  UnlinkAllPGNHandlers();
}

// Writes the same attributes and child elements the constructor reads; a name changed here must
// change there too, or the value reads back as its default.
void TN2kSimulatorDevice::GetDeviceXml(TXMLNode DeviceNode) const {
  if (!DeviceNode) return;
  SetXMLAttrInt(Source(), DeviceNode, "Source");
  SetXMLAttrInt(DefaultPriority(), DeviceNode, "DefaultPriority");
  SetXMLAttrBool(Enabled(), DeviceNode, "Enabled");
  SetXMLAttrBool(RespondToRequests(), DeviceNode, "RespondToRequests");
  SetXMLAttrBool(UseAddressClaiming(), DeviceNode, "UseAddressClaiming");
  SetXMLAttrBool(SendDeviceInfo(), DeviceNode, "SendDeviceInfo");
  SetXMLAttrBool(SendConfigurationInfo(), DeviceNode, "SendConfigurationInfo");
  SetXMLAttrBool(SendHeartbeat(), DeviceNode, "SendHeartbeat");
  SetXMLAttrFloat(SendDeviceInfoPeriod(), DeviceNode, "SendDeviceInfoPeriod");

  const TN2kNameFields f = NameFields();
  TXMLNode info = ChildElement(DeviceNode, "DeviceInformation");
  SetXMLChildAttrInt(static_cast<int>(f.UniqueNumber), info, "UniqueNumber", "Value");
  SetXMLChildAttrInt(f.DeviceFunction, info, "DeviceFunction", "Value");
  SetXMLChildAttrInt(f.DeviceClass, info, "DeviceClass", "Value");
  SetXMLChildAttrInt(f.DeviceInstanceLower, info, "DeviceInstanceLower", "Value");
  SetXMLChildAttrInt(f.DeviceInstanceUpper, info, "DeviceInstanceUpper", "Value");
  SetXMLChildAttrInt(f.SystemInstance, info, "SystemInstance", "Value");
  SetXMLChildAttrInt(f.ManufacturerCode, info, "ManufacturerCode", "Value");
  SetXMLChildAttrInt(f.IndustryGroup, info, "IndustryGroup", "Value");

  TXMLNode product = ChildElement(DeviceNode, "ProductInformation");
  SetXMLChildAttr(ModelSerialCode, product, "ModelSerialCode", "Value");
  SetXMLChildAttrInt(ProductCode, product, "ProductCode", "Value");
  SetXMLChildAttr(ModelID, product, "ModelID", "Value");
  SetXMLChildAttr(SWCode, product, "SWCode", "Value");
  SetXMLChildAttr(ModelVersion, product, "ModelVersion", "Value");
  SetXMLChildAttrInt(LoadEquivalency, product, "LoadEquivalency", "Value");
  SetXMLChildAttrInt(N2kVersion, product, "N2kVersion", "Value");
  SetXMLChildAttrInt(CertificationLevel, product, "CertificationLevel", "Value");

  TXMLNode config = ChildElement(DeviceNode, "ConfigurationInformation");
  SetXMLChildAttr(ManufacturerInformation, config, "ManufacturerInformation", "Value");
  SetXMLChildAttr(InstallationDescription1, config, "InstallationDescription1", "Value");
  SetXMLChildAttr(InstallationDescription2, config, "InstallationDescription2", "Value");
}

void TN2kSimulatorDevice::SetEnabled(bool val) {
  // exchange returns the previous value, so setting the same state again neither drops readiness
  // nor restarts the claim clock.
  if (FEnabled.exchange(val) == val) return;
  FReadyToSend = false;
  if (val && UseAddressClaiming()) StartAddressClaim(false);
}

void TN2kSimulatorDevice::SetSource(uint8_t val) {
  // Tests the old address, so it must run before FSource is overwritten. 254 is the null address a
  // device holds when it has no address of its own.
  if (Source() == 254) FClaimStartAddress = 255;
  FSource = val;
  FReadyToSend = false;
}

void TN2kSimulatorDevice::SetReadyToSend(bool val) {
  // Passing true has no effect: readiness is granted in GetForceReadyToSend alone, after its
  // checks on address and settle time.
  if (!val) FReadyToSend = false;
}

double TN2kSimulatorDevice::ClaimElapsed() const {
  // The floor of 1 keeps the division below valid should the clock report a frequency of 0.
  const int64_t freq = std::max<int64_t>(FClock->CounterFrequency(), 1);
  return static_cast<double>(FClock->Counter() - FClaimStart.load()) / static_cast<double>(freq);
}

// Returns whether a message may go out now, and caches readiness once it is reached. Forcing lets
// a message pass before the settle time is over but does not make the device ready. Nothing passes
// while RunActive is false.
bool TN2kSimulatorDevice::GetForceReadyToSend(bool DismissAddressClaimTime) {
  if (!RunActive) return false;
  if (FReadyToSend) return true;
  const uint8_t source = Source();
  bool result = false;
  // Addresses below 254 need the device enabled. From 254 a message passes when forced and in no
  // other case, and that leaves the device not ready. Example: address 100, claim just started,
  // forced: ready is false, result is true.
  if ((Enabled() && source < 254) || (DismissAddressClaimTime && source == 254)) {
    // Without address claiming there is nothing to wait for, so the device is ready at the first
    // check.
    const bool ready = source < 254 && (!UseAddressClaiming() || ClaimElapsed() > N2kAddressClaimSettleTime);
    FReadyToSend = ready;
    result = ready || DismissAddressClaimTime;
  }
  if (FReadyToSend) FClaimStartAddress = 255;
  return result;
}

// Drops readiness in every case, but restarts the settle time only when claiming is in use and the
// run is active.
void TN2kSimulatorDevice::StartAddressClaim(bool Force) {
  FReadyToSend = false;
  if (UseAddressClaiming() && RunActive) {
    // Set before the send so that the settle time is measured from this claim and not from an
    // earlier one.
    FClaimStart = FClock->Counter();
    SendIsoAddressClaim(Force);
  }
}

IRawMessagePtr TN2kSimulatorDevice::NewMessage() const {
  return std::make_shared<TN2kMessage>("N2k out", TN2kMessage::DefaultCapacity);
}

void TN2kSimulatorDevice::SendMsg(const std::shared_ptr<TN2kMessage>& Msg) {
  SendN2kMessage(Msg);
}

void TN2kSimulatorDevice::InitIsoAddressClaimMsg(TN2kMessage& Msg) const {
  // Destination 255 is the global address: a claim has to reach every node so that one holding the
  // same address can contest it.
  Msg.StartMsg(Source(), 255, 6, N2kPGNIsoAddressClaim);
  uint8_t bytes[8];
  NAMEPack(NameFields(), bytes);
  // The packed NAME is the whole payload, eight bytes, which fits a single CAN frame.
  for (uint8_t b : bytes) Msg.AddByte(b);
  Msg.EndMsg();
}

void TN2kSimulatorDevice::SendIsoAddressClaim(bool Force) {
  // Force is handed on as the readiness override, since a claim may have to go out before the
  // settle time it starts has passed.
  if (!GetForceReadyToSend(Force)) return;
  auto msg = std::make_shared<TN2kMessage>("N2k out", TN2kMessage::DefaultCapacity);
  InitIsoAddressClaimMsg(*msg);
  SendMsg(msg);
}

// The order of the calls is the wire layout. With each text filling its 32 bytes the payload is 2
// + 2 + 4 x 32 + 1 + 1 = 134 bytes.
void TN2kSimulatorDevice::InitProductInformationMsg(TN2kMessage& Msg, uint8_t Destination, bool UseTP) const {
  Msg.StartMsg(Source(), Destination, 6, N2kPGNProductInformation, UseTP);
  Msg.Add2ByteUInt(static_cast<uint16_t>(N2kVersion));
  Msg.Add2ByteUInt(static_cast<uint16_t>(ProductCode));
  Msg.AddStr(ModelID, 32);
  Msg.AddStr(SWCode, 32);
  Msg.AddStr(ModelVersion, 32);
  Msg.AddStr(ModelSerialCode, 32);
  Msg.AddByte(static_cast<uint8_t>(CertificationLevel));
  Msg.AddByte(static_cast<uint8_t>(LoadEquivalency));
  Msg.EndMsg();
}

void TN2kSimulatorDevice::InitConfigurationInformationMsg(TN2kMessage& Msg, uint8_t Destination, bool UseTP) const {
  // The three texts and their six header bytes share 223 bytes. The encoded text bytes are allotted in the order
  // manufacturer information, installation description 1, installation description 2, whole characters only.
  const std::string* texts[3] = {&ManufacturerInformation, &InstallationDescription1, &InstallationDescription2};
  int32_t allot[3];
  bool latin[3];
  // With 223 bytes in total, 217 are left for text. The default texts take 36 bytes for the
  // manufacturer and 15 for the first description, leaving 166 for the second.
  int64_t remaining = static_cast<int64_t>(N2kConfigurationInfoMaxLen) - 6;
  for (int i = 0; i < 3; ++i) {
    std::string bytes;
    // A text that fits Latin-1 costs one byte per character; any other is measured as UTF-16, two
    // or four bytes per character.
    latin[i] = TryUtf8ToLatin1(*texts[i], bytes);
    const int64_t size =
        latin[i] ? static_cast<int64_t>(bytes.size()) : static_cast<int64_t>(Utf8ToUtf16LE(*texts[i]).size());
    allot[i] = static_cast<int32_t>(std::min(size, remaining));
    // A UTF-16 text drops a lone half unit or surrogate half; count what it really takes.
    if (!latin[i]) {
      std::string utf16 = Utf8ToUtf16LE(*texts[i]);
      // Clearing the lowest bit rounds down to whole 16-bit units: 7 bytes become 6.
      int32_t n = allot[i] & ~1;
      if (n >= 2) {
        const uint16_t last = static_cast<uint16_t>(static_cast<uint8_t>(utf16[static_cast<size_t>(n - 2)]) |
                                                    (static_cast<uint8_t>(utf16[static_cast<size_t>(n - 1)]) << 8));
        // A high surrogate in last place has lost its partner to the cut, so it is dropped too: 6
        // bytes become 4.
        if (last >= 0xD800 && last <= 0xDBFF) n -= 2;
      }
      allot[i] = n;
    }
    // Subtracts what the text really takes, so bytes given up by the rounding remain for the next
    // one.
    remaining -= allot[i];
  }
  Msg.StartMsg(Source(), Destination, 6, N2kPGNConfigurationInformation, UseTP);
  // Sent in the order installation description 1, installation description 2, manufacturer information.
  for (int i : {1, 2, 0}) Msg.AddVarStr(*texts[i], latin[i] ? allot[i] : allot[i] * 2);
  Msg.EndMsg();
}

void TN2kSimulatorDevice::SendProductInformation(uint8_t Destination, bool UseTP) {
  if (!ReadyToSend()) return;
  auto msg = std::make_shared<TN2kMessage>("N2k out", TN2kMessage::DefaultCapacity);
  InitProductInformationMsg(*msg, Destination, UseTP);
  SendMsg(msg);
}

void TN2kSimulatorDevice::SendConfigurationInformation(uint8_t Destination, bool UseTP) {
  if (!ReadyToSend()) return;
  auto msg = std::make_shared<TN2kMessage>("N2k out", TN2kMessage::DefaultCapacity);
  InitConfigurationInformationMsg(*msg, Destination, UseTP);
  SendMsg(msg);
}

void TN2kSimulatorDevice::SendISOAcknowledgment(uint8_t Destination, uint8_t ControlByte, uint32_t PGN) {
  if (!ReadyToSend()) return;
  auto msg = std::make_shared<TN2kMessage>("N2k out", TN2kMessage::DefaultCapacity);
  msg->StartMsg(Source(), Destination, 6, N2kPGNIsoAcknowledgement);
  msg->AddByte(ControlByte);
  // Control byte, four filler bytes and the three-byte PGN add up to the eight bytes of one frame.
  for (int i = 0; i < 4; ++i) msg->AddByte(0xFF);
  msg->Add3ByteUInt(PGN);
  msg->EndMsg();
  SendMsg(msg);
}

// Sends from ASource, not from the device's own address, and does not check readiness; the caller
// decides whether the request may go out.
void TN2kSimulatorDevice::SendIsoRequestFrom(uint8_t ASource, uint8_t ADest, uint32_t PGN) {
  SendMsg(BuildIsoRequest(ASource, ADest, PGN));
}

// Merges the PGNs the device sends by itself with those of its enabled rows. Several rows may
// carry the same PGN, so duplicates are removed.
std::vector<uint32_t> TN2kSimulatorDevice::TransmitPGNs() const {
  std::vector<uint32_t> pgns = {59392, 59904, 60160, 60416, 60928, 126208, 126464, 126996, 126998, 126993};
  {
    std::lock_guard g(SimulatorDevicesLock());
    for (const TFramePGNOptions* row : FPGNHandlers)
      if (row->Device() == this && row->PGNEnabled()) pgns.push_back(static_cast<uint32_t>(row->GetPGN()));
  }
  // Sorting is required, not cosmetic: unique removes only neighbouring duplicates.
  std::sort(pgns.begin(), pgns.end());
  pgns.erase(std::unique(pgns.begin(), pgns.end()), pgns.end());
  return pgns;
}

std::vector<uint32_t> TN2kSimulatorDevice::ReceivePGNs() {
  return {59392, 59904, 60160, 60416, 60928, 65240, 126208};
}

void TN2kSimulatorDevice::SendPGNList(uint8_t Destination, uint8_t ListSelect, bool UseTP) {
  if (!ReadyToSend()) return;
  auto send = [&](uint8_t type, const std::vector<uint32_t>& pgns) {
    // A long list goes in several messages of the same type, each within 223 bytes.
    size_t start = 0;
    // The body runs once even for an empty list, which then goes out as the type byte alone. Each
    // PGN takes three bytes, so 1 + 74 x 3 = 223 is the most that fits.
    do {
      auto msg = std::make_shared<TN2kMessage>("N2k out", TN2kMessage::DefaultCapacity);
      msg->StartMsg(Source(), Destination, 6, N2kPGNPGNList, UseTP);
      msg->AddByte(type);
      const size_t end = std::min(pgns.size(), start + N2kMaxPGNsInList);
      for (size_t i = start; i < end; ++i) msg->Add3ByteUInt(pgns[i]);
      msg->EndMsg();
      SendMsg(msg);
      start = end;
    } while (start < pgns.size());
  };
  // 0 selects the transmit list, 1 the receive list and 255 both; any other value sends nothing.
  if (ListSelect == 0 || ListSelect == 255) send(0, TransmitPGNs());
  if (ListSelect == 1 || ListSelect == 255) send(1, ReceivePGNs());
}

void TN2kSimulatorDevice::SendHeartbeatMessage(uint8_t Destination) {
  if (!ReadyToSend()) return;
  auto msg = std::make_shared<TN2kMessage>("N2k out", TN2kMessage::DefaultCapacity);
  msg->StartMsg(Source(), Destination, 7, N2kPGNHeartbeat);
  const double ms = std::round(SendHeartbeatPeriod() * 1000.0);
  // The period goes out in milliseconds, capped at 65534 because 65535 means not available: 60 s
  // gives 60000, while 70 s is cut to 65534.
  msg->Add2ByteUInt(static_cast<uint16_t>(std::clamp(ms, 0.0, 65534.0)));
  const uint8_t sequence = FHeartbeatSequence.load();
  msg->AddByte(sequence);
  for (int i = 0; i < 5; ++i) msg->AddByte(0xFF);
  msg->EndMsg();
  // The counter runs from 0 to 252 and then starts over, since the values above are reserved. It
  // does not advance when the device is not ready, because the method has returned by then.
  FHeartbeatSequence = sequence >= 252 ? 0 : static_cast<uint8_t>(sequence + 1);
  SendMsg(msg);
}

// Sets the first due time of each kind that is switched on, sends nothing, and returns the
// earliest. With nothing switched on it returns Elapsed + 100, and the sender's own limit decides
// the sleep.
double TN2kSimulatorDevice::InitPeriodicDeviceInfo(double Elapsed) {
  const double p = SendDeviceInfoPeriod();
  const double h = SendHeartbeatPeriod();
  double next = Elapsed + 100;
  bool any = false;
  auto take = [&](std::atomic<double>& due, double period, double offset) {
    due = NextSlot(Elapsed, period, offset);
    // The first due time replaces the 100 s fallback instead of being compared with it, so a
    // longer period is returned as it is.
    next = any ? std::min(next, due.load()) : due.load();
    any = true;
  };
  if (SendConfigurationInfo() && p > 0) take(FNextConfigurationInfoSend, p, FSendConfigurationInfoOffset);
  if (SendDeviceInfo() && p > 0) {
    // Product information and the address claim share one switch and one period; their differing
    // offsets keep them from falling due at the same instant.
    take(FNextProductionInfoSend, p, FSendProductionInfoOffset);
    take(FNextISOAddressClaimSend, p, FSendISOAddressClaimOffset);
  }
  if (SendHeartbeat() && h > 0) take(FNextHeartbeatSend, h, FSendHeartbeatOffset);
  return next;
}

// Sends each kind whose due time has passed and returns the earliest next one. A kind is sent at
// most once per call, however many periods were missed.
double TN2kSimulatorDevice::SendPeriodicDeviceInfo(double Elapsed) {
  const double p = SendDeviceInfoPeriod();
  const double h = SendHeartbeatPeriod();
  double next = Elapsed + 100;
  bool any = false;
  auto run = [&](std::atomic<double>& due, double period, double offset, auto&& send) {
    if (Elapsed > due) {
      send();
      // The due time moves on even when the send was dropped because the device was not ready;
      // that message then waits for its next slot.
      due = NextSlot(Elapsed, period, offset);
    }
    next = any ? std::min(next, due.load()) : due.load();
    any = true;
  };
  if (SendConfigurationInfo() && p > 0)
    run(FNextConfigurationInfoSend, p, FSendConfigurationInfoOffset, [&] { SendConfigurationInformation(255, false); });
  if (SendDeviceInfo() && p > 0) {
    run(FNextProductionInfoSend, p, FSendProductionInfoOffset, [&] { SendProductInformation(255, false); });
    run(FNextISOAddressClaimSend, p, FSendISOAddressClaimOffset, [&] { SendIsoAddressClaim(false); });
  }
  if (SendHeartbeat() && h > 0) run(FNextHeartbeatSend, h, FSendHeartbeatOffset, [&] { SendHeartbeatMessage(255); });
  return next;
}

// Changes the device's side of the link alone; the row's own device pointer is set elsewhere. Null
// and rows already listed are ignored, so repeated linking leaves a single entry.
void TN2kSimulatorDevice::AddPGNHandler(TFramePGNOptions* AHandler) {
  if (!AHandler) return;
  std::lock_guard g(SimulatorDevicesLock());
  if (std::find(FPGNHandlers.begin(), FPGNHandlers.end(), AHandler) == FPGNHandlers.end())
    FPGNHandlers.push_back(AHandler);
}

// Does nothing for a row that is not listed. The row's device pointer is untouched, so a caller
// that keeps the row must clear it.
void TN2kSimulatorDevice::RemovePGNHandler(TFramePGNOptions* AHandler) {
  std::lock_guard g(SimulatorDevicesLock());
  std::erase(FPGNHandlers, AHandler);
}

// Steps through the rows that carry a PGN, with Index as the cursor; start it at 0. If rows 0 and
// 2 of three match, the calls return row 0 (Index 1), row 2 (Index 3) and then null.
TFramePGNOptions* TN2kSimulatorDevice::GetPGNHandler(uint64_t PGN, size_t& Index) const {
  std::lock_guard g(SimulatorDevicesLock());
  for (; Index < FPGNHandlers.size(); ++Index) {
    // The post-increment leaves Index just past the match, so the next call does not find the same
    // row again.
    if (FPGNHandlers[Index]->GetPGN() == PGN) return FPGNHandlers[Index++];
  }
  return nullptr;
}

bool TN2kSimulatorDevice::IsTxPGN(uint64_t PGN) const {
  // Held over the whole search so that the list cannot shift under the cursor. GetPGNHandler takes
  // the lock again, which requires it to be recursive.
  std::lock_guard g(SimulatorDevicesLock());
  size_t index = 0;
  while (TFramePGNOptions* row = GetPGNHandler(PGN, index))
    if (row->PGNEnabled()) return true;
  return false;
}

void TN2kSimulatorDevice::UnlinkAllPGNHandlers() {
  std::lock_guard g(SimulatorDevicesLock());
  // A row that already points at another device keeps that link; just the rows still pointing here
  // are cleared.
  for (TFramePGNOptions* row : FPGNHandlers)
    if (row->Device() == this) row->SetDevice(nullptr);
  FPGNHandlers.clear();
}

size_t TN2kSimulatorDevice::PGNHandlerCount() const {
  std::lock_guard g(SimulatorDevicesLock());
  return FPGNHandlers.size();
}

}  // namespace tidewell
