#pragma once

// What the node's windows need of the higher layers (console, simulator windows), filled by main at start-up.
// The windows reach the frames and dialogs of those layers only through this header.

#include <functional>
#include <string>

#include "foundation/data_types.h"
#include "foundation/track.h"
#include "messages/data_source_hosts.h"

#include <memory>

class QWidget;

namespace tidewell {

class IInfoItem;
class TFramePGNOptions;

// ----- value frames
//
// A value frame (caption, value edit, unit label) as the options window's "Limits" page and the commands
// window's pair editor place it: a widget owned by its Qt parent, and the value behind it, read and written
// through IValueFrame. The frame persists its value through its own settings object under `item` (its
// LinkID) in the window's "-Params" section, once the window's ComponentsLoaded has run over it.
class IValueFrameControl {
 public:
  virtual ~IValueFrameControl() = default;
  virtual QWidget* Widget() = 0;
  virtual IValueFrame* Value() = 0;
  virtual void SetCaption(const std::string& caption) = 0;
  // What the frame's controls are said after, before the caption ("Pair 1, Value").
  virtual void SetAccessibleGroup(const std::string& group) { (void)group; }
  // x of the value control in pixels (0: the frame's default place), so that frames line up with the labelled
  // rows around them.
  virtual void SetValueMargin(int margin) = 0;
  // Width of the value control in pixels (a frame that sizes its control itself ignores it).
  virtual void SetValueWidth(int width) { (void)width; }
  // Height of the value control in pixels (a frame that sizes its control itself ignores it).
  virtual void SetValueHeight(int height) { (void)height; }
  virtual void SetDataType(TDataTypes kind) = 0;
  // Display resolution in SI units and decimals (-2: from the resolution).
  virtual void SetResolution(double resolution) = 0;
  virtual void SetDesim(int desim) = 0;
  virtual void SetOnlyInteger(bool value) = 0;
  // The start value in display units ("3000", "2,5"); a persisted value overrides it when loading.
  virtual void SetValueAsText(const std::string& text) = 0;
  // The text in the edit was accepted, or, while the user is still typing it, would be (false while it is red).
  virtual bool IsTextValid() const = 0;
  // The value the edit shows, into `value`: while the user is still typing, the typed text read as Enter would
  // take it; false, `value` left alone, while the text is refused. What reads the value for a check while the user
  // may be in the edit judges what the user sees. A frame without typing of its own leaves `value` as the caller
  // holds it (the value its change listener last reported).
  virtual bool ShownValue(double& value) const {
    (void)value;
    return IsTextValid();
  }
  // Text still being typed (no Enter, no focus change yet) becomes the value now, as Enter would take it; false
  // when the text is refused. For what reads the value while the user may still be in the edit: a button pressed
  // from the accessibility bus takes no focus.
  virtual bool TakeTypedText() { return IsTextValid(); }
  // Text still being typed is dropped, as Escape drops it, and a refused entry ends: the frame shows its value
  // again, valid. For a window closing without taking what was typed (Cancel), or closing over a refused entry.
  virtual void DropTypedText() {}
  // Called after the value changed, with the old value, on the thread that changed it (the GUI thread for
  // entries in the frame).
  virtual void SetOnValueChange(std::function<void(double oldValue)> listener) = 0;
  // On: every change of the value is written to the settings at once (for a value changed on the GUI thread
  // only), not just when the windows save theirs; a frame without settings of its own ignores it.
  virtual void SetAutoSave(bool value) { (void)value; }
};

// Makes a value frame under `parent` with the Qt object name `name`, persisted under `item` (empty: derived
// from the name as for every self-saving control; "-": not persisted, its owner keeps the value).
using TValueFrameFactory =
    std::function<IValueFrameControl*(QWidget* parent, const std::string& name, const std::string& item)>;

// Installed by main at start-up (tests install it themselves); an empty factory uninstalls.
void InstallValueFrameFactory(TValueFrameFactory factory);
// A new value frame, or nullptr while no factory is installed (the options window refuses to be built then).
IValueFrameControl* CreateValueFrame(QWidget* parent, const std::string& name, const std::string& item = "");

// ----- small dialogs
//
// Each has a default while nothing is installed, so that windows work in tests and before start-up ends:
// the prompt and the yes/no box answer Cancel/No, the message box does nothing.

// Text prompt at the mouse: true for OK with a text of at least minLength characters in `value`.
using TTextPrompt = std::function<bool(const std::string& caption, const std::string& text, std::string& value,
                                       int minLength)>;
void InstallTextPrompt(TTextPrompt prompt);
bool TextPrompt(const std::string& caption, const std::string& text, std::string& value, int minLength);

// A question with Yes and No (`warning`: the warning icon); true for Yes.
using TYesNoBox = std::function<bool(const std::string& text, bool warning)>;
void InstallYesNoBox(TYesNoBox box);
bool YesNoBox(const std::string& text, bool warning);

// A plain message (errors such as "No tracks found on file: ...").
using TMessageBox = std::function<void(const std::string& text)>;
void InstallMessageBox(TMessageBox box);
void ShowMessageText(const std::string& text);

// ----- unit-choice frame: one quantity type's display unit, persisted in section "Units"
using TUnitChoiceFrameFactory = std::function<QWidget*(QWidget* parent, const std::string& name, TDataTypes kind)>;
void InstallUnitChoiceFrameFactory(TUnitChoiceFrameFactory factory);
QWidget* CreateUnitChoiceFrame(QWidget* parent, const std::string& name, TDataTypes kind);
// Every unit-choice frame under `root` reads (false: saves) its choice again.
using TUnitChoiceSettings = std::function<void(QWidget* root, bool read)>;
void InstallUnitChoiceSettings(TUnitChoiceSettings settings);
void UnitChoiceSettings(QWidget* root, bool read);

// ----- the panel registry of user-added controls: a column panel by its component name
using TRegisterPGNPanel = std::function<void(const std::string& name, QWidget* panel)>;
void InstallRegisterPGNPanel(TRegisterPGNPanel registry);
void RegisterPGNPanel(const std::string& name, QWidget* panel);

// ----- the user PGN row editor: for a new row (`row` null) placed on `columnPanel`, or for an existing row.
// NameCheck answers whether a row name (MakePGNFrameName of the description typed) is free. A new row comes back
// (null for Cancel); an edited row gives back the same pointer on OK.
using TPGNNameCheck = std::function<bool(const std::string& rowName)>;
using TShowAddEditPGN = std::function<std::unique_ptr<TFramePGNOptions>(
    QWidget* columnPanel, TFramePGNOptions* row, const TPGNNameCheck& NameCheck, bool& ok)>;
void InstallShowAddEditPGN(TShowAddEditPGN editor);
// Without an installed editor: nothing, ok false.
std::unique_ptr<TFramePGNOptions> ShowAddEditPGN(QWidget* columnPanel, TFramePGNOptions* row,
                                                 const TPGNNameCheck& NameCheck, bool& ok);

// ----- track loading with its progress window; by default the registered readers read it directly
using TLoadTrackWithProgress = std::function<ITrackPtr(const std::string& path, const std::string& name)>;
void InstallLoadTrackWithProgress(TLoadTrackWithProgress loader);
ITrackPtr LoadTrackWithProgress(const std::string& path, const std::string& name);

// ----- the message information window ("Message info"), which shows an info item's page
//
// The device list window owns one and docks its panel into its own dock panel. The console layer installs the
// factory from main at start-up; without one the owner has no information window.
class IMessageInfoWindow {
 public:
  virtual ~IMessageInfoWindow() = default;
  // The floating window, and the panel that moves between the window and the dock parent.
  virtual QWidget* Window() = 0;
  virtual QWidget* PanelBackground() = 0;
  virtual void SelectHtml() = 0;
  // Loads the item's page (and keeps the item for its popup and later refreshes).
  virtual void AddHtml(const std::shared_ptr<IInfoItem>& AInfoItem, bool ForceShow) = 0;
  // Reloads the kept item's page; a reload within 0.25 s of the last load is dropped.
  virtual void UpdateHtml(bool ForceShow) = 0;
  virtual void Clear() = 0;
  virtual bool Docked() const = 0;
  virtual bool Visible() const = 0;
  virtual void SetDockedShow(bool val, bool ShowIfUndocked) = 0;
  virtual void SetDockParent(QWidget* p) = 0;
  virtual void SetOnDockingChanged(std::function<void()> cb) = 0;
  virtual void SetOnClose(std::function<void()> cb) = 0;
};
using TMessageInfoWindowFactory = std::function<std::unique_ptr<IMessageInfoWindow>(QWidget* owner)>;
void InstallMessageInfoWindowFactory(TMessageInfoWindowFactory factory);
// A new information window under `owner`, or null while no factory is installed.
std::unique_ptr<IMessageInfoWindow> CreateMessageInfoWindow(QWidget* owner);

}  // namespace tidewell
