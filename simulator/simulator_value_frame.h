#pragma once

// The value cell behind every value control of the main window and its composite frames: one double in SI
// units with its quantity kind, range, "available" flag (EnabledExt), read-only and writable flags, change
// listeners and persisted text. Widgets (simulator/ui) only show and edit a cell; the engine, the data sources
// (IValueFrame) and the settings read and write the cell.
//
// Threads. Any thread may call SetValue, CheckSetValue, CheckSetStrValue, SetEnabledExt and SetReadOnly. The
// value is an atomic double, so readers on other threads (the NMEA 2000 sender through data sources) never see
// a torn value. Listeners run on the thread that set the value; the listener list has its own lock and is
// copied before the listeners are called, so listeners may be added or removed from any thread at any time and
// a listener may remove itself. Only the view's update moves to the GUI thread: a setter on another thread
// appends an entry to the process-wide queue of pending view updates (one per frame and task until the next
// drain, which shows the frame as it is then) and, for the first entry since the last drain, wakes the GUI
// thread's target with a posted message (ValueUpdateMsg, 1130 for the main window); ProcessValueUpdates, run by
// the GUI thread's display pass, shows them in order.
//
// Everything about the view (the view properties, the changer control, the item name, the choices) is changed
// on the GUI thread only.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "foundation/data_types.h"
#include "foundation/json_values.h"
#include "messages/data_source_hosts.h"

namespace tidewell {

enum TViewValueUpdateType { tvvuImmediate, tvvuNotify };
enum TValuePositionType { tvpDefault, tvpFree, tvpValueMargin, tvpLeft, tvpRight };
enum TPendingTask { pt_UpdateViewValue, pt_UpdateEnabled };

class TFrameSimulatorValue;

// A value's range in SI units; Min equal to Max means that there is no range.
struct TValueRangeProperties {
  double Min = 0;
  double Max = 0;
  void Assign(const TValueRangeProperties& Source) {
    Min = Source.Min;
    Max = Source.Max;
  }
};

// Called after the value changed, with the value it had before.
using TValueChange = std::function<void(TFrameSimulatorValue* Sender, double OldValue)>;

// How a value is shown. Every setter stores and notifies (OnChange, not re-entrant); UnitVisible only when it
// changes.
class TValueViewProperties {
 public:
  std::function<void(TValueViewProperties* Sender)> OnChange;

  TValueViewProperties() = default;
  TValueViewProperties(const TValueViewProperties&) = default;
  TValueViewProperties& operator=(const TValueViewProperties&) = default;
  virtual ~TValueViewProperties() = default;

  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool v) { FEnabled = v; Changed(); }
  bool Visible() const { return FVisible; }
  void SetVisible(bool v) { FVisible = v; Changed(); }
  bool UnitVisible() const { return FUnitVisible; }
  void SetUnitVisible(bool v) {
    if (FUnitVisible == v) return;
    FUnitVisible = v;
    Changed();
  }
  int ValueUnitSeparation() const { return FValueUnitSeparation; }
  virtual void SetValueUnitSeparation(int v) { FValueUnitSeparation = v; Changed(); }
  int ValueUnitTopSeparation() const { return FValueUnitTopSeparation; }
  virtual void SetValueUnitTopSeparation(int v) { FValueUnitTopSeparation = v; Changed(); }
  double Resolution() const { return FResolution; }
  void SetResolution(double v) { FResolution = v; Changed(); }
  int Desim() const { return FDesim; }
  void SetDesim(int v) { FDesim = v; Changed(); }
  bool OnlyInteger() const { return FOnlyInteger; }
  void SetOnlyInteger(bool v) { FOnlyInteger = v; Changed(); }
  bool OnlyPositive() const { return FOnlyPositive; }
  void SetOnlyPositive(bool v) { FOnlyPositive = v; Changed(); }
  const std::string& ValueUnit() const { return FValueUnit; }
  void SetValueUnit(const std::string& v) { FValueUnit = v; Changed(); }
  TValuePositionType ValuePositionType() const { return FValuePositionType; }
  void SetValuePositionType(TValuePositionType v) { FValuePositionType = v; Changed(); }
  int ValueXPosition() const { return FValueXPosition; }
  void SetValueXPosition(int v) { FValueXPosition = v; Changed(); }

  // Copies the twelve published fields, then notifies once. Assign and the two separation setters may be
  // overridden by a view that lays out its value differently.
  virtual void Assign(const TValueViewProperties& source);

 private:
  void Changed();

