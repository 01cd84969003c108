// The position rules: after all movement of the tick, does the player still
// have a floor, a ladder or the lift under him? Holes, the ends of the extra
// ladders, the places between floors and the lift shaft, each as one row.
// Every row is tested every time, in order, on the values the rows before it
// have left; a row that fires does not stop the rest.
#include <array>

#include "game/frmzorbin.h"
#include "playfield/geometry.h"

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
enum class Effect { die, right_die, left_die, up_die, board };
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

bool applies(const Frmzorbin& f, const PositionRule& r) {
  return r.x.holds(f.playerx) && r.y.holds(f.playery) && r.lift.holds(f.lifty) &&
         (!r.still.tested || f.jumpphase == 0) &&
         (!r.crouch.tested || f.crouch == r.crouch.value) && (!r.onlift.tested || f.onlift == 0) &&
         (!r.ladder.tested || !f.Imgltikas[20].Visible);
}

}  // namespace

void Frmzorbin::tarkistus3() {
  for (const PositionRule& r : kRules) {
    if (!applies(*this, r)) continue;
    switch (r.effect) {
      case Effect::die:
        kuolema();
        break;
      case Effect::right_die:
        playerx = playerx + kTile;
        kuolema();
        break;
      case Effect::left_die:
        playerx = playerx - kTile;
        kuolema();
        break;
      case Effect::up_die:
        playery = playery - kTile;
        kuolema();
        break;
      case Effect::board:
        onlift = 1;
        break;
    }
  }
  enemy_contact();
}

}  // namespace zorbin
