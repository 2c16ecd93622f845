// The equipment pages' page control and user control tabs offscreen, the user-added slider with its settings
// dialog, and the panel registry.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <deque>
#include <set>

#include "foundation/ui/edit_double_ini.h"
#include "foundation/ui/ini_controls.h"
#include "foundation/ui/layout_panels.h"
#include "foundation/settings.h"
#include "node/ui/ui_services.h"
#include "simulator/misc_pages.h"
#include "simulator/tests/ui/frame_test_support.h"
#include "simulator/ui/form_main_pages.h"
#include "simulator/ui/page_control_misc.h"
#include "simulator/ui/slider_value_frame.h"

namespace tidewell {
namespace {

class UserControlTabsTest : public test::FrameTestCase {
 protected:
  void SetUp() override {
    InstallUserControls();
    InstallMessageBox([this](const std::string& text) { messages.push_back(text); });
    window.setObjectName("FormMain");
    auto* central = new QWidget(&window);
    auto* l = new QVBoxLayout(central);
    pages = new TMainPages(&window, central);
    l->addWidget(pages->PageControlMisc);
    window.setCentralWidget(central);
    pages->OnHelpTopic = [this](int topic) { help = topic; };
    window.resize(440, 500);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    pages->FormShow();
  }
  void TearDown() override {
    InstallMessageBox({});
    UninstallUserControls();
  }
  TPageControlMisc& Control() { return *pages->PageControlMisc; }
  QPoint CentreOf(QWidget* w) { return w->mapTo(&Control(), w->rect().center()); }

