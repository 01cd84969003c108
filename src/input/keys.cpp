// The keyboard: presses and releases set the key and direction latches;
// painikkeet turns the latches into movement commands.
#include "game/frmzorbin.h"
#include "input/latches.h"
#include "playfield/geometry.h"

namespace zorbin {
namespace {

// Stops every walk and climb on the ground.
void halt(Frmzorbin& f) {
  f.goright = 0;
  f.godown = 0;
  f.goleft = 0;
  f.goup = 0;
  f.moving = 0;
  f.onladder = 0;
  f.climbdir = 0;
  f.direction = 0;
}

// A change of direction: whatever was under way stops, the key is latched
// and its command runs at once.
void turn(Frmzorbin& f, int dir) {
  f.moving = 0;
  f.climbdir = 0;
  latch_keys(f, dir);
  f.painikkeet();
}

}  // namespace

void Frmzorbin::Pic1_KeyDown(int KeyCode) {
  // The key of the active direction (an auto-repeat above all) only re-latches.
  if (direction == 1 && KeyCode == kKeyRight) {
    latch_keys(*this, 1);
    latch_directions(*this, 1);
  }
  if (direction == 3 && KeyCode == kKeyLeft) {
    latch_keys(*this, 3);
    latch_directions(*this, 3);
  }
  if (direction == 4 && KeyCode == kKeyUp) latch_keys(*this, 4);
  if (KeyCode == kKeySpace) spacekey = 1;
  if (direction != 1 && KeyCode == kKeyRight) turn(*this, 1);
  if (KeyCode == kKeyDown) turn(*this, 2);
  if (direction != 3 && KeyCode == kKeyLeft) turn(*this, 3);
  if (direction != 4 && KeyCode == kKeyUp) turn(*this, 4);
  // Any key at the section banner starts play.
  if (!Tmr2.Enabled()) {
    Lblsection1.Visible = false;
    Lblsection2.Visible = false;
    Tmr2.setEnabled(true);
  }
  cancel_dropped_crouch();
}

void Frmzorbin::Pic1_KeyUp(int KeyCode) {
  // On the ground only the key of the movement under way stops it.
  if (jumpphase == 0 && climbdir == 2 && KeyCode == kKeyDown) {
    downkey = 0;
    halt(*this);
  }
  if (jumpphase == 0 && climbdir == 4 && KeyCode == kKeyUp) {
    upkey = 0;
    halt(*this);
  }
  if (jumpphase == 0 && direction == 3 && KeyCode == kKeyLeft) {
    leftkey = 0;
    halt(*this);
    facing = 3;
  }
  if (jumpphase == 0 && direction == 1 && KeyCode == kKeyRight) {
    rightkey = 0;
    halt(*this);
    facing = 1;
  }
  // In the air a released arrow stops steering the jump.
  if (jumpphase > 0 && KeyCode == kKeyDown) {
    downkey = 0;
    godown = 0;
  }
  if (jumpphase > 0 && KeyCode == kKeyUp) {
    upkey = 0;
    goup = 0;
  }
  if (jumpphase > 0 && KeyCode == kKeyLeft) {
    leftkey = 0;
    goleft = 0;
  }
  if (jumpphase > 0 && KeyCode == kKeyRight) {
    rightkey = 0;
    goright = 0;
  }
  if (KeyCode == kKeySpace) {
    spacekey = 0;
    moving = 0;
    nappaimetpois();
  }
  cancel_dropped_crouch();
}

void Frmzorbin::painikkeet() {
  // During a jump an arrow only steers it; while crouching, down is dropped.
  if (jumpphase > 0 && rightkey == 1) {
    latch_keys(*this, 0);
    latch_directions(*this, 1);
  }
  if (crouch == 0 && jumpphase > 0 && downkey == 1) {
    latch_keys(*this, 0);
    latch_directions(*this, 2);
  }
  if (crouch == 1 && downkey == 1) {
    latch_keys(*this, 0);
    latch_directions(*this, 0);
  }
  if (jumpphase > 0 && leftkey == 1) {
    latch_keys(*this, 0);
    latch_directions(*this, 3);
  }
  if (jumpphase > 0 && upkey == 1) {
    latch_keys(*this, 0);
    latch_directions(*this, 4);
  }
  if (rightkey == 1) {
    goright = 1;
    nappioik();
  }
  if (downkey == 1) {
    godown = 1;
    nappialas();
  }
  if (leftkey == 1) {
    goleft = 1;
    nappivas();
  }
  if (upkey == 1) {
    goup = 1;
    nappiylos();
  }
  if (spacekey == 1) nappival();
}

void Frmzorbin::nappaimetpois() {
  // Letting go of space early shortens a long jump.
  if (jumpphase == 5 && spacekey == 0 && jumpstage < 3) jumpphase = 3;
  if (jumpphase == 5 && spacekey == 0 && jumpstage == 3) jumpphase = 4;
  if (jumpphase == 5 && spacekey == 0 && jumpstage == 4) jumpphase = 4;
}

void Frmzorbin::cancel_dropped_crouch() {
  // The crouch is pending only while its down step is still due.
  if (crouch == 1 && is_standing_row(playery) && !(climbdir == 2 && moving == 1)) {
    crouch = 0;
  }
}

}  // namespace zorbin
