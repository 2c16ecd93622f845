// The value controls' context menu: what it shows for a control, "Enabled on sent message", "Listen NMEA2000"
// with the throttle and gear rules, and the link name.

#include <gtest/gtest.h>

#include <mutex>

#include "messages/n2k_message.h"
#include "simulator/engine_frame.h"
#include "simulator/n2k_message_handlers.h"
#include "simulator/parameter_menu.h"
#include "simulator/tests/sim_test_tables.h"

namespace tidewell {
namespace {

// Drives one parameter menu over two engine frames and a plain value frame, with a handler
// registry that records which frames listen. A test reaches an engine's speed either by passing
// its frame with the kind Value, or by passing null with a throttle kind and letting the menu pick
// the frame. Popup reports what is offered, while the two Execute calls change the frame and, for
// listening, the registry and the menu's Throttles state with it. The tests change state by one
// route and often read it back by the other, so both must lead to the same frame.
class ParameterMenuTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    test::InitSimulatorTestTables();
  }
  void SetUp() override {
    port.SetHasTransmission(true);
    port.SetEngineSettings("Engine1", 0);
    stbd.SetHasTransmission(true);
    stbd.SetEngineSettings("Engine2", 1);
    plain.SetItem("Depth");
  }
  void TearDown() override {
    // The casts give the braced list a single element type, without which its type could not be
    // deduced. The list also holds frames a given test never registered, so removing an unknown
    // handler has to be harmless.
    for (TFrameSimulatorValue* f : {static_cast<TFrameSimulatorValue*>(&port.DataSourceSpeed), static_cast<TFrameSimulatorValue*>(&stbd.DataSourceSpeed),
                                    static_cast<TFrameSimulatorValue*>(&port.DataSourceGear), &plain})
      handlers.RemoveMessageHandler(f);
  }
  TN2kMessageHandlers handlers;
  TFrameEngine port, stbd;
  TFrameSimulatorValue plain;
  // Members are initialised in the order they are declared, so the registry and both engines must
  // stay above the menu that is built from them.
  TParameterMenu menu{handlers, port, stbd};
};

