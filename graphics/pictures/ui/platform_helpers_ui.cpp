/*
 * Gives the graphics library its widget side: file and message dialogs, opening files and
 * addresses, form lookup, scaling to the screen's resolution, the font list, JPEG conversion and
 * start-up. State kept between calls is the main form pointer, the start-up counter and two
 * properties set on widgets, one marking a form as scaled and one recording the pixels per inch
 * its layout stands at. Scaling works from those properties. InitGraphicsUiLibrary hooks
 * GetDPIScale in for the rest of the library, and FinalizeGraphicsUiLibrary takes it out again.
 */
#include "graphics/pictures/ui/platform_helpers_ui.h"

#include <QApplication>
#include <QBuffer>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImageWriter>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>

#include "graphics/controls/ui/smooth_accessible.h"
#include "graphics/controls/ui/smooth_controls.h"
#include "graphics/controls/ui/vg_style_ui.h"
#include "graphics/drawing/ui/vg_graphics.h"
#include "graphics/json/oziverav.h"
#include "graphics/pictures/image_headers.h"
#include "graphics/pictures/platform_helpers.h"
#include "graphics/pictures/ui/gdip_fill_picture.h"
#include "graphics/pictures/ui/gdip_picture.h"
#include "graphics/pictures/ui/html_picture.h"
#include "graphics/pictures/ui/picture_draw.h"
#include "graphics/pictures/ui/raster_graphics.h"
#include "graphics/pictures/vg_picture.h"
#include "graphics/svg/ui/svg_draw.h"
#include "platform/color.h"

