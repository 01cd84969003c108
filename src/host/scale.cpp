/*
 * Fits the playfield into an area by its tighter side and centres it, choosing between exact whole
 * blocks and a fractional scale.
 */
#include "host/scale.h"

#include <algorithm>
#include <cmath>

#include "playfield/geometry.h"

namespace zorbin {

Placement place_playfield(int width, int height, bool whole_only) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  const double fit = std::min(static_cast<double>(width) / kPlayfieldWidth,
                              static_cast<double>(height) / kPlayfieldHeight);
  Placement p;
  const int whole = static_cast<int>(std::floor(fit));
  // An area of 975 x 800 fits 1.5 times: with whole_only the place is 650 x 505, otherwise 975 x
  // 758 with upscale 2. Below 1x, whole is 0 and the fractional branch is taken either way.
  if (whole >= 1 && (whole_only || fit == whole)) {
    p.scale = whole;
    p.upscale = whole;
    p.width = kPlayfieldWidth * whole;
    p.height = kPlayfieldHeight * whole;
  } else {
    // The side that limits fills the area; the other keeps the shape.
    p.scale = fit;
    p.whole = false;
    p.upscale = std::max(1, static_cast<int>(std::ceil(fit)));
    // Rounding may neither exceed the area nor reach 0.
    p.width = std::clamp(static_cast<int>(std::lround(kPlayfieldWidth * fit)), 1, width);
    p.height = std::clamp(static_cast<int>(std::lround(kPlayfieldHeight * fit)), 1, height);
  }
  p.x = (width - p.width) / 2;
  p.y = (height - p.height) / 2;
  return p;
}

}  // namespace zorbin
