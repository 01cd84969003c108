// The desktop window: Qt's key, menu, focus and close events go to the
// session, the session's draw list comes back as pixels, and one timer is
// armed at the session's next wake. It keeps no game state of its own.
#pragma once

#include <QFont>
#include <QImage>
#include <QMainWindow>
#include <QRegion>
#include <QTimer>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>

#include "session/session.h"
#include "recording/replay.h"
#include "window/key_map.h"

class QAction;
class QCloseEvent;
class QKeyEvent;
class QMenu;
class QPainter;

namespace zorbin {

class PlayfieldView;

class GameWindow : public QMainWindow {
 public:
  // Milliseconds of the host clock: the session's clock reads 0 at Load.
  using Clock = std::function<std::int64_t()>;

  GameWindow(Session& session, Clock clock);
  ~GameWindow() override;

  // Shows the window centred on its screen.
  void showCentred();

  // The playfield at 1x, 650 x 505, as the form stands now.
  QImage render() const;

  // Runs the session up to the host clock and re-arms the wake-up: what the
  // window does when its timer fires.
  void advanceToClock();

  QWidget* playfield() const;
  QMenu* fileMenu() const { return file_; }
  QAction* startAction() const { return start_; }
  QAction* stopAction() const { return stop_; }
  QAction* exitAction() const { return exit_; }

  bool wakeArmed() const { return wake_.isActive(); }
  int wakeInterval() const { return wake_.interval(); }
  // How many times the window saw the screen change and asked for a repaint.
  int repaints() const { return repaints_; }
  // True once the program is ending: nothing reaches the session any more.
  bool stopped() const { return stopped_; }

  // Plays a recording at its own pace: until it is done the player's keys
  // and menu do nothing but Exit; then `done` runs and the game goes on.
  void playReplay(Replay& replay, std::function<void()> done);
  bool replaying() const { return replay_ && !replay_->done(); }

  // Ends the program as the close button does, the session brought up to
  // the clock first (SIGTERM, SIGINT).
  void closeProgram();

  // Called once, after the first paint of the playfield.
  void setFirstPaintHook(std::function<void()> hook) { first_paint_ = std::move(hook); }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  friend class PlayfieldView;

  // Brings the session (or the replay) up to the host clock.
  void advance();
  void afterEvent();
  // Ends the program at once: the window goes and the event loop quits.
  void endProgram();
  void rearm();
  void syncMenu();
  void noticeChanges();
  void menuClick(MenuCommand command);

  void keyPressed(const QKeyEvent& event);
  void keyReleased(const QKeyEvent& event);
  void focusLost();

  // The playfield's pictures at 1x, brought up to date where the screen
  // changed; the labels are drawn over them at the screen's resolution.
  const QImage& frame();
  // Draw the pictures (on black), or the labels, that reach into the place
  // (playfield pixels), in drawing order.
  void paintPicturesInto(QImage& img, const QRect& place) const;
  void paintLabels(QPainter& p, const QRegion& where) const;
  void painted();

  Session& session_;
  Clock clock_;
  QTimer wake_;

  PlayfieldView* view_ = nullptr;
  QMenu* file_ = nullptr;
  QAction* start_ = nullptr;
  QAction* stop_ = nullptr;
  QAction* exit_ = nullptr;

  std::array<QImage, static_cast<std::size_t>(Picture::Count)> tiles_;
  // Each label's font, made once.
  mutable std::unordered_map<const LabelStyle*, QFont> fonts_;

  QImage frame_;
  // Where frame_ no longer shows the controls, in playfield pixels.
  QRegion stale_;
  int repaints_ = 0;
  mutable DrawList draw_;

  // The menu's states as last shown; none yet before the first sync.
  std::optional<MenuState> shown_menu_;
  Replay* replay_ = nullptr;
  std::function<void()> replay_done_;
  bool stopped_ = false;
  std::function<void()> first_paint_;
};

}  // namespace zorbin
