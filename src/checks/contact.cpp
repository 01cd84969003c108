// Meeting an enemy: the last check of the tick. Player and enemy are both two
// tiles square and touch when their corners are one tile apart in any of the
// eight directions; on exactly the same place they do not.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "game/frmzorbin.h"
#include "playfield/geometry.h"

namespace zorbin {

namespace {

struct Offset {
  i32 dx, dy;  // playerx - enemyx, playery - enemyy
};

constexpr std::array<Offset, 8> kTouching = {{
    {-250, -250},  // one tile left and one up
    {+250, -250},  // one tile right and one up
    {-250, +250},  // one tile left and one down
    {+250, +250},  // one tile right and one down
    {0, -250},     // one tile up
    {0, +250},     // one tile down
    {-250, 0},     // one tile left
    {+250, 0},     // one tile right
}};

// The eight places one tile away, each once.
constexpr bool eight_neighbours() {
  for (std::size_t n = 0; n < kTouching.size(); ++n) {
    const Offset& o = kTouching[n];
    if (o.dx != -kTile && o.dx != 0 && o.dx != kTile) return false;
    if (o.dy != -kTile && o.dy != 0 && o.dy != kTile) return false;
    if (o.dx == 0 && o.dy == 0) return false;
    for (std::size_t m = 0; m < n; ++m) {
      if (kTouching[m].dx == o.dx && kTouching[m].dy == o.dy) return false;
    }
  }
  return kTouching.size() == 8;
}
static_assert(eight_neighbours(), "a player touches an enemy one tile away in any direction");

// How far above or below an enemy a touching player can be.
constexpr i32 kMostAbove =
    std::min_element(kTouching.begin(), kTouching.end(), [](Offset a, Offset b) {
      return a.dy < b.dy;
    })->dy;
constexpr i32 kMostBelow =
    std::max_element(kTouching.begin(), kTouching.end(), [](Offset a, Offset b) {
      return a.dy < b.dy;
    })->dy;

}  // namespace

// Every test runs every tick, also after a death found earlier.
void Frmzorbin::enemy_contact() {
  const bool in_order = evaluation == Evaluation::in_order;
  for (i = 0; i <= 3; ++i) {
    const auto k = static_cast<std::size_t>(i);
    if (!in_order) {
      // An enemy out of play, or on a row too far from the player's, touches nothing.
      const std::int64_t dy = std::int64_t{playery} - enemyy[k];
      if (enemyactive[k] != 1 || dy < kMostAbove || dy > kMostBelow) continue;
    }
    for (const Offset& o : kTouching) {
      if (enemyactive[k] == 1 && playerx == enemyx[k] + o.dx && playery == enemyy[k] + o.dy) {
        kuolema();
      }
    }
  }
}

}  // namespace zorbin
