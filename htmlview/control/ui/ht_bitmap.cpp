/*
 * Turns pictures with cut-out masks into alpha images that QPainter can draw, fills QMimeData from
 * copied text and HTML, and holds two form edits to their maximum lengths. Alpha is worked out
 * again at each draw, so the stored picture and mask stay as given. Both edits react to
 * textChanged: the single-line one moves Qt's own limit along with the text, while the memo, whose
 * base class has no such limit, cuts the excess once it has come in.
 */
#include "htmlview/control/ui/ht_bitmap.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QTextBlock>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/color.h"
#include "platform/ui/painter_canvas.h"

namespace tidewell::htmlview {

ThtBitmap::ThtBitmap(bool withTransparentMask) {
  SetWithTransparentMask(withTransparentMask);
}

ThtBitmap::ThtBitmap(const QImage& image, bool withTransparentMask) : FImage(image) {
  SetWithTransparentMask(withTransparentMask);
}

// Turning the flag on keeps a mask that was set earlier, or makes a null one, with which ToImage
// still returns the plain picture. Turning it off frees the mask.
void ThtBitmap::SetWithTransparentMask(bool value) {
  if (value == FTransparent) return;
  FTransparent = value;
  if (value) {
    if (!FMask) FMask = std::make_unique<QImage>();
  } else {
    FMask.reset();
  }
}

void ThtBitmap::SetBitmapMask(const QImage* mask) {
  if (mask) {
    if (!FMask) FMask = std::make_unique<QImage>();
    *FMask = *mask;
  } else {
    FMask.reset();
  }
}

// The mask is copied into this bitmap's own QImage, so replacing the mask of one bitmap later
// leaves the other's alone.
void ThtBitmap::Assign(const ThtBitmap& source) {
  FImage = source.FImage;
  FTransparent = source.FTransparent;
  SetBitmapMask(source.FMask.get());
}

QImage ThtBitmap::ToImage() const {
  if (!FTransparent || !FMask || FMask->isNull()) return FImage;
  // Both images go to 32 bits per pixel first, because the loop reads their rows as QRgb whatever
  // depth they came in. Pixels beyond a smaller mask come out opaque.
  QImage out = FImage.convertToFormat(QImage::Format_ARGB32);
  const QImage mask = FMask->convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < out.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    const auto* m = y < mask.height() ? reinterpret_cast<const QRgb*>(mask.constScanLine(y)) : nullptr;
    for (int x = 0; x < out.width(); ++x) {
      // A white mask pixel keeps what lies below; any other shows the picture.
      const bool keep = m && x < mask.width() && qGray(m[x]) >= 128;
      line[x] = keep ? qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), 0) : (line[x] | 0xFF000000u);
    }
  }
  return out;
}

void ThtBitmap::Draw(QPainter& painter, const QRect& dest) const {
  painter.drawImage(dest, ToImage());
}

void ThtBitmap::StretchDraw(QPainter& painter, const QRect& dest, const QRect& src) const {
  painter.drawImage(dest, ToImage(), src);
}

void MaskedStretchBlt(QPainter& painter, const QRect& dest, const QImage& src, const QRect& srcRect, const QImage& mask,
                      QPoint maskOrigin) {
  if (dest.isEmpty() || srcRect.isEmpty()) return;
  QImage part = src.copy(srcRect).convertToFormat(QImage::Format_ARGB32);
  const QImage m = mask.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < part.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(part.scanLine(y));
    // The mask is indexed from maskOrigin by the offset within the cut-out part, not by source
    // coordinates: with srcRect at (10, 0) and maskOrigin (0, 0), source pixel (13, 2) is ruled by
    // mask pixel (3, 2).
    const int my = maskOrigin.y() + y;
    const auto* ml = my >= 0 && my < m.height() ? reinterpret_cast<const QRgb*>(m.constScanLine(my)) : nullptr;
    for (int x = 0; x < part.width(); ++x) {
      const int mx = maskOrigin.x() + x;
      // Outside the mask the source shows (a black mask bit).
      const bool keep = ml && mx >= 0 && mx < m.width() && qGray(ml[mx]) >= 128;
      line[x] = keep ? 0u : (line[x] | 0xFF000000u);
    }
  }
  painter.drawImage(dest, part);
}

