/*
 * Holds one replaceable function for each dialog, frame or loader that the windows borrow from
 * higher layers. Each Install function stores a callback in a static slot; its partner looks the
 * slot up at every call and either forwards to the callback or falls back to a default. Installing
 * an empty function brings the default back. The slots have no lock, so installation has to be
 * finished before another thread calls a service.
 */
#include "node/ui/ui_services.h"

#include "node/frame_pgn_options.h"

#include <utility>

namespace tidewell {

namespace {

// Written once by main before any window exists; read on the GUI thread.
TValueFrameFactory& ValueFrameFactory() {
  static TValueFrameFactory factory;
  return factory;
}

}  // namespace

void InstallValueFrameFactory(TValueFrameFactory factory) {
  ValueFrameFactory() = std::move(factory);
}

IValueFrameControl* CreateValueFrame(QWidget* parent, const std::string& name, const std::string& item) {
  const TValueFrameFactory& factory = ValueFrameFactory();
  return factory ? factory(parent, name, item) : nullptr;
}

namespace {

// Written by main before any window exists (or by a test); read on the GUI thread.
template <typename F>
F& Service() {
  // The slot is chosen by the function type alone, and a using alias makes no new type: two
  // services with the same signature would share one slot and overwrite each other.
  static F f;
  return f;
}

}  // namespace

void InstallTextPrompt(TTextPrompt prompt) {
  Service<TTextPrompt>() = std::move(prompt);
}
bool TextPrompt(const std::string& caption, const std::string& text, std::string& value, int minLength) {
  auto& f = Service<TTextPrompt>();
  // With no prompt installed the && stops early: the answer is false and value stays as the caller
  // passed it.
  return f && f(caption, text, value, minLength);
}

void InstallYesNoBox(TYesNoBox box) {
  Service<TYesNoBox>() = std::move(box);
}
bool YesNoBox(const std::string& text, bool warning) {
  auto& f = Service<TYesNoBox>();
  return f && f(text, warning);
}

void InstallMessageBox(TMessageBox box) {
  Service<TMessageBox>() = std::move(box);
}
void ShowMessageText(const std::string& text) {
  if (auto& f = Service<TMessageBox>()) f(text);
}

void InstallUnitChoiceFrameFactory(TUnitChoiceFrameFactory factory) {
  Service<TUnitChoiceFrameFactory>() = std::move(factory);
}
QWidget* CreateUnitChoiceFrame(QWidget* parent, const std::string& name, TDataTypes kind) {
  auto& f = Service<TUnitChoiceFrameFactory>();
  return f ? f(parent, name, kind) : nullptr;
}
void InstallUnitChoiceSettings(TUnitChoiceSettings settings) {
  Service<TUnitChoiceSettings>() = std::move(settings);
}
void UnitChoiceSettings(QWidget* root, bool read) {
  if (auto& f = Service<TUnitChoiceSettings>()) f(root, read);
}

void InstallRegisterPGNPanel(TRegisterPGNPanel registry) {
  Service<TRegisterPGNPanel>() = std::move(registry);
}
void RegisterPGNPanel(const std::string& name, QWidget* panel) {
  // A panel passed while no registry is installed is not kept for later.
  if (auto& f = Service<TRegisterPGNPanel>()) f(name, panel);
}

void InstallShowAddEditPGN(TShowAddEditPGN editor) {
  Service<TShowAddEditPGN>() = std::move(editor);
}
std::unique_ptr<TFramePGNOptions> ShowAddEditPGN(QWidget* columnPanel, TFramePGNOptions* row,
                                                 const TPGNNameCheck& NameCheck, bool& ok) {
  // Cleared first, so the caller reads false when no editor is installed or the editor leaves it
  // alone.
  ok = false;
  auto& f = Service<TShowAddEditPGN>();
  return f ? f(columnPanel, row, NameCheck, ok) : nullptr;
}

void InstallLoadTrackWithProgress(TLoadTrackWithProgress loader) {
  Service<TLoadTrackWithProgress>() = std::move(loader);
}
ITrackPtr LoadTrackWithProgress(const std::string& path, const std::string& name) {
  // An installed loader's result is final: a null track from it does not lead to the direct read
  // below.
  if (auto& f = Service<TLoadTrackWithProgress>()) return f(path, name);
  return ReadTrackFile(path, name, {});
}

void InstallMessageInfoWindowFactory(TMessageInfoWindowFactory factory) {
  Service<TMessageInfoWindowFactory>() = std::move(factory);
}
std::unique_ptr<IMessageInfoWindow> CreateMessageInfoWindow(QWidget* owner) {
  auto& f = Service<TMessageInfoWindowFactory>();
  return f ? f(owner) : nullptr;
}

}  // namespace tidewell
