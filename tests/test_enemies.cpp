// The enemies: coming out of the pipes, walking and jumping, the route rules
// and entering play. The enemy procedure is called on its own, tick by tick,
// with the clock standing still, so the random source gives the same values to
// a twin form built with the same seed: the twin tells what a draw will give
// and how many values a tick took.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "enemies/sprites.h"
#include "playfield/geometry.h"
#include "sim/sim.h"

namespace zorbin {
namespace {

constexpr int kRaw = 1 << 24;  // draw kRaw gives the source's value itself

using enemies::kOvih;
using enemies::kPvih;
using enemies::kVih;
using Quarters = enemies::QuarterArray;
using Set = enemies::SpriteSet;

// A form whose enemy procedure the test runs, and its twin.
class Field {
 public:
  explicit Field(std::uint64_t seed = 3) : sim_(seed), twin_(seed) {}

  Frmzorbin& f() { return sim_.form(); }

  // The n-th value (from 0) the form's next draws will take, scaled as draw m.
  int upcoming(int n, int m) {
    while (static_cast<int>(ahead_.size()) <= n) {
      ahead_.push_back(static_cast<std::uint32_t>(twin_.form().draw(kRaw)));
    }
    return SplitMix64::scale(ahead_[static_cast<std::size_t>(n)], m);
  }

  // How many values the form has drawn so far (takes one more to find out).
  int drawn() {
    const auto u = static_cast<std::uint32_t>(f().draw(kRaw));
    for (int n = 0; n < 64; ++n) {
      if (static_cast<std::uint32_t>(upcoming(n, kRaw)) == u) return n;
    }
    return -1;
  }

  // Enemy k in play and out of its pipe; dir 0 at (0, 0) keeps it idle,
  // since no route rule knows that place.
  void put(int k, i32 x, i32 y, i32 dir, i16 step = 0) {
    const auto e = static_cast<std::size_t>(k);
    f().enemyactive[e] = 1;
    f().enemyemerge[e] = 22;
    f().enemyx[e] = x;
    f().enemyy[e] = y;
    f().enemydir[e] = dir;
    f().enemystep[e] = step;
  }
  // Enemy k alone on the move: the others are in play but idle, so no
  // entry test draws a value.
  void only(int k, i32 x, i32 y, i32 dir, i16 step = 0) {
    for (int o = 0; o <= 3; ++o) put(o, 0, 0, 0);
    put(k, x, y, dir, step);
  }

  void tick() { f().vihollisliike(); }

  bool shown(const Set& s, int k) {
    const auto e = static_cast<std::size_t>(k);
    bool all = true;
    bool any = false;
    for (Quarters q : s) {
      all = all && (f().*q)[e].Visible;
      any = any || (f().*q)[e].Visible;
    }
    EXPECT_EQ(all, any) << "a set is shown or hidden as a whole";
    return all;
  }

  // The set's four quarters on the 2 x 2 block at (x, y).
  void expect_at(const Set& s, int k, i32 x, i32 y) {
    const auto e = static_cast<std::size_t>(k);
    for (std::size_t q = 0; q < 4; ++q) {
      EXPECT_EQ((f().*s[q])[e].Left, x + kQuarterOffsets[q].dx) << "quarter " << q + 1;
      EXPECT_EQ((f().*s[q])[e].Top, y + kQuarterOffsets[q].dy) << "quarter " << q + 1;
    }
  }

