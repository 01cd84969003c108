// The playfield's measures, each written once: places on the form are in
// twips, the screen shows them at 15 twips to a pixel.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "playfield/pictures.h"

namespace zorbin {

inline constexpr int kTwipsPerPixel = 15;
// The playfield in pixels.
inline constexpr int kPlayfieldWidth = 650;
inline constexpr int kPlayfieldHeight = 505;

// A rectangle in playfield pixels.
struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;

  constexpr bool empty() const { return width <= 0 || height <= 0; }
  constexpr bool intersects(const PixelRect& o) const {
    return !empty() && !o.empty() && x < o.x + o.width && o.x < x + width && y < o.y + o.height &&
           o.y < y + height;
  }
  friend constexpr bool operator==(const PixelRect&, const PixelRect&) = default;
};

inline constexpr PixelRect kPlayfieldRect = {0, 0, kPlayfieldWidth, kPlayfieldHeight};

// The pixel holding a place in twips (rounded down, also left of 0).
constexpr int twips_to_pixels(std::int32_t twips) {
  return twips >= 0 ? twips / kTwipsPerPixel : -((-twips + kTwipsPerPixel - 1) / kTwipsPerPixel);
}

// The pixels of a picture whose top-left corner is at (left, top) twips.
constexpr PixelRect picture_rect(std::int32_t left, std::int32_t top) {
  return {twips_to_pixels(left), twips_to_pixels(top), kPictureSize, kPictureSize};
}

// The pixels of a box given in twips.
constexpr PixelRect twips_box(std::int32_t left, std::int32_t top, std::int32_t width,
                              std::int32_t height) {
  const int x = twips_to_pixels(left);
  const int y = twips_to_pixels(top);
  return {x, y, twips_to_pixels(left + width) - x, twips_to_pixels(top + height) - y};
}

// ---- The grid the game moves on ----

// Figures move one tile at a time; a picture is 255 twips square, so
// pictures on neighbouring tiles overlap by 5 twips.
inline constexpr int kTile = 250;

// The Top of a 2 x 2 figure standing on each floor, top floor first, and
// crouching there, one tile lower.
inline constexpr std::array<int, 5> kStandingRows = {1315, 2565, 3815, 5065, 6315};
inline constexpr std::array<int, 5> kCrouchRows = {1565, 2815, 4065, 5315, 6565};

inline constexpr int kTopRow = kStandingRows.front();
inline constexpr int kBottomRow = kStandingRows.back();
inline constexpr int kBottomCrouchRow = kCrouchRows.back();

// Every row a figure can reach is a whole number of tiles from the standing
// rows: kRowOrigin plus a multiple of kTile.
inline constexpr int kRowOrigin = kTopRow % kTile;

// The rows of the grid from the top of the playfield to its bottom: row g
// has its Top at kRowOrigin + g * kTile.
inline constexpr int kGridRows = (kPlayfieldHeight * kTwipsPerPixel - kRowOrigin) / kTile + 1;

// The grid row whose Top is y, or -1 when y lies between two rows or off
// the playfield.
constexpr int grid_row(std::int32_t y) {
  const std::uint32_t from_origin = static_cast<std::uint32_t>(y) - std::uint32_t{kRowOrigin};
  if (from_origin % kTile != 0) return -1;
  const std::uint32_t g = from_origin / kTile;
  return g < kGridRows ? static_cast<int>(g) : -1;
}

// The columns of the grid, from two tiles beyond the left wall (where the
// enemies walk out of play) to the right edge: column c has its Left at
// kColumnOrigin + c * kTile.
inline constexpr int kColumnOrigin = -2 * kTile;
inline constexpr int kGridColumns = (kPlayfieldWidth * kTwipsPerPixel - kColumnOrigin) / kTile;

// The grid column whose Left is x, or -1 when x lies between two columns or
// off the grid.
constexpr int grid_column(std::int32_t x) {
  const std::uint32_t from_origin =
      static_cast<std::uint32_t>(x) - static_cast<std::uint32_t>(kColumnOrigin);
  if (from_origin % kTile != 0) return -1;
  const std::uint32_t c = from_origin / kTile;
  return c < kGridColumns ? static_cast<int>(c) : -1;
}

