// Every route rule of the enemies, row by row: an enemy arriving where the
// rule holds (walking either way, going down or along a jump arc, as the
// place allows) and arriving one tile beside it, above or below it, with
// another travel code, with the lift level or away, with the extra ladder
// shown or not. Each case is one enemy procedure call: the movement step,
// then the rules on the place it reached.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "enemies/sprites.h"
#include "sim/sim.h"

namespace zorbin {
namespace {

// One more than the largest value a 24-bit source can hold, 16777216 here. The last lines of check
// draw with this range to compare where two generators stand in their sequences. A narrow range
// would not do: with draw(2) two different positions would agree about half the time, and a draw
// too many or too few could slip through.
constexpr int kRaw = 1 << 24;  // draw kRaw gives the source's value itself

// An enemy's place and travel: Left, Top, enemydir, enemystep.
struct Enemy {
  // One tile is 250 units. In the rows below, code 1 adds 250 to x, 3 subtracts 250, and 2 adds
  // 250 to y, which grows downwards. Codes 4 and 5 are jumps to the right and to the left, moving
  // x by one tile a tick while the arc changes y. From (9250, 2565) with code 5 and step 50, an
  // enemy reaches (9000, 2315).
  i32 x, y, dir;
  // Progress along a jump arc: it starts at 40 for code 4 and at 50 for code 5, and goes up by one
  // each tick. The first two ticks, 40 to 41 and 41 to 42, each rise one tile. Walking and
  // descending rows start with 0. The step is not reset whenever the code changes: the landing at
  // the bottom right corner ends with code 3 and step 40 or 50.
  i16 step;
};

// What the tick leaves. goes_on and moved end exactly at `to` without a
// draw (moved: turned, redirected, nudged on the way); descends ends at `to`
// going down. chance draws one value: 1 sends it down, 0 lets it go on as
// `to`. lands draws one value: 0 jumps to the right (4, 40), 1 to the left
// (5, 50), from `to`; lands_turned_left then also turns it left. leaves takes
// it out of play.
enum What { goes_on, moved, descends, chance, lands, lands_turned_left, leaves };

// Which sprite sets are shown afterwards: the walking set; the upright set;
// the upright and the flattened set (a landing).
enum Pose { walking, upright, landing };

// One case for check: a state to set up and the state expected after a single tick. The rows fill
// it by position, so the order of these fields is part of the table's format, and moving one means
// rewriting each row. For example {{750, 1315, 1, 0}, 2330, {}, chance, {1000, 1315, 1, 0},
// walking} starts at x 750, walks right, arrives at 1000 on top of ladder 1 and may be sent down
// by the draw.
struct Probe {
  // The state before the tick, so it lies one movement step away from the place being tested. To
  // probe a rule at (1000, 2565) for an enemy going down, from is (1000, 2315). Putting the rule's
  // own place here would test the tile after it instead.
  Enemy from;
  // The lift's Top during the tick. 3080, 4325 and 5570 are the levels the lift rests at for
  // floors 2, 3 and 4. The shaft rows also use the positions just before and after each of them,
  // such as 2825 and 3320 around 3080, to show that a rule wants the exact level and not merely a
  // lift nearby. Rows that do not depend on the lift use 2330.
  i16 lifty;
  // Group n starts at tile 4 * n, so the values used are 0, 4, 8, 12, 16 and 20. Rows for the top
  // of a group end with a case that shows the other five groups and leaves out the one concerned:
  // for group 1 that is {0, 8, 12, 16, 20}. The enemy must then walk on, which proves that the
  // rule looks at its own group and not at just any extra ladder.
  std::vector<int> groups;  // first tiles of the extra-ladder groups shown
  // Selects how check adjusts the expected state. goes_on, moved and descends are handled alike
  // there, because `to` already holds the full result; the three words tell the reader whether a
  // rule acted. The other four change what is expected: three of them need a draw, and leaves
  // expects enemyactive to be 0.
  What what;
  // The state after both the step and the rules. A jump to the left from (500, 2315) at step 51
  // would reach (250, 2065), but the wall rule nudges it one tile, so `to` holds x 500. For lands,
  // the code and step written here are those for draw 0, and check replaces them for either draw.
  // For leaves, all four values are expected to be 0.
  Enemy to;
  // Kept apart from the travel code because the two do not always change together. An enemy going
  // down onto (0, 2565) is turned to code 1 but is still shown upright, whereas one going down
  // onto (4250, 2565) also gets code 1 and is shown walking. The pose therefore cannot be worked
  // out from `to`.
  Pose pose;  // with chance: if it goes on
};

// All the cases that surround one rule. The place is used only in the failure trace and has no
// effect on the outcome, so its wording can change freely, while the probes carry everything that
// is tested.
struct RouteRow {
  const char* place;
  // The cases where the rule holds usually come first, followed by near misses. At the foot of
  // ladder 1, which is (1000, 2565), the first case lands there; the others arrive at x 750 and
  // 1250, at y 2315 and 2815, and at the right place with code 1. A near miss can fall under a
  // neighbouring rule, and then its expected result is that rule's: leaving the top of group 3 to
  // the left ends at the wall, turned round.
  std::vector<Probe> probes;
};

using enemies::kOvih;
using enemies::kPvih;
using enemies::kVih;
using Quarters = enemies::QuarterArray;
using Set = enemies::SpriteSet;

// Sets the visibility of enemy 0's part of each picture in a set. A set is a list of pointers to
// array members of the form, so f.*q picks the array and [0] the enemy. The pictures of the other
// enemies are left alone.
void show(Frmzorbin& f, const Set& s, bool on) {
  for (Quarters q : s) (f.*q)[0].Visible = on;
}

// True only when each part of the set is visible for enemy 0, so a half-shown set counts as not
// shown. Where check expects false, it is therefore enough that one part is hidden; where it
// expects true, a single hidden part fails the case.
bool shown(const Frmzorbin& f, const Set& s) {
  bool all = true;
  for (Quarters q : s) all = all && (f.*q)[0].Visible;
  return all;
}

// The first seed whose first draw 2 gives v.
std::uint64_t seed_drawing(int v) {
  // The search has no upper limit and ends only on a match, so v must be a value that draw(2) can
  // give: 0 or 1. It starts from seed 1 each time, which makes the result the same on each run,
  // and a failing case can be repeated exactly.
  for (std::uint64_t seed = 1;; ++seed) {
    // A new Sim for each seed, since only the first draw after construction matters. The draw made
    // here uses up that value, so this object cannot be handed on; check builds its own Sim from
    // the returned seed and finds the value still waiting.
    Sim probe(seed);
    if (probe.form().draw(2) == v) return seed;
  }
}

// One enemy procedure call for enemy 0, the first draw of which gives v.
void check(const Probe& p, int v) {
  // The seed fixes what the enemy procedure will draw, so a rule with a random outcome can be
  // checked exactly. This holds only while nothing draws between the construction of sim and the
  // call below: one extra draw in the setup would hand the rule the second value, and the
  // expectations built on v would no longer fit.
  const std::uint64_t seed = seed_drawing(v);
  Sim sim(seed);
  // A second generator with the same seed that is left untouched during the tick. At the end it
  // supplies the first and second values of the sequence, and comparing them with the next value
  // from sim shows how far the tick advanced it.
  Sim twin(seed);
  Frmzorbin& f = sim.form();
  // The other three are in play, standing idle where no rule applies, so
  // no entry test draws.
  for (std::size_t k = 1; k <= 3; ++k) {
    // The loop starts at 1 because slot 0 holds the enemy under test. Nothing is asserted about
    // these three directly, but a draw made on behalf of one of them would still show: it would
    // move the generator on and break the count at the end of this function.
    f.enemyactive[k] = 1;
    f.enemyemerge[k] = 22;
  }
  f.enemyactive[0] = 1;
  f.enemyemerge[0] = 22;
  // From here to the lift's position, the case's starting state is written straight into the form.
  // No game is started and no earlier tick is run, so the place, the code and the step are exactly
  // those in the row, even combinations that would take many ticks to reach in play.
  f.enemyx[0] = p.from.x;
  f.enemyy[0] = p.from.y;
  f.enemydir[0] = p.from.dir;
  f.enemystep[0] = p.from.step;
  // The set that goes with the starting code: walking for 1 and 3, upright for 2, 4 and 5.
  // Starting from the matching set makes a change visible. An enemy that walks off an edge begins
  // in the walking set, and the checks below then want that set hidden and the upright one shown.
  show(f, p.from.dir == 1 || p.from.dir == 3 ? kVih : kPvih, true);
  // Written directly instead of running liikehissi, so the lift can stand at the level the row
  // needs without going through its cycle. It stays there, as only the enemy procedure is called
  // afterwards.
  f.lifty = p.lifty;
  for (int first : p.groups) {
    // Shows the four tiles of a group, first to first + 3: a row with {4} makes tiles 4, 5, 6 and
    // 7 visible. All four are set so that the whole ladder is shown, whichever of its tiles a rule
    // looks at. The cast avoids a signed index, as the row stores plain ints.
    for (int t = first; t < first + 4; ++t) f.Imgltikas[static_cast<std::size_t>(t)].Visible = true;
  }

  // Exactly one call, because each expectation describes one tick. For {750, 1315, 1, 0} the step
  // gives x 1000, and the rule for the top of ladder 1 is then applied to that new place. A second
  // call would move the enemy another tile and test a different place.
  f.vihollisliike();

  // Copies, because the row is constant and is used for both draws. They start as the result for
  // draw 0 of a chance, or as the full result where nothing is drawn, and the branches below
  // change only what depends on v.
  Enemy want = p.to;
  Pose pose = p.pose;
  // The three outcomes that take a value from the generator. It decides both whether f.rnd is
  // checked and which value of the sequence must come next, so a new outcome that draws has to be
  // added here as well as to the enum.
  const bool draws = p.what == chance || p.what == lands || p.what == lands_turned_left;
  // Only draw 1 changes the row's result. An enemy walking left from (1250, 1315) arrives at x
  // 1000; with 0 it keeps code 3 and the walking set, with 1 it gets code 2 and the upright set.
  // One that arrives already going down looks the same for both draws, and then only f.rnd and the
  // count of draws show that the rule acted.
  if (p.what == chance && v == 1) {
    want.dir = 2;
    pose = upright;
  }
  if (p.what == lands || p.what == lands_turned_left) {
    want.dir = v == 0 ? 4 : 5;
    // The step must match the chosen direction, 40 for code 4 and 50 for code 5. An enemy that
    // comes down to (1000, 2565) and draws 1 is expected to have code 5 and step 50, although the
    // row shows 4 and 40.
    want.step = static_cast<i16>(v == 0 ? 40 : 50);
    // Comes after the lines that set code and step, since it overrides only the code. In the
    // corner at (9250, 6315) the landing draws a jump first and the wall rule then turns the enemy
    // left, so the code is 3 for both draws while the step still tells them apart: 40 for draw 0
    // and 50 for draw 1.
    if (p.what == lands_turned_left) want.dir = 3;
  }
  // Activity is checked for each case, so an enemy that disappears where it should go on fails
  // here. In the one row that uses leaves, the enemy is out of play, its place, code and step are
  // 0, and its walking set is still expected to be shown.
  EXPECT_EQ(f.enemyactive[0], p.what == leaves ? 0 : 1);
  EXPECT_EQ(f.enemyx[0], want.x);
  EXPECT_EQ(f.enemyy[0], want.y);
  EXPECT_EQ(f.enemydir[0], want.dir);
  EXPECT_EQ(f.enemystep[0], want.step);
  // Together the three checks tell the poses apart. Walking wants only the first set, upright only
  // the second, and landing the second and third together. That is why the second line tests for
  // anything but walking: a landing keeps the upright set visible beside the flattened one.
  EXPECT_EQ(shown(f, kVih), pose == walking);
  EXPECT_EQ(shown(f, kPvih), pose != walking);
  EXPECT_EQ(shown(f, kOvih), pose == landing);
  if (draws) {
    // The form keeps the drawn value in rnd, so this confirms that the rule saw the v the seed was
    // chosen for. Comparing floats for equality is exact here, as 0 and 1 have exact float values.
    // Without a draw the row makes no claim about rnd, hence the condition.
    EXPECT_EQ(f.rnd, static_cast<float>(v));
  }
  // How many values were drawn: the next one tells.
  const auto next = static_cast<std::uint32_t>(f.draw(kRaw));
  // Taken from twin, which has drawn nothing so far, so this is the value sim would give next if
  // the tick had drawn nothing. The comparison counts on each draw using up one value of the
  // source whatever its range, since the rule's own draw and this one use different ranges.
  const auto first = static_cast<std::uint32_t>(twin.form().draw(kRaw));
  // Drawn even when no draw is expected, because its position depends on the call before it. The
  // two calls stay in separate statements so that their order is fixed; swapped, the two
  // expectations would change places.
  const auto second = static_cast<std::uint32_t>(twin.form().draw(kRaw));
  // If the tick drew once, sim has used the first value and must now give the second; if it drew
  // nothing, it must give the first. Two draws would yield the third value and fail either way.
  // This catches rules that act correctly but draw needlessly, which would shift the random
  // sequence for everything that follows in a game.
  EXPECT_EQ(next, draws ? second : first) << (draws ? "one value drawn" : "no value drawn");
}

// In the order the rules are tested. A case: the enemy before the tick,
// the lift's Top, the extra-ladder groups shown, what happens and where
// the enemy is afterwards.
const RouteRow kRouteRows[] = {
    {"top of ladder 1, down to floor 2",
     {{{750, 1315, 1, 0}, 2330, {}, chance, {1000, 1315, 1, 0}, walking},
      {{1250, 1315, 3, 0}, 2330, {}, chance, {1000, 1315, 3, 0}, walking},
      {{1000, 1065, 2, 0}, 2330, {}, chance, {1000, 1315, 2, 0}, upright},
      {{500, 1315, 1, 0}, 2330, {}, goes_on, {750, 1315, 1, 0}, walking},
      {{1000, 1315, 1, 0}, 2330, {}, goes_on, {1250, 1315, 1, 0}, walking},
      {{1000, 815, 2, 0}, 2330, {}, goes_on, {1000, 1065, 2, 0}, upright},
      {{1000, 1315, 2, 0}, 2330, {}, goes_on, {1000, 1565, 2, 0}, upright}}},
    {"past the right end of floor 1's left part",
     {{{2750, 1315, 1, 0}, 2330, {}, descends, {3000, 1315, 2, 0}, upright},
      {{3250, 1315, 3, 0}, 2330, {}, descends, {3000, 1315, 2, 0}, upright},
      {{2500, 1315, 1, 0}, 2330, {}, goes_on, {2750, 1315, 1, 0}, walking},
      {{3000, 1315, 1, 0}, 2330, {}, goes_on, {3250, 1315, 1, 0}, walking}}},
    {"top of extra-ladder group 1, into the lift shaft",
     {{{8000, 1315, 1, 0}, 2330, {4}, chance, {8250, 1315, 1, 0}, walking},
      {{8500, 1315, 3, 0}, 2330, {4}, chance, {8250, 1315, 3, 0}, walking},
      {{8250, 1065, 2, 0}, 2330, {4}, chance, {8250, 1315, 2, 0}, upright},
      {{7750, 1315, 1, 0}, 2330, {4}, goes_on, {8000, 1315, 1, 0}, walking},
      {{8250, 1315, 1, 0}, 2330, {4}, goes_on, {8500, 1315, 1, 0}, walking},
      {{8250, 815, 2, 0}, 2330, {4}, goes_on, {8250, 1065, 2, 0}, upright},
      {{8250, 1315, 2, 0}, 2330, {4}, goes_on, {8250, 1565, 2, 0}, upright},
      {{8000, 1315, 1, 0}, 2330, {0, 8, 12, 16, 20}, goes_on, {8250, 1315, 1, 0}, walking}}},
    {"top of extra-ladder group 0",
     {{{7000, 1315, 1, 0}, 2330, {0}, chance, {7250, 1315, 1, 0}, walking},
      {{7500, 1315, 3, 0}, 2330, {0}, chance, {7250, 1315, 3, 0}, walking},
      {{7250, 1065, 2, 0}, 2330, {0}, chance, {7250, 1315, 2, 0}, upright},
      {{6750, 1315, 1, 0}, 2330, {0}, goes_on, {7000, 1315, 1, 0}, walking},
      {{7250, 1315, 1, 0}, 2330, {0}, goes_on, {7500, 1315, 1, 0}, walking},
      {{7250, 815, 2, 0}, 2330, {0}, goes_on, {7250, 1065, 2, 0}, upright},
      {{7250, 1315, 2, 0}, 2330, {0}, goes_on, {7250, 1565, 2, 0}, upright},
      {{7000, 1315, 1, 0}, 2330, {4, 8, 12, 16, 20}, goes_on, {7250, 1315, 1, 0}, walking}}},
    {"past the left end of floor 1's right part",
     {{{5750, 1315, 1, 0}, 2330, {}, descends, {6000, 1315, 2, 0}, upright},
      {{6250, 1315, 3, 0}, 2330, {}, descends, {6000, 1315, 2, 0}, upright},
      {{5500, 1315, 1, 0}, 2330, {}, goes_on, {5750, 1315, 1, 0}, walking},
      {{6000, 1315, 1, 0}, 2330, {}, goes_on, {6250, 1315, 1, 0}, walking}}},
    {"left wall, top of a jump arc over floor 2",
     {{{500, 2315, 5, 51}, 2330, {}, moved, {500, 2065, 5, 52}, upright},
      {{0, 2315, 4, 41}, 2330, {}, moved, {500, 2065, 4, 42}, upright},
      {{250, 1815, 2, 0}, 2330, {}, moved, {500, 2065, 2, 0}, upright},
      {{250, 2315, 5, 51}, 2330, {}, goes_on, {0, 2065, 5, 52}, upright},
      {{750, 2315, 5, 51}, 2330, {}, goes_on, {500, 2065, 5, 52}, upright},
      {{250, 1565, 2, 0}, 2330, {}, goes_on, {250, 1815, 2, 0}, upright},
      {{500, 2565, 5, 50}, 2330, {}, moved, {250, 2315, 4, 44}, upright}}},
    {"left wall, descending half of that arc",
     {{{500, 2565, 5, 50}, 2330, {}, moved, {250, 2315, 4, 44}, upright},
      {{0, 2565, 4, 40}, 2330, {}, moved, {250, 2315, 4, 44}, upright},
      {{250, 2065, 2, 0}, 2330, {}, moved, {250, 2315, 4, 44}, upright},
      {{250, 2565, 5, 50}, 2330, {}, goes_on, {0, 2315, 5, 51}, upright},
      {{750, 2565, 5, 50}, 2330, {}, goes_on, {500, 2315, 5, 51}, upright},
      {{500, 2315, 5, 51}, 2330, {}, moved, {500, 2065, 5, 52}, upright},
      {{250, 2315, 2, 0}, 2330, {}, goes_on, {250, 2565, 2, 0}, upright}}},
    {"right wall, jump arc over floor 2",
     {{{9000, 2565, 4, 40}, 2330, {}, moved, {9250, 2315, 5, 54}, upright},
      {{9250, 2065, 2, 0}, 2330, {}, moved, {9250, 2315, 5, 54}, upright},
      {{9250, 2565, 5, 50}, 2330, {}, goes_on, {9000, 2315, 5, 51}, upright},
      {{9250, 2565, 4, 40}, 2330, {}, goes_on, {9500, 2315, 4, 41}, upright},
      {{9000, 2315, 4, 41}, 2330, {}, goes_on, {9250, 2065, 4, 42}, upright},
      {{9250, 2315, 2, 0}, 2330, {}, moved, {9250, 2565, 3, 0}, upright}}},
    {"left wall of floor 2",
     {{{250, 2565, 3, 0}, 2330, {}, moved, {0, 2565, 1, 0}, walking},
      {{0, 2315, 2, 0}, 2330, {}, moved, {0, 2565, 1, 0}, upright},
      {{0, 2565, 3, 0}, 2330, {}, goes_on, {-250, 2565, 3, 0}, walking},
      {{500, 2565, 3, 0}, 2330, {}, goes_on, {250, 2565, 3, 0}, walking},
      {{0, 2065, 2, 0}, 2330, {}, goes_on, {0, 2315, 2, 0}, upright},
      {{0, 2565, 2, 0}, 2330, {}, goes_on, {0, 2815, 2, 0}, upright}}},
    {"foot of ladder 1",
     {{{1000, 2315, 2, 0}, 2330, {}, lands, {1000, 2565, 4, 40}, landing},
      {{750, 2315, 2, 0}, 2330, {}, goes_on, {750, 2565, 2, 0}, upright},
      {{1250, 2315, 2, 0}, 2330, {}, goes_on, {1250, 2565, 2, 0}, upright},
      {{1000, 2065, 2, 0}, 2330, {}, goes_on, {1000, 2315, 2, 0}, upright},
      {{1000, 2565, 2, 0}, 2330, {}, goes_on, {1000, 2815, 2, 0}, upright},
      {{750, 2565, 1, 0}, 2330, {}, goes_on, {1000, 2565, 1, 0}, walking}}},
    {"top of extra-ladder group 2",
     {{{1500, 2565, 1, 0}, 2330, {8}, chance, {1750, 2565, 1, 0}, walking},
      {{2000, 2565, 3, 0}, 2330, {8}, chance, {1750, 2565, 3, 0}, walking},
      {{1750, 2315, 2, 0}, 2330, {8}, chance, {1750, 2565, 2, 0}, upright},
      {{1250, 2565, 1, 0}, 2330, {8}, goes_on, {1500, 2565, 1, 0}, walking},
      {{1750, 2565, 1, 0}, 2330, {8}, goes_on, {2000, 2565, 1, 0}, walking},
      {{1750, 2065, 2, 0}, 2330, {8}, goes_on, {1750, 2315, 2, 0}, upright},
      {{1750, 2565, 2, 0}, 2330, {8}, goes_on, {1750, 2815, 2, 0}, upright},
      {{1500, 2565, 1, 0}, 2330, {0, 4, 12, 16, 20}, goes_on, {1750, 2565, 1, 0}, walking}}},
    {"landing after the drop off the end of floor 1's left part",
     {{{3000, 2315, 2, 0}, 2330, {}, lands, {3000, 2565, 4, 40}, landing},
      {{2750, 2315, 2, 0}, 2330, {}, goes_on, {2750, 2565, 2, 0}, upright},
      {{3250, 2315, 2, 0}, 2330, {}, goes_on, {3250, 2565, 2, 0}, upright},
      {{3000, 2065, 2, 0}, 2330, {}, goes_on, {3000, 2315, 2, 0}, upright},
      {{3000, 2565, 2, 0}, 2330, {}, goes_on, {3000, 2815, 2, 0}, upright},
      {{2750, 2565, 1, 0}, 2330, {}, goes_on, {3000, 2565, 1, 0}, walking}}},
    {"past the right end of floor 2's left part",
     {{{3750, 2565, 1, 0}, 2330, {}, descends, {4000, 2565, 2, 0}, upright},
      {{4250, 2565, 3, 0}, 2330, {}, descends, {4000, 2565, 2, 0}, upright},
      {{3500, 2565, 1, 0}, 2330, {}, goes_on, {3750, 2565, 1, 0}, walking},
      {{3750, 2565, 4, 40}, 2330, {}, goes_on, {4000, 2315, 4, 41}, upright}}},
    {"end of a jump to the right from Left 3000, over the gap",
     {{{4500, 2565, 3, 0}, 2330, {}, moved, {4250, 2565, 1, 0}, walking},
      {{4250, 2315, 2, 0}, 2330, {}, moved, {4250, 2565, 1, 0}, walking},
      {{3750, 2565, 1, 0}, 2330, {}, descends, {4000, 2565, 2, 0}, upright},
      {{4250, 2065, 2, 0}, 2330, {}, goes_on, {4250, 2315, 2, 0}, upright},
      {{4250, 2565, 2, 0}, 2330, {}, goes_on, {4250, 2815, 2, 0}, upright}}},
    {"in the gap, just left of floor 2's right part",
     {{{4250, 2565, 1, 0}, 2330, {}, descends, {4500, 2565, 2, 0}, upright},
      {{4750, 2565, 3, 0}, 2330, {}, descends, {4500, 2565, 2, 0}, upright},
      {{4000, 2565, 1, 0}, 2330, {}, moved, {4250, 2565, 1, 0}, walking},
      {{4500, 2565, 1, 0}, 2330, {}, goes_on, {4750, 2565, 1, 0}, walking},
      {{4250, 2565, 4, 40}, 2330, {}, goes_on, {4500, 2315, 4, 41}, upright}}},
    {"landing after the drop off the left end of floor 1's right part",
     {{{6000, 2315, 2, 0}, 2330, {}, lands, {6000, 2565, 4, 40}, landing},
      {{5750, 2315, 2, 0}, 2330, {}, goes_on, {5750, 2565, 2, 0}, upright},
      {{6250, 2315, 2, 0}, 2330, {}, goes_on, {6250, 2565, 2, 0}, upright},
      {{6000, 2065, 2, 0}, 2330, {}, goes_on, {6000, 2315, 2, 0}, upright},
      {{6000, 2565, 2, 0}, 2330, {}, goes_on, {6000, 2815, 2, 0}, upright},
      {{5750, 2565, 1, 0}, 2330, {}, goes_on, {6000, 2565, 1, 0}, walking}}},
    {"top of ladder 2, down to floor 3",
     {{{6250, 2565, 1, 0}, 2330, {}, chance, {6500, 2565, 1, 0}, walking},
      {{6750, 2565, 3, 0}, 2330, {}, chance, {6500, 2565, 3, 0}, walking},
      {{6500, 2315, 2, 0}, 2330, {}, chance, {6500, 2565, 2, 0}, upright},
      {{6000, 2565, 1, 0}, 2330, {}, goes_on, {6250, 2565, 1, 0}, walking},
      {{6500, 2565, 1, 0}, 2330, {}, goes_on, {6750, 2565, 1, 0}, walking},
      {{6500, 2065, 2, 0}, 2330, {}, goes_on, {6500, 2315, 2, 0}, upright},
      {{6500, 2565, 2, 0}, 2330, {}, goes_on, {6500, 2815, 2, 0}, upright}}},
    {"foot of extra-ladder group 0",
     {{{7250, 2315, 2, 0}, 2330, {}, lands, {7250, 2565, 4, 40}, landing},
      {{7000, 2315, 2, 0}, 2330, {}, goes_on, {7000, 2565, 2, 0}, upright},
      {{7500, 2315, 2, 0}, 2330, {}, goes_on, {7500, 2565, 2, 0}, upright},
      {{7250, 2065, 2, 0}, 2330, {}, goes_on, {7250, 2315, 2, 0}, upright},
      {{7250, 2565, 2, 0}, 2330, {}, goes_on, {7250, 2815, 2, 0}, upright},
      {{7000, 2565, 1, 0}, 2330, {}, goes_on, {7250, 2565, 1, 0}, walking}}},
    {"on the lift at floor 2, arriving down the shaft",
     {{{8250, 2315, 2, 0}, 3080, {}, lands, {8250, 2565, 4, 40}, landing},
      {{8000, 2315, 2, 0}, 3080, {}, goes_on, {8000, 2565, 2, 0}, upright},
      {{8500, 2315, 2, 0}, 3080, {}, goes_on, {8500, 2565, 2, 0}, upright},
      {{8250, 2065, 2, 0}, 3080, {}, goes_on, {8250, 2315, 2, 0}, upright},
      {{8250, 2565, 2, 0}, 3080, {}, goes_on, {8250, 2815, 2, 0}, upright},
      {{8000, 2565, 1, 0}, 3080, {}, goes_on, {8250, 2565, 1, 0}, walking},
      {{8250, 2315, 2, 0}, 2825, {}, descends, {8250, 2565, 2, 0}, upright},
      {{8250, 2315, 2, 0}, 3320, {}, descends, {8250, 2565, 2, 0}, upright}}},
    {"lift shaft at floor 2, Left 8250, lift away",
     {{{8000, 2565, 1, 0}, 2825, {}, descends, {8250, 2565, 2, 0}, upright},
      {{8500, 2565, 3, 0}, 2825, {}, descends, {8250, 2565, 2, 0}, upright},
      {{8000, 2565, 1, 0}, 3320, {}, descends, {8250, 2565, 2, 0}, upright},
      {{7750, 2565, 1, 0}, 2825, {}, goes_on, {8000, 2565, 1, 0}, walking},
      {{8000, 2565, 4, 40}, 2825, {}, goes_on, {8250, 2315, 4, 41}, upright},
      {{8000, 2565, 1, 0}, 3080, {}, goes_on, {8250, 2565, 1, 0}, walking}}},
    {"lift shaft at floor 2, Left 8500, lift away",
     {{{8250, 2565, 1, 0}, 2825, {}, descends, {8500, 2565, 2, 0}, upright},
      {{8750, 2565, 3, 0}, 2825, {}, descends, {8500, 2565, 2, 0}, upright},
      {{8250, 2565, 1, 0}, 3320, {}, descends, {8500, 2565, 2, 0}, upright},
      {{8500, 2565, 1, 0}, 2825, {}, goes_on, {8750, 2565, 1, 0}, walking},
      {{8250, 2565, 4, 40}, 2825, {}, goes_on, {8500, 2315, 4, 41}, upright},
      {{8250, 2565, 1, 0}, 3080, {}, goes_on, {8500, 2565, 1, 0}, walking}}},
    {"right wall of floor 2",
     {{{9000, 2565, 1, 0}, 2330, {}, moved, {9250, 2565, 3, 0}, walking},
      {{9250, 2315, 2, 0}, 2330, {}, moved, {9250, 2565, 3, 0}, upright},
      {{8750, 2565, 1, 0}, 2330, {}, goes_on, {9000, 2565, 1, 0}, walking},
      {{9250, 2565, 1, 0}, 2330, {}, goes_on, {9500, 2565, 1, 0}, walking},
      {{9250, 2065, 2, 0}, 2330, {}, moved, {9250, 2315, 5, 54}, upright},
      {{9250, 2565, 2, 0}, 2330, {}, goes_on, {9250, 2815, 2, 0}, upright}}},
    {"right wall, top of a jump arc over floor 3",
     {{{9000, 3565, 4, 41}, 2330, {}, moved, {9250, 3315, 5, 53}, upright},
      {{9250, 3065, 2, 0}, 2330, {}, moved, {9250, 3315, 5, 53}, upright},
      {{9250, 3565, 5, 51}, 2330, {}, goes_on, {9000, 3315, 5, 52}, upright},
      {{9250, 3565, 4, 41}, 2330, {}, goes_on, {9500, 3315, 4, 42}, upright},
      {{9250, 2815, 2, 0}, 2330, {}, goes_on, {9250, 3065, 2, 0}, upright}}},
    {"right wall, jump arc over floor 3",
     {{{9000, 3815, 4, 40}, 2330, {}, moved, {9250, 3565, 5, 54}, upright},
      {{9250, 3315, 2, 0}, 2330, {}, moved, {9250, 3565, 5, 54}, upright},
      {{9250, 3815, 5, 50}, 2330, {}, goes_on, {9000, 3565, 5, 51}, upright},
      {{9250, 3815, 4, 40}, 2330, {}, goes_on, {9500, 3565, 4, 41}, upright},
      {{9000, 3565, 4, 41}, 2330, {}, moved, {9250, 3315, 5, 53}, upright},
      {{9250, 3565, 2, 0}, 2330, {}, moved, {9250, 3815, 3, 0}, upright}}},
    {"left wall of floor 3",
     {{{250, 3815, 3, 0}, 2330, {}, moved, {0, 3815, 1, 0}, walking},
      {{0, 3565, 2, 0}, 2330, {}, moved, {0, 3815, 1, 0}, upright},
      {{0, 3815, 3, 0}, 2330, {}, goes_on, {-250, 3815, 3, 0}, walking},
      {{500, 3815, 3, 0}, 2330, {}, goes_on, {250, 3815, 3, 0}, walking},
      {{0, 3315, 2, 0}, 2330, {}, goes_on, {0, 3565, 2, 0}, upright},
      {{0, 3815, 2, 0}, 2330, {}, goes_on, {0, 4065, 2, 0}, upright}}},
    {"top of extra-ladder group 3",
     {{{0, 3815, 1, 0}, 2330, {12}, chance, {250, 3815, 1, 0}, walking},
      {{500, 3815, 3, 0}, 2330, {12}, chance, {250, 3815, 3, 0}, walking},
      {{250, 3565, 2, 0}, 2330, {12}, chance, {250, 3815, 2, 0}, upright},
      {{250, 3815, 3, 0}, 2330, {12}, moved, {0, 3815, 1, 0}, walking},
      {{250, 3815, 1, 0}, 2330, {12}, goes_on, {500, 3815, 1, 0}, walking},
      {{250, 3315, 2, 0}, 2330, {12}, goes_on, {250, 3565, 2, 0}, upright},
      {{250, 3815, 2, 0}, 2330, {12}, goes_on, {250, 4065, 2, 0}, upright},
      {{0, 3815, 1, 0}, 2330, {0, 4, 8, 16, 20}, goes_on, {250, 3815, 1, 0}, walking}}},
    {"foot of extra-ladder group 2",
     {{{1750, 3565, 2, 0}, 2330, {}, lands, {1750, 3815, 4, 40}, landing},
      {{1500, 3565, 2, 0}, 2330, {}, goes_on, {1500, 3815, 2, 0}, upright},
      {{2000, 3565, 2, 0}, 2330, {}, goes_on, {2000, 3815, 2, 0}, upright},
      {{1750, 3315, 2, 0}, 2330, {}, goes_on, {1750, 3565, 2, 0}, upright},
      {{1750, 3815, 2, 0}, 2330, {}, goes_on, {1750, 4065, 2, 0}, upright},
      {{1500, 3815, 1, 0}, 2330, {}, goes_on, {1750, 3815, 1, 0}, walking}}},
    {"top of extra-ladder group 4",
     {{{2250, 3815, 1, 0}, 2330, {16}, chance, {2500, 3815, 1, 0}, walking},
      {{2750, 3815, 3, 0}, 2330, {16}, chance, {2500, 3815, 3, 0}, walking},
      {{2500, 3565, 2, 0}, 2330, {16}, chance, {2500, 3815, 2, 0}, upright},
      {{2000, 3815, 1, 0}, 2330, {16}, goes_on, {2250, 3815, 1, 0}, walking},
      {{2500, 3815, 1, 0}, 2330, {16}, goes_on, {2750, 3815, 1, 0}, walking},
      {{2500, 3315, 2, 0}, 2330, {16}, goes_on, {2500, 3565, 2, 0}, upright},
      {{2500, 3815, 2, 0}, 2330, {16}, goes_on, {2500, 4065, 2, 0}, upright},
      {{2250, 3815, 1, 0}, 2330, {0, 4, 8, 12, 20}, goes_on, {2500, 3815, 1, 0}, walking}}},
    {"top of ladder 3, down to floor 4",
     {{{3250, 3815, 1, 0}, 2330, {}, chance, {3500, 3815, 1, 0}, walking},
      {{3750, 3815, 3, 0}, 2330, {}, chance, {3500, 3815, 3, 0}, walking},
      {{3500, 3565, 2, 0}, 2330, {}, chance, {3500, 3815, 2, 0}, upright},
      {{3000, 3815, 1, 0}, 2330, {}, goes_on, {3250, 3815, 1, 0}, walking},
      {{3500, 3815, 1, 0}, 2330, {}, goes_on, {3750, 3815, 1, 0}, walking},
      {{3500, 3315, 2, 0}, 2330, {}, goes_on, {3500, 3565, 2, 0}, upright},
      {{3500, 3815, 2, 0}, 2330, {}, goes_on, {3500, 4065, 2, 0}, upright}}},
    {"landing after the drop off the end of floor 2's left part",
     {{{4000, 3565, 2, 0}, 2330, {}, lands, {4000, 3815, 4, 40}, landing},
      {{3750, 3565, 2, 0}, 2330, {}, goes_on, {3750, 3815, 2, 0}, upright},
      {{4250, 3565, 2, 0}, 2330, {}, goes_on, {4250, 3815, 2, 0}, upright},
      {{4000, 3315, 2, 0}, 2330, {}, goes_on, {4000, 3565, 2, 0}, upright},
      {{4000, 3815, 2, 0}, 2330, {}, goes_on, {4000, 4065, 2, 0}, upright},
      {{3750, 3815, 1, 0}, 2330, {}, goes_on, {4000, 3815, 1, 0}, walking}}},
    {"gap between floor 3's two parts",
     {{{4250, 3815, 1, 0}, 2330, {}, descends, {4500, 3815, 2, 0}, upright},
      {{4750, 3815, 3, 0}, 2330, {}, descends, {4500, 3815, 2, 0}, upright},
      {{4750, 3815, 1, 0}, 2330, {}, descends, {5000, 3815, 2, 0}, upright},
      {{5250, 3815, 3, 0}, 2330, {}, descends, {5000, 3815, 2, 0}, upright},
      {{4000, 3815, 1, 0}, 2330, {}, goes_on, {4250, 3815, 1, 0}, walking},
      {{5000, 3815, 1, 0}, 2330, {}, goes_on, {5250, 3815, 1, 0}, walking},
      {{4250, 3815, 4, 40}, 2330, {}, goes_on, {4500, 3565, 4, 41}, upright}}},
    {"foot of ladder 2",
     {{{6500, 3565, 2, 0}, 2330, {}, lands, {6500, 3815, 4, 40}, landing},
      {{6250, 3565, 2, 0}, 2330, {}, goes_on, {6250, 3815, 2, 0}, upright},
      {{6750, 3565, 2, 0}, 2330, {}, goes_on, {6750, 3815, 2, 0}, upright},
      {{6500, 3315, 2, 0}, 2330, {}, goes_on, {6500, 3565, 2, 0}, upright},
      {{6500, 3815, 2, 0}, 2330, {}, goes_on, {6500, 4065, 2, 0}, upright},
      {{6250, 3815, 1, 0}, 2330, {}, goes_on, {6500, 3815, 1, 0}, walking}}},
    {"top of extra-ladder group 5",
     {{{7000, 3815, 1, 0}, 2330, {20}, chance, {7250, 3815, 1, 0}, walking},
      {{7500, 3815, 3, 0}, 2330, {20}, chance, {7250, 3815, 3, 0}, walking},
      {{7250, 3565, 2, 0}, 2330, {20}, chance, {7250, 3815, 2, 0}, upright},
      {{6750, 3815, 1, 0}, 2330, {20}, goes_on, {7000, 3815, 1, 0}, walking},
      {{7250, 3815, 1, 0}, 2330, {20}, goes_on, {7500, 3815, 1, 0}, walking},
      {{7250, 3315, 2, 0}, 2330, {20}, goes_on, {7250, 3565, 2, 0}, upright},
      {{7250, 3815, 2, 0}, 2330, {20}, goes_on, {7250, 4065, 2, 0}, upright},
      {{7000, 3815, 1, 0}, 2330, {0, 4, 8, 12, 16}, goes_on, {7250, 3815, 1, 0}, walking}}},
    {"on the lift at floor 3, arriving down the shaft",
     {{{8250, 3565, 2, 0}, 4325, {}, lands, {8250, 3815, 4, 40}, landing},
      {{8500, 3565, 2, 0}, 4325, {}, lands, {8500, 3815, 4, 40}, landing},
      {{8000, 3565, 2, 0}, 4325, {}, goes_on, {8000, 3815, 2, 0}, upright},
      {{8750, 3565, 2, 0}, 4325, {}, goes_on, {8750, 3815, 2, 0}, upright},
      {{8250, 3315, 2, 0}, 4325, {}, goes_on, {8250, 3565, 2, 0}, upright},
      {{8250, 3815, 2, 0}, 4325, {}, goes_on, {8250, 4065, 2, 0}, upright},
      {{8000, 3815, 1, 0}, 4325, {}, goes_on, {8250, 3815, 1, 0}, walking},
      {{8250, 3565, 2, 0}, 4070, {}, descends, {8250, 3815, 2, 0}, upright},
      {{8250, 3565, 2, 0}, 4580, {}, descends, {8250, 3815, 2, 0}, upright}}},
    {"lift shaft at floor 3, Left 8250, lift away",
     {{{8000, 3815, 1, 0}, 4070, {}, descends, {8250, 3815, 2, 0}, upright},
      {{8500, 3815, 3, 0}, 4070, {}, descends, {8250, 3815, 2, 0}, upright},
      {{8000, 3815, 1, 0}, 4580, {}, descends, {8250, 3815, 2, 0}, upright},
      {{7750, 3815, 1, 0}, 4070, {}, goes_on, {8000, 3815, 1, 0}, walking},
      {{8000, 3815, 4, 40}, 4070, {}, goes_on, {8250, 3565, 4, 41}, upright},
      {{8000, 3815, 1, 0}, 4325, {}, goes_on, {8250, 3815, 1, 0}, walking}}},
    {"lift shaft at floor 3, Left 8500, lift away",
     {{{8250, 3815, 1, 0}, 4070, {}, descends, {8500, 3815, 2, 0}, upright},
      {{8750, 3815, 3, 0}, 4070, {}, descends, {8500, 3815, 2, 0}, upright},
      {{8250, 3815, 1, 0}, 4580, {}, descends, {8500, 3815, 2, 0}, upright},
      {{8500, 3815, 1, 0}, 4070, {}, goes_on, {8750, 3815, 1, 0}, walking},
      {{8250, 3815, 4, 40}, 4070, {}, goes_on, {8500, 3565, 4, 41}, upright},
      {{8250, 3815, 1, 0}, 4325, {}, goes_on, {8500, 3815, 1, 0}, walking}}},
    {"right wall of floor 3 (enemies do not use ladder 4 there)",
     {{{9000, 3815, 1, 0}, 2330, {}, moved, {9250, 3815, 3, 0}, walking},
      {{9250, 3565, 2, 0}, 2330, {}, moved, {9250, 3815, 3, 0}, upright},
      {{8750, 3815, 1, 0}, 2330, {}, goes_on, {9000, 3815, 1, 0}, walking},
      {{9250, 3815, 1, 0}, 2330, {}, goes_on, {9500, 3815, 1, 0}, walking},
      {{9250, 3315, 2, 0}, 2330, {}, moved, {9250, 3565, 5, 54}, upright},
      {{9250, 3815, 2, 0}, 2330, {}, goes_on, {9250, 4065, 2, 0}, upright}}},
    {"right wall, top of a jump arc over floor 4",
     {{{9000, 4815, 4, 41}, 2330, {}, moved, {9250, 4565, 5, 53}, upright},
      {{9250, 4315, 2, 0}, 2330, {}, moved, {9250, 4565, 5, 53}, upright},
      {{9250, 4815, 5, 51}, 2330, {}, goes_on, {9000, 4565, 5, 52}, upright},
      {{9250, 4815, 4, 41}, 2330, {}, goes_on, {9500, 4565, 4, 42}, upright},
      {{9250, 4065, 2, 0}, 2330, {}, goes_on, {9250, 4315, 2, 0}, upright}}},
    {"right wall, jump arc over floor 4",
     {{{9000, 5065, 4, 40}, 2330, {}, moved, {9250, 4815, 5, 54}, upright},
      {{9250, 4565, 2, 0}, 2330, {}, moved, {9250, 4815, 5, 54}, upright},
      {{9250, 5065, 5, 50}, 2330, {}, goes_on, {9000, 4815, 5, 51}, upright},
      {{9250, 5065, 4, 40}, 2330, {}, goes_on, {9500, 4815, 4, 41}, upright},
      {{9000, 4815, 4, 41}, 2330, {}, moved, {9250, 4565, 5, 53}, upright},
      {{9250, 4815, 2, 0}, 2330, {}, moved, {9250, 5065, 3, 0}, upright}}},
    {"left wall, first step of a jump to the left over floor 4",
     {{{250, 5065, 5, 50}, 2330, {}, moved, {0, 4815, 4, 41}, upright},
      {{0, 4565, 2, 0}, 2330, {}, moved, {0, 4815, 4, 41}, upright},
      {{0, 5065, 5, 50}, 2330, {}, goes_on, {-250, 4815, 5, 51}, upright},
      {{500, 5065, 5, 50}, 2330, {}, goes_on, {250, 4815, 5, 51}, upright},
      {{250, 4815, 5, 51}, 2330, {}, goes_on, {0, 4565, 5, 52}, upright},
      {{0, 4815, 2, 0}, 2330, {}, moved, {0, 5065, 1, 0}, upright}}},
    {"left wall of floor 4",
     {{{250, 5065, 3, 0}, 2330, {}, moved, {0, 5065, 1, 0}, walking},
      {{0, 4815, 2, 0}, 2330, {}, moved, {0, 5065, 1, 0}, upright},
      {{0, 5065, 3, 0}, 2330, {}, goes_on, {-250, 5065, 3, 0}, walking},
      {{500, 5065, 3, 0}, 2330, {}, goes_on, {250, 5065, 3, 0}, walking},
      {{0, 4565, 2, 0}, 2330, {}, moved, {0, 4815, 4, 41}, upright},
      {{0, 5065, 2, 0}, 2330, {}, goes_on, {0, 5315, 2, 0}, upright}}},
    {"foot of extra-ladder group 3",
     {{{250, 4815, 2, 0}, 2330, {}, lands, {250, 5065, 4, 40}, landing},
      {{0, 4815, 2, 0}, 2330, {}, moved, {0, 5065, 1, 0}, upright},
      {{500, 4815, 2, 0}, 2330, {}, goes_on, {500, 5065, 2, 0}, upright},
      {{250, 4565, 2, 0}, 2330, {}, goes_on, {250, 4815, 2, 0}, upright},
      {{250, 5065, 2, 0}, 2330, {}, goes_on, {250, 5315, 2, 0}, upright},
      {{0, 5065, 1, 0}, 2330, {}, goes_on, {250, 5065, 1, 0}, walking}}},
    {"top of ladder 5, down to floor 5",
     {{{500, 5065, 1, 0}, 2330, {}, chance, {750, 5065, 1, 0}, walking},
      {{1000, 5065, 3, 0}, 2330, {}, chance, {750, 5065, 3, 0}, walking},
      {{750, 4815, 2, 0}, 2330, {}, chance, {750, 5065, 2, 0}, upright},
      {{250, 5065, 1, 0}, 2330, {}, goes_on, {500, 5065, 1, 0}, walking},
      {{750, 5065, 1, 0}, 2330, {}, goes_on, {1000, 5065, 1, 0}, walking},
      {{750, 4565, 2, 0}, 2330, {}, goes_on, {750, 4815, 2, 0}, upright},
      {{750, 5065, 2, 0}, 2330, {}, goes_on, {750, 5315, 2, 0}, upright}}},
    {"walking right past the right end of floor 4's left part",
     {{{2000, 5065, 1, 0}, 2330, {}, descends, {2250, 5065, 2, 0}, upright},
      {{1750, 5065, 1, 0}, 2330, {}, goes_on, {2000, 5065, 1, 0}, walking},
      {{2250, 5065, 1, 0}, 2330, {}, goes_on, {2500, 5065, 1, 0}, walking},
      {{2500, 5065, 3, 0}, 2330, {}, goes_on, {2250, 5065, 3, 0}, walking}}},
    {"past the left end of floor 4's middle part",
     {{{2500, 5065, 1, 0}, 2330, {}, descends, {2750, 5065, 2, 0}, upright},
      {{3000, 5065, 3, 0}, 2330, {}, descends, {2750, 5065, 2, 0}, upright},
      {{2250, 5065, 1, 0}, 2330, {}, goes_on, {2500, 5065, 1, 0}, walking},
      {{2750, 5065, 1, 0}, 2330, {}, goes_on, {3000, 5065, 1, 0}, walking},
      {{2500, 5065, 4, 40}, 2330, {}, goes_on, {2750, 4815, 4, 41}, upright}}},
    {"foot of ladder 3",
     {{{3500, 4815, 2, 0}, 2330, {}, lands, {3500, 5065, 4, 40}, landing},
      {{3250, 4815, 2, 0}, 2330, {}, goes_on, {3250, 5065, 2, 0}, upright},
      {{3750, 4815, 2, 0}, 2330, {}, goes_on, {3750, 5065, 2, 0}, upright},
      {{3500, 4565, 2, 0}, 2330, {}, goes_on, {3500, 4815, 2, 0}, upright},
      {{3500, 5065, 2, 0}, 2330, {}, goes_on, {3500, 5315, 2, 0}, upright},
      {{3250, 5065, 1, 0}, 2330, {}, goes_on, {3500, 5065, 1, 0}, walking}}},
    {"landing after the drop through the gap of floor 3",
     {{{4500, 4815, 2, 0}, 2330, {}, lands, {4500, 5065, 4, 40}, landing},
      {{4250, 4815, 2, 0}, 2330, {}, goes_on, {4250, 5065, 2, 0}, upright},
      {{4750, 4815, 2, 0}, 2330, {}, goes_on, {4750, 5065, 2, 0}, upright},
      {{4500, 4565, 2, 0}, 2330, {}, goes_on, {4500, 4815, 2, 0}, upright},
      {{4500, 5065, 2, 0}, 2330, {}, goes_on, {4500, 5315, 2, 0}, upright},
      {{4250, 5065, 1, 0}, 2330, {}, goes_on, {4500, 5065, 1, 0}, walking}}},
    {"landing after the drop through the gap of floor 3, its right end",
     {{{5000, 4815, 2, 0}, 2330, {}, lands, {5000, 5065, 4, 40}, landing},
      {{4750, 4815, 2, 0}, 2330, {}, goes_on, {4750, 5065, 2, 0}, upright},
      {{5250, 4815, 2, 0}, 2330, {}, goes_on, {5250, 5065, 2, 0}, upright},
      {{5000, 4565, 2, 0}, 2330, {}, goes_on, {5000, 4815, 2, 0}, upright},
      {{5000, 5065, 2, 0}, 2330, {}, goes_on, {5000, 5315, 2, 0}, upright},
      {{4750, 5065, 1, 0}, 2330, {}, goes_on, {5000, 5065, 1, 0}, walking}}},
    {"past the right end of floor 4's middle part",
     {{{5250, 5065, 1, 0}, 2330, {}, descends, {5500, 5065, 2, 0}, upright},
      {{5750, 5065, 3, 0}, 2330, {}, descends, {5500, 5065, 2, 0}, upright},
      {{5000, 5065, 1, 0}, 2330, {}, goes_on, {5250, 5065, 1, 0}, walking},
      {{5500, 5065, 1, 0}, 2330, {}, goes_on, {5750, 5065, 1, 0}, walking},
      {{5250, 5065, 4, 40}, 2330, {}, goes_on, {5500, 4815, 4, 41}, upright}}},
    {"walking left past the left end of floor 4's right part",
     {{{6000, 5065, 3, 0}, 2330, {}, descends, {5750, 5065, 2, 0}, upright},
      {{6250, 5065, 3, 0}, 2330, {}, goes_on, {6000, 5065, 3, 0}, walking},
      {{5500, 5065, 1, 0}, 2330, {}, goes_on, {5750, 5065, 1, 0}, walking}}},
    {"top of ladder 6, down to floor 5",
     {{{6500, 5065, 1, 0}, 2330, {}, chance, {6750, 5065, 1, 0}, walking},
      {{7000, 5065, 3, 0}, 2330, {}, chance, {6750, 5065, 3, 0}, walking},
      {{6750, 4815, 2, 0}, 2330, {}, chance, {6750, 5065, 2, 0}, upright},
      {{6250, 5065, 1, 0}, 2330, {}, goes_on, {6500, 5065, 1, 0}, walking},
      {{6750, 5065, 1, 0}, 2330, {}, goes_on, {7000, 5065, 1, 0}, walking},
      {{6750, 4565, 2, 0}, 2330, {}, goes_on, {6750, 4815, 2, 0}, upright},
      {{6750, 5065, 2, 0}, 2330, {}, goes_on, {6750, 5315, 2, 0}, upright}}},
    {"foot of extra-ladder group 5",
     {{{7250, 4815, 2, 0}, 2330, {}, lands, {7250, 5065, 4, 40}, landing},
      {{7000, 4815, 2, 0}, 2330, {}, goes_on, {7000, 5065, 2, 0}, upright},
      {{7500, 4815, 2, 0}, 2330, {}, goes_on, {7500, 5065, 2, 0}, upright},
      {{7250, 4565, 2, 0}, 2330, {}, goes_on, {7250, 4815, 2, 0}, upright},
      {{7250, 5065, 2, 0}, 2330, {}, goes_on, {7250, 5315, 2, 0}, upright},
      {{7000, 5065, 1, 0}, 2330, {}, goes_on, {7250, 5065, 1, 0}, walking}}},
    {"on the lift at floor 4, arriving down the shaft",
     {{{8250, 4815, 2, 0}, 5570, {}, lands, {8250, 5065, 4, 40}, landing},
      {{8500, 4815, 2, 0}, 5570, {}, lands, {8500, 5065, 4, 40}, landing},
      {{8000, 4815, 2, 0}, 5570, {}, goes_on, {8000, 5065, 2, 0}, upright},
      {{8750, 4815, 2, 0}, 5570, {}, goes_on, {8750, 5065, 2, 0}, upright},
      {{8250, 4565, 2, 0}, 5570, {}, goes_on, {8250, 4815, 2, 0}, upright},
      {{8250, 5065, 2, 0}, 5570, {}, goes_on, {8250, 5315, 2, 0}, upright},
      {{8000, 5065, 1, 0}, 5570, {}, goes_on, {8250, 5065, 1, 0}, walking},
      {{8250, 4815, 2, 0}, 5315, {}, descends, {8250, 5065, 2, 0}, upright},
      {{8250, 4815, 2, 0}, 5825, {}, descends, {8250, 5065, 2, 0}, upright}}},
    {"lift shaft at floor 4, Left 8250, lift away",
     {{{8000, 5065, 1, 0}, 5315, {}, descends, {8250, 5065, 2, 0}, upright},
      {{8500, 5065, 3, 0}, 5315, {}, descends, {8250, 5065, 2, 0}, upright},
      {{8000, 5065, 1, 0}, 5825, {}, descends, {8250, 5065, 2, 0}, upright},
      {{7750, 5065, 1, 0}, 5315, {}, goes_on, {8000, 5065, 1, 0}, walking},
      {{8000, 5065, 4, 40}, 5315, {}, goes_on, {8250, 4815, 4, 41}, upright},
      {{8000, 5065, 1, 0}, 5570, {}, goes_on, {8250, 5065, 1, 0}, walking}}},
    {"lift shaft at floor 4, Left 8500, lift away",
     {{{8250, 5065, 1, 0}, 5315, {}, descends, {8500, 5065, 2, 0}, upright},
      {{8750, 5065, 3, 0}, 5315, {}, descends, {8500, 5065, 2, 0}, upright},
      {{8250, 5065, 1, 0}, 5825, {}, descends, {8500, 5065, 2, 0}, upright},
      {{8500, 5065, 1, 0}, 5315, {}, goes_on, {8750, 5065, 1, 0}, walking},
      {{8250, 5065, 4, 40}, 5315, {}, goes_on, {8500, 4815, 4, 41}, upright},
      {{8250, 5065, 1, 0}, 5570, {}, goes_on, {8500, 5065, 1, 0}, walking}}},
    {"right wall of floor 4",
     {{{9000, 5065, 1, 0}, 2330, {}, moved, {9250, 5065, 3, 0}, walking},
      {{9250, 4815, 2, 0}, 2330, {}, moved, {9250, 5065, 3, 0}, upright},
      {{8750, 5065, 1, 0}, 2330, {}, goes_on, {9000, 5065, 1, 0}, walking},
      {{9250, 5065, 1, 0}, 2330, {}, goes_on, {9500, 5065, 1, 0}, walking},
      {{9250, 4565, 2, 0}, 2330, {}, moved, {9250, 4815, 5, 54}, upright},
      {{9250, 5065, 2, 0}, 2330, {}, goes_on, {9250, 5315, 2, 0}, upright}}},
    {"right wall, top of a jump arc over floor 5",
     {{{9000, 6065, 4, 41}, 2330, {}, moved, {9250, 5815, 5, 53}, upright},
      {{9250, 5565, 2, 0}, 2330, {}, moved, {9250, 5815, 5, 53}, upright},
      {{9250, 6065, 5, 51}, 2330, {}, goes_on, {9000, 5815, 5, 52}, upright},
      {{9250, 6065, 4, 41}, 2330, {}, goes_on, {9500, 5815, 4, 42}, upright},
      {{9250, 5315, 2, 0}, 2330, {}, goes_on, {9250, 5565, 2, 0}, upright}}},
    {"right wall, jump arc over floor 5",
     {{{9000, 6315, 4, 40}, 2330, {}, moved, {9250, 6065, 5, 54}, upright},
      {{9250, 5815, 2, 0}, 2330, {}, moved, {9250, 6065, 5, 54}, upright},
      {{9250, 6315, 5, 50}, 2330, {}, goes_on, {9000, 6065, 5, 51}, upright},
      {{9250, 6315, 4, 40}, 2330, {}, goes_on, {9500, 6065, 4, 41}, upright},
      {{9000, 6065, 4, 41}, 2330, {}, moved, {9250, 5815, 5, 53}, upright},
      {{9250, 6065, 2, 0}, 2330, {}, lands_turned_left, {9250, 6315, 3, 40}, landing}}},
    {"anywhere on the bottom floor",
     {{{4000, 6065, 2, 0}, 2330, {}, lands, {4000, 6315, 4, 40}, landing},
      {{4000, 5815, 2, 0}, 2330, {}, goes_on, {4000, 6065, 2, 0}, upright},
      {{4000, 6315, 2, 0}, 2330, {}, goes_on, {4000, 6565, 2, 0}, upright},
      {{3750, 6315, 1, 0}, 2330, {}, goes_on, {4000, 6315, 1, 0}, walking}}},
    {"right wall of the bottom floor",
     {{{9000, 6315, 1, 0}, 2330, {}, moved, {9250, 6315, 3, 0}, walking},
      {{9250, 6065, 2, 0}, 2330, {}, lands_turned_left, {9250, 6315, 3, 40}, landing},
      {{8750, 6315, 1, 0}, 2330, {}, goes_on, {9000, 6315, 1, 0}, walking},
      {{9250, 6315, 1, 0}, 2330, {}, goes_on, {9500, 6315, 1, 0}, walking},
      {{9250, 5815, 2, 0}, 2330, {}, moved, {9250, 6065, 5, 54}, upright},
      {{9250, 6315, 2, 0}, 2330, {}, goes_on, {9250, 6565, 2, 0}, upright}}},
    {"two tiles past the window's left edge",
     {{{-250, 6315, 3, 0}, 2330, {}, leaves, {0, 0, 0, 0}, walking},
      {{0, 6315, 3, 0}, 2330, {}, goes_on, {-250, 6315, 3, 0}, walking},
      {{-250, 6315, 5, 50}, 2330, {}, goes_on, {-500, 6065, 5, 51}, upright}}},
};

// Runs each probe of each row twice, once for each value of the draw, through check. Every case
// builds its own simulations, so no state passes from one to the next, and neither the order of
// the rows nor an earlier failure affects a later result.
TEST(RouteRuleRows, EachRuleActsWhereItHoldsAndNotOneTileAway) {
  // Guards against a row being lost or added unnoticed, so the number has to be changed together
  // with the table. It counts rows and not probes: removing a single probe from a row does not
  // trip it. Being an ASSERT, it ends the test before any case is run.
  ASSERT_EQ(std::size(kRouteRows), 61U);
  for (const RouteRow& row : kRouteRows) {
    for (const Probe& p : row.probes) {
      // Both values are used even for cases that draw nothing. There v only leads to a different
      // seed and the expected result stays the same, which shows that the outcome does not hang on
      // the random source. For chance and the landings, the two passes cover both branches.
      for (const int v : {0, 1}) {
        // The expectations stand in check, so a bare failure would point at the same few lines for
        // any case. The trace adds the row and the starting state. It lasts until the end of the
        // enclosing block and so has to be set inside the innermost loop, where it covers exactly
        // one call.
        SCOPED_TRACE(::testing::Message() << row.place << ": from (" << p.from.x << ", " << p.from.y
                                          << ") code " << p.from.dir << " step " << p.from.step
                                          << ", lift at " << p.lifty << ", draw " << v);
        // check uses only EXPECT macros, so one wrong value does not hide the others: a failing
        // case reports all its differences, and the loops carry on with the remaining cases.
        check(p, v);
      }
    }
  }
}

}  // namespace
}  // namespace zorbin
