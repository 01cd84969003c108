// The enemies' three sprite sets and the pieces of the enemy procedure that
// live in their own files.
#pragma once

#include <array>
#include <cstddef>

#include "game/frmzorbin.h"
#include "playfield/geometry.h"

namespace zorbin::enemies {

// One sprite set: its four quarter arrays (top-left, top-right,
// bottom-left, bottom-right), each indexed by the enemy number.
using QuarterArray = std::array<Image, 4> Controls::*;
using SpriteSet = std::array<QuarterArray, 4>;

inline constexpr SpriteSet kVih = {&Controls::Imgvih1, &Controls::Imgvih2, &Controls::Imgvih3,
                                   &Controls::Imgvih4};  // walking
inline constexpr SpriteSet kPvih = {&Controls::Imgpvih1, &Controls::Imgpvih2, &Controls::Imgpvih3,
                                    &Controls::Imgpvih4};  // upright
inline constexpr SpriteSet kOvih = {&Controls::Imgovih1, &Controls::Imgovih2, &Controls::Imgovih3,
                                    &Controls::Imgovih4};  // flattened

// Puts enemy k's set with its top-left corner at (x, y): the four Lefts
// first, then the four Tops.
[[gnu::always_inline]] inline void place_set(Frmzorbin& f, const SpriteSet& s, std::size_t k, i32 x,
                                             i32 y) {
  place_2x2((f.*s[0])[k], (f.*s[1])[k], (f.*s[2])[k], (f.*s[3])[k], x, y);
}

inline void show_set(Frmzorbin& f, const SpriteSet& s, std::size_t k, bool shown) {
  for (QuarterArray q : s) (f.*q)[k].Visible = shown;
}

// The route rules for enemy k, after its movement step (routes.cpp).
void route_rules(Frmzorbin& f, std::size_t k);

}  // namespace zorbin::enemies
