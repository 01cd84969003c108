// The lift: it comes into view one tile below floor 1, descends the shaft at
// the right, waits at floors 2, 3 and 4, sinks into floor 5 and at once comes
// back at the top. A rider moves one tile down in every call in which the
// lift moves.
#include <array>
#include <cstddef>

#include "game/frmzorbin.h"
#include "game/sets.h"
#include "playfield/geometry.h"
#include "playfield/layout.h"

namespace zorbin {
namespace {

// What a row of the cycle does besides setting lifty and liftmoving.
enum class LiftEvent {
  none,
  appears,  // places the three lift tiles at the top and shows them
  sinks,    // hides the lift, changes the floor under the shaft, then runs row 0
};

struct LiftRow {
  i16 lifty;
  i16 liftmoving;
  LiftEvent event;
};

constexpr i16 kTopOfShaft = static_cast<i16>(layout::kLiftHeights.front());

// One row per liftphase, 0 to 52.
// clang-format off
constexpr std::array<LiftRow, 53> kCycle = {{
    {2075, 1, LiftEvent::appears},    // 0: comes into view, one tile below floor 1
    {2330, 1, LiftEvent::none},
    {2570, 1, LiftEvent::none},
    {2825, 1, LiftEvent::none},
    {3080, 1, LiftEvent::none},       // level with floor 2
    {3080, 0, LiftEvent::none},       // 5 to 15: waits at floor 2
    {3080, 0, LiftEvent::none},
    {3080, 0, LiftEvent::none},
    {3080, 0, LiftEvent::none},
    {3080, 0, LiftEvent::none},
    {3080, 0, LiftEvent::none},
    {3080, 0, LiftEvent::none},
    {3080, 0, LiftEvent::none},
    {3080, 0, LiftEvent::none},
    {3080, 0, LiftEvent::none},
    {3080, 0, LiftEvent::none},
    {3320, 1, LiftEvent::none},       // 16: descends
    {3575, 1, LiftEvent::none},
    {3830, 1, LiftEvent::none},
    {4070, 1, LiftEvent::none},
    {4325, 1, LiftEvent::none},       // level with floor 3
    {4325, 0, LiftEvent::none},       // 21 to 31: waits at floor 3
    {4325, 0, LiftEvent::none},
    {4325, 0, LiftEvent::none},
    {4325, 0, LiftEvent::none},
    {4325, 0, LiftEvent::none},
    {4325, 0, LiftEvent::none},
    {4325, 0, LiftEvent::none},
    {4325, 0, LiftEvent::none},
    {4325, 0, LiftEvent::none},
    {4325, 0, LiftEvent::none},
    {4325, 0, LiftEvent::none},
    {4580, 1, LiftEvent::none},       // 32: descends
    {4820, 1, LiftEvent::none},
    {5075, 1, LiftEvent::none},
    {5315, 1, LiftEvent::none},
    {5570, 1, LiftEvent::none},       // level with floor 4
    {5570, 0, LiftEvent::none},       // 37 to 47: waits at floor 4
    {5570, 0, LiftEvent::none},
    {5570, 0, LiftEvent::none},
    {5570, 0, LiftEvent::none},
    {5570, 0, LiftEvent::none},
    {5570, 0, LiftEvent::none},
    {5570, 0, LiftEvent::none},
    {5570, 0, LiftEvent::none},
    {5570, 0, LiftEvent::none},
    {5570, 0, LiftEvent::none},
    {5570, 0, LiftEvent::none},
    {5825, 1, LiftEvent::none},       // 48: descends
    {6075, 1, LiftEvent::none},
    {6320, 1, LiftEvent::none},
    {6570, 1, LiftEvent::none},       // one tile above floor 5
    {2075, 1, LiftEvent::sinks},      // 52: sinks into floor 5; row 0 runs in the same call
}};
// clang-format on

static_assert(kCycle[0].lifty == kTopOfShaft && kCycle[52].lifty == kCycle[0].lifty &&
              kCycle[52].liftmoving == kCycle[0].liftmoving);

constexpr bool is_lift_stop(int y) {
  for (const int stop : layout::kLiftStops) {
    if (y == stop) return true;
  }
  return false;
}

// Rows 0 to 51 take the lift down its heights one at a time: a moving row
// goes to the next height, a waiting row stays where the lift is, and the
// lift waits at each of its stops and nowhere else.
constexpr bool cycle_follows_the_shaft() {
  const auto& heights = layout::kLiftHeights;
  std::size_t at = 0;
  std::size_t stops_waited = 0;
  if (kCycle[0].lifty != heights[0] || kCycle[0].liftmoving != 1) return false;
  for (std::size_t phase = 1; phase + 1 < kCycle.size(); ++phase) {
    const LiftRow& row = kCycle[phase];
    if (row.liftmoving == 1) {
      ++at;
      if (at == heights.size() || row.lifty != heights[at]) return false;
    } else {
      if (row.liftmoving != 0 || row.lifty != heights[at] || !is_lift_stop(row.lifty)) return false;
      if (kCycle[phase - 1].liftmoving == 1) ++stops_waited;
    }
  }
  return at + 1 == heights.size() && stops_waited == layout::kLiftStops.size();
}
static_assert(cycle_follows_the_shaft(),
              "the cycle goes down the lift's heights in order and waits only at its stops");

void place_lift(Frmzorbin& f, i32 top) {
  f.Imghissi1.Top = top;
  f.Imghissi2.Top = top;
  f.Imghissi3.Top = top;
}

void show_lift(Frmzorbin& f, bool on) {
  f.Imghissi1.Visible = on;
  f.Imghissi2.Visible = on;
  f.Imghissi3.Visible = on;
}

// The lift sinks into floor 5: the girder under the shaft takes its second
// picture, and keeps it for the rest of the run.
void sink(Frmzorbin& f) {
  show_lift(f, false);
  for (std::size_t k = 133; k <= 135; ++k) f.Imgtaso[k].Visible = true;
  for (std::size_t k = 127; k <= 129; ++k) f.Imgtaso[k].Visible = false;
}

// A crouching rider shown in walking set `set` stands up over the lowered
// lift: the ride's tile down and the stand-up's tile up cancel.
void stand_up(Frmzorbin& f, int set) {
  if (f.crouch == 1 && quarter(f, set, 0).Visible) {
    f.crouch = 0;
    f.playery = f.playery - kTile;
    set_set_tops(f, set, f.playery);
    show_quarters(f, set + 2, set + 3, true);  // the legs
  }
}

}  // namespace

void Frmzorbin::liikehissi() {
  // A phase outside the cycle names no row: it only counts on.
  if (liftphase >= 0 && liftphase < static_cast<i32>(kCycle.size())) {
    if (kCycle[static_cast<std::size_t>(liftphase)].event == LiftEvent::sinks) {
      sink(*this);
      liftphase = 0;
      liftmoving = 1;
    }
    const LiftRow& row = kCycle[static_cast<std::size_t>(liftphase)];
    lifty = row.lifty;
    liftmoving = row.liftmoving;
    if (row.event == LiftEvent::appears) {
      place_lift(*this, kTopOfShaft);
      show_lift(*this, true);
    }
  }
  liftphase = liftphase + 1;

  place_lift(*this, lifty);

  if (liftmoving == 1 && onlift == 1) {
    playery = playery + kTile;
    set_set_tops(*this, kSetA, playery);
    set_set_tops(*this, kSetE, playery);
    stand_up(*this, kSetA);
    stand_up(*this, kSetE);
  }

  if (playery == kBottomRow) onlift = 0;
}

}  // namespace zorbin
