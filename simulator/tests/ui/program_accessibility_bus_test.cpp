// The real program as a screen reader reads it: over the accessibility bus (AT-SPI, D-Bus), from a reader in a
// process of its own (simulator/tests/ui/atspi_reader.py), the program in its own process too. Qt's offscreen
// platform has no accessibility bridge, so the program runs on a virtual X display (Xvfb) with a private D-Bus
// session, which starts the accessibility bus and its registry when first asked. The reader listens before the
// program starts, as a screen reader already running does, so it hears what the program says as it opens its
// first window. One start of the program, one table of windows: for each, every control that takes the focus has
// a name, and the window reads as a user sees it: the settings box's message is its description and is heard as
// it opens; the page selector is a list of page tabs; the options' drop-downs are labelled by their captions, the
// PGN rows' edits named after their row and column, and Tab goes through the rows as they read; a drop-down's
// item chosen over the bus changes what the program sends; the console's rows and cells are the messages it
// shows, and the reader is told of the row the selection moves to.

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
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "messages/nmea0183_text.h"
#include "simulator/tests/ui/program_under_test.h"
#include "testsupport/build_paths.h"
#include "testsupport/child_peer.h"
#include "testsupport/peer_skip.h"
#include "testsupport/pty_pair.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace program_accessibility_bus_test {

using json = nlohmann::json;
using namespace std::chrono_literals;

bool Executable(const char* path) {
  return access(path, X_OK) == 0;
}

// Waits until `ready` holds, up to `deadline`.
bool Within(std::chrono::milliseconds deadline, const std::function<bool()>& ready) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (std::chrono::steady_clock::now() < end) {
    if (ready()) return true;
    std::this_thread::sleep_for(20ms);
  }
  return ready();
}

std::string Listed(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : "; ") + item;
  return text;
}

bool Has(const json& part, const char* state) {
  const json& states = part["states"];
  return std::find(states.begin(), states.end(), state) != states.end();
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
    return {"DISPLAY=" + FDisplay,
            "XDG_RUNTIME_DIR=" + FRuntime.string(),
            "HOME=" + FHome,
            "NO_AT_BRIDGE=0",
            "GSETTINGS_BACKEND=memory",
            "QT_QPA_PLATFORM=xcb"};
  }
  test::ChildPeer FXvfb, FBus;
  std::filesystem::path FRuntime;
  std::string FHome, FDisplay, FAddress;
};

