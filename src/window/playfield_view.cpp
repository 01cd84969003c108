/*
 * Shows the owner's frame in a widget, scaled and centred as place_playfield() decides, and passes
 * keys and focus loss to the owner. Changed playfield areas reach the screen by two routes:
 * updatePlayfield() queues a normal paint event, while blitPlayfield() copies pixels straight into
 * the window's backing store and returns false when it could not. Only paintEvent() draws the
 * labels. Placements are in device pixels; target() turns them into the widget's logical units.
 */
#include "window/playfield_view.h"

#include <QBackingStore>
#include <QFocusEvent>
#include <QImage>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTransform>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "window/game_window.h"

namespace zorbin {

PlayfieldView::PlayfieldView(GameWindow& owner) : QWidget(&owner), owner_(owner) {
  setFocusPolicy(Qt::StrongFocus);
  // Qt no longer clears the background, so paintEvent() has to fill the margins itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Never smaller than the whole playfield at half scale.
  setMinimumSize((kPlayfieldWidth + 1) / 2, (kPlayfieldHeight + 1) / 2);
}

QSize PlayfieldView::sizeHint() const { return QSize(kPlayfieldWidth, kPlayfieldHeight); }

void PlayfieldView::updatePlayfield(const QRegion& dirty) { update(onScreen(dirty)); }

bool PlayfieldView::blitPlayfield(const QRegion& dirty) {
  QWidget* top = window();
  QWindow* handle = top->windowHandle();
  QBackingStore* store = backingStore();
  if (!isVisible() || handle == nullptr || !handle->isExposed() || store == nullptr) {
    return false;
  }
  const qreal dpr = devicePixelRatioF();
  // copyRect() uses widget coordinates directly as pixel indexes, which holds only at a ratio of
  // 1.
  if (dpr != 1.0) return false;
  const Placement place = placement(dpr);
  // onScreen() widens its rectangles and may pass the widget's edge; the cut keeps the copy off
  // neighbouring widgets.
  const QRegion on_screen = onScreen(dirty, place, dpr) & rect();
  if (on_screen.isEmpty()) return true;
  // The backing store belongs to the top-level window, so positions are shifted by this widget's
  // place in it.
  const QPoint offset = mapTo(top, QPoint(0, 0));
  const QRegion in_top = on_screen.translated(offset);
  store->beginPaint(in_top);
  auto* image = dynamic_cast<QImage*>(store->paintDevice());
  // copyRect() writes 32-bit pixels with no bounds checks, so depth and extent are settled here.
  // The cast gives null where the store is not a QImage.
  const bool fits =
      image != nullptr && image->depth() == 32 && image->rect().contains(in_top.boundingRect());
  if (fits) {
    const QImage* scaled = place.whole ? nullptr : &owner_.scaledTo(place.width, place.height);
    for (const QRect& r : on_screen) copyRect(*image, offset, r, place, scaled);
  }
  // Must match beginPaint() even when nothing was copied, and comes before the flush.
  store->endPaint();
  if (fits) store->flush(in_top, handle);
  return fits;
}

Placement PlayfieldView::placement(qreal dpr) const {
  return place_playfield(static_cast<int>(std::lround(width() * dpr)),
                         static_cast<int>(std::lround(height() * dpr)), owner_.wholeScales());
}

Placement PlayfieldView::placement() const { return placement(devicePixelRatioF()); }

void PlayfieldView::paintEvent(QPaintEvent* event) {
  const Placement place = placement();
  const QRectF t = target(place);
  const QRect inside = t.toAlignedRect();
  // At a whole scale the 1x frame is drawn in exact blocks; between whole
  // scales a copy made at the screen's size is drawn one to one.
  QImage scaled;
  if (!place.whole) {
    scaled = owner_.scaledTo(place.width, place.height);
    // Set on the local copy. At a ratio of 1.25 an image 1000 pixels wide then covers 800 logical
    // units, one image pixel to each device pixel.
    scaled.setDevicePixelRatio(devicePixelRatioF());
  }
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
  for (const QRect& r : event->region()) {
    p.setClipRect(r);
    if (!inside.contains(r)) p.fillRect(r, Qt::black);
    if (place.whole) {
      p.drawImage(t, owner_.frame());
    } else {
      p.drawImage(t.topLeft(), scaled);
    }
  }
  // The labels over them at the screen's own resolution.
  p.setClipRegion(event->region());
  // From here the painter works in playfield pixels; the clip was set before this because the
  // event's region is in widget units.
  p.translate(t.topLeft());
  p.scale(t.width() / kPlayfieldWidth, t.height() / kPlayfieldHeight);
  const QTransform to_playfield = p.transform().inverted();
  QRegion where;
  // Widened by a pixel so that rounding on the way back does not miss a label at the edge.
  for (const QRect& r : event->region()) where += to_playfield.mapRect(r).adjusted(-1, -1, 1, 1);
  owner_.paintLabels(p, where);
  p.end();
  owner_.painted();
}

void PlayfieldView::keyPressEvent(QKeyEvent* event) { owner_.keyPressed(*event); }

void PlayfieldView::keyReleaseEvent(QKeyEvent* event) { owner_.keyReleased(*event); }

void PlayfieldView::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  owner_.focusLost();
}

