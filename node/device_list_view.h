#pragma once

// What the device list window decides without drawing anything: which devices fill the visible rows, the
// selection (which follows a device's NAME, never its list position), the positions queued by the receive
// threads and drained by the refresh tick, the scroll range, the colour of each row (age, selection,
// highlight rules) and the highlight rules with their XML. The window (node/ui/form_device_list.h) only
// applies these decisions.

#include "foundation/date_time.h"
#include "node/n2k_devices.h"
#include "node/string_grid_col.h"
#include "platform/color.h"

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace pugi {
class xml_node;
}

namespace tidewell {

// ---- Highlight rules

struct TDeviceHighlight {
  uint64_t NAME = 0;
  TColor Color = 0;
};

// The background colours chosen for devices, by NAME. Only the first FMaxMatch rules are consulted.
class TDeviceHighlights {
 public:
  int MaxMatch() const { return FMaxMatch; }
  void SetMaxMatch(int v) { FMaxMatch = v; }

  // Replaces the device's rule.
  void Add(const TN2kBusDevicePtr& ADevice, TColor abkColor);
  // Appends the rule when its NAME is not 0.
  void Add(const TDeviceHighlight& hl);
  void Remove(const TN2kBusDevicePtr& ADevice);
  void Clear() { FList.clear(); }
  int Count() const { return static_cast<int>(FList.size()); }
  const std::vector<TDeviceHighlight>& Rules() const { return FList; }
  bool IsHighlighted(const TN2kBusDevicePtr& ADevice) const;
  TColor GetColor(const TN2kBusDevicePtr& ADevice, TColor def) const;

  // Per rule a "Highlight" element with "Color" (decimal) and a "DeviceMatch" child holding the NAME in
  // hexadecimal.
  void GetXml(pugi::xml_node HighlightNodes) const;
  // Clears the rules and reads them back; a child that does not read is skipped. A "DeviceMatch" without a
  // NAME (as older versions wrote it) gives NAME 0, which Add drops.
  void SetHighlights(pugi::xml_node HighlightNodes);

  // The rules as the settings keep them: an XML declaration and the root "Highlights".
  std::string SaveText() const;
  // Nothing for an empty (blank) text; a text that does not parse leaves the rules unchanged. True when read.
  bool LoadText(const std::string& Text);

 private:
  const TDeviceHighlight* Find(const TN2kBusDevicePtr& ADevice) const;

  int FMaxMatch = 2;
  std::vector<TDeviceHighlight> FList;
};

// ---- Columns

// The six columns in their order.
const std::vector<TStringGridCol>& DeviceListColumns();
inline constexpr int ColTimeStamp = 0, ColSource = 1, ColUniqueNumber = 2, ColModelID = 3, ColManufacturerCode = 4,
                     ColManufacturer = 5, DeviceListColumnCount = 6;

// The six cell texts of a device's row.
std::array<std::string, DeviceListColumnCount> DeviceRowTexts(const TN2kBusDevice& Device);

// ---- The view

// Local time now, as a received message's time stamp gives it: a device's last-message time is local time, so
// its age is measured against this clock, never against UTC.
TDateTime LocalTimeNow();

inline constexpr TColor clDeviceRowWhite = 0xFFFFFF;
inline constexpr TColor clDeviceRowSilver = 0xC0C0C0;  // silent for 62 s or more

struct TRowColors {
  TColor Background = clDeviceRowWhite;
  TColor Text = 0;
};

class TDeviceListView {
 public:
  static constexpr int64_t MinSBMessagesMax = 100;

  explicit TDeviceListView(TN2kDevices& Devices);

  // Told when the page of the selected device should be reloaded (not forced; the information window drops
  // a reload within 0.25 s of the last).
  std::function<void()> OnRefreshPage;

  TDeviceHighlights& Highlights() { return *FHighlights; }
  // The bus device list shown.
  TN2kDevices& Devices() const { return FDevices; }
  void SetHighlights(TDeviceHighlights* H) { FHighlights = H; }

