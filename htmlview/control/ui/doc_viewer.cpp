#include "htmlview/control/ui/doc_viewer.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFont>
#include <QGestureEvent>
#include <QGuiApplication>
#include <QIODevice>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPanGesture>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <unordered_set>

#include "htmlview/control/html_clipboard.h"
#include "htmlview/control/ui/doc_viewer_accessible.h"
#include "htmlview/control/ui/form_controls.h"
#include "htmlview/control/ui/ht_bitmap.h"
#include "htmlview/control/ui/print_engine.h"
#include "htmlview/css/css_text.h"
#include "htmlview/css/css_units.h"
#include "htmlview/document/block.h"
#include "htmlview/document/text_measure.h"
#include "htmlview/forms/form_document_builder.h"
#include "htmlview/images/image_obj.h"
#include "htmlview/images/ui/image_decoders_ui.h"
#include "htmlview/input/url_conn.h"
#include "htmlview/input/url_helpers.h"
#include "htmlview/parser/html_parser.h"
#include "htmlview/parser/html_tokenizer.h"
#include "htmlview/printing/media_match.h"
#include "htmlview/text/font_cache.h"
#include "platform/ui/painter_canvas.h"
#include "platform/ui/posted_message.h"

namespace tidewell::htmlview {

namespace {

TColor FromQColor(const QColor& c) {
  return static_cast<TColor>(c.red() | (c.green() << 8) | (c.blue() << 16));
}

// A "custom visual style" is active when the application's palette is not the one its widget style brings
// along: the program, the user's desktop or a style sheet has put its own colours in place. Then the system
// colours that have a counterpart among the palette's roles take that role's colour; the rest (captions,
// window borders, the desktop) keep the fixed scheme. On the style's own palette nothing changes, so a page
// looks the same on every ordinary set-up.
std::optional<TColor> CustomStyleColor(TColor c) {
  const QPalette pal = QApplication::palette();
  if (pal == QApplication::style()->standardPalette()) return std::nullopt;
  const auto role = [&](QPalette::ColorRole r) { return std::optional<TColor>(FromQColor(pal.color(r))); };
  switch (static_cast<tidewell::TColor>(c)) {
    case clWindow: return role(QPalette::Base);
    case clWindowText: return role(QPalette::Text);
    case clBtnFace: case clScrollBar: return role(QPalette::Button);
    case clBtnText: return role(QPalette::ButtonText);
    case clBtnShadow: return role(QPalette::Dark);
    case clBtnHighlight: return role(QPalette::Light);
    case cl3DDkShadow: return role(QPalette::Shadow);
    case cl3DLight: return role(QPalette::Midlight);
    case clAppWorkSpace: return role(QPalette::Mid);
    case clHighlight: case clMenuHighlight: return role(QPalette::Highlight);
    case clHighlightText: return role(QPalette::HighlightedText);
    case clGrayText: return FromQColor(pal.color(QPalette::Disabled, QPalette::Text));
    case clInfoBk: return role(QPalette::ToolTipBase);
    case clInfoText: return role(QPalette::ToolTipText);
    case clMenu: case clMenuBar: return role(QPalette::Window);
    case clMenuText: return role(QPalette::WindowText);
    case clHotLight: return role(QPalette::Link);
    default: return std::nullopt;
  }
}

}  // namespace
namespace {

constexpr int kVSmallStep = 16;
constexpr int kHSmallStep = 15;

std::u16string ToU16(const QString& s) {
  return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size()));
}
QString ToQ(std::u16string_view s) {
  return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

std::string FormatMessage(const char* pattern, std::u16string_view arg) {
  std::string p(pattern);
  const size_t k = p.find("%s");
  if (k != std::string::npos) p.replace(k, 2, css::ToUtf8(arg));
  return p;
}

}  // namespace

Qt::CursorShape TDocViewer::CursorShapeOf(int16_t cursor) {
  switch (cursor) {
    case crHourGlass:
      return Qt::WaitCursor;
    case crIBeam:
      return Qt::IBeamCursor;
    case crHandPoint:
      return Qt::PointingHandCursor;
    default:
      return Qt::ArrowCursor;
  }
}

namespace {

// The middle-button scrolling cursors: the program's own pictures (10103 up and down, 10104 up, 10105
// down), or the window system's shape when they are not loaded.
QCursor ScrollCursor(int number, Qt::CursorShape fallback) {
  const ThtCursorImage* c = FindCursorImage(number);
  if (!c || c->Picture.Empty()) return QCursor(fallback);
  const CanvasBitmap b = c->Picture.AsCanvasBitmap();
  const QImage image(reinterpret_cast<const uchar*>(b.Pixels), b.Width, b.Height, b.Stride * 4, QImage::Format_ARGB32);
  return QCursor(QPixmap::fromImage(image.copy()), c->HotX, c->HotY);
}

std::u16string SelectedText(ThtDocument& doc) {
  if (doc.SelB >= doc.SelE) return {};
  ThtDocument::TSelCollector collector;
  ThtDocument::TSelCollector* const saved = doc.CB;
  doc.CB = &collector;
  try {
    doc.CopySelectedText();
  } catch (...) {
    doc.CB = saved;
    throw;
  }
  doc.CB = saved;
  return std::move(collector.Text);
}

// The document's animation timer: a QTimer on the viewer's thread calling the document's GIF check.
class TViewerAnimationTimer : public ThtDocumentTimer {
 public:
  explicit TViewerAnimationTimer(ThtDocument* doc) {
    QObject::connect(&FTimer, &QTimer::timeout, [doc] { doc->CheckGIFList(); });
  }
  void SetEnabled(bool value) override {
    if (value == FTimer.isActive()) return;
    if (value)
      FTimer.start();
    else
      FTimer.stop();
  }
  bool Enabled() const override { return FTimer.isActive(); }
  void SetInterval(int ms) override { FTimer.setInterval(ms); }
  int Interval() const override { return FTimer.interval(); }

 private:
  QTimer FTimer;
};

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// The drawing surface

TPaintPanel::TPaintPanel(TDocViewer* viewer, QWidget* parent) : QWidget(parent), FViewer(viewer) {
  setAttribute(Qt::WA_OpaquePaintEvent);  // painting fills every pixel of the update region itself
  setMouseTracking(true);
  grabGesture(Qt::PanGesture);
}

void TPaintPanel::paintEvent(QPaintEvent* event) {
  FViewer->Paint(event);
}

void TPaintPanel::mousePressEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  FViewer->PaintPanelMouseDown(e->button(), e->modifiers(), p.x(), p.y());
}

void TPaintPanel::mouseMoveEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  // A move over a control on the page that the control left unused comes on to the surface: the control has
  // reported it to the viewer already (its title as the hint), which must not see it again as a move over
  // the page. A drag that started on the page keeps coming here over controls too.
  if (e->buttons() == Qt::NoButton && childAt(p)) return;
  FViewer->PaintPanelMouseMove(e->buttons(), e->modifiers(), p.x(), p.y());
}

void TPaintPanel::mouseReleaseEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  FViewer->PaintPanelMouseUp(e->button(), e->modifiers(), p.x(), p.y());
}

void TPaintPanel::mouseDoubleClickEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  if (e->button() == Qt::LeftButton) {
    FViewer->PaintPanelDblClick(e->modifiers(), p.x(), p.y());
    FViewer->PaintPanelSecondPress(e->modifiers(), p.x(), p.y());
  } else {
    FViewer->PaintPanelMouseDown(e->button(), e->modifiers(), p.x(), p.y());
  }
}

void TPaintPanel::wheelEvent(QWheelEvent* e) {
  // The wheel reaches the widget under the pointer, this surface, where the viewer's own handling (its
  // OnMouseWheel handler first, htNoWheelMouse) must still run. The user's wheel, ignored here, goes up to the
  // viewer and, when the viewer does not handle it either, further out. An event sent here by the program
  // (the forms layer hands on the wheel over a control) goes up to no one: it is handed to the viewer.
  if (e->spontaneous()) {
    e->ignore();
    return;
  }
  QWheelEvent forwarded(mapTo(FViewer, e->position()), e->globalPosition(), e->pixelDelta(), e->angleDelta(),
                        e->buttons(), e->modifiers(), e->phase(), e->inverted(), e->source(), e->pointingDevice());
  QApplication::sendEvent(FViewer, &forwarded);
  e->setAccepted(forwarded.isAccepted());
}

void TPaintPanel::dragEnterEvent(QDragEnterEvent* e) {
  bool accept = false;
  const QPoint p = e->position().toPoint();
  if (FViewer->OnDragOver()) FViewer->OnDragOver()(FViewer, e->source(), p.x(), p.y(), TDocViewer::dsDragEnter, accept);
  if (accept)
    e->acceptProposedAction();
  else
    e->ignore();
}

void TPaintPanel::dragMoveEvent(QDragMoveEvent* e) {
  bool accept = false;
  const QPoint p = e->position().toPoint();
  if (FViewer->OnDragOver()) FViewer->OnDragOver()(FViewer, e->source(), p.x(), p.y(), TDocViewer::dsDragMove, accept);
  if (accept)
    e->acceptProposedAction();
  else
    e->ignore();
}

void TPaintPanel::dragLeaveEvent(QDragLeaveEvent* e) {
  bool accept = false;
  if (FViewer->OnDragOver()) FViewer->OnDragOver()(FViewer, nullptr, -1, -1, TDocViewer::dsDragLeave, accept);
  e->accept();
}

void TPaintPanel::dropEvent(QDropEvent* e) {
  const QPoint p = e->position().toPoint();
  if (FViewer->OnDragDrop()) {
    FViewer->OnDragDrop()(FViewer, e->source(), p.x(), p.y());
    e->acceptProposedAction();
  } else {
    e->ignore();
  }
}

bool TPaintPanel::event(QEvent* e) {
  if (e->type() == QEvent::Gesture) {
    auto* ge = static_cast<QGestureEvent*>(e);
    if (auto* pan = static_cast<QPanGesture*>(ge->gesture(Qt::PanGesture))) {
      TGestureEventInfo info;
      info.GestureID = igiPan;
      info.Begin = pan->state() == Qt::GestureStarted;
      if (info.Begin) FPanOffset = {};
      FPanOffset += pan->delta();
      info.Location = FPanOffset.toPoint();
      if (FViewer->PaintPanelGesture(info)) ge->accept(pan);
      return true;
    }
  }
  return QWidget::event(e);
}

// ---------------------------------------------------------------------------------------------------------
// Keyboard stops of links

TLinkStop::TLinkStop(ThtTabControl* control, QWidget* parent) : QWidget(parent), FControl(control) {
  setFocusPolicy(Qt::TabFocus);
  setGeometry(-4000, 0, 1, 1);
  setAttribute(Qt::WA_NoSystemBackground);
}

