// The window's client area: the playfield scaled to fit, centred on black,
// the labels drawn over it at the screen's resolution. It holds the
// keyboard for the form and hands its keys and its loss of focus to its
// GameWindow, which keeps everything else.
#pragma once

#include <QRectF>
#include <QRegion>
#include <QSize>
#include <QWidget>

#include "host/scale.h"

class QFocusEvent;
class QImage;
class QKeyEvent;
class QPaintEvent;

namespace zorbin {

class GameWindow;

class PlayfieldView : public QWidget {
 public:
  explicit PlayfieldView(GameWindow& owner);

  QSize sizeHint() const override;

  // Asks for a repaint of the screen where these playfield pixels show.
  void updatePlayfield(const QRegion& dirty);

  // Puts the pictures where these playfield pixels show straight into the
  // window's backing store and shows them at once: no paint event. False
  // where that cannot be done now (not shown, a device pixel ratio other
  // than 1, a backing store that is not an image): then nothing is shown.
  bool blitPlayfield(const QRegion& dirty);

  // Where the playfield stands, in the client area's device pixels.
  Placement placement(qreal dpr) const;
  Placement placement() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  // Tab is a key of the game, not a move to another widget.
  bool focusNextPrevChild(bool) override { return false; }

 private:
  // The placement in the widget's own (device independent) coordinates.
  static QRectF target(const Placement& place, qreal dpr);
  QRectF target(const Placement& place) const;

  // Copies the screen's pixels in `r` (widget coordinates, one device pixel
  // each) into the backing store's image at `offset`: black outside the
  // playfield, the 1x frame in blocks at a whole scale, or the copy made at
  // the screen's size.
  void copyRect(QImage& image, QPoint offset, const QRect& r, const Placement& place,
                const QImage* scaled) const;

  // The screen (widget coordinates) where these playfield pixels show.
  QRegion onScreen(const QRegion& dirty) const;
  static QRegion onScreen(const QRegion& dirty, const Placement& place, qreal dpr);

  GameWindow& owner_;
};

}  // namespace zorbin
