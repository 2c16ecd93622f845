#include "console/small_dialogs.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "console/request_text_placement.h"
#include "foundation/ui/component_tree.h"
#include "foundation/ui/save_pos.h"
#include "foundation/version.h"
#include "graphics/controls/ui/smooth_windows.h"
#include "graphics/controls/ui/vg_smooth_button.h"
#include "graphics/controls/ui/vg_smooth_label.h"
#include "graphics/controls/ui/vg_smooth_panel.h"
#include "node/ui/form_alert.h"
#include "node/ui/ui_services.h"
#include "platform/ui/font_aliases.h"
#include "version_info.h"

namespace tidewell {

namespace {

QFont DialogFont(const char* name) {
  QFont f(FontAlias(name));
  f.setPointSize(9);
  return f;
}

QPointer<TFormRequestText> gFormRequestText;
QPointer<TFormMessageBox> gFormMessageBox;

// Windows made without an owner go when the application does.
void FreeOwnerlessDialogs() {
  if (gFormRequestText && !gFormRequestText->parent()) delete gFormRequestText.data();
  if (gFormMessageBox && !gFormMessageBox->parent()) delete gFormMessageBox.data();
}

// The characters a user sees in a text: an emoji outside the basic plane, or a letter with a combining accent,
// is one character though it takes two UTF-16 units.
int TextCharacters(const QString& text) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  int count = 0;
  while (finder.toNextBoundary() > 0) ++count;
  return count;
}

// The prompt's whole window, title bar and borders included, kept inside the screen: move() places the frame's
// corner, so the frame's size is the one to place by.
void PlaceRequestText(TFormRequestText& f, int AX, int AY) {
  QScreen* screen = QGuiApplication::screenAt(QPoint(AX, AY));
  if (!screen) screen = QGuiApplication::primaryScreen();
  TScreenRect rect;
  if (screen) {
    const QRect g = screen->geometry();
    rect = {g.left(), g.top(), g.width(), g.height()};
  }
  QSize frame = f.size();
  if (f.isVisible())
    frame = f.frameGeometry().size();
  else if (const QWindow* w = f.windowHandle())
    frame = frame.grownBy(w->frameMargins());
  int left = 0, top = 0;
  RequestTextPlacement(AX, AY, frame.width(), frame.height(), rect, left, top);
  if (f.pos() != QPoint(left, top)) f.move(left, top);
}

void FreeAtExit() {
  static bool added = false;
  if (added) return;
  added = true;
  qAddPostRoutine(FreeOwnerlessDialogs);
}

}  // namespace

// ----- text prompt

int RequestTextMinLength = 0;

