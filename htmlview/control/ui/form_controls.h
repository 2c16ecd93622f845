#pragma once

// The window controls of a viewer's forms and embedded controls: Qt widgets on the viewer's painting surface
// (edits, memos, lists, drop-downs, check boxes, radio buttons on their own panels, buttons, panels, progress
// bars and meters, nested viewers for inline frames), made once per control when the document is built and
// freed with it. Painting moves each drawn widget to its place; widgets not drawn are parked out of sight at
// x = -4000 (still reachable by Tab) or hidden. The viewer part: the posted form submission (1124) and
// OnFormSubmit, the object and panel events, the inline-frame viewers (nested at most 8 deep), the form data
// kept with history entries.

#include <QCheckBox>
#include <QFrame>
#include <QPointer>
#include <QProgressBar>
#include <QRadioButton>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "htmlview/control/ui/forms_viewer.h"
#include "htmlview/document/ht_document.h"
#include "htmlview/forms/embedded.h"
#include "htmlview/forms/forms.h"

class QImage;

namespace tidewell::htmlview {

class TDocViewer;
class TPanelObj;

// The panel of a panel or object element; the host fills it, and hides it by writing Visible or the Qt way
// (hide, show, setVisible): either way is one state, which the viewer keeps when it draws the page. The viewer
// itself hides a panel scrolled out of sight through ShowOnPage, apart from the host's wish, so the panel is on
// screen only while both want it.
class ThvPanel : public QFrame {
  Q_OBJECT
 public:
  using QFrame::QFrame;
  bool Visible() const { return FVisible; }
  void SetVisible(bool value) {
    if (value != FVisible) setVisible(value);
  }
  void setVisible(bool visible) override {
    FVisible = visible;
    QFrame::setVisible(FVisible && FOnPage);
  }
  // The viewer's: whether the page shows the panel where it now stands.
  void ShowOnPage(bool value) {
    FOnPage = value;
    QFrame::setVisible(FVisible && FOnPage);
  }

 private:
  bool FVisible = true;
  bool FOnPage = true;
};

// A meter: a progress bar that keeps the meter's limits and colours (Low, High, Optimum, LowColor, HighColor: a
// host that holds the window writes them here) and colours its bar by them. The meter's range and position are
// the bar's own, so whatever a host does to the bar, the colour and Position follow what the bar shows.
class ThvMeter : public QProgressBar, public TMeterState {
  Q_OBJECT
 public:
  explicit ThvMeter(QWidget* parent = nullptr);
  // The bar's value; a bar Qt emptied (a range that no longer held its value) reads as its minimum.
  double Position() const override { return std::max(value(), minimum()); }
  // Moves the bar (within its range).
  void SetPosition(double value) override;
  // The bar's range is the meter's: a host that widens the bar widens the meter.
  double Min() const override { return minimum(); }
  double Max() const override { return FNoRoom && maximum() == minimum() + 1 ? minimum() : maximum(); }
  // A value the new range no longer holds moves to its nearer end, as the meter's position does.
  void SetRange(double min, double max) override;
  // The bar's own range setters, as the meter's: Qt's would empty a bar whose value the range no longer holds.
  void setRange(int minimum, int maximum) { SetRange(minimum, maximum); }
  void setMinimum(int minimum) { SetRange(minimum, std::max<double>(Max(), minimum)); }
  void setMaximum(int maximum) { SetRange(std::min<double>(Min(), maximum), maximum); }
  // Paints the bar in a colour.
  void SetBarColor(TColor value);
  TColor ShownColor() const { return FShownColor; }

 protected:
  void UpdateBarColor() override { SetBarColor(BarColor()); }
  // A range Qt changed behind the meter's back may have moved the value: the colour is brought up to date.
  void paintEvent(QPaintEvent* event) override;

 private:
  TColor FShownColor = NoColor;
  bool FNoRoom = false;  // the range had no room: the bar runs one unit and stays empty
};

// The window of a form's check box.
class TFormCheckBox : public QCheckBox {
  Q_OBJECT
 public:
  using QCheckBox::QCheckBox;
};

// The window of a form's radio button. IDName is its control's name: the arrow keys move among the buttons
// of that name.
class TFormRadioButton : public QRadioButton {
  Q_OBJECT
 public:
  using QRadioButton::QRadioButton;
  std::u16string IDName;
};

// The panel a radio button stands on alone, so that radio buttons of different groups never uncheck each
// other. The button fills it; moving or sizing the control moves or sizes the panel.
class TFormRadioPanel : public QWidget {
  Q_OBJECT
 public:
  explicit TFormRadioPanel(QWidget* parent);
  TFormRadioButton* Button;

