// The pictures of the playfield as one image at 1x: 650 x 505 pixels of
// four bytes each, row after row: red, green, blue and 255, or in another
// order that a front end's screen takes as it is. It is painted from the
// pictures' tiles only where the screen changed; a front end copies or
// scales it onto its screen and draws the labels over it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "playfield/geometry.h"
#include "playfield/pictures.h"
#include "session/session.h"

namespace zorbin {

// The order of a pixel's four bytes in memory; A is always 255.
enum class PixelOrder : std::uint8_t {
  Rgba,  // a canvas's image data
  Bgra,  // 0xAARRGGBB words on a little-endian machine
  Argb,  // 0xAARRGGBB words on a big-endian machine
};

class Frame {
 public:
  static constexpr int kWidth = kPlayfieldWidth;
  static constexpr int kHeight = kPlayfieldHeight;
  static constexpr std::size_t kBytesPerLine = static_cast<std::size_t>(kWidth) * 4;

  explicit Frame(PixelOrder order = PixelOrder::Rgba);

  // Paints black, then every visible picture that reaches into `place`, in
  // drawing order; `place` is clipped to the playfield.
  void paint(const Session& session, const PixelRect& place);

  const std::uint8_t* pixels() const { return pixels_.data(); }
  PixelOrder order() const { return order_; }
  // The pixel (x, y) as 0xRRGGBB.
  std::uint32_t rgb(int x, int y) const;

 private:
  std::uint8_t* at(int x, int y) {
    return pixels_.data() + static_cast<std::size_t>(y) * kBytesPerLine +
           static_cast<std::size_t>(x) * 4;
  }

  // Where red, green, blue and alpha stand in a pixel's bytes.
  struct Offsets {
    int r, g, b, a;
  };
  static Offsets offsets(PixelOrder order);

  PixelOrder order_;
  Offsets at_;
  std::uint32_t black_ = 0;  // a black pixel's four bytes, as a word in memory
  static constexpr std::size_t kTileBytes =
      static_cast<std::size_t>(kPictureSize) * kPictureSize * 4;
  std::array<std::array<std::uint8_t, kTileBytes>, static_cast<std::size_t>(Picture::Count)>
      tiles_{};
  std::vector<std::uint8_t> pixels_;
  std::vector<DrawImage> images_;
};

}  // namespace zorbin
