// Setting the key and direction latches as a whole: the key handlers and
// the end of a jump leave at most one of each set.
#pragma once

#include "game/frmzorbin.h"

namespace zorbin {

// Exactly one key latch set (1 right, 2 down, 3 left, 4 up; 0 none), the
// other three clear.
inline void latch_keys(Frmzorbin& f, int dir) {
  f.rightkey = dir == 1 ? 1 : 0;
  f.downkey = dir == 2 ? 1 : 0;
  f.leftkey = dir == 3 ? 1 : 0;
  f.upkey = dir == 4 ? 1 : 0;
}

// Exactly one direction latch set, the other three clear.
inline void latch_directions(Frmzorbin& f, int dir) {
  f.goright = dir == 1 ? 1 : 0;
  f.godown = dir == 2 ? 1 : 0;
  f.goleft = dir == 3 ? 1 : 0;
  f.goup = dir == 4 ? 1 : 0;
}

}  // namespace zorbin
