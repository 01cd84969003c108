#include "window/game_window.h"

#include <QAction>
#include <QBackingStore>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <climits>
#include <cmath>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "host/scale.h"
#include "window/icon.h"

namespace zorbin {

namespace {

QColor qcolour(Rgb c) { return QColor(c.r, c.g, c.b); }

// The player's set A drawn large with crisp pixels.
QIcon player_icon() {
  const QImage figure = player_figure();
  QIcon icon;
  for (int scale : {1, 2, 4, 8}) {
    icon.addPixmap(QPixmap::fromImage(
        figure.scaled(figure.size() * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation)));
  }
  return icon;
}

// The labels' typeface: the heavy face they were designed for where it is
// installed, otherwise a bold sans from the system.
QFont label_font(int pixels, bool bold, bool italic) {
  static const bool have_black = QFontDatabase::families().contains(QStringLiteral("Arial Black"));
  QFont font(have_black ? QStringLiteral("Arial Black") : QStringLiteral("DejaVu Sans"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixels);
  font.setWeight(have_black ? QFont::Black : (bold ? QFont::Bold : QFont::Normal));
  font.setItalic(italic);
  return font;
}

QRect qrect(const PixelRect& r) { return QRect(r.x, r.y, r.width, r.height); }

PixelRect pixel_rect(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

}  // namespace

// The client area: the playfield scaled to fit, centred on black. It holds
// the keyboard for the form.
class PlayfieldView : public QWidget {
 public:
  explicit PlayfieldView(GameWindow& owner) : QWidget(&owner), owner_(owner) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Never smaller than the whole playfield at half scale.
    setMinimumSize((kPlayfieldWidth + 1) / 2, (kPlayfieldHeight + 1) / 2);
  }

  QSize sizeHint() const override { return QSize(kPlayfieldWidth, kPlayfieldHeight); }

  // Asks for a repaint of the screen where these playfield pixels show.
  void updatePlayfield(const QRegion& dirty) { update(onScreen(dirty)); }

  // Puts the pictures where these playfield pixels show straight into the
  // window's backing store and shows them at once: no paint event. False
  // where that cannot be done now (not shown, a device pixel ratio other
  // than 1, a backing store that is not an image): then nothing is shown.
  bool blitPlayfield(const QRegion& dirty) {
    QWidget* top = window();
    QWindow* handle = top->windowHandle();
    QBackingStore* store = backingStore();
    if (!isVisible() || handle == nullptr || !handle->isExposed() || store == nullptr) {
      return false;
    }
    const qreal dpr = devicePixelRatioF();
    if (dpr != 1.0) return false;
    const Placement place = placement(dpr);
    const QRegion on_screen = onScreen(dirty, place, dpr) & rect();
    if (on_screen.isEmpty()) return true;
    const QPoint offset = mapTo(top, QPoint(0, 0));
    const QRegion in_top = on_screen.translated(offset);
    store->beginPaint(in_top);
    auto* image = dynamic_cast<QImage*>(store->paintDevice());
    const bool fits =
        image != nullptr && image->depth() == 32 && image->rect().contains(in_top.boundingRect());
    if (fits) {
      const QImage* scaled = place.whole ? nullptr : &owner_.scaledTo(place.width, place.height);
      for (const QRect& r : on_screen) copyRect(*image, offset, r, place, scaled);
    }
    store->endPaint();
    if (fits) store->flush(in_top, handle);
    return fits;
  }

  // Where the playfield stands, in the client area's device pixels.
  Placement placement(qreal dpr) const {
    return place_playfield(static_cast<int>(std::lround(width() * dpr)),
                           static_cast<int>(std::lround(height() * dpr)), owner_.wholeScales());
  }
  Placement placement() const { return placement(devicePixelRatioF()); }

 protected:
  void paintEvent(QPaintEvent* event) override {
    const Placement place = placement();
    const QRectF t = target(place);
    const QRect inside = t.toAlignedRect();
    // At a whole scale the 1x frame is drawn in exact blocks; between whole
    // scales a copy made at the screen's size is drawn one to one.
    QImage scaled;
    if (!place.whole) {
      scaled = owner_.scaledTo(place.width, place.height);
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
    p.translate(t.topLeft());
    p.scale(t.width() / kPlayfieldWidth, t.height() / kPlayfieldHeight);
    const QTransform to_playfield = p.transform().inverted();
    QRegion where;
    for (const QRect& r : event->region()) where += to_playfield.mapRect(r).adjusted(-1, -1, 1, 1);
    owner_.paintLabels(p, where);
    p.end();
    owner_.painted();
  }

  void keyPressEvent(QKeyEvent* event) override { owner_.keyPressed(*event); }
  void keyReleaseEvent(QKeyEvent* event) override { owner_.keyReleased(*event); }
  void focusOutEvent(QFocusEvent* event) override {
    QWidget::focusOutEvent(event);
    owner_.focusLost();
  }
  // Tab is a key of the game, not a move to another widget.
  bool focusNextPrevChild(bool) override { return false; }

 private:
  // The placement in the widget's own (device independent) coordinates.
  static QRectF target(const Placement& place, qreal dpr) {
    return QRectF(place.x / dpr, place.y / dpr, place.width / dpr, place.height / dpr);
  }
  QRectF target(const Placement& place) const { return target(place, devicePixelRatioF()); }

  // Copies the screen's pixels in `r` (widget coordinates, one device pixel
  // each) into the backing store's image at `offset`: black outside the
  // playfield, the 1x frame in blocks at a whole scale, or the copy made at
  // the screen's size.
  void copyRect(QImage& image, QPoint offset, const QRect& r, const Placement& place,
                const QImage* scaled) const {
    constexpr QRgb kBlack = 0xFF000000u;
    const QImage& frame = owner_.frame();
    const int block = place.whole ? place.width / kPlayfieldWidth : 1;
    const int left = r.left();
    const int end = r.right() + 1;
    // The columns of `r` inside the playfield: [in0, in1).
    const int in0 = std::clamp(place.x, left, end);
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
        const auto* from = reinterpret_cast<const QRgb*>(frame.constScanLine(py / block));
        for (int x = in0; x < in1; ++x) to[x] = from[(x - place.x) / block];
      }
    }
  }

