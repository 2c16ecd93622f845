#pragma once

// The main window's message windows: the message console over the shared store of recorded messages, the
// message list over a list store of its own (latest message per kind and sender) and the recorded-message
// console with a store of its own. Each is made on first use with the main window as owner, kept to the end of
// the run, and registered where the send and receive roads find it (MessageConsole, ListMessages,
// MessageListConsole) until the main window closes.

#include <cstdint>
#include <memory>

class QWidget;

namespace tidewell {

class TFormMessageConsole;
class TListMessages;
class TRawMessages;

class TMainMessageWindows {
 public:
  // Owner: the main window. Shared: the store recorded messages go to (RawMessages).
  TMainMessageWindows(QWidget* Owner, TRawMessages& Shared);
  ~TMainMessageWindows();
  TMainMessageWindows(const TMainMessageWindows&) = delete;
  TMainMessageWindows& operator=(const TMainMessageWindows&) = delete;

  // Tools, "Message Console...", "Message list...", "Recorded message console...": made when needed, shown, and
  // brought back from a minimised state.
  TFormMessageConsole* ShowMessageConsole();
  TFormMessageConsole* ShowMessageList();
  TFormMessageConsole* ShowLoadedMessages();

  TFormMessageConsole* MessageConsole() const { return FConsole; }
  TFormMessageConsole* MessageList() const { return FList; }
  TFormMessageConsole* LoadedMessages() const { return FLoaded; }
  TListMessages* ListStore() const { return FListStore.get(); }

  // The option "MaxSavedMessages": the console's and the recorded console's capacity.
  void SetMaxSavedMessages(int32_t Value);
  // The windows' captions follow the main window's suffixes.
  void UpdateCaptions();
  // The main window became active: the message information windows of the console and the list hide.
  void HideMessageInfo();
  // The main window closes: nothing records into the windows any more; then they go.
  void Close();

 private:
  static void ShowNormal(TFormMessageConsole* Window);

  QWidget* FOwner;
  TRawMessages& FShared;
  int32_t FMaxSavedMessages = 5000;
  TFormMessageConsole* FConsole = nullptr;
  TFormMessageConsole* FList = nullptr;
  TFormMessageConsole* FLoaded = nullptr;
  std::unique_ptr<TListMessages> FListStore;
};

}  // namespace tidewell
