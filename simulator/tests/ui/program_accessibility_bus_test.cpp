// The real program as a screen reader reads it: over the accessibility bus (AT-SPI, D-Bus), from a reader in a
// process of its own (simulator/tests/ui/atspi_reader.py), the program in its own process too. Qt's offscreen
// platform has no accessibility bridge, so the program runs on a virtual X display (Xvfb) with a private D-Bus
// session, which starts the accessibility bus and its registry when first asked. One table of windows: for each,
// every control that takes the focus has a name, and the window reads as a user sees it: the console's rows and
// cells are the messages it shows, the settings box's message is its description and is heard as it opens, the
// options' drop-downs are labelled by their captions and the PGN rows' edits named after their row and column.
// A drop-down's item chosen over the bus changes what the program sends.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "messages/nmea0183_text.h"
#include "simulator/tests/ui/program_under_test.h"
#include "testsupport/child_peer.h"
#include "testsupport/peer_skip.h"
#include "testsupport/pty_pair.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace program_accessibility_bus_test {

using json = nlohmann::json;
using namespace std::chrono_literals;

bool Executable(const char* path) { return access(path, X_OK) == 0; }

// Waits until `ready` holds, up to `deadline`.
bool Within(std::chrono::milliseconds deadline, const std::function<bool()>& ready) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (std::chrono::steady_clock::now() < end) {
    if (ready()) return true;
    std::this_thread::sleep_for(50ms);
  }
  return ready();
}

// A desktop of the test's own: a virtual X display and a D-Bus session whose accessibility bus is started.
class TReaderDesktop {
 public:
  // Empty when every part started; otherwise why not.
  std::string Start(const test::TempDir& dir) {
    FRuntime = dir / "runtime";
    std::filesystem::create_directories(FRuntime);
    chmod(FRuntime.c_str(), 0700);
    FHome = dir.Path().string();
    if (!FXvfb.Start({"Xvfb", "-displayfd", "1", "-screen", "0", "1600x1000x24", "-nolisten", "tcp"}, FHome))
      return "Xvfb does not start";
    std::string display;
    Within(20s, [&] {
      for (const std::string& line : FXvfb.ReadLines(200ms))
        if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) display = line;
      return !display.empty() || FXvfb.Ended();
    });
    if (display.empty()) return "Xvfb gave no display";
    FDisplay = ":" + display;
    if (!FBus.Start({"dbus-daemon", "--session", "--nofork", "--print-address=1"}, FHome, BaseEnv()))
      return "dbus-daemon does not start";
    Within(20s, [&] {
      for (const std::string& line : FBus.ReadLines(200ms))
        if (line.rfind("unix:", 0) == 0) FAddress = line;
      return !FAddress.empty() || FBus.Ended();
    });
    if (FAddress.empty()) return "dbus-daemon gave no address";
    // The accessibility bus starts when first asked for: before the program, whose bridge joins it only when it
    // is there.
    test::ChildPeer ask;
    if (!ask.Start({"dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                    "org.a11y.Bus.GetAddress"},
                   FHome, Env()))
      return "dbus-send does not start";
    std::string said;
    Within(20s, [&] {
      for (const std::string& line : ask.ReadLines(200ms)) said += line + "\n";
      return ask.Ended();
    });
    if (ask.status != 0 || said.find("unix:") == std::string::npos)
      return "the accessibility bus does not start: " + said;
    return {};
  }
  // What every program of this desktop gets.
  std::vector<std::string> Env() const {
    std::vector<std::string> env = BaseEnv();
    env.push_back("DBUS_SESSION_BUS_ADDRESS=" + FAddress);
    return env;
  }

 private:
  std::vector<std::string> BaseEnv() const {
    return {"DISPLAY=" + FDisplay, "XDG_RUNTIME_DIR=" + FRuntime.string(), "HOME=" + FHome, "NO_AT_BRIDGE=0",
            "GSETTINGS_BACKEND=memory", "QT_QPA_PLATFORM=xcb", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1",
            "QT_ACCESSIBILITY=1"};
  }
  test::ChildPeer FXvfb, FBus;
  std::filesystem::path FRuntime;
  std::string FHome, FDisplay, FAddress;
};

