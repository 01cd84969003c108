// Picking up houses, the score and the extra life; the mines.
#include <gtest/gtest.h>

#include <string>

#include "played_game.h"

namespace zorbin::testing {
namespace {

TEST(Scoring, OnlyAShownHouseUnderAnUprightPlayerIsPickedUp) {
  struct Case {
    const char* what;
    bool shown;
    int playery;
    int crouch;
    bool picked;
  };
  const Case cases[] = {
      {"shown, standing on it", true, 6315, 0, true},
      {"hidden, standing on it", false, 6315, 0, false},
      {"shown, crouching on it", true, 6565, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlayedGame g;
    g.show_house(kStartHouse, c.shown);
    g.put_player(7500, c.playery);
    g.run("set score 1230\nset crouch " + std::to_string(c.crouch) + "\n");
    g.first_tick();
    EXPECT_EQ(g.f.score, c.picked ? 1330 : 1230);
    EXPECT_EQ(g.f.itemsleft, c.picked ? 9 : 10);
    EXPECT_EQ(g.f.Lblscore2.Caption, c.picked ? " 1330" : " 0");
    EXPECT_EQ(g.f.collected, 0);
    for (auto* q : {&g.f.Imgtalo1, &g.f.Imgtalo2, &g.f.Imgtalo3, &g.f.Imgtalo4}) {
      EXPECT_EQ((*q)[kStartHouse].Visible, c.shown && !c.picked);
    }
    EXPECT_TRUE(g.f.Tmr2.Enabled());
  }
}

TEST(Scoring, AnExtraLifeComesWithEveryFiveThousandPoints) {
  struct Case {
    int lifepoints;
    int itemvalue;
    int lives;      // after the pick-up, from 3
    int remainder;  // lifepoints after it
    const char* caption;
  };
  const Case cases[] = {
      {4900, 100, 4, 0, " 4"},
      {4880, 120, 4, 0, " 4"},
      {4800, 100, 3, 4900, " 5"},  // no extra life: the label keeps what Start wrote
      {4990, 280, 4, 270, " 4"},   // the remainder is carried to the next life
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lifepoints) + " + " + std::to_string(c.itemvalue));
    PlayedGame g;
    g.show_house(kStartHouse);
    g.run("set lives 3\nset lifepoints " + std::to_string(c.lifepoints) + "\nset itemvalue " +
          std::to_string(c.itemvalue) + "\n");
    g.first_tick();
    EXPECT_EQ(g.f.lives, c.lives);
    EXPECT_EQ(g.f.lifepoints, c.remainder);
    EXPECT_EQ(g.f.Lbllives2.Caption, c.caption);
    EXPECT_EQ(g.f.score, c.itemvalue);
  }
}

TEST(Scoring, TheScoreStopsAtTheLargestTheRecordHolds) {
  PlayedGame g;
  g.show_house(kStartHouse);
  g.run("set score 2147483600\nset itemvalue 100\n");
  g.first_tick();
  EXPECT_EQ(g.f.score, 2147483647);
  EXPECT_EQ(g.f.Lblscore2.Caption, " 2147483647");
  EXPECT_EQ(g.f.itemsleft, 9);  // the house still counts
}

// The enemy stands still one tile right of the start place: it has no
// direction to step in, and no route rule of the bottom floor applies there.
TEST(Scoring, APickUpIsCountedBeforeTheDeathOfTheSameTick) {
  PlayedGame g;
  g.show_house(kStartHouse);
  g.run(
      "set lives 2\nset lifepoints 4900\n"
      "set enemyactive(0) 1\nset enemyemerge(0) 22\nset enemydir(0) 0\n"
      "set enemyx(0) 7750\nset enemyy(0) 6315\n");
  g.first_tick();
  EXPECT_EQ(g.f.score, 100);
  EXPECT_EQ(g.f.itemsleft, 9);
  EXPECT_FALSE(g.f.Imgtalo1[kStartHouse].Visible);
  EXPECT_EQ(g.f.Lblscore2.Caption, " 100");
  // One life more for the points, then one less for the death.
  EXPECT_EQ(g.f.lives, 2);
  EXPECT_EQ(g.f.Lbllives2.Caption, " 2");
  EXPECT_EQ(g.f.dying, 1);
  EXPECT_FALSE(g.f.Tmr2.Enabled());
}

// A mine kills on its floor's standing row one tile left of it, on it and
// one tile right of it. The places come from the playfield: the mine's
// left half, and the standing row of the floor it lies on.
TEST(Mines, EveryMineKillsOnItsThreeDeadlyPlaces) {
  Sim layout;
  for (int k = 0; k < 14; ++k) {
    const Image& mine = layout.form().Imgmiina1[static_cast<std::size_t>(k)];
    const int floor = (mine.Top - 1565 + 625) / 1250;  // 0 for the top floor
    const int row = 1315 + 1250 * floor;
    for (const int dx : {-250, 0, 250}) {
      SCOPED_TRACE("mine " + std::to_string(k) + " at x " + std::to_string(mine.Left + dx) +
                   ", y " + std::to_string(row));
      PlayedGame g;
      g.show_mine(k);
      g.put_player(mine.Left + dx, row);
      g.first_tick();
      EXPECT_EQ(g.f.dying, 1);
      EXPECT_EQ(g.f.lives, 4);
    }
  }
}

TEST(Mines, MinesElevenAndTwelveShareOnePlaceAndOneLife) {
  struct Case {
    bool eleven, twelve;
    int lives;
  };
  const Case cases[] = {{true, true, 4}, {true, false, 4}, {false, true, 4}, {false, false, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("mine 11 ") + (c.eleven ? "shown" : "hidden") + ", mine 12 " +
                 (c.twelve ? "shown" : "hidden"));
    PlayedGame g;
    g.show_mine(11, c.eleven);
    g.show_mine(12, c.twelve);
    g.put_player(3250, 6315);
    g.first_tick();
    EXPECT_EQ(g.f.lives, c.lives);
    EXPECT_EQ(g.f.Lbllives2.Caption, c.lives == 4 ? " 4" : " 5");
    EXPECT_EQ(g.f.dying, c.lives == 4 ? 1 : 0);
    EXPECT_EQ(g.f.Tmr3.Enabled(), c.lives == 4);
  }
}

TEST(Mines, OnlyTheLeftHalfMakesAMineLive) {
  PlayedGame g;
  g.f.Imgmiina2[11].Visible = true;
  g.put_player(3000, 6315);
  g.first_tick();
  EXPECT_EQ(g.f.dying, 0);
  EXPECT_EQ(g.f.lives, 5);
}

TEST(Mines, ShownMinesAwayFromThePlayerDoNothing) {
  PlayedGame g;
  for (int k = 0; k < 14; ++k) g.show_mine(k);
  g.first_tick();
  g.run("wait 140\n");
  EXPECT_EQ(g.f.dying, 0);
  EXPECT_TRUE(g.f.Tmr2.Enabled());
}

TEST(Mines, ACrouchingPlayerIsSparedRightOnAMine) {
  PlayedGame g;
  g.show_mine(11);
  g.put_player(3000, 6565);
  g.run("set crouch 1\nkeydown 65\nwait 280\n");
  EXPECT_EQ(g.f.playery, 6565);
  EXPECT_EQ(g.f.dying, 0);
  EXPECT_EQ(g.f.lives, 5);
}

// A long jump to the right from (2000, 6315) passes over mines 11 and 12
// and lands at (3750, 6315), one tile right of mine 12.
TEST(Mines, AJumpPassesOverMinesAndLandingNextToOneKills) {
  PlayedGame g;
  g.show_mine(11);
  g.show_mine(12);
  g.put_player(2000, 6315);
  g.run("set direction 1\nset jumpphase 5\nset jumpstage 0\n");
  g.first_tick();
  for (int tick = 1; tick <= 6; ++tick) {
    SCOPED_TRACE("jump tick " + std::to_string(tick));
    EXPECT_LT(g.f.playery, 6315);
    EXPECT_EQ(g.f.dying, 0);
    g.run("wait 70\n");
  }
  EXPECT_EQ(g.f.playerx, 3750);
  EXPECT_EQ(g.f.playery, 6315);
  EXPECT_EQ(g.f.dying, 1);
  EXPECT_EQ(g.f.lives, 4);
}

}  // namespace
}  // namespace zorbin::testing
