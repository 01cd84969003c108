// Where the player and the lift are when the position rules are checked, and
// putting them there on a form.
#pragma once

#include <cstddef>

#include "game/frmzorbin.h"

namespace zorbin::testing {

struct Place {
  i32 x, y;
  i16 lifty;
  i16 crouch = 0;
  i32 jumpphase = 0;
  i32 onlift = 0;
  bool group5 = false;  // extra-ladder group 5 shown
};

inline void put(Frmzorbin& f, const Place& p) {
  f.playerx = p.x;
  f.playery = p.y;
  f.lifty = p.lifty;
  f.crouch = p.crouch;
  f.jumpphase = p.jumpphase;
  f.onlift = p.onlift;
  for (std::size_t k = 20; k <= 23; ++k) f.Imgltikas[k].Visible = p.group5;
}

}  // namespace zorbin::testing
