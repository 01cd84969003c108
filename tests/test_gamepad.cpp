// A gamepad's buttons and left stick as the game's keys.
#include <gtest/gtest.h>

#include <vector>

#include "host/gamepad.h"

namespace zorbin {
namespace {

using Changes = std::vector<PadKeys::Change>;

TEST(PadKeys, ButtonsAreTheArrowsSpaceAndF2) {
  PadKeys pad;
  PadState s;
  s.right = true;
  s.south = true;
  EXPECT_EQ(pad.update(s), (Changes{{39, true}, {32, true}}));
  EXPECT_EQ(pad.update(s), Changes{});
  s.right = false;
  s.up = true;
  s.start = true;
  // Releases before presses.
  EXPECT_EQ(pad.update(s), (Changes{{39, false}, {38, true}, {113, true}}));
  s = {};
  s.left = s.down = true;
  EXPECT_EQ(pad.update(s),
            (Changes{{38, false}, {32, false}, {113, false}, {37, true}, {40, true}}));
  EXPECT_EQ(pad.release_all(), (Changes{{37, false}, {40, false}}));
  EXPECT_EQ(pad.release_all(), Changes{});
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
      {0.2, {}},  {0.49, {}},           {0.51, {{39, true}}},
      {0.4, {}},  {0.31, {}},           {0.29, {{39, false}}},
      {0.45, {}}, {-0.6, {{37, true}}}, {0.6, {{37, false}, {39, true}}},
  };
  for (const auto& step : steps) {
    s.stick_x = step.x;
    EXPECT_EQ(pad.update(s), step.want) << step.x;
  }
  // Up and down, and the d-pad holding the same key as the stick.
  s = {};
  s.stick_y = 0.9;
  s.down = true;
  EXPECT_EQ(pad.update(s), (Changes{{39, false}, {40, true}}));
  s.stick_y = 0;
  EXPECT_EQ(pad.update(s), Changes{});
  s.down = false;
  s.stick_y = -0.9;
  EXPECT_EQ(pad.update(s), (Changes{{40, false}, {38, true}}));
  // The pad gone: the stick's lean is forgotten too.
  EXPECT_EQ(pad.release_all(), (Changes{{38, false}}));
  s = {};
  EXPECT_EQ(pad.update(s), Changes{});
}

}  // namespace
}  // namespace zorbin
