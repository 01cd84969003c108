// The position rules: holes, the places between floors, the lift shaft.
#include <gtest/gtest.h>

#include "position_place.h"
#include "sim/sim.h"

namespace zorbin {
namespace {

using testing::Place;
using testing::put;

// What the checks leave.
struct Outcome {
  bool dies;
  i32 x, y;  // the player's place afterwards: where a death is drawn
  i32 onlift = 0;
};

struct Case {
  const char* what;
  Place at;
  Outcome then;
};

// Runs the checks once in a game under way, with the tick running.
void check(const Case& c) {
  SCOPED_TRACE(c.what);
  Sim sim(7);
  sim.run("menu start\nkeydown 65\n");
  Frmzorbin& f = sim.form();
  ASSERT_TRUE(f.Tmr2.Enabled());
  const i32 lives = f.lives;
  put(f, c.at);
  f.tarkistus3();
  EXPECT_EQ(f.playerx, c.then.x);
  EXPECT_EQ(f.playery, c.then.y);
  EXPECT_EQ(f.onlift, c.then.onlift);
  if (c.then.dies) {
    EXPECT_EQ(f.dying, 1);
    EXPECT_EQ(f.lives, lives - 1);  // one life, however many rows fired
    EXPECT_FALSE(f.Tmr2.Enabled());
    EXPECT_TRUE(f.Imgoma[9].Visible);
    EXPECT_EQ(f.Imgoma[9].Left, c.then.x);
    EXPECT_EQ(f.Imgoma[9].Top, c.then.y);
  } else {
    EXPECT_EQ(f.dying, 0);
    EXPECT_EQ(f.lives, lives);
    EXPECT_TRUE(f.Tmr2.Enabled());
  }
}

constexpr i16 kAway = 2330;  // the lift near the top, far from every row below floor 2

TEST(PositionRules, HolesInTheFloors) {
  const Case cases[] = {
      // Half over a hole he is moved fully into it and drawn dead there; the
      // row for the inside of the hole fires again on the shifted place,
      // which costs no second life.
      {"floor 4, left edge of the hole", {2000, 5065, kAway}, {true, 2250, 5065}},
      {"floor 4, right edge of the hole", {3000, 5065, kAway}, {true, 2750, 5065}},
      {"floor 4, inside the hole", {2500, 5065, kAway}, {true, 2500, 5065}},
      {"floor 4, beside the hole", {1750, 5065, kAway}, {false, 1750, 5065}},
      {"floor 3, right edge", {5250, 3815, kAway}, {true, 5000, 3815}},
      {"floor 2, left edge", {3750, 2565, kAway}, {true, 4000, 2565}},
      {"a jump over the hole is safe while it lasts",
       {2500, 5065, kAway, 0, 3},
       {false, 2500, 5065}},
      {"jumping half over it: no shift", {2000, 5065, kAway, 0, 2}, {false, 2000, 5065}},
      // Floor 1 ends at 2999.
      {"floor 1, end of its left part", {2750, 1315, kAway}, {true, 3000, 1315}},
      {"floor 1, right of its end", {3000, 1315, kAway}, {true, 3000, 1315}},
      {"floor 1, far right", {9250, 1315, kAway}, {true, 9250, 1315}},
      {"floor 1, far right, jumping", {9250, 1315, kAway, 0, 1}, {false, 9250, 1315}},
      {"floor 1, left part", {2500, 1315, kAway}, {false, 2500, 1315}},
      {"bottom end of extra-ladder group 2", {1750, 3065, kAway}, {true, 1750, 3065}},
  };
  for (const Case& c : cases) check(c);
}

TEST(PositionRules, TheShaftAtFloor2) {
  const Case cases[] = {
      {"over the shaft, lift level: boards", {8250, 2565, 3080}, {false, 8250, 2565, 1}},
      {"right column, lift level: boards", {8500, 2565, 3080}, {false, 8500, 2565, 1}},
      {"boarding needs no standstill", {8250, 2565, 3080, 0, 2}, {false, 8250, 2565, 1}},
      {"over the shaft, lift gone on", {8250, 2565, 3320}, {true, 8250, 2565}},
      {"over the shaft, lift above", {8250, 2565, 2825}, {true, 8250, 2565}},
      {"half over on the left, lift level", {8000, 2565, 3080}, {false, 8000, 2565}},
      {"half over on the left, lift gone", {8000, 2565, 3320}, {true, 8250, 2565}},
      {"half over on the right, lift gone", {8750, 2565, 3320}, {true, 8500, 2565}},
      {"crouching at 8000, lift level", {8000, 2815, 3080, 1}, {false, 8000, 2815}},
      {"crouching at 8000, lift moved on", {8000, 2815, 3320, 1}, {true, 8250, 2815}},
      {"crouching at 8750, lift moved on", {8750, 2815, 3320, 1}, {true, 8500, 2815}},
      {"floor 3, over the shaft, lift level", {8500, 3815, 4325}, {false, 8500, 3815, 1}},
      {"floor 4, half over on the left, lift gone", {8000, 5065, 5825}, {true, 8250, 5065}},
  };
  for (const Case& c : cases) check(c);
}

TEST(PositionRules, InsideTheShaftAndUnderTheLift) {
  const Case cases[] = {
      // Between floors the lift must be just under his feet.
      {"floors 4 to 5, lift under him", {8500, 5815, 6320}, {false, 8500, 5815, 1}},
      {"floors 4 to 5, lift elsewhere", {8500, 5815, 6570}, {true, 8500, 5815}},
      {"floors 2 to 3, left column, lift under him", {8250, 3315, 3830}, {false, 8250, 3315, 1}},
      {"floors 2 to 3, left column, lift gone", {8250, 3315, 4325}, {true, 8250, 3315}},
      {"floors 2 to 3, right column: no rule holds or drops him",
       {8500, 3315, 4325},
       {false, 8500, 3315}},
      // The lift coming down strikes him, jumping or not.
      {"struck on floor 3", {8250, 3815, 3830}, {true, 8250, 3815}},
      {"struck while jumping", {8750, 3815, 4070, 0, 2}, {true, 8750, 3815}},
      {"struck below floor 1, jumping", {8000, 2065, 2075, 0, 1}, {true, 8000, 2065}},
      // Floor 5 under the shaft.
      {"floor 5, standing, lift one row up", {8250, 6315, 6320}, {true, 8250, 6315}},
      {"floor 5, standing, lift at the bottom", {8750, 6315, 6570}, {true, 8750, 6315}},
      {"floor 5, standing, lift higher", {8000, 6315, 6075}, {false, 8000, 6315}},
      {"floor 5, the window's bound is strict", {8250, 6315, 6319}, {false, 8250, 6315}},
      {"floor 5, crouching, lift one row up", {8250, 6565, 6320, 1}, {false, 8250, 6565}},
      {"floor 5, crouching, lift at the bottom: drawn standing",
       {8250, 6565, 6570, 1},
       {true, 8250, 6315}},
  };
  for (const Case& c : cases) check(c);
}

TEST(PositionRules, BetweenFloorsAndTheExtraLadders) {
  const Case cases[] = {
      {"floors 3 to 4 left of the shaft, no ladder there", {7250, 4065, kAway}, {true, 7250, 4065}},
      {"the same with extra-ladder group 5 shown",
       {7250, 4065, kAway, 0, 0, 0, true},
       {false, 7250, 4065}},
      {"a row lower the ladder does not help",
       {7000, 4315, kAway, 0, 0, 0, true},
       {true, 7000, 4315}},
      {"crouching on floor 3 there", {7250, 4065, kAway, 1}, {false, 7250, 4065}},
      {"floors 1 to 2, right of ladder 1", {2500, 2065, kAway}, {true, 2500, 2065}},
      {"floor 2 crouch row, beside group 2", {3250, 2815, kAway}, {true, 3250, 2815}},
      {"floor 2 crouch row, beside group 2, crouching",
       {3250, 2815, kAway, 1},
       {false, 3250, 2815}},
      {"floor 3 crouch row right of group 5, riding past it",
       {8500, 4065, 4580, 0, 0, 1},
       {false, 8500, 4065, 1}},
      {"the same, not riding", {8500, 4065, 4580}, {true, 8500, 4065}},
  };
  for (const Case& c : cases) check(c);
}

// A death found earlier in the tick does not stop the rules: the shift still
// moves the player, and no further life is lost.
TEST(PositionRules, RulesRunOnAfterADeath) {
  Sim sim(7);
  sim.run("menu start\nkeydown 65\n");
  Frmzorbin& f = sim.form();
  put(f, {2000, 5065, kAway});
  f.kuolema();
  ASSERT_EQ(f.dying, 1);
  const i32 lives = f.lives;
  f.tarkistus3();
  EXPECT_EQ(f.playerx, 2250);
  EXPECT_EQ(f.lives, lives);
}

// Whole ticks: the lift leaves floor 2 and the player half over the shaft
// beside it falls in.
TEST(PositionRulesInPlay, LeftBesideTheShaftWhenTheLiftMovesOn) {
  Sim sim(3);
  sim.run("menu start\nkeydown 65\nset playerx 8750\nset playery 2565\nset liftphase 14\n");
  Frmzorbin& f = sim.form();
  for (auto& m : f.Imgmiina1) m.Visible = false;
  sim.run("wait 70\nwait 70\n");  // liftphase 14 and 15: the lift waits at floor 2
  EXPECT_EQ(f.dying, 0);
  EXPECT_EQ(f.playerx, 8750);
  sim.run("wait 70\n");  // liftphase 16: it goes down
  EXPECT_EQ(f.dying, 1);
  EXPECT_EQ(f.playerx, 8500);
  EXPECT_FALSE(f.Tmr2.Enabled());
}

}  // namespace
}  // namespace zorbin
