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

// The meter's value range and colour rule. The page's attributes are whole numbers (other text gives the
// default); the limits a host sets later may be real.
class TMeterState {
 public:
  static constexpr TColor kNormalColor = 0xFF0000;  // blue (0x00BBGGRR)
  double Min = 0, Max = 100, Value = 0;
  double Low = 2.2250738585072014e-308;   // the smallest normal double: no low limit yet
  double High = 1.7976931348623157e+308;  // the largest double: no high limit yet
  double Optimum = 50;
  TColor LowColor = 0x0000FF;   // red
  TColor HighColor = 0x00FFFF;  // yellow
  // Stored only above the minimum, below High and below the maximum.
  void SetLow(double v);
  // Stored only below the maximum, above Low and above the minimum.
  void SetHigh(double v);
  TColor BarColor() const;
};

class TControlObj : public TSizeableObj {
 public:
  TControlObj(TCellBasic* parent, int position, const TAttributeList* l, TProperties* prop);
  TControlObj(TCellBasic* parent, const TControlObj& source);
  ~TControlObj() override;
  void DrawLogicInline(ICanvas* canvas, TFontObj* fo, int availableWidth, int availableHeight) override;
  void DrawInline(ICanvas* canvas, int x, int y, int yBaseline, TFontObj* fo) override;
  virtual TColor GetControlColor() const { return NoColor; }
  IFormWidget* GetControl() const { return FControl; }

  int SetWidth = 0, SetHeight = 0;
  bool ShowIt = false;

 protected:
  TDocumentForms* Forms() const;
  void CreateWidget(TFormWidgetKind kind, int width, int height);
  void PaintPlaceholder(ICanvas* canvas, int x, int y, TFontObj* fo);
  // The top of the object's client area in its line (y: the top of the line's text; yBaseline: its baseline).
  int InlineTop(int y, int yBaseline, const TFontObj* fo) const;
  // Whether the window is shown after the node was drawn.
  virtual bool WantVisible() const { return true; }
  IFormWidget* FControl = nullptr;
  std::unique_ptr<IFormWidget> FOwned;
  bool FIsCopy = false;
};

class TPanelObj : public TControlObj {
 public:
  TPanelObj(TCellBasic* parent, int position, const TAttributeList* l, TProperties* prop, bool objectTag);
  TPanelObj(TCellBasic* parent, const TPanelObj& source);
  ~TPanelObj() override;
  std::unique_ptr<TFloatingObj> Clone(TCellBasic* parent) const override;
  TColor GetControlColor() const override { return FControl ? FControl->Color() : NoColor; }
  void DrawInline(ICanvas* canvas, int x, int y, int yBaseline, TFontObj* fo) override;
  // The host hides a panel by writing Visible (here or on the panel window).
  bool Visible() const { return WantVisible(); }
  void SetVisible(bool value);

  std::u16string Name, Type, Src;
  void* FUserData = nullptr;

 protected:
  bool WantVisible() const override { return FVisible && (!FControl || FControl->HostVisible()); }

 private:
  bool FVisible = true;
  // A print copy paints its panel through the hooks of the document it was copied from.
  TDocumentForms* FSourceForms = nullptr;
};

class TFrameObj : public TControlObj {
 public:
  TFrameObj(TCellBasic* parent, int position, const TAttributeList* l, TProperties* prop);
  TFrameObj(TCellBasic* parent, const TFrameObj& source);
  std::unique_ptr<TFloatingObj> Clone(TCellBasic* parent) const override;
  TColor GetControlColor() const override { return FControl ? FControl->FrameBackground() : NoColor; }
  void DrawInline(ICanvas* canvas, int x, int y, int yBaseline, TFontObj* fo) override;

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
  bool Busy() const { return FBusy; }

 private:
  bool FBusy = true;
};

class TMeterObj : public TControlObj {
 public:
  TMeterObj(TCellBasic* parent, int position, const TAttributeList* l, TProperties* prop);
  TMeterObj(TCellBasic* parent, const TMeterObj& source);
  std::unique_ptr<TFloatingObj> Clone(TCellBasic* parent) const override;
  const TMeterState& State() const { return FState; }
  void SetPosition(double value);
  void SetLow(double v);
  void SetHigh(double v);
  // The optimum is kept; the bar's colour does not depend on it.
  void SetOptimum(double v) { FState.Optimum = v; }
  void SetLowColor(TColor c);
  void SetHighColor(TColor c);

 private:
  void UpdateBar();
  TMeterState FState;
};

// Creates the node of a panel, iframe, progress or meter element at the section's end (one ObjectMark).
TControlObj* AddEmbeddedControl(TSection& section, TElemSymb which, const TAttributeList* l, int index,
                                TProperties* prop);

}  // namespace tidewell::htmlview
