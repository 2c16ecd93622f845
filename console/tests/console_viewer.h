#pragma once

// The console tests see the information pages in the program's own viewer control, as a user does: the test
// fonts, the viewer's init functions and the viewer as the windows' default HTML view, set up once per test
// program before its application object exists.

#include "console/doc_viewer_html_view.h"
#include "console/message_info.h"
#include "htmlview/control/ui/doc_viewer.h"
#include "htmlview/htmlview_library.h"
#include "htmlview/ui/qt_font_provider.h"
#include "testsupport/qt/qt_app.h"
#include "testsupport/qt/test_fonts.h"

namespace tidewell::test {

inline void UseProgramViewer() {
  static const bool ready = [] {
    UseTestFonts();
    QtTestApp();
    htmlview::InitHtmlView();
    htmlview::InitHtmlViewUi();
    htmlview::InitDocViewer();
    SetDefaultHtmlViewFactory(MakeDocViewerHtmlView);
    return true;
  }();
  (void)ready;
}

// The viewer control of an information window.
inline htmlview::TDocViewer& Viewer(const TFormMessageInfo& info) {
  return dynamic_cast<TDocViewerHtmlView&>(*info.DocViewer()).Viewer();
}

// The part of the viewer that takes the mouse.
inline QWidget* ViewerPaintPanel(const TFormMessageInfo& info) {
  return Viewer(info).findChild<htmlview::TPaintPanel*>();
}

}  // namespace tidewell::test
