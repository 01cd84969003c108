// The playfield tables that the game logic shares with the layout: the
// rules that test a house, a mine or a pipe mouth are tied to the places here
// at compile time.
#pragma once

#include <array>

namespace zorbin::layout {

struct Place {
  int x, y;
};

// House places: top-left x, top row y, bottom row y.
struct House {
  int x, y, yb;
};
inline constexpr std::array<House, 21> kHouses = {{
    {2500, 1325, 1565},                                                              // 0
    {250, 2585, 2825},  {2750, 2585, 2825}, {5000, 2585, 2825}, {9250, 2585, 2825},  // 1..4
    {0, 3810, 4060},    {1500, 3810, 4060}, {2250, 3810, 4060}, {4000, 3810, 4060},  // 5..8
    {6000, 3810, 4060}, {9250, 3810, 4060},                                          // 9..10
    {250, 5075, 5315},  {1750, 5075, 5315}, {4000, 5075, 5315}, {6250, 5075, 5315},  // 11..14
    {7750, 5075, 5315},                                                              // 15
    {1250, 6315, 6570}, {2500, 6315, 6570}, {4250, 6315, 6570}, {7500, 6315, 6570},  // 16..19
    {9250, 6315, 6570},                                                              // 20
}};

// Mine places: the left half's x and y.
inline constexpr std::array<Place, 14> kMines = {{
    {1750, 1565},
    {1500, 2825},
    {5500, 2825},
    {7000, 2825},
    {7750, 2825},
    {750, 4060},
    {3000, 4060},
    {7750, 4060},
    {1250, 5315},
    {5000, 5315},
    {7250, 5315},
    {3000, 6570},
    {3500, 6570},
    {6250, 6570},
}};

// The blocks of the two pipe mouths (Imgvihrea): the left pipe's 0 to 4,
// the right pipe's 5 to 9.
inline constexpr std::array<Place, 10> kMouthBlocks = {{
    {0, 1085},
    {0, 1325},
    {0, 1565},
    {250, 1325},
    {250, 1565},
    {9240, 1325},
    {9240, 1565},
    {9500, 1085},
    {9500, 1325},
    {9500, 1565},
}};

}  // namespace zorbin::layout
