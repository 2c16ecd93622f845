#include "simulator/ui/frame_unit_string_selection.h"

#include <QComboBox>
#include <algorithm>
#include <QHBoxLayout>
#include <QLabel>

#include "foundation/settings.h"
#include "node/ui/ui_services.h"

namespace tidewell {

namespace {
constexpr int kValueMargin = 120;
}

TFrameUnitStringSelection::TFrameUnitStringSelection(QWidget* parent) : QWidget(parent) {
  auto* l = new QHBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  FLabelDataType = new QLabel("Number", this);
  FLabelDataType->setObjectName("FLabelDataType");
  FLabelDataType->setFixedWidth(kValueMargin);
  FCBUnitStrings = new QComboBox(this);
  FCBUnitStrings->setObjectName("FCBUnitStrings");
  FCBUnitStrings->setMinimumWidth(160);
  // The drop-down reads as its caption says ("Depth", "Distance"), not as the unit it shows.
  FLabelDataType->setBuddy(FCBUnitStrings);
  l->addWidget(FLabelDataType);
  l->addWidget(FCBUnitStrings);
  l->addStretch();
  setMinimumSize(301, 23);
  connect(FCBUnitStrings, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index < 0 || FChanging || !FDataTypeDefinition) return;
    // The change notification that comes back must not refill the list being chosen from.
    FChanging = true;
    SetDataTypeUnit(FDataType, FCBUnitStrings->itemText(index).toStdString());
    FChanging = false;
  });
}

TFrameUnitStringSelection::~TFrameUnitStringSelection() {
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
  Refill();
}

void TFrameUnitStringSelection::Refill() {
  FChanging = true;
  FCBUnitStrings->clear();
  FLabelDataType->setText("Number");
  if (FDataTypeDefinition) {
    std::vector<std::string> units;
    FDataTypeDefinition->GetPossibleUnits(&units);
    for (const std::string& u : units) FCBUnitStrings->addItem(QString::fromStdString(u));
    FLabelDataType->setText(QString::fromStdString(FDataTypeDefinition->ViewLabel()));
  }
  SetValueMargin(kValueMargin);
  FChanging = false;
  SelectCurrent();
}

void TFrameUnitStringSelection::SetValueMargin(int margin) {
  FLabelDataType->setFixedWidth(std::max(margin, NeededValueMargin()));
}

int TFrameUnitStringSelection::NeededValueMargin() const {
  return std::max(kValueMargin, FLabelDataType->fontMetrics().horizontalAdvance(FLabelDataType->text()) + 10);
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
  if (!FDataTypeDefinition) return;
  SetDataTypeUnit(FDataType, s);
  SelectCurrent();
}

void TFrameUnitStringSelection::ReadSettings() {
  SetAsString(ReadSetting("", UnitSettingsSection, objectName().toStdString(), AsString()));
}

void TFrameUnitStringSelection::SaveSettings() const {
  WriteSetting("", UnitSettingsSection, objectName().toStdString(), AsString());
}

void InstallUnitChoiceFrames() {
  InstallUnitChoiceFrameFactory([](QWidget* parent, const std::string& name, TDataTypes kind) -> QWidget* {
    auto* frame = new TFrameUnitStringSelection(parent);
    frame->setObjectName(QString::fromStdString(name));
    frame->SetDataType(kind);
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
