/*
 * Opens the help file at a topic through the desktop's own viewer, and sends both kinds of
 * failure, no help file and no viewer, to one replaceable message function.
 */
#include "foundation/ui/help_viewer.h"

#include "foundation/help_file.h"
#include "foundation/number_text.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QString>
#include <QUrl>

namespace tidewell {

namespace {

THelpProblemBox& ProblemBox() {
  static THelpProblemBox box;
  return box;
}

void SayHelpProblem(const std::string& text) {
  // An empty function object tests false, which selects the message box below.
  if (ProblemBox()) {
    ProblemBox()(text);
    return;
  }
  QMessageBox box(QMessageBox::Information, "Help", QString::fromStdString(text), QMessageBox::Ok,
                  QApplication::activeWindow());
  box.setObjectName("HelpProblemBox");
  box.exec();
}

}  // namespace

void InstallHelpProblemBox(THelpProblemBox box) {
  ProblemBox() = std::move(box);
}

void ShowHelpContext(int topic) {
  if (!PrepareHelpFile()) {
    SayHelpProblem("No help can be shown (topic " + FormatInt(topic) + "). " + HelpFileProblem());
    return;
  }
  const std::string file = ReadyHelpFile().string();
  QUrl url = QUrl::fromLocalFile(QString::fromStdString(file));
  // The topic is set apart from the path because fromLocalFile takes a '#' as part of the file
  // name.
  url.setFragment(QString::fromStdString(FormatInt(topic)));
  if (!QDesktopServices::openUrl(url))
    SayHelpProblem("The help file could not be opened: no program on this computer is set up to show it.\nFile: " +
                   file);
}

}  // namespace tidewell
