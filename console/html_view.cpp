/*
 * Wraps a QTextBrowser as an IHtmlView, and picks which view a window gets. Calls pass straight to
 * the browser, while its mouse events come back through the owner's OnMouseDown and OnMouseUp.
 * Caret and selection are both held in the browser's one text cursor, so each setter takes a copy,
 * changes it and puts it back; setting the caret therefore drops the selection.
 */
#include "console/html_view.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextCursor>
#include <algorithm>

namespace tidewell {

class TTextBrowserHtmlView::Browser final : public QTextBrowser {
 public:
  Browser(QWidget* parent, TTextBrowserHtmlView* owner) : QTextBrowser(parent), FOwner(owner) {
    setObjectName("DocViewer1");
    setFrameShape(QFrame::NoFrame);
    // A link never replaces the page by itself; the content changes through LoadFromStream and
    // Clear.
    setOpenLinks(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  }
  QMenu* Popup = nullptr;

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    // The press is reported before the browser handles it and the release after, so the callbacks
    // enclose the browser's own work on the selection.
    if (FOwner->OnMouseDown) FOwner->OnMouseDown();
    QTextBrowser::mousePressEvent(e);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    QTextBrowser::mouseReleaseEvent(e);
    if (FOwner->OnMouseUp) FOwner->OnMouseUp();
  }
  void contextMenuEvent(QContextMenuEvent* e) override {
    // The menu is borrowed; null brings back the browser's standard menu.
    if (Popup)
      Popup->exec(e->globalPos());
    else
      QTextBrowser::contextMenuEvent(e);
  }

 private:
  TTextBrowserHtmlView* FOwner;
};

TTextBrowserHtmlView::TTextBrowserHtmlView(QWidget* parent) : FBrowser(new Browser(parent, this)) {}
TTextBrowserHtmlView::~TTextBrowserHtmlView() = default;  // the browser goes with its Qt parent

QWidget* TTextBrowserHtmlView::Widget() {
  return FBrowser;
}

void TTextBrowserHtmlView::LoadFromStream(const std::string& Stream) {
  // Replaces the document and resets the cursor, so a caller keeping the reader's place must read
  // it before loading.
  FBrowser->setHtml(QString::fromStdString(Stream));
}

void TTextBrowserHtmlView::Clear() {
  FBrowser->clear();
}

std::string TTextBrowserHtmlView::Text() const {
  return FBrowser->toPlainText().toStdString();
}

int TTextBrowserHtmlView::Position() const {
  return FBrowser->verticalScrollBar()->value();
}

void TTextBrowserHtmlView::SetPosition(int value) {
  FBrowser->verticalScrollBar()->setValue(value);
}

int TTextBrowserHtmlView::CaretPos() const {
  return FBrowser->textCursor().position();
}

void TTextBrowserHtmlView::SetCaretPos(int value) {
  QTextCursor c = FBrowser->textCursor();
  // characterCount includes the closing paragraph separator, so the last valid position is one
  // less: "abc" counts 4, and a value of 10 becomes 3.
  const int end = std::max(0, static_cast<int>(FBrowser->document()->characterCount()) - 1);
  c.setPosition(std::clamp(value, 0, end));
  FBrowser->setTextCursor(c);
}

int TTextBrowserHtmlView::SelStart() const {
  return FBrowser->textCursor().selectionStart();
}

void TTextBrowserHtmlView::SetSelStart(int value) {
  // Read before the cursor moves, since the selection keeps its length where the text allows: with
  // end 10 and length 4, a start of 8 selects 8 to 10.
  const int len = SelLength();
  QTextCursor c = FBrowser->textCursor();
  const int end = std::max(0, static_cast<int>(FBrowser->document()->characterCount()) - 1);
  value = std::clamp(value, 0, end);
  c.setPosition(value);
  c.setPosition(std::min(end, value + len), QTextCursor::KeepAnchor);
  FBrowser->setTextCursor(c);
}

int TTextBrowserHtmlView::SelLength() const {
  const QTextCursor c = FBrowser->textCursor();
  return c.selectionEnd() - c.selectionStart();
}

void TTextBrowserHtmlView::SetSelLength(int value) {
  QTextCursor c = FBrowser->textCursor();
  const int start = c.selectionStart();
  const int end = std::max(0, static_cast<int>(FBrowser->document()->characterCount()) - 1);
  c.setPosition(start);
  // A negative length selects backwards and so moves the start: from start 5, -2 leaves 3 to 5
  // selected.
  c.setPosition(std::clamp(start + value, 0, end), QTextCursor::KeepAnchor);
  FBrowser->setTextCursor(c);
}

void TTextBrowserHtmlView::CopyToClipboard() {
  FBrowser->copy();
}

void TTextBrowserHtmlView::SelectAll() {
  FBrowser->selectAll();
}

void TTextBrowserHtmlView::SetPopupMenu(QMenu* menu) {
  FBrowser->Popup = menu;
}

namespace {
THtmlViewFactory& DefaultFactory() {
  // Built on first use, so it is ready whichever caller comes first.
  static THtmlViewFactory factory;
  return factory;
}
}  // namespace

// Affects only views made afterwards; an empty factory brings back the text browser.
void SetDefaultHtmlViewFactory(THtmlViewFactory factory) { DefaultFactory() = std::move(factory); }

std::unique_ptr<IHtmlView> MakeDefaultHtmlView(QWidget* parent) {
  if (DefaultFactory()) return DefaultFactory()(parent);
  return std::make_unique<TTextBrowserHtmlView>(parent);
}

}  // namespace tidewell