  // ---- Notices from the receive threads: the position is queued under the view's lock; true when the
  // queue was empty (the caller posts itself a message either way).
  bool UpdateDevice(uint32_t Index);
  size_t QueuedCount() const;

  // ---- Rows and scrolling (GUI thread)
  int VisibleLines() const { return FVisibleLines; }
  // Rows that fit (the window's resize); refreshes fully.
  void SetVisibleLines(int Lines);
  int64_t SBMin() const { return FSBMin; }
  int64_t SBMax() const { return FSBMax; }
  int64_t SBPageSize() const { return FSBPageSize; }
  int64_t Position() const { return FPosition; }
  std::string TotalText() const { return FTotalText; }
  // The number of devices the window shows ("Total devices"), as of the last count: a device that has only
  // claimed its address is counted at the next refresh, as on the screen.
  int64_t Total() const { return FTotal; }

  // Takes the list's range into the scroll bar and the count; true when the position had to move.
  bool UpdateCounts();
  // Fills the rows from AStart (all of them when Full or when the number of shown devices changed), then
  // drains the queued positions.
  void RefreshView(int64_t AStart, bool Full);
  // The 250 ms refresh tick: counts, the selected device's page, the rows.
  void TimerTick();
  // The wheel: n rows down (negative up), never past the last page or above the first device.
  void ExtScroll(int64_t n);
  // The scroll bar moved to Position.
  void ScrollTo(int64_t Pos);
  // "Clear": forgets the selection and the rows, and the bus device list forgets every device.
  void Clear();

  const std::vector<TN2kBusDevicePtr>& ViewDevices() const { return FViewDevices; }
  // Row r's cell texts (empty for a row without a device).
  std::array<std::string, DeviceListColumnCount> RowTexts(int r) const;

  // ---- Selection
  int64_t SelIndex() const { return FSelIndex; }
  int64_t SelStart() const { return FSelStart; }
  int64_t SelEnd() const { return FSelEnd; }
  bool AllSelected() const { return FAllSelected; }
  TN2kBusDevicePtr SelectedDevice() const;
  const TN2kBusDevicePtr& ClickedDevice() const { return FClickedDevice; }
  void SetClickedDevice(TN2kBusDevicePtr D) { FClickedDevice = std::move(D); }
  void ClearSelection();
  // A press on data row r (grid row minus the header). Returns true when the selection changed to a single
  // device (the window shows its page).
  bool MouseDown(int r, bool LeftButton, bool Shift);

  // ---- Colours of data row r at local time Now (LocalTimeNow), the clock of a device's last-message time.
  TRowColors RowColors(int r, TDateTime Now) const;
  // A device heard less than 62 whole seconds from Now (either way).
  static bool IsRecent(TDateTime LastMessageTime, TDateTime Now);

 private:
  void FillRow(size_t Row, const TN2kBusDevicePtr& Device);

  TN2kDevices& FDevices;
  TDeviceHighlights FOwnHighlights;
  TDeviceHighlights* FHighlights = &FOwnHighlights;

  mutable std::mutex FDataLock;  // guards FNewItems and FSelectedDevice
  std::vector<uint32_t> FNewItems;
  TN2kBusDevicePtr FSelectedDevice;

  int FVisibleLines = 1;
  int64_t FSBMin = 0, FSBMax = MinSBMessagesMax, FSBPageSize = MinSBMessagesMax, FPosition = 0;
  std::string FTotalText = "0";
  int64_t FTotal = 0;
  std::vector<TN2kBusDevicePtr> FViewDevices;
  std::vector<std::array<std::string, DeviceListColumnCount>> FRows;
  int64_t FSelIndex = -1, FSelStart = -1, FSelEnd = -1;
  bool FAllSelected = false;
  TN2kBusDevicePtr FClickedDevice;
};

}  // namespace tidewell
