// The topic F1 opens, by the window the user is in.

#include "simulator/help_topics.h"

#include <gtest/gtest.h>

namespace tidewell {
namespace {

TEST(HelpTopics, ActiveToolWindowBeforeTheAreaLastEntered) {
  const struct {
    THelpWindow active;
    const char* page;
    const char* subPage;
    int topic;
  } cases[] = {
      {THelpWindow::MessageConsole, "", "", 24},
      {THelpWindow::MessageList, "", "", 23},
      {THelpWindow::DeviceList, "", "", 17},
      {THelpWindow::RecordedConsole, "", "", 28},
      {THelpWindow::AtAnchor, "", "", 29},
      {THelpWindow::NMEA2000Commands, "Request", "Command", 33},
      {THelpWindow::NMEA2000Commands, "Group function", "Request", 39},
      {THelpWindow::NMEA2000Commands, "Group function", "Command", 60},
      {THelpWindow::NMEA2000Commands, "Group function", "Read fields", 34},
      {THelpWindow::NMEA2000Commands, "Address", "", 35},
      {THelpWindow::NMEA2000Commands, "Any Message", "", 36},
      {THelpWindow::NMEA2000Commands, "Something new", "", 32},
      {THelpWindow::AlertWindow, "", "", 160},
  };
  for (const auto& c : cases) {
    THelpContext context;
    context.Active = c.active;
    context.CommandsPage = c.page;
    context.CommandsSubPage = c.subPage;
    // The mouse last rested on a page of the main window: the active window still decides.
    context.HelpTopicID = 47;
    EXPECT_EQ(HelpContentsTopic(context), c.topic) << static_cast<int>(c.active) << " " << c.page << "/" << c.subPage;
  }
}

TEST(HelpTopics, MainWindowGivesTheAreaLastEntered) {
  THelpContext context;
  EXPECT_EQ(HelpContentsTopic(context), HelpTopicDefault);
  context.HelpTopicID = HelpTopicSteering;
  EXPECT_EQ(HelpContentsTopic(context), 16);
  context.HelpTopicID = 47;  // the "Thruster" page
  EXPECT_EQ(HelpContentsTopic(context), 47);
  // The commands window's page means nothing while another window is active.
  context.CommandsPage = "Group function";
  context.CommandsSubPage = "Command";
  EXPECT_EQ(HelpContentsTopic(context), 47);
}

}  // namespace
}  // namespace tidewell
