/*
 * Joins four pictures into one figure on a clear ground and writes it, scaled to a square, as a
 * PNG.
 */
#include "window/icon.h"

#include <QPainter>
#include <array>
#include <cstdio>
#include <cstdlib>

#include "playfield/pictures.h"

namespace zorbin {

QImage player_figure() {
  QImage figure(2 * kPictureSize, 2 * kPictureSize, QImage::Format_ARGB32);
  figure.fill(Qt::transparent);
  const std::array<Picture, 4> quarters = {Picture::Oma1, Picture::Oma2, Picture::Oma3,
                                           Picture::Oma4};
  // Quarters run left to right, then down: q = 2 gives column 2 % 2 = 0 and row 2 / 2 = 1, the
  // lower left.
  for (int q = 0; q < 4; ++q) {
    for (int y = 0; y < kPictureSize; ++y) {
      for (int x = 0; x < kPictureSize; ++x) {
        const std::uint32_t rgb = pixel(quarters[static_cast<std::size_t>(q)], x, y);
        if (rgb != 0) {
          figure.setPixel((q % 2) * kPictureSize + x, (q / 2) * kPictureSize + y,
                          0xFF000000u | rgb);
        }
      }
    }
  }
  return figure;
}

int make_icon_main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_icon SIZE FILE\n");
    return 2;
  }
  // Text that is no number reads as 0 and fails the range check.
  const int size = std::atoi(argv[1]);
  if (size < 8 || size > 1024) {
    std::fprintf(stderr, "make_icon: size %s out of range\n", argv[1]);
    return 2;
  }
  const QImage art = player_figure();
  QImage icon(size, size, QImage::Format_ARGB32);
  icon.fill(Qt::transparent);
  QPainter p(&icon);
  // Whole factors keep the pixels sharp: size 100 gives 100 / 34 = 2, a 68 x 68 figure at (16,
  // 16). Below 34 the factor is 0 and the figure is shrunk smoothly to fill the icon.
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

}  // namespace zorbin
