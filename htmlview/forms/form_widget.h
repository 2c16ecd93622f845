#pragma once

// The window control behind a form control or an embedded control, as the document sees it. The viewer's
// control layer implements it with real widgets on its painting surface; without a viewer (documents parsed
// for measuring or for a picture, tests) TPlainFormWidget keeps the same state without any window, and such
// controls are painted as pictures.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "htmlview/css/css_keywords.h"

namespace tidewell {
class ICanvas;
}

namespace tidewell::htmlview {

class TMeterState;

class ThtFont;
class ThtPixmap;

enum TFormWidgetKind {
  fwEdit,
  fwMemo,
  fwButton,
  fwListBox,
  fwCombo,
  fwCheckBox,
  fwRadio,
  fwImageButton,  // a 1 x 1 button that only takes the focus
  fwPanel,
  fwProgress,
  fwMeter,
  fwFrame,  // a nested viewer
};

// What a widget reports back to its node. Key codes are the platform's virtual keys (Enter 13, arrows 37-40);
// a handler clears the key (0) to consume it.
struct TFormWidgetEvents {
  std::function<void()> OnEnter, OnExit, OnClick;
  std::function<void(char16_t& key)> OnKeyPress;
  std::function<void(int& key, int shift)> OnKeyDown;
  std::function<void(int shift, int x, int y)> OnMouseMove;
};

class IFormWidget {
 public:
  virtual ~IFormWidget() = default;
  virtual TFormWidgetKind Kind() const = 0;
  // A window the user sees (false for the plain stand-in: its node paints a picture instead).
  virtual bool OnScreen() const = 0;

  // Place, size, visibility, focus.
  virtual int Left() const = 0;
  virtual int Top() const = 0;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual void SetBounds(int left, int top, int width, int height) = 0;
  // A window that comes with a size of its own (a frame's viewer): the node takes that size instead of its default.
  virtual bool HasOwnSize() const { return false; }
  void SetLeft(int v) { SetBounds(v, Top(), Width(), Height()); }
  void SetTop(int v) { SetBounds(Left(), v, Width(), Height()); }
  void SetWidth(int v) { SetBounds(Left(), Top(), v, Height()); }
  void SetHeight(int v) { SetBounds(Left(), Top(), Width(), v); }
  // The area inside the frame and the scroll bars a window always shows (a memo's text, a list's rows) made
  // this size; a window without such parts is sized whole.
  virtual void SetClientWidth(int v) { SetWidth(v); }
  virtual void SetClientHeight(int v) { SetHeight(v); }
  // Height of one row as the window shows it (a memo's line, a list's item); 0 when it has none of its own.
  virtual int RowHeight() const { return 0; }
  virtual bool Visible() const = 0;
  virtual void SetVisible(bool value) = 0;
  virtual bool Enabled() const = 0;
  virtual void SetEnabled(bool value) = 0;
  virtual bool TabStop() const = 0;
  virtual void SetTabStop(bool value) = 0;
  virtual bool Focused() const = 0;
  virtual void SetFocus() = 0;
  virtual TColor Color() const = 0;
  virtual void SetColor(TColor value) = 0;
  virtual void SetFont(const ThtFont& font) = 0;
  // The window's own name, by which a host may find it (a panel's name attribute).
  virtual void SetName(const std::u16string&) {}

  // Configuration of text entry, buttons and lists.
  virtual void SetBorder(bool value) = 0;
  virtual void SetPassword(bool value) = 0;
  virtual void SetReadOnly(bool value) = 0;
  virtual void SetMaxLength(int value) = 0;  // 0: no limit
  virtual void SetPlaceholder(const std::u16string& value) = 0;
  virtual void SetWrap(int wrap) = 0;  // 0 off (both scroll bars), 1 soft, 2 hard
  virtual void SetMultiSelect(bool value) = 0;
  virtual void SetCaption(const std::u16string& value) = 0;
  virtual std::u16string Caption() const = 0;

  // Values.
  virtual std::u16string Text() const = 0;
  virtual void SetText(const std::u16string& value) = 0;
  // A memo's lines as shown (soft breaks included).
  virtual std::vector<std::u16string> DisplayLines() const = 0;
  virtual void SetSelection(int start, int length) = 0;
  virtual bool Checked() const = 0;
  virtual void SetChecked(bool value) = 0;
  virtual void SetItems(const std::vector<std::u16string>& items) = 0;
  virtual int ItemCount() const = 0;
  virtual std::u16string ItemText(int index) const = 0;
  virtual int ItemIndex() const = 0;
  virtual void SetItemIndex(int index) = 0;
  virtual bool Selected(int index) const = 0;
  virtual void SetSelected(int index, bool value) = 0;
  virtual int TopIndex() const = 0;
  virtual void SetTopIndex(int index) = 0;

  // Bars: a range of 0 .. 0 is a busy (indeterminate) bar.
  virtual int Minimum() const = 0;
  virtual int Maximum() const = 0;
  virtual void SetRange(int minimum, int maximum) = 0;
  virtual int Position() const = 0;
  virtual void SetPosition(int value) = 0;
  virtual TColor BarColor() const = 0;
  virtual void SetBarColor(TColor value) = 0;
  // A meter window's own limits, colours and position (null for every other window, and where the meter
  // has no window of its own: its node keeps them then).
  virtual TMeterState* MeterState() { return nullptr; }

  // Frames (a nested viewer): loads a document, paints it, tells its background.
  virtual void LoadFrame(const std::u16string& url) = 0;
  virtual bool FrameLoaded() const = 0;
  // forScreen: the picture is part of the window's own paint (not a print or a picture the host asked for).
  virtual void DrawFrame(ICanvas& canvas, int x, int y, int width, int height, bool forScreen) = 0;
  virtual TColor FrameBackground() const = 0;

