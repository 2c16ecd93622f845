/*
 * Keeps the state behind a scrolling device list. Receive threads only queue positions through
 * UpdateDevice; TimerTick then takes over the list's range and lets RefreshView fill the rows and
 * drain the queue. Scrolling, resizing, left clicks and clearing end in RefreshView as well.
 * FDataLock covers just the queue and the selected device, so the other view state must stay on
 * one thread. Highlight rules are keyed by NAME, travel as XML and supply the background when
 * RowColors finds a row neither selected nor silent.
 */
#include "node/device_list_view.h"

#include "foundation/number_text.h"
#include "node/ui/contrast_text_color.h"

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <sstream>

namespace tidewell {

// ---- TDeviceHighlights ------------------------------------------------------------------------------------

const TDeviceHighlight* TDeviceHighlights::Find(const TN2kBusDevicePtr& ADevice) const {
  if (!ADevice) return nullptr;
  const uint64_t name = ADevice->GetNAME();
  // A negative FMaxMatch counts as 0 and matches nothing. With five rules and the default limit of
  // 2, only the first two are searched.
  const size_t n = std::min(FList.size(), static_cast<size_t>(std::max(FMaxMatch, 0)));
  for (size_t i = 0; i < n; ++i)
    if (FList[i].NAME == name) return &FList[i];
  return nullptr;
}

void TDeviceHighlights::Add(const TN2kBusDevicePtr& ADevice, TColor abkColor) {
  if (!ADevice) return;
  // Removing first replaces the old rule but also changes the order: adding A again to A, B, C
  // gives B, C, A, and the order decides which rules Find consults.
  Remove(ADevice);
  FList.push_back({ADevice->GetNAME(), abkColor});
}

void TDeviceHighlights::Add(const TDeviceHighlight& hl) {
  // Earlier rules are not searched here, so a NAME may occur twice; Find takes the first.
  if (hl.NAME != 0) FList.push_back(hl);
}

void TDeviceHighlights::Remove(const TN2kBusDevicePtr& ADevice) {
  if (!ADevice) return;
  const uint64_t name = ADevice->GetNAME();
  auto it = std::find_if(FList.begin(), FList.end(), [&](const TDeviceHighlight& h) { return h.NAME == name; });
  if (it != FList.end()) FList.erase(it);
}

bool TDeviceHighlights::IsHighlighted(const TN2kBusDevicePtr& ADevice) const {
  return Find(ADevice) != nullptr;
}

TColor TDeviceHighlights::GetColor(const TN2kBusDevicePtr& ADevice, TColor def) const {
  const TDeviceHighlight* h = Find(ADevice);
  return h ? h->Color : def;
}

namespace {

std::string NameHex(uint64_t name) {
  char buf[17];
  // to_chars writes neither a terminator nor leading zeros. A 64-bit value needs at most 16
  // digits, and the padding below turns AB into 00000000000000AB.
  auto r = std::to_chars(buf, buf + sizeof buf, name, 16);
  std::string s(buf, r.ptr);
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return std::string(16 - s.size(), '0') + s;
}

// A NAME in hexadecimal ("0x" allowed); the empty text gives 0. False for anything else.
bool ReadNameHex(std::string_view text, uint64_t& name) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  name = 0;
  if (text.empty()) return true;
  // The size test leaves a bare "0x" whole; from_chars then stops at the x and the end check
  // rejects it.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
  auto r = std::from_chars(text.data(), text.data() + text.size(), name, 16);
  // from_chars accepts a valid beginning, so without the end check "12G" would read as 12. A value
  // beyond 64 bits fails through ec.
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

}  // namespace

void TDeviceHighlights::GetXml(pugi::xml_node HighlightNodes) const {
  for (const TDeviceHighlight& h : FList) {
    pugi::xml_node node = HighlightNodes.append_child("Highlight");
    node.append_attribute("Color").set_value(std::to_string(h.Color).c_str());
    if (h.NAME != 0) node.append_child("DeviceMatch").text().set(NameHex(h.NAME).c_str());
  }
}

void TDeviceHighlights::SetHighlights(pugi::xml_node HighlightNodes) {
  FList.clear();
  for (pugi::xml_node child : HighlightNodes.children()) {
    if (child.type() != pugi::node_element) continue;  // comments and text between the rules
    TDeviceHighlight hl;
    // Stays in force only when the Color attribute is absent; one that is present but unreadable
    // or outside 32 bits skips the rule.
    hl.Color = 255;
    if (pugi::xml_attribute color = child.attribute("Color")) {
      int64_t v = 0;
      if (!TryStrToInt64(color.value(), v) || v < INT32_MIN || v > INT32_MAX) continue;
      hl.Color = static_cast<TColor>(v);
    }
    if (pugi::xml_node match = child.child("DeviceMatch")) {
      // The NAME in hexadecimal; empty as older versions wrote it.
      std::string text = match.text().get();
      if (!ReadNameHex(text, hl.NAME)) continue;
    }
    Add(hl);
  }
}

std::string TDeviceHighlights::SaveText() const {
  pugi::xml_document doc;
  GetXml(doc.append_child("Highlights"));
  std::ostringstream out;
  // Without format_no_declaration pugixml would add a declaration of its own, and the text would
  // carry two.
  doc.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  // The declaration is written by hand so that it always comes first in the form readers expect.
  std::string body = out.str();
  const std::string declText = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>";
  return declText + body;
}

bool TDeviceHighlights::LoadText(const std::string& Text) {
  if (Text.find_first_not_of(" \t\r\n") == std::string::npos) return false;
  pugi::xml_document doc;
  if (!doc.load_buffer(Text.data(), Text.size(), pugi::parse_default | pugi::parse_declaration)) return false;
  // document_element passes over the declaration node. The rules are cleared only after this
  // point, which is why a failed parse keeps them.
  pugi::xml_node root = doc.document_element();
  if (!root) return false;
  SetHighlights(root);
  return true;
}

// ---- Columns ----------------------------------------------------------------------------------------------

const std::vector<TStringGridCol>& DeviceListColumns() {
  static const std::vector<TStringGridCol> columns = {
      {"LastMessageTime", "Last message time", 101, ColTimeStamp},
      {"Source", "", 50, ColSource},
      {"UniqueNumber", "Uniq. nro", 60, ColUniqueNumber},
      {"ModelID", "Model ID", 200, ColModelID},
      {"ManufacturerCode", "Mfg. code", 50, ColManufacturerCode},
      {"Manufacturer", "", 140, ColManufacturer},
  };
  return columns;
}

// The cells are filled by position, in the order of the Col constants 0 to 5. Adding or moving a
// column means changing the constants, DeviceListColumns and this list together.
std::array<std::string, DeviceListColumnCount> DeviceRowTexts(const TN2kBusDevice& Device) {
  return {Device.GetLocalTimeString(),         std::to_string(Device.Source()),
          std::to_string(Device.UniqueNumber()), Device.ModelID(),
          std::to_string(Device.ManufacturerCode()), Device.GetManufacturerName()};
}

// ---- TDeviceListView --------------------------------------------------------------------------------------

TDeviceListView::TDeviceListView(TN2kDevices& Devices) : FDevices(Devices) {
  FRows.resize(static_cast<size_t>(FVisibleLines));
}

bool TDeviceListView::UpdateDevice(uint32_t Index) {
  std::lock_guard g(FDataLock);
  FNewItems.push_back(Index);
  // Tested under the same lock as the push, so just the push that ends an empty queue gives true.
  // Repeated positions are kept and handled again.
  return FNewItems.size() == 1;
}

size_t TDeviceListView::QueuedCount() const {
  std::lock_guard g(FDataLock);
  return FNewItems.size();
}

TN2kBusDevicePtr TDeviceListView::SelectedDevice() const {
  std::lock_guard g(FDataLock);
  return FSelectedDevice;
}

void TDeviceListView::SetVisibleLines(int Lines) {
  FVisibleLines = std::max(Lines, 1);
  FRows.assign(static_cast<size_t>(FVisibleLines), {});
  FSBPageSize = std::min<int64_t>(FVisibleLines, FSBMax);
  RefreshView(FPosition, true);
}

bool TDeviceListView::UpdateCounts() {
  const int64_t pos = FPosition;
  const int64_t oldMin = FSBMin;
  int64_t mn = 0, mx = 0;
  FDevices.GetViewMinMax(mn, mx);
  // The scroll range is at least 100 even for a short list: with 7 devices from position 0, FSBMax
  // is 100 while the total is 7.
  FSBMax = std::max(mx, MinSBMessagesMax);
  FSBMin = mn;
  FSBPageSize = FVisibleLines;
  bool moved = false;
  // Only a risen lower end moves the view. When it goes from 0 to 5, a view at position 3 jumps to
  // 5 and one at 8 stays.
  if (mn > oldMin && pos < mn) {
    RefreshView(mn, false);
    moved = true;
  }
  FTotal = mx - mn;
  FTotalText = std::to_string(FTotal);
  return moved;
}

void TDeviceListView::FillRow(size_t Row, const TN2kBusDevicePtr& Device) {
  if (!Device || Row >= FRows.size()) return;
  FRows[Row] = DeviceRowTexts(*Device);
}

void TDeviceListView::RefreshView(int64_t AStart, bool Full) {
  AStart = std::max(AStart, FSBMin);
  // When the number of devices on the page is unchanged, the rows are kept and only queued
  // positions rewrite them.
  if (!Full) Full = FDevices.GetDeviceCount(AStart, FVisibleLines) != static_cast<int64_t>(FViewDevices.size());
  if (Full) {
    FDevices.GetDevices(AStart, FVisibleLines, true, &FViewDevices);
    for (size_t i = 0; i < FViewDevices.size(); ++i) FillRow(i, FViewDevices[i]);
    // Rows below the last device are blanked, or the texts of an earlier, longer page would
    // remain.
    for (size_t i = FViewDevices.size(); i < FRows.size(); ++i) FRows[i] = {};
    // The count goes with the rows: devices listed without a notice (a claim sends none) are counted too.
    int64_t mn = 0, mx = 0;
    FDevices.GetViewMinMax(mn, mx);
    FTotal = mx - mn;
    FTotalText = std::to_string(FTotal);
  }
  // The queue is drained on every refresh (a full one too, so that positions never pile up): the selection
  // follows its NAME, and shown rows take the device now at their position.
  {
    for (;;) {
      uint32_t index = 0;
      {
        // The lock is held just long enough to take one position, so receive threads can go on
        // queuing while a row is built. Positions that arrive meanwhile are drained by the same
        // loop.
        std::lock_guard g(FDataLock);
        if (FNewItems.empty()) break;
        index = FNewItems.front();
        FNewItems.erase(FNewItems.begin());
      }
      TN2kBusDevicePtr device = FDevices.GetDevice(index);
      // The position may no longer hold a device by the time it is drained.
      if (!device) continue;
      bool follow = false;
      {
        std::lock_guard g(FDataLock);
        // Comparing NAMEs lets the selection move along: if the selected device was at 3 and its
        // NAME now turns up at 6, FSelIndex becomes 6.
        if (FSelectedDevice && FSelectedDevice->GetNAME() == device->GetNAME()) {
          FSelectedDevice = device;
          FSelIndex = index;
          follow = true;
        }
      }
      // Called with the lock released, because a callback that asks for SelectedDevice would
      // otherwise deadlock.
      if (follow && OnRefreshPage) OnRefreshPage();
      // With AStart 10 and five devices shown, position 12 rewrites row 2, while 15 lies below the
      // page and changes no row.
      if (static_cast<int64_t>(index) >= AStart && static_cast<int64_t>(index) < AStart + static_cast<int64_t>(FViewDevices.size())) {
        const size_t row = static_cast<size_t>(index - AStart);
        FViewDevices[row] = device;
        FillRow(row, device);
      }
    }
  }
  // Stored last, so OnRefreshPage still sees the former position when it is called during the
  // drain.
  FPosition = AStart;
}

void TDeviceListView::TimerTick() {
  const int64_t before = FPosition;
  UpdateCounts();
  const int64_t pos = FPosition;
  if (OnRefreshPage) OnRefreshPage();
  // UpdateCounts may already have moved the view without reloading its rows; a position that
  // differs from the one before forces the full refresh.
  RefreshView(pos, pos != before);
}

void TDeviceListView::ExtScroll(int64_t n) {
  UpdateCounts();
  // With FSBMax 100 and 20 lines the furthest start is 81. Scrolling up needs no lower limit here,
  // since RefreshView raises the start to FSBMin.
  RefreshView(std::min(FPosition + n, FSBMax - FVisibleLines + 1), true);
}

void TDeviceListView::ScrollTo(int64_t Pos) {
  UpdateCounts();
  RefreshView(std::min(Pos, std::max(FSBMin, FSBMax - FVisibleLines + 1)), true);
}

void TDeviceListView::ClearSelection() {
  {
    std::lock_guard g(FDataLock);
    FSelectedDevice.reset();
  }
  // -1 stands for no selection; RowColors relies on it.
  FSelIndex = FSelStart = FSelEnd = -1;
  FAllSelected = false;
}

void TDeviceListView::Clear() {
  FClickedDevice.reset();
  FViewDevices.clear();
  for (auto& row : FRows) row = {};
  ClearSelection();
  FSBMin = 0;
  FSBPageSize = FSBMax = MinSBMessagesMax;
  FPosition = 0;
  // The view drops its own device references first, and the count and the refresh below must come
  // after this call to read the emptied list.
  FDevices.Clear();
  UpdateCounts();
  RefreshView(0, true);
}

std::array<std::string, DeviceListColumnCount> TDeviceListView::RowTexts(int r) const {
  if (r < 0 || static_cast<size_t>(r) >= FRows.size()) return {};
  return FRows[static_cast<size_t>(r)];
}

bool TDeviceListView::MouseDown(int r, bool LeftButton, bool Shift) {
  FClickedDevice.reset();
  if (r < 0) return false;  // the header row
  // Noted before the button test, so other buttons set the clicked device too but leave the
  // selection alone. Below the last device it stays null.
  if (static_cast<size_t>(r) < FViewDevices.size()) FClickedDevice = FViewDevices[static_cast<size_t>(r)];
  if (!LeftButton) return false;
  FAllSelected = false;
  const int64_t p = r + FPosition;
  bool show = false;
  if (Shift) {
    // FSelIndex is the anchor and does not move: from 7, a shift press at 4 selects 4 to 7, and a
    // further one at 9 selects 7 to 9.
    FSelStart = std::min(FSelIndex, p);
    FSelEnd = std::max(FSelIndex, p);
  } else {
    ClearSelection();
    FSelIndex = p;
    {
      std::lock_guard g(FDataLock);
      FSelectedDevice = FClickedDevice;
    }
    show = true;
  }
  RefreshView(FPosition, true);
  return show;
}

TDateTime LocalTimeNow() {
  return UtcToLocal(UtcNow());
}

bool TDeviceListView::IsRecent(TDateTime LastMessageTime, TDateTime Now) {
  // The absolute difference treats a stamp ahead of Now like one behind it. Division drops the
  // remainder, so 61999 ms is still recent and 62000 ms is not.
  const int64_t ms = std::llabs(DateTimeToUnixMilliseconds(Now) - DateTimeToUnixMilliseconds(LastMessageTime));
  return ms / 1000 < 62;
}

TRowColors TDeviceListView::RowColors(int r, TDateTime Now) const {
  TRowColors c;
  const int64_t p = r + FPosition;
  const bool hasDevice = r >= 0 && static_cast<size_t>(r) < FViewDevices.size() && FViewDevices[static_cast<size_t>(r)];
  // A plain click leaves the range at -1, so the last test marks its row, and only if a device is
  // there. A shift range also colours rows without a device.
  if (FAllSelected || (FSelIndex >= 0 && FSelStart <= p && p <= FSelEnd) || (p == FSelIndex && hasDevice)) {
    c.Background = clHighlight;
    c.Text = clHighlightText;
    return c;
  }
  if (!hasDevice) return c;
  const TN2kBusDevicePtr& device = FViewDevices[static_cast<size_t>(r)];
  // Age comes before the highlight rules, so a silent device turns silver even when it has a
  // colour of its own.
  if (!IsRecent(device->LastMessageTime(), Now)) {
    c.Background = clDeviceRowSilver;
    return c;
  }
  // As soon as one rule exists, devices without a match get white and a text colour computed from
  // it; with no rules the defaults stand.
  if (FHighlights->Count() > 0) {
    c.Background = FHighlights->GetColor(device, clDeviceRowWhite);
    c.Text = ContrastTextColor(c.Background);
  }
  return c;
}

}  // namespace tidewell
