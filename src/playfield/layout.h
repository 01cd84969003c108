// The playfield tables that the game logic shares with the layout: the
// rules that test a house, a mine, a pipe mouth, a ladder or the lift's
// height are tied to the places here at compile time.
#pragma once

#include <array>
#include <cstddef>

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

// The Tops the lift (Imghissi1 to 3) takes down its shaft, from where it
// comes into view to the last before it sinks into floor 5.
inline constexpr std::array<int, 19> kLiftHeights = {
    2075, 2330, 2570, 2825, 3080, 3320, 3575, 3830, 4070, 4325,
    4580, 4820, 5075, 5315, 5570, 5825, 6075, 6320, 6570,
};

// Where the lift waits: level with the girders of floors 2, 3 and 4.
inline constexpr std::array<int, 3> kLiftStops = {3080, 4325, 5570};

// The lift's stop level with floor n (2 to 4), or 0 for a floor it passes
// without stopping.
constexpr int lift_stop_of_floor(int n) {
  return n >= 2 && n <= 4 ? kLiftStops[static_cast<std::size_t>(n - 2)] : 0;
}

// Whether y is one of the lift's heights.
constexpr bool is_lift_height(int y) {
  for (const int h : kLiftHeights) {
    if (h == y) return true;
  }
  return false;
}

constexpr bool lift_heights_go_down() {
  for (std::size_t k = 1; k < kLiftHeights.size(); ++k) {
    if (kLiftHeights[k] <= kLiftHeights[k - 1]) return false;
  }
  for (const int stop : kLiftStops) {
    if (!is_lift_height(stop)) return false;
  }
  return true;
}
static_assert(lift_heights_go_down(), "the lift goes down its heights and stops at some of them");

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