void TLinkStop::keyPressEvent(QKeyEvent* e) {
  int key = (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) ? 13 : 0;
  if (key == 13) {
    FControl->TabKeyDown(key);
    e->accept();
    return;
  }
  // Scrolling keys go to the viewer.
  for (QWidget* w = parentWidget(); w; w = w->parentWidget())
    if (auto* v = qobject_cast<TDocViewer*>(w)) {
      QCoreApplication::sendEvent(v, e);
      return;
    }
  QWidget::keyPressEvent(e);
}

void TLinkStop::focusInEvent(QFocusEvent* e) {
  QWidget::focusInEvent(e);
  FControl->TabEnter();
  if (parentWidget()) parentWidget()->update();
}

void TLinkStop::focusOutEvent(QFocusEvent* e) {
  QWidget::focusOutEvent(e);
  FControl->TabExit();
  if (parentWidget()) parentWidget()->update();
}

void TDocViewer::DestroyLinkStops() {
  for (TLinkStop* w : FLinkStops) {
    // A stop leaving with the focus hands it to the drawing surface first: the window would otherwise have no
    // focused widget, and the keys would stop scrolling the page until the next click.
    if (w->window()->focusWidget() == w) FPaintPanel->setFocus(Qt::OtherFocusReason);
    delete w;
  }
  FLinkStops.clear();
}

void TDocViewer::CreateLinkStops() {
  DestroyLinkStops();
  const ThtDocument& d = *FSectionList;
  if (d.StopTab || !d.LinkList) return;
  // Links with a positive tab index first, in the tab order the layout gave them (by index, then document
  // order), then the others in document order. The stops are made after the layout, which has turned the
  // document's list of tab keys into each stop's TabOrder and emptied it.
  // A link no one can see (hidden itself, or opened in a hidden block) takes no stop, as a control there takes
  // none; the link's own visibility decides, not its words': a visible link whose words are all hidden (in
  // hidden spans or a hidden block inside it) keeps its stop, a hidden one showing some words again takes none.
  std::unordered_set<int> shown;
  for (const TFontObj* run : *d.LinkList)
    if (!run->Url().NotVisible) shown.insert(run->Url().ID);
  const auto reached = [&shown](const ThtTabControl* tc) { return tc->Run && shown.count(tc->Run->Url().ID) > 0; };
  std::vector<ThtTabControl*> order;
  for (TFontObj* run : *d.LinkList)
    if (run->TabControl && run->TabControl->TabOrder >= 0 && reached(run->TabControl.get()))
      order.push_back(run->TabControl.get());
  std::stable_sort(order.begin(), order.end(),
                   [](const ThtTabControl* a, const ThtTabControl* b) { return a->TabOrder < b->TabOrder; });
  for (TFontObj* run : *d.LinkList)
    if (run->TabControl && run->TabControl->TabOrder < 0 && reached(run->TabControl.get()))
      order.push_back(run->TabControl.get());
  QWidget* previous = nullptr;
  for (ThtTabControl* tc : order) {
    auto* w = new TLinkStop(tc, FPaintPanel);
    w->show();
    if (previous) QWidget::setTabOrder(previous, w);
    previous = w;
    FLinkStops.push_back(w);
  }
  OrderTabStops();
}

void TDocViewer::OrderTabStops() {
  // Links and controls are one keyboard order: the stops with a positive tab index first, in the order the
  // layout gave them (by index, then as read), then the others as the document has them. Shift+Tab walks the
  // same chain backwards.
  struct Stop {
    int TabOrder;
    int Sequence;
    QWidget* Widget;
  };
  std::vector<Stop> stops;
  for (TLinkStop* w : FLinkStops) stops.push_back({w->Control()->TabOrder, w->Control()->Sequence, w});
  // A control's tab index is what its class answers (a host's own control class may answer its own).
  if (FSectionList->Forms)
    for (TFormControlObj* c : FSectionList->Forms->FormControlList) {
      if (c->Hidden()) continue;
      if (QWidget* w = c->TheControl() ? NativeWidget(c->TheControl()) : nullptr)
        stops.push_back({c->TabOrder(), c->TabEntry.Sequence, w});
    }
  if (stops.empty()) return;
  std::stable_sort(stops.begin(), stops.end(), [](const Stop& a, const Stop& b) {
    const bool ai = a.TabOrder >= 0, bi = b.TabOrder >= 0;
    if (ai != bi) return ai;
    return ai ? a.TabOrder < b.TabOrder : a.Sequence < b.Sequence;
  });
  for (size_t i = 1; i < stops.size(); ++i) QWidget::setTabOrder(stops[i - 1].Widget, stops[i].Widget);
}

void TDocViewer::FocusLinkStop(int linkId) {
  for (TLinkStop* w : FLinkStops) {
    const TFontObj* run = w->Control()->Run;
    if (run && run->Url().ID == linkId) {
      if (!w->window()->isVisible()) return;
      NoJump = true;
      w->setFocus(Qt::MouseFocusReason);
      NoJump = false;
      return;
    }
  }
}

// ---------------------------------------------------------------------------------------------------------
// Creation and destruction

TDocViewer::TDocViewer(QWidget* parent)
    : QWidget(parent),
      FBackGround(clBtnFace),
      FHotSpotColor(MakeColor(0, 0, 255)),
      FVisitedColor(MakeColor(128, 0, 128)),
      FOverColor(MakeColor(0, 0, 255)),
      FFontColor(clBtnText),
      FPainter(MakeDocumentPainter()) {
  Set(vsCreating, true);
  FFrameOwner = dynamic_cast<THtmlFrameBase*>(parent);
  resize(150, 150);
  setCursor(Qt::IBeamCursor);
  setFocusPolicy(Qt::ClickFocus);  // no tab stop
  setAttribute(Qt::WA_AcceptTouchEvents);

  FBorderPanel = new QFrame(this);
  FBorderPanel->setFrameStyle(QFrame::NoFrame);
  FBorderPanel->setGeometry(rect());

  FPaintPanel = new TPaintPanel(this, FBorderPanel);
  FPaintPanel->setCursor(Qt::IBeamCursor);
  FPaintPanel->setGeometry(FBorderPanel->contentsRect());

  FVScrollBar = new QScrollBar(Qt::Vertical, FBorderPanel);
  FVScrollBar->setSingleStep(kVSmallStep);
  FVScrollBar->setFocusPolicy(Qt::NoFocus);
  FVScrollBar->hide();
  sbWidth = FVScrollBar->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, FVScrollBar);
  FHScrollBar = new QScrollBar(Qt::Horizontal, FBorderPanel);
  FHScrollBar->setSingleStep(kHSmallStep);
  FHScrollBar->setFocusPolicy(Qt::NoFocus);
  FHScrollBar->hide();
  connect(FVScrollBar, &QScrollBar::valueChanged, this, [this](int v) { VScrollBarScroll(v); });
  connect(FHScrollBar, &QScrollBar::valueChanged, this, [this](int v) { HScrollBarScroll(v); });

  FSectionList = std::make_unique<ThtDocument>();
  FImageCache = std::make_unique<ThtImageCache>();
  FImageCache->SetCacheCount(FImageCacheCount);
  Set(vsLocalImageCache, true);
  WireImages(*FSectionList, true);
  FSectionList->StyleColor = CustomStyleColor;
  FSectionList->OnBackgroundChange = [this](ThtDocument* d) {
    // Only the window colour is the surface's own: every other role stays inherited, so the form controls on
    // it follow the application's palette (and its changes).
    QPalette pal;
    pal.setColor(QPalette::Window, ToQColor(static_cast<TColor>(d->ThemedColorToRGB(d->BackGround, htseClient) |
                                                                GraphicsState().PaletteRelativeFlag)));
    FPaintPanel->setPalette(pal);
  };
  FSectionList->OnProgress = [this](int percent) { htProgress(percent); };
  FSectionList->ControlEnterEvent = [this](TFontObj* link) { ScrollIntoView(link); };
  FSectionList->ShowFocusRect = [this] { return ShowFocusRect(); };
  FSectionList->OnLinkActivate = [this](TFontObj* run) {
    FURL = run->Url().URL;
    FTarget = run->Url().Target;
    // What a click on the link would tell: its attributes and its text.
    TPointInfo info;
    info.Link = run->Url();
    TakeLinkInfo(info);
    TriggerUrlAction();
  };
  FSectionList->ShowImages = true;
  SetHtOptions(OptionBit(htPrintTableBackground) | OptionBit(htPrintMonochromeBlack));
  FSectionList->SetBackground(FBackGround);
  ApplyDocumentDefaults(*FSectionList);

  FHTMLTimer = new QTimer(this);
  FHTMLTimer->setInterval(200);
  connect(FHTMLTimer, &QTimer::timeout, this, [this] { HoverTimerTimer(); });
  FImagesInserted = new QTimer(this);
  FImagesInserted->setInterval(100);
  connect(FImagesInserted, &QTimer::timeout, this, [this] {
    try {
      InsertedImagesTimer();
    } catch (const std::exception& e) {
      qWarning("TDocViewer: inserting pictures failed: %s", e.what());
    }
  });
  FScrollTimer = new QTimer(this);
  FScrollTimer->setInterval(100);
  connect(FScrollTimer, &QTimer::timeout, this, [this] { MouseScrollStep(); });
  // A viewer inside another's inline frame is one level deeper than that one.
  int frameLevel = 0;
  for (QWidget* p = parent; p; p = p->parentWidget())
    if (auto* v = qobject_cast<TDocViewer*>(p)) {
      frameLevel = v->Forms().FrameLevel() + 1;
      break;
    }
  FForms = std::make_unique<TViewerForms>(*this, frameLevel);
  Set(vsCreating, false);
  UpdateBorder();
  InstallDocViewerAccessibility();
}

TDocViewer::~TDocViewer() {
  Set(vsMiddleScrollOn, false);
  if (FScrollTimer) FScrollTimer->stop();
  if (FImagesInserted) FImagesInserted->stop();
  if (FHTMLTimer) FHTMLTimer->stop();
  FInsertedImages.clear();
  // The whole view goes: no focus to hand on.
  for (TLinkStop* w : FLinkStops) delete w;
  FLinkStops.clear();
  FSectionList->Clear();
  FForms.reset();
  // The document gives its pictures back to the cache before the cache goes.
  FSectionList.reset();
}

TViewerPrinting& TDocViewer::Printing() {
  if (!FPrinting) FPrinting = std::make_unique<TViewerPrinting>(*this);
  return *FPrinting;
}

void TDocViewer::WireImages(ThtDocument& doc, bool shown) {
  doc.ImageCache = FImageCache.get();
  // A one-image page is served from its stream, other pictures by OnImageRequest.
  doc.GetImage = [this](ThtDocument*, const std::u16string& src, const std::vector<uint8_t>*& stream) {
    DoGetImage(src, stream);
  };
  doc.ExpandFilename = [this](const std::u16string& name) { return HtmlExpandFilename(css::Trim(name)); };
  if (!shown) return;
  doc.CreateTimer = [d = &doc]() -> std::unique_ptr<ThtDocumentTimer> {
    return std::make_unique<TViewerAnimationTimer>(d);
  };
  doc.InvalidatePanel = [this](const CanvasRect* r) {
    if (r)
      FPaintPanel->update(QRect(r->Left, r->Top, r->Width(), r->Height()));
    else
      FPaintPanel->update();
  };
}

