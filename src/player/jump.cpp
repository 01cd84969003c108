// The jump: a fixed arc, one stage per tick, that tests nothing of the
// playfield; only the side walls turn it straight up.
#include <array>

#include "game/frmzorbin.h"
#include "game/sets.h"
#include "input/latches.h"
#include "playfield/geometry.h"

namespace zorbin {
namespace {

// What one stage does to playery, and whether the jump lands after it.
struct Stage {
  int dy;
  bool lands;
  bool exists;
};

constexpr Stage up() { return {-kTile, false, true}; }
constexpr Stage level() { return {0, false, true}; }
constexpr Stage down() { return {kTile, false, true}; }
constexpr Stage land() { return {kTile, true, true}; }
constexpr Stage none() { return {0, false, false}; }

// Rows: jumpstage 0 to 6. Columns: jumpphase 5 (long), 4 (medium), 3 (short).
constexpr std::array<std::array<Stage, 3>, 7> kStages = {{
    {{up(), up(), up()}},
    {{up(), up(), up()}},
    {{level(), level(), level()}},
    {{level(), level(), down()}},
    {{level(), down(), land()}},
    {{down(), land(), none()}},
    {{land(), none(), none()}},
}};

Stage stage_of(int jumpstage, int jumpphase) {
  if (jumpstage < 0 || jumpstage > 6 || jumpphase < 3 || jumpphase > 5) return none();
  return kStages[static_cast<std::size_t>(jumpstage)][static_cast<std::size_t>(5 - jumpphase)];
}

int sideways(int direction) {
  if (direction == 1) return kTile;
  if (direction == 3) return -kTile;
  return 0;
}

// Re-arms the first direction asked for during the jump (1 right, 2 down,
// 3 left, 4 up) as the only key and direction latch; 0 if none was.
int rearm(Frmzorbin& f) {
  int dir = 0;
  if (f.goright == 1) {
    dir = 1;
  } else if (f.godown == 1) {
    dir = 2;
  } else if (f.goleft == 1) {
    dir = 3;
  } else if (f.goup == 1) {
    dir = 4;
  }
  if (dir == 0) return 0;
  latch_keys(f, dir);
  latch_directions(f, dir);
  return dir;
}

}  // namespace

void Frmzorbin::liikehyppy() {
  onlift = 0;
  // A jump from a crouch stands up first and goes straight up.
  if (crouch == 1) {
    playery = playery - kTile;
    crouch = 0;
    direction = 4;
  }
  if ((playerx == kRightWall && direction == 1) || (playerx == kLeftWall && direction == 3)) {
    direction = 4;
  }

  const int stage = jumpstage;
  const Stage s = stage_of(jumpstage, jumpphase);
  if (s.exists) {
    playerx = playerx + sideways(direction);
    playery = playery + s.dy;
    if (s.lands) {
      jumpstage = 0;
      jumpphase = 0;
    } else {
      jumpstage = jumpstage + 1;
    }
  }

  if (stage == 0) {
    show_set(*this, kSetA, false);
    show_set(*this, kSetE, false);
    show_set(*this, kSetB, true);
  }
  place_set(*this, kSetB, playerx, playery);

  if (jumpphase == 0) {
    show_set(*this, kSetB, false);
    place_set(*this, kSetA, playerx, playery);
    moving = 0;
    spacekey = 0;
    facing = direction;
    // What the player asked for during the jump begins at once.
    if (rearm(*this) != 0) painikkeet();
  } else {
    rightkey = 0;
    downkey = 0;
    leftkey = 0;
    upkey = 0;
  }
}

}  // namespace zorbin