  QMainWindow window;
  TMainPages* pages = nullptr;
  std::vector<std::string> messages;
  int help = -1;
};

TEST_F(UserControlTabsTest, PagesTabRowsHelpTopicsAndTheSavedPage) {
  ASSERT_EQ(Control().PageCount(), 12);
  std::set<int> rows;
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(Control().Page(i)->objectName(), MiscPages()[i].Name);
    EXPECT_EQ(Control().TabButton(i)->text(), MiscPages()[i].Caption);
    EXPECT_EQ(Control().TabButton(i)->isVisible(), i != 6) << "only \"System\" has no tab";
    if (Control().TabButton(i)->isVisible()) rows.insert(Control().TabButton(i)->y());
  }
  EXPECT_GT(rows.size(), 1u) << "the tabs wrap onto several rows";
  // Pressing a tab makes its page active, remembers it and sets the page's help topic.
  QTest::mouseClick(Control().TabButton(11), Qt::LeftButton);
  EXPECT_EQ(Control().ActivePageIndex(), 11);
  EXPECT_EQ(Control().ActivePage()->objectName(), "TabSheetThruster");
  EXPECT_EQ(help, 47);
  EXPECT_EQ(pages->EditSelectedMiscPage->Value(), 11);
  // Entering a page gives the active page's topic.
  help = 0;
  QEvent enter(QEvent::Enter);
  QApplication::sendEvent(Control().Page(11), &enter);
  EXPECT_EQ(help, 47);
  // The page saved in the setting is shown when the window is shown.
  pages->EditSelectedMiscPage->SetValue(7);
  pages->FormShow();
  EXPECT_EQ(Control().ActivePage()->objectName(), "TabSheetMisc");
  EXPECT_TRUE(Control().TabButton(7)->isChecked());
  EXPECT_EQ(help, 14);
  EXPECT_FALSE(pages->ActionAddTab->isVisible());
  // A saved page that no longer exists (user tabs are not kept) leaves the page as it is.
  pages->EditSelectedMiscPage->SetValue(13);
  pages->FormShow();
  EXPECT_EQ(Control().ActivePageIndex(), 7);
}

// A tab button checked without a click (setChecked) or pressed by a screen reader (the page tab's "Press" on the
// accessibility bus) shows its page as a click does, and the page change is told once.
TEST_F(UserControlTabsTest, ATabCheckedWithoutAClickShowsItsPage) {
  int changes = 0;
  const auto told = Control().OnChange;
  Control().OnChange = [&] {
    ++changes;
    if (told) told();
  };
  Control().TabButton(4)->setChecked(true);
  EXPECT_EQ(Control().ActivePage()->objectName(), "TabSheetEngines");
  EXPECT_EQ(pages->EditSelectedMiscPage->Value(), 4);
  EXPECT_EQ(help, 9);
  EXPECT_EQ(changes, 1);

  QAccessibleInterface* button = QAccessible::queryAccessibleInterface(Control().TabButton(9));
  ASSERT_NE(button, nullptr);
  ASSERT_NE(button->actionInterface(), nullptr);
  EXPECT_EQ(button->role(), QAccessible::PageTab);
  ASSERT_TRUE(button->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
  button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_TRUE(Control().TabButton(9)->isChecked());
  EXPECT_FALSE(Control().TabButton(4)->isChecked());
  EXPECT_EQ(Control().ActivePage()->objectName(), "TabSheetAC");
  EXPECT_EQ(changes, 2);

  // A click on the tab that is already active changes nothing.
  QTest::mouseClick(Control().TabButton(9), Qt::LeftButton);
  EXPECT_EQ(Control().ActivePageIndex(), 9);
  EXPECT_EQ(changes, 2);
  QTest::mouseClick(Control().TabButton(1), Qt::LeftButton);
  EXPECT_EQ(Control().ActivePage()->objectName(), "TabSheetEnvironmental");
  EXPECT_EQ(changes, 3);
}

TEST_F(UserControlTabsTest, AddingUserTabs) {
  std::vector<std::string> prompts;
  std::deque<std::string> answers{"Fuel (aft)"};
  pages->RequestText = [&](std::string& text, const QPoint&) {
    prompts.push_back(text);
    if (answers.empty()) return false;
    text = answers.front();
    answers.pop_front();
    return true;
  };
  pages->ActionAddTabExecute();
  ASSERT_EQ(Control().PageCount(), 13);
  QWidget* sheet = Control().Page(12);
  EXPECT_EQ(sheet->objectName(), "TabSheetFuelaft");
  EXPECT_EQ(Control().TabButton(12)->text(), "Fuel (aft)");
  EXPECT_EQ(Control().ActivePage(), sheet);
  auto* panel = sheet->findChild<TLayoutPanel*>("TabPanelFuelaft");
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->autoFillBackground());
  EXPECT_EQ(panel->BevelWidth(), 0);
  EXPECT_EQ(help, 0) << "a user tab has no help topic";
  EXPECT_TRUE(messages.empty());
  // Its tab button joins the rows without covering another one.
  QToolButton* tab = Control().TabButton(12);
  EXPECT_TRUE(test::WaitUntil(
      [&] {
        for (int i = 0; i < 12; ++i)
          if (Control().TabButton(i)->isVisible() && Control().TabButton(i)->geometry().intersects(tab->geometry()))
            return false;
        return tab->isVisible() && Control().TabArea()->rect().contains(tab->geometry());
      },
      2000));

  // The same component name again: reported, and asked again with the text typed.
  prompts.clear();
  answers = {"Fuel aft"};
  pages->ActionAddTabExecute();
  EXPECT_EQ(messages, (std::vector<std::string>{"Name \"Fuel aft\" already exists! Use another name."}));
  EXPECT_EQ(prompts, (std::vector<std::string>{"", "Fuel aft"}));
  EXPECT_EQ(Control().PageCount(), 13);

  // A caption that makes no component name.
  messages.clear();
  answers = {"Fuel-aft"};
  pages->ActionAddTabExecute();
  EXPECT_EQ(messages, (std::vector<std::string>{"Error adding new control tab."}));
  EXPECT_EQ(Control().PageCount(), 13);
  // Design pages belong to the window: a user tab may take a design page's name.
  EXPECT_EQ(pages->AddUserControlTab("GPS"), 0);
  EXPECT_EQ(pages->AddUserControlTab("Other", "Fuelaft"), 1);
}

TEST_F(UserControlTabsTest, ContextMenusAndTheControlMenu) {
  ASSERT_EQ(pages->AddUserControlTab("Fuel (aft)"), 0);
  Control().SetActivePageIndex(12);
  auto* panel = Control().Page(12)->findChild<TLayoutPanel*>("TabPanelFuelaft");
  ASSERT_NE(panel, nullptr);
  QTest::qWait(20);

  // A right click on a tab, on the user tab's panel, and on a design page without a panel.
  pages->PageControlMiscContextPopup(CentreOf(Control().TabButton(0)));
  EXPECT_EQ(Control().PopupMenu(), pages->PopupMenuAddTabs);
  pages->PageControlMiscContextPopup(CentreOf(panel));
  EXPECT_EQ(Control().PopupMenu(), pages->PopupMenuAddControls);
  Control().SetActivePageIndex(10);
  pages->PageControlMiscContextPopup(CentreOf(Control().Page(10)));
  EXPECT_EQ(Control().PopupMenu(), nullptr);
  // Through the window system: a right click on a tab button reaches the page control.
  QContextMenuEvent click(QContextMenuEvent::Mouse, Control().TabButton(1)->rect().center(),
                          Control().TabButton(1)->mapToGlobal(Control().TabButton(1)->rect().center()));
  QApplication::sendEvent(Control().TabButton(1), &click);
  EXPECT_EQ(Control().PopupMenu(), pages->PopupMenuAddTabs);
  // "Add tab" is hidden in the running program: no empty menu is left open.
  EXPECT_FALSE(pages->PopupMenuAddTabs->isVisible());
  pages->ActionAddTab->setVisible(true);
  QApplication::sendEvent(Control().TabButton(1), &click);
  EXPECT_TRUE(pages->PopupMenuAddTabs->isVisible());
  pages->PopupMenuAddTabs->hide();

  // No user panel pressed yet: the control menu stays empty.
  pages->PopupMenuAddControlsPopup();
  EXPECT_TRUE(pages->PopupMenuAddControls->actions().isEmpty());
  Control().SetActivePageIndex(12);
  QTest::mousePress(panel, Qt::RightButton, {}, panel->rect().center());
  EXPECT_EQ(pages->ClickedControl.data(), panel);
  // Filled once.
  pages->PopupMenuAddControlsPopup();
  pages->PopupMenuAddControlsPopup();
  ASSERT_EQ(pages->PopupMenuAddControls->actions().size(), 1);
  QAction* slider = pages->PopupMenuAddControls->actions()[0];
  EXPECT_EQ(slider->text(), "Slider value");
  EXPECT_EQ(slider->property("Tag").toInt(), 1);

  // Cancelling the settings creates nothing.
  {
    test::AnswerModalDialogs cancel([](QWidget* d) { d->findChild<QPushButton*>("ButtonCancel")->click(); });
    slider->trigger();
    EXPECT_EQ(cancel.Answered(), 1);
  }
  EXPECT_EQ(panel->findChild<TFrameSliderValue*>(), nullptr);
  // Min 10, Max 50: a bar from 10 to 50 at multiplier 1, on the panel pressed last, even when the menu was
  // chosen while another page is shown.
  Control().SetActivePageIndex(0);
  {
    test::AnswerModalDialogs ok([](QWidget* d) {
      auto* dialog = qobject_cast<TFormSliderValueSettings*>(d);
      ASSERT_NE(dialog, nullptr);
      EXPECT_EQ(dialog->windowTitle(), "Slider value settings");
      dialog->EditText->setText("Day tank");
      dialog->EditMin->SetValue(10);
      dialog->EditMax->SetValue(50);
      // At its design size every caption shows whole beside its edit.
      EXPECT_EQ(dialog->size(), QSize(585, 263));
      for (const char* caption : {"Text", "Reference", "Min", "Max", "Slider multiplier"}) {
        bool found = false;
        for (QLabel* label : dialog->findChildren<QLabel*>())
          if (label->text() == caption) {
            found = true;
            EXPECT_GE(label->width(), label->sizeHint().width()) << caption;
          }
        EXPECT_TRUE(found) << caption;
      }
      test::Grab(d, "slider_value_settings");
      d->findChild<QPushButton*>("ButtonOK")->click();
    });
    slider->trigger();
    EXPECT_EQ(ok.Answered(), 1);
  }
  auto* frame = panel->findChild<TFrameSliderValue*>();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->Caption(), "Day tank");
  EXPECT_EQ(frame->SBValue->minimum(), 10);
  EXPECT_EQ(frame->SBValue->maximum(), 50);
  EXPECT_EQ(frame->Multiplier(), 1);
  EXPECT_EQ(AlignOf(frame), alTop);
  Control().SetActivePageIndex(12);
  QTest::qWait(20);
  EXPECT_TRUE(frame->isVisible());
  EXPECT_EQ(frame->y(), 0);
  test::Grab(&window, "user_control_tab");
}