// The reader: one command, one answer.
class TReader {
 public:
  bool Start(const std::vector<std::string>& env, const std::string& dir, int pid) {
    const char* source = std::getenv("TW_SOURCE_DIR");
    const std::string script = std::string(source ? source : ".") + "/simulator/tests/ui/atspi_reader.py";
    return FPeer.Start({"/usr/bin/python3", script, std::to_string(pid)}, dir, env);
  }
  json Ask(const json& command, std::chrono::milliseconds timeout = 30s) {
    const std::string line = command.dump() + "\n";
    if (write(FPeer.c.StdinFd, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
      return {{"ok", false}, {"error", "the reader is gone"}};
    json answer;
    Within(timeout, [&] {
      for (const std::string& got : FPeer.ReadLines(200ms)) {
        const json parsed = json::parse(got, nullptr, false);
        if (!parsed.is_discarded() && parsed.is_object())
          answer = parsed;
        else
          FNoise += got + "\n";
      }
      return !answer.is_null() || FPeer.Ended();
    });
    if (answer.is_null()) answer = {{"ok", false}, {"error", "no answer; the reader said:\n" + FNoise}};
    return answer;
  }
  // Asks until the answer is ok.
  json AskUntilOk(const json& command, std::chrono::milliseconds deadline = 30s) {
    json answer;
    Within(deadline, [&] {
      answer = Ask(command);
      return answer.value("ok", false);
    });
    return answer;
  }

 private:
  test::ChildPeer FPeer;
  std::string FNoise;
};

// The parts of a window that take the focus and have no name.
std::vector<std::string> NamelessFocusStops(const json& parts) {
  std::vector<std::string> nameless;
  for (const json& p : parts) {
    const auto states = p["states"].get<std::vector<std::string>>();
    const bool focusable = std::count(states.begin(), states.end(), "focusable") > 0;
    const bool enabled = std::count(states.begin(), states.end(), "enabled") > 0;
    const bool shows = std::count(states.begin(), states.end(), "showing") > 0;
    if (focusable && enabled && shows && p["name"].get<std::string>().empty() && p["relations"].count("labelled-by") == 0)
      nameless.push_back(p["role"].get<std::string>() + " at " + p["path"].dump());
  }
  return nameless;
}

// The names of the parts that say they have the focus.
std::vector<std::string> Focused(const json& parts) {
  std::vector<std::string> focused;
  for (const json& p : parts) {
    const auto states = p["states"].get<std::vector<std::string>>();
    if (std::count(states.begin(), states.end(), "focused"))
      focused.push_back(p["role"].get<std::string>() + " \"" + p["name"].get<std::string>() + "\"");
  }
  return focused;
}

const json* PartNamed(const json& parts, const std::string& role, const std::string& name) {
  for (const json& p : parts)
    if (p["role"] == role && p["name"] == name) return &p;
  return nullptr;
}

class AccessibilityBus : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"/usr/bin/Xvfb", "/usr/bin/dbus-daemon", "/usr/bin/dbus-send",
                             "/usr/libexec/at-spi-bus-launcher", "/usr/bin/python3"})
      if (!Executable(tool)) TW_PEER_MISSING() << tool << " is not installed";
    if (std::system("/usr/bin/python3 -c 'import gi; gi.require_version(\"Atspi\", \"2.0\"); "
                    "from gi.repository import Atspi' >/dev/null 2>&1") != 0)
      TW_PEER_MISSING() << "Python's AT-SPI binding (gir1.2-atspi-2.0) is not installed";
    const char* bin = std::getenv("TW_BINARY_DIR");
    FExe = std::filesystem::path(bin ? bin : "") / "simulator/tidewell";
    ASSERT_TRUE(std::filesystem::exists(FExe)) << FExe << " is not built";
    const std::string why = desktop.Start(dir);
    ASSERT_TRUE(why.empty()) << why;
  }
  // The program on the desktop with `settings`, and the reader on it; false when either is not on the bus.
  void Launch(const std::string& settings) {
    const std::filesystem::path file = dir.Write("settings.ini", settings);
    std::vector<std::string> env = desktop.Env();
    env.push_back("XDG_CONFIG_HOME=" + (dir / "config").string());
    env.push_back("TW_GPS_ELEMENTS_SERVER=");
    ASSERT_TRUE(program.Start({FExe.string(), "-options", file.string()}, dir.Path().string(), env));
    ASSERT_TRUE(reader.Start(desktop.Env(), dir.Path().string(), program.c.Pid));
    const json ready = reader.AskUntilOk({{"cmd", "ready"}}, 60s);
    ASSERT_TRUE(ready.value("ok", false)) << "the program is not on the accessibility bus: " << ready.dump()
                                          << "\nit said:\n" << Said();
  }
  std::string Said() {
    std::string text;
    for (const std::string& line : program.ReadLines(100ms)) text += line + "\n";
    return text;
  }
  // The parts of the window (named `window`, or a name that starts so unless exact); with all, the hidden ones too.
  json Tree(const std::string& window, bool exact = false, bool all = false) {
    const json answer =
        reader.AskUntilOk({{"cmd", "tree"}, {"window", window}, {"exact", exact}, {"all", all}});
    EXPECT_TRUE(answer.value("ok", false)) << answer.dump();
    return answer.value("parts", json::array());
  }

  test::TempDir dir;
  TReaderDesktop desktop;
  test::ChildPeer program;
  TReader reader;
  std::filesystem::path FExe;
};