TEST_F(ParameterMenuTest, PopupShowsWhatTheControlOffers) {
  struct Case {
    const char* what;
    TFrameSimulatorValue* control;
    TParameterControlKind kind;
    std::string extended;  // set on `plain` only
    bool listenVisible;
    std::string link;
  } cases[] = {
      {"engine speed", &port.DataSourceSpeed, TParameterControlKind::Value, "", true, "Engine1.Speed"},
      {"port throttle stands for Engine1's speed", nullptr, TParameterControlKind::PortThrottle, "", true,
       "Engine1.Speed"},
      {"starboard throttle", nullptr, TParameterControlKind::StbdThrottle, "", true, "Engine2.Speed"},
      {"gear", &port.DataSourceGear, TParameterControlKind::Value, "", true, "Engine1.Gear"},
      {"no extended data", &plain, TParameterControlKind::Value, "", false, "Depth"},
      {"extended data without NMEA2000in", &plain, TParameterControlKind::Value, R"({"Other":1})", false, "Depth"},
      {"extended data that is no object", &plain, TParameterControlKind::Value, R"([1])", false, "Depth"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set for every case, the engine ones too, so that no case sees the extended data an earlier
    // one left on the shared plain frame. The text [1] parses as JSON but has no members, and must
    // count as having no NMEA2000in.
    plain.SetExtendedData(c.extended);
    const TParameterMenuState s = menu.Popup(c.control, c.kind);
    EXPECT_TRUE(s.ParameterEnabledEnabled);
    EXPECT_TRUE(s.ParameterEnabledChecked);
    EXPECT_EQ(s.ListenVisible, c.listenVisible);
    EXPECT_FALSE(s.ListenChecked);
    EXPECT_TRUE(s.CopyVisible);
    EXPECT_EQ(s.LinkID, c.link);
    EXPECT_EQ(s.CopyCaption, "Copy link name \"" + c.link + "\" to clipboard");
    EXPECT_EQ(menu.LinkIDOf(c.control, c.kind), c.link);
  }
  // Nothing to act on: nothing offered.
  const TParameterMenuState none = menu.Popup(nullptr, TParameterControlKind::Value);
  EXPECT_FALSE(none.ParameterEnabledEnabled);
  EXPECT_FALSE(none.CopyVisible);
}

// The last argument is the state the menu item shows when it is clicked, not the state wanted:
// true switches the cell off and false switches it on again. The first click comes by way of the
// starboard throttle and the second by way of the speed frame.
TEST_F(ParameterMenuTest, EnabledOnSentMessageSwitchesTheMappedCell) {
  menu.ActionParameterEnabledExecute(nullptr, TParameterControlKind::StbdThrottle, true);
  EXPECT_FALSE(stbd.DataSourceSpeed.EnabledExt());
  EXPECT_FALSE(menu.Popup(&stbd.DataSourceSpeed, TParameterControlKind::Value).ParameterEnabledChecked);
  menu.ActionParameterEnabledExecute(&stbd.DataSourceSpeed, TParameterControlKind::Value, false);
  EXPECT_TRUE(stbd.DataSourceSpeed.EnabledExt());
}

// The execute call returns whether the control listens afterwards. One listening throttle leaves
// the throttle lock usable; with both listening it is unchecked and disabled, and releasing either
// one makes it usable again.
TEST_F(ParameterMenuTest, ListeningLocksTheThrottlesAndTheThrottleLock) {
  int changes = 0;
  menu.Throttles.OnChange = [&] { ++changes; };
  // The port throttle's menu: Engine1's speed listens, read-only, and so is the port throttle.
  EXPECT_TRUE(menu.ActionListenNMEA2000Execute(nullptr, TParameterControlKind::PortThrottle));
  EXPECT_TRUE(handlers.IsMessageHandler(&port.DataSourceSpeed));
  EXPECT_TRUE(port.DataSourceSpeed.ReadOnly());
  EXPECT_TRUE(menu.Throttles.PortThrottleReadOnly);
  EXPECT_FALSE(menu.Throttles.StbdThrottleReadOnly);
  EXPECT_TRUE(menu.Throttles.LockThrottleEnabled);
  EXPECT_TRUE(menu.Popup(nullptr, TParameterControlKind::PortThrottle).ListenChecked);
  // The starboard engine's own speed frame: both listen, the lock goes off and cannot be used.
  menu.Throttles.LockThrottleChecked = true;
  EXPECT_TRUE(menu.ActionListenNMEA2000Execute(&stbd.DataSourceSpeed, TParameterControlKind::Value));
  EXPECT_TRUE(menu.Throttles.StbdThrottleReadOnly);
  EXPECT_FALSE(menu.Throttles.LockThrottleChecked);
  EXPECT_FALSE(menu.Throttles.LockThrottleEnabled);
  // Unchecked again from the speed frame: it is editable, and the lock usable again.
  EXPECT_FALSE(menu.ActionListenNMEA2000Execute(&port.DataSourceSpeed, TParameterControlKind::Value));
  EXPECT_FALSE(handlers.IsMessageHandler(&port.DataSourceSpeed));
  EXPECT_FALSE(port.DataSourceSpeed.ReadOnly());
  EXPECT_FALSE(menu.Throttles.PortThrottleReadOnly);
  EXPECT_TRUE(menu.Throttles.StbdThrottleReadOnly);
  EXPECT_TRUE(menu.Throttles.LockThrottleEnabled);
  // One notification for each of the three listen actions. Setting LockThrottleChecked directly,
  // as the test does in between, adds none.
  EXPECT_EQ(changes, 3);
}

// Stopping to listen undoes the read-only state and the disabled choice, but not the cleared
// automatic gear. The starboard choice is checked too, because the rule must touch just the engine
// whose gear listens.
TEST_F(ParameterMenuTest, ListeningGearTurnsTheAutomaticGearOff) {
  port.SetAutoGear(true);
  EXPECT_TRUE(menu.ActionListenNMEA2000Execute(&port.DataSourceGear, TParameterControlKind::Value));
  EXPECT_FALSE(port.AutoGear());
  EXPECT_FALSE(menu.Throttles.AutoGearPortEnabled);
  EXPECT_TRUE(menu.Throttles.AutoGearStbdEnabled);
  EXPECT_TRUE(port.DataSourceGear.ReadOnly());
  EXPECT_FALSE(menu.ActionListenNMEA2000Execute(&port.DataSourceGear, TParameterControlKind::Value));
  EXPECT_TRUE(menu.Throttles.AutoGearPortEnabled);
  EXPECT_FALSE(port.AutoGear()) << "stays off until the user checks it again";
  EXPECT_FALSE(port.DataSourceGear.ReadOnly());
}

// Each case leaves out or spoils one piece that listening needs: the NMEA2000in object, its
// filter, the filter's type or the field.
TEST_F(ParameterMenuTest, AControlThatCannotListenStaysAsItIs) {
  struct Case {
    const char* what;
    std::string extended;
  } cases[] = {
      {"no NMEA2000in", R"({"Other":{}})"},
      {"no filter", R"({"NMEA2000in":{"Field":2}})"},
      {"a filter that is no NMEA 2000 filter", R"({"NMEA2000in":{"Field":2,"Filter":{"Type":"NMEA0183"}}})"},
      {"no field", R"({"NMEA2000in":{"Filter":{"Type":"NMEA2000","PGN":"127488"}}})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    plain.SetExtendedData(c.extended);
    // False is also the answer when a control stops listening, so the registry and the read-only
    // flag are checked as well to show that nothing was changed.
    EXPECT_FALSE(menu.ActionListenNMEA2000Execute(&plain, TParameterControlKind::Value));
    EXPECT_FALSE(handlers.IsMessageHandler(&plain));
    EXPECT_FALSE(plain.ReadOnly());
  }
}

}  // namespace
}  // namespace tidewell
