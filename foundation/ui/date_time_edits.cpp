#include "foundation/ui/date_time_edits.h"

#include "foundation/date_time_input.h"
#include "platform/resources.h"

#include <QApplication>
#include <QBitmap>
#include <QCalendarWidget>
#include <QImage>
#include <QKeyEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace tidewell {

void RegisterFoundationUiResources();  // generated from foundation/CMakeLists.txt

namespace {

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

QDate ToQDate(TDateTime t) {
  int y, m, d;
  DecodeDate(t, y, m, d);
  return QDate(y, m, d);
}

TDateTime FromQDate(const QDate& d) {
  return EncodeDate(d.year(), d.month(), d.day());
}

// The button's glyph: the bitmap resource "DATEEDITPICKER1713", its lower-left pixel's colour transparent as a
// button glyph's is. Registered with the first picker (the controls' pictures are program data, kept for good).
QPixmap CalendarGlyph() {
  auto bytes = FindResource("DATEEDITPICKER1713", "BITMAP");
  if (!bytes) {
    RegisterFoundationUiResources();
    bytes = FindResource("DATEEDITPICKER1713", "BITMAP");
  }
  QImage image;
  if (!bytes || !image.loadFromData(bytes->data(), static_cast<int>(bytes->size()), "BMP")) return QPixmap();
  QPixmap glyph = QPixmap::fromImage(image);
  glyph.setMask(QBitmap::fromImage(image.createMaskFromColor(image.pixel(0, image.height() - 1), Qt::MaskInColor)));
  return glyph;
}

// The colour of an edit in use (active or not); a disabled edit keeps the style's own look, so that its text
// shows greyed whatever colour the edit had.
void SetBaseColor(QWidget* w, const QColor& color) {
  QPalette pal = w->palette();
  pal.setColor(QPalette::Active, QPalette::Base, color);
  pal.setColor(QPalette::Inactive, QPalette::Base, color);
  w->setPalette(pal);
}

// The user moved on from a control: the focus went from it to something else in its window. A pop-up menu over
// it or another window (of this program or not) taking the turn leaves the focus where it was, to come back to.
bool LeftByTheUser(const QWidget* control) {
  return control->isActiveWindow();
}

}  // namespace

// ---- time ----

TTimeEdit::TTimeEdit(QWidget* parent) : QLineEdit(parent), FFormat(UserFormatSettings()) {
  FValidColor = palette().color(QPalette::Active, QPalette::Base);
  connect(this, &QLineEdit::textChanged, this, [this] {
    Validate();
    if (OnChange) OnChange(this);
  });
  FFocusWatch = connect(qApp, &QApplication::focusChanged, this, &TTimeEdit::FocusChanged);
}

TTimeEdit::~TTimeEdit() {
  // The widget clears its focus as it goes, after this object's members are gone: that is no exit to tell.
  disconnect(FFocusWatch);
}

QString TTimeEdit::TimeString() const {
  // The text the edit writes on exit, which it reads back: the locale's own long form may have words or another
  // separator between the numbers ("10.15.30", "kl. 10.15", "10時15分30秒") that the edit refuses, or drop the
  // seconds, so that the time set into another edit, or saved and loaded with a form, would be lost.
  return FValid ? Q(TimeToEditText(FTime, FFormat)) : QString();
}

QColor TTimeEdit::Color() const {
  return palette().color(QPalette::Active, QPalette::Base);
}

void TTimeEdit::SetColor(const QColor& color) {
  SetBaseColor(this, color);
}

void TTimeEdit::Validate() {
  TDateTime t = FTime;
  switch (CheckTimeText(text().toStdString(), FFormat, t)) {
    case TInputCheck::Empty:
      FValid = false;
      SetColor(FValidColor);
      break;
    case TInputCheck::Valid:
      FTime = t;
      FValid = true;
      SetColor(FValidColor);
      break;
    default:
      FValid = false;
      SetColor(FInvalidColor);
      break;
  }
}

void TTimeEdit::FocusChanged(QWidget* old, QWidget* now) {
  if (old != this || now == this || !LeftByTheUser(this)) return;
  Validate();
  if (!IsBlankInput(text().toStdString())) {
    if (FValid) {
      setText(Q(TimeToEditText(FTime, FFormat)));
    } else {
      SetColor(FInvalidColor);
      if (!FAllowInvalidExit)
        QMetaObject::invokeMethod(
            this, [this] { setFocus(Qt::OtherFocusReason); }, Qt::QueuedConnection);
    }
  }
  if ((FValid || FAllowInvalidExit) && OnExit) OnExit(this);
}

// ---- calendar ----

TDateTimePicker2::TDateTimePicker2(QWidget* parent)
    : QWidget(parent), FPopup(nullptr), FCalendar(nullptr), FDate(FromQDate(QDate::currentDate())) {}