// ---------------------------------------------------------------------------------------------------------
// Properties

void TDocViewer::SetBorderStyle(THTMLBorderStyle value) {
  if (value == FBorderStyle) return;
  FBorderStyle = value;
  UpdateBorder();
}

void TDocViewer::SetDefBackground(TColor value) {
  if (Has(vsProcessing)) return;
  if (value != FBackGround) {
    FBackGround = value;
    // With ParentColor the page keeps its parent's colour at the next load: nothing to load again.
    if (!FParentColor) Retext(rtmRetext);
  }
  FSectionList->SetBackground(FBackGround);
  FPaintPanel->update();
}

void TDocViewer::SetDefHotSpotColor(TColor value) {
  FHotSpotColor = value;
  FSectionList->HotSpotColor = value;
}

void TDocViewer::SetDefOverLinkColor(TColor value) {
  FOverColor = value;
  FSectionList->LinkActiveColor = value;
}

void TDocViewer::SetDefVisitedLinkColor(TColor value) {
  FVisitedColor = value;
  FSectionList->LinkVisitedColor = value;
}

void TDocViewer::SetDefPreFontName(std::u16string_view value) {
  if (css::Lower(value) == css::Lower(FPreFontName)) return;
  FPreFontName = value;
  FSectionList->PreFontName = FPreFontName;
}

void TDocViewer::SetHtOptions(TDocViewerOptions value) {
  if (value == FOptions) return;
  // A focused link or control shows the change of its focus rectangle at once.
  if ((value ^ FOptions) & OptionBit(htNoFocusRect)) FPaintPanel->update();
  FOptions = value;
  // The document keeps what it draws by: its copies (printing, Draw, MakeBitmap) are made with these flags,
  // and a picture of the page shows table colours whenever the page's backgrounds are printed at all.
  ThtDocument& doc = *FSectionList;
  doc.LinksActive = HasOption(value, htOverLinksActive);
  doc.PrintTableBackground = HasOption(value, htPrintTableBackground) || HasOption(value, htPrintBackground);
  doc.PrintBackground = HasOption(value, htPrintBackground);
  doc.PrintMonoBlack = HasOption(value, htPrintMonochromeBlack);
  if (doc.ShowDummyCaret != HasOption(value, htShowDummyCaret)) {
    doc.ShowDummyCaret = HasOption(value, htShowDummyCaret);
    FPaintPanel->update();
  }
}

void TDocViewer::SetImageCacheCount(int value) {
  FImageCacheCount = std::clamp(value, 0, 20);
  if (FImageCache) FImageCache->SetCacheCount(FImageCacheCount);
}

void TDocViewer::SetNoSelect(bool value) {
  if (value == FNoSelect) return;
  FNoSelect = value;
  if (value) {
    FSectionList->SelB = FSectionList->SelE = -1;
    FPaintPanel->update();
  }
}

void TDocViewer::SetPrintScale(double value) {
  FPrintScale = std::clamp(value, 0.125, 8.0);
}

void TDocViewer::SetScrollBars(ThtScrollStyle value) {
  if (value == FScrollBars) return;
  FScrollBars = value;
  if (!testAttribute(Qt::WA_WState_Created) && !isVisible()) return;
  SetProcessing(true);
  try {
    Layout();
  } catch (...) {
    SetProcessing(false);
    throw;
  }
  SetProcessing(false);
  FPaintPanel->update();
}

void TDocViewer::SetServerRoot(std::u16string_view value) {
  size_t b = 0, e = value.size();
  while (b < e && value[b] <= ' ') ++b;
  while (e > b && value[e - 1] <= ' ') --e;
  std::u16string v(value.substr(b, e - b));
  if (!v.empty() && (v.back() == '/' || v.back() == '\\')) v.pop_back();
  FServerRoot = v;
}

std::u16string TDocViewer::Text() const {
  if (!FDocument) return FText;
  auto copy = TBuffer::CreateCopy(*FDocument);
  return copy->AsString();
}

void TDocViewer::SetText(std::u16string_view value) {
  if (value == FText) return;
  FText = value;
  Retext(rtmNewText);
}

void TDocViewer::SetDocumentPainter(std::unique_ptr<IDocumentPainter> painter) {
  FPainter = painter ? std::move(painter) : MakeDocumentPainter();
  FPaintPanel->update();
}

// ---------------------------------------------------------------------------------------------------------
// Loading

void TDocViewer::LoadFromStream(QIODevice* stream, std::u16string_view reference, ThtDocType docType) {
  if (Has(vsProcessing) || !stream) return;
  if (!stream->isOpen()) stream->open(QIODevice::ReadOnly);
  stream->seek(0);
  const QByteArray bytes = stream->readAll();
  LoadStream(reference,
             std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size())),
             docType);
}

void TDocViewer::LoadStream(std::u16string_view reference, std::span<const uint8_t> bytes, ThtDocType docType) {
  if (Has(vsProcessing)) return;
  switch (docType) {
    case HTMLType:
    case TextType:
    case XHtmlType:
      LoadDocument(TBuffer::CreateFromStream(bytes, std::u16string(reference)), reference, docType);
      break;
    default: {
      // A picture (or another kind) is shown as a page holding the one image of that reference, served
      // from the stream.
      const std::u16string page = u"<img src=\"" + std::u16string(reference) + u"\">";
      const std::vector<uint8_t> image(bytes.begin(), bytes.end());
      FImageStream = &image;
      try {
        LoadDocument(TBuffer::CreateFromText(page, 1200, u""), reference, HTMLType);
      } catch (...) {
        FImageStream = nullptr;
        throw;
      }
      FImageStream = nullptr;
      break;
    }
  }
}

void TDocViewer::LoadFromString(std::u16string_view s, std::u16string_view reference, ThtDocType docType) {
  if (Has(vsProcessing)) return;
  LoadDocument(TBuffer::CreateFromText(s, 1200, std::u16string(reference)), reference, docType);
}

void TDocViewer::LoadFromDocument(std::unique_ptr<TBuffer> document, std::u16string_view reference,
                                  ThtDocType docType) {
  // While processing the buffer is dropped here: the control took it, so it frees it.
  if (Has(vsProcessing)) return;
  LoadDocument(std::move(document), reference, docType);
}

void TDocViewer::LoadFromFile(std::u16string_view fileName, ThtDocType docType) {
  if (Has(vsProcessing) || fileName.empty()) return;
  WithHistory([&] { DoLoadFile(fileName, docType); });
}

template <typename F>
void TDocViewer::WithHistory(F&& load) {
  const std::u16string oldFile = FCurrentFile, oldTitle = FTitle;
  const int oldPos = Position();
  const ThtDocType oldType = FCurrentFileType;
  std::unique_ptr<TFormData> oldFormData = FormData();
  load();  // on failure the form data is dropped and the exception passes
  if (oldFile != FCurrentFile || oldType != FCurrentFileType)
    BumpHistory(oldFile, oldTitle, oldPos, std::move(oldFormData), oldType);
}

void TDocViewer::DoLoadFile(std::u16string_view fileName, ThtDocType docType) {
  std::u16string name, anchor;
  SplitFragment(fileName, name, anchor);
  if (!name.empty()) {
    std::error_code ec;
    const auto abs = std::filesystem::absolute(std::filesystem::path(css::ToUtf8(name)), ec);
    if (!ec) name = ToU16(QString::fromStdString(abs.lexically_normal().string()));
  }
  const std::string path = css::ToUtf8(name);
  std::error_code ec;
  if (name.empty() || !std::filesystem::is_regular_file(path, ec))
    throw EhtLoadError(FormatMessage("Can't locate file '%s'.", name));
  std::ifstream in(path, std::ios::binary);
  if (!in) throw EhtLoadError(FormatMessage("Can't locate file '%s'.", name));
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  LoadStream(name + anchor, bytes, docType);
}

void TDocViewer::LoadFromResource(std::u16string_view resourceName, ThtDocType docType) {
  if (Has(vsProcessing) || resourceName.empty()) return;
  WithHistory([&] { DoLoadResource(resourceName, docType); });
}

void TDocViewer::DoLoadResource(std::u16string_view resourceName, ThtDocType docType) {
  std::u16string scheme, name;
  SplitScheme(resourceName, scheme, name);
  const std::u16string prefix = scheme.empty() ? u"res:///" : scheme + u"";
  const auto bytes = ThtResourceConnection::CreateResourceStream(name, docType);
  if (!bytes) throw EhtLoadError(FormatMessage("Can't locate resource '%s'.", resourceName));
  LoadStream(prefix + name, *bytes, docType);
}

void TDocViewer::Load(std::u16string_view url) {
  LoadUrl(url, HTMLType);
}

void TDocViewer::LoadUrl(std::u16string_view url, ThtDocType docType) {
  std::u16string scheme, rest;
  SplitScheme(url, scheme, rest);
  if (scheme == u"source") {
    size_t k = 0;
    while (k < rest.size() && rest[k] == '/') ++k;
    LoadFromString(std::u16string_view(rest).substr(k), u"", docType == OtherType ? HTMLType : docType);
  } else if (scheme == u"res") {
    std::u16string ext;
    LoadFromResource(SplitResourceName(url, ext), docType);
  } else {
    LoadFromFile(url, docType);
  }
}

void TDocViewer::Reload() {
  if (FCurrentFile.empty()) return;
  const int pos = Position();
  LoadUrl(FCurrentFile, FCurrentFileType);
  SetPosition(pos);
}

double TDocViewer::DocumentFontSize() const {
  if (FParentFont && font().pointSizeF() > 0) return font().pointSizeF();
  return FFontSize;
}

void TDocViewer::ApplyDocumentDefaults(ThtDocument& doc) const {
  std::u16string name = FFontName;
  const double size = DocumentFontSize();
  TColor color = FFontColor, background = FBackGround;
  if (FParentFont) {
    name = font().family().toStdU16String();
    color = FromQColor(palette().color(QPalette::WindowText));
  }
  if (FParentColor) background = FromQColor(palette().color(QPalette::Window));
  doc.SetFonts(name, FPreFontName, size, color, FHotSpotColor, FVisitedColor, FOverColor, background,
               HasOption(FOptions, htOverLinksActive), !HasOption(FOptions, htNoLinkUnderline), FCodePage, FCharset,
               FMarginHeight, FMarginWidth);
}

TStyleElements TDocViewer::StyleElements() const { return FSectionList->StyleElements(); }

void TDocViewer::SetStyleElements(TStyleElements value) {
  if (value == FSectionList->StyleElements()) return;
  FSectionList->SetStyleElements(value);
  FPaintPanel->update();
}

TColor TDocViewer::ThemedColor(TColor aColor, ThtStyleElement element) const {
  return FSectionList->ThemedColor(aColor, element);
}

