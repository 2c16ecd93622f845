#include "htmlview/control/ui/form_controls.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QImage>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTextBlock>
#include <QTextLayout>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <initializer_list>

#include "htmlview/control/ui/ht_bitmap.h"
#include "htmlview/control/viewer_types.h"
#include "htmlview/forms/embedded.h"
#include "htmlview/images/image_obj.h"
#include "htmlview/images/ui/image_decoders_ui.h"
#include "htmlview/text/font_cache.h"
#include "platform/ui/painter_canvas.h"
#include "platform/ui/posted_message.h"

namespace tidewell::htmlview {

namespace {

std::atomic<long> gCreated{0}, gDestroyed{0};

std::u16string FormToU16(const QString& s) {
  return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size()));
}
QString FormToQ(std::u16string_view s) {
  return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

int ShiftOf(Qt::KeyboardModifiers m) {
  return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::AltModifier ? 2 : 0) | (m & Qt::ControlModifier ? 4 : 0);
}

// The platform's virtual key of a Qt key (the keys the forms look at).
int VirtualKey(int key) {
  switch (key) {
    case Qt::Key_Left:
      return 37;
    case Qt::Key_Up:
      return 38;
    case Qt::Key_Right:
      return 39;
    case Qt::Key_Down:
      return 40;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return 13;
    default:
      return key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde ? key : 0;
  }
}

// The application's style, except that a password shows "*" for each character.
class TPasswordStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* answer) const override {
    if (hint == SH_LineEdit_PasswordCharacter) return '*';
    return QProxyStyle::styleHint(hint, option, widget, answer);
  }
};

// One style for every password edit, freed with the application (after its windows).
QStyle* PasswordStyle() {
  static QPointer<QStyle> style;
  if (!style) {
    style = new TPasswordStyle;
    style->setParent(QApplication::instance());
  }
  return style;
}

// A drop-down that reports its list dropping down, as a click.
class TFormComboBox : public ThtComboBox {
 public:
  using ThtComboBox::ThtComboBox;
  std::function<void()> OnDropDown;
  void showPopup() override {
    const QPointer<TFormComboBox> self(this);
    if (OnDropDown) OnDropDown();
    // A handler that loaded another page took this drop-down off the page.
    if (self && isVisible()) ThtComboBox::showPopup();
  }
};

class TQtFormWidget;
void DrawImageOnCanvas(const QImage& image, ICanvas& canvas, int x, int y, int width, int height);
QImage WidgetPicture(QWidget& widget);

// Focus, keys and mouse moves of a widget reach its node through this filter.
class TWidgetEventFilter : public QObject {
 public:
  explicit TWidgetEventFilter(TQtFormWidget* owner) : FOwner(owner) {}
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool ClickedText(QWidget* w, QEvent* event);
  TQtFormWidget* FOwner;
};

class TQtFormWidget : public IFormWidget {
 public:
  TQtFormWidget(TFormWidgetKind kind, QWidget* parent, IFormsViewer* frameViewer);
  ~TQtFormWidget() override;
  TFormWidgetKind Kind() const override { return FKind; }
  bool OnScreen() const override { return true; }
  QWidget* Outer() const { return FOuter; }
  QWidget* Inner() const { return FInner; }
  IFormsViewer* FrameViewer() const { return FFrame; }
  // The viewer's drawing surface the control lies on.
  QWidget* Surface() const { return FSurface; }

