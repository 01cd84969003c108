// Writes the game's icon, the player's head and legs from the pixel art,
// as a square PNG of the given size: make_icon SIZE FILE.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <cstdlib>

#include "playfield/pictures.h"

namespace {

// Builds the art at its native size from four square pictures laid two by two, and main then fits
// it to the requested square and saves it. Enlarging uses whole factors only, centred with a
// transparent margin; a smaller icon is smoothly shrunk to fill the square.
QImage figure() {
  using zorbin::Picture;
  constexpr int kSize = zorbin::kPictureSize;
  QImage img(2 * kSize, 2 * kSize, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  const Picture quarters[4] = {Picture::Oma1, Picture::Oma2, Picture::Oma3, Picture::Oma4};
  for (int q = 0; q < 4; ++q) {
    const int ox = (q % 2) * kSize;
    const int oy = (q / 2) * kSize;
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        const std::uint32_t rgb = zorbin::pixel(quarters[q], x, y);
        // Zero keeps the transparent fill, so pure black cannot be drawn; other values are made
        // fully opaque.
        if (rgb != 0) img.setPixel(ox + x, oy + y, 0xFF000000U | rgb);
      }
    }
  }
  return img;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_icon SIZE FILE\n");
    return 2;
  }
  const int size = std::atoi(argv[1]);
  // Text that is not a number becomes 0 in atoi and is rejected here too.
  if (size < 8 || size > 1024) {
    std::fprintf(stderr, "make_icon: size %s out of range\n", argv[1]);
    return 2;
  }
  const QImage art = figure();
  QImage icon(size, size, QImage::Format_ARGB32);
  icon.fill(Qt::transparent);
  QPainter p(&icon);
  // Rounds down: art 40 wide in a size of 100 gives factor 2, drawn 80 wide with margins of 10.
  const int factor = size / art.width();
  if (factor >= 1) {
    const QImage big = art.scaled(art.width() * factor, art.height() * factor);
    p.drawImage((size - big.width()) / 2, (size - big.height()) / 2, big);
  } else {
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRect(0, 0, size, size), art);
  }
  p.end();
  if (!icon.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
    std::fprintf(stderr, "make_icon: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