TColor TDocViewer::ThemedColorToRGB(TColor aColor, ThtStyleElement element) const {
  return FSectionList->ThemedColorToRGB(aColor, element);
}

void TDocViewer::SetParentColor(bool value) {
  if (value == FParentColor) return;
  FParentColor = value;
  Retext(rtmRetext);
}

void TDocViewer::SetParentFont(bool value) {
  if (value == FParentFont) return;
  FParentFont = value;
  Retext(rtmRetext);
}

void TDocViewer::changeEvent(QEvent* e) {
  // Qt hands a parent's palette and font down to the control (and sends these events for its own as well).
  if ((e->type() == QEvent::PaletteChange && FParentColor) || (e->type() == QEvent::FontChange && FParentFont))
    Retext(rtmRetext);
  // The application's palette changed (Qt sends this to every widget): system colours drawn through the
  // visual style may have changed with it; they are resolved at painting, so a repaint shows them.
  if (e->type() == QEvent::PaletteChange && FSectionList && FPaintPanel) {
    FSectionList->SetBackground(FSectionList->BackGround);
    FPaintPanel->update();
  }
  QWidget::changeEvent(e);
}

void TDocViewer::InitLoad() {
  FSectionList->Clear();
  ForgetBackgroundTile();
  if (Has(vsLocalImageCache)) FImageCache->BumpAndCheck();
  ApplyDocumentDefaults(*FSectionList);
}

void TDocViewer::ParseInto(ThtDocument& doc, TBuffer& buffer, ThtDocType docType) {
  THtmlParser parser(buffer);
  parser.MarginWidth = FMarginWidth;
  parser.MarginHeight = FMarginHeight;
  parser.IsXHTML = docType == XHtmlType;
  if (docType != HTMLType && docType != XHtmlType) {
    parser.ParseText(doc);
    ParseDone(u"", u"", u"");
    return;
  }
  // Forms and embedded controls: widgets for the shown document.
  TDocumentFormBuilder forms(doc);
  parser.FormBuilder = &forms;
  // The meta hook is the viewer's own (refresh); the others are the host's handlers when it set them.
  TSoundType sound;
  if (OnSoundRequest)
    sound = [this](const std::u16string& src, int loop, bool terminate) { OnSoundRequest(this, src, loop, terminate); };
  TLinkType link;
  if (OnLink)
    link = [this](const std::u16string& rel, const std::u16string& rev, const std::u16string& href) {
      OnLink(this, rel, rev, href);
    };
  TIncludeType include;
  if (OnInclude)
    include = [this](const std::u16string& command, const std::vector<std::u16string>& params,
                     std::unique_ptr<TBuffer>& included) { OnInclude(this, command, params, included); };
  if (OnScript)
    parser.ScriptEvent = [this](const std::u16string& name, const std::u16string& type, const std::u16string& src,
                                const std::u16string& script) { OnScript(this, name, type, src, script); };
  // Style sheets: the bytes stay with the control (FObjects) until Clear.
  auto lastSheet = std::make_shared<std::shared_ptr<std::vector<uint8_t>>>();
  parser.StreamRequest = [this, lastSheet](std::u16string& url, std::u16string& path) -> std::unique_ptr<TBuffer> {
    *lastSheet = htStreamRequest(url, path);
    if (!*lastSheet) return nullptr;
    return TBuffer::CreateFromStream(**lastSheet, url);
  };
  parser.StreamRequested = [this, lastSheet](const std::u16string& url) {
    htStreamRequested(url, *lastSheet);
    lastSheet->reset();
  };
  parser.ParseHtml(
      doc, include, sound,
      [this](const std::u16string& httpEq, const std::u16string& name, const std::u16string& content) {
        DoMeta(httpEq, name, content);
      },
      link,
      [this](void* sender, const ThtMediaQuery& query, bool& matches) { MatchMediaQuery(sender, query, matches); });
  ParseDone(parser.Title(), parser.Base(), parser.BaseTarget());
}

void TDocViewer::MatchMediaQuery(void*, const ThtMediaQuery& query, bool& mediaMatchesQuery) const {
  TMediaEnvironment env;
  env.Width = width();
  env.Height = height();
  if (const QScreen* s = screen()) {
    env.ScreenWidth = s->geometry().width();
    env.ScreenHeight = s->geometry().height();
    env.ColorDepth = s->depth();
  }
  env.PixelsPerInch = PixelsPerInch();
  // Lengths in em are in the page's default font, in pixels.
  env.FontSize = static_cast<int>(std::lround(DocumentFontSize() * env.PixelsPerInch / 72.0));
  if (htmlview::MatchMediaQuery(env, query)) mediaMatchesQuery = true;
}

