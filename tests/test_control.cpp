// Game control: program start, Start, Stop and the scatter of a section.
#include <gtest/gtest.h>

#include <set>

#include "sim/sim.h"

namespace zorbin {
namespace {

// A second generator with the same seed replays the draws of Start, which shows which houses had
// to be drawn again because their number was taken.
TEST(Scatter, StartGivesTenDifferentHousesAndFiveDifferentMines) {
  int redrawn_seeds = 0;
  for (std::uint64_t seed = 0; seed < 2000; ++seed) {
    Sim sim(seed);
    sim.run("menu start\n");
    const Frmzorbin& f = sim.form();

    // Start runs at 0 ms, before Tmr1 has fired: the first ten values are
    // the first draws of the houses.
    SplitMix64 r(seed);
    std::set<int> houses;
    bool redrawn = false;
    for (std::size_t k = 0; k < 10; ++k) {
      // Comparing house k with raw draw k works only while all ten houses are drawn before the
      // first redraw takes a value from the generator.
      const int first = SplitMix64::scale(r.next24(), 21);
      const int h = f.houses[k];
      ASSERT_GE(h, 0);
      ASSERT_LE(h, 20);
      houses.insert(h);
      if (h != first) {
        redrawn = true;
        EXPECT_LT(h, 10) << "seed " << seed << ": a redrawn house comes from 0..9";
      }
    }
    EXPECT_EQ(houses.size(), 10U) << "seed " << seed;
    redrawn_seeds += redrawn;

    std::set<int> mines;
    for (std::size_t k = 0; k < 5; ++k) {
      ASSERT_GE(f.mines[k], 0);
      ASSERT_LE(f.mines[k], 13);
      mines.insert(f.mines[k]);
      EXPECT_TRUE(f.Imgmiina1[static_cast<std::size_t>(f.mines[k])].Visible);
      EXPECT_TRUE(f.Imgmiina2[static_cast<std::size_t>(f.mines[k])].Visible);
    }
    EXPECT_EQ(mines.size(), 5U) << "seed " << seed;

    int shown_houses = 0;
    for (const Image& im : f.Imgtalo3) shown_houses += im.Visible;
    EXPECT_EQ(shown_houses, 10);
    // The scan ends on a clean pass and the last loop shows the mines.
    EXPECT_EQ(f.i, 5);
    EXPECT_EQ(f.j, 5);
  }
  // All ten differ with probability (21 * 20 * ... * 12) / 21^10, about 0.077, so some 1846 of the
  // 2000 seeds should collide. The seeds are fixed, so the count is the same on every run and 1700
  // leaves a wide margin.
  EXPECT_GT(redrawn_seeds, 1700);  // ten draws from 21 collide in about 92 % of games
}

// The cases fill this by position, so the order of the fields matters. Tmr1 has no field because
// expect_state wants it on in every state, also when the game is stopped.
struct Expect {
  bool start, stop, pic1, tmr2, tmr3, tmr4, tmr5, banner;
};

void expect_state(const Frmzorbin& f, const Expect& e, const char* when) {
  EXPECT_EQ(f.mnustart.Enabled, e.start) << when;
  EXPECT_EQ(f.mnustop.Enabled, e.stop) << when;
  EXPECT_EQ(f.Pic1.Enabled, e.pic1) << when;
  EXPECT_EQ(f.Tmr2.Enabled(), e.tmr2) << when;
  EXPECT_EQ(f.Tmr3.Enabled(), e.tmr3) << when;
  EXPECT_EQ(f.Tmr4.Enabled(), e.tmr4) << when;
  EXPECT_EQ(f.Tmr5.Enabled(), e.tmr5) << when;
  EXPECT_EQ(f.Lblsection1.Visible, e.banner) << when;
  EXPECT_EQ(f.Lblsection2.Visible, e.banner) << when;
  EXPECT_TRUE(f.Tmr1.Enabled()) << when;
}

// One Sim goes through the whole cycle, so each check also depends on what the earlier states left
// behind. The banner waits with the keyboard on and Tmr2 off; the first key starts Tmr2 and hides
// the banner.
TEST(GameControl, MenuKeyboardAndTimersFollowTheGameState) {
  Sim sim;
  expect_state(sim.form(), {true, false, false, false, false, false, false, false}, "after Load");
  sim.run("menu start\n");
  expect_state(sim.form(), {false, true, true, false, false, false, false, true}, "after Start");
  EXPECT_EQ(sim.form().Tmr2.Interval(), 70);
  sim.run("keydown 65\n");  // any key at the banner starts play
  expect_state(sim.form(), {false, true, true, true, false, false, false, false}, "first key");
  EXPECT_EQ(sim.form().playerx, 7500);
  // 700 ms are ten ticks at the interval of 70, so Stop meets a game that is really running.
  sim.run("wait 700\nmenu stop\n");
  expect_state(sim.form(), {true, false, false, false, false, false, false, false}, "after Stop");
  // Key 39 is the right arrow; with Pic1 disabled it must not reach the latch, or the next game
  // would begin with a key held.
  sim.run("wait 1000\nkeydown 39\n");  // nothing runs while stopped
  EXPECT_EQ(sim.form().rightkey, 0);
  sim.run("menu start\n");
  expect_state(sim.form(), {false, true, true, false, false, false, false, true}, "restart");
}

TEST(GameControl, StartShowsTheScoreLineBannerAndPlayer) {
  Sim sim;
  sim.run("menu start\n");
  const Frmzorbin& f = sim.form();
  EXPECT_EQ(f.Lblscore2.Caption, " 0");
  EXPECT_EQ(f.Lbllives2.Caption, " 5");
  EXPECT_EQ(f.Lblsection2.Caption, " 1");
  EXPECT_TRUE(f.Lblhigh2.Visible);
  // Row 0 is a filler, so that row n belongs to Imgoma n. The four quarters lie 250 twips apart,
  // with the top left one at the player's place (7500, 6315).
  const int want[5][2] = {{0, 0}, {7500, 6315}, {7750, 6315}, {7500, 6565}, {7750, 6565}};
  for (std::size_t n = 1; n <= 20; ++n) {
    EXPECT_EQ(f.Imgoma[n].Visible, n <= 4) << "Imgoma" << n;
    if (n <= 4) {
      EXPECT_EQ(f.Imgoma[n].Left, want[n][0]);
      EXPECT_EQ(f.Imgoma[n].Top, want[n][1]);
    }
  }
  EXPECT_FALSE(f.Imghissi1.Visible);
  EXPECT_EQ(f.direction, 4);
  EXPECT_EQ(f.lives, 5);
  EXPECT_EQ(f.itemsleft, 10);
}

// Stop swaps the player's pictures for quarters 9 to 12 and puts them where he stands: from (2500,
// 3815), quarter 12 lands one tile right and down at (2750, 4065).
TEST(GameControl, StopShowsThePlayerDeadAndKeepsTheHighScore) {
  Sim sim;
  sim.run("menu start\nset playerx 2500\nset playery 3815\nset score 700\nmenu stop\n");
  const Frmzorbin& f = sim.form();
  for (std::size_t n = 1; n <= 20; ++n) EXPECT_EQ(f.Imgoma[n].Visible, n >= 9 && n <= 12) << n;
  EXPECT_EQ(f.Imgoma[9].Left, 2500);
  EXPECT_EQ(f.Imgoma[9].Top, 3815);
  EXPECT_EQ(f.Imgoma[12].Left, 2750);
  EXPECT_EQ(f.Imgoma[12].Top, 4065);
  EXPECT_EQ(f.highscore, 700);
  EXPECT_EQ(f.Lblhigh2.Caption, " 700");
  EXPECT_FALSE(f.Lblsection1.Visible);  // stopped at the banner, which goes
  EXPECT_FALSE(f.Lblsection2.Visible);

  // A lower score, and an equal one, leave the high score alone; the next
  // game shows it from its start.
  sim.run("menu start\n");
  EXPECT_EQ(sim.form().Lblhigh2.Caption, " 700");
  EXPECT_EQ(sim.form().score, 0);
  // The first game here ends with a score equal to the high score, the second with a lower one.
  sim.run("set score 700\nmenu stop\nmenu start\nset score 300\nmenu stop\n");
  EXPECT_EQ(sim.form().highscore, 700);
}

// The fields are set directly, to give Stop a mixture of states without having to play up to it.
// Start has to reset them all, since the same form serves the next game.
TEST(GameControl, ANewGameClearsWhatAStopInMidMovementLeft) {
  Sim sim;
  sim.run(
      "menu start\nset jumpstage 4\nset crouch 1\nset facing 3\nset onladder 1\nset onlift 1\n"
      "set walkframe 1\nmenu stop\n");
  Frmzorbin& f = sim.form();
  // Stopped while enemies came out of both pipes: the mouths are half open.
  f.Imgpuolikas1.Visible = true;
  f.Imgpuolikas2.Visible = true;
  for (std::size_t k = 3; k <= 6; ++k) f.Imgvihrea[k].Visible = false;
  sim.run("menu start\n");
  EXPECT_FALSE(f.Imgpuolikas1.Visible);
  EXPECT_FALSE(f.Imgpuolikas2.Visible);
  // The pipe pictures 3 to 6 are the counterpart of the half-open mouths: when the mouths are
  // hidden these must come back, or the pipes would have gaps.
  for (std::size_t k = 3; k <= 6; ++k) EXPECT_TRUE(f.Imgvihrea[k].Visible) << k;
  EXPECT_EQ(f.jumpstage, 0);
  EXPECT_EQ(f.crouch, 0);
  EXPECT_EQ(f.facing, 0);
  EXPECT_EQ(f.onladder, 0);
  EXPECT_EQ(f.onlift, 0);
  EXPECT_EQ(f.walkframe, 0);
}

// Stopped in a late section, a new game starts from section 1 again.
TEST(GameControl, ANewGameAfterALateSectionStartsAtSectionOne) {
  Sim sim;
  sim.run(
      "menu start\nset section 12\nset minecount 14\nset laddercount 6\nset itemvalue 280\n"
      "set score 5120\nset lives 2\nset lifepoints 120\nset itemsleft 3\nset liftphase 30\n"
      "menu stop\n");
  Frmzorbin& f = sim.form();
  // The tick interval belongs to the timer and not to a plain field, so it needs its own reset;
  // without one the new game would run at 68 ms.
  f.Tmr2.setInterval(68);
  sim.run("menu start\n");
  EXPECT_EQ(f.section, 1);
  EXPECT_EQ(f.minecount, 5);
  EXPECT_EQ(f.laddercount, 0);
  EXPECT_EQ(f.itemvalue, 100);
  EXPECT_EQ(f.score, 0);
  EXPECT_EQ(f.lives, 5);
  EXPECT_EQ(f.lifepoints, 0);
  EXPECT_EQ(f.itemsleft, 10);
  EXPECT_EQ(f.liftphase, 0);
  EXPECT_EQ(f.Tmr2.Interval(), 70);
  // Stop took the score of 5120 as the high score before Start set the score to 0, so this value
  // outlives the reset.
  EXPECT_EQ(f.highscore, 5120);
}

TEST(GameControl, ExitEndsTheProgramFromAnyState) {
  // The three scripts exit before a game, during play and after Stop. Each gets its own Sim, so an
  // exit in one cannot satisfy the check of the next.
  for (const char* script : {"menu exit\n", "menu start\nkeydown 65\nwait 300\nmenu exit\n",
                             "menu start\nmenu stop\nmenu exit\n"}) {
    Sim sim;
    sim.run(script);
    EXPECT_TRUE(sim.exited()) << script;
  }
}

}  // namespace
}  // namespace zorbin