TEST_F(UserControlTabsTest, SliderKeepsBarAndValueInStepAndPersistsWhenNamed) {
  TFrameSliderValue frame(nullptr);
  ComponentsLoaded(&frame);
  frame.SetMax(1000);
  frame.EditValue->setText("2000");
  EXPECT_EQ(frame.Value(), 1000);
  EXPECT_EQ(frame.EditValue->Value(), 1000);
  EXPECT_TRUE(frame.EditValue->text().startsWith("1000")) << frame.EditValue->text().toStdString();
  EXPECT_EQ(frame.SBValue->value(), frame.SBValue->maximum());
  frame.SBValue->setValue(250);
  EXPECT_EQ(frame.Value(), 250);
  EXPECT_EQ(frame.EditValue->Value(), 250);
  // Nothing is written before the frame is named.
  EXPECT_EQ(test::StoredSetting("UserSliders", "Level"), "<missing>");

  // Stored values are read at once; each control then saves under its own item.
  WriteSetting("", "UserSliders", "Level", "12.5");
  WriteSetting("", "UserSliders", "Level_Max", "400");
  frame.SetIni("Level", "UserSliders");
  EXPECT_EQ(frame.Value(), 12.5);
  EXPECT_EQ(frame.SBValue->maximum(), 400);
  EXPECT_EQ(frame.SBValue->value(), 12);
  frame.SetValue(33);
  frame.EditExt->SetValue(5);
  frame.EditMax->SetValue(800);
  frame.SetEnabledExt(false);
  EXPECT_EQ(test::StoredSetting("UserSliders", "Level"), "33");
  EXPECT_EQ(test::StoredSetting("UserSliders", "Level_Ext"), "5");
  EXPECT_EQ(test::StoredSetting("UserSliders", "Level_Max"), "800");
  EXPECT_EQ(test::StoredSetting("UserSliders", "Level_Enabled"), "0");
  EXPECT_EQ(frame.SBValue->maximum(), 800);
  EXPECT_FALSE(frame.EnabledExt());
  EXPECT_FALSE(frame.PanelDisabled->isHidden());
  frame.SetEnabledExt(true);
  EXPECT_TRUE(frame.PanelDisabled->isHidden());
  // The same through the frame's "not available" interface, as another window holds it.
  IFrameEnableExt& ext = frame;
  ext.SetEnabledExt(false);
  EXPECT_FALSE(ext.GetEnabledExt());
  EXPECT_FALSE(frame.CBEnabled->isChecked());
  EXPECT_EQ(test::StoredSetting("UserSliders", "Level_Enabled"), "0");
  ext.SetEnabledExt(true);
  EXPECT_TRUE(ext.GetEnabledExt());
}