void TDocViewer::LoadDocument(std::unique_ptr<TBuffer> buffer, std::u16string_view reference, ThtDocType docType) {
  if (Has(vsProcessing)) return;
  std::u16string name, dest;
  SplitFragment(reference, name, dest);
  if (docType == ImgType) throw EhtException("LoadDocument with DocType = 'ImgType' not supported.");
  if (!buffer)
    throw EhtException("LoadDocument requires document to load. Parameter 'Document' must not be nil.");

  SetProcessing(true);
  const std::u16string oldFile = FCurrentFile;
  const bool cursorChanged = FLoadCursor != crDefault;
  if (cursorChanged) QApplication::setOverrideCursor(CursorShapeOf(FLoadCursor));
  const auto finish = [&] {
    FPaintPanel->update();
    if (OnProgress) OnProgress(this, psEnding, 100);
    Set(vsDontDraw, false);
    if (cursorChanged) QApplication::restoreOverrideCursor();
    SetProcessing(false);
    TellReadersOfNewPage(this);
  };
  try {
    Set(vsDontDraw, true);
    FRefreshDelay = 0;
    GlobalFontCache().Clear();
    FSectionList->FPixelsPerInch = PixelsPerInch();
    FSectionList->ProgressStart = 75;
    if (OnProgress) OnProgress(this, psStarting, 0);
    FSectionList->FUseQuirksMode = false;
    if (docType == HTMLType && FQuirksMode == qmQuirks) FSectionList->FUseQuirksMode = true;
    if (docType == HTMLType && FQuirksMode == qmDetect) {
      // A parser of its own over the same buffer looks at the doctype (it leaves the buffer where it was).
      THtmlParser detector(*buffer);
      FSectionList->FUseQuirksMode = detector.ShouldUseQuirksMode();
    }
    DestroyLinkStops();
    InitLoad();
    FCaretPos = 0;
    Sel1 = -1;
    if (OnSoundRequest) OnSoundRequest(this, u"", 0, true);
    FDocument = std::move(buffer);
    FCurrentFile = name;
    FCurrentFileType = docType;
    if (OnParseBegin) {
      OnParseBegin(this, FDocument);
      if (!FDocument) throw EhtException("LoadDocument requires document to load. Parameter 'Document' must not be nil.");
    }
    ParseInto(*FSectionList, *FDocument, docType);
    CreateLinkStops();
    CheckVisitedLinks();
    if (!PositionTo(dest) && (FCurrentFile.empty() || FCurrentFile != oldFile)) {
      ScrollTo(0);
      SetBarValue(FHScrollBar, 0);
    } else {
      ScrollTo(FVScrollBar->value());
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
  if (FAutoSize) UpdateSize();
  if (FRefreshDelay > 0 && OnMetaRefresh) OnMetaRefresh(this, FRefreshDelay, FRefreshURL);
}

void TDocViewer::SetAutoSize(bool value) {
  if (value == FAutoSize) return;
  FAutoSize = value;
  updateGeometry();
}

void TDocViewer::UpdateSize() {
  if (!FAutoSize) return;
  FVScrollBar->hide();
  FHScrollBar->hide();
  resize(FScrollWidth + 2, FMaxVertical + 2);
}

QSize TDocViewer::sizeHint() const {
  if (!FAutoSize || FMaxVertical <= 0 || FScrollWidth <= 0) return QWidget::sizeHint();
  const int border = FBorderPanel->width() - FBorderPanel->contentsRect().width();
  const int w = FScrollWidth + border + (FVScrollBar->isVisible() ? sbWidth : 0);
  const int h = FMaxVertical + border + (FHScrollBar->isVisible() ? sbWidth : 0);
  return {w, h};
}

void TDocViewer::ParseDone(const std::u16string& title, const std::u16string& base, const std::u16string& baseTarget) {
  FTitle = title;
  FBase = !base.empty() ? base : FBaseEx;
  FBaseTarget = baseTarget;
  if (OnParseEnd) OnParseEnd(this);
  const bool was = Has(vsDontDraw);
  Set(vsDontDraw, true);
  try {
    FSectionList->GetBackgroundImage();
    Layout();
  } catch (...) {
    Set(vsDontDraw, was);
    throw;
  }
  Set(vsDontDraw, was);
}

void TDocViewer::StopTimers() {
  FHTMLTimer->stop();
  FImagesInserted->stop();
}

void TDocViewer::Clear() {
  if (Has(vsProcessing)) return;
  StopTimers();
  FScrollTimer->stop();
  DestroyLinkStops();
  FSectionList->Clear();
  ForgetBackgroundTile();
  if (Has(vsLocalImageCache)) FImageCache->Clear();
  FDocument.reset();
  FCurrentFile.clear();
  FCurrentFileType = HTMLType;
  FObjects.clear();
  ApplyDocumentDefaults(*FSectionList);
  FBase.clear();
  FBaseEx.clear();
  FBaseTarget.clear();
  FTitle.clear();
  FMaxVertical = FScrollWidth = 0;
  FVScrollBar->hide();
  FHScrollBar->hide();
  SetBarValue(FVScrollBar, 0);
  SetBarValue(FHScrollBar, 0);
  FSectionList->SetYOffset(0);
  FCaretPos = 0;
  Sel1 = -1;
  if (OnSoundRequest) OnSoundRequest(this, u"", 0, true);
  FPaintPanel->update();
  TellReadersOfNewPage(this);
}

void TDocViewer::SetProcessing(bool value) {
  if (Has(vsProcessing) == value) return;
  Set(vsProcessing, value);
  if (OnProcessing) OnProcessing(this, value);
}

void TDocViewer::Retext(ThtRetextMode mode) {
  if (mode > FMustRetext) FMustRetext = mode;
  PostMessage(this, WM_RETEXT);
}

void TDocViewer::HandleRetext() {
  const ThtRetextMode mode = FMustRetext;
  if (mode == rtmNone || Has(vsProcessing)) return;
  const int pos = Position();
  const int caret = FCaretPos;
  const int len = SelLength();
  FMustRetext = rtmNone;
  if (mode == rtmNewText || !FDocument) {
    LoadFromString(FText, u"", HTMLType);
  } else {
    // The current document again, as the kind and under the name it was loaded with.
    LoadDocument(TBuffer::CreateCopy(*FDocument), FCurrentFile, FCurrentFileType);
  }
  SetPosition(pos);
  SetSelStart(caret);
  SetSelLength(len);
}

bool TDocViewer::event(QEvent* e) {
  if (e->type() == QEvent::ScreenChangeInternal || e->type() == QEvent::Show) {
    // The screen's scale: a page laid out for another resolution is laid out again.
    const int dpi = logicalDpiY();
    if (FLastDpi != 0 && dpi != FLastDpi) Retext(rtmRetext);
    FLastDpi = dpi;
  }
  if (e->type() == TPostedMessageEvent::EventType()) {
    const auto* m = static_cast<TPostedMessageEvent*>(e);
    try {
      if (m->Msg == WM_RETEXT)
        HandleRetext();
      else if (m->Msg == WM_MOUSE_SCROLL)
        StartMouseScroll();
      else if (m->Msg == WM_URL_ACTION)
        UrlAction();
      else if (m->Msg == WM_FORM_SUBMIT)
        FForms->HandleSubmit();
    } catch (const std::exception& ex) {
      qWarning("TDocViewer: message %u failed: %s", m->Msg, ex.what());
    }
    return true;
  }
  return QWidget::event(e);
}

void TDocViewer::Reformat() {
  Relayout();
  FPaintPanel->repaint();
  // What lies under the pointer may have changed with the layout: its cursor (and hovered link) is worked
  // out anew, as a move of the pointer to where it already is would.
  if (!FPaintPanel->isVisible()) return;
  const QPoint p = FPaintPanel->mapFromGlobal(QCursor::pos());
  if (FPaintPanel->rect().contains(p))
    PaintPanelMouseMove(QGuiApplication::mouseButtons(), QGuiApplication::keyboardModifiers(), p.x(), p.y());
}

void TDocViewer::Relayout() {
  if (Has(vsProcessing)) return;
  SetProcessing(true);
  const int pos = Position();
  FSectionList->ProgressStart = 0;
  const auto finish = [&] {
    if (OnProgress) OnProgress(this, psEnding, 100);
    SetProcessing(false);
  };
  try {
    if (OnProgress) OnProgress(this, psStarting, 0);
    Layout();
    SetPosition(pos);
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

// ---------------------------------------------------------------------------------------------------------
// Layout and scroll bars

int TDocViewer::ShownBorderSize() const {
  return FBorderPanel->width() - FBorderPanel->contentsRect().width();
}

TScrollFrame TDocViewer::Frame() const {
  TScrollFrame f;
  f.ControlWidth = width();
  f.ControlHeight = height();
  // The border of htFocused comes and goes with the focus: the page is laid out to the width inside it all
  // the time, so taking the focus neither lays the page out again nor needs a horizontal bar.
  f.BorderSize = ShownBorderSize();
  if (FBorderStyle == htFocused) f.ControlWidth -= std::max(0, 2 * FBorderPanel->lineWidth() - f.BorderSize);
  f.SbWidth = sbWidth;
  f.ScrollBars = FScrollBars;
  f.ShowVScroll = HasOption(FOptions, htShowVScroll);
  return f;
}

TScrollGeometry TDocViewer::Geometry(int contentWidth, int contentHeight) const {
  return ComputeScrollGeometry(Frame(), contentWidth, contentHeight);
}

void TDocViewer::LayoutAt(int w, int h) {
  FScrollWidth = 0;
  int curs = 0;
  ++FLayoutPasses;
  FMaxVertical = FSectionList->DoLogic(nullptr, 0, w, h, 0, FScrollWidth, curs);
}

void TDocViewer::Layout() {
  const bool wasDontDraw = Has(vsDontDraw);
  Set(vsDontDraw, true);
  try {
    TScrollFrame bare = Frame();
    bare.ShowVScroll = false;
    const TScrollGeometry g0 = ComputeScrollGeometry(bare, 0, 0);
    const int w = g0.ViewWidth, h = g0.ViewHeight;
    const bool showV = HasOption(FOptions, htShowVScroll);
    const auto need = [&] { return Geometry(FScrollWidth, FMaxVertical).VBar; };
    if (FScrollBars == ssNone || FScrollBars == ssHorizontal) {
      LayoutAt(w, h);
    } else {
      bool lastNeed = false;
      if (FVScrollGuess < 0) {
        if (showV) {
          LayoutAt(w - sbWidth, h);
          lastNeed = need();
        } else {
          LayoutAt(w, h);
          lastNeed = need();
          if (lastNeed) {
            LayoutAt(w - sbWidth, h);
            lastNeed = need();
            if (!lastNeed) {
              LayoutAt(w, h);
              lastNeed = need();
            }
          }
        }
      } else {
        LayoutAt(w - sbWidth, h);
        lastNeed = need();
        if (!showV && FMaxVertical > 0 && (!lastNeed || FMaxVertical <= 2 * h)) {
          LayoutAt(w, h);
          lastNeed = need();
          if (lastNeed) {
            LayoutAt(w - sbWidth, h);
            lastNeed = need();
          }
        }
      }
      if (FMaxVertical > 0 && !showV) FVScrollGuess += lastNeed ? 1 : -1;
    }
    // A horizontal bar takes the bottom of the view: what was placed by the view's height is placed again in
    // what the bar leaves (the page's width does not depend on the height, so the bar stays).
    if (const TScrollGeometry g = Geometry(FScrollWidth, FMaxVertical);
        g.HBar && g.ViewHeight < h && FSectionList->ViewHeightUsed)
      LayoutAt(FSectionList->FViewWidth, g.ViewHeight);
    DoScrollBars();
    OrderTabStops();
  } catch (...) {
    if (!wasDontDraw) Set(vsDontDraw, false);
    throw;
  }
  if (!wasDontDraw) Set(vsDontDraw, false);
}

void TDocViewer::SetBarValue(QScrollBar* bar, int value) {
  const bool was = FSettingBar;
  FSettingBar = true;
  bar->setValue(value);
  FSettingBar = was;
  if (bar == FVScrollBar) FLastVPos = bar->value();
}

void TDocViewer::DoScrollBars() {
  if (FScrollWidth >= 100000) FScrollWidth = 100000;
  TScrollGeometry g;
  for (int pass = 0; pass < 2; ++pass) {
    g = Geometry(FScrollWidth, FMaxVertical);
    // Without the focus the surface takes the width of the border it does not show.
    const int spare = width() - Frame().ControlWidth;
    const QRect want(g.Margin, g.Margin, g.ViewWidth + spare, g.ViewHeight);
    FPaintPanel->setGeometry(want);
    if (FPaintPanel->geometry() == want) break;
  }
  const QRect s = FPaintPanel->geometry();
  FHScrollBar->setVisible(g.HBar);
  if (g.HBar) {
    FHScrollBar->setGeometry(s.left(), s.bottom() + 1, s.width(), sbWidth);
    FHLargeStep = std::max(16, g.ViewWidth - kHSmallStep);
    FHScrollBar->setEnabled(g.ViewWidth < FScrollWidth);
  }
  FVScrollBar->setVisible(g.VBar);
  if (g.VBar) {
    FVScrollBar->setGeometry(s.right() + 1, s.top(), sbWidth, s.height());
    FVLargeStep = std::max(16, g.ViewHeight - kVSmallStep);
    FVScrollBar->setEnabled(g.ViewHeight < FMaxVertical);
  }
  // Qt's bars run to content - page; the page is the surface's size.
  const bool was = FSettingBar;
  FSettingBar = true;
  FHScrollBar->setPageStep(FHLargeStep);
  FHScrollBar->setRange(0, std::max(0, FScrollWidth - s.width()));
  FVScrollBar->setPageStep(FVLargeStep);
  FVScrollBar->setRange(0, std::max(0, FMaxVertical - s.height()));
  FSettingBar = was;
  FLastVPos = FVScrollBar->value();
  FSectionList->SetYOffset(FVScrollBar->value());
}

void TDocViewer::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  FBorderPanel->setGeometry(rect());
  if (Has(vsCreating)) return;
  if (Has(vsProcessing))
    DoScrollBars();
  else
    Relayout();
  ScrollTo(FVScrollBar->value());
  SetBarValue(FHScrollBar, std::clamp(FHScrollBar->value(), 0, std::max(0, HScrollBarRange())));
}

void TDocViewer::UpdateBorder() {
  const bool single = FBorderStyle == htSingle || (FBorderStyle == htFocused && hasFocus());
  const int before = FBorderPanel->frameWidth();
  FBorderPanel->setFrameStyle(single ? (QFrame::Box | QFrame::Plain) : QFrame::NoFrame);
  FBorderPanel->setLineWidth(1);
  if (FBorderPanel->frameWidth() == before || Has(vsCreating)) return;
  // The border takes its height from the view: a page that now needs the vertical bar (or no longer does)
  // is laid out again for the width beside it.
  if (FScrollBars != ssNone && FScrollBars != ssHorizontal && !Has(vsProcessing) &&
      Geometry(FScrollWidth, FMaxVertical).VBar == FVScrollBar->isHidden())
    Relayout();
  else
    DoScrollBars();
}

void TDocViewer::focusInEvent(QFocusEvent* e) {
  QWidget::focusInEvent(e);
  UpdateBorder();
  if (OnEnter) OnEnter(this);
}

void TDocViewer::focusOutEvent(QFocusEvent* e) {
  QWidget::focusOutEvent(e);
  UpdateBorder();
  if (OnExit) OnExit(this);
}

void TDocViewer::contextMenuEvent(QContextMenuEvent* e) {
  if (FPopupMenu) {
    FPopupMenu->popup(e->globalPos());
    e->accept();
  } else {
    QWidget::contextMenuEvent(e);
  }
}

// ---------------------------------------------------------------------------------------------------------
// Scrolling and position

int TDocViewer::VScrollBarRange() const {
  return FMaxVertical - FPaintPanel->height();
}

int TDocViewer::HScrollBarRange() const {
  return FScrollWidth - FPaintPanel->width();
}

int TDocViewer::VScrollBarPosition() const {
  return FVScrollBar->value();
}

void TDocViewer::SetVScrollBarPosition(int value) {
  value = std::max(0, std::min(value, VScrollBarRange()));
  if (value != FVScrollBar->value()) ScrollTo(value);
}

int TDocViewer::HScrollBarPosition() const {
  return FHScrollBar->value();
}

void TDocViewer::SetHScrollBarPosition(int value) {
  value = std::max(0, std::min(value, HScrollBarRange()));
  SetBarValue(FHScrollBar, value);
  FSectionList->XOffChange = true;
  FPaintPanel->update();
}

void TDocViewer::ScrollTo(int y) {
  y = std::max(0, std::min(y, FMaxVertical - FPaintPanel->height()));
  SetBarValue(FVScrollBar, y);
  FSectionList->SetYOffset(y);
  FPaintPanel->update();
}

void TDocViewer::VScrollBarScroll(int value) {
  if (FSettingBar) return;
  value = std::max(0, std::min(value, VScrollBarRange()));
  const int before = FLastVPos;
  FLastVPos = value;
  FSectionList->SetYOffset(value);
  if (!Has(vsBGFixed) && before != value) FPaintPanel->scroll(0, before - value);
  FPaintPanel->update();
}

void TDocViewer::HScrollBarScroll(int) {
  if (FSettingBar) return;
  FSectionList->XOffChange = true;
  FPaintPanel->update();
}

int TDocViewer::Position() const {
  return ReadDocumentPosition(*FSectionList, FVScrollBar->value());
}

void TDocViewer::SetPosition(int value) {
  int y = 0;
  if (DecodeDocumentPosition(*FSectionList, value, y)) ScrollTo(y);
}

void TDocViewer::ScrollXY(int dx, int dy) {
  if (dy != 0) SetVScrollBarPosition(FVScrollBar->value() + dy);
  if (dx != 0) SetHScrollBarPosition(FHScrollBar->value() + dx);
}

bool TDocViewer::PositionTo(std::u16string_view dest) {
  if (dest.empty()) return false;
  if (dest.front() == '#') dest.remove_prefix(1);
  if (dest.empty() || !FSectionList->IDNameList) return false;
  // Anchor names are kept upper-cased; ids as written.
  TIDObject* obj = FSectionList->IDNameList->Find(UpperAscii(dest));
  if (!obj) obj = FSectionList->IDNameList->Find(std::u16string(dest));
  if (!obj) return false;
  ScrollTo(obj->GetYPosition());
  SetBarValue(FHScrollBar, 0);
  AddVisitedLink(FCurrentFile + u"#" + std::u16string(dest));
  return true;
}

bool TDocViewer::PaintPanelGesture(const TGestureEventInfo& info) {
  if (info.GestureID != igiPan) return false;
  if (!info.Begin) {
    // Each direction only as far as the touch options allow single-finger panning in it.
    const int dx = (FTouchPanOptions & tpoHorizontal) ? FLastEventInfo.Location.x() - info.Location.x() : 0;
    const int dy = (FTouchPanOptions & tpoVertical) ? FLastEventInfo.Location.y() - info.Location.y() : 0;
    ScrollXY(dx, dy);
  }
  FLastEventInfo = info;
  return true;
}

bool TDocViewer::PaintPanelMouseWheel(QPoint angleDelta, QPoint pixelDelta) {
  if (FMaxVertical <= FPaintPanel->height()) return false;
  int dy = 0;
  if (!pixelDelta.isNull()) {
    dy = -pixelDelta.y();
  } else {
    // Touchpads send many small deltas: they add up to whole notches of 120.
    FWheelRemainder += angleDelta.y();
    const int notches = FWheelRemainder / 120;
    FWheelRemainder -= notches * 120;
    if (notches == 0) return true;
    const int lines = QApplication::wheelScrollLines();
    dy = lines > 0 ? -notches * lines * kVSmallStep : -(notches * 120) / 2;
  }
  SetVScrollBarPosition(FVScrollBar->value() + dy);
  return true;
}

void TDocViewer::wheelEvent(QWheelEvent* e) {
  bool handled = false;
  if (OnMouseWheel) OnMouseWheel(this, e->modifiers(), e->angleDelta().y(), e->position().toPoint(), handled);
  if (handled) {
    e->accept();
    return;
  }
  if (!HasOption(FOptions, htNoWheelMouse) && PaintPanelMouseWheel(e->angleDelta(), e->pixelDelta()))
    e->accept();
  else
    e->ignore();
}

void TDocViewer::keyPressEvent(QKeyEvent* e) {
  const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  int key = e->key();
  // The handler may change or clear the key.
  if (OnKeyDown) OnKeyDown(this, key, mods);
  e->accept();
  if (Has(vsMiddleScrollOn)) {
    EndMiddleScroll();
    return;
  }
  if (key == 0) return;
  if (key == Qt::Key_F5 && mods == Qt::NoModifier) {
    if (FFrameOwner)
      FFrameOwner->Reload();
    else
      Reload();
    return;
  }
  const int p = FVScrollBar->value();
  int target = p;
  const bool none = mods == Qt::NoModifier;
  if (key == Qt::Key_Space && none)
    target = p + FVLargeStep;
  else if (key == Qt::Key_Space && mods == Qt::ShiftModifier)
    target = p - FVLargeStep;
  else if (key == Qt::Key_PageUp && none)
    target = p - FVLargeStep;
  else if (key == Qt::Key_PageDown && none)
    target = p + FVLargeStep;
  else if (key == Qt::Key_End && mods == Qt::ControlModifier)
    target = FMaxVertical;
  else if (key == Qt::Key_Home && mods == Qt::ControlModifier)
    target = 0;
  else if (key == Qt::Key_Up && none)
    target = p - kVSmallStep;
  else if (key == Qt::Key_Down && none)
    target = p + kVSmallStep;
  target = std::max(0, std::min(target, VScrollBarRange()));
  if (target != p) {
    SetBarValue(FVScrollBar, target);
    FSectionList->SetYOffset(target);
    // One small step moves the shown pixels and paints only the strip it uncovers (the surface asks for that
    // strip itself); a fixed background or a larger jump paints everything.
    if (!Has(vsBGFixed) && std::abs(target - p) == kVSmallStep)
      FPaintPanel->scroll(0, p - target);
    else
      FPaintPanel->update();
  }
  const int h = FHScrollBar->value();
  int ht = h;
  if (key == Qt::Key_Left && none) ht = h - kHSmallStep;
  if (key == Qt::Key_Right && none) ht = h + kHSmallStep;
  ht = std::max(0, std::min(ht, HScrollBarRange()));
  if (ht != h) {
    SetBarValue(FHScrollBar, ht);
    FPaintPanel->update();
  }
  e->accept();
}

// ---------------------------------------------------------------------------------------------------------
// Auto-scroll: a 100 ms timer steps while a drag stays beyond the top or bottom, or while middle-button
// scrolling is away from where it started. It runs from the event loop, so a load or Clear in between meets
// the ordinary processing guard and nothing runs nested inside a step.

void TDocViewer::StartMouseScroll() {
  if (FScrollTimer->isActive()) return;
  // The first step comes at once; the timer spaces the next ones.
  FScrollTimer->start();
  MouseScrollStep();
}

void TDocViewer::MouseScrollStep() {
  const int y = FMousePos.y();
  const bool drag = Has(vsMouseScrolling) && Has(vsLeftButtonDown) && (y <= 0 || y > FPaintPanel->height());
  const bool middle = Has(vsMiddleScrollOn) && std::abs(y - MiddleY) > 20;
  if (!drag && !middle) {
    FScrollTimer->stop();
    Set(vsMouseScrolling, false);
    if (Has(vsMiddleScrollOn)) FPaintPanel->setCursor(ScrollCursor(10103, Qt::SizeVerCursor));
    return;
  }
  int step = 0;
  if (drag) {
    if (y < -15)
      step = -8 * kVSmallStep;
    else if (y <= 0)
      step = -kVSmallStep;
    else if (y > FPaintPanel->height() + 15)
      step = 8 * kVSmallStep;
    else
      step = kVSmallStep;
  } else {
    const int d = y - MiddleY;
    if (d > 0) {
      step = (d - 16) / 4;
      FPaintPanel->setCursor(ScrollCursor(10105, Qt::SizeVerCursor));
    } else {
      step = (d + 16) / 4;
      FPaintPanel->setCursor(ScrollCursor(10104, Qt::UpArrowCursor));
    }
  }
  const int target = std::max(0, std::min(FVScrollBar->value() + step, VScrollBarRange()));
  ScrollTo(target);
  ExtendSelection(FMousePos.x(), FMousePos.y());
  FPaintPanel->update();
}

void TDocViewer::EndMiddleScroll() {
  Set(vsMiddleScrollOn, false);
  Set(vsMouseScrolling, false);
  FScrollTimer->stop();
  FPaintPanel->setCursor(cursor());
}

// ---------------------------------------------------------------------------------------------------------
// Painting

void TDocViewer::Paint(QPaintEvent* event) {
  if (Has(vsDontDraw)) return;
  // Nothing leaves a paint event: a failed paint is skipped and reported.
  try {
    QPainter p(FPaintPanel);
    QPainterCanvas canvas(&p);
    const QRect c = event->rect();
    PaintDocument(canvas, ThtRect{c.left(), c.top(), c.right() + 1, c.bottom() + 1});
    FForms->AfterPaint();
  } catch (const std::exception& e) {
    qWarning("TDocViewer: paint skipped: %s", e.what());
  } catch (...) {
    qWarning("TDocViewer: paint skipped");
  }
}

void TDocViewer::PaintDocument(ICanvas& canvas, const ThtRect& r) {
  if (FSectionList->Printing) return;
  Set(vsBGFixed, false);
  canvas.SetBrush(static_cast<TColor>(FSectionList->ThemedColorToRGB(FSectionList->BackGround, htseClient) |
                                      GraphicsState().PaletteRelativeFlag));
  canvas.FillRect(CanvasRect{r.Left, r.Top, r.Right, r.Bottom});
  PaintBackgroundImage(canvas, r);
  FPainter->Draw(*FSectionList, canvas, r, -FHScrollBar->value());
}

ThtImage* TDocViewer::PageBackgroundPicture() {
  ThtDocument& doc = *FSectionList;
  doc.GetBackgroundImage();
  ThtImage* image = doc.ShowImages ? doc.BackgroundImage : nullptr;
  if (!image || image->Width() <= 0 || image->Height() <= 0) return nullptr;
  // A picture one pixel wide or high is tiled as a wider copy, so a stripe takes few blits. Only a side that
  // repeats is widened: along a side laid once the picture is a line of its own width.
  const PtPositionRec& p = doc.BackgroundImagePosition;
  const bool across = image->Width() == 1 && p[0].RepeatD, down = image->Height() == 1 && p[1].RepeatD;
  if (across || down) {
    // A playing GIF changes frames within the same picture: the copy is of the frame shown, made anew when
    // the next one comes (a small copy once a frame, not a blit per pixel).
    auto* gif = dynamic_cast<ThtGifImage*>(image);
    const int frame = gif ? gif->Gif().CurrentFrame() : 1;
    if (FBackgroundTileOf != image || FBackgroundTileFrame != frame || FBackgroundTileAcross != across ||
        FBackgroundTileDown != down) {
      const int w = across ? 100 : 1, h = down ? 100 : 1;
      FBackgroundTile = gif ? gif->EnlargeShownFrame(w, h) : image->EnlargeImage(w, h);
      FBackgroundTileOf = image;
      FBackgroundTileFrame = frame;
      FBackgroundTileAcross = across;
      FBackgroundTileDown = down;
    }
    if (FBackgroundTile) image = FBackgroundTile.get();
  }
  return image;
}

void TDocViewer::ForgetBackgroundTile() {
  // The widened copy is known by its picture's address, and a freed picture's address is soon another's: the
  // copy goes with the page that showed it.
  FBackgroundTile.reset();
  FBackgroundTileOf = nullptr;
}

void TDocViewer::PaintBackgroundImage(ICanvas& canvas, const ThtRect& r) {
  ThtImage* image = PageBackgroundPicture();
  if (!image) return;
  const ThtDocument& doc = *FSectionList;
  const PtPositionRec& p = doc.BackgroundImagePosition;
  const bool fixed = p[1].Fixed;
  Set(vsBGFixed, fixed);
  const int clip[4] = {r.Left, r.Top, r.Right, r.Bottom};
  // A fixed picture is placed within the view and stays there however the page is scrolled, also sideways.
  const int x0 = fixed ? 0 : FHScrollBar->value(), y0 = fixed ? 0 : doc.YOff;
  const int areaW = fixed ? FPaintPanel->width() : std::max(FScrollWidth, FPaintPanel->width());
  const int areaH = fixed ? FPaintPanel->height() : std::max(FMaxVertical, FPaintPanel->height());
  const TBackgroundTiling t = CalcBackgroundTiling(p, clip, x0, y0, image->Width(), image->Height(), areaW, areaH);
  image->DrawTiled(canvas, t.X, t.Y, t.XEnd, t.YEnd, image->Width(), image->Height());
}

namespace {

// A printed page's background: the rectangle filled with the colour, the picture printed tiled over it (and
// nowhere else), the canvas's brush and clip as they were afterwards.
void FillAndPrintTiled(ICanvas& canvas, const CanvasRect& rect, const TBackgroundTiling& t, ThtImage* image,
                       TColor color) {
  const int token = canvas.Save();
  canvas.SetBrush(static_cast<tidewell::TColor>(color | GraphicsState().PaletteRelativeFlag));
  canvas.FillRect(rect);
  if (image) {
    canvas.IntersectClipRect(rect);
    image->PrintTiled(canvas, t.X, t.Y, t.XEnd, t.YEnd, image->Width(), image->Height(), color);
  }
  canvas.Restore(token);
}

}  // namespace

void TDocViewer::DrawPageBackground(ICanvas& canvas, int x, int y, int width, int height, TColor color) {
  ThtImage* image = PageBackgroundPicture();
  TBackgroundTiling t;
  if (image) {
    // The picture is placed on each page as on a window of the page's size.
    const int clip[4] = {x, y, x + width, y + height};
    t = CalcBackgroundTiling(FSectionList->BackgroundImagePosition, clip, -x, -y, image->Width(), image->Height(),
                             width, height);
  }
  FillAndPrintTiled(canvas, CanvasRect{x, y, x + width, y + height}, t, image,
                    FSectionList->ThemedColorToRGB(color, htseClient));
}

std::unique_ptr<ThtDocument> TDocViewer::MakeLaidOutCopy(int formatWidth, int height, int blHt, int& scrollWidth,
                                                         int& maxY) {
  // The copy shares the shown document's attributes and properties; its own layout leaves the shown one alone.
  auto copy = FSectionList->CreateCopy();
  scrollWidth = 0;
  int curs = 0;
  maxY = copy->DoLogic(nullptr, 0, formatWidth, height, blHt, scrollWidth, curs);
  return copy;
}

void TDocViewer::Draw(ICanvas& canvas, int yTop, int formatWidth, int width, int height) {
  DrawCopy(canvas, yTop, formatWidth, width, height, false);
}

void TDocViewer::DrawCopy(ICanvas& canvas, int yTop, int formatWidth, int width, int height, bool forScreen,
                          double share) {
  int scrollWidth = 0, maxY = 0;
  auto copy = MakeLaidOutCopy(formatWidth, height, 300, scrollWidth, maxY);
  if (share >= 0) yTop = static_cast<int>(std::lround(std::min(share, 1.0) * std::max(0, maxY - height)));
  copy->ScreenPicture = forScreen;
  const ThtDocument& doc = *FSectionList;
  ThtImage* image = doc.ShowImages ? doc.BackgroundImage : nullptr;
  if (image && (image->Width() <= 0 || image->Height() <= 0)) image = nullptr;
  TBackgroundTiling t;
  if (image) {
    const PtPositionRec& p = doc.BackgroundImagePosition;
    const bool fixed = p[1].Fixed;
    const int clip[4] = {0, 0, width, height};
    t = CalcBackgroundTiling(p, clip, 0, fixed ? 0 : yTop, image->Width(), image->Height(), width,
                             fixed ? height : maxY);
  }
  FillAndTileBackground(
      canvas, CanvasRect{0, 0, width, height}, t.X, t.Y, t.XEnd, t.YEnd, image, image ? image->Width() : 0,
      image ? image->Height() : 0,
      static_cast<TColor>(doc.ThemedColorToRGB(doc.BackGround, htseClient) | GraphicsState().PaletteRelativeFlag));
  copy->SetYOffset(std::max(yTop, 0));
  FPainter->Draw(*copy, canvas, ThtRect{0, 0, width, height}, 0);
}

void TDocViewer::Draw(QImage& image, int yTop, int formatWidth) {
  QPainterCanvas canvas(&image);
  Draw(canvas, yTop, formatWidth, image.width(), image.height());
}

void TDocViewer::DrawFramePage(QImage& image, bool forScreen) {
  // Half a page is no page to draw: a frame still loading shows its background.
  if (Has(vsProcessing)) {
    image.fill(ToQColor(static_cast<TColor>(FSectionList->ThemedColorToRGB(FBackGround, htseClient))));
    return;
  }
  QPainterCanvas canvas(&image);
  if (forScreen) {
    DrawCopy(canvas, VScrollBarPosition(), width(), image.width(), image.height(), true);
    return;
  }
  // A printed frame lays its page out at its own width, where the page is shorter or longer than on screen: the
  // screen's scroll position would overshoot the printed page's end and print an empty box. The printed frame
  // shows the same share of its page as the screen does, the top at the top, the last screenful at the end.
  const int range = VScrollBarRange();
  const double share = range > 0 ? std::clamp(static_cast<double>(VScrollBarPosition()) / range, 0.0, 1.0) : 0.0;
  DrawCopy(canvas, 0, image.width(), image.width(), image.height(), false, share);
}

QSize TDocViewer::FullDisplaySize(int formatWidth) {
  if (formatWidth < 1) return {0, 0};
  int scrollWidth = 0, maxY = 0;
  MakeLaidOutCopy(formatWidth, 300, 0, scrollWidth, maxY);
  return {scrollWidth, maxY};
}

// ---------------------------------------------------------------------------------------------------------
// Mouse

void TDocViewer::PaintPanelMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
  if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
  setFocus(Qt::MouseFocusReason);
  Set(vsHotSpotAction, false);
  FMousePos = {x, y};
  if (Has(vsMiddleScrollOn)) {
    EndMiddleScroll();
    return;
  }
  if (button == Qt::MiddleButton) {
    if (!HasOption(FOptions, htNoWheelMouse)) {
      Set(vsMiddleScrollOn, true);
      MiddleY = y;
      FPaintPanel->setCursor(ScrollCursor(10103, Qt::SizeVerCursor));
    }
    return;
  }
  if (button != Qt::LeftButton) return;
  Set(vsLeftButtonDown, true);
  const bool overLink =
      HasOption(FOptions, htNoLinkHilite) && (FPainter->GetURL(*FSectionList, x, y).Result & guUrl) != 0;
  Set(vsHiliting, !overLink);
  int xr = 0, yr = 0, ht = 0;
  bool inText = false;
  Sel1 = FPainter->FindCursor(*FSectionList, x, y + FSectionList->YOff, xr, yr, ht, inText);
  if (Sel1 >= 0) {
    ThtDocument& d = *FSectionList;
    if (d.SelB < d.SelE || (shift & Qt::ShiftModifier)) FPaintPanel->update();
    if (shift & Qt::ShiftModifier) {
      d.SelB = std::min(FCaretPos, Sel1);
      d.SelE = std::max(FCaretPos, Sel1);
    } else {
      d.SelB = d.SelE = Sel1;
      FCaretPos = Sel1;
    }
  }
  FSectionList->LButtonDown(true);
}

void TDocViewer::PaintPanelMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, int x, int y) {
  if (OnMouseMove) OnMouseMove(this, shift, x, y);
  FMousePos = {x, y};
  if (Has(vsMiddleScrollOn)) {
    if (!Has(vsMouseScrolling) && std::abs(y - MiddleY) > 20) {
      Set(vsMouseScrolling, true);
      PostMessage(this, WM_MOUSE_SCROLL);
    }
    return;
  }
  Qt::CursorShape shape = Qt::ArrowCursor;
  FTitleAttr.clear();
  const TPointInfo info = FPainter->GetURL(*FSectionList, x, y);
  std::u16string url, target;
  if (info.Result & guControl) shape = Qt::PointingHandCursor;
  if (info.Result & guUrl) {
    shape = Qt::PointingHandCursor;
    url = info.Url;
    target = info.Target;
    TakeLinkInfo(info);
  }
  if (info.Result & guTitle) FTitleAttr = info.Title;
  FPaintPanel->setToolTip(ToQ(FTitleAttr));
  TSectionBase* obj = nullptr;
  int ix = 0, iy = 0;
  if (OnSectionOver && PtInObject(x, y, obj, ix, iy)) OnSectionOver(this, obj, shift, x, y, ix, iy);
  obj = nullptr;
  TImageObj* image = nullptr;
  if ((OnImageClick || OnImageOver) && PtInObject(x, y, obj, ix, iy) && (image = dynamic_cast<TImageObj*>(obj))) {
    if (OnImageOver) OnImageOver(this, image, shift, ix, iy);
  } else if (shape != Qt::PointingHandCursor) {
    int xr = 0, yr = 0, ht = 0;
    bool inText = false;
    if (FPainter->FindCursor(*FSectionList, x, y + FSectionList->YOff, xr, yr, ht, inText) >= 0 && inText)
      shape = cursor().shape();
  }
  FPaintPanel->setCursor(shape);
  if (shape == Qt::PointingHandCursor || FSectionList->ActiveImage)
    FHTMLTimer->start();
  else
    FHTMLTimer->stop();
  if (url != FURL || target != FTarget) {
    FURL = url;
    FTarget = target;
    if (OnHotSpotCovered) OnHotSpotCovered(this, url);
  }
  if ((buttons & Qt::LeftButton) || Has(vsLeftButtonDown)) {
    if (!Has(vsMouseScrolling) && (y <= 0 || y >= FPaintPanel->height())) {
      Set(vsMouseScrolling, true);
      PostMessage(this, WM_MOUSE_SCROLL);
    }
    if (!FNoSelect) ExtendSelection(x, y);
  }
}

void TDocViewer::ExtendSelection(int x, int y) {
  if (!Has(vsHiliting) || Sel1 < 0) return;
  y = std::clamp(y, 0, FPaintPanel->height());
  int xr = 0, yr = 0, ht = 0;
  bool inText = false;
  const int p = FPainter->FindCursor(*FSectionList, x, y + FSectionList->YOff, xr, yr, ht, inText);
  if (p >= 0 && !FNoSelect) {
    FSectionList->SelB = std::min(Sel1, p);
    FSectionList->SelE = std::max(Sel1, p);
    FPaintPanel->update();
  }
  if (p >= 0) FCaretPos = p;
}

void TDocViewer::PaintPanelMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
  FMousePos = {x, y};
  if (Has(vsMiddleScrollOn)) {
    if (button != Qt::MiddleButton || y != MiddleY) EndMiddleScroll();
    return;
  }
  if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
  TSectionBase* obj = nullptr;
  int ix = 0, iy = 0;
  if (OnSectionClick && PtInObject(x, y, obj, ix, iy)) OnSectionClick(this, obj, button, shift, x, y, ix, iy);
  if (OnImageClick || OnRightClick) {
    obj = nullptr;
    TImageObj* image = PtInObject(x, y, obj, ix, iy) ? dynamic_cast<TImageObj*>(obj) : nullptr;
    if (image && OnImageClick) OnImageClick(this, image, button, shift, ix, iy);
    if (button == Qt::RightButton && OnRightClick) {
      TRightClickParameters parameters;
      if (image) {
        parameters.Image = image;
        parameters.ImageX = ix;
        parameters.ImageY = iy;
      }
      const TPointInfo info = FPainter->GetURL(*FSectionList, x, y);
      if (info.Result & guUrl) {
        parameters.URL = info.Url;
        parameters.Target = info.Target;
      }
      std::u16string word;
      int first = 0, last = 0;
      if (GetWordAt(x, y, word, first, last)) parameters.ClickWord = word;
      const bool hover = FHTMLTimer->isActive();
      FHTMLTimer->stop();
      OnRightClick(this, parameters);
      if (hover) FHTMLTimer->start();
    }
  }
  if (button != Qt::LeftButton || (shift & Qt::ShiftModifier)) {
    if (button == Qt::LeftButton) {
      Set(vsHiliting, false);
      Set(vsLeftButtonDown, false);
      FSectionList->LButtonDown(false);
    }
    return;
  }
  Set(vsMouseScrolling, false);
  ExtendSelection(x, y);
  Set(vsHiliting, false);
  FSectionList->LButtonDown(false);
  const bool wasDown = Has(vsLeftButtonDown);
  Set(vsLeftButtonDown, false);
  if (!wasDown || FSectionList->SelB < FSectionList->SelE) return;
  // An image input's picture submits its form with the click position.
  if (FForms->ImageInputClick(x, y + FSectionList->YOff)) return;
  const TPointInfo info = FPainter->GetURL(*FSectionList, x, y);
  if (info.Result & guUrl) {
    FURL = info.Url;
    FTarget = (shift & Qt::ControlModifier) ? u"_blank" : info.Target;
    TakeLinkInfo(info);
    FocusLinkStop(info.Link.ID);
    if (!HasOption(FOptions, htAllowHotSpotDblClick)) Set(vsHotSpotAction, true);
    UrlAction();
  }
}

