#include "node/ui/frame_port_status.h"

#include "testsupport/qt/qt_app.h"
#include "testsupport/temp_dir.h"

#include <QLabel>
#include <QPixmap>

#include <gtest/gtest.h>

namespace tidewell {
namespace {

class FramePortStatusTest : public test::QtTestCase {};

TEST_F(FramePortStatusTest, StatusTextAndRowColour) {
  TFramePortStatus row;
  const QColor normal = row.RowColor();
  EXPECT_NE(normal, QColor(Qt::red));
  EXPECT_EQ(row.LabelName->text(), "NMEA2000");
  EXPECT_EQ(row.LabelPortStatus->text(), "Port Closed");

  row.SetPortStatus(false, "x");
  EXPECT_EQ(row.LabelPortStatus->text(), "Port Closed");
  EXPECT_EQ(row.LabelExt->text(), "Error: x");
  EXPECT_EQ(row.RowColor(), QColor(Qt::red));

  row.SetPortStatus(true, "");
  EXPECT_EQ(row.LabelPortStatus->text(), "Port Open");
  EXPECT_EQ(row.LabelExt->text(), "");
  EXPECT_EQ(row.RowColor(), normal);

  row.SetCommInfo("Sent 10 msg/s");
  row.SetPortInfo("/dev/ttyACM0 115200");
  EXPECT_EQ(row.LabelCommunicationInfo->text(), "Sent 10 msg/s");
  EXPECT_EQ(row.LabelPortInfo->text(), "/dev/ttyACM0 115200");
}

// The last column tells what the UDP listener does for the row's protocol, after the port's own error; the row
// is red only for the port's error, and each text comes and goes on its own.
TEST_F(FramePortStatusTest, TheLastColumnTellsTheUdpListenerAfterThePortsError) {
  TFramePortStatus row;
  const QColor normal = row.RowColor();
  struct Step {
    const char* what;
    bool open;
    QString error, udp;
    QString ext;
    bool red;
  } steps[] = {
      {"UDP listening, no port", false, "", "UDP port 25000: listening for NMEA 0183",
       "UDP port 25000: listening for NMEA 0183", false},
      {"the port fails too", false, "No such file or directory", "UDP port 25000: listening for NMEA 0183",
       "Error: No such file or directory | UDP port 25000: listening for NMEA 0183", true},
      {"listening stopped", false, "No such file or directory", "UDP port 25000: listening stopped",
       "Error: No such file or directory | UDP port 25000: listening stopped", true},
      {"the port opens", true, "", "UDP port 25000: listening stopped", "UDP port 25000: listening stopped", false},
      {"nothing to tell of UDP", true, "", "", "", false},
      {"an error alone", false, "x", "", "Error: x", true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    // The two reports come in either order.
    row.SetUdpStatus(s.udp);
    row.SetPortStatus(s.open, s.error);
    EXPECT_EQ(row.LabelExt->text(), s.ext);
    row.SetPortStatus(s.open, s.error);
    row.SetUdpStatus(s.udp);
    EXPECT_EQ(row.LabelExt->text(), s.ext);
    EXPECT_EQ(row.LabelPortStatus->text(), s.open ? "Port Open" : "Port Closed");
    EXPECT_EQ(row.RowColor(), s.red ? QColor(Qt::red) : normal);
  }
}

TEST_F(FramePortStatusTest, WidthsLayTheRowOut) {
  TFramePortStatus row;
  // A short name: the design widths.
  row.LabelName->setText("COM1");
  row.resize(900, 19);
  row.show();
  ASSERT_TRUE(test::WaitUntil([&] { return row.width() == 900; }));
  // After a resize: the design widths, each label 3 px right of its 1-px delimiter.
  struct Expect {
    QWidget* w;
    int left, width;
  };
  const Expect design[] = {
      {row.LabelName, 3, 80},        {row.PanelDelimiter1, 83, 1},
      {row.LabelCommunicationInfo, 87, 268}, {row.PanelDelimiter2, 355, 1},
      {row.LabelPortInfo, 359, 218}, {row.PanelDelimiter3, 577, 1},
      {row.LabelPortStatus, 581, 98}, {row.PanelDelimiter4, 679, 1},
      {row.LabelExt, 683, 900 - 679 - 8},
  };
  for (const Expect& e : design) {
    EXPECT_EQ(e.w->x(), e.left) << e.w->objectName().toStdString();
    EXPECT_EQ(e.w->width(), e.width) << e.w->objectName().toStdString();
    EXPECT_EQ(e.w->height(), 19) << e.w->objectName().toStdString();
  }
  // Given widths replace the labels' widths; 0 keeps them; the extension may be given too.
  row.SetWidths(100, 0, 150, 0, 50);
  const Expect given[] = {
      {row.LabelName, 3, 100},       {row.PanelDelimiter1, 103, 1},
      {row.LabelCommunicationInfo, 107, 268}, {row.PanelDelimiter2, 375, 1},
      {row.LabelPortInfo, 379, 150}, {row.PanelDelimiter3, 529, 1},
      {row.LabelPortStatus, 533, 98}, {row.PanelDelimiter4, 631, 1},
      {row.LabelExt, 635, 50},
  };
  for (const Expect& e : given) {
    EXPECT_EQ(e.w->x(), e.left) << e.w->objectName().toStdString();
    EXPECT_EQ(e.w->width(), e.width) << e.w->objectName().toStdString();
  }
  row.resize(700, 19);
  ASSERT_TRUE(test::WaitUntil([&] { return row.LabelExt->width() == 700 - row.PanelDelimiter4->x() - 8; }));

  // A name wider than its 80 pixels widens its column at the next layout instead of being cut.
  row.LabelName->setText("NMEA0183 and NMEA2000");
  row.resize(720, 19);
  ASSERT_TRUE(test::WaitUntil([&] { return row.width() == 720; }));
  EXPECT_GE(row.LabelName->width(), row.LabelName->sizeHint().width());
  EXPECT_GT(row.LabelName->width(), 80);
  EXPECT_EQ(row.PanelDelimiter1->x(), row.LabelName->x() + row.LabelName->width());

  row.SetCommInfo("Rx 12.0 msg/s  Tx 3.5 msg/s");
  row.SetPortInfo("/dev/ttyACM0, 115200");
  row.SetPortStatus(false, "Device or resource busy");
  const QPixmap shot = row.grab();
  EXPECT_FALSE(shot.isNull());
  test::TempDir dir;
  const char* out = std::getenv("TW_SHOT_DIR");
  shot.save(QString::fromStdString(((out ? std::filesystem::path(out) : dir.Path()) / "port_status.png").string()));
}

}  // namespace
}  // namespace tidewell
