// Walking, climbing and crouching with the key held, the ladder tables, and
// which quarters of the player are shown after each kind of step.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "play.h"

namespace zorbin {
namespace {

using testing::Play;
using Path = std::vector<std::pair<int, int>>;

TEST(Movement, WalkingLeftOneTilePerTickAndLettingGo) {
  Play p;
  p.down(kKeyLeft);
  std::vector<int> xs, frames;
  for (int k = 0; k < 4; ++k) {
    p.ticks(1);
    xs.push_back(p.f().playerx);
    frames.push_back(p.f().walkframe);
  }
  EXPECT_EQ(xs, (std::vector<int>{7250, 7000, 6750, 6500}));
  EXPECT_EQ(frames, (std::vector<int>{1, 0, 1, 0}));
  p.up(kKeyLeft);
  EXPECT_EQ(p.f().facing, 3);
  p.ticks(1);
  EXPECT_EQ(p.f().playerx, 6500);
  EXPECT_EQ(p.f().dying, 0);
}

// Keys held from the first press; the player's place after each tick.
TEST(Movement, WalksAndClimbsWithTheKeyHeld) {
  struct Case {
    const char* name;
    const char* setup;
    int key;
    Path path;
  };
  const Case cases[] = {
      {"down the ladder at 6750, then a crouch at its foot",
       "set playerx 6750\nset playery 5065\n",
       kKeyDown,
       {{6750, 5315},
        {6750, 5565},
        {6750, 5815},
        {6750, 6065},
        {6750, 6315},
        {6750, 6565},
        {6750, 6565}}},
      {"up the ladder at 1000 to the top floor",
       "set playerx 1000\nset playery 2565\n",
       kKeyUp,
       {{1000, 2315}, {1000, 2065}, {1000, 1815}, {1000, 1565}, {1000, 1315}, {1000, 1315}}},
      {"up the ladder at 6500 to floor 2",
       "set playerx 6500\nset playery 3815\n",
       kKeyUp,
       {{6500, 3565}, {6500, 3315}, {6500, 3065}, {6500, 2815}, {6500, 2565}, {6500, 2565}}},
      {"down where no ladder is: a crouch",
       "set playerx 4000\n",
       kKeyDown,
       {{4000, 6565}, {4000, 6565}}},
      {"left into the wall", "set playerx 500\n", kKeyLeft, {{250, 6315}, {0, 6315}, {0, 6315}}},
  };
  for (const Case& c : cases) {
    Play p(c.setup);
    p.down(c.key);
    EXPECT_EQ(p.path(static_cast<int>(c.path.size())), c.path) << c.name;
    EXPECT_EQ(p.f().moving, 0) << c.name;
    EXPECT_EQ(p.f().dying, 0) << c.name;
  }
}

// A ladder step leaves the climb under way and its key latched, so the
// command re-approves the next step on the next tick.
TEST(Movement, ALadderStepKeepsTheClimbAndItsLatch) {
  struct Case {
    const char* setup;
    int key, y, climbdir;
  };
  const Case cases[] = {
      {"set playerx 6750\nset playery 5065\n", kKeyDown, 5315, 2},
      {"set playerx 6750\n", kKeyUp, 6065, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    Play p(c.setup);
    p.down(c.key);
    p.ticks(1);
    EXPECT_EQ(p.f().playery, c.y);
    EXPECT_EQ(p.f().climbdir, c.climbdir);
    EXPECT_EQ(p.f().moving, 1);
    EXPECT_EQ(p.f().downkey + p.f().godown, c.key == kKeyDown ? 2 : 0);
    EXPECT_EQ(p.f().upkey + p.f().goup, c.key == kKeyUp ? 2 : 0);
  }
}

TEST(Movement, ClimbEndsAsTheRulesSay) {
  // At the top floor the up latch is dropped with the last step.
  Play top("set playerx 1000\nset playery 2565\n");
  top.down(kKeyUp);
  top.ticks(5);
  EXPECT_EQ(top.f().playery, 1315);
  EXPECT_EQ(top.f().goup, 0);
  EXPECT_EQ(top.f().upkey, 0);

  // At the top of any other ladder the latch stays until the key is let go.
  Play mid("set playerx 6500\nset playery 3815\n");
  mid.down(kKeyUp);
  mid.ticks(6);
  EXPECT_EQ(mid.f().playery, 2565);
  EXPECT_EQ(mid.f().upkey, 1);
  EXPECT_EQ(mid.f().climbdir, 0);

  // At a wall the walk ends with nothing left to jump by.
  Play wall("set playerx 500\n");
  wall.down(kKeyLeft);
  wall.ticks(2);
  EXPECT_EQ(wall.f().direction, 0);
  EXPECT_EQ(wall.f().facing, 0);
  wall.ticks(1);
  EXPECT_EQ(wall.f().leftkey, 0);
  EXPECT_EQ(wall.f().goleft, 0);
}

TEST(Movement, WalkingOnAndOffTheLiftColumns) {
  struct Case {
    int from, key, to, onlift;
  };
  const Case cases[] = {
      {8250, kKeyRight, 8500, 1},
      {8500, kKeyRight, 8750, 0},
      {8500, kKeyLeft, 8250, 1},
      {8250, kKeyLeft, 8000, 0},
  };
  for (const Case& c : cases) {
    // Only the walking step is run, on the lift's floor-4 stop.
    Play p("set playery 5065\nset onlift 1\nset direction 0\n");
    p.f().playerx = c.from;
    p.f().goright = c.key == kKeyRight ? 1 : 0;
    p.f().goleft = c.key == kKeyLeft ? 1 : 0;
    p.f().direction = c.key == kKeyRight ? 1 : 3;
    p.f().moving = 1;
    if (c.key == kKeyRight) {
      p.f().liikeoik();
    } else {
      p.f().liikevas();
    }
    EXPECT_EQ(p.f().playerx, c.to) << c.from;
    EXPECT_EQ(p.f().onlift, c.onlift) << c.from;
  }
}

TEST(Movement, CrouchEndsByWalkingOrClimbingUp) {
  // Crouching at the foot of the ladder at 6750.
  struct Case {
    int key;
    std::pair<int, int> after;
  };
  const Case cases[] = {
      {kKeyRight, {7000, 6315}},
      {kKeyLeft, {6500, 6315}},
      {kKeyUp, {6750, 6315}},
  };
  for (const Case& c : cases) {
    Play p("set playerx 6750\n");
    p.down(kKeyDown);
    p.ticks(1);
    p.up(kKeyDown);
    ASSERT_EQ(p.f().playery, 6565);
    p.down(c.key);
    p.ticks(1);
    EXPECT_EQ(std::make_pair(p.f().playerx, p.f().playery), c.after) << c.key;
    EXPECT_EQ(p.f().crouch, 0) << c.key;
    EXPECT_TRUE(p.f().Imgoma[3].Visible || p.f().Imgoma[19].Visible) << c.key;
  }
}

TEST(Movement, ExtraLadderIsClimbedOnlyWhileItIsShown) {
  for (bool shown : {false, true}) {
    Play p("set playerx 1750\nset playery 2565\n");
    p.f().Imgltikas[8].Visible = shown;
    p.down(kKeyDown);
    EXPECT_EQ(p.f().crouch, shown ? 0 : 1);
    EXPECT_EQ(p.f().onladder, shown ? 1 : 0);
    p.ticks(1);
    p.up(kKeyDown);
    EXPECT_EQ(p.f().playery, 2815);
    // From one rung down, up climbs back only on the shown ladder.
    p.down(kKeyUp);
    p.ticks(1);
    EXPECT_EQ(p.f().playery, shown ? 2565 : 2815);
  }
}

TEST(Movement, UpAtTheTopOfALadderStopsAWalkAndStartsNoClimb) {
  Play p("set playerx 6250\nset playery 5065\n");
  p.down(kKeyRight);
  p.ticks(2);
  ASSERT_EQ(p.f().playerx, 6750);
  p.down(kKeyUp);
  EXPECT_EQ(p.f().moving, 0);
  EXPECT_EQ(p.f().climbdir, 0);
  EXPECT_EQ(p.path(2), (Path{{6750, 5065}, {6750, 5065}}));
}

TEST(Movement, WalkingKeyOnALadderRungStopsTheClimb) {
  Play p("set playerx 6750\n");
  p.down(kKeyUp);
  p.ticks(2);
  ASSERT_EQ(p.f().playery, 5815);
  p.down(kKeyLeft);
  EXPECT_EQ(p.f().moving, 0);
  EXPECT_EQ(p.f().direction, 0);
  EXPECT_EQ(p.f().climbdir, 0);
  p.ticks(2);
  EXPECT_EQ(p.f().playerx, 6750);
  EXPECT_EQ(p.f().playery, 5815);
}

// Which Imgoma quarters are visible after each kind of step, and that each
// visible quarter stands at its place in the 2 x 2 block.
TEST(Movement, VisibleQuartersAfterEachKindOfStep) {
  struct Case {
    const char* name;
    const char* script;  // after Start
    std::vector<int> shown;
  };
  const Case cases[] = {
      {"standing", "keydown 65\nwait 70\n", {1, 2, 3, 4}},
      {"one step", "keydown 37\nwait 70\n", {17, 18, 19, 20}},
      {"two steps", "keydown 37\nwait 140\n", {1, 2, 3, 4}},
      {"crouched from frame 0", "keydown 40\nwait 70\n", {17, 18}},
      {"crouched from frame 1", "keydown 37\nwait 70\nkeyup 37\nkeydown 40\nwait 70\n", {1, 2}},
      {"stood up by a step", "keydown 40\nwait 70\nkeydown 37\nwait 70\n", {1, 2, 3, 4}},
      {"one climb step", "set playerx 6750\nkeydown 38\nwait 70\n", {17, 18, 19, 20}},
      {"in a jump", "keydown 32\nwait 210\n", {5, 6, 7, 8}},
      {"jump landed", "keydown 32\nwait 490\n", {1, 2, 3, 4}},
      {"jump landed, frame 1",
       "keydown 37\nwait 70\nkeyup 37\nkeydown 32\nwait 490\n",
       {17, 18, 19, 20}},
  };
  for (const Case& c : cases) {
    Play p;
    p.run(c.script);
    EXPECT_EQ(p.visible(), c.shown) << c.name;
    for (int q : c.shown) {
      const Image& img = p.f().Imgoma[static_cast<std::size_t>(q)];
      const int corner = (q - 1) % 4;
      EXPECT_EQ(img.Left, p.f().playerx + (corner % 2) * 250) << c.name << " quarter " << q;
      EXPECT_EQ(img.Top, p.f().playery + (corner / 2) * 250) << c.name << " quarter " << q;
    }
  }
}

}  // namespace
}  // namespace zorbin
