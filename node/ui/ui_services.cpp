#include "node/ui/ui_services.h"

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

}  // namespace tidewell
