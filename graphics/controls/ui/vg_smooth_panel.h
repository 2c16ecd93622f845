#pragma once

// The smooth panel: a container painted with the gradient fill (rounding, shadow, glow), a caption text with
// its own brush, an optional background band and underline, and an optional resize grip. Its own content is
// drawn into a cached ARGB image that is rebuilt only after a change. Transparent (the default), it never fills
// its background, so rounded corners and shadows show the parent; otherwise its Color shows there.

#include <QImage>
#include <QPointF>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "graphics/controls/gdip_button.h"
#include "graphics/controls/ui/vg_control_common.h"
#include "graphics/controls/ui/vg_hint_info.h"
#include "graphics/controls/ui/vg_style_ui.h"
#include "graphics/controls/vg_style.h"
#include "graphics/fill/gdip_fill.h"
#include "graphics/json/vg_classes.h"
#include "graphics/pictures/ui/gdip_picture.h"

namespace tidewell {

namespace static_gdiplus {
class TGPGraphics;
}

enum TVgSmoothPanelLocation : std::uint8_t {
  plTopLeft,
  plTopCenter,
  plTopRight,
  plCenterLeft,
  plCenterCenter,
  plCenterRight,
  plBottomLeft,
  plBottomCenter,
  plBottomRight,
  plCustom
};
enum TVgSmoothPanelTextRenderingHint : std::uint8_t { tAntiAlias, tAntiAliasGridFit, tClearType };
// The members of TVgSmoothPanelLocation (and of the label's locations), by ordinal.
const std::vector<std::string>& LocationNames();

// Where a box of size (w, h) goes in the rectangle (X, Y, W, H) for a location other than plCustom.
struct TVgPlacement {
  int x = 0, y = 0;
};
TVgPlacement PlaceBox(TVgSmoothPanelLocation ALocation, float X, float Y, float W, float H, int w, int h);

class TVgSmoothPanelCaption : public TPersistent {
  TW_VG_CLASS()
 public:
  TVgSmoothPanelCaption();
  TVgSmoothPanelCaption(const TVgSmoothPanelCaption&) = delete;
  TVgSmoothPanelCaption& operator=(const TVgSmoothPanelCaption&) = delete;
  void Assign(const TPersistent& Source) override;

  const std::string& Text() const { return FText; }
  void SetText(const std::string& V) { SetValue(FText, V); }
  TVgSmoothPanelLocation Location() const { return FLocation; }
  void SetLocation(TVgSmoothPanelLocation V) { SetValue(FLocation, V); }
  std::int32_t Left() const { return FLeft; }
  void SetLeft(std::int32_t V) { SetValue(FLeft, V); }
  std::int32_t Top() const { return FTop; }
  void SetTop(std::int32_t V) { SetValue(FTop, V); }
  TFont& Font() { return FFont; }
  const TFont& Font() const { return FFont; }
  void SetFont(const TFont& V) { FFont.Assign(V); }
  // The texture of a gtTexture caption.
  TVgGDIPPicture& Picture() { return FPicture; }
  void SetPicture(const TVgGDIPPicture& V) { FPicture.Assign(V); }
  TColor ColorStart() const { return FStartColor; }
  void SetColorStart(TColor V) { SetValue(FStartColor, V); }
  TColor ColorEnd() const { return FEndColor; }
  void SetColorEnd(TColor V) { SetValue(FEndColor, V); }
  std::uint8_t OpacityStart() const { return FStartOpacity; }
  void SetOpacityStart(std::uint8_t V) { SetValue(FStartOpacity, V); }
  std::uint8_t OpacityEnd() const { return FEndOpacity; }
  void SetOpacityEnd(std::uint8_t V) { SetValue(FEndOpacity, V); }
  TVgGradientType GradientType() const { return FGradientType; }
  void SetGradientType(TVgGradientType V) { SetValue(FGradientType, V); }
  HatchStyle GetHatchStyle() const { return FHatchStyle; }
  void SetHatchStyle(HatchStyle V) { SetValue(FHatchStyle, V); }
  TColor BackgroundColor() const { return FBackgroundColor; }
  void SetBackgroundColor(TColor V) { SetValue(FBackgroundColor, V); }
  TColor BackgroundColorTo() const { return FBackgroundColorTo; }
  void SetBackgroundColorTo(TColor V) { SetValue(FBackgroundColorTo, V); }
  bool Line() const { return FLine; }
  void SetLine(bool V) { SetValue(FLine, V); }
  TColor LineColor() const { return FLineColor; }
  virtual void SetLineColor(TColor V) { SetValue(FLineColor, V); }
  TVgSmoothPanelTextRenderingHint TextRendering() const { return FTextRendering; }
  void SetTextRendering(TVgSmoothPanelTextRenderingHint V) { SetValue(FTextRendering, V); }
  bool TextWordWrapping() const { return FTextWordWrapping; }
  void SetTextWordWrapping(bool V) { SetValue(FTextWordWrapping, V); }
  TAlignment TextAlignment() const { return FTextAlignment; }
  void SetTextAlignment(TAlignment V) { SetValue(FTextAlignment, V); }
  const std::string& HTMLText() const { return FHTMLText; }
  void SetHTMLText(const std::string& V) { SetValue(FHTMLText, V); }
  TVgSmoothPanelLocation HTMLLocation() const { return FHTMLLocation; }
  void SetHTMLLocation(TVgSmoothPanelLocation V) { SetValue(FHTMLLocation, V); }
  std::int32_t HTMLLeft() const { return FHTMLLeft; }
  void SetHTMLLeft(std::int32_t V) { SetValue(FHTMLLeft, V); }
  std::int32_t HTMLTop() const { return FHTMLTop; }
  void SetHTMLTop(std::int32_t V) { SetValue(FHTMLTop, V); }
  TFont& HTMLFont() { return FHTMLFont; }
  void SetHTMLFont(const TFont& V) { FHTMLFont.Assign(V); }
  TColor HTMLURLColor() const { return FHTMLURLColor; }
  void SetHTMLURLColor(TColor V) { SetValue(FHTMLURLColor, V); }
  TColor HTMLShadowColor() const { return FHTMLShadowColor; }
  void SetHTMLShadowColor(TColor V) { SetValue(FHTMLShadowColor, V); }
  std::int32_t HTMLShadowOffset() const { return FHTMLShadowOffset; }
  void SetHTMLShadowOffset(std::int32_t V) { SetValue(FHTMLShadowOffset, V); }
  bool HTMLWordWrapping() const { return FHTMLWordWrapping; }
  void SetHTMLWordWrapping(bool V) { SetValue(FHTMLWordWrapping, V); }