TFormRequestText::TFormRequestText(QWidget* AOwner) : QDialog(AOwner) {
  setObjectName("FormRequestText");
  setWindowTitle("Get text");
  setFont(DialogFont("Segoe UI"));
  auto* layout = new QVBoxLayout(this);
  LabelInfo = new QLabel(this);
  LabelInfo->setObjectName("LabelInfo");
  LabelInfo->setWordWrap(true);
  EditText = new QLineEdit(this);
  EditText->setObjectName("EditText");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  ButtonOK = new QPushButton("OK", this);
  ButtonOK->setObjectName("ButtonOK");
  ButtonOK->setDefault(true);
  ButtonCancel = new QPushButton("Cancel", this);
  ButtonCancel->setObjectName("ButtonCancel");
  buttons->addWidget(ButtonOK);
  buttons->addWidget(ButtonCancel);
  layout->addWidget(LabelInfo);
  layout->addWidget(EditText);
  layout->addStretch(1);
  layout->addLayout(buttons);
  setFixedSize(380, 140);
  connect(EditText, &QLineEdit::textChanged, this, [this] { UpdateOK(); });
  connect(ButtonOK, &QPushButton::clicked, this, [this] { done(mrOk); });
  connect(ButtonCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

void TFormRequestText::UpdateOK() {
  ButtonOK->setEnabled(TextCharacters(EditText->text()) >= RequestTextMinLength);
}

void TFormRequestText::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  UpdateOK();
  EditText->setFocus();
}

TFormRequestText* FormRequestText() { return gFormRequestText; }

int RequestText(std::string& AText, const std::string& ACaption, const std::string& AInfo, int AX, int AY,
                int AMinLength) {
  if (!gFormRequestText) {
    gFormRequestText = new TFormRequestText();
    FreeAtExit();
  }
  TFormRequestText& f = *gFormRequestText;
  f.setWindowTitle(QString::fromStdString(ACaption));
  f.LabelInfo->setText(QString::fromStdString(AInfo));
  f.EditText->setText(QString::fromStdString(AText));
  RequestTextMinLength = AMinLength;
  f.UpdateOK();
  if (AX >= 0) {
    // With its native window made, the platform can tell the frame around it before it shows.
    f.winId();
    PlaceRequestText(f, AX, AY);
    // Where the frame is known only once the window shows, it is placed again by the frame it got.
    QTimer::singleShot(0, &f, [&f, AX, AY] {
      if (f.isVisible()) PlaceRequestText(f, AX, AY);
    });
  }
  int result = f.exec();
  if (result != mrOk) result = mrCancel;
  AText = f.EditText->text().toStdString();
  return result;
}

// ----- yes/no box

TFormMessageBox::TFormMessageBox(QWidget* AOwner)
    : QDialog(AOwner, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName("FormMessageBox");
  // The smooth controls laid out as every yes/no box of the program has them.
  const TSmoothMessageBox m = BuildSmoothMessageBox(this);
  PanelMain = m.Panel;
  PanelMain->setObjectName("PanelMain");
  LabelMessage = m.Label;
  LabelMessage->setObjectName("LabelMessage");
  ButtonYes = m.Yes;
  ButtonYes->setObjectName("ButtonYes");
  ButtonNo = m.No;
  ButtonNo->setObjectName("ButtonNo");
  setFixedSize(651, 338);
  // The question in one dark colour: the label's gradient would start it in a light blue that its first line
  // does not stand out from on the panel.
  LabelMessage->Caption().SetGradientType(gtSolid);
  LabelMessage->Caption().SetColorStart(LabelMessage->Caption().ColorEnd());
  // Yes and No end the box with their modal results themselves, whichever way they are pressed.
}

bool TFormMessageBox::AskYesNo(QWidget* ACaller, const std::string& AMsg, const std::string& ACaption) {
  PanelMain->Caption().SetText(ACaption);
  PanelMain->Caption().SetLine(!ACaption.empty());
  // The box has no title bar: its caption line is its name for a screen reader, as a message box's title is.
  setWindowTitle(QString::fromStdString(ACaption.empty() ? std::string(TW_PRODUCT_NAME) : ACaption));
  LabelMessage->Caption().SetText(AMsg);
  // The question is the box's description, which a reader speaks with the box as it opens, before the button
  // that has the focus.
  setAccessibleDescription(QString::fromStdString(AMsg));
  QRect caller;
  if (ACaller) {
    caller = ACaller->isWindow() ? ACaller->frameGeometry() : QRect(ACaller->mapToGlobal(QPoint(0, 0)), ACaller->size());
  } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
    caller = screen->geometry();
  }
  // Integer division truncates, as the placement asks.
  move(caller.left() + (caller.width() - width()) / 2, caller.top() + (caller.height() - height()) / 2);
  setResult(0);
  const int result = exec();
  hide();
  return result == mrYes;
}

void CreateFormMessageBox(QWidget* AOwner) {
  if (gFormMessageBox) return;
  gFormMessageBox = new TFormMessageBox(AOwner);
  if (!AOwner) FreeAtExit();
}

TFormMessageBox* FormMessageBox() {
  if (!gFormMessageBox) CreateFormMessageBox(nullptr);
  return gFormMessageBox;
}

// ----- alert selection

TFormSelectAlert::TFormSelectAlert(TAlertWindowsUi& Alerts, QWidget* AOwner)
    : QDialog(AOwner, Qt::Dialog | Qt::WindowStaysOnTopHint), FAlerts(Alerts) {
  setObjectName("FormSelectAlert");
  setWindowTitle("Select alert to be shown");
  setFont(DialogFont("Segoe UI"));
  auto* layout = new QVBoxLayout(this);
  ListBoxAlerts = new QListWidget(this);
  ListBoxAlerts->setObjectName("ListBoxAlerts");
  layout->addWidget(ListBoxAlerts);
  resize(420, 260);
  connect(ListBoxAlerts, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { ShowRow(ListBoxAlerts->row(item)); });
  connect(ListBoxAlerts, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* item) { ShowRow(ListBoxAlerts->row(item)); });
}

void TFormSelectAlert::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  ListBoxAlerts->clear();
  for (const auto& [description, window] : FAlerts.ListAlertWindows()) {
    auto* item = new QListWidgetItem(QString::fromStdString(description), ListBoxAlerts);
    // The window is only compared, never touched, until the alert list confirms it still exists.
    item->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(window)));
  }
}

void TFormSelectAlert::ShowRow(int Row) {
  if (QListWidgetItem* item = ListBoxAlerts->item(Row))
    FAlerts.ShowAlertWindow(reinterpret_cast<TFormAlert*>(item->data(Qt::UserRole).value<quintptr>()));
  done(mrCancel);
}

// ----- about box

TAboutTexts DefaultAboutTexts() {
  TAboutTexts t;
  t.ProductName = TW_PRODUCT_NAME;
  t.Distributor = TW_COMPANY_NAME;
  t.Credits = std::string(TW_FILE_DESCRIPTION) + ".\nBuilt with Qt " + qVersion() + ".";
  return t;
}

