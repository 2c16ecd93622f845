/*
 * Builds the contents of two windows, a progress window and a yes/no message box, on a form the
 * caller supplies. Each builder sizes the form, lays a panel over it and parents the other
 * controls to that panel, so Qt deletes them all with the form and the returned pointers are valid
 * only that long. Small helpers share the fill, font and button set-up. Properties are set first
 * and Loaded() is called last; no click handlers are attached here.
 */
#include "graphics/controls/ui/smooth_windows.h"

#include "graphics/controls/ui/vg_smooth_button.h"
#include "graphics/controls/ui/vg_smooth_label.h"
#include "graphics/controls/ui/vg_smooth_panel.h"
#include "graphics/controls/ui/vg_smooth_progress_bar.h"

namespace tidewell {

namespace {

constexpr std::uint8_t kAlignClient = 5;
constexpr std::uint8_t kAnchorLeft = 1, kAnchorRight = 4, kAnchorBottom = 8;

// Only mirrorTo differs between the two windows; rounding and shadow offset are left to the
// caller. Keep further setters inside the BeginUpdate/EndUpdate pair.
void PanelFill(TVgSmoothPanel& p, TColor mirrorTo) {
  TGDIPFill& f = p.Fill();
  f.BeginUpdate();
  // Colours are written blue, green, red: 0xFAF1E9 is red 0xE9, green 0xF1, blue 0xFA, a pale
  // blue.
  f.SetColor(0xFAF1E9);
  f.SetColorTo(0xEDD8C7);
  f.SetColorMirror(0xEDD8C7);
  f.SetColorMirrorTo(mirrorTo);
  f.SetGradientType(gtVertical);
  f.SetGradientMirrorType(gtVertical);
  f.SetBorderColor(0xE3B28D);
  f.SetGlow(gmNone);
  f.EndUpdate();
}

void FontOf(TFont& f, int height) {
  f.SetName("Tahoma");
  f.SetHeight(height);
}

// The result is what a modal form ends with once the button is clicked.
TVgSmoothButton* Button(QWidget* parent, const char* caption, int result, int x, int y, int w, int h, int fontHeight) {
  auto* b = new TVgSmoothButton(parent);
  b->setGeometry(x, y, w, h);
  b->SetCaption(caption);
  b->SetModalResult(result);
  FontOf(b->Appearance().Font(), fontHeight);
  return b;
}

}  // namespace

TSmoothProgressWindow BuildSmoothProgressWindow(QWidget* AForm) {
  TSmoothProgressWindow w;
  AForm->resize(635, 335);
  w.Panel = new TVgSmoothPanel(AForm);
  w.Panel->setGeometry(0, 0, 635, 335);
  w.Panel->Caption().SetText("Progress");
  w.Panel->Caption().SetLocation(plTopCenter);
  w.Panel->Caption().SetLeft(6);
  FontOf(w.Panel->Caption().Font(), -20);
  w.Panel->Caption().HTMLFont().SetHeight(-13);
  PanelFill(*w.Panel, 0xFAF1E9);
  w.Panel->Fill().SetRounding(8);
  w.Panel->Fill().SetShadowOffset(0);
  w.Panel->ControlCommon.SetAlign(*w.Panel, kAlignClient);

  w.Label = new TVgSmoothLabel(w.Panel);
  w.Label->setGeometry(8, 40, 620, 193);
  FontOf(w.Label->Caption().Font(), -33);
  w.Label->SetWordWrap(true);

  w.Bar = new TVgSmoothProgressBar(w.Panel);
  // Matched by the bar's Loaded() below, after its last property is set.
  w.Bar->BeginLoad();
  w.Bar->setGeometry(45, 245, 544, 33);
  // A window widened for a long message stretches the bar with it.
  w.Bar->ControlCommon.SetAnchors(*w.Bar, kAnchorLeft | kAnchorRight | kAnchorBottom);
  w.Bar->SetStep(10);
  w.Bar->SetMaximum(100);
  TGDIPProgress& a = w.Bar->Appearance();
  a.SetShadows(false);
  a.SetOverlays(false);
  a.BackGroundFill().SetColor(0xFFD2AF);
  a.BackGroundFill().SetColorTo(0xFFD2AF);
  a.BackGroundFill().SetBorderColor(0xC0C0C0);  // silver
  a.ProgressFill().SetRounding(5);
  a.ProgressFill().SetGradientType(gtVertical);
  a.ProgressFill().SetColor(0xFFF1AD);
  a.ProgressFill().SetColorTo(0xFF7D1E);
  a.ProgressFill().SetColorMirror(0xFF7D1E);
  a.ProgressFill().SetBorderColor(0xFFD1AD);
  // A position of 42 in 0..100 would read "42%"; this sets the format only and does not make the
  // text visible.
  a.SetValueFormat("%.0f%%");
  w.Bar->SetPosition(0);

  // OK spans x 425 to 521 and Cancel 530 to 626, leaving 9 pixels between them and 9 to the
  // panel's right edge.
  w.OK = Button(w.Panel, "OK", 1, 425, 293, 96, 28, -10);
  w.Cancel = Button(w.Panel, "Cancel", 2, 530, 293, 96, 28, -10);
  // The progress window's buttons are blue; the message box's keep a button's own face.
  w.OK->SetComponentStyle(tsOffice2003Blue);
  w.Cancel->SetComponentStyle(tsOffice2003Blue);
  w.Panel->Loaded();
  w.Label->Loaded();
  w.Bar->Loaded();
  return w;
}

TSmoothMessageBox BuildSmoothMessageBox(QWidget* AForm) {
  TSmoothMessageBox m;
  AForm->resize(640, 330);
  m.Panel = new TVgSmoothPanel(AForm);
  m.Panel->setGeometry(0, 0, 640, 330);
  m.Panel->Caption().SetText("Message");
  m.Panel->Caption().SetLocation(plTopCenter);
  m.Panel->Caption().SetTextAlignment(taCenter);
  FontOf(m.Panel->Caption().Font(), -27);
  PanelFill(*m.Panel, 0xFFF2E7);
  m.Panel->Fill().SetRounding(10);
  m.Panel->Fill().SetShadowOffset(10);
  m.Panel->ControlCommon.SetAlign(*m.Panel, kAlignClient);

  m.Label = new TVgSmoothLabel(m.Panel);
  m.Label->setGeometry(10, 50, 609, 161);
  FontOf(m.Label->Caption().Font(), -27);
  m.Label->SetWordWrap(true);

  // Yes ends at x 303, 27 pixels before No; both start 19 pixels below the label's bottom at 211.
  m.Yes = Button(m.Panel, "Yes", 6, 150, 230, 153, 57, -27);
  m.No = Button(m.Panel, "No", 7, 330, 230, 153, 57, -27);
  m.Panel->Loaded();
  m.Label->Loaded();
  return m;
}

}  // namespace tidewell
