// The walking and climbing steps: one tile per tick, re-armed while the key
// stays latched so the command re-approves every step.
#include "game/frmzorbin.h"
#include "game/sets.h"
#include "playfield/geometry.h"

namespace zorbin {
namespace {

void flip_walkframe(Frmzorbin& f) { f.walkframe = f.walkframe == 0 ? 1 : 0; }

// The legs of a set: its lower two quarters.
void show_legs(Frmzorbin& f, int set, bool shown) { show_quarters(f, set + 2, set + 3, shown); }

// A walking step stands a crouching player up first.
void stand_up(Frmzorbin& f) {
  if (f.crouch == 1) {
    f.crouch = 0;
    show_legs(f, kSetA, true);
    f.playery = f.playery - kTile;
  }
}

}  // namespace

void Frmzorbin::liikeoik() {
  if (goright == 1 && direction == 1 && moving == 1) {
    flip_walkframe(*this);
    stand_up(*this);
    playerx = playerx + kTile;
    if (playerx > 8749) {
      onlift = 0;
      if (playerx == kRightWall) {
        moving = 0;
        facing = 0;
        direction = 0;
        rightkey = 0;
      }
    }
  }
  if (goright == 1) {
    rightkey = 1;
    moving = 0;
  }
  if (rightkey == 0 || goright == 0) {
    rightkey = 0;
    moving = 0;
  }
}

void Frmzorbin::liikevas() {
  if (goleft == 1 && direction == 3 && moving == 1) {
    flip_walkframe(*this);
    stand_up(*this);
    playerx = playerx - kTile;
    if (playerx < 8001) {
      onlift = 0;
      if (playerx == kLeftWall) {
        moving = 0;
        facing = 0;
        direction = 0;
        leftkey = 0;
      }
    }
  }
  if (goleft == 1) {
    leftkey = 1;
    moving = 0;
  }
  if (leftkey == 0 || goleft == 0) {
    leftkey = 0;
    moving = 0;
  }
}

void Frmzorbin::liikealas() {
  if (climbdir == 2 && moving == 1) {
    flip_walkframe(*this);
    if (crouch == 1) {
      // Completing a crouch: the head goes one tile lower, the legs vanish.
      show_legs(*this, kSetA, false);
      show_legs(*this, kSetE, false);
      moving = 0;
      onladder = 0;
      climbdir = 0;
      godown = 0;
      downkey = 0;
    }
    playery = playery + kTile;
  }
  if (crouch == 0 && godown == 1) downkey = 1;
  if (downkey == 0 || godown == 0) {
    downkey = 0;
    moving = 0;
  }
}

void Frmzorbin::liikeylos() {
  if (climbdir == 4 && moving == 1) {
    flip_walkframe(*this);
    playery = playery - kTile;
  }
  if (crouch == 1) {
    crouch = 0;
    show_legs(*this, kSetA, true);
  }
  // The top floor ends every climb.
  if (playery == kTopRow) {
    goup = 0;
    moving = 0;
  }
  if (goup == 1) upkey = 1;
  if (upkey == 0 || goup == 0) {
    upkey = 0;
    moving = 0;
  }
}

}  // namespace zorbin
