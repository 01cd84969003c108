// The death: the player turns upside down, falls to the bottom floor, blinks and
// comes back at the start place, or the game ends with the last life.
#include "game/frmzorbin.h"
#include "game/sets.h"
#include "playfield/geometry.h"

namespace zorbin {
namespace {

constexpr i32 kBlinkTicks = 200;

void place_set_at_player(Frmzorbin& f, int first) { place_set(f, first, f.playerx, f.playery); }

}  // namespace

void Frmzorbin::kuolema() {
  Tmr2.setEnabled(false);
  Pic1.Enabled = false;
  if (dying != 0) return;
  dying = 1;
  lives = lives - 1;
  Lbllives2.Caption = number_caption(lives);
  hide_walk_and_jump_sets(*this);
  place_set_at_player(*this, kSetC);
  show_set(*this, kSetC, true);
  Tmr3.setEnabled(true);
}

// Every tick of the fall and the blink draws the dead player where he is,
// column as well as row, so the two blink frames stay on top of each other
// even if a check after the death moved him sideways.
void Frmzorbin::Tmr3_Timer() {
  if (playery < kBottomRow) {
    playery = playery + kTile;
    place_set_at_player(*this, kSetC);
  } else {
    place_set_at_player(*this, kSetC);
    Tmr3.setEnabled(false);
    blinkcount = 0;
    Tmr4.setEnabled(true);
  }
}

void Frmzorbin::Tmr4_Timer() {
  if (playery == kBottomCrouchRow) playery = kBottomRow;
  place_set_at_player(*this, kSetD);
  place_set_at_player(*this, kSetC);
  if (Imgoma[kSetC].Visible) {
    show_set(*this, kSetC, false);
    show_set(*this, kSetD, true);
  } else {
    show_set(*this, kSetD, false);
    show_set(*this, kSetC, true);
  }
  blinkcount = blinkcount + 1;
  if (blinkcount == kBlinkTicks) {
    Tmr4.setEnabled(false);
    jatkuuko();
  }
}

void Frmzorbin::jatkuuko() {
  clear_enemies();
  jumpphase = 0;
  jumpstage = 0;
  climbdir = 0;
  direction = 4;
  facing = 0;
  crouch = 0;
  onlift = 0;
  if (lives == 0) {
    peliloppu();
  } else {
    pelijatkuu();
  }
}

}  // namespace zorbin
