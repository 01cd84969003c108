// Meeting an enemy: one tile apart in any direction kills, the same place and
// two tiles away do not, and only an enemy in play counts.
#include <gtest/gtest.h>

#include <cstddef>

#include "sim/sim.h"

namespace zorbin {
namespace {

// A game under way with the tick running; the player stands on floor 3.
class Game {
 public:
  static constexpr i32 kX = 4000;
  static constexpr i32 kY = 3815;

  Game() {
    sim_.run("menu start\nkeydown 65\n");
    f().playerx = kX;
    f().playery = kY;
    lives_ = f().lives;
  }

  Frmzorbin& f() { return sim_.form(); }

  // Enemy k with the player at (dx, dy) from its corner.
  void enemy(int k, i32 dx, i32 dy, i32 active = 1) {
    const auto e = static_cast<std::size_t>(k);
    f().enemyactive[e] = active;
    f().enemyemerge[e] = 22;
    f().enemyx[e] = kX - dx;
    f().enemyy[e] = kY - dy;
  }

  void expect_killed(bool killed) {
    EXPECT_EQ(f().i, 4);
    EXPECT_EQ(f().dying, killed ? 1 : 0);
    EXPECT_EQ(f().lives, killed ? lives_ - 1 : lives_);
    EXPECT_EQ(f().Tmr2.Enabled(), !killed);
  }

 private:
  Sim sim_{5};
  i32 lives_ = 0;
};

struct Offset {
  i32 dx, dy;  // playerx - enemyx, playery - enemyy
  bool kills;
};

TEST(EnemyContact, OneTileApartKills) {
  const Offset offsets[] = {
      {-250, -250, true}, {+250, -250, true},  {-250, +250, true},  {+250, +250, true},
      {0, -250, true},    {0, +250, true},     {-250, 0, true},     {+250, 0, true},
      {0, 0, false},      {+500, 0, false},    {-500, 0, false},    {0, +500, false},
      {0, -500, false},   {+250, +500, false}, {-500, -250, false}, {+500, +500, false},
  };
  for (const Offset& o : offsets) {
    for (int k = 0; k <= 3; ++k) {
      SCOPED_TRACE(::testing::Message()
                   << "enemy " << k << ", player at (" << o.dx << ", " << o.dy << ") from it");
      Game g;
      g.enemy(k, o.dx, o.dy);
      g.f().enemy_contact();
      g.expect_killed(o.kills);
    }
  }
}

TEST(EnemyContact, AnEnemyOutOfPlayNeverKills) {
  Game g;
  g.enemy(0, +250, 0, 0);
  g.enemy(1, 0, -250, 0);
  g.enemy(2, -250, +250, 0);
  g.enemy(3, 0, +250, 0);
  g.f().enemy_contact();
  g.expect_killed(false);
}

TEST(EnemyContact, AnEmergingEnemyCountsWhereTheRecordPutsIt) {
  Game g;
  g.enemy(2, +250, 0);
  g.f().enemyemerge[2] = 7;
  g.f().enemy_contact();
  g.expect_killed(true);
}

TEST(EnemyContact, TwoEnemiesTouchingCostOneLife) {
  Game g;
  g.enemy(0, -250, 0);
  g.enemy(3, +250, +250);
  g.f().enemy_contact();
  g.expect_killed(true);
}

}  // namespace
}  // namespace zorbin
