// The playfield's measures, each written once: places on the form are in
// twips, the screen shows them at 15 twips to a pixel.
#pragma once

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

}  // namespace zorbin
