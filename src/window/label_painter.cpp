/*
 * Paints the captions over the playfield and picks their fonts. paint_labels() asks LabelFonts for
 * each visible label's face, and label_font() runs only for a size, weight and slant not met
 * before.
 */
#include "window/label_painter.h"

#include <QColor>
#include <QFontDatabase>
#include <QString>
#include <QStringList>
#include <cmath>
#include <iterator>
#include <string_view>

namespace zorbin {

QFont label_font(int pixels, int weight, bool italic) {
  // Worked out on the first call and kept, so a family installed later is not noticed.
  static const QString family = [] {
    const QStringList installed = QFontDatabase::families();
    for (const std::string_view name : kLabelFamilies) {
      QString f = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
      if (installed.contains(f)) return f;
    }
    // With none installed the last family is still asked for, and the sans serif hint below guides
    // Qt's substitute.
    const std::string_view last = std::end(kLabelFamilies)[-1];
    return QString::fromUtf8(last.data(), static_cast<qsizetype>(last.size()));
  }();
  QFont font(family);
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixels);
  font.setWeight(static_cast<QFont::Weight>(weight));
  font.setItalic(italic);
  return font;
}

const QFont& LabelFonts::face(const LabelView& label) {
  // Sizes are rounded first: 11.6 and 12.3 share the 12 pixel face.
  const auto key =
      std::make_tuple(static_cast<int>(std::lround(label.font_pixels)), label.weight, label.italic);
  auto font = fonts_.find(key);
  if (font == fonts_.end()) {
    font = fonts_.emplace(key, label_font(std::get<0>(key), label.weight, label.italic)).first;
  }
  // Map entries stay put when others are added, so the reference remains good.
  return font->second;
}

void paint_labels(QPainter& p, const std::vector<LabelView>& labels, const QRegion& where,
                  LabelFonts& fonts) {
  for (const LabelView& l : labels) {
    const QRect box(l.box.x, l.box.y, l.box.width, l.box.height);
    if (!where.intersects(box)) continue;
    p.fillRect(box, Qt::black);
    p.setFont(fonts.face(l));
    p.setPen(QColor(l.colour.r, l.colour.g, l.colour.b));
    // The text stays inside its box, also where a glyph overhangs it.
    p.save();
    // Intersecting keeps the clip the caller set.
    p.setClipRect(box, Qt::IntersectClip);
    p.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
               QString::fromUtf8(l.caption.data(), static_cast<qsizetype>(l.caption.size())));
    p.restore();
  }
}

}  // namespace zorbin
