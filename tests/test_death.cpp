// The death: the fall, the blink, the respawn and the end of the game.
#include <gtest/gtest.h>

#include <string>

#include "played_game.h"

namespace zorbin::testing {
namespace {

// Each constant is the number of the first of four Imgoma quarters in a row, the form that shown()
// and set_at() take: kSetC = 9 means quarters 9 to 12. A and E are the walking sets for walkframe
// 0 and 1, C is the dead player, and D takes turns with C in the blink.
constexpr int kSetA = 1, kSetB = 5, kSetC = 9, kSetD = 13, kSetE = 17;

// Both death timers fire at the 16 ms timer resolution.
constexpr const char* kDeathTick = "wait 16\n";

// The script line that lets n death ticks pass: death_ticks(3) is "wait 48".
std::string death_ticks(int n) { return "wait " + std::to_string(16 * n) + "\n"; }

// Killed by mine 0 on floor 1 in the first tick of play.
struct KilledOnFloorOne : PlayedGame {
  // The base has already cleared the field, so mine 0 is the only one shown. The mine and the
  // player must be in place before the first tick, which finds the contact. That tick falls at the
  // very end of the 70 ms wait, so no death tick has run yet when a test takes over.
  KilledOnFloorOne() {
    show_mine(0);
    put_player(1750, 1315);
    first_tick();
  }
};

// From 1315 to the bottom row at 6315 there are 5000 twips, which is 20 steps of 250. The whole
// sequence is 20 fall ticks, one tick that changes from Tmr3 to Tmr4, and 200 blinks.
TEST(Death, AMineOnFloorOneKillsAndTheDeadPlayerFallsTwentyTiles) {
  KilledOnFloorOne g;
  EXPECT_EQ(g.f.dying, 1);
  EXPECT_EQ(g.f.lives, 4);
  EXPECT_EQ(g.f.Lbllives2.Caption, " 4");
  EXPECT_FALSE(g.f.Tmr2.Enabled());
  EXPECT_FALSE(g.f.Pic1.Enabled);
  EXPECT_TRUE(g.f.Tmr3.Enabled());
  EXPECT_EQ(g.shown(kSetA) + g.shown(kSetB) + g.shown(kSetE), 0);
  EXPECT_EQ(g.shown(kSetC), 4);
  EXPECT_TRUE(g.set_at(kSetC, 1750, 1315));

  for (int n = 1; n <= 20; ++n) {
    SCOPED_TRACE("fall tick " + std::to_string(n));
    g.run(kDeathTick);
    ASSERT_EQ(g.f.playery, 1315 + 250 * n);
    EXPECT_TRUE(g.set_at(kSetC, 1750, g.f.playery));
    EXPECT_TRUE(g.f.Tmr3.Enabled());
    EXPECT_FALSE(g.f.Tmr4.Enabled());
  }
  g.run(kDeathTick);  // the 21st starts the blink
  EXPECT_EQ(g.f.playery, 6315);
  EXPECT_FALSE(g.f.Tmr3.Enabled());
  EXPECT_TRUE(g.f.Tmr4.Enabled());
  EXPECT_EQ(g.f.blinkcount, 0);
  EXPECT_EQ(g.shown(kSetC), 4);

  for (int n = 1; n <= 2; ++n) {
    SCOPED_TRACE("blink tick " + std::to_string(n));
    g.run(kDeathTick);
    EXPECT_EQ(g.f.blinkcount, n);
    // Odd blinks show set D and even ones set C, so the 200th would be a C blink.
    EXPECT_EQ(g.shown(kSetD), n % 2 == 1 ? 4 : 0);
    EXPECT_EQ(g.shown(kSetC), n % 2 == 1 ? 0 : 4);
    EXPECT_TRUE(g.set_at(kSetD, 1750, 6315));
    EXPECT_TRUE(g.set_at(kSetC, 1750, 6315));
  }
  // Two blinks are done, so 197 more stop just short of the one that respawns him.
  g.run(death_ticks(197));
  EXPECT_EQ(g.f.blinkcount, 199);
  EXPECT_EQ(g.f.dying, 1);
  g.run(kDeathTick);  // the 200th blink respawns him
  EXPECT_EQ(g.f.blinkcount, 200);
  EXPECT_FALSE(g.f.Tmr4.Enabled());
  EXPECT_EQ(g.f.dying, 0);
  EXPECT_EQ(g.f.lives, 4);
  EXPECT_EQ(g.f.playerx, 7500);
  EXPECT_EQ(g.f.playery, 6315);
  EXPECT_EQ(g.shown(kSetA), 4);
  EXPECT_EQ(g.shown(kSetC) + g.shown(kSetD) + g.shown(kSetE), 0);
  EXPECT_TRUE(g.f.Lblsection1.Visible);
  EXPECT_TRUE(g.f.Lblsection2.Visible);
  EXPECT_EQ(g.f.Lblsection2.Caption, " 1");
  EXPECT_TRUE(g.f.Pic1.Enabled);
  EXPECT_FALSE(g.f.Tmr2.Enabled());
  EXPECT_FALSE(g.f.Tmr3.Enabled());
  EXPECT_TRUE(g.f.Imgmiina1[0].Visible);  // the section goes on as it was
  EXPECT_EQ(g.f.section, 1);
  EXPECT_EQ(g.f.i, 4);

  g.first_tick();  // the next key press starts play again
  EXPECT_TRUE(g.f.Tmr2.Enabled());
  EXPECT_FALSE(g.f.Lblsection1.Visible);
}

// The number of falls is (6315 - playery) / 250, for example 9 from 4065. A crouching player at
// 6565 is already below the row: he does not fall, and keeps his place until the first blink lifts
// him one tile.
TEST(Death, TheFallEndsOnTheBottomFloorsStandingRow) {
  struct Case {
    int playery;
    int crouch;
    int falls;  // ticks of the fall before the one that starts the blink
  };
  const Case cases[] = {{1315, 0, 20}, {3815, 0, 10}, {4065, 0, 9}, {6315, 0, 0}, {6565, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("killed at y " + std::to_string(c.playery));
    PlayedGame g;
    g.put_player(3000, c.playery);
    g.run("set crouch " + std::to_string(c.crouch) + "\n");
    // Calling the death directly leaves out mines and ticks of play, so the death timer counts
    // from this moment.
    g.f.kuolema();
    if (c.falls > 0) g.run(death_ticks(c.falls));
    // Still on after the last fall step: reaching the row does not end the fall, the next tick
    // does.
    EXPECT_TRUE(g.f.Tmr3.Enabled());
    g.run(kDeathTick);
    EXPECT_FALSE(g.f.Tmr3.Enabled());
    EXPECT_TRUE(g.f.Tmr4.Enabled());
    EXPECT_EQ(g.f.playery, c.playery < 6315 ? 6315 : c.playery);
    EXPECT_TRUE(g.set_at(kSetC, 3000, g.f.playery));
    g.run(kDeathTick);  // the first blink stands a crouching player up
    EXPECT_EQ(g.f.playery, 6315);
    EXPECT_TRUE(g.set_at(kSetD, 3000, 6315));
    EXPECT_TRUE(g.set_at(kSetC, 3000, 6315));
    EXPECT_EQ(g.shown(kSetD), 4);
  }
}

// A check after the first death of a tick may still move the player one
// tile sideways; the dead player is then drawn in his new column.
TEST(Death, SetsCAndDBlinkInTheSameColumn) {
  PlayedGame g;
  g.show_mine(11);
  g.put_player(3250, 6315);
  g.first_tick();
  ASSERT_EQ(g.f.dying, 1);
  EXPECT_TRUE(g.set_at(kSetC, 3250, 6315));
  // Stands in for the late sideways move. He is already on the bottom row, so the next death tick
  // has no fall step to make, yet it must redraw set C in the new column, or C and D would blink
  // side by side.
  g.run("set playerx 3500\n");
  g.run(kDeathTick);
  EXPECT_TRUE(g.set_at(kSetC, 3500, 6315));
  for (int n = 1; n <= 3; ++n) {
    g.run(kDeathTick);
    EXPECT_TRUE(g.set_at(kSetC, 3500, 6315));
    EXPECT_TRUE(g.set_at(kSetD, 3500, 6315));
  }
}

TEST(Death, ALaterDeathDuringTheSequenceTakesNoSecondLife) {
  KilledOnFloorOne g;
  g.run(death_ticks(3));
  // While dying is 1, a second death must change nothing: no life is taken, and the fall goes on
  // from where it was.
  g.f.kuolema();
  EXPECT_EQ(g.f.lives, 4);
  EXPECT_EQ(g.f.playery, 1315 + 750);
  EXPECT_TRUE(g.f.Tmr3.Enabled());
  // With the 3 ticks above this makes 21 + 200, the length of a single undisturbed sequence, so it
  // also shows that the second call did not restart the fall or the blink.
  g.run(death_ticks(18 + 200));
  EXPECT_EQ(g.f.dying, 0);
  EXPECT_EQ(g.f.lives, 4);
}

TEST(Death, StopFreezesTheFallAndTheBlink) {
  struct Case {
    const char* what;
    int ticks;  // death ticks before Stop
    int playery;
    int blinkcount;
  };
  const Case cases[] = {
      {"falling", 5, 1315 + 5 * 250, 0},
      {"blinking, set D shown", 21 + 9, 6315, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KilledOnFloorOne g;
    g.run(death_ticks(c.ticks));
    ASSERT_EQ(g.f.playery, c.playery);
    ASSERT_EQ(g.f.blinkcount, c.blinkcount);
    g.run("menu stop\n");
    EXPECT_FALSE(g.f.Tmr3.Enabled());
    EXPECT_FALSE(g.f.Tmr4.Enabled());
    EXPECT_EQ(g.shown(kSetC), 4);
    EXPECT_EQ(g.shown(kSetD), 0);
    EXPECT_TRUE(g.set_at(kSetC, 1750, c.playery));
    // Long enough for 625 death ticks, more than the 221 of a whole sequence, so a timer left
    // running would show up in the values below.
    g.run("wait 10000\n");
    EXPECT_EQ(g.f.playery, c.playery);
    EXPECT_EQ(g.f.blinkcount, c.blinkcount);
    EXPECT_EQ(g.f.lives, 4);
    // Stop leaves dying set; the next Start clears it.
    EXPECT_EQ(g.f.dying, 1);
    EXPECT_EQ(g.shown(kSetA), 0);
    g.run("menu start\n");
    EXPECT_EQ(g.f.dying, 0);
    EXPECT_EQ(g.f.lives, 5);
  }
}

TEST(Death, TheRespawnShowsTheWalkingSetOfWalkframe) {
  for (const int walkframe : {0, 1}) {
    SCOPED_TRACE("walkframe " + std::to_string(walkframe));
    KilledOnFloorOne g;
    // 21 ticks up to the blink and nine blinks; the wait further down adds the other 191.
    g.run(death_ticks(30));
    // What the game may hold when the blink ends: a ride, a jump, latches,
    // an enemy in the middle of coming out of its pipe, the lift under way.
    g.run("set walkframe " + std::to_string(walkframe) +
          "\nset crouch 1\nset onlift 1\nset facing 3\nset jumpstage 2\nset jumpphase 4\n"
          "set moving 1\nset climbdir 4\nset rightkey 1\nset downkey 1\nset leftkey 1\n"
          "set upkey 1\nset goright 1\nset godown 1\nset goleft 1\nset goup 1\n"
          "set spacekey 1\nset liftphase 30\n"
          "set enemyactive(1) 1\nset enemyside(1) 1\nset enemyemerge(1) 16\n"
          "set enemyx(1) 750\nset enemyy(1) 1315\nset enemydir(1) 3\nset enemystep(1) 52\n");
    // The pictures do not follow from the fields set above, so they are put by hand into the state
    // of an enemy half out of its pipe.
    g.f.Imgpvih2[1].Visible = true;
    g.f.Imgpuolikas2.Visible = true;
    g.f.Imgvihrea[5].Visible = false;
    g.f.Imghissi2.Visible = true;
    g.run(death_ticks(200 - 9));
    ASSERT_EQ(g.f.dying, 0);

    // The respawn keeps walkframe and picks the visible set by it. Both sets are moved to the
    // start place, so the next walking step can swap them without a jump.
    EXPECT_EQ(g.shown(kSetA), walkframe == 0 ? 4 : 0);
    EXPECT_EQ(g.shown(kSetE), walkframe == 1 ? 4 : 0);
    EXPECT_TRUE(g.set_at(kSetA, 7500, 6315));
    EXPECT_TRUE(g.set_at(kSetE, 7500, 6315));
    EXPECT_EQ(g.shown(kSetB) + g.shown(kSetC) + g.shown(kSetD), 0);

    EXPECT_EQ(g.f.crouch, 0);
    EXPECT_EQ(g.f.onlift, 0);
    EXPECT_EQ(g.f.facing, 0);
    EXPECT_EQ(g.f.jumpstage, 0);
    EXPECT_EQ(g.f.jumpphase, 0);
    EXPECT_EQ(g.f.moving, 0);
    // A respawn leaves direction at 0, whereas Start and the end of the game leave it at 4.
    EXPECT_EQ(g.f.direction, 0);
    EXPECT_EQ(g.f.climbdir, 0);
    EXPECT_EQ(g.f.rightkey + g.f.downkey + g.f.leftkey + g.f.upkey + g.f.spacekey, 0);
    EXPECT_EQ(g.f.goright + g.f.godown + g.f.goleft + g.f.goup, 0);
    EXPECT_EQ(g.f.liftphase, 0);
    EXPECT_FALSE(g.f.Imghissi2.Visible);
    EXPECT_EQ(g.f.enemyactive[1] + g.f.enemyside[1] + g.f.enemyemerge[1] + g.f.enemyx[1] +
                  g.f.enemyy[1] + g.f.enemydir[1] + g.f.enemystep[1],
              0);
    EXPECT_FALSE(g.f.Imgpvih2[1].Visible);
    EXPECT_FALSE(g.f.Imgpuolikas2.Visible);
    EXPECT_TRUE(g.f.Imgvihrea[5].Visible);
  }
}

TEST(Death, TheLastLifeEndsTheGameWithTheHighScoreRaised) {
  struct Case {
    int score, highscore, raised;
    const char* caption;
  };
  // In the second case the high score is set without touching its label. The caption must stay "
  // 0", which shows that the label is written only when the score beats the high score.
  const Case cases[] = {{700, 300, 700, " 700"}, {700, 900, 900, " 0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE("score " + std::to_string(c.score) + ", high " + std::to_string(c.highscore));
    PlayedGame g;
    g.show_mine(0);
    g.put_player(1750, 1315);
    g.run("set lives 1\nset score " + std::to_string(c.score) + "\nset highscore " +
          std::to_string(c.highscore) + "\n");
    g.first_tick();
    EXPECT_EQ(g.f.Lbllives2.Caption, " 0");
    // What a death may leave of the movement: all of it is cleared when
    // the blink ends, also when the game ends there.
    g.run(
        "set climbdir 4\nset jumpphase 4\nset jumpstage 2\nset direction 3\nset facing 3\n"
        "set crouch 1\nset onlift 1\n");
    // The last life runs through the same fall and blink as any other; the game ends where the
    // respawn would have come.
    g.run(death_ticks(21 + 200));
    EXPECT_EQ(g.f.climbdir, 0);
    EXPECT_EQ(g.f.jumpphase, 0);
    EXPECT_EQ(g.f.jumpstage, 0);
    EXPECT_EQ(g.f.direction, 4);
    EXPECT_EQ(g.f.facing, 0);
    EXPECT_EQ(g.f.crouch, 0);
    EXPECT_EQ(g.f.onlift, 0);
    EXPECT_EQ(g.f.lives, 0);
    // Unlike after a respawn, dying stays 1 and set C stays on the screen where he fell.
    EXPECT_EQ(g.f.dying, 1);
    EXPECT_EQ(g.f.highscore, c.raised);
    EXPECT_EQ(g.f.Lblhigh2.Caption, c.caption);
    EXPECT_TRUE(g.f.mnustart.Enabled);
    EXPECT_FALSE(g.f.mnustop.Enabled);
    EXPECT_FALSE(g.f.Pic1.Enabled);
    EXPECT_FALSE(g.f.Tmr4.Enabled());
    EXPECT_EQ(g.shown(kSetC), 4);
    EXPECT_EQ(g.shown(kSetD) + g.shown(kSetA) + g.shown(kSetE), 0);
    EXPECT_TRUE(g.set_at(kSetC, 1750, 6315));
    EXPECT_FALSE(g.f.Lblsection1.Visible);
    // At a banner this key would start Tmr2; here the keyboard is off, so it must have no effect.
    g.run("keydown 65\nwait 5000\n");  // nothing runs until the next Start
    EXPECT_FALSE(g.f.Tmr2.Enabled());
    EXPECT_EQ(g.f.playery, 6315);
  }
}

}  // namespace
}  // namespace zorbin::testing
