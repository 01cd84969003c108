// A gamepad's buttons and left stick as the game's keys: the one rule every
// front end hands its pads' state to.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "host/gamepad.h"
#include "host/host.h"

namespace zorbin {
namespace {

using Changes = std::vector<PadKeys::Change>;

TEST(PadKeys, ButtonsAreTheArrowsSpaceAndF2) {
  PadKeys pad;
  PadState s;
  s.right = true;
  s.south = true;
  EXPECT_EQ(pad.update(s), (Changes{{kKeyRight, true}, {kKeySpace, true}}));
  EXPECT_EQ(pad.update(s), Changes{});
  s.right = false;
  s.up = true;
  s.start = true;
  // Releases before presses.
  EXPECT_EQ(pad.update(s), (Changes{{kKeyRight, false}, {kKeyUp, true}, {kKeyF2, true}}));
  s = {};
  s.left = s.down = true;
  EXPECT_EQ(pad.update(s), (Changes{{kKeyUp, false},
                                    {kKeySpace, false},
                                    {kKeyF2, false},
                                    {kKeyLeft, true},
                                    {kKeyDown, true}}));
  // A pad at rest (or none) lets go of everything.
  EXPECT_EQ(pad.update(PadState{}), (Changes{{kKeyLeft, false}, {kKeyDown, false}}));
  EXPECT_EQ(pad.update(PadState{}), Changes{});
}

TEST(PadKeys, TheStickPressesPastHalfWayAndLetsGoUnderAThird) {
  PadKeys pad;
  PadState s;
  // {stick_x, what changes}: under the press threshold nothing; past it
  // Right; back down to the release threshold it is still held; under it, let go.
  const struct {
    double x;
    Changes want;
  } steps[] = {
      {0.2, {}},
      {0.49, {}},
      {0.51, {{kKeyRight, true}}},
      {0.4, {}},
      {0.31, {}},
      {0.29, {{kKeyRight, false}}},
      {0.45, {}},
      {-0.6, {{kKeyLeft, true}}},
      {0.6, {{kKeyLeft, false}, {kKeyRight, true}}},
  };
  for (const auto& step : steps) {
    s.stick_x = step.x;
    EXPECT_EQ(pad.update(s), step.want) << step.x;
  }
  // Up and down, and the d-pad holding the same key as the stick.
  s = {};
  s.stick_y = 0.9;
  s.down = true;
  EXPECT_EQ(pad.update(s), (Changes{{kKeyRight, false}, {kKeyDown, true}}));
  s.stick_y = 0;
  EXPECT_EQ(pad.update(s), Changes{});
  s.down = false;
  s.stick_y = -0.9;
  EXPECT_EQ(pad.update(s), (Changes{{kKeyDown, false}, {kKeyUp, true}}));
}

// The host holds the rule: what a front end hands it reaches the game as
// the gamepad's keys, in the recording like any other.
TEST(HostPad, TheStickHoldsThroughItsMarginAndStartIsStart) {
  std::vector<std::string> lines;
  Host host(7, [&lines](std::string_view line) {
    if (line.starts_with("key") || line.starts_with("menu")) lines.emplace_back(line);
    return true;
  });
  PadState s;
  s.start = true;
  EXPECT_TRUE(host.pad(s, 100));
  s.start = false;
  EXPECT_TRUE(host.pad(s, 150));
  EXPECT_FALSE(host.menu_state().start);
  s.stick_x = 0.60;
  EXPECT_TRUE(host.pad(s, 200));
  s.stick_x = 0.45;
  EXPECT_FALSE(host.pad(s, 250));
  const std::vector<std::string> held = {"menu start", "keydown 39"};
  EXPECT_EQ(lines, held);
  s.stick_x = 0.20;
  EXPECT_TRUE(host.pad(s, 300));
  EXPECT_EQ(lines.back(), "keyup 39");

  // Focus lost lets go; the pad's button still held presses again.
  s.south = true;
  host.pad(s, 400);
  host.focus_lost(450);
  EXPECT_TRUE(host.pad(s, 500));
  const std::vector<std::string> tail(lines.end() - 3, lines.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"keydown 32", "keyup 32", "keydown 32"}));
}

// Back is the pause, from the gamepad: each press toggles it, a Back held
// (over focus loss too) toggles nothing more, and it is no key of the game.
TEST(HostPad, EachPressOfBackPausesOrGoesOn) {
  std::vector<std::string> lines;
  Host host(7, [&lines](std::string_view line) {
    if (line.starts_with("key") || line.starts_with("menu")) lines.emplace_back(line);
    return true;
  });
  host.menu(MenuCommand::Start, 100);
  PadState s;
  s.right = true;
  EXPECT_TRUE(host.pad(s, 200));
  s.back = true;
  EXPECT_TRUE(host.pad(s, 300));
  EXPECT_TRUE(host.paused());
  // The cover tells the gamepad's key.
  host.take_damage();
  bool says_back = false;
  for (const LabelView& l : host.labels(kPlayfieldRect, 1)) {
    says_back = says_back || l.caption == "Press Back to go on";
  }
  EXPECT_TRUE(says_back);
  // Held, read again and again, and across focus loss: still paused.
  EXPECT_FALSE(host.pad(s, 400));
  host.focus_lost(450);
  EXPECT_FALSE(host.pad(s, 500));
  EXPECT_TRUE(host.paused());
  // A button pressed while paused does not reach the game.
  s.south = true;
  host.pad(s, 600);
  s.back = false;
  EXPECT_FALSE(host.pad(s, 700));
  EXPECT_TRUE(host.paused());
  s.back = true;
  EXPECT_TRUE(host.pad(s, 800));
  EXPECT_FALSE(host.paused());
  EXPECT_EQ(lines, (std::vector<std::string>{"menu start", "keydown 39", "keyup 39"}));
  // Held on after going on, it pauses nothing; let go and pressed, it does.
  EXPECT_FALSE(host.pad(s, 900));
  EXPECT_FALSE(host.paused());
  s.back = false;
  host.pad(s, 1000);
  s.back = true;
  EXPECT_TRUE(host.pad(s, 1100));
  EXPECT_TRUE(host.paused());
}

}  // namespace
}  // namespace zorbin
