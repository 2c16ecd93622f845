#include "node/ui/info_dock.h"

#include <QLayout>
#include <QSplitter>
#include <QWidget>

#include <algorithm>

namespace tidewell {

namespace {
// The grid keeps at least this much when the kept width would take the whole window.
constexpr int kLeastGridWidth = 240;
}  // namespace

TInfoDock::TInfoDock(QSplitter* Splitter, QWidget* Panel, std::function<int()> KeptWidth, int DefaultWidth,
                     std::function<void(int)> StoreWidth)
    : FSplitter(Splitter), FPanel(Panel), FKeptWidth(std::move(KeptWidth)), FDefaultWidth(DefaultWidth) {
  FPanel->hide();
  // Only a drag of the user's is kept: the widths the program gives the panel are not a choice.
  if (StoreWidth)
    QObject::connect(FSplitter, &QSplitter::splitterMoved, FPanel,
                     [Panel, store = std::move(StoreWidth)] { store(Panel->width()); });
}

void TInfoDock::DockingChanged(bool Docked, bool WindowVisible) {
  FDocked = Docked;
  // Docking a floating window that is on screen keeps its page in sight.
  if (Docked && WindowVisible) FHasPage = true;
  Apply();
}

void TInfoDock::PageShown() {
  FHasPage = true;
  Apply();
}

void TInfoDock::PageCleared() {
  FHasPage = false;
  Apply();
}

void TInfoDock::Apply() {
  const bool show = FDocked && FHasPage;
  if (show == FPanel->isVisibleTo(FPanel->parentWidget())) return;
  if (show) {
    FPanel->show();
    const int total = FSplitter->width() - FSplitter->handleWidth();
    const int kept = FKeptWidth ? FKeptWidth() : FDefaultWidth;
    const int wanted = kept > 0 && kept != FDefaultWidth ? kept : static_cast<int>(total * PanelShare);
    const int width = std::clamp(wanted, 0, std::max(0, total - kLeastGridWidth));
    FSplitter->setSizes({total - width, width});
  } else {
    FPanel->hide();
  }
  // The grid takes its new width now, not at a later layout pass: what the grid shows (its rows, the
  // messages waiting for them) is settled before the next event is handled.
  FSplitter->refresh();
  for (int i = 0; i < FSplitter->count(); ++i)
    if (QWidget* w = FSplitter->widget(i); w != FPanel && w->layout()) w->layout()->activate();
}

}  // namespace tidewell