bool TDocViewer::PtInObject(int x, int y, TSectionBase*& obj, int& ix, int& iy) {
  obj = nullptr;
  if (!FPaintPanel->rect().contains(x, y)) return false;
  return FSectionList->PtInObject(x, y + FSectionList->YOff, obj, ix, iy);
}

void TDocViewer::PaintPanelDblClick(Qt::KeyboardModifiers shift, int x, int y) {
  Set(vsLeftButtonDown, true);
  FSectionList->LButtonDown(true);
  if (Has(vsProcessing) || Has(vsHotSpotAction)) return;
  if (!FNoSelect) {
    std::u16string word;
    int first = 0, last = 0;
    if (GetWordAt(x, y, word, first, last)) {
      FCaretPos = first + 1;
      FSectionList->SelB = first + 1;
      FSectionList->SelE = last;
      FPaintPanel->update();
    }
  }
  if (OnMouseDouble) OnMouseDouble(this, Qt::LeftButton, shift, x, y);
}

void TDocViewer::PaintPanelSecondPress(Qt::KeyboardModifiers shift, int x, int y) {
  if (OnMouseDown) OnMouseDown(this, Qt::LeftButton, shift, x, y);
  setFocus(Qt::MouseFocusReason);
  Set(vsHotSpotAction, false);
  FMousePos = {x, y};
}

