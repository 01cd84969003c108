// The pause in the window: P and the Pause key, the Game menu's Pause,
// and minimising, each stopping the game's clock until the player goes on.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "host/pause.h"
#include "window_fixture.h"

namespace zorbin {
namespace {

class PauseTest : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    activate();
  }

  void send(QEvent::Type type, int key, bool repeat) {
    QKeyEvent event(type, key, Qt::NoModifier, QString(), repeat);
    QApplication::sendEvent(view, &event);
  }
  void press(int key) {
    send(QEvent::KeyPress, key, false);
    send(QEvent::KeyRelease, key, false);
  }

  // A game whose tick runs: started, and a key at the banner at 100 ms.
  void play() {
    win->startAction()->trigger();
    clock = 100;
    press(Qt::Key_A);
    ASSERT_TRUE(form.Tmr2.Enabled());
    ASSERT_EQ(form.Tmr2.due(), 170);
    keys.clear();
  }

  // Whether the host's "Paused" cover is among the labels the window draws.
  bool coverShown() {
    const auto& shown = host.labels(kPauseCover, 1.0);
    return std::any_of(shown.begin(), shown.end(),
                       [](const LabelView& l) { return l.caption == "Paused"; });
  }

  // Nothing of the game runs across a long wait: its clock and its tick stay.
  void expectStopped(std::int64_t form_now, std::int64_t tick_due) {
    clock += 60'000;
    win->advanceToClock();
    EXPECT_EQ(form.now(), form_now);
    EXPECT_EQ(form.Tmr2.due(), tick_due);
    EXPECT_FALSE(win->wakeArmed());
  }
};

TEST_F(PauseTest, PStopsTheClockAndPAgainGoesOn) {
  play();
  clock = 120;
  send(QEvent::KeyPress, Qt::Key_Right, false);
  const int repaints = win->repaints();

  // P pauses: the held key is let go, the cover drawn, the timer stopped.
  clock = 150;
  send(QEvent::KeyPress, Qt::Key_P, false);
  EXPECT_TRUE(host.paused());
  EXPECT_TRUE(win->pauseAction()->isChecked());
  EXPECT_TRUE(coverShown());
  EXPECT_GT(win->repaints(), repaints);
  EXPECT_EQ(keys, (Keys{{'d', 39}, {'u', 39}}));

  // P held: its repeats and its release change nothing.
  for (int k = 0; k < 3; ++k) {
    send(QEvent::KeyRelease, Qt::Key_P, true);
    send(QEvent::KeyPress, Qt::Key_P, true);
  }
  send(QEvent::KeyRelease, Qt::Key_P, false);
  EXPECT_TRUE(host.paused());

  // A minute paused: no handler runs, and other keys reach nothing.
  expectStopped(150, 170);
  press(Qt::Key_Left);
  press(Qt::Key_Space);
  EXPECT_TRUE(host.paused());

  // P again: the game goes on from where it stopped, 20 ms before its tick.
  send(QEvent::KeyPress, Qt::Key_P, false);
  EXPECT_FALSE(host.paused());
  EXPECT_FALSE(win->pauseAction()->isChecked());
  EXPECT_FALSE(coverShown());
  ASSERT_TRUE(win->wakeArmed());
  EXPECT_EQ(win->wakeInterval(), 20);
  clock += 20;
  win->advanceToClock();
  EXPECT_EQ(form.now(), 170);
  EXPECT_EQ(form.Tmr2.due(), 240);
  send(QEvent::KeyRelease, Qt::Key_P, false);

  // The game never saw P: only the arrow, let go as the pause began.
  EXPECT_EQ(keys, (Keys{{'d', 39}, {'u', 39}}));
}