 private:
  Sim sim_;
  Sim twin_;
  std::vector<std::uint32_t> ahead_;
};

// ---- Coming out of a pipe ----

struct PipeCase {
  i32 side;
  std::size_t upper, lower;  // Imgvihrea elements of the mouth
  Image Controls::*half;
  i32 mouth, inside, beside, out, first_step;
  bool inside_sets_xy;
};

TEST(EnemyEmergence, TimelineFromEitherPipe) {
  const PipeCase pipes[] = {
      {0, 3, 4, &Controls::Imgpuolikas1, 250, 250, 500, 1, 750, true},
      {1, 5, 6, &Controls::Imgpuolikas2, 9240, 9000, 8750, 3, 8500, false},
  };
  for (const PipeCase& p : pipes) {
    SCOPED_TRACE(p.side);
    Field g;
    Frmzorbin& f = g.f();
    g.only(1, 0, 0, 0);
    // Enemy 0 as an entry of this tick leaves it: in play, count 0.
    f.enemyactive[0] = 1;
    f.enemyemerge[0] = 0;
    f.enemyside[0] = p.side;
    f.enemyx[0] = f.enemyy[0] = 0;
    f.enemydir[0] = 0;
    Image& half = f.*p.half;
    half.Top = 1325;  // where an earlier appearance left it

    for (int t = 1; t <= 22; ++t) {
      SCOPED_TRACE(t);
      g.tick();
      EXPECT_EQ(f.enemyemerge[0], t);
      EXPECT_EQ(f.i, 4);
      const bool inside = t >= 20;
      EXPECT_EQ(g.shown(kVih, 0), inside);
      EXPECT_FALSE(g.shown(kPvih, 0));
      EXPECT_FALSE(g.shown(kOvih, 0));
      EXPECT_EQ(f.Imgvihrea[p.lower].Visible, t < 5 || t >= 21);
      EXPECT_EQ(f.Imgvihrea[p.upper].Visible, t < 15 || t >= 21);
      EXPECT_EQ(half.Visible, (t >= 5 && t < 10) || (t >= 15 && t < 20));
      if (t == 5 || t == 10) {
        EXPECT_EQ(half.Left, p.mouth);
        EXPECT_EQ(half.Top, 1565);
      }
      if (t == 15) {
        EXPECT_EQ(half.Left, p.mouth);
        EXPECT_EQ(half.Top, 1325);
      }
      if (t < 20 || (t == 20 && !p.inside_sets_xy)) {
        EXPECT_EQ(f.enemyx[0], 0);  // what the contact test sees meanwhile
        EXPECT_EQ(f.enemyy[0], 0);
        EXPECT_EQ(f.enemydir[0], 0);
      }
      if (t == 20) {
        g.expect_at(kVih, 0, p.inside, 1315);
        g.expect_at(kPvih, 0, p.inside, 1315);
        if (p.inside_sets_xy) {
          EXPECT_EQ(f.enemyx[0], p.inside);
          EXPECT_EQ(f.enemyy[0], 1315);
        }
      }
      if (t == 21) {
        g.expect_at(kVih, 0, p.beside, 1315);
        EXPECT_EQ(f.enemyx[0], p.beside);
        EXPECT_EQ(f.enemyy[0], 1315);
        EXPECT_EQ(f.enemydir[0], p.out);
      }
      if (t == 22) {  // the first walking step, with all three sets moved along
        EXPECT_EQ(f.enemyx[0], p.first_step);
        EXPECT_EQ(f.enemyy[0], 1315);
        g.expect_at(kVih, 0, p.first_step, 1315);
        g.expect_at(kPvih, 0, p.first_step, 1315);
        g.expect_at(kOvih, 0, p.first_step, 1315);
      }
    }
    EXPECT_EQ(g.drawn(), 0);
  }
}

// ---- Entering play ----

struct EntryCase {
  const char* what;
  int leaver;                // the enemy that walks out at the bottom left in tick 1, or -1
  int ticks;                 // ticks run
  int entrant;               // the enemy that comes in by the all-out entry
  int side_value;            // which value drawn is its pipe
  std::vector<int> seventy;  // which values drawn are entry tests (must not hit 35)
  int values;                // values drawn in all
};

TEST(EnemyEntry, AllOutEntryComesInTheSameTurn) {
  const EntryCase cases[] = {
      {"first tick of a game", -1, 1, 0, 1, {0, 2, 3, 4}, 5},
      {"enemy 1 leaves in its own turn", 1, 1, 2, 2, {0, 1, 3}, 4},
      {"enemy 3 leaves: enemy 0 on the next tick", 3, 2, 0, 4, {0, 1, 2, 3, 5, 6, 7}, 8},
  };
  for (const EntryCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A seed on which no entry test comes in by chance.
    std::uint64_t seed = 1;
    for (;; ++seed) {
      Field probe(seed);
      bool clear = true;
      for (int n : c.seventy) clear = clear && probe.upcoming(n, 70) != 35;
      if (clear) break;
    }
    Field g(seed);
    Frmzorbin& f = g.f();
    if (c.leaver >= 0) g.put(c.leaver, -250, 6315, 3);
    for (int t = 0; t < c.ticks; ++t) g.tick();
    for (int k = 0; k <= 3; ++k) {
      const auto e = static_cast<std::size_t>(k);
      EXPECT_EQ(f.enemyactive[e], k == c.entrant ? 1 : 0) << k;
    }
    const auto e = static_cast<std::size_t>(c.entrant);
    EXPECT_EQ(f.enemyside[e], g.upcoming(c.side_value, 2));
    EXPECT_EQ(f.enemyemerge[e], 1);  // its emerge step ran in the same turn
    EXPECT_EQ(g.drawn(), c.values);
  }
}

TEST(EnemyEntry, OneInSeventyComesInByChance) {
  // Seeds whose first value is, and is not, the entry number 35: enemy 0
  // out of play, the others idle in play.
  std::uint64_t hit = 0;
  std::uint64_t miss = 0;
  for (std::uint64_t seed = 1; hit == 0 || miss == 0; ++seed) {
    Field probe(seed);
    (probe.upcoming(0, 70) == 35 ? hit : miss) = seed;
  }
  for (std::uint64_t seed : {hit, miss}) {
    Field g(seed);
    Frmzorbin& f = g.f();
    g.only(1, 0, 0, 0);
    f.enemyactive[0] = 0;
    f.enemyemerge[0] = 0;
    f.enemyside[0] = 0;
    g.tick();
    if (seed == hit) {
      EXPECT_EQ(f.enemyactive[0], 1);
      EXPECT_EQ(f.enemyside[0], g.upcoming(1, 2));
      EXPECT_EQ(f.enemyemerge[0], 1);
      EXPECT_EQ(g.drawn(), 2);
    } else {
      EXPECT_EQ(f.enemyactive[0], 0);
      EXPECT_EQ(f.enemyemerge[0], 0);
      EXPECT_EQ(f.rnd, static_cast<float>(g.upcoming(0, 70)));
      EXPECT_EQ(g.drawn(), 1);
    }
  }
}

// ---- Walking and jumping ----

struct At {
  i32 x, y, dir;
  i16 step;
};

// Runs enemy 0 from `start` and checks its place and codes after each tick.
void expect_path(Field& g, At start, const std::vector<At>& path) {
  g.only(0, start.x, start.y, start.dir, start.step);
  Frmzorbin& f = g.f();
  int t = 0;
  for (const At& a : path) {
    SCOPED_TRACE(++t);
    g.tick();
    EXPECT_EQ(f.enemyx[0], a.x);
    EXPECT_EQ(f.enemyy[0], a.y);
    EXPECT_EQ(f.enemydir[0], a.dir);
    EXPECT_EQ(f.enemystep[0], a.step);
    if (a.dir == 1 || a.dir == 3) {  // walking
      EXPECT_TRUE(g.shown(kVih, 0));
      EXPECT_FALSE(g.shown(kPvih, 0));
    }
    if (a.dir == 4 || a.dir == 5) {  // upright in the air
      EXPECT_TRUE(g.shown(kPvih, 0));
    }
  }
}

TEST(EnemyMovement, FullJumpFromALanding) {
  // Going down onto the bottom floor lands anywhere; the draw picks the side.
  for (std::uint64_t seed : {1, 2, 3, 4, 5, 6}) {
    SCOPED_TRACE(seed);
    Field g(seed);
    Frmzorbin& f = g.f();
    const bool right = g.upcoming(0, 2) == 0;
    const i32 s = right ? 250 : -250;
    const i32 jump = right ? 4 : 5;
    const i16 first = right ? 40 : 50;
    const i32 walk = right ? 1 : 3;
    for (Quarters q : kPvih) (f.*q)[0].Visible = true;  // as the way down left it
    expect_path(g, {4000, 6065, 2, 0}, {{4000, 6315, jump, first}});
    EXPECT_FALSE(g.shown(kVih, 0));  // the landing tick: flattened, still upright
    EXPECT_TRUE(g.shown(kPvih, 0));
    EXPECT_TRUE(g.shown(kOvih, 0));
    for (int t = 1; t <= 5; ++t) {
      SCOPED_TRACE(t);
      static constexpr std::array<std::pair<int, i32>, 5> kArc = {
          {{1, 6065}, {2, 5815}, {3, 5815}, {4, 6065}, {5, 6315}}};
      g.tick();
      const auto [tiles, top] = kArc[static_cast<std::size_t>(t - 1)];
      EXPECT_EQ(f.enemyx[0], 4000 + tiles * s);
      EXPECT_EQ(f.enemyy[0], top);
      EXPECT_EQ(f.enemydir[0], t < 5 ? jump : walk);
      EXPECT_EQ(f.enemystep[0], t < 5 ? first + t : 0);
      EXPECT_FALSE(g.shown(kOvih, 0));
      EXPECT_EQ(g.shown(kVih, 0), t == 5);
      EXPECT_EQ(g.shown(kPvih, 0), t < 5);
      g.expect_at(kVih, 0, f.enemyx[0], f.enemyy[0]);
      g.expect_at(kPvih, 0, f.enemyx[0], f.enemyy[0]);
      g.expect_at(kOvih, 0, f.enemyx[0], f.enemyy[0]);
    }
    EXPECT_EQ(g.drawn(), 1);  // the landing alone
  }
}

TEST(EnemyMovement, JumpsTurnedAtTheWalls) {
  {
    SCOPED_TRACE("floor 2, to the left from the foot of ladder 1");
    Field g;
    expect_path(g, {1000, 2565, 5, 50},
                {{750, 2315, 5, 51},
                 {500, 2065, 5, 52},
                 {500, 2065, 5, 53},  // reached the wall and nudged back
                 {250, 2315, 4, 44},  // turned into the last step to the right
                 {500, 2565, 1, 0}});
    EXPECT_TRUE(g.shown(kVih, 0));
    EXPECT_FALSE(g.shown(kPvih, 0));
  }
  {
    SCOPED_TRACE("the nudge moves the enemy, not its sprites, until the next tick");
    Field g;
    expect_path(g, {750, 2315, 5, 51}, {{500, 2065, 5, 52}, {500, 2065, 5, 53}});
    g.expect_at(kPvih, 0, 250, 2065);
  }
  {
    SCOPED_TRACE("floor 3, to the right from the lift at 8500");
    Field g;
    g.f().lifty = 4325;
    expect_path(g, {8500, 3815, 4, 40},
                {{8750, 3565, 4, 41},
                 {9000, 3315, 4, 42},
                 {9250, 3315, 5, 53},
                 {9000, 3565, 5, 54},
                 {8750, 3815, 3, 0}});
    EXPECT_TRUE(g.shown(kVih, 0));
    EXPECT_EQ(g.drawn(), 0);
  }
  {
    SCOPED_TRACE("floor 4, to the left from the foot of an extra ladder");
    Field g;
    expect_path(g, {250, 5065, 5, 50},
                {{0, 4815, 4, 41},
                 {250, 4565, 4, 42},
                 {500, 4565, 4, 43},
                 {750, 4815, 4, 44},
                 {1000, 5065, 1, 0}});
  }
}

TEST(EnemyMovement, LeavesPlayTwoTilesPastTheLeftEdge) {
  {
    SCOPED_TRACE("walking left");
    Field g;
    Frmzorbin& f = g.f();
    f.enemyside[0] = 1;
    expect_path(g, {-250, 6315, 3, 0}, {{0, 0, 0, 0}});
    EXPECT_EQ(f.enemyactive[0], 0);
    EXPECT_EQ(f.enemyemerge[0], 0);
    EXPECT_EQ(f.enemyside[0], 1);   // kept
    EXPECT_TRUE(g.shown(kVih, 0));  // the sprites stay where they were drawn
    g.expect_at(kVih, 0, -500, 6315);
    EXPECT_EQ(g.drawn(), 0);
  }
  {
    SCOPED_TRACE("a jump to the left from 750 on the bottom floor");
    Field g;
    expect_path(g, {750, 6315, 5, 50},
                {{500, 6065, 5, 51},
                 {250, 5815, 5, 52},
                 {0, 5815, 5, 53},
                 {-250, 6065, 5, 54},
                 {0, 0, 0, 0}});
    EXPECT_EQ(g.f().enemyactive[0], 0);
    g.tick();  // out of play: an entry test draws for it from now on
    EXPECT_EQ(g.drawn(), g.upcoming(0, 70) == 35 ? 2 : 1);
  }
}

// ---- Route rules ----

struct RouteCase {
  const char* what;
  At from;
  i16 lifty;
  i32 x, y;  // where the enemy is after the tick
  enum { GoesOn, Descends, Lands, Chance } then;
  i32 dir = 0;  // with GoesOn: the code it goes on with, if not its own
};

// A tick of enemy 0 from `from`; the outcome and the values drawn.
void expect_route(const RouteCase& c, std::uint64_t seed = 3,
                  std::initializer_list<int> ladders = {}) {
  SCOPED_TRACE(c.what);
  Field g(seed);
  Frmzorbin& f = g.f();
  f.lifty = c.lifty;
  for (int tile : ladders) f.Imgltikas[static_cast<std::size_t>(tile)].Visible = true;
  const int side = g.upcoming(0, 2);
  g.only(0, c.from.x, c.from.y, c.from.dir, c.from.step);
  g.tick();
  EXPECT_EQ(f.enemyx[0], c.x);
  EXPECT_EQ(f.enemyy[0], c.y);
  auto then = c.then;
  if (then == RouteCase::Chance) then = side == 1 ? RouteCase::Descends : RouteCase::GoesOn;
  switch (then) {
    case RouteCase::GoesOn:
      EXPECT_EQ(f.enemydir[0], c.dir != 0 ? c.dir : c.from.dir);
      EXPECT_EQ(g.shown(kVih, 0), c.from.dir != 2);
      break;
    case RouteCase::Descends:
      EXPECT_EQ(f.enemydir[0], 2);
      EXPECT_FALSE(g.shown(kVih, 0));
      EXPECT_TRUE(g.shown(kPvih, 0));
      break;
    case RouteCase::Lands:
      EXPECT_EQ(f.enemydir[0], side == 0 ? 4 : 5);
      EXPECT_EQ(f.enemystep[0], side == 0 ? 40 : 50);
      EXPECT_FALSE(g.shown(kVih, 0));
      EXPECT_TRUE(g.shown(kOvih, 0));
      EXPECT_EQ(f.rnd, static_cast<float>(side));
      break;
    case RouteCase::Chance:
      break;
  }
  const bool draws = c.then == RouteCase::Lands || c.then == RouteCase::Chance;
  EXPECT_EQ(g.drawn(), draws ? 1 : 0);
}

TEST(EnemyRoutes, TheLiftShaftDependsOnTheLift) {
  using R = RouteCase;
  const RouteCase cases[] = {
      {"floor 2, walking right onto the lift", {8000, 2565, 1, 0}, 3080, 8250, 2565, R::GoesOn},
      {"floor 2, walking right, lift away", {8000, 2565, 1, 0}, 4325, 8250, 2565, R::Descends},
      {"floor 2, walking left onto the lift", {8750, 2565, 3, 0}, 3080, 8500, 2565, R::GoesOn},
      {"floor 2, walking left, lift away", {8750, 2565, 3, 0}, 5570, 8500, 2565, R::Descends},
      {"down the shaft onto the lift at floor 2", {8250, 2315, 2, 0}, 3080, 8250, 2565, R::Lands},
      {"down the shaft past floor 2", {8250, 2315, 2, 0}, 2330, 8250, 2565, R::Descends},
      {"down onto the lift at floor 3, at 8500", {8500, 3565, 2, 0}, 4325, 8500, 3815, R::Lands},
      {"down onto the lift at floor 3, at 8250", {8250, 3565, 2, 0}, 4325, 8250, 3815, R::Lands},
      {"down the shaft past floor 3", {8250, 3565, 2, 0}, 3080, 8250, 3815, R::Descends},
      {"floor 3, walking right onto the lift", {8000, 3815, 1, 0}, 4325, 8250, 3815, R::GoesOn},
      {"floor 3, walking left, lift away", {8750, 3815, 3, 0}, 5570, 8500, 3815, R::Descends},
      {"down onto the lift at floor 4", {8500, 4815, 2, 0}, 5570, 8500, 5065, R::Lands},
      {"down the shaft past floor 4", {8500, 4815, 2, 0}, 4325, 8500, 5065, R::Descends},
      {"floor 4, walking right, lift away", {8000, 5065, 1, 0}, 3080, 8250, 5065, R::Descends},
      {"down the shaft onto the bottom floor", {8250, 6065, 2, 0}, 4325, 8250, 6315, R::Lands},
  };
  for (const RouteCase& c : cases) expect_route(c);
}

TEST(EnemyRoutes, WallsLaddersAndFloorEnds) {
  using R = RouteCase;
  const RouteCase cases[] = {
      {"right wall of floor 2", {9000, 2565, 1, 0}, 0, 9250, 2565, R::GoesOn, 3},
      {"left wall of floor 3", {250, 3815, 3, 0}, 0, 0, 3815, R::GoesOn, 1},
      {"right wall of the bottom floor", {9000, 6315, 1, 0}, 0, 9250, 6315, R::GoesOn, 3},
      {"off the end of floor 1", {2750, 1315, 1, 0}, 0, 3000, 1315, R::Descends},
      {"walking right off floor 4's left part", {2000, 5065, 1, 0}, 0, 2250, 5065, R::Descends},
      {"walking left onto floor 4's left part", {2500, 5065, 3, 0}, 0, 2250, 5065, R::GoesOn},
      {"walking left off floor 4's right part", {6000, 5065, 3, 0}, 0, 5750, 5065, R::Descends},
      {"into the gap of floor 3 from the right", {5250, 3815, 3, 0}, 0, 5000, 3815, R::Descends},
      {"walking right onto floor 4's right part", {5500, 5065, 1, 0}, 0, 5750, 5065, R::GoesOn},
      {"down through a floor where no rule stops it", {2500, 4815, 2, 0}, 0, 2500, 5065, R::GoesOn},
      {"foot of ladder 2", {6500, 3565, 2, 0}, 0, 6500, 3815, R::Lands},
      {"past the foot of ladder 2 walking", {6250, 3815, 1, 0}, 0, 6500, 3815, R::GoesOn},
      {"an extra ladder not shown", {7500, 1315, 3, 0}, 0, 7250, 1315, R::GoesOn},
  };
  for (const RouteCase& c : cases) expect_route(c);

  // The top of a ladder sends an enemy down on one draw in two; an extra
  // ladder only while its first tile is shown.
  const RouteCase chance[] = {
      {"top of ladder 1", {750, 1315, 1, 0}, 0, 1000, 1315, R::Chance},
      {"top of ladder 6", {7000, 5065, 3, 0}, 0, 6750, 5065, R::Chance},
      {"a shown extra ladder", {7500, 1315, 3, 0}, 0, 7250, 1315, R::Chance},
  };
  bool seen[2] = {false, false};
  for (std::uint64_t seed = 1; seed <= 8; ++seed) {
    Field probe(seed);
    seen[probe.upcoming(0, 2)] = true;
    for (const RouteCase& c : chance) expect_route(c, seed, {0});
  }
  EXPECT_TRUE(seen[0] && seen[1]) << "both outcomes tried";
}

TEST(EnemyRoutes, FourEnemiesMoveInTurnOnTheSharedCounter) {
  Field g;
  Frmzorbin& f = g.f();
  g.put(0, 4000, 6315, 1);
  g.put(1, 4000, 6315, 3);  // enemies never test each other
  g.put(2, 1000, 3815, 1);
  g.put(3, 5000, 5065, 3);
  g.tick();
  EXPECT_EQ(f.i, 4);
  const std::array<std::pair<i32, i32>, 4> at = {
      {{4250, 6315}, {3750, 6315}, {1250, 3815}, {4750, 5065}}};
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(f.enemyx[k], at[k].first) << k;
    EXPECT_EQ(f.enemyy[k], at[k].second) << k;
  }
  EXPECT_EQ(g.drawn(), 0);
}

// Whole appearances, with the lift going up and down the shaft: every
// enemy stays on the grid and the floor rows and always comes out at the
// bottom left, with and without the extra ladders.
TEST(EnemyRoutes, EveryEnemyWorksItsWayDownAndOut) {
  std::vector<i16> lift;
  for (i16 y = 2330; y < 6330; y = static_cast<i16>(y + 250)) {
    const bool level = y == 3080 || y == 4330 || y == 5580;
    const i16 at = y == 4330 ? 4325 : y == 5580 ? 5570 : y;
    for (int n = 0; n < (level ? 8 : 1); ++n) lift.push_back(at);
  }
  for (std::uint64_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    Field g(seed);
    Frmzorbin& f = g.f();
    const bool ladders = seed % 2 == 0;
    for (Image& tile : f.Imgltikas) tile.Visible = ladders;
    std::array<int, 4> since{};
    int exits = 0;
    int longest = 0;
    for (int t = 0; t < 20000; ++t) {
      f.lifty = lift[static_cast<std::size_t>(t) % lift.size()];
      g.tick();
      for (std::size_t k = 0; k < 4; ++k) {
        if (f.enemyactive[k] == 0) {
          if (since[k] > 0) ++exits;
          since[k] = 0;
          continue;
        }
        longest = std::max(longest, ++since[k]);
        if (f.enemyemerge[k] < 22) continue;
        const i32 x = f.enemyx[k];
        const i32 y = f.enemyy[k];
        ASSERT_TRUE(x % 250 == 0 && x >= -250 && x <= 9250) << "enemy " << k << " at " << x;
        ASSERT_TRUE(y % 250 == 65 && y >= 1315 && y <= 6315) << "enemy " << k << " at " << y;
      }
    }
    EXPECT_GT(exits, 200);
    EXPECT_LT(longest, 400) << "an enemy that never gets out";
  }
}

}  // namespace
}  // namespace zorbin
