// Where the playfield goes on a screen and how it is scaled there, the same
// for every front end: the largest size that keeps its shape, centred.
//
// At a whole scale every playfield pixel is an exact block of device
// pixels. Between whole scales each device pixel takes the colour of the
// playfield pixel it lies in, and a device pixel that straddles the edge of
// two (or four) mixes them by how much of it each covers: the columns stay
// as wide as they should be and an edge blurs by one device pixel at most.
//
// The two front ends get there in their own ways:
// - The window computes that mix exactly, with ScaledFrame below, into an
//   image at the screen's size that it keeps up to date where the frame
//   changes and copies to the screen one to one.
// - The page draws the frame at the whole scale above (`upscale`, exact
//   blocks) and lets the canvas smooth that down to the place's size. The
//   canvas scales on the browser's graphics side in one drawImage, while
//   the exact mix would be made in the game's memory and put on the canvas
//   with putImageData, a copy of every changed place at the screen's size
//   on every frame; from exact blocks the canvas's smoothing reaches one
//   device pixel past an edge at most, as the exact mix does. Where the
//   frame changes it is drawn again in bands of whole rows, so that every
//   row is smoothed from the same left edge as in a drawing of the whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "playfield/geometry.h"

namespace zorbin {

struct Placement {
  int x = 0, y = 0;           // the playfield's top left in the area, device pixels
  int width = 0, height = 0;  // its size on the screen, device pixels
  double scale = 1;           // device pixels a playfield pixel
  bool whole = true;          // a whole scale: exact blocks, nothing smooth
  int upscale = 1;            // the whole scale to draw at before a smooth downscale
};

// The playfield in an area of `width` x `height` device pixels. With
// `whole_only` it stands at the largest whole scale that fits; where not
// even 1x fits it is made smaller to fit, as it is without the option.
Placement place_playfield(int width, int height, bool whole_only = false);

// One device pixel along a side between whole scales: the playfield pixels
// first..last under it (one, or two where it straddles an edge) and the
// share of it, out of 256, that the first covers.
struct Coverage {
  int first = 0, last = 0, share = 256;
  friend bool operator==(const Coverage&, const Coverage&) = default;
};

// Each of `device` pixels along a side that shows `playfield` pixels.
std::vector<Coverage> coverage(int device, int playfield);

// The frame's pictures (Frame: 650 x 505 pixels of four bytes, in any
// order) at a size between whole scales, each device pixel the mix of the
// playfield pixels under it by their coverage. Its pixels are in the
// frame's order, row after row, `bytes_per_line()` apart.
class ScaledFrame {
 public:
  // The frame's pixels `frame` (Frame::pixels()) at `width` x `height`
  // device pixels.
  ScaledFrame(int width, int height, const std::uint8_t* frame);

  int width() const { return static_cast<int>(columns_.size()); }
  int height() const { return static_cast<int>(rows_.size()); }
  std::size_t bytes_per_line() const { return static_cast<std::size_t>(width()) * 4; }
  const std::uint8_t* pixels() const { return pixels_.data(); }
  std::uint8_t* pixels() { return pixels_.data(); }

  // Brings the device pixels that show any of `place` (playfield pixels)
  // up to date from the frame's pixels `frame` (Frame::pixels()).
  void update(const std::uint8_t* frame, const PixelRect& place);

 private:
  std::vector<Coverage> columns_, rows_;
  std::vector<std::uint8_t> pixels_;
};

}  // namespace zorbin
