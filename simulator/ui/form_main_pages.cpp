/*
 * Builds the design pages from the MiscPages table and adds user tabs at run time, each holding
 * one panel that can receive controls. FContents runs parallel to the first pages of the page
 * control, so an index into one serves the other as long as design pages come first. A press on a
 * user tab's panel is remembered in ClickedControl; the context pop-up then picks the menu, and
 * choosing an item creates that control on the remembered panel. A page change writes the page
 * number to the hidden edit, from which FormShow restores it.
 */
#include "simulator/ui/form_main_pages.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <stdexcept>

#include "foundation/number_text.h"
#include "foundation/ui/edit_double_ini.h"
#include "foundation/ui/layout_panels.h"
#include "node/ui/ui_services.h"
#include "simulator/misc_pages.h"
#include "simulator/ui/page_control_misc.h"
#include "simulator/user_controls.h"

namespace tidewell {

namespace {

// Marks a sheet as a user tab, so that the duplicate check can tell it from a design page.
constexpr const char* kUserTabProperty = "UserControlTab";

}  // namespace

TMainPages::TMainPages(QWidget* Window, QWidget* Parent) : QObject(Window) {
  setObjectName("MainPages");
  PageControlMisc = new TPageControlMisc(Parent);
  for (const TMiscPage& p : MiscPages()) {
    // The page scrolls its controls when the window is lower than they are tall; nothing is cut.
    auto* page = new QWidget;
    page->setObjectName(p.Name);
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(page);
    scroll->setFrameShape(QFrame::NoFrame);
    // No focus stop of its own: a control that takes the focus inside is scrolled into view.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    // A screen reader names the bar after the page it scrolls.
    scroll->verticalScrollBar()->setAccessibleName(QString(p.Caption).remove('&'));
    auto* content = new QWidget;
    content->setObjectName(QString(p.Name) + "Content");
    auto* l = new QVBoxLayout(content);
    l->setContentsMargins(2, 2, 2, 2);
    // The stretch stays the last layout item and pushes the controls to the top; AddToPage relies
    // on it being there.
    l->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll);
    FContents.push_back(content);
    PageControlMisc->AddPage(page, p.Caption, p.HelpContext, p.TabVisible);
  }
  EditSelectedMiscPage = new TEditDoubleIni(PageControlMisc);
  EditSelectedMiscPage->setObjectName("EditSelectedMiscPage");
  // No decimals: the edit holds a page index.
  EditSelectedMiscPage->SetDesim(0);
  EditSelectedMiscPage->SetValue(0);
  EditSelectedMiscPage->hide();

  ActionAddTab = new QAction("Add tab", Window);
  ActionAddTab->setObjectName("ActionAddTab");
  connect(ActionAddTab, &QAction::triggered, this, [this] { ActionAddTabExecute(); });
  PopupMenuAddTabs = new QMenu(Window);
  PopupMenuAddTabs->setObjectName("PopupMenuAddTabs");
  PopupMenuAddTabs->addAction(ActionAddTab);
  PopupMenuAddControls = new QMenu(Window);
  PopupMenuAddControls->setObjectName("PopupMenuAddControls");
  connect(PopupMenuAddControls, &QMenu::aboutToShow, this, [this] { PopupMenuAddControlsPopup(); });
  connect(PopupMenuAddControls, &QMenu::triggered, this, [this](QAction* item) { AddControlClick(item); });

  // Hooked once the pages and the hidden edit exist, since the handler writes to that edit.
  PageControlMisc->OnChange = [this] { PageControlMiscChange(); };
  PageControlMisc->OnContextPopup = [this](const QPoint& pos) { PageControlMiscContextPopup(pos); };
  RequestText = [](std::string& text, const QPoint&) {
    return TextPrompt(kAddUserTabCaption, kAddUserTabInfo, text, kAddUserTabMinLength);
  };
}

QWidget* TMainPages::Page(const char* Name) const {
  // Bounded by the table's size as well, so only design pages are found, never a user tab behind
  // them.
  for (int i = 0; i < static_cast<int>(MiscPages().size()) && i < PageControlMisc->PageCount(); ++i)
    if (PageControlMisc->Page(i)->objectName() == Name) return PageControlMisc->Page(i);
  return nullptr;
}

void TMainPages::AddToPage(const char* Name, QWidget* Control) {
  for (size_t i = 0; i < FContents.size(); ++i)
    if (PageControlMisc->Page(static_cast<int>(i))->objectName() == Name) {
      auto* l = static_cast<QVBoxLayout*>(FContents[i]->layout());
      // Inserts just before the stretch: with the stretch alone count is 1 and the control goes to
      // 0, the next one to 1, and so on downwards.
      l->insertWidget(l->count() - 1, Control);
      return;
    }
}

void TMainPages::FormShow() {
  // The edit holds a double, so the saved index is rounded before use.
  PageControlMisc->SetActivePageIndex(static_cast<int>(RoundToInt64(EditSelectedMiscPage->Value())));
  // Hooked here and not in the constructor, so the mouse changes no help topic before the window
  // is shown.
  PageControlMisc->OnMouseEnter = [this] { PageControlMiscMouseEnter(); };
  ActionAddTab->setVisible(false);
}

void TMainPages::SetHelpTopic() {
  if (OnHelpTopic) OnHelpTopic(PageControlMisc->HelpContext(PageControlMisc->ActivePageIndex()));
}

void TMainPages::PageControlMiscChange() {
  EditSelectedMiscPage->SetValue(PageControlMisc->ActivePageIndex());
  SetHelpTopic();
}

void TMainPages::PageControlMiscMouseEnter() {
  SetHelpTopic();
}

