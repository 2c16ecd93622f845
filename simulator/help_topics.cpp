/*
 * Picks the help topic for F1 from the active window, falling back to the topic of the area the
 * mouse last entered when that window has none of its own.
 */
#include "simulator/help_topics.h"

namespace tidewell {

namespace {

// Tab captions are compared exactly, so a renamed tab falls through to its default: 34 within
// "Group function", 32 elsewhere.
int CommandsWindowTopic(const std::string& page, const std::string& subPage) {
  if (page == "Request") return 33;
  if (page == "Group function") {
    if (subPage == "Request") return 39;
    if (subPage == "Command") return 60;
    return 34;
  }
  if (page == "Address") return 35;
  if (page == "Any Message") return 36;
  return 32;
}

}  // namespace

int HelpContentsTopic(const THelpContext& Context) {
  switch (Context.Active) {
    case THelpWindow::MessageConsole:
      return 24;
    case THelpWindow::MessageList:
      return 23;
    case THelpWindow::DeviceList:
      return 17;
    case THelpWindow::RecordedConsole:
      return 28;
    case THelpWindow::AtAnchor:
      return 29;
    case THelpWindow::NMEA2000Commands:
      return CommandsWindowTopic(Context.CommandsPage, Context.CommandsSubPage);
    case THelpWindow::AlertWindow:
      return 160;
    case THelpWindow::Other:
      break;
  }
  return Context.HelpTopicID;
}

}  // namespace tidewell
