// Drawing the player: both walking sets follow him; the walk frame picks the
// one shown, and a crouch keeps the legs hidden.
#include "game/frmzorbin.h"
#include "game/sets.h"

namespace zorbin {

void Frmzorbin::piirto() {
  place_set(*this, kSetA, playerx, playery);
  place_set(*this, kSetE, playerx, playery);
  // During a jump the jump's own set is shown instead. The legs are the
  // set's lower two quarters.
  if (jumpphase == 0 && walkframe == 0) {
    show_set(*this, kSetE, false);
    show_quarters(*this, kSetA, kSetA + 1, true);
    if (crouch == 0) show_quarters(*this, kSetA + 2, kSetA + 3, true);
  }
  if (jumpphase == 0 && walkframe == 1) {
    show_set(*this, kSetA, false);
    show_quarters(*this, kSetE, kSetE + 1, true);
    if (crouch == 0) show_quarters(*this, kSetE + 2, kSetE + 3, true);
  }
}

}  // namespace zorbin
