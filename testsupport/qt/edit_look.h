#pragma once

// What a user sees of a line edit, read from a grab of it: the background inside its frame (right of the text)
// and the pixels of its text, those that stand out from that background, with the darkest of them. An edit in
// use shows black text on white; a disabled one its text greyed on the disabled background.

#include <QColor>
#include <QImage>
#include <QWidget>

#include <algorithm>

namespace tidewell::test {

struct EditLook {
  QColor Background;
  int TextPixels = 0;
  int Darkest = 255;
};

inline EditLook LookOfEdit(QWidget* edit) {
  const QImage shot = edit->grab().toImage();
  EditLook look;
  look.Background = shot.pixelColor(shot.width() - 6, shot.height() / 2);
  const int bg = qGray(look.Background.rgb());
  for (int y = 3; y < shot.height() - 3; ++y)
    for (int x = 3; x < shot.width() / 2; ++x)
      if (const int g = qGray(shot.pixel(x, y)); bg - g > 40) {
        ++look.TextPixels;
        look.Darkest = std::min(look.Darkest, g);
      }
  return look;
}

}  // namespace tidewell::test