bool TDocViewer::GetWordAt(int x, int y, std::u16string& word, int& first, int& last) {
  word.clear();
  int xr = 0, yr = 0, ht = 0;
  bool inText = false;
  const int p = FPainter->FindCursor(*FSectionList, x, y + FSectionList->YOff, xr, yr, ht, inText);
  if (p >= 0) FCaretPos = p;
  if (!inText || p < 0) return false;
  const int c = FCaretPos;
  char16_t ch = 0;
  const TSectionBase* section = nullptr;
  if (!FSectionList->GetChAtPos(c, ch, section) || !IsWordChar(ch)) return false;
  // A character of the same section, a space elsewhere: a word never crosses into the next section.
  const auto at = [&](int pos) -> char16_t {
    char16_t k = 0;
    const TSectionBase* s = nullptr;
    if (pos >= 0 && FSectionList->GetChAtPos(pos, k, s) && s == section) return k;
    return u' ';
  };
  word = ch;
  int r = c + 1;
  while (IsWordChar(at(r))) word.push_back(at(r++));
  int l = c - 1;
  while (l >= 0 && IsWordChar(at(l))) word.insert(word.begin(), at(l--));
  last = r;
  first = l;
  return true;
}

// ---------------------------------------------------------------------------------------------------------
// Selection

