// The consoles' part of the tool windows. The console's and the device list's headers each define a grid column
// type of the same name, so the consoles are made here, apart from the help rules that look at the device list.

#include "simulator/ui/tool_windows.h"

#include "console/message_console.h"
#include "console/small_dialogs.h"
#include "messages/list_messages.h"
#include "node/io_wiring.h"
#include "node/option_set.h"
#include "simulator/ui/form_main.h"

namespace tidewell {

namespace {

constexpr int kListMessagesMax = 1000;
constexpr int kMaxFilters = 30;
constexpr int kMaxHighLights = 100;

}  // namespace

TToolWindows::~TToolWindows() { Close(); }

QWidget* TToolWindows::ConsoleWindow(TFormMessageConsole* Console) { return Console; }

void TToolWindows::ActionShowMessageConsoleExecute() {
  if (!FFormMessageConsole) {
    FFormMessageConsole = new TFormMessageConsole(RawMessages.load(), &FMain, false, "", "");
    if (TRawMessages* store = RawMessages.load()) store->SetMaxFilters(kMaxFilters);
    FFormMessageConsole->SetMaxHighLights(kMaxHighLights);
    MessageConsole = FFormMessageConsole;
  }
  ShowToolWindow(FFormMessageConsole);
}

void TToolWindows::ActionShowMessageListExecute() {
  if (!FFormMessageList) {
    FListMessages = std::make_unique<TListMessages>(kListMessagesMax);
    FFormMessageList = new TFormMessageConsole(FListMessages.get(), &FMain, true, "", "");
    FListMessages->SetMaxFilters(kMaxFilters);
    FFormMessageList->SetMaxHighLights(kMaxHighLights);
    // The recording road adds to the list only while both are there.
    ListMessages = FListMessages.get();
    MessageListConsole = FFormMessageList;
  }
  ShowToolWindow(FFormMessageList);
}

void TToolWindows::ActionLoadedMessagesExecute() {
  if (!FFormLoadedMessages) {
    FFormLoadedMessages =
        new TFormMessageConsole(nullptr, &FMain, false, "Loaded", "Recorded message console");
    FFormLoadedMessages->SetUseCommonFilters(false);
    FFormLoadedMessages->SetMaxFilters(kMaxFilters);
    FFormLoadedMessages->SetMaxHighLights(kMaxHighLights);
    FFormLoadedMessages->SetMaxMessages(FMain.Engine().Options().Int("MaxSavedMessages"));
  }
  ShowToolWindow(FFormLoadedMessages);
}

void TToolWindows::Close() {
  // Nothing may reach the windows through the recording road once they go.
  if (FFormMessageConsole && MessageConsole.load() == FFormMessageConsole) MessageConsole = nullptr;
  if (FFormMessageList && MessageListConsole.load() == FFormMessageList) MessageListConsole = nullptr;
  if (FListMessages && ListMessages.load() == FListMessages.get()) ListMessages = nullptr;
  // The consoles show stores that go with the engine and the list: they go first.
  delete FFormMessageConsole;
  FFormMessageConsole = nullptr;
  delete FFormMessageList;
  FFormMessageList = nullptr;
  delete FFormLoadedMessages;
  FFormLoadedMessages = nullptr;
  delete FFormSelectAlert;
  FFormSelectAlert = nullptr;
  delete FAboutBox;
  FAboutBox = nullptr;
  FListMessages.reset();
}

}  // namespace tidewell
