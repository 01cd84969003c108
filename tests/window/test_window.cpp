// The window adapter on Qt's offscreen platform: the menu and its shortcut,
// key delivery, the clock and painting.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "window_fixture.h"

namespace zorbin {
namespace {

class WindowTest : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    activate();
  }

  void start() {
    win->startAction()->trigger();
    ASSERT_FALSE(form.mnustart.Enabled);
  }

  void send(QEvent::Type type, int key, bool repeat) {
    QKeyEvent event(type, key, Qt::NoModifier, QString(), repeat);
    QApplication::sendEvent(view, &event);
  }

  // A key as the window system hands it in: to the window's shortcuts and
  // the menu bar first, then to whichever widget holds the keyboard (an
  // open menu's, while it is open).
  void windowKey(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    qt_handleKeyEvent(win->windowHandle(), type, key, modifiers);
    QApplication::processEvents();
  }
  void windowClick(int key) {
    windowKey(QEvent::KeyPress, key);
    windowKey(QEvent::KeyRelease, key);
  }
  // Alt pressed and let go alone, as the X server gives it: the modifiers
  // as they stood before the key (the toolkit adds or takes Alt itself).
  void tapAlt() {
    windowKey(QEvent::KeyPress, Qt::Key_Alt);
    windowKey(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier);
  }
  // The File menu opened with a click on the menu bar, as a mouse does.
  void openFileMenu() {
    QMenuBar* bar = win->menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                      bar->actionGeometry(win->fileMenu()->menuAction()).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return win->fileMenu()->isVisible(); }, 10'000));
  }
};

TEST_F(WindowTest, TitleAndMenuFollowTheForm) {
  EXPECT_EQ(win->windowTitle(), "Zorbin Remake");
  // The game's own File menu first, as it always was; the window's Game
  // menu beside it.
  const auto menus = win->menuBar()->actions();
  ASSERT_EQ(menus.size(), 2);
  EXPECT_EQ(menus[0]->text(), "&File");
  EXPECT_EQ(menus[1]->text(), "&Game");
  const auto items = win->fileMenu()->actions();
  ASSERT_EQ(items.size(), 3);
  EXPECT_EQ(items[0], win->startAction());
  EXPECT_EQ(items[1], win->stopAction());
  EXPECT_EQ(items[2], win->exitAction());
  EXPECT_EQ(win->startAction()->text(), "&Start\tF2");
  EXPECT_EQ(win->stopAction()->text(), "S&top");
  EXPECT_EQ(win->exitAction()->text(), "&Exit");

  // The title screen: Stop is disabled by the Load event.
  EXPECT_TRUE(win->startAction()->isEnabled());
  EXPECT_FALSE(win->stopAction()->isEnabled());
  EXPECT_TRUE(win->exitAction()->isEnabled());

  start();
  EXPECT_FALSE(win->startAction()->isEnabled());
  EXPECT_TRUE(win->stopAction()->isEnabled());
  EXPECT_TRUE(form.Pic1.Enabled);

  win->stopAction()->trigger();
  EXPECT_TRUE(win->startAction()->isEnabled());
  EXPECT_FALSE(win->stopAction()->isEnabled());

  // Whatever the form switches, the menu shows after the next event.
  form.mnuexit.Enabled = false;
  clock = 50;
  win->advanceToClock();
  EXPECT_FALSE(win->exitAction()->isEnabled());
}

TEST_F(WindowTest, F2StartsOnlyWhileStartIsEnabledAndIsNeverAKey) {
  QTest::keyClick(view, Qt::Key_F2);
  EXPECT_FALSE(form.mnustart.Enabled);
  EXPECT_TRUE(form.mnustop.Enabled);
  EXPECT_TRUE(form.Lblsection1.Visible);

  // Start is disabled now: F2 starts nothing and, though the keyboard
  // target is enabled, reaches it neither (it would end the banner).
  form.score = 1234;
  QTest::keyClick(view, Qt::Key_F2);
  EXPECT_EQ(form.score, 1234);
  EXPECT_TRUE(form.Lblsection1.Visible);
  EXPECT_FALSE(form.Tmr2.Enabled());
  EXPECT_EQ(keys, Keys{});
}

