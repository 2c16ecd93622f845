#pragma once

// Edits for a time of day and for a date (with a drop-down month calendar) that take loose typing, show an
// invalid text in a warning colour and rewrite the text in the standard form when the focus leaves.

#include "foundation/date_time.h"
#include "foundation/number_text.h"
#include "foundation/ui/component_tree.h"

#include <QColor>
#include <QLineEdit>
#include <QPixmap>
#include <QWidget>

#include <functional>

class QCalendarWidget;
class QToolButton;

namespace tidewell {

using TKeyEvent = std::function<void(QObject* sender, int key)>;

// Windows' key codes, which the key events report.
inline constexpr int VK_RETURN = 13;
inline constexpr int VK_ESCAPE = 27;
inline constexpr int VK_NEXT = 34;  // Page Down

// A time of day typed as "12:34:56", "123456", "10 pm"...
class TTimeEdit : public QLineEdit {
  Q_OBJECT
  Q_PROPERTY(bool AllowInvalidExit READ AllowInvalidExit WRITE SetAllowInvalidExit)
  Q_PROPERTY(QColor InvalidColor READ InvalidColor WRITE SetInvalidColor)
  Q_PROPERTY(QString TimeString READ TimeString WRITE SetTimeString)
 public:
  // Class-scoped: the drawing layer names a different TNotifyEvent at namespace scope.
  using TNotifyEvent = std::function<void(QObject* sender)>;
  explicit TTimeEdit(QWidget* parent = nullptr);
  ~TTimeEdit() override;

  // The regional settings the texts follow (the user's locale unless set).
  void SetFormatSettings(const TFormatSettings& fs) { FFormat = fs; }
  const TFormatSettings& FormatSettings() const { return FFormat; }

  bool Valid() const { return FValid; }
  TDateTime Time() const { return FTime; }
  // The time in the regional format when valid, else empty. Setting it sets the text.
  QString TimeString() const;
  void SetTimeString(const QString& text) { setText(text); }
  bool AllowInvalidExit() const { return FAllowInvalidExit; }
  void SetAllowInvalidExit(bool value) { FAllowInvalidExit = value; }
  QColor InvalidColor() const { return FInvalidColor; }
  void SetInvalidColor(const QColor& color) { FInvalidColor = color; }
  QColor Color() const;

  TNotifyEvent OnChange;  // after each text change, once the text is validated
  // When the focus leaves for another control of the window (not for a pop-up menu or another window) with a
  // valid text, or invalid exits are allowed.
  TNotifyEvent OnExit;

 private:
  void Validate();
  void SetColor(const QColor& color);
  void FocusChanged(QWidget* old, QWidget* now);

  bool FValid = false;
  bool FAllowInvalidExit = true;
  QColor FInvalidColor = QColor(255, 0, 0);
  QColor FValidColor;
  TDateTime FTime = 0;
  TFormatSettings FFormat;
  QMetaObject::Connection FFocusWatch;
};

// The drop-down month calendar of a date picker: a small control whose calendar opens as a pop-up.
class TDateTimePicker2 : public QWidget {
  Q_OBJECT
 public:
  // Class-scoped: the drawing layer names a different TNotifyEvent at namespace scope.
  using TNotifyEvent = std::function<void(QObject* sender)>;
  explicit TDateTimePicker2(QWidget* parent = nullptr);
  ~TDateTimePicker2() override;

  TDateTime Date() const { return FDate; }
  void SetDate(TDateTime date);
  TDateTime MinDate() const { return FMinDate; }
  void SetMinDate(TDateTime date);
  TDateTime MaxDate() const { return FMaxDate; }
  void SetMaxDate(TDateTime date);

  bool DroppedDown() const { return FDroppedDown; }
  // Opens or closes the calendar; the state follows when the calendar has opened or closed.
  void SetDroppedDown(bool value);
  // The month calendar, made on first use (its first drop-down).
  QCalendarWidget* MonthCalendar();

