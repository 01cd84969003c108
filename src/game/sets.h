// The player's five sets of quarter pictures, Imgoma1 to Imgoma20: each set
// is the four quarters of a 2 x 2 figure, named here by its first quarter.
#pragma once

#include <cstddef>

#include "game/frmzorbin.h"
#include "playfield/geometry.h"

namespace zorbin {

inline constexpr int kSetA = 1;   // standing and walking, first walk frame
inline constexpr int kSetB = 5;   // jumping
inline constexpr int kSetC = 9;   // dead
inline constexpr int kSetD = 13;  // dead, the blink's second frame
inline constexpr int kSetE = 17;  // walking, second walk frame

// Quarter q (0 to 3) of the set whose first quarter is Imgoma(first).
inline Image& quarter(Frmzorbin& f, int first, int q) {
  return f.Imgoma[static_cast<std::size_t>(first) + static_cast<std::size_t>(q)];
}

// Puts a set with its top-left corner at (x, y): the Left of the four
// quarters, then their Top.
inline void place_set(Frmzorbin& f, int first, i32 x, i32 y) {
  place_2x2(quarter(f, first, 0), quarter(f, first, 1), quarter(f, first, 2), quarter(f, first, 3),
            x, y);
}

// Sets only the Tops of a set's quarters for its top edge y.
inline void set_set_tops(Frmzorbin& f, int first, i32 y) {
  set_2x2_tops(quarter(f, first, 0), quarter(f, first, 1), quarter(f, first, 2),
               quarter(f, first, 3), y);
}

// Shows or hides the quarters Imgoma(first) to Imgoma(last).
inline void show_quarters(Frmzorbin& f, int first, int last, bool visible) {
  for (int q = first; q <= last; ++q) f.Imgoma[static_cast<std::size_t>(q)].Visible = visible;
}

// Shows or hides the four quarters of a set.
inline void show_set(Frmzorbin& f, int first, bool visible) {
  show_quarters(f, first, first + 3, visible);
}

// Hides the walking sets A and E and the jumping set B: the player has died
// or the section has ended.
inline void hide_walk_and_jump_sets(Frmzorbin& f) {
  show_set(f, kSetA, false);
  show_set(f, kSetB, false);
  show_set(f, kSetE, false);
}

}  // namespace zorbin