// The Lefts of a figure against the side walls: the left edge of the
// playfield, and two tiles short of its right edge.
inline constexpr int kLeftWall = 0;
inline constexpr int kRightWall = kPlayfieldWidth * kTwipsPerPixel - 2 * kTile;
static_assert(kRightWall == 9250);

// The player's start place: the bottom floor, left of the lift shaft.
inline constexpr int kStartX = 7500;
inline constexpr int kStartY = kBottomRow;

constexpr bool rows_on_one_grid() {
  for (std::size_t n = 0; n < kStandingRows.size(); ++n) {
    if (kCrouchRows[n] != kStandingRows[n] + kTile) return false;
    if (kStandingRows[n] % kTile != kRowOrigin) return false;
  }
  return true;
}
static_assert(rows_on_one_grid(),
              "crouch rows lie one tile under the standing rows, all on one grid");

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

// The floor (1 to 5) whose standing row lies less than half a tile from y;
// 0 for none. Pictures drawn on a floor sit a few twips off its rows.
constexpr int floor_near(int y) {
  for (std::size_t n = 0; n < kStandingRows.size(); ++n) {
    const int d = y - kStandingRows[n];
    if (-kTile / 2 < d && d < kTile / 2) return static_cast<int>(n) + 1;
  }
  return 0;
}

// ---- 2 x 2 figures ----

// A figure (the player, an enemy) is four quarter pictures placed from its
// top-left corner (x, y): top left, top right, bottom left, bottom right.
struct QuarterOffset {
  int dx, dy;
};
inline constexpr std::array<QuarterOffset, 4> kQuarterOffsets = {{
    {0, 0},
    {kTile, 0},
    {0, kTile},
    {kTile, kTile},
}};

// The Lefts of a figure's four quarters for its left edge x.
template <class Img>
[[gnu::always_inline]] inline void set_2x2_lefts(Img& q1, Img& q2, Img& q3, Img& q4,
                                                 std::int32_t x) {
  q1.Left = x + kQuarterOffsets[0].dx;
  q2.Left = x + kQuarterOffsets[1].dx;
  q3.Left = x + kQuarterOffsets[2].dx;
  q4.Left = x + kQuarterOffsets[3].dx;
}

// The Tops of a figure's four quarters for its top edge y.
template <class Img>
[[gnu::always_inline]] inline void set_2x2_tops(Img& q1, Img& q2, Img& q3, Img& q4,
                                                std::int32_t y) {
  q1.Top = y + kQuarterOffsets[0].dy;
  q2.Top = y + kQuarterOffsets[1].dy;
  q3.Top = y + kQuarterOffsets[2].dy;
  q4.Top = y + kQuarterOffsets[3].dy;
}

// Puts a figure's four quarters with its top-left corner at (x, y): the
// four Lefts, then the four Tops.
template <class Img>
[[gnu::always_inline]] inline void place_2x2(Img& q1, Img& q2, Img& q3, Img& q4, std::int32_t x,
                                             std::int32_t y) {
  if (!q1.tracked()) {
    // The quarters of a form nobody draws (the simulator's): what is noted
    // for a screen is not needed, the stores are all.
    q1.place_untracked(x + kQuarterOffsets[0].dx, y + kQuarterOffsets[0].dy);
    q2.place_untracked(x + kQuarterOffsets[1].dx, y + kQuarterOffsets[1].dy);
    q3.place_untracked(x + kQuarterOffsets[2].dx, y + kQuarterOffsets[2].dy);
    q4.place_untracked(x + kQuarterOffsets[3].dx, y + kQuarterOffsets[3].dy);
    return;
  }
  set_2x2_lefts(q1, q2, q3, q4, x);
  set_2x2_tops(q1, q2, q3, q4, y);
}

}  // namespace zorbin
