// Mine contact: a live mine kills the player who stands on its floor on it or one
// tile to either side of it. Every test that fires calls the death; the hazard checks always go on
// to the position rules.
#include <array>

#include "game/frmzorbin.h"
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

}  // namespace

void Frmzorbin::tarkistus2() {
  for (std::size_t k = 0; k < kMinePlaces.size(); ++k) {
    for (const i32 x : kMinePlaces[k].deadly) {
      if (Imgmiina1[k].Visible && playerx == x && playery == kMinePlaces[k].playery) kuolema();
    }
  }
  tarkistus3();
}

}  // namespace zorbin
