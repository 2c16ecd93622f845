#pragma once

// Window controls a document embeds in its text: a panel (panel and object elements, filled by the host
// through events), an inline frame holding a nested viewer, a progress bar and a meter. Each is a sizeable
// inline object (sized like a picture) whose window control is moved to where its section draws it; a
// document without windows, or a print copy, paints a placeholder box instead (a frame paints its viewer).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "htmlview/document/floating_obj.h"
#include "htmlview/forms/form_widget.h"

namespace tidewell::htmlview {

class TDocumentForms;
class TSection;

// A meter's range, limits, colours and position, and the rule that colours its bar. A meter's window
// (ThvMeter) is one, so a host that holds the window reads and writes them there; a meter without a window
// keeps its own in its node. The page's attributes are whole numbers (other text gives the default); the
// limits a host sets later may be real. The position is a bar's: a whole number within the range, moved to
// the nearer end when the range no longer holds it. Every setter that may change the colour ends in
// UpdateBarColor.
class TMeterState {
 public:
  static constexpr TColor kNormalColor = 0xFF0000;  // blue (0x00BBGGRR)
  TMeterState() = default;
  TMeterState(const TMeterState&) = default;
  TMeterState& operator=(const TMeterState&) = default;
  virtual ~TMeterState() = default;

  // The range the limits and the position are measured against; a window holds it in its bar.
  virtual double Min() const { return FMin; }
  virtual double Max() const { return FMax; }
  // A maximum not above the minimum leaves no room: the meter stays empty.
  virtual void SetRange(double min, double max);
  void SetMin(double v) { SetRange(v, Max()); }
  void SetMax(double v) { SetRange(Min(), v); }
  double Low() const { return FLow; }
  double High() const { return FHigh; }
  double Optimum() const { return FOptimum; }
  TColor LowColor() const { return FLowColor; }
  TColor HighColor() const { return FHighColor; }
  // A window reads its bar's value: what the bar shows is the one position the colour follows.
  virtual double Position() const { return FPosition; }
  // Stored only above the minimum, below High and below the maximum.
  virtual void SetLow(double v);
  // Stored only below the maximum, above Low and above the minimum.
  virtual void SetHigh(double v);
  // Kept; the bar's colour does not depend on it.
  virtual void SetOptimum(double v);
  virtual void SetLowColor(TColor c);
  virtual void SetHighColor(TColor c);
  // Whole, and within the range (an empty range holds only its minimum).
  virtual void SetPosition(double v);
  TColor BarColor() const;

 protected:
  // After each request that may change the bar's colour (a window repaints its bar).
  virtual void UpdateBarColor() {}
  // The whole number within the range that a bar shows for `v` (the nearer end of the range past it).
  double OnTheBar(double v) const;

 private:
  double FMin = 0, FMax = 100;
  double FLow = 2.2250738585072014e-308;   // the smallest normal double: no low limit yet
  double FHigh = 1.7976931348623157e+308;  // the largest double: no high limit yet
  double FOptimum = 50;
  TColor FLowColor = 0x0000FF;   // red
  TColor FHighColor = 0x00FFFF;  // yellow
  double FPosition = 0;
};

class TControlObj : public TSizeableObj {
 public:
  TControlObj(TCellBasic* parent, int position, const TAttributeList* l, TProperties* prop);
  TControlObj(TCellBasic* parent, const TControlObj& source);
  ~TControlObj() override;
  void DrawLogicInline(ICanvas* canvas, TFontObj* fo, int availableWidth, int availableHeight) override;
  void DrawInline(ICanvas* canvas, int x, int y, int yBaseline, TFontObj* fo) override;
  virtual TColor GetControlColor() const { return NoColor; }
  // The embedded window control.
  virtual IFormWidget* GetControl() const = 0;
  // Takes the window of a node the last paint did not draw (scrolled out of sight) off the page. A bar is
  // moved out of sight rather than hidden, so that whether it is shown stays its host's choice alone; a panel
  // and a frame's viewer are hidden (drawing shows a panel again as its host left it).
  virtual void PutOutOfSight();

  int SetWidth = 0, SetHeight = 0;
  bool ShowIt = false;