TEST_F(UserControlTabsTest, MenuItemsGoWhereAsked) {
  QMenu menu;
  int clicked = 0;
  EXPECT_EQ(TMainPages::AddPopupMenuItem(-1, &menu, "b", [&] { ++clicked; }), 1);
  EXPECT_EQ(TMainPages::AddPopupMenuItem(0, &menu, "a", {}), 1);
  EXPECT_EQ(TMainPages::AddPopupMenuItem(7, &menu, "d", {}), 3);
  EXPECT_EQ(TMainPages::AddPopupMenuItem(2, &menu, "c", {}), 3);
  QStringList texts;
  for (QAction* a : menu.actions()) {
    texts << a->text();
    EXPECT_EQ(a->property("Tag").toInt(), 1);
  }
  EXPECT_EQ(texts, (QStringList{"a", "b", "c", "d"}));
  menu.actions()[1]->trigger();
  EXPECT_EQ(clicked, 1);
}

TEST_F(UserControlTabsTest, PanelRegistry) {
  auto first = std::make_unique<QWidget>();
  first->setObjectName("ColumnPanelTest");
  QWidget second;
  second.setObjectName("ColumnPanelTest");
  // Through the hook the options window calls.
  RegisterPGNPanel("ColumnPanelTest", first.get());
  EXPECT_FALSE(RegisterPGNPanel(&second));
  EXPECT_EQ(FindPGNPanel("ColumnPanelTest"), first.get());
  EXPECT_EQ(FindPGNPanel("ColumnPanelNone"), nullptr);
  // A panel that goes away leaves no dangling entry.
  first.reset();
  EXPECT_EQ(FindPGNPanel("ColumnPanelTest"), nullptr);
  EXPECT_TRUE(RegisterPGNPanel(&second));
  EXPECT_EQ(FindPGNPanel("ColumnPanelTest"), &second);
}

}  // namespace
}  // namespace tidewell
