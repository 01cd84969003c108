/*
 * Turns the pictures into tiles once, in the constructor, already opaque and in the byte order
 * asked for, so that painting is only the copying of rows. paint() blackens a clipped rectangle
 * and lays the reaching parts of the session's pictures over it, and rgb() reads a pixel back
 * through the same offsets.
 */
#include "host/frame.h"

#include <algorithm>
#include <cstring>

namespace zorbin {

Frame::Offsets Frame::offsets(PixelOrder order) {
  switch (order) {
    case PixelOrder::Bgra:
      // Red is in byte 2, green in 1, blue in 0 and alpha in 3.
      return {2, 1, 0, 3};
    case PixelOrder::Argb:
      return {1, 2, 3, 0};
    case PixelOrder::Rgba:
      break;
  }
  return {0, 1, 2, 3};
}

Frame::Frame(PixelOrder order)
    : order_(order), at_(offsets(order)), pixels_(kBytesPerLine * kHeight, 0) {
  std::uint8_t black[4] = {0, 0, 0, 0};
  black[at_.a] = 0xFF;
  // Copied as bytes, not built by shifts, so the word lies in memory in the chosen order on a
  // machine of either endianness.
  std::memcpy(&black_, black, 4);
  for (std::size_t k = 0; k < tiles_.size(); ++k) {
    std::uint8_t* t = tiles_[k].data();
    for (int y = 0; y < kPictureSize; ++y) {
      for (int x = 0; x < kPictureSize; ++x, t += 4) {
        const std::uint32_t c = pixel(static_cast<Picture>(k), x, y);
        t[at_.r] = static_cast<std::uint8_t>(c >> 16);
        t[at_.g] = static_cast<std::uint8_t>(c >> 8);
        t[at_.b] = static_cast<std::uint8_t>(c);
        t[at_.a] = 0xFF;
      }
    }
  }
  // The zeros the vector starts with have alpha 0 too; this makes the frame opaque black before
  // the first paint.
  for (std::size_t k = 0; k < pixels_.size(); k += 4) std::memcpy(&pixels_[k], &black_, 4);
}

std::uint32_t Frame::rgb(int x, int y) const {
  const std::uint8_t* p = pixels_.data() + static_cast<std::size_t>(y) * kBytesPerLine +
                          static_cast<std::size_t>(x) * 4;
  return (std::uint32_t{p[at_.r]} << 16) | (std::uint32_t{p[at_.g]} << 8) | p[at_.b];
}

void Frame::paint(const Session& session, const PixelRect& place) {
  const int x0 = std::max(place.x, 0);
  const int y0 = std::max(place.y, 0);
  const int x1 = std::min(place.x + place.width, kWidth);
  const int y1 = std::min(place.y + place.height, kHeight);
  if (x0 >= x1 || y0 >= y1) return;
  // The pictures are opaque and each covers what is under it: black first,
  // then each tile's rows copied over in drawing order.
  for (int y = y0; y < y1; ++y) {
    std::uint8_t* row = at(x0, y);
    for (int x = x0; x < x1; ++x, row += 4) std::memcpy(row, &black_, 4);
  }
  session.draw_images({x0, y0, x1 - x0, y1 - y0}, images_);
  for (const DrawImage& im : images_) {
    const std::uint8_t* tile = tiles_[static_cast<std::size_t>(im.picture)].data();
    const int ix0 = std::max(im.x, x0);
    const int ix1 = std::min(im.x + kPictureSize, x1);
    const int iy0 = std::max(im.y, y0);
    const int iy1 = std::min(im.y + kPictureSize, y1);
    // A negative width would become a huge size_t in the memcpy below. Rows need no such test, as
    // their loop then runs no turn.
    if (ix0 >= ix1) continue;
    for (int y = iy0; y < iy1; ++y) {
      // Skips the part of the tile left of and above the clip: a picture at x 95 with the clip
      // from 100 starts 5 pixels, 20 bytes, into each row.
      const std::uint8_t* from =
          tile + (static_cast<std::size_t>(y - im.y) * kPictureSize + (ix0 - im.x)) * 4;
      std::memcpy(at(ix0, y), from, static_cast<std::size_t>(ix1 - ix0) * 4);
    }
  }
}

}  // namespace zorbin
