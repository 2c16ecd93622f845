#pragma once

// A stand-in for the message information window: a panel with a text browser that shows the item's page,
// docking into the owner's dock panel, with counts of what the owner asked of it. Reloads within 0.25 s of
// the last load are dropped, as the real window does.

#include "node/ui/info_item.h"
#include "node/ui/ui_services.h"

#include <QFrame>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <chrono>
#include <string>

namespace tidewell::test {

class MessageInfoDouble : public IMessageInfoWindow {
 public:
  explicit MessageInfoDouble(QWidget* owner) : window(new QWidget(owner, Qt::Window)) {
    auto* l = new QVBoxLayout(window);
    panel = new QFrame(window);
    panel->setObjectName("PanelBackground");
    auto* pl = new QVBoxLayout(panel);
    pl->setContentsMargins(0, 0, 0, 0);
    browser = new QTextBrowser(panel);
    pl->addWidget(browser);
    l->addWidget(panel);
  }
  ~MessageInfoDouble() override {
    if (panel->parentWidget() != window) delete panel;
    delete window;
  }

  QWidget* Window() override { return window; }
  QWidget* PanelBackground() override { return panel; }
  void SelectHtml() override { ++selectHtml; }
  void AddHtml(const IInfoItemPtr& AInfoItem, bool ForceShow) override {
    item = AInfoItem;
    ++adds;
    lastForce = ForceShow;
    Load();
  }
  void UpdateHtml(bool) override {
    ++updateRequests;
    if (std::chrono::steady_clock::now() - lastLoad < std::chrono::milliseconds(250)) return;
    ++updates;
    Load();
  }
  void Clear() override {
    ++clears;
    page.clear();
    browser->clear();
  }
  bool Docked() const override { return docked; }
  bool Visible() const override { return window->isVisible(); }
  void SetDockedShow(bool val, bool) override {
    docked = val;
    if (!dockParent) return;
    if (onDocking) onDocking();
    if (val) {
      panel->setParent(dockParent);
      dockParent->layout()->addWidget(panel);
      panel->show();
    }
  }
  void SetDockParent(QWidget* p) override {
    dockParent = p;
    if (p) {
      panel->setParent(p);
      p->layout()->addWidget(panel);
    }
  }
  void SetOnDockingChanged(std::function<void()> cb) override { onDocking = std::move(cb); }
  void SetOnClose(std::function<void()> cb) override { onClose = std::move(cb); }

  void Load() {
    page.clear();
    if (item) item->GetAsHtml(&page);
    browser->setHtml(QString::fromStdString(page));
    lastLoad = std::chrono::steady_clock::now();
  }

  QWidget* window;
  QFrame* panel;
  QTextBrowser* browser;
  QWidget* dockParent = nullptr;
  IInfoItemPtr item;
  std::string page;
  bool docked = false;
  bool lastForce = false;
  int selectHtml = 0, adds = 0, updateRequests = 0, updates = 0, clears = 0;
  std::chrono::steady_clock::time_point lastLoad{};
  std::function<void()> onDocking, onClose;
};

// Installs a factory of doubles while it lives; `last` is the newest double made.
class ScopedMessageInfoDouble {
 public:
  ScopedMessageInfoDouble() {
    InstallMessageInfoWindowFactory([this](QWidget* owner) {
      auto d = std::make_unique<MessageInfoDouble>(owner);
      last = d.get();
      return d;
    });
  }
  ~ScopedMessageInfoDouble() { InstallMessageInfoWindowFactory({}); }
  MessageInfoDouble* last = nullptr;
};

}  // namespace tidewell::test