  // The screen (widget coordinates) where these playfield pixels show.
  QRegion onScreen(const QRegion& dirty) const {
    const qreal dpr = devicePixelRatioF();
    return onScreen(dirty, placement(dpr), dpr);
  }
  static QRegion onScreen(const QRegion& dirty, const Placement& place, qreal dpr) {
    const QRectF t = target(place, dpr);
    const double sx = t.width() / kPlayfieldWidth;
    const double sy = t.height() / kPlayfieldHeight;
    QRegion on_screen;
    for (const QRect& d : dirty) {
      // The aligned rectangle holds the device pixels where an edge mixes
      // two playfield pixels; a pixel more all round covers the rounding.
      on_screen += QRectF(t.x() + d.x() * sx, t.y() + d.y() * sy, d.width() * sx, d.height() * sy)
                       .toAlignedRect()
                       .adjusted(-1, -1, 1, 1);
    }
    return on_screen;
  }

  GameWindow& owner_;
};

GameWindow::GameWindow(Host& host, Clock clock)
    : host_(host),
      clock_(std::move(clock)),
      frame_(host.frame().pixels(), Frame::kWidth, Frame::kHeight,
             static_cast<qsizetype>(Frame::kBytesPerLine), QImage::Format_RGB32) {
  if (host.frame().order() != kWindowPixelOrder) {
    throw std::invalid_argument("the window's host keeps its frame in another pixel order");
  }
  setWindowIcon(player_icon());

  file_ = menuBar()->addMenu(QStringLiteral("&File"));
  // F2 is shown beside Start; the host makes it Start, as a key of the playfield.
  start_ = file_->addAction(QStringLiteral("&Start\tF2"));
  stop_ = file_->addAction(QStringLiteral("S&top"));
  exit_ = file_->addAction(QStringLiteral("&Exit"));
  connect(start_, &QAction::triggered, this, [this] { menuClick(MenuCommand::Start); });
  connect(stop_, &QAction::triggered, this, [this] { menuClick(MenuCommand::Stop); });
  connect(exit_, &QAction::triggered, this, [this] { menuClick(MenuCommand::Exit); });

  view_ = new PlayfieldView(*this);
  setCentralWidget(view_);
  view_->setFocus();

  // A repeating timer: while the game ticks at a steady rate it is left
  // running, not armed afresh at every wake.
  wake_.setTimerType(Qt::PreciseTimer);
  connect(&wake_, &QTimer::timeout, this, [this] {
    wake_at_ += wake_.interval();
    advanceToClock();
  });

  // The first frame is painted whole.
  host_.take_damage();
  syncMenu();
  rearm();
}

GameWindow::~GameWindow() {
  // The playfield goes first, while this window is still whole: taking the
  // focus away from it on the way out reaches focusLost().
  stopped_ = true;
  delete view_;
}

QWidget* GameWindow::playfield() const { return view_; }

void GameWindow::setWholeScales(bool whole_only) {
  if (whole_only == whole_only_) return;
  whole_only_ = whole_only;
  view_->update();
}

void GameWindow::showCentred() {
  resize(sizeHint());
  if (const QScreen* s = screen()) {
    const QRect avail = s->availableGeometry();
    move(avail.center() - QPoint(width() / 2, height() / 2));
  }
  show();
  view_->setFocus();
}

QImage GameWindow::render() {
  // Drawn afresh, not the frame on screen: what the screen should show.
  Frame fresh;
  fresh.paint(host_.session(), kPlayfieldRect);
  QImage img = QImage(fresh.pixels(), Frame::kWidth, Frame::kHeight,
                      static_cast<qsizetype>(Frame::kBytesPerLine), QImage::Format_RGBX8888)
                   .convertToFormat(QImage::Format_RGB32);
  QPainter p(&img);
  paintLabels(p, qrect(kPlayfieldRect));
  return img;
}

void GameWindow::paintLabels(QPainter& p, const QRegion& where) {
  // The painter is in playfield pixels and scales the faces with the rest.
  for (const LabelView& l : host_.labels(pixel_rect(where.boundingRect()), 1.0)) {
    const QRect box = qrect(l.box);
    if (!where.intersects(box)) continue;
    const auto face =
        std::make_tuple(static_cast<int>(std::lround(l.font_pixels)), l.bold, l.italic);
    auto font = fonts_.find(face);
    if (font == fonts_.end()) {
      font = fonts_.emplace(face, label_font(std::get<0>(face), l.bold, l.italic)).first;
    }
    p.fillRect(box, Qt::black);
    p.setFont(font->second);
    p.setPen(qcolour(l.colour));
    // The text stays inside its box, also where a glyph overhangs it.
    p.save();
    p.setClipRect(box, Qt::IntersectClip);
    p.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
               QString::fromUtf8(l.caption.data(), static_cast<qsizetype>(l.caption.size())));
    p.restore();
  }
}

