#pragma once

// The one-line status row of a port: its name, the port thread's traffic figures, the port settings,
// "Port Open" or "Port Closed", and an error text on a red row. The main window shows one per line; the last
// column also tells what the UDP listener does for the row's protocol.

#include <QColor>
#include <QFrame>

class QLabel;

namespace tidewell {

class TFramePortStatus : public QFrame {
  Q_OBJECT
 public:
  explicit TFramePortStatus(QWidget* parent = nullptr);

  // Lays the row out as at creation and on every resize: SetWidths(80, 0, 0, 0, 0).
  void Init();
  // Lays the labels out from left to right, each 3 pixels right of the delimiter before it; a width above
  // 0 replaces the label's width, 0 keeps it; each delimiter moves to the right edge of the label before
  // it. With extWidth 0 the last label takes the rest of the row less 8 pixels.
  void SetWidths(int nameWidth, int commInfoWidth, int portInfoWidth, int statusWidth, int extWidth);
  void SetCommInfo(const QString& text);
  void SetPortInfo(const QString& text);
  // "Port Open" or "Port Closed"; a non-empty error shows as "Error: <text>" on a red row.
  void SetPortStatus(bool Status, const QString& AError);
  // What the UDP listener does for the row's protocol ("" for nothing): shown in the last column, after an
  // error of the port. It leaves the row's colour to the port.
  void SetUdpStatus(const QString& Text);

  // The row's background: the button face colour, red while an error shows.
  QColor RowColor() const;

  QLabel* LabelName;
  QFrame* PanelDelimiter1;
  QLabel* LabelCommunicationInfo;
  QFrame* PanelDelimiter2;
  QLabel* LabelPortInfo;
  QFrame* PanelDelimiter3;
  QLabel* LabelPortStatus;
  QFrame* PanelDelimiter4;
  QLabel* LabelExt;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void SetRowColor(const QColor& color);
  // The last column: the port's error, then the UDP text.
  void ShowExt();
  QColor FNormalColor;
  QString FError;
  QString FUdpStatus;
};

}  // namespace tidewell
