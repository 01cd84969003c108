// Finding the rows of a rule table by the place they test. For each place
// of the grid (a row and a column) an index holds the set of table rows that
// can hold there, one bit a row, worked out from the table when the game is
// compiled; the rows' other conditions are tested as they come.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "playfield/geometry.h"

namespace zorbin {

template <class Bits>
struct PlaceIndex {
  std::array<std::array<Bits, kGridColumns>, kGridRows> sets{};

  // Marks table row n as one that can hold at grid row g, column c.
  constexpr void add(int g, int c, std::size_t n) {
    sets[static_cast<std::size_t>(g)][static_cast<std::size_t>(c)] |= Bits{1} << n;
  }

  // The rows that can hold with the figure's top-left corner at (x, y);
  // none off the grid.
  constexpr Bits at(std::int32_t x, std::int32_t y) const {
    const int g = grid_row(y);
    const int c = grid_column(x);
    if (g < 0 || c < 0) return 0;
    return sets[static_cast<std::size_t>(g)][static_cast<std::size_t>(c)];
  }
};

// The first row of a set, which is then taken out of it.
template <class Bits>
constexpr std::size_t take_first(Bits& set) {
  const auto n = static_cast<std::size_t>(std::countr_zero(set));
  set &= set - 1;
  return n;
}

}  // namespace zorbin
