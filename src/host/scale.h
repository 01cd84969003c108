// Where the playfield goes on a screen and how it is scaled there, the same
// for every front end: the largest size that keeps its shape, centred.
// At a whole scale every playfield pixel is an exact block of device
// pixels; between whole scales the front end scales the frame up by the
// whole number `upscale` (exact blocks) and then smoothly down to the
// place's size, so that each edge blurs by at most one device pixel rather
// than the columns coming out one or two device pixels wide, unevenly.
#pragma once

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

}  // namespace zorbin
