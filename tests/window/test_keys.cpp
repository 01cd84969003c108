// The player's own keys: the key map that turns them into the game's own
// codes, the file that keeps them, and the Keys dialog of the Game menu.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "playfield/key_codes.h"
#include "window/key_config.h"
#include "window_fixture.h"

namespace zorbin {
namespace {

TEST(KeyMap, TheDefaultsAreTheKeysOwnCodes) {
  const KeyMap keys;
  for (const int qt_key : {int(Qt::Key_Left), int(Qt::Key_Right), int(Qt::Key_Up),
                           int(Qt::Key_Down), int(Qt::Key_Space), int(Qt::Key_A),
                           int(Qt::Key_Control), int(Qt::Key_Exclam), int(Qt::Key_Tab), 0}) {
    for (const Qt::KeyboardModifiers m :
         {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::KeypadModifier)}) {
      EXPECT_EQ(keys.code(qt_key, m), key_code(qt_key, m)) << "Qt key 0x" << std::hex << qt_key;
    }
  }
}

TEST(KeyMap, ThePlayersKeysGiveTheGamesCodes) {
  KeyMap keys;
  EXPECT_FALSE(keys.set(GameKey::Left, {Qt::Key_A}).refused);
  EXPECT_FALSE(keys.set(GameKey::Jump, {Qt::Key_Control}).refused);
  EXPECT_FALSE(keys.set(GameKey::Up, {Qt::Key_5, true}).refused);
  EXPECT_FALSE(keys.set(GameKey::Down, {Qt::Key_1}).refused);
  struct Case {
    int qt_key;
    Qt::KeyboardModifiers modifiers;
    int code;
  };
  const Case cases[] = {
      {Qt::Key_A, Qt::NoModifier, kKeyLeft},
      {Qt::Key_A, Qt::ShiftModifier, kKeyLeft},
      {Qt::Key_Control, Qt::ControlModifier, kKeySpace},
      {Qt::Key_5, Qt::KeypadModifier, kKeyUp},
      {Qt::Key_5, Qt::NoModifier, kKeyDigit0 + 5},  // the main row's 5 is not the keypad's
      {Qt::Key_1, Qt::NoModifier, kKeyDown},
      {Qt::Key_Exclam, Qt::ShiftModifier, kKeyDown},  // shifted, the same key
      // The keys these game keys had are nobody's now: no move of the game.
      {Qt::Key_Left, Qt::NoModifier, kKeyOther},
      {Qt::Key_Space, Qt::NoModifier, kKeyOther},
      {Qt::Key_Up, Qt::KeypadModifier, kKeyOther},
      {Qt::Key_Down, Qt::NoModifier, kKeyOther},
      // Right keeps its arrow; other keys are as they were.
      {Qt::Key_Right, Qt::NoModifier, kKeyRight},
      {Qt::Key_B, Qt::NoModifier, kKeyA + 1},
      {0, Qt::NoModifier, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(keys.code(c.qt_key, c.modifiers), c.code) << "Qt key 0x" << std::hex << c.qt_key;
  }
}

TEST(KeyMap, AKeyAnotherHadIsSwappedAndTheWindowsKeysAreRefused) {
  KeyMap keys;
  const KeyMap::Change swap = keys.set(GameKey::Left, {Qt::Key_Right});
  EXPECT_FALSE(swap.refused);
  EXPECT_EQ(swap.swapped, GameKey::Right);
  EXPECT_EQ(keys.key(GameKey::Right), PlayerKey{Qt::Key_Left});
  EXPECT_EQ(keys.code(Qt::Key_Right, Qt::NoModifier), kKeyLeft);
  EXPECT_EQ(keys.code(Qt::Key_Left, Qt::NoModifier), kKeyRight);
  // Set to its own key again: nothing moves.
  EXPECT_FALSE(keys.set(GameKey::Left, {Qt::Key_Right}).swapped);

  const KeyMap before = keys;
  for (const int qt_key : {int(Qt::Key_F2), int(Qt::Key_F11), int(Qt::Key_Escape), int(Qt::Key_Alt),
                           int(Qt::Key_AltGr), int(Qt::Key_P), int(Qt::Key_Pause), 0}) {
    EXPECT_TRUE(keys.set(GameKey::Jump, {qt_key}).refused) << "Qt key 0x" << std::hex << qt_key;
  }
  EXPECT_EQ(keys, before);
}

TEST(KeyConfig, KeyNamesReadBackAsTheirKeys) {
  for (const PlayerKey key :
       {PlayerKey{Qt::Key_Left}, PlayerKey{Qt::Key_A}, PlayerKey{Qt::Key_5, true},
        PlayerKey{Qt::Key_Control}, PlayerKey{Qt::Key_Comma}, PlayerKey{Qt::Key_Semicolon},
        PlayerKey{Qt::Key_Ampersand}, PlayerKey{Qt::Key_Super_L}, PlayerKey{Qt::Key_Adiaeresis}}) {
    EXPECT_EQ(key_from_name(key_name(key)), key) << key_name(key).toStdString();
  }
  EXPECT_EQ(key_name({Qt::Key_5, true}), "Num+5");
  EXPECT_FALSE(key_from_name("Ctrl+A"));
  EXPECT_FALSE(key_from_name("#x"));
  EXPECT_FALSE(key_from_name(""));
}

// Names the file's format could take for something else (a list, a
// comment, a number) come back from it as the keys they name.
TEST(KeyConfig, EveryKindOfKeyComesBackFromTheFile) {
  KeyMap keys;
  keys.set(GameKey::Left, {Qt::Key_Comma});
  keys.set(GameKey::Right, {Qt::Key_Semicolon});
  keys.set(GameKey::Up, {Qt::Key_5, true});
  keys.set(GameKey::Down, {Qt::Key_Super_L});
  keys.set(GameKey::Jump, {Qt::Key_Ampersand});
  ASSERT_FALSE(save_keys(keys));
  EXPECT_EQ(load_keys(), keys);
  // A line that names no key, or a key of the window's, leaves its game key
  // as the game has it.
  QFile file(key_config_path());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write("[keys]\nleft=A\nright=F2\nup=Ctrl+Q\ndown=\njump=no such key\n");
  file.close();
  KeyMap want;
  want.set(GameKey::Left, {Qt::Key_A});
  EXPECT_EQ(load_keys(), want);
  ASSERT_FALSE(save_keys(KeyMap()));
}

class KeysTest : public WindowFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(config.isValid());
    old_config = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    WindowFixture::SetUp();
  }
  void TearDown() override { qputenv("XDG_CONFIG_HOME", old_config); }

