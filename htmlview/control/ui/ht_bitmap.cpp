#include "htmlview/control/ui/ht_bitmap.h"

#include <QKeyEvent>
#include <QPainter>
#include <cstdlib>
#include <cstring>

namespace tidewell::htmlview {

ThtBitmap::ThtBitmap(bool withTransparentMask) {
  SetWithTransparentMask(withTransparentMask);
}

ThtBitmap::ThtBitmap(const QImage& image, bool withTransparentMask) : FImage(image) {
  SetWithTransparentMask(withTransparentMask);
}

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

void ThtBitmap::Assign(const ThtBitmap& source) {
  FImage = source.FImage;
  FTransparent = source.FTransparent;
  SetBitmapMask(source.FMask.get());
}

QImage ThtBitmap::ToImage() const {
  if (!FTransparent || !FMask || FMask->isNull()) return FImage;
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
    return std::strtol(html.c_str() + p + std::strlen(label), nullptr, 10);
  };
  const long start = number("StartHTML:"), end = number("EndHTML:");
  if (start >= 0 && end >= start && static_cast<size_t>(end) <= html.size())
    data.setHtml(QString::fromUtf8(html.data() + start, end - start));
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

}  // namespace tidewell::htmlview