void TDocViewer::SetSelStart(int value) {
  FCaretPos = value;
  FSectionList->SelB = FSectionList->SelE = value;
  FPaintPanel->update();
}

int TDocViewer::SelLength() const {
  const ThtDocument& d = *FSectionList;
  return d.SelB == FCaretPos ? d.SelE - d.SelB : d.SelB - d.SelE;
}

void TDocViewer::SetSelLength(int value) {
  ThtDocument& d = *FSectionList;
  if (value >= 0) {
    d.SelB = FCaretPos;
    d.SelE = FCaretPos + value;
  } else {
    d.SelE = FCaretPos;
    d.SelB = FCaretPos + value;
  }
  FPaintPanel->update();
}

void TDocViewer::SelectAll() {
  ThtDocument& d = *FSectionList;
  if (d.Count() == 0 || FNoSelect) return;
  const TSectionBase* last = d[d.Count() - 1];
  d.SelB = 0;
  d.SelE = std::max(last->StartCurs + last->Len, d.Len);
  // The caret ends at the selection's end, as a forward selection leaves it: left where the user last clicked,
  // it would cut the selection in two when the page is laid out again.
  FCaretPos = d.SelE;
  FPaintPanel->update();
}

std::u16string TDocViewer::SelText() {
  return SelectedText(*FSectionList);
}

int TDocViewer::GetSelTextBuf(char16_t* buffer, int bufSize) {
  if (bufSize <= 0 || !buffer) return 0;
  return FSectionList->GetSelTextBuf(buffer, bufSize);
}

int TDocViewer::FindSourcePos(int displayPos) const {
  return FSectionList->FindSourcePos(displayPos);
}

int TDocViewer::FindDisplayPos(int sourcePos, bool prev) const {
  return FSectionList->FindDocPos(sourcePos, prev);
}

bool TDocViewer::DisplayPosToXy(int displayPos, int& x, int& y) const {
  return FSectionList->CursorToXY(nullptr, displayPos, x, y);
}

TPalette TDocViewer::Palette() const {
  return GraphicsState().ScreenColorBits == 8 ? SharedPalette() : TPalette{};
}

void TDocViewer::SetPalette(const TPalette& value) {
  if (value.empty() || GraphicsState().ScreenColorBits != 8) return;
  SetSharedPalette(value);
  update();
}

bool TDocViewer::GetCharAtPos(int pos, char16_t& ch, const ThtFont*& font) const {
  const TSectionBase* obj = nullptr;
  if (!FSectionList->GetChAtPos(pos, ch, obj)) return false;
  if (obj && obj->IsTextSection()) {
    const auto* section = static_cast<const TSection*>(obj);
    int overhang = 0;
    font = section->Fonts.GetFontAt(pos - section->StartCurs, overhang);
  }
  return true;
}

int TDocViewer::XYToDisplayPos(int x, int y) {
  int xr = 0, yr = 0, ht = 0;
  bool inText = false;
  const int p = FPainter->FindCursor(*FSectionList, x, y + FSectionList->YOff, xr, yr, ht, inText);
  return inText ? p : -1;
}

std::string TDocViewer::SelHtml() {
  if (SelectedText(*FSectionList).empty()) return {};
  const std::u16string t = Text();
  const int srcA = FindSourcePos(FSectionList->SelB);
  const int srcB = FindSourcePos(FSectionList->SelE);
  int a = 0, b = 0;
  FragmentIndices(srcA, srcB, FDocument ? FDocument->BomLength() : 0, FDocument ? FDocument->CodePage() : 0,
                  static_cast<int>(t.size()), a, b);
  return BuildHtmlClipboardData(MakeHtmlFragment(t, a, b, FFontSize, FFontName), FCurrentFile);
}

void TDocViewer::CopyToClipboard() {
  if (SelectedText(*FSectionList).empty()) return;
  auto mime = std::make_unique<QMimeData>();
  CopyTextToClipboard(*mime, SelText());
  CopyHtmlToClipboard(*mime, SelHtml());
  QGuiApplication::clipboard()->setMimeData(mime.release());
}

bool TDocViewer::FindEx(std::u16string_view s, bool matchCase, bool reverse) {
  if (s.empty()) return false;
  const std::u16string text = matchCase ? std::u16string(s) : ToU16(ToQ(s).toLower());
  const int p = reverse ? FSectionList->FindStringR(FCaretPos, text, matchCase)
                        : FSectionList->FindString(FCaretPos, text, matchCase);
  if (p < 0) return false;
  ThtDocument& d = *FSectionList;
  d.SelB = p;
  d.SelE = p + static_cast<int>(s.size());
  FCaretPos = reverse ? p : d.SelE;
  int x = 0, y = 0;
  if (d.CursorToXY(nullptr, p, x, y)) {
    const int vpos = FVScrollBar->value();
    const int ch = FPaintPanel->height(), cw = FPaintPanel->width();
    if (y < vpos || y > vpos + ch - 20) SetVScrollBarPosition(y - ch / 2);
    const int hpos = FHScrollBar->value();
    if (x < hpos || x > hpos + cw - 50) SetHScrollBarPosition(x - cw / 2);
  }
  FPaintPanel->update();
  return true;
}

// ---------------------------------------------------------------------------------------------------------
// Start-up

void InitDocViewer() {
  InitFileTypeList();
  const QScreen* screen = QGuiApplication::primaryScreen();
  InitGraphicsState(screen ? screen->depth() : 24);
  InstallPlatformImageDecoders();
  LoadBuiltInImages();
}

}  // namespace tidewell::htmlview