std::string AboutDisclaimer(const std::string& ProductName, const std::string& Distributor) {
  return "Use of " + ProductName + " is subject to the terms of its limited warranty.\n\n" + ProductName +
         " is provided \"as is\", without any warranty beyond that limited warranty, express or implied.\n\n"
         "In no event shall " + Distributor +
         " be liable for any damages whatsoever arising out of the use of or inability to use " + ProductName +
         ", within the limits the applicable law permits.";
}

TAboutBoxQuayline::TAboutBoxQuayline(QWidget* AOwner, const TAboutTexts& Texts) : QDialog(AOwner) {
  setObjectName("AboutBoxQuayline");
  setWindowTitle("About");
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  ProgramIcon = new QLabel(this);
  ProgramIcon->setObjectName("ProgramIcon");
  // The program's logo, named by the product name beside it; a program without one shows no picture (an empty
  // picture would be a nameless image to a screen reader).
  const QIcon icon = QApplication::windowIcon();
  if (icon.isNull())
    ProgramIcon->hide();
  else
    ProgramIcon->setPixmap(icon.pixmap(64, 64));
  auto* names = new QVBoxLayout;
  ProductName = new QLabel(QString::fromStdString(Texts.ProductName), this);
  ProductName->setObjectName("ProductName");
  QFont big = ProductName->font();
  big.setPointSize(big.pointSize() + 6);
  big.setBold(true);
  ProductName->setFont(big);
  Version = new QLabel("Version", this);
  Version->setObjectName("Version");
  names->addWidget(ProductName);
  names->addWidget(Version);
  top->addWidget(ProgramIcon);
  top->addLayout(names, 1);
  ProgramIcon->setAccessibleName(ProductName->text());
  layout->addLayout(top);
  LabelDisclaimer = new QLabel("Disclaimer", this);
  LabelDisclaimer->setObjectName("LabelDisclaimer");
  QFont heading = LabelDisclaimer->font();
  heading.setBold(true);
  LabelDisclaimer->setFont(heading);
  MemoDisclaimer = new QPlainTextEdit(this);
  MemoDisclaimer->setObjectName("MemoDisclaimer");
  MemoDisclaimer->setReadOnly(true);
  MemoDisclaimer->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  MemoCredits = new QPlainTextEdit(this);
  MemoCredits->setObjectName("MemoCredits");
  MemoCredits->setReadOnly(true);
  MemoCredits->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  MemoCredits->setPlainText(QString::fromStdString(Texts.Credits));
  MemoCredits->setMaximumHeight(60);
  OKButton = new QPushButton("OK", this);
  OKButton->setObjectName("OKButton");
  OKButton->setDefault(true);
  // The two texts are heard by what they are.
  LabelDisclaimer->setBuddy(MemoDisclaimer);
  MemoCredits->setAccessibleName("Credits");
  layout->addWidget(LabelDisclaimer);
  layout->addWidget(MemoDisclaimer, 1);
  layout->addWidget(MemoCredits);
  layout->addWidget(OKButton, 0, Qt::AlignHCenter);
  resize(460, 400);
  connect(OKButton, &QPushButton::clicked, this, [this] { done(mrOk); });
  // On creation: the version after "Version", the disclaimer's three paragraphs.
  Version->setText(Version->text() + " " + QString::fromStdString(VersionInfo().FileVersion()));
  MemoDisclaimer->setPlainText(QString::fromStdString(AboutDisclaimer(Texts.ProductName, Texts.Distributor)));
  // The position is kept in section "Pos".
  SavePos1 = new TSavePos(this);
  SavePos1->setObjectName("SavePos1");
  SavePos1->SetNoSize(true);
  ComponentsLoaded(this);
}

TAboutBoxQuayline::~TAboutBoxQuayline() = default;

TCEVersionInfo& TAboutBoxQuayline::VersionInfo() {
  if (!FVersionInfo) FVersionInfo = std::make_unique<TCEVersionInfo>();
  return *FVersionInfo;
}

// ----- services

void InstallSmallDialogs() {
  InstallTextPrompt([](const std::string& caption, const std::string& text, std::string& value, int minLength) {
    const QPoint at = QCursor::pos();
    std::string edited = value;
    const bool ok = RequestText(edited, caption, text, at.x(), at.y(), minLength) == mrOk &&
                    TextCharacters(QString::fromStdString(edited)) >= minLength;
    // The typed text comes back either way: a prompt asked again starts from it.
    value = edited;
    return ok;
  });
  InstallYesNoBox([](const std::string& text, bool warning) {
    return FormMessageBox()->AskYesNo(QApplication::activeWindow(), text, warning ? "Warning" : "");
  });
}

}  // namespace tidewell
