// The lift: its cycle, the ride, the crouching rider, the floor under the shaft.
#include <gtest/gtest.h>

#include "sim/sim.h"

namespace zorbin {
namespace {

void expect_lift_at(const Frmzorbin& f, i32 top) {
  for (const Image* t : {&f.Imghissi1, &f.Imghissi2, &f.Imghissi3}) {
    EXPECT_TRUE(t->Visible);
    EXPECT_EQ(t->Top, top);
  }
}

// A game started with the player put on the lift at `y`, the cycle at `phase`.
struct Ride {
  Sim sim{5};
  Frmzorbin& f = sim.form();
  Ride(i32 y, i32 phase) {
    sim.run("menu start\n");
    f.playerx = 8250;
    f.playery = y;
    f.liftphase = phase;
    f.onlift = 1;
  }
  void calls(int n) {
    for (int k = 0; k < n; ++k) f.liikehissi();
  }
};

TEST(Lift, FirstTickOfALifeShowsItAtTheTop) {
  Sim sim(1);
  sim.run("menu start\nkeydown 65\n");
  const Frmzorbin& f = sim.form();
  EXPECT_FALSE(f.Imghissi1.Visible);
  sim.run("wait 70\n");
  EXPECT_EQ(f.liftphase, 1);
  EXPECT_EQ(f.lifty, 2075);
  EXPECT_EQ(f.liftmoving, 1);
  expect_lift_at(f, 2075);
  sim.run("wait 70\n");
  EXPECT_EQ(f.lifty, 2330);
  expect_lift_at(f, 2330);
}

// The stops of one pass: where the lift waits, for how long, and that the
// call which sinks it also brings it back at the top.
TEST(Lift, OnePassOfTheCycle) {
  Ride r(6315, 0);
  r.f.onlift = 0;
  int waits3080 = 0, waits4325 = 0, waits5570 = 0, moves = 0;
  for (int k = 0; k < 52; ++k) {
    r.f.liikehissi();
    ASSERT_EQ(r.f.liftphase, k + 1);
    EXPECT_EQ(r.f.Imghissi1.Top, r.f.lifty);
    if (r.f.liftmoving == 1) {
      ++moves;
    } else {
      waits3080 += r.f.lifty == 3080;
      waits4325 += r.f.lifty == 4325;
      waits5570 += r.f.lifty == 5570;
    }
  }
  EXPECT_EQ(r.f.lifty, 6570);
  EXPECT_EQ(moves, 19);
  EXPECT_EQ(waits3080, 11);
  EXPECT_EQ(waits4325, 11);
  EXPECT_EQ(waits5570, 11);

  r.f.liikehissi();  // sinks into floor 5 and comes back at the top
  EXPECT_EQ(r.f.liftphase, 1);
  EXPECT_EQ(r.f.lifty, 2075);
  EXPECT_EQ(r.f.liftmoving, 1);
  expect_lift_at(r.f, 2075);
  r.f.liikehissi();
  EXPECT_EQ(r.f.liftphase, 2);
  EXPECT_EQ(r.f.lifty, 2330);
}

TEST(Lift, CarriesARiderFromFloor2ToFloor3) {
  Ride r(2565, 5);  // boarded while it waits at floor 2
  r.calls(11);
  EXPECT_EQ(r.f.playery, 2565);
  EXPECT_EQ(r.f.lifty, 3080);
  const i32 rows[] = {2815, 3065, 3315, 3565, 3815};
  for (const i32 y : rows) {
    r.calls(1);
    EXPECT_EQ(r.f.playery, y);
    EXPECT_EQ(r.f.Imgoma[1].Top, y);
    EXPECT_EQ(r.f.Imgoma[18].Top, y);
    EXPECT_EQ(r.f.Imgoma[4].Top, y + 250);
    EXPECT_EQ(r.f.Imgoma[19].Top, y + 250);
  }
  EXPECT_EQ(r.f.lifty, 4325);  // level with floor 3 as he reaches its standing row
  EXPECT_EQ(r.f.onlift, 1);
}

TEST(Lift, SetsTheRiderDownOnFloor5) {
  struct Case {
    const char* what;
    i32 y, phase, calls;
  };
  const Case cases[] = {
      {"from floor 4 over the last five moving calls", 5065, 48, 5},
      {"on the call that sinks it", 6065, 52, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Ride r(c.y, c.phase);
    r.calls(c.calls);
    EXPECT_EQ(r.f.playery, 6315);
    EXPECT_EQ(r.f.onlift, 0);
    EXPECT_EQ(r.f.lifty, 2075);
    EXPECT_EQ(r.f.liftphase, 1);
    r.calls(1);  // the lift moves on without him
    EXPECT_EQ(r.f.playery, 6315);
  }
}

// A crouching rider is stood up by the first moving call, on whichever
// walking set is shown: he stays where he was, now standing over the lift.
TEST(Lift, StandsUpACrouchingRider) {
  for (const std::size_t set : {std::size_t{1}, std::size_t{17}}) {
    SCOPED_TRACE(set);
    Ride r(5315, 37);  // crouching over the lift waiting at floor 4
    r.f.crouch = 1;
    for (std::size_t n = 1; n <= 20; ++n) r.f.Imgoma[n].Visible = false;
    r.f.Imgoma[set].Visible = true;
    r.f.Imgoma[set + 1].Visible = true;

    r.calls(11);  // waiting: still crouching
    EXPECT_EQ(r.f.crouch, 1);
    EXPECT_EQ(r.f.playery, 5315);
    EXPECT_FALSE(r.f.Imgoma[set + 2].Visible);

    r.calls(1);  // liftphase 48: it moves
    EXPECT_EQ(r.f.lifty, 5825);
    EXPECT_EQ(r.f.crouch, 0);
    EXPECT_EQ(r.f.playery, 5315);
    EXPECT_EQ(r.f.Imgoma[set].Top, 5315);
    EXPECT_EQ(r.f.Imgoma[set + 3].Top, 5565);
    EXPECT_TRUE(r.f.Imgoma[set + 2].Visible);
    EXPECT_TRUE(r.f.Imgoma[set + 3].Visible);

    r.calls(1);  // standing now: carried on down
    EXPECT_EQ(r.f.playery, 5565);
  }
}

// The first time the lift sinks, the girder under the shaft changes its
// picture, and a new game does not change it back.
TEST(Lift, TheFloorUnderTheShaftChangesForTheRestOfTheRun) {
  Sim sim(2);
  sim.run("menu start\n");
  Frmzorbin& f = sim.form();
  auto expect_floor = [&](bool changed) {
    for (std::size_t k = 127; k <= 129; ++k) EXPECT_EQ(f.Imgtaso[k].Visible, !changed);
    for (std::size_t k = 133; k <= 135; ++k) EXPECT_EQ(f.Imgtaso[k].Visible, changed);
  };
  for (int k = 0; k < 52; ++k) f.liikehissi();
  expect_floor(false);
  f.liikehissi();
  expect_floor(true);

  sim.run("menu stop\nmenu start\n");
  f.liikehissi();
  EXPECT_EQ(f.lifty, 2075);
  expect_floor(true);
}

// Whole ticks: standing on the lift at floor 2, the player is put on it by
// the checks and carried down to floor 3 by the ticks that follow.
TEST(LiftInPlay, RidesFromFloor2ToFloor3) {
  Sim sim(4);
  sim.run("menu start\nkeydown 65\nset playerx 8250\nset playery 2565\nset liftphase 10\n");
  Frmzorbin& f = sim.form();
  for (auto& m : f.Imgmiina1) m.Visible = false;
  sim.run("wait 70\n");
  EXPECT_EQ(f.onlift, 1);
  for (int k = 0; k < 10; ++k) sim.run("wait 70\n");  // liftphase 11 to 20
  EXPECT_EQ(f.dying, 0);
  EXPECT_EQ(f.lifty, 4325);
  EXPECT_EQ(f.playerx, 8250);
  EXPECT_EQ(f.playery, 3815);
  EXPECT_TRUE(f.Tmr2.Enabled());
}

// Whole ticks: walking right across the lift as it leaves floor 2, the
// player is carried off the floor's row; there the walk command finds no
// row to walk on and stops the walk.
TEST(LiftInPlay, AWalkAcrossTheLiftStopsWhenItCarriesHimOffTheFloor) {
  Sim sim(4);
  sim.run("menu start\nset playerx 8000\nset playery 2565\nset liftphase 15\n");
  Frmzorbin& f = sim.form();
  for (auto& m : f.Imgmiina1) m.Visible = false;
  sim.run("keydown 39\nwait 70\n");  // liftphase 15: the lift waits; he steps onto it
  EXPECT_EQ(f.playerx, 8250);
  EXPECT_EQ(f.onlift, 1);
  sim.run("wait 70\n");  // liftphase 16: carried down a row, he steps on
  EXPECT_EQ(f.playerx, 8500);
  EXPECT_EQ(f.playery, 2815);
  sim.run("wait 70\n");  // liftphase 17: no walk from there
  EXPECT_EQ(f.playerx, 8500);
  EXPECT_EQ(f.playery, 3065);
  EXPECT_EQ(f.direction, 0);
  EXPECT_EQ(f.moving, 0);
  EXPECT_EQ(f.rightkey, 1);
  EXPECT_EQ(f.onlift, 1);
  EXPECT_EQ(f.dying, 0);
}

}  // namespace
}  // namespace zorbin
