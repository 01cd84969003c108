#include "window/game_window.h"

#include <QAction>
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
#include <algorithm>
#include <climits>
#include <cmath>
#include <string_view>
#include <utility>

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
  void updatePlayfield(const QRegion& dirty) {
    const QRectF t = target();
    const double sx = t.width() / kPlayfieldWidth;
    const double sy = t.height() / kPlayfieldHeight;
    QRegion on_screen;
    for (const QRect& d : dirty) {
      // A pixel more all round covers the rounding of the scaled edges.
      on_screen += QRectF(t.x() + d.x() * sx, t.y() + d.y() * sy, d.width() * sx, d.height() * sy)
                       .toAlignedRect()
                       .adjusted(-1, -1, 1, 1);
    }
    update(on_screen);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    const QImage& frame = owner_.frame();
    const QRectF t = target();
    const QRect inside = t.toAlignedRect();
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // The pictures, scaled with crisp pixels, one damaged place at a time.
    for (const QRect& r : event->region()) {
      p.setClipRect(r);
      if (!inside.contains(r)) p.fillRect(r, Qt::black);
      p.drawImage(t, frame);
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
  // Where the playfield goes, scaled to fit in whole device pixels so every
  // pixel of the playfield maps to a block of the screen's, centred.
  QRectF target() const {
    const qreal dpr = devicePixelRatioF();
    const double dw = width() * dpr;
    const double dh = height() * dpr;
    const double scale = std::min(dw / kPlayfieldWidth, dh / kPlayfieldHeight);
    const double tw = std::max(1.0, std::round(kPlayfieldWidth * scale));
    const double th = std::max(1.0, std::round(kPlayfieldHeight * scale));
    const double x = std::floor((dw - tw) / 2);
    const double y = std::floor((dh - th) / 2);
    return QRectF(x / dpr, y / dpr, tw / dpr, th / dpr);
  }

  GameWindow& owner_;
};

GameWindow::GameWindow(Host& host, Clock clock)
    : host_(host),
      clock_(std::move(clock)),
      frame_(Frame::kWidth, Frame::kHeight, QImage::Format_RGB32) {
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

  wake_.setSingleShot(true);
  wake_.setTimerType(Qt::PreciseTimer);
  connect(&wake_, &QTimer::timeout, this, [this] { advanceToClock(); });

  // The first frame is painted whole.
  for (const PixelRect& r : host_.take_damage()) copyFrame(r);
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
  const std::int64_t delay = std::max<std::int64_t>(0, *next - clock_());
  wake_.start(static_cast<int>(std::min<std::int64_t>(delay, INT_MAX)));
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

void GameWindow::copyFrame(const PixelRect& place) {
  // The host's bytes in the toolkit's own pixel format, which it draws
  // scaled without converting the whole image first.
  const std::uint8_t* from = host_.frame().pixels();
  for (int y = place.y; y < place.y + place.height; ++y) {
    const std::uint8_t* p = from + static_cast<std::size_t>(y) * Frame::kBytesPerLine +
                            static_cast<std::size_t>(place.x) * 4;
    auto* to = reinterpret_cast<QRgb*>(frame_.scanLine(y)) + place.x;
    for (int x = 0; x < place.width; ++x, p += 4) *to++ = qRgb(p[0], p[1], p[2]);
  }
}

void GameWindow::noticeChanges() {
  QRegion dirty;
  for (const PixelRect& r : host_.take_damage()) {
    copyFrame(r);
    dirty += qrect(r);
  }
  if (dirty.isEmpty()) return;
  ++repaints_;
  view_->updatePlayfield(dirty);
}

void GameWindow::menuClick(MenuCommand command) {
  if (stopped_) return;
  host_.menu(command, clock_());
  afterEvent();
}

void GameWindow::keyPressed(const QKeyEvent& event) {
  const int code = key_code(event.key(), event.modifiers());
  if (stopped_ || code == 0) return;
  host_.key_down(InputSource::Keyboard, code, clock_());
  afterEvent();
}

void GameWindow::keyReleased(const QKeyEvent& event) {
  // The window system's auto-repeat sends a release before every repeated
  // press: only a real release lets go of the key.
  const int code = key_code(event.key(), event.modifiers());
  if (stopped_ || event.isAutoRepeat() || code == 0) return;
  host_.key_up(InputSource::Keyboard, code, clock_());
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