  // Published as OnChange and kept, never raised: the caption's changes reach its panel through TPersistent's
  // OnChange, which is the panel's own.
  TNotifyEvent OnChangeEvent;

 private:
  template <class T>
  void SetValue(T& AField, const T& AValue) {
    if (AField == AValue) return;
    AField = AValue;
    Changed();
  }
  TVgGradientType FGradientType = gtVertical;
  TVgSmoothPanelLocation FLocation = plTopLeft;
  TVgGDIPPicture FPicture;
  TColor FEndColor = 0x9F661A;
  HatchStyle FHatchStyle = gdiplus::HatchStyleHorizontal;
  TFont FFont;
  std::uint8_t FStartOpacity = 255;
  std::string FText;
  std::int32_t FTop = 0;
  std::int32_t FLeft = 0;
  std::uint8_t FEndOpacity = 255;
  TColor FStartColor = 0xB0721C;
  std::string FHTMLText;
  TVgSmoothPanelLocation FHTMLLocation = plCenterCenter;
  std::int32_t FHTMLTop = 0;
  std::int32_t FHTMLLeft = 0;
  TColor FHTMLShadowColor = 0x808080;
  TColor FHTMLURLColor = 0xFF0000;
  std::int32_t FHTMLShadowOffset = 5;
  TFont FHTMLFont;
  TColor FLineColor = 0xB0721C;
  bool FLine = true;
  TVgSmoothPanelTextRenderingHint FTextRendering = tAntiAliasGridFit;
  TColor FBackgroundColor = clNone;
  TColor FBackgroundColorTo = clNone;
  bool FTextWordWrapping = true;
  bool FHTMLWordWrapping = true;
  TAlignment FTextAlignment = taLeftJustify;
};

class TVgSmoothPanel;
class TVgImageList;
// (Sender, Anchor): the anchor clicked.
using TVgSmoothPanelAnchorClickEvent = TVgEvent<const std::string&>;
// (Sender, var Anchor): the anchor about to be hinted; the handler may change the hint's text.
using TVgSmoothPanelAnchorHintEvent = TVgEvent<std::string&>;
// (Sender, Canvas, Rect): the panel's canvas and client rectangle, after the panel painted itself.
using TVgSmoothPanelDrawEvent = TVgEvent<QPainter&, const QRect&>;

class TVgSmoothPanel : public QWidget, public TComponent, public IVgStyle, public IVgTones, public IVgScalable {
  TW_VG_CLASS()
 public:
  // Placement, hints, tab and drag settings and the common event handlers, kept for the window description.
  TVgControlCommon ControlCommon;
  // A mouse cursor by the framework's number: crDefault (0) is the control's default, the standard ones are
  // negative (crNone -1 shows no cursor, crArrow -2 ... crHandPoint -21, crSizeAll -22; crSize -5 is the older
  // name of the four-way size cursor).
  using TCursor = std::int16_t;
  static constexpr TCursor crDefault = 0, crNone = -1, crArrow = -2, crCross = -3, crIBeam = -4, crSize = -5,
                           crSizeNESW = -6, crSizeNS = -7, crSizeNWSE = -8, crSizeWE = -9, crUpArrow = -10,
                           crHourGlass = -11, crDrag = -12, crNoDrop = -13, crHSplit = -14, crVSplit = -15,
                           crMultiDrag = -16, crSQLWait = -17, crNo = -18, crAppStart = -19, crHelp = -20,
                           crHandPoint = -21, crSizeAll = -22;
  // The parts of a control a visual style may colour, as a set (seFont 1, seClient 2, seBorder 4).
  enum TStyleElement : std::uint8_t { seFont, seClient, seBorder };
  using TStyleElements = std::uint8_t;
  static constexpr TStyleElements kAllStyleElements = 1u << seFont | 1u << seClient | 1u << seBorder;

