// The game's pictures: 17 x 17 pixel art kept as text in the source.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace zorbin {

enum class Picture : std::uint8_t {
  None,  // not a picture (unused slots)
  GirderRed,
  GirderGreen,
  LadderLeft,
  LadderRight,
  HouseTopLeft,
  HouseTopRight,
  HouseBottomLeft,
  HouseBottomRight,
  MineLeft,
  MineRight,
  Pipe1,
  Pipe2,
  Pipe3,
  Pipe4,
  Block,
  HalfBlock,
  Lift1,
  Lift2,
  Lift3,
  // The player: sets A (1-4), B (5-8), C (9-12), D (13-16), E (17-20).
  // E's head quarters show Oma1 and Oma2; B's lower quarters are empty.
  Oma1,
  Oma2,
  Oma3,
  Oma4,
  Oma5,
  Oma6,
  Empty,
  Oma9,
  Oma10,
  Oma11,
  Oma12,
  Oma13,
  Oma14,
  Oma15,
  Oma16,
  Oma19,
  Oma20,
  // Enemies: walking, flattened and upright poses, quarters 1 to 4.
  Vih1,
  Vih2,
  Vih3,
  Vih4,
  Ovih1,
  Ovih2,
  Ovih3,
  Ovih4,
  Pvih1,
  Pvih2,
  Pvih3,
  Pvih4,
  Count
};

inline constexpr int kPictureSize = 17;
inline constexpr int kPictureCount = static_cast<int>(Picture::Count) - 1;

// One picture as rows of palette characters.
struct PixelArt {
  std::array<std::string_view, kPictureSize> rows;
};

// The art of a picture (Picture::None gives an all-black tile).
const PixelArt& art(Picture p);

// The 24-bit RGB colour of a palette character; unknown characters are black.
std::uint32_t palette_rgb(char c);

// Colour of pixel (x, y) of a picture, 0xRRGGBB.
std::uint32_t pixel(Picture p, int x, int y);

}  // namespace zorbin