QRectF PlayfieldView::target(const Placement& place, qreal dpr) {
  return QRectF(place.x / dpr, place.y / dpr, place.width / dpr, place.height / dpr);
}

QRectF PlayfieldView::target(const Placement& place) const {
  return target(place, devicePixelRatioF());
}

void PlayfieldView::copyRect(QImage& image, QPoint offset, const QRect& r, const Placement& place,
                             const QImage* scaled) const {
  constexpr QRgb kBlack = 0xFF000000u;
  const QImage& frame = owner_.frame();
  const int block = place.whole ? place.width / kPlayfieldWidth : 1;
  const int left = r.left();
  const int end = r.right() + 1;
  // The columns of `r` inside the playfield: [in0, in1).
  const int in0 = std::clamp(place.x, left, end);
  // With the playfield at 100 to 499 and `r` covering 80 to 119, in0 is 100 and in1 is 120: 80 to
  // 99 turn black. If `r` misses the playfield, both are equal and the whole row is black.
  const int in1 = std::clamp(place.x + place.width, in0, end);
  for (int y = r.top(); y <= r.bottom(); ++y) {
    QRgb* to = reinterpret_cast<QRgb*>(image.scanLine(y + offset.y())) + offset.x();
    const int py = y - place.y;
    if (py < 0 || py >= place.height) {
      std::fill(to + left, to + end, kBlack);
      continue;
    }
    std::fill(to + left, to + in0, kBlack);
    std::fill(to + in1, to + end, kBlack);
    if (scaled != nullptr || block == 1) {
      const QImage& source = scaled != nullptr ? *scaled : frame;
      const auto* from = reinterpret_cast<const QRgb*>(source.constScanLine(py));
      std::copy(from + (in0 - place.x), from + (in1 - place.x), to + in0);
    } else {
      // At block 3, screen columns 0 to 2 of the playfield all read frame column 0; rows work
      // alike.
      const auto* from = reinterpret_cast<const QRgb*>(frame.constScanLine(py / block));
      for (int x = in0; x < in1; ++x) to[x] = from[(x - place.x) / block];
    }
  }
}

QRegion PlayfieldView::onScreen(const QRegion& dirty) const {
  const qreal dpr = devicePixelRatioF();
  return onScreen(dirty, placement(dpr), dpr);
}

QRegion PlayfieldView::onScreen(const QRegion& dirty, const Placement& place, qreal dpr) {
  const QRectF t = target(place, dpr);
  const double sx = t.width() / kPlayfieldWidth;
  const double sy = t.height() / kPlayfieldHeight;
  QRegion on_screen;
  // At scale 1.5 from 0, playfield column 3 spans 4.5 to 6: aligned that is pixels 4 and 5,
  // widened 3 to 6.
  for (const QRect& d : dirty) {
    // The aligned rectangle holds the device pixels where an edge mixes
    // two playfield pixels; a pixel more all round covers the rounding.
    on_screen += QRectF(t.x() + d.x() * sx, t.y() + d.y() * sy, d.width() * sx, d.height() * sy)
                     .toAlignedRect()
                     .adjusted(-1, -1, 1, 1);
  }
  return on_screen;
}

}  // namespace zorbin