// The reader: one command, one answer.
class TReader {
 public:
  // Started, and listening to the bus (empty), or why not.
  std::string Start(const std::vector<std::string>& env, const std::string& dir) {
    const std::string script = (test::SourceDir() / "simulator/tests/ui/atspi_reader.py").string();
    if (!FPeer.Start({"/usr/bin/python3", script}, dir, env)) return "the reader does not start";
    const json said = Answer(30s);
    return said.value("listening", false) ? std::string() : "the reader does not listen: " + said.dump();
  }
  json Ask(const json& command, std::chrono::milliseconds timeout = 30s) {
    const std::string line = command.dump() + "\n";
    if (write(FPeer.c.StdinFd, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
      return {{"ok", false}, {"error", "the reader is gone"}};
    return Answer(timeout);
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
  bool Did(const json& command) {
    const json answer = Ask(command);
    EXPECT_TRUE(answer.value("ok", false)) << command.dump() << ": " << answer.dump();
    return answer.value("ok", false);
  }

 private:
  json Answer(std::chrono::milliseconds timeout) {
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
  test::ChildPeer FPeer;
  std::string FNoise;
};

// The parts of a window that take the focus and have no name.
std::vector<std::string> NamelessFocusStops(const json& parts) {
  std::vector<std::string> nameless;
  for (const json& p : parts)
    if (Has(p, "focusable") && Has(p, "enabled") && Has(p, "showing") && p["name"].get<std::string>().empty() &&
        p["relations"].count("labelled-by") == 0)
      nameless.push_back(p["role"].get<std::string>() + " at " + p["path"].dump());
  return nameless;
}

// The parts that say they have the focus.
std::vector<std::string> Focused(const json& parts) {
  std::vector<std::string> focused;
  for (const json& p : parts)
    if (Has(p, "focused"))
      focused.push_back(p["role"].get<std::string>() + " \"" + p["name"].get<std::string>() + "\"");
  return focused;
}

const json* PartNamed(const json& parts, const std::string& role, const std::string& name) {
  for (const json& p : parts)
    if (p["role"] == role && p["name"] == name) return &p;
  return nullptr;
}

// The captions that label a window's showing drop-downs.
std::vector<std::string> DropDownCaptions(const json& parts) {
  std::vector<std::string> captions;
  for (const json& p : parts)
    if (p["role"] == "combo box" && Has(p, "showing"))
      for (const json& by : p["relations"].value("labelled-by", json::array())) captions.push_back(by);
  return captions;
}

bool Contains(const std::vector<std::string>& all, const std::string& one) {
  return std::find(all.begin(), all.end(), one) != all.end();
}

// A line of PGN rows' controls as the reader finds them: the row's name (its check box), its edits' names and
// descriptions in order, the path of the column that holds it.
struct TPGNRowRead {
  std::string Name;
  std::vector<std::string> Edits, Hints;
  json Column;
};

std::vector<TPGNRowRead> PGNRows(const json& parts) {
  std::map<json, TPGNRowRead> rows;  // by the row's path: in the order of the tree
  for (const json& p : parts) {
    if (!Has(p, "showing") || p["path"].size() < 2) continue;
    const json row(p["path"].begin(), p["path"].end() - 1);
    if (p["role"] == "check box") rows[row].Name = p["name"];
    if (p["role"] == "text") {
      rows[row].Edits.push_back(p["name"]);
      rows[row].Hints.push_back(p["description"]);
    }
    rows[row].Column = json(row.begin(), row.end() - 1);
  }
  std::vector<TPGNRowRead> out;
  for (auto& [path, row] : rows)
    if (!row.Name.empty() && !row.Edits.empty()) out.push_back(row);
  return out;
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
    FExe = test::BinaryDir() / "simulator/tidewell";
    ASSERT_TRUE(std::filesystem::exists(FExe)) << FExe << " is not built";
    const std::string why = desktop.Start(dir);
    ASSERT_TRUE(why.empty()) << why;
  }
  // The reader on the desktop, then the program with `settings`; fails when either is not on the bus.
  void Launch(const std::string& settings) {
    const std::string listening = reader.Start(desktop.Env(), dir.Path().string());
    ASSERT_TRUE(listening.empty()) << listening;
    const std::filesystem::path file = dir.Write("settings.ini", settings);
    std::vector<std::string> env = desktop.Env();
    env.push_back("XDG_CONFIG_HOME=" + (dir / "config").string());
    env.push_back("TW_GPS_ELEMENTS_SERVER=");
    ASSERT_TRUE(program.Start({FExe.string(), "-options", file.string()}, dir.Path().string(), env));
    const json ready = reader.AskUntilOk({{"cmd", "ready"}, {"pid", program.c.Pid}}, 60s);
    ASSERT_TRUE(ready.value("ok", false))
        << "the program is not on the accessibility bus: " << ready.dump() << "\nit said:\n"
        << Said();
  }
  std::string Said() {
    std::string text;
    for (const std::string& line : program.ReadLines(100ms)) text += line + "\n";
    return text;
  }
  // The parts of the window (named `window`, or a name that starts so unless exact); with all, the hidden ones too.
  json Tree(const std::string& window, bool exact = false, bool all = false, bool text = false) {
    const json answer =
        reader.AskUntilOk({{"cmd", "tree"}, {"window", window}, {"exact", exact}, {"all", all}, {"text", text}});
    EXPECT_TRUE(answer.value("ok", false)) << answer.dump();
    return answer.value("parts", json::array());
  }
  bool Press(const std::string& window, const std::string& role, const std::string& name, bool menu = false) {
    return reader.Did(
        {{"cmd", "do"}, {"window", window}, {"role", role}, {"name", name}, {"action", "Press"}, {"hidden", menu}});
  }
  // The events heard since the last look, waiting up to `wait` for one that matches.
  json Heard(const json& match, std::chrono::milliseconds wait) {
    return reader.Ask({{"cmd", "events"}, {"match", match}, {"wait", wait.count() / 1000.0}})["events"];
  }

  test::TempDir dir;
  TReaderDesktop desktop;
  test::ChildPeer program;
  TReader reader;
  std::filesystem::path FExe;
};

std::string Sentence(int second) {
  std::string s = "$GPRMC,12000" + std::to_string(second) + ".00,A,6000.000,N,02500.000,E,5.0,90.0,010524,,,A";
  AppendNMEA0183Checksum(s);
  return s;
}

TEST_F(AccessibilityBus, EveryWindowReadsAsItShows) {
  test::PtyPair nmea0183;
  ASSERT_TRUE(nmea0183.Ok()) << nmea0183.Error();
  const uint16_t port = test::FreeUdpPort();
  // A damaged line: the settings box opens at start. Run, pressed over the bus, opens the NMEA 0183 port and the
  // UDP listener; the message console opens at start and records what arrives.
  Launch(
      "[FormOptions-Params]\r\nDualEngineSimulation=0\r\nRecordReceivedNMEA0183=1\r\n"
      "OpenMessageConsoleAtStart=1\r\nNMEA0183Port=" +
      nmea0183.SlavePath() + "\r\nSendHDG=maybe\r\n" +
      "NetworkPorts=<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?><Ports><UDP><Listen Port=\"" +
      std::to_string(port) + "\" NMEA0183=\"1\" NMEA2000=\"0\"/></UDP></Ports>\r\n");
  if (HasFatalFailure()) return;

  // The windows, as the table of what each must read as.
  const struct Window {
    const char* name;
    // Opens it (or finds it open) through the bus; its name on the bus.
    std::function<std::string()> open;
    // What else it must read as, given its parts.
    std::function<void(const json& parts)> check;
    bool exact = false;
  } windows[] = {
      {"the settings box", [&] { return std::string("Tidewell"); },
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
         // Heard as it opened: the box, with its message, became the active window.
         const json heard = Heard({{"type", "window:activate"}, {"role", "alert"}}, 10s);
         EXPECT_TRUE(std::any_of(heard.begin(), heard.end(), [&](const json& e) {
           return e["type"] == "window:activate" && e["role"] == "alert" && e["description"] == message;
         })) << heard.dump();
         EXPECT_TRUE(reader.Did({{"cmd", "do"},
                                 {"window", "Tidewell"},
                                 {"exact", true},
                                 {"role", "push button"},
                                 {"name", "OK"},
                                 {"action", "Press"}}));
       },
       true},
      {"the main window", [&] { return std::string("Tidewell ("); },
       [&](const json& shown) {
         // The page selector: a list of page tabs named by their captions, the page shown selected.
         std::vector<std::string> tabs;
         for (const json& p : shown)
           if (p["role"] == "page tab" && p["path"].size() == 5) tabs.push_back(p["name"]);
         EXPECT_EQ(tabs, (std::vector<std::string>{"GPS", "Environmental", "Boat", "Batteries", "Engines", "Tanks",
                                                   "Binary", "DC and Charge", "AC", "Windlass", "Thruster"}));
         // Every page: no nameless focus stop on it, and at most one part says it has the focus.
         for (const std::string& page : tabs) {
           SCOPED_TRACE(page);
           Press("Tidewell (", "page tab", page);
           const json parts = Tree("Tidewell (");
           EXPECT_EQ(Listed(NamelessFocusStops(parts)), "");
           const json* tab = PartNamed(parts, "page tab", page);
           ASSERT_TRUE(tab);
           EXPECT_TRUE(Has(*tab, "selected")) << tab->dump();
           const std::vector<std::string> focused = Focused(parts);
           EXPECT_LE(focused.size(), 1u) << Listed(focused);
         }
         // Of every part of the window, hidden pages too, at most one says it has the focus.
         const std::vector<std::string> focused = Focused(Tree("Tidewell (", false, true));
         EXPECT_LE(focused.size(), 1u) << Listed(focused);
       }},
      {"the options",
       [&] {
         // The command answers the bus at once; the window, modal, opens after it.
         Press("Tidewell (", "menu item", "Options ...", true);
         return std::string("Options");
       },
       [&](const json&) {
         // Every page: no nameless focus stop.
         for (const char* page : {"General", "NMEA0183", "NMEA2000", "Track", "Limits", "Units"}) {
           SCOPED_TRACE(page);
           Press("Options", "page tab", page);
           EXPECT_EQ(Listed(NamelessFocusStops(Tree("Options"))), "");
         }
         // NMEA 0183: the port and its baud rate labelled by their captions. The line ending chosen over the bus,
         // by the item's own action, is what the port sends once Run is on.
         Press("Options", "page tab", "NMEA0183");
         json parts = Tree("Options");
         std::vector<std::string> captions = DropDownCaptions(parts);
         for (const char* caption : {"Port", "Baud rate", "Message termination"})
           EXPECT_TRUE(Contains(captions, caption)) << caption << " labels no drop-down: " << Listed(captions);
         EXPECT_TRUE(reader.Did({{"cmd", "choose"},
                                 {"window", "Options"},
                                 {"name", "Message termination"},
                                 {"item", "LF"},
                                 {"how", "toggle"}}));
         // NMEA 2000: the same for its port; the devices table named; each PGN row's edits named after the row and
         // the column, the hint their description.
         Press("Options", "page tab", "NMEA2000");
         parts = Tree("Options");
         captions = DropDownCaptions(parts);
         for (const char* caption : {"Port", "Baud rate", "Protocol start byte"})
           EXPECT_TRUE(Contains(captions, caption)) << caption << " labels no drop-down: " << Listed(captions);
         EXPECT_TRUE(PartNamed(parts, "table", "Devices"));
         const std::vector<TPGNRowRead> rows = PGNRows(parts);
         ASSERT_GE(rows.size(), 10u);
         const std::vector<std::string> columns = {"Source", "Priority", "Period (s)", "Optional"};
         const std::vector<std::string> hints = {"Source number on NMEA2000 bus", "Message priority",
                                                 "Delay (in s) between each send."};
         for (const TPGNRowRead& row : rows) {
           SCOPED_TRACE(row.Name);
           ASSERT_GE(row.Edits.size(), 3u);
           for (size_t i = 0; i < row.Edits.size(); ++i) {
             EXPECT_EQ(row.Edits[i], row.Name + ", " + columns[i]);
             if (i < hints.size())
               EXPECT_EQ(row.Hints[i], hints[i]);
             else
               EXPECT_NE(row.Hints[i], "");
           }
         }
         // Tab from the last rows of the left column: along each row, then down to the next, then to the top
         // of the right column, as the rows read. Each part the focus reaches, read with its place on the screen.
         const json left = rows.front().Column;
         size_t last = 0;
         while (last + 1 < rows.size() && rows[last + 1].Column == left) ++last;
         ASSERT_GE(last, 1u);
         ASSERT_LT(last + 1, rows.size()) << "one column only";
         ASSERT_TRUE(reader.Did(
             {{"cmd", "focus"}, {"window", "Options"}, {"role", "text"}, {"name", rows[last - 1].Edits.front()}}));
         std::vector<std::string> expected;
         for (size_t r = last - 1; r <= last + 1; ++r) {
           for (const std::string& edit : rows[r].Edits) {
             expected.push_back(edit);
             if (edit == rows[r].Edits[1]) expected.push_back(rows[r].Name);  // the check box after the priority
           }
         }
         expected.erase(expected.begin());                                  // where the focus starts
         expected.resize(expected.size() - (rows[last + 1].Edits.size()));  // up to the first of the right column
         const json moved =
             reader.Ask({{"cmd", "keys"}, {"keysym", 0xff09}, {"count", expected.size()}})["focus"];  // Tab
         std::vector<std::string> reached;
         for (const json& m : moved) reached.push_back(m.is_null() ? "(no focus)" : m["name"].get<std::string>());
         EXPECT_EQ(reached, expected);
         // On the screen: left to right along a row, a row below the last, then up to the right column.
         for (size_t i = 1; i < moved.size(); ++i) {
           if (moved[i].is_null() || moved[i - 1].is_null()) continue;
           const json &a = moved[i - 1]["extents"], &b = moved[i]["extents"];
           const int ay = a[1].get<int>() + a[3].get<int>() / 2, by = b[1].get<int>() + b[3].get<int>() / 2;
           const bool along = std::abs(ay - by) <= 4 && b[0] > a[0];
           const bool down = by > ay + 4 && b[0] < a[0];
           const bool nextColumn = by < ay - 4 && b[0] > a[0];
           EXPECT_TRUE(along || down || (nextColumn && i + 1 == moved.size()))
               << reached[i - 1] << " at " << a.dump() << ", then " << reached[i] << " at " << b.dump();
         }
         EXPECT_TRUE(Press("Options", "push button", "OK"));
         EXPECT_TRUE(Within(10s, [&] {
           return !reader.Ask({{"cmd", "tree"}, {"window", "Options"}}).value("ok", false);
         })) << "the options stay open";
         // Run on: the sentences on the wire end as chosen, with a line feed alone.
         const json run = reader.Ask(
             {{"cmd", "do"}, {"window", "Tidewell ("}, {"role", "check box"}, {"name", "Run"}, {"action", "Toggle"}});
         ASSERT_TRUE(run.value("ok", false)) << run.dump();
         const std::string wire = nmea0183.ReadMasterUntil(
             [](const std::string& got) { return std::count(got.begin(), got.end(), '\n') >= 3; }, 20s);
         ASSERT_GE(std::count(wire.begin(), wire.end(), '\n'), 3) << wire;
         EXPECT_EQ(wire.find('\r'), std::string::npos) << wire;
       }},
      {"the message console",
       [&] {
         test::LoopbackUdp udp;
         for (int i = 0; i < 3; ++i) udp.Send(port, Sentence(i) + "\r\n");
         return std::string("Message console");
       },
       [&](const json&) {
         json table;
         Within(30s, [&] {
           table = reader.Ask({{"cmd", "table"}, {"window", "Message console"}, {"name", "Messages"}});
           return table.value("ok", false) && table["rows"].size() >= 3;
         });
         ASSERT_GE(table["rows"].size(), 3u) << table.dump();
         EXPECT_EQ(table["headings"],
                   json({"Interface", "Time", "Source", "Dest.", "Pri.", "Message", "Description", "Data"}));
         // Each sentence is a row, its cells the texts the grid shows.
         for (int i = 0; i < 3; ++i) {
           bool found = false;
           for (const json& row : table["rows"])
             found = found || row.back().get<std::string>() == Sentence(i).substr(7);  // after "$GPRMC,"
           EXPECT_TRUE(found) << "no row holds " << Sentence(i) << ":\n" << table["rows"].dump();
         }
         // Selected through the bus, then moved with "Next message" of the toolbar and with the Down key: the row
         // with the focus follows, and the reader is told of each row the focus moves to.
         ASSERT_TRUE(reader.Did({{"cmd", "do"},
                                 {"window", "Message console"},
                                 {"role", "frame"},
                                 {"name", "Message console"},
                                 {"action", "SetFocus"}}));
         Heard(json::object(), 0ms);
         ASSERT_TRUE(
             reader.Did({{"cmd", "select_row"}, {"window", "Message console"}, {"name", "Messages"}, {"row", 0}}));
         const auto focusedRow = [&](int row) {
           json t;
           const bool moved = Within(10s, [&] {
             t = reader.Ask({{"cmd", "table"}, {"window", "Message console"}, {"name", "Messages"}});
             return t["focused"] == json({row, 0}) && t["selected"] == json({row});
           });
           EXPECT_TRUE(moved) << "row " << row << " does not have the focus: " << t.dump();
           // Told: the focus went to that row's first cell (the same part of the bus as the table's).
           const json cell = t["row_parts"][row];
           const json told = Heard({{"type", "focus:"}, {"part", cell}}, 5s);
           EXPECT_TRUE(std::any_of(
               told.begin(), told.end(),
               [&](const json& e) { return e["type"] == "focus:" && e["part"] == cell && e["role"] == "table cell"; }))
               << "the reader is not told of row " << row << " (" << cell << "): " << told.dump();
         };
         focusedRow(0);
         EXPECT_TRUE(Press("Message console", "push button", "Next message"));
         focusedRow(1);
         EXPECT_TRUE(reader.Ask({{"cmd", "keys"}, {"keysym", 0xff54}}).value("ok", false));  // Down
         focusedRow(2);
       }},
  };
  for (const Window& w : windows) {
    SCOPED_TRACE(w.name);
    const std::string name = w.open();
    const json parts = Tree(name, w.exact, false, true);
    ASSERT_FALSE(parts.empty());
    EXPECT_EQ(Listed(NamelessFocusStops(parts)), "");
    w.check(parts);
    if (HasFatalFailure()) return;
  }
}

}  // namespace program_accessibility_bus_test
}  // namespace tidewell