// The game's keys reach the game whatever the menu bar did before: a tap
// of Alt alone leaves the keyboard with the playfield, and a menu closed
// with Escape gives it back.
TEST_F(WindowTest, AltTappedThenAnArrowReachesTheGame) {
  start();
  tapAlt();
  windowKey(QEvent::KeyPress, Qt::Key_Left);
  EXPECT_TRUE(view->hasFocus());
  EXPECT_EQ(keys, (Keys{{'d', 18}, {'u', 18}, {'d', 37}}));
}

TEST_F(WindowTest, SpaceAfterAltJumpsAndOpensNoMenu) {
  start();
  tapAlt();
  windowClick(Qt::Key_Space);
  windowClick(Qt::Key_Down);
  EXPECT_FALSE(win->fileMenu()->isVisible());
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  EXPECT_EQ(keys, (Keys{{'d', 18}, {'u', 18}, {'d', 32}, {'u', 32}, {'d', 40}, {'u', 40}}));
}

TEST_F(WindowTest, F2StartsAfterTheFileMenuWasClosedWithEscape) {
  openFileMenu();
  windowClick(Qt::Key_Escape);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !win->fileMenu()->isVisible(); }, 10'000));
  // The playfield holds the window's keyboard, not the menu bar.
  EXPECT_EQ(win->focusWidget(), view);
  windowClick(Qt::Key_F2);
  EXPECT_FALSE(form.mnustart.Enabled);
  EXPECT_TRUE(form.mnustop.Enabled);
  // Its keys play, and Escape is the game's again.
  windowClick(Qt::Key_Right);
  windowClick(Qt::Key_Escape);
  EXPECT_EQ(keys, (Keys{{'d', 39}, {'u', 39}, {'d', 27}, {'u', 27}}));
  // The menu opened and left with Escape again: the game still has the keys.
  openFileMenu();
  windowClick(Qt::Key_Escape);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !win->fileMenu()->isVisible(); }, 10'000));
  EXPECT_EQ(win->focusWidget(), view);
  windowClick(Qt::Key_Up);
  EXPECT_EQ(keys, (Keys{{'d', 39}, {'u', 39}, {'d', 27}, {'u', 27}, {'d', 38}, {'u', 38}}));
}

