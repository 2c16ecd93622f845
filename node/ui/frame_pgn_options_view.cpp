#include "node/ui/frame_pgn_options_view.h"

#include "foundation/ui/edit_double_ini.h"
#include "foundation/ui/ini_controls.h"
#include "foundation/ui/ini_save.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPointer>

namespace tidewell {

namespace {

constexpr const char* Section = "N2kPGNOptions";

TEditDoubleIni* NumberEdit(QWidget* parent, const char* name, double min, double max, int desim, const char* hint,
                           int width) {
  auto* edit = new TEditDoubleIni(parent);
  edit->setObjectName(name);
  edit->Check()->SetMin(min);
  edit->Check()->SetMax(max);
  edit->SetDesim(desim);
  edit->setToolTip(QString::fromUtf8(hint));
  edit->setFixedWidth(width);
  edit->Ini()->SetIniSection(Section);
  edit->Ini()->SetAutoSave(false);
  return edit;
}

QString HintText(const std::string& hint) {
  QString text = QString::fromStdString(hint);
  text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
  return text;
}

}  // namespace

TFramePGNOptionsView::TFramePGNOptionsView(TFramePGNOptions& Row, QWidget* parent) : TFrame(parent), FRow(Row) {
  setObjectName(QString::fromStdString(Row.Name()));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(2, 1, 2, 1);
  layout->setSpacing(4);

  EditSource = NumberEdit(this, "EditSource", 0, 253, 0, "Source number on NMEA2000 bus", 36);
  EditPriority = NumberEdit(this, "EditPriority", 0, 7, 0, "Message priority", 22);
  CBPGNEnabled = new TCheckBoxIni(this);
  CBPGNEnabled->setObjectName("CBPGNEnabled");
  CBPGNEnabled->setText(QString::fromStdString(Row.GetDescription()));
  CBPGNEnabled->Ini()->SetIniSection(Section);
  CBPGNEnabled->Ini()->SetAutoSave(false);
  LabelPGN = new QLabel(QString::fromStdString(Row.PGNText()), this);
  LabelPGN->setObjectName("LabelPGN");
  EditSendDelay = NumberEdit(this, "EditSendDelay", 0, 253, 2, "Delay (in s) between each send.", 48);
  EditOptional = NumberEdit(this, "EditOptional", -1e100, 1e100, -1, "", 60);
  EditOptional->hide();
  EditSendOffset = NumberEdit(this, "EditSendOffset", -1, 253, 3, "", 48);
  EditSendOffset->hide();

  layout->addWidget(EditSource);
  layout->addWidget(EditPriority);
  layout->addWidget(CBPGNEnabled, 1);
  layout->addWidget(LabelPGN);
  layout->addWidget(EditSendDelay);
  layout->addWidget(EditOptional);
  layout->addWidget(EditSendOffset);

  ShowEdits();
  CBPGNEnabled->setChecked(Row.PGNEnabled());

  EditSource->OnChange = [this](TEditDouble& e) { FRow.Edits.Source = e.Value(); };
  EditPriority->OnChange = [this](TEditDouble& e) { FRow.Edits.Priority = e.Value(); };
  EditSendDelay->OnChange = [this](TEditDouble& e) { FRow.Edits.SendDelay = e.Value(); };
  EditSendOffset->OnChange = [this](TEditDouble& e) { FRow.Edits.SendOffset = e.Value(); };
  EditOptional->OnChange = [this](TEditDouble& e) { FRow.Edits.Optional = e.Value(); };
  connect(CBPGNEnabled, &QCheckBox::toggled, this, [this](bool on) { FRow.SetPGNEnabled(on); });
  // The row may report from any thread; the edits change on this one.
  QPointer<TFramePGNOptionsView> self(this);
  FRow.OnOptionApplied = [self](TPGNOptionChange change) {
    if (!self) return;
    QMetaObject::invokeMethod(self, [self, change] {
      if (self) self->OptionApplied(change);
    });
  };
}

TFramePGNOptionsView::~TFramePGNOptionsView() {
  FRow.OnOptionApplied = nullptr;
}

void TFramePGNOptionsView::ShowEdits() {
  EditSource->SetValue(FRow.Edits.Source);
  EditPriority->SetValue(FRow.Edits.Priority);
  EditSendDelay->SetValue(FRow.Edits.SendDelay);
  EditSendOffset->SetValue(FRow.Edits.SendOffset);
  EditOptional->SetValue(FRow.Edits.Optional);
}

void TFramePGNOptionsView::ShowOptional() {
  const TPGNRowOptionalEdit& optional = FRow.OptionalEdit();
  if (!optional.Used) return;
  EditOptional->setObjectName(QString::fromStdString(optional.Name));
  EditOptional->setToolTip(HintText(optional.Hint));
  EditOptional->Check()->SetMin(optional.Min);
  EditOptional->Check()->SetMax(optional.Max);
  EditOptional->SetDesim(optional.Desim);
  EditOptional->SetValue(FRow.Edits.Optional);
  EditOptional->show();
}

void TFramePGNOptionsView::OptionApplied(TPGNOptionChange) {
  ShowEdits();
  SaveAllSettings(this);
}

void TFramePGNOptionsView::resizeEvent(QResizeEvent* event) {
  TFrame::resizeEvent(event);
  if (FRow.OptionalEdit().Used) EditOptional->setToolTip(HintText(FRow.OptionalEdit().Hint));
}

}  // namespace tidewell
