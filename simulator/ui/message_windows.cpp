/*
 * Makes up to three console windows, each on the first request for it, and brings an existing one
 * to the front on later requests. The console, the list and the list's store are also published
 * through shared pointers, which are set once the windows have their limits and withdrawn in Close
 * before anything is deleted. The destructor runs Close too; after an earlier Close it finds null
 * pointers and has nothing left to delete.
 */
#include "simulator/ui/message_windows.h"

#include <QWidget>

#include "console/message_console.h"
#include "messages/list_messages.h"
#include "node/io_wiring.h"

namespace tidewell {

namespace {

constexpr int32_t kMaxFilters = 30;
constexpr int32_t kMaxHighLights = 100;
constexpr int32_t kListMessages = 1000;

}  // namespace

TMainMessageWindows::TMainMessageWindows(QWidget* Owner, TRawMessages& Shared) : FOwner(Owner), FShared(Shared) {}

TMainMessageWindows::~TMainMessageWindows() {
  Close();
}

void TMainMessageWindows::ShowNormal(TFormMessageConsole* Window) {
  // show() alone would leave a minimised window minimised; for other windows it keeps a maximised
  // state that showNormal() would undo.
  if (Window->isMinimized())
    Window->showNormal();
  else
    Window->show();
  Window->raise();
}

TFormMessageConsole* TMainMessageWindows::ShowMessageConsole() {
  if (!FConsole) {
    FConsole = new TFormMessageConsole(&FShared, FOwner, false, "", "");
    FShared.SetMaxFilters(kMaxFilters);
    FConsole->SetMaxFilters(kMaxFilters);
    FConsole->SetMaxHighLights(kMaxHighLights);
    FConsole->SetMaxMessages(FMaxSavedMessages);
    FConsole->UpdateCaption();
    // Qualified because the member function MessageConsole() hides the shared pointer of the same
    // name here.
    tidewell::MessageConsole = FConsole;
  }
  ShowNormal(FConsole);
  return FConsole;
}

TFormMessageConsole* TMainMessageWindows::ShowMessageList() {
  if (!FList) {
    FListStore = std::make_unique<TListMessages>(kListMessages);
    FList = new TFormMessageConsole(FListStore.get(), FOwner, true, "", "");
    FListStore->SetMaxFilters(kMaxFilters);
    FList->SetMaxFilters(kMaxFilters);
    FList->SetMaxHighLights(kMaxHighLights);
    FList->UpdateCaption();
    // The store first: the road adds to the list only while both are there.
    ListMessages = FListStore.get();
    MessageListConsole = FList;
  }
  ShowNormal(FList);
  return FList;
}

TFormMessageConsole* TMainMessageWindows::ShowLoadedMessages() {
  if (!FLoaded) {
    FLoaded = new TFormMessageConsole(nullptr, FOwner, false, "Loaded", "Recorded message console");
    FLoaded->SetUseCommonFilters(false);
    FLoaded->SetMaxFilters(kMaxFilters);
    FLoaded->SetMaxHighLights(kMaxHighLights);
    FLoaded->SetMaxMessages(FMaxSavedMessages);
    FLoaded->UpdateCaption();
  }
  ShowNormal(FLoaded);
  return FLoaded;
}

void TMainMessageWindows::SetMaxSavedMessages(int32_t Value) {
  // Kept even while no window exists: with 2000 set before the first ShowMessageConsole(), the new
  // console gets 2000 instead of 5000.
  FMaxSavedMessages = Value;
  if (FConsole) FConsole->SetMaxMessages(Value);
  if (FLoaded) FLoaded->SetMaxMessages(Value);
}

void TMainMessageWindows::UpdateCaptions() {
  for (TFormMessageConsole* w : {FConsole, FList, FLoaded})
    if (w) w->UpdateCaption();
}

void TMainMessageWindows::HideMessageInfo() {
  for (TFormMessageConsole* w : {FConsole, FList})
    if (w) w->HideMessageInfo();
}

void TMainMessageWindows::Close() {
  // Each pointer is cleared only if it still holds this object's own window or store, so one
  // registered by another instance stays.
  if (tidewell::MessageConsole.load() == FConsole) tidewell::MessageConsole = nullptr;
  if (MessageListConsole.load() == FList) MessageListConsole = nullptr;
  if (ListMessages.load() == FListStore.get()) ListMessages = nullptr;
  // The windows go before the list store they show.
  for (TFormMessageConsole** w : {&FConsole, &FList, &FLoaded}) {
    delete *w;
    *w = nullptr;
  }
  FListStore.reset();
}

}  // namespace tidewell
