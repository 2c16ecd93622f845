#pragma once

// The message information window's HTML view on the program's own viewer control (TDocViewer). Main makes it
// the default view at start-up (SetDefaultHtmlViewFactory), after the viewer's init functions ran.

#include "console/html_view.h"

#include <QPointer>

namespace tidewell {

namespace htmlview {
class TDocViewer;
}

class TDocViewerHtmlView final : public IHtmlView {
 public:
  explicit TDocViewerHtmlView(QWidget* parent);
  ~TDocViewerHtmlView() override;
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

  htmlview::TDocViewer& Viewer() const { return *FViewer; }

 private:
  void ButtonReleased();

  htmlview::TDocViewer* FViewer;
  QPointer<QObject> FReleaseWatch;
  bool FButtonDown = false;
};

std::unique_ptr<IHtmlView> MakeDocViewerHtmlView(QWidget* parent);

}  // namespace tidewell