  bool FRunningOnChange = false;
  bool FEnabled = true;
  bool FVisible = true;
  bool FUnitVisible = true;
  int FValueUnitSeparation = 0;
  int FValueUnitTopSeparation = 0;
  double FResolution = 0;
  int FDesim = -2;
  bool FOnlyInteger = false;
  bool FOnlyPositive = false;
  std::string FValueUnit;
  TValuePositionType FValuePositionType = tvpValueMargin;
  int FValueXPosition = 0;
};

// What a cell asks of the widget that shows it. Called on the GUI thread only.
class IValueFrameView {
 public:
  virtual ~IValueFrameView() = default;
  // Writes the value into the view's controls (leaving the changer control alone).
  virtual void ShowValue() = 0;
  // Colours and enabled states from EnabledExt, ReadOnly and the view's own enabled state.
  virtual void UpdateEnabled() = 0;
  // The persisted item name changed (PrefixValueFrameSaveNames, SetItem).
  virtual void ItemChanged() {}
  // The display unit or the view properties changed: place and show everything again.
  virtual void ViewPropertiesChanged() {}
  // The choices of a choice cell were rebuilt: rebuild the controls.
  virtual void ChoicesChanged() {}
};

class TFrameSimulatorValue : public IValueFrame {
 public:
  TFrameSimulatorValue();
  ~TFrameSimulatorValue() override;
  TFrameSimulatorValue(const TFrameSimulatorValue&) = delete;
  TFrameSimulatorValue& operator=(const TFrameSimulatorValue&) = delete;

  // --- IValueFrame
  std::string GetItem() const override;
  double GetValue() const override { return FValue.load(std::memory_order_acquire); }
  TDataTypes GetDataType() const override { return FDataType.load(std::memory_order_relaxed); }
  bool GetEnabledExt() const override { return FEnabledExt.load(std::memory_order_acquire); }
  bool GetWritable() const override { return FWritable.load(std::memory_order_relaxed); }
  bool GetRange(double& Min, double& Max) const override;
  bool CheckSetValue(double Value) override;
  // CheckSetValue without showing the value: Changed tells whether it changed (the caller then shows it with
  // UpdateViewValue, for example once its own lock is released).
  bool CheckStoreValue(double Value, bool& Changed);
  bool CheckSetStrValue(const std::string& Value) override;
  void SetValue(double Value) override;

  // The value rounded to the nearest integer, halves to even.
  int64_t AsInteger() const;

  // --- listeners
  // The primary listener, called before the others.
  void SetOnChange(TValueChange Listener);
  // Adds a listener unless one with the same object and method name is there already; listeners are called in
  // the order added, after OnChange.
  void AddOnChange(const void* Object, std::string_view Method, TValueChange Listener);
  void RemoveOnChange(const void* Object, std::string_view Method);
  size_t OnChangeCount() const;

  // --- flags
  bool EnabledExt() const { return GetEnabledExt(); }
  virtual void SetEnabledExt(bool Value);
  bool ReadOnly() const { return FReadOnly.load(std::memory_order_acquire); }
  void SetReadOnly(bool Value);
  void SetWritable(bool Value) { FWritable.store(Value, std::memory_order_relaxed); }
  // The EnabledExt that persistence compares with: its value after loading.
  void StoreEnabledExtDefault() { FEnabledExtDef.store(GetEnabledExt()); }
  bool IsEnabledExtChanged() const { return GetEnabledExt() != FEnabledExtDef.load(); }

  // --- range (SI); Min = Max means no range
  double RangeMin() const { return FRangeMin.load(std::memory_order_relaxed); }
  double RangeMax() const { return FRangeMax.load(std::memory_order_relaxed); }
  void SetRangeMin(double v) { FRangeMin.store(v, std::memory_order_relaxed); }
  void SetRangeMax(double v) { FRangeMax.store(v, std::memory_order_relaxed); }
  void SetRange(double Min, double Max) {
    SetRangeMin(Min);
    SetRangeMax(Max);
  }
  TValueRangeProperties ValueRangeProperties() const { return {RangeMin(), RangeMax()}; }
  void SetValueRangeProperties(const TValueRangeProperties& Value) { SetRange(Value.Min, Value.Max); }

