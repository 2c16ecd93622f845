#pragma once

// What the node's windows need of the higher layers (console, simulator windows), filled by main at start-up.
// The windows reach the frames and dialogs of those layers only through this header.

#include <functional>
#include <string>

#include "foundation/data_types.h"
#include "messages/data_source_hosts.h"

class QWidget;

namespace tidewell {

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
  virtual void SetDataType(TDataTypes kind) = 0;
  // Display resolution in SI units and decimals (-2: from the resolution).
  virtual void SetResolution(double resolution) = 0;
  virtual void SetDesim(int desim) = 0;
  virtual void SetOnlyInteger(bool value) = 0;
  // The start value in display units ("3000", "2,5"); a persisted value overrides it when loading.
  virtual void SetValueAsText(const std::string& text) = 0;
  // The text in the edit was accepted (false while it is red).
  virtual bool IsTextValid() const = 0;
  // Called after the value changed, with the old value, on the thread that changed it (the GUI thread for
  // entries in the frame).
  virtual void SetOnValueChange(std::function<void(double oldValue)> listener) = 0;
};

// Makes a value frame under `parent` with the Qt object name `name`, persisted under `item` (empty: derived
// from the name as for every self-saving control).
using TValueFrameFactory =
    std::function<IValueFrameControl*(QWidget* parent, const std::string& name, const std::string& item)>;

// Installed by main at start-up (tests install it themselves); an empty factory uninstalls.
void InstallValueFrameFactory(TValueFrameFactory factory);
// A new value frame, or nullptr while no factory is installed.
IValueFrameControl* CreateValueFrame(QWidget* parent, const std::string& name, const std::string& item = "");

}  // namespace tidewell
