/*
 * Runs a modal choice over a list of track names: the constructor wires the buttons and the list
 * to accept or reject, and Select refills the list, blocks in exec() and turns the outcome into a
 * string.
 */
#include "node/ui/form_track_selection.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace tidewell {

TFormTrackSelection::TFormTrackSelection(QWidget* owner) : QDialog(owner) {
  setObjectName("FormTrackSelection");
  setWindowTitle("Select track");
  auto* layout = new QVBoxLayout(this);
  ListBoxTracks = new QListWidget;
  ListBoxTracks->setObjectName("ListBoxTracks");
  layout->addWidget(ListBoxTracks);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  auto* ok = new QPushButton("OK");
  ok->setObjectName("ButtonOK");
  ok->setDefault(true);
  auto* cancel = new QPushButton("Cancel");
  cancel->setObjectName("ButtonCancel");
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // The double click's own press has already selected the item, so accepting here returns that
  // track without a click on OK.
  connect(ListBoxTracks, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
  resize(320, 240);
}

std::string TFormTrackSelection::Select(const std::vector<std::string>& Tracks) {
  ListBoxTracks->clear();
  for (const std::string& t : Tracks) ListBoxTracks->addItem(QString::fromStdString(t));
  // Nothing is preselected, so OK without a pick gives an empty string instead of the first track.
  ListBoxTracks->setCurrentRow(-1);
  if (exec() != QDialog::Accepted) return "";
  QListWidgetItem* item = ListBoxTracks->currentItem();
  // The current item need not be selected: keyboard focus alone can make an item current.
  if (!item || !item->isSelected()) return "";
  return item->text().toStdString();
}

}  // namespace tidewell
