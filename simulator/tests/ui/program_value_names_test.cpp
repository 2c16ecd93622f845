// The main window as a screen reader meets it: the program started as main starts it, every page clicked as a
// user clicks it (and every tab of the pages within: the engines and their pages, the AC phases), and every
// control that shows or takes a value read through the accessibility interface. Each one has a name; in a value
// frame the name is the caption shown beside it and the description its unit (a choice's buttons keep their own
// texts and tell the caption instead; a drop-down, whose name is its choice on this platform, is labelled by
// the caption).

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "node/ui/form_options.h"
#include "simulator/tests/ui/program_under_test.h"
#include "simulator/ui/form_main.h"
#include "simulator/ui/form_main_pages.h"
#include "simulator/ui/page_control_misc.h"
#include "simulator/ui/simulator_value_frame_widget.h"
#include "testsupport/qt/accessible_text.h"
#include "testsupport/qt/qt_app.h"
#include "testsupport/scoped_env.h"
#include "testsupport/temp_dir.h"

namespace tidewell {
namespace program_value_names_test {
namespace {

// The program with no settings of the user's yet, started and ended as main starts and ends it.
class MainWindowNames : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(FProgram.Start(dir.Write("settings.ini", "[FormOptions-Params]\r\n"))); }
  TFormMain& Main() { return FProgram.Main(); }

  test::TempDir dir;