  // --- quantity kind and display
  // Nothing when unchanged or not allowed; otherwise follows the new kind's unit changes.
  void SetDataType(TDataTypes Value);
  virtual bool IsDataTypeAllowed(TDataTypes) const { return true; }
  TDataTypeDefinition* DataTypeDefinition() const { return FDataTypeDefinition.load(std::memory_order_acquire); }
  TValueViewProperties& ViewProperties() { return FViewProperties; }
  const TValueViewProperties& ViewProperties() const { return FViewProperties; }
  // Copies the given properties and shows the value with them.
  void SetViewProperties(const TValueViewProperties& Value);
  // The same under the property's own name.
  TValueViewProperties& ValueViewProperties() { return FViewProperties; }
  void SetValueViewProperties(const TValueViewProperties& Value) { SetViewProperties(Value); }
  // The fixed display unit found for ValueUnit, nullptr when the kind's selected unit is used.
  const TUnitConversion* SelectedUnit() const { return FSelectedUnit.load(std::memory_order_acquire); }
  // Resolves ValueUnit; a unit the kind does not know is cleared.
  void UpdateUnit();
  // The value in display units and the unit text the formatter used.
  std::string FormatValue(std::string& UnitText) const;
  // Typed text in the display unit; with OnlyInteger the text must also be an integer, with OnlyPositive the
  // value 0 or more. False, Value untouched, when rejected.
  bool ParseViewText(std::string_view Text, double& Value) const;

  TViewValueUpdateType ViewValueUpdateType() const { return FViewValueUpdateType.load(); }
  void SetViewValueUpdateType(TViewValueUpdateType v) { FViewValueUpdateType.store(v); }

  // --- texts
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& Value) { FCaption = Value; }
  const std::string& ExtendedData() const { return FExtendedData; }
  void SetExtendedData(const std::string& Value) { FExtendedData = Value; }
  // The start value in display units ("25,4", "7,1° E"); applied at once unless the cell is loading.
  const std::string& ValueAsText() const { return FDefaultValueByUnit; }
  void SetValueAsText(const std::string& Value);
  // Parses ValueAsText in display units and sets it; nothing when it does not parse.
  void ApplyValueAsText();
  // The persisted item (the LinkID). Setting it tells the view.
  void SetItem(const std::string& Value);
  // The settings order the widget persists through ("" = the default, "-" = not persisted) and the section
  // ("" = the window's "-Params" section). Setting either tells the view.
  const std::string& IniName() const { return FIniName; }
  void SetIniName(const std::string& Value);
  const std::string& IniSection() const { return FIniSection; }
  void SetIniSection(const std::string& Value);
  // The section of the settings object, "Controls" for "+", a full stop, the item.
  std::string GetIniItemPath(const std::string& Section) const;

  // --- persistence
  // A value the program computes afresh at every start (the time between two position steps) is no setting: what
  // persists of such a frame is what the user sets on it (EnabledExt), and the value written is the one read (0
  // before any), so that an exit with nothing changed by the user leaves the settings file as it was.
  bool Computed() const { return FComputed.load(std::memory_order_relaxed); }
  void SetComputed(bool Value) { FComputed.store(Value, std::memory_order_relaxed); }
  // A plain number with '.' (the shortest text that reads back the same double) while EnabledExt is as
  // loaded; otherwise {"Value":...,"EnabledExt":...}.
  virtual std::string AsString() const;
  // A number with '.', or the JSON object form; anything else changes nothing.
  virtual void SetAsString(const std::string& Value);
  // Whether the value AsString persists is a number: NaN and the infinities are none, and no text of theirs reads
  // back (the object form holds null for them).
  bool HoldsNumberToStore() const;
  // The text to store in place of a value that is no number: the number of `Stored` (a text AsString made, as read
  // or last written) with EnabledExt as now, in AsString's forms, so that the user's "not available" is kept; only
  // EnabledExt when `Stored` holds no number; nullopt when that holds none and neither EnabledExt differs from the
  // loaded one nor `Stored` sets it (an EnabledExt stored alone and set back is written back as set).
  std::optional<std::string> AsStringKeeping(const std::string& Stored) const;
  virtual void SaveToJson(TJSONValue& Obj) const;
  virtual void LoadFromJson(const TJSONValue& Value);

  // --- view
  // Attaches the widget (GUI thread); nullptr detaches it.
  void SetView(IValueFrameView* View);
  IValueFrameView* View() const { return FView.load(std::memory_order_acquire); }
  // While loading (the widget's set-up) no display work is done and ValueAsText is only stored.
  bool IsLoading() const { return FLoading.load(); }
  void SetLoading(bool Value) { FLoading.store(Value); }
  // Shows the value now (GUI thread, tvvuImmediate) or through the queue.
  void UpdateViewValue(TViewValueUpdateType UpdateType);
  // The control that is changing the value right now (GUI thread); its own text is not rewritten.
  const void* ChangerControl() const { return FChangerControl; }
  void SetChangerControl(const void* Control) { FChangerControl = Control; }
  // A control of the frame was changed by the user: reads it through `read` (false = rejected) with the
  // control as changer control, sets the value when accepted; returns whether it was.
  bool ControlValueChanged(const void* Sender, const std::function<bool(double& Value)>& read);
  // False from an entry the last control read refused until the view writes the value's own text over it
  // (ValueTextShown): a value the program sets, or shows anew, ends the refused entry.
  bool OK() const { return FOK.load(std::memory_order_acquire); }
  // The view replaced what its control showed with the value's text: no refused entry is left in sight.
  void ValueTextShown() { FOK.store(true, std::memory_order_release); }

 protected:
  // Runs a dequeued view update on the GUI thread.
  void RunPendingTask(TPendingTask Task);
  // Queues the task; false when the caller is to act directly (GUI thread without Force).
  bool QueueValueUpdate(TPendingTask Task, bool Force);
  void UpdateEnabledView();
  void NotifyChoicesChanged();

 private:
  friend void ProcessValueUpdates();
  struct TListener {
    const void* Object;
    std::string Method;
    TValueChange Fn;
  };
  void CallListeners(double Old);

  std::atomic<double> FValue{0};
  std::atomic<bool> FEnabledExt{true};
  std::atomic<bool> FEnabledExtDef{true};
  std::atomic<bool> FReadOnly{false};
  std::atomic<bool> FWritable{true};
  std::atomic<double> FRangeMin{0};
  std::atomic<double> FRangeMax{0};
  std::atomic<TDataTypes> FDataType{DT_Number};
  std::atomic<TViewValueUpdateType> FViewValueUpdateType{tvvuImmediate};
  std::atomic<IValueFrameView*> FView{nullptr};
  std::atomic<bool> FLoading{false};
  std::atomic<bool> FComputed{false};
  // The value last read from the settings (SetAsString), which a computed frame writes back.
  std::atomic<double> FReadValue{0};

  // The listeners as one immutable set, replaced whole when one is set, added or removed: a change only
  // takes a reference to the set in force (no copy, no allocation) and calls it outside the lock.
  struct TListenerSet {
    TValueChange OnChange;
    std::vector<TListener> OnChanges;
  };
  mutable std::mutex FListenerLock;  // FListeners, FItem
  std::shared_ptr<const TListenerSet> FListeners;
  std::string FItem;
  std::string FIniName;
  std::string FIniSection;

  // Changed on the GUI thread; read by CheckSetStrValue on any thread.
  std::atomic<TDataTypeDefinition*> FDataTypeDefinition{nullptr};
  bool FSubscribed = false;
  std::atomic<const TUnitConversion*> FSelectedUnit{nullptr};
  TValueViewProperties FViewProperties;
  std::string FCaption = "Value";
  std::string FDefaultValueByUnit;
  std::string FExtendedData;
  const void* FChangerControl = nullptr;
  // Set on the GUI thread; read by SetValue on any thread.
  std::atomic<bool> FOK{true};
  // The tasks (bit 1 << TPendingTask) this frame has waiting in the queue; under the queue's lock.
  uint8_t FQueuedTasks = 0;
};

