#pragma once

// The help topics of the main window: the fixed topics of the Help menu and the topic F1 opens, chosen from the
// window the user is in.

#include <string>

namespace tidewell {

// Help menu entries and the areas of the main window that set the topic when the mouse enters them.
inline constexpr int HelpTopicDefault = 0;
inline constexpr int HelpTopicVersionHistory = 2;
inline constexpr int HelpTopicQuickStart = 27;
inline constexpr int HelpTopicSteering = 16;  // the steering panel
inline constexpr int HelpTopicNavData = 48;   // the navigation data panel

// The program's window that is active when F1 is pressed (Other: the main window or a window without a topic
// of its own).
enum class THelpWindow { Other, MessageConsole, MessageList, DeviceList, RecordedConsole, AtAnchor, NMEA2000Commands,
                         AlertWindow };

struct THelpContext {
  THelpWindow Active = THelpWindow::Other;
  // The commands window's page and, on "Group function", its sub-page (tab captions).
  std::string CommandsPage;
  std::string CommandsSubPage;
  // The topic of the main window's area the mouse last entered.
  int HelpTopicID = HelpTopicDefault;
};

// The topic F1 opens: the active tool window's own topic, else the one of the area last entered.
int HelpContentsTopic(const THelpContext& Context);

}  // namespace tidewell