  int Left() const override { return FOuter ? FOuter->x() : 0; }
  int Top() const override { return FOuter ? FOuter->y() : 0; }
  int Width() const override { return FOuter ? FOuter->width() : 0; }
  int Height() const override { return FOuter ? FOuter->height() : 0; }
  void SetBounds(int left, int top, int width, int height) override {
    if (FOuter) FOuter->setGeometry(left, top, std::max(width, 0), std::max(height, 0));
  }
  // A frame's viewer is sized where it is made: by the host, or as the viewer's own frame viewer.
  bool HasOwnSize() const override { return FKind == fwFrame && FOuter; }
  bool Visible() const override { return FOuter && !FOuter->isHidden(); }
  void SetVisible(bool value) override {
    if (!FOuter || FKind == fwFrame) return;
    // A panel's own visibility is the host's: the page only shows or hides it where it stands.
    if (auto* p = qobject_cast<ThvPanel*>(FOuter))
      p->ShowOnPage(value);
    else
      FOuter->setVisible(value);
  }
  bool Enabled() const override { return FOuter && FOuter->isEnabled(); }
  void SetEnabled(bool value) override {
    if (FOuter) FOuter->setEnabled(value);
  }
  bool TabStop() const override { return FInner && (FInner->focusPolicy() & Qt::TabFocus); }
  void SetTabStop(bool value) override {
    if (FInner && FKind != fwPanel && FKind != fwProgress && FKind != fwMeter && FKind != fwFrame)
      FInner->setFocusPolicy(value ? Qt::StrongFocus : Qt::ClickFocus);
  }
  bool Focused() const override { return FInner && FInner->hasFocus(); }
  void SetFocus() override {
    if (FInner) FInner->setFocus(Qt::OtherFocusReason);
  }
  TColor Color() const override {
    if (FKind != fwPanel || !FInner) return FColor;
    // A host holds the panel itself and colours it as any window, through its palette or its style sheet (a
    // polished widget has the sheet's background in its palette): the panel's colour is the one it is painted in.
    FInner->ensurePolished();
    const QColor c = FInner->palette().color(FInner->backgroundRole());
    return static_cast<TColor>(c.red() | (c.green() << 8) | (c.blue() << 16));
  }
  void SetColor(TColor value) override {
    FColor = value;
    if (!FInner || value == NoColor) return;
    QPalette p = FInner->palette();
    p.setColor(QPalette::Base, ToQColor(value));
    p.setColor(QPalette::Window, ToQColor(value));
    // A drop-down list is drawn as a button.
    if (FKind == fwCombo) p.setColor(QPalette::Button, ToQColor(value));
    FInner->setPalette(p);
    if (FKind == fwPanel) FInner->setAutoFillBackground(true);
    if (FKind == fwRadio && FOuter && FOuter != FInner) {
      // The radio button's panel shows the colour around the button.
      FOuter->setPalette(p);
      FOuter->setAutoFillBackground(true);
    }
  }
  void SetFont(const ThtFont& font) override {
    if (!FInner) return;
    QFont f(FormToQ(font.Name));
    f.setPixelSize(std::max(1, std::abs(font.Height)));
    f.setBold(font.Style & fsBold);
    f.setItalic(font.Style & fsItalic);
    f.setUnderline(font.Style & fsUnderline);
    FInner->setFont(f);
  }
  void SetName(const std::u16string& value) override {
    if (FInner) FInner->setObjectName(FormToQ(value));
    if (auto* r = qobject_cast<TFormRadioButton*>(FInner)) r->IDName = value;
  }
  void SetBorder(bool value) override {
    if (auto* e = qobject_cast<QLineEdit*>(FInner)) e->setFrame(value);
    if (auto* f = qobject_cast<QFrame*>(FInner)) f->setFrameShape(value ? QFrame::StyledPanel : QFrame::NoFrame);
  }
  void SetPassword(bool value) override {
    auto* e = qobject_cast<QLineEdit*>(FInner);
    if (!e) return;
    e->setEchoMode(value ? QLineEdit::Password : QLineEdit::Normal);
    if (value) e->setStyle(PasswordStyle());
  }
  void SetReadOnly(bool value) override {
    if (auto* e = qobject_cast<QLineEdit*>(FInner)) e->setReadOnly(value);
    if (auto* m = qobject_cast<QPlainTextEdit*>(FInner)) m->setReadOnly(value);
  }
  void SetMaxLength(int value) override {
    if (auto* e = qobject_cast<ThtEdit*>(FInner)) e->SetMaxLength(value);
    if (auto* m = qobject_cast<ThtMemo*>(FInner)) m->SetMaxLength(value);
  }
  void SetPlaceholder(const std::u16string& value) override {
    if (auto* e = qobject_cast<QLineEdit*>(FInner)) e->setPlaceholderText(FormToQ(value));
    // A memo draws its hint lines itself, and only while it does not have the focus.
    if (FKind == fwMemo)
      static_cast<ThtMemo*>(FInner.data())
          ->SetTextHint(value.empty() ? std::vector<std::u16string>{} : TextLines(value));
    if (auto* c = qobject_cast<QComboBox*>(FInner)) c->setPlaceholderText(FormToQ(value));
  }
  void SetWrap(int wrap) override {
    auto* m = qobject_cast<QPlainTextEdit*>(FInner);
    if (!m) return;
    m->setLineWrapMode(wrap == 0 ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
    m->setHorizontalScrollBarPolicy(wrap == 0 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  }
  void SetMultiSelect(bool value) override {
    if (auto* l = qobject_cast<QListWidget*>(FInner))
      l->setSelectionMode(value ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
  }
  void SetCaption(const std::u16string& value) override {
    if (auto* b = qobject_cast<QPushButton*>(FInner)) b->setText(FormToQ(value));
    FCaption = value;
  }
  std::u16string Caption() const override { return FCaption; }

  std::u16string Text() const override {
    if (auto* e = qobject_cast<QLineEdit*>(FInner)) return FormToU16(e->text());
    if (auto* m = qobject_cast<QPlainTextEdit*>(FInner)) {
      // Line ends are CR LF, as forms submit them.
      QString t = m->toPlainText();
      t.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
      return FormToU16(t);
    }
    return {};
  }
  // The page's (or a restored) text, kept whole whatever the maximum length.
  void SetText(const std::u16string& value) override {
    if (auto* e = qobject_cast<ThtEdit*>(FInner)) e->SetPageText(FormToQ(value));
    if (auto* m = qobject_cast<ThtMemo*>(FInner)) {
      QString t = FormToQ(value);
      t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
      m->SetPageText(t);
    }
  }
  std::vector<std::u16string> DisplayLines() const override {
    std::vector<std::u16string> lines;
    auto* m = qobject_cast<QPlainTextEdit*>(FInner);
    if (!m) return lines;
    for (QTextBlock b = m->document()->begin(); b.isValid(); b = b.next()) {
      const QString text = b.text();
      const QTextLayout* l = b.layout();
      if (!l || l->lineCount() == 0) {
        lines.push_back(FormToU16(text));
        continue;
      }
      for (int i = 0; i < l->lineCount(); ++i) {
        const QTextLine line = l->lineAt(i);
        QString part = text.mid(line.textStart(), line.textLength());
        // A soft break leaves its space at the end of the line: the line as shown has none.
        if (i + 1 < l->lineCount()) while (part.endsWith(QLatin1Char(' '))) part.chop(1);
        lines.push_back(FormToU16(part));
      }
    }
    return lines;
  }
  void SetSelection(int start, int length) override {
    if (auto* m = qobject_cast<QPlainTextEdit*>(FInner)) {
      QTextCursor c = m->textCursor();
      c.setPosition(start);
      c.setPosition(start + length, QTextCursor::KeepAnchor);
      m->setTextCursor(c);
    }
  }
  bool Checked() const override {
    if (auto* b = qobject_cast<QAbstractButton*>(FInner)) return b->isChecked();
    return false;
  }
  void SetChecked(bool value) override {
    if (auto* b = qobject_cast<QAbstractButton*>(FInner)) b->setChecked(value);
  }
  void SetItems(const std::vector<std::u16string>& items) override {
    QStringList l;
    for (const auto& s : items) l << FormToQ(s);
    if (auto* lw = qobject_cast<QListWidget*>(FInner)) {
      lw->clear();
      lw->addItems(l);
    }
    if (auto* c = qobject_cast<QComboBox*>(FInner)) {
      c->clear();
      c->addItems(l);
    }
  }
  int ItemCount() const override {
    if (auto* lw = qobject_cast<QListWidget*>(FInner)) return lw->count();
    if (auto* c = qobject_cast<QComboBox*>(FInner)) return c->count();
    return 0;
  }
  std::u16string ItemText(int index) const override {
    if (auto* lw = qobject_cast<QListWidget*>(FInner))
      return index >= 0 && index < lw->count() ? FormToU16(lw->item(index)->text()) : std::u16string();
    if (auto* c = qobject_cast<QComboBox*>(FInner)) return FormToU16(c->itemText(index));
    return {};
  }
  int ItemIndex() const override {
    if (auto* lw = qobject_cast<QListWidget*>(FInner)) {
      // The choice is the row shown chosen: Ctrl+click takes it away and leaves the current row where it was.
      if (lw->selectionMode() != QAbstractItemView::SingleSelection) return lw->currentRow();
      const QList<QListWidgetItem*> chosen = lw->selectedItems();
      return chosen.empty() ? -1 : lw->row(chosen.front());
    }
    if (auto* c = qobject_cast<QComboBox*>(FInner)) return c->currentIndex();
    return -1;
  }
  void SetItemIndex(int index) override {
    if (auto* lw = qobject_cast<QListWidget*>(FInner)) {
      if (lw->selectionMode() == QAbstractItemView::SingleSelection)
        lw->setCurrentRow(index);
      else
        lw->setCurrentRow(index, QItemSelectionModel::NoUpdate);
    }
    if (auto* c = qobject_cast<QComboBox*>(FInner)) c->setCurrentIndex(index);
  }
  bool Selected(int index) const override {
    auto* lw = qobject_cast<QListWidget*>(FInner);
    return lw && index >= 0 && index < lw->count() && lw->item(index)->isSelected();
  }
  void SetSelected(int index, bool value) override {
    auto* lw = qobject_cast<QListWidget*>(FInner);
    if (lw && index >= 0 && index < lw->count()) lw->item(index)->setSelected(value);
  }
  int TopIndex() const override {
    auto* lw = qobject_cast<QListWidget*>(FInner);
    return lw ? lw->verticalScrollBar()->value() : 0;
  }
  void SetTopIndex(int index) override {
    if (auto* lw = qobject_cast<QListWidget*>(FInner)) lw->verticalScrollBar()->setValue(index);
  }
  int Minimum() const override {
    auto* b = qobject_cast<QProgressBar*>(FInner);
    return b ? b->minimum() : 0;
  }
  int Maximum() const override {
    auto* b = qobject_cast<QProgressBar*>(FInner);
    return b ? b->maximum() : 0;
  }
  void SetRange(int minimum, int maximum) override {
    if (auto* b = qobject_cast<QProgressBar*>(FInner)) b->setRange(minimum, maximum);
  }
  int Position() const override {
    auto* b = qobject_cast<QProgressBar*>(FInner);
    return b ? b->value() : 0;
  }
  void SetPosition(int value) override {
    // The bar keeps no value outside its range (it would show an empty bar): it shows the nearer end.
    if (auto* b = qobject_cast<QProgressBar*>(FInner)) b->setValue(std::clamp(value, b->minimum(), b->maximum()));
  }
  TColor BarColor() const override {
    auto* m = qobject_cast<ThvMeter*>(FInner);
    return m ? m->ShownColor() : NoColor;
  }
  TMeterState* MeterState() override { return qobject_cast<ThvMeter*>(FInner); }
  void SetBarColor(TColor value) override {
    if (auto* m = qobject_cast<ThvMeter*>(FInner)) m->SetBarColor(value);
  }
  void LoadFrame(const std::u16string& url) override {
    if (!FFrame) return;
    FFrame->LoadFrameUrl(url);
    FLoaded = true;
  }
  bool FrameLoaded() const override { return FLoaded; }
  void DrawFrame(ICanvas& canvas, int x, int y, int width, int height, bool forScreen) override;
  bool PaintTo(ThtPixmap& bitmap) override;
  TColor FrameBackground() const override { return FFrame ? FFrame->FrameDefBackground() : NoColor; }
  bool HostVisible() const override {
    auto* p = qobject_cast<ThvPanel*>(FInner);
    return !p || p->Visible();
  }
  void SetHostVisible(bool value) override {
    if (auto* p = qobject_cast<ThvPanel*>(FInner)) p->SetVisible(value);
  }
  void SetClientWidth(int v) override { SetWidth(v + ClientExtra().width()); }
  void SetClientHeight(int v) override { SetHeight(v + ClientExtra().height()); }
  int RowHeight() const override {
    if (auto* m = qobject_cast<QPlainTextEdit*>(FInner)) {
      // A line as the memo lays it out (its font's height rounded up to whole pixels).
      const QTextBlock first = m->document()->firstBlock();
      const QTextLayout* layout = first.layout();
      const int lines = layout ? std::max(1, layout->lineCount()) : 1;
      const qreal h = m->document()->documentLayout()->blockBoundingRect(first).height() / lines;
      return std::max(static_cast<int>(std::ceil(h)), m->fontMetrics().height());
    }
    if (auto* l = qobject_cast<QListWidget*>(FInner)) return l->count() > 0 ? l->sizeHintForRow(0) : 0;
    return 0;
  }
  int ScrollBarWidth() const override {
    if (auto* c = qobject_cast<QComboBox*>(FInner)) {
      // A drop-down's button and frame take more than a scroll bar: the style's own chrome (less the 10
      // pixels of room the sizing adds) keeps the longest option readable.
      QStyleOptionComboBox o;
      o.initFrom(c);
      const QSize chrome = c->style()->sizeFromContents(QStyle::CT_ComboBox, &o, QSize(0, c->height()), c);
      return std::max(chrome.width() - 10, c->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    }
    return FOuter ? FOuter->style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 17;
  }

 private:
  // What a scrolling window adds around its client area: the frame, and the scroll bars it always shows.
  QSize ClientExtra() const {
    auto* a = qobject_cast<QAbstractScrollArea*>(FInner);
    if (!a) return {};
    const int frame = 2 * a->frameWidth();
    const int bar = a->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, a);
    return {frame + (a->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn ? bar : 0),
            frame + (a->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn ? bar : 0)};
  }

  TFormWidgetKind FKind;
  QPointer<QWidget> FOuter, FInner;
  IFormsViewer* FFrame = nullptr;
  QPointer<QWidget> FSurface;
  TColor FColor = 0xFFFFFF;
  std::u16string FCaption;
  bool FLoaded = false;
  std::unique_ptr<TWidgetEventFilter> FFilter;
};

// Text edits and memos have no clicked signal: a left button let go over the text is their click, as a
// button's is, for the host's click event.
// The host's handler may free the page: nothing of the control is touched once it ran.
bool TWidgetEventFilter::ClickedText(QWidget* w, QEvent* event) {
  if (event->type() != QEvent::MouseButtonRelease) return false;
  if (FOwner->Kind() != fwEdit && FOwner->Kind() != fwMemo) return false;
  auto* m = static_cast<QMouseEvent*>(event);
  if (m->button() != Qt::LeftButton || !w->rect().contains(m->position().toPoint())) return false;
  if (FOwner->Events.OnClick) FOwner->Events.OnClick();
  return true;
}

bool TWidgetEventFilter::eventFilter(QObject* watched, QEvent* event) {
  TFormWidgetEvents& e = FOwner->Events;
  if (watched != FOwner->Inner()) {
    // A scroll area's viewport (a memo's, a list box's) takes the mouse there: its moves are the control's,
    // at their place on the control. Everything else the control itself sees.
    auto* port = qobject_cast<QWidget*>(watched);
    if (event->type() == QEvent::MouseMove && port && e.OnMouseMove) {
      const QPoint p = port->mapTo(FOwner->Inner(), static_cast<QMouseEvent*>(event)->position().toPoint());
      e.OnMouseMove(ShiftOf(static_cast<QMouseEvent*>(event)->modifiers()), p.x(), p.y());
    }
    if (port) ClickedText(port, event);
    return false;
  }
  if (ClickedText(FOwner->Inner(), event)) return false;
  switch (event->type()) {
    case QEvent::FocusIn:
      if (e.OnEnter) e.OnEnter();
      break;
    case QEvent::FocusOut:
      if (e.OnExit) e.OnExit();
      break;
    case QEvent::KeyPress: {
      auto* k = static_cast<QKeyEvent*>(event);
      const int vk = VirtualKey(k->key());
      if (vk == 13 && e.OnKeyPress) {
        char16_t key = 13;
        e.OnKeyPress(key);
        if (key == 0) return true;
      }
      if (vk != 0 && vk >= 37 && vk <= 40 && e.OnKeyDown) {
        int key = vk;
        e.OnKeyDown(key, ShiftOf(k->modifiers()));
        // Check boxes and radio buttons want the arrow keys: the form had them (and handed them on to the
        // viewer); the button's own use of them, moving the focus, never follows.
        if (key == 0 || FOwner->Kind() == fwCheckBox || FOwner->Kind() == fwRadio) return true;
      }
      break;
    }
    case QEvent::Wheel: {
      // The wheel over a control that has not the focus scrolls the page, as it does beside the control (a
      // drop-down or list under the pointer would otherwise change its choice while the user scrolls).
      auto* w = qobject_cast<QWidget*>(watched);
      QWidget* surface = FOwner->Surface();
      if (w && surface && !w->hasFocus()) {
        QApplication::sendEvent(surface, event);
        return true;
      }
      break;
    }
    case QEvent::MouseMove: {
      auto* m = static_cast<QMouseEvent*>(event);
      if (e.OnMouseMove) e.OnMouseMove(ShiftOf(m->modifiers()), m->position().toPoint().x(), m->position().toPoint().y());
      break;
    }
    default:
      break;
  }
  return false;
}

TQtFormWidget::TQtFormWidget(TFormWidgetKind kind, QWidget* parent, IFormsViewer* frameViewer)
    : FKind(kind), FFrame(frameViewer), FSurface(parent), FFilter(std::make_unique<TWidgetEventFilter>(this)) {
  ++gCreated;
  QWidget* inner = nullptr;
  QWidget* outer = nullptr;
  switch (kind) {
    case fwEdit: {
      auto* e = new ThtEdit(parent);
      e->resize(120, e->sizeHint().height());
      inner = e;
      break;
    }
    case fwMemo: {
      auto* m = new ThtMemo(parent);
      // The text keeps two pixels from the frame, as a platform memo does: the few pixels the node adds to
      // its rows are room enough, and the last row is not cut.
      m->document()->setDocumentMargin(2);
      // Tab moves on along the page's keyboard order, as from every other control; it types no tab.
      m->setTabChangesFocus(true);
      inner = m;
      break;
    }
    case fwButton:
    case fwImageButton: {
      auto* b = new QPushButton(parent);
      b->setAutoDefault(false);
      QObject::connect(b, &QPushButton::clicked, FFilter.get(), [this] {
        if (Events.OnClick) Events.OnClick();
      });
      inner = b;
      break;
    }
    case fwListBox: {
      auto* l = new QListWidget(parent);
      l->setSelectionMode(QAbstractItemView::SingleSelection);
      QObject::connect(l, &QListWidget::itemClicked, FFilter.get(), [this] {
        if (Events.OnClick) Events.OnClick();
      });
      inner = l;
      break;
    }
    case fwCombo: {
      auto* c = new TFormComboBox(parent);
      c->resize(c->width(), c->sizeHint().height());
      QObject::connect(c, &QComboBox::activated, FFilter.get(), [this] {
        if (Events.OnClick) Events.OnClick();
      });
      c->OnDropDown = [this] {
        if (Events.OnClick) Events.OnClick();
      };
      inner = c;
      break;
    }
    case fwCheckBox: {
      auto* c = new TFormCheckBox(parent);
      QObject::connect(c, &QCheckBox::clicked, FFilter.get(), [this] {
        if (Events.OnClick) Events.OnClick();
      });
      inner = c;
      break;
    }
    case fwRadio: {
      auto* p = new TFormRadioPanel(parent);
      QObject::connect(p->Button, &QRadioButton::clicked, FFilter.get(), [this] {
        if (Events.OnClick) Events.OnClick();
      });
      outer = p;
      inner = p->Button;
      break;
    }
    case fwPanel: {
      auto* p = new ThvPanel(parent);
      p->setFrameShape(QFrame::Box);
      p->setAutoFillBackground(true);
      inner = p;
      break;
    }
    case fwProgress:
      inner = new QProgressBar(parent);
      static_cast<QProgressBar*>(inner)->setTextVisible(false);
      break;
    case fwMeter:
      inner = new ThvMeter(parent);
      static_cast<QProgressBar*>(inner)->setTextVisible(false);
      break;
    case fwFrame:
      inner = frameViewer ? frameViewer->FormsWindow() : nullptr;
      break;
  }
  FInner = inner;
  FOuter = outer ? outer : inner;
  if (kind == fwFrame) {
    // The frame's viewer is painted into the page; its window stays out of sight.
    if (FOuter) FOuter->hide();
  } else {
    FOuter->show();
    FInner->installEventFilter(FFilter.get());
    FInner->setMouseTracking(true);
    if (auto* area = qobject_cast<QAbstractScrollArea*>(FInner)) {
      area->viewport()->installEventFilter(FFilter.get());
      area->viewport()->setMouseTracking(true);
    }
    SetTabStop(true);
  }
}

TQtFormWidget::~TQtFormWidget() {
  ++gDestroyed;
  if (FInner) FInner->removeEventFilter(FFilter.get());
  if (auto* area = qobject_cast<QAbstractScrollArea*>(FInner)) area->viewport()->removeEventFilter(FFilter.get());
  // The widget may be the sender of the signal whose handler loads another page (a click handler): it goes
  // when control returns to the event loop, cut off from its node now (the filter carries its connections).
  FFilter.reset();
  if (FOuter) {
    // Hiding the focused widget would hand the focus on to another control of the page being freed.
    if (QWidget* f = QApplication::focusWidget(); f && (f == FOuter || FOuter->isAncestorOf(f))) f->clearFocus();
    FOuter->hide();
    FOuter->deleteLater();
  }
}

// A whole picture stretched onto a canvas into (x, y, width, height): a picture of another size than the box
// neither spills over what lies beside the box nor leaves part of it empty.
void DrawImageOnCanvas(const QImage& image, ICanvas& canvas, int x, int y, int width, int height) {
  if (image.isNull() || width <= 0 || height <= 0) return;
  if (auto* qc = dynamic_cast<QPainterCanvas*>(&canvas)) {
    QPainter* painter = qc->Painter();
    painter->save();
    // Whole pixels, as a blit would stretch them.
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter->drawImage(QRect(QPoint(x, y) - QPoint(qc->WindowOrg().X, qc->WindowOrg().Y), QSize(width, height)), image);
    painter->restore();
    return;
  }
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  CanvasBitmap bm;
  bm.Pixels = reinterpret_cast<const uint32_t*>(argb.constBits());
  bm.Width = argb.width();
  bm.Height = argb.height();
  bm.Stride = static_cast<int>(argb.bytesPerLine() / 4);
  canvas.DrawBitmap({x, y, x + width, y + height}, bm, {0, 0, argb.width(), argb.height()});
}

// A picture of a widget (its children included) on white.
QImage WidgetPicture(QWidget& widget) {
  QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter p(&image);
  widget.render(&p, QPoint(), QRegion(), QWidget::DrawChildren | QWidget::DrawWindowBackground);
  return image;
}

void TQtFormWidget::DrawFrame(ICanvas& canvas, int x, int y, int width, int height, bool forScreen) {
  QWidget* frame = FFrame ? FFrame->FormsWindow() : nullptr;
  if (!frame || width <= 0 || height <= 0) return;
  // On screen the frame's viewer keeps the frame's size, so that its scroll range and position are the frame's.
  // A print copy's frame may have another size (a percentage of the paper's width): the viewer is the one the
  // window shows, so the copy leaves it alone and draws its page laid out at the printed frame's width.
  if (forScreen && (frame->width() != width || frame->height() != height)) frame->resize(width, height);
  QImage page(width, height, QImage::Format_RGB32);
  FFrame->DrawFramePage(page, forScreen);
  DrawImageOnCanvas(page, canvas, x, y, width, height);
}

bool TQtFormWidget::PaintTo(ThtPixmap& bitmap) {
  if (!FOuter || FOuter->width() <= 0 || FOuter->height() <= 0) return false;
  // Painted on white: every pixel is opaque.
  CopyPixels(WidgetPicture(*FOuter).convertToFormat(QImage::Format_ARGB32), bitmap);
  bitmap.Changed();
  return true;
}

}  // namespace

TFormRadioPanel::TFormRadioPanel(QWidget* parent) : QWidget(parent), Button(new TFormRadioButton(this)) {
  Button->move(0, 0);
  setFocusProxy(Button);
}

void TFormRadioPanel::resizeEvent(QResizeEvent*) {
  Button->resize(size());
}

ThvMeter::ThvMeter(QWidget* parent) : QProgressBar(parent) {
  // A host may also write the bar's value itself.
  connect(this, &QProgressBar::valueChanged, this, [this] { UpdateBarColor(); });
}

void ThvMeter::SetPosition(double value) {
  // OnTheBar keeps a meter whose maximum is not above its minimum empty.
  setValue(static_cast<int>(OnTheBar(value)));
  UpdateBarColor();
}

void ThvMeter::SetRange(double min, double max) {
  const auto whole = [](double v) { return static_cast<int>(std::clamp(std::trunc(v), -1e9, 1e9)); };
  const int lo = whole(min), hi = whole(max);
  const int was = static_cast<int>(Position());
  // A bar whose ends meet shows the busy animation: one without room runs one unit instead.
  FNoRoom = hi <= lo;
  QProgressBar::setRange(lo, FNoRoom ? lo + 1 : hi);
  setValue(FNoRoom ? lo : std::clamp(was, lo, hi));
  UpdateBarColor();
}

void ThvMeter::paintEvent(QPaintEvent* event) {
  UpdateBarColor();
  QProgressBar::paintEvent(event);
}

void ThvMeter::SetBarColor(TColor value) {
  if (value == FShownColor) return;
  FShownColor = value;
  QPalette p = palette();
  p.setColor(QPalette::Highlight, ToQColor(value));
  setPalette(p);
}

long FormWidgetsCreated() {
  return gCreated.load();
}

long FormWidgetsDestroyed() {
  return gDestroyed.load();
}

QWidget* NativeWidget(IFormWidget* widget) {
  auto* w = dynamic_cast<TQtFormWidget*>(widget);
  return w ? w->Inner() : nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// The viewer's part

void ApplyFormStyleElements(QWidget* widget, TStyleElements elements) {
  if (!widget) return;
  // An empty palette with only the left-out roles set: every other role is inherited, so it keeps
  // following the application's palette when that changes.
  QPalette palette;
  const QPalette standard = widget->style()->standardPalette();
  const auto keep = [&](std::initializer_list<QPalette::ColorRole> roles) {
    for (QPalette::ColorRole r : roles)
      for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(g, r, standard.color(g, r));
  };
  if (!(elements & seClient)) keep({QPalette::Base, QPalette::AlternateBase, QPalette::Window, QPalette::Button});
  if (!(elements & seFont))
    keep({QPalette::Text, QPalette::WindowText, QPalette::ButtonText, QPalette::PlaceholderText});
  if (!(elements & seBorder))
    keep({QPalette::Light, QPalette::Midlight, QPalette::Mid, QPalette::Dark, QPalette::Shadow});
  widget->setPalette(palette);
}

TViewerForms::TViewerForms(IFormsViewer& viewer, int frameLevel) : FViewer(&viewer), FFrameLevel(frameLevel) {
  InstallHooks();
}

TViewerForms::~TViewerForms() {
  // The document outlives this object inside the viewer: its controls must not call back here.
  TDocumentForms& f = Forms();
  f.Factory = nullptr;
  f.SubmitForm = nullptr;
  f.ObjectClick = f.ObjectFocus = f.ObjectBlur = f.ObjectChange = nullptr;
  f.FileBrowse = nullptr;
  f.ControlEnterEvent = nullptr;
  f.KeyDown = nullptr;
  f.ControlMouseMove = nullptr;
  f.PanelCreate = f.PanelDestroy = nullptr;
  f.PanelPrint = nullptr;
  f.ObjectTag = nullptr;
  f.HasObjectTagHandler = nullptr;
  FViewer->FormsDocument().OnApplyStyleElements = nullptr;
}

TDocumentForms& TViewerForms::Forms() const {
  return *FViewer->FormsDocument().Forms;
}

bool TViewerForms::Processing() const {
  return FViewer->FormsProcessing();
}

void TViewerForms::InstallHooks() {
  TDocumentForms& f = Forms();
  f.Factory = this;
  FViewer->FormsDocument().OnApplyStyleElements = [this](TStyleElements elements) {
    for (TFormControlObj* obj : Forms().FormControlList)
      if (obj->TheControl()) ApplyFormStyleElements(NativeWidget(obj->TheControl()), elements);
  };
  auto object = [this](TObjectEvent TViewerForms::*event) {
    return [this, event](TFormControlObj* obj, const std::u16string& message) {
      if (this->*event) (this->*event)(Sender(), obj, message);
    };
  };
  f.ObjectClick = object(&TViewerForms::OnObjectClick);
  // Focus changes come while a load runs too (widgets are made and freed): those are not reported.
  f.ObjectFocus = [this](TFormControlObj* obj, const std::u16string& m) {
    if (OnObjectFocus && !Processing()) OnObjectFocus(Sender(), obj, m);
  };
  f.ObjectBlur = [this](TFormControlObj* obj, const std::u16string& m) {
    if (OnObjectBlur && !Processing()) OnObjectBlur(Sender(), obj, m);
  };
  f.ObjectChange = [this](TFormControlObj* obj, const std::u16string& m) {
    if (OnObjectChange && !Processing()) OnObjectChange(Sender(), obj, m);
  };
  f.FileBrowse = [this](TFormControlObj* obj, std::u16string& s) {
    if (OnFileBrowse) OnFileBrowse(Sender(), obj, s);
  };
  f.ControlEnterEvent = [this](TFormControlObj* obj) {
    if (Processing() || !obj->TheControl()) return;
    // A control reached by Tab is scrolled into view by the viewer's own rule (the one that shows a link or
    // an accessible text range), so every focused thing comes to the same place.
    Sender()->ScrollIntoView(obj->DrawYY, obj->GetClientHeight());
  };
  f.ControlMouseMove = [this](int shift, int x, int y, TFormControlObj* obj) {
    QWidget* widget = obj->TheControl() ? NativeWidget(obj->TheControl()) : nullptr;
    QWidget* surface = FViewer->FormsSurface();
    if (!widget || !surface) return;
    // (x, y) are the mouse's place on the control; the text below it is found from the control's place on
    // the drawing surface.
    const QPoint origin = surface->isAncestorOf(widget) ? widget->mapTo(surface, QPoint(0, 0)) : widget->pos();
    Qt::KeyboardModifiers m;
    if (shift & 1) m |= Qt::ShiftModifier;
    if (shift & 2) m |= Qt::AltModifier;
    if (shift & 4) m |= Qt::ControlModifier;
    Sender()->ControlMouseMove(widget, obj->Title(), origin, m, x, y);
  };
  f.KeyDown = [this](int& key, int shift) {
    Qt::Key k = key == 37 ? Qt::Key_Left : key == 38 ? Qt::Key_Up : key == 39 ? Qt::Key_Right : key == 40 ? Qt::Key_Down
                                                                                                            : Qt::Key(key);
    Qt::KeyboardModifiers m;
    if (shift & 1) m |= Qt::ShiftModifier;
    if (shift & 4) m |= Qt::ControlModifier;
    QKeyEvent e(QEvent::KeyPress, k, m);
    QApplication::sendEvent(FViewer->FormsWindow(), &e);
  };
  f.PanelCreate = [this](TPanelObj* p) {
    if (!OnPanelCreate) return;
    auto* panel = qobject_cast<ThvPanel*>(NativeWidget(p->GetControl()));
    if (panel) OnPanelCreate(Sender(), p->Name, p->Type, p->Src, panel);
  };
  f.PanelDestroy = [this](TPanelObj* p) {
    if (!OnPanelDestroy) return;
    if (auto* panel = qobject_cast<ThvPanel*>(NativeWidget(p->GetControl()))) OnPanelDestroy(Sender(), panel);
  };
  f.PanelPrint = [this](TPanelObj* p, ICanvas& canvas, int x, int y) {
    auto* panel = qobject_cast<ThvPanel*>(NativeWidget(p->GetControl()));
    if (!OnPanelPrint || !panel) return;
    const int w = p->GetClientWidth(), h = p->GetClientHeight();
    if (w <= 0 || h <= 0) return;
    QImage bitmap(w, h, QImage::Format_ARGB32);
    bitmap.fill(Qt::white);
    const QRect old = panel->geometry();
    try {
      panel->resize(w, h);
      OnPanelPrint(Sender(), panel, bitmap);
    } catch (...) {
      // The panel goes back on screen as it was; the host's failure goes on to whoever asked for the print
      // or the picture, which would otherwise come back as if the panel had been painted.
      panel->setGeometry(old);
      throw;
    }
    panel->setGeometry(old);
    DrawImageOnCanvas(bitmap, canvas, x, y, w, h);
  };
  // A viewer without an object handler passes the tag over, so the object's content is shown.
  f.HasObjectTagHandler = [this] { return static_cast<bool>(OnObjectTag); };
  f.ObjectTag = [this](TPanelObj* p, const std::vector<std::u16string>& attrs,
                       const std::vector<std::u16string>& params) {
    if (!OnObjectTag) return false;
    bool want = false;
    OnObjectTag(Sender(), qobject_cast<ThvPanel*>(NativeWidget(p->GetControl())), attrs, params, want);
    return want;
  };
}

std::unique_ptr<IFormWidget> TViewerForms::CreateWidget(TFormWidgetKind kind) {
  QWidget* surface = FViewer->FormsSurface();
  IFormsViewer* frame = kind == fwFrame ? CreateIFrameControl() : nullptr;
  auto widget = std::make_unique<TQtFormWidget>(kind, surface, frame);
  ApplyFormStyleElements(NativeWidget(widget.get()), FViewer->FormsDocument().StyleElements());
  return widget;
}

std::u16string TViewerForms::ExpandFrameName(const std::u16string& src) {
  if (OnExpandName) {
    std::u16string result = src;
    OnExpandName(Sender(), src, result);
    return result;
  }
  ThtDocument& doc = FViewer->FormsDocument();
  return doc.ExpandFilename ? doc.ExpandFilename(src) : src;
}

IFormsViewer* TViewerForms::CreateIFrameControl() {
  QWidget* owner = FViewer->FormsSurface();
  IFormsViewer& v = FViewer->CreateFrameViewer(owner);
  QWidget* w = v.FormsWindow();
  if (w->parentWidget() != owner) w->setParent(owner);
  w->move(-4000, w->y());
  return &v;
}

void TViewerForms::SetOnFormSubmit(TFormSubmitEvent handler) {
  FOnFormSubmit = std::move(handler);
  TDocumentForms& f = Forms();
  if (!FOnFormSubmit) {
    f.SubmitForm = nullptr;
    return;
  }
  f.SubmitForm = [this](const std::u16string& action, const std::u16string& target, const std::u16string& encType,
                        const std::u16string& method, std::vector<std::u16string> results) {
    FPending.push_back({action, target, encType, method, std::move(results)});
    PostMessage(FViewer->FormsWindow(), WM_FORM_SUBMIT);
  };
}

bool TViewerForms::ImageInputClick(int x, int y) {
  for (const auto& c : Forms().ImageControls) {
    auto* input = static_cast<TImageFormControlObj*>(c.get());
    const TImageObj* image = input->MyImage;
    if (input->NeverShown()) continue;  // not seen: the click is on what lies there, not on it
    // The picture's place as it was last painted, in document coordinates as (x, y) are.
    if (!image || x < image->DrawXX || x >= image->DrawXX + image->GetClientWidth() || y < image->DrawYY ||
        y >= image->DrawYY + image->GetClientHeight())
      continue;
    input->ImageClick(x - image->DrawXX, y - image->DrawYY);
    return true;
  }
  return false;
}

void TViewerForms::HandleSubmit() {
  if (FPending.empty()) return;
  TPending p = std::move(FPending.front());
  FPending.erase(FPending.begin());
  if (FOnFormSubmit) FOnFormSubmit(Sender(), p.Action, p.Target, p.EncType, p.Method, std::move(p.Results));
}

void TViewerForms::AfterPaint() {
  TDocumentForms& f = Forms();
  // Controls not drawn: out of sight, but still in the Tab order while the viewer is shown.
  if (FViewer->FormsWindow()->isVisible())
    f.FormControlList.ActivateTabbing();
  else
    f.FormControlList.DeactivateTabbing();
  for (TFloatingObj* p : f.PanelList) {
    auto* c = static_cast<TControlObj*>(p);
    if (!c->ShowIt) c->PutOutOfSight();
  }
}

TFormData TViewerForms::GetFormData() const {
  return Forms().GetFormControlData();
}

void TViewerForms::SetFormData(const TFormData& data) {
  Forms().SetFormControlData(data);
}

}  // namespace tidewell::htmlview