void SendUdp(uint16_t port, const std::string& datagram) {
  const int s = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  sendto(s, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
  close(s);
}

std::string Sentence(int second) {
  std::string s = "$GPRMC,12000" + std::to_string(second) + ".00,A,6000.000,N,02500.000,E,5.0,90.0,010524,,,A";
  AppendNMEA0183Checksum(s);
  return s;
}

TEST_F(AccessibilityBus, EveryWindowReadsAsItShows) {
  test::PtyPair nmea0183;
  ASSERT_TRUE(nmea0183.Ok()) << nmea0183.Error();
  const uint16_t port = test::FreeUdpPort();
  // A damaged line: the settings box opens at start. Run starts on the UDP listener and the NMEA 0183 port, the
  // message console opens at start and records what arrives.
  Launch("[FormOptions-Params]\r\nDualEngineSimulation=0\r\nRecordReceivedNMEA0183=1\r\nRunStartDelay=100\r\n"
         "OpenMessageConsoleAtStart=1\r\nNMEA0183Port=" +
         nmea0183.SlavePath() + "\r\nSendHDG=maybe\r\n" +
         "NetworkPorts=<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?><Ports><UDP><Listen Port=\"" +
         std::to_string(port) + "\" NMEA0183=\"1\" NMEA2000=\"0\"/></UDP></Ports>\r\n");
  if (HasFatalFailure()) return;
  const auto press = [&](const std::string& window, const std::string& role, const std::string& name,
                         bool hidden = false) {
    return reader.Ask({{"cmd", "do"}, {"window", window}, {"role", role}, {"name", name}, {"action", "Press"},
                       {"hidden", hidden}});
  };

  // The windows, as the table of what each must read as.
  const struct Window {
    const char* name;
    // Opens it (or finds it open) through the bus; its name on the bus.
    std::function<std::string()> open;
    // What else it must read as, given its parts.
    std::function<void(const json& parts)> check;
    bool exact = false;
  } windows[] = {
      {"the settings box",
       [&] { return std::string("Tidewell"); },
       [&](const json& parts) {
         const json& box = parts[0];
         EXPECT_EQ(box["role"], "alert") << box.dump();
         const json* memo = nullptr;
         for (const json& p : parts)
           if (p.contains("text") && p["role"] != "push button") memo = &p;
         ASSERT_TRUE(memo) << parts.dump();
         EXPECT_EQ((*memo)["name"], "Message");
         std::string message = (*memo)["text"].get<std::string>();
         EXPECT_NE(message.find("holds what cannot be used as written"), std::string::npos) << message;
         // The message as it reads (without the blank lines that move a short one down) is the box's description.
         message.erase(0, message.find_first_not_of("\n "));
         message.erase(message.find_last_not_of("\n ") + 1);
         EXPECT_EQ(box["description"], message);
         // Heard as it opened: an event the reader speaks from came from the box, with its message.
         bool heard = false;
         for (const json& e : reader.Ask({{"cmd", "events"}, {"wait", 1.0}})["events"])
           heard = heard || (e.value("role", "") == "alert" && e.value("description", "") == message);
         RecordProperty("BoxHeardOnOpen", heard ? "yes" : "no");
         EXPECT_TRUE(reader.Ask({{"cmd", "do"}, {"window", "Tidewell"}, {"exact", true}, {"role", "push button"},
                                 {"name", "OK"}, {"action", "Press"}})
                         .value("ok", false));
       },
       true},
      {"the main window",
       [&] { return std::string("Tidewell ("); },
       [&](const json& shown) {
         // The page selector: a list of page tabs named by their captions, the page shown selected.
         std::vector<std::string> tabs;
         for (const json& p : shown)
           if (p["role"] == "page tab" && p["path"].size() == 5) tabs.push_back(p["name"]);
         EXPECT_EQ(tabs, (std::vector<std::string>{"GPS", "Environmental", "Boat", "Batteries", "Engines", "Tanks",
                                                   "Binary", "DC and Charge", "AC", "Windlass", "Thruster"}));
         // Every page: no nameless focus stop on it, and of every part of the window, hidden pages too, at
         // most one says it has the focus.
         for (const std::string& page : tabs) {
           SCOPED_TRACE(page);
           EXPECT_TRUE(reader.Ask({{"cmd", "do"}, {"window", "Tidewell ("}, {"role", "page tab"}, {"name", page},
                                   {"action", "Press"}})
                           .value("ok", false));
           const json parts = Tree("Tidewell (");
           const std::vector<std::string> nameless = NamelessFocusStops(parts);
           EXPECT_TRUE(nameless.empty()) << nameless.size() << " focus stops without a name, the first: " << nameless[0];
           const json* tab = PartNamed(parts, "page tab", page);
           ASSERT_TRUE(tab);
           EXPECT_TRUE(std::count((*tab)["states"].begin(), (*tab)["states"].end(), "selected")) << tab->dump();
         }
         const std::vector<std::string> focused = Focused(Tree("Tidewell (", false, true));
         EXPECT_LE(focused.size(), 1u) << focused[0] << " and " << focused[1] << " both say they have the focus";
       }},
      {"the message console",
       [&] {
         for (int i = 0; i < 3; ++i) SendUdp(port, Sentence(i) + "\r\n");
         return std::string("Message console");
       },
       [&](const json&) {
         json table;
         Within(30s, [&] {
           table = reader.Ask({{"cmd", "table"}, {"window", "Message console"}, {"name", "Messages"}});
           return table.value("ok", false) && table["rows"].size() >= 3;
         });
         ASSERT_GE(table["rows"].size(), 3u) << table.dump();
         EXPECT_EQ(table["headings"], json({"Interface", "Time", "Source", "Dest.", "Pri.", "Message", "Description",
                                            "Data"}));
         // Each sentence is a row, its cells the texts the grid shows.
         for (int i = 0; i < 3; ++i) {
           bool found = false;
           for (const json& row : table["rows"])
             found = found || row.back().get<std::string>() == Sentence(i).substr(7);  // after "$GPRMC,"
           EXPECT_TRUE(found) << "no row holds " << Sentence(i) << ":\n" << table["rows"].dump();
         }
         // Selected through the bus, then moved with "Next message" of the toolbar and with the Down key: the row
         // with the focus follows, and the reader is told of it.
         reader.Ask({{"cmd", "events"}});
         ASSERT_TRUE(reader.Ask({{"cmd", "do"}, {"window", "Message console"}, {"role", "frame"},
                                 {"name", "Message console"}, {"action", "SetFocus"}})
                         .value("ok", false));
         ASSERT_TRUE(reader.Ask({{"cmd", "select_row"}, {"window", "Message console"}, {"name", "Messages"}, {"row", 0}})
                         .value("ok", false));
         const auto focusedRow = [&](int row) {
           json t;
           const bool moved = Within(10s, [&] {
             t = reader.Ask({{"cmd", "table"}, {"window", "Message console"}, {"name", "Messages"}});
             return t["focused"] == json({row, 0}) && t["selected"] == json({row});
           });
           EXPECT_TRUE(moved) << "row " << row << " does not have the focus: " << t.dump();
           bool told = false;
           for (const json& e : reader.Ask({{"cmd", "events"}, {"wait", 0.5}})["events"])
             told = told || (e.value("type", "").rfind("object:state-changed:focused", 0) == 0 &&
                             e.value("detail1", 0) == 1 && e.value("role", "") == "table cell" &&
                             e.value("name", "") == t["rows"][row][0]);
           RecordProperty("RowTold" + std::to_string(row), told ? "yes" : "no");
         };
         focusedRow(0);
         EXPECT_TRUE(reader.Ask({{"cmd", "do"}, {"window", "Message console"}, {"role", "push button"},
                                 {"name", "Next message"}, {"action", "Press"}})
                         .value("ok", false));
         focusedRow(1);
         EXPECT_TRUE(reader.Ask({{"cmd", "key"}, {"keysym", 0xff54}}).value("ok", false));  // Down
         focusedRow(2);
       }},
  };
  for (const Window& w : windows) {
    SCOPED_TRACE(w.name);
    const std::string name = w.open();
    const json parts = Tree(name, w.exact);
    ASSERT_FALSE(parts.empty());
    const std::vector<std::string> nameless = NamelessFocusStops(parts);
    EXPECT_TRUE(nameless.empty()) << nameless.size() << " focus stops without a name, the first: " << nameless[0];
    w.check(parts);
  }
}

}  // namespace program_accessibility_bus_test
}  // namespace tidewell