TEST_F(PauseTest, ThePauseKeyAndTheGameMenuPauseToo) {
  const auto menus = win->menuBar()->actions();
  ASSERT_EQ(menus.size(), 2);
  EXPECT_EQ(menus[1], win->gameMenu()->menuAction());
  EXPECT_EQ(menus[1]->text(), "&Game");
  EXPECT_EQ(win->gameMenu()->actions().front(), win->pauseAction());
  EXPECT_EQ(win->pauseAction()->text(), "&Pause\tP");
  EXPECT_TRUE(win->pauseAction()->isCheckable());

  play();
  clock = 150;
  win->pauseAction()->trigger();
  EXPECT_TRUE(host.paused());
  EXPECT_TRUE(win->pauseAction()->isChecked());
  expectStopped(150, 170);
  // The Pause key goes on, as P would.
  press(Qt::Key_Pause);
  EXPECT_FALSE(host.paused());
  EXPECT_FALSE(win->pauseAction()->isChecked());
  // And pauses.
  press(Qt::Key_Pause);
  EXPECT_TRUE(host.paused());
  const std::int64_t stopped_at = form.now();
  expectStopped(stopped_at, 170);
  // The menu goes on.
  win->pauseAction()->trigger();
  EXPECT_FALSE(host.paused());
  EXPECT_TRUE(win->wakeArmed());
  EXPECT_EQ(keys, Keys{});
}

TEST_F(PauseTest, MinimisingPausesAndShowingAgainDoesNotGoOn) {
  play();
  clock = 150;
  win->showMinimized();
  QApplication::processEvents();
  EXPECT_TRUE(host.paused());
  expectStopped(150, 170);

  win->showNormal();
  QApplication::processEvents();
  EXPECT_TRUE(host.paused());
  expectStopped(150, 170);

  // Minimised again while paused: still paused, and P goes on.
  win->showMinimized();
  win->showNormal();
  win->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(win.get()));
  EXPECT_TRUE(host.paused());
  press(Qt::Key_P);
  EXPECT_FALSE(host.paused());
  EXPECT_TRUE(win->wakeArmed());
}

// The same game played twice, once with a minute's pause in it: both
// recordings are the same, line for line, so they replay as one game. (The
// pause lets go of the held arrow; the game without it lets go then too.)
TEST(PausedGame, RecordsTheSameGameAsUnpaused) {
  std::vector<std::string> recordings[2];
  for (const bool paused : {false, true}) {
    std::vector<std::string>& lines = recordings[paused];
    Host host(
        7,
        [&lines](std::string_view line) {
          lines.emplace_back(line);
          return true;
        },
        kWindowPixelOrder);
    std::int64_t clock = 0;
    GameWindow win(host, [&clock] { return clock; });
    win.showCentred();
    const auto send = [&](QEvent::Type type, int key) {
      QKeyEvent event(type, key, Qt::NoModifier);
      QApplication::sendEvent(win.playfield(), &event);
    };
    clock = 100;
    win.startAction()->trigger();
    clock = 200;
    send(QEvent::KeyPress, Qt::Key_Left);
    clock = 450;
    std::int64_t offset = 0;
    if (paused) {
      send(QEvent::KeyPress, Qt::Key_P);
      send(QEvent::KeyRelease, Qt::Key_P);
      clock += 30'000;
      send(QEvent::KeyRelease, Qt::Key_Left);  // let go while paused
      clock += 30'000;
      win.advanceToClock();
      send(QEvent::KeyPress, Qt::Key_P);
      send(QEvent::KeyRelease, Qt::Key_P);
      offset = 60'000;
    } else {
      send(QEvent::KeyRelease, Qt::Key_Left);
    }
    clock = 700 + offset;
    send(QEvent::KeyPress, Qt::Key_Space);
    clock = 800 + offset;
    send(QEvent::KeyRelease, Qt::Key_Space);
    clock = 3000 + offset;
    win.advanceToClock();
    host.finish_recording();
  }
  EXPECT_GT(recordings[0].size(), 10u);
  EXPECT_EQ(recordings[1], recordings[0]);
}

}  // namespace
}  // namespace zorbin
