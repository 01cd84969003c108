// Mine contact: a live mine kills the player who stands on its floor on it or one
// tile to either side of it. Every test that fires calls the death; the hazard checks always go on
// to the position rules.
#include <array>
#include <cstddef>
#include <cstdint>

#include "game/frmzorbin.h"
#include "game/grid_index.h"
#include "playfield/geometry.h"
#include "playfield/layout.h"

namespace zorbin {
namespace {

struct MinePlace {
  int floor;
  i32 mx;                     // Left of the mine's left half
  std::array<i32, 3> deadly;  // playerx one tile left of it, on it, one tile right
  i32 playery;                // the floor's standing row
};

constexpr std::array<MinePlace, 14> kMinePlaces = {{
    {1, 1750, {1500, 1750, 2000}, 1315},
    {2, 1500, {1250, 1500, 1750}, 2565},
    {2, 5500, {5250, 5500, 5750}, 2565},
    {2, 7000, {6750, 7000, 7250}, 2565},
    {2, 7750, {7500, 7750, 8000}, 2565},
    {3, 750, {500, 750, 1000}, 3815},
    {3, 3000, {2750, 3000, 3250}, 3815},
    {3, 7750, {7500, 7750, 8000}, 3815},
    {4, 1250, {1000, 1250, 1500}, 5065},
    {4, 5000, {4750, 5000, 5250}, 5065},
    {4, 7250, {7000, 7250, 7500}, 5065},
    {5, 3000, {2750, 3000, 3250}, 6315},
    {5, 3500, {3250, 3500, 3750}, 6315},
    {5, 6250, {6000, 6250, 6500}, 6315},
}};

constexpr bool deadly_around_mine() {
  for (const MinePlace& m : kMinePlaces) {
    if (m.deadly[0] != m.mx - kTile || m.deadly[1] != m.mx || m.deadly[2] != m.mx + kTile) {
      return false;
    }
  }
  return true;
}
static_assert(deadly_around_mine(), "a mine kills one tile left of it, on it and one tile right");

// Each mine place is its mine's place in the layout: the Left of the left
// half, and the standing row of the floor under it (a mine is drawn on the
// lower row of a standing figure).
constexpr bool mines_match_the_layout() {
  if (kMinePlaces.size() != layout::kMines.size()) return false;
  for (std::size_t k = 0; k < kMinePlaces.size(); ++k) {
    const MinePlace& m = kMinePlaces[k];
    const layout::Place& p = layout::kMines[k];
    if (m.mx != p.x || floor_near(p.y - kTile) != m.floor) return false;
    if (m.playery != kStandingRows[static_cast<std::size_t>(m.floor - 1)]) return false;
  }
  return true;
}
static_assert(mines_match_the_layout(), "the mine places are the layout's");

// Which mines kill at each place of the grid.
constexpr PlaceIndex<std::uint16_t> index_deadly_places() {
  PlaceIndex<std::uint16_t> index;
  for (std::size_t k = 0; k < kMinePlaces.size(); ++k) {
    for (const i32 x : kMinePlaces[k].deadly) {
      index.add(grid_row(kMinePlaces[k].playery), grid_column(x), k);
    }
  }
  return index;
}
constexpr bool deadly_places_on_the_grid() {
  for (const MinePlace& m : kMinePlaces) {
    for (const i32 x : m.deadly) {
      if (grid_row(m.playery) < 0 || grid_column(x) < 0) return false;
    }
  }
  return kMinePlaces.size() <= 16;
}
static_assert(deadly_places_on_the_grid(), "every deadly place is a place of the grid");
constexpr PlaceIndex<std::uint16_t> kDeadlyAt = index_deadly_places();

}  // namespace

void Frmzorbin::tarkistus2() {
  if (evaluation == Evaluation::in_order) {
    for (std::size_t k = 0; k < kMinePlaces.size(); ++k) {
      for (const i32 x : kMinePlaces[k].deadly) {
        if (Imgmiina1[k].Visible && playerx == x && playery == kMinePlaces[k].playery) kuolema();
      }
    }
  } else {
    // A mine's three deadly places differ, so it fires at most once.
    for (std::uint16_t here = kDeadlyAt.at(playerx, playery); here != 0;) {
      const std::size_t k = take_first(here);
      if (Imgmiina1[k].Visible) kuolema();
    }
  }
  tarkistus3();
}

}  // namespace zorbin