namespace tidewell {

namespace {

QString Q(const std::string& s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
std::string S(const QString& s) {
  return s.toUtf8().toStdString();
}

// "Text|*.txt|All|*.*" as Qt's "Text (*.txt);;All (*.*)".
QString QtFilter(const std::string& filter) {
  // Works on label and pattern pairs, dropping a label left without a pattern. Semicolons become
  // the spaces Qt expects, so "Images|*.png;*.jpg" gives "Images (*.png *.jpg)".
  const QStringList parts = Q(filter).split('|');
  QStringList out;
  for (int i = 0; i + 1 < parts.size(); i += 2) out << parts[i] + " (" + QString(parts[i + 1]).replace(';', ' ') + ")";
  return out.join(";;");
}

QString WithSlash(QString dir) {
  if (!dir.isEmpty() && !dir.endsWith('/')) dir += '/';
  return dir;
}

QPointer<QWidget>& TheMainForm() {
  static QPointer<QWidget> form;
  return form;
}

int gUiInit = 0;

}  // namespace

// Opens in the folder of AFileName when that holds a slash, otherwise in the documents folder.
// AFileName is rewritten after an accepted choice and keeps its value on cancel; the callback runs
// in both cases.
bool SaveFile(std::string& AFileName, const std::string& AFilter, const ROziVeravFileCallBackEvent& ACallBack) {
  const QFileInfo given(Q(AFileName));
  const QString folder =
      Q(AFileName).contains('/') ? WithSlash(given.absolutePath()) : WithSlash(Q(GetDocumentsPath()));
  QFileDialog dlg(nullptr, QString(), folder, QtFilter(AFilter));
  dlg.setOption(QFileDialog::DontUseNativeDialog);
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  dlg.setFileMode(QFileDialog::AnyFile);
  dlg.selectFile(given.fileName());
  const bool ok = dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty();
  if (ok) {
    QString chosen = dlg.selectedFiles().first();
    // A name typed without an extension takes the suggested one: with "report.pdf" offered,
    // "summary" becomes "summary.pdf".
    if (QFileInfo(chosen).suffix().isEmpty() && !given.suffix().isEmpty()) chosen += "." + given.suffix();
    AFileName = S(chosen);
  }
  if (ACallBack) ACallBack(AFileName, ok);
  return ok;
}

bool SelectFile(std::string& AFileName, const std::string& ADefaultFolder, const std::string& AFilter,
                const ROziVeravFileCallBackEvent& ACallBack) {
  const QString folder = ADefaultFolder.empty() ? WithSlash(Q(GetDocumentsPath())) : WithSlash(Q(ADefaultFolder));
  QFileDialog dlg(nullptr, QString(), folder, QtFilter(AFilter));
  dlg.setOption(QFileDialog::DontUseNativeDialog);
  dlg.setAcceptMode(QFileDialog::AcceptOpen);
  dlg.setFileMode(QFileDialog::ExistingFile);
  const bool ok = dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty();
  if (ok) AFileName = S(dlg.selectedFiles().first());
  if (ACallBack) ACallBack(AFileName, ok);
  return ok;
}

int Message(const std::string& AMessage) {
  return Message(AMessage, mtInformation, 1u << mbOK, 0);
}

int Message(const std::string& AMessage, TMsgDlgType ADialogType, TMsgDlgButtons AButtons, int) {
  // Indexed by ADialogType, so the order must follow that enumeration; values from 5 up take the
  // last entry, no icon.
  static const QMessageBox::Icon kIcons[] = {QMessageBox::Warning, QMessageBox::Critical, QMessageBox::Information,
                                             QMessageBox::Question, QMessageBox::NoIcon};
  struct Btn {
    TMsgDlgBtn btn;
    QMessageBox::StandardButton qt;
    int result;
  };
  // Read in both directions, from the button mask to Qt buttons and from the pressed Qt button to
  // the result, so each Qt button may stand in one row alone.
  static const Btn kButtons[] = {
      {mbYes, QMessageBox::Yes, mrYes},
      {mbNo, QMessageBox::No, mrNo},
      {mbOK, QMessageBox::Ok, mrOk},
      {mbCancel, QMessageBox::Cancel, mrCancel},
      {mbAbort, QMessageBox::Abort, mrAbort},
      {mbRetry, QMessageBox::Retry, mrRetry},
      {mbIgnore, QMessageBox::Ignore, mrIgnore},
      {mbAll, QMessageBox::SaveAll, mrAll},
      {mbNoToAll, QMessageBox::NoToAll, mrNoToAll},
      {mbYesToAll, QMessageBox::YesToAll, mrYesToAll},
      {mbHelp, QMessageBox::Help, mrHelp},
      {mbClose, QMessageBox::Close, mrClose},
  };
  QMessageBox box(kIcons[ADialogType < 5 ? ADialogType : 4], QApplication::applicationName(), Q(AMessage));
  QMessageBox::StandardButtons buttons;
  for (const Btn& b : kButtons)
    if (AButtons & (1u << b.btn)) buttons |= b.qt;
  if (!buttons) buttons = QMessageBox::Ok;
  box.setStandardButtons(buttons);
  if (AButtons & (1u << mbAll)) box.button(QMessageBox::SaveAll)->setText("All");  // Qt has no plain "All"
  box.exec();
  const QMessageBox::StandardButton pressed = box.standardButton(box.clickedButton());
  for (const Btn& b : kButtons)
    if (b.qt == pressed) return b.result;
  return mrCancel;  // closed without a button
}

bool OpenFile(const std::string& AFile, QObject*) {
  return QDesktopServices::openUrl(QUrl::fromLocalFile(Q(AFile)));
}
bool OpenURL(const std::string& AURL) {
  return QDesktopServices::openUrl(QUrl(Q(AURL)));
}

std::string GetDocumentsPath() {
  const QString p = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (p.isEmpty()) throw EVgException("The documents folder is not known");
  return S(p);
}

TPointF GetMousePos() {
  const QPoint p = QCursor::pos();
  return {static_cast<float>(p.x()), static_cast<float>(p.y())};
}

void SetMainForm(QWidget* AForm) {
  TheMainForm() = AForm;
}
QWidget* MainForm() {
  return TheMainForm().data();
}

QWidget* GetParentForm(QWidget* AControl) {
  return AControl != nullptr ? AControl->window() : nullptr;
}

bool FormScaled(const QWidget* AForm) {
  return AForm != nullptr && AForm->property(kFormScaledProperty).toBool();
}

void SetFormScaled(QWidget* AForm, bool AValue) {
  if (AForm != nullptr) AForm->setProperty(kFormScaledProperty, AValue);
}

QWidget* GetOwnerForm(QObject* AComponent) {
  if (AComponent == nullptr) return nullptr;
  // The search starts at the parent, so a component that is itself a window gets the form above
  // it, and widgets that are no windows are passed over.
  for (QObject* o = AComponent->parent(); o != nullptr; o = o->parent())
    if (auto* w = qobject_cast<QWidget*>(o); w != nullptr && w->isWindow()) return w;
  return nullptr;
}

namespace {

constexpr const char* kPixelsPerInchProperty = "PixelsPerInch";

int ScaledInt(int v, int num, int den) {
  return ROziVerav::MulDivInt(v, num, den);
}

// Multiplies geometry and fonts by num / den throughout the tree: from 96 to 120, a width of 100
// becomes 125. Child windows are skipped with everything below them.
void ScaleTree(QWidget* w, int num, int den, bool isRoot) {
  // Children first, so that a parent's new size does not move them through a layout before they are scaled.
  for (QObject* o : w->children()) {
    auto* child = qobject_cast<QWidget*>(o);
    if (child != nullptr && !child->isWindow()) ScaleTree(child, num, den, false);
  }
  const QRect g = w->geometry();
  const QSize size(ScaledInt(g.width(), num, den), ScaledInt(g.height(), num, den));
  // A top-level form keeps its place on the screen and just changes size; offsets inside it scale
  // along with the sizes.
  if (isRoot && w->isWindow())
    w->resize(size);
  else
    w->setGeometry(QRect(QPoint(ScaledInt(g.x(), num, den), ScaledInt(g.y(), num, den)), size));
  // A widget without a font of its own inherits one, so scaling it too would fix a copy on it and
  // cut it off from its parent's size. Fonts sized in points report -1 here and are left alone.
  if (w->testAttribute(Qt::WA_SetFont) && w->font().pixelSize() > 0) {
    QFont f = w->font();
    f.setPixelSize(std::max(1, ScaledInt(f.pixelSize(), num, den)));
    w->setFont(f);
  }
  // Recorded so that a later ScaleForDPI starts from this size: after 96 to 144, a return to 96
  // scales by 96 / 144.
  w->setProperty(kPixelsPerInchProperty, num);
}

// Restates child fonts as the pixel height they would have at 96 per inch, which ScaleTree can
// then scale up again. The font of w itself is not changed.
void NormaliseFonts(QWidget* w) {
  for (QObject* o : w->children()) {
    auto* child = qobject_cast<QWidget*>(o);
    if (child == nullptr || child->isWindow()) continue;
    // Deepest first: a child inheriting its font would otherwise pick up its parent's converted
    // size and be converted a second time.
    NormaliseFonts(child);
    QFont f = child->font();
    const int ppi = child->logicalDpiY();
    if (ppi <= 0 || ppi == 96) continue;  // at 96 per inch the height stays as it is
    // A 9 point font at 144 per inch is 18 pixels high, and the next line brings it to 12, its
    // height at 96.
    const int height = f.pixelSize() > 0 ? f.pixelSize() : static_cast<int>(std::nearbyint(f.pointSizeF() * ppi / 72));
    f.setPixelSize(std::max(1, ScaledInt(height, 96, ppi)));
    // Setting the font also marks it as the widget's own, which ScaleTree requires before it
    // scales one.
    child->setFont(f);
  }
}

}  // namespace

int ControlPixelsPerInch(const QWidget* AControl) {
  if (AControl == nullptr) return 96;
  const QVariant v = AControl->property(kPixelsPerInchProperty);
  return v.isValid() && v.toInt() > 0 ? v.toInt() : 96;
}

void ScaleForDPI(QWidget* AControl, int ADPI) {
  if (AControl == nullptr || ADPI <= 0) return;
  const int current = ControlPixelsPerInch(AControl);
  if (current == ADPI) return;
  ScaleTree(AControl, ADPI, current, true);
}

void ScaleForCurrentDPI(QWidget* AForm) {
  if (AForm == nullptr) return;
  NormaliseFonts(AForm);
  if (const QScreen* screen = AForm->screen())
    ScaleForDPI(AForm, static_cast<int>(std::nearbyint(screen->logicalDotsPerInchY())));
  QString name = QString::fromLatin1(AForm->metaObject()->className());
  name = name.mid(name.lastIndexOf(':') + 1);
  if (name == "TVgCustomPopupForm") return;
  // Gives 1 for a form that does not carry the scaled mark, and the resize then changes nothing.
  const double scale = GetDPIScale(AForm, 96);
  AForm->resize(static_cast<int>(std::nearbyint(AForm->width() * scale)),
                static_cast<int>(std::nearbyint(AForm->height() * scale)));
}

float GetDPIScale(QObject* AOwner, int ADefaultDPI) {
  QWidget* form = MainForm();
  // A widget is judged by its window, another object by the form it belongs to, and no object by
  // the main form.
  if (auto* control = qobject_cast<QWidget*>(AOwner))
    form = control->window();
  else if (AOwner != nullptr)
    form = GetOwnerForm(AOwner);
  if (form == nullptr || !FormScaled(form)) return 1.0f;
  QScreen* screen = form->screen();
  if (screen == nullptr) return 1.0f;
  // With no default the form's own pixels per inch (those it was laid out at) are the base, not the screen's:
  // measured against the screen the scale would always be 1.
  const double base = ADefaultDPI > 0 ? ADefaultDPI : ControlPixelsPerInch(form);
  if (base <= 0) return 1.0f;
  // A screen of 144 per inch gives 1.5 against a default of 96, but 1 against a form already laid
  // out at 144.
  return static_cast<float>(screen->logicalDotsPerInch() / base);
}

bool IsHighDPIScale(QObject* AOwner, int ADefaultDPI) {
  return GetDPIScale(AOwner, ADefaultDPI) > 1;
}

void GetFonts(TStrings& FontList) {
  // Qt names a family that several foundries provide "Family [foundry]", once for each, and adds generic names
  // ("Sans Serif", "Monospace") that stand for another installed family. The list names each installed family
  // once, by the name a user knows it by.
  QStringList families;
  for (const QString& f : QFontDatabase::families()) {
    const qsizetype foundry = f.lastIndexOf(QLatin1String(" ["));
    if (foundry > 0 && f.endsWith(u']'))
      families.append(f.left(foundry));
    else if (QFontInfo(QFont(f)).family().compare(f, Qt::CaseInsensitive) == 0)
      families.append(f);
  }
  // Sorted first, so a name repeated in another letter case anywhere sits next to its twin and is dropped.
  families.sort(Qt::CaseInsensitive);
  QStringList all;
  for (int i = 0; i < FontList.Count(); ++i) all.append(Q(FontList[i]));
  QString last;
  for (const QString& f : families) {
    if (f.compare(last, Qt::CaseInsensitive) == 0) continue;
    all.append(f);
    last = f;
  }
  // Then the whole list is sorted, the names it held before included.
  std::stable_sort(all.begin(), all.end(),
                   [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  FontList.Clear();
  for (const QString& f : all) FontList.Add(S(f));
}

std::unique_ptr<std::stringstream> ConvertBitmapToJPEGStream(const TPicture& ABitmap, uint32_t ABackgroundColor,
                                                             float AQuality) {
  std::stringstream saved;
  ABitmap.SaveToStream(saved);
  const std::string bytes = saved.str();
  std::string cls;
  if (!FindGraphicClass(bytes.data(), static_cast<int64_t>(bytes.size()), cls)) return nullptr;
  auto out = std::make_unique<std::stringstream>();
  if (cls == "TJPEGImage") {
    // A JPEG passes through byte for byte, so background and quality have no effect on it.
    out->write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return out;
  }
  // Drawn by a graphic of its own class, so every format that class draws converts (a metafile too, which no
  // image reader decodes).
  std::unique_ptr<TGraphic> graphic = CreateGraphicOfClass(cls);
  if (!graphic) return nullptr;
  {
    std::istringstream in(bytes);
    graphic->LoadFromStream(in);
  }
  const int width = graphic->Width(), height = graphic->Height();
  if (width <= 0 || height <= 0) return nullptr;
  const TColor bg = (ABackgroundColor == static_cast<uint32_t>(clNone) || ABackgroundColor == 0xFFFFFFFFu)
                        ? TColor(0xFFFFFF)
                        : ColorToRGB(static_cast<TColor>(ABackgroundColor));
  QImage canvas(width, height, QImage::Format_ARGB32_Premultiplied);
  // TColor holds red in the low byte, so 0x0000FF fills with pure red. JPEG has no alpha: whatever
  // the picture leaves transparent shows this colour.
  canvas.fill(QColor(bg & 0xFF, (bg >> 8) & 0xFF, (bg >> 16) & 0xFF));
  PaintOnImage(canvas, [&](ICanvas& c) { graphic->Draw(c, TRect{0, 0, width, height}); });
  QByteArray jpeg;
  QBuffer buf(&jpeg);
  buf.open(QIODevice::WriteOnly);
  QImageWriter w(&buf, "JPEG");
  // 0.85 becomes 85; 0 is raised to 1 and anything above 1 is held at 100.
  w.setQuality(std::clamp(static_cast<int>(std::nearbyint(AQuality * 100)), 1, 100));
  if (!w.write(canvas.convertToFormat(QImage::Format_RGB32))) return nullptr;
  out->write(jpeg.constData(), jpeg.size());
  return out;
}

// Goes by Unicode category, so besides plain digits it accepts one-character Roman numerals and
// fractions such as one half.
bool IsNumberChar(char32_t AChar) {
  switch (QChar::category(AChar)) {
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
      return true;
    default:
      return false;
  }
}

void InitGraphicsUiLibrary() {
  // Counted, so nested users may each call it: the first call does the work and the others add to
  // the count.
  if (gUiInit++ > 0) return;
  RegisterRasterGraphicFormats();
  RegisterGDIPPictureClasses();
  RegisterHTMLPictureClasses();
  InstallGDIPFillPictures();
  RegisterSmoothControlClasses();
  InstallSmoothControlsAccessibility();
  RegisterDrawingApiClasses();
  // Imported SVG pictures draw through the drawing API.
  InstallSVGRenderer();
  // With no owner the scale is that of the main form, looked up at each call, so SetMainForm may
  // come later than this.
  SetDPIScaleProvider([](int dpi) { return GetDPIScale(static_cast<QObject*>(nullptr), dpi); });
  // The smooth controls' style tones come from the application's widget style; the one it runs now is the
  // platform's own look.
  RememberStartupWidgetStyle();
  SetVisualStyleQuery(ApplicationVisualStyle);
}

void FinalizeGraphicsUiLibrary() {
  // The last matching call undoes the set-up, and surplus calls are ignored, so the count never
  // falls below zero.
  if (gUiInit == 0 || --gUiInit > 0) return;
  // The class registrations have no counterpart here, so a later start-up runs them again and they
  // must bear repetition.
  SetVisualStyleQuery(nullptr);
  SetDPIScaleProvider(nullptr);
  RemoveSVGRenderer();
  RemoveGDIPFillPictures();
  RemoveSmoothControlsAccessibility();
  UnregisterRasterGraphicFormats();
}

}  // namespace tidewell
