#include "platform/unicode_chars.h"

#include <QChar>
#include <QString>

#include <string>

#include <gtest/gtest.h>

namespace tidewell {
namespace unicode_chars_ui_test {
namespace {

// Every code point folds as Qt's own tables fold it, and is a space where Qt takes it for one.
TEST(UnicodeCharsAgainstQt, EveryCodePointFoldsAndIsASpaceAsQtSays) {
  std::string folds, spaces;
  int differences = 0;
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    const char32_t qt = QChar::toCaseFolded(cp);
    if (FoldCase(cp) != qt && ++differences <= 20)
      folds += " U+" + QString::number(cp, 16).toUpper().toStdString() + "->" +
               QString::number(FoldCase(cp), 16).toUpper().toStdString() + " (Qt " +
               QString::number(qt, 16).toUpper().toStdString() + ")";
    if (IsUnicodeSpace(cp) != QChar::isSpace(cp)) spaces += " U+" + QString::number(cp, 16).toUpper().toStdString();
  }
  EXPECT_EQ(differences, 0) << "folded otherwise than Qt (Unicode " << QChar::currentUnicodeVersion() << "):" << folds;
  EXPECT_EQ(spaces, "") << "a space for one of the two only";
}

}  // namespace
}  // namespace unicode_chars_ui_test
}  // namespace tidewell