TDateTimePicker2::~TDateTimePicker2() = default;

// The calendar is made when it first drops down: a hidden one would tell a screen reader of its day cells as
// the dates are set, before the window it sits in.
QCalendarWidget* TDateTimePicker2::MonthCalendar() {
  if (FCalendar) return FCalendar;
  FPopup = new QWidget(this, Qt::Popup);
  auto* layout = new QVBoxLayout(FPopup);
  layout->setContentsMargins(0, 0, 0, 0);
  FCalendar = new QCalendarWidget(FPopup);
  layout->addWidget(FCalendar);
  FSettingDate = true;
  FCalendar->setMinimumDate(FMinDate != 0 ? ToQDate(FMinDate) : QDate(100, 1, 1));
  FCalendar->setMaximumDate(FMaxDate != 0 ? ToQDate(FMaxDate) : QDate(9999, 12, 31));
  FCalendar->setSelectedDate(ToQDate(FDate));
  FSettingDate = false;
  FPopup->installEventFilter(this);
  FCalendar->installEventFilter(this);
  // The calendar's table takes the keys.
  for (QWidget* w : FCalendar->findChildren<QWidget*>()) w->installEventFilter(this);
  connect(FCalendar, &QCalendarWidget::selectionChanged, this, [this] {
    if (FSettingDate) return;
    FDate = FromQDate(FCalendar->selectedDate());
    // While the calendar is open the user is still looking: the day is told when it closes.
    if (FDroppedDown) {
      FChangePending = true;
      return;
    }
    if (OnChange) OnChange(this);
  });
  connect(FCalendar, &QCalendarWidget::activated, this, [this] { SetDroppedDown(false); });
  connect(FCalendar, &QCalendarWidget::clicked, this, [this] { SetDroppedDown(false); });
  return FCalendar;
}

void TDateTimePicker2::SetDate(TDateTime date) {
  // The calendar never holds a day outside its limits: a day beyond one is that limit, here as in the month
  // shown, so that the text made of the calendar's date is the day it shows.
  FChangePending = false;  // the day set is the one the edit holds
  FDate = std::floor(date);
  if (FMinDate != 0) FDate = std::max(FDate, std::floor(FMinDate));
  if (FMaxDate != 0) FDate = std::min(FDate, std::floor(FMaxDate));
  if (!FCalendar) return;
  FSettingDate = true;
  FCalendar->setSelectedDate(ToQDate(FDate));
  FSettingDate = false;
}

void TDateTimePicker2::SetMinDate(TDateTime date) {
  FMinDate = date;
  if (FCalendar) {
    // A limit moves the calendar's own day inside it; that is no choice of the user's, so the edit is not told.
    FSettingDate = true;
    FCalendar->setMinimumDate(date != 0 ? ToQDate(date) : QDate(100, 1, 1));
    FDate = FromQDate(FCalendar->selectedDate());
    FSettingDate = false;
  } else {
    SetDate(FDate);
  }
}

void TDateTimePicker2::SetMaxDate(TDateTime date) {
  FMaxDate = date;
  if (FCalendar) {
    // A limit moves the calendar's own day inside it; that is no choice of the user's, so the edit is not told.
    FSettingDate = true;
    FCalendar->setMaximumDate(date != 0 ? ToQDate(date) : QDate(9999, 12, 31));
    FDate = FromQDate(FCalendar->selectedDate());
    FSettingDate = false;
  } else {
    SetDate(FDate);
  }
}

void TDateTimePicker2::SetDroppedDown(bool value) {
  if (value == FDroppedDown) return;
  if (value) {
    MonthCalendar();
    FDateAtOpen = FDate;
    FChangePending = false;
    QWidget* anchor = parentWidget() ? parentWidget() : this;
    FPopup->adjustSize();
    FPopup->move(anchor->mapToGlobal(QPoint(0, anchor->height())));
    FPopup->show();
    FCalendar->setFocus(Qt::PopupFocusReason);
  } else if (FPopup) {
    FPopup->hide();
  }
}

bool TDateTimePicker2::eventFilter(QObject* watched, QEvent* e) {
  if (watched == FPopup) {
    if (e->type() == QEvent::Show) FDroppedDown = true;
    if (e->type() == QEvent::Hide) {
      FDroppedDown = false;
      // Closed (by a pick, Enter, the button or a click elsewhere): the day moved to is applied now.
      if (FChangePending) {
        FChangePending = false;
        if (OnChange) OnChange(this);
      }
    }
    return false;
  }
  if (e->type() == QEvent::KeyPress && FDroppedDown) {
    int key = static_cast<QKeyEvent*>(e)->key();
    int vk = key == Qt::Key_Escape ? VK_ESCAPE : (key == Qt::Key_Return || key == Qt::Key_Enter) ? VK_RETURN : key;
    if (OnKeyDown) OnKeyDown(this, vk);
    if (vk == VK_ESCAPE && FChangePending) {
      // Escape drops the days moved through: the calendar goes back to the day it opened on.
      FChangePending = false;
      SetDate(FDateAtOpen);
    }
    if (vk == VK_ESCAPE || vk == VK_RETURN) {
      // These keys close the calendar; their release then reaches the picker itself.
      SetDroppedDown(false);
      if (OnKeyUp) OnKeyUp(this, vk);
      return true;
    }
  }
  return false;
}

