// What the window tests share: a game window shown on a host of its own,
// on a clock the test moves, with every key that reached the form read
// from the game's recording.
#pragma once

#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/frmzorbin.h"
#include "recording/replay.h"
#include "window/game_window.h"

namespace zorbin {

// ('d', code) for a KeyDown, ('u', code) for a KeyUp.
using Keys = std::vector<std::pair<char, int>>;

// A recording sink that keeps the keys of the recording in `keys`.
inline Recorder::Sink record_keys(Keys& keys) {
  return [&keys](std::string_view line) {
    if (line.starts_with("keydown "))
      keys.emplace_back('d', std::stoi(std::string(line.substr(8))));
    if (line.starts_with("keyup ")) keys.emplace_back('u', std::stoi(std::string(line.substr(6))));
    return true;
  };
}

class WindowFixture : public ::testing::Test {
 protected:
  explicit WindowFixture(std::uint64_t seed = 7)
      : host{seed, record_keys(keys), kWindowPixelOrder} {}

  void SetUp() override {
    win = std::make_unique<GameWindow>(host, [this] { return clock; });
    win->showCentred();
  }

  // The window made active, and its playfield, which takes the keys.
  void activate() {
    win->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(win.get()));
    view = win->playfield();
  }

  std::int64_t clock = 0;
  Keys keys;
  Host host;
  Frmzorbin& form = host.session().form();
  std::unique_ptr<GameWindow> win;
  QWidget* view = nullptr;
};

}  // namespace zorbin