  // The window made again, as at the program's next run.
  void restart() {
    win.reset();
    keys.clear();
    second_host = std::make_unique<Host>(7, record_keys(keys), kWindowPixelOrder);
    win = std::make_unique<GameWindow>(*second_host, [this] { return clock; });
    win->showCentred();
  }
  Host& current() { return second_host ? *second_host : host; }

  KeysDialog* openKeys() {
    win->keysAction()->trigger();
    KeysDialog* dialog = win->keysDialog();
    EXPECT_NE(dialog, nullptr);
    if (dialog != nullptr) {
      EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
    }
    return dialog;
  }
  // Clicks the game key's button and presses the key on it.
  void setKey(KeysDialog& dialog, GameKey game_key, int qt_key,
              Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QPushButton* button = dialog.keyButton(game_key);
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(dialog.waiting(), game_key);
    QTest::keyClick(button, static_cast<Qt::Key>(qt_key), modifiers);
    ASSERT_FALSE(dialog.waiting());
  }
  void ok(KeysDialog& dialog) {
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return win->keysDialog() == nullptr; }, 10'000));
  }
  // A press and a release on the playfield.
  void play(int qt_key) {
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
      QKeyEvent event(type, qt_key, Qt::NoModifier);
      QApplication::sendEvent(win->playfield(), &event);
    }
  }
  void startGame() {
    win->startAction()->trigger();
    ASSERT_FALSE(current().session().form().mnustart.Enabled);
    ASSERT_FALSE(current().paused());
  }

  QTemporaryDir config;
  QByteArray old_config;
  std::unique_ptr<Host> second_host;
};