 private:
  test::ScopedEnv FConfigHome{"XDG_CONFIG_HOME", (dir / "config").string()};
  test::ProgramUnderTest FProgram;
};

// The tab widgets inside `within` that no other tab widget inside it holds.
std::vector<QTabWidget*> OuterTabWidgets(QWidget* within) {
  std::vector<QTabWidget*> out;
  for (QTabWidget* t : within->findChildren<QTabWidget*>()) {
    if (!t->isVisible()) continue;
    bool nested = false;
    for (QWidget* p = t->parentWidget(); p && p != within; p = p->parentWidget())
      if (qobject_cast<QTabWidget*>(p)) nested = true;
    if (!nested) out.push_back(t);
  }
  return out;
}

// Clicks every tab of the tab widgets inside `within`, depth first, and runs `visit` on each page reached ("AC/
// Phase B"); a page without tabs is visited as it is.
void VisitTabs(QWidget* within, const std::string& path, const std::function<void(const std::string&)>& visit) {
  const std::vector<QTabWidget*> tabs = OuterTabWidgets(within);
  if (tabs.empty()) {
    visit(path);
    return;
  }
  for (QTabWidget* t : tabs)
    for (int i = 0; i < t->count(); ++i) {
      if (!t->isTabVisible(i)) continue;
      QTabBar* bar = t->tabBar();
      QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
      ASSERT_TRUE(test::WaitUntil([&] { return t->currentIndex() == i; })) << path << ": tab " << i;
      VisitTabs(t->widget(i), path + "/" + t->tabText(i).remove('&').toStdString(), visit);
    }
}

bool IsValueRole(QAccessible::Role role) {
  switch (role) {
    case QAccessible::EditableText:
    case QAccessible::ScrollBar:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
      return true;
    default:
      return false;
  }
}

TFrameSimulatorValueWidget* FrameOf(QWidget* control) {
  for (QWidget* w = control->parentWidget(); w; w = w->parentWidget())
    if (auto* frame = qobject_cast<TFrameSimulatorValueWidget*>(w)) return frame;
  return nullptr;
}

// What is wrong with what a reader hears of the control ("" when nothing).
std::string WhatIsWrong(QAccessibleInterface* a, QWidget* control) {
  const std::string name = a->text(QAccessible::Name).toStdString();
  const std::string description = a->text(QAccessible::Description).toStdString();
  std::vector<std::string> labels;
  for (const auto& [label, relation] : a->relations(QAccessible::Label))
    labels.push_back(QString(label->text(QAccessible::Name)).trimmed().toStdString());
  const auto said = [&] { return " (says \"" + name + "\", \"" + description + "\")"; };
  auto* combo = qobject_cast<QComboBox*>(control);
  TFrameSimulatorValueWidget* frame = FrameOf(control);
  if (!frame) {
    if (name.empty() || name == "(null)") return "no name" + said();
    if (combo && labels.empty()) return "no label" + said();
    return {};
  }
  const std::string caption = frame->CaptionLabel()->text().trimmed().toStdString();
  const std::string unit = frame->LabelUnit()->text().trimmed().toStdString();
  if (caption.empty()) return "its frame shows no caption";
  // The caption, or the caption after the group the frame belongs to ("Main battery, Temperature").
  const auto saysCaption = [&](const std::string& text) {
    const std::string grouped = ", " + caption;
    return text == caption || (text.size() > grouped.size() && text.rfind(grouped) == text.size() - grouped.size());
  };
  if (auto* button = qobject_cast<QAbstractButton*>(control); button && !button->text().isEmpty()) {
    const std::string own = button->text().remove('&').toStdString();
    // A radio button says its choice after the caption ("Eq. pending: Off"), a box of a set its own text.
    if (qobject_cast<QRadioButton*>(button)) {
      std::string head = description;
      if (!head.empty() && head.back() == ':') head.pop_back();
      if (name != head + ": " + own) return "does not say its choice after the caption" + said();
    } else if (name != own) {
      return "not named by its own text" + said();
    }
    if (!saysCaption(description)) return "does not tell the caption \"" + caption + "\"" + said();
    return {};
  }
  if (combo) {
    if (std::none_of(labels.begin(), labels.end(), saysCaption))
      return "not labelled by the caption \"" + caption + "\"" + said();
    if (combo->currentIndex() < 0 && !saysCaption(name)) return "shows nothing and is not named \"" + caption + "\"";
    return {};
  }
  if (!saysCaption(name)) return "not named \"" + caption + "\"" + said();
  if (description != unit) return "not described by the unit \"" + unit + "\"" + said();
  return {};
}

TEST_F(MainWindowNames, EveryValueControlOnEveryPageSaysTheCaptionBesideIt) {
  TPageControlMisc* pages = Main().Pages()->PageControlMisc;
  std::vector<std::string> visited, wrong;
  std::set<QWidget*> seen;
  int controls = 0;
  const auto check = [&](const std::string& page) {
    visited.push_back(page);
    test::accessible_detail::Walk(QAccessible::queryAccessibleInterface(&Main()), [&](QAccessibleInterface* a) {
      auto* control = qobject_cast<QWidget*>(a->object());
      if (!control || !IsValueRole(a->role()) || !seen.insert(control).second) return;
      ++controls;
      const std::string what = WhatIsWrong(a, control);
      if (!what.empty())
        wrong.push_back(page + ": " + control->metaObject()->className() + " \"" + control->objectName().toStdString() +
                        "\" in \"" +
                        (FrameOf(control) ? FrameOf(control)->objectName().toStdString() : std::string("-")) +
                        "\": " + what);
    });
  };
  for (int i = 0; i < pages->PageCount(); ++i) {
    QToolButton* tab = pages->TabButton(i);
    if (!tab->isVisible()) continue;
    QTest::mouseClick(tab, Qt::LeftButton);
    ASSERT_TRUE(test::WaitUntil([&] { return pages->ActivePageIndex() == i; })) << tab->text().toStdString();
    VisitTabs(pages->Page(i), tab->text().remove('&').toStdString(), check);
  }
  // The pages a user reaches, the engines' and the phases' tabs among them.
  for (const char* page :
       {"GPS", "Environmental", "Boat", "Batteries", "Engines/Stbd/Status", "Engines/Generator 2/Main", "Tanks",
        "Binary", "DC and Charge", "AC/Phase C", "Windlass", "Thruster"})
    EXPECT_NE(std::find(visited.begin(), visited.end(), page), visited.end()) << page << " was not reached";
  // Controls the walk must have met: both throttles, the charger's Enabled box, a phase's and an engine's sliders.
  QWidget* charger = Main().findChild<QWidget*>("Charger1");
  ASSERT_NE(charger, nullptr);
  for (QWidget* w :
       {Main().findChild<QWidget*>("ControlPortThrottle"), Main().findChild<QWidget*>("ControlStbdThrottle"),
        charger->findChild<QWidget*>("DataSourceEnabled")->findChild<QWidget*>("CBValue"),
        Main().findChild<QWidget*>("AC1")->findChildren<QWidget*>("FSlider").value(0),
        Main().findChild<QWidget*>("Generator2")->findChildren<QWidget*>("FSlider").value(0)}) {
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(seen.count(w)) << w->objectName().toStdString() << " was not met";
  }
  std::string all;
  for (const std::string& w : wrong) all += "\n  " + w;
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " of " << controls << " controls say the wrong thing:" << all;
}

// The options window, opened from the Tools menu: on every page, each control of a labelled row says the row's
// caption (a box with a text of its own tells it instead); the port drop-downs do so while no port is listed.
TEST_F(MainWindowNames, EveryLabelledOptionSaysItsCaption) {
  QAction* options = Main().findChild<QAction*>("ActionOptions");
  ASSERT_NE(options, nullptr);
  std::vector<std::string> wrong;
  std::set<std::string> captions;
  test::AnswerModalDialogs answer([&](QWidget* dialog) {
    auto* form = qobject_cast<TFormOptions*>(dialog);
    ASSERT_NE(form, nullptr) << dialog->windowTitle().toStdString();
    QTabWidget* pages = form->PageControlOptions;
    for (int i = 0; i < pages->count(); ++i) {
      QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(i).center());
      ASSERT_TRUE(test::WaitUntil([&] { return pages->currentIndex() == i; }));
      for (QWidget* row : pages->widget(i)->findChildren<QWidget*>()) {
        if (!row->property("OptionRow").toBool() || !row->isVisible()) continue;
        auto* label = qobject_cast<QLabel*>(row->children().value(0));
        if (!label || label->text().isEmpty()) continue;
        const std::string caption = label->text().toStdString();
        for (QWidget* control : row->findChildren<QWidget*>()) {
          QAccessibleInterface* a = QAccessible::queryAccessibleInterface(control);
          if (control == label || !a || !IsValueRole(a->role()) || !control->isVisibleTo(row)) continue;
          // A spin box's own edit is part of the spin box.
          if (qobject_cast<QAbstractSpinBox*>(control->parentWidget())) continue;
          captions.insert(caption);
          auto* button = qobject_cast<QAbstractButton*>(control);
          const bool ownText = button && !button->text().isEmpty();
          const std::string name = a->text(QAccessible::Name).toStdString();
          const std::string description = a->text(QAccessible::Description).toStdString();
          // A drop-down's name is its choice: the caption labels it, or, where the caption is not beside it (a
          // port's drop-down shares its place with an edit), it tells the caption as its description.
          auto* combo = qobject_cast<QComboBox*>(control);
          std::vector<std::string> labels;
          for (const auto& [l, relation] : a->relations(QAccessible::Label))
            labels.push_back(l->text(QAccessible::Name).toStdString());
          const bool ok =
              ownText ? description == caption
              : combo && combo->currentIndex() >= 0
                  ? name == combo->currentText().toStdString() &&
                        (description == caption || std::find(labels.begin(), labels.end(), caption) != labels.end())
                  : name == caption;
          if (!ok)
            wrong.push_back(pages->tabText(i).toStdString() + ": " + control->metaObject()->className() + " \"" +
                            control->objectName().toStdString() + "\" in the row \"" + caption + "\" says \"" + name +
                            "\", \"" + description + "\"");
        }
      }
    }
    QComboBox* port = form->findChild<QComboBox*>("CBSelectNMEA0183Port");
    ASSERT_NE(port, nullptr);
    // The "(null)" port chosen: the drop-down says its choice and the caption.
    ASSERT_EQ(port->currentText(), "(null)");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(port)->text(QAccessible::Description).toStdString(), "Port");
    port->clear();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(port)->text(QAccessible::Name).toStdString(), "Port")
        << "an empty port list is named by its row";
    QTest::mouseClick(form->findChild<QPushButton*>("ButtonCancel"), Qt::LeftButton);
  });
  options->trigger();
  EXPECT_EQ(answer.Answered(), 1);
  for (const char* caption : {"Port", "Baud rate", "Message termination", "Handler source"})
    EXPECT_TRUE(captions.count(caption)) << "no row \"" << caption << "\" was read";
  std::string all;
  for (const std::string& w : wrong) all += "\n  " + w;
  EXPECT_TRUE(wrong.empty()) << all;
}

}  // namespace
}  // namespace program_value_names_test
}  // namespace tidewell