// --- the queue of pending view updates

// Posts message Msg (both parameters 0) to the target window; called outside the queue's lock.
using TValueUpdateWnd = std::function<void(unsigned Msg, intptr_t WParam, intptr_t LParam)>;
inline constexpr unsigned WM_VALUEUPDATE = 1024 + 106;  // 1130

// Records the calling thread as the GUI thread (the only one that shows values). Called by main at start-up;
// later calls do nothing.
void InitValueFrames();
// Whether the calling thread is the GUI thread.
bool IsValueFrameGuiThread();
// The window the queue wakes and the message it posts; the calling thread becomes the GUI thread. An empty
// target drops updates from other threads (their values are stored; the next update shows them).
void SetValueUpdateTarget(TValueUpdateWnd Wnd, unsigned Msg);
// Shows every queued update in order; nothing unless called on the GUI thread.
void ProcessValueUpdates();
// Entries waiting in the queue (tests, benchmark).
size_t PendingValueUpdateCount();

// Every cell persists as Prefix + "." + the item it reports now.
void PrefixValueFrameSaveNames(const std::vector<TFrameSimulatorValue*>& Frames, const std::string& Prefix);

// The shortest text with '.' that reads back to the same double (15 to 17 significant digits).
std::string ShortestDotText(double Value);

}  // namespace tidewell