  explicit TVgSmoothPanel(QWidget* AParent = nullptr);
  ~TVgSmoothPanel() override;

  // Font heights (and rounding) times M / D, rounded half away from zero.
  void ChangeScale(int M, int D, bool AIsDpiChange) override;

  // Only from another panel: its caption settings, fill and Transparent; other sources are ignored.
  void Assign(const TPersistent& Source) override;

  // Draws the whole panel (fill, caption, band, line, grip) onto a surface of the panel's size.
  virtual void DrawPanel(static_gdiplus::TGPGraphics& G);
  // The top 20 pixels, strictly between the left and right edges.
  virtual bool InMoveArea(const QPoint& P) const;
  // The caption's height as the drawing measures it; 0 without caption text.
  float GetCaptionHeight();
  // The anchor of the HTML caption under (X, Y) as last drawn: its target, or with Focus its title (empty
  // when it has none); empty off the HTML caption or off an anchor.
  std::string GetAnchorAt(int X, int Y, bool Focus);
  // The rectangle the HTML caption was last drawn in.
  QRect HTMLRect() const { return FHtmlr; }
  // Where an anchor's hint goes for a cursor at the screen point P: 10 pixels right of it and 10 above.
  static QPoint AnchorHintPos(const QPoint& P) { return P + QPoint(10, -10); }

