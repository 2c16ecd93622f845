#pragma once

// The viewer's fonts on Qt: a face becomes a QFont of the em height in pixels (kerning off, so that widths
// add up character by character as the layout assumes, and no shaping), measured with QFontMetricsF in whole-pixel
// advances per character.

#include <QFont>
#include <QSet>
#include <QString>
#include <string>
#include <unordered_map>

#include "htmlview/text/font_cache.h"

namespace tidewell::htmlview {

class TQtFontProvider : public IFontProvider {
 public:
  TQtFontProvider();
  bool GetTextMetrics(const ThtFontRequest& font, ThtTextMetrics& tm) override;
  bool IsFontInstalled(std::u16string_view name) override;
  int TextWidth(const ThtFontRequest& font, std::u16string_view text) override;
  // The QFont a request stands for (face through the alias table, pixel size |Height|).
  static QFont MakeFont(const ThtFontRequest& font);

 private:
  QSet<QString> FFamilies;  // lower case
  // The answers given so far, by the name as asked (every node's font asks again).
  std::unordered_map<std::u16string, bool> FInstalled;
};

// Installs a Qt font provider as the viewer's (needs a QGuiApplication). A second call does nothing.
void InitHtmlViewUi();
void FinalizeHtmlViewUi();

}  // namespace tidewell::htmlview
