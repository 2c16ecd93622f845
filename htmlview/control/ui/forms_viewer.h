#pragma once

// What the window controls of a page's forms (form_controls.h) need of the viewer that shows them. The viewer
// implements it, so the forms reach their viewer without knowing its class: the viewer owns its forms and the
// dependency runs one way.

#include <string_view>

// The viewer's colour type (0x00BBGGRR, NoColor), whatever the including file read before.
#include "htmlview/css/css_keywords.h"

class QImage;
class QWidget;

namespace tidewell::htmlview {

class TDocViewer;
class ThtDocument;

class IFormsViewer {
 public:
  // The viewer as the sender of the host's events.
  virtual TDocViewer* FormsSender() = 0;
  // The viewer's window (keys the controls pass on are sent to it, submissions are posted to it) and its
  // drawing surface, the parent of every control.
  virtual QWidget* FormsWindow() = 0;
  virtual QWidget* FormsSurface() const = 0;
  virtual ThtDocument& FormsDocument() const = 0;
  // A load or layout is running.
  virtual bool FormsProcessing() const = 0;
  // The viewer of an inline frame on `owner`: the host's (OnCreateIFrameControl) or a new one with every
  // setting and handler of this viewer.
  virtual IFormsViewer& CreateFrameViewer(QWidget* owner) = 0;
  // A frame's viewer shows the frame's source on the frame's background.
  virtual void LoadFrameUrl(std::u16string_view url) = 0;
  virtual TColor FrameDefBackground() const = 0;
  // A frame's viewer draws its page into `image` as the frame shows it: from its scroll position, laid out at
  // its width. Only the page: the viewer's own window (its scroll bars) sits out of sight and takes no clicks.
  // forScreen: the picture is part of the outer window's paint; otherwise it is a print copy's frame, laid out
  // at the picture's width (the printed frame's), from the same share of its scroll range as the window shows,
  // and the viewer is left as the window shows it.
  virtual void DrawFramePage(QImage& image, bool forScreen) = 0;

 protected:
  ~IFormsViewer() = default;
};

}  // namespace tidewell::htmlview
