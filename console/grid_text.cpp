/*
 * Prepares cell texts for repeated painting by one of two roads, chosen per text. The constructor
 * fills the glyph and advance tables; Make on UTF-8 tries the cache and otherwise hands over to
 * Make on QString, which builds a glyph run from the tables or falls back to a QStaticText. Draw
 * follows the road recorded in FUseRun. Make changes the cache although it is const, and no lock
 * guards it.
 */
#include "console/grid_text.h"

#include <QFontMetricsF>
#include <QList>
#include <QPainter>

namespace tidewell {

TGridTextLayout::TGridTextLayout(const QFont& font) : FFont(font), FRaw(QRawFont::fromFont(font)) {
  FAscent = QFontMetricsF(font).ascent();
  // Each early return leaves the glyphs at 0, so non-empty texts then take the QStaticText road.
  if (!FRaw.isValid()) return;
  // Control characters stay out of the table: Qt gives them their own treatment.
  QString chars;
  for (char16_t c = 0x20; c < 0x100; ++c) chars += QChar(c);
  const QList<quint32> glyphs = FRaw.glyphIndexesForString(chars);
  // The copy below needs glyph i to belong to character 0x20 + i (i = 33 is 0x41, "A"); a
  // different count would break that pairing.
  if (glyphs.size() != chars.size()) return;
  const QList<QPointF> advances = FRaw.advancesForGlyphIndexes(glyphs);
  if (advances.size() != glyphs.size()) return;
  for (qsizetype i = 0; i < glyphs.size(); ++i) {
    FGlyph[0x20 + i] = glyphs[i];
    FAdvance[0x20 + i] = advances[i].x();
  }
}

TGridCellText TGridTextLayout::Make(const std::string& utf8) const {
  if (const auto it = FCache.find(utf8); it != FCache.end()) return it->second;
  TGridCellText cell = Make(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
  // Unique texts (times, data bytes) would fill it: it starts again when full.
  if (FCache.size() >= 4096) FCache.clear();
  FCache.emplace(utf8, cell);
  return cell;
}

TGridCellText TGridTextLayout::Make(const QString& text) const {
  TGridCellText cell;
  cell.FText = text;
  if (text.isEmpty()) return cell;
  QList<quint32> glyphs;
  QList<QPointF> positions;
  glyphs.reserve(text.size());
  positions.reserve(text.size());
  qreal x = 0;
  bool inTable = true;
  for (const QChar ch : text) {
    const char16_t c = ch.unicode();
    // The range test comes first because it guards the array index. One failing character sends
    // the whole text to Qt, never a part of it.
    if (c >= 0x100 || FGlyph[c] == 0) {
      inTable = false;
      break;
    }
    glyphs.append(FGlyph[c]);
    // Glyph positions lie on the baseline, so the ascent as y puts the run's origin at the text's
    // top-left. With advances 6 and 5 the glyphs sit at x = 0 and 6, and the width is 11.
    positions.append(QPointF(x, FAscent));
    x += FAdvance[c];
  }
  if (inTable) {
    cell.FRun.setRawFont(FRaw);
    cell.FRun.setGlyphIndexes(glyphs);
    cell.FRun.setPositions(positions);
    cell.FUseRun = true;
    cell.FWidth = x;
    return cell;
  }
  cell.FStatic.setTextFormat(Qt::PlainText);
  cell.FStatic.setText(text);
  // Lays the text out now with the grid's font, so that the width read next is measured in that
  // font.
  cell.FStatic.prepare(QTransform(), FFont);
  cell.FWidth = cell.FStatic.size().width();
  return cell;
}

void TGridTextLayout::DrawElided(QPainter& p, QPoint topLeft, const TGridCellText& cell, int Room) const {
  if (cell.Width() <= Room) {
    Draw(p, topLeft, cell);
    return;
  }
  if (Room <= 0) return;
  // The cut text goes through the QString overload and so stays out of the cache.
  const QString cut = QFontMetricsF(FFont).elidedText(cell.Text(), Qt::ElideRight, Room);
  if (!cut.isEmpty()) Draw(p, topLeft, Make(cut));
}

void TGridTextLayout::Draw(QPainter& p, QPoint topLeft, const TGridCellText& cell) const {
  if (cell.FUseRun)
    p.drawGlyphRun(QPointF(topLeft), cell.FRun);
  else if (!cell.FText.isEmpty())
    p.drawStaticText(topLeft, cell.FStatic);
}

}  // namespace tidewell