void TMainPages::PageControlMiscContextPopup(const QPoint& Pos) {
  // The tabs are tested first; a point on one gets the tab menu whatever lies below it.
  if (PageControlMisc->TabAt(Pos) >= 0) {
    PageControlMisc->SetPopupMenu(PopupMenuAddTabs);
    return;
  }
  // The control under the point, at any depth; a disabled one counts as its enabled container.
  QWidget* control = PageControlMisc->childAt(Pos);
  while (control && control != PageControlMisc && !control->isEnabled()) control = control->parentWidget();
  // Only a layout panel itself gets the control menu; a control standing on it, or empty page
  // area, clears the pop-up menu.
  PageControlMisc->SetPopupMenu(
      control && control != PageControlMisc && qobject_cast<TLayoutPanel*>(control) ? PopupMenuAddControls : nullptr);
}

int TMainPages::AddPopupMenuItem(int Position, QMenu* Menu, const QString& Caption, std::function<void()> Click) {
  const QList<QAction*> items = Menu->actions();
  const TMenuItemPlace place = PopupMenuItemPlace(Position, static_cast<int>(items.size()));
  auto* item = new QAction(Caption, Menu);
  item->setProperty("Tag", 1);
  if (Click) connect(item, &QAction::triggered, Menu, [Click = std::move(Click)] { Click(); });
  // The list was read before the item was made, so its indices are still those of the old items. A
  // null "before" action makes insertAction append.
  Menu->insertAction(place.Index < items.size() ? items[place.Index] : nullptr, item);
  return place.Result;
}

void TMainPages::PopupMenuAddControlsPopup() {
  // The menu is filled once and kept; later pop-ups reuse its items. Without a pressed panel it
  // stays empty.
  if (!ClickedControl || !PopupMenuAddControls->actions().isEmpty()) return;
  std::vector<std::string> texts;
  GetControlCreatorTexts(texts);
  // Each item's click is AddControlClick (through the menu's triggered signal).
  for (const std::string& text : texts) AddPopupMenuItem(-1, PopupMenuAddControls, QString::fromStdString(text), {});
}

void TMainPages::AddControlClick(QAction* Item) {
  // The QPointer turns null when the panel is destroyed, so a late click creates nothing.
  if (!ClickedControl) return;
  // The item's row is the creator's index. This holds because the menu is filled in the order of
  // GetControlCreatorTexts and nothing else is added to it.
  CreateControlByIndex(static_cast<int>(PopupMenuAddControls->actions().indexOf(Item)), ClickedControl);
}

void TMainPages::ControlMouseDown(QWidget* Control) {
  ClickedControl = Control;
}

bool TMainPages::eventFilter(QObject* watched, QEvent* event) {
  // The press, of whichever button, is only noted; the base filter lets it go on to the panel.
  if (event->type() == QEvent::MouseButtonPress) ControlMouseDown(static_cast<QWidget*>(watched));
  return QObject::eventFilter(watched, event);
}

int TMainPages::AddUserControlTab(const std::string& Caption, const std::string& Suffix) {
  const std::string s = UserControlTabSuffix(Caption, Suffix);
  const QString sheetName = QString::fromStdString(UserTabSheetName(s));
  for (int i = 0; i < PageControlMisc->PageCount(); ++i) {
    QWidget* page = PageControlMisc->Page(i);
    // Both tests are needed: a design page with the same name is not reported as an existing user
    // tab.
    if (page->property(kUserTabProperty).toBool() && page->objectName() == sheetName) return 1;
  }
  try {
    // The throw is caught below and becomes result 2, like any other standard exception during
    // creation.
    if (!IsValidComponentName(sheetName.toStdString()))
      throw std::invalid_argument("\"" + sheetName.toStdString() + "\" is not a valid component name");
    auto* sheet = new QWidget;
    sheet->setObjectName(sheetName);
    sheet->setProperty(kUserTabProperty, true);
    auto* l = new QVBoxLayout(sheet);
    l->setContentsMargins(0, 0, 0, 0);
    auto* panel = new TLayoutPanel(sheet);
    panel->setObjectName(QString::fromStdString(UserTabPanelName(s)));
    panel->SetAlign(alClient);
    panel->SetBevelWidth(0);
    panel->setFrameShape(QFrame::NoFrame);
    // A button-face background of its own, not the parent's.
    panel->setAutoFillBackground(true);
    QPalette p = panel->palette();
    p.setColor(QPalette::Window, p.color(QPalette::Button));
    panel->setPalette(p);
    // Through this filter a press on the panel reaches ControlMouseDown and sets ClickedControl.
    panel->installEventFilter(this);
    l->addWidget(panel);
    // The sheet joins the page control only when it is complete, with help context 0.
    PageControlMisc->AddPage(sheet, QString::fromStdString(Caption), 0);
    return 0;
  } catch (const std::exception&) {
    return 2;
  }
}

void TMainPages::ActionAddTabExecute() {
  // Taken before the prompt opens, so the position is where the command was given, even if the
  // mouse moves later.
  const QPoint at = QCursor::pos();
  TAddUserTabSteps steps;
  steps.Prompt = [this, at](std::string& text) { return RequestText && RequestText(text, at); };
  // The codes 0, 1 and 2 are cast straight to the enumeration, so the two must keep the same
  // numbering.
  steps.Add = [this](const std::string& caption) { return static_cast<TAddUserTabResult>(AddUserControlTab(caption)); };
  // A new tab is the last page, hence count - 1.
  steps.ActivateNewTab = [this] { PageControlMisc->SetActivePageIndex(PageControlMisc->PageCount() - 1); };
  steps.Message = [](const std::string& text) { ShowMessageText(text); };
  RunAddUserTab(steps);
}

}  // namespace tidewell