void GameWindow::painted() {
  if (first_paint_) {
    auto hook = std::move(first_paint_);
    first_paint_ = nullptr;
    hook();
  }
}

void GameWindow::advanceToClock() {
  if (stopped_) return;
  host_.advance_to(clock_());
  afterEvent();
}

void GameWindow::playReplay(std::unique_ptr<zorbin::ScriptReader> script,
                            std::function<void()> done) {
  if (stopped_) return;
  host_.play(std::move(script), clock_(), std::move(done));
  afterEvent();
}

void GameWindow::closeProgram() {
  if (stopped_) return;
  host_.close(clock_());
  endProgram();
}

void GameWindow::afterEvent() {
  if (stopped_) return;
  if (host_.ended()) {
    endProgram();
    return;
  }
  rearm();
  syncMenu();
  noticeChanges();
}

void GameWindow::rearm() {
  const auto next = host_.next_wake();
  if (stopped_ || !next) {
    wake_.stop();
    return;
  }
  // Still running toward the next wake: it goes on as it is.
  if (wake_.isActive() && *next == wake_at_) return;
  const std::int64_t now = clock_();
  const std::int64_t delay =
      std::min<std::int64_t>(std::max<std::int64_t>(0, *next - now), INT_MAX);
  wake_.start(static_cast<int>(delay));
  wake_at_ = now + delay;
}

void GameWindow::syncMenu() {
  if (std::string title = host_.title(); title != shown_title_) {
    setWindowTitle(QString::fromStdString(title));
    shown_title_ = std::move(title);
  }
  const MenuState m = host_.menu_state();
  if (m == shown_menu_) return;
  shown_menu_ = m;
  file_->menuAction()->setEnabled(m.file);
  start_->setEnabled(m.start);
  stop_->setEnabled(m.stop);
  exit_->setEnabled(m.exit);
}

const QImage& GameWindow::scaledTo(int width, int height) {
  if (!scaled_ || scaled_->width() != width || scaled_->height() != height) {
    scaled_.emplace(width, height, host_.frame().pixels());
    scaled_image_ = QImage(scaled_->pixels(), width, height,
                           static_cast<qsizetype>(scaled_->bytes_per_line()), QImage::Format_RGB32);
  }
  return scaled_image_;
}

