#pragma once

// Panels the forms are laid out with: aligned children (top rows, left columns, a client area), labelled
// settings rows and columns whose widths follow percentages.

#include <QFrame>
#include <QLabel>

#include <functional>

namespace tidewell {

// How a child sits in a TLayoutPanel: stacked from the top or bottom, lined up from the left or right,
// filling what is left, or placed by hand.
enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

void SetAlign(QWidget* w, TAlign align);
TAlign AlignOf(const QWidget* w);

// A panel that places its aligned children in its inner area (inside border and bevel): top and bottom
// children across the full width, then left and right children across the remaining height, then client
// children in the rest; children with alNone keep their geometry.
class TLayoutPanel : public QFrame {
  Q_OBJECT
 public:
  explicit TLayoutPanel(QWidget* parent = nullptr);

  TAlign Align() const { return AlignOf(this); }
  void SetAlign(TAlign align);
  int BorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(int value);
  // The raised bevel around the panel; 0 for none.
  int BevelWidth() const { return FBevelWidth; }
  void SetBevelWidth(int value);
  // An auto-sized panel takes the height its children need.
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool value);

  // Moves and sizes the panel; panels that size themselves override it.
  virtual void SetBounds(int left, int top, int width, int height);
  // The panel's children placed again.
  void ArrangeChildren();
  // The height the children need: their lowest bottom plus border and bevel.
  int ContentHeight() const;
  // The visible widget children in creation order.
  QList<QWidget*> ChildControls() const;

 protected:
  bool event(QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  QRect InnerRect() const;
  void AdjustAutoHeight();

 private:
  int FBorderWidth = 0;
  int FBevelWidth = 0;
  bool FAutoSize = false;
  bool FArranging = false;
};

class TColumnLabelPanel;

// The caption of a labelled row; a new text tells the row (and through it its listeners).
class TColumnLabelPanelLabel : public QLabel {
  Q_OBJECT
 public:
  explicit TColumnLabelPanelLabel(TColumnLabelPanel* row);
  // Sets the caption; when it differs, the row's column adjuster and then its OnLabelChanged are told.
  void SetCaption(const QString& text);

 private:
  TColumnLabelPanel* FRow;
};

// One labelled settings row: a caption at the left and one editor (the row's second child) to the right,
// its left edge at ColumnWidth + LabelLeft + LabelCutter so that the rows of a form line up.
class TColumnLabelPanel : public TLayoutPanel {
  Q_OBJECT
 public:
  using TNotifyEvent = std::function<void(QObject* sender)>;

  explicit TColumnLabelPanel(QWidget* parent = nullptr);

  TColumnLabelPanelLabel* PanelLabel;

  QString LabelText() const { return PanelLabel->text(); }
  void SetLabelText(const QString& text);
  int ColumnWidth() const { return FColumnWidth; }
  void SetColumnWidth(int value);
  int LabelLeft() const { return PanelLabel->x(); }
  void SetLabelLeft(int value);
  int LabelTop() const { return PanelLabel->y(); }
  void SetLabelTop(int value);
  int LabelCutter() const { return FLabelCutter; }
  void SetLabelCutter(int value);
  int LabelWidth() const { return PanelLabel->width(); }
  // Shows or hides everything but the caption.
  bool EnabledExt() const { return FEnabledExt; }
  void SetEnabledExt(bool value);
  // The editor, or nullptr while the row has only its caption.
  QWidget* Editor() const;

  TNotifyEvent OnLabelChanged;
  // For a column adjuster outside the row (not a published event).
  void SetAdjusterLabelChanged(TNotifyEvent handler) { FAdjusterLabelChanged = std::move(handler); }

 private:
  friend class TColumnLabelPanelLabel;

  int FColumnWidth = 0;
  int FLabelCutter = 4;
  TNotifyEvent FAdjusterLabelChanged;
  bool FEnabledExt = true;
};

// A column of a TMultiColumnPanel; WidthPercentage (0..100, 0 for no fixed share) sets its width.
class TColumnPanel : public TLayoutPanel {
  Q_OBJECT
 public:
  explicit TColumnPanel(QWidget* parent = nullptr);
  int WidthPercentage() const { return FWidthPercentage; }
  void SetWidthPercentage(int value);

 private:
  int FWidthPercentage = 0;
};

// Splits its width among its left-aligned columns: a TColumnPanel with a percentage gets that share of the
// inner width, every other left column an equal share of the rest, with one more share left for a column that
// is not left-aligned (a client column). With AdjustHeight it is as tall as its tallest column's content.
class TMultiColumnPanel : public TLayoutPanel {
  Q_OBJECT
 public:
  explicit TMultiColumnPanel(QWidget* parent = nullptr);
  bool AdjustHeight() const { return FAdjustHeight; }
  void SetAdjustHeight(bool value) { FAdjustHeight = value; }

  void SetBounds(int left, int top, int width, int height) override;

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void SetColumnWidths();
  bool FAdjustHeight = false;
};

}  // namespace tidewell
