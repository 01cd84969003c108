// The desktop window: paints the form model, turns Qt's key and menu events
// into the form's events and maps the wall clock onto the model's clock. It
// keeps no game state of its own.
#pragma once

#include <QFont>
#include <QImage>
#include <QMainWindow>
#include <QRegion>
#include <QTimer>
#include <array>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/frmzorbin.h"

class QAction;
class QCloseEvent;
class QKeyEvent;
class QMenu;
class QPainter;

namespace zorbin {

// The playfield at 15 twips to a logical pixel.
inline constexpr int kTwipsPerPixel = 15;
inline constexpr int kPlayfieldWidth = 650;
inline constexpr int kPlayfieldHeight = 505;

// The key code the form sees for a Qt key: 37 to 40 for the arrows, 32 for
// space, letters and digits as upper-case ASCII, other keys as the usual
// Windows virtual-key code where there is an obvious one. Returns 0 for an
// event that carries no key.
int key_code(int qt_key, Qt::KeyboardModifiers modifiers);

class PlayfieldView;

class GameWindow : public QMainWindow {
 public:
  // Milliseconds since the program started.
  using Clock = std::function<std::int64_t()>;

  // After a stall the window drops the model's backlog beyond this many
  // periods of its fastest timer instead of fast-forwarding the game.
  static constexpr int kMaxLagPeriods = 5;

  GameWindow(Frmzorbin& form, Clock clock);
  ~GameWindow() override;

  // Shows the window centred on its screen.
  void showCentred();

  // The playfield at 1x, 650 x 505, as the model stands now.
  QImage render() const;

  // Runs the due timers of the model up to the wall clock and re-arms the
  // wake-up: what the window does when its timer fires.
  void advanceToClock();

  QWidget* playfield() const;
  QMenu* fileMenu() const { return file_; }
  QAction* startAction() const { return start_; }
  QAction* stopAction() const { return stop_; }
  QAction* exitAction() const { return exit_; }

  bool wakeArmed() const { return wake_.isActive(); }
  int wakeInterval() const { return wake_.interval(); }
  // How many times the window saw a control change and asked for a repaint.
  int repaints() const { return repaints_; }
  // True once the program is ending: nothing reaches the model any more.
  bool stopped() const { return stopped_; }

  // Called once, after the first paint of the playfield.
  void setFirstPaintHook(std::function<void()> hook) { first_paint_ = std::move(hook); }

 protected:
  virtual void deliverKeyDown(int code) { form_.Pic1_KeyDown(code); }
  virtual void deliverKeyUp(int code) { form_.Pic1_KeyUp(code); }

  void closeEvent(QCloseEvent* event) override;

 private:
  friend class PlayfieldView;

  void advance();
  void afterEvent();
  // Ends the program at once: the window goes and the event loop quits.
  void endProgram();
  void rearm();
  void syncMenu();
  void noticeChanges();
  void menuClick(void (Frmzorbin::*click)(), const Switch& item);

  void keyPressed(const QKeyEvent& event);
  void keyReleased(const QKeyEvent& event);
  void focusLost();

  // The playfield at 1x, brought up to date where controls changed.
  const QImage& frame();
  // Draws every control that reaches into the clip, in drawing order.
  void paintControls(QPainter& p, const QRect& clip) const;
  void painted();

  Frmzorbin& form_;
  Clock clock_;
  // Wall clock minus model clock: grows by every backlog a stall dropped.
  std::int64_t offset_ = 0;
  QTimer wake_;

  PlayfieldView* view_ = nullptr;
  QMenu* file_ = nullptr;
  QAction* start_ = nullptr;
  QAction* stop_ = nullptr;
  QAction* exit_ = nullptr;

  std::array<QImage, static_cast<std::size_t>(Picture::Count)> tiles_;
  std::array<QFont, 12> fonts_;  // one per label, in drawing order

  // The controls as last painted: image places and visibility, label
  // captions and visibility, in drawing order.
  struct ImageLook {
    std::int32_t left, top;
    bool visible;
  };
  std::vector<ImageLook> shown_images_;
  std::vector<std::pair<std::string, bool>> shown_labels_;
  QImage frame_;
  // Where frame_ no longer shows the controls, in playfield pixels.
  QRegion stale_;
  int repaints_ = 0;

  std::set<int> held_;  // key codes pressed and not yet released
  bool stopped_ = false;
  std::function<void()> first_paint_;
};

}  // namespace zorbin
