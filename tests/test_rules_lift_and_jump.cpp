// The lift's cycle and the jump's stages, row by row: each call of the lift
// from each phase of its cycle, with a rider on it, and each stage of each of
// the three arcs of the jump.
#include <gtest/gtest.h>

#include "sim/sim.h"

namespace zorbin {
namespace {

// The lift's cycle: phases first..last set lifty and liftmoving.
struct CycleRow {
  i32 first, last;
  i16 lifty, liftmoving;
};
const CycleRow kCycle[] = {
    {0, 0, 2075, 1},   {1, 1, 2330, 1},   {2, 2, 2570, 1},   {3, 3, 2825, 1},   {4, 4, 3080, 1},
    {5, 15, 3080, 0},  {16, 16, 3320, 1}, {17, 17, 3575, 1}, {18, 18, 3830, 1}, {19, 19, 4070, 1},
    {20, 20, 4325, 1}, {21, 31, 4325, 0}, {32, 32, 4580, 1}, {33, 33, 4820, 1}, {34, 34, 5075, 1},
    {35, 35, 5315, 1}, {36, 36, 5570, 1}, {37, 47, 5570, 0}, {48, 48, 5825, 1}, {49, 49, 6075, 1},
    {50, 50, 6320, 1}, {51, 51, 6570, 1}, {52, 52, 2075, 1},  // sinks into floor 5 and comes back
                                                              // at the top in the same call
};

// One call of the lift from each phase, in a game just started (the lift
// tiles hidden), with a rider standing on it between floors 2 and 3.
TEST(LiftCycleRows, EachPhaseSetsTheLiftAndCarriesTheRiderOnlyWhileItMoves) {
  i32 phases = 0;
  for (const CycleRow& row : kCycle) {
    for (i32 phase = row.first; phase <= row.last; ++phase, ++phases) {
      SCOPED_TRACE(::testing::Message() << "liftphase " << phase);
      Sim sim(5);
      sim.run("menu start\n");
      Frmzorbin& f = sim.form();
      ASSERT_EQ(phase, phases) << "the rows follow one another";
      f.liftphase = phase;
      f.playerx = 8250;
      f.playery = 3315;
      f.onlift = 1;
      f.liikehissi();
      EXPECT_EQ(f.lifty, row.lifty);
      EXPECT_EQ(f.liftmoving, row.liftmoving);
      EXPECT_EQ(f.liftphase, phase == 52 ? 1 : phase + 1);
      EXPECT_EQ(f.playery, row.liftmoving == 1 ? 3565 : 3315);
      EXPECT_EQ(f.onlift, 1);
      // The tiles come into view only when the cycle starts at the top.
      const bool at_top = phase == 0 || phase == 52;
      for (const Image* t : {&f.Imghissi1, &f.Imghissi2, &f.Imghissi3}) {
        EXPECT_EQ(t->Top, row.lifty);
        EXPECT_EQ(t->Visible, at_top);
      }
      // Only sinking changes the girder under the shaft.
      for (std::size_t k = 127; k <= 129; ++k) EXPECT_EQ(f.Imgtaso[k].Visible, phase != 52);
      for (std::size_t k = 133; k <= 135; ++k) EXPECT_EQ(f.Imgtaso[k].Visible, phase == 52);
    }
  }
  EXPECT_EQ(phases, 53);
}

// The change of playery at each stage of each arc, and whether the jump
// lands after it: jumpphase 5 (long), 4 (medium), 3 (short).
struct StageRow {
  i32 stage;
  i32 dy[3];
  bool lands[3];
};
constexpr i32 kNone = 1;  // the arc has no such stage
const StageRow kStages[] = {
    {0, {-250, -250, -250}, {false, false, false}}, {1, {-250, -250, -250}, {false, false, false}},
    {2, {0, 0, 0}, {false, false, false}},          {3, {0, 0, 250}, {false, false, false}},
    {4, {0, 250, 250}, {false, false, true}},       {5, {250, 250, kNone}, {false, true, false}},
    {6, {250, kNone, kNone}, {true, false, false}},
};

// One call of the jump at each stage of each arc, jumping to the right in
// the middle of floor 3.
TEST(JumpStageRows, EachStageMovesOneTileAcrossAndItsStepUpOrDown) {
  for (const StageRow& row : kStages) {
    for (int arc = 0; arc < 3; ++arc) {
      if (row.dy[arc] == kNone) continue;
      const i32 phase = 5 - arc;
      SCOPED_TRACE(::testing::Message() << "jumpphase " << phase << ", jumpstage " << row.stage);
      Sim sim(5);
      sim.run("menu start\n");
      Frmzorbin& f = sim.form();
      f.playerx = 4000;
      f.playery = 3315;
      f.direction = 1;
      f.jumpphase = phase;
      f.jumpstage = row.stage;
      f.onlift = 1;  // a jump is never carried by the lift
      // Under way, the jump's own set is shown; stage 0 shows it.
      for (std::size_t q = 5; q <= 8; ++q) f.Imgoma[q].Visible = row.stage > 0;
      f.liikehyppy();
      EXPECT_EQ(f.playerx, 4250);
      EXPECT_EQ(f.playery, 3315 + row.dy[arc]);
      EXPECT_EQ(f.jumpphase, row.lands[arc] ? 0 : phase);
      EXPECT_EQ(f.jumpstage, row.lands[arc] ? 0 : row.stage + 1);
      EXPECT_EQ(f.facing, row.lands[arc] ? 1 : 0);
      EXPECT_EQ(f.onlift, 0);
      for (std::size_t q = 5; q <= 8; ++q) EXPECT_EQ(f.Imgoma[q].Visible, !row.lands[arc]);
      if (row.stage == 0) {  // the walking sets give way to the jump's
        for (std::size_t q : {1, 2, 3, 4, 17, 18, 19, 20}) EXPECT_FALSE(f.Imgoma[q].Visible);
      }
    }
  }
}

}  // namespace
}  // namespace zorbin
