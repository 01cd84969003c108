// The position rules: after all movement of the tick, does the player still
// have a floor, a ladder or the lift under him? Holes, the ends of the extra
// ladders, the places between floors and the lift shaft, each as one row.
// Every row is tested every time, in order, on the values the rows before it
// have left; a row that fires does not stop the rest.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "game/frmzorbin.h"
#include "playfield/geometry.h"
#include "playfield/layout.h"

namespace zorbin {
namespace {

// "Not tested": fits every column.
struct Any {};
constexpr Any any{};

// A test of one number. All comparisons are exact; between is strict.
struct Test {
  enum Op { none, eq, ne, between, above, below };
  Op op = none;
  i32 a = 0;
  i32 b = 0;

  constexpr Test(Any) {}
  constexpr Test(Op o, i32 x, i32 y = 0) : op(o), a(x), b(y) {}

  constexpr bool holds(i32 v) const {
    switch (op) {
      case eq:
        return v == a;
      case ne:
        return v != a;
      case between:
        return a < v && v < b;
      case above:
        return v > a;
      case below:
        return v < a;
      case none:
        break;
    }
    return true;
  }
};

constexpr Test eq(i32 v) { return {Test::eq, v}; }
constexpr Test ne(i32 v) { return {Test::ne, v}; }
constexpr Test between(i32 lo, i32 hi) { return {Test::between, lo, hi}; }
constexpr Test above(i32 v) { return {Test::above, v}; }
constexpr Test below(i32 v) { return {Test::below, v}; }

// jumpphase = 0: no jump under way.
struct Still {
  bool tested = false;
  constexpr Still(Any) {}
  constexpr explicit Still(bool t) : tested(t) {}
};
constexpr Still still{true};

struct Crouch {
  bool tested = false;
  i16 value = 0;
  constexpr Crouch(Any) {}
  constexpr Crouch(bool t, i16 v) : tested(t), value(v) {}
};
constexpr Crouch crouch_is(i16 v) { return {true, v}; }

// onlift = 0: not riding the lift.
struct OffLift {
  bool tested = false;
  constexpr OffLift(Any) {}
  constexpr explicit OffLift(bool t) : tested(t) {}
};
constexpr OffLift off_lift{true};

// Extra-ladder group 5 absent: its first tile, Imgltikas(20), hidden.
struct NoGroup5 {
  bool tested = false;
  constexpr NoGroup5(Any) {}
  constexpr explicit NoGroup5(bool t) : tested(t) {}
};
constexpr NoGroup5 no_group5{true};

// What a row does when it fires. A shift moves the player one tile into the
// hole or shaft he is half over (or up to the standing row) before the death
// is drawn there.
enum class Effect : std::uint8_t { die, right_die, left_die, up_die, board };
constexpr Effect die = Effect::die;
constexpr Effect right_die = Effect::right_die;  // x + 250, die
constexpr Effect left_die = Effect::left_die;    // x - 250, die
constexpr Effect up_die = Effect::up_die;        // y - 250, die
constexpr Effect board = Effect::board;          // onlift := 1

struct PositionRule {
  Test x;
  Test y;
  Test lift;
  Still still;
  Crouch crouch;
  OffLift onlift;
  NoGroup5 ladder;
  Effect effect;
};

// clang-format off
constexpr std::array<PositionRule, 104> kRules = {{
    //  x                    y                    lifty                still  crouch        onlift    ladder     effect
    // The bottom ends of extra-ladder groups 2 to 5.
    {eq(1750),            eq(3065),            any,                 still, any,          any,      any,       die},
    {eq(250),             eq(4315),            any,                 still, any,          any,      any,       die},
    {eq(2500),            eq(4315),            any,                 still, any,          any,      any,       die},
    {eq(7250),            eq(4315),            any,                 still, any,          any,      any,       die},
    // Floor 4, hole 2250 to 3000: left edge, inside, right edge.
    {eq(2000),            eq(5065),            any,                 still, any,          any,      any,       right_die},
    {between(2249, 2751), eq(5065),            any,                 still, any,          any,      any,       die},
    {eq(3000),            eq(5065),            any,                 still, any,          any,      any,       left_die},
    // Floor 4, hole 5500 to 6000.
    {eq(5250),            eq(5065),            any,                 still, any,          any,      any,       right_die},
    {between(5499, 5751), eq(5065),            any,                 still, any,          any,      any,       die},
    {eq(6000),            eq(5065),            any,                 still, any,          any,      any,       left_die},
    // Floor 3, hole 4500 to 5250.
    {eq(4250),            eq(3815),            any,                 still, any,          any,      any,       right_die},
    {between(4499, 5001), eq(3815),            any,                 still, any,          any,      any,       die},
    {eq(5250),            eq(3815),            any,                 still, any,          any,      any,       left_die},
    // Floor 2, hole 4000 to 4750.
    {eq(3750),            eq(2565),            any,                 still, any,          any,      any,       right_die},
    {between(3999, 4501), eq(2565),            any,                 still, any,          any,      any,       die},
    {eq(4750),            eq(2565),            any,                 still, any,          any,      any,       left_die},
    // Floor 1: the end of its left part, and everything right of it.
    {eq(2750),            eq(1315),            any,                 still, any,          any,      any,       right_die},
    {above(2999),         eq(1315),            any,                 still, any,          any,      any,       die},

    // The shaft at floor 2: beside it, over it, and boarding the lift level with the floor.
    {eq(8000),            eq(2565),            ne(3080),            still, any,          any,      any,       right_die},
    {eq(8000),            eq(2815),            ne(3080),            still, crouch_is(1), any,      any,       right_die},
    {between(8249, 8501), eq(2565),            ne(3080),            still, any,          any,      any,       die},
    {eq(8750),            eq(2565),            ne(3080),            still, any,          any,      any,       left_die},
    {eq(8750),            eq(2815),            ne(3080),            still, crouch_is(1), any,      any,       left_die},
    {between(8249, 8501), eq(2565),            eq(3080),            any,   any,          any,      any,       board},
    // The shaft at floor 3.
    {eq(8000),            eq(3815),            ne(4325),            still, any,          any,      any,       right_die},
    {eq(8000),            eq(4065),            ne(4325),            still, crouch_is(1), any,      any,       right_die},
    {between(8249, 8501), eq(3815),            ne(4325),            still, any,          any,      any,       die},
    {eq(8750),            eq(3815),            ne(4325),            still, any,          any,      any,       left_die},
    {eq(8750),            eq(4065),            ne(4325),            still, crouch_is(1), any,      any,       left_die},
    {between(8249, 8501), eq(3815),            eq(4325),            any,   any,          any,      any,       board},
    // The shaft at floor 4.
    {eq(8000),            eq(5065),            ne(5570),            still, any,          any,      any,       right_die},
    {eq(8000),            eq(5315),            ne(5570),            still, crouch_is(1), any,      any,       right_die},
    {between(8249, 8501), eq(5065),            ne(5570),            still, any,          any,      any,       die},
    {eq(8750),            eq(5065),            ne(5570),            still, any,          any,      any,       left_die},
    {eq(8750),            eq(5315),            ne(5570),            still, crouch_is(1), any,      any,       left_die},
    {between(8249, 8501), eq(5065),            eq(5570),            any,   any,          any,      any,       board},

    // Between floors 4 and 5: left and right of ladder 5, left of ladder 6.
    {eq(0),               eq(5315),            any,                 still, crouch_is(0), any,      any,       die},
    {eq(0),               between(5564, 6066), any,                 still, any,          any,      any,       die},
    {between(1999, 2501), between(5314, 6066), any,                 still, any,          any,      any,       die},
    {eq(5000),            eq(5315),            any,                 still, crouch_is(0), any,      any,       die},
    {between(4999, 5501), between(5564, 6066), any,                 still, any,          any,      any,       die},
    // Between floors 4 and 5: right of ladder 6 and in the shaft, beside the shaft.
    {between(7999, 8501), eq(5315),            any,                 still, crouch_is(0), off_lift, any,       die},
    {eq(8000),            between(5314, 6066), any,                 still, crouch_is(0), any,      any,       die},
    // In the shaft between floors 4 and 5: on the lift when it is just under him, else a fall.
    {between(8249, 8501), eq(5565),            eq(6075),            still, any,          any,      any,       board},
    {between(8249, 8501), eq(5565),            ne(6075),            still, any,          any,      any,       die},
    {between(8249, 8501), eq(5815),            eq(6320),            still, any,          any,      any,       board},
    {between(8249, 8501), eq(5815),            ne(6320),            still, any,          any,      any,       die},
    {between(8249, 8501), eq(6065),            eq(6570),            still, any,          any,      any,       board},
    {between(8249, 8501), eq(6065),            ne(6570),            still, any,          any,      any,       die},
    // Between floors 3 and 4: left and right of ladder 3.
    {between(1749, 2251), eq(4065),            any,                 still, crouch_is(0), any,      any,       die},
    {between(1749, 2251), between(4314, 4816), any,                 still, any,          any,      any,       die},
    {between(4749, 5251), between(4064, 4816), any,                 still, any,          any,      any,       die},
    // Between floors 2 and 3: left of ladder 2; right of it up to the shaft.
    {between(4749, 5251), eq(2815),            any,                 still, crouch_is(0), any,      any,       die},
    {between(4749, 5251), between(3064, 3566), any,                 still, any,          any,      any,       die},
    {between(7749, 8251), eq(2815),            any,                 still, crouch_is(0), off_lift, any,       die},
    {between(7749, 8001), between(3064, 3566), any,                 still, any,          any,      any,       die},
    // In the shaft between floors 2 and 3, left column only.
    {eq(8250),            eq(3065),            eq(3575),            still, any,          any,      any,       board},
    {eq(8250),            eq(3065),            ne(3575),            still, any,          any,      any,       die},
    {eq(8250),            eq(3315),            eq(3830),            still, any,          any,      any,       board},
    {eq(8250),            eq(3315),            ne(3830),            still, any,          any,      any,       die},
    {eq(8250),            eq(3565),            eq(4070),            still, any,          any,      any,       board},
    {eq(8250),            eq(3565),            ne(4070),            still, any,          any,      any,       die},
    // Between floors 1 and 2: left and right of ladder 1.
    {eq(0),               eq(1565),            any,                 still, crouch_is(0), any,      any,       die},
    {eq(0),               between(1814, 2330), any,                 still, any,          any,      any,       die},
    {above(2249),         eq(1565),            any,                 still, crouch_is(0), any,      any,       die},
    {above(2249),         between(1814, 2330), any,                 still, any,          any,      any,       die},
    // Between floors 2 and 3: right beside ladder 2; the right wall.
    {between(6749, 7251), between(3064, 3566), any,                 still, any,          any,      any,       die},
    {eq(9250),            eq(2815),            any,                 still, crouch_is(0), any,      any,       die},
    {eq(9250),            between(3064, 3566), any,                 still, any,          any,      any,       die},
    // Between floors 3 and 4 left of the shaft: only extra-ladder group 5 holds him on the first row.
    {between(6499, 7251), eq(4065),            any,                 still, crouch_is(0), any,      no_group5, die},
    {between(6499, 7251), between(4314, 4816), any,                 still, any,          any,      any,       die},
    // Between floors 4 and 5: left and right beside ladder 6; the right wall.
    {eq(6500),            eq(5315),            any,                 still, crouch_is(0), any,      any,       die},
    {eq(6500),            between(5564, 6066), any,                 still, any,          any,      any,       die},
    {between(6999, 7251), eq(5315),            any,                 still, crouch_is(0), any,      any,       die},
    {between(6999, 7251), between(5564, 6066), any,                 still, any,          any,      any,       die},
    {eq(9250),            eq(5315),            any,                 still, crouch_is(0), any,      any,       die},
    {eq(9250),            between(5564, 6066), any,                 still, any,          any,      any,       die},

    // The lift strikes a player anywhere across the shaft when its top lies in
    // the window below him (the stop at or below his top and the next one);
    // a jump does not save him, and from the crouch row of floor 2 down a
    // crouching player is spared.
    {between(7999, 8751), eq(2065),            between(2074, 2331), any,   any,          any,      any,       die},
    {between(7999, 8751), eq(2315),            between(2329, 2571), any,   any,          any,      any,       die},
    {between(7999, 8751), eq(2565),            between(2569, 2826), any,   any,          any,      any,       die},
    {between(7999, 8751), eq(2815),            between(2824, 3081), any,   crouch_is(0), any,      any,       die},
    {between(7999, 8751), eq(3065),            between(3079, 3321), any,   crouch_is(0), any,      any,       die},
    {between(7999, 8751), eq(3315),            between(3319, 3576), any,   crouch_is(0), any,      any,       die},
    {between(7999, 8751), eq(3565),            between(3574, 3831), any,   crouch_is(0), any,      any,       die},
    {between(7999, 8751), eq(3815),            between(3829, 4071), any,   crouch_is(0), any,      any,       die},
    {between(7999, 8751), eq(4065),            between(4069, 4326), any,   crouch_is(0), any,      any,       die},
    {between(7999, 8751), eq(4315),            between(4324, 4581), any,   crouch_is(0), any,      any,       die},
    {between(7999, 8751), eq(4565),            between(4579, 4821), any,   crouch_is(0), any,      any,       die},
    {between(7999, 8751), eq(4815),            between(4819, 5076), any,   crouch_is(0), any,      any,       die},
    {between(7999, 8751), eq(5065),            between(5074, 5316), any,   crouch_is(0), any,      any,       die},
    {between(7999, 8751), eq(5315),            between(5314, 5571), any,   crouch_is(0), any,      any,       die},
    {between(7999, 8751), eq(5565),            between(5569, 5826), any,   crouch_is(0), any,      any,       die},
    {between(7999, 8751), eq(5815),            between(5824, 6076), any,   crouch_is(0), any,      any,       die},
    {between(7999, 8751), eq(6065),            between(6074, 6321), any,   crouch_is(0), any,      any,       die},
    {between(7999, 8751), eq(6315),            between(6319, 6571), any,   crouch_is(0), any,      any,       die},
    // The lift reaches the bottom over a player crouching under the shaft;
    // he is drawn dead at the standing row.
    {between(7999, 8751), eq(6565),            eq(6570),            any,   any,          any,      any,       up_die},

    // The crouch rows of floors 2 and 3 beside the extra ladders: groups 2, 3, 4 and 5.
    {below(501),          eq(2815),            any,                 still, crouch_is(0), any,      any,       die},
    {between(2999, 3501), eq(2815),            any,                 still, crouch_is(0), any,      any,       die},
    {eq(0),               eq(4065),            any,                 still, crouch_is(0), any,      any,       die},
    {between(1499, 2001), eq(4065),            any,                 still, crouch_is(0), any,      any,       die},
    {between(749, 1251),  eq(4065),            any,                 still, crouch_is(0), any,      any,       die},
    {between(3749, 4251), eq(4065),            any,                 still, crouch_is(0), any,      any,       die},
    {between(5499, 6001), eq(4065),            any,                 still, crouch_is(0), any,      any,       die},
    {between(8499, 9001), eq(4065),            any,                 still, crouch_is(0), off_lift, any,       die},
}};
// clang-format on

// The floor (1 to 5) whose standing or crouch row y is; 0 for none.
constexpr int floor_of_row(i32 y) {
  for (std::size_t n = 0; n < kStandingRows.size(); ++n) {
    if (y == kStandingRows[n] || y == kCrouchRows[n]) return static_cast<int>(n) + 1;
  }
  return 0;
}

// Every lift height a row names is one the lift takes: a row on the floor of
// one of the lift's stops names that stop, and a window of heights holds two
// neighbouring heights of the descent and nothing else.
constexpr bool lift_tests_name_lift_heights() {
  const auto& heights = layout::kLiftHeights;
  for (const PositionRule& r : kRules) {
    switch (r.lift.op) {
      case Test::none:
        break;
      case Test::eq:
      case Test::ne: {
        if (!layout::is_lift_height(r.lift.a)) return false;
        const int stop = r.y.op == Test::eq ? layout::lift_stop_of_floor(floor_of_row(r.y.a)) : 0;
        if (stop != 0 && r.lift.a != stop) return false;
        break;
      }
      case Test::between: {
        bool neighbours = false;
        for (std::size_t k = 0; k + 1 < heights.size(); ++k) {
          neighbours = neighbours || (r.lift.a + 1 == heights[k] && r.lift.b - 1 == heights[k + 1]);
        }
        if (!neighbours) return false;
        break;
      }
      case Test::above:
      case Test::below:
        return false;
    }
  }
  return true;
}
static_assert(lift_tests_name_lift_heights(),
              "the position rules test the lift at heights it takes, at a floor's stop there");

[[gnu::always_inline]] inline bool applies(const Frmzorbin& f, const PositionRule& r) {
  return r.x.holds(f.playerx) && r.y.holds(f.playery) && r.lift.holds(f.lifty) &&
         (!r.still.tested || f.jumpphase == 0) &&
         (!r.crouch.tested || f.crouch == r.crouch.value) && (!r.onlift.tested || f.onlift == 0) &&
         (!r.ladder.tested || !f.Imgltikas[20].Visible);
}

void fire(Frmzorbin& f, Effect effect) {
  switch (effect) {
    case Effect::die:
      f.kuolema();
      break;
    case Effect::right_die:
      f.playerx = f.playerx + kTile;
      f.kuolema();
      break;
    case Effect::left_die:
      f.playerx = f.playerx - kTile;
      f.kuolema();
      break;
    case Effect::up_die:
      f.playery = f.playery - kTile;
      f.kuolema();
      break;
    case Effect::board:
      f.onlift = 1;
      break;
  }
}

void in_order(Frmzorbin& f) {
  for (const PositionRule& r : kRules) {
    if (applies(f, r)) fire(f, r.effect);
  }
}

// ---- The rows as the game tests them ----

// A column's test as one closed range of values, or as everything outside
// one: a test is one comparison, whatever its kind.
struct Range {
  i32 lo = std::numeric_limits<i32>::min();
  i32 hi = std::numeric_limits<i32>::max();
  bool outside = false;

