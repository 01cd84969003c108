// Key presses and releases: the latches they leave, when a command runs at
// once and when it waits for the tick.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "play.h"

namespace zorbin {
namespace {

using testing::Play;

using testing::Latches;

TEST(Keys, AnyKeyAtTheBannerStartsTheTickOnceWithoutMovingThePlayer) {
  Play p;
  EXPECT_FALSE(p.f().Tmr2.Enabled());
  p.down('A');
  EXPECT_TRUE(p.f().Tmr2.Enabled());
  EXPECT_FALSE(p.f().Lblsection1.Visible);
  EXPECT_FALSE(p.f().Lblsection2.Visible);
  p.ticks(2);
  EXPECT_EQ(p.f().playerx, 7500);
  EXPECT_EQ(p.f().playery, 6315);
  // While ticking, a key leaves the timer's period alone.
  const std::int64_t due = p.f().Tmr2.due();
  p.run("wait 30\nkeydown 37\nkeydown 65\n");
  EXPECT_EQ(p.f().Tmr2.due(), due);
}

TEST(Keys, AutoRepeatWhileWalkingOnlyRelatchesAndTheWalkGoesOnFromTheTicks) {
  Play p;
  p.down(kKeyLeft);  // a change of direction: the command runs at once
  EXPECT_EQ(Latches::of(p.f()), (Latches{3, 0, 1, 0, 0, 1, 0, 0, 0, 1, 0}));
  p.ticks(1);
  for (int k = 2; k <= 5; ++k) {
    p.run("set upkey 1\nset godown 1\nwait 35\nkeydown 37\n");
    // The repeat set the left latches, cleared the others and ran no command.
    EXPECT_EQ(Latches::of(p.f()), (Latches{3, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0})) << "tick " << k;
    p.run("wait 35\n");
    EXPECT_EQ(p.f().playerx, 7500 - 250 * k);
  }
}

TEST(Keys, ARefusedWalkKeepsItsLatchAndIsMadeAtTheFirstTickThatAllowsIt) {
  // On the ladder at 6750 between floors 4 and 5: no walk starts there.
  Play p("set playerx 6750\nset playery 5565\nset direction 0\n");
  p.down(kKeyRight);
  p.up(kKeyRight);  // direction is not 1, so no release rule applies
  p.ticks(2);
  EXPECT_EQ(p.f().playerx, 6750);
  EXPECT_EQ(p.f().rightkey, 1);
  EXPECT_EQ(p.f().moving, 0);
  // Once something brings him to a floor, the waiting latch walks him on.
  p.run("set playery 6315\n");
  p.ticks(1);
  EXPECT_EQ(p.f().playerx, 7000);
  EXPECT_EQ(p.f().direction, 1);
}

TEST(Keys, FirstUpPressLatchesAtGameStartButClimbsAtOnceAfterARespawn) {
  struct Case {
    const char* setup;
    Latches after_press;
  };
  const Case cases[] = {
      // Start leaves direction 4: only the key latch, the command waits for the tick.
      {"", {4, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}},
      // A respawn leaves direction 0: the press runs the up command at once.
      {"set direction 0\n", {0, 4, 1, 0, 0, 0, 1, 0, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    Play p(std::string("set playerx 6750\n") + c.setup);
    p.down(kKeyUp);
    EXPECT_EQ(Latches::of(p.f()), c.after_press) << c.setup;
    EXPECT_EQ(p.f().playery, 6315);
    p.ticks(1);
    EXPECT_EQ(p.f().playery, 6065) << c.setup;
    EXPECT_EQ(p.f().climbdir, 4);
  }
}

TEST(Keys, ReleasingAnArrowStopsOnlyTheMovementOfThatArrow) {
  struct Case {
    const char* name;
    const char* play;  // after Start; the key is released at its end
    int key;
    Latches after;
    int facing;
  };
  const Case cases[] = {
      {"walking left, left released",
       "keydown 37\nwait 70\n",
       kKeyLeft,
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       3},
      {"walking left, right released",
       "keydown 37\nwait 70\n",
       kKeyRight,
       {3, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0},
       0},
      {"walking right, right released",
       "set playerx 1000\nkeydown 39\nwait 70\n",
       kKeyRight,
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       1},
      {"climbing up, up released",
       "set playerx 6750\nkeydown 38\nwait 70\n",
       kKeyUp,
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       0},
      {"climbing up, down released",
       "set playerx 6750\nkeydown 38\nwait 70\n",
       kKeyDown,
       {0, 4, 1, 0, 0, 0, 1, 0, 0, 0, 1},
       0},
      {"climbing down, down released",
       "set playerx 6750\nset playery 5065\nkeydown 40\nwait 70\n",
       kKeyDown,
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       0},
      {"jumping and steering right, right released",
       "keydown 32\nwait 70\nkeydown 39\nwait 70\nkeydown 39\n",
       kKeyRight,
       {4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       0},
      {"jumping and steering left, right released",
       "keydown 32\nwait 70\nkeydown 37\nwait 70\nkeydown 37\n",
       kKeyRight,
       {4, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0},
       0},
      {"walking left, space released",
       "keydown 37\nwait 35\nkeydown 32\n",
       kKeySpace,
       {3, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0},
       0},
  };
  for (const Case& c : cases) {
    Play p;
    p.run(c.play);
    p.up(c.key);
    EXPECT_EQ(Latches::of(p.f()), c.after) << c.name;
    EXPECT_EQ(p.f().facing, c.facing) << c.name;
    EXPECT_EQ(p.f().onladder, 0) << c.name;
  }
}

TEST(Keys, SpaceOnlyLatchesAndTheJumpTakesOffAtTheNextTick) {
  Play p;
  p.down(kKeyLeft);
  p.ticks(1);
  p.down(kKeySpace);
  EXPECT_EQ(p.f().spacekey, 1);
  EXPECT_EQ(p.f().jumpphase, 0);
  p.ticks(1);
  EXPECT_EQ(p.f().jumpphase, 5);
  EXPECT_EQ(p.f().direction, 3);  // the jump goes the way he walks
  EXPECT_EQ(p.f().playerx, 7000);
  EXPECT_EQ(p.f().playery, 6065);
}

TEST(Keys, ATapOfSpaceBetweenTwoTicksMakesNoJump) {
  Play p;
  p.down(kKeySpace);
  p.up(kKeySpace);
  p.ticks(1);
  EXPECT_EQ(p.f().jumpphase, 0);
  EXPECT_EQ(p.f().playery, 6315);
  p.down(kKeySpace);  // held across a tick, it jumps
  p.ticks(1);
  EXPECT_EQ(p.f().jumpphase, 5);
  EXPECT_EQ(p.f().playery, 6065);
}

TEST(Keys, DownWhileCrouchingClearsEveryLatchAndIssuesNoCommand) {
  Play p("set playerx 3000\n");
  p.down(kKeyDown);
  p.ticks(1);
  p.up(kKeyDown);
  ASSERT_EQ(p.f().crouch, 1);
  ASSERT_EQ(p.f().playery, 6565);
  p.run("set goleft 1\nset goup 1\nset rightkey 1\n");
  p.down(kKeyDown);
  EXPECT_EQ(Latches::of(p.f()), (Latches{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  p.ticks(1);
  EXPECT_EQ(p.f().playery, 6565);
  EXPECT_EQ(p.f().crouch, 1);
}

// The down command asks for a crouch at once; the tick lowers the player.
// A request dropped before that tick must not leave crouch = 1 standing.
TEST(Keys, ACrouchRequestDroppedBeforeItsStepIsCancelled) {
  struct Case {
    const char* name;
    const char* event;  // right after the down press, before the tick
    int crouch_after_event;
  };
  const Case cases[] = {
      {"down released", "keyup 40\n", 0},
      {"left pressed", "keydown 37\n", 0},
      {"right pressed", "keydown 39\n", 0},
      {"up pressed", "keydown 38\n", 0},
      {"down pressed again", "keydown 40\n", 0},
      // The jump command drops it inside the tick: cancelled there.
      {"space pressed", "keydown 32\n", 1},
  };
  for (const Case& c : cases) {
    Play p("set playerx 4000\n");
    p.down(kKeyDown);
    ASSERT_EQ(p.f().crouch, 1) << c.name;
    p.run(c.event);
    EXPECT_EQ(p.f().crouch, c.crouch_after_event) << c.name;
    p.ticks(1);
    EXPECT_EQ(p.f().crouch, 0) << c.name;
    // Whatever follows (a walk, a jump and its landing) keeps him on floor 5.
    p.ticks(7);
    EXPECT_EQ(p.f().playery, 6315) << c.name;
    EXPECT_EQ(p.f().jumpphase, 0) << c.name;
  }
}

TEST(Keys, AHeldCrouchRequestIsCompletedByTheTick) {
  Play p("set playerx 4000\n");
  p.down(kKeyDown);
  p.ticks(1);
  EXPECT_EQ(p.f().crouch, 1);
  EXPECT_EQ(p.f().playery, 6565);
}

TEST(Keys, UpOnTheTopFloorStopsAWalkUntilTheWalkingKeyRepeats) {
  Play p("set playerx 1500\nset playery 1315\n");
  p.down(kKeyRight);
  p.ticks(1);
  ASSERT_EQ(p.f().playerx, 1750);
  p.down(kKeyUp);  // the up command does nothing on floor 1, but the walk stops
  EXPECT_EQ(p.f().moving, 0);
  EXPECT_EQ(p.f().direction, 1);
  EXPECT_EQ(p.f().upkey, 1);
  EXPECT_EQ(p.f().rightkey, 0);
  p.ticks(1);
  EXPECT_EQ(p.f().playerx, 1750);
  p.down(kKeyRight);  // the next auto-repeat of the held right key
  p.ticks(1);
  EXPECT_EQ(p.f().playerx, 2000);
  EXPECT_EQ(p.f().playery, 1315);
}

}  // namespace
}  // namespace zorbin