// ---- date ----

TDateEditPicker::TDateEditPicker(QWidget* parent) : QWidget(parent), FFormat(UserFormatSettings()) {
  setAutoFillBackground(false);
  Calendar = new TDateTimePicker2(this);
  Calendar->setFocusPolicy(Qt::NoFocus);
  Calendar->OnChange = [this](QObject*) { DateEdit->setText(Q(DateToEditText(Calendar->Date(), FFormat))); };
  Calendar->OnKeyUp = [this](QObject*, int key) {
    if (key == VK_RETURN) DateEdit->setFocus(Qt::OtherFocusReason);
    if (key == VK_ESCAPE) {
      DateEdit->setText(FSaveText);
      DateEdit->setFocus(Qt::OtherFocusReason);
    }
  };
  CalBtn = new QToolButton(this);
  CalBtn->setFocusPolicy(Qt::NoFocus);
  SetGlyph(CalendarGlyph());
  connect(CalBtn, &QToolButton::clicked, this, [this] { ToggleCalendar(); });
  DateEdit = new QLineEdit(this);
  DateEdit->setMaxLength(12);
  DateEdit->setAttribute(Qt::WA_InputMethodEnabled, false);
  DateEdit->installEventFilter(this);
  connect(DateEdit, &QLineEdit::textChanged, this, [this] {
    Validate();
    if (OnChange) OnChange(this);
  });
  CalBtn->raise();
  setFocusProxy(DateEdit);
  FFocusWatch = connect(qApp, &QApplication::focusChanged, this, &TDateEditPicker::FocusChanged);
  SetHint("%DATEFORMAT%");
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  SetBounds(x(), y(), 150, DateEdit->sizeHint().height());
  // A derived picker does not exist yet while this constructor runs: its own SetBounds gets the bounds given
  // here as soon as the program turns to its events.
  QMetaObject::invokeMethod(
      this, [this] { SetBounds(x(), y(), width(), height()); }, Qt::QueuedConnection);
}

TDateEditPicker::~TDateEditPicker() {
  // The edit gives up the focus only once the picker's members are gone (the widget's own clean-up): the picker
  // has no exit to tell then.
  disconnect(FFocusWatch);
}

void TDateEditPicker::SetFormatSettings(const TFormatSettings& fs) {
  FFormat = fs;
  SetHintFromFormat();
  Validate();
}

bool TDateEditPicker::IsEmpty() const {
  // The test Validate applies: a text it takes for blank is shown and left as one.
  return IsBlankInput(DateEdit->text().toStdString());
}

QString TDateEditPicker::DateString() const {
  return FValid ? Q(DateToEditText(FDate, FFormat)) : QString();
}

void TDateEditPicker::SetDate(TDateTime date) {
  DateEdit->setText(Q(DateToEditText(date, FFormat)));
  if (Calendar->DroppedDown()) Calendar->SetDate(FDate);
}

void TDateEditPicker::SetGlyph(const QPixmap& glyph) {
  FGlyph = glyph;
  CalBtn->setIcon(QIcon(glyph));
}

void TDateEditPicker::SetHint(const QString& hint) {
  FHint = hint;
  SetHintFromFormat();
}

void TDateEditPicker::SetHintFromFormat() {
  QString h = FHint;
  int at = h.indexOf("%DATEFORMAT%");
  // The layout the edit reads and writes: the locale's own may have words the edit does not read.
  if (at >= 0) h.replace(at, 12, Q(DateEditFormat(FFormat)));
  setToolTip(h);
}

QColor TDateEditPicker::Color() const {
  return DateEdit->palette().color(QPalette::Active, QPalette::Base);
}

void TDateEditPicker::SetEditColor(const QColor& color) {
  SetBaseColor(DateEdit, color);
}

void TDateEditPicker::Loaded() {
  FLoading = false;
  // The edit's height: its natural one when auto-sizing, else the picker's own (SetBounds sees to both).
  SetBounds(x(), y(), width(), DateEdit->height());
  SetHintFromFormat();
}

void TDateEditPicker::SetReadOnly(bool value) {
  DateEdit->setReadOnly(value);
}

void TDateEditPicker::SetAutoSize(bool value) {
  FAutoSize = value;
  SetBounds(x(), y(), width(), DateEdit->height());
}

