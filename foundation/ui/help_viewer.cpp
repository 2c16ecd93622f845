#include "foundation/ui/help_viewer.h"

#include "foundation/help_file.h"
#include "foundation/number_text.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

namespace tidewell {

void ShowHelpContext(int topic) {
  if (!PrepareHelpFile()) return;
  QUrl url = QUrl::fromLocalFile(QString::fromStdString(ReadyHelpFile().string()));
  url.setFragment(QString::fromStdString(FormatInt(topic)));
  QDesktopServices::openUrl(url);
}

}  // namespace tidewell
