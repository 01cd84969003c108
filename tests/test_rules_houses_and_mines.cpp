// The house pick-ups and the mines, place by place: each house picked up
// exactly where the player, standing, covers it, and not one tile beside
// it, crouching on it, above it or while it is hidden; each mine deadly one
// tile left of it, on it and one tile right of it on its floor's standing
// row, and harmless two tiles away, crouching, above it or hidden. Each case
// is the first tick of a game with only that house or mine on the field.
#include <gtest/gtest.h>

#include <vector>

#include "played_game.h"

namespace zorbin::testing {
namespace {

// One game: where the player is put, whether he crouches, whether the house is shown, and whether
// the first tick must pick it up.
struct HouseProbe {
  int x, y;
  // Where this is 1, y is a tile (250) further down than on the floor's standing row: 1565 against
  // 1315 for house 0.
  i16 crouch;
  // False repeats the place that picks the house up with the house hidden, so position alone must
  // not score.
  bool shown;
  // True in just the first probe of each row; the others are near misses of that same place.
  bool picked;
};

// The probes run in a fixed order: on the house, the same with it hidden, a tile left, a tile
// right, crouching, a tile above. Houses at x 9250 have no probe to the right, and the one at x 0
// has none to the left.
struct HouseRow {
  // Serves both as the argument of show_house and as the index into the four image arrays, so it
  // must stay within 0 to 20.
  int house;
  std::vector<HouseProbe> probes;
};

// What a mine case leaves: the player alive where he was, or killed there
// and drawn there, perhaps moved one tile on by a fall that follows.
struct MineThen {
  bool dies;
  // -1 stands for "not moved", which works because no place in the table is negative. The test
  // reads each coordinate by itself, so both must be given for a player who moves.
  i32 x = -1, y = -1;  // where he is afterwards, if not where he was killed
};
// The defaults of x and y apply, so the player is also expected to be exactly where he was put.
constexpr MineThen lives{false};
constexpr MineThen kills{true};
// For a place where the same tick first kills and then moves him: mine 4 at (8000, 2565) leaves
// him at (8250, 2565). The place of death is not given here, since it is the probe's own.
constexpr MineThen kills_then_moved_to(i32 x, i32 y) { return {true, x, y}; }

// One game, like a house probe, but with an expected outcome that can tell death from death
// followed by a move.
struct MineProbe {
  int x, y;
  i16 crouch;
  bool shown;
  MineThen then;
};

// The first three probes of each row kill: a tile left of the mine, on it, a tile right. The
// fourth hides the mine at the middle place, and the rest are harmless. For mine 0 at 1750 that
// means death at 1500, 1750 and 2000, and life at 1250 and 2250. Mines 4, 7 and 9, where the
// right-hand place also moves the player, have no harmless probe to the right.
struct MineRow {
  int mine;
  std::vector<MineProbe> probes;
};

// {x, y, crouch, house shown, picked up}
const HouseRow kHouseRows[] = {
    {0,
     {{2500, 1315, 0, true, true},
      {2500, 1315, 0, false, false},
      {2250, 1315, 0, true, false},
      {2750, 1315, 0, true, false},
      {2500, 1565, 1, true, false},
      {2500, 1065, 0, true, false}}},
    {1,
     {{250, 2565, 0, true, true},
      {250, 2565, 0, false, false},
      {0, 2565, 0, true, false},
      {500, 2565, 0, true, false},
      {250, 2815, 1, true, false},
      {250, 2315, 0, true, false}}},
    {2,
     {{2750, 2565, 0, true, true},
      {2750, 2565, 0, false, false},
      {2500, 2565, 0, true, false},
      {3000, 2565, 0, true, false},
      {2750, 2815, 1, true, false},
      {2750, 2315, 0, true, false}}},
    {3,
     {{5000, 2565, 0, true, true},
      {5000, 2565, 0, false, false},
      {4750, 2565, 0, true, false},
      {5250, 2565, 0, true, false},
      {5000, 2815, 1, true, false},
      {5000, 2315, 0, true, false}}},
    {4,
     {{9250, 2565, 0, true, true},
      {9250, 2565, 0, false, false},
      {9000, 2565, 0, true, false},
      {9250, 2815, 1, true, false},
      {9250, 2315, 0, true, false}}},
    {5,
     {{0, 3815, 0, true, true},
      {0, 3815, 0, false, false},
      {250, 3815, 0, true, false},
      {0, 4065, 1, true, false},
      {0, 3565, 0, true, false}}},
    {6,
     {{1500, 3815, 0, true, true},
      {1500, 3815, 0, false, false},
      {1250, 3815, 0, true, false},
      {1750, 3815, 0, true, false},
      {1500, 4065, 1, true, false},
      {1500, 3565, 0, true, false}}},
    {7,
     {{2250, 3815, 0, true, true},
      {2250, 3815, 0, false, false},
      {2000, 3815, 0, true, false},
      {2500, 3815, 0, true, false},
      {2250, 4065, 1, true, false},
      {2250, 3565, 0, true, false}}},
    {8,
     {{4000, 3815, 0, true, true},
      {4000, 3815, 0, false, false},
      {3750, 3815, 0, true, false},
      {4250, 3815, 0, true, false},
      {4000, 4065, 1, true, false},
      {4000, 3565, 0, true, false}}},
    {9,
     {{6000, 3815, 0, true, true},
      {6000, 3815, 0, false, false},
      {5750, 3815, 0, true, false},
      {6250, 3815, 0, true, false},
      {6000, 4065, 1, true, false},
      {6000, 3565, 0, true, false}}},
    {10,
     {{9250, 3815, 0, true, true},
      {9250, 3815, 0, false, false},
      {9000, 3815, 0, true, false},
      {9250, 4065, 1, true, false},
      {9250, 3565, 0, true, false}}},
    {11,
     {{250, 5065, 0, true, true},
      {250, 5065, 0, false, false},
      {0, 5065, 0, true, false},
      {500, 5065, 0, true, false},
      {250, 5315, 1, true, false},
      {250, 4815, 0, true, false}}},
    {12,
     {{1750, 5065, 0, true, true},
      {1750, 5065, 0, false, false},
      {1500, 5065, 0, true, false},
      {2000, 5065, 0, true, false},
      {1750, 5315, 1, true, false},
      {1750, 4815, 0, true, false}}},
    {13,
     {{4000, 5065, 0, true, true},
      {4000, 5065, 0, false, false},
      {3750, 5065, 0, true, false},
      {4250, 5065, 0, true, false},
      {4000, 5315, 1, true, false},
      {4000, 4815, 0, true, false}}},
    {14,
     {{6250, 5065, 0, true, true},
      {6250, 5065, 0, false, false},
      {6000, 5065, 0, true, false},
      {6500, 5065, 0, true, false},
      {6250, 5315, 1, true, false},
      {6250, 4815, 0, true, false}}},
    {15,
     {{7750, 5065, 0, true, true},
      {7750, 5065, 0, false, false},
      {7500, 5065, 0, true, false},
      {8000, 5065, 0, true, false},
      {7750, 5315, 1, true, false},
      {7750, 4815, 0, true, false}}},
    {16,
     {{1250, 6315, 0, true, true},
      {1250, 6315, 0, false, false},
      {1000, 6315, 0, true, false},
      {1500, 6315, 0, true, false},
      {1250, 6565, 1, true, false},
      {1250, 6065, 0, true, false}}},
    {17,
     {{2500, 6315, 0, true, true},
      {2500, 6315, 0, false, false},
      {2250, 6315, 0, true, false},
      {2750, 6315, 0, true, false},
      {2500, 6565, 1, true, false},
      {2500, 6065, 0, true, false}}},
    {18,
     {{4250, 6315, 0, true, true},
      {4250, 6315, 0, false, false},
      {4000, 6315, 0, true, false},
      {4500, 6315, 0, true, false},
      {4250, 6565, 1, true, false},
      {4250, 6065, 0, true, false}}},
    {19,
     {{7500, 6315, 0, true, true},
      {7500, 6315, 0, false, false},
      {7250, 6315, 0, true, false},
      {7750, 6315, 0, true, false},
      {7500, 6565, 1, true, false},
      {7500, 6065, 0, true, false}}},
    {20,
     {{9250, 6315, 0, true, true},
      {9250, 6315, 0, false, false},
      {9000, 6315, 0, true, false},
      {9250, 6565, 1, true, false},
      {9250, 6065, 0, true, false}}},
};

// {x, y, crouch, mine shown, what the tick does}
const MineRow kMineRows[] = {
    {0,
     {{1500, 1315, 0, true, kills},
      {1750, 1315, 0, true, kills},
      {2000, 1315, 0, true, kills},
      {1750, 1315, 0, false, lives},
      {1250, 1315, 0, true, lives},
      {2250, 1315, 0, true, lives},
      {1750, 1565, 1, true, lives},
      {1750, 1065, 0, true, lives}}},
    {1,
     {{1250, 2565, 0, true, kills},
      {1500, 2565, 0, true, kills},
      {1750, 2565, 0, true, kills},
      {1500, 2565, 0, false, lives},
      {1000, 2565, 0, true, lives},
      {2000, 2565, 0, true, lives},
      {1500, 2815, 1, true, lives},
      {1500, 2315, 0, true, lives}}},
    {2,
     {{5250, 2565, 0, true, kills},
      {5500, 2565, 0, true, kills},
      {5750, 2565, 0, true, kills},
      {5500, 2565, 0, false, lives},
      {5000, 2565, 0, true, lives},
      {6000, 2565, 0, true, lives},
      {5500, 2815, 1, true, lives}}},
    {3,
     {{6750, 2565, 0, true, kills},
      {7000, 2565, 0, true, kills},
      {7250, 2565, 0, true, kills},
      {7000, 2565, 0, false, lives},
      {6500, 2565, 0, true, lives},
      {7500, 2565, 0, true, lives},
      {7000, 2815, 1, true, lives}}},
    {4,
     {{7500, 2565, 0, true, kills},
      {7750, 2565, 0, true, kills},
      {8000, 2565, 0, true, kills_then_moved_to(8250, 2565)},
      {7750, 2565, 0, false, lives},
      {7250, 2565, 0, true, lives},
      {7750, 2815, 1, true, lives}}},
    {5,
     {{500, 3815, 0, true, kills},
      {750, 3815, 0, true, kills},
      {1000, 3815, 0, true, kills},
      {750, 3815, 0, false, lives},
      {250, 3815, 0, true, lives},
      {1250, 3815, 0, true, lives},
      {750, 4065, 1, true, lives},
      {750, 3565, 0, true, lives}}},
    {6,
     {{2750, 3815, 0, true, kills},
      {3000, 3815, 0, true, kills},
      {3250, 3815, 0, true, kills},
      {3000, 3815, 0, false, lives},
      {2500, 3815, 0, true, lives},
      {3500, 3815, 0, true, lives},
      {3000, 4065, 1, true, lives},
      {3000, 3565, 0, true, lives}}},
    {7,
     {{7500, 3815, 0, true, kills},
      {7750, 3815, 0, true, kills},
      {8000, 3815, 0, true, kills_then_moved_to(8250, 3815)},
      {7750, 3815, 0, false, lives},
      {7250, 3815, 0, true, lives},
      {7750, 4065, 1, true, lives}}},
    {8,
     {{1000, 5065, 0, true, kills},
      {1250, 5065, 0, true, kills},
      {1500, 5065, 0, true, kills},
      {1250, 5065, 0, false, lives},
      {750, 5065, 0, true, lives},
      {1750, 5065, 0, true, lives},
      {1250, 5315, 1, true, lives},
      {1250, 4815, 0, true, lives}}},
    {9,
     {{4750, 5065, 0, true, kills},
      {5000, 5065, 0, true, kills},
      {5250, 5065, 0, true, kills_then_moved_to(5500, 5065)},
      {5000, 5065, 0, false, lives},
      {4500, 5065, 0, true, lives},
      {5000, 5315, 1, true, lives}}},
    {10,
     {{7000, 5065, 0, true, kills},
      {7250, 5065, 0, true, kills},
      {7500, 5065, 0, true, kills},
      {7250, 5065, 0, false, lives},
      {6750, 5065, 0, true, lives},
      {7750, 5065, 0, true, lives},
      {7250, 5315, 1, true, lives}}},
    {11,
     {{2750, 6315, 0, true, kills},
      {3000, 6315, 0, true, kills},
      {3250, 6315, 0, true, kills},
      {3000, 6315, 0, false, lives},
      {2500, 6315, 0, true, lives},
      {3500, 6315, 0, true, lives},
      {3000, 6565, 1, true, lives},
      {3000, 6065, 0, true, lives}}},
    {12,
     {{3250, 6315, 0, true, kills},
      {3500, 6315, 0, true, kills},
      {3750, 6315, 0, true, kills},
      {3500, 6315, 0, false, lives},
      {3000, 6315, 0, true, lives},
      {4000, 6315, 0, true, lives},
      {3500, 6565, 1, true, lives},
      {3500, 6065, 0, true, lives}}},
    {13,
     {{6000, 6315, 0, true, kills},
      {6250, 6315, 0, true, kills},
      {6500, 6315, 0, true, kills},
      {6250, 6315, 0, false, lives},
      {5750, 6315, 0, true, lives},
      {6750, 6315, 0, true, lives},
      {6250, 6565, 1, true, lives},
      {6250, 6065, 0, true, lives}}},
};

// Runs one tick per probe and compares the count of items, the score, its label and the house's
// images, so a pick-up that changes only some of them fails.
TEST(HouseRows, EachHouseIsPickedUpOnlyWhereThePlayerCoversIt) {
  // A house added to or dropped from the table stops the test here, before a gap in the rows could
  // go unnoticed.
  ASSERT_EQ(std::size(kHouseRows), 21U);
  for (const HouseRow& row : kHouseRows) {
    for (const HouseProbe& p : row.probes) {
      // Lives until the end of the loop body, so every failed check below names its probe.
      SCOPED_TRACE(::testing::Message()
                   << "house " << row.house << (p.shown ? "" : " hidden") << ", player at (" << p.x
                   << ", " << p.y << ")" << (p.crouch == 1 ? " crouching" : ""));
      // A new game for each probe: the score, the item count and the hidden images of one pick-up
      // would spoil the next.
      PlayedGame g;
      g.show_house(row.house, p.shown);
      g.put_player(p.x, p.y);
      // Set after the player is placed and before the tick, so the probe's own value is the one
      // the rules read.
      g.f.crouch = p.crouch;
      g.first_tick();
      // The game starts with 10 items to collect. One tick may take only one off, worth 100
      // points.
      EXPECT_EQ(g.f.itemsleft, p.picked ? 9 : 10);
      EXPECT_EQ(g.f.score, p.picked ? 100 : 0);
      // The caption has a blank before the number, for 0 as well as for 100.
      EXPECT_EQ(g.f.Lblscore2.Caption, p.picked ? " 100" : " 0");
      const auto k = static_cast<std::size_t>(row.house);
      // A house is drawn from four images, and all must vanish together; one left visible would be
      // a piece of a house already collected.
      for (auto* q : {&g.f.Imgtalo1, &g.f.Imgtalo2, &g.f.Imgtalo3, &g.f.Imgtalo4}) {
        // One condition covers the three outcomes: a hidden house stays hidden, a missed one stays
        // whole, and a picked one is gone.
        EXPECT_EQ((*q)[k].Visible, p.shown && !p.picked);
      }
    }
  }
}

// Checks the player's state and place after one tick, and on a death also where the dead figure
// was drawn.
TEST(MineRows, EachMineKillsOnlyOnItsThreePlaces) {
  ASSERT_EQ(std::size(kMineRows), 14U);
  for (const MineRow& row : kMineRows) {
    for (const MineProbe& p : row.probes) {
      SCOPED_TRACE(::testing::Message()
                   << "mine " << row.mine << (p.shown ? "" : " hidden") << ", player at (" << p.x
                   << ", " << p.y << ")" << (p.crouch == 1 ? " crouching" : ""));
      // A death changes the lives and the dying flag, so each probe needs a game in which nobody
      // has died yet.
      PlayedGame g;
      g.show_mine(row.mine, p.shown);
      g.put_player(p.x, p.y);
      g.f.crouch = p.crouch;
      g.first_tick();
      EXPECT_EQ(g.f.dying, p.then.dies ? 1 : 0);
      // Exactly one life goes, from 5 to 4, also where a move follows the death in the same tick.
      EXPECT_EQ(g.f.lives, p.then.dies ? 4 : 5);
      // Without a move `then.x` is -1 and the probe's own x is expected. For mine 4 at 8000 it is
      // 8250, so that is the value compared.
      EXPECT_EQ(g.f.playerx, p.then.x >= 0 ? p.then.x : p.x);
      EXPECT_EQ(g.f.playery, p.then.y >= 0 ? p.then.y : p.y);
      if (p.then.dies) {  // drawn dead where the mine caught him
        // Compared with the probe's place and not with `then`: when mine 4 kills at 8000, the
        // figure stays at 8000 although playerx ends at 8250. This holds only if the image is
        // placed before the move.
        EXPECT_EQ(g.f.Imgoma[9].Left, p.x);
        EXPECT_EQ(g.f.Imgoma[9].Top, p.y);
      }
    }
  }
}

}  // namespace
}  // namespace zorbin::testing
