#pragma once

// The texts of the console grid's cells, laid out once and drawn many times. Message texts are almost always
// Latin-1: their glyphs and advances come from a table made once per font, so a cell costs a table look-up
// per character instead of a text layout, and a screen of new rows (a Page down) lays out nothing. Any other
// text (a character outside the table, one the font has no glyph for) is laid out by Qt as usual.

#include <QFont>
#include <QGlyphRun>
#include <QPoint>
#include <QRawFont>
#include <QStaticText>
#include <QString>

#include <array>
#include <string>
#include <unordered_map>

class QPainter;

namespace tidewell {

// One cell's text, ready to draw.
class TGridCellText {
 public:
  const QString& Text() const { return FText; }
  // Pixels from the text's left edge to the end of its last glyph.
  qreal Width() const { return FWidth; }
  bool Empty() const { return FText.isEmpty(); }

 private:
  friend class TGridTextLayout;
  QString FText;
  QGlyphRun FRun;          // with the table
  QStaticText FStatic;     // otherwise
  bool FUseRun = false;
  qreal FWidth = 0;
};

class TGridTextLayout {
 public:
  explicit TGridTextLayout(const QFont& font);
  const QFont& Font() const { return FFont; }
  // Texts seen before come from a small cache: most columns repeat a few texts (interface, addresses,
  // priority, message number, description).
  TGridCellText Make(const std::string& utf8) const;
  TGridCellText Make(const QString& text) const;
  // Draws the text with its top-left corner at topLeft, in the painter's pen (the painter's font must be
  // Font() for texts that Qt laid out).
  void Draw(QPainter& p, QPoint topLeft, const TGridCellText& cell) const;
  // The same within Room pixels: a text wider than that is cut to what fits and ends with an ellipsis.
  void DrawElided(QPainter& p, QPoint topLeft, const TGridCellText& cell, int Room) const;

 private:
  QFont FFont;
  QRawFont FRaw;
  qreal FAscent = 0;
  // Glyph and advance of each character up to U+00FF; glyph 0: not in the table.
  std::array<quint32, 256> FGlyph{};
  std::array<qreal, 256> FAdvance{};
  mutable std::unordered_map<std::string, TGridCellText> FCache;
};

}  // namespace tidewell
