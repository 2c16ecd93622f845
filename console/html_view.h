#pragma once

// The HTML view the message information window places on its form, reduced to what the window relies on:
// loading a page, keeping the reader's place across a reload (scroll position, caret, selection), copy and
// select all, the mouse button state and the popup. TTextBrowserHtmlView is the stand-in on Qt's text browser
// until the program's own HTML viewer control is available; the window takes any implementation through a
// factory, so the viewer replaces the stand-in without touching the window.

#include <QTextBrowser>

#include <functional>
#include <memory>
#include <string>

class QMenu;

namespace tidewell {

class IHtmlView {
 public:
  virtual ~IHtmlView() = default;
  virtual QWidget* Widget() = 0;
  // Shows the page held in the stream (HTML, UTF-8).
  virtual void LoadFromStream(const std::string& Stream) = 0;
  virtual void Clear() = 0;
  // The page as plain text (what a reader sees).
  virtual std::string Text() const = 0;
  virtual int Position() const = 0;
  virtual void SetPosition(int value) = 0;
  virtual int CaretPos() const = 0;
  virtual void SetCaretPos(int value) = 0;
  virtual int SelStart() const = 0;
  virtual void SetSelStart(int value) = 0;
  virtual int SelLength() const = 0;
  virtual void SetSelLength(int value) = 0;
  virtual void CopyToClipboard() = 0;
  virtual void SelectAll() = 0;
  virtual void SetPopupMenu(QMenu* menu) = 0;
  // Called on the GUI thread when a mouse button goes down or up in the view.
  std::function<void()> OnMouseDown;
  std::function<void()> OnMouseUp;
};

using THtmlViewFactory = std::function<std::unique_ptr<IHtmlView>(QWidget* parent)>;

// The view a window makes when it is given no factory: the program's viewer control once main installed it,
// else the text-browser stand-in below. Set on the GUI thread at start-up.
void SetDefaultHtmlViewFactory(THtmlViewFactory factory);
std::unique_ptr<IHtmlView> MakeDefaultHtmlView(QWidget* parent);

class TTextBrowserHtmlView final : public IHtmlView {
 public:
  explicit TTextBrowserHtmlView(QWidget* parent);
  ~TTextBrowserHtmlView() override;
  QWidget* Widget() override;
  void LoadFromStream(const std::string& Stream) override;
  void Clear() override;
  std::string Text() const override;
  int Position() const override;
  void SetPosition(int value) override;
  int CaretPos() const override;
  void SetCaretPos(int value) override;
  int SelStart() const override;
  void SetSelStart(int value) override;
  int SelLength() const override;
  void SetSelLength(int value) override;
  void CopyToClipboard() override;
  void SelectAll() override;
  void SetPopupMenu(QMenu* menu) override;

 private:
  class Browser;
  Browser* FBrowser;
};

}  // namespace tidewell
