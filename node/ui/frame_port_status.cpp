/*
 * Builds a fixed-height status row from five labels parted by four delimiters and positions them
 * by hand, without a layout. The constructor creates the children and ends in Init, which goes
 * through SetWidths; each resize takes the same path. The port error and the UDP text are stored
 * because they share the last label, which ShowExt rebuilds when either is set; the error also
 * colours the row.
 */
#include "node/ui/frame_port_status.h"

#include <QLabel>
#include <QPalette>
#include <QResizeEvent>

#include <algorithm>

namespace tidewell {

namespace {

constexpr int kRowHeight = 19;
// Labels start this far right of the delimiter before them.
constexpr int kGap = 3;

QLabel* MakeLabel(QWidget* parent, const char* name, int left, int width, const QString& caption = {}) {
  auto* label = new QLabel(caption, parent);
  label->setObjectName(name);
  label->setGeometry(left, 0, width, kRowHeight);
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // The labels keep the width they are given, whatever their text.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(false);
  return label;
}

QFrame* MakeDelimiter(QWidget* parent, const char* name) {
  auto* panel = new QFrame(parent);
  panel->setObjectName(name);
  panel->setFrameShape(QFrame::VLine);
  panel->setFrameShadow(QFrame::Sunken);
  panel->setLineWidth(1);
  panel->setGeometry(0, 0, 1, kRowHeight);
  return panel;
}

}  // namespace

TFramePortStatus::TFramePortStatus(QWidget* parent) : QFrame(parent) {
  setObjectName("FramePortStatus");
  setFixedHeight(kRowHeight);
  setAutoFillBackground(true);
  QFont f(QStringLiteral("Segoe UI"));
  f.setPixelSize(15);
  setFont(f);
  LabelName = MakeLabel(this, "LabelName", kGap, 80, "NMEA2000");
  PanelDelimiter1 = MakeDelimiter(this, "PanelDelimiter1");
  LabelCommunicationInfo = MakeLabel(this, "LabelCommunicationInfo", 0, 268);
  PanelDelimiter2 = MakeDelimiter(this, "PanelDelimiter2");
  LabelPortInfo = MakeLabel(this, "LabelPortInfo", 0, 218);
  PanelDelimiter3 = MakeDelimiter(this, "PanelDelimiter3");
  LabelPortStatus = MakeLabel(this, "LabelPortStatus", 0, 98, "Port Closed");
  PanelDelimiter4 = MakeDelimiter(this, "PanelDelimiter4");
  LabelExt = MakeLabel(this, "LabelExt", 0, 100);
  // Taken before any red is applied, so that clearing an error can restore it; SetRowColor changes
  // the Window role and leaves Button alone.
  FNormalColor = palette().color(QPalette::Button);
  SetRowColor(FNormalColor);
  Init();
}

// The zeros keep the middle columns at their current widths, so widths set there survive a resize,
// while the name and last columns are worked out anew. A new text in LabelName gets its room at
// the next call.
void TFramePortStatus::Init() {
  // The port's name is never cut: its column widens to the name's text where 80 pixels do not hold it.
  SetWidths(std::max(80, LabelName->sizeHint().width()), 0, 0, 0, 0);
}

void TFramePortStatus::SetWidths(int nameWidth, int commInfoWidth, int portInfoWidth, int statusWidth,
                                 int extWidth) {
  auto place = [](QLabel* label, int left, int width) {
    label->setGeometry(left, 0, width > 0 ? width : label->width(), kRowHeight);
  };
  // Moves the delimiter and returns the next label's left edge, so the label before it must
  // already be placed: a name at 3, 80 wide, puts the delimiter at 83 and the next label at 83 + 1
  // + 3 = 87.
  auto after = [](QFrame* delimiter, QLabel* before) {
    delimiter->setGeometry(before->x() + before->width(), 0, 1, kRowHeight);
    return delimiter->x() + delimiter->width() + kGap;
  };
  place(LabelName, LabelName->x(), nameWidth);
  place(LabelCommunicationInfo, after(PanelDelimiter1, LabelName), commInfoWidth);
  place(LabelPortInfo, after(PanelDelimiter2, LabelCommunicationInfo), portInfoWidth);
  place(LabelPortStatus, after(PanelDelimiter3, LabelPortInfo), statusWidth);
  // A statement of its own because the width below reads PanelDelimiter4->x(), and C++ does not
  // fix the order in which arguments are evaluated. With that delimiter at 679 in a row 1000 wide,
  // the label starts at 683 and is 1000 - 679 - 8 = 313 wide.
  const int extLeft = after(PanelDelimiter4, LabelPortStatus);
  place(LabelExt, extLeft, extWidth > 0 ? extWidth : std::max(0, width() - PanelDelimiter4->x() - 8));
}

void TFramePortStatus::SetCommInfo(const QString& text) {
  LabelCommunicationInfo->setText(text);
}

void TFramePortStatus::SetPortInfo(const QString& text) {
  LabelPortInfo->setText(text);
}

// The error alone decides the colour, so an open port can be red too; an empty error clears the
// former one.
void TFramePortStatus::SetPortStatus(bool Status, const QString& AError) {
  LabelPortStatus->setText(Status ? "Port Open" : "Port Closed");
  FError = AError;
  SetRowColor(AError.isEmpty() ? FNormalColor : QColor(Qt::red));
  ShowExt();
}

void TFramePortStatus::SetUdpStatus(const QString& Text) {
  FUdpStatus = Text;
  ShowExt();
}

void TFramePortStatus::ShowExt() {
  QStringList parts;
  if (!FError.isEmpty()) parts << "Error: " + FError;
  if (!FUdpStatus.isEmpty()) parts << FUdpStatus;
  LabelExt->setText(parts.join(" | "));
}

void TFramePortStatus::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  Init();
}

QColor TFramePortStatus::RowColor() const {
  return palette().color(QPalette::Window);
}

void TFramePortStatus::SetRowColor(const QColor& color) {
  QPalette p = palette();
  p.setColor(QPalette::Window, color);
  setPalette(p);
}

}  // namespace tidewell