  TVgSmoothPanelCaption& Caption() { return FCaption; }
  void SetCaption(const TVgSmoothPanelCaption& V) { FCaption.Assign(V); }
  TGDIPFill& Fill() { return FFill; }
  void SetFill(const TGDIPFill& V);
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool V);
  bool CanMove() const { return FCanMove; }
  void SetCanMove(bool V) { FCanMove = V; }
  bool Resizable() const { return FResizable; }
  void SetResizable(bool V);
  bool ResizeHandle() const { return FResizeHandle; }
  void SetResizeHandle(bool V);
  TColor ResizeHandleColor() const { return FResizeHandleColor; }
  void SetResizeHandleColor(TColor V);
  std::uint8_t ResizeHandleOpacity() const { return FResizeHandleOpacity; }
  void SetResizeHandleOpacity(std::uint8_t V);
  std::int32_t ResizeHandleSize() const { return FResizeHandleSize; }
  void SetResizeHandleSize(std::int32_t V);
  virtual int GetVersionNr() const { return 0x01070106; }
  std::string Version() const { return VersionText(GetVersionNr()); }
  void SetVersion(const std::string&) {}
  // Held for whoever shows rich hints; the control itself never reads it.
  TVgHintInfo& OfficeHint() { return FOfficeHint; }
  void SetOfficeHint(const TVgHintInfo& V) { FOfficeHint.Assign(V); }
  TVgStyle UIStyle() const { return FVgStyle; }
  void SetUIStyle(TVgStyle V) { SetComponentStyle(V); }
  bool AnchorHint() const { return FAnchorHint; }
  void SetAnchorHint(bool V) { FAnchorHint = V; }
  // Pictures for the HTML caption's image tags, by index and by name (neither owned; a component the panel
  // refers to tells it when it goes, and the panel forgets it).
  const TVgImageList* Images() const { return FImages; }
  void SetImages(const TVgImageList* V);
  IGDIPPictureContainer* PictureContainer() const { return FContainer; }
  void SetPictureContainer(IGDIPPictureContainer* V);
  // The panel's normal cursor: shown wherever no anchor or grip asks for another.
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor V);
  // The parts a visual style colours (all by default): with the client among them the panel takes the style's
  // tones after loading and whenever the application's widget style or palette changes.
  TStyleElements StyleElements() const { return FStyleElements; }
  void SetStyleElements(TStyleElements V) { FStyleElements = V; }
  // The end of loading (of a window description or of persisted settings): the visual style's tones, when
  // one is in use.
  void Loaded();

  TVgStyle GetComponentStyle() const { return FVgStyle; }
  void SetComponentStyle(TVgStyle AStyle) override;
  void SetColorTones(const TColorTones& ATones) override;

  // The fill under "<class name>.Fill" in an INI file.
  void SaveToTheme(const std::filesystem::path& FileName);
  void LoadFromTheme(const std::filesystem::path& FileName);
  // The class name: the theme file's sections are named after it.
  std::string GetThemeId() const { return ClassName(); }

  // The control colour the styles set alongside the fill.
  TColor Color() const { return FColor; }
  // How often the cached image has been drawn (for callers that watch the cache).
  int CacheBuilds() const { return FCacheBuilds; }

  TVgSmoothPanelDrawEvent OnDraw;
  TVgSmoothPanelAnchorClickEvent OnAnchorClick;
  TVgSmoothPanelAnchorHintEvent OnAnchorHint;
  TNotifyEvent OnEndMoveSize, OnMouseEnter, OnMouseLeave;

 protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void changeEvent(QEvent* e) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Refresh();
  bool InGrip(const QPoint& P) const;
  // Moves the tip window just shown so that its top-left corner is at ATopLeft (a screen point).
  void PlaceShownTip(const QPoint& ATopLeft);
  // The top left corner of the grip square in a panel of this size.
  QPointF GripCorner(int AWidth, int AHeight) const;
  // Starts moving the panel by its caption bar (the window system moves a top-level one).
  void StartMove(QMouseEvent* e);
  // Asks the window system to move the panel's own window; false where it will not (the panel lies in another
  // window, or the platform moves no windows).
  virtual bool StartSystemMove();
  // The caption bar's move (the window system's or the panel's own) has ended: tells of it once.
  void EndMove();
  // Ends whichever drag runs: the grip's resize (quietly, letting the mouse go) or the caption bar's move.
  void EndDrag();
  // Takes the visual style's tones when a visual style is in use and the client is among StyleElements.
  void ApplyVisualStyle();
  // The cursor the panel shows where nothing asks for another.
  void ShowNormalCursor();

 private:
  TVgStyle FVgStyle = tsCustom;
  TVgHintInfo FOfficeHint;
  std::string FOldAnchor;
  bool FOnAnchor = false;
  QRect FHtmlr;
  float FHtmlScale = 1;
  const TVgImageList* FImages = nullptr;
  IGDIPPictureContainer* FContainer = nullptr;
  TComponent* FContainerComponent = nullptr;  // the container as the component that tells of its going
  TCursor FCursor = crDefault;
  TStyleElements FStyleElements = kAllStyleElements;
  bool FSettingOwnFont = false;  // SetColorTones is setting the panel's own font and text colour
  bool FAnchorHint = false;
  QPoint FOldPos;
  bool FMouseDown = false;
  bool FMoving = false;
  bool FSystemMoving = false;   // the window system is moving the panel's window
  QSize FShownSize;             // the size the shown panel last took (OnCanResize asks for every other)
  bool FTakingSize = false;     // taking the size OnCanResize answered
  bool FRestoringSize = false;  // going back to FShownSize, the size asked for refused
  bool refreshcache = true;
  QImage FCache;
  TVgSmoothPanelCaption FCaption;
  TGDIPFill FFill;
  bool FTransparent = true;
  bool FCanMove = false;
  bool FResizable = false;
  bool FResizeHandle = true;
  std::int32_t FResizeHandleSize = 17;
  TColor FResizeHandleColor = 0;
  std::uint8_t FResizeHandleOpacity = 255;
  TColor FColor = clBtnFace;
  int FCacheBuilds = 0;
};

void RegisterSmoothPanelClasses();

}  // namespace tidewell