 protected:
  TDocumentForms* Forms() const;
  void CreateWidget(TFormWidgetKind kind, int width, int height);
  void SitOnTheBottom();
  void PaintPlaceholder(ICanvas* canvas, int x, int y, TFontObj* fo);
  // The top of the object's client area in its line (y: the top of the line's text; yBaseline: its baseline).
  int InlineTop(int y, int yBaseline, const TFontObj* fo) const;
  // Whether the window is shown after the node was drawn: a bar as its host left it.
  virtual bool WantVisible() const { return FControl && FControl->Visible(); }
  IFormWidget* FControl = nullptr;
  std::unique_ptr<IFormWidget> FOwned;
  bool FIsCopy = false;
  // visibility:hidden, the element's own or inherited: the object keeps its room but shows no window and paints
  // nothing, whatever its host leaves shown.
  bool NotVisible = false;
};

class TPanelObj : public TControlObj {
 public:
  TPanelObj(TCellBasic* parent, int position, const TAttributeList* l, TProperties* prop, bool objectTag);
  TPanelObj(TCellBasic* parent, const TPanelObj& source);
  ~TPanelObj() override;
  std::unique_ptr<TFloatingObj> Clone(TCellBasic* parent) const override;
  IFormWidget* GetControl() const override { return FControl; }
  TColor GetControlColor() const override { return FControl ? FControl->Color() : NoColor; }
  void DrawInline(ICanvas* canvas, int x, int y, int yBaseline, TFontObj* fo) override;
  // The host hides a panel by writing Visible, here or on the panel window: the window keeps it.
  bool Visible() const { return WantVisible(); }
  void SetVisible(bool value);
  void PutOutOfSight() override;

  std::u16string Name, Type, Src;
  void* FUserData = nullptr;

 protected:
  bool WantVisible() const override { return FIsCopy || !FControl ? FVisible : FControl->HostVisible(); }

 private:
  // A print copy's own (it shares the source's window but not its later changes): what the source's Visible was
  // when the copy was made.
  bool FVisible = true;
  // A print copy paints its panel through the hooks of the document it was copied from.
  TDocumentForms* FSourceForms = nullptr;
};

class TFrameObj : public TControlObj {
 public:
  TFrameObj(TCellBasic* parent, int position, const TAttributeList* l, TProperties* prop);
  TFrameObj(TCellBasic* parent, const TFrameObj& source);
  std::unique_ptr<TFloatingObj> Clone(TCellBasic* parent) const override;
  IFormWidget* GetControl() const override { return FControl; }
  TColor GetControlColor() const override { return FControl ? FControl->FrameBackground() : NoColor; }
  void DrawInline(ICanvas* canvas, int x, int y, int yBaseline, TFontObj* fo) override;
  void PutOutOfSight() override;

  std::u16string FSource, FUrl;
  int frMarginWidth = 0, frMarginHeight = 0;
  bool NoScroll = false;

 protected:
  bool WantVisible() const override { return false; }  // the frame's viewer is painted, never shown

 private:
  void CreateFrameViewer();
};

class TProgressObj : public TControlObj {
 public:
  TProgressObj(TCellBasic* parent, int position, const TAttributeList* l, TProperties* prop);
  TProgressObj(TCellBasic* parent, const TProgressObj& source);
  std::unique_ptr<TFloatingObj> Clone(TCellBasic* parent) const override;
  IFormWidget* GetControl() const override { return FControl; }
  bool Busy() const { return FBusy; }

 private:
  bool FBusy = true;
};

class TMeterObj : public TControlObj {
 public:
  TMeterObj(TCellBasic* parent, int position, const TAttributeList* l, TProperties* prop);
  TMeterObj(TCellBasic* parent, const TMeterObj& source);
  std::unique_ptr<TFloatingObj> Clone(TCellBasic* parent) const override;
  IFormWidget* GetControl() const override { return FControl; }
  // The meter's window's state when it has one, else the node's own.
  const TMeterState& State() const;
  void SetPosition(double value);
  void SetLow(double v);
  void SetHigh(double v);
  void SetOptimum(double v);
  void SetLowColor(TColor c);
  void SetHighColor(TColor c);

 private:
  TMeterState& Meter();
  void UpdateBar();
  TMeterState FState;
};

// Creates the node of a panel, iframe, progress or meter element at the section's end (one ObjectMark).
TControlObj* AddEmbeddedControl(TSection& section, TElemSymb which, const TAttributeList* l, int index,
                                TProperties* prop);

}  // namespace tidewell::htmlview
