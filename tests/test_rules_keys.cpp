// The key rules where they meet the jump: arrows pressed and released in the
// air, auto-repeats during a jump, latches that a refused command leaves,
// and what the landing carries out. Each case is a short game from Start;
// the latches are read right after its last event.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include "play.h"

namespace zorbin {
namespace {

using testing::Play;

using testing::Latches;

struct Case {
  const char* what;
  const char* setup;   // set lines after Start
  const char* script;  // what happens
  Latches after;
  std::optional<std::pair<int, int>> next;  // the player's place after one more tick
};

// A straight jump under way: space pressed at the banner, one tick run
// (the take-off), space still held.
#define JUMPING "keydown 32\nwait 70\n"

const Case kCases[] = {
    // Arrows pressed in the air steer the jump; the last one pressed wins.
    {"right in the air", "", JUMPING "keydown 39\n", {4, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}, {}},
    {"left in the air", "", JUMPING "keydown 37\n", {4, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0}, {}},
    {"down in the air", "", JUMPING "keydown 40\n", {4, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0}, {}},
    {"left, then right in the air",
     "",
     JUMPING "keydown 37\nkeydown 39\n",
     {4, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0},
     {}},
    {"right, then left in the air",
     "",
     JUMPING "keydown 39\nkeydown 37\n",
     {4, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0},
     {}},
    {"right, then down in the air",
     "",
     JUMPING "keydown 39\nkeydown 40\n",
     {4, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0},
     {}},
    // In a straight jump up is the key of the jump's direction: it is only
    // latched, and the next tick turns it into steering.
    {"up in a straight jump", "", JUMPING "keydown 38\n", {4, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}, {}},
    {"left, then up in a straight jump, and a tick",
     "",
     JUMPING "keydown 37\nkeydown 38\nwait 70\n",
     {4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
     {}},

    {"up in a jump to the right",
     "set direction 0\nset facing 1\n",
     JUMPING "keydown 38\n",
     {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
     {}},

    // Releasing an arrow in the air drops its steering; releasing space does not.
    {"up pressed and let go in a straight jump, then a tick",
     "",
     JUMPING "keydown 38\nkeyup 38\nwait 70\n",
     {4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
     {}},
    {"right pressed and let go in the air",
     "",
     JUMPING "keydown 39\nkeyup 39\n",
     {4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
     {}},
    {"left pressed and let go in the air",
     "",
     JUMPING "keydown 37\nkeyup 37\n",
     {4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
     {}},
    {"down pressed and let go in the air",
     "",
     JUMPING "keydown 40\nkeyup 40\n",
     {4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
     {}},
    {"up steering let go in the air",
     "",
     JUMPING "keydown 38\nwait 70\nkeyup 38\n",
     {4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
     {}},
    {"down steering, space let go",
     "",
     JUMPING "keydown 40\nkeyup 32\n",
     {4, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0},
     {}},
    {"up steering, space let go",
     "",
     JUMPING "keydown 38\nwait 70\nkeyup 32\n",
     {4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
     {}},

    // Auto-repeats during a jump: space repeats steer nothing; the repeat of
    // the jump's own arrow steers until that arrow is let go.
    {"space repeated in a jump to the right",
     "set direction 0\nset facing 1\n",
     JUMPING "keydown 32\n",
     {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
     {}},
    {"space repeated in a jump to the left",
     "set direction 0\nset facing 3\n",
     JUMPING "keydown 32\n",
     {3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
     {}},
    {"space repeated in a straight jump",
     "",
     JUMPING "keydown 32\n",
     {4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
     {}},
    {"right repeated in a jump to the right",
     "set direction 0\nset facing 1\n",
     JUMPING "keydown 39\n",
     {1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0},
     {}},
    {"right repeated in a jump to the right, then let go",
     "set direction 0\nset facing 1\n",
     JUMPING "keydown 39\nkeyup 39\n",
     {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
     {}},
    {"left repeated in a jump to the left, then let go",
     "set direction 0\nset facing 3\n",
     JUMPING "keydown 37\nkeyup 37\n",
     {3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
     {}},

    // The repeat of the walking key sets its own latches and clears the others.
    {"right repeated while walking right",
     "set playerx 1000\n",
     "keydown 39\nwait 70\nset godown 1\nset goup 1\nkeydown 39\n",
     {1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0},
     {{1500, 6315}}},

    // A command that refuses keeps its key latched when the key is let go.
    {"left refused on a ladder rung, let go",
     "set playerx 6750\nset playery 5565\nset direction 0\n",
     "keydown 37\nkeyup 37\n",
     {0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0},
     {}},
    {"up refused away from a ladder, let go",
     "set playerx 4000\nset direction 0\n",
     "keydown 38\nkeyup 38\n",
     {0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1},
     {}},
    // On ladder 4 at the right wall a right press stops the climb although
    // the walk is refused at once.
    {"right at the wall while climbing ladder 4",
     "set playerx 9250\nset playery 5065\nset direction 0\n",
     "keydown 38\nkeydown 39\n",
     {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
     {{9250, 5065}}},

    // The landing carries out what was asked for in the air, and nothing if
    // nothing was.
    {"left asked for in the air, landed",
     "set playerx 5000\n",
     JUMPING "keydown 37\nwait 420\n",
     {3, 0, 1, 0, 0, 1, 0, 0, 0, 1, 0},
     {{4750, 6315}}},
    {"up asked for in the air at the foot of a ladder, landed",
     "set playerx 6750\n",
     JUMPING "keydown 38\nwait 420\n",
     {0, 4, 1, 0, 0, 0, 1, 0, 0, 0, 1},
     {{6750, 6065}}},
    {"walking left, then right, then a jump, landed: only the right latch is left",
     "set playerx 5000\n",
     "keydown 37\nwait 70\nkeydown 39\nkeydown 32\nwait 490\n",
     {1, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0},
     {{6750, 6315}}},
    {"nothing asked for in the air, landed",
     "set playerx 6750\n",
     JUMPING "wait 420\n",
     {4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
     {{6750, 6315}}},
};

#undef JUMPING

TEST(KeyRuleCases, LatchesAfterKeysOnTheGroundAndInTheAir) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Play p(c.setup);
    p.run(c.script);
    EXPECT_EQ(Latches::of(p.f()), c.after);
    EXPECT_EQ(p.f().dying, 0);
    if (c.next) {
      p.ticks(1);
      EXPECT_EQ(std::make_pair(p.f().playerx, p.f().playery), *c.next);
    }
  }
}

}  // namespace
}  // namespace zorbin
