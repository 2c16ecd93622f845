#pragma once

// The viewer's small platform helpers: a bitmap with an optional monochrome transparency mask (the mask
// becomes the alpha channel when it is drawn), the two clipboard writers of a copied selection, and the edit
// controls that forms create.

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <vector>
#include <memory>
#include <string>
#include <string_view>

class QPainter;

namespace tidewell::htmlview {

// The MIME type the "HTML Format" bytes go under (Qt's name for a clipboard format registered by name).
inline constexpr char kHtmlFormatMime[] = "application/x-qt-windows-mime;value=\"HTML Format\"";

class ThtBitmap {
 public:
  explicit ThtBitmap(bool withTransparentMask = false);
  explicit ThtBitmap(const QImage& image, bool withTransparentMask = false);

  QImage& Image() { return FImage; }
  const QImage& Image() const { return FImage; }
  int Width() const { return FImage.width(); }
  int Height() const { return FImage.height(); }

  bool WithTransparentMask() const { return FTransparent; }
  void SetWithTransparentMask(bool value);
  // The mask (white keeps the destination, black shows the bitmap) while transparency is on; null otherwise.
  const QImage* BitmapMask() const { return FTransparent && FMask ? FMask.get() : nullptr; }
  // A mask given: made if needed and copied; none given: the mask is dropped (the flag stays).
  void SetBitmapMask(const QImage* mask);

  // Copies the picture; from another ThtBitmap also its flag and mask.
  void Assign(const ThtBitmap& source);
  void Assign(const QImage& source) { FImage = source; }

  // The picture with the mask turned into alpha (black opaque, white transparent); the picture itself when
  // transparency is off or there is no mask.
  QImage ToImage() const;
  void Draw(QPainter& painter, const QRect& dest) const;
  void StretchDraw(QPainter& painter, const QRect& dest, const QRect& src) const;

 private:
  QImage FImage;
  std::unique_ptr<QImage> FMask;
  bool FTransparent = false;
};

// Draws the source rectangle of `src` stretched into `dest`, leaving the destination as it is where the mask
// (read from maskOrigin on, the source rectangle's size) is white and showing the source where it is black.
// The mask is taken at the source's size and stretched with it, so a scaled picture keeps its cut-out.
void MaskedStretchBlt(QPainter& painter, const QRect& dest, const QImage& src, const QRect& srcRect, const QImage& mask,
                      QPoint maskOrigin);

// Writes text at (x, y) (the top of the text) clipped to rect with the painter's font and pen, after filling
// rect with the painter's brush unless the brush is clear (a form control drawn as a picture).
void DrawTextInRect(QPainter& painter, const QRect& rect, int x, std::u16string_view text, int y);

// The clipboard writers: the text as plain text, the "HTML Format" bytes (with their terminating zero byte)
// under kHtmlFormatMime and, for readers of the usual type, the HTML between StartHTML and EndHTML as
// text/html. The caller puts the data on the clipboard.
void CopyTextToClipboard(QMimeData& data, std::u16string_view text);
void CopyHtmlToClipboard(QMimeData& data, const std::string& html);

// A single-line edit of a form: Ctrl+A (Ctrl alone) selects all; other keys as any edit. Its maximum length
// holds what the user types and pastes; a text the page gives (SetPageText) is kept whole: while it is longer
// than the limit nothing can be added, and what the user deletes does not come back.
class ThtEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit ThtEdit(QWidget* parent = nullptr);
  int MaxLength() const { return FMaxLength; }
  // 0: no limit.
  void SetMaxLength(int value);
  void SetPageText(const QString& text);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // The line's own limit follows the text down to the maximum length, never below the text it holds.
  void FitLimit(qsizetype length);
  int FMaxLength = 0;
};

class ThtComboBox : public QComboBox {
  Q_OBJECT
 public:
  using QComboBox::QComboBox;
};

// A multi-line edit of a form: a hint of several lines shown in the grey-text colour while it is empty and
// not focused, and a maximum length that holds what the user types and pastes, as the single-line edit's: a
// text the page gives (SetPageText) is kept whole, and while it is longer than the limit nothing can be added.
class ThtMemo : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit ThtMemo(QWidget* parent = nullptr);
  const std::vector<std::u16string>& TextHint() const { return FTextHint; }
  void SetTextHint(std::vector<std::u16string> lines);
  int MaxLength() const { return FMaxLength; }
  // 0: no limit. The present text stays as it is.
  void SetMaxLength(int value);
  void SetPageText(const QString& text);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void EnforceMaxLength();
  std::vector<std::u16string> FTextHint;
  int FMaxLength = 0;
  // The length the text may keep: the longer of the limit and what the page gave, down to what is left.
  qsizetype FAllowed = 0;
  bool FCutting = false;
};

}  // namespace tidewell::htmlview
