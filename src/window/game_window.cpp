#include "window/game_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QProxyStyle>
#include <QScreen>
#include <QShortcut>
#include <QStyleFactory>
#include <QWidget>
#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "host/scale.h"
#include "playfield/key_codes.h"
#include "window/icon.h"
#include "window/key_config.h"
#include "window/keys_dialog.h"
#include "window/label_painter.h"
#include "window/playfield_view.h"

namespace zorbin {

namespace {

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

// The toolkit's style, but for a menu bar that Alt alone does not enter.
class MenuBarStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returned) const override {
    if (hint == QStyle::SH_MenuBar_AltKeyNavigation) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returned);
  }
};

QRect qrect(const PixelRect& r) { return QRect(r.x, r.y, r.width, r.height); }

PixelRect pixel_rect(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

}  // namespace

GameWindow::GameWindow(Host& host, Clock clock)
    : host_(host),
      clock_(std::move(clock)),
      frame_(host.frame().pixels(), Frame::kWidth, Frame::kHeight,
             static_cast<qsizetype>(Frame::kBytesPerLine), QImage::Format_RGB32) {
  if (host.frame().order() != kWindowPixelOrder) {
    throw std::invalid_argument("the window's host keeps its frame in another pixel order");
  }
  setWindowIcon(player_icon());

  // The menu bar never takes the keyboard from the game: Alt alone is a
  // key of the game, and a menu left with Escape leaves the menu bar as a
  // click would (Alt+F still opens File).
  auto* menu_style = new MenuBarStyle(QStyleFactory::create(QApplication::style()->name()));
  menu_style->setParent(menuBar());
  menuBar()->setStyle(menu_style);
  file_ = menuBar()->addMenu(QStringLiteral("&File"));
  // F2 is shown beside Start; the host makes it Start.
  start_ = file_->addAction(QStringLiteral("&Start\tF2"));
  stop_ = file_->addAction(QStringLiteral("S&top"));
  exit_ = file_->addAction(QStringLiteral("&Exit"));
  connect(start_, &QAction::triggered, this, [this] { menuClick(MenuCommand::Start); });
  connect(stop_, &QAction::triggered, this, [this] { menuClick(MenuCommand::Stop); });
  connect(exit_, &QAction::triggered, this, [this] { menuClick(MenuCommand::Exit); });
  // F2 is a shortcut of the window: it reaches the host from wherever the
  // window's keyboard is, as the keyboard's key, its release as any key's.
  auto* start_key = new QShortcut(QKeySequence(Qt::Key_F2), this);
  connect(start_key, &QShortcut::activated, this, [this] {
    if (stopped_) return;
    host_.key_down(InputSource::Keyboard, kKeyF2, clock_());
    afterEvent();
  });
  // The second menu, beside the game's own: the pause (P and the Pause
  // key, shown beside it, are keys of the window, as F2 is).
  game_ = menuBar()->addMenu(QStringLiteral("&Game"));
  pause_ = game_->addAction(QStringLiteral("&Pause\tP"));
  pause_->setCheckable(true);
  connect(pause_, &QAction::triggered, this, [this] { togglePause(); });
  keys_action_ = game_->addAction(QStringLiteral("&Keys..."));
  connect(keys_action_, &QAction::triggered, this, [this] { openKeys(); });
  keys_ = load_keys();
  // However a menu closes, the playfield has the keyboard after it.
  for (QMenu* menu : {file_, game_}) {
    connect(menu, &QMenu::aboutToHide, this, [this] {
      if (!stopped_) view_->setFocus(Qt::PopupFocusReason);
    });
  }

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
  paint_labels(p, host_.labels(pixel_rect(where.boundingRect()), 1.0), where, fonts_);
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
  syncPause();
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

void GameWindow::syncPause() { pause_->setChecked(host_.paused()); }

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
  // Pictures alone go straight to the screen. Where a label stands, or
  // lies within the screen's pixel of margin around a change (two
  // playfield pixels at the smallest scale), the paint event draws it over
  // them, and the whole event waits for it: the screen never shows half an
  // event.
  constexpr int kMargin = 2;
  const QRect reach = dirty.boundingRect().adjusted(-kMargin, -kMargin, kMargin, kMargin);
  const auto& labels = host_.labels(pixel_rect(reach), 1.0);
  const bool near_label = std::any_of(labels.begin(), labels.end(), [&](const LabelView& l) {
    return dirty.intersects(qrect(l.box).adjusted(-kMargin, -kMargin, kMargin, kMargin));
  });
  if (near_label || !view_->blitPlayfield(dirty)) view_->updatePlayfield(dirty);
}

void GameWindow::menuClick(MenuCommand command) {
  if (stopped_) return;
  host_.menu(command, clock_());
  afterEvent();
}

void GameWindow::togglePause() {
  if (stopped_) return;
  host_.toggle_pause(InputSource::Keyboard, clock_());
  afterEvent();
}

void GameWindow::pauseGame() {
  if (stopped_ || host_.paused()) return;
  host_.pause(InputSource::Keyboard, clock_());
  afterEvent();
}

void GameWindow::openKeys() {
  if (stopped_) return;
  pauseGame();
  if (keys_dialog_) {
    keys_dialog_->activateWindow();
    return;
  }
  keys_dialog_ = new KeysDialog(keys_, this);
  keys_dialog_->setAttribute(Qt::WA_DeleteOnClose);
  connect(keys_dialog_, &QDialog::accepted, this, [this] { keysChosen(keys_dialog_->keys()); });
  connect(keys_dialog_, &QDialog::finished, this, [this] {
    if (!stopped_) view_->setFocus();
  });
  keys_dialog_->open();
}

void GameWindow::keysChosen(const KeyMap& keys) {
  keys_ = keys;
  if (const auto error = save_keys(keys_)) {
    auto* box = new QMessageBox(
        QMessageBox::Warning, QStringLiteral("Keys not kept"),
        QString::fromStdString(*error) + QStringLiteral(": they play until the program ends."),
        QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("keysNotKept"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
  }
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
  // Full screen shows the playfield only; the game's keys (F2, P) still
  // reach it, and leaving full screen brings the menu bar back.
  menuBar()->setVisible(!on);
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
  if (is_pause_key(event.key())) {
    // Each press pauses or goes on; its repeats do nothing more.
    if (!event.isAutoRepeat()) togglePause();
    return;
  }
  const int code = keys_.code(event.key(), event.modifiers());
  if (stopped_ || code == 0) return;
  host_.key_down(InputSource::Keyboard, code, clock_());
  afterEvent();
}

void GameWindow::keyReleased(const QKeyEvent& event) {
  // The window system's auto-repeat sends a release before every repeated
  // press: only a real release lets go of the key.
  if (stopped_ || screenKey(event, false) || is_pause_key(event.key())) return;
  const int code = keys_.code(event.key(), event.modifiers());
  if (stopped_ || event.isAutoRepeat() || code == 0) return;
  host_.key_up(InputSource::Keyboard, code, clock_());
  afterEvent();
}

void GameWindow::gamepad(const PadState& state) {
  if (!stopped_ && host_.pad(state, clock_())) afterEvent();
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

void GameWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // Minimised, the game waits for the player: it pauses, and goes on only
  // when the player says so.
  if (event->type() == QEvent::WindowStateChange && isMinimized()) pauseGame();
}

void GameWindow::closeEvent(QCloseEvent* event) {
  // Closing the window ends the program; no handler of the form runs.
  event->accept();
  closeProgram();
}

}  // namespace zorbin
