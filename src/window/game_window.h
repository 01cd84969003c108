// The desktop window: Qt's key, menu, focus and close events go to the
// host, the host's frame is blitted where it changed with the labels drawn
// over it, and one timer is armed at the host's next wake. It keeps no game
// state of its own.
#pragma once

#include <QFont>
#include <QImage>
#include <QMainWindow>
#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <bit>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/scale.h"
#include "window/key_map.h"
#include "window/keys_dialog.h"
#include "window/label_painter.h"

class QAction;
class QCloseEvent;
class QKeyEvent;
class QMenu;
class QPainter;

namespace zorbin {

class PlayfieldView;

// The order of the toolkit's own 32-bit pixels in memory (0xffRRGGBB
// words): the host made for a window keeps its frame in it, so that the
// window puts the frame's pixels on the screen as they are.
inline constexpr PixelOrder kWindowPixelOrder =
    std::endian::native == std::endian::little ? PixelOrder::Bgra : PixelOrder::Argb;

class GameWindow : public QMainWindow {
 public:
  // Milliseconds of the host clock: it reads 0 when the host is made.
  using Clock = std::function<std::int64_t()>;

  // The host's frame must be in kWindowPixelOrder.
  GameWindow(Host& host, Clock clock);
  ~GameWindow() override;

  // Shows the window centred on its screen.
  void showCentred();

  // The playfield at 1x, 650 x 505, as the form stands now, drawn afresh.
  QImage render();

  // Runs the host up to its clock and re-arms the wake-up: what the window
  // does when its timer fires.
  void advanceToClock();

  QWidget* playfield() const;
  QMenu* fileMenu() const { return file_; }
  QAction* startAction() const { return start_; }
  QAction* stopAction() const { return stop_; }
  QAction* exitAction() const { return exit_; }
  // The second menu, beside File: Pause and the player's keys.
  QMenu* gameMenu() const { return game_; }
  QAction* pauseAction() const { return pause_; }
  QAction* keysAction() const { return keys_action_; }
  // The Keys dialog while it is open, else null.
  KeysDialog* keysDialog() const { return keys_dialog_; }
  // The keys the player plays with, kept in the user's config.
  const KeyMap& keyMap() const { return keys_; }

  bool wakeArmed() const { return wake_.isActive(); }
  int wakeInterval() const { return wake_.interval(); }
  // How many times the window saw the screen change and asked for a repaint.
  int repaints() const { return repaints_; }
  // True once the program is ending: nothing reaches the host any more.
  bool stopped() const { return stopped_; }

  // Plays a recording (checked, the host made at its seed) at its own
  // pace; `done` runs when it has played (Host::play).
  void playReplay(std::unique_ptr<zorbin::ScriptReader> script, std::function<void()> done);

  // Ends the program as the close button does, the host brought up to the
  // clock first (SIGTERM, SIGINT).
  void closeProgram();

  // The pads as Gamepads read them, handed to the host.
  void gamepad(const PadState& state);

  // Full screen on or off, back to the window's own size and place after.
  void setFullScreen(bool on);

  // With whole scales only the playfield stands at the largest whole scale
  // that fits, centred, never smoothly scaled in between.
  void setWholeScales(bool whole_only);
  bool wholeScales() const { return whole_only_; }

  // Called once, after the first paint of the playfield.
  void setFirstPaintHook(std::function<void()> hook) { first_paint_ = std::move(hook); }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  friend class PlayfieldView;

  void afterEvent();
  // Ends the program at once: the window goes and the event loop quits.
  void endProgram();
  void rearm();
  void syncMenu();
  void syncPause();
  void noticeChanges();
  void menuClick(MenuCommand command);
  // The game paused or going on: by the pause keys, the menu, minimising.
  void togglePause();
  void pauseGame();
  // The Keys dialog, the game paused while it is open; its keys, once
  // chosen, play and are kept.
  void openKeys();
  void keysChosen(const KeyMap& keys);

  // Takes the keys of full screen, press and release; false for a key of the game.
  bool screenKey(const QKeyEvent& event, bool press);
  void keyPressed(const QKeyEvent& event);
  void keyReleased(const QKeyEvent& event);
  void focusLost();

  // The host's frame of the pictures at 1x, as the toolkit's image (its
  // own pixels, not a copy); the labels are drawn over it at the screen's
  // resolution.
  const QImage& frame() const { return frame_; }
  // The frame at a size between whole scales, made on first use at that
  // size and then kept up to date where the frame changes.
  const QImage& scaledTo(int width, int height);
  // Draws the labels that reach into the place (playfield pixels), in
  // drawing order, on a painter in playfield pixels.
  void paintLabels(QPainter& p, const QRegion& where);
  void painted();

  Host& host_;
  Clock clock_;
  QTimer wake_;
  // When the running timer fires next, on the host clock.
  std::int64_t wake_at_ = 0;

  PlayfieldView* view_ = nullptr;
  QMenu* file_ = nullptr;
  QAction* start_ = nullptr;
  QAction* stop_ = nullptr;
  QAction* exit_ = nullptr;
  QMenu* game_ = nullptr;
  QAction* pause_ = nullptr;
  QAction* keys_action_ = nullptr;
  QPointer<KeysDialog> keys_dialog_;
  KeyMap keys_;

  // Each face the labels use (pixels, bold, italic), made once.
  LabelFonts fonts_;

  // The host's frame as the toolkit's image.
  QImage frame_;
  // The frame at the screen's size between whole scales (none before one
  // is needed), and the toolkit's image of its pixels.
  std::optional<ScaledFrame> scaled_;
  QImage scaled_image_;
  bool whole_only_ = false;
  bool full_screen_ = false;
  bool was_maximized_ = false;
  QRect windowed_;
  // The keys pressed for full screen whose release is not the game's either.
  std::vector<int> screen_keys_;
  int repaints_ = 0;

  // The menu's states and the title as last shown; none yet before the first sync.
  std::optional<MenuState> shown_menu_;
  std::string shown_title_;
  bool stopped_ = false;
  std::function<void()> first_paint_;
};

}  // namespace zorbin