  // The user moved the calendar to another date; while it is open, once when it closes (not on Escape).
  TNotifyEvent OnChange;
  TKeyEvent OnKeyDown;
  // A key released in the calendar; Enter and Escape close it first.
  TKeyEvent OnKeyUp;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  QWidget* FPopup;
  QCalendarWidget* FCalendar;
  TDateTime FDate;
  TDateTime FMinDate = 0;
  TDateTime FMaxDate = 0;
  bool FDroppedDown = false;
  bool FSettingDate = false;
  bool FChangePending = false;  // the user moved to another day while the calendar is open
  TDateTime FDateAtOpen = 0;
};

// A date typed as "31.01.2024", "310124", "2024-03-"... with a button (or Page Down) that opens a month
// calendar. Loaded, SetBounds, SetFocus, SetAutoSize and SetReadOnly are virtual: a derived picker's own versions
// are the ones the picker and its users reach.
class TDateEditPicker : public QWidget, public IComponentLoad {
  Q_OBJECT
  Q_PROPERTY(QPixmap Glyph READ Glyph WRITE SetGlyph)
  Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
  Q_PROPERTY(bool AllowInvalidExit READ AllowInvalidExit WRITE SetAllowInvalidExit)
  Q_PROPERTY(QColor InvalidColor READ InvalidColor WRITE SetInvalidColor)
  Q_PROPERTY(QString DateString READ DateString WRITE SetDateString)
  Q_PROPERTY(double Date READ Date WRITE SetDate)
  Q_PROPERTY(double MaxDate READ MaxDate WRITE SetMaxDate)
  Q_PROPERTY(double MinDate READ MinDate WRITE SetMinDate)
  Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
  Q_PROPERTY(QString Hint READ Hint WRITE SetHint)
 public:
  // Class-scoped: the drawing layer names a different TNotifyEvent at namespace scope.
  using TNotifyEvent = std::function<void(QObject* sender)>;
  explicit TDateEditPicker(QWidget* parent = nullptr);
  ~TDateEditPicker() override;

  QLineEdit* DateEdit;
  QToolButton* CalBtn;
  TDateTimePicker2* Calendar;

  void SetFormatSettings(const TFormatSettings& fs);
  const TFormatSettings& FormatSettings() const { return FFormat; }

  bool Valid() const { return FValid; }
  TDateTime Date() const { return FDate; }
  // Sets the text to the date in the regional short format (and moves an open calendar there).
  void SetDate(TDateTime date);
  QString DateString() const;
  // No date typed: the text is empty or spaces only, of any kind.
  bool IsEmpty() const;
  void SetDateString(const QString& text) { DateEdit->setText(text); }
  TDateTime MinDate() const { return Calendar->MinDate(); }
  void SetMinDate(TDateTime date) { Calendar->SetMinDate(date); }
  TDateTime MaxDate() const { return Calendar->MaxDate(); }
  void SetMaxDate(TDateTime date) { Calendar->SetMaxDate(date); }
  bool ReadOnly() const { return DateEdit->isReadOnly(); }
  virtual void SetReadOnly(bool value);
  bool AutoSize() const { return FAutoSize; }
  virtual void SetAutoSize(bool value);
  bool AllowInvalidExit() const { return FAllowInvalidExit; }
  void SetAllowInvalidExit(bool value) { FAllowInvalidExit = value; }
  QColor InvalidColor() const { return FInvalidColor; }
  void SetInvalidColor(const QColor& color) { FInvalidColor = color; }
  QPixmap Glyph() const { return FGlyph; }
  void SetGlyph(const QPixmap& glyph);
  // The hint; its first "%DATEFORMAT%" shows the layout the edit reads and writes, the regional short date
  // format in numbers ("dd/mm/yyyy" where the region writes "dd/mm/yy", "yyyy-mm-dd" for "yyyy年mm月dd日").
  QString Hint() const { return toolTip(); }
  void SetHint(const QString& hint);
  void SetHintFromFormat();
  // The edit's colour.
  QColor Color() const;

  // Set-up complete (ComponentsLoaded): the height follows the edit's, and the hint shows the regional short date
  // format.
  void Loaded() override;
  bool IsLoading() const override { return FLoading; }
  virtual void SetBounds(int left, int top, int width, int height);
  QSize sizeHint() const override;
  virtual void SetFocus();
  // Opens the calendar when it is closed and closes it when it is open (button click, Page Down).
  void ToggleCalendar();

  TNotifyEvent OnChange;  // after each text change, once the text is validated
  // When the focus leaves for another control of the window (not for a pop-up menu or another window) with a
  // valid text, or invalid exits are allowed.
  TNotifyEvent OnExit;

 protected:
  void moveEvent(QMoveEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  // A place or size given from outside (a layout, the window) goes through SetBounds, once per change.
  void FollowOutsideGeometry();
  void Validate();
  void SetEditColor(const QColor& color);
  void FocusChanged(QWidget* old, QWidget* now);
  bool Owns(const QWidget* w) const;
  void PlaceChildren();

  QString FSaveText;
  bool FValid = false;
  bool FAllowInvalidExit = true;
  bool FAutoSize = true;
  bool FLoading = true;
  bool FInSetBounds = false;  // SetBounds is giving the picker its geometry
  QRect FBounds;              // the geometry SetBounds gave the picker last
  QColor FInvalidColor = QColor(255, 0, 0);
  TDateTime FDate = 0;
  TFormatSettings FFormat;
  QPixmap FGlyph;
  QString FHint;  // as set, before the date format is put in
  QMetaObject::Connection FFocusWatch;
};

}  // namespace tidewell
