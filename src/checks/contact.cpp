// Meeting an enemy: the last check of the tick. Player and enemy are both two
// tiles square and touch when their corners are one tile apart in any of the
// eight directions; on exactly the same place they do not.
#include <array>
#include <cstddef>

#include "game/frmzorbin.h"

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

}  // namespace

// Every test runs every tick, also after a death found earlier.
void Frmzorbin::enemy_contact() {
  for (i = 0; i <= 3; ++i) {
    for (const Offset& o : kTouching) {
      const auto k = static_cast<std::size_t>(i);
      if (enemyactive[k] == 1 && playerx == enemyx[k] + o.dx && playery == enemyy[k] + o.dy) {
        kuolema();
      }
    }
  }
}

}  // namespace zorbin