  constexpr bool holds(i32 v) const {
    using u32 = std::uint32_t;
    const bool in =
        static_cast<u32>(v) - static_cast<u32>(lo) <= static_cast<u32>(hi) - static_cast<u32>(lo);
    return in != outside;
  }
};

constexpr Range range_of(const Test& t) {
  switch (t.op) {
    case Test::eq:
      return {t.a, t.a, false};
    case Test::ne:
      return {t.a, t.a, true};
    case Test::between:
      return {t.a + 1, t.b - 1, false};
    case Test::above:
      return {t.a + 1, std::numeric_limits<i32>::max(), false};
    case Test::below:
      return {std::numeric_limits<i32>::min(), t.a - 1, false};
    case Test::none:
      break;
  }
  return {};
}

// The flag columns as bits: a row holds when the player has every bit it needs.
enum : std::uint8_t {
  kStill = 1,      // jumpphase = 0
  kStanding = 2,   // crouch = 0
  kCrouching = 4,  // crouch = 1
  kOffLift = 8,    // onlift = 0
  kNoGroup5 = 16,  // Imgltikas(20) hidden
};

constexpr std::uint8_t needs_of(const PositionRule& r) {
  std::uint8_t needs = 0;
  if (r.still.tested) needs |= kStill;
  if (r.crouch.tested) needs |= r.crouch.value == 0 ? kStanding : kCrouching;
  if (r.onlift.tested) needs |= kOffLift;
  if (r.ladder.tested) needs |= kNoGroup5;
  return needs;
}

std::uint8_t flags_of(const Frmzorbin& f) {
  std::uint8_t have = 0;
  if (f.jumpphase == 0) have |= kStill;
  if (f.crouch == 0) have |= kStanding;
  if (f.crouch == 1) have |= kCrouching;
  if (f.onlift == 0) have |= kOffLift;
  if (!f.Imgltikas[20].Visible) have |= kNoGroup5;
  return have;
}

// A row without its y column, which the index below stands for.
struct Compiled {
  Range x;
  Range lift;
  std::uint8_t needs;
  Effect effect;
};

constexpr std::array<Compiled, kRules.size()> compile() {
  std::array<Compiled, kRules.size()> rows{};
  for (std::size_t n = 0; n < kRules.size(); ++n) {
    const PositionRule& r = kRules[n];
    rows[n] = {range_of(r.x), range_of(r.lift), needs_of(r), r.effect};
  }
  return rows;
}
constexpr std::array<Compiled, kRules.size()> kCompiled = compile();

// The ranges answer as the tests do, at and beside every bound of every
// test, and the crouch column only ever asks for 0 or 1.
constexpr bool agrees(const Test& t) {
  const Range r = range_of(t);
  if (t.op == Test::between && t.b - t.a < 2) return false;  // nothing would hold
  for (i32 bound : {t.a, t.b}) {
    for (i32 d : {-1, 0, 1}) {
      if (r.holds(bound + d) != t.holds(bound + d)) return false;
    }
  }
  for (i32 v : {std::numeric_limits<i32>::min(), 0, std::numeric_limits<i32>::max()}) {
    if (r.holds(v) != t.holds(v)) return false;
  }
  return true;
}

constexpr bool compiled_rows_agree() {
  for (const PositionRule& r : kRules) {
    if (!agrees(r.x) || !agrees(r.y) || !agrees(r.lift)) return false;
    if (r.crouch.tested && r.crouch.value != 0 && r.crouch.value != 1) return false;
  }
  return true;
}
static_assert(compiled_rows_agree(), "every test is one closed range or its outside");

// For each grid row, the rows whose y test holds there, in table order.
constexpr std::size_t rows_on_grid() {
  std::size_t count = 0;
  for (int g = 0; g < kGridRows; ++g) {
    for (const PositionRule& r : kRules) count += r.y.holds(kRowOrigin + g * kTile) ? 1 : 0;
  }
  return count;
}

struct GridIndex {
  std::array<std::uint16_t, kGridRows + 1> start{};  // rows of grid row g: start[g] to start[g + 1]
  std::array<std::uint8_t, rows_on_grid()> rows{};
};

constexpr GridIndex index_rows() {
  GridIndex index;
  std::size_t at = 0;
  for (int g = 0; g < kGridRows; ++g) {
    index.start[static_cast<std::size_t>(g)] = static_cast<std::uint16_t>(at);
    for (std::size_t n = 0; n < kRules.size(); ++n) {
      if (kRules[n].y.holds(kRowOrigin + g * kTile))
        index.rows[at++] = static_cast<std::uint8_t>(n);
    }
  }
  index.start[kGridRows] = static_cast<std::uint16_t>(at);
  return index;
}
constexpr GridIndex kByGridRow = index_rows();

static_assert(kRules.size() < 256, "row numbers fit the index");

// The same rows, in the same order, on the values the rows before have
// left; only the rows that can hold on the player's row are tested. A row
// that moves the player to another row goes on with the later rows there.
void indexed(Frmzorbin& f) {
  std::size_t next = 0;  // the first row not yet tested
  for (;;) {
    const i32 y = f.playery;
    const int g = grid_row(y);
    if (g < 0) {  // between two grid rows or off the playfield: every row in full
      for (std::size_t n = next; n < kRules.size(); ++n) {
        if (!applies(f, kRules[n])) continue;
        fire(f, kRules[n].effect);
        if (f.playery != y) {
          next = n + 1;
          break;
        }
      }
      if (f.playery == y) return;
      continue;
    }
    const auto* p = kByGridRow.rows.data() + kByGridRow.start[static_cast<std::size_t>(g)];
    const auto* const last =
        kByGridRow.rows.data() + kByGridRow.start[static_cast<std::size_t>(g) + 1];
    if (next > 0) p = std::lower_bound(p, last, next);
    i32 x = f.playerx;
    i32 lifty = f.lifty;
    std::uint8_t have = flags_of(f);
    for (; p != last; ++p) {
      const Compiled& r = kCompiled[*p];
      if (!r.x.holds(x) || !r.lift.holds(lifty) || (r.needs & ~have) != 0) continue;
      fire(f, r.effect);
      if (f.playery != y) break;
      x = f.playerx;
      lifty = f.lifty;
      have = flags_of(f);
    }
    if (p == last) return;
    next = *p + 1u;
  }
}

}  // namespace

void Frmzorbin::tarkistus3() {
  if (evaluation == Evaluation::in_order) {
    in_order(*this);
  } else {
    indexed(*this);
  }
  enemy_contact();
}

}  // namespace zorbin