void GameWindow::noticeChanges() {
  QRegion dirty;
  for (const PixelRect& r : host_.take_damage()) {
    if (scaled_) scaled_->update(host_.frame().pixels(), r);
    dirty += qrect(r);
  }
  if (dirty.isEmpty()) return;
  ++repaints_;
  // Pictures alone go straight to the screen. Where a label stands (with
  // the screen's pixel of margin, two playfield pixels at the smallest
  // scale) the paint event draws it over them, and the whole event waits
  // for it: the screen never shows half an event.
  const auto& labels = host_.labels(pixel_rect(dirty.boundingRect()), 1.0);
  const bool near_label = std::any_of(labels.begin(), labels.end(), [&](const LabelView& l) {
    return dirty.intersects(qrect(l.box).adjusted(-2, -2, 2, 2));
  });
  if (near_label || !view_->blitPlayfield(dirty)) view_->updatePlayfield(dirty);
}

void GameWindow::menuClick(MenuCommand command) {
  if (stopped_) return;
  host_.menu(command, clock_());
  afterEvent();
}

bool GameWindow::screenKey(const QKeyEvent& event, bool press) {
  // F11 and Alt+Enter switch full screen on and off; Escape leaves it,
  // and only then is Escape not a key of the game. The release of a key
  // taken here is taken too.
  const int key = event.key();
  const bool alt_enter =
      (key == Qt::Key_Return || key == Qt::Key_Enter) && (event.modifiers() & Qt::AltModifier);
  if (!press) {
    const auto taken = std::find(screen_keys_.begin(), screen_keys_.end(), key);
    if (taken == screen_keys_.end()) return false;
    if (!event.isAutoRepeat()) screen_keys_.erase(taken);
    return true;
  }
  if (event.isAutoRepeat() &&
      std::find(screen_keys_.begin(), screen_keys_.end(), key) != screen_keys_.end()) {
    return true;
  }
  if (key == Qt::Key_F11 || alt_enter) {
    setFullScreen(!full_screen_);
  } else if (key == Qt::Key_Escape && full_screen_) {
    setFullScreen(false);
  } else {
    return false;
  }
  if (std::find(screen_keys_.begin(), screen_keys_.end(), key) == screen_keys_.end()) {
    screen_keys_.push_back(key);
  }
  return true;
}

void GameWindow::setFullScreen(bool on) {
  if (on == full_screen_) return;
  // Kept here: with no window manager the window system's state of the
  // window may read back as normal.
  full_screen_ = on;
  if (on) {
    was_maximized_ = isMaximized();
    windowed_ = geometry();
    // Without a window manager to do it, the window covers its screen itself.
    if (const QScreen* s = screen()) setGeometry(s->geometry());
    showFullScreen();
  } else if (was_maximized_) {
    showMaximized();
  } else {
    showNormal();
    setGeometry(windowed_);
  }
  view_->setFocus();
}

void GameWindow::keyPressed(const QKeyEvent& event) {
  if (stopped_ || screenKey(event, true)) return;
  const int code = key_code(event.key(), event.modifiers());
  if (stopped_ || code == 0) return;
  host_.key_down(InputSource::Keyboard, code, clock_());
  afterEvent();
}

void GameWindow::keyReleased(const QKeyEvent& event) {
  // The window system's auto-repeat sends a release before every repeated
  // press: only a real release lets go of the key.
  if (stopped_ || screenKey(event, false)) return;
  const int code = key_code(event.key(), event.modifiers());
  if (stopped_ || event.isAutoRepeat() || code == 0) return;
  host_.key_up(InputSource::Keyboard, code, clock_());
  afterEvent();
}

void GameWindow::gamepadKey(int code, bool down) {
  if (stopped_) return;
  if (down) {
    host_.key_down(InputSource::Gamepad, code, clock_());
  } else {
    host_.key_up(InputSource::Gamepad, code, clock_());
  }
  afterEvent();
}

void GameWindow::focusLost() {
  if (stopped_) return;
  host_.focus_lost(clock_());
  afterEvent();
}

void GameWindow::endProgram() {
  stopped_ = true;
  wake_.stop();
  hide();
  QCoreApplication::quit();
}

void GameWindow::closeEvent(QCloseEvent* event) {
  // Closing the window ends the program; no handler of the form runs.
  event->accept();
  closeProgram();
}

}  // namespace zorbin
