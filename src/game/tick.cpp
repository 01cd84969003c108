// The timers: Tmr1 keeps the random sequence moving, Tmr2 is the game tick.
#include "game/frmzorbin.h"

namespace zorbin {

void Frmzorbin::tmr1_fired(std::uint32_t u) { rnd = static_cast<float>(SplitMix64::scale(u, 21)); }

// A number without a case here, 1 among them, does nothing.
void Frmzorbin::fire_timer(int n) {
  switch (n) {
    case 2:
      Tmr2_Timer();
      break;
    case 3:
      Tmr3_Timer();
      break;
    case 4:
      Tmr4_Timer();
      break;
    case 5:
      Tmr5_Timer();
      break;
    default:
      break;
  }
}

// The latches are turned into movement first, so a key latched before this tick can already move
// the player in it. Each test reads the fields afresh, so one step can switch a later one on or
// off.
void Frmzorbin::Tmr2_Timer() {
  painikkeet();
  cancel_dropped_crouch();
  liikehissi();
  if (direction == 1 && moving == 1) liikeoik();
  if (direction == 3 && moving == 1) liikevas();
  if (climbdir == 2 && moving == 1) liikealas();
  if (climbdir == 4 && moving == 1) liikeylos();
  if (jumpphase > 0) liikehyppy();
  piirto();
  vihollisliike();
  tarkistus1();
}

}  // namespace zorbin