TEST_F(KeysTest, TheDialogSetsKeysThatPlayAsTheGamesOwnCodes) {
  startGame();
  KeysDialog* dialog = openKeys();
  ASSERT_NE(dialog, nullptr);
  // The game waits while the keys change.
  EXPECT_TRUE(host.paused());
  EXPECT_EQ(dialog->keyButton(GameKey::Left)->text(), "Left");
  EXPECT_EQ(dialog->keyButton(GameKey::Jump)->text(), "Space");

  setKey(*dialog, GameKey::Left, Qt::Key_A);
  setKey(*dialog, GameKey::Jump, Qt::Key_Control, Qt::ControlModifier);
  EXPECT_EQ(dialog->keyButton(GameKey::Left)->text(), "A");
  // A key of the window's is refused, and the dialog says why.
  setKey(*dialog, GameKey::Right, Qt::Key_F2);
  EXPECT_TRUE(dialog->note()->text().contains("F2 starts the game"))
      << dialog->note()->text().toStdString();
  EXPECT_EQ(dialog->keyButton(GameKey::Right)->text(), "Right");
  // A key another game key has is swapped with it.
  setKey(*dialog, GameKey::Up, Qt::Key_Down);
  EXPECT_EQ(dialog->keyButton(GameKey::Up)->text(), "Down");
  EXPECT_EQ(dialog->keyButton(GameKey::Down)->text(), "Up");
  // Escape keeps the key as it was.
  setKey(*dialog, GameKey::Right, Qt::Key_Escape);
  EXPECT_EQ(dialog->keyButton(GameKey::Right)->text(), "Right");
  ok(*dialog);
  EXPECT_TRUE(QFile::exists(config.filePath("zorbin-remake/keys.conf")));

  // Still paused: P goes on, and the keys play as the game's own codes.
  EXPECT_TRUE(host.paused());
  EXPECT_EQ(win->focusWidget(), win->playfield());
  play(Qt::Key_P);
  ASSERT_FALSE(host.paused());
  play(Qt::Key_A);
  play(Qt::Key_Control);
  play(Qt::Key_Down);
  play(Qt::Key_Left);
  EXPECT_EQ(keys, (Keys{{'d', kKeyLeft},
                        {'u', kKeyLeft},
                        {'d', kKeySpace},
                        {'u', kKeySpace},
                        {'d', kKeyUp},
                        {'u', kKeyUp},
                        {'d', kKeyOther},
                        {'u', kKeyOther}}));
}

TEST_F(KeysTest, KeysOutliveTheWindowAndDefaultsBringBackTheGamesOwn) {
  KeysDialog* dialog = openKeys();
  ASSERT_NE(dialog, nullptr);
  setKey(*dialog, GameKey::Left, Qt::Key_A);
  setKey(*dialog, GameKey::Right, Qt::Key_D);
  ok(*dialog);

  restart();
  EXPECT_EQ(win->keyMap().key(GameKey::Left), PlayerKey{Qt::Key_A});
  startGame();
  play(Qt::Key_D);
  play(Qt::Key_Right);
  EXPECT_EQ(keys, (Keys{{'d', kKeyRight}, {'u', kKeyRight}, {'d', kKeyOther}, {'u', kKeyOther}}));

  // Defaults, not kept until OK: Cancel leaves the keys as they were.
  dialog = openKeys();
  ASSERT_NE(dialog, nullptr);
  QTest::mouseClick(dialog->defaultsButton(), Qt::LeftButton);
  EXPECT_EQ(dialog->keys(), KeyMap());
  dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return win->keysDialog() == nullptr; }, 10'000));
  EXPECT_EQ(win->keyMap().key(GameKey::Left), PlayerKey{Qt::Key_A});

  dialog = openKeys();
  ASSERT_NE(dialog, nullptr);
  QTest::mouseClick(dialog->defaultsButton(), Qt::LeftButton);
  ok(*dialog);
  restart();
  EXPECT_EQ(win->keyMap(), KeyMap());
}

TEST_F(KeysTest, KeysThatCannotBeKeptStillPlayAndTheWindowSaysSo) {
  // The config folder is a file: nothing can be written under it.
  const QString blocked = config.filePath("blocked");
  QFile file(blocked);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  qputenv("XDG_CONFIG_HOME", blocked.toLocal8Bit());

  KeysDialog* dialog = openKeys();
  ASSERT_NE(dialog, nullptr);
  setKey(*dialog, GameKey::Left, Qt::Key_A);
  ok(*dialog);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return win->findChild<QMessageBox*>("keysNotKept") != nullptr; }, 10'000));
  EXPECT_TRUE(win->findChild<QMessageBox*>("keysNotKept")->text().contains(blocked));
  EXPECT_EQ(win->keyMap().key(GameKey::Left), PlayerKey{Qt::Key_A});
}

}  // namespace
}  // namespace zorbin
