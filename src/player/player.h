// The player's rows and sprite sets, shared by the key handlers, the movement
// commands, the steps, the jump and the drawing.
#pragma once

#include "game/frmzorbin.h"

namespace zorbin::player {

// The player's top-left corner on each floor, top floor first: standing,
// and crouching one tile lower.
inline constexpr int kStandingRows[] = {1315, 2565, 3815, 5065, 6315};
inline constexpr int kCrouchRows[] = {1565, 2815, 4065, 5315, 6565};

inline constexpr int kTile = 250;

constexpr bool is_standing_row(int y) {
  for (int row : kStandingRows) {
    if (y == row) return true;
  }
  return false;
}

constexpr bool is_crouch_row(int y) {
  for (int row : kCrouchRows) {
    if (y == row) return true;
  }
  return false;
}

// Puts the set whose first quarter is Imgoma(first) (1 for set A, 5 for the
// jump's set B, 17 for set E) at (x, y): the Left of the four quarters,
// then their Top.
inline void place_set(Frmzorbin& f, int first, int x, int y) {
  f.Imgoma[first].Left = x;
  f.Imgoma[first + 1].Left = x + kTile;
  f.Imgoma[first + 2].Left = x;
  f.Imgoma[first + 3].Left = x + kTile;
  f.Imgoma[first].Top = y;
  f.Imgoma[first + 1].Top = y;
  f.Imgoma[first + 2].Top = y + kTile;
  f.Imgoma[first + 3].Top = y + kTile;
}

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

// Shows or hides the quarters Imgoma(first) to Imgoma(last).
inline void show_quarters(Frmzorbin& f, int first, int last, bool visible) {
  for (int q = first; q <= last; ++q) f.Imgoma[q].Visible = visible;
}

// Shows or hides the four quarters of the set whose first is Imgoma(first).
inline void show_set(Frmzorbin& f, int first, bool visible) {
  show_quarters(f, first, first + 3, visible);
}

}  // namespace zorbin::player
