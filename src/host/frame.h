// The pictures of the playfield as one image at 1x: 650 x 505 pixels of
// four bytes each, red, green, blue and 255, row after row. It is painted
// from the pictures' tiles only where the screen changed; a front end
// copies or scales it onto its screen and draws the labels over it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "playfield/geometry.h"
#include "playfield/pictures.h"
#include "session/session.h"

namespace zorbin {

class Frame {
 public:
  static constexpr int kWidth = kPlayfieldWidth;
  static constexpr int kHeight = kPlayfieldHeight;
  static constexpr std::size_t kBytesPerLine = static_cast<std::size_t>(kWidth) * 4;

  Frame();

  // Paints black, then every visible picture that reaches into `place`, in
  // drawing order; `place` is clipped to the playfield.
  void paint(const Session& session, const PixelRect& place);

  const std::uint8_t* pixels() const { return pixels_.data(); }
  // The pixel (x, y) as 0xRRGGBB.
  std::uint32_t rgb(int x, int y) const;

 private:
  std::uint8_t* at(int x, int y) {
    return pixels_.data() + static_cast<std::size_t>(y) * kBytesPerLine +
           static_cast<std::size_t>(x) * 4;
  }

  static constexpr std::size_t kTileBytes =
      static_cast<std::size_t>(kPictureSize) * kPictureSize * 4;
  std::array<std::array<std::uint8_t, kTileBytes>, static_cast<std::size_t>(Picture::Count)>
      tiles_{};
  std::vector<std::uint8_t> pixels_;
  std::vector<DrawImage> images_;
};

}  // namespace zorbin
