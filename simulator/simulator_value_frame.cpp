#include "simulator/simulator_value_frame.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "foundation/number_text.h"
#include "foundation/text_helpers.h"

namespace tidewell {

// ---------------------------------------------------------------------------------------------------------------
// TValueViewProperties

void TValueViewProperties::Changed() {
  if (FRunningOnChange || !OnChange) return;
  FRunningOnChange = true;
  try {
    OnChange(this);
  } catch (...) {
    FRunningOnChange = false;
    throw;
  }
  FRunningOnChange = false;
}

void TValueViewProperties::Assign(const TValueViewProperties& source) {
  FEnabled = source.FEnabled;
  FVisible = source.FVisible;
  FUnitVisible = source.FUnitVisible;
  FValueUnitSeparation = source.FValueUnitSeparation;
  FValueUnitTopSeparation = source.FValueUnitTopSeparation;
  FResolution = source.FResolution;
  FDesim = source.FDesim;
  FOnlyInteger = source.FOnlyInteger;
  FOnlyPositive = source.FOnlyPositive;
  FValueUnit = source.FValueUnit;
  FValuePositionType = source.FValuePositionType;
  FValueXPosition = source.FValueXPosition;
  Changed();
}

// ---------------------------------------------------------------------------------------------------------------
// The queue of pending view updates

namespace {

struct TPendingObject {
  TFrameSimulatorValue* Value;
  TPendingTask Task;
};

struct TValueUpdateQueue {
  std::mutex ValueUpdateLock;  // everything below
  std::vector<TPendingObject> PendingValueUpdates;
  // The entries the GUI thread is showing now; a frame destroyed meanwhile is cleared from them.
  std::vector<TPendingObject> Draining;
  bool ValueUpdatePosted = false;
  TValueUpdateWnd ValueUpdateWnd;
  unsigned ValueUpdateMsg = 0;
  std::atomic<std::thread::id> GuiThread{};
};

TValueUpdateQueue& Queue() {
  static TValueUpdateQueue queue;
  return queue;
}

bool OnGuiThread() {
  return Queue().GuiThread.load(std::memory_order_acquire) == std::this_thread::get_id();
}

}  // namespace

void InitValueFrames() {
  TValueUpdateQueue& q = Queue();
  std::thread::id none;
  q.GuiThread.compare_exchange_strong(none, std::this_thread::get_id());
}

bool IsValueFrameGuiThread() {
  return OnGuiThread();
}

void SetValueUpdateTarget(TValueUpdateWnd Wnd, unsigned Msg) {
  TValueUpdateQueue& q = Queue();
  std::lock_guard lock(q.ValueUpdateLock);
  q.GuiThread.store(std::this_thread::get_id());
  q.ValueUpdateWnd = std::move(Wnd);
  q.ValueUpdateMsg = Msg;
  q.ValueUpdatePosted = false;
}

size_t PendingValueUpdateCount() {
  TValueUpdateQueue& q = Queue();
  std::lock_guard lock(q.ValueUpdateLock);
  return q.PendingValueUpdates.size();
}

// The drain takes the whole queue out under the lock and shows the entries outside it, so a worker that sets a
// value meanwhile waits only for the swap, never for the drawing. Entries queued during the drain wake the GUI
// thread again and are shown by the next drain.
void ProcessValueUpdates() {
  if (!OnGuiThread()) return;
  TValueUpdateQueue& q = Queue();
  {
    std::lock_guard lock(q.ValueUpdateLock);
    q.ValueUpdatePosted = false;
    if (q.PendingValueUpdates.empty()) return;
    q.Draining.clear();
    q.Draining.swap(q.PendingValueUpdates);
    // From here on a new update of these frames waits for the next drain.
    for (const TPendingObject& e : q.Draining) e.Value->FQueuedTasks = 0;
  }
  for (size_t i = 0;; ++i) {
    TPendingObject entry;
    {
      std::lock_guard lock(q.ValueUpdateLock);
      if (i >= q.Draining.size()) {
        q.Draining.clear();
        break;
      }
      entry = q.Draining[i];
    }
    if (!entry.Value) continue;
    try {
      entry.Value->RunPendingTask(entry.Task);
    } catch (...) {
      // A failed update of one frame must not stop the others.
    }
  }
}

bool TFrameSimulatorValue::QueueValueUpdate(TPendingTask Task, bool Force) {
  if (!Force && OnGuiThread()) return false;
  TValueUpdateQueue& q = Queue();
  TValueUpdateWnd post;
  unsigned msg = 0;
  {
    std::lock_guard lock(q.ValueUpdateLock);
    if (!q.ValueUpdateWnd) return true;  // dropped; the value is stored and the next update shows it
    // One entry per frame and task until the drain: it shows the frame as it is then, so the queue stays as
    // long as the frames touched, however often their values change meanwhile. (One entry per write would let a
    // flood of switch-bank statuses over UDP, 200,000 a second, queue 1.4 million entries a drain, whose showing
    // takes longer than the 250 ms between two drains: bench_value_frames.)
    const uint8_t bit = static_cast<uint8_t>(1u << Task);
    if (FQueuedTasks & bit) return true;
    FQueuedTasks |= bit;
    q.PendingValueUpdates.push_back({this, Task});
    if (!q.ValueUpdatePosted) {
      q.ValueUpdatePosted = true;
      post = q.ValueUpdateWnd;
      msg = q.ValueUpdateMsg;
    }
  }
  if (post) post(msg, 0, 0);
  return true;
}

void TFrameSimulatorValue::RunPendingTask(TPendingTask Task) {
  if (Task == pt_UpdateViewValue)
    UpdateViewValue(tvvuImmediate);
  else
    UpdateEnabledView();
}

// ---------------------------------------------------------------------------------------------------------------
// TFrameSimulatorValue

TFrameSimulatorValue::TFrameSimulatorValue() {
  FDataTypeDefinition.store(GetDataTypeDefinition(DT_Number));
  FViewProperties.OnChange = [this](TValueViewProperties*) {
    if (IsLoading()) return;
    UpdateUnit();
    if (IValueFrameView* view = View()) view->ViewPropertiesChanged();
    UpdateViewValue(tvvuImmediate);
  };
}

TFrameSimulatorValue::~TFrameSimulatorValue() {
  {
    TValueUpdateQueue& q = Queue();
    std::lock_guard lock(q.ValueUpdateLock);
    auto& pending = q.PendingValueUpdates;
    pending.erase(
        std::remove_if(pending.begin(), pending.end(), [this](const TPendingObject& e) { return e.Value == this; }),
        pending.end());
    for (TPendingObject& e : q.Draining)
      if (e.Value == this) e.Value = nullptr;
  }
  if (FSubscribed && DataTypeDefinition()) DataTypeDefinition()->UnRegisterForChange(this);
}

std::string TFrameSimulatorValue::GetItem() const {
  std::lock_guard lock(FListenerLock);
  return FItem;
}

void TFrameSimulatorValue::SetItem(const std::string& Value) {
  {
    std::lock_guard lock(FListenerLock);
    FItem = Value;
  }
  if (IValueFrameView* view = View()) view->ItemChanged();
}

void TFrameSimulatorValue::SetIniName(const std::string& Value) {
  FIniName = Value;
  if (IValueFrameView* view = View()) view->ItemChanged();
}

void TFrameSimulatorValue::SetIniSection(const std::string& Value) {
  FIniSection = Value;
  if (IValueFrameView* view = View()) view->ItemChanged();
}

std::string TFrameSimulatorValue::GetIniItemPath(const std::string& Section) const {
  return (Section == "+" ? std::string("Controls") : Section) + "." + GetItem();
}

bool TFrameSimulatorValue::GetRange(double& Min, double& Max) const {
  Min = RangeMin();
  Max = RangeMax();
  return Min != Max;
}

int64_t TFrameSimulatorValue::AsInteger() const {
  return RoundToInt64(GetValue());
}

void TFrameSimulatorValue::SetValue(double Value) {
  const double old = FValue.exchange(Value, std::memory_order_acq_rel);
  if (old == Value) {  // NaN never equals, so a NaN is always stored and announced
    // The value stands, but the program set it: a refused entry still in the view gives way to it, as it would
    // to another value, rather than keep the frame refused with the value the program meant in sight elsewhere.
    if (!OK()) UpdateViewValue(ViewValueUpdateType());
    return;
  }
  UpdateViewValue(ViewValueUpdateType());
  CallListeners(old);
}

void TFrameSimulatorValue::CallListeners(double Old) {
  std::shared_ptr<const TListenerSet> set;
  {
    std::lock_guard lock(FListenerLock);
    set = FListeners;
  }
  if (!set) return;
  if (set->OnChange) set->OnChange(this, Old);
  for (const TListener& l : set->OnChanges)
    if (l.Fn) l.Fn(this, Old);
}

bool TFrameSimulatorValue::CheckStoreValue(double Value, bool& Changed) {
  Changed = false;
  if (!GetWritable()) return false;
  if (Value == GetValue()) return true;
  double mn, mx;
  if (GetRange(mn, mx) && (std::isnan(Value) || Value < mn || Value > mx)) return false;
  FValue.store(Value, std::memory_order_release);
  Changed = true;
  return true;
}

bool TFrameSimulatorValue::CheckSetValue(double Value) {
  bool changed;
  const bool ok = CheckStoreValue(Value, changed);
  // A write of the value held ends a refused entry still in the view, as SetValue's does: the frame shows the
  // value it holds, and is valid again.
  if (changed || (ok && !OK())) UpdateViewValue(tvvuImmediate);
  return ok;
}

bool TFrameSimulatorValue::CheckSetStrValue(const std::string& Value) {
  if (!GetWritable()) return false;
  double v = 0;
  if (!DataTypeDefinition()->ViewStrToValue(Value, DataTypeFormatSettings(), v, SelectedUnit())) return false;
  return CheckSetValue(v);
}

void TFrameSimulatorValue::SetOnChange(TValueChange Listener) {
  std::lock_guard lock(FListenerLock);
  auto set = FListeners ? std::make_shared<TListenerSet>(*FListeners) : std::make_shared<TListenerSet>();
  set->OnChange = std::move(Listener);
  FListeners = std::move(set);
}

void TFrameSimulatorValue::AddOnChange(const void* Object, std::string_view Method, TValueChange Listener) {
  std::lock_guard lock(FListenerLock);
  if (FListeners)
    for (const TListener& l : FListeners->OnChanges)
      if (l.Object == Object && l.Method == Method) return;
  auto set = FListeners ? std::make_shared<TListenerSet>(*FListeners) : std::make_shared<TListenerSet>();
  set->OnChanges.push_back({Object, std::string(Method), std::move(Listener)});
  FListeners = std::move(set);
}

void TFrameSimulatorValue::RemoveOnChange(const void* Object, std::string_view Method) {
  std::lock_guard lock(FListenerLock);
  if (!FListeners) return;
  const auto& list = FListeners->OnChanges;
  auto it = std::find_if(list.begin(), list.end(),
                         [&](const TListener& l) { return l.Object == Object && l.Method == Method; });
  if (it == list.end()) return;
  auto set = std::make_shared<TListenerSet>(*FListeners);
  set->OnChanges.erase(set->OnChanges.begin() + (it - list.begin()));
  FListeners = std::move(set);
}

size_t TFrameSimulatorValue::OnChangeCount() const {
  std::lock_guard lock(FListenerLock);
  return FListeners ? FListeners->OnChanges.size() : 0;
}

void TFrameSimulatorValue::SetEnabledExt(bool Value) {
  if (FEnabledExt.exchange(Value) == Value) return;
  if (!View() || IsLoading()) return;
  if (!QueueValueUpdate(pt_UpdateEnabled, false)) UpdateEnabledView();
}

void TFrameSimulatorValue::SetReadOnly(bool Value) {
  if (FReadOnly.exchange(Value) == Value) return;
  if (!View() || IsLoading()) return;
  if (!QueueValueUpdate(pt_UpdateEnabled, false)) UpdateEnabledView();
}

void TFrameSimulatorValue::UpdateEnabledView() {
  if (IValueFrameView* view = View()) view->UpdateEnabled();
}

void TFrameSimulatorValue::NotifyChoicesChanged() {
  if (IValueFrameView* view = View()) view->ChoicesChanged();
}

void TFrameSimulatorValue::SetDataType(TDataTypes Value) {
  if (Value == GetDataType() || !IsDataTypeAllowed(Value)) return;
  FDataType.store(Value);
  if (FSubscribed && DataTypeDefinition()) DataTypeDefinition()->UnRegisterForChange(this);
  FDataTypeDefinition.store(GetDataTypeDefinition(Value));
  // The user picked another display unit for the kind: show the value in it, unless a fixed unit is used.
  DataTypeDefinition()->RegisterForChange(this, [this](TDataTypeDefinition*) {
    if (!SelectedUnit()) UpdateViewValue(tvvuImmediate);
  });
  FSubscribed = true;
  if (!IsLoading()) {
    UpdateUnit();
    UpdateViewValue(tvvuImmediate);
  }
}

void TFrameSimulatorValue::SetViewProperties(const TValueViewProperties& Value) {
  FViewProperties.Assign(Value);
}

void TFrameSimulatorValue::UpdateUnit() {
  FSelectedUnit.store(nullptr);
  const std::string unit = FViewProperties.ValueUnit();
  if (unit.empty()) return;
  if (const TUnitConversion* found = DataTypeDefinition()->GetUnitConversion(unit))
    FSelectedUnit.store(found);
  else
    FViewProperties.SetValueUnit("");
}

std::string TFrameSimulatorValue::FormatValue(std::string& UnitText) const {
  UnitText = FViewProperties.ValueUnit();
  return DataTypeDefinition()->ValueToViewStr(GetValue(), UnitText, FViewProperties.Resolution(),
                                              FViewProperties.Desim(), SelectedUnit());
}

bool TFrameSimulatorValue::ParseViewText(std::string_view Text, double& Value) const {
  double v = 0;
  if (!DataTypeDefinition()->ViewStrToValue(Text, DataTypeFormatSettings(), v, SelectedUnit())) return false;
  if (FViewProperties.OnlyInteger()) {
    int64_t i;
    if (!TryStrToInt64(TrimText(Text), i)) return false;
  }
  if (FViewProperties.OnlyPositive() && !(v >= 0)) return false;
  Value = v;
  return true;
}

void TFrameSimulatorValue::SetValueAsText(const std::string& Value) {
  FDefaultValueByUnit = Value;
  if (!IsLoading()) ApplyValueAsText();
}

void TFrameSimulatorValue::ApplyValueAsText() {
  if (FDefaultValueByUnit.empty()) return;
  double v = 0;
  if (DataTypeDefinition()->ViewStrToValue(FDefaultValueByUnit, DataTypeFormatSettings(), v, SelectedUnit()))
    SetValue(v);
}

std::string ShortestDotText(double Value) {
  std::string text;
  for (int precision = 15; precision <= 17; ++precision) {
    text = FormatGeneral(Value, DotFormatSettings(), precision);
    double back;
    if (!TryStrToFloat(text, back, DotFormatSettings()) || back == Value) break;
  }
  return text;
}

std::string TFrameSimulatorValue::AsString() const {
  if (!IsEnabledExtChanged()) return ShortestDotText(Computed() ? FReadValue.load() : GetValue());
  TJSONValue obj = TJSONValue::object();
  SaveToJson(obj);
  return obj.dump();
}

bool TFrameSimulatorValue::HoldsNumberToStore() const {
  return std::isfinite(Computed() ? FReadValue.load() : GetValue());
}

std::optional<std::string> TFrameSimulatorValue::AsStringKeeping(const std::string& Stored) const {
  // The number as the stored text has it, so that a text nothing changed in is written back as it was.
  TJSONValue number;
  // Whether the stored text sets EnabledExt: then only a text that sets it as now keeps the user's choice.
  bool storesEnabledExt = false;
  double v;
  if (TryStrToFloat(Stored, v, DotFormatSettings())) {
    number = v;
  } else {
    const TJSONValue json = TJSONValue::parse(Stored, nullptr, false);
    if (json.is_object()) {
      const auto found = json.find("Value");
      if (found != json.end() && found->is_number()) number = *found;
      const auto enabledExt = json.find("EnabledExt");
      storesEnabledExt = enabledExt != json.end() && enabledExt->is_boolean();
    }
  }
  const bool hasNumber = number.is_number() && std::isfinite(number.get<double>());
  if (!IsEnabledExtChanged()) {
    // The plain number reads back with EnabledExt as loaded; with no number, the stored EnabledExt is replaced by
    // the one the user set back.
    if (hasNumber) return ShortestDotText(number.get<double>());
    if (!storesEnabledExt) return std::nullopt;
  }
  TJSONValue obj = TJSONValue::object();
  if (hasNumber) obj["Value"] = number;
  obj["EnabledExt"] = GetEnabledExt();
  return obj.dump();
}

void TFrameSimulatorValue::SetAsString(const std::string& Value) {
  double v;
  if (TryStrToFloat(Value, v, DotFormatSettings())) {
    FReadValue.store(v);
    SetValue(v);
    return;
  }
  TJSONValue json = TJSONValue::parse(Value, nullptr, false);
  if (json.is_discarded()) return;
  LoadFromJson(json);
}

void TFrameSimulatorValue::SaveToJson(TJSONValue& Obj) const {
  Obj["Value"] = Computed() ? FReadValue.load() : GetValue();
  if (IsEnabledExtChanged()) Obj["EnabledExt"] = GetEnabledExt();
}

void TFrameSimulatorValue::LoadFromJson(const TJSONValue& Value) {
  if (!Value.is_object()) return;
  auto v = Value.find("Value");
  if (v != Value.end() && v->is_number()) {
    FReadValue.store(v->get<double>());
    SetValue(v->get<double>());
  }
  auto e = Value.find("EnabledExt");
  if (e != Value.end() && e->is_boolean()) SetEnabledExt(e->get<bool>());
}

void TFrameSimulatorValue::SetView(IValueFrameView* View) {
  FView.store(View, std::memory_order_release);
}

void TFrameSimulatorValue::UpdateViewValue(TViewValueUpdateType UpdateType) {
  IValueFrameView* view = View();
  if (!view || IsLoading()) return;
  if (QueueValueUpdate(pt_UpdateViewValue, UpdateType == tvvuNotify)) return;
  if (!FChangerControl) {
    FChangerControl = this;
    view->ShowValue();
    if (FChangerControl == this) FChangerControl = nullptr;
  } else {
    view->ShowValue();
  }
}

bool TFrameSimulatorValue::ControlValueChanged(const void* Sender, const std::function<bool(double& Value)>& read) {
  if (IsLoading()) return false;
  FChangerControl = Sender;
  double v = GetValue();
  try {
    const bool ok = read(v);
    FOK.store(ok, std::memory_order_release);
    if (ok) SetValue(v);
  } catch (...) {
    FChangerControl = nullptr;
    throw;
  }
  FChangerControl = nullptr;
  return OK();
}

void PrefixValueFrameSaveNames(const std::vector<TFrameSimulatorValue*>& Frames, const std::string& Prefix) {
  for (TFrameSimulatorValue* f : Frames)
    if (f) f->SetItem(Prefix + "." + f->GetItem());
}

}  // namespace tidewell
