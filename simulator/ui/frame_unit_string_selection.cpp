#include "simulator/ui/frame_unit_string_selection.h"

#include <QComboBox>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/settings.h"
#include "node/ui/ui_services.h"
#include "platform/ui/font_aliases.h"

namespace tidewell {

TFrameUnitStringSelection::TFrameUnitStringSelection(QWidget* parent) : QWidget(parent) {
  // The frame keeps its own font, as the small tool windows do, whatever the page it sits on uses.
  QFont f(FontAlias("Tahoma"));
  f.setPointSize(8);
  setFont(f);
  auto* l = new QHBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  FLabelDataType = new QLabel("Number", this);
  FLabelDataType->setObjectName("FLabelDataType");
  FLabelDataType->setFixedWidth(ScaledDefaultMargin());
  FCBUnitStrings = new QComboBox(this);
  FCBUnitStrings->setObjectName("FCBUnitStrings");
  FCBUnitStrings->setMinimumWidth(160);
  // The drop-down reads as its caption says ("Depth", "Distance"), not as the unit it shows.
  FLabelDataType->setBuddy(FCBUnitStrings);
  l->addWidget(FLabelDataType);
  l->addWidget(FCBUnitStrings);
  l->addStretch();
  setMinimumSize(301, 23);
  // The choice is kept under the frame's own name in section "Units", wherever the frame sits.
  FIni = new TIniSave(this);
  FIni->SetIniSection(UnitSettingsSection);
  FIni->SetAutoSave(true);
  connect(this, &QObject::objectNameChanged, this,
          [this](const QString& name) { FIni->SetSaveName(name.toStdString()); });
  connect(FCBUnitStrings, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index < 0 || FChanging || !FDataTypeDefinition) return;
    // The change notification that comes back must not refill the list being chosen from.
    FChanging = true;
    SetDataTypeUnit(FDataType, FCBUnitStrings->itemText(index).toStdString());
    FChanging = false;
  });
  IsConstructed = true;
}

TFrameUnitStringSelection::~TFrameUnitStringSelection() {
  // A unit chosen since the choice was read or saved (here or in another frame of the quantity) is kept.
  if (FDataTypeDefinition && !objectName().isEmpty()) {
    try {
      FIni->DoLastSave();
    } catch (...) {
      // A settings store that cannot be written loses this choice, not the window that closes.
    }
  }
  if (FDataTypeDefinition) FDataTypeDefinition->UnRegisterForChange(this);
}

void TFrameUnitStringSelection::SetDataType(TDataTypes kind) {
  if (FDataTypeDefinition && kind == FDataType) return;
  if (FDataTypeDefinition) FDataTypeDefinition->UnRegisterForChange(this);
  FDataType = kind;
  FDataTypeDefinition = GetDataTypeDefinition(kind);
  if (FDataTypeDefinition)
    FDataTypeDefinition->RegisterForChange(this, [this](TDataTypeDefinition*) {
      if (!FChanging) SelectCurrent();
    });
  if (IsConstructed && !FLoading) Refill();
}

void TFrameUnitStringSelection::Loaded() {
  if (!IsConstructed) return;
  FLoading = true;
  Refill();
  FIni->Load();
  // Without a saved choice the unit in use is the one the last save compares with.
  if (!FIni->IsLoaded()) FIni->SaveOld(FIni->GetAsString());
  FLoading = false;
  MoveList();
}

void TFrameUnitStringSelection::Refill() {
  if (FChanging) return;
  FChanging = true;
  FCBUnitStrings->clear();
  FLabelDataType->setText("Number");
  if (FDataTypeDefinition) {
    std::vector<std::string> units;
    FDataTypeDefinition->GetPossibleUnits(&units);
    for (const std::string& u : units) FCBUnitStrings->addItem(QString::fromStdString(u));
    FLabelDataType->setText(QString::fromStdString(FDataTypeDefinition->ViewLabel()));
  }
  FChanging = false;
  SelectCurrent();
  // The new label keeps clear of the list (a list left where it is stays there).
  if (!FLoading) MoveList();
}

int TFrameUnitStringSelection::ScaledDefaultMargin() const {
  return static_cast<int>(std::lround(DefaultValueMargin * logicalDpiX() / 96.0));
}

void TFrameUnitStringSelection::SetValueMargin(int margin) {
  FValueMargin = margin;
  if (!FLoading) MoveList();
}

void TFrameUnitStringSelection::MoveList() {
  if (FValueMargin < 0) return;
  const int margin = FValueMargin == 0 ? ScaledDefaultMargin() : FValueMargin;
  // A margin the caller chose stays as it is unless the label's text needs more room.
  FLabelDataType->setFixedWidth(std::max(margin, LabelTextMargin()));
}

int TFrameUnitStringSelection::LabelTextMargin() const {
  return FLabelDataType->fontMetrics().horizontalAdvance(FLabelDataType->text()) + 10;
}

int TFrameUnitStringSelection::NeededValueMargin() const {
  return std::max(ScaledDefaultMargin(), LabelTextMargin());
}

std::string TFrameUnitStringSelection::Caption() const {
  return FLabelDataType->text().toStdString();
}

void TFrameUnitStringSelection::SetCaption(const std::string& value) {
  FLabelDataType->setText(QString::fromStdString(value));
}

int TFrameUnitStringSelection::Selection() const {
  return FCBUnitStrings->currentIndex();
}

void TFrameUnitStringSelection::SetSelection(int index) {
  FCBUnitStrings->setCurrentIndex(index);
}

void TFrameUnitStringSelection::SelectCurrent() {
  const bool was = FChanging;
  FChanging = true;
  FCBUnitStrings->setCurrentIndex(FCBUnitStrings->findText(QString::fromStdString(AsString())));
  FChanging = was;
}

std::string TFrameUnitStringSelection::AsString() const {
  return FDataTypeDefinition ? GetDataTypeUnitStr(FDataType) : std::string();
}

void TFrameUnitStringSelection::SetAsString(const std::string& s) {
  if (!IsConstructed || !FDataTypeDefinition) return;
  SetDataTypeUnit(FDataType, s);
  SelectCurrent();
}

void TFrameUnitStringSelection::ReadSettings() {
  if (FIni->Read())
    FIni->SaveOld(FIni->OrigString());
  else
    FIni->SaveOld(FIni->GetAsString());
}

void TFrameUnitStringSelection::SaveSettings() const {
  FIni->Save();
}

void InstallUnitChoiceFrames() {
  InstallUnitChoiceFrameFactory([](QWidget* parent, const std::string& name, TDataTypes kind) -> QWidget* {
    auto* frame = new TFrameUnitStringSelection(parent);
    frame->setObjectName(QString::fromStdString(name));
    frame->SetDataType(kind);
    frame->Loaded();
    return frame;
  });
  InstallUnitChoiceSettings([](QWidget* root, bool read) {
    if (!root) return;
    const auto frames = root->findChildren<TFrameUnitStringSelection*>();
    // The lists of a page line up right of its longest quantity label.
    int margin = 0;
    for (TFrameUnitStringSelection* f : frames) margin = std::max(margin, f->NeededValueMargin());
    for (TFrameUnitStringSelection* f : frames) {
      f->SetValueMargin(margin);
      if (read)
        f->ReadSettings();
      else
        f->SaveSettings();
    }
  });
}

}  // namespace tidewell
