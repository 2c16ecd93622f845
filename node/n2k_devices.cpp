/*
 * Keeps the list of devices heard on the NMEA 2000 bus and what each has told about itself. Update
 * is the entry for received messages: an address claim creates a device or moves a known one, and
 * any other message from a known source refreshes that device and may trigger its next information
 * request. Devices are recognised by their 64-bit NAME, since addresses can change hands. The
 * list, the callbacks and each device have separate locks; a device's lock may be taken while the
 * list's is held, not the other way round. Requests and callbacks go out with none of these locks
 * held.
 */
#include "node/n2k_devices.h"

#include "definitions/n2k_enum_tables.h"
#include "definitions/pgn_database.h"
#include "messages/message_text.h"
#include "messages/n2k_pgn_kinds.h"
#include "node/n2k_device.h"
#include "node/n2k_simulator_network.h"
#include "platform/clock.h"

#include <algorithm>

namespace tidewell {

namespace {

constexpr uint32_t PGNIsoAcknowledgement = 59392;
constexpr uint32_t PGNAddressClaim = 60928;
constexpr uint32_t PGNList = 126464;
constexpr uint32_t PGNProductInformation = 126996;
constexpr uint32_t PGNConfigurationInformation = 126998;

// Measured from SetRunning(true); until it has passed, Update drops what it receives.
constexpr int64_t StartDelayMs = 1500;
// Also measured from SetRunning(true), not from the first message of the unknown source.
constexpr int64_t UnknownSourceDelayMs = 2000;
// Spaces both the repeats of an information request and the address claim requests to one
// destination.
constexpr int64_t RequestIntervalMs = 3000;
// The count starts at 1 and goes up with each request, and an entry is dropped once it exceeds
// this limit. It passes with 1 to 10 and is dropped at 11, so an unanswered PGN is requested ten
// times.
constexpr uint8_t MaxTries = 10;

std::atomic<TN2kDevices*> InstalledDevices{nullptr};

// A missing table gives the same text as an unknown value, so callers need no null check.
std::string EnumText(const TN2kEnumDescriptions* Table, uint64_t Value) {
  return Table ? Table->Description(Value) : std::string(N2kEnumUnknownText);
}

// Label and Value go in as HTML without escaping, so text that came from a device must pass
// through HtmlText first.
void MainRow(std::string& s, const std::string& Label, const std::string& Value) {
  s += "<tr><td class=\"b\">";
  s += Label;
  s += "</td><td>";
  s += Value;
  s += "</td></tr>";
}

void InnerRow(std::string& s, const std::string& Label, const std::string& Value) {
  s += "<tr><td class=\"b i\">";
  s += Label;
  s += "</td><td>";
  s += Value;
  s += "</td></tr>";
}

void HeadingRow(std::string& s, const std::string& Heading) {
  s += "<tr><td class=\"b topic\" colspan=2>";
  s += Heading;
  s += "</td></tr>";
}

// A PGN without a definition still gets its row, with the unknown text as its description.
void PGNRows(std::string& s, const std::vector<uint32_t>& PGNs) {
  for (const uint32_t pgn : PGNs) {
    const TPGNHeader* header = FindPGNHeader(pgn, 0);
    InnerRow(s, std::to_string(pgn), header ? HtmlText(header->RawDescription()) : std::string(N2kEnumUnknownText));
  }
}

// A raw CAN frame that is one piece of a fast packet holds no fields of its PGN; the joined message follows.
bool IsFastPacketPiece(const TN2kMessage& Msg) {
  return Msg.IsRawCAN() && IsFastPacketPGN(Msg.PGN());
}

}  // namespace

int64_t MonotonicMilliseconds() {
  const IClock& clock = ProcessClock();
  // The product is formed in 128 bits because it could overflow 64: a nanosecond counter times
  // 1000 passes the signed limit after about 106 days. Multiplying before dividing keeps the
  // milliseconds that whole seconds would lose.
  return static_cast<int64_t>(static_cast<__int128>(clock.Counter()) * 1000 / clock.CounterFrequency());
}

// -----------------------------------------------------------------------------------------------------------
// TN2kBusDevice

uint8_t TN2kBusDevice::Source() const {
  std::lock_guard lock(FLock);
  return FSource;
}

void TN2kBusDevice::SetSource(uint8_t ASource) {
  std::lock_guard lock(FLock);
  FSource = ASource;
}

uint64_t TN2kBusDevice::GetNAME() const {
  std::lock_guard lock(FLock);
  // A NAME received in a claim is returned bit for bit; only without one is it put together from
  // the separate fields.
  if (FBusName != 0) return FBusName;
  TN2kNameFields f;
  f.UniqueNumber = FUniqueNumber;
  f.ManufacturerCode = static_cast<uint16_t>(FManufacturerCode);
  f.DeviceInstanceLower = static_cast<uint8_t>(FDeviceInstanceLower);
  f.DeviceInstanceUpper = static_cast<uint8_t>(FDeviceInstanceUpper);
  f.DeviceFunction = static_cast<uint8_t>(FDeviceFunction);
  f.DeviceClass = static_cast<uint8_t>(FDeviceClass);
  f.SystemInstance = static_cast<uint8_t>(FSystemInstance);
  f.IndustryGroup = static_cast<uint8_t>(FIndustryGroup);
  return BuildNAME(f);
}

// Gives 0 when no NAME was claimed, unlike GetNAME, which then composes one. HandleAddressClaim
// compares against this value so that a composed NAME is not mistaken for a claimed one.
uint64_t TN2kBusDevice::ClaimedNAME() const {
  std::lock_guard lock(FLock);
  return FBusName;
}

// The raw NAME and its parts are stored under one lock, so a reader cannot find a new NAME beside
// old parts.
void TN2kBusDevice::SetNAME(uint64_t val) {
  std::lock_guard lock(FLock);
  FBusName = val;
  const TN2kNameFields f = SplitNAME(val);
  FUniqueNumber = f.UniqueNumber;
  FManufacturerCode = f.ManufacturerCode;
  FDeviceInstanceLower = f.DeviceInstanceLower;
  FDeviceInstanceUpper = f.DeviceInstanceUpper;
  FDeviceFunction = f.DeviceFunction;
  FDeviceClass = f.DeviceClass;
  FSystemInstance = f.SystemInstance;
  FIndustryGroup = f.IndustryGroup;
}

// Each getter returns a copy made under the lock, so strings and lists stay valid while a receive
// thread replaces the originals. Two getters called in a row may still see different states;
// GetAsHtml takes its own snapshot for that reason.
#define TW_DEVICE_GETTER(Type, Name) \
  Type TN2kBusDevice::Name() const { \
    std::lock_guard lock(FLock);     \
    return F##Name;                  \
  }
TW_DEVICE_GETTER(std::string, ModelSerialCode)
TW_DEVICE_GETTER(uint32_t, ProductCode)
TW_DEVICE_GETTER(std::string, ModelID)
TW_DEVICE_GETTER(std::string, SWCode)
TW_DEVICE_GETTER(std::string, ModelVersion)
TW_DEVICE_GETTER(uint32_t, LoadEquivalency)
TW_DEVICE_GETTER(uint32_t, N2kVersion)
TW_DEVICE_GETTER(uint32_t, CertificationLevel)
TW_DEVICE_GETTER(uint32_t, UniqueNumber)
TW_DEVICE_GETTER(uint32_t, DeviceFunction)
TW_DEVICE_GETTER(uint32_t, DeviceClass)
TW_DEVICE_GETTER(uint32_t, DeviceInstanceUpper)
TW_DEVICE_GETTER(uint32_t, DeviceInstanceLower)
TW_DEVICE_GETTER(uint32_t, SystemInstance)
TW_DEVICE_GETTER(uint32_t, ManufacturerCode)
TW_DEVICE_GETTER(uint32_t, IndustryGroup)
TW_DEVICE_GETTER(std::string, ManufacturerInformation)
TW_DEVICE_GETTER(std::string, InstallationDescription1)
TW_DEVICE_GETTER(std::string, InstallationDescription2)
TW_DEVICE_GETTER(TDateTime, LastMessageTime)
TW_DEVICE_GETTER(std::vector<uint32_t>, TransmitMessages)
TW_DEVICE_GETTER(std::vector<uint32_t>, ReceiveMessages)
#undef TW_DEVICE_GETTER

void TN2kBusDevice::SetLastMessageTime(TDateTime t) {
  std::lock_guard lock(FLock);
  FLastMessageTime = t;
}

std::string TN2kBusDevice::GetLocalTimeString() const {
  return FormatDateTime("hh:nn:ss.zzz", LastMessageTime());
}

std::string TN2kBusDevice::GetManufacturerName() const {
  return ManufacturerName(ManufacturerCode());
}

// Appends a complete HTML page to s without clearing it.
void TN2kBusDevice::GetAsHtml(std::string& s) const {
  // One consistent copy of the fields, taken whole, so a page never mixes two states of the device.
  TN2kBusDevice copy;
  {
    std::lock_guard lock(FLock);
    // A field added to the class must be added here too, or the page shows its default value.
    copy.FSource = FSource;
    copy.FLastMessageTime = FLastMessageTime;
    copy.FBusName = FBusName;
    copy.FModelSerialCode = FModelSerialCode;
    copy.FProductCode = FProductCode;
    copy.FHasProductInformation = FHasProductInformation;
    copy.FModelID = FModelID;
    copy.FSWCode = FSWCode;
    copy.FModelVersion = FModelVersion;
    copy.FLoadEquivalency = FLoadEquivalency;
    copy.FN2kVersion = FN2kVersion;
    copy.FCertificationLevel = FCertificationLevel;
    copy.FUniqueNumber = FUniqueNumber;
    copy.FDeviceFunction = FDeviceFunction;
    copy.FDeviceClass = FDeviceClass;
    copy.FDeviceInstanceUpper = FDeviceInstanceUpper;
    copy.FDeviceInstanceLower = FDeviceInstanceLower;
    copy.FSystemInstance = FSystemInstance;
    copy.FManufacturerCode = FManufacturerCode;
    copy.FIndustryGroup = FIndustryGroup;
    copy.FManufacturerInformation = FManufacturerInformation;
    copy.FInstallationDescription1 = FInstallationDescription1;
    copy.FInstallationDescription2 = FInstallationDescription2;
    copy.FTransmitMessages = FTransmitMessages;
    copy.FReceiveMessages = FReceiveMessages;
  }
  // The copy is known to this call alone, so its fields are read without a lock; the getters used
  // below lock the copy and not the live device.
  const TN2kBusDevice& d = copy;
  s += "<!DOCTYPE HTML><html lang=\"en\"><head><title>Message info</title><style>body { font-size : 80%; }"
       ".hex { font-family: \"Courier New\", Courier, monospace;}.rt {text-align: right;}"
       ".csAll {column-span: all;}.vmt {vertical-align: middle;}.b {font-weight: bold;}"
       "td {vertical-align: text-top;}.topic { font-size : 120%; }.i { padding-left: 10px; }</style></head><body>";
  s += "<h2>NMEA 2000 device</h2>";
  s += "<table>";
  MainRow(s, "Source:", std::to_string(d.FSource));
  MainRow(s, "Last message time:", d.GetLocalTimeString());
  // An empty row serves as spacing between the sections.
  MainRow(s, "", "");

  HeadingRow(s, "Device information");
  InnerRow(s, "Manufacturer code:", std::to_string(d.FManufacturerCode));
  InnerRow(s, "Manufacturer:", HtmlText(d.GetManufacturerName()));
  InnerRow(s, "Unique number:", std::to_string(d.FUniqueNumber));
  InnerRow(s,
           "Device class:", std::to_string(d.FDeviceClass) + ", " + HtmlText(EnumText(DeviceClasses, d.FDeviceClass)));
  // The meaning of a function code depends on the device class, so both go into the lookup.
  InnerRow(s, "Device function:",
           std::to_string(d.FDeviceFunction) + ", " +
               HtmlText(GetDeviceFunctionDescription(static_cast<uint8_t>(d.FDeviceClass),
                                                     static_cast<uint8_t>(d.FDeviceFunction),
                                                     std::string(N2kEnumUnknownText))));
  InnerRow(s, "Device instance lower:", std::to_string(d.FDeviceInstanceLower));
  InnerRow(s, "Device instance upper:", std::to_string(d.FDeviceInstanceUpper));
  InnerRow(s, "System instance:", std::to_string(d.FSystemInstance));
  InnerRow(s, "Industry group:",
           std::to_string(d.FIndustryGroup) + ", " + HtmlText(EnumText(IndustryGroups, d.FIndustryGroup)));
  MainRow(s, "", "");

  HeadingRow(s, "Product information");
  InnerRow(s, "Model serial code:", HtmlText(d.FModelSerialCode));
  // Before the device answered, its product numbers are unknown: they are left empty like its texts, not shown
  // as a product code, level or load of 0.
  const bool product = d.FHasProductInformation;
  InnerRow(s, "Product code:", product ? std::to_string(d.FProductCode) : "");
  InnerRow(s, "Model ID:", HtmlText(d.FModelID));
  InnerRow(s, "Software version code:", HtmlText(d.FSWCode));
  InnerRow(s, "Model version:", HtmlText(d.FModelVersion));
  InnerRow(s, "NMEA certification level:", product ? std::to_string(d.FCertificationLevel) : "");
  // One unit of load equivalency is 50 mA, so 3 is shown as "3, 150 mA". The product is formed in
  // 64 bits so that it cannot overflow.
  InnerRow(s, "Load equivalency:",
           product
               ? std::to_string(d.FLoadEquivalency) + ", " + std::to_string(uint64_t{d.FLoadEquivalency} * 50) + " mA"
               : "");
  MainRow(s, "", "");

  HeadingRow(s, "Configuration information");
  InnerRow(s, "Installation description 1:", HtmlText(d.FInstallationDescription1));
  InnerRow(s, "Installation description 2:", HtmlText(d.FInstallationDescription2));
  InnerRow(s, "Manufacturer information:", HtmlText(d.FManufacturerInformation));
  InnerRow(s, "", "");

  HeadingRow(s, "Transmit messages");
  PGNRows(s, d.FTransmitMessages);
  MainRow(s, "", "");
  HeadingRow(s, "Receive messages");
  PGNRows(s, d.FReceiveMessages);
  MainRow(s, "", "");
  s += "</table></body></html>";
}

void TN2kBusDevice::InitInfoRequests() {
  std::lock_guard lock(FLock);
  // Replaces any earlier list, which starts the requests over. Only the front entry is asked for
  // at a time, so the order below is the order of asking, and the empty request time makes the
  // first one due at once.
  FInfoRequestList.emplace();
  for (const uint32_t pgn : {PGNProductInformation, PGNList, PGNConfigurationInformation})
    FInfoRequestList->push_back(TN2kInfoRequest{pgn, std::nullopt, 1});
}

void TN2kBusDevice::RemoveInfoRequest(uint32_t PGN) {
  std::lock_guard lock(FLock);
  if (!FInfoRequestList) return;
  auto& list = *FInfoRequestList;
  // The entry need not be the front one: a device may send this information unasked or in answer
  // to another node.
  auto it = std::find_if(list.begin(), list.end(), [PGN](const TN2kInfoRequest& r) { return r.PGN == PGN; });
  if (it == list.end()) return;
  list.erase(it);
  // No list at all means that nothing is left to ask, so an emptied list is removed and not kept.
  if (list.empty()) FInfoRequestList.reset();
}

// Sends at most one request per call and does not wait for the answer. The handlers take an entry
// off when its answer arrives, and a later call then goes on with the next one.
void TN2kBusDevice::SendNextInfoRequest(uint8_t RequestSource) {
  // 254 is the null address and 255 the global one, so neither can be the sender of a request that
  // expects an answer.
  if (RequestSource > 253) return;
  uint8_t destination = 0;
  uint32_t pgn = 0;
  {
    std::lock_guard lock(FLock);
    if (!FInfoRequestList || FInfoRequestList->empty()) return;
    auto& list = *FInfoRequestList;
    const int64_t now = MonotonicMilliseconds();
    // An entry asked less than 3 seconds ago still waits for its answer, and those behind it wait
    // too. An entry that has just moved to the front has no request time and goes out without
    // delay.
    if (list.front().LastRequest && now - *list.front().LastRequest < RequestIntervalMs) return;
    while (!list.empty() && list.front().TryCount > MaxTries) list.erase(list.begin());
    // All entries were answered or given up, so the list is removed and later calls return early.
    if (list.empty()) {
      FInfoRequestList.reset();
      return;
    }
    TN2kInfoRequest& r = list.front();
    ++r.TryCount;
    r.LastRequest = now;
    // Address and PGN are copied out here because the request is sent after the lock is released.
    destination = FSource;
    pgn = r.PGN;
  }
  // Sent without the device's lock: a reader of the device never waits for the port.
  SendISORequest(RequestSource, destination, pgn);
}

// No value means that no requests are open, either because they are finished or because they were
// never set up.
std::optional<std::vector<uint32_t>> TN2kBusDevice::PendingInfoRequests() const {
  std::lock_guard lock(FLock);
  if (!FInfoRequestList) return std::nullopt;
  std::vector<uint32_t> pgns;
  for (const auto& r : *FInfoRequestList) pgns.push_back(r.PGN);
  return pgns;
}

void TN2kBusDevice::HandleProductInformation(const TN2kMessage& Msg) {
  if (Msg.PGN() != PGNProductInformation) return;
  // Fields are read before the lock is taken, then stored together.
  const uint32_t version = Msg.GetFieldAsMaskedUint(1, 16), product = Msg.GetFieldAsMaskedUint(2, 16);
  std::string model = Msg.GetFieldAsStr(3), sw = Msg.GetFieldAsStr(4), modelVersion = Msg.GetFieldAsStr(5),
              serial = Msg.GetFieldAsStr(6);
  const uint32_t level = Msg.GetFieldAsMaskedUint(7, 8), load = Msg.GetFieldAsMaskedUint(8, 8);
  {
    std::lock_guard lock(FLock);
    FN2kVersion = version;
    FProductCode = product;
    FModelID = std::move(model);
    FSWCode = std::move(sw);
    FModelVersion = std::move(modelVersion);
    FModelSerialCode = std::move(serial);
    FCertificationLevel = level;
    FLoadEquivalency = load;
    // Lets the page tell a product code of 0 that the device reported from one that is simply not
    // known yet.
    FHasProductInformation = true;
  }
  // Called after the block above has released FLock, because RemoveInfoRequest takes that lock
  // itself.
  RemoveInfoRequest(PGNProductInformation);
}

void TN2kBusDevice::HandlePGNList(const TN2kMessage& Msg) {
  if (Msg.PGN() != PGNList) return;
  const uint32_t count = Msg.GetFieldCount();
  const uint32_t code = Msg.GetFieldAsMaskedUint(1, 8);
  std::vector<uint32_t> pgns;
  // Field 1 says which list this is and each further field is one PGN, so a message with 4 fields
  // brings 3 PGNs.
  for (uint32_t i = 2; i <= count; ++i) pgns.push_back(Msg.GetFieldAsMaskedUint(i, 24));
  {
    std::lock_guard lock(FLock);
    // 0 marks the transmit list and 1 the receive list; with another code both stored lists stay
    // as they are.
    if (code == 0)
      FTransmitMessages = std::move(pgns);
    else if (code == 1)
      FReceiveMessages = std::move(pgns);
  }
  // Both lists answer the same request, so the first one to arrive closes it and the other is
  // still stored when it comes.
  RemoveInfoRequest(PGNList);
}

void TN2kBusDevice::HandleConfigurationInformation(const TN2kMessage& Msg) {
  if (Msg.PGN() != PGNConfigurationInformation) return;
  // The fields are read before locking, so that readers of the device do not wait for the text
  // decoding.
  std::string d1 = Msg.GetFieldAsStr(1), d2 = Msg.GetFieldAsStr(2), info = Msg.GetFieldAsStr(3);
  {
    std::lock_guard lock(FLock);
    FInstallationDescription1 = std::move(d1);
    FInstallationDescription2 = std::move(d2);
    FManufacturerInformation = std::move(info);
  }
  RemoveInfoRequest(PGNConfigurationInformation);
}

void TN2kBusDevice::HandleIsoAcknowledgement(const TN2kMessage& Msg) {
  if (Msg.PGN() != PGNIsoAcknowledgement) return;
  {
    std::lock_guard lock(FLock);
    // Without open requests there is nothing to cancel, so the fields are not read.
    if (!FInfoRequestList) return;
  }
  // 255 is the all-ones code of the 8-bit field: read as the number it is, not as "not available".
  const uint32_t control = Msg.GetFieldAsMaskedUint(1, 8);
  // Control 1 is a negative acknowledgement and 2 means access denied. Either one tells that the
  // device will not supply the PGN in field 4, so its request is dropped instead of being repeated
  // up to the limit.
  if (Msg.GetFieldAsMaskedUint(2, 8) == 255 && (control == 1 || control == 2))
    RemoveInfoRequest(Msg.GetFieldAsMaskedUint(4, 24));
}

// -----------------------------------------------------------------------------------------------------------
// TN2kDevices

TN2kDevices::TN2kDevices() {
  Clear();
}

void TN2kDevices::Clear() {
  std::lock_guard lock(FDeviceLock);
  // The source table, both index maps and the list must be emptied under one lock: the maps hold
  // positions in FDevices and would point past its end if they outlived it.
  FDevicesBySource.fill(nullptr);
  FLastRequestBySource.fill(std::nullopt);
  FZeroNameDevices.fill(std::nullopt);
  FDeviceIndexes.clear();
  // Devices in use elsewhere (a receive thread, a page being written) live on with their last reference.
  FDevices.clear();
}

void TN2kDevices::SetRunning(bool Value) {
  if (Value == FRunning.load()) return;
  if (Value) {
    // The time is stored before FStarted, so an Update on another thread that sees the start also
    // sees its time.
    FStartTime = MonotonicMilliseconds();
    FStarted = true;
    // Stays false on purpose: Update sets it once the start delay has passed. A second
    // SetRunning(true) during the delay therefore begins the delay anew.
    FRunning = false;
  } else {
    FRunning = false;
  }
}

IN2kDevicePtr TN2kDevices::DeviceBySource(uint8_t Source) const {
  return GetDeviceBySource(Source);
}

TN2kBusDevicePtr TN2kDevices::GetDeviceBySource(uint8_t Source) const {
  std::lock_guard lock(FDeviceLock);
  return FDevicesBySource[Source];
}

TN2kBusDevicePtr TN2kDevices::DeviceByName(uint64_t NAME) const {
  // NAME 0 is not in the dictionary, as several devices could carry it; such devices are found by
  // address.
  if (NAME == 0) return nullptr;
  std::lock_guard lock(FDeviceLock);
  auto it = FDeviceIndexes.find(NAME);
  return it == FDeviceIndexes.end() ? nullptr : FDevices[it->second];
}

// An index out of range gives null. The shared pointer keeps the device alive even if the list is
// cleared right afterwards.
TN2kBusDevicePtr TN2kDevices::GetDevice(int64_t Index) const {
  std::lock_guard lock(FDeviceLock);
  if (Index < 0 || Index >= static_cast<int64_t>(FDevices.size())) return nullptr;
  return FDevices[static_cast<size_t>(Index)];
}

int64_t TN2kDevices::GetDeviceCount(int64_t Start, int64_t Count) const {
  int64_t size;
  {
    std::lock_guard lock(FDeviceLock);
    size = static_cast<int64_t>(FDevices.size());
  }
  // The number of rows from Start on, limited to Count: with 10 devices, Start 8 and Count 5 it
  // gives 2.
  return std::min(Count, size - Start);
}

void TN2kDevices::GetDevices(int64_t& Start, int64_t Count, bool ClampStart,
                             std::vector<TN2kBusDevicePtr>* Target) const {
  if (!Target) return;
  Target->clear();
  // A negative Start is read as 0 and the window keeps its full length: Start -2 with Count 5
  // gives rows 0 to 4. The caller's Start is corrected only when ClampStart is set.
  int64_t from = Start;
  if (from < 0) {
    from = 0;
    if (ClampStart) Start = 0;
  }
  std::lock_guard lock(FDeviceLock);
  for (int64_t i = from; i < static_cast<int64_t>(FDevices.size()) && i < from + Count; ++i)
    Target->push_back(FDevices[static_cast<size_t>(i)]);
}

void TN2kDevices::GetViewMinMax(int64_t& Min, int64_t& Max) const {
  std::lock_guard lock(FDeviceLock);
  Min = 0;
  // One past the last index, so an empty list gives 0 for both.
  Max = static_cast<int64_t>(FDevices.size());
}

void TN2kDevices::SetRequestSourceReady(TRequestSourceReady Callback) {
  std::lock_guard lock(FCallbackLock);
  FRequestSourceReady = std::move(Callback);
}

void TN2kDevices::SetOnItemUpdate(TOnItemUpdate Callback) {
  std::lock_guard lock(FCallbackLock);
  FOnItemUpdate = std::move(Callback);
}

bool TN2kDevices::ShouldDoRequest() const {
  TRequestSourceReady ready;
  {
    std::lock_guard lock(FCallbackLock);
    // Copied under the lock and called after it is released, so the callback may itself replace
    // the callbacks without a deadlock.
    ready = FRequestSourceReady;
  }
  const uint8_t source = FRequestSource.load();
  // The installed callback decides alone; without one the simulator network is asked, and with
  // neither requests are allowed.
  if (ready) return ready(source);
  if (IN2kSimulatorNetwork* network = N2kSimulatorNetwork()) return network->IsDeviceReady(source);
  return true;
}

void TN2kDevices::RequestPGN(uint8_t Destination, uint32_t PGN) {
  if (ShouldDoRequest()) SendISORequest(FRequestSource.load(), Destination, PGN);
}

void TN2kDevices::RequestAddressClaim(uint8_t Destination) {
  const int64_t now = MonotonicMilliseconds();
  {
    std::lock_guard lock(FDeviceLock);
    // Each destination has its own time, and the global address 255 is one of them, so a request
    // to all does not hold back one to a single device.
    auto& last = FLastRequestBySource[Destination];
    if (last && now - *last <= RequestIntervalMs) return;
    // Noted before the lock is released, so two threads cannot both pass the interval check for
    // the same destination.
    last = now;
  }
  RequestPGN(Destination, PGNAddressClaim);
}

void TN2kDevices::SetDeviceSource(uint8_t Source, const TN2kBusDevicePtr& Device) {
  std::lock_guard lock(FDeviceLock);
  SetDeviceSourceLocked(Source, Device);
}

// The caller must hold FDeviceLock. Keeps the table and the device's own address in step, and does
// nothing when the address is unchanged.
void TN2kDevices::SetDeviceSourceLocked(uint8_t Source, const TN2kBusDevicePtr& Device) {
  if (!Device) return;
  const uint8_t current = Device->Source();
  if (current == Source) return;
  // The old slot is cleared only if it still points to this device, since another one may have
  // taken that address over.
  if (FDevicesBySource[current] == Device) FDevicesBySource[current] = nullptr;
  Device->SetSource(Source);
  // 255 stands for having no address, so such a device stays in the list without a slot in the
  // table.
  if (Source != 255) FDevicesBySource[Source] = Device;
}

// The index stored in the device is only believed after checking that the list holds this very
// device there. Index is left unchanged when the answer is false.
bool TN2kDevices::PositionOf(const TN2kBusDevicePtr& Device, uint32_t& Index) const {
  std::lock_guard lock(FDeviceLock);
  const uint32_t i = Device->ListIndex();
  // A device cleared away while its message was taken in has no position any more.
  if (i >= FDevices.size() || FDevices[i] != Device) return false;
  Index = i;
  return true;
}

void TN2kDevices::Update(const TN2kMessage& N2kMsg) {
  const uint8_t source = N2kMsg.Source();
  // 255 is not a sender's address, so no device could be linked to the message.
  if (source == 255) return;
  if (!FRunning.load()) {
    if (!FStarted.load() || MonotonicMilliseconds() - FStartTime.load() < StartDelayMs) return;
    // The global request makes the devices already on the bus claim again, which fills the list
    // without waiting for them to do so by themselves. A request source of 255 means that there is
    // no address to ask from.
    if (FRequestSource.load() < 255) RequestAddressClaim(255);
    FRunning = true;
  }
  const uint32_t pgn = N2kMsg.PGN();
  // Handled before the lookup by source because a claim is what creates a device; the lookup would
  // reject the first message of a new one.
  if (pgn == PGNAddressClaim) {
    HandleAddressClaim(N2kMsg);
    return;
  }
  TN2kBusDevicePtr device = GetDeviceBySource(source);
  // Traffic without a known claim creates no device. Its sender is asked to claim, but only after
  // 2 seconds, which gives the answers to the global request, sent after 1.5 seconds at the
  // earliest, some time to arrive.
  if (!device) {
    if (FRequestSource.load() < 255 && MonotonicMilliseconds() - FStartTime.load() > UnknownSourceDelayMs)
      RequestAddressClaim(source);
    return;
  }
  device->SetLastMessageTime(N2kMsg.GetTimeStamp());
  // A piece still counts as a sign of life for the time above, but its bytes must not be read as
  // fields.
  if (!IsFastPacketPiece(N2kMsg)) {
    switch (pgn) {
      case PGNIsoAcknowledgement:
        device->HandleIsoAcknowledgement(N2kMsg);
        break;
      case PGNList:
        device->HandlePGNList(N2kMsg);
        break;
      case PGNProductInformation:
        device->HandleProductInformation(N2kMsg);
        break;
      case PGNConfigurationInformation:
        device->HandleConfigurationInformation(N2kMsg);
        break;
      default:
        break;
    }
  }
  // The device's own traffic drives its requests: there is no timer here, so a silent device is
  // not asked. This comes after the handlers, so an answer just taken in lets the next PGN go out
  // at once.
  if (ShouldDoRequest()) device->SendNextInfoRequest(FRequestSource.load());
  TOnItemUpdate onUpdate;
  {
    std::lock_guard lock(FCallbackLock);
    // Copied so that the callback runs without a lock and may call back into the list.
    onUpdate = FOnItemUpdate;
  }
  uint32_t index = 0;
  // A device that was cleared from the list in the meantime is not reported, as it has no row to
  // update.
  if (onUpdate && PositionOf(device, index)) onUpdate(device, index);
}

void TN2kDevices::HandleAddressClaim(const TN2kMessage& Msg) {
  const uint8_t source = Msg.Source();
  // The eight data bytes of a claim are the NAME itself.
  const uint64_t name = Msg.GetUInt64(0);
  TN2kBusDevicePtr target;
  {
    std::lock_guard lock(FDeviceLock);
    TN2kBusDevicePtr current = FDevicesBySource[source];
    // The usual case of a repeated claim: the same device still holds the address, and nothing is
    // relinked.
    if (current && current->ClaimedNAME() == name) {
      target = current;
    } else {
      // Another NAME now holds this address. The former holder stays in the list with address 255
      // until it claims a new one, and keeps its index and its information.
      if (current) current->SetSource(255);
      FDevicesBySource[source] = nullptr;
      if (name != 0) {
        // A known NAME at a new address is the same device moved: going from 10 to 22 empties slot
        // 10 and fills slot 22, while its place in the list and its open requests stay.
        auto it = FDeviceIndexes.find(name);
        if (it != FDeviceIndexes.end()) target = FDevices[it->second];
      } else if (const auto& zero = FZeroNameDevices[source]) {
        // A device with NAME 0 is found again through the address it first claimed, even after
        // another device held that address in between.
        target = FDevices[*zero];
      }
      if (target) {
        SetDeviceSourceLocked(source, target);
      } else {
        target = std::make_shared<TN2kBusDevice>();
        target->SetNAME(name);
        target->SetSource(source);
        target->InitInfoRequests();
        // Devices are only appended, and removed only all together by Clear, so a position stays
        // right for as long as the maps hold it.
        const auto index = static_cast<uint32_t>(FDevices.size());
        target->FListIndex = index;
        FDevicesBySource[source] = target;
        // NAME 0 has no entry in the dictionary; such a device is known by the address it claimed.
        if (name != 0)
          FDeviceIndexes[name] = index;
        else
          FZeroNameDevices[source] = index;
        // Must follow in the same locked section in which the index was taken from the size, or
        // another claim could get the same position.
        FDevices.push_back(target);
      }
    }
  }
  // The readiness question and the request go out without the list's lock.
  if (ShouldDoRequest()) target->SendNextInfoRequest(FRequestSource.load());
}

// Stores the same pointer twice, here for callers that need the full class and through
// SetN2kDevices for the others. Ownership stays with the caller, who must keep the object alive
// while it is installed.
void InstallN2kDevices(TN2kDevices* Devices) {
  InstalledDevices.store(Devices);
  SetN2kDevices(Devices);
}

TN2kDevices* N2kDevices() {
  // Null until a list has been installed, so callers must check.
  return InstalledDevices.load();
}

}  // namespace tidewell
