#include "playfield/window/game_window.h"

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

namespace zorbin {

int key_code(int qt_key, Qt::KeyboardModifiers modifiers) {
  if (qt_key == 0) return 0;
  if (qt_key >= Qt::Key_A && qt_key <= Qt::Key_Z) return qt_key;  // upper-case ASCII
  const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
  if (qt_key >= Qt::Key_0 && qt_key <= Qt::Key_9) {
    return keypad ? 96 + (qt_key - Qt::Key_0) : qt_key;
  }
  if (qt_key >= Qt::Key_F1 && qt_key <= Qt::Key_F24) return 112 + (qt_key - Qt::Key_F1);
  if (keypad) {
    switch (qt_key) {
      case Qt::Key_Asterisk:
        return 106;
      case Qt::Key_Plus:
        return 107;
      case Qt::Key_Minus:
        return 109;
      case Qt::Key_Period:
      case Qt::Key_Comma:
        return 110;
      case Qt::Key_Slash:
        return 111;
      default:
        break;
    }
  }
  switch (qt_key) {
    case Qt::Key_Left:
      return 37;
    case Qt::Key_Up:
      return 38;
    case Qt::Key_Right:
      return 39;
    case Qt::Key_Down:
      return 40;
    case Qt::Key_Space:
      return 32;

    case Qt::Key_Backspace:
      return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return 9;
    case Qt::Key_Clear:
      return 12;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return 13;
    case Qt::Key_Shift:
      return 16;
    case Qt::Key_Control:
      return 17;
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
      return 18;
    case Qt::Key_Pause:
      return 19;
    case Qt::Key_CapsLock:
      return 20;
    case Qt::Key_Escape:
      return 27;
    case Qt::Key_PageUp:
      return 33;
    case Qt::Key_PageDown:
      return 34;
    case Qt::Key_End:
      return 35;
    case Qt::Key_Home:
      return 36;
    case Qt::Key_Print:
      return 44;
    case Qt::Key_Insert:
      return 45;
    case Qt::Key_Delete:
      return 46;
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
      return 91;
    case Qt::Key_Super_R:
      return 92;
    case Qt::Key_Menu:
      return 93;
    case Qt::Key_NumLock:
      return 144;
    case Qt::Key_ScrollLock:
      return 145;

    // Shifted digits arrive as their symbols; the key is the digit's.
    case Qt::Key_ParenRight:
      return '0';
    case Qt::Key_Exclam:
      return '1';
    case Qt::Key_At:
      return '2';
    case Qt::Key_NumberSign:
      return '3';
    case Qt::Key_Dollar:
      return '4';
    case Qt::Key_Percent:
      return '5';
    case Qt::Key_AsciiCircum:
      return '6';
    case Qt::Key_Ampersand:
      return '7';
    case Qt::Key_Asterisk:
      return '8';
    case Qt::Key_ParenLeft:
      return '9';

    // Punctuation keys of the US layout, plain and shifted.
    case Qt::Key_Semicolon:
    case Qt::Key_Colon:
      return 186;
    case Qt::Key_Equal:
    case Qt::Key_Plus:
      return 187;
    case Qt::Key_Comma:
    case Qt::Key_Less:
      return 188;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
      return 189;
    case Qt::Key_Period:
    case Qt::Key_Greater:
      return 190;
    case Qt::Key_Slash:
    case Qt::Key_Question:
      return 191;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde:
      return 192;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft:
      return 219;
    case Qt::Key_Backslash:
    case Qt::Key_Bar:
      return 220;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight:
      return 221;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl:
      return 222;
    default:
      break;
  }
  // Any other key keeps the low 16 bits of its Qt code, unless those would
  // read as an arrow or the space bar.
  const int code = qt_key & 0xFFFF;
  if (code == 32 || (code >= 37 && code <= 40)) return 255;
  return code;
}

namespace {

int floor_div(std::int32_t twips, int per) {
  return static_cast<int>(std::floor(static_cast<double>(twips) / per));
}

QColor qcolour(Rgb c) { return QColor(c.r, c.g, c.b); }

QImage tile(Picture p) {
  QImage img(kPictureSize, kPictureSize, QImage::Format_RGB32);
  for (int y = 0; y < kPictureSize; ++y) {
    for (int x = 0; x < kPictureSize; ++x) img.setPixel(x, y, 0xFF000000u | pixel(p, x, y));
  }
  return img;
}

// The player's set A, 34 x 34, the black around him left clear, drawn
// large with crisp pixels.
QIcon player_icon() {
  QImage figure(2 * kPictureSize, 2 * kPictureSize, QImage::Format_ARGB32);
  figure.fill(Qt::transparent);
  const std::array<Picture, 4> quarters = {Picture::Oma1, Picture::Oma2, Picture::Oma3,
                                           Picture::Oma4};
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
  QIcon icon;
  for (int scale : {1, 2, 4, 8}) {
    icon.addPixmap(QPixmap::fromImage(
        figure.scaled(figure.size() * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation)));
  }
  return icon;
}

// The labels' typeface: the heavy face they were designed for where it is
// installed, otherwise a bold sans from the system.
QFont label_font(const LabelStyle& style) {
  static const bool have_black = QFontDatabase::families().contains(QStringLiteral("Arial Black"));
  QFont font(have_black ? QStringLiteral("Arial Black") : QStringLiteral("DejaVu Sans"));
  font.setStyleHint(QFont::SansSerif);
  // Points at 96 dots per inch, the density of 15 twips to a pixel.
  font.setPixelSize(static_cast<int>(std::lround(style.points * 96.0 / 72.0)));
  font.setWeight(have_black ? QFont::Black : (style.bold ? QFont::Bold : QFont::Normal));
  font.setItalic(style.italic);
  return font;
}

// The pixels of a picture placed at (left, top) twips.
QRect picture_rect(std::int32_t left, std::int32_t top) {
  return QRect(floor_div(left, kTwipsPerPixel), floor_div(top, kTwipsPerPixel), kPictureSize,
               kPictureSize);
}

QRect label_box(const LabelStyle& s) {
  const int left = floor_div(s.left, kTwipsPerPixel);
  const int top = floor_div(s.top, kTwipsPerPixel);
  const int right = floor_div(s.left + s.width, kTwipsPerPixel);
  const int bottom = floor_div(s.top + s.height, kTwipsPerPixel);
  return QRect(left, top, right - left, bottom - top);
}

}  // namespace

// The client area: the playfield scaled to fit, centred on black. It holds
// the keyboard for the form.
class PlayfieldView : public QWidget {
 public:
  explicit PlayfieldView(GameWindow& owner) : QWidget(&owner), owner_(owner) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(1, 1);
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
  void paintEvent(QPaintEvent*) override {
    const QImage& frame = owner_.frame();
    // Qt clips the painting to the region that needs it.
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(target(), frame);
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

GameWindow::GameWindow(Frmzorbin& form, Clock clock) : form_(form), clock_(std::move(clock)) {
  setWindowTitle(QStringLiteral("Zorbin Remake"));

  for (int k = 0; k < static_cast<int>(Picture::Count); ++k) {
    tiles_[static_cast<std::size_t>(k)] = tile(static_cast<Picture>(k));
  }
  setWindowIcon(player_icon());

  std::size_t n = 0;
  for_each_label(std::as_const(form_),
                 [&](std::string_view, const Label& l) { fonts_[n++] = label_font(l.style); });

  file_ = menuBar()->addMenu(QStringLiteral("&File"));
  start_ = file_->addAction(QStringLiteral("&Start"));
  start_->setShortcut(QKeySequence(Qt::Key_F2));
  stop_ = file_->addAction(QStringLiteral("S&top"));
  exit_ = file_->addAction(QStringLiteral("&Exit"));
  connect(start_, &QAction::triggered, this,
          [this] { menuClick(&Frmzorbin::mnustart_Click, form_.mnustart); });
  connect(stop_, &QAction::triggered, this,
          [this] { menuClick(&Frmzorbin::mnustop_Click, form_.mnustop); });
  connect(exit_, &QAction::triggered, this,
          [this] { menuClick(&Frmzorbin::mnuexit_Click, form_.mnuexit); });

  view_ = new PlayfieldView(*this);
  setCentralWidget(view_);
  view_->setFocus();

  wake_.setSingleShot(true);
  wake_.setTimerType(Qt::PreciseTimer);
  connect(&wake_, &QTimer::timeout, this, [this] { advanceToClock(); });

  for_each_image(std::as_const(form_), [&](std::string_view, int, const Image& im) {
    shown_images_.push_back({im.Left, im.Top, im.Visible});
  });
  for_each_label(std::as_const(form_), [&](std::string_view, const Label& l) {
    shown_labels_.emplace_back(l.Caption, l.Visible);
  });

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

QImage GameWindow::render() const {
  QImage img(kPlayfieldWidth, kPlayfieldHeight, QImage::Format_RGB32);
  img.fill(Qt::black);
  QPainter p(&img);
  paintControls(p, img.rect());
  return img;
}

void GameWindow::paintControls(QPainter& p, const QRect& clip) const {
  // Controls in drawing order: scenery, houses and mines, the lift, the
  // enemies, the player; the labels last.
  for_each_image(form_, [&](std::string_view, int, const Image& im) {
    if (!im.Visible) return;
    const QRect place = picture_rect(im.Left, im.Top);
    if (!clip.intersects(place)) return;
    p.drawImage(place.topLeft(), tiles_[static_cast<std::size_t>(im.picture)]);
  });
  std::size_t n = 0;
  for_each_label(form_, [&](std::string_view, const Label& l) {
    const QFont& font = fonts_[n++];
    if (!l.Visible) return;
    const QRect box = label_box(l.style);
    if (!clip.intersects(box)) return;
    p.fillRect(box, Qt::black);
    p.setFont(font);
    p.setPen(qcolour(l.style.colour));
    // Text drawn into a box is clipped to it.
    p.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
               QString::fromStdString(l.Caption));
  });
}

const QImage& GameWindow::frame() {
  if (frame_.isNull()) {
    frame_ = render();
  } else if (!stale_.isEmpty()) {
    // Only where something changed: black, then what reaches into it.
    QPainter p(&frame_);
    p.setClipRegion(stale_);
    const QRect bounds = stale_.boundingRect();
    p.fillRect(bounds, Qt::black);
    paintControls(p, bounds);
  }
  stale_ = QRegion();
  return frame_;
}

void GameWindow::painted() {
  if (first_paint_) {
    auto hook = std::move(first_paint_);
    first_paint_ = nullptr;
    hook();
  }
}

void GameWindow::advance() {
  if (stopped_ || form_.ended()) return;
  std::int64_t t = std::max(clock_() - offset_, form_.now());
  if (const auto next = form_.next_wake()) {
    // After a stall, keep only the last few periods of the backlog.
    std::int32_t period = INT32_MAX;
    for (int k = 2; k <= 5; ++k) {
      const Timer& tm = form_.timer(k);
      if (tm.fires()) period = std::min(period, tm.period());
    }
    const std::int64_t limit = static_cast<std::int64_t>(kMaxLagPeriods) * period;
    if (t - *next > limit) {
      offset_ += t - *next - limit;
      t = *next + limit;
    }
  }
  while (const auto n = form_.next_due(t)) {
    form_.begin_tick(*n);
    form_.fire_timer(*n);
    if (form_.ended()) return;
  }
  form_.set_now(t);
}

void GameWindow::advanceToClock() {
  advance();
  afterEvent();
}

void GameWindow::afterEvent() {
  if (stopped_) return;
  if (form_.ended()) {
    endProgram();
    return;
  }
  rearm();
  syncMenu();
  noticeChanges();
}

void GameWindow::rearm() {
  const auto next = form_.next_wake();
  if (stopped_ || !next) {
    wake_.stop();
    return;
  }
  const std::int64_t delay = std::max<std::int64_t>(0, *next + offset_ - clock_());
  wake_.start(static_cast<int>(std::min<std::int64_t>(delay, INT_MAX)));
}

void GameWindow::syncMenu() {
  file_->menuAction()->setEnabled(form_.mnufile.Enabled);
  start_->setEnabled(form_.mnustart.Enabled);
  stop_->setEnabled(form_.mnustop.Enabled);
  exit_->setEnabled(form_.mnuexit.Enabled);
}

void GameWindow::noticeChanges() {
  // What changed on screen: a picture's old and new places, a label's box.
  QRegion dirty;
  std::size_t n = 0;
  for_each_image(std::as_const(form_), [&](std::string_view, int, const Image& im) {
    ImageLook& seen = shown_images_[n++];
    if (seen.left != im.Left || seen.top != im.Top || seen.visible != im.Visible) {
      if (seen.visible) dirty += picture_rect(seen.left, seen.top);
      if (im.Visible) dirty += picture_rect(im.Left, im.Top);
      seen = {im.Left, im.Top, im.Visible};
    }
  });
  n = 0;
  for_each_label(std::as_const(form_), [&](std::string_view, const Label& l) {
    auto& seen = shown_labels_[n++];
    if (seen.first != l.Caption || seen.second != l.Visible) {
      if (seen.second || l.Visible) dirty += label_box(l.style);
      seen = {l.Caption, l.Visible};
    }
  });
  if (dirty.isEmpty()) return;
  stale_ += dirty;
  ++repaints_;
  view_->updatePlayfield(dirty);
}

void GameWindow::menuClick(void (Frmzorbin::*click)(), const Switch& item) {
  if (stopped_) return;
  advance();
  if (!form_.ended() && item.Enabled) (form_.*click)();
  afterEvent();
}

void GameWindow::keyPressed(const QKeyEvent& event) {
  // F2 belongs to the Start item, also while it is disabled.
  if (stopped_ || event.key() == Qt::Key_F2) return;
  const int code = key_code(event.key(), event.modifiers());
  if (code == 0) return;
  advance();
  held_.insert(code);
  if (!form_.ended() && form_.Pic1.Enabled) deliverKeyDown(code);
  afterEvent();
}

void GameWindow::keyReleased(const QKeyEvent& event) {
  // The window system's auto-repeat sends a release before every repeated
  // press: only a real release lets go of the key.
  if (stopped_ || event.isAutoRepeat() || event.key() == Qt::Key_F2) return;
  const int code = key_code(event.key(), event.modifiers());
  if (code == 0) return;
  advance();
  held_.erase(code);
  if (!form_.ended() && form_.Pic1.Enabled) deliverKeyUp(code);
  afterEvent();
}

void GameWindow::focusLost() {
  if (stopped_ || held_.empty()) return;
  advance();
  const std::set<int> held = std::exchange(held_, {});
  for (int code : held) {
    if (form_.ended() || !form_.Pic1.Enabled) break;
    deliverKeyUp(code);
  }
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
  if (!stopped_) endProgram();
}

}  // namespace zorbin
