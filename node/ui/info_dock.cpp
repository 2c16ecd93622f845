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

TInfoDock::TInfoDock(QSplitter* Splitter, QWidget* Panel, std::function<int()> KeptWidth)
    : FSplitter(Splitter), FPanel(Panel), FKeptWidth(std::move(KeptWidth)) {
  FPanel->hide();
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
    const int kept = FKeptWidth ? FKeptWidth() : total / 2;
    const int width = std::clamp(kept, 0, std::max(0, total - kLeastGridWidth));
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
