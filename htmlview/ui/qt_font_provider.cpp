#include "htmlview/ui/qt_font_provider.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <cmath>
#include <memory>
#include <vector>

#include "htmlview/ui/font_alias_lookup.h"
#include "platform/ui/painter_canvas.h"

namespace tidewell::htmlview {

namespace {

QString ToQString(std::u16string_view s) {
  return QString(reinterpret_cast<const QChar*>(s.data()), static_cast<qsizetype>(s.size()));
}

std::unique_ptr<TQtFontProvider> gProvider;

}  // namespace

TQtFontProvider::TQtFontProvider() {
  for (const QString& f : QFontDatabase::families()) FFamilies.insert(f.toLower());
}

QFont TQtFontProvider::MakeFont(const ThtFontRequest& r) {
  QFont f(ResolveFontAlias(ToQString(r.Name)));
  f.setPixelSize(std::max(1, std::abs(r.Height)));
  f.setBold(r.Style & fsBold);
  f.setItalic(r.Style & fsItalic);
  f.setUnderline(r.Style & fsUnderline);
  f.setStrikeOut(r.Style & fsStrikeOut);
  f.setKerning(false);
  // No shaping: every character keeps its own advance, so widths add up character by character.
  f.setStyleStrategy(QFont::PreferNoShaping);
  return f;
}

bool TQtFontProvider::GetTextMetrics(const ThtFontRequest& r, ThtTextMetrics& tm) {
  const QFont f = MakeFont(r);
  const QFontMetricsF fm(f);
  tm.Ascent = static_cast<int>(std::lround(fm.ascent()));
  tm.Descent = static_cast<int>(std::lround(fm.descent()));
  tm.Height = tm.Ascent + tm.Descent;
  // Qt has no internal leading: the em height is the pixel size, the rest of the cell counts as leading.
  tm.InternalLeading = tm.Height - f.pixelSize();
  tm.ExternalLeading = static_cast<int>(std::lround(fm.leading()));
  tm.AveCharWidth = static_cast<int>(std::lround(fm.averageCharWidth()));
  tm.MaxCharWidth = static_cast<int>(std::lround(fm.maxWidth()));
  const QString family = QFontInfo(f).family();
  tm.CharSet = QFontDatabase::writingSystems(family).contains(QFontDatabase::Symbol) &&
                       !QFontDatabase::writingSystems(family).contains(QFontDatabase::Latin)
                   ? SYMBOL_CHARSET
                   : DEFAULT_CHARSET;
  return true;
}

bool TQtFontProvider::IsFontInstalled(std::u16string_view name) {
  if (auto it = FInstalled.find(std::u16string(name)); it != FInstalled.end()) return it->second;
  const QString face = ToQString(name).trimmed();
  const QString alias = ResolveFontAlias(face);
  const bool installed = FFamilies.contains(face.toLower()) ||
                         (alias.compare(face, Qt::CaseInsensitive) != 0 && FFamilies.contains(alias.toLower()));
  FInstalled.emplace(std::u16string(name), installed);
  return installed;
}

int TQtFontProvider::TextWidth(const ThtFontRequest& r, std::u16string_view text) {
  // Whole-pixel advances per character, summed as the canvas draws them: width("ab") is width("a") +
  // width("b"), as the layout's fitting assumes (the layout itself asks one character at a time and keeps the
  // answers); a surrogate pair is one character.
  std::vector<int> advances;
  CharacterAdvances(MakeFont(r), text, 0, advances);
  long w = 0;
  for (int a : advances) w += a;
  return static_cast<int>(w);
}

void InitHtmlViewUi() {
  if (gProvider) return;
  gProvider = std::make_unique<TQtFontProvider>();
  SetFontProvider(gProvider.get());
}

void FinalizeHtmlViewUi() {
  if (FontProvider() == gProvider.get()) SetFontProvider(nullptr);
  GlobalFontCache().Clear();
  gProvider.reset();
}

}  // namespace tidewell::htmlview
