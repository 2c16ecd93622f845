#include "foundation/ui/check_legal.h"

#include "foundation/number_helpers.h"
#include "foundation/ui/component_tree.h"
#include "foundation/ui/prop_access.h"

namespace tidewell {

TCheckLegal::TCheckLegal(QWidget* owner) : QObject(owner), FOwner(owner) {}

void TCheckLegal::SetResult(bool ok, const std::string& reason) {
  FOK = ok;
  FReason = reason;
}

void TCheckLegal::FormatReason(std::string_view format, std::initializer_list<TReasonArg> args) {
  std::string out;
  auto arg = args.begin();
  for (size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    const char next = i + 1 < format.size() ? format[i + 1] : '\0';
    if (c != '%' || next == '\0') {
      out += c;
      continue;
    }
    if (next == '%') {
      out += '%';
      ++i;
      continue;
    }
    const bool fits = arg != args.end() && ((next == 'g' && std::holds_alternative<double>(*arg)) ||
                                            (next == 'd' && std::holds_alternative<int64_t>(*arg)) ||
                                            (next == 's' && std::holds_alternative<std::string>(*arg)));
    if (!fits) {
      out += c;
      continue;
    }
    if (next == 'g')
      out += FormatGeneral(std::get<double>(*arg), UserNumberFormat());
    else if (next == 'd')
      out += FormatInt(std::get<int64_t>(*arg));
    else
      out += std::get<std::string>(*arg);
    ++arg;
    ++i;
  }
  FReason = std::move(out);
}

bool TCheckLegal::DoCheck() {
  if (!FOwner) return true;
  const bool was = FOK;
  const std::string previousReason = FReason;
  if (OnCheck) OnCheck(*this);
  const bool now = FOK;
  if (FWarningColor.isValid()) {
    if (was && !now) {
      FParentColor = !FOwner->testAttribute(Qt::WA_SetPalette);
      FOldPalette = FOwner->palette();
      QPalette warning = FOwner->palette();
      warning.setColor(QPalette::Base, FWarningColor);
      warning.setColor(QPalette::Window, FWarningColor);
      FOwner->setPalette(warning);
    } else if (!was && now) {
      FOwner->setPalette(FParentColor ? QPalette() : FOldPalette);
    }
  }
  if (FShowHint) {
    if (was && !now) FOldHint = FOwner->toolTip();
    if (!now && FReason != previousReason)
      FOwner->setToolTip(FOldHint + " " + QString::fromStdString(FReason));
    else if (!was && now)
      FOwner->setToolTip(FOldHint);
  }
  return FOK;
}

TCheckLimit::TCheckLimit(QWidget* owner) : TCheckLegal(owner) {
  OnCheck = [this](TCheckLegal&) { OnDoubleCheck(); };
}

void TCheckLimit::SetMin(double value) {
  FMin = value;
  DoCheck();
}

void TCheckLimit::SetMax(double value) {
  FMax = value;
  DoCheck();
}

double TCheckLimit::GetValue() const {
  return OnGetValue ? OnGetValue() : 0;
}

bool TCheckLimit::DoDoubleCheck(double d) const {
  if (FMin == 0 && FMax == 0) return true;
  return !(d < FMin) && !(d > FMax);
}

void TCheckLimit::OnDoubleCheck() {
  FOK = DoDoubleCheck(GetValue());
  if (FOK)
    FReason.clear();
  else
    FormatReason("Not in range [%g,%g]", {FMin, FMax});
}

TCheckLegal* CheckOf(const QObject* component) {
  return qobject_cast<TCheckLegal*>(GetPropObject(component, "Check"));
}

QObject* FindFailingCheck(QObject* owner, const std::function<bool(TCheckLegal&)>& test, bool stopAtFirst,
                          std::string& reasons) {
  QObject* first = nullptr;
  for (QObject* component : OwnedComponents(owner)) {
    TCheckLegal* check = CheckOf(component);
    if (!check || test(*check)) continue;
    if (!reasons.empty()) reasons += "\n";
    reasons += check->Reason();
    if (!first) first = component;
    if (stopAtFirst) break;
  }
  return first;
}

QObject* CheckControls(QObject* owner, bool stopAtFirst, std::string& reasons) {
  return FindFailingCheck(
      owner, [](TCheckLegal& check) { return check.DoCheck(); }, stopAtFirst, reasons);
}

}  // namespace tidewell
