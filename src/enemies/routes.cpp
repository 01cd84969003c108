// The route rules: the enemies' whole knowledge of the playfield. After its
// move an enemy is tested against every rule in order, at its exact position; a
// rule that holds turns it, sends it down, starts or turns a jump, nudges it or
// takes it out of play.
#include <array>
#include <cstddef>
#include <cstdint>

#include "enemies/sprites.h"
#include "game/frmzorbin.h"
#include "game/grid_index.h"
#include "playfield/geometry.h"
#include "playfield/layout.h"

namespace zorbin::enemies {
namespace {

// The Lefts a rule applies at: one Left, an inclusive range, or any.
struct Lefts {
  i32 from;
  i32 to;
  bool any;

  constexpr bool holds(i32 x) const { return any || (from <= x && x <= to); }
};

constexpr Lefts at(i32 x) { return {x, x, false}; }
constexpr Lefts in(i32 from, i32 to) { return {from, to, false}; }
constexpr Lefts kAnyLeft{0, 0, true};

enum class LiftTest : std::uint8_t { None, Level, Away };

// The further conditions of a rule; the defaults ask for nothing.
struct Also {
  i32 code = -1;  // enemydir must be this; -1: any code
  LiftTest lift = LiftTest::None;
  i16 lifty = 0;   // with Level, lifty must be this; with Away, anything else
  int shown = -1;  // Imgltikas element that must be visible; -1: none
};

constexpr Also kNone{};
constexpr Also code(i32 c) { return {c, LiftTest::None, 0, -1}; }
constexpr Also lifty_is(i16 y) { return {-1, LiftTest::Level, y, -1}; }
constexpr Also lifty_not(i16 y) { return {-1, LiftTest::Away, y, -1}; }
constexpr Also shown(int tile) { return {-1, LiftTest::None, 0, tile}; }

// Both sets of conditions at once.
constexpr Also operator&(Also a, Also b) {
  if (b.code != -1) a.code = b.code;
  if (b.lift != LiftTest::None) {
    a.lift = b.lift;
    a.lifty = b.lifty;
  }
  if (b.shown != -1) a.shown = b.shown;
  return a;
}

enum class Kind : std::uint8_t {
  Descend,        // go down, upright
  ChanceDescend,  // draw 2: on 1, Descend
  LandAndJump,    // draw 2: 0 jumps to the right, 1 to the left; flattened
  TurnRight,      // walk right
  TurnRightWalk,  // walk right and show the walking pose
  TurnLeft,       // walk left
  Redirect,       // go on with the jump (dir, step)
  Nudge,          // one tile to the right
  LeavePlay,      // out of play
};

struct Act {
  Kind kind;
  i32 dir = 0;
  i16 step = 0;
};

constexpr Act kDescend{Kind::Descend};
constexpr Act kChanceDescend{Kind::ChanceDescend};
constexpr Act kLandAndJump{Kind::LandAndJump};
constexpr Act kTurnRight{Kind::TurnRight};
constexpr Act kTurnRightWalk{Kind::TurnRightWalk};
constexpr Act kTurnLeft{Kind::TurnLeft};
constexpr Act kNudge{Kind::Nudge};
constexpr Act kLeavePlay{Kind::LeavePlay};
constexpr Act redirect(i32 dir, i16 step) { return {Kind::Redirect, dir, step}; }

struct Rule {
  i32 top;
  Lefts left;
  Also also;
  Act act;
};

// The rules in the order they are tested. Top and Left are the enemy's after
// its move: at(x) exactly, in(a, b) from a to b, kAnyLeft any. code(n) asks
// for enemydir = n, lifty_is / lifty_not for the lift level with a floor or
// away from it, shown(n) for Imgltikas(n) visible. Floor rows: 1315 (top
// floor), 2565, 3815, 5065, 6315 (bottom floor); a jump over a floor passes
// one and two tiles above its row.
// clang-format off
constexpr std::array<Rule, 61> kRoutes = {{
    // Top  Left             Also requires              Kind                 Place
    {1315,  at(1000),        kNone,                     kChanceDescend},  // top of ladder 1
    {1315,  at(3000),        kNone,                     kDescend},        // off floor 1's left part
    {1315,  at(8250),        shown(4),                  kChanceDescend},  // extra ladder into the shaft
    {1315,  at(7250),        shown(0),                  kChanceDescend},  // extra ladder, floor 1
    {1315,  at(6000),        kNone,                     kDescend},        // off floor 1's right part
    {2065,  at(250),         kNone,                     kNudge},          // left wall, top of an arc
    {2315,  at(250),         kNone,                     redirect(4, 44)}, // left wall, coming down
    {2315,  at(9250),        kNone,                     redirect(5, 54)}, // right wall, over floor 2
    {2565,  at(0),           kNone,                     kTurnRight},      // left wall of floor 2
    {2565,  at(1000),        code(2),                   kLandAndJump},    // foot of ladder 1
    {2565,  at(1750),        shown(8),                  kChanceDescend},  // extra ladder, floor 2
    {2565,  at(3000),        code(2),                   kLandAndJump},    // landing under floor 1's end
    {2565,  at(4000),        kNone,                     kDescend},        // off floor 2's left part
    {2565,  at(4250),        kNone,                     kTurnRightWalk},  // over the gap after a jump
    {2565,  at(4500),        kNone,                     kDescend},        // in the gap of floor 2
    {2565,  at(6000),        code(2),                   kLandAndJump},    // landing under floor 1's end
    {2565,  at(6500),        kNone,                     kChanceDescend},  // top of ladder 2
    {2565,  at(7250),        code(2),                   kLandAndJump},    // foot of an extra ladder
    {2565,  at(8250),        lifty_is(3080) & code(2),  kLandAndJump},    // onto the lift
    {2565,  at(8250),        lifty_not(3080),           kDescend},        // shaft, lift away
    {2565,  at(8500),        lifty_not(3080),           kDescend},        // shaft, lift away
    {2565,  at(9250),        kNone,                     kTurnLeft},       // right wall of floor 2
    {3315,  at(9250),        kNone,                     redirect(5, 53)}, // right wall, top of an arc
    {3565,  at(9250),        kNone,                     redirect(5, 54)}, // right wall, over floor 3
    {3815,  at(0),           kNone,                     kTurnRight},      // left wall of floor 3
    {3815,  at(250),         shown(12),                 kChanceDescend},  // extra ladder, floor 3 left
    {3815,  at(1750),        code(2),                   kLandAndJump},    // foot of an extra ladder
    {3815,  at(2500),        shown(16),                 kChanceDescend},  // extra ladder, floor 3
    {3815,  at(3500),        kNone,                     kChanceDescend},  // top of ladder 3
    {3815,  at(4000),        code(2),                   kLandAndJump},    // landing under floor 2's end
    {3815,  in(4500, 5000),  kNone,                     kDescend},        // the gap of floor 3
    {3815,  at(6500),        code(2),                   kLandAndJump},    // foot of ladder 2
    {3815,  at(7250),        shown(20),                 kChanceDescend},  // extra ladder, floor 3 right
    {3815,  in(8250, 8500),  lifty_is(4325) & code(2),  kLandAndJump},    // onto the lift
    {3815,  at(8250),        lifty_not(4325),           kDescend},        // shaft, lift away
    {3815,  at(8500),        lifty_not(4325),           kDescend},        // shaft, lift away
    {3815,  at(9250),        kNone,                     kTurnLeft},       // right wall of floor 3
    {4565,  at(9250),        kNone,                     redirect(5, 53)}, // right wall, top of an arc
    {4815,  at(9250),        kNone,                     redirect(5, 54)}, // right wall, over floor 4
    {4815,  at(0),           kNone,                     redirect(4, 41)}, // left wall, over floor 4
    {5065,  at(0),           kNone,                     kTurnRight},      // left wall of floor 4
    {5065,  at(250),         code(2),                   kLandAndJump},    // foot of an extra ladder
    {5065,  at(750),         kNone,                     kChanceDescend},  // top of ladder 5
    {5065,  at(2250),        code(1),                   kDescend},        // off floor 4's left part
    {5065,  at(2750),        kNone,                     kDescend},        // off floor 4's middle part
    {5065,  at(3500),        code(2),                   kLandAndJump},    // foot of ladder 3
    {5065,  at(4500),        code(2),                   kLandAndJump},    // landing under floor 3's gap
    {5065,  at(5000),        code(2),                   kLandAndJump},    // landing under floor 3's gap
    {5065,  at(5500),        kNone,                     kDescend},        // off floor 4's middle part
    {5065,  at(5750),        code(3),                   kDescend},        // off floor 4's right part
    {5065,  at(6750),        kNone,                     kChanceDescend},  // top of ladder 6
    {5065,  at(7250),        code(2),                   kLandAndJump},    // foot of an extra ladder
    {5065,  in(8250, 8500),  lifty_is(5570) & code(2),  kLandAndJump},    // onto the lift
    {5065,  at(8250),        lifty_not(5570),           kDescend},        // shaft, lift away
    {5065,  at(8500),        lifty_not(5570),           kDescend},        // shaft, lift away
    {5065,  at(9250),        kNone,                     kTurnLeft},       // right wall of floor 4
    {5815,  at(9250),        kNone,                     redirect(5, 53)}, // right wall, top of an arc
    {6065,  at(9250),        kNone,                     redirect(5, 54)}, // right wall, over floor 5
    {6315,  kAnyLeft,        code(2),                   kLandAndJump},    // anywhere, bottom floor
    {6315,  at(9250),        kNone,                     kTurnLeft},       // right wall, bottom floor
    {6315,  at(-500),        kNone,                     kLeavePlay},      // past the window's left edge
}};
// clang-format on

// A rule that tests the lift names its stop level with the floor the rule's
// Top stands on.
constexpr bool lift_tests_name_the_floors_stop() {
  for (const Rule& r : kRoutes) {
    if (r.also.lift == LiftTest::None) continue;
    const int stop = layout::lift_stop_of_floor(floor_near(r.top));
    if (stop == 0 || r.also.lifty != stop || !is_standing_row(r.top)) return false;
  }
  return true;
}
static_assert(lift_tests_name_the_floors_stop(),
              "the route rules test the lift at the stop of the floor they stand on");

bool holds(const Frmzorbin& f, std::size_t k, const Rule& r) {
  if (f.enemyy[k] != r.top || f.enemyactive[k] != 1) return false;
  if (!r.left.holds(f.enemyx[k])) return false;
  const Also& a = r.also;
  if (a.code != -1 && f.enemydir[k] != a.code) return false;
  if (a.lift == LiftTest::Level && f.lifty != a.lifty) return false;
  if (a.lift == LiftTest::Away && f.lifty == a.lifty) return false;
  if (a.shown != -1 && !f.Imgltikas[static_cast<std::size_t>(a.shown)].Visible) return false;
  return true;
}

void descend(Frmzorbin& f, std::size_t k) {
  f.enemydir[k] = 2;
  show_set(f, kVih, k, false);
  show_set(f, kPvih, k, true);
}

void perform(Frmzorbin& f, std::size_t k, const Act& act) {
  switch (act.kind) {
    case Kind::Descend:
      descend(f, k);
      break;
    case Kind::ChanceDescend:
      f.rnd = static_cast<float>(f.draw(2));
      if (f.rnd == 1) descend(f, k);
      break;
    case Kind::LandAndJump:
      f.rnd = static_cast<float>(f.draw(2));
      if (f.rnd == 0) {
        f.enemydir[k] = 4;
        f.enemystep[k] = 40;
      } else {
        f.enemydir[k] = 5;
        f.enemystep[k] = 50;
      }
      show_set(f, kVih, k, false);
      show_set(f, kOvih, k, true);
      break;
    case Kind::TurnRight:
      f.enemydir[k] = 1;
      break;
    case Kind::TurnRightWalk:
      f.enemydir[k] = 1;
      show_set(f, kPvih, k, false);
      show_set(f, kVih, k, true);
      break;
    case Kind::TurnLeft:
      f.enemydir[k] = 3;
      break;
    case Kind::Redirect:
      f.enemydir[k] = act.dir;
      f.enemystep[k] = act.step;
      break;
    case Kind::Nudge:
      f.enemyx[k] += kTile;
      break;
    case Kind::LeavePlay:
      f.enemyactive[k] = 0;
      f.enemyemerge[k] = 0;
      f.enemydir[k] = 0;
      f.enemyx[k] = 0;
      f.enemyy[k] = 0;
      break;
  }
}

// ---- Finding the rules by the enemy's place ----

// A rule holds only at its own Top and its Lefts, and for its code. For each
// place of the grid (a row and a column) and for each code, the set of rules
// that can hold, worked out from the table; the rules' other conditions are
// tested as they come.
using RuleSet = std::uint64_t;
static_assert(kRoutes.size() <= 64, "a rule set holds every rule");

constexpr bool on_the_grid() {
  for (const Rule& r : kRoutes) {
    if (grid_row(r.top) < 0) return false;
    if (!r.left.any && (grid_column(r.left.from) < 0 || grid_column(r.left.to) < 0)) return false;
  }
  return true;
}
static_assert(on_the_grid(), "every rule names rows and columns of the grid");

struct RouteIndex {
  std::array<RuleSet, kGridRows> by_row{};  // for a Left between or beyond the columns
  PlaceIndex<RuleSet> by_place;
};

constexpr RouteIndex index_routes() {
  RouteIndex index;
  for (std::size_t n = 0; n < kRoutes.size(); ++n) {
    const Rule& r = kRoutes[n];
    const int g = grid_row(r.top);
    index.by_row[static_cast<std::size_t>(g)] |= RuleSet{1} << n;
    for (int c = 0; c < kGridColumns; ++c) {
      if (r.left.holds(kColumnOrigin + c * kTile)) index.by_place.add(g, c, n);
    }
  }
  return index;
}
constexpr RouteIndex kRouteIndex = index_routes();

// For each travel code, the rules that ask for it or for no code; codes
// outside 0 to 5 meet only the latter.
constexpr int kCodes = 6;
constexpr std::array<RuleSet, kCodes + 1> index_codes() {
  std::array<RuleSet, kCodes + 1> sets{};
  for (std::size_t n = 0; n < kRoutes.size(); ++n) {
    const i32 code = kRoutes[n].also.code;
    for (int c = 0; c <= kCodes; ++c) {
      if (code == -1 || (code == c && c < kCodes))
        sets[static_cast<std::size_t>(c)] |= RuleSet{1} << n;
    }
  }
  return sets;
}
constexpr std::array<RuleSet, kCodes + 1> kByCode = index_codes();

RuleSet rules_for(i32 code) {
  const auto c = static_cast<std::uint32_t>(code);
  return kByCode[c < kCodes ? c : kCodes];
}

// The rules that can hold for an enemy at (x, y) travelling with `code`.
RuleSet rules_at(i32 x, i32 y, i32 code) {
  const int g = grid_row(y);
  if (g < 0) return 0;
  const int c = grid_column(x);
  const auto row = static_cast<std::size_t>(g);
  return (c < 0 ? kRouteIndex.by_row[row]
                : kRouteIndex.by_place.sets[row][static_cast<std::size_t>(c)]) &
         rules_for(code);
}

// The plain reference, kept out of line (as is test_rules below) so that
// the indexed path for an enemy no rule can meet stays a few instructions.
[[gnu::noinline]] void in_order(Frmzorbin& f, std::size_t k) {
  for (const Rule& r : kRoutes) {
    if (holds(f, k, r)) perform(f, k, r.act);
  }
}

// The same rules, in the same order, on the values the rules before have
// left, starting with the rules that can hold at the enemy's place and code:
// after a rule that holds, the later rules that can hold for the enemy as it
// is now (a nudge moves it a column, leaving play moves it off the grid, a
// turn changes its code).
[[gnu::noinline]] void test_rules(Frmzorbin& f, std::size_t k, RuleSet left) {
  while (left != 0) {
    const std::size_t n = take_first(left);
    const Rule& r = kRoutes[n];
    if (!holds(f, k, r)) continue;
    perform(f, k, r.act);
    const RuleSet later = ~((RuleSet{2} << n) - 1);
    left = rules_at(f.enemyx[k], f.enemyy[k], f.enemydir[k]) & later;
  }
}

// An enemy out of play, or at a place no rule names, is tested no further.
void indexed(Frmzorbin& f, std::size_t k) {
  if (f.enemyactive[k] != 1) return;
  const RuleSet can_hold = rules_at(f.enemyx[k], f.enemyy[k], f.enemydir[k]);
  if (can_hold != 0) test_rules(f, k, can_hold);
}

}  // namespace

void route_rules(Frmzorbin& f, std::size_t k) {
  if (f.evaluation == Evaluation::in_order) {
    in_order(f, k);
  } else {
    indexed(f, k);
  }
}

}  // namespace zorbin::enemies