void DrawTextInRect(QPainter& painter, const QRect& rect, int x, std::u16string_view text, int y) {
  painter.save();
  if (painter.brush().style() != Qt::NoBrush) painter.fillRect(rect, painter.brush());
  // Intersecting keeps text inside a clip the caller has already set; restore() then brings that
  // clip back.
  painter.setClipRect(rect, Qt::IntersectClip);
  const QFontMetrics fm(painter.font());
  // drawText takes the baseline, so the ascent is added to the top: y = 10 with an ascent of 12
  // draws at 22.
  painter.drawText(QPoint(x, y + fm.ascent()), QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
  painter.restore();
}

void CopyTextToClipboard(QMimeData& data, std::u16string_view text) {
  data.setText(QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
}

void CopyHtmlToClipboard(QMimeData& data, const std::string& html) {
  QByteArray bytes(html.data(), static_cast<qsizetype>(html.size()));
  bytes.append('\0');
  data.setData(QString::fromLatin1(kHtmlFormatMime), bytes);
  // The HTML itself for readers of text/html: the bytes between StartHTML and EndHTML.
  const auto number = [&](const char* label) -> long {
    const size_t p = html.find(label);
    if (p == std::string::npos) return -1;
    // Base 10 is given outright because offsets may be padded with zeros, which base 0 would read
    // as octal: "StartHTML:0000000105" gives 105. A missing label gives -1, and then no text/html
    // is set.
    return std::strtol(html.c_str() + p + std::strlen(label), nullptr, 10);
  };
  const long start = number("StartHTML:"), end = number("EndHTML:");
  // The offsets count bytes of the UTF-8 string, so the slice is taken before decoding.
  if (start >= 0 && end >= start && static_cast<size_t>(end) <= html.size())
    data.setHtml(QString::fromUtf8(html.data() + start, end - start));
}

ThtEdit::ThtEdit(QWidget* parent) : QLineEdit(parent) {
  connect(this, &QLineEdit::textChanged, this, [this](const QString& text) { FitLimit(text.size()); });
}

// With a maximum of 5 and a page text of 8, the limit is 8; deleting two characters lowers it to
// 6, and at three characters left it rests at 5.
void ThtEdit::FitLimit(qsizetype length) {
  const qsizetype limit = FMaxLength > 0 ? FMaxLength : 32767;
  // Never below the text held: a lower limit would cut it.
  setMaxLength(static_cast<int>(std::max(limit, length)));
}

void ThtEdit::SetMaxLength(int value) {
  FMaxLength = std::max(value, 0);
  FitLimit(text().size());
}

void ThtEdit::SetPageText(const QString& text) {
  // The limit has to be raised first, since setText cuts a text longer than the current one.
  FitLimit(text.size());
  setText(text);
}

void ThtEdit::keyPressEvent(QKeyEvent* event) {
  const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  if (event->key() == Qt::Key_A && (mods & Qt::ControlModifier)) {
    if (mods == Qt::ControlModifier) selectAll();
    event->accept();  // Ctrl with Shift or Alt: nothing
    return;
  }
  QLineEdit::keyPressEvent(event);
}

ThtMemo::ThtMemo(QWidget* parent) : QPlainTextEdit(parent) {
  connect(this, &QPlainTextEdit::textChanged, this, [this] { EnforceMaxLength(); });
}

void ThtMemo::SetTextHint(std::vector<std::u16string> lines) {
  FTextHint = std::move(lines);
  viewport()->update();
}

void ThtMemo::SetMaxLength(int value) {
  FMaxLength = std::max(value, 0);
  FAllowed = std::max<qsizetype>(FMaxLength, toPlainText().size());
}

void ThtMemo::SetPageText(const QString& text) {
  // Set before setPlainText, whose textChanged runs EnforceMaxLength and would otherwise cut the
  // page's text.
  FAllowed = std::max<qsizetype>(FMaxLength, text.size());
  setPlainText(text);
}

void ThtMemo::EnforceMaxLength() {
  // Removing the excess below emits textChanged again; the flag stops that nested call.
  if (FCutting) return;
  const QString text = toPlainText();
  if (FMaxLength <= 0 || text.size() <= FAllowed) {
    // A deletion lowers what a text longer than the limit may keep again.
    FAllowed = std::max<qsizetype>(FMaxLength, text.size());
    return;
  }
  // What came in last (typed or pasted) ends at the caret: the excess is cut just before it.
  FCutting = true;
  QTextCursor c = textCursor();
  const int pos = c.position();
  const int excess = static_cast<int>(text.size() - FAllowed);
  QTextCursor cut(document());
  // With a limit of 5, pasting "XYZ" after "ab" in "abcd" gives "abXYZcd" with the caret at 5 and
  // an excess of 2, so "YZ" goes and "abXcd" stays. With fewer characters before the caret than
  // the excess, the tail of the text is cut instead.
  if (pos >= excess) {
    cut.setPosition(pos - excess);
    cut.setPosition(pos, QTextCursor::KeepAnchor);
  } else {
    cut.setPosition(static_cast<int>(FAllowed));
    cut.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
  }
  cut.removeSelectedText();
  FCutting = false;
}

void ThtMemo::paintEvent(QPaintEvent* event) {
  // The base paints first so that the hint lands on top of its background; both draw on the
  // viewport, not on the widget itself.
  QPlainTextEdit::paintEvent(event);
  if (FTextHint.empty() || !document()->isEmpty() || hasFocus()) return;
  QPainter p(viewport());
  p.setFont(font());
  p.setPen(ToQColor(static_cast<TColor>(ColorToRGB(clGrayText))));
  const QFontMetrics fm(font());
  const int lineHeight = fm.boundingRect(QStringLiteral("MLZ")).height();
  for (size_t i = 0; i < FTextHint.size(); ++i) {
    const std::u16string& line = FTextHint[i];
    p.drawText(QPoint(1, static_cast<int>(i) * lineHeight + 1 + fm.ascent()),
               QString::fromUtf16(line.data(), static_cast<qsizetype>(line.size())));
  }
}

}  // namespace tidewell::htmlview
