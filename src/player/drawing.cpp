// Drawing the player: both walking sets follow him; the walk frame picks the
// one shown, and a crouch keeps the legs hidden.
#include "game/frmzorbin.h"
#include "player/player.h"

namespace zorbin {

void Frmzorbin::piirto() {
  player::place_set(*this, 1, playerx, playery);
  player::place_set(*this, 17, playerx, playery);
  // During a jump the jump's own set is shown instead.
  if (jumpphase == 0 && walkframe == 0) {
    player::show_quarters(*this, 17, 20, false);
    player::show_quarters(*this, 1, 2, true);
    if (crouch == 0) player::show_quarters(*this, 3, 4, true);
  }
  if (jumpphase == 0 && walkframe == 1) {
    player::show_quarters(*this, 1, 4, false);
    player::show_quarters(*this, 17, 18, true);
    if (crouch == 0) player::show_quarters(*this, 19, 20, true);
  }
}

}  // namespace zorbin