 protected:
  void resizeEvent(QResizeEvent* event) override;
};

// Widgets made and freed since the program started (a benchmark counter).
long FormWidgetsCreated();
long FormWidgetsDestroyed();

// The widget behind an IFormWidget of this viewer layer; none for the plain stand-in.
QWidget* NativeWidget(IFormWidget* widget);

// A form control's window and the style elements: for an element left out, the control keeps the widget
// style's own colours for the roles that element stands for (client: the control's backgrounds; font: its
// text; border: its 3-D shades); the roles of the elements in the set follow the application's palette.
void ApplyFormStyleElements(QWidget* widget, TStyleElements elements);

class TViewerForms : public IFormWidgetFactory {
 public:
  using TFormSubmitEvent =
      std::function<void(TDocViewer* sender, const std::u16string& action, const std::u16string& target,
                         const std::u16string& encType, const std::u16string& method,
                         std::vector<std::u16string> results)>;
  using TObjectEvent = std::function<void(TDocViewer* sender, TFormControlObj* obj, const std::u16string& attribute)>;
  using TFileBrowseEvent = std::function<void(TDocViewer* sender, TFormControlObj* obj, std::u16string& s)>;
  using TPanelCreateEvent = std::function<void(TDocViewer* sender, const std::u16string& name,
                                               const std::u16string& type, const std::u16string& src,
                                               ThvPanel* panel)>;
  using TPanelDestroyEvent = std::function<void(TDocViewer* sender, ThvPanel* panel)>;
  using TPanelPrintEvent = std::function<void(TDocViewer* sender, ThvPanel* panel, QImage& bitmap)>;
  using TObjectTagEvent = std::function<void(TDocViewer* sender, ThvPanel* panel,
                                             const std::vector<std::u16string>& attributes,
                                             const std::vector<std::u16string>& params, bool& wantPanel)>;
  using TCreateIFrameControlEvent = std::function<TDocViewer*(TDocViewer* sender, QWidget* owner)>;

  static constexpr int kMaxFrameNesting = 8;

  // frameLevel: how deep the viewer sits inside inline frames (0 for a top viewer).
  TViewerForms(IFormsViewer& viewer, int frameLevel);
  ~TViewerForms() override;

  // IFormWidgetFactory
  std::unique_ptr<IFormWidget> CreateWidget(TFormWidgetKind kind) override;
  std::u16string ExpandFrameName(const std::u16string& src) override;
  bool FramesMayLoad() const override { return FFrameLevel < kMaxFrameNesting; }

  // The viewer of an inline frame: the host's (OnCreateIFrameControl) or a new viewer with this viewer's
  // settings, on the painting surface, out of sight.
  IFormsViewer* CreateIFrameControl();
  // How deep this viewer sits inside inline frames (0 for a top viewer). A frame's viewer, whoever made it and
  // whatever its parent when it was made, sits one level below the viewer whose frame it shows.
  int FrameLevel() const { return FFrameLevel; }
  void SetFrameLevel(int level) { FFrameLevel = level; }

  // Events. Writing OnFormSubmit installs the document's submit hook (a submission is posted as message
  // 1124 and reported from there); clearing it removes the hook, and a submission then reports nothing.
  void SetOnFormSubmit(TFormSubmitEvent handler);
  const TFormSubmitEvent& OnFormSubmit() const { return FOnFormSubmit; }
  TObjectEvent OnObjectClick, OnObjectFocus, OnObjectBlur, OnObjectChange;
  TFileBrowseEvent OnFileBrowse;
  TPanelCreateEvent OnPanelCreate;
  TPanelDestroyEvent OnPanelDestroy;
  TPanelPrintEvent OnPanelPrint;
  TObjectTagEvent OnObjectTag;
  TCreateIFrameControlEvent OnCreateIFrameControl;
  std::function<void(TDocViewer* sender, const std::u16string& src, std::u16string& result)> OnExpandName;

  // The form data of the shown document (one list per form), as history keeps it; Set restores it.
  TFormData GetFormData() const;
  void SetFormData(const TFormData& data);

  // The viewer's hooks: a left click at document point (x, y) (true when it hit an image input,
  // which then takes the click); a posted submission arrived; a paint ended.
  bool ImageInputClick(int x, int y);
  void HandleSubmit();
  void AfterPaint();

 private:
  void InstallHooks();
  TDocumentForms& Forms() const;
  bool Processing() const;
  TDocViewer* Sender() const { return FViewer->FormsSender(); }

  IFormsViewer* FViewer;
  int FFrameLevel = 0;
  TFormSubmitEvent FOnFormSubmit;
  struct TPending {
    std::u16string Action, Target, EncType, Method;
    std::vector<std::u16string> Results;
  };
  std::vector<TPending> FPending;
};

}  // namespace tidewell::htmlview
