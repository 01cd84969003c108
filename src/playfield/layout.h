// The playfield tables that the game logic shares with the layout: the
// rules that test a house, a mine, a pipe mouth or a ladder are tied to the
// places here at compile time.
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

// The six fixed ladders, from the top floor down: left rail x, right rail x,
// the Tops of their five rungs from the top. A ladder's top rung lies on the
// girder of the floor it leaves, its bottom rung on the floor it reaches.
struct Ladder {
  int left, right;
  std::array<int, 5> y;
};
inline constexpr std::array<Ladder, 6> kLadders = {{
    {1010, 1240, {1820, 2075, 2330, 2570, 2825}},
    {6510, 6740, {3080, 3320, 3575, 3830, 4070}},
    {3510, 3740, {4325, 4580, 4820, 5075, 5315}},
    {9260, 9490, {4325, 4580, 4820, 5075, 5315}},
    {760, 990, {5570, 5825, 6075, 6320, 6570}},
    {6760, 6990, {5570, 5825, 6075, 6320, 6570}},
}};

// The extra-ladder groups (Imgltikas 4g to 4g + 3 for group g): left x,
// right x, top y, bottom y. Each hangs two rungs from a floor's girder.
struct ExtraLadder {
  int left, right, top, bottom;
};
inline constexpr std::array<ExtraLadder, 6> kExtraLadders = {{
    {7260, 7490, 1820, 2075},
    {8260, 8490, 1820, 2075},
    {1760, 1990, 3080, 3335},
    {260, 490, 4325, 4580},
    {2510, 2740, 4325, 4580},
    {7260, 7490, 4325, 4580},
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