  // Paints a picture of the window into `bitmap`, made the window's size; false when there is no window.
  virtual bool PaintTo(ThtPixmap& /*bitmap*/) { return false; }

  // Whether the host wants a panel shown: the panel's own Visible, the one place it is kept, which the host
  // writes on the panel it holds or through the panel's node.
  virtual bool HostVisible() const { return true; }
  virtual void SetHostVisible(bool) {}

  // Width of a vertical scroll bar beside a list.
  virtual int ScrollBarWidth() const = 0;

  TFormWidgetEvents Events;
};

// The lines of a text (CR LF, LF or CR end a line; a last line break opens no line of its own).
std::vector<std::u16string> TextLines(const std::u16string& text);

// Makes the widgets of one document (the viewer's factory puts them on its painting surface).
class IFormWidgetFactory {
 public:
  virtual ~IFormWidgetFactory() = default;
  virtual std::unique_ptr<IFormWidget> CreateWidget(TFormWidgetKind kind) = 0;
  // The nested viewer's address for a frame's src (the viewer's name expansion).
  virtual std::u16string ExpandFrameName(const std::u16string& src) = 0;
  // Frames may load documents (false at the deepest nesting level: the frame stays empty).
  virtual bool FramesMayLoad() const = 0;
};

// The stand-in without a window: keeps every value it is given, with the usual default sizes.
class TPlainFormWidget : public IFormWidget {
 public:
  explicit TPlainFormWidget(TFormWidgetKind kind);
  TFormWidgetKind Kind() const override { return FKind; }
  bool OnScreen() const override { return false; }
  int Left() const override { return FLeft; }
  int Top() const override { return FTop; }
  int Width() const override { return FWidth; }
  int Height() const override { return FHeight; }
  void SetBounds(int left, int top, int width, int height) override;
  bool Visible() const override { return FVisible; }
  void SetVisible(bool value) override { FVisible = value; }
  bool Enabled() const override { return FEnabled; }
  void SetEnabled(bool value) override { FEnabled = value; }
  bool TabStop() const override { return FTabStop; }
  void SetTabStop(bool value) override { FTabStop = value; }
  bool Focused() const override { return false; }
  void SetFocus() override {}
  TColor Color() const override { return FColor; }
  void SetColor(TColor value) override { FColor = value; }
  void SetFont(const ThtFont&) override {}
  void SetBorder(bool value) override { Border = value; }
  void SetPassword(bool value) override { Password = value; }
  void SetReadOnly(bool value) override { ReadOnly = value; }
  void SetMaxLength(int value) override { MaxLength = value; }
  void SetPlaceholder(const std::u16string& value) override { Placeholder = value; }
  void SetWrap(int wrap) override { Wrap = wrap; }
  void SetMultiSelect(bool value) override;
  // A memo or list box with a border has a two-pixel frame around its client area.
  void SetClientWidth(int v) override { SetWidth(v + ClientFrame()); }
  void SetClientHeight(int v) override { SetHeight(v + ClientFrame()); }
  void SetCaption(const std::u16string& value) override { FCaption = value; }
  std::u16string Caption() const override { return FCaption; }
  std::u16string Text() const override { return FText; }
  void SetText(const std::u16string& value) override;
  std::vector<std::u16string> DisplayLines() const override;
  void SetSelection(int, int) override {}
  bool Checked() const override { return FChecked; }
  void SetChecked(bool value) override { FChecked = value; }
  void SetItems(const std::vector<std::u16string>& items) override;
  int ItemCount() const override { return static_cast<int>(FItems.size()); }
  std::u16string ItemText(int index) const override;
  int ItemIndex() const override { return FItemIndex; }
  void SetItemIndex(int index) override;
  bool Selected(int index) const override;
  void SetSelected(int index, bool value) override;
  int TopIndex() const override { return FTopIndex; }
  void SetTopIndex(int index) override { FTopIndex = index; }
  int Minimum() const override { return FMin; }
  int Maximum() const override { return FMax; }
  void SetRange(int minimum, int maximum) override;
  int Position() const override { return FPosition; }
  void SetPosition(int value) override;
  TColor BarColor() const override { return FBarColor; }
  void SetBarColor(TColor value) override { FBarColor = value; }
  void LoadFrame(const std::u16string& url) override { LoadedUrl = url; }
  bool FrameLoaded() const override { return false; }
  void DrawFrame(ICanvas&, int, int, int, int, bool) override {}
  TColor FrameBackground() const override { return NoColor; }
  int ScrollBarWidth() const override { return 17; }
  bool HostVisible() const override { return FHostVisible; }
  void SetHostVisible(bool value) override { FHostVisible = value; }

  bool Border = true, Password = false, ReadOnly = false, MultiSelect = false;
  int MaxLength = 0, Wrap = 1;
  std::u16string Placeholder, LoadedUrl;

 private:
  int ClientFrame() const { return Border && (FKind == fwMemo || FKind == fwListBox) ? 4 : 0; }
  TFormWidgetKind FKind;
  int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  bool FVisible = true, FEnabled = true, FTabStop = true, FChecked = false, FHostVisible = true;
  TColor FColor = 0xFFFFFF;
  std::u16string FCaption, FText;
  std::vector<std::u16string> FItems;
  std::vector<bool> FSelected;
  int FItemIndex = -1, FTopIndex = 0;
  int FMin = 0, FMax = 100, FPosition = 0;
  TColor FBarColor = NoColor;
};

}  // namespace tidewell::htmlview