// Each menu's own key still opens it, and leaving it gives the game its
// keys back.
TEST_F(WindowTest, AltFAndAltGOpenTheirMenus) {
  for (const auto& [letter, menu] :
       {std::pair(Qt::Key_F, win->fileMenu()), std::pair(Qt::Key_G, win->gameMenu())}) {
    windowKey(QEvent::KeyPress, Qt::Key_Alt);
    windowKey(QEvent::KeyPress, letter, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 10'000));
    windowKey(QEvent::KeyRelease, letter, Qt::AltModifier);
    windowKey(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier);
    windowClick(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !menu->isVisible(); }, 10'000));
    EXPECT_EQ(win->focusWidget(), view);
  }
  windowClick(Qt::Key_F2);
  EXPECT_FALSE(form.mnustart.Enabled);
}

TEST(KeyCode, MapsQtKeysToTheFormsCodes) {
  struct Case {
    int qt_key;
    Qt::KeyboardModifiers modifiers;
    int code;
  };
  const Case cases[] = {
      {Qt::Key_Left, Qt::NoModifier, 37},
      {Qt::Key_Up, Qt::NoModifier, 38},
      {Qt::Key_Right, Qt::NoModifier, 39},
      {Qt::Key_Down, Qt::NoModifier, 40},
      {Qt::Key_Space, Qt::NoModifier, 32},
      {Qt::Key_Left, Qt::ShiftModifier, 37},   // the shift state does not matter
      {Qt::Key_Left, Qt::KeypadModifier, 37},  // nor which arrow keys
      {Qt::Key_A, Qt::NoModifier, 65},
      {Qt::Key_Z, Qt::ShiftModifier, 90},
      {Qt::Key_0, Qt::NoModifier, 48},
      {Qt::Key_9, Qt::NoModifier, 57},
      {Qt::Key_5, Qt::KeypadModifier, 101},
      {Qt::Key_Return, Qt::NoModifier, 13},
      {Qt::Key_Enter, Qt::KeypadModifier, 13},
      {Qt::Key_Escape, Qt::NoModifier, 27},
      {Qt::Key_Tab, Qt::NoModifier, 9},
      {Qt::Key_F1, Qt::NoModifier, 112},
      {Qt::Key_F12, Qt::NoModifier, 123},
      {Qt::Key_Home, Qt::NoModifier, 36},
      {Qt::Key_Delete, Qt::NoModifier, 46},
      // Keys whose Qt codes read as an arrow or the space bar.
      {Qt::Key_Percent, Qt::ShiftModifier, 53},
      {Qt::Key_Ampersand, Qt::ShiftModifier, 55},
      {Qt::Key_Apostrophe, Qt::NoModifier, 222},
      {Qt::Key_ParenLeft, Qt::ShiftModifier, 57},
      {Qt::Key_Shift, Qt::ShiftModifier, 16},
      {Qt::Key_Control, Qt::ControlModifier, 17},
      {Qt::Key_Alt, Qt::AltModifier, 18},
      {Qt::Key_NumLock, Qt::NoModifier, 144},
      {Qt::Key_ScrollLock, Qt::NoModifier, 145},
      // A key without an obvious code keeps the low bits of Qt's.
      {Qt::Key_Adiaeresis, Qt::NoModifier, 0xC4},
      {Qt::Key_VolumeUp, Qt::NoModifier, Qt::Key_VolumeUp & 0xFFFF},
      {0, Qt::NoModifier, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(key_code(c.qt_key, c.modifiers), c.code) << "Qt key 0x" << std::hex << c.qt_key;
  }
}

TEST_F(WindowTest, KeysReachTheFormOnlyWhileItsTargetIsEnabled) {
  QTest::keyClick(view, Qt::Key_Left);
  EXPECT_EQ(keys, Keys{});

  start();
  QTest::keyClick(view, Qt::Key_Left);
  QTest::keyClick(view, Qt::Key_A);
  EXPECT_EQ(keys, (Keys{{'d', 37}, {'u', 37}, {'d', 65}, {'u', 65}}));
  // The first key at the banner started the game tick.
  EXPECT_FALSE(form.Lblsection1.Visible);
  EXPECT_TRUE(form.Tmr2.Enabled());
}

TEST_F(WindowTest, F11AndAltEnterSwitchFullScreenAndEscapeLeavesIt) {
  start();
  const QSize windowed = view->size();
  QTest::keyClick(view, Qt::Key_F11);
  QApplication::processEvents();
  EXPECT_TRUE(win->isFullScreen());
  EXPECT_GT(view->width(), windowed.width());
  EXPECT_TRUE(view->hasFocus());
  QTest::keyClick(view, Qt::Key_F11);
  QApplication::processEvents();
  EXPECT_FALSE(win->isFullScreen());
  EXPECT_EQ(view->size(), windowed);

  // Alt+Enter: Alt is still a key of the game, Enter with it is not.
  QTest::keyClick(view, Qt::Key_Return, Qt::AltModifier);
  EXPECT_TRUE(win->isFullScreen());
  // Escape leaves full screen without reaching the game; held, its repeats
  // do nothing more.
  send(QEvent::KeyPress, Qt::Key_Escape, false);
  EXPECT_FALSE(win->isFullScreen());
  send(QEvent::KeyRelease, Qt::Key_Escape, true);
  send(QEvent::KeyPress, Qt::Key_Escape, true);
  send(QEvent::KeyRelease, Qt::Key_Escape, false);
  EXPECT_FALSE(win->isFullScreen());
  EXPECT_EQ(keys, (Keys{{'d', 18}, {'u', 18}}));

  // Not full screen, Escape is the game's as it always was.
  QTest::keyClick(view, Qt::Key_Escape);
  EXPECT_FALSE(win->isFullScreen());
  EXPECT_EQ(keys, (Keys{{'d', 18}, {'u', 18}, {'d', 27}, {'u', 27}}));
}

// Full screen is the playfield alone; the keys of the menus' commands
// still work there, and leaving it brings the menu bar back.
TEST_F(WindowTest, FullScreenShowsThePlayfieldOnlyAndItsKeysStillWork) {
  const QSize windowed = view->size();
  ASSERT_TRUE(win->menuBar()->isVisible());
  ASSERT_GT(view->y(), 0);
  for (const auto& [enter, modifiers] :
       {std::pair(Qt::Key_F11, Qt::NoModifier), std::pair(Qt::Key_Return, Qt::AltModifier)}) {
    windowKey(QEvent::KeyPress, enter, modifiers);
    windowKey(QEvent::KeyRelease, enter, modifiers);
    ASSERT_TRUE(win->isFullScreen());
    EXPECT_FALSE(win->menuBar()->isVisible());
    EXPECT_EQ(view->geometry(), win->rect());
    EXPECT_TRUE(view->hasFocus());
    // Escape leaves it: the menu bar is back over the playfield as it was.
    windowClick(Qt::Key_Escape);
    EXPECT_FALSE(win->isFullScreen());
    EXPECT_TRUE(win->menuBar()->isVisible());
    EXPECT_EQ(view->size(), windowed);
    EXPECT_GT(view->y(), 0);
  }

  windowClick(Qt::Key_F11);
  ASSERT_FALSE(win->menuBar()->isVisible());
  windowClick(Qt::Key_F2);
  EXPECT_FALSE(form.mnustart.Enabled);
  EXPECT_TRUE(form.mnustop.Enabled);
  windowClick(Qt::Key_Right);
  EXPECT_TRUE(form.Tmr2.Enabled());
  windowClick(Qt::Key_P);
  EXPECT_TRUE(host.paused());
  windowClick(Qt::Key_Pause);
  EXPECT_FALSE(host.paused());
  windowClick(Qt::Key_F11);
  EXPECT_FALSE(win->isFullScreen());
  EXPECT_TRUE(win->menuBar()->isVisible());
  EXPECT_EQ(keys, (Keys{{'d', 39}, {'u', 39}}));
}

TEST_F(WindowTest, AutoRepeatIsMorePressesAndOneRelease) {
  start();
  send(QEvent::KeyPress, Qt::Key_Right, false);
  send(QEvent::KeyRelease, Qt::Key_Right, true);
  send(QEvent::KeyPress, Qt::Key_Right, true);
  send(QEvent::KeyRelease, Qt::Key_Right, true);
  send(QEvent::KeyPress, Qt::Key_Right, true);
  send(QEvent::KeyRelease, Qt::Key_Right, false);
  EXPECT_EQ(keys, (Keys{{'d', 39}, {'d', 39}, {'d', 39}, {'u', 39}}));
}

TEST_F(WindowTest, LosingFocusReleasesEveryHeldKey) {
  start();
  send(QEvent::KeyPress, Qt::Key_Left, false);
  send(QEvent::KeyPress, Qt::Key_Space, false);
  send(QEvent::KeyPress, Qt::Key_Up, false);
  send(QEvent::KeyRelease, Qt::Key_Up, false);
  keys.clear();

  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  EXPECT_FALSE(view->hasFocus());
  EXPECT_EQ(keys, (Keys{{'u', 32}, {'u', 37}}));

  // Nothing is held any more: losing focus again releases nothing.
  win->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(win.get()));
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  EXPECT_EQ(keys, (Keys{{'u', 32}, {'u', 37}}));
}

// The window's one timer follows the host's next wake.
TEST_F(WindowTest, TheTimerIsArmedAtTheNextWakeOnly) {
  // At the title screen nothing but Tmr1 runs, and Tmr1 wakes nobody.
  EXPECT_FALSE(win->wakeArmed());
  const int repaints = win->repaints();
  clock = 5000;
  win->advanceToClock();
  EXPECT_EQ(form.now(), 5000);
  EXPECT_FALSE(win->wakeArmed());
  EXPECT_EQ(win->repaints(), repaints);

  start();
  EXPECT_GT(win->repaints(), repaints);
  EXPECT_FALSE(win->wakeArmed());  // the banner waits for a key

  clock = 5100;
  QTest::keyClick(view, Qt::Key_A);
  ASSERT_TRUE(form.Tmr2.Enabled());
  EXPECT_EQ(form.now(), 5100);
  EXPECT_EQ(form.Tmr2.due(), 5170);
  ASSERT_TRUE(win->wakeArmed());
  EXPECT_EQ(win->wakeInterval(), 70);

  clock = 5239;  // the ticks at 5170; the next at 5240
  win->advanceToClock();
  EXPECT_EQ(form.now(), 5239);
  EXPECT_EQ(form.Tmr2.due(), 5240);
  EXPECT_EQ(win->wakeInterval(), 1);
}

TEST_F(WindowTest, ExitEndsTheProgramAndClosingRunsNoHandler) {
  start();
  clock = 10;
  QTest::keyClick(view, Qt::Key_A);
  ASSERT_TRUE(win->wakeArmed());

  win->close();
  EXPECT_TRUE(win->stopped());
  EXPECT_FALSE(win->wakeArmed());
  EXPECT_FALSE(form.ended());
  EXPECT_TRUE(form.Tmr2.Enabled());  // Stop did not run
  EXPECT_FALSE(form.mnustart.Enabled);

  // Nothing reaches the form any more.
  const std::int64_t due = form.Tmr2.due();
  clock = 10'000;
  win->advanceToClock();
  EXPECT_EQ(form.Tmr2.due(), due);
}

TEST_F(WindowTest, ExitFromTheMenu) {
  win->exitAction()->trigger();
  EXPECT_TRUE(form.ended());
  EXPECT_TRUE(win->stopped());
  EXPECT_TRUE(win->isHidden());
}

int count_pixels(const QImage& img, const QRect& box, QRgb colour) {
  int n = 0;
  for (int y = box.top(); y <= box.bottom(); ++y) {
    for (int x = box.left(); x <= box.right(); ++x) n += img.pixel(x, y) == colour;
  }
  return n;
}

TEST_F(WindowTest, LabelsShowInTheirColourOnlyWhileVisible) {
  const QRect title_box(200, 8, 257, 33);  // Lblotsikko: 3000, 120, 3855 x 495 twips
  const QRect score_box(8, 0, 65, 25);     // Lblscore1: 120, 0, 975 x 375 twips
  const QRgb yellow = qRgb(255, 255, 0);
  const QRgb white = qRgb(255, 255, 255);

  const QImage title = win->render();
  EXPECT_GT(count_pixels(title, title_box, yellow), 100);
  EXPECT_EQ(count_pixels(title, score_box, white), 0);

  start();
  const QImage game = win->render();
  EXPECT_GT(count_pixels(game, score_box, white), 20);
}

TEST_F(WindowTest, LabelsAreOpaqueBoxesOnTopClippingTheirText) {
  // A picture under the title: the label's box hides it.
  form.Imgoma[1].Left = 3000;
  form.Imgoma[1].Top = 120;
  form.Imgoma[1].Visible = true;
  const QRect title_box(200, 8, 257, 33);
  const auto foreign = [&](const QImage& img) {  // neither black nor a shade of yellow
    int n = 0;
    for (int y = title_box.top(); y <= title_box.bottom(); ++y) {
      for (int x = title_box.left(); x <= title_box.right(); ++x) {
        const QRgb c = img.pixel(x, y);
        n += qRed(c) != qGreen(c) || qBlue(c) != 0;
      }
    }
    return n;
  };
  EXPECT_EQ(foreign(win->render()), 0);
  form.Lblotsikko.Visible = false;
  EXPECT_GT(foreign(win->render()), 0);

  form.Lblotsikko.Visible = true;
  form.Imgoma[1].Visible = false;

  // A caption longer than its box is cut off at the box's right edge.
  form.Lblscore1.Caption = "Score : far too long for its box";
  form.Lblscore1.Visible = true;
  const QImage img = win->render();
  EXPECT_GT(count_pixels(img, QRect(8, 0, 65, 25), qRgb(255, 255, 255)), 20);
  int outside = 0;
  for (int y = 0; y < 30; ++y) {
    for (int x = 73; x < 300; ++x)
      outside += qGreen(img.pixel(x, y)) > 0 && qBlue(img.pixel(x, y)) > 0;
  }
  EXPECT_EQ(outside, 0);
}

// Grabs the client area at the given size.
QImage client_at(GameWindow& win, QSize size) {
  QWidget* view = win.playfield();
  win.resize(win.size() + size - view->size());
  QApplication::processEvents();
  EXPECT_EQ(view->size(), size);
  return view->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

TEST_F(WindowTest, ScalesToFitWithCrispPixelsCentredOnBlack) {
  start();
  const QImage frame = win->render();
  // Labels are drawn at the screen's resolution, not scaled from 1x.
  const std::vector<LabelView> shown = host.labels(kPlayfieldRect, 1.0);
  ASSERT_FALSE(shown.empty());
  const auto in_label = [&](int x, int y) {
    return std::any_of(shown.begin(), shown.end(), [&](const LabelView& l) {
      return QRect(l.box.x, l.box.y, l.box.width, l.box.height).contains(x, y);
    });
  };

  const QImage twice = client_at(*win, QSize(1300, 1010));
  ASSERT_EQ(twice.size(), QSize(1300, 1010));
  EXPECT_EQ(twice.pixel(0, 242), frame.pixel(0, 121));
  EXPECT_EQ(twice.pixel(0, 242), 0xFF000000u | pixel(Picture::GirderRed, 0, 0));
  for (int y = 0; y < twice.height(); ++y) {
    for (int x = 0; x < twice.width(); ++x) {
      if (in_label(x / 2, y / 2)) continue;
      ASSERT_EQ(twice.pixel(x, y), frame.pixel(x / 2, y / 2)) << x << "," << y;
    }
  }
  // In the labels' boxes the strokes have edges finer than the 2 x 2 blocks
  // of a scaled-up playfield pixel.
  int split_blocks = 0;
  for (const LabelView& l : shown) {
    for (int y = l.box.y; y < l.box.y + l.box.height; ++y) {
      for (int x = l.box.x; x < l.box.x + l.box.width; ++x) {
        const QRgb a = twice.pixel(2 * x, 2 * y);
        split_blocks += a != twice.pixel(2 * x + 1, 2 * y) || a != twice.pixel(2 * x, 2 * y + 1) ||
                        a != twice.pixel(2 * x + 1, 2 * y + 1);
      }
    }
  }
  EXPECT_GT(split_blocks, 100);

  // Taller than the playfield: it keeps its shape, centred between black bars.
  const QImage tall = client_at(*win, QSize(1300, 1210));
  const int bar = (1210 - 1010) / 2;
  for (int y = 0; y < tall.height(); ++y) {
    for (int x = 0; x < tall.width(); x += 7) {
      const bool in_bar = y < bar || y >= bar + 1010;
      if (!in_bar && in_label(x / 2, (y - bar) / 2)) continue;
      const QRgb want = in_bar ? 0xFF000000u : frame.pixel(x / 2, (y - bar) / 2);
      ASSERT_EQ(tall.pixel(x, y), want) << x << "," << y;
    }
  }
}

// Between whole scales each playfield pixel covers a run of device pixels
// of its own colour; a device pixel that straddles the edge of two is a mix
// of them, and only such a pixel is: an edge blurs by at most one pixel.
TEST_F(WindowTest, BetweenWholeScalesPixelsStaySharpAndEdgesBlurByOnePixel) {
  start();
  const QImage frame = win->render();
  const std::vector<LabelView> shown = host.labels(kPlayfieldRect, 1.0);
  const auto near_label = [&](int x, int y) {
    return std::any_of(shown.begin(), shown.end(), [&](const LabelView& l) {
      return QRect(l.box.x, l.box.y, l.box.width, l.box.height)
          .adjusted(-1, -1, 1, 1)
          .contains(x, y);
    });
  };
  // 1.55x: 650 x 505 fills 1008 x 783.
  const QImage shot = client_at(*win, QSize(1008, 783));
  const double s = 1008.0 / kPlayfieldWidth, sy = 783.0 / kPlayfieldHeight;
  const auto cell = [](int device, double scale) {
    // The playfield pixels under the device pixel's two edges.
    return std::pair(static_cast<int>(std::floor(device / scale)),
                     static_cast<int>(std::floor((device + 1) / scale - 1e-9)));
  };
  int exact = 0, mixed = 0;
  for (int y = 0; y < shot.height(); ++y) {
    const auto [r0, r1] = cell(y, sy);
    ASSERT_LT(r1, kPlayfieldHeight);
    for (int x = 0; x < shot.width(); ++x) {
      const auto [c0, c1] = cell(x, s);
      if (near_label(c0, r0) || near_label(c1, r1)) continue;
      const QRgb got = shot.pixel(x, y);
      if (c0 == c1 && r0 == r1) {
        ASSERT_EQ(got, frame.pixel(c0, r0)) << x << "," << y;
        ++exact;
        continue;
      }
      const QRgb a = frame.pixel(c0, r0), b = frame.pixel(c1, r1);
      const QRgb c = frame.pixel(c0, r1), d = frame.pixel(c1, r0);
      for (int shift : {0, 8, 16}) {
        const auto channel = [shift](QRgb v) { return static_cast<int>((v >> shift) & 0xFF); };
        const int lo = std::min({channel(a), channel(b), channel(c), channel(d)});
        const int hi = std::max({channel(a), channel(b), channel(c), channel(d)});
        ASSERT_GE(channel(got), lo - 1) << x << "," << y;
        ASSERT_LE(channel(got), hi + 1) << x << "," << y;
      }
      // Straddling a vertical edge near its middle between two unlike
      // colours: a mix of both, not either one as nearest-neighbour gives.
      const double right = x + 1 - (c0 + 1) * s;
      if (r0 == r1 && right > 0.4 && right < 0.6 && std::abs(qRed(a) - qRed(b)) > 100) {
        EXPECT_NE(got, a) << x << "," << y;
        EXPECT_NE(got, b) << x << "," << y;
        ++mixed;
      }
    }
  }
  EXPECT_GT(exact, 80000);
  EXPECT_GT(mixed, 50);
}

TEST_F(WindowTest, WholeScalesOnlyStandsCentredAtTheLargestThatFits) {
  start();
  const QImage frame = win->render();
  const std::vector<LabelView> shown = host.labels(kPlayfieldRect, 1.0);
  win->setWholeScales(true);
  const QImage shot = client_at(*win, QSize(1008, 783));
  const QPoint at((1008 - kPlayfieldWidth) / 2, (783 - kPlayfieldHeight) / 2);
  for (int y = 0; y < shot.height(); ++y) {
    for (int x = 0; x < shot.width(); ++x) {
      const QPoint p = QPoint(x, y) - at;
      const bool inside = QRect(0, 0, kPlayfieldWidth, kPlayfieldHeight).contains(p);
      if (inside && std::any_of(shown.begin(), shown.end(), [&](const LabelView& l) {
            return QRect(l.box.x, l.box.y, l.box.width, l.box.height).contains(p);
          }))
        continue;
      ASSERT_EQ(shot.pixel(x, y), inside ? frame.pixel(p) : 0xFF000000u) << x << "," << y;
    }
  }
}

TEST_F(WindowTest, NeverSmallerThanHalfThePlayfield) {
  win->resize(10, 10);
  QApplication::processEvents();
  EXPECT_GE(view->width(), kPlayfieldWidth / 2);
  EXPECT_GE(view->height(), kPlayfieldHeight / 2);
}

}  // namespace
}  // namespace zorbin
