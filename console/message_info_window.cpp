/*
 * Adapts TFormMessageInfo to the IMessageInfoWindow interface and registers a factory for it, so
 * callers of that interface need not know the form. Calls are passed straight on to the form.
 */
#include "console/message_info_window.h"

#include <QPointer>
#include <memory>

#include "console/message_info.h"
#include "node/ui/ui_services.h"

namespace tidewell {

namespace {

class TMessageInfoWindow final : public IMessageInfoWindow {
 public:
  explicit TMessageInfoWindow(QWidget* owner) : FForm(new TFormMessageInfo(owner)) {}
  // The form is a child of its owner, which may delete it first; the QPointer is then null and the
  // delete does nothing.
  ~TMessageInfoWindow() override { delete FForm.data(); }

  QWidget* Window() override { return FForm; }
  QWidget* PanelBackground() override { return FForm->PanelBackground(); }
  void SelectHtml() override { FForm->SelectHtml(); }
  void AddHtml(const std::shared_ptr<IInfoItem>& AInfoItem, bool ForceShow) override {
    FForm->AddHtml(AInfoItem, ForceShow);
  }
  void UpdateHtml(bool ForceShow) override { FForm->UpdateHtml(ForceShow); }
  void Clear() override { FForm->Clear(); }
  bool Docked() const override { return FForm->Docked(); }
  // Docking hides the form and moves its panel elsewhere, so then the panel's own visibility
  // counts.
  bool Visible() const override { return FForm->isVisible() || (FForm->Docked() && FForm->PanelBackground()->isVisible()); }
  void SetDockedShow(bool val, bool ShowIfUndocked) override { FForm->SetDockedShow(val, ShowIfUndocked); }
  void SetDockParent(QWidget* p) override { FForm->SetDockParent(p); }
  void SetOnDockingChanged(std::function<void()> cb) override { FForm->SetOnDockingChanged(std::move(cb)); }
  void SetOnClose(std::function<void()> cb) override { FForm->SetOnClose(std::move(cb)); }

 private:
  QPointer<TFormMessageInfo> FForm;
};

}  // namespace

// Has to run before a window is requested through the factory.
void InstallConsoleMessageInfoWindow() {
  InstallMessageInfoWindowFactory(
      [](QWidget* owner) -> std::unique_ptr<IMessageInfoWindow> { return std::make_unique<TMessageInfoWindow>(owner); });
}

}  // namespace tidewell
