// The ladder map of the down and up commands, row by row: each ladder at
// the two ends of its range and one tile beyond them, and each extra ladder
// with its own first tile shown and hidden. Each case is one key press on a
// game just started, with the player put at the place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "play.h"

namespace zorbin {
namespace {

using testing::Play;

// Checks on which places a down or up press starts a climb, by pressing one key in a fresh game
// for each table entry. An entry becomes setup text that puts the player at its place, then the
// extra-ladder tiles it names are made visible, then the key goes down and the form's fields are
// read. The tiles must be shown before the press, because the tables expect the same place to
// climb or not depending on them. The climbs flag picks between the two sets of expected fields.
struct Probe {
  int x, y;
  std::vector<int> groups;  // first tiles of the extra-ladder groups shown
  bool climbs;
};

// One ladder with its probes. The text goes into the failure trace, so a failing probe can be
// found by ladder and place.
struct LadderRow {
  const char* ladder;
  std::vector<Probe> probes;
};

// Puts the player at the probe's place, standing, with no walk under way,
// and shows its extra ladders.
std::string place(const Probe& p) {
  // Builds one set command to a line, each ended by a newline, the form in which Play takes its
  // setup. The probe at 6750, 5065 gives playerx 6750, playery 5065 and direction 0.
  return "set playerx " + std::to_string(p.x) + "\nset playery " + std::to_string(p.y) +
         "\nset direction 0\n";
}

// Writes straight to the form, so the game must already be built and the key not yet pressed. An
// empty list leaves the tiles as the start of the game left them.
void show_groups(Play& play, const Probe& p) {
  for (int first : p.groups) {
    // A group is four tiles in a row in Imgltikas, so first tile 12 shows tiles 12 to 15, which is
    // group 3 (12 / 4).
    for (int t = first; t < first + 4; ++t) {
      play.f().Imgltikas[static_cast<std::size_t>(t)].Visible = true;
    }
  }
}

// Places from which down should climb. For a fixed ladder the first two probes are the ends of the
// range, and the rest lie one tile (250) to the side, above or below: at 6750 the range is 5065 to
// 6065, so 4815 and 6315 must fail. The ladder at 9250 is probed on its left side alone, as it
// stands at the right wall. For an extra ladder each good place comes twice, the second time with
// its own group hidden and the other three shown, so a check of the wrong group is caught.
const LadderRow kDownRows[] = {
    {"ladder at 6750, floors 4 and 5",
     {{6750, 5065, {}, true},
      {6750, 6065, {}, true},
      {6500, 5065, {}, false},
      {7000, 6065, {}, false},
      {6750, 4815, {}, false},
      {6750, 6315, {}, false}}},
    {"ladder at 750, floors 4 and 5",
     {{750, 5065, {}, true},
      {750, 6065, {}, true},
      {500, 5065, {}, false},
      {1000, 6065, {}, false},
      {750, 4815, {}, false},
      {750, 6315, {}, false}}},
    {"ladder at 3500, floors 3 and 4",
     {{3500, 3815, {}, true},
      {3500, 4815, {}, true},
      {3250, 3815, {}, false},
      {3750, 4815, {}, false},
      {3500, 3565, {}, false},
      {3500, 5065, {}, false}}},
    {"ladder at 9250, floors 3 and 4",
     {{9250, 3815, {}, true},
      {9250, 4815, {}, true},
      {9000, 3815, {}, false},
      {9250, 3565, {}, false},
      {9250, 5065, {}, false}}},
    {"ladder at 6500, floors 2 and 3",
     {{6500, 2565, {}, true},
      {6500, 3565, {}, true},
      {6250, 2565, {}, false},
      {6750, 3565, {}, false},
      {6500, 2315, {}, false},
      {6500, 3815, {}, false}}},
    {"ladder at 1000, floors 1 and 2",
     {{1000, 1315, {}, true},
      {1000, 2315, {}, true},
      {750, 1315, {}, false},
      {1250, 2315, {}, false},
      {1000, 1065, {}, false},
      {1000, 2565, {}, false}}},
    {"extra-ladder group 2 at 1750, below floor 2",
     {{1750, 2565, {8, 12, 16, 20}, true},
      {1750, 2565, {12, 16, 20}, false},
      {1750, 2815, {8, 12, 16, 20}, true},
      {1750, 2815, {12, 16, 20}, false},
      {1500, 2565, {8, 12, 16, 20}, false},
      {2000, 2815, {8, 12, 16, 20}, false},
      {1750, 2315, {8, 12, 16, 20}, false},
      {1750, 3065, {8, 12, 16, 20}, false}}},
    {"extra-ladder group 3 at 250, below floor 3",
     {{250, 3815, {8, 12, 16, 20}, true},
      {250, 3815, {8, 16, 20}, false},
      {250, 4065, {8, 12, 16, 20}, true},
      {250, 4065, {8, 16, 20}, false},
      {0, 3815, {8, 12, 16, 20}, false},
      {500, 4065, {8, 12, 16, 20}, false},
      {250, 3565, {8, 12, 16, 20}, false},
      {250, 4315, {8, 12, 16, 20}, false}}},
    {"extra-ladder group 4 at 2500, below floor 3",
     {{2500, 3815, {8, 12, 16, 20}, true},
      {2500, 3815, {8, 12, 20}, false},
      {2500, 4065, {8, 12, 16, 20}, true},
      {2500, 4065, {8, 12, 20}, false},
      {2250, 3815, {8, 12, 16, 20}, false},
      {2750, 4065, {8, 12, 16, 20}, false},
      {2500, 3565, {8, 12, 16, 20}, false},
      {2500, 4315, {8, 12, 16, 20}, false}}},
    {"extra-ladder group 5 at 7250, below floor 3",
     {{7250, 3815, {8, 12, 16, 20}, true},
      {7250, 3815, {8, 12, 16}, false},
      {7250, 4065, {8, 12, 16, 20}, true},
      {7250, 4065, {8, 12, 16}, false},
      {7000, 3815, {8, 12, 16, 20}, false},
      {7500, 4065, {8, 12, 16, 20}, false},
      {7250, 3565, {8, 12, 16, 20}, false},
      {7250, 4315, {8, 12, 16, 20}, false}}},
};

// Places from which up should climb. The ranges start one tile lower than those for down: at 6750
// down works from 5065, but up from 5315, so at the top row up is refused while down is accepted.
// An extra ladder has a single row for up, such as 2815 for group 2, with both 2565 and 3065
// refused. The ladders at 6750 and 750 have no probe below their range.
const LadderRow kUpRows[] = {
    {"ladder at 6750, floors 4 and 5",
     {{6750, 5315, {}, true},
      {6750, 6565, {}, true},
      {6500, 5315, {}, false},
      {7000, 6565, {}, false},
      {6750, 5065, {}, false}}},
    {"ladder at 750, floors 4 and 5",
     {{750, 5315, {}, true},
      {750, 6565, {}, true},
      {500, 5315, {}, false},
      {1000, 6565, {}, false},
      {750, 5065, {}, false}}},
    {"ladder at 3500, floors 3 and 4",
     {{3500, 4065, {}, true},
      {3500, 5315, {}, true},
      {3250, 4065, {}, false},
      {3750, 5315, {}, false},
      {3500, 3815, {}, false},
      {3500, 5565, {}, false}}},
    {"ladder at 9250, floors 3 and 4",
     {{9250, 4065, {}, true},
      {9250, 5315, {}, true},
      {9000, 4065, {}, false},
      {9250, 3815, {}, false},
      {9250, 5565, {}, false}}},
    {"ladder at 6500, floors 2 and 3",
     {{6500, 2815, {}, true},
      {6500, 4065, {}, true},
      {6250, 2815, {}, false},
      {6750, 4065, {}, false},
      {6500, 2565, {}, false},
      {6500, 4315, {}, false}}},
    {"ladder at 1000, floors 1 and 2",
     {{1000, 1565, {}, true},
      {1000, 2815, {}, true},
      {750, 1565, {}, false},
      {1250, 2815, {}, false},
      {1000, 1315, {}, false},
      {1000, 3065, {}, false}}},
    {"extra-ladder group 2 at 1750, below floor 2",
     {{1750, 2815, {8, 12, 16, 20}, true},
      {1750, 2815, {12, 16, 20}, false},
      {1500, 2815, {8, 12, 16, 20}, false},
      {2000, 2815, {8, 12, 16, 20}, false},
      {1750, 2565, {8, 12, 16, 20}, false},
      {1750, 3065, {8, 12, 16, 20}, false}}},
    {"extra-ladder group 3 at 250, below floor 3",
     {{250, 4065, {8, 12, 16, 20}, true},
      {250, 4065, {8, 16, 20}, false},
      {0, 4065, {8, 12, 16, 20}, false},
      {500, 4065, {8, 12, 16, 20}, false},
      {250, 3815, {8, 12, 16, 20}, false},
      {250, 4315, {8, 12, 16, 20}, false}}},
    {"extra-ladder group 4 at 2500, below floor 3",
     {{2500, 4065, {8, 12, 16, 20}, true},
      {2500, 4065, {8, 12, 20}, false},
      {2250, 4065, {8, 12, 16, 20}, false},
      {2750, 4065, {8, 12, 16, 20}, false},
      {2500, 3815, {8, 12, 16, 20}, false},
      {2500, 4315, {8, 12, 16, 20}, false}}},
    {"extra-ladder group 5 at 7250, below floor 3",
     {{7250, 4065, {8, 12, 16, 20}, true},
      {7250, 4065, {8, 12, 16}, false},
      {7000, 4065, {8, 12, 16, 20}, false},
      {7500, 4065, {8, 12, 16, 20}, false},
      {7250, 3815, {8, 12, 16, 20}, false},
      {7250, 4315, {8, 12, 16, 20}, false}}},
};

// Down on a ladder row starts a climb; anywhere else it asks for a crouch.
TEST(LadderRows, DownClimbsOnlyOnItsRows) {
  for (const LadderRow& row : kDownRows) {
    for (const Probe& p : row.probes) {
      SCOPED_TRACE(::testing::Message()
                   << row.ladder << ": down at (" << p.x << ", " << p.y << ")");
      // A new game for each probe keeps latches and shown tiles of one press from reaching the
      // next.
      Play play(place(p));
      show_groups(play, p);
      play.down(kKeyDown);
      const Frmzorbin& f = play.f();
      // These two come out the same for a climb and a crouch, so they show that the press was
      // taken but not which of the two it began.
      EXPECT_EQ(f.climbdir, 2);
      EXPECT_EQ(f.moving, 1);
      // The next four tell the cases apart: a climb sets onladder, downkey and godown and leaves
      // crouch at 0, while a crouch sets crouch alone.
      EXPECT_EQ(f.onladder, p.climbs ? 1 : 0);
      EXPECT_EQ(f.crouch, p.climbs ? 0 : 1);
      EXPECT_EQ(f.downkey, p.climbs ? 1 : 0);
      EXPECT_EQ(f.godown, p.climbs ? 1 : 0);
    }
  }
}

// Up on a ladder row starts a climb; anywhere else it only stops.
TEST(LadderRows, UpClimbsOnlyOnItsRows) {
  for (const LadderRow& row : kUpRows) {
    for (const Probe& p : row.probes) {
      SCOPED_TRACE(::testing::Message() << row.ladder << ": up at (" << p.x << ", " << p.y << ")");
      Play play(place(p));
      show_groups(play, p);
      play.down(kKeyUp);
      const Frmzorbin& f = play.f();
      // Unlike down, a refused up leaves no movement behind, so both fields must be 0 off the
      // ladder.
      EXPECT_EQ(f.climbdir, p.climbs ? 4 : 0);
      EXPECT_EQ(f.moving, p.climbs ? 1 : 0);
      // Both up latches are set even when the climb is refused, so they hold for each probe
      // whatever its climbs flag.
      EXPECT_EQ(f.goup, 1);
      EXPECT_EQ(f.upkey, 1);
    }
  }
}

}  // namespace
}  // namespace zorbin
