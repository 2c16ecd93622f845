/*
 * Lets the user switch track following on and adjust it, while the engine's track follower holds
 * the actual state. The handlers write the user's changes to the follower, and Refresh copies the
 * point, the direction and the information text back with FRefreshing set, so that the copying is
 * not taken as input. Switching goes through the engine, and OnFollowChanged reports the state the
 * follower ended in.
 */
#include "simulator/ui/track_panel.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <cmath>

#include "foundation/ui/edit_double_ini.h"
#include "foundation/ui/ini_controls.h"
#include "simulator/form_main_engine.h"

namespace tidewell {

TPanelTrack::TPanelTrack(QWidget* parent, TSimulatorMain& Engine) : QWidget(parent), FEngine(Engine) {
  setObjectName("PanelTrack");
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(2, 2, 2, 2);
  // Persisted: after a restart the saved track is followed again from the saved point.
  FFollow = new TCheckBoxIni(this);
  FFollow->setText("Follow track");
  FFollow->setObjectName("CBFollowTrack");
  grid->addWidget(FFollow, 0, 0);
  FUseValues = new TCheckBoxIni(this);
  FUseValues->setObjectName("CBUseTrackValues");
  FUseValues->setText("Use track values");
  grid->addWidget(FUseValues, 0, 1, 1, 2);
  auto* labelPoint = new QLabel("Point", this);
  grid->addWidget(labelPoint, 1, 0);
  FCurPoint = new TEditDoubleIni(this);
  labelPoint->setBuddy(FCurPoint);
  FCurPoint->setObjectName("EditCurTrackPoint");
  FCurPoint->Check()->SetMin(0);
  FCurPoint->Check()->SetMax(1e9);
  FCurPoint->SetDesim(0);
  FCurPoint->SetValue(0);
  FCurPoint->setFixedWidth(60);
  grid->addWidget(FCurPoint, 1, 1);
  FDir = new TCheckBoxIni(this);
  FDir->setObjectName("CBCurTrackDir");
  FDir->setText("TR");
  FDir->setToolTip("Checked: towards lower point indexes");
  grid->addWidget(FDir, 1, 2);
  auto* labelMultiplier = new QLabel("Track speed multiplier", this);
  grid->addWidget(labelMultiplier, 2, 0);
  FMultiplier = new TEditDoubleIni(this);
  labelMultiplier->setBuddy(FMultiplier);
  FMultiplier->setObjectName("EditFollowTrackMultiplier");
  FMultiplier->Check()->SetMin(1);
  FMultiplier->Check()->SetMax(100);
  FMultiplier->SetDesim(1);
  FMultiplier->SetValue(2.5);
  FMultiplier->setFixedWidth(60);
  grid->addWidget(FMultiplier, 2, 1);
  FInfo = new QLabel(this);
  FInfo->setObjectName("LabelTrackInfo");
  grid->addWidget(FInfo, 3, 0, 1, 3);
  grid->setColumnStretch(3, 1);

  // The handlers below keep this reference, so the engine and its follower must stay in place for
  // as long as the panel can send changes.
  TTrackFollower& f = FEngine.TrackFollower();
  connect(FFollow, &QCheckBox::toggled, this, [this](bool on) {
    FEngine.ActionFollowTrackExecute(on);
    Refresh();
    if (OnFollowChanged) OnFollowChanged(FEngine.TrackFollower().FollowTrack);
  });
  connect(FUseValues, &QCheckBox::toggled, this, [&f](bool on) { f.UseTrackValues = on; });
  connect(FDir, &QCheckBox::toggled, this, [this, &f](bool on) {
    if (!FRefreshing) f.CurTrackDir = on;
  });
  // A value that is not finite leaves the point unchanged, as lround has no defined result for it.
  FCurPoint->OnChange = [this, &f](TEditDouble& e) {
    if (!FRefreshing && std::isfinite(e.Value())) f.CurTrackPoint = static_cast<int>(std::lround(e.Value()));
  };
  // Values outside 1 to 100 are ignored: after 3, an entry of 250 leaves the follower at 3.
  // Refresh never writes this edit, so FRefreshing is not tested.
  FMultiplier->OnChange = [&f](TEditDouble& e) {
    if (std::isfinite(e.Value()) && e.Value() >= 1 && e.Value() <= 100) f.FollowTrackMultiplier = e.Value();
  };
  UpdateEnabled();
}

// Being at anchor locks only the follow box. Disabling does not uncheck it, so following that is
// already on is not ended here.
void TPanelTrack::UpdateEnabled() {
  const bool usable = FEngine.TrackFollower().Usable();
  FFollow->setEnabled(usable && !FAtAnchor);
  FUseValues->setEnabled(usable);
}

void TPanelTrack::TrackChanged(ITrackPtr Track) {
  if (!FEngine.TrackChanged(std::move(Track))) {
    // Nothing to follow: everything off.
    const QSignalBlocker block(FFollow);
    // Blocked because toggled would run the engine action and OnFollowChanged here and again
    // below. The other box is not blocked: its handler has to clear UseTrackValues.
    FFollow->setChecked(false);
    FUseValues->setChecked(false);
  }
  UpdateEnabled();
  // Called even if the box did not change, so a new track is taken up when following was already
  // checked.
  FEngine.ActionFollowTrackExecute(FFollow->isChecked());
  Refresh();
  if (OnFollowChanged) OnFollowChanged(FEngine.TrackFollower().FollowTrack);
}

void TPanelTrack::SetAtAnchor(bool AtAnchor) {
  if (FAtAnchor == AtAnchor) return;
  FAtAnchor = AtAnchor;
  UpdateEnabled();
}

void TPanelTrack::Refresh() {
  FRefreshing = true;
  const TTrackFollower& f = FEngine.TrackFollower();
  // The point is not overwritten while the edit has the focus, or the display pass would replace
  // what the user is typing.
  if (!FCurPoint->hasFocus() && std::lround(FCurPoint->Value()) != f.CurTrackPoint)
    FCurPoint->SetValue(f.CurTrackPoint);
  if (FDir->isChecked() != f.CurTrackDir) FDir->setChecked(f.CurTrackDir);
  const QString info = QString::fromStdString(FEngine.TrackInfo());
  if (FInfo->text() != info) FInfo->setText(info);
  FRefreshing = false;
}

}  // namespace tidewell
