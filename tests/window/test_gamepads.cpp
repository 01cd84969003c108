// Gamepads in the window through SDL, with SDL's virtual joystick for a pad:
// no device needed.
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "window/gamepads.h"
#include "window_fixture.h"

namespace zorbin {
namespace {

class GamepadTest : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    pads = std::make_unique<Gamepads>([this](const PadState& s) { win->gamepad(s); });
    ASSERT_TRUE(pads->available());
  }
  void TearDown() override {
    if (index >= 0) SDL_JoystickDetachVirtual(index);
  }

  // A pad plugged in, as the watch on /dev/input finds a real one.
  SDL_Joystick* plug() {
    index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                      SDL_CONTROLLER_BUTTON_MAX, 0);
    EXPECT_GE(index, 0) << SDL_GetError();
    pads->rescan();
    return SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
  }
  void button(SDL_Joystick* j, SDL_GameControllerButton b, bool down) {
    SDL_JoystickSetVirtualButton(j, b, down ? 1 : 0);
    pads->read();
  }
  void stick(SDL_Joystick* j, int x) {
    SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_LEFTX, static_cast<Sint16>(x));
    pads->read();
  }

  std::unique_ptr<Gamepads> pads;
  int index = -1;
};

TEST_F(GamepadTest, WithNoPadNothingReadsAndTheTitleSetsNoTimer) {
  EXPECT_EQ(pads->connected(), 0);
  EXPECT_FALSE(pads->reading());
  EXPECT_FALSE(win->wakeArmed());
  pads->rescan();
  EXPECT_FALSE(pads->reading());
  EXPECT_FALSE(win->wakeArmed());
}

TEST_F(GamepadTest, APadStartsAGameWalksAndJumps) {
  SDL_Joystick* j = plug();
  ASSERT_NE(j, nullptr);
  EXPECT_EQ(pads->connected(), 1);
  EXPECT_TRUE(pads->reading());

  // Start is F2: the game starts, and F2 is no key of the game.
  button(j, SDL_CONTROLLER_BUTTON_START, true);
  EXPECT_FALSE(form.mnustart.Enabled);
  button(j, SDL_CONTROLLER_BUTTON_START, false);
  EXPECT_EQ(keys, Keys{});

  // The d-pad walks, held it repeats as a held key does.
  button(j, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
  EXPECT_EQ(keys, (Keys{{'d', 39}}));
  clock = 680;  // the first repeat, 660 ms after the press
  win->advanceToClock();
  EXPECT_EQ(keys, (Keys{{'d', 39}, {'d', 39}}));
  button(j, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false);
  // A jumps.
  button(j, SDL_CONTROLLER_BUTTON_A, true);
  button(j, SDL_CONTROLLER_BUTTON_A, false);
  EXPECT_EQ(keys, (Keys{{'d', 39}, {'d', 39}, {'u', 39}, {'d', 32}, {'u', 32}}));

  // The stick walks too, past its dead zone only.
  keys.clear();
  stick(j, 8000);
  EXPECT_EQ(keys, Keys{});
  stick(j, -30000);
  EXPECT_EQ(keys, (Keys{{'d', 37}}));

  // Unplugged while leaning: the key goes up and nothing reads any more.
  SDL_JoystickDetachVirtual(index);
  index = -1;
  pads->read();
  EXPECT_EQ(keys, (Keys{{'d', 37}, {'u', 37}}));
  EXPECT_EQ(pads->connected(), 0);
  EXPECT_FALSE(pads->reading());
}

// The watch on the input devices' folder, pointed at a folder of a test's
// own: missing at first, made, removed (the kernel drops the watch on it)
// and made again, a device coming into it is seen each time it is there.
TEST(GamepadWatch, FollowsTheDevicesFolderAsItGoesAndComes) {
  std::string dir_template =
      (std::filesystem::temp_directory_path() / "zorbin-pads-XXXXXX").string();
  ASSERT_NE(mkdtemp(dir_template.data()), nullptr);
  const std::filesystem::path dir = dir_template;
  const std::filesystem::path input = dir / "input";
  Gamepads pads([](const PadState&) {}, input.string());
  ASSERT_TRUE(pads.available());
  // Whatever the machine's load, within a generous deadline.
  const auto until = [](const auto& probe) {
    const QDeadlineTimer deadline(20000);
    while (!probe() && !deadline.hasExpired()) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return probe();
  };
  const auto device_comes = [&](const char* name) {
    const int seen = pads.deviceChanges();
    std::ofstream(input / name).put('\n');
    return until([&] { return pads.deviceChanges() > seen; });
  };

  EXPECT_FALSE(pads.watchingInput());
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    std::filesystem::create_directory(input);
    EXPECT_TRUE(until([&] { return pads.watchingInput(); }));
    EXPECT_TRUE(device_comes("event0"));
    std::filesystem::remove_all(input);
    EXPECT_TRUE(until([&] { return !pads.watchingInput(); }));
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zorbin