void TDateEditPicker::SetBounds(int left, int top, int width, int height) {
  if (FAutoSize) height = DateEdit->sizeHint().height();
  const bool nested = FInSetBounds;
  FInSetBounds = true;
  setGeometry(left, top, width, height);
  FInSetBounds = nested;
  FBounds = geometry();
  PlaceChildren();
}

QSize TDateEditPicker::sizeHint() const {
  return QSize(150, FAutoSize ? DateEdit->sizeHint().height() : height());
}

void TDateEditPicker::moveEvent(QMoveEvent* e) {
  QWidget::moveEvent(e);
  FollowOutsideGeometry();
}

void TDateEditPicker::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  FollowOutsideGeometry();
}

void TDateEditPicker::FollowOutsideGeometry() {
  // A new place or size from outside goes through SetBounds, so that a derived picker's own version sees it; a
  // layout that moves and resizes at once sends both events for one geometry, which reaches SetBounds once. The
  // picker's own setGeometry in SetBounds only needs its children placed.
  const QRect g = geometry();
  if (FInSetBounds || g == FBounds)
    PlaceChildren();
  else
    SetBounds(g.x(), g.y(), g.width(), g.height());
}

void TDateEditPicker::PlaceChildren() {
  int side = height();
  CalBtn->setGeometry(width() - side, 0, side, side);
  DateEdit->setGeometry(0, 0, std::max(0, width() - side - 2), FAutoSize ? DateEdit->sizeHint().height() : height());
  // Only the calendar's drop-down is ever seen: the control itself hides behind the button.
  Calendar->setGeometry(width() - 10, 0, 10, 10);
  Calendar->lower();
}

void TDateEditPicker::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::FontChange) {
    DateEdit->setFont(font());
    SetBounds(x(), y(), width(), DateEdit->height());
  }
}

void TDateEditPicker::SetFocus() {
  DateEdit->setFocus(Qt::OtherFocusReason);
}

void TDateEditPicker::ToggleCalendar() {
  if (ReadOnly()) {
    SetFocus();
    return;
  }
  if (Calendar->DroppedDown()) {
    SetFocus();
  } else {
    FSaveText = DateEdit->text();
    // The day as the edit reads it (digits alone, a trailing separator), also beyond a limit: the calendar then
    // opens on that limit.
    TDateTime d;
    if (CheckDateText(DateEdit->text().toStdString(), FFormat, 0, 0, d) == TInputCheck::Valid) Calendar->SetDate(d);
    DateEdit->setText(Q(DateToEditText(Calendar->Date(), FFormat)));
  }
  Calendar->SetDroppedDown(!Calendar->DroppedDown());
}

bool TDateEditPicker::eventFilter(QObject* watched, QEvent* e) {
  // The edit opens its input method again whenever it turns writable; a date needs none (it would give
  // full-width digits the edit refuses).
  if (watched == DateEdit && e->type() == QEvent::ReadOnlyChange)
    DateEdit->setAttribute(Qt::WA_InputMethodEnabled, false);
  if (watched == DateEdit && e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_PageDown) {
    ToggleCalendar();
    return true;
  }
  return QWidget::eventFilter(watched, e);
}

void TDateEditPicker::Validate() {
  // The picker's own colour is the window colour of an edit (that of an enabled one: the picker may be disabled
  // while its text is set).
  const QColor parentColor = palette().color(QPalette::Active, QPalette::Base);
  TDateTime d = FDate;
  switch (CheckDateText(DateEdit->text().toStdString(), FFormat, MinDate(), MaxDate(), d)) {
    case TInputCheck::Empty:
    case TInputCheck::Rejected:
      FValid = false;
      SetEditColor(parentColor);
      break;
    case TInputCheck::Valid:
      FDate = d;
      FValid = true;
      SetEditColor(parentColor);
      break;
    case TInputCheck::Invalid:
      FValid = false;
      SetEditColor(FInvalidColor);
      break;
  }
}

bool TDateEditPicker::Owns(const QWidget* w) const {
  for (; w; w = w->parentWidget()) {
    if (w == this) return true;
  }
  return false;
}

void TDateEditPicker::FocusChanged(QWidget* old, QWidget* now) {
  // Leaving the picker: the focus goes from its edit (or its calendar) to something outside it.
  if (!old || !Owns(old) || Owns(now) || !LeftByTheUser(this)) return;
  Validate();
  if (!IsEmpty()) {
    if (FValid) {
      DateEdit->setText(Q(DateToEditText(FDate, FFormat)));
    } else {
      SetEditColor(FInvalidColor);
      if (!FAllowInvalidExit)
        QMetaObject::invokeMethod(
            this, [this] { SetFocus(); }, Qt::QueuedConnection);
    }
  }
  if ((FValid || FAllowInvalidExit) && OnExit) OnExit(this);
}

}  // namespace tidewell
