// The jump: its three arcs by how long space is held, its direction, the
// walls, the crouch jump, and the movement asked for in the air.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "play.h"

namespace zorbin {
namespace {

using testing::Play;
using Path = std::vector<std::pair<int, int>>;

// Space is pressed after `setup` and let go after `release` ticks (0: held).
TEST(Jump, ArcsByHowLongSpaceIsHeld) {
  struct Case {
    const char* name;
    const char* setup;
    int release;
    // One playerx, playery pair for each tick from the take-off to the landing. Its length also
    // sets how many ticks the loop runs, so a path one entry short or long fails the landing
    // checks.
    Path path;
    // The facing expected after the landing, which can differ from the one in the setup when a
    // wall stops the sideways movement.
    int facing;
  };
  // Each stage moves 250 up or down and 250 sideways. From 6315 every arc rises to 5815 in two
  // stages, and the release decides how long it stays there: four stages when space is held for
  // five ticks or more, three after three or four ticks, two after one or two. That gives seven,
  // six or five stages in all. A wall takes away the sideways part only: from 1000 going left, x
  // reaches 0 at stage four and stays there while the height runs on unchanged, and facing ends as
  // 4.
  const Case cases[] = {
      {"long right from standstill after a right walk",
       "set direction 0\nset facing 1\n",
       0,
       {{7750, 6065},
        {8000, 5815},
        {8250, 5815},
        {8500, 5815},
        {8750, 5815},
        {9000, 6065},
        {9250, 6315}},
       1},
      {"long right, let go after five stages",
       "set playerx 2000\nset direction 0\nset facing 1\n",
       5,
       {{2250, 6065},
        {2500, 5815},
        {2750, 5815},
        {3000, 5815},
        {3250, 5815},
        {3500, 6065},
        {3750, 6315}},
       1},
      {"medium right, let go after four stages",
       "set playerx 2000\nset direction 0\nset facing 1\n",
       4,
       {{2250, 6065}, {2500, 5815}, {2750, 5815}, {3000, 5815}, {3250, 6065}, {3500, 6315}},
       1},
      {"medium right, let go after three stages",
       "set playerx 2000\nset direction 0\nset facing 1\n",
       3,
       {{2250, 6065}, {2500, 5815}, {2750, 5815}, {3000, 5815}, {3250, 6065}, {3500, 6315}},
       1},
      {"short left, let go after two stages",
       "set playerx 5000\nset playery 3815\nset direction 0\nset facing 3\n",
       2,
       {{4750, 3565}, {4500, 3315}, {4250, 3315}, {4000, 3565}, {3750, 3815}},
       3},
      {"short, let go after the first stage",
       "set playerx 2000\nset direction 0\nset facing 1\n",
       1,
       {{2250, 6065}, {2500, 5815}, {2750, 5815}, {3000, 6065}, {3250, 6315}},
       1},
      {"straight up at the start of a game",
       "",
       0,
       {{7500, 6065},
        {7500, 5815},
        {7500, 5815},
        {7500, 5815},
        {7500, 5815},
        {7500, 6065},
        {7500, 6315}},
       4},
      {"left into the wall, then straight up",
       "set playerx 1000\nset direction 0\nset facing 3\n",
       0,
       {{750, 6065}, {500, 5815}, {250, 5815}, {0, 5815}, {0, 5815}, {0, 6065}, {0, 6315}},
       4},
      {"left from the wall: straight up from the first stage",
       "set playerx 0\nset direction 3\n",
       0,
       {{0, 6065}, {0, 5815}, {0, 5815}, {0, 5815}, {0, 5815}, {0, 6065}, {0, 6315}},
       4},
      {"right into the wall, then straight down",
       "set playerx 8000\nset direction 0\nset facing 1\n",
       0,
       {{8250, 6065},
        {8500, 5815},
        {8750, 5815},
        {9000, 5815},
        {9250, 5815},
        {9250, 6065},
        {9250, 6315}},
       4},
  };
  for (const Case& c : cases) {
    Play p(c.setup);
    p.down(kKeySpace);
    Path path;
    for (std::size_t k = 1; k <= c.path.size(); ++k) {
      p.ticks(1);
      path.emplace_back(p.f().playerx, p.f().playery);
      // The release comes after tick k has run, so 1 still lets the take-off happen with space
      // down. As k starts at 1, a release of 0 never matches and space stays held.
      if (static_cast<int>(k) == c.release) p.up(kKeySpace);
      // The last stage is left out because the landing sets jumpphase back to 0, which is checked
      // after the loop. Before that a zero would mean the jump ended early.
      if (k < c.path.size()) {
        EXPECT_GT(p.f().jumpphase, 0) << c.name << " stage " << k;
      }
    }
    EXPECT_EQ(path, c.path) << c.name;
    EXPECT_EQ(p.f().jumpphase, 0) << c.name;
    EXPECT_EQ(p.f().jumpstage, 0) << c.name;
    EXPECT_EQ(p.f().facing, c.facing) << c.name;
    EXPECT_EQ(p.f().dying, 0) << c.name;
  }
}

TEST(Jump, FromACrouchStandsUpAndGoesStraightUp) {
  Play p("set playerx 3000\n");
  p.down(kKeyDown);
  p.ticks(1);
  p.up(kKeyDown);
  // The crouch is 250 below the standing height of 6315. The first jump stage is still 6065, so
  // the arc is measured from the standing height and not from the crouch.
  ASSERT_EQ(p.f().playery, 6565);
  p.run("set facing 1\n");  // a standstill jump would go right
  p.down(kKeySpace);
  EXPECT_EQ(p.path(7), (Path{{3000, 6065},
                             {3000, 5815},
                             {3000, 5815},
                             {3000, 5815},
                             {3000, 5815},
                             {3000, 6065},
                             {3000, 6315}}));
  EXPECT_EQ(p.f().crouch, 0);
  EXPECT_EQ(p.f().facing, 4);
}

TEST(Jump, HoldingSpaceThroughTheLandingMakesNoSecondJump) {
  Play p;
  p.down(kKeySpace);
  p.ticks(7);
  ASSERT_EQ(p.f().jumpphase, 0);
  // No key release was sent, so it is the landing itself that clears the latch. Without that, the
  // next two ticks would take off again.
  EXPECT_EQ(p.f().spacekey, 0);
  p.ticks(2);
  EXPECT_EQ(p.f().playery, 6315);
  p.down(kKeySpace);  // the next auto-repeat jumps again
  p.ticks(1);
  EXPECT_EQ(p.f().playery, 6065);
}

// Space let go after the take-off makes a short jump; pressing it again in
// the air neither restarts nor lengthens it.
TEST(Jump, SpacePressedAgainInTheAirChangesNothing) {
  Play p;
  p.down(kKeySpace);
  p.ticks(1);
  p.up(kKeySpace);
  // The release on the first stage has already settled the short arc. A jump with space still held
  // has 5 here.
  ASSERT_EQ(p.f().jumpphase, 3);
  p.down(kKeySpace);
  // These four stages and the take-off make the five of a short jump.
  EXPECT_EQ(p.path(4), (Path{{7500, 5815}, {7500, 5815}, {7500, 6065}, {7500, 6315}}));
  EXPECT_EQ(p.f().jumpphase, 0);
  // The second press must not outlive the landing, or it would start another jump at the next
  // tick.
  EXPECT_EQ(p.f().spacekey, 0);
}

TEST(Jump, TheWalkingKeyHeldThroughAJumpWalksOnFromTheLanding) {
  Play p("set playerx 1000\n");
  p.down(kKeyRight);
  p.ticks(1);
  p.down(kKeySpace);
  p.ticks(1);
  ASSERT_EQ(p.f().jumpphase, 5);
  // One walking step to 1250 and the first jump stage to 1500. The six stages left then end at
  // 1500 + 6 * 250 = 3000.
  EXPECT_EQ(p.f().playerx, 1500);
  p.ticks(6);  // the landing tick re-arms the right key and approves the walk
  EXPECT_EQ(p.f().jumpphase, 0);
  EXPECT_EQ(p.f().playerx, 3000);
  EXPECT_EQ(p.f().direction, 1);
  EXPECT_EQ(p.f().moving, 1);
  // No further key press is sent, so this step can only come from what the landing tick left set.
  p.ticks(1);
  EXPECT_EQ(p.f().playerx, 3250);
  EXPECT_EQ(p.f().playery, 6315);
}

TEST(Jump, DownPressedInTheAirIsCarriedOutAfterTheLanding) {
  struct Case {
    const char* name;
    const char* setup;
    // The state one tick after the landing. Both moves go down 250 from the height he jumped from:
    // 5065 to 5315 on the ladder, 6315 to 6565 for the crouch.
    int y_after, climbdir_after, crouch_after;
  };
  const Case cases[] = {
      {"at the top of a ladder: climbs down", "set playerx 6750\nset playery 5065\n", 5315, 2, 0},
      {"on the floor: crouches", "set playerx 4000\n", 6565, 0, 1},
  };
  for (const Case& c : cases) {
    Play p(c.setup);
    p.down(kKeySpace);
    p.ticks(2);
    p.down(kKeyDown);
    EXPECT_EQ(p.f().godown, 1) << c.name;
    EXPECT_EQ(p.f().downkey, 0) << c.name;  // steering only
    // Two of the seven stages are done, so these five bring him to the landing. The request must
    // survive them and is carried out only by the tick that follows.
    p.ticks(5);
    ASSERT_EQ(p.f().jumpphase, 0) << c.name;
    p.ticks(1);
    EXPECT_EQ(p.f().playery, c.y_after) << c.name;
    EXPECT_EQ(p.f().climbdir, c.climbdir_after) << c.name;
    EXPECT_EQ(p.f().crouch, c.crouch_after) << c.name;
  }
}

}  // namespace
}  // namespace zorbin
