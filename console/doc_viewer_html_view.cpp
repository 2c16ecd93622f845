#include "console/doc_viewer_html_view.h"

#include "htmlview/control/ui/doc_viewer.h"

#include <QBuffer>
#include <QByteArray>
#include <QMouseEvent>
#include <QString>

#include <functional>
#include <utility>

namespace tidewell {

namespace {

// Calls back when the last mouse button held over the watched widget comes up.
class TReleaseWatch final : public QObject {
 public:
  TReleaseWatch(QObject* parent, std::function<void()> released) : QObject(parent), FReleased(std::move(released)) {}

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->buttons() == Qt::NoButton) FReleased();
    return false;
  }

 private:
  std::function<void()> FReleased;
};

}  // namespace

TDocViewerHtmlView::TDocViewerHtmlView(QWidget* parent) : FViewer(new htmlview::TDocViewer(parent)) {
  FViewer->setObjectName("DocViewer1");
  // The window's panel frames the page: the viewer draws no border of its own, focused or not.
  FViewer->SetBorderStyle(htmlview::htNone);
  FViewer->OnMouseDown = [this](htmlview::TDocViewer*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
    FButtonDown = true;
    if (OnMouseDown) OnMouseDown();
  };
  FViewer->OnMouseUp = [this](htmlview::TDocViewer*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
    ButtonReleased();
  };
  // The viewer keeps some releases to itself (the one that ends middle-button scrolling fires no mouse-up);
  // the view still tells them once the last button is up, so a window waiting for the release waits no longer.
  FReleaseWatch = new TReleaseWatch(FViewer, [this] { ButtonReleased(); });
  FViewer->PaintPanel()->installEventFilter(FReleaseWatch);
}

// The viewer belongs to its Qt parent and may outlive the view: the watch goes with the view.
TDocViewerHtmlView::~TDocViewerHtmlView() {
  delete FReleaseWatch.data();
}

// One mouse-up for each mouse-down, whichever of the viewer's mouse-up and the watch comes first.
void TDocViewerHtmlView::ButtonReleased() {
  if (!FButtonDown) return;
  FButtonDown = false;
  if (OnMouseUp) OnMouseUp();
}

QWidget* TDocViewerHtmlView::Widget() { return FViewer; }

// The page goes to the viewer as a stream of UTF-16 text without a byte-order mark (little-endian, as the
// viewer reads 16-bit text): the viewer's input buffer recognises it by its zero high bytes and keeps to it,
// so every character of a device name or field text arrives as written, whatever the page's meta tags say.
void TDocViewerHtmlView::LoadFromStream(const std::string& Stream) {
  const std::u16string text =
      QString::fromUtf8(Stream.data(), static_cast<qsizetype>(Stream.size())).toStdU16String();
  QByteArray bytes;
  bytes.reserve(static_cast<qsizetype>(text.size() * 2));
  for (char16_t c : text) {
    bytes.append(static_cast<char>(c & 0xFF));
    bytes.append(static_cast<char>(c >> 8));
  }
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  FViewer->LoadFromStream(&buffer);
}

void TDocViewerHtmlView::Clear() { FViewer->Clear(); }

// What a reader sees: the text of the whole page, the selection left as it was.
std::string TDocViewerHtmlView::Text() const {
  const int caret = FViewer->CaretPos(), start = FViewer->SelStart(), length = FViewer->SelLength();
  FViewer->SelectAll();
  const std::u16string text = FViewer->SelText();
  FViewer->SetSelStart(start);
  FViewer->SetSelLength(length);
  FViewer->SetCaretPos(caret);
  return QString::fromStdU16String(text).toStdString();
}

int TDocViewerHtmlView::Position() const { return FViewer->Position(); }
void TDocViewerHtmlView::SetPosition(int value) { FViewer->SetPosition(value); }
int TDocViewerHtmlView::CaretPos() const { return FViewer->CaretPos(); }
void TDocViewerHtmlView::SetCaretPos(int value) { FViewer->SetCaretPos(value); }
int TDocViewerHtmlView::SelStart() const { return FViewer->SelStart(); }
void TDocViewerHtmlView::SetSelStart(int value) { FViewer->SetSelStart(value); }
int TDocViewerHtmlView::SelLength() const { return FViewer->SelLength(); }
void TDocViewerHtmlView::SetSelLength(int value) { FViewer->SetSelLength(value); }
void TDocViewerHtmlView::CopyToClipboard() { FViewer->CopyToClipboard(); }
void TDocViewerHtmlView::SelectAll() { FViewer->SelectAll(); }
void TDocViewerHtmlView::SetPopupMenu(QMenu* menu) { FViewer->SetPopupMenu(menu); }

std::unique_ptr<IHtmlView> MakeDocViewerHtmlView(QWidget* parent) {
  return std::make_unique<TDocViewerHtmlView>(parent);
}

}  // namespace tidewell
